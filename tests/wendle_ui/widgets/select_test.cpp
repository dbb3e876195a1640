// Dropdowns and the search picker, driven by scripted input in headless frames.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "pick_screen.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace select_tests {

using namespace pick_test;
using gui::accessibility::Role;
using gui_test::click_at;
using gui_test::key;
using gui_test::moved;
using gui_test::pressed;
using gui_test::released;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Choice;

// Typed characters arrive as text events, apart from the key events used for Enter or Tab.
gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

// The labels must outlive the choices, which only borrow them.
std::vector<Choice> choices_of(std::vector<std::string_view> const& labels)
{
    std::vector<Choice> out;
    for (auto const& l : labels)
        out.push_back(Choice { .label = l });
    return out;
}

// Reads the open flag the widgets keep in memory under a child of their id. Before a first opening
// there is no entry, which counts as closed.
bool is_open(Context& ctx, Id id)
{
    return gui::memory_of(ctx).get_copy<bool>(gui::id::child(id, "open")).value_or(false);
}

// Writes the same flag, which opens the list without a click; it shows once the widget is next
// drawn.
void set_open(Context& ctx, Id id, bool open)
{
    gui::memory_of(ctx).insert_temp<bool>(gui::id::child(id, "open"), open);
}

// The popover's outer rectangle as of the last frame.
Rect list_rect(Context& ctx, Id id, char const* salt = "list")
{
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    // Built only to work out the layer the real popover uses, so id, salt and parent have to match
    // the widget's own. It is never shown.
    wendle_ui::widgets::Popover popover { .theme = theme, .id = gui::id::child(id, salt) };
    // The screens draw on the background layer, which the popover opens above.
    popover.parent = gui::LayerId::background();
    auto const* info = gui::state(ctx).previous_layer_info(popover.layer());
    // A list that was not drawn in the last frame has no layer record, and the result is then an
    // empty rectangle.
    return info && info->area_rect ? *info->area_rect : Rect::nothing();
}

// The row nodes of a frame: buttons other than the pill, in tree order.
std::vector<gui::accessibility::Node> rows_of(gui::FullOutput const& out, Id pill)
{
    std::vector<gui::accessibility::Node> rows;
    // Without an accessibility tree there is nothing to read, so callers need a screen created
    // with true.
    if (!out.accessibility)
        return rows;
    for (auto const& n : out.accessibility->nodes)
        if (n.role == Role::Button && n.id.value != pill.value)
            rows.push_back(n);
    return rows;
}

Rect const PILL = box(20, 20, 200, 30);

// --- The dropdown.

