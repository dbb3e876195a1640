#pragma once

#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/result.hpp"
#include "rune/source.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace rune {

class Unit;

/// The build did not succeed; why is in the diagnostics (unless the
/// context itself was at fault).
struct BuildFailed { };

/// Why a loader could not give a module's source; shown as written, at the
/// `mod` declaration.
struct CompileError {
    std::string message;
};

/// Gives the source of a `mod name;` declaration. The build calls it once
/// per declaration with the root source's path and the module's item path
/// (`util`, `util::fmt`); components are identifiers, never text of the
/// script, so they hold no `/`, `.` or NUL.
class SourceLoader {
public:
    virtual ~SourceLoader() = default;
    virtual Result<Source, CompileError> load(std::filesystem::path const& root, ItemPath const& module, Span at) = 0;
};

/// Compiles the crate whose root is the first source of `sources`; the
/// sources the loader gives are added to `sources`. Errors and warnings go
/// to `diagnostics`. Compiling is not charged to any memory allowance.
Result<std::shared_ptr<Unit const>, BuildFailed> build(
    Sources& sources, Context const& context, Diagnostics& diagnostics, SourceLoader* loader = nullptr);

/// Compiles the one source `root` of `sources` against the interpreter's
/// own items only.
Result<std::shared_ptr<Unit const>, BuildFailed> build_single(
    Sources& sources, SourceId root, Diagnostics& diagnostics);

} // namespace rune
