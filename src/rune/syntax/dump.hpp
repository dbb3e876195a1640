#pragma once

#include "rune/syntax/ast.hpp"

#include <string>

namespace rune::syntax {

/// A compact S-expression of a tree, for tests: one form per node, names as
/// written, literals decoded, no spans.
std::string dump(File const& file);
std::string dump(Item const& item);
std::string dump(Block const& block);
std::string dump(Expr const& expr);
std::string dump(Pattern const& pattern);

} // namespace rune::syntax
