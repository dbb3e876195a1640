#pragma once

#include "rune/arena.hpp"
#include "rune/diagnostics.hpp"
#include "rune/result.hpp"
#include "rune/syntax/ast.hpp"

#include <string_view>

namespace rune::syntax {

/// A parsed source: the root and the arena that holds every node.
struct Tree {
    Arena arena;
    File const* root = nullptr;
};

/// The source did not parse; the reason is in the diagnostics.
struct ParseFailed { };

/// Parses one source into a tree. The first syntax error stops the parse and
/// goes to `diagnostics` under `source`; there is never more than one per
/// source, so no error is a consequence of another. Running out of memory
/// while parsing is reported the same way. The tree refers to `text`, which
/// must outlive it.
Result<Tree, ParseFailed> parse(std::string_view text, SourceId source, Diagnostics& diagnostics);

} // namespace rune::syntax
