/*
 * Splits pipe table lines into cells, holds them as a grid that can be edited and sorted, and
 * writes the grid back with padded columns. `cell_spans` is the one place that decides where a
 * cell ends; the alignments and `Table::parse` build on it through `cells`. Output runs the other
 * way: `Table::lines` measures the widths once and hands them to the row and separator writers.
 * The column edits change the rows and `aligns` together, since the column count is read from
 * `aligns` and the rows are indexed by it. Sorting reads each cell through `number` first and
 * falls back to a lower-cased text key.
 */
#include "wendle_core/markdown/table.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace wendle_core::markdown::table {

namespace utf8 = wendle_shared::utf8;
namespace unicode = wendle_shared::unicode;

namespace {

    // The result is in offsets of the whole line, not of the cell. A cell of nothing but white
    // space gives an empty range at its end.
    Range trimmed(std::string_view line, Range range)
    {
        std::string_view const text = line.substr(range.start, range.end - range.start);
        std::string_view const start_trimmed = utf8::trim_start(text);
        size_t const start = range.start + (text.size() - start_trimmed.size());
        return Range { start, start + utf8::trim_end(start_trimmed).size() };
    }

    // One body for owned strings and views. The loop runs over `widths`, so the widths alone fix
    // how many cells are written, whatever the number of cells or alignments.
    template<typename Text>
    std::string row_line_of(std::string_view indent, std::span<Text const> cells, std::span<size_t const> widths,
        std::span<Align const> aligns)
    {
        std::string line(indent);
        line += '|';
        for (size_t column = 0; column < widths.size(); ++column) {
            std::string_view const text = column < cells.size() ? std::string_view(cells[column]) : std::string_view();
            size_t const width = unicode::display_width(text);
            // A text wider than its column gets no padding; the comparison keeps the unsigned
            // subtraction from wrapping around.
            size_t const padding = widths[column] > width ? widths[column] - width : 0;
            Align const align = column < aligns.size() ? aligns[column] : Align::None;
            size_t before = 0;
            if (align == Align::Center)
                before = padding / 2;
            else if (align == Align::Right)
                before = padding;
            line += ' ';
            line.append(before, ' ');
            line += text;
            line.append(padding - before, ' ');
            line += " |";
        }
        return line;
    }

    // Empty text is refused, which is how ",123" fails as a grouped number: its first piece is
    // empty.
    bool is_ascii_digits(std::string_view text)
    {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // Only the commas of "1,234" or "-12,345,678" group thousands.
    bool commas_group_thousands(std::string_view text)
    {
        // Signs are only skipped here, however many there are; `read_decimal` later refuses a
        // doubled one.
        size_t const digits = text.find_first_not_of("+-");
        if (digits == std::string_view::npos)
            return false;
        std::string_view rest = text.substr(digits);
        size_t comma = rest.find(',');
        std::string_view const first = rest.substr(0, comma);
        // The first group has one to three digits, so "1234,567" is not grouped and its comma is
        // left to be read as a decimal mark.
        if (!is_ascii_digits(first) || first.size() > 3)
            return false;
        while (comma != std::string_view::npos) {
            rest = rest.substr(comma + 1);
            comma = rest.find(',');
            // For the last group `comma` is npos, and `substr` then takes the rest of the text. In
            // "1,23" that piece has two digits and the answer is no.
            std::string_view const piece = rest.substr(0, comma);
            if (piece.size() != 3 || !is_ascii_digits(piece))
                return false;
        }
        return true;
    }

    std::string without(std::string_view text, char dropped)
    {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            if (c != dropped)
                out += c;
        }
        return out;
    }

