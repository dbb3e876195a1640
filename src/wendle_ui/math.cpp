/*
 * Turns TeX into sizes and SVG by sending JSON requests to the math helper process. Macro
 * definitions become "\def" lines, `source` puts them in front of a formula, and `layout` sends
 * the text it is given and checks the answer. Measures calls `layout` for sizes alone and keeps
 * the results by hash, while MathRenderer calls it for the SVG on each render and keeps nothing.
 * Failures travel as display text rather than exceptions, with CANNOT where no better reason is
 * known. Layout, start, timeout and pid all go through the one helper that
 * `helpers::math_helper()` returns.
 */
#include "wendle_ui/math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/helpers/tools.hpp"

namespace wendle_ui::math {

namespace {

    // Alpha is dropped, as the "#rrggbb" form has no place for it.
    std::string hex_color(Rgba const& color)
    {
        auto byte = [](float v) {
            // NaN is replaced before the clamp, which would let it through to the rounding. 0.5
            // becomes 127.5, which rounds to 128 and prints as "80".
            float const c = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
            return static_cast<unsigned>(std::lround(c * 255.0f));
        };
        // Exactly "#", six digits and the terminating zero.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(color[0]), byte(color[1]), byte(color[2]));
        return text;
    }

    float number(nlohmann::json const& answer, char const* name)
    {
        // A missing or non-numeric field gives NaN, so the one finiteness check in `layout` covers
        // absent and unusable sizes alike. `find` also returns the end on JSON that isn't an
        // object.
        auto const it = answer.find(name);
        if (it == answer.end() || !it->is_number())
            return std::nanf("");
        return static_cast<float>(it->get<double>());
    }

} // namespace

std::string failure_text(std::string_view message)
{
    // Only the first ": " ends the head, so "TeX at 3: bad: x" gives "Bad: x". A message without
    // one counts as having no reason and gives CANNOT.
    std::size_t const head = message.find(": ");
    std::string_view const rest
        = wendle_shared::utf8::trim(head == std::string_view::npos ? std::string_view {} : message.substr(head + 2));
    if (rest.empty())
        return CANNOT;
    // Decoding the first character finds its length in bytes, so a letter of several bytes is
    // upper-cased whole and not split.
    std::size_t const first = wendle_shared::utf8::decode(rest, 0).length;
    std::string text = wendle_shared::unicode::to_upper(rest.substr(0, first));
    text.append(rest.substr(first));
    return text;
}

tl::expected<Laid, std::string> layout(std::string_view formula, bool display, Rgba color, Output output)
{
    // Held to the end of the function, so IN_MATH is cleared on the early returns too.
    MathGuard guard;
    nlohmann::json request = {
        { "tex", std::string(formula) },
        { "display", display },
        { "color", hex_color(color) },
        { "svg", output == Output::Svg },
    };
    helpers::Helper& helper = helpers::math_helper();
    std::optional<nlohmann::json> const answer = helper.ask(std::move(request));
    // No answer at all: the helper's own explanation is used if it has one.
    if (!answer)
        return tl::unexpected(helper.unavailable().value_or(std::string(CANNOT)));
    // Looked at before the sizes, so the helper's reason wins over the general text. An error that
    // isn't a string becomes an empty message and so CANNOT.
    if (auto const error = answer->find("error"); error != answer->end())
        return tl::unexpected(failure_text(error->is_string() ? error->get<std::string>() : std::string()));
    Laid laid;
    laid.metrics = { number(*answer, "width"), number(*answer, "height"), number(*answer, "depth") };
    if (!std::isfinite(laid.metrics.width) || !std::isfinite(laid.metrics.height) || !std::isfinite(laid.metrics.depth))
        return tl::unexpected(std::string(CANNOT));
    if (output == Output::Svg) {
        auto const svg = answer->find("svg");
        // Required only when SVG was asked for; a metrics-only answer is complete without it.
        if (svg == answer->end() || !svg->is_string())
            return tl::unexpected(std::string(CANNOT));
        laid.svg = svg->get<std::string>();
    }
    return laid;
}

void start_helper()
{
    (void)helpers::math_helper().start();
}

void set_helper_timeout(std::chrono::milliseconds timeout)
{
    helpers::math_helper().set_timeout(timeout);
}

int helper_pid()
{
    return static_cast<int>(helpers::math_helper().pid());
}

Measures::Measures()
    : Measures([](std::string_view formula, bool display) {
        // The colour doesn't change the size.
        return layout(formula, display, { 0.0f, 0.0f, 0.0f, 1.0f }, Output::MetricsOnly);
    })
{
}

Measures::Measures(Layouter layouter)
    : m_layouter(std::move(layouter))
{
}

std::uint64_t Measures::key(std::string_view formula, bool display)
{
    // The byte 0xFF can't occur in UTF-8 text, so it marks where the formula ends and the style
    // flag begins.
    std::uint8_t const tail[] = { 0xFF, static_cast<std::uint8_t>(display ? 1 : 0) };
    return wendle_shared::hash::SipHash13 {}.write(formula).write(tail).finish();
}

Measure Measures::get(std::string_view formula, bool display)
{
    std::uint64_t const k = key(formula, display);
    if (auto it = m_measures.find(k); it != m_measures.end())
        return it->second;
    tl::expected<Laid, std::string> laid = m_layouter(formula, display);
    // Failures are stored as well, so a formula that failed isn't laid out again while its entry
    // remains. Copies of the measure share one text.
    Measure measure = laid ? Measure(laid->metrics) : Measure(std::make_shared<std::string const>(laid.error()));
    // The map is emptied whole rather than entry by entry: with 4096 held, the next new formula
    // clears them and becomes the only entry.
    if (m_measures.size() >= CAPACITY)
        m_measures.clear();
    m_measures.emplace(k, measure);
    return measure;
}

bool MathRenderer::draws(std::string_view lang) const
{
    // The inline name must match exactly, while a block's language may be written "Math" or
    // "MATH".
    if (m_inline)
        return lang == "math-inline";
    return wendle_shared::ascii::equals_ignoring_case(lang, "math");
}

diagrams::Rendered MathRenderer::render(std::string_view source, diagrams::RenderArgs const& args) const
{
    diagrams::Rgb const c = args.colors.math;
    // Channels go from 0–255 to 0–1, fully opaque.
    Rgba const color { c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f };
    tl::expected<Laid, std::string> laid = layout(source, !m_inline, color, Output::Svg);
    if (!laid)
        return tl::unexpected(std::move(laid.error()));
    return std::move(laid->svg);
}

namespace {

