/*
 * Draws three columns of sample content above a strip of lanes, each placed as an offset from the
 * Ui's top left corner. content() does all the painting and is called once a frame; the text,
 * highlight spans and lanes come from constants or from statics built on first use. The code
 * block's scroll offset is put into the context's memory before the block is drawn. Apart from
 * that the scene keeps no state of its own, and ids made from fixed names tie its widgets to their
 * state from frame to frame.
 */
#pragma once
// The kit's content pieces in one screen: a scrolled numbered code block,
// markdown with every construct and columns both ways, log rows of every
// level, block cards, an empty state, notices, and lanes with a card held
// mid-drag. Shared by the gallery and the frame benchmark.

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/lanes.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/log_row.hpp"
#include "wendle_ui/widgets/notice.hpp"

namespace content_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;

// The columns span 24 to 404, 430 to 830 and 856 to 1226, which leaves 24 at the right edge.
inline constexpr Vec2 SIZE { 1250.0f, 1080.0f };
// Sets the height of the columns, the top of the lanes and both drag points, so that moving the
// strip moves them all together.
inline constexpr float LANES_TOP = 730.0f;
/// Where the gallery picks a card up and where it holds it.
inline constexpr Pos2 DRAG_FROM { 200.0f, LANES_TOP + 62.0f };
// 400 to the right of the pick-up point and 46 below it. Both points are absolute while the lanes
// are drawn from the Ui's corner, so they meet the lanes only when the Ui starts at the origin.
inline constexpr Pos2 DRAG_TO { 600.0f, LANES_TOP + 108.0f };

// Ten lines, one of them blank, each with its own entry in highlight(). Adding, removing or
// rewording a line means changing the entries there too.
inline constexpr char const* CODE
    = "// Counts the words of a note.\n"
      "fn words(text: &str) -> usize {\n"
      "    text.split_whitespace().filter(|w| !w.is_empty()).count() // ignores blank runs\n"
      "}\n"
      "\n"
      "const LIMIT: usize = 20_000;\n"
      "let title = \"Weekly review\";\n"
      "let done = words(title) > 1;\n"
      "println!(\"{title}: {done}\");\n"
      "// the end\n";

// The words in each column name the layout it should show: two columns side by side, three
// stacked. Each columns group ends in two ":::" lines, the first closing its last column and the
// second the group itself; dropping one would pull what follows into the group.
inline constexpr char const* MARKDOWN = "# Read me\n"
                                        "Plain text with **strong**, *emphasis*, `code`, ==marked==, ~~struck~~, a "
                                        "[link](https://example.org) and a #tag.\n"
                                        "## Lists\n"
                                        "- a bullet\n"
                                        "  - a nested bullet\n"
                                        "3. a numbered line\n"
                                        "- [x] a finished task\n"
                                        "- [ ] an open task\n"
                                        "### Quote and rule\n"
                                        "> Quiet vaults keep notes.\n"
                                        "---\n"
                                        "```\n"
                                        "let x = 1;\n"
                                        "```\n"
                                        "#### Columns\n"
                                        "::: columns\n"
                                        "::: column\n"
                                        "Left side by side.\n"
                                        ":::\n"
                                        "::: column\n"
                                        "Right side by side.\n"
                                        ":::\n"
                                        ":::\n"
                                        "::: columns\n"
                                        "::: column\n"
                                        "One, stacked.\n"
                                        ":::\n"
                                        "::: column\n"
                                        "Two, stacked.\n"
                                        ":::\n"
                                        "::: column\n"
                                        "Three, stacked.\n"
                                        ":::\n"
                                        ":::\n"
                                        "| hidden | table |\n"
                                        "|---|---|\n"
                                        "%%\n"
                                        "a comment\n"
                                        "%%\n";

// The prefix keeps these ids apart from those of other scenes drawn in the same context.
inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("content-scene/" + name);
}