    // `lower` must already be in lower case, as only `text` is folded. The size test comes first
    // because `std::equal` is given no end for the second text.
    bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower)
    {
        return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    }

    // The power of ten of a well-formed unsigned decimal text's leading digit,
    // clamped; only its sign matters.
    long decimal_exponent(std::string_view text)
    {
        size_t const e = text.find_first_of("eE");
        std::string_view const mantissa = text.substr(0, e);
        long exponent = 0;
        if (e != std::string_view::npos) {
            std::string_view digits = text.substr(e + 1);
            bool const negative = !digits.empty() && digits.front() == '-';
            if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
                digits.remove_prefix(1);
            // The limit applied at each digit keeps an exponent of any length from overflowing
            // `long`.
            for (char c : digits)
                exponent = std::min<long>(exponent * 10 + (c - '0'), 1'000'000);
            if (negative)
                exponent = -exponent;
        }
        // Without a point, the mantissa's end serves as its place. "123.4" has its point at 3 and
        // its first non-zero digit at 0, giving 2; "0.00012" has them at 1 and 5, giving -4.
        size_t const point = std::min(mantissa.find('.'), mantissa.size());
        size_t const leading = mantissa.find_first_not_of("0.");
        // A mantissa of zeros has no leading digit, so the lowest result stands for it whatever
        // the exponent says, and the caller reads it as zero.
        if (leading == std::string_view::npos)
            return -1'000'000;
        long const place
            = leading < point ? static_cast<long>(point - leading) - 1 : -static_cast<long>(leading - point);
        return place + exponent;
    }

    // The standard decimal syntax: optional sign, digits with an optional point,
    // optional exponent, or inf/infinity/nan in any case. std::from_chars is
    // locale-free and refuses hex, but also a leading '+', and accepts the
    // "nan(...)" form, which is no number in a cell.
    std::optional<double> read_decimal(std::string_view text)
    {
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        // The text may have been a lone sign and now be empty, and `front()` needs at least one
        // character.
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
        if (equals_ignoring_ascii_case(text, "nan"))
            return std::nan("");
        if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity"))
            return negative ? -HUGE_VAL : HUGE_VAL;
        char const first = text.front();
        // The words were dealt with above, so what is left must begin like a number; this is what
        // keeps "nan(...)" away from `from_chars`.
        if (!(first >= '0' && first <= '9') && first != '.')
            return std::nullopt;
        double value = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Checked before the error because `from_chars` reports where the number's text ended even
        // when the value is out of range. "12 %" stops at the space and "1.2.3" at the second
        // point, so neither is a number.
        if (end != text.data() + text.size())
            return std::nullopt;
        // Out of range still is a number: infinity when too large, zero when too small.
        if (error == std::errc::result_out_of_range)
            value = decimal_exponent(text) > 0 ? HUGE_VAL : 0.0;
        else if (error != std::errc())
            return std::nullopt;
        return negative ? -value : value;
    }

    // Each character lower-cased on its own (one character may become several),
    // so that the byte order of the keys is the character order of the texts.
    std::string sort_key(std::string_view text)
    {
        std::string key;
        key.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            auto const decoded = utf8::decode(text, at);
            if (decoded.code_point < 0x80) {
                char const c = static_cast<char>(decoded.code_point);
                key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            } else {
                std::string one;
                utf8::append(one, decoded.code_point);
                key += unicode::to_lower(one);
            }
            at += decoded.length;
        }
        return key;
    }

    struct SortCell {
        bool empty = false;
        std::optional<double> value;
        std::string key;
    };

    // Ascending order of two non-empty cells: numbers by value with NaN after
    // every other number (so that the order stays a strict weak order), then
    // texts by their lower-cased characters. Negative, zero or positive.
    int compare_ascending(SortCell const& a, SortCell const& b)
    {
        if (a.value && b.value) {
            bool const a_nan = std::isnan(*a.value);
            bool const b_nan = std::isnan(*b.value);
            if (a_nan || b_nan)
                return static_cast<int>(a_nan) - static_cast<int>(b_nan);
            return *a.value < *b.value ? -1 : (*b.value < *a.value ? 1 : 0);
        }
        // Exactly one of the two is a number here, and it goes before the text.
        if (a.value || b.value)
            return a.value ? -1 : 1;
        // `std::string` compares its bytes as unsigned, and UTF-8 bytes in that order follow code
        // point order, so no decoding is needed here.
        return a.key.compare(b.key);
    }

} // namespace