TEST(Dropdown, OpensOnThePillAndClosesOnAPickAPressOutsideOrEscape)
{
    Screen s(true);
    Id id = gui::id::make("pick");
    std::vector<Choice> const choices = choices_of({ "Alpha", "Beta", "Gamma" });
    // Overwritten on every pass, so after a frame it tells what that frame picked, not what an
    // earlier one did.
    std::optional<std::size_t> got;
    auto body = [&](Ui& ui) { got = s.kit.select_with(ui, PILL, id, choices, 1); };
    // The pill must have been laid out once before a click can find it.
    s.run(body);
    s.run(body, click_at(PILL.center()));
    EXPECT_TRUE(is_open(s.ctx(), id)) << "a click on the pill opens it";
    EXPECT_EQ(got, std::nullopt);

    // A list drawn open in the frame that closes it asks for the frame that
    // shows it gone; a pill drawn closed asks for nothing more.
    struct Case {
        char const* name;
        // Gets the rectangles measured in the frame before, so clicks aim at where the rows really
        // are.
        std::function<std::vector<gui::input::Event>(std::vector<Rect> const& rows, Rect list)> act;
        std::optional<std::size_t> want;
        bool open_after;
        bool frame_after = true;
    };
    // Clicking the current row closes the list but reports no pick, as nothing changes. The press
    // outside has no release, which shows that the press alone closes. The point 3 inside the
    // list's corner lies in its 6-point margin, where no row is hit, so the list stays open.
    Case const cases[] = {
        { "another row", [](auto const& rows, Rect) { return click_at(rows.at(2).center()); }, 2, false },
        { "the current row", [](auto const& rows, Rect) { return click_at(rows.at(1).center()); }, std::nullopt,
            false },
        { "a press outside",
            [](auto const&, Rect) {
                return std::vector<gui::input::Event> { moved({ 500, 350 }), pressed({ 500, 350 }) };
            },
            std::nullopt, false },
        { "Escape", [](auto const&, Rect) { return std::vector<gui::input::Event> { key(gui::Key::Escape) }; },
            std::nullopt, false },
        { "the pill again", [](auto const&, Rect) { return click_at(PILL.center()); }, std::nullopt, false, false },
        { "the list's margin", [](auto const&, Rect list) { return click_at(list.min + Vec2(3, 3)); }, std::nullopt,
            true, false },
    };
    for (Case const& c : cases) {
        // Each case starts from an open list, whatever the one before left behind.
        set_open(s.ctx(), id, true);
        s.run(body, { moved({ 590, 390 }) });
        // The frame before opened the list and moved the pointer away; this one gives the tree
        // with the rows in place.
        auto const tree = s.run(body);
        std::vector<Rect> rows;
        for (auto const& n : rows_of(tree, id))
            rows.push_back(n.bounds);
        ASSERT_EQ(rows.size(), 3u) << c.name;
        auto const acted = s.run(body, c.act(rows, list_rect(s.ctx(), id)));
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(is_open(s.ctx(), id), c.open_after) << c.name;
        if (c.frame_after) {
            // A delay of 0 asks for another frame at once.
            EXPECT_EQ(acted.repaint_delay, 0.0) << c.name;
        }
        // Lets go of the button that the press outside left held, so the next case starts with it
        // up.
        s.run(body, { released({ 500, 350 }) });
    }
}

TEST(Dropdown, EmptyOutOfRangeAndIconColumns)
{
    Screen s(true);
    Id id = gui::id::make("pick");
    // Draws the open list twice, first to let it find its size and then to record what is painted.
    // The list's rectangle can be read afterwards.
    auto open_with = [&](Rect pill, std::vector<Choice> const& choices, std::size_t current) {
        set_open(s.ctx(), id, true);
        s.run([&](Ui& ui) { s.kit.select_with(ui, pill, id, choices, current); });
        Painted p = paint(s, [&](Ui& ui) { s.kit.select_with(ui, pill, id, choices, current); });
        return p;
    };

    // No choices: a pill without label and an empty list 140 wide, or the pill's width.
    Painted empty = open_with(box(20, 20, 100, 30), {}, 0);
    EXPECT_TRUE(empty.texts.empty());
    EXPECT_EQ(list_rect(s.ctx(), id).width(), 140.0f);
    // With no rows only the margin is left, 6 above and 6 below.
    EXPECT_EQ(list_rect(s.ctx(), id).height(), 12.0f);
    open_with(box(20, 20, 200, 30), {}, 0);
    EXPECT_EQ(list_rect(s.ctx(), id).width(), 200.0f);

    // An out-of-range current: no label on the pill, no row marked.
    std::vector<Choice> three = choices_of({ "One", "Two", "Three" });
    set_open(s.ctx(), id, true);
    auto body = [&](Ui& ui) { s.kit.select_with(ui, PILL, id, three, 7); };
    s.run(body);
    auto const tree = s.run(body);
    EXPECT_EQ(node(tree, id).label, "");
    // A row may say it is not selected or say nothing about it; only a clear yes is wrong.
    for (auto const& row : rows_of(tree, id))
        EXPECT_NE(row.selected, std::optional<bool>(true)) << row.label;

    // One icon among many: every label starts at the same x.
    std::vector<Choice> mixed = choices_of({ "Plain", "With icon", "Plain again" });
    mixed[1].icon = Icon::Tag;
    Painted icons = open_with(PILL, mixed, 0);
    std::vector<float> xs;
    for (auto const& t : icons.texts)
        if (text_of(t) != "Plain" || t.pos.y > PILL.max.y)
            xs.push_back(t.pos.x);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[0], xs[1]);
    EXPECT_EQ(xs[1], xs[2]);
}

