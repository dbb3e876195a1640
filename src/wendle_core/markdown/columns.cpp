/*
 * Reads colon fences and turns them into column blocks, each column a half-open range of line
 * numbers. `fence` interprets one line; `find` walks raw text with it and applies the nesting
 * rules itself, while `columns` rebuilds blocks from roles already stored in the line records and
 * reads no text. In both, a block is returned only once its closing fence has been met. `shares`
 * later turns the widths asked for into fractions of the space. Nothing is kept between calls.
 */
#include "wendle_core/markdown/columns.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_shared/utf8_words.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace wendle_core::markdown::columns {

namespace utf8 = wendle_shared::utf8;

namespace {

    // A percentage: a finite number above zero, rounded half away from zero and
    // held to 1..100.
    std::optional<uint8_t> width_of(std::string_view number)
    {
        number = utf8::trim(number);
        if (number.starts_with('+'))
            number.remove_prefix(1);
        if (number.empty())
            return std::nullopt;
        double value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must use up the whole text, so "40px" gives no width instead of 40. A value
        // too large for a double also ends here.
        if (error != std::errc() || end != number.data() + number.size())
            return std::nullopt;
        if (!std::isfinite(value) || value <= 0)
            return std::nullopt;
        // The clamps must come before the cast, because converting a double outside the range of
        // uint8_t is undefined. 0.4 rounds to 0 and is raised to 1; 250 is lowered to 100.
        double rounded = std::round(value);
        if (rounded < 1)
            rounded = 1;
        if (rounded > 100)
            rounded = 100;
        return static_cast<uint8_t>(rounded);
    }

    std::optional<uint8_t> percent_width(std::string_view word)
    {
        // The percent sign is required: "40%" gives 40, a bare "40" gives no width.
        if (!word.ends_with('%'))
            return std::nullopt;
        return width_of(word.substr(0, word.size() - 1));
    }

    std::optional<TextAlign> alignment_of(std::string_view lower)
    {
        if (lower == "left")
            return TextAlign::Left;
        if (lower == "center" || lower == "centre")
            return TextAlign::Center;
        if (lower == "right")
            return TextAlign::Right;
        return std::nullopt;
    }

    bool is_known_class(std::string_view lower)
    {
        return lower == "column" || lower == "columns" || alignment_of(lower).has_value();
    }

    // An unknown name leaves the kind at Other, so the line still counts as a fence. The width is
    // dropped for everything but a column.
    DivFence from_class(std::string_view name, std::optional<uint8_t> width)
    {
        std::string lower = wendle_shared::ascii::lower(name);
        DivFence result;
        if (lower == "column") {
            result.kind = DivFence::Kind::Column;
            result.width = width;
        } else if (lower == "columns") {
            result.kind = DivFence::Kind::Columns;
        } else if (auto align = alignment_of(lower)) {
            result.kind = DivFence::Kind::Align;
            result.align = *align;
        }
        return result;
    }

    bool is_blank(std::string_view line)
    {
        return line.find_first_not_of(" \t") == std::string_view::npos;
    }

} // namespace

std::optional<DivFence> fence(std::string_view line)
{
    // Colons are counted from the first character, so an indented ":::" is no fence. Longer runs
    // are accepted, and their length plays no part in matching.
    size_t colons = line.find_first_not_of(':');
    if (colons == std::string_view::npos)
        colons = line.size();
    if (colons < 3)
        return std::nullopt;
    std::string_view rest = utf8::trim(line.substr(colons));
    // Trailing colons are dropped: "::: columns :::" reads as "columns", and "::: :::" ends up
    // empty and so is a closing fence.
    while (!rest.empty() && rest.back() == ':')
        rest.remove_suffix(1);
    rest = utf8::trim_end(rest);
    if (rest.empty())
        return DivFence { DivFence::Kind::Close, std::nullopt, TextAlign::None };

    if (rest.size() >= 2 && rest.front() == '{' && rest.back() == '}') {
        std::optional<std::string> name;
        std::optional<uint8_t> width;
        // The first known class wins but the last width= does, and either may come first: {.note
        // width=40% .column} gives a Column of 40. A later width that cannot be read clears an
        // earlier one.
        for (std::string_view word : utf8::words(rest.substr(1, rest.size() - 2))) {
            if (word.starts_with('.')) {
                std::string lower = wendle_shared::ascii::lower(word.substr(1));
                if (!name && is_known_class(lower))
                    name = lower;
            } else if (word.starts_with("width=")) {
                width = percent_width(wendle_shared::ascii::strip_quotes(word.substr(6)));
            }
        }
        if (!name)
            return DivFence {};
        return from_class(*name, width);
    }

    auto parts = utf8::words(rest);
    std::optional<uint8_t> width;
    if (parts.size() > 1)
        width = percent_width(parts[1]);
    return from_class(parts[0], width);
}