// Scans bytes from left to right, closing a cell at each bar that counts. Looking at single bytes
// is enough in UTF-8, since the ASCII characters tested for never occur inside a longer character.
// For "| a `x|y` | b |" the contents are "a `x|y`" and "b".
std::vector<CellSpan> cell_spans(std::string_view line)
{
    std::vector<CellSpan> spans;
    std::string_view const start_trimmed = utf8::trim_start(line);
    size_t const start = line.size() - start_trimmed.size();
    size_t const end = start + utf8::trim_end(start_trimmed).size();
    auto add = [&](size_t from, size_t to) { spans.push_back({ Range { from, to }, trimmed(line, { from, to }) }); };
    bool in_code = false;
    size_t cell_start = start;
    for (size_t at = start; at < end; ++at) {
        char const c = line[at];
        // Steps over the escaped character, so "\|" doesn't end a cell and "\`" doesn't open a
        // code span. A backslash at the very end just finishes the loop.
        if (c == '\\') {
            ++at;
        } else if (c == '`') {
            // Each backtick flips the state, so one without a partner hides all later bars and the
            // rest of the line is a single cell.
            in_code = !in_code;
        } else if (c == '|' && !in_code) {
            // A bar at the very start only opens the first cell. Any other bar closes one, even an
            // empty one: "a||b" has three cells.
            if (at != start)
                add(cell_start, at);
            cell_start = at + 1;
            in_code = false;
        }
    }
    // After a trailing bar `cell_start` equals `end`, so no empty cell is added; the same holds
    // for a blank line, where both ends coincide.
    if (cell_start < end)
        add(cell_start, end);
    return spans;
}

std::vector<Range> cells(std::string_view line)
{
    std::vector<Range> ranges;
    for (CellSpan const& span : cell_spans(line))
        ranges.push_back(span.content);
    return ranges;
}

// No bar is required, so a plain "---" passes too; the dash is what tells a separator from a row
// of empty cells such as "| |".
bool is_separator(std::string_view line)
{
    std::string_view const text = utf8::trim(line);
    if (text.find('-') == std::string_view::npos)
        return false;
    return std::all_of(
        text.begin(), text.end(), [](char c) { return c == '-' || c == ':' || c == '|' || c == ' ' || c == '\t'; });
}

std::vector<Align> aligns_of(std::string_view separator)
{
    std::vector<Align> aligns;
    for (Range const& range : cells(separator)) {
        std::string_view const cell = separator.substr(range.start, range.end - range.start);
        if (cell.empty()) {
            aligns.push_back(Align::None);
        } else if (cell.size() == 1) {
            // Handled apart because a lone ":" is both the first and the last character and would
            // otherwise count as centred.
            aligns.push_back(cell == ":" ? Align::Left : Align::None);
        } else {
            bool const leading = cell.front() == ':';
            bool const trailing = cell.back() == ':';
            if (leading && trailing)
                aligns.push_back(Align::Center);
            else if (leading)
                aligns.push_back(Align::Left);
            else if (trailing)
                aligns.push_back(Align::Right);
            else
                aligns.push_back(Align::None);
        }
    }
    return aligns;
}

std::string row_line(std::string_view indent, std::span<std::string const> cells, std::span<size_t const> widths,
    std::span<Align const> aligns)
{
    return row_line_of(indent, cells, widths, aligns);
}

std::string row_line(std::string_view indent, std::span<std::string_view const> cells, std::span<size_t const> widths,
    std::span<Align const> aligns)
{
    return row_line_of(indent, cells, widths, aligns);
}

// Builds each cell at its full width, colons included: at width 5 the cells are "-----", ":----",
// ":---:" and "----:". Width 3 is the least at which a centred cell still holds a dash, and
// `is_separator` needs one in the line.
std::string separator_line(std::string_view indent, std::span<size_t const> widths, std::span<Align const> aligns)
{
    std::vector<std::string> cells;
    cells.reserve(widths.size());
    for (size_t column = 0; column < widths.size(); ++column) {
        size_t const width = widths[column];
        Align const align = column < aligns.size() ? aligns[column] : Align::None;
        std::string cell;
        switch (align) {
        case Align::None:
            cell.assign(width, '-');
            break;
        case Align::Left:
            cell = ":";
            cell.append(width > 0 ? width - 1 : 0, '-');
            break;
        case Align::Center:
            cell = ":";
            cell.append(width > 2 ? width - 2 : 0, '-');
            cell += ':';
            break;
        case Align::Right:
            cell.assign(width > 0 ? width - 1 : 0, '-');
            cell += ':';
            break;
        }
        cells.push_back(std::move(cell));
    }
    // No alignments are passed on, because the colons are already in the cells.
    return row_line(indent, std::span<std::string const>(cells), widths, {});
}

