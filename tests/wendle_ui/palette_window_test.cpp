// The palette's window over headless frames: keys, the pointer, the mode
// pills, placement and opening, rows and what assistive technology is told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "gui/text_edit.hpp"
#include "wendle_ui/palette_fixture.hpp"
#include "wendle_ui/palette_paint.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace palette_window_tests {

using namespace wendle_ui::palette;
using gui::Pos2;
using gui::Rect;
using gui::accessibility::Role;
using gui_test::click_at;
using gui_test::key;
using gui_test::moved;
using palette_test::at;

// Both the headless screen's size and the rectangle the scrim must cover. It is wide enough to
// leave backdrop beside the 620 wide centred panel, so a click at x = 900 misses the panel.
constexpr gui::Vec2 WINDOW { 1000.0f, 700.0f };

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

// Node lookups, the text state and the focus checks all go through this id, so the string must be
// the one the palette gives its field.
gui::Id field()
{
    return gui::id::make("palette-query");
}

// Pills share one parent id and differ by their label alone, so the label passed here must be
// spelled as label_of spells it.
gui::Id pill(char const* label)
{
    return gui::id::child(gui::id::make("palette-mode"), label);
}

// Drives one palette over its own vault, a frame at a time. The frame method feeds events to show
// and keeps its answer; node, row and caret read what that frame left behind, so a click is aimed
// with the positions of the frame before it.
struct Window {
    palette_test::Vault v;
    gui_test::Frames frames { WINDOW };
    Palette palette;
    double now = 10.0;
    // The answer of the latest frame alone. Each frame overwrites it, so check it before running
    // another.
    std::optional<Action> action;

    explicit Window(std::string query = "")
    {
        palette_test::fill(v);
        v.recent_files = { at("inbox.md"), at("work/budget.md") };
        // Set before the first frame, so the palette opens with this text and the caret behind it.
        palette.query = std::move(query);
        // Rows, pills and the field are found through the accessibility output, so it has to be on
        // before the first frame runs.
        gui::set_accessibility(frames.ctx(), true);
        // This frame stamps the opening time. The slide lasts 0.16 s, so the next frame, over a
        // second later, finds the panel at rest and row positions hold still between frames.
        frame();
        now += 1.0; // opened and settled
        frame();
    }

    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        gui::FullOutput const& out = frames.run(
            std::move(events), [&](gui::Context& ctx) { action = show(ctx, palette, v.sources()); }, now);
        // The clock moves on after the run, so a frame's events are handled at the old time and
        // the next frame comes a sixtieth of a second later.
        now += 1.0 / 60.0;
        return out;
    }
    gui::FullOutput const& output() { return frames.headless().output(); }
    gui::accessibility::Node const& node(gui::Id id) { return kit_test::node(output(), id); }
    Rect row(std::size_t i) { return node(row_id(i)).bounds; }
    /// The caret, or none while a selection is made.
    std::optional<std::size_t> caret()
    {
        // Needs a field that has already been drawn, since its stored state is dereferenced at
        // once; the constructor's frames see to that.
        auto const s = gui::text_edit::State::load(frames.ctx(), field())->selection;
        return s.empty() ? std::optional(s.caret) : std::nullopt;
    }
};

