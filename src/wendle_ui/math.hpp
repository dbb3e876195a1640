#pragma once

// TeX formulas: laid out and drawn as SVG by the math helper (a Node program
// with MathJax, started with the application), sized for laying out a line
// of text, and drawn as blocks through the block-renderer registry.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include <tl/expected.hpp>

#include "wendle_ui/diagrams.hpp"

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

/// What `layout` gives: the size, and the SVG when it was asked for (16
/// units an em, a padding of 1, glyphs as paths in the colour given).
struct Laid {
    Metrics metrics;
    std::string svg;
};

/// Red, green, blue and alpha, each 0 to 1.
using Rgba = std::array<float, 4>;

enum class Output { MetricsOnly, Svg };

/// The text shown for a formula the helper couldn't lay out and gave no
/// reason for (it isn't there, died or took too long).
inline constexpr char const* CANNOT = "This formula can't be drawn";

/// Lays out `formula` in display or text style through the math helper.
/// Fails with the helper's message without its "kind at position: " head,
/// trimmed and its first letter upper-cased, or with CANNOT.
tl::expected<Laid, std::string> layout(std::string_view formula, bool display, Rgba color, Output output);

/// The failure text of a helper message: what follows its first ": ",
/// trimmed, the first character upper-cased; CANNOT when nothing is left.
std::string failure_text(std::string_view message);

/// Asks for the math helper to be started now, so it is ready before the
/// first note lays out; nothing happens when it runs already.
void start_helper();
/// The longest a formula may take; the helper is killed and started again
/// after. Two seconds unless a test wants less.
void set_helper_timeout(std::chrono::milliseconds timeout);
/// The running helper's pid, or 0 (tests kill it).
int helper_pid();

/// Formula sizes by formula text and display flag. Used on the UI thread only.
class Measures {
public:
    /// What lays a formula out: `layout` in metrics-only mode unless a test
    /// puts another in.
    using Layouter = std::function<tl::expected<Laid, std::string>(std::string_view, bool)>;

    Measures();
    explicit Measures(Layouter layouter);

    /// The size of `formula` in display or text style, from the map or by
    /// laying it out; a failure is kept as its text.
    Measure get(std::string_view formula, bool display);
    std::size_t size() const { return m_measures.size(); }

    /// The map's key of a formula and style.
    static std::uint64_t key(std::string_view formula, bool display);
    /// The map empties before it grows past this.
    static constexpr std::size_t CAPACITY = 4096;

private:
    Layouter m_layouter;
    std::unordered_map<std::uint64_t, Measure> m_measures;
};

/// The block renderer of display (`inline_` false) or inline formulas.
class MathRenderer final : public diagrams::BlockRenderer {
public:
    explicit MathRenderer(bool inline_formula)
        : m_inline(inline_formula)
    {
    }
    std::string_view id() const override { return m_inline ? "math-inline" : "math"; }
    bool draws(std::string_view lang) const override;
    diagrams::Rendered render(std::string_view source, diagrams::RenderArgs const& args) const override;
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return 0; }

private:
    bool m_inline;
};

/// The text handed to math layout: the formula alone when there are no macro
/// definitions, else the definitions, a line break and the formula.
std::string source(std::string_view macros, std::string_view formula);

/// A macro's name (with or without its backslashes) and what it stands for.
using Macro = std::pair<std::string, std::string>;

/// The TeX definitions of the macros, one per line in the order given and
/// none after the last: "\def\name#1..#N{body}", with as many parameters
/// as the highest #n in the body. A name that isn't ASCII letters once
/// trimmed of white space and backslashes, or a body whose braces don't pair
/// up, defines nothing and is left out.
std::string macros(std::span<Macro const> pairs);
/// The same for macros written "name = body"; texts without "=" are skipped.
std::string macros(std::span<std::string const> texts);

/// Whether every "{" of a macro's body is closed and no "}" comes unopened;
/// escaped braces ("\{", "\}") don't count.
bool balanced_braces(std::string_view body);

/// Set while this thread lays out a formula; the crash hook treats a failure then
/// as one the layout code recovers from.
inline thread_local bool IN_MATH = false;

/// Sets IN_MATH for its life, clearing it on every way out.
class MathGuard {
public:
    MathGuard() { IN_MATH = true; }
    ~MathGuard() { IN_MATH = false; }
    MathGuard(MathGuard const&) = delete;
    MathGuard& operator=(MathGuard const&) = delete;
};

} // namespace wendle_ui::math