TEST(Dropdown, PlacementAndWidths)
{
    Screen s;
    Id id = gui::id::make("pick");
    struct Case {
        char const* name;
        Rect pill;
        std::vector<Choice> choices;
        Rect want;
    };
    std::vector<Choice> four = choices_of({ "A", "B", "C", "D" });
    std::vector<Choice> many(30, Choice { .label = "Row" });
    // Choices only borrow their label, so the text has to outlive them.
    static std::string const long_label(200, 'w');
    std::vector<Choice> wide = choices_of({ long_label });
    // The list starts 4 below the pill: 20 + 30 + 4 = 54. It is 30 per row plus 12, so 132 for
    // four rows. From a pill at 340 it would end at 506, past the window's 400, so it opens
    // upwards at 340 - 4 - 132 = 204. Thirty rows would need 912 and are held to 376, starting at
    // 8. A 90-point pill still gets a list 140 wide, moved left to stay 8 inside the right edge.
    Case const cases[] = {
        { "below", box(20, 20, 200, 30), four, box(20, 54, 200, 4 * 30 + 12) },
        { "upwards near the bottom", box(20, 340, 200, 30), four, box(20, 340 - 4 - 132, 200, 132) },
        { "never above content top + 8", box(20, 300, 200, 30), many, box(20, 8, 200, 400 - 24) },
        { "kept inside the right edge", box(500, 20, 90, 30), four, box(600 - 140 - 8, 54, 140, 132) },
        { "at most 380 wide", box(20, 20, 100, 30), wide, box(20, 54, 380, 42) },
    };
    for (Case const& c : cases) {
        set_open(s.ctx(), id, true);
        auto body = [&](Ui& ui) { s.kit.select_with(ui, c.pill, id, c.choices, 0); };
        s.run(body);
        s.run(body);
        Rect got = list_rect(s.ctx(), id);
        EXPECT_EQ(got.min, c.want.min) << c.name;
        EXPECT_EQ(got.size(), c.want.size()) << c.name;
    }
}

TEST(Dropdown, StaysOpenWhileNotDrawnAndNamesItselfForItsRow)
{
    Screen s(true);
    Id id = gui::id::make("theme");
    std::vector<Choice> const choices = choices_of({ "System", "Light", "Dark" });
    auto body = [&](Ui& ui) {
        // Has to come before the dropdown in the same pass, since the dropdown looks for an
        // offered name over its rectangle as it is drawn.
        wendle_ui::widgets::offer_row_name(ui.ctx(), PILL, "Theme", "");
        s.kit.select_with(ui, PILL, id, choices, 2);
    };
    s.run(body);
    auto const tree = s.run(body, click_at(PILL.center()));
    EXPECT_EQ(node(tree, id).role, Role::ComboBox);
    EXPECT_EQ(node(tree, id).label, "Theme");
    // With a name from the row the choice becomes the value; in the bare frame at the end it has
    // to serve as the label.
    EXPECT_EQ(node(tree, id).value, "Dark");
    // Two frames without the dropdown: the open flag must outlast a time when the widget is not
    // drawn, as when it is scrolled away.
    s.run([](Ui&) {});
    s.run([](Ui&) {});
    EXPECT_TRUE(is_open(s.ctx(), id));
    s.run(body);
    auto const again = s.run(body);
    EXPECT_EQ(rows_of(again, id).size(), 3u) << "the list shows again";

    auto const bare = s.run([&](Ui& ui) { s.kit.select_with(ui, PILL, id, choices, 2); });
    EXPECT_EQ(node(bare, id).label, "Dark") << "alone it is labelled by its choice";
}