TEST(PaletteWindow, KeysMoveTheHighlightPickAndClose)
{
    Window w;
    struct Step {
        gui::Key key;
        int times;
        std::size_t selected;
    };
    // Each step starts where the one before ended: 0 down 3 is 3, up 5 stops at 0, down 20 stops
    // at the last row, 9, and up 1 gives 8. The highlight never wraps round.
    std::vector<Step> const steps = { { gui::Key::ArrowDown, 3, 3 }, { gui::Key::ArrowUp, 5, 0 },
        { gui::Key::ArrowDown, 20, 9 }, { gui::Key::ArrowUp, 1, 8 } };
    for (Step const& s : steps) {
        for (int i = 0; i < s.times; ++i)
            w.frame({ key(s.key) });
        EXPECT_EQ(w.palette.selected, s.selected);
        EXPECT_TRUE(w.palette.preview_due);
        EXPECT_FALSE(w.action);
    }
    w.frame({ typed("Pl") });
    EXPECT_EQ(w.palette.query, "Pl");
    EXPECT_EQ(w.palette.selected, 0u) << "typing starts from the top";
    // Three arrows in one frame, with the caret after the two letters. Had the field taken any of
    // them as its own, the caret could have left position 2.
    w.frame({ key(gui::Key::ArrowUp), key(gui::Key::ArrowDown), key(gui::Key::ArrowDown) });
    EXPECT_EQ(w.caret(), 2u) << "the arrows never reach the field";
    EXPECT_EQ(w.palette.query, "Pl");

    w.frame({ key(gui::Key::Enter) });
    ASSERT_TRUE(w.action);
    EXPECT_TRUE(std::holds_alternative<action::Open>(*w.action));

    struct Case {
        char const* query;
        std::vector<gui::input::Event> keys;
        std::optional<Action> action;
    };
    // The first case sends both keys in one frame, so they must be handled in order: down to row
    // 1, then Enter opens it. Blanks round a name are trimmed before a note is offered, and a tag
    // search without hits leaves Enter nothing to do.
    std::vector<Case> const cases = {
        { "", { key(gui::Key::ArrowDown), key(gui::Key::Enter) }, action::Open { "/v/work/budget.md" } },
        { "  zzz ", { key(gui::Key::Enter) }, action::Create { "zzz" } },
        { "#nosuch rest", { key(gui::Key::Enter) }, std::nullopt },
        { "typed", { key(gui::Key::Escape) }, action::Close {} },
    };
    for (Case const& c : cases) {
        // A new window for each case, so neither the highlight nor the text of one leaks into the
        // next.
        Window fresh(c.query);
        gui::FullOutput const& out = fresh.frame(c.keys);
        EXPECT_EQ(fresh.action, c.action) << c.query;
        if (fresh.action) {
            EXPECT_TRUE(out.shapes.empty()) << c.query << ": nothing drawn in a frame that ends on a key";
        }
    }
}

TEST(PaletteWindow, ThePointerTakesTheHighlightOnlyWhenItMoves)
{
    Window w;
    Pos2 const on_third = w.row(3).center();
    // The pointer first comes to rest one point above the centre, so the next frame holds a real
    // movement within the same row.
    w.frame({ moved(on_third - gui::Vec2 { 0, 1 }) });
    // Raised by hand, so that finding it lowered afterwards proves the pointer's move cleared it.
    w.palette.preview_due = true;
    w.frame({ moved(on_third) });
    EXPECT_EQ(w.palette.selected, 3u);
    EXPECT_FALSE(w.palette.preview_due);

    // Resting there, the keys move the highlight away and it stays away.
    w.frame({ key(gui::Key::ArrowDown) });
    // Two frames without events: the pointer still lies over row 3, and a highlight that followed
    // its position instead of its movement would jump back from 4.
    w.frame();
    w.frame();
    EXPECT_EQ(w.palette.selected, 4u);
    EXPECT_TRUE(w.palette.preview_due);

    // A click on a row picks it, whatever is highlighted.
    w.frame(click_at(w.row(1).center()));
    EXPECT_EQ(w.action, Action(action::Open { "/v/work/budget.md" }));
}

TEST(PaletteWindow, TheBackdropClosesCentredOrAnchored)
{
    for (bool anchored : { false, true }) {
        Window w;
        if (anchored) {
            // The anchor reaches the palette through the context's temporary memory under this id.
            // The second rectangle is the one the panel takes its place and width from.
            std::optional<std::pair<Rect, Rect>> published
                = std::pair { kit_test::box(0, 0, 1000, 38), kit_test::box(300, 4, 360, 30) };
            gui::memory_of(w.frames.ctx()).insert_temp(gui::id::make("titlebar-search-at"), published);
        }
        // The constructor's frames were laid out centred, so another is needed before the anchor
        // shows in any position.
        w.frame();
        Rect const field_box = w.node(field()).bounds;
        if (anchored) {
            EXPECT_FLOAT_EQ(field_box.min.x, 330.0f) << "the field starts 30 in from the anchored panel";
            EXPECT_FLOAT_EQ(field_box.min.y, 4.0f);
            EXPECT_FLOAT_EQ(field_box.height(), 30.0f);
            EXPECT_FLOAT_EQ(w.row(0).width(), 360.0f);
        }
        // The scrim: dimmed while centred, see-through but still there when anchored.
        gui::Color32 const scrim
            = anchored ? gui::Color32::TRANSPARENT : wendle_ui::theme::scaled(w.v.theme.scrim, 0.83f);
        bool found = false;
        // The rectangle must be exactly the window's and the fill exact too. When anchored a fully
        // transparent shape still has to be there.
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(w.output()))
            found = found || (r.rect == Rect::from_min_size({ 0, 0 }, WINDOW) && r.fill == scrim);
        EXPECT_TRUE(found) << anchored;

        // Outside the panel both ways: centred it spans x from 190 to 810, anchored from 300 to
        // 660.
        w.frame(click_at({ 900, 650 }));
        EXPECT_EQ(w.action, Action(action::Close {})) << anchored;
    }
}

