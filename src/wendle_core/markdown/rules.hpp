#pragma once

#include "wendle_core/markdown/style.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace wendle_core::markdown::rules {

/// One line as a rule sees it: its text and, one entry per byte, the style
/// words (rules only or bits in) and the taken flags (1 where some construct
/// already owns the byte).
struct RuleLine {
    std::string_view text;
    std::span<Style> styles;
    std::span<uint8_t> taken;
};

/// A stateless inline rule. A rule claims a range only when none of its bytes
/// is taken, and takes what it claims.
class Rule {
public:
    virtual ~Rule() = default;
    virtual void scan(RuleLine line) const = 0;
};

/// "%%" comments, closed by the next "%%" or running to the line's end.
class Comments final : public Rule {
public:
    void scan(RuleLine line) const override;
};

/// Web addresses written without link syntax.
class BareUrls final : public Rule {
public:
    void scan(RuleLine line) const override;
};

/// "#tag" tags.
class Tags final : public Rule {
public:
    void scan(RuleLine line) const override;
};

/// Text between two "==". Only the delimiters are checked and taken; the text
/// between gets its style whether taken or not.
class Highlight final : public Rule {
public:
    void scan(RuleLine line) const override;
};

/// Runs the four rules in the order the parse uses.
void scan_all(RuleLine line);

/// True when the name after a "#" has the shape of a line anchor ("L12",
/// "L12-L40", "L3C5-7"), which is no tag.
bool is_line_anchor(std::string_view name);

} // namespace wendle_core::markdown::rules
