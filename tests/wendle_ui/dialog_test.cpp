// The modal dialog's answers, layout and focus guard over headless frames;
// the surfaces' backdrop record; wizard buttons held back.

#include "wendle_ui/dialog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/wizard.hpp"

namespace dialog_tests {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using namespace gui_test;
using wendle_ui::dialog::ButtonKind;
using wendle_ui::dialog::Dialog;
using wendle_ui::dialog::Layout;
using wendle_ui::icons::Icon;

Dialog ask(std::vector<std::pair<std::string, ButtonKind>> buttons, bool enter = true)
{
    Dialog d;
    d.icon = Icon::Builtin::Trash;
    d.title = "Delete “Plans”?";
    d.text = "The note goes to the trash.";
    d.buttons = std::move(buttons);
    d.enter = enter;
    return d;
}

class DialogScreen {
public:
    explicit DialogScreen(Vec2 size = { 800, 600 })
        : frames(size)
    {
    }
    Frames frames;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    double now = 10.0;
    // Runs after the dialog, as the page behind would see the frame.
    std::function<void(gui::Context&)> after;
    gui::FullOutput last;

    std::optional<std::size_t> frame(Dialog const& d, std::vector<gui::input::Event> events = {}, double step = 0.05)
    {
        std::optional<std::size_t> out;
        last = frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                out = wendle_ui::dialog::show(ctx, theme, fonts, d);
                if (after)
                    after(ctx);
            },
            now);
        now += step;
        return out;
    }
    gui::Context& ctx() { return frames.ctx(); }
    std::optional<Rect> rect(gui::Id id) { return gui::state(ctx()).previous_rect(id); }
    Rect card() { return *rect(gui::id::child(gui::id::make("dialog"), "card")); }
    Rect button(std::size_t i) { return *rect(gui::id::child(gui::id::make("dialog-button"), std::uint64_t { i })); }
};

TEST(Dialog, WithoutButtonsItDrawsAndAnswersNothing)
{
    DialogScreen s;
    EXPECT_FALSE(s.frame(ask({}), { key(gui::Key::Escape) }));
    EXPECT_TRUE(s.last.shapes.empty());
}