TEST(PaletteWindow, ItsShadowFadesOutInsideItsClip)
{
    // A short list leaves room below the panel, where a clip nearer than the
    // shadow's fade cut it off in a hard grey edge.
    Window w("budget");
    w.frame();
    // Counts the shadows met, so the test can't pass by finding none to check.
    std::size_t blurred = 0;
    // Groups nest, so the walk calls itself. A lambda can't name itself, hence the self parameter,
    // and inner shapes are held to the clip of the outermost one.
    auto check = [&](auto& self, gui::shape::Shape const& shape, Rect const& clip) -> void {
        if (auto const* group = std::get_if<gui::shape::ShapeGroup>(&shape.value)) {
            for (gui::shape::Shape const& inner : group->shapes)
                self(self, inner, clip);
            return;
        }
        auto const* r = std::get_if<gui::shape::RectShape>(&shape.value);
        if (!r || r->blur_width <= 0.0f)
            return;
        ++blurred;
        // A blur spreads half its width past each edge: a width of 40 would reach 20 beyond the
        // rectangle.
        Rect const fade = r->rect.expand(r->blur_width / 2.0f);
        // Whatever falls outside the window can't be seen, so the clip needn't reach that far. Two
        // corners are then enough, as both rectangles are upright.
        Rect const seen = fade.intersect(Rect::from_min_size({ 0, 0 }, WINDOW));
        EXPECT_TRUE(clip.contains(seen.min) && clip.contains(seen.max))
            << "clip " << clip.max.y << " fade " << fade.max.y;
    };
    for (auto const& s : w.output().shapes)
        check(check, s.shape, s.clip_rect);
    EXPECT_GT(blurred, 0u);
}

TEST(PaletteWindow, PillsRewriteTheQueryAndRefocus)
{
    Window w("#plans");
    EXPECT_EQ(w.caret(), 6u) << "opened with the caret after the query";
    struct Step {
        char const* pill;
        char const* query;
    };
    // The query is carried from step to step, so each pill has to take off the old mark before
    // adding its own. Pressing Text twice shows that the current mode's pill adds no second mark.
    std::vector<Step> const steps = { { "Commands", "> plans" }, { "Notes", "plans" }, { "Tags", "#plans" },
        { "Text", "/ plans" }, { "Text", "/ plans" } };
    for (Step const& s : steps) {
        EXPECT_EQ(w.node(pill(s.pill)).role, Role::RadioButton);
        w.palette.selected = 1;
        w.frame(click_at(w.node(pill(s.pill)).bounds.center()));
        EXPECT_EQ(w.palette.query, s.query) << s.pill;
        // The click rewrites the query in its own frame; focus and caret are read after one more.
        w.frame();
        EXPECT_TRUE(w.palette.focused);
        EXPECT_EQ(w.caret(), gui::text_edit::char_count(s.query))
            << s.pill << ": the caret at the end, nothing selected";
        EXPECT_EQ(w.node(field()).role, Role::TextInput);
        EXPECT_TRUE(gui::has_focus(w.frames.ctx(), field())) << s.pill;
        // Exactly one pill may be lit, and it must agree with the mode worked out from the text
        // itself.
        for (char const* other : { "Notes", "Text", "Tags", "Commands" })
            EXPECT_EQ(w.node(pill(other)).selected, std::string_view(other) == label_of(mode_of(s.query))) << other;
    }
}

// Select all and typing over it keeps the search where it was: the mode's
// mark isn't part of what is selected, so no note is offered to be made of
// a text search.
TEST(PaletteWindow, SelectAllKeepsTheModesMark)
{
    // Both flags together stand for one chord, as on platforms where Ctrl is the command key.
    gui::Modifiers command;
    command.ctrl = true;
    command.command = true;
    struct Case {
        char const* query;
        char const* after;
    };
    // What is kept is the mark as it was typed: the blank in the first query survives, while the
    // second has none and gains none.
    for (Case const& c : { Case { "/ budget", "/ plans" }, Case { ">new note", ">plans" }, Case { "#work", "#plans" },
             Case { "budget", "plans" } }) {
        SCOPED_TRACE(c.query);
        Window w(c.query);
        w.frame({ gui::input::KeyEvent { gui::Key::A, true, false, command } });
        w.frame({ typed("plans") });
        EXPECT_EQ(w.palette.query, c.after);
        w.frame();
        EXPECT_EQ(mode_of(w.palette.query), mode_of(c.query));
    }
}

