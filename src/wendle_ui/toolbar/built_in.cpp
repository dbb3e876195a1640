/*
 * Turns the formatting at the caret into the list of built-in bar tools. built_in fills a table of
 * plain rows from the formatting, tool_of copies each row into a ToolItem, and the colour, heading
 * and source tools then get what a row has no field for: choices with a selection, or a zone, a
 * text and a hint. Nothing is kept between calls, so pressed looks and selections follow the
 * formatting passed in. The two choice builders return a list with an index into it, and the index
 * only has meaning for that list.
 */
#include "wendle_ui/toolbar/built_in.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "wendle_shared/ascii.hpp"

namespace wendle_ui::toolbar {

namespace {

    using icons::Icon;

    // color_choices returns a position in this list as the selection, and tile_picker draws the
    // tiles in this order. Each name also ends a command id: "red" gives "text_color_red".
    constexpr std::array<std::string_view, 10> COLOR_NAMES { "none", "red", "orange", "yellow", "green", "teal", "blue",
        "purple", "pink", "gray" };
    /// The heading labels' sizes, largest first; "P" takes the fifth.
    constexpr std::array<float, HEADING_LEVELS> HEADING_SCALES { 1.21f, 1.12f, 1.03f, 0.94f, 0.85f, 0.76f };
    constexpr float PARAGRAPH_SCALE = 0.85f;

    std::string heading_command(std::size_t level)
    {
        return "heading_" + std::to_string(level);
    }

    // One line of the table in built_in. hint and command may be null; id and group are copied
    // into strings unchecked, so they must not be.
    struct Row {
        std::int32_t order;
        char const* id;
        Icon icon;
        char const* hint;
        char const* group;
        char const* command;
        ToolKind kind;
        bool on;
        bool enabled;
    };