TEST(Dialog, KeysAndTheBackdropAnswerAndAreTakenFromThePage)
{
    using Buttons = std::vector<std::pair<std::string, ButtonKind>>;
    Buttons const safe = { { "Save", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
    Buttons const danger = { { "Delete", ButtonKind::Danger }, { "Keep", ButtonKind::Plain } };
    Pos2 const beside { 30, 30 };
    struct Case {
        char const* name;
        Buttons buttons;
        bool enter;
        // Frames shown before the one with the events, 0.05 s apart.
        int before;
        std::vector<gui::input::Event> events;
        std::optional<std::size_t> expected;
    };
    std::vector<Case> const cases = {
        { "Enter picks the first", safe, true, 1, { key(gui::Key::Enter) }, 0 },
        { "Enter typed in the frame it opens in", safe, true, 0, { key(gui::Key::Enter) }, std::nullopt },
        { "Enter without `enter` does nothing", safe, false, 1, { key(gui::Key::Enter) }, std::nullopt },
        { "a dangerous Enter within the opening is ignored", danger, true, 1, { key(gui::Key::Enter) }, std::nullopt },
        { "a dangerous Enter after the opening", danger, true, 5, { key(gui::Key::Enter) }, 0 },
        { "Escape gives the last", danger, true, 1, { key(gui::Key::Escape) }, 1 },
        { "a click beside the card gives the last", safe, true, 2, { pressed(beside), released(beside) }, 1 },
        { "Enter and a backdrop click give 0", safe, true, 2,
            { key(gui::Key::Enter), pressed(beside), released(beside) }, 0 },
        { "with one button Escape gives it", { { "OK", ButtonKind::Primary } }, false, 1, { key(gui::Key::Escape) },
            0 },
    };
    for (Case const& c : cases) {
        DialogScreen s;
        Dialog d = ask(c.buttons, c.enter);
        for (int i = 0; i < c.before; ++i)
            s.frame(d, { moved(beside) });
        bool page_saw_key = false;
        s.after = [&](gui::Context& ctx) {
            page_saw_key = gui::consume_key(ctx, {}, gui::Key::Enter) || gui::consume_key(ctx, {}, gui::Key::Escape);
        };
        EXPECT_EQ(s.frame(d, c.events), c.expected) << c.name;
        EXPECT_FALSE(page_saw_key) << c.name << ": the keys stay with the dialog";
    }
}

TEST(Dialog, AButtonClickWinsAndButtonsLineUpFromTheRight)
{
    DialogScreen s;
    Dialog d = ask({ { "Move to trash", ButtonKind::Primary }, { "Delete", ButtonKind::Danger },
        { "Cancel", ButtonKind::Plain } });
    s.frame(d);
    s.frame(d);
    Rect card = s.card();
    Rect b0 = s.button(0);
    Rect b1 = s.button(1);
    Rect b2 = s.button(2);
    EXPECT_FLOAT_EQ(b0.max.x, card.max.x - 22) << "the first is rightmost";
    EXPECT_FLOAT_EQ(b0.max.y, card.max.y - 22);
    EXPECT_FLOAT_EQ(b0.height(), 32);
    EXPECT_FLOAT_EQ(b1.max.x, b0.min.x - 8);
    EXPECT_FLOAT_EQ(b2.max.x, b1.min.x - 8);
    EXPECT_FLOAT_EQ(b1.width(), 84) << "a short label still gets 84";
    float label = 0;
    s.frames.run({}, [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("m"), ctx.screen_rect());
        label = s.kit.text_width(ui, "Move to trash", 13, 600);
    });
    EXPECT_FLOAT_EQ(b0.width(), std::max(84.0f, label + 28));

    Pos2 at = b1.center();
    s.frame(d, { moved(at) });
    EXPECT_EQ(s.frame(d, { key(gui::Key::Escape), pressed(at), released(at) }), 1u) << "the click replaces Escape";

    // Buttons too wide for the card widen it: the leftmost stays inside.
    DialogScreen wide;
    Dialog const many = ask({ { "Move to Recently deleted", ButtonKind::Danger },
        { "Show them in the palette", ButtonKind::Plain }, { "Cancel", ButtonKind::Plain } });
    wide.frame(many);
    wide.frame(many);
    EXPECT_GT(wide.card().width(), 400);
    EXPECT_FLOAT_EQ(wide.button(2).min.x, wide.card().min.x + 22);
}

TEST(Dialog, AFirstButtonThatCantBeChosenTakesNoClickNorEnter)
{
    DialogScreen s;
    Dialog d = ask({ { "Replace", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    d.first_enabled = false;
    for (int i = 0; i < 30; ++i)
        s.frame(d);
    Pos2 const at = s.button(0).center();
    s.frame(d, { moved(at) });
    EXPECT_EQ(s.frame(d, { pressed(at), released(at) }), std::nullopt) << "a click";
    EXPECT_EQ(s.frame(d, { key(gui::Key::Enter) }), std::nullopt) << "Enter";
    // Tab passes it by: the keys reach Cancel only.
    EXPECT_EQ(s.frame(d, { key(gui::Key::Tab) }), std::nullopt);
    EXPECT_EQ(gui::focused_id(s.ctx()), gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 1 }));
    EXPECT_EQ(s.frame(d, { key(gui::Key::Tab) }), std::nullopt);
    EXPECT_EQ(s.frame(d, { key(gui::Key::Enter) }), 1u);
    d.first_enabled = true;
    s.frame(d);
    EXPECT_EQ(s.frame(d, { moved(at), pressed(at), released(at) }), 0u) << "once it can be chosen";
}

gui::Id button_id(std::size_t i)
{
    return gui::id::child(gui::id::make("dialog-button"), std::uint64_t { i });
}

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

// A text field of the page or of a dialog's body: what it is given to type
// while it holds the keyboard, it takes.
struct Field {
    gui::Id id;
    std::string got;

    void show(gui::Ui& ui, Rect rect)
    {
        ui.interact(rect, id, gui::Sense::typing());
        gui::Context& ctx = ui.ctx();
        if (!gui::has_focus(ctx, id))
            return;
        std::span<gui::input::Event const> const events = ctx.input().events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (gui::event_consumed(ctx, i))
                continue;
            if (auto const* t = std::get_if<gui::input::TextEvent>(&events[i])) {
                got += t->text;
                gui::consume_event(ctx, i);
            } else if (auto const* k = std::get_if<gui::input::KeyEvent>(&events[i]); k && k->pressed) {
                got += k->key == gui::Key::Tab ? "<tab>" : k->key == gui::Key::Enter ? "<enter>" : "";
                gui::consume_event(ctx, i);
            }
        }
    }
};

// A dialog of buttons only opens with none of them holding the keyboard, so
// neither Enter (where it never answers) nor Space chooses one; a dialog
// with fields opens in its first, unless a field of its own asked first.
TEST(Dialog, OpensWithNoButtonFocusedAndTheKeyboardInItsFirstField)
{
    gui::Id const first = gui::id::make("dialog-form-first");
    gui::Id const second = gui::id::make("dialog-form-second");
    gui::Id const clickable = gui::id::make("dialog-form-switch");
    enum class Body { None, Switch, TwoFields, SecondAsks };
    struct Case {
        char const* name;
        ButtonKind kind;
        Body body;
        std::optional<gui::Id> focused;
    } const cases[] = {
        { "buttons only", ButtonKind::Primary, Body::None, std::nullopt },
        { "a dangerous default", ButtonKind::Danger, Body::None, std::nullopt },
        { "a switch is no field", ButtonKind::Primary, Body::Switch, std::nullopt },
        { "two fields: the first", ButtonKind::Primary, Body::TwoFields, first },
        { "a field that asked for the keyboard keeps it", ButtonKind::Primary, Body::SecondAsks, second },
    };
    for (Case const& c : cases) {
        DialogScreen s;
        Dialog d = ask({ { "Allow", c.kind }, { "Not now", ButtonKind::Plain } }, false);
        bool asked = false;
        if (c.body != Body::None) {
            d.body = [&](gui::ui::Ui& ui) {
                if (c.body == Body::Switch) {
                    ui.interact(ui.allocate_space({ 100, 30 }), clickable, gui::Sense::click_only());
                    return;
                }
                ui.interact(ui.allocate_space({ 100, 30 }), first, gui::Sense::typing());
                ui.interact(ui.allocate_space({ 100, 30 }), second, gui::Sense::typing());
                if (c.body == Body::SecondAsks && !std::exchange(asked, true))
                    gui::request_focus(ui.ctx(), second);
            };
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.frame(d), std::nullopt) << c.name;
        EXPECT_EQ(gui::focused_id(s.ctx()), c.focused) << c.name;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(s.frame(d, { key(gui::Key::Space) }), std::nullopt) << c.name << ": a stray Space";
            EXPECT_EQ(s.frame(d, { key(gui::Key::Enter) }), std::nullopt) << c.name << ": Enter";
        }
        if (c.body != Body::None)
            continue;
        // Tabbed to, the first button takes Space; Enter still isn't its answer.
        EXPECT_EQ(s.frame(d, { key(gui::Key::Tab) }), std::nullopt) << c.name;
        EXPECT_EQ(gui::focused_id(s.ctx()), button_id(0)) << c.name << ": the first Tab starts in the dialog";
        EXPECT_EQ(s.frame(d, { key(gui::Key::Enter) }), std::nullopt) << c.name;
        EXPECT_EQ(s.frame(d, { key(gui::Key::Space) }), 0u) << c.name;
    }
    // A question asked right after another starts with no button focused,
    // not where the other was left.
    DialogScreen s;
    Dialog a = ask({ { "Go", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    Dialog b = ask({ { "Save", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    b.title = "Save “Plans”?";
    for (int i = 0; i < 3; ++i)
        s.frame(a);
    s.frame(a, { key(gui::Key::Tab) });
    ASSERT_EQ(gui::focused_id(s.ctx()), button_id(0));
    s.frames.run({}, [](gui::Context&) {});
    for (int i = 0; i < 3; ++i)
        s.frame(b);
    EXPECT_EQ(gui::focused_id(s.ctx()), std::nullopt) << "the second question";
}

// What was typed in the frame a dialog opens in was typed for the page it
// covers: it reaches nothing of the dialog, neither in that frame nor,
// carried on, in the next, and the page behind keeps what it took before.
TEST(Dialog, WhatWasTypedInTheFrameItOpensReachesNothingInIt)
{
    for (bool with_field : { false, true }) {
        DialogScreen s;
        Field page { gui::id::make("page-note"), {} };
        Field form { gui::id::make("dialog-field"), {} };
        bool open = false;
        // The note takes the first letter typed, then the dialog opens over it.
        auto note = [&](gui::Context& ctx, bool first_only) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"), ctx.screen_rect());
            if (!first_only) {
                page.show(ui, Rect::from_min_size({ 10, 10 }, { 100, 20 }));
                return;
            }
            ui.interact(Rect::from_min_size({ 10, 10 }, { 100, 20 }), page.id, gui::Sense::typing());
            if (gui::has_focus(ctx, page.id) && !ctx.input().events().empty()) {
                page.got += std::get<gui::input::TextEvent>(ctx.input().events()[0]).text;
                gui::consume_event(ctx, 0);
            }
        };
        Dialog d = ask({ { "Allow", ButtonKind::Primary }, { "Not now", ButtonKind::Plain } }, true);
        if (with_field)
            d.body = [&](gui::ui::Ui& ui) { form.show(ui, ui.allocate_space({ 100, 30 })); };
        std::optional<std::size_t> answer;
        auto frame = [&](std::vector<gui::input::Event> events, bool first_only = false) {
            s.frames.run(
                std::move(events),
                [&](gui::Context& ctx) {
                    note(ctx, first_only);
                    if (open && !answer)
                        answer = wendle_ui::dialog::show(ctx, s.theme, s.fonts, d);
                },
                s.now);
            s.now += 0.05;
        };
        frame({});
        s.frames.run({}, [&](gui::Context& ctx) {
            note(ctx, false);
            gui::request_focus(ctx, page.id);
        });
        frame({});
        ASSERT_TRUE(gui::has_focus(s.ctx(), page.id));
        open = true;
        frame({ typed("a"), typed(" "), key(gui::Key::Space), typed("b"), key(gui::Key::Tab), key(gui::Key::Space),
                  key(gui::Key::Enter) },
            true);
        for (int i = 0; i < 4; ++i)
            frame({});
        EXPECT_EQ(page.got, "a") << with_field;
        EXPECT_EQ(form.got, "") << with_field;
        EXPECT_EQ(answer, std::nullopt) << with_field << ": neither Space nor Enter answered";
        EXPECT_EQ(gui::focused_id(s.ctx()), with_field ? std::optional(form.id) : std::nullopt) << with_field;
        if (!with_field)
            continue;
        frame({ typed("x") });
        EXPECT_EQ(form.got, "x") << "typed once it shows, it reaches the field";
    }
}

// The control that had the keyboard before a dialog opened has it again
// when the dialog is answered, also after a question that asked the next.
TEST(Dialog, TheKeyboardGoesBackWhereItWasWhenItCloses)
{
    DialogScreen s;
    gui::Id const note = gui::id::make("page-note");
    s.after = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"), ctx.screen_rect());
        ui.interact(Rect::from_min_size({ 10, 10 }, { 100, 20 }), note, gui::Sense::typing());
    };
    s.frames.run({}, [&](gui::Context& ctx) {
        s.after(ctx);
        gui::request_focus(ctx, note);
    });
    s.frames.run({}, s.after);
    Dialog a = ask({ { "Go", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    Dialog b = ask({ { "Save", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    b.title = "Save “Plans”?";
    for (int i = 0; i < 3; ++i)
        s.frame(a);
    ASSERT_FALSE(gui::has_focus(s.ctx(), note)) << "the dialog took it";
    s.frame(a, { key(gui::Key::Tab) });
    EXPECT_EQ(s.frame(a, { key(gui::Key::Space) }), 0u);
    // The answer asked the next question, shown from the next frame.
    for (int i = 0; i < 3; ++i)
        s.frame(b);
    EXPECT_FALSE(gui::has_focus(s.ctx(), note));
    EXPECT_EQ(s.frame(b, { key(gui::Key::Escape) }), 1u);
    s.frames.run({}, s.after);
    s.frames.run({}, s.after);
    EXPECT_TRUE(gui::has_focus(s.ctx(), note)) << "back where it was before the first";
}

TEST(Dialog, TabCyclesThroughItsButtonsOnly)
{
    // A page widget beneath, the dialog's two buttons over it.
    DialogScreen s;
    gui::Id const field = gui::id::make("page-field");
    s.after = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"), ctx.screen_rect());
        ui.interact(Rect::from_min_size({ 10, 10 }, { 100, 20 }), field, gui::Sense::click_only());
    };
    Dialog d = ask({ { "OK", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } });
    for (int i = 0; i < 30; ++i)
        s.frame(d);
    gui::Id const ok = gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 0 });
    gui::Id const cancel = gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 1 });
    std::vector<gui::Id> seen;
    for (int i = 0; i < 5; ++i) {
        s.frame(d, { key(gui::Key::Tab) });
        seen.push_back(gui::focused_id(s.ctx()).value_or(gui::Id {}));
    }
    // From nothing, in the dialog.
    EXPECT_EQ(seen, (std::vector<gui::Id> { ok, cancel, ok, cancel, ok }));
}

TEST(Dialog, APageWidgetLosesItsFocusWhenTheDialogShows)
{
    DialogScreen s;
    gui::Id field = gui::id::make("page-field");
    auto page = [&](gui::Context& ctx) {
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"), ctx.screen_rect());
        ui.interact(Rect::from_min_size({ 10, 10 }, { 100, 20 }), field, gui::Sense::click_only());
    };
    s.frames.run({}, [&](gui::Context& ctx) {
        page(ctx);
        gui::request_focus(ctx, field);
    });
    s.frames.run({}, page);
    ASSERT_TRUE(gui::has_focus(s.ctx(), field));
    Dialog d = ask({ { "OK", ButtonKind::Primary } });
    s.frames.run({}, [&](gui::Context& ctx) {
        page(ctx);
        (void)wendle_ui::dialog::show(ctx, s.theme, s.fonts, d);
    });
    s.frames.run({}, [&](gui::Context& ctx) { page(ctx); });
    EXPECT_FALSE(gui::has_focus(s.ctx(), field));
}

TEST(Dialog, AGrowingBodyResizesTheCardOnTheNextFrame)
{
    DialogScreen s;
    float body = 20;
    Dialog d = ask({ { "OK", ButtonKind::Primary } });
    d.body = [&](gui::Ui& ui) { ui.allocate_exact_size({ 100, body }, gui::Sense::hover()); };
    s.frame(d);
    s.frame(d);
    float before = s.card().height();
    body = 80;
    s.frame(d);
    EXPECT_EQ(s.last.repaint_delay, 0.0) << "a repaint is asked for";
    s.frame(d);
    EXPECT_FLOAT_EQ(s.card().height(), before + 60);
    body = 80.3f;
    s.frame(d);
    s.frame(d);
    EXPECT_FLOAT_EQ(s.card().height(), before + 60) << "moves under half a point are not remembered";
}

TEST(Dialog, AReaderFindsADialogNamedByItsTitleWithItsWordsToRead)
{
    DialogScreen s;
    gui::set_accessibility(s.frames.ctx(), true);
    Dialog d = ask({ { "Move to Trash", ButtonKind::Danger }, { "Cancel", ButtonKind::Plain } });
    d.rows
        = { { Icon::Builtin::File, "Read your notes", "", false }, { Icon::Builtin::Link, "Reach the web", "", true } };
    d.callout = "It was edited a moment ago.";
    s.frame(d);
    s.frame(d);
    ASSERT_TRUE(s.last.accessibility);
    gui::accessibility::Tree const& tree = *s.last.accessibility;
    gui::accessibility::Node const* card = nullptr;
    for (gui::accessibility::Node const& n : tree.nodes)
        if (n.role == gui::accessibility::Role::Dialog)
            card = &n;
    ASSERT_NE(card, nullptr) << "the card is a dialog";
    EXPECT_EQ(card->label, d.title);
    EXPECT_EQ(card->description, d.text + " " + *d.callout);
    // Its words are nodes of their own below it, each holding its text.
    std::vector<std::string> words;
    std::function<void(gui::accessibility::Node const&)> read = [&](gui::accessibility::Node const& at) {
        for (gui::accessibility::NodeId child : at.children) {
            gui::accessibility::Node const* n = tree.find(child);
            if (!n)
                continue;
            if (n->role == gui::accessibility::Role::Label || n->role == gui::accessibility::Role::Heading)
                words.push_back(n->value);
            read(*n);
        }
    };
    read(*card);
    EXPECT_EQ(words, (std::vector<std::string> { d.title, d.text, "Read your notes", "Reach the web", *d.callout }));
}

TEST(DialogLayout, WidthsAndBodyRoom)
{
    Dialog plain = ask({ { "OK", ButtonKind::Primary } });
    Dialog rows = plain;
    rows.rows = { { Icon::Builtin::File, "Plans.md", "", false } };
    Dialog details = rows;
    details.rows.push_back({ Icon::Builtin::File, "Ideas.md", "3 links", true });
    struct Width {
        Dialog const* dialog;
        float content;
        float expected;
    };
    for (Width const& w : std::vector<Width> { { &plain, 1200, 400 }, { &rows, 1200, 460 }, { &details, 1200, 520 },
             { &details, 500, 452 }, { &plain, 200, 280 } })
        EXPECT_EQ(wendle_ui::dialog::card_width(*w.dialog, w.content), w.expected) << w.content;

    struct Case {
        char const* name;
        float fixed;
        float rows;
        float content;
        float body;
        float allotted;
        bool scroll_all;
    };
    // Header 50: A = content - 48 - 72 - 76 = content - 196.
    std::vector<Case> const cases = {
        { "fits", 40, 200, 800, 240, 200, false },
        { "rows scroll alone with 120 left", 100, 500, 500, 304, 204, false },
        { "exactly 120 left", 184, 500, 500, 304, 120, false },
        { "the whole body scrolls under 120", 200, 500, 500, 304, 500, true },
        { "at least 60 of room", 10, 500, 100, 60, 500, true },
    };
    for (Case const& c : cases) {
        Layout l = wendle_ui::dialog::arrange(400, 50, c.fixed, c.rows, c.content);
        EXPECT_EQ(l.body, c.body) << c.name;
        EXPECT_EQ(l.rows, c.allotted) << c.name;
        EXPECT_EQ(l.scroll_all, c.scroll_all) << c.name;
        EXPECT_EQ(l.height, 22 + 50 + c.body + 22 + 32 + 22) << c.name;
    }
}

TEST(DialogLayout, TwelveRowsInASmallWindowScrollUnderTheirCaption)
{
    DialogScreen s({ 800, 520 });
    Dialog d = ask({ { "Delete", ButtonKind::Danger }, { "Cancel", ButtonKind::Plain } });
    d.list_caption = "12 FILES";
    for (int i = 0; i < 12; ++i)
        d.rows.push_back({ Icon::Builtin::File, "Note " + std::to_string(i) + ".md", "", false });
    s.frame(d);
    s.frame(d);
    Rect card = s.card();
    EXPECT_LE(card.height(), 520 - 48) << "header and buttons stay on screen";
    EXPECT_EQ(card.width(), 460);
    EXPECT_GE(card.min.y, 0);
}

TEST(Backdrop, NoneUntilSetAndNoneCountsAsOpaque)
{
    Frames f;
    using wendle_ui::backdrop::Surface;
    f.run({}, [](gui::Context& ctx) {
        EXPECT_FALSE(wendle_ui::backdrop::get(ctx));
        EXPECT_EQ(wendle_ui::backdrop::factor(ctx, Surface::Cards), 1.0f);
        EXPECT_EQ(wendle_ui::backdrop::fill(ctx, Surface::Bars, gui::Color32::RED), gui::Color32::RED);
        wendle_ui::backdrop::set(ctx, { 1.0f, 0.9f, 0.5f, 0.8f, 0.0f });
    });
    f.run({}, [](gui::Context& ctx) {
        ASSERT_TRUE(wendle_ui::backdrop::get(ctx)) << "kept across frames";
        EXPECT_EQ(wendle_ui::backdrop::get(ctx)->bars, 0.5f);
        EXPECT_EQ(wendle_ui::backdrop::factor(ctx, Surface::Panel), 0.8f);
        EXPECT_EQ(wendle_ui::backdrop::fill(ctx, Surface::Bars, gui::Color32(200, 100, 50, 255)),
            gui::Color32(100, 50, 25, 128));
        EXPECT_EQ(wendle_ui::backdrop::fill(ctx, Surface::Page, gui::Color32::RED), gui::Color32::RED);
        EXPECT_EQ(wendle_ui::backdrop::fill(ctx, Surface::Cards, gui::Color32::RED), gui::Color32(0, 0, 0, 0));
        wendle_ui::backdrop::set(ctx, {});
        EXPECT_EQ(wendle_ui::backdrop::get(ctx), wendle_ui::backdrop::Solid {}) << "replaced";
    });
}

TEST(Wizard, HeldBackButtonsIgnoreClicksUntilTheFirstReadyFrame)
{
    Frames f({ 400, 300 });
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };
    Pos2 const next_at { 300, 250 };
    Rect const done_rect = Rect::from_min_size({ 40, 230 }, { 90, 34 });
    bool ready = false;
    bool next = false;
    bool done = false;
    auto run = [&](std::vector<gui::input::Event> events) {
        f.run(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("wizard"), ctx.screen_rect());
            next = wendle_ui::wizard::next(ui, kit, "setup", next_at, ready);
            done = wendle_ui::wizard::done(ui, kit, "setup", "Done", done_rect, ready);
        });
    };
    for (bool flag : { false, true }) {
        ready = flag;
        run({ moved(next_at) });
        run({ pressed(next_at), released(next_at) });
        EXPECT_EQ(next, flag) << "Next, ready " << flag;
        run({ moved(done_rect.center()) });
        run({ pressed(done_rect.center()), released(done_rect.center()) });
        EXPECT_EQ(done, flag) << "Done, ready " << flag;
    }
    EXPECT_EQ(wendle_ui::wizard::button_id("setup", "next"), gui::id::child(gui::id::make("setup"), "next"));
}

} // namespace dialog_tests