TEST(PaletteWindow, PlacementAndOpening)
{
    Rect const content = kit_test::box(0, 30, 1000, 600);
    struct Case {
        double seconds;
        float eased;
        float top;
    };
    // max(0.14 × 600, 56) = 84 below the content's top, plus (1 − e) × 10.
    std::vector<Case> const cases
        = { { 0.0, 0.0f, 124.0f }, { 0.08, 0.875f, 115.25f }, { 0.16, 1.0f, 114.0f }, { 5.0, 1.0f, 114.0f } };
    // The opening is a cubic ease over 0.16 s. Halfway, at 0.08 s, it gives 1 − 0.5³ = 0.875, so
    // 1.25 of the 10 points of slide remain and the top is 30 + 84 + 1.25 = 115.25.
    for (Case const& c : cases) {
        EXPECT_NEAR(eased(c.seconds), c.eased, 1e-5) << c.seconds;
        Placement p = placement(content, eased(c.seconds), std::nullopt);
        EXPECT_NEAR(p.pos.y, c.top, 1e-4) << c.seconds;
        // Centred across the content: (1000 − 620) / 2 = 190.
        EXPECT_FLOAT_EQ(p.pos.x, 190.0f);
        EXPECT_FLOAT_EQ(p.width, 620.0f);
        EXPECT_FLOAT_EQ(p.query_height, 40.0f);
        EXPECT_FALSE(p.anchored);
    }
    // Here 0.14 × 300 is just 42, so the lower limit of 56 takes over.
    EXPECT_FLOAT_EQ(placement(kit_test::box(0, 0, 1000, 300), 1.0f, std::nullopt).pos.y, 56.0f);
    // Eased is 0.2, which would leave a centred panel 8 points low; an anchored one ignores it and
    // takes the box's place, width and height.
    Placement under = placement(content, 0.2f, std::pair { content, kit_test::box(300, 4, 360, 30) });
    EXPECT_EQ(under.pos, (Pos2 { 300, 4 })) << "no slide";
    EXPECT_FLOAT_EQ(under.width, 360.0f);
    EXPECT_FLOAT_EQ(under.query_height, 30.0f);
    EXPECT_EQ(under.radii, (std::array<std::uint8_t, 4> { 7, 7, 8, 8 }));

    // In the window: the first frame sets the opening time and asks for more
    // frames while the panel slides and fades in.
    palette_test::Vault v;
    // Built by hand because the Window helper has already let the opening finish.
    gui_test::Frames frames { WINDOW };
    gui::set_accessibility(frames.ctx(), true);
    Palette p;
    auto run = [&](double t) -> gui::FullOutput const& {
        return frames.run(
            {}, [&](gui::Context& ctx) { (void)show(ctx, p, v.sources()); }, t);
    };
    EXPECT_EQ(run(20.0).repaint_delay, 0.0);
    EXPECT_EQ(p.opened_at, 20.0);
    gui::FullOutput const& half = run(20.08);
    EXPECT_EQ(half.repaint_delay, 0.0);
    // The content is the whole window here: 0.14 × 700 = 98, plus the last eighth of the slide,
    // 1.25, makes 99.25.
    float const top = 0.0f + std::max(0.14f * WINDOW.y, 56.0f) + 0.125f * 10.0f;
    EXPECT_NEAR(kit_test::node(half, field()).bounds.min.y, top, 1e-3);
}

TEST(PaletteWindow, RowsTellAssistiveTechnology)
{
    struct Case {
        char const* query;
        std::size_t row;
        char const* label;
        char const* description;
        float height;
    };
    std::vector<Case> const cases = {
        { "", 0, "Inbox", "", 28 },
        { "", 1, "budget", "work", 28 },
        { "zzz", 0, "Create zzz", "", 28 },
        { ">", 0, "Alpha", "View", 28 },
        // A search hit tells its matched line, and how often it matched.
        { "/budget", 0, "budget", "work. The budget is tight, the budget says so. 2 matches", 44 },
    };
    for (Case const& c : cases) {
        Window w(c.query);
        if (c.query[0] == '>') {
            w.v.commands = { { "alpha", "View", "Alpha", "Cmd+A" } };
            // The list was built while the window opened, before this command was there. Dropping
            // it makes the next frame build it again; the text search below needs the same.
            w.palette.listed.reset();
        }
        if (c.query[0] == '/') {
            w.v.corpus.update(
                at("work/budget.md"), "The budget is tight, the budget says so.\n", wendle_core::search::TakeStamp::No);
            w.palette.search.reset();
        }
        w.frame();
        auto const& n = w.node(row_id(c.row));
        EXPECT_EQ(n.role, Role::ListBoxOption) << c.query;
        EXPECT_EQ(n.label, c.label) << c.query;
        EXPECT_EQ(n.description, c.description) << c.query;
        EXPECT_EQ(n.selected, c.row == 0) << c.query;
        EXPECT_FLOAT_EQ(n.bounds.height(), c.height) << c.query;
        // Focus stays in the field while the highlight moves, so the field has to name the
        // highlighted row for a screen reader to follow.
        EXPECT_EQ(w.node(field()).active_descendant, gui::accessibility::NodeId { row_id(0).value }) << c.query;
    }
}