    bool ascii_letters(std::string_view s)
    {
        return !s.empty()
            && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    }

    /// "\def\name#1#2{body}"; none for a name not made of ASCII letters
    /// after its backslashes, or a body whose braces don't pair up, which
    /// would swallow every formula the preamble goes before.
    std::optional<std::string> definition(std::string_view name, std::string_view body)
    {
        name = wendle_shared::utf8::trim(name);
        // Any number of leading backslashes is dropped, so "RR" and "\RR" define the same macro.
        while (!name.empty() && name.front() == '\\')
            name.remove_prefix(1);
        if (!ascii_letters(name) || !balanced_braces(body))
            return std::nullopt;
        int params = 0;
        // Counts down so that the highest parameter wins: "#1+#3" gives 3, and "#1#2#3" is
        // declared because TeX wants parameters numbered without gaps.
        for (int n = 9; n >= 1 && params == 0; --n) {
            char const mark[] = { '#', static_cast<char>('0' + n), '\0' };
            if (body.find(mark) != std::string_view::npos)
                params = n;
        }
        std::string out = "\\def\\";
        out.append(name);
        for (int n = 1; n <= params; ++n) {
            out += '#';
            out += static_cast<char>('0' + n);
        }
        out += '{';
        out.append(wendle_shared::utf8::trim(body));
        out += '}';
        return out;
    }

    void append_line(std::string& out, std::optional<std::string> const& def)
    {
        if (!def)
            return;
        // The break goes before a definition, so skipped ones leave no blank line and the text
        // doesn't end in one.
        if (!out.empty())
            out += '\n';
        out += *def;
    }

} // namespace

bool balanced_braces(std::string_view body)
{
    std::size_t depth = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char const c = body[i];
        if (c == '\\') {
            // "\{" and "\}" are braces drawn, not groups; "\\" is a line break.
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A "}" with nothing open fails at once, so "}{" is refused although its counts match;
            // going on would wrap the unsigned depth.
            if (depth == 0)
                return false;
            --depth;
        }
    }
    return depth == 0;
}

std::string macros(std::span<std::string const> texts)
{
    std::string out;
    for (std::string const& text : texts) {
        // Splits at the first "=", so the body may contain others: "\eq=a=b" defines "\eq" as
        // "a=b".
        std::size_t const eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        append_line(out, definition(std::string_view(text).substr(0, eq), std::string_view(text).substr(eq + 1)));
    }
    return out;
}

std::string macros(std::span<Macro const> pairs)
{
    std::string out;
    // A name given twice yields two lines, and TeX takes the later one.
    for (auto const& [name, body] : pairs)
        append_line(out, definition(name, body));
    return out;
}

std::string source(std::string_view macros, std::string_view formula)
{
    // Without macros the formula is passed on unchanged, with no leading break.
    if (macros.empty())
        return std::string(formula);
    std::string text;
    text.reserve(macros.size() + 1 + formula.size());
    text.append(macros).append("\n").append(formula);
    return text;
}

} // namespace wendle_ui::math
