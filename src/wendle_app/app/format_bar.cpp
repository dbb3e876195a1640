// The formatting bar of every group showing a writable note: read the
// formatting at the caret, draw the bar, and carry out what was clicked on
// that group's note.

#include "wendle_app/app/format_bar.hpp"

#include <algorithm>
#include <charconv>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/toolbar/bar.hpp"

namespace wendle_app::app {

namespace {

    using wendle_core::document::AlignBlock;
    using wendle_core::document::Document;
    using wendle_ui::settings::FormattingBar;

    // Reads one side of a table size, where the whole text has to be a number: "12" and "+12" give
    // 12, while "12 " or "1a" give nothing. A number above MAX_TABLE_COUNT is refused, not lowered
    // to the limit, and zero passes.
    std::optional<std::size_t> count_of(std::string_view text)
    {
        if (text.starts_with('+'))
            text.remove_prefix(1);
        // from_chars takes no sign of its own for unsigned values, so a
        // second "+" or a "-" fails here.
        std::size_t value = 0;
        char const* const end = text.data() + text.size();
        auto const [at, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc {} || at != end || value > MAX_TABLE_COUNT)
            return std::nullopt;
        return value;
    }

    // Holds no line breaks, since blank_before only asks about characters within one line.
    bool is_space(char32_t c)
    {
        return c == U' ' || c == U'\t' || c == U'\u00a0' || c == U'\u3000' || (c >= U'\u2000' && c <= U'\u200a');
    }

    /// A bar's tools as last made, and what they were made from: a steady
    /// frame finds them unchanged and neither reads the note nor allocates.
    struct BarMemo {
        std::uint64_t tab = 0;
        std::uint64_t edits = 0;
        // The depths of the undo and redo lists stand for their contents here, as the bar only
        // needs to know whether each is empty.
        std::size_t undo = 0;
        std::size_t redo = 0;
        std::vector<wendle_core::document::Selection> selections;
        std::size_t primary = 0;
        bool live_preview = true;
        std::filesystem::path note;
        std::optional<std::filesystem::path> vault;
        // A full copy of the registry's stored tools, compared pair by pair in fits, so a tool
        // added, removed or altered there makes the bar again.
        std::vector<std::pair<std::string, wendle_ui::toolbar::ToolItem>> stored;
        std::vector<wendle_ui::toolbar::ToolItem> items;
        // False until the first refresh, which keeps a new memo's zeros from passing for a real
        // tab's state.
        bool made = false;

        // Compares each input refresh reads with the value kept from last time. A new input to
        // refresh needs a field here too, or the bar goes on showing stale tools. A registry with
        // makers never fits, so its bar is made again on each frame.
        bool fits(Tab const& tab, std::optional<std::filesystem::path> const& root, bool live,
            wendle_ui::toolbar::ToolRegistry const& registry) const
        {
            Document const& doc = tab.editor->document;
            return made && !registry.has_makers() && this->tab == tab.id && edits == doc.edits()
                && undo == doc.undo_entries().size() && redo == doc.redo_entries().size() && primary == doc.primary()
                && selections == doc.selections() && live_preview == live && note == tab.path && vault == root
                && std::ranges::equal(stored, registry.stored());
        }

