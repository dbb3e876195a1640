/*
 * Draws overflow labels, list rows, settings rows and group lines in headless frames and checks
 * the shapes, colours, icons, accessibility nodes and clicks that come out. Frames often come in
 * pairs or longer runs on one screen: the first lays the widget out or starts a timer, and a later
 * one sees the pointer over it or the animation further along. The overflow tests pass explicit
 * times, so the order and spacing of their frames decide what is shown. Expected positions are
 * worked out from a screen 600 points wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wendle_ui/morph.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace rows_tests {

using gui::Color32;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::shape::RectShape;
using gui::shape::TextShape;
using kit_test::box;
using kit_test::node;
using kit_test::Screen;
using kit_test::shapes_of;
using kit_test::text_rect;
using kit_test::text_starting;
using wendle_ui::icons::Icon;
using wendle_ui::morph::Align;
using wendle_ui::morph::Overflow;
using wendle_ui::widgets::Lead;
using wendle_ui::widgets::Row;
using wendle_ui::widgets::RowShown;
using namespace gui_test;

constexpr char const* LONG = "A label far too long to fit in the little room it is given here";

// What an open overflow box painted on its own layer.
struct Box {
    RectShape shadow;
    RectShape fill;
    TextShape text;
};

// Finds what the overflow box with this id painted, by looking for its layer in the frame. The
// result is empty both when the layer is absent and when it does not hold exactly three shapes, so
// a test that expects no box accepts either.
std::optional<Box> overlay(gui::FullOutput const& out, Id id)
{
    // Right above the row's own layer.
    gui::LayerId layer { gui::Order::Background, id };
    for (auto const& span : out.layers) {
        if (span.layer != layer)
            continue;
        // A span holds only a range of indices, begin up to but not including end, into the
        // frame's flat list of shapes.
        std::vector<gui::Shape> shapes;
        for (auto i = span.begin; i < span.end; ++i)
            shapes.push_back(out.shapes[i].shape);
        if (shapes.size() != 3)
            return std::nullopt;
        // Relies on the painting order shadow, fill, text; std::get throws if a shape is of
        // another kind.
        return Box { std::get<RectShape>(shapes[0].value), std::get<RectShape>(shapes[1].value),
            std::get<TextShape>(shapes[2].value) };
    }
    return std::nullopt;
}

TEST(Overflow, OpensAfterARestAndClosesWhenLeft)
{
    Screen s;
    Id id = gui::id::make("cut");
    // Placed at x 100, y 100 with 80 points of room, far less than LONG needs, so the text is cut
    // and has something to open.
    Overflow cut { id, LONG, 100, 100, 13.5f, 450, s.theme.text_muted, 80 };
    // Draws one frame at the given time and returns the box seen in it. The time is passed in, so
    // the animation does not depend on how fast the test runs.
    auto frame = [&](double time, bool hovering) {
        return overlay(s.run([&](Ui& ui) { cut.show(ui, s.theme, s.fonts, hovering); }, {}, time), id);
    };
    // The box's width tells how far it opened.
    ASSERT_FALSE(frame(9.0, false));
    float closed = 0, open = 0;
    struct Step {
        double time;
        bool hovering;
        float t; // negative: nothing shows
    };
    // The steps share one screen and build on each other, so their order and gaps matter. Opening
    // starts at 10.35 and at 10.45 is halfway through 0.2 s: 1 - 0.5^3 = 0.875. Closing starts at
    // 10.60, so at 10.70 it has 1 - 0.875 = 0.125 left. In the second round the pointer leaves at
    // 20.2, so the rest counts anew from 20.25; had it counted on from 20.0, a box would already
    // show at 20.56.
    Step const steps[] = {
        { 10.0, true, -1 },
        { 10.25, true, -1 },
        { 10.35, true, -1 }, // rested now: opening starts from 0
        { 10.45, true, 0.875f }, // cubic ease-out halfway through the 0.2 s
        { 10.55, true, 1 },
        { 10.60, false, 1 }, // leaving starts the way back
        { 10.70, false, 0.125f },
        { 10.80, false, -1 }, //
        { 20.0, true, -1 },
        { 20.2, false, -1 },
        { 20.25, true, -1 },
        { 20.5, true, -1 }, // left during the rest
        { 20.56, true, -1 },
        { 20.66, true, 0.875f },
    };
    std::optional<Box> full;
    for (Step const& step : steps) {
        auto b = frame(step.time, step.hovering);
        // A negative t asks for no box. For fractions it is enough here that a box exists; the
        // blend itself is measured after the loop.
        if (step.t < 0) {
            EXPECT_FALSE(b) << step.time;
            continue;
        }
        ASSERT_TRUE(b) << step.time;
        if (step.t == 1) {
            full = b;
            // The fully open width, kept as the far end of the blend measured below.
            open = b->fill.rect.width();
        }
    }
    ASSERT_TRUE(full);
    // At t = 1 the box holds the whole text with 7 and 3 points round it, a pill.
    Rect r = full->fill.rect;
    // The text starts at x 100 and the box reaches 7 further left.
    EXPECT_FLOAT_EQ(r.min.x, 93);
    EXPECT_FLOAT_EQ(text_rect(full->text).min.x, 100);
    EXPECT_FLOAT_EQ(r.height(), full->text.galley->size().y + 6);
    // Half the height makes the ends round; the radius is rounded to a whole number.
    EXPECT_FLOAT_EQ(full->fill.corner_radius.nw, std::round(r.height() / 2));
    EXPECT_EQ(full->fill.fill, wendle_ui::theme::opaque(s.theme.raised));
    EXPECT_EQ(full->text.fallback_color, s.theme.text);
    EXPECT_EQ(full->shadow.rect, r.translate({ 0, 6 }));
    EXPECT_EQ(full->shadow.blur_width, 18);
    // Two factors of 0.73 leave about 0.53 of the theme's shadow colour.
    EXPECT_EQ(full->shadow.fill, wendle_ui::theme::scaled(wendle_ui::theme::scaled(s.theme.shadow, 0.73f), 0.73f));

    // Partway, each corner is the blend of the cut text's box and the whole one's.
    frame(29.0, false);
    // The unhovered frame at 29.0 ends the hover left over from the steps, so a new rest starts
    // here. The next frame, 0.35 s later, starts the opening from 0, and the one at 30.45 is
    // halfway through it.
    frame(30.0, true);
    frame(30.35, true);
    auto part = frame(30.45, true);
    ASSERT_TRUE(part);
    closed = 80 + 14; // the cut text is at most 80 wide
    // Turns the linear blend width = closed + t * (open - closed) round to get t from the measured
    // width.
    float t = (part->fill.rect.width() - closed) / (open - closed);
    // The tolerance is needed because closed assumes the full 80 points, while the cut text may
    // end a little short of them.
    EXPECT_NEAR(t, 0.875f, 0.02f);
    float h = part->fill.rect.height();
    // The radius runs from 4 when closed to half the height when open; at 0.875 the closed end
    // still adds 4 * 0.125 = 0.5.
    EXPECT_FLOAT_EQ(part->fill.corner_radius.nw, std::round(0.5f * h * 0.875f + 4 * 0.125f));
    EXPECT_EQ(part->text.fallback_color, gui::color::mix(s.theme.text_muted, s.theme.text, 0.875f));
}

TEST(Overflow, AnOpenBoxStaysUnderAMenuOpenedOverItsRow)
{
    // The row's label is open in full, and a menu opens where it reaches.
    Screen s;
    Id id = gui::id::make("cut");
    Overflow cut { id, LONG, 100, 100, 13.5f, 450, s.theme.text_muted, 80 };
    gui::LayerId const menu { gui::Order::Foreground, gui::id::make("menu") };
    auto frame = [&](double time) -> gui::FullOutput const& {
        return s.run(
            [&](Ui& ui) {
                cut.show(ui, s.theme, s.fonts, true);
                gui::Painter(ui.ctx(), menu, ui.ctx().screen_rect())
                    .rect_filled(box(150, 90, 120, 80), gui::CornerRadius {}, s.theme.raised);
            },
            {}, time);
    };
    // The rest begins at 10.0, the opening at 10.4, and by 10.8 its 0.2 s are over, so the frame
    // checked at 11.0 has the box fully open.
    for (double time : { 10.0, 10.4, 10.8 })
        frame(time);
    gui::FullOutput const& out = frame(11.0);
    ASSERT_TRUE(overlay(out, id));
    // Gives a layer's place in the frame's list, where a later place is taken as lying on top. A
    // layer that was not painted gets size(), behind the last one, which is why the box is
    // asserted to exist first.
    auto at = [&](gui::LayerId layer) {
        for (std::size_t i = 0; i < out.layers.size(); ++i)
            if (out.layers[i].layer == layer)
                return i;
        return out.layers.size();
    };
    EXPECT_LT(at(gui::LayerId::background()), at({ gui::Order::Background, id }));
    EXPECT_LT(at({ gui::Order::Background, id }), at(menu));
}

TEST(Overflow, FitsAlignsAndStaysInsideTheWindow)
{
    Screen s;
    // Hovers through three frames: 1.0 starts the rest, 1.4 the opening, and 1.7 is 0.3 s later,
    // past the end of the animation. The lambda has no written return type, so it returns a copy
    // of the output that later runs cannot change.
    auto opened = [&](Overflow const& o) {
        auto body = [&](Ui& ui) { o.show(ui, s.theme, s.fonts, true); };
        s.run(body, {}, 1.0);
        s.run(body, {}, 1.4);
        return s.run(body, {}, 1.7);
    };
    Id id = gui::id::make("o");
    Overflow fits { id, "Short", 100, 50, 13.5f, 450, s.theme.text, 200 };
    EXPECT_FALSE(overlay(opened(fits), id)) << "a text that fits never opens";

    struct Case {
        char const* name;
        float x;
        Align align;
        std::string text;
        float want_min, want_max; // NAN: not checked
    };
    std::string wide(300, 'W');
    // A box reaches 7 points beyond its text, so a label right-aligned at 300 ends at 307. The box
    // also stays 6 points inside the window, which gives the limits 6 and 600 - 6 = 594. The last
    // text is wider than the window, so both limits cannot hold and only the right one is kept.
    Case const cases[] = {
        { "right-aligned grows left", 300, Align::Right, "A label a bit too long", NAN, 307 },
        { "kept off the right edge", 560, Align::Left, LONG, NAN, 594 },
        { "kept off the left edge", 40, Align::Right, LONG, 6, NAN },
        { "wider than the window: the right rule wins", 10, Align::Left, wide, NAN, 594 },
    };
    for (Case const& c : cases) {
        // Each case replays the same times on the same screen, so it needs its own id to start
        // closed.
        Id cid = gui::id::make(c.name);
        Overflow o { cid, c.text, c.x, 50, 13.5f, 450, s.theme.text, 60, c.align };
        auto b = overlay(opened(o), cid);
        ASSERT_TRUE(b) << c.name;
        // NAN equals nothing, itself included, so it has to be asked for with isnan.
        if (!std::isnan(c.want_min)) {
            EXPECT_FLOAT_EQ(b->fill.rect.min.x, c.want_min) << c.name;
        }
        if (!std::isnan(c.want_max)) {
            EXPECT_FLOAT_EQ(b->fill.rect.max.x, c.want_max) << c.name;
        }
        // The text hangs 7 points inside the edge it is aligned to, also when the box was pushed
        // back into the window.
        EXPECT_FLOAT_EQ(b->text.pos.x,
            c.align == Align::Right ? b->fill.rect.max.x - 7 - b->text.galley->size().x : b->fill.rect.min.x + 7)
            << c.name;
    }
    // Binding the returned copy to a const reference keeps it alive to the end of the test.
    auto const& wider = opened({ gui::id::make("w"), wide, 10, 50, 13.5f, 450, s.theme.text, 60 });
    EXPECT_LT(overlay(wider, gui::id::make("w"))->fill.rect.min.x, 0) << "cut off at the window's left";

    // Hovered, and with no room at all, so only the missing text can keep the frame empty.
    Overflow empty { gui::id::make("e"), "", 100, 50, 13.5f, 450, s.theme.text, 0 };
    EXPECT_TRUE(opened(empty).shapes.empty()) << "an empty text paints nothing";
}

// --- List rows.

struct Shown {
    // Written in both frames that show() runs; what stays is the answer of the second.
    RowShown row;
    gui::FullOutput out;
    std::vector<wendle_ui::widgets::testing::IconCall> icons;
};

// Shows `row` at the top of the screen with the pointer at `pointer`.
Shown show(
    Screen& s, std::function<void(Row&)> const& fill, std::optional<Pos2> pointer = std::nullopt, bool click = false)
{
    Shown shown;
    auto body = [&](Ui& ui) {
        // The row is built anew in each pass, and the caller's function sets its options before it
        // is drawn.
        Row row(s.kit, "Label");
        fill(row);
        shown.row = row.show_with_trailing(ui);
    };
    // This first frame lays the row out and places the pointer, so the second can tell what lies
    // under it. Without a given position the pointer goes to the bottom right corner, far from a
    // row at the top.
    s.run(body, { moved(pointer.value_or(Pos2 { 590, 390 })) });
    std::vector<gui::input::Event> events;
    // Press and release at one spot within one frame make a click. Without a pointer the click
    // flag has no effect.
    if (click && pointer)
        events = { pressed(*pointer), released(*pointer) };
    // Set up only after the first frame, so the recorded icons belong to the same frame as the
    // output kept below.
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { shown.icons.push_back(call); });
    shown.out = s.run(body, events);
    return shown;
}

// Returns the first rectangle painted exactly over the given one, or nothing, which the tests read
// as an unlit row. Exact comparison works because callers pass the rectangle the row reported or
// one built from whole numbers.
std::optional<RectShape> fill_of(gui::FullOutput const& out, Rect const& rect)
{
    for (auto const& r : shapes_of<RectShape>(out)) {
        if (r.rect == rect)
            return r;
    }
    return std::nullopt;
}

TEST(Rows, ShapeColoursAndHover)
{
    Screen s;
    auto const& t = s.theme;
    Pos2 inside { 200, 15 };

    Shown plain = show(s, [](Row&) {});
    EXPECT_FLOAT_EQ(plain.row.response.rect.height(), 30);
    EXPECT_FLOAT_EQ(plain.row.response.rect.width(), 600);
    // An empty subline is a subline that is set, unlike nullopt, so the row grows from 30 to 44 in
    // both cases.
    for (std::optional<std::string_view> sub :
        { std::optional<std::string_view>(""), std::optional<std::string_view>("Sub") }) {
        Shown two = show(s, [&](Row& r) { r.subline = sub; });
        Rect rect = two.row.response.rect;
        EXPECT_FLOAT_EQ(rect.height(), 44) << "even an empty subline";
        auto label = text_starting(two.out, "Label");
        ASSERT_TRUE(label);
        // With two lines the label's centre sits 8 above the middle of the row to leave space
        // below it.
        EXPECT_NEAR(text_rect(*label).center().y, rect.center().y - 8, 0.01f);
    }

    Shown hover_detail = show(s, [](Row& r) {
        r.detail = { { "12", std::nullopt } }, r.hover_detail = { { "Open", std::nullopt } };
    });
    EXPECT_TRUE(text_starting(hover_detail.out, "12"));
    EXPECT_FALSE(text_starting(hover_detail.out, "Open"));
    hover_detail = show(
        s,
        [](Row& r) {
            // The hover detail takes the place of the detail while the pointer is on the row; the
            // two are never shown together.
            r.detail = { { "12", std::nullopt } }, r.hover_detail = { { "Open", std::nullopt } };
        },
        inside);
    EXPECT_FALSE(text_starting(hover_detail.out, "12"));
    auto open = text_starting(hover_detail.out, "Open");
    ASSERT_TRUE(open);
    EXPECT_FLOAT_EQ(text_rect(*open).max.x, 590) << "right-aligned 10 inside the row";

    Shown danger = show(s, [](Row& r) { r.danger = true, r.selected = true; });
    EXPECT_FALSE(fill_of(danger.out, danger.row.response.rect)) << "a selected danger row shows no selection";
    danger = show(
        s, [](Row& r) { r.danger = true, r.selected = true; }, inside);
    // Under the pointer a danger row is lit in a faint danger colour, and being selected makes no
    // difference.
    EXPECT_EQ(fill_of(danger.out, danger.row.response.rect)->fill, wendle_ui::theme::scaled(t.danger, 0.18f));

    struct Ink {
        char const* name;
        std::function<void(Row&)> fill;
        Color32 label, lead;
    };
    Color32 custom = Color32::from_rgb(1, 2, 3), other = Color32::from_rgb(4, 5, 6);
    // The last two columns are the expected label and lead colours. The two are decided
    // separately: label_color wins over dim for the label, while the lead of that same row still
    // turns faint. For the lead, dim wins over icon_color.
    Ink const inks[] = {
        { "plain", [](Row&) {}, t.text, t.text_muted },
        { "selected", [](Row& r) { r.selected = true; }, t.heading, t.accent },
        { "dim beats icon_color", [&](Row& r) { r.dim = true, r.icon_color = custom; }, t.text_faint, t.text_faint },
        { "label_color beats dim", [&](Row& r) { r.dim = true, r.label_color = other; }, other, t.text_faint },
        { "icon_color", [&](Row& r) { r.icon_color = custom; }, t.text, custom },
    };
    for (Ink const& ink : inks) {
        Shown row = show(s, [&](Row& r) {
            // Without a lead no icon would be drawn and there would be no lead colour to compare.
            r.lead = Lead::of(Icon::Star);
            ink.fill(r);
        });
        EXPECT_EQ(text_starting(row.out, "Label")->fallback_color, ink.label) << ink.name;
        ASSERT_EQ(row.icons.size(), 1u) << ink.name;
        EXPECT_EQ(row.icons[0].color, ink.lead) << ink.name;
        // The icon is 16 wide round x 16, so it spans 8 to 24, and the label follows 8 further on
        // at 32. The y of 15 is the middle of a 30-point row.
        EXPECT_EQ(row.icons[0].rect, Rect::from_center_size({ 16, 15 }, { 16, 16 })) << ink.name;
        EXPECT_FLOAT_EQ(text_starting(row.out, "Label")->pos.x, 32) << ink.name;
    }
    EXPECT_FLOAT_EQ(text_starting(show(s, [](Row&) {}).out, "Label")->pos.x, 12) << "no lead";
}

TEST(Rows, TrailingButtonInertRowsAndDescriptions)
{
    // The node checks below need the accessibility tree, which this screen is asked to produce.
    Screen s(true);
    auto const& t = s.theme;
    // The centre of the trailing button, 16 in from the right edge; the 24-point button spans x
    // 572 to 596.
    Pos2 on_trailing { 584, 15 };
    auto trailing = [](Row& r) {
        r.trailing = Icon::Close;
        r.trailing_tip = "Remove";
    };
    Shown lit = show(s, trailing, on_trailing);
    // Row and button are both filled with the hover colour, so the two fills are told apart by
    // their rectangles.
    EXPECT_EQ(fill_of(lit.out, lit.row.response.rect)->fill, t.hover) << "the row stays lit";
    EXPECT_EQ(fill_of(lit.out, Rect::from_center_size(on_trailing, { 24, 24 }))->fill, t.hover);
    ASSERT_EQ(lit.icons.size(), 1u);
    EXPECT_EQ(lit.icons[0].color, t.heading);
    EXPECT_EQ(lit.out.platform_output.cursor_icon, gui::CursorIcon::PointingHand);

    Shown hidden = show(s, trailing);
    EXPECT_TRUE(hidden.icons.empty()) << "invisible until hovered";
    Id trailing_id = gui::id::child(hidden.row.response.id, "trailing");
    // The button keeps its node and name while unseen, so it can be found without a pointer.
    EXPECT_EQ(node(hidden.out, trailing_id).label, "Remove");
    Shown clicked = show(s, trailing, on_trailing, true);
    EXPECT_TRUE(clicked.row.trailing_clicked);
    // The button lies on top of the row and takes the click for itself; the row must not act as
    // well.
    EXPECT_FALSE(clicked.row.response.clicked());
    // With trailing_shown the icon is drawn even though the pointer is elsewhere.
    EXPECT_EQ(show(s, [&](Row& r) { trailing(r), r.trailing_shown = true; }).icons.at(0).color, t.accent);

    Shown inert = show(
        s, [](Row& r) { r.inert = true; }, Pos2 { 200, 15 }, true);
    // Inert only removes the looks of a button: the row still reports the click but has no fill,
    // no hand cursor and no label of its own.
    EXPECT_TRUE(inert.row.response.clicked());
    EXPECT_FLOAT_EQ(inert.row.response.rect.height(), 30);
    EXPECT_FALSE(fill_of(inert.out, inert.row.response.rect)) << "never lit";
    EXPECT_EQ(inert.out.platform_output.cursor_icon, gui::CursorIcon::Default);
    EXPECT_EQ(node(inert.out, inert.row.response.id).label, "") << "not described";

    struct Described {
        std::function<void(Row&)> fill;
        char const* description;
    };
    // A subline that is set gives the description even if it is empty; the detail counts only when
    // there is no subline. Being selected adds no words, since the node has its own field for
    // that.
    Described const cases[] = {
        { [](Row& r) {
             r.subline = "Second", r.detail = { { "D", std::nullopt } };
         },
            "Second" },
        { [](Row& r) {
             r.subline = "", r.detail = { { "D", std::nullopt } };
         },
            "" },
        { [](Row& r) {
             r.detail = { { "D", std::nullopt } };
         },
            "D" },
        { [](Row& r) { r.selected = true; }, "" },
    };
    for (Described const& c : cases) {
        Shown d = show(s, c.fill);
        auto const& n = node(d.out, d.row.response.id);
        EXPECT_EQ(n.label, "Label");
        EXPECT_EQ(n.role, gui::accessibility::Role::Button);
        EXPECT_EQ(n.description, c.description);
    }
    Shown selected = show(s, [](Row& r) { r.selected = true; });
    EXPECT_EQ(node(selected.out, selected.row.response.id).selected, true);
}

// --- Settings rows and group lines.

TEST(SettingsRows, RowsKeepTheirTextColumnAndNameTheirControl)
{
    Screen s(true);
    Rect area;
    Rect row;
    auto const& out = s.run([&](Ui& ui) {
        // Deliberately too narrow: 150 less the 120 asked for the control leaves 30, while the
        // text only starts at 46. The text column then falls back on its least width.
        Ui narrow = ui.child(box(0, 0, 150, 400));
        area = s.kit.row_with(narrow, Icon::Sun, "Theme", 120, "Light or dark.");
        row = narrow.min_rect();
    });
    EXPECT_EQ(area, Rect({ 30, 0 }, { 150, row.height() }));
    auto label = text_starting(out, "Theme");
    ASSERT_TRUE(label);
    EXPECT_FLOAT_EQ(label->pos.x, 46);
    EXPECT_GE(label->galley->job.wrap.max_width, 80) << "the text column keeps 80 points";
    // The row leaves its name for the control drawn in its area to pick up. No control is drawn
    // here, so the offer can still be read after the frame.
    auto offered = wendle_ui::widgets::offered_row_name(s.ctx());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->name, "Theme");
    EXPECT_EQ(offered->detail, "Light or dark.");
    // A screen without the accessibility tree, so the row has no one to offer a name to.
    Screen quiet;
    quiet.run([&](Ui& ui) { area = quiet.kit.row_with(ui, Icon::Sun, "Theme", 120, ""); });
    EXPECT_FLOAT_EQ(area.height(), 60) << "a short row is still 60 high";
    EXPECT_FALSE(wendle_ui::widgets::offered_row_name(quiet.ctx())) << "no name offered while nobody listens";

    bool clicked = false;
    auto button_row = [&](Ui& ui) { clicked = s.kit.button_row(ui, Icon::Sun, "Reset", "All of it.", "Go"); };
    // The button has to be laid out in one frame before the click in the next can hit it.
    s.run(button_row);
    // The button spans x 504 to 600 and the row is at least 60 high, so this point lies on it.
    auto const& with_button = s.run(button_row, click_at({ 550, 30 }));
    EXPECT_TRUE(clicked);
    bool found = false;
    for (auto const& r : shapes_of<RectShape>(with_button)) {
        // The button is picked out from the other rectangles by its fill and its height of 30.
        if (r.fill == s.theme.active && r.rect.height() == 30) {
            EXPECT_FLOAT_EQ(r.rect.width(), 96) << "a short text makes a 96-point button";
            EXPECT_FLOAT_EQ(r.rect.max.x, 600);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    Id open_id = gui::id::make("open");
    wendle_ui::widgets::OpenRow opened;
    auto open_row = [&](Ui& ui) {
        opened = s.kit.open_row(ui, open_id, Icon::Sun, "Fonts", 100, "Pick the faces.");
        // Drawn inside the row only to see which of the two nodes ends up with the name.
        s.kit.icon_toggle(ui, opened.area.shrink(10), gui::id::make("control"), Icon::Star, false);
    };
    // Puts the pointer on the row; the next frame is the one that shows the hover fill.
    s.run(open_row, { moved({ 300, 30 }) });
    auto const& open_out = s.run(open_row);
    Rect row_rect = opened.response.rect;
    // The area keeps its full 100 points but ends at 574, leaving 26 on the right for the chevron.
    EXPECT_EQ(opened.area, Rect({ 474, 0 }, { 574, row_rect.max.y })) << "the control clears the chevron";
    EXPECT_FLOAT_EQ(row_rect.width(), 600);
    auto const& n = node(open_out, open_id);
    EXPECT_EQ(n.label, "Fonts");
    EXPECT_EQ(n.description, "Pick the faces.");
    EXPECT_EQ(node(open_out, gui::id::make("control")).label, "") << "the row's own node took the name";
    auto rects = shapes_of<RectShape>(open_out);
    ASSERT_FALSE(rects.empty());
    // The fill reaches 8 past the row on both sides and stays 1 inside it above and below. As the
    // first rectangle painted, it cannot cover the others.
    EXPECT_EQ(rects[0].rect, Rect({ -8, 1 }, { 608, row_rect.max.y - 1 })) << "the hover fill lies under everything";
    EXPECT_EQ(rects[0].fill, wendle_ui::theme::scaled(s.theme.hover, 0.45f));
}

TEST(SettingsRows, GroupLinesAndPillFlow)
{
    Screen s;
    using wendle_ui::widgets::GroupLine;
    using wendle_ui::widgets::RowPill;
    std::vector<RowPill> one { { std::nullopt, "Pill", wendle_ui::widgets::Tone::Accent } };
    std::string const wide(80, 'x');
    // The middle pill is wider than the 200 points of a line, so it can share one with neither
    // neighbour.
    std::vector<RowPill> flowing { { std::nullopt, "A pill", {} }, { std::nullopt, wide, {} },
        { std::nullopt, "B", {} } };
    wendle_ui::widgets::PillFlow single, flow;
    gui::Response first, second;
    auto const& out = s.run([&](Ui& ui) {
        single = s.kit.pill_flow(ui, one, 200);
        flow = s.kit.pill_flow(ui, flowing, 200);
        GroupLine plain { Icon::Sun, s.theme.accent, "Plain line", {}, std::nullopt, false };
        first = s.kit.group_line(ui, plain);
        GroupLine opens { Icon::Sun, s.theme.accent, "Opens", one, "3", true };
        second = s.kit.group_line(ui, opens);
    });
    EXPECT_FLOAT_EQ(single.height, 20);
    ASSERT_EQ(flow.offsets.size(), 3u);
    // Each new line starts 26 lower, 20 for the pill and 6 between lines, so three lines are 52 +
    // 20 = 72 high.
    EXPECT_EQ(flow.offsets[1], gui::Vec2(0, 26)) << "a pill too wide for the line starts its own at 0";
    EXPECT_EQ(flow.offsets[2], gui::Vec2(0, 52));
    EXPECT_FLOAT_EQ(flow.height, 72);

    float text_height = text_starting(out, "Plain line")->galley->size().y;
    // A line is its text plus 20, and never lower than 40.
    EXPECT_FLOAT_EQ(first.rect.height(), std::max(text_height + 20, 40.0f));
    EXPECT_FALSE(first.sense.click) << "a plain line ignores the pointer";
    EXPECT_TRUE(second.sense.click);
    int separators = 0;
    for (auto const& l : shapes_of<gui::shape::LineSegmentShape>(out)) {
        // Icons are drawn with line segments too, but theirs are short; a separator is at least
        // 100 long.
        if (l.points[1].x - l.points[0].x < 100)
            continue; // a stroke of an icon
        EXPECT_FLOAT_EQ(l.points[0].y, second.rect.min.y) << "only the second line is separated";
        EXPECT_FLOAT_EQ(l.points[0].x, 42);
        ++separators;
    }
    EXPECT_EQ(separators, 1);
    EXPECT_TRUE(text_starting(out, "Pill"));
}

} // namespace rows_tests
