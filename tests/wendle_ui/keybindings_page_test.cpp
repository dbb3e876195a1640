// The Keybindings page, drawn headless over a small registry: recording a
// shortcut through the page's capture and the next frame, what is refused,
// taken, cleared and reset, and what the filter lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/keybindings.hpp"
#include "widgets/kit_screen.hpp"

namespace keybindings_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace km = wendle_ui::keymap;
using gui::Key;
using gui::Rect;
using wendle_ui::commands::CommandSpec;
using Actions = std::vector<sp::Action>;
using Events = std::vector<gui::input::Event>;

// As the built-in shortcuts write Ctrl: the command modifier.
km::Shortcut ctrl(Key key, bool shift = false)
{
    // Sets `cmd` and leaves the rest at its defaults. `held(true)` raises the matching command
    // flag, so a chord pressed with it compares equal to a shortcut built here.
    return km::Shortcut { .key = key, .cmd = true, .shift = shift };
}

// Six commands with the cases the tests need: two defaults of Ctrl+K, two commands with no
// default, and one board command beside the editor ones. `listed` answers in registration order,
// so reordering these lines changes the expected lists.
wendle_ui::commands::CommandRegistry fixture_commands()
{
    wendle_ui::commands::CommandRegistry r;
    r.register_spec(CommandSpec("app.open", "Application", "Open quickly").with_shortcut(ctrl(Key::O)));
    r.register_spec(
        CommandSpec("editor.bold", "Format", "Bold").in_scope(km::Scope::Editor).with_shortcut(ctrl(Key::B)));
    r.register_spec(
        CommandSpec("editor.link", "Format", "Insert link").in_scope(km::Scope::Editor).with_shortcut(ctrl(Key::K)));
    r.register_spec(CommandSpec("editor.quote", "Format", "Quote").in_scope(km::Scope::Editor));
    r.register_spec(CommandSpec("board.select", "Board", "Select tool").in_scope(km::Scope::Board));
    // Asks for Ctrl+K after Insert link already has it, so this command starts out unbound
    // although it declares a default. Several tests count on that.
    r.register_spec(
        CommandSpec("plug.link", "Linker", "Link a thing").from_plugin("a.linker").with_shortcut(ctrl(Key::K)));
    return r;
}

// Raises `ctrl` and `command` together, as a Ctrl press has to satisfy shortcuts stored with the
// command modifier.
gui::Modifiers held(bool ctrl_down, bool shift = false, bool alt = false)
{
    gui::Modifiers m;
    m.ctrl = ctrl_down;
    m.command = ctrl_down;
    m.shift = shift;
    m.alt = alt;
    return m;
}

gui::input::Event press(Key key, gui::Modifiers m = {})
{
    // These modifiers belong to the event alone. The frame has its own set, so tests that press a
    // chord hand the same `held(...)` to `run` or `chord` as well.
    return gui::input::KeyEvent { key, true, false, m };
}