        void refresh(Tab& tab, std::optional<std::filesystem::path> const& root, bool live,
            wendle_ui::toolbar::ToolRegistry const& registry)
        {
            Document& doc = tab.editor->document;
            wendle_ui::toolbar::Formatting const formatting = formatting_at(doc, live);
            std::string path;
            bool inside = false;
            if (root) {
                std::filesystem::path const relative = tab.path.lexically_relative(*root);
                // The relative path is worked out from the text alone, without asking the disk.
                // With the vault at /v, /v/a/b.md gives a/b.md and is inside, while /w/b.md gives
                // ../w/b.md and is not; an empty result means no relative path exists.
                inside = !relative.empty() && *relative.begin() != "..";
                if (inside)
                    path = relative.generic_string();
            }
            // The context only views `path`, so that string has to outlive the call to items
            // below.
            wendle_ui::toolbar::ToolContext const context {
                .path = inside ? std::optional<std::string_view>(path) : std::nullopt,
                .has_selection = std::ranges::any_of(doc.selections(), [](auto const& s) { return !s.is_caret(); }),
            };
            items
                = registry.items(wendle_ui::toolbar::built_in(formatting, wendle_ui::toolbar::HEADING_LEVELS), context);
            this->tab = tab.id;
            edits = doc.edits();
            undo = doc.undo_entries().size();
            redo = doc.redo_entries().size();
            selections = doc.selections();
            primary = doc.primary();
            live_preview = live;
            note = tab.path;
            vault = root;
            stored.assign(registry.stored().begin(), registry.stored().end());
            made = true;
        }
    };

} // namespace

// Splits at the first "x": "3x4" gives 3 rows and 4 columns. "x4" fails on its empty row count,
// and "3x4x5" fails because "4x5" is no number.
std::optional<std::pair<std::size_t, std::size_t>> table_size(std::string_view size)
{
    std::size_t const x = size.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    std::optional<std::size_t> const rows = count_of(size.substr(0, x));
    std::optional<std::size_t> const columns = count_of(size.substr(x + 1));
    if (!rows || !columns)
        return std::nullopt;
    return std::pair { *rows, *columns };
}

// The second value is the caret's offset within the inserted text, not in the note. It relies on
// the blank table opening with "| ".
TableInsert table_insert(std::size_t rows, std::size_t columns, bool line_blank)
{
    std::string const table = wendle_core::markdown::table::blank(rows, columns);
    // The caret goes into the header's first cell: past "| ", and past the
    // line break put in front of a table that starts mid-line.
    if (line_blank)
        return { table + '\n', 2 };
    return { '\n' + table + '\n', 3 };
}

// Looks only at what stands before `at` on its own line; text after it doesn't count. At the start
// of a line the answer is true, and a position past the end is taken as the end.
bool blank_before(rope::Rope const& text, std::size_t at)
{
    at = std::min(at, text.len_chars());
    std::size_t const start = wendle_core::motion::line_start(text, wendle_core::motion::line_of(text, at));
    for (std::size_t i = start; i < at; ++i)
        if (!is_space(text.char_at(i)))
            return false;
    return true;
}

float bar_target(FormattingBar mode, double now, double last_edit)
{
    switch (mode) {
    case FormattingBar::Never:
        return 0.0f;
    case FormattingBar::Always:
        return 1.0f;
    case FormattingBar::WhileIdle:
        // Strictly greater, so at exactly BAR_IDLE seconds after the last edit the bar is still
        // hidden.
        return now - last_edit > BAR_IDLE ? 1.0f : 0.0f;
    }
    return 1.0f;
}

// Runs `find` only when the text or the line has changed since the last call. Code 255 marks a
// memo not filled yet; a line in no aligned block is remembered as 0, so it isn't searched again
// either.
std::uint8_t cached_alignment(wendle_core::document::AlignMemo& memo, std::uint64_t edits, std::size_t line,
    wendle_ui::widgets::FnRef<std::optional<AlignBlock>(std::size_t)> find)
{
    if (memo.code != 255 && memo.edits == edits && memo.line == line)
        return memo.code;
    std::optional<AlignBlock> const block = find(line);
    memo = { .edits = edits, .line = line, .code = block ? block->align : std::uint8_t { 0 } };
    return memo.code;
}

// Takes the document as mutable because the alignment found is kept in the document's own memo.
// Alignment follows the line where the primary selection starts.
wendle_ui::toolbar::Formatting formatting_at(Document& document, bool live_preview)
{
    wendle_ui::toolbar::Formatting f;
    f.heading = document.heading_level();
    f.color = document.text_color();
    f.bold = document.is_wrapped("**");
    f.italic = document.is_wrapped("*");
    f.strikethrough = document.is_wrapped("~~");
    f.highlight = document.is_wrapped("==");
    f.code = document.is_wrapped("`");
    f.quote = document.has_line_prefix("> ");
    f.bullets = document.has_line_prefix("- ");
    f.numbers = document.is_numbered();
    f.task = document.has_line_prefix("- [x] ") || document.has_line_prefix("- [ ] ");
    f.can_undo = !document.undo_entries().empty();
    f.can_redo = !document.redo_entries().empty();
    f.source = !live_preview;
    auto const& primary = document.selections()[document.primary()];
    std::size_t const line = wendle_core::motion::line_of(document.text(), primary.start());
    f.align = cached_alignment(
        document.align_memo(), document.edits(), line, [&](std::size_t at) { return document.alignment_around(at); });
    return f;
}

void WendleApp::show_tools(gui::ui::Ui& ui)
{
    gui::Context& ctx = ui.ctx();
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    // A click may run any command, which may lay the groups out again: the
    // list is walked by index and each entry copied.
    for (std::size_t i = 0; i < m_frame.placed.size(); ++i) {
        Placed const placed = m_frame.placed[i];
        auto timed = wendle_perf::span("show_tools");
        groups::Group const* group = m_tabs.groups.find(placed.group);
        // Written as a negated "greater than" so that a bar area without height is skipped.
        if (!group || !group->active || !(placed.tools.max.y > placed.tools.min.y))
            continue;
        std::optional<std::size_t> const at = m_tabs.note_index(*group->active);
        if (!at || !m_tabs.notes[*at].editor)
            continue;
        Tab& tab = m_tabs.notes[*at];
        gui::Id const bar_id = gui::id::child(gui::id::make("formatting-bar"), placed.group);
        // Kept per group, so two groups showing the same note each have their own memo, and
        // switching tabs within a group fails the tab check and refreshes it.
        BarMemo& memo = gui::memory_of(ctx).get_temp_or_insert<BarMemo>(gui::id::child(bar_id, "items"));
        if (!memo.fits(tab, m_vault_path, m_settings.live_preview, m_registries.tools)) {
            auto bar = wendle_perf::span("show_tools: the bar itself");
            memo.refresh(tab, m_vault_path, m_settings.live_preview, m_registries.tools);
        }
        std::vector<wendle_ui::toolbar::ToolItem> const& items = memo.items;

        float const target = bar_target(m_settings.formatting_bar, m_now, tab.last_edit);
        // Without input no further frame may come, so one is asked for when the idle time runs
        // out. Half a second after an edit the wait is BAR_IDLE - 0.5 + 0.01; the extra hundredth
        // gets past the strict comparison in bar_target.
        if (m_settings.formatting_bar == FormattingBar::WhileIdle && target == 0.0f)
            ctx.request_repaint_after(std::max(0.0, tab.last_edit + BAR_IDLE - m_now) + 0.01);
        float const fade = gui::animate_value(
            ctx, gui::id::child(gui::id::make("formatting-bar-fade"), placed.group), target, BAR_FADE_TIME);
        std::optional<std::string> const clicked = wendle_ui::toolbar::show(
            ui, kit, placed.tools, bar_id, items, fade, [&](std::string_view key) { return m_theme.color_at(key); });
        // Handled after drawing and as the last step of the round, because the click may change
        // the tabs that `tab` refers into.
        if (clicked)
            tool_clicked(ctx, placed.group, *clicked);
    }
}

/// Carries out what a click on the bar of `group` asked for, on that group's note.
void WendleApp::tool_clicked(gui::Context& ctx, std::uint64_t group_id, std::string_view id)
{
    // The commands below act on the note in front, so a click on another group's bar first brings
    // that group's note to the front.
    if (group_id != m_tabs.groups.focus()) {
        if (groups::Group const* group = m_tabs.groups.find(group_id); group && group->active)
            activate_id(*group->active);
        m_tabs.derive_active();
    }
    m_typing.focus_editor = true;
    // Fetched only after the switch above; taken earlier, it would be the note of the group that
    // had the focus before.
    Tab* tab = front_tab_mut();
    // The id carries its value behind the prefix, and the rest of it is passed on as the colour.
    if (id.starts_with(TEXT_COLOR_ID)) {
        if (tab && tab->editor)
            tab->editor->document.set_text_color(id.substr(TEXT_COLOR_ID.size()));
        return;
    }
    if (id.starts_with(NEW_TABLE_ID)) {
        if (!tab || !tab->editor)
            return;
        std::optional<std::pair<std::size_t, std::size_t>> const size = table_size(id.substr(NEW_TABLE_ID.size()));
        if (!size)
            return;
        Document const& document = tab->editor->document;
        // Measured at the start of the primary selection before anything is inserted, as it
        // decides whether the table needs a line break in front.
        bool const line_blank = blank_before(document.text(), document.selections()[document.primary()].start());
        TableInsert const insert = table_insert(size->first, size->second, line_blank);
        tab->editor->insert_at_caret(insert.text, insert.caret);
        return;
    }
    (void)run_id(ctx, id, m_now);
}

} // namespace wendle_app::app
