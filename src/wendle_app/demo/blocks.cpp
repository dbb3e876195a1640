/*
 * Turns "label: number" lines into an SVG bar chart and finds "{{today}}" in a line of a note. For
 * a chart, render has rows_of pick out the usable lines through read_number, scales them to the
 * largest value and builds the SVG as text, with number_text for numbers and escaped for labels.
 * Neither class changes state while it works: Today holds only a clock function, and Bars holds
 * nothing.
 */
#include "wendle_app/demo/blocks.hpp"
#include "wendle_app/demo/panels.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "fmt/format.h"
#include "wendle_core/time.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::demo {

namespace {

    // The label is a view into the block's source, so rows must not outlive that text.
    struct Bar {
        std::string_view label;
        float value = 0.0f;
    };

    std::optional<float> read_number(std::string_view text)
    {
        // from_chars takes no "+", which a written number may carry.
        if (text.starts_with('+') && !text.substr(1).starts_with('-'))
            text.remove_prefix(1);
        float value = 0.0f;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number, so "12.5" passes while "4 books" and an out-of-range
        // "1e99" don't. from_chars also accepts "inf" and "nan", which render has to cope with.
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return value;
    }

    std::vector<Bar> rows_of(std::string_view source)
    {
        std::vector<Bar> rows;
        for_each_line(source, [&](std::string_view line) {
            // The first colon splits the line: "a: b: 3" leaves "b: 3" as the number, which
            // doesn't read, so the line is skipped. An empty label is kept.
            std::size_t const colon = line.find(':');
            if (colon == std::string_view::npos)
                return;
            auto value = read_number(wendle_shared::utf8::trim(line.substr(colon + 1)));
            if (value)
                rows.push_back({ wendle_shared::utf8::trim(line.substr(0, colon)), *value });
        });
        return rows;
    }

    std::string colour(wendle_ui::diagrams::Rgb rgb)
    {
        // Two digits per channel, padded with zero: 10, 20, 255 gives "#0a14ff".
        return fmt::format("#{:02x}{:02x}{:02x}", rgb.r, rgb.g, rgb.b);
    }

    // "&" first, so the other escapes' own ampersands stay.
    void escaped(std::string& out, std::string_view text)
    {
        // Each character is handled once and the output isn't scanned again. Quotes pass
        // unchanged, so use this for text between tags, not for attribute values.
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
            }
        }
    }

} // namespace

std::string number_text(float value)
{
    char buffer[64];
    // Fixed format keeps exponents out, and 64 characters hold even the longest shortest-form
    // float, which takes about 50.
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

bool Bars::draws(std::string_view lang) const
{
    constexpr std::string_view NAME = "bars";
    // Only lang is lowered, and only its ASCII letters, so NAME must stay in lower case. Differing
    // lengths compare as unequal.
    return std::ranges::equal(
        lang, NAME, [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

wendle_ui::diagrams::Rendered Bars::render(std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const
{
    std::vector<Bar> const rows = rows_of(source);
    if (rows.empty())
        return tl::unexpected(std::string("No `label: number` lines"));
    // Starts just above zero so that the division below is never by zero, even when all values are
    // zero or negative.
    float scale = std::numeric_limits<float>::epsilon();
    for (Bar const& row : rows) {
        if (!std::isnan(row.value))
            scale = std::max(scale, row.value);
    }
    std::string const text = colour(args.colors.text);
    std::string const accent = colour(args.colors.accent);
    std::string const muted = colour(args.colors.text_muted);
    // Each row takes 28 points, with 8 more for the margins: four rows give a height of 120.
    std::string svg = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="440" height="{}" )"
                                  R"(font-family="sans-serif" font-size="15">)",
        number_text(static_cast<float>(rows.size() * 28 + 8)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        float const y = 28.0f * static_cast<float>(i) + 4.0f;
        // The largest value fills 300 points. Labels have the first 90, so the longest bar ends at
        // 390 and its number starts at 398, within the width of 440.
        float bar = rows[i].value * 300.0f / scale;
        // A bar that can't be drawn keeps its value's text, so the picture
        // still reads as valid SVG.
        if (!std::isfinite(bar) || bar <= 0.0f)
            bar = 0.0f;
        svg += fmt::format(R"(<text x="0" y="{}" fill="{}">)", number_text(y + 18.0f), text);
        escaped(svg, rows[i].label);
        svg += fmt::format(R"(</text><rect x="90" y="{}" width="{}" height="20" rx="4" fill="{}"/>)",
            number_text(y + 4.0f), number_text(bar), accent);
        // Prints the value as read, not the clamped bar: a row of -5 has no visible bar but still
        // shows "-5".
        svg += fmt::format(R"(<text x="{}" y="{}" fill="{}">{}</text>)", number_text(bar + 90.0f + 8.0f),
            number_text(y + 18.0f), muted, number_text(rows[i].value));
    }
    svg += "</svg>";
    return svg;
}

wendle_core::markdown::syntax::Look Today::look() const
{
    wendle_core::markdown::syntax::Look look;
    look.color = "accent";
    look.underline = true;
    return look;
}

void Today::find(std::string_view line, std::vector<wendle_core::markdown::syntax::Found>& out) const
{
    constexpr std::string_view WORD = "{{today}}";
    // The search resumes after the whole word, so matches don't overlap. Results are appended to
    // out, and what it already holds stays.
    for (std::size_t at = line.find(WORD); at != std::string_view::npos; at = line.find(WORD, at + WORD.size())) {
        std::uint64_t const now = m_clock ? m_clock() : wendle_core::time::now_secs();
        wendle_core::markdown::syntax::Found found;
        found.replacement = wendle_core::time::format_at(static_cast<std::int64_t>(now), "%Y-%m-%d");
        // Offsets count bytes in the line, with the ends exclusive. In "by {{today}}." the match
        // is 3 to 12 and the inner part, without braces, is 5 to 10.
        found.start = at;
        found.end = at + WORD.size();
        found.inner_start = at + 2;
        found.inner_end = at + WORD.size() - 2;
        out.push_back(std::move(found));
    }
}

} // namespace wendle_app::demo