// --- The search picker.

TEST(SearchPicker, MatchesTrimmedCaselessSubstringsInOrder)
{
    std::vector<Choice> const choices = choices_of({ "été", "Ete", "Un Été", "ÉTÉ!", "straße", "İstanbul" });
    struct Case {
        char const* query;
        std::vector<std::size_t> want;
    };
    Case const cases[] = {
        { "  ÉTÉ ", { 0, 2, 3 } },
        { "", { 0, 1, 2, 3, 4, 5 } },
        { "   ", { 0, 1, 2, 3, 4, 5 } },
        { "ete", { 1 } },
        { "STRASSE", {} },
        { "STRAẞE", { 4 } },
        { "i̇stan", { 5 } },
        { "nothing", {} },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::widgets::matching_choices(choices, c.query), c.want) << c.query;
}

std::vector<Choice> const& fonts_list()
{
    // Static and built before the choices, which borrow these strings for as long as the program
    // runs.
    static std::vector<std::string> const names = [] {
        std::vector<std::string> out;
        // Even numbers are Serif and odd ones Sans, and the index equals the number. There is no
        // "Serif 3", so a search for it first finds "Serif 30" at index 30.
        for (int i = 0; i < 40; ++i)
            out.push_back((i % 2 ? "Sans " : "Serif ") + std::to_string(i));
        return out;
    }();
    static std::vector<Choice> const choices = choices_of({ names.begin(), names.end() });
    return choices;
}

TEST(SearchPicker, TypingKeepsTheHeightAndEnterPicksTheFirstMatch)
{
    // Taller than the usual screen: the list starts at 54 and is 408 high, which would not fit
    // into 400.
    Screen s(true, { 600, 600 });
    Id id = gui::id::make("font");
    auto const& choices = fonts_list();
    std::optional<std::size_t> got;
    // A pass may be run again within its frame; what any pass picked counts.
    auto body = [&](Ui& ui) {
        if (auto picked = s.kit.select_search(ui, PILL, id, choices, 20, "Search fonts"))
            got = picked;
    };
    s.run(body);
    s.run(body, click_at(PILL.center()));
    s.run(body);
    // Row 20 is current, so the list is scrolled by (20 - 6) * 30 = 420.
    EXPECT_EQ(gui::ScrollArea::offset_of(s.ctx(), gui::id::child(id, "rows")), Vec2(0, 420))
        << "the current row shows with six above it";
    Rect first = list_rect(s.ctx(), id);
    EXPECT_EQ(first.width(), 280.0f);
    // Twelve rows of 30, 36 for the search field and 12 of margin; the other 28 choices are
    // reached by scrolling.
    EXPECT_EQ(first.height(), 12 * 30 + 36 + 12);

    // No focus is requested first, so this also shows that opening the picker puts the keyboard in
    // its search field.
    s.run(body, { typed("SERIF 3") });
    s.run(body);
    EXPECT_EQ(list_rect(s.ctx(), id), first) << "the popover keeps its size while typing";
    // Added to what is already typed, so the query is now "SERIF 3zz", which no name contains.
    s.run(body, { typed("zz") });
    auto const none = s.run(body);
    auto message = std::find_if(none.shapes.begin(), none.shapes.end(), [](auto const& c) {
        auto const* t = std::get_if<gui::shape::TextShape>(&c.shape.value);
        return t && text_of(*t) == "None has that name.";
    });
    EXPECT_NE(message, none.shapes.end());
    EXPECT_EQ(list_rect(s.ctx(), id), first);

    s.run(body, { key(gui::Key::Enter) });
    // The picker stays open so that the search can be corrected.
    EXPECT_EQ(got, std::nullopt) << "Enter with no match picks nothing";
    EXPECT_TRUE(is_open(s.ctx(), id));

    // Back to "SERIF 3": Enter picks the first match, "Serif 30".
    Id field = gui::id::child(gui::id::child(id, "query"), "field");
    gui::request_focus(s.ctx(), field);
    s.run(body);
    // Focus from the keyboard selects the whole search, so typing replaces it.
    s.run(body, { typed("SERIF 3") });
    s.run(body, { key(gui::Key::Enter) });
    // Since got is only written by a pick, the value must come from this Enter.
    EXPECT_EQ(got, 30u);
    EXPECT_FALSE(is_open(s.ctx(), id));

    // The next opening starts with an empty search.
    s.run(body, click_at(PILL.center()));
    s.run(body);
    EXPECT_EQ(gui::memory_of(s.ctx()).get_copy<std::string>(gui::id::child(id, "query")), std::string {});
}

