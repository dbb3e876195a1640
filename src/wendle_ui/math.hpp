#pragma once

// Formula sizes for laying out formulas in a line of text, and the join of a
// note's macro definitions with a formula.
//
// For now the sizes come from a table the owner fills in (`script`), so
// layouts and tests can give a formula any size or failure; the math layout
// engine comes in behind the same call.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace wendle_ui::math {

/// The laid-out size of a formula in ems: its width, its height above the
/// baseline and its depth below it.
struct Metrics {
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    bool operator==(Metrics const&) const = default;
};

/// A formula's size, or why it can't be laid out.
using Measure = std::variant<Metrics, std::shared_ptr<std::string const>>;

/// Formula sizes by formula text and display flag. Used on the UI thread only.
class Measures {
public:
    /// The size of `formula` in display or text style. A formula nobody put in
    /// the table fails with "This formula can't be drawn".
    Measure get(std::string_view formula, bool display);

    // --- The table the answers come from.
    void script(std::string formula, bool display, Measure measure);

private:
    std::map<std::pair<std::string, bool>, Measure> m_measures;
};

/// The text handed to math layout: the formula alone when there are no macro
/// definitions, else the definitions, a line break and the formula.
std::string source(std::string_view macros, std::string_view formula);

/// The TeX definitions of macros written "name = body" (the name with or
/// without its backslash, ASCII letters only; the parameters are as many as
/// the highest #n in the body), one per line; texts that define nothing are
/// skipped.
std::string macros(std::span<std::string const> texts);

/// Set while this thread lays out a formula; the crash hook treats a failure then
/// as one the layout code recovers from.
inline thread_local bool IN_MATH = false;

} // namespace wendle_ui::math