TEST(PaletteWindow, NameAndDetailLeaveOutACrowdedDetail)
{
    kit_test::Screen s;
    // The two values sit either side of the limit: with 48 points left beside the name the detail
    // is dropped, with 49 it is drawn.
    for (float spare : { 48.0f, 49.0f }) {
        gui::FullOutput const& out = s.run([&](gui::Ui& ui) {
            // Measured in the same frame, so the room left over is exact whatever font is loaded.
            float const w = s.kit.text_width(ui, "Name", 14.0f, 520.0f);
            name_and_detail(ui, s.kit, 10.0f, 10.0f + w + spare, 50.0f, "Name", "folder", false, false);
        });
        EXPECT_EQ(kit_test::texts_of(out).size(), spare > 48.0f ? 2u : 1u) << spare;
    }
}

// Ids count from 1 and rows from 0, so row i holds the id v(i + 1). With a current choice it is
// row 4, which is v5.
Picker thirty(bool with_current)
{
    Picker p { "theme", "Themes", "Pick a theme…", {}, wendle_ui::icons::Icon::Appearance };
    for (int i = 1; i <= 30; ++i)
        p.choices.push_back({ "v" + std::to_string(i), "Choice " + std::to_string(i), "", std::nullopt, false });
    if (with_current)
        p.choices[4].current = true;
    return p;
}

TEST(PaletteWindow, PickerPreviewsAndScrollsWithTheKeys)
{
    Window w;
    // The palette is swapped out whole after the window settled, so the picker goes through an
    // opening of its own in the next frame.
    w.palette = Palette::pick(thirty(false));
    w.frame();
    EXPECT_FALSE(w.action) << "the first choice is not previewed";
    w.frame({ key(gui::Key::ArrowDown) });
    EXPECT_EQ(w.action, Action(action::Preview { "theme", "v2" }));
    w.frame({ key(gui::Key::ArrowUp) });
    EXPECT_EQ(w.action, Action(action::Preview { "theme", "v1" }));

    struct Step {
        gui::Key key;
        int times;
        std::size_t selected, top;
    };
    // Ten rows fit. Going down to row 12 scrolls until it is the last one shown, 12 − 9 = 3 at the
    // top; going back up to 8 stays within rows 3 to 12, so nothing scrolls.
    std::vector<Step> const steps = { { gui::Key::ArrowDown, 12, 12, 3 }, { gui::Key::ArrowUp, 4, 8, 3 } };
    for (Step const& s : steps) {
        for (int i = 0; i < s.times; ++i)
            w.frame({ key(s.key) });
        EXPECT_EQ(w.palette.selected, s.selected);
        EXPECT_EQ(w.palette.top, s.top);
        EXPECT_EQ(w.action, Action(action::Preview { "theme", "v" + std::to_string(s.selected + 1) }));
        // Rows scrolled out of sight must not be told as options, so this looks at all thirty.
        for (std::size_t i = 0; i < 30; ++i)
            EXPECT_EQ(w.node(row_id(i)).role == Role::ListBoxOption, i >= 3 && i <= 12) << i;
    }

    // The pointer moving onto a row highlights it without a preview.
    w.frame({ moved(w.row(5).center() - gui::Vec2 { 0, 1 }) });
    w.frame({ moved(w.row(5).center()) });
    EXPECT_EQ(w.palette.selected, 5u);
    EXPECT_FALSE(w.action);
    w.frame(click_at(w.row(6).center()));
    EXPECT_EQ(w.action, Action(action::Pick { "theme", "v7" }));

    Window current;
    current.palette = Palette::pick(thirty(true));
    current.frame();
    // Opening on the current choice asks for no preview either, though the highlight starts at row
    // 4.
    EXPECT_FALSE(current.action);
    EXPECT_EQ(current.palette.selected, 4u);
}

} // namespace palette_window_tests