TEST(SearchPicker, NoChoicesSayNoneHasThatName)
{
    Screen s;
    Id id = gui::id::make("font");
    set_open(s.ctx(), id, true);
    auto body = [&](Ui& ui) { s.kit.select_search(ui, PILL, id, {}, 0, "Search fonts"); };
    s.run(body);
    Painted p = paint(s, body);
    std::vector<std::string> texts;
    for (auto const& t : p.texts)
        texts.push_back(text_of(t));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "None has that name."), texts.end());
    // One 30-point row for the message, 36 for the search field and 12 of margin.
    EXPECT_EQ(list_rect(s.ctx(), id).height(), 30 + 36 + 12);
}

// --- Keyboard only.

TEST(PickersByKeyboard, PickAFontEscapeAndTabThroughSegmentsAndChips)
{
    Screen s;
    Id font = gui::id::make("font"), modes = gui::id::make("modes"), tags = gui::id::make("tags");
    auto const& choices = fonts_list();
    std::array<std::string_view, 3> const segments { "Reading", "Editing", "Source" };
    std::array<wendle_ui::widgets::Chip, 2> const chips { wendle_ui::widgets::Chip { .label = "one" },
        wendle_ui::widgets::Chip { .label = "two", .removable = true } };
    std::optional<std::size_t> got;
    auto body = [&](Ui& ui) {
        // A pass may be run again within its frame; what any pass picked counts.
        if (auto picked = s.kit.select_search(ui, PILL, font, choices, 0, "Search fonts"))
            got = picked;
        // Drawn after the picker, and the chips after it, so Tab reaches the closed pill first.
        s.kit.segmented(ui, box(20, 300, 300, 30), modes, segments, 0);
        Ui flow = ui.child(box(20, 340, 400, 60));
        s.kit.chips(flow, tags, chips, 0);
    };
    s.run(body);
    s.run(body, { key(gui::Key::Tab) });
    EXPECT_EQ(gui::focused_id(s.ctx()), font);
    s.run(body, { key(gui::Key::Enter) });
    EXPECT_TRUE(is_open(s.ctx(), font));
    s.run(body);
    // Matches Sans 1, 11, 13 and so on up to 19; the first in list order is taken.
    s.run(body, { typed("SANS 1") });
    s.run(body, { key(gui::Key::Enter) });
    EXPECT_EQ(got, 1u) << "Sans 1, the first match";
    EXPECT_FALSE(is_open(s.ctx(), font));

    s.run(body, { key(gui::Key::Enter) });
    gui::request_focus(s.ctx(), font);
    s.run(body);
    // Space opens the picker just as Enter did above.
    s.run(body, { key(gui::Key::Space) });
    EXPECT_TRUE(is_open(s.ctx(), font));
    s.run(body);
    s.run(body, { key(gui::Key::Escape) });
    EXPECT_FALSE(is_open(s.ctx(), font));

    // Collects whatever holds the focus after each Tab. Only presence is checked, so neither the
    // starting point, the order nor other stops in between matter.
    std::vector<Id> reached;
    for (int i = 0; i < 12; ++i) {
        s.run(body, { key(gui::Key::Tab) });
        if (auto f = gui::focused_id(s.ctx()))
            reached.push_back(*f);
    }
    auto seen = [&](Id want) { return std::find(reached.begin(), reached.end(), want) != reached.end(); };
    // Each segment's id is a child of the group's id by index, and the chips below follow the same
    // scheme.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(seen(gui::id::child(modes, i))) << "segment " << i;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(seen(gui::id::child(tags, i))) << "chip " << i;
}