std::string blank(size_t body_rows, size_t columns)
{
    body_rows = std::max<size_t>(body_rows, 1);
    columns = std::max<size_t>(columns, 1);
    std::vector<size_t> const widths(columns, 3);
    std::vector<std::string_view> const empty(columns);
    // The header and the body rows of an empty table look the same, so one row text serves for all
    // of them. For one body row and one column the lines are "|     |", "| --- |" and "|     |".
    std::string const row = row_line("", std::span<std::string_view const>(empty), widths, {});
    std::string text = row;
    text += '\n';
    text += separator_line("", widths, {});
    for (size_t line = 0; line < body_rows; ++line) {
        text += '\n';
        text += row;
    }
    return text;
}

// Decides what the commas and points mean, then gives `read_decimal` a text with at most a decimal
// point between its digits if it is well formed. A point without any comma is a decimal mark, so
// "1.234" is a little over one and not a thousand.
std::optional<double> number(std::string_view cell)
{
    std::string_view const text = utf8::trim(cell);
    size_t const last_comma = text.rfind(',');
    size_t const last_point = text.rfind('.');
    bool const comma = last_comma != std::string_view::npos;
    bool const point = last_point != std::string_view::npos;
    if (comma && point) {
        // With both marks present, the later one is the decimal mark and the other is dropped:
        // "1.234,5" becomes "1234.5", and so does "1,234.5" below.
        if (last_comma > last_point) {
            std::string decimal = without(text, '.');
            std::replace(decimal.begin(), decimal.end(), ',', '.');
            return read_decimal(decimal);
        }
        return read_decimal(without(text, ','));
    }
    if (!comma)
        return read_decimal(text);
    // With commas alone, grouping is tried first, so "1,234" is 1234. Only when the groups don't
    // fit is the comma a decimal mark: "3,5" is 3.5, while "1,2,3" becomes "1.2.3" and is refused.
    if (commas_group_thousands(text))
        return read_decimal(without(text, ','));
    std::string decimal(text);
    std::replace(decimal.begin(), decimal.end(), ',', '.');
    return read_decimal(decimal);
}

std::optional<Table> Table::parse(std::span<std::string_view const> lines)
{
    if (lines.size() < 2 || !is_separator(lines[1]))
        return std::nullopt;
    Table table;
    std::string_view const first = lines[0];
    table.indent = std::string(first.substr(0, first.size() - utf8::trim_start(first).size()));
    table.aligns = aligns_of(lines[1]);
    // Copies the cell texts, so the table doesn't depend on the lines after parsing. Escapes stay
    // as written, which lets "\|" go back out unchanged.
    auto read_row = [&table](std::string_view line) {
        std::vector<std::string> row;
        for (Range const& range : cells(line))
            row.emplace_back(line.substr(range.start, range.end - range.start));
        table.rows.push_back(std::move(row));
    };
    read_row(lines[0]);
    for (size_t line = 2; line < lines.size(); ++line)
        read_row(lines[line]);
    // The widest of the separator and all rows sets the column count. A separator of 2 cells over
    // a row of 3 gives 3 columns, the third without alignment, and shorter rows are filled up.
    size_t columns = std::max<size_t>(table.aligns.size(), 1);
    for (auto const& row : table.rows)
        columns = std::max(columns, row.size());
    for (auto& row : table.rows)
        row.resize(columns);
    table.aligns.resize(columns, Align::None);
    return table;
}

std::vector<size_t> Table::widths() const
{
    // The minimum of 3 leaves room for ":-:" in the separator.
    std::vector<size_t> widths(column_count(), 3);
    for (auto const& row : rows) {
        for (size_t column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], unicode::display_width(row[column]));
    }
    return widths;
}

std::vector<std::string> Table::lines() const
{
    std::vector<size_t> const column_widths = widths();
    std::vector<std::string> out;
    out.reserve(rows.size() + 1);
    for (size_t row = 0; row < rows.size(); ++row) {
        out.push_back(row_line(indent, std::span<std::string const>(rows[row]), column_widths, aligns));
        // The separator isn't stored as a row; it is rebuilt from `aligns` right after the header.
        if (row == 0)
            out.push_back(separator_line(indent, column_widths, aligns));
    }
    return out;
}

