// Front matter, pipe tables and embed lines over arbitrary text: nothing may
// crash, every range must lie inside the text on character boundaries, and
// what is written must read back the same.
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_shared/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace properties = wendle_core::markdown::properties;
namespace table = wendle_core::markdown::table;
namespace utf8 = wendle_shared::utf8;

// Aborting makes the fuzzer record the input as a crash. Unlike assert, the check also stays in
// builds that define NDEBUG.
void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Gives at least one line for any text: "" gives one empty line and "a\n" gives "a" and "". The
// views point into the text, so its owner must outlive them. A '\r' stays at the end of its line.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t const end = text.find('\n', at);
        // On the last line end is npos, and substr cuts the oversized count down to what remains.
        // at may equal text.size() here, which substr accepts with an empty result.
        lines.push_back(text.substr(at, end - at));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return lines;
}

void front_matter(std::string_view text)
{
    properties::FrontMatter const read = properties::FrontMatter::parse(text);
    check(read.range.start == 0 && read.range.end <= text.size());
    // A block that never closes must give no properties at all, not the ones read up to that
    // point.
    check(!read.unclosed || read.properties.empty());
    std::string const rendered = read.render();
    properties::FrontMatter const again = properties::FrontMatter::parse(rendered);
    // Compared with the first rendering, not with the input: rendering may change how the text is
    // written, but a second trip must change nothing more.
    check(again.render() == rendered);
    check(again.properties.size() == read.properties.size());
    for (size_t i = 0; i < read.properties.size(); ++i) {
        check(again.properties[i].key == read.properties[i].key);
        check(again.properties[i].value == read.properties[i].value);
    }
    // Every value written from scratch reads back as itself.
    properties::FrontMatter fresh;
    for (properties::Property const& property : read.properties) {
        // Empty keys and Other values are left out of the rebuild, so fresh can hold fewer
        // properties than read. The checks below therefore compare against fresh.
        if (!property.key.empty() && !std::holds_alternative<properties::Other>(property.value))
            check(fresh.set(property.key, property.value).has_value());
    }
    properties::FrontMatter const written = properties::FrontMatter::parse(fresh.render());
    check(written.properties.size() == fresh.properties.size());
    for (size_t i = 0; i < fresh.properties.size(); ++i)
        check(written.properties[i].value == fresh.properties[i].value);
}

void tables(std::string_view text)
{
    std::vector<std::string_view> const lines = lines_of(text);
    for (std::string_view line : lines) {
        for (table::CellSpan const& span : table::cell_spans(line)) {
            // The content range lies within the whole cell, and both lie within this line: offsets
            // count from the start of the line, not of the text.
            check(span.whole.start <= span.content.start && span.content.start <= span.content.end
                && span.content.end <= span.whole.end && span.whole.end <= line.size());
            check(utf8::is_char_boundary(line, span.content.start) && utf8::is_char_boundary(line, span.content.end));
        }
        (void)wendle_core::markdown::embed_ref(line);
        (void)wendle_core::markdown::image_ref(line);
        (void)wendle_core::markdown::pdf_ref(line);
        (void)wendle_core::markdown::media_ref(line);
        (void)wendle_core::markdown::video_ref(line);
        (void)table::number(line);
    }
    // All lines are offered as one table, so the input has to begin as a table for the checks
    // below to run.
    std::optional<table::Table> parsed = table::Table::parse(lines);
    if (!parsed)
        return;
    // A backquote left open swallows the bars after it, so such a table
    // legitimately reads back with fewer cells.
    for (auto const& row : parsed->rows) {
        for (std::string const& cell : row) {
            if (cell.find('`') != std::string::npos)
                return;
        }
    }
    // The string must stay alive here, because written_lines and the parse that follows read views
    // into it.
    std::string const written = parsed->text();
    std::vector<std::string_view> const written_lines = lines_of(written);
    std::optional<table::Table> const again = table::Table::parse(written_lines);
    check(again && again->text() == written);
    for (size_t column = 0; column < parsed->column_count(); ++column) {
        // Sorting changes parsed in place, so it comes after the text comparison. The flag
        // alternates by column, and again keeps the row count that each sort must preserve.
        parsed->sort(column, column % 2 == 1);
        check(parsed->rows.size() == again->rows.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    front_matter(text);
    tables(text);
    return 0;
}