// Holds the page and all it draws from across frames, so a test can act in one frame and look in
// the next. `env` points at this object's own registry, so a KeysPage has to stay where it was
// built.
struct KeysPage {
    gui_test::Frames frames { { 760, 1200 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    wendle_ui::commands::CommandRegistry commands = fixture_commands();
    // Declared after `theme` and `fonts` because members are initialised in declaration order, and
    // this one reads both.
    sp::SettingsEnv env { .theme = theme, .fonts = fonts };
    sp::Keybindings page;
    Actions actions;
    /// What `capture` answered in the last frame.
    Actions answered;
    /// What reached the rest of the frame after `capture`: the events it left.
    std::vector<std::size_t> left;
    // Moves on by 0.05 before each frame, so the first frame runs at 1.05 and no two frames share
    // a time.
    double time = 1.0;
    /// Where the page starts (above the window when negative), and the clip
    /// it is drawn in when not the window's.
    float top = 0.0f;
    std::optional<Rect> clip;
    /// Where the page ended in the last frame.
    float bottom = 0.0f;

    KeysPage()
    {
        gui::set_accessibility(frames.ctx(), true);
        env.commands = &commands;
    }

    // Draws one frame in the order the page relies on: `capture` first, then the page itself. Both
    // action lists are emptied beforehand, so they tell of this frame alone, and any later `run`,
    // including the one inside `cap` or `listed`, wipes them. Callers finish reading the returned
    // output before running another frame.
    gui::FullOutput const& run(Events events = {}, gui::Modifiers mods = {})
    {
        time += 0.05;
        actions.clear();
        answered.clear();
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.modifiers = mods;
        raw.time = time;
        return frames.headless().run(std::move(raw), [&](gui::Context& ctx) {
            if (std::optional<sp::Action> asked = page.capture(ctx))
                answered.push_back(*asked);
            // A frame may take more than one pass. The leftover events are noted in the first pass
            // only, so a repeated pass can't replace the list.
            if (ctx.current_pass_index() == 0) {
                left.clear();
                // Stores positions in the frame's event list rather than the events, so a test can
                // tell exactly which one survived.
                for (std::size_t i = 0; i < ctx.input().events().size(); ++i)
                    if (!gui::event_consumed(ctx, i))
                        left.push_back(i);
            }
            // The height makes up for `top`, which keeps the lower edge at 1200: with `top` at
            // -9000 the height is 10200, and -9000 + 10200 = 1200.
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("keys"),
                Rect::from_min_size({ 20, top }, { 720, 1200 - top }));
            if (clip)
                ui.set_clip_rect(*clip);
            page.keybindings(ui, settings, env, actions);
            bottom = ui.cursor().y;
        });
    }
    // Has to be built the same way as the page builds its ids, or the lookups find no node.
    gui::Id keycap(std::string_view id) { return gui::id::child(gui::id::make("keycap"), id); }
    // Runs a fresh frame without events or modifiers, so look at `actions` before calling it. To
    // read a label from a frame already drawn, such as one with a modifier held, use `cap_now`.
    std::string cap(std::string_view id) { return kit_test::node(run(), keycap(id)).label; }
    std::string cap_now(gui::FullOutput const& out, std::string_view id)
    {
        return kit_test::node(out, keycap(id)).label;
    }
    /// Starts recording the command by clicking its row.
    void record(std::string_view id)
    {
        // The command mustn't be recording already, since a click on the recorded row stops it.
        // The row must also be inside the window for the click to land.
        Rect const r = kit_test::node(run(), gui::id::child(gui::id::make("keys-row"), id)).bounds;
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_GT(r.width(), 0.0f) << id << " has no row";
        run(gui_test::click_at({ r.min.x + 30.0f, r.center().y }));
        // Recording has to begin in the very frame of the click, as no further frame is run before
        // this check.
        ASSERT_EQ(page.capturing(), std::optional<std::string>(id));
    }
    /// Presses a key while recording: `capture` takes it before the page is
    /// drawn, and the page applies it as it draws.
    Actions chord(Events events, gui::Modifiers mods = {})
    {
        // One frame is enough: the key is captured and its effect on the keymap reported in the
        // same run.
        run(std::move(events), mods);
        EXPECT_TRUE(answered.empty()) << "capture answers nothing";
        // Returned by value, so the result outlives the frames run after it.
        return actions;
    }
    bool reset_shown(std::string_view id)
    {
        // A button that isn't drawn shows up as a node of zero width, which is how the other
        // helpers tell absent rows too.
        return kit_test::node(run(), gui::id::child(keycap(id), "reset")).bounds.width() > 0.0f;
    }
    /// The rows laid out in `out`, in the list's order.
    std::vector<Rect> row_rects(gui::FullOutput const& out)
    {
        std::vector<Rect> rects;
        for (CommandSpec const& spec : commands.specs())
            if (Rect const r = kit_test::node(out, row(spec.id)).bounds; r.width() > 0.0f)
                rects.push_back(r);
        return rects;
    }
    gui::Id row(std::string_view id) { return gui::id::child(gui::id::make("keys-row"), id); }
    // Reports the commands whose keycap was laid out, which is the filter's result only while the
    // whole list fits the window. The six fixture commands do; a long list would come back cut to
    // the rows near the view.
    std::vector<std::string> listed()
    {
        gui::FullOutput const& out = run();
        std::vector<std::string> ids;
        for (CommandSpec const& spec : commands.specs())
            if (kit_test::node(out, keycap(spec.id)).bounds.width() > 0.0f)
                ids.push_back(spec.id);
        return ids;
    }
};

TEST(KeybindingsPage, RecordingShowsThePromptAndModifiersAloneNeverEndIt)
{
    KeysPage p;
    EXPECT_EQ(p.cap("editor.bold"), "Ctrl+B");
    EXPECT_FALSE(p.page.wants_keys());
    p.record("editor.bold");
    EXPECT_TRUE(p.page.wants_keys());
    EXPECT_EQ(p.cap("editor.bold"), "Press keys…");
    // The label is read from this same frame, because the prompt follows the modifiers held and
    // would be back to its plain form in the next one.
    gui::FullOutput const& shifted = p.run({ press(Key::ShiftLeft, held(false, true)) }, held(false, true));
    EXPECT_EQ(p.cap_now(shifted, "editor.bold"), "Shift+…");
    // No key event here: the preview comes from the frame's modifiers alone.
    EXPECT_EQ(p.cap_now(p.run({}, held(true)), "editor.bold"), "Ctrl+…");
    p.run();
    EXPECT_EQ(p.page.capturing(), std::optional<std::string>("editor.bold")) << "Shift alone ends nothing";
    EXPECT_EQ(p.settings.keymap, km::Keymap {});
}

TEST(KeybindingsPage, BackspaceUnbindsAndWithAModifierIsAShortcut)
{
    KeysPage p;
    p.record("editor.bold");
    EXPECT_EQ(p.chord({ press(Key::Backspace) }), (Actions { sa::Changed {} }));
    EXPECT_EQ(p.page.message(), std::optional<std::string>("“Bold” is now unbound."));
    EXPECT_FALSE(p.page.capturing());
    EXPECT_EQ(p.cap("editor.bold"), "Not set");
    EXPECT_TRUE(p.reset_shown("editor.bold"));
    // Unbound is an entry holding nothing, which differs from having no entry: without one the
    // command falls back to its default. `at` throws if the entry is missing.
    EXPECT_EQ(p.settings.keymap.entries().at("editor.bold"), std::nullopt);

    p.record("editor.bold");
    EXPECT_EQ(p.chord({ press(Key::Backspace, held(true)) }, held(true)), (Actions { sa::Changed {} }));
    EXPECT_EQ(p.settings.keymap.get(p.commands, "editor.bold"), ctrl(Key::Backspace));
    EXPECT_EQ(p.cap("editor.bold"), "Ctrl+Backspace");

    // The reset button gives the default back and leaves the message.
    std::optional<std::string> const said = p.page.message();
    // Recording again cleared the unbinding's message, so `said` is whatever the second recording
    // left.
    Rect const reset = kit_test::node(p.run(), gui::id::child(p.keycap("editor.bold"), "reset")).bounds;
    p.run(gui_test::click_at(reset.center()));
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    // Reset removes the entry rather than storing Ctrl+B in it, so the command follows its default
    // again.
    EXPECT_TRUE(p.settings.keymap.entries().empty());
    EXPECT_EQ(p.page.message(), said);
    EXPECT_FALSE(p.reset_shown("editor.bold"));
}

TEST(KeybindingsPage, EscapeCancelsWhileRecordingAndIsTheOverlaysOtherwise)
{
    // Also lends its settings and environment to the overlay below, which therefore lists the same
    // commands.
    KeysPage p;
    p.record("editor.bold");
    EXPECT_EQ(p.chord({ press(Key::Escape) }), Actions {});
    EXPECT_FALSE(p.page.capturing());
    EXPECT_FALSE(p.page.message());
    EXPECT_EQ(p.cap("editor.bold"), "Ctrl+B");

    // Through the overlay: Escape while recording stays with the page, and
    // closes the overlay once nothing is recorded.
    sp::SettingsPage overlay = sp::SettingsPage::with_pages({}, {});
    ASSERT_TRUE(overlay.open_page("keybindings"));
    // The cast is to a reference, so a page of another type throws here instead of giving null.
    auto& keys = dynamic_cast<sp::Keybindings&>(*overlay.pages[overlay.open]);
    gui_test::Frames frames({ 1000, 700 });
    gui::set_accessibility(frames.ctx(), true);
    Actions got;
    // Keeps the order of `KeysPage::run`: the open page's `capture` sees the keys before the
    // overlay does, and so can keep Escape from it.
    auto frame = [&](Events events) {
        got.clear();
        return frames.run(std::move(events), [&](gui::Context& ctx) {
            (void)overlay.pages[overlay.open]->capture(ctx);
            got = overlay.show(ctx, p.settings, p.env);
        });
    };
    Rect const row = kit_test::node(frame({}), gui::id::child(gui::id::make("keys-row"), "editor.bold")).bounds;
    ASSERT_GT(row.width(), 0.0f);
    frame(gui_test::click_at({ row.min.x + 30.0f, row.center().y }));
    ASSERT_TRUE(keys.wants_keys());
    frame({ press(Key::Escape) });
    frame({});
    EXPECT_TRUE(got.empty()) << "the overlay stays open";
    EXPECT_FALSE(keys.capturing());
    frame({ press(Key::Escape) });
    EXPECT_EQ(got, (Actions { sa::Close { .escape = true } }));
}

TEST(KeybindingsPage, TypingKeysAreRefusedOutsideBoards)
{
    KeysPage p;
    p.record("editor.bold");
    // A bare K would be lost to typing in an editor command, so it is turned down with a message
    // and the keymap stays empty.
    EXPECT_EQ(p.chord({ press(Key::K) }), Actions {});
    EXPECT_EQ(
        p.page.message(), std::optional<std::string>("K types, or moves about, as it is: hold Ctrl or Alt with it."));
    EXPECT_EQ(p.page.capturing(), std::optional<std::string>("editor.bold")) << "recording goes on";
    EXPECT_EQ(p.settings.keymap, km::Keymap {});

    // A fresh page, so the refusal above leaves no recording or message behind. In the board scope
    // the same bare K is accepted.
    KeysPage board;
    board.record("board.select");
    EXPECT_EQ(board.chord({ press(Key::K) }), (Actions { sa::Changed {} }));
    EXPECT_EQ(board.settings.keymap.get(board.commands, "board.select"), km::Shortcut { .key = Key::K });
    EXPECT_FALSE(board.page.message());
}

TEST(KeybindingsPage, AnotherCommandsShortcutMovesToTheOneRecorded)
{
    KeysPage p;
    p.record("editor.quote");
    // Ctrl+B is Bold's default. Giving it to Quote writes an empty entry for Bold too, which is
    // why Bold then reads "Not set" and offers a reset.
    EXPECT_EQ(p.chord({ press(Key::B, held(true)) }, held(true)), (Actions { sa::Changed {} }));
    EXPECT_EQ(p.page.message(), std::optional<std::string>("Ctrl+B was taken from “Bold”."));
    EXPECT_EQ(p.cap("editor.bold"), "Not set");
    EXPECT_EQ(p.cap("editor.quote"), "Ctrl+B");
    EXPECT_TRUE(p.reset_shown("editor.bold"));

    // A row click clears the message; clicking the row recorded stops.
    p.record("editor.link");
    EXPECT_FALSE(p.page.message());
    Rect const r = kit_test::node(p.run(), gui::id::child(gui::id::make("keys-row"), "editor.link")).bounds;
    // This is the second click on the row; `record` made the first.
    p.run(gui_test::click_at({ r.min.x + 30.0f, r.center().y }));
    EXPECT_FALSE(p.page.capturing());
}

TEST(KeybindingsPage, ClipboardEventsRecordTheirLettersAndNothingReachesTheFrame)
{
    // A clipboard event names no key and carries no modifiers, so capture has to supply the letter
    // itself: a copy with Ctrl held becomes Ctrl+C.
    struct Case {
        gui::input::Event event;
        km::Shortcut stored;
    };
    Case const cases[] = {
        { gui::input::CopyEvent {}, ctrl(Key::C) },
        { gui::input::CutEvent {}, ctrl(Key::X) },
        { gui::input::PasteEvent { "pasted" }, ctrl(Key::V) },
    };
    for (Case const& c : cases) {
        KeysPage p;
        p.record("editor.quote");
        // The text event stands for what a key press may bring along; it too must be kept from the
        // frame.
        p.run({ c.event, gui::input::TextEvent { "x" } }, held(true));
        EXPECT_TRUE(p.left.empty()) << "capture leaves nothing for the frame";
        p.run();
        EXPECT_EQ(p.settings.keymap.get(p.commands, "editor.quote"), c.stored);
    }

    // The first press wins; the rest of the frame's keys go with it.
    KeysPage p;
    p.record("editor.quote");
    // By position: 0 is Shift, 1 is Ctrl+J, 2 is the text, 3 is Ctrl+O and 4 is the pointer. Shift
    // alone ends nothing, so Ctrl+J is the first real press, and 0 to 3 are all consumed.
    p.run({ press(Key::ShiftLeft), press(Key::J, held(true)), gui::input::TextEvent { "j" }, press(Key::O, held(true)),
              gui_test::moved({ 5, 5 }) },
        held(true));
    EXPECT_EQ(p.left, (std::vector<std::size_t> { 4 })) << "only the pointer's move stays";
    p.run();
    EXPECT_EQ(p.settings.keymap.get(p.commands, "editor.quote"), ctrl(Key::J));
    // `get` falls back to the command's default, so Ctrl+O is found here without an entry of its
    // own.
    EXPECT_EQ(p.settings.keymap.get(p.commands, "app.open"), ctrl(Key::O)) << "the later press took nothing";

    // Not recording, capture leaves the input alone.
    KeysPage idle;
    idle.run({ press(Key::J, held(true)), gui::input::TextEvent { "j" } }, held(true));
    EXPECT_EQ(idle.left.size(), 2u);
}

TEST(KeybindingsPage, LeavingEndsRecordingAndKeepsTheFilter)
{
    KeysPage p;
    Rect const field = kit_test::node(p.run(), gui::id::make("keys-filter")).bounds;
    ASSERT_GT(field.width(), 0.0f);
    p.run(gui_test::click_at(field.center()));
    p.run({ gui::input::TextEvent { "bol" } });
    EXPECT_EQ(p.page.filter(), "bol");
    p.record("editor.bold");
    // A refused key leaves a message while recording goes on, so `leave` has a recording, a
    // message and a filter to deal with at once.
    p.run({ press(Key::K) });
    p.run();
    ASSERT_TRUE(p.page.message());
    p.page.leave();
    EXPECT_FALSE(p.page.capturing());
    EXPECT_FALSE(p.page.message());
    EXPECT_FALSE(p.page.wants_keys());
    p.run();
    EXPECT_EQ(p.page.filter(), "bol");
    EXPECT_EQ(p.listed(), (std::vector<std::string> { "editor.bold" }));
}

TEST(KeybindingsPage, TheFilterMatchesTitlesCategoriesAndKeys)
{
    struct Case {
        std::string filter;
        std::vector<std::string> listed;
    };
    std::vector<std::string> const all { "app.open", "editor.bold", "editor.link", "editor.quote", "board.select",
        "plug.link" };
    // The filter is trimmed, ignores case and looks at title, category and the shortcut in force.
    // "FORMAT" finds three commands by category alone, and "ctrl" skips Quote and Select tool,
    // which have no keys.
    Case const cases[] = {
        { "   ", all },
        { "", all },
        // plug.link lost its default to Insert link: it holds no Ctrl.
        { "ctrl", { "app.open", "editor.bold", "editor.link" } },
        { "FORMAT", { "editor.bold", "editor.link", "editor.quote" } },
        { " link ", { "editor.link", "plug.link" } },
        { "ctrl+k", { "editor.link" } },
        { "zzz", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.filter);
        // A new page for each case, as text typed into an old field would add to what it held.
        KeysPage p;
        Rect const field = kit_test::node(p.run(), gui::id::make("keys-filter")).bounds;
        p.run(gui_test::click_at(field.center()));
        p.run({ gui::input::TextEvent { c.filter } });
        EXPECT_EQ(p.listed(), c.listed);
        gui::FullOutput const& out = p.run();
        // Both lines of the empty notice appear exactly when nothing is listed.
        EXPECT_EQ(kit_test::text_starting(out, "No shortcut matches that").has_value(), c.listed.empty());
        EXPECT_EQ(kit_test::text_starting(out, "Try a command's name, or its keys.").has_value(), c.listed.empty());
    }
}

TEST(KeybindingsPage, TakenDefaultsAndResetAll)
{
    KeysPage p;
    gui::FullOutput const& out = p.run();
    // The losing command's row says who holds its default, while its keycap reads as unset.
    EXPECT_TRUE(kit_test::text_starting(out, "Ctrl+K is taken by “Insert link”"));
    EXPECT_EQ(p.cap_now(out, "plug.link"), "Not set");
    EXPECT_TRUE(kit_test::text_starting(out, "LINKER"));

    p.record("app.open");
    // Writes two entries, Ctrl+K for Open quickly and an empty one for Insert link. Delete on Bold
    // then adds the third, unbinding as Backspace does.
    p.chord({ press(Key::K, held(true)) }, held(true));
    p.record("editor.bold");
    p.chord({ press(Key::Delete) });
    ASSERT_EQ(p.settings.keymap.entries().size(), 3u) << "open, bold and the link that lost Ctrl+K";
    Rect const all = kit_test::node(p.run(), gui::id::make("keys-reset-all")).bounds;
    p.run(gui_test::click_at(all.center()));
    // A single change is reported for the whole reset, however many entries it drops.
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    EXPECT_TRUE(p.settings.keymap.entries().empty());
    EXPECT_EQ(p.page.message(), std::optional<std::string>("All shortcuts restored to defaults."));
    EXPECT_EQ(p.cap("editor.bold"), "Ctrl+B");
}

TEST(KeybindingsPage, ByTheKeyboardAlone)
{
    KeysPage p;
    p.run();
    // Looks at the rows' ids, not the keycaps', so focus on a keycap counts as no row.
    auto focused_row = [&]() -> std::optional<std::string> {
        for (CommandSpec const& spec : p.commands.specs())
            if (gui::has_focus(p.frames.ctx(), gui::id::child(gui::id::make("keys-row"), spec.id)))
                return spec.id;
        return std::nullopt;
    };
    p.run({ gui_test::key(Key::Tab) });
    ASSERT_TRUE(gui::has_focus(p.frames.ctx(), gui::id::make("keys-filter"))) << "Tab reaches the filter first";
    // Leaves Insert link and Link a thing, in that order, so the first row Tab can reach is
    // `editor.link`.
    p.run({ gui::input::TextEvent { "link" } });
    // Allows for up to four Tab stops, so controls between the filter and the list don't fix the
    // count.
    for (int i = 0; i < 4 && !focused_row(); ++i)
        p.run({ gui_test::key(Key::Tab) });
    ASSERT_EQ(focused_row(), std::optional<std::string>("editor.link")) << "Tab goes on to the rows";
    p.run({ gui_test::key(Key::Enter) });
    EXPECT_EQ(p.page.capturing(), std::optional<std::string>("editor.link")) << "Enter starts recording";
    // An idle frame, to show that the Enter which began the recording isn't picked up a frame
    // later.
    p.run();
    EXPECT_EQ(p.page.capturing(), std::optional<std::string>("editor.link")) << "and isn't itself recorded";
    EXPECT_EQ(p.chord({ press(Key::K, held(true, true)) }, held(true, true)), (Actions { sa::Changed {} }));
    EXPECT_EQ(p.cap("editor.link"), "Ctrl+Shift+K");
}

TEST(KeybindingsPage, ALongListLaysOutOnlyTheRowsInViewWhereTheyWouldStand)
{
    KeysPage t;
    // Makes 16 groups of 25, since 399 / 25 is 15. The shortcuts alternate between Ctrl+M and
    // Ctrl+J, so `many.c0` and `many.c1` hold them and the later rows ask for one already taken.
    for (int i = 0; i < 400; ++i)
        t.commands.register_spec(CommandSpec(
            fmt::format("many.c{}", i), fmt::format("Group {}", i / 25), fmt::format("Command number {}", i))
                                     .with_shortcut(ctrl(i % 2 ? Key::J : Key::M)));
    // Scrolls the page so that the window shows what lies 9000 to 10200 below its start.
    t.top = -9000.0f;
    // Maps each laid out command to the top of its keycap; commands without one are left out, so
    // the map's size is the number of rows laid out.
    auto places = [&](gui::FullOutput const& out) {
        std::map<std::string, float> at;
        for (CommandSpec const& spec : t.commands.specs()) {
            Rect const r = kit_test::node(out, t.keycap(spec.id)).bounds;
            if (r.width() > 0.0f)
                at[spec.id] = r.min.y;
        }
        return at;
    };
    // Every row laid out, as a clip holding the whole list sees it.
    t.clip = Rect::from_min_max({ 0, -20000 }, { 760, 20000 });
    std::map<std::string, float> const whole = places(t.run());
    float const whole_bottom = t.bottom;
    // All 406 commands must be present, or the comparison below would lack positions to check
    // against.
    ASSERT_EQ(whole.size(), t.commands.specs().size());

    // The window's clip, as the settings overlay's scrolled list gives it.
    t.clip = Rect::from_min_size({ 0, 0 }, { 760, 1200 });
    std::map<std::string, float> const seen = places(t.run());
    ASSERT_FALSE(seen.empty()) << "the list reaches the window";
    EXPECT_LT(seen.size(), 40u) << "only the rows in view";
    // Rows skipped above the view must take up exactly the height they would have had, or every
    // visible row would be shifted.
    for (auto const& [id, y] : seen)
        EXPECT_FLOAT_EQ(y, whole.at(id)) << id;
    // Besides them, the row next to the window on either side, which the
    // keyboard goes to from the rows in view.
    std::vector<Rect> const rows = t.row_rects(t.run());
    // A row counts as above if it ends at or before 0, and the next count takes those starting at
    // 1200 or later. A row cut by the edge is in view and belongs to neither.
    auto const above = std::ranges::count_if(rows, [](Rect const& r) { return r.max.y <= 0.0f; });
    auto const below = std::ranges::count_if(rows, [](Rect const& r) { return r.min.y >= 1200.0f; });
    EXPECT_EQ(above, 1) << "the row just above the window";
    EXPECT_EQ(below, 1) << "the row just below it";
    EXPECT_FLOAT_EQ(t.bottom, whole_bottom) << "the rows out of view keep their room";

    // The row being recorded is laid out wherever it is, to hold the keys.
    t.top = -9000.0f + 600.0f - whole.at("many.c399");
    t.record("many.c399");
    t.top = -9000.0f;
    t.run();
    EXPECT_EQ(t.cap_now(t.run(), "many.c399"), "Press keys…");
    // Ends the recording, so the checks that follow start from an idle page.
    t.page.leave();

    // The list follows a command registered, the filter and a keymap changed
    // from elsewhere, in the next frame.
    t.top = 0.0f;
    t.commands.register_spec(CommandSpec("late.one", "Application", "Arrived late").with_shortcut(ctrl(Key::L)));
    EXPECT_EQ(t.cap("late.one"), "Ctrl+L");
    t.commands.unregister("late.one");
    // A command no longer registered has no keycap, and its label reads as empty.
    EXPECT_EQ(t.cap("late.one"), "");
    // Changes the keymap directly, without the page taking part, so a list kept from an earlier
    // frame would still show Ctrl+O.
    t.settings.keymap.put(t.commands.specs(), "app.open", ctrl(Key::P));
    EXPECT_EQ(t.cap("app.open"), "Ctrl+P");
}

TEST(KeybindingsPage, TabGoesOnPastTheRowsInViewAndShiftTabBack)
{
    // No shortcuts and a single category this time, as only the order of focus matters.
    KeysPage t;
    for (int i = 0; i < 400; ++i)
        t.commands.register_spec(CommandSpec(fmt::format("many.c{}", i), "Many", fmt::format("Command number {}", i)));
    t.top = -9000.0f;
    t.clip = Rect::from_min_size({ 0, 0 }, { 760, 1200 });
    gui::FullOutput const& out = t.run();
    // The rows in view, and where the first and last of them are.
    std::optional<std::size_t> first, last;
    std::vector<CommandSpec> const& specs = t.commands.specs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        Rect const r = kit_test::node(out, t.row(specs[i].id)).bounds;
        // Leaves out the neighbour laid out on either side of the window, so `first` and `last`
        // are rows at least partly visible.
        if (r.width() <= 0.0f || r.max.y <= 0.0f || r.min.y >= 1200.0f)
            continue;
        if (!first)
            first = i;
        last = i;
    }
    // Both neighbours must exist, since the checks below index one past `last` and one before
    // `first`.
    ASSERT_TRUE(first && last && *first > 0 && *last + 1 < specs.size()) << "the list runs past the window";

    // The keycap is the stop from which Tab leaves a row, so focus starts there; going back, it
    // starts on the row itself and lands on the previous row's keycap.
    gui::request_focus(t.frames.ctx(), t.keycap(specs[*last].id));
    // Draws a frame with the focus in place before Tab is pressed, so the neighbouring row is laid
    // out around it.
    t.run();
    t.run({ gui_test::key(Key::Tab) });
    EXPECT_TRUE(gui::has_focus(t.frames.ctx(), t.row(specs[*last + 1].id))) << "Tab reaches the row below the window";

    gui::request_focus(t.frames.ctx(), t.row(specs[*first].id));
    t.run();
    t.run({ gui_test::key(Key::Tab, true) });
    EXPECT_TRUE(gui::has_focus(t.frames.ctx(), t.keycap(specs[*first - 1].id))) << "Shift+Tab reaches the row above it";
}

} // namespace keybindings_page_tests
