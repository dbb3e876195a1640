#pragma once

#include "rune/diagnostics.hpp"
#include "rune/result.hpp"
#include "rune/source.hpp"

#include <memory>

namespace rune {

class Unit;

/// The build did not succeed; why is in the diagnostics.
struct BuildFailed { };

/// Compiles the one source `root` of `sources` against an empty context.
/// Errors and warnings go to `diagnostics`; on failure at least one error
/// is there. Compiling is not charged to any memory allowance.
Result<std::shared_ptr<Unit const>, BuildFailed> build_single(
    Sources const& sources, SourceId root, Diagnostics& diagnostics);

} // namespace rune