// A keyboard user opens a dropdown with Space, walks its rows with the
// arrows (the row the keyboard is on ringed) and picks one with Enter; a
// segmented choice moves with the arrows as a radio group does.
TEST(PickersByKeyboard, ArrowsWalkAnOpenDropdownEnterPicksAndArrowsMoveASegmentedChoice)
{
    Screen s;
    Id pick = gui::id::make("pick"), modes = gui::id::make("modes");
    std::vector<Choice> const choices = choices_of({ "Alpha", "Beta", "Gamma" });
    std::array<std::string_view, 3> const segments { "Reading", "Editing", "Source" };
    std::optional<std::size_t> got;
    std::optional<std::size_t> mode;
    // Fed back as the current segment in the next pass; without this each arrow would start again
    // from the first.
    std::size_t current_mode = 0;
    auto body = [&](Ui& ui) {
        if (auto picked = s.kit.select_with(ui, PILL, pick, choices, 0))
            got = picked;
        if (auto m = s.kit.segmented(ui, box(20, 300, 300, 30), modes, segments, current_mode)) {
            mode = m;
            current_mode = *m;
        }
    };
    s.run(body);
    s.run(body, { key(gui::Key::Tab) });
    s.run(body, { key(gui::Key::Space) });
    EXPECT_TRUE(is_open(s.ctx(), pick));
    s.run(body);
    std::optional<Rect> ringed;
    // Starting on row 0, the keys lead to rows 1, 2, 2 and 1: the third Down has nowhere to go and
    // does not wrap round.
    for (gui::Key k : { gui::Key::ArrowDown, gui::Key::ArrowDown, gui::Key::ArrowDown, gui::Key::ArrowUp }) {
        s.run(body, { key(k) });
        // One more frame after the key, so the ring read below is that of the row the focus moved
        // to.
        s.run(body);
        std::optional<gui::ui_state::ShownFocus> const f = gui::shown_focus(s.ctx());
        ASSERT_TRUE(f && f->ring) << "the row the keyboard is on is ringed";
        ringed = f->rect;
    }
    EXPECT_TRUE(is_open(s.ctx(), pick));
    EXPECT_EQ(got, std::nullopt) << "moving picks nothing";
    s.run(body, { key(gui::Key::Enter) });
    s.run(body);
    EXPECT_EQ(got, 1u) << "down to Gamma, stopped there, up to Beta: Enter picks it";
    EXPECT_FALSE(is_open(s.ctx(), pick));
    ASSERT_TRUE(ringed);
    // Shows that the focus went into the list and not back to the pill, whose lower edge is at y
    // 50.
    EXPECT_GT(ringed->min.y, PILL.max.y) << "the ring was on a row below the pill";

    // Starts on the first segment, which is also the current one.
    gui::request_focus(s.ctx(), gui::id::child(modes, std::size_t(0)));
    s.run(body);
    // The second Right reaches the last segment, the third stays there, and Left steps back to the
    // middle.
    for (auto [k, want] : { std::pair { gui::Key::ArrowRight, 1u }, std::pair { gui::Key::ArrowRight, 2u },
             std::pair { gui::Key::ArrowRight, 2u }, std::pair { gui::Key::ArrowLeft, 1u } }) {
        mode.reset();
        s.run(body, { key(k) });
        s.run(body);
        EXPECT_EQ(current_mode, want);
        // The focus has to move along with the choice, or the next arrow would start from a
        // segment that is no longer current.
        EXPECT_EQ(gui::focused_id(s.ctx()), gui::id::child(modes, static_cast<std::size_t>(want)))
            << "the keyboard goes with the choice";
    }
}

} // namespace select_tests