    ToolItem tool_of(Row const& row)
    {
        ToolItem t;
        t.id = row.id;
        // A std::string can't be made from a null pointer. A null hint leaves the text empty, and
        // a null command leaves the optional without a value, which also keeps the tool out of
        // "More".
        if (row.hint)
            t.hint = row.hint;
        t.group = row.group;
        if (row.command)
            t.command = row.command;
        t.icon = row.icon;
        t.order = row.order;
        t.on = row.on;
        t.enabled = row.enabled;
        t.kind = row.kind;
        return t;
    }

} // namespace

// Names match without regard to case, so "Red" selects index 1, while "#12ab34" matches none and
// becomes the extra choice at index 10. No colour at all gives NO_CHOICE, which is not the same as
// the colour "none" at index 0.
std::pair<std::vector<ToolChoice>, std::size_t> color_choices(std::optional<std::string> const& color)
{
    std::vector<ToolChoice> choices;
    choices.reserve(COLOR_NAMES.size() + 1);
    for (std::string_view name : COLOR_NAMES)
        choices.push_back({ std::string(name), "text_color_" + std::string(name), 1.0f });
    if (!color)
        return { std::move(choices), NO_CHOICE };
    for (std::size_t i = 0; i < COLOR_NAMES.size(); ++i)
        if (wendle_shared::ascii::equals_ignoring_case(*color, COLOR_NAMES[i]))
            return { std::move(choices), i };
    // The empty value marks this entry for tile_picker, which draws no tile for it and starts the
    // custom picker from its label.
    choices.push_back({ *color, "", 1.0f });
    return { std::move(choices), COLOR_NAMES.size() };
}

// "P" carries the command of the heading in force, so picking it gives that command a second time.
// Heading 3 with six levels gives "P" the value "heading_3" and selects index 3; with two levels
// "P" still carries "heading_3", but the selection falls back to index 0.
std::pair<std::vector<ToolChoice>, std::size_t> heading_choices(std::optional<std::uint8_t> heading, std::size_t levels)
{
    // The cap keeps the lookup in HEADING_SCALES within its six entries. Zero levels leave "P"
    // alone in the grid.
    std::size_t const n = std::min(levels, HEADING_LEVELS);
    // A level outside 1..6 is no heading the commands know, so "P" gets nothing to toggle.
    std::optional<std::size_t> level;
    if (heading && *heading >= 1 && *heading <= HEADING_LEVELS)
        level = *heading;
    std::vector<ToolChoice> choices;
    choices.reserve(n + 1);
    choices.push_back({ "P", level ? heading_command(*level) : std::string(), PARAGRAPH_SCALE });
    for (std::size_t i = 1; i <= n; ++i)
        choices.push_back({ "H" + std::to_string(i), heading_command(i), HEADING_SCALES[i - 1] });
    std::size_t selected = level && *level <= n ? *level : 0;
    return { std::move(choices), selected };
}

std::vector<ToolItem> built_in(Formatting const& f, std::size_t levels)
{
    using K = ToolKind;
    // clang-format off
    Row const rows[] = {
        { 100, "undo", Icon::Undo, "Undo", "history", "undo", K::Button, false, f.can_undo },
        { 110, "redo", Icon::Redo, "Redo", "history", "redo", K::Button, false, f.can_redo },
        { 200, "bold", Icon::Bold, "Bold", "marks", "bold", K::Button, f.bold, true },
        { 210, "italic", Icon::Italic, "Italic", "marks", "italic", K::Button, f.italic, true },
        { 220, "strikethrough", Icon::Strikethrough, "Strikethrough", "marks", "strikethrough", K::Button, f.strikethrough, true },
        { 230, "highlight", Icon::Highlight, "Highlight", "marks", "highlight", K::Button, f.highlight, true },
        { 235, "text-color", Icon::TextColor, "Text color", "marks", nullptr, K::Colors, f.color.has_value(), true },
        { 240, "code", Icon::Code, "Inline code", "marks", "inline_code", K::Button, f.code, true },
        { 250, "link", Icon::Link, "Insert link", "marks", "link", K::Button, false, true },
        { 260, "picture", Icon::Image, "Insert a picture", "marks", "insert_image", K::Button, false, true },
        { 300, "heading", Icon::Heading, "Heading", "headings", nullptr, K::Tiles, f.heading.has_value(), true },
        { 400, "bullets", Icon::BulletList, "Bulleted list", "lists", "bullet_list", K::Button, f.bullets, true },
        { 410, "numbers", Icon::NumberedList, "Numbered list", "lists", "numbered_list", K::Button, f.numbers, true },
        { 420, "task", Icon::Task, "Toggle task", "lists", "toggle_task", K::Button, f.task, true },
        { 500, "quote", Icon::Quote, "Quote", "blocks", "quote", K::Button, f.quote, true },
        { 510, "code-block", Icon::CodeBlock, "Code block", "blocks", "code_block", K::Button, false, true },
        { 520, "divider", Icon::Divider, "Divider", "blocks", "divider", K::Button, false, true },
        { 530, "table", Icon::Table, "Insert a table", "blocks", nullptr, K::TableSize, false, true },
        { 600, "align-left", Icon::AlignLeft, "Align left", "align", "align_left", K::Button, f.align == 1, true },
        { 610, "align-center", Icon::AlignCenter, "Align center", "align", "align_center", K::Button, f.align == 2, true },
        { 620, "align-right", Icon::AlignRight, "Align right", "align", "align_right", K::Button, f.align == 3, true },
        { 900, "source", Icon::Code, nullptr, "view", "toggle_preview", K::Button, f.source, true },
    };
    // clang-format on
    std::vector<ToolItem> tools;
    tools.reserve(std::size(rows));
    for (Row const& row : rows) {
        ToolItem t = tool_of(row);
        // These branches go by id, so an id changed in the table must change here too, or the tool
        // loses its choices or its hint.
        if (t.id == "text-color") {
            std::tie(t.choices, t.selected) = color_choices(f.color);
        } else if (t.id == "heading") {
            std::tie(t.choices, t.selected) = heading_choices(f.heading, levels);
        } else if (t.id == "source") {
            t.zone = Zone::Right;
            t.text = "MD";
            t.hint = f.source ? "Show the note as it reads" : "Show the markdown as it's written";
        }
        tools.push_back(std::move(t));
    }
    return tools;
}

} // namespace wendle_ui::toolbar