// Takes no space in the layout; inside a column the caller has to add the room itself.
inline void caption(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

inline wendle_ui::theme::SharedLineSpans highlight()
{
    using wendle_ui::theme::Token;
    // One entry per line of CODE, in order; lines without colours keep an empty entry so that
    // later ones stay on their own line. A span is start, end and token, counted from the start of
    // the line with the end left out: in the second entry 0 to 2 covers "fn" and 3 to 8 covers
    // "words". The list is built once and shared by every call.
    static auto const spans = [] {
        auto s = std::make_shared<wendle_ui::theme::LineSpans>();
        *s = {
            { { 0, 30, Token::Comment } },
            { { 0, 2, Token::Keyword }, { 3, 8, Token::Function }, { 9, 13, Token::Property }, { 16, 19, Token::Type },
                { 24, 29, Token::Type } },
            { { 4, 8, Token::Property }, { 8, 9, Token::Punctuation }, { 9, 25, Token::Function },
                { 65, 70, Token::Function }, { 74, 94, Token::Comment } },
            {},
            {},
            { { 0, 5, Token::Keyword }, { 13, 18, Token::Type }, { 21, 27, Token::Number } },
            { { 0, 3, Token::Keyword }, { 12, 27, Token::String } },
            { { 0, 3, Token::Keyword }, { 11, 16, Token::Function }, { 26, 27, Token::Number } },
            { { 0, 8, Token::Function }, { 9, 28, Token::String } },
            { { 0, 10, Token::Comment } },
        };
        return s;
    }();
    return spans;
}

inline std::vector<wendle_ui::lanes::Lane> const& lanes()
{
    using wendle_ui::lanes::Card;
    // Covers a card with a second text, cards without one, and a lane with no cards at all. It is
    // const, so dragging a card cannot reorder it.
    static std::vector<wendle_ui::lanes::Lane> const board = {
        { { Card { "Draft the weekly review" }, Card { "Collect reading notes", "From the inbox and the web clipper" },
              Card { "Tidy the tags", std::nullopt, true } },
            "To do" },
        { { Card { "Write the plugin read-me" }, Card { "Answer the sync question" } }, "Doing" },
        { {}, "Done" },
    };
    return board;
}

/// Paints the scene over `ui`.
inline void content(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    p.rect_filled(ui.max_rect(), {}, t.bg);
    Pos2 o = ui.max_rect().min;
    // A child Ui that ends 20 above the lanes: from y = 40 it is 730 - 40 - 20 = 670 high. Pieces
    // placed in it stack downwards with 6 between them.
    auto column = [&](float x, float y, float width) {
        gui::Ui c = ui.child(Rect::from_min_size(o + Vec2(x, y), { width, LANES_TOP - y - 20.0f }));
        c.set_item_spacing({ 0.0f, 6.0f });
        return c;
    };

    // Code and log rows.
    caption(ui, kit, o + Vec2(24, 16), "CODE");
    gui::Ui code = column(24, 40, 380);
    // Has to equal the id under which kit.code keeps its scroll offset. It includes the bit
    // pattern of the cursor's y, so it must be made before anything is placed in the column, since
    // that moves the cursor.
    gui::Id scroll = gui::id::child(
        gui::id::child(code.id(), "code-view"), std::uint64_t { std::bit_cast<std::uint32_t>(code.cursor().y) });
    // Inserts 90 only when no offset is stored yet: the block starts out scrolled, and later
    // frames keep whatever the user has scrolled to.
    gui::memory_of(ui.ctx()).get_temp_or_insert<float>(scroll, 90.0f);
    kit.code(code, CODE, highlight(), true);
    kit.code_well(
        code, { "A well wraps its lines instead of scrolling them sideways, however long they are.", "second" });
    code.add_space(14.0f);
    caption(code, kit, code.cursor(), "LOG ROWS");
    // Makes room for the caption just painted, without which the first log row would cover it.
    code.add_space(20.0f);
    using wendle_ui::widgets::LogLine;
    std::vector<std::pair<std::string_view, std::string_view>> fields
        = { { "path", "Notes/Weekly.md" }, { "bytes", "4096" } };
    // The last number in each row is its level, 0 to 4. The one row with a "remote" label passes
    // that label's measured width plus 16; rows without a label pass 0.
    LogLine const rows[] = {
        { "09:41:02", "could not write the note: the disk is full", fields, "wendle::vault::write", std::nullopt, 0,
            0 },
        { "09:41:03", "sync is slower than usual", {}, "wendle::sync", "remote",
            kit.text_width(ui, "remote", 11.5f, 560.0f) + 16.0f, 1 },
        { "09:41:05", "opened the vault with 1,204 notes", {}, "wendle::app", std::nullopt, 0, 2 },
        { "09:41:06", "index rebuilt in 120 ms, a long line that is cut at the end of its row", {}, "wendle::index",
            std::nullopt, 0, 3 },
        { "09:41:07", "frame took 18 ms", {}, "wendle::perf", std::nullopt, 0, 4 },
    };
    // The flag is true for the first row alone, which is also the one row that carries fields.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        kit.log_row(code, rows[i], i == 0);

    // Markdown.
    caption(ui, kit, o + Vec2(430, 16), "MARKDOWN");
    gui::Ui md = column(430, 40, 400);
    // Replaces the 6 that column() sets, so that no extra gap comes between the markdown's own
    // blocks.
    md.set_item_spacing({ 0.0f, 0.0f });
    kit.markdown(md, MARKDOWN);

    // Cards and notices.
    caption(ui, kit, o + Vec2(856, 16), "CARDS");
    gui::Ui cards = column(856, 40, 370);
    // The fields are filled in first and the block is then moved into its chain of calls, which
    // ends in show(). After that move `linked` must not be used again; `version` and the two
    // notices work the same way.
    wendle_ui::widgets::Block linked { kit, id_of("block-links"), "Weekly review", Icon::Star };
    std::string_view const snippet
        = "…the weekly review links back to the reading notes and keeps going on a second row…";
    linked.lines.push_back(
        { { { "first mention of ", t.text_muted }, { "Reading notes", t.link, 600.0f } }, t.accent });
    linked.lines.push_back({ { { snippet, t.text_muted } }, t.accent });
    linked.clickable_lines = true;
    // The snippet above is written to run past one row, so that this limit has something to act
    // on.
    linked.max_rows = 2;
    linked.action = std::pair { Icon::Copy, std::string_view("Copy") };
    std::move(linked)
        .with_subtitle("Notes/Weekly review.md")
        .with_trailing("Now", t.accent)
        .with_trailing("3 links", t.text_faint)
        .show(cards);
    wendle_ui::widgets::Block version { kit, id_of("block-version"), "Today, 09:41", Icon::Reset };
    version.highlighted = true;
    std::move(version).with_trailing("this device", t.text_faint).show(cards);

    wendle_ui::widgets::EmptyState { kit, Icon::Search, "No backlinks",
        std::string_view("Notes that link here show up in this panel."), std::string_view("Search notes") }
        .show(cards);
    wendle_ui::widgets::NoticeCard update { kit, id_of("notice-update"), Icon::Alert, t.warning,
        "The vault was changed on another device while this one was offline." };
    update.title = "Sync conflict";
    update.stripe = t.warning;
    update.when = "2m";
    // The full width of the `cards` column; the two have to change together.
    update.width = 370.0f;
    std::move(update).with_actions({ "Keep both", "Use theirs", "Show the differences" }).show(cards);
    cards.add_space(8.0f);
    wendle_ui::widgets::NoticeCard saved { kit, id_of("notice-saved"), Icon::Check, t.success,
        "Exported 12 notes to PDF." };
    saved.width = 370.0f;
    std::move(saved).show(cards);

    // Lanes, a card held mid-drag.
    caption(ui, kit, o + Vec2(24, LANES_TOP - 24), "LANES");
    // Sized from SIZE and not from the Ui's own rect: 1250 - 48 = 1202 wide and 1080 - 730 - 16 =
    // 334 high. A smaller Ui would not shrink it.
    gui::Ui board
        = ui.child(Rect::from_min_size(o + Vec2(24, LANES_TOP), { SIZE.x - 48.0f, SIZE.y - LANES_TOP - 16.0f }));
    // The lanes are the same on every frame and the call's result is not used, so a dropped card
    // goes back to where it was.
    kit.lanes(board, id_of("lanes"), lanes(), "Add a card");
}

} // namespace content_scene