std::vector<Columns> find(size_t first, size_t end, std::function<bool(size_t)> const& may_hold_fence,
    std::function<std::string_view(size_t)> const& line_text)
{
    std::vector<Columns> blocks;
    auto fence_at = [&](size_t line) -> std::optional<DivFence> {
        if (!may_hold_fence(line))
            return std::nullopt;
        return fence(line_text(line));
    };
    size_t line = first;
    while (line < end) {
        auto opening = fence_at(line);
        if (!opening || opening->kind != DivFence::Kind::Columns) {
            ++line;
            continue;
        }
        Columns block;
        block.start = line;
        std::optional<Column> open;
        bool closed = false;
        size_t at = line + 1;
        for (; at < end; ++at) {
            auto f = fence_at(at);
            if (open) {
                if (!f)
                    continue;
                // Inside a column, plain text is skipped, but a fence other than the closing one,
                // even an alignment, gives up the whole block.
                if (f->kind != DivFence::Kind::Close)
                    break;
                open->end = at;
                block.columns.push_back(*open);
                open.reset();
                continue;
            }
            if (!f) {
                // Between columns only blank lines may stand; other text ends the attempt.
                if (is_blank(line_text(at)))
                    continue;
                break;
            }
            if (f->kind == DivFence::Kind::Column) {
                open = Column { at + 1, at + 1, f->width };
                continue;
            }
            if (f->kind == DivFence::Kind::Close)
                closed = true;
            break;
        }
        if (closed && !block.columns.empty()) {
            block.end = at;
            blocks.push_back(std::move(block));
            line = at + 1;
            continue;
        }
        // A failed attempt moves on by one line only, so a "::: columns" further inside can still
        // open a block of its own.
        line = block.start + 1;
    }
    return blocks;
}

std::vector<Columns> columns(RecordsView lines)
{
    std::vector<Columns> blocks;
    std::optional<Columns> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        LineRole role = lines[i].role;
        switch (role.tag) {
        case RoleTag::ColumnsOpen:
            open = Columns { {}, i, i };
            break;
        case RoleTag::ColumnAuto:
        case RoleTag::ColumnWidth:
            if (open) {
                std::optional<uint8_t> width;
                if (role.tag == RoleTag::ColumnWidth)
                    width = role.payload;
                // The end is provisional, making the column empty until ColumnClose sets it.
                open->columns.push_back(Column { i + 1, i + 1, width });
            }
            break;
        case RoleTag::ColumnClose:
            if (open && !open->columns.empty())
                open->columns.back().end = i;
            break;
        case RoleTag::ColumnsClose:
            if (open) {
                open->end = i;
                blocks.push_back(std::move(*open));
                open.reset();
            }
            break;
        default:
            break;
        }
    }
    return blocks;
}

std::vector<float> Columns::shares() const
{
    std::vector<float> out;
    if (columns.empty())
        return out;
    double given = 0;
    size_t with_width = 0;
    for (Column const& c : columns) {
        if (c.width) {
            given += *c.width;
            ++with_width;
        }
    }
    size_t n = columns.size();
    // Columns without a width split what is left of 100: 40, none, none gives 0.4, 0.3, 0.3. Once
    // the widths reach 100, they get the average width instead: 80, 60, none fills in 70, and
    // dividing by the sum 210 brings the total back to 1. The max keeps the divisor above zero
    // when every column has a width.
    double fill = given < 100 ? (100 - given) / static_cast<double>(std::max<size_t>(n - with_width, 1))
                              : given / static_cast<double>(std::max<size_t>(with_width, 1));
    std::vector<double> values;
    double sum = 0;
    for (Column const& c : columns) {
        double v = c.width ? static_cast<double>(*c.width) : fill;
        values.push_back(v);
        sum += v;
    }
    for (double v : values)
        out.push_back(static_cast<float>(v / sum));
    return out;
}

} // namespace wendle_core::markdown::columns