std::string Table::text() const
{
    std::string out;
    for (std::string const& line : lines()) {
        // Every line holds at least a bar, so `out` is empty only before the first one.
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

void Table::insert_row(size_t index)
{
    // `std::clamp` needs its lower bound not to exceed the upper one, which holds because the
    // header row is always there. With 3 rows, index 0 becomes 1 and index 9 becomes 3.
    index = std::clamp<size_t>(index, 1, rows.size());
    rows.insert(rows.begin() + static_cast<ptrdiff_t>(index), std::vector<std::string>(column_count()));
}

bool Table::remove_row(size_t index)
{
    if (index == 0 || index >= rows.size())
        return false;
    rows.erase(rows.begin() + static_cast<ptrdiff_t>(index));
    return true;
}

void Table::insert_column(size_t index)
{
    // Limited once, before anything changes, so that the rows and `aligns` get the new column at
    // the same place.
    index = std::min(index, column_count());
    for (auto& row : rows)
        row.insert(row.begin() + static_cast<ptrdiff_t>(index), std::string());
    aligns.insert(aligns.begin() + static_cast<ptrdiff_t>(index), Align::None);
}

namespace {

    // Rotates just the stretch between the two places, so the entries in between shift by one and
    // the others stay. In a, b, c, d, moving 0 to 2 gives b, c, a, d, and moving 3 to 1 gives a,
    // d, b, c. Both indexes must be in range, which the callers check.
    template<typename T> void move_entry(std::vector<T>& entries, size_t from, size_t to)
    {
        auto const begin = entries.begin();
        if (from < to)
            std::rotate(begin + static_cast<ptrdiff_t>(from), begin + static_cast<ptrdiff_t>(from) + 1,
                begin + static_cast<ptrdiff_t>(to) + 1);
        else
            std::rotate(begin + static_cast<ptrdiff_t>(to), begin + static_cast<ptrdiff_t>(from),
                begin + static_cast<ptrdiff_t>(from) + 1);
    }

} // namespace

bool Table::move_column(size_t from, size_t to)
{
    if (from >= column_count() || to >= column_count() || from == to)
        return false;
    for (auto& row : rows)
        move_entry(row, from, to);
    // The alignment travels with its column; otherwise the cells would take on a neighbour's
    // alignment.
    move_entry(aligns, from, to);
    return true;
}

bool Table::move_row(size_t from, size_t to)
{
    if (from >= rows.size() || to >= rows.size() || from == to || from == 0 || to == 0)
        return false;
    move_entry(rows, from, to);
    return true;
}

void Table::sort(size_t column, bool descending)
{
    if (column >= column_count() || rows.size() < 3)
        return;
    // Keys are read once per row rather than once per comparison.
    struct Keyed {
        SortCell cell;
        std::vector<std::string> row;
    };
    std::vector<Keyed> body;
    body.reserve(rows.size() - 1);
    for (size_t row = 1; row < rows.size(); ++row) {
        std::string const& text = rows[row][column];
        SortCell cell;
        cell.empty = text.empty();
        if (!cell.empty) {
            // The text key is made only for cells that are no number, as `compare_ascending` reads
            // keys only when both cells lack a value.
            cell.value = number(text);
            if (!cell.value)
                cell.key = sort_key(text);
        }
        // The whole row is moved out of the table, which is fine only because everything needed
        // from `text` has been read by now.
        body.push_back({ std::move(cell), std::move(rows[row]) });
    }
    std::stable_sort(body.begin(), body.end(), [descending](Keyed const& a, Keyed const& b) {
        // Settled before the direction is looked at, so empty cells stay last either way. Two
        // empty cells count as equal and keep their order.
        if (a.cell.empty || b.cell.empty)
            return !a.cell.empty && b.cell.empty;
        int const order = compare_ascending(a.cell, b.cell);
        // Flipping the test rather than reversing the result keeps rows with equal keys in their
        // earlier order in both directions. Cells "10", "b", "" and "2" sort to 2, 10, b, empty
        // when ascending and b, 10, 2, empty when descending.
        return descending ? order > 0 : order < 0;
    });
    // The header never left row 0, so the body goes back one place further down.
    for (size_t row = 1; row < rows.size(); ++row)
        rows[row] = std::move(body[row - 1].row);
}

} // namespace wendle_core::markdown::table
