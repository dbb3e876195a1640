// The keyboard's road to commands and the chrome around the editors: key
// names and where the keys are, the shortcuts taken before any widget sees
// them, running commands by id, the title bar's hints, buttons and menus,
// the tab list, and the status bar's facts.

#include <functional>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "home.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/chrome.hpp"
#include "wendle_app/app/keys.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/titlebar.hpp"

namespace chrome_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;
namespace input = gui::input;
namespace keys = app::keys;

// Follows a key press from raw input to its effect, then checks the chrome that shows the results:
// title bar, tab list and status bar. `keys::take` lifts shortcuts out of the events, `key_source`
// tells where the keys are, `heard` lists what plugins are told, and `drop_taken` removes what a
// plugin took. The plain functions are tested with values alone; the rest runs in `Window`, whose
// `frame` calls the input hook before the update. `press` sets ctrl and command together, so a
// binding written with Cmd matches it.
input::Event press(input::Key key, bool ctrl = false, bool shift = false, bool alt = false)
{
    input::Modifiers m;
    m.ctrl = ctrl;
    m.command = ctrl;
    m.shift = shift;
    m.alt = alt;
    return input::KeyEvent { key, true, false, m };
}

wendle_ui::notices::Notice notice(std::string text)
{
    wendle_ui::notices::Notice n;
    n.text = std::move(text);
    return n;
}

// The fixture vault copied into a test home's Notes folder, opened headless;
// each frame's input goes through the application's input hook first, as
// the window's does.
struct Window {
    // `notes` is worked out from `home` while the members are initialised in the order they are
    // declared, so `home` has to come first.
    Home home;
    fs::path notes = home.path() / "Notes";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    double clock = 1.0;

    Window()
    {
        // The vault is copied into place before the application is made, so its notes are there
        // from the start.
        fs::copy(wendle_test::source_path("tests/wendle_app/fixtures/vault"), notes, fs::copy_options::recursive);
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, true);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        // The callback holds `this`, so a `Window` has to stay where it was made for as long as
        // its application may report something.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
    }

    // Moves the clock on before stamping the input, half a second a frame unless told otherwise,
    // so `clock` afterwards is the time of the frame just run. Tests use it to date toasts.
    void frame(std::vector<input::Event> events = {}, double step = 0.5)
    {
        input::RawInput raw;
        raw.events = std::move(events);
        clock += step;
        raw.time = clock;
        // The hook gets the input by reference and may take events out. It must run before the
        // input is moved into the frame, or the widgets would see the shortcuts too.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    void open(fs::path const& path)
    {
        app->open_looking(path, true);
        frame();
    }

    std::optional<std::uint64_t> front() const { return app->tabs().groups.focused().active; }
    // Looks among the note tabs only and returns 0 when none has this path, so a board's or a
    // drawing's path gives 0 as well.
    std::uint64_t id_of(fs::path const& path) const
    {
        for (app::Tab const& tab : app->tabs().notes) {
            if (tab.path == path)
                return tab.id;
        }
        return 0;
    }
};

TEST(Keys, NamesAsPluginsHearThem)
{
    struct Case {
        input::Key key;
        std::string_view name;
    };
    for (Case const& c : std::initializer_list<Case> {
             { input::Key::ArrowDown, "arrow-down" },
             { input::Key::OpenCurlyBracket, "open-curly-bracket" },
             { input::Key::Questionmark, "questionmark" },
             { input::Key::Num1, "1" },
             { input::Key::BrowserBack, "browser-back" },
             { input::Key::PageUp, "page-up" },
             { input::Key::A, "a" },
             { input::Key::F12, "f12" },
             { input::Key::IntlBackslash, "intl-backslash" },
         })
        EXPECT_EQ(keys::plugin_name(keys::toolkit_name(c.key)), c.name) << keys::toolkit_name(c.key);
    // The last key checked by name: a table of names that had slipped against the enumeration
    // would show a different one here.
    EXPECT_EQ(keys::toolkit_name(input::LAST_KEY), "IntlBackslash");
}

TEST(Keys, TheNamesPluginsHearAreTheScriptsKeysAndSources)
{
    using wendle_script::names::KeyName;
    using wendle_script::names::KeySourceName;
    // Every key the window reports reaches a script as the key of its own
    // name, and no two window keys as the same one.
    std::set<std::size_t> reached;
    // Runs up to and including `LAST_KEY`, so a key added to the enumeration is checked without a
    // change here, as long as `LAST_KEY` moves with it.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(input::LAST_KEY); ++i) {
        std::string_view const toolkit = keys::toolkit_name(static_cast<input::Key>(i));
        std::optional<KeyName> const named = KeyName::of(keys::plugin_name(toolkit));
        ASSERT_TRUE(named) << toolkit;
        EXPECT_EQ(KeyName::VARIANTS[named->index()], toolkit);
        reached.insert(named->index());
    }
    // As many different script keys as there are in all: no two window keys fell together, and no
    // script key is left without one.
    EXPECT_EQ(reached.size(), KeyName::COUNT);

    // The loop below turns each index into a `SourceKind`, so both sides must have the same number
    // of kinds, with `Plugin` the last. An assertion stops the test before names are compared out
    // of step.
    ASSERT_EQ(static_cast<std::size_t>(keys::SourceKind::Plugin) + 1, KeySourceName::COUNT);
    for (std::size_t i = 0; i < KeySourceName::COUNT; ++i) {
        auto const kind = static_cast<keys::SourceKind>(i);
        EXPECT_EQ(keys::wire_name(kind), KeySourceName::IDS[i]) << i;
        EXPECT_EQ(KeySourceName::of(keys::KeySource { kind, "" }).index(), i);
    }
    for (std::string_view place : { "", "acme.tasks/x" })
        EXPECT_EQ(KeySourceName::of(keys::KeySource { keys::SourceKind::Plugin, std::string(place) }),
            KeySourceName(KeySourceName::Plugin))
            << place;
}

TEST(Keys, TheSourceIsTheFirstPlaceThatHasThem)
{
    using K = keys::SourceKind;
    struct Case {
        std::string_view what;
        keys::Focus focus;
        keys::KeySource source;
        bool take = false;
    };
    keys::Focus editor;
    editor.editor = true;
    editor.taker_running = true;
    // A copy of the editor's case with the palette on top, a taker still running: the palette must
    // win, and the keys must not be taken from it.
    keys::Focus over_editor = editor;
    over_editor.palette_open = true;
    keys::Focus board;
    board.board = true;
    board.any = true;
    keys::Focus drawing;
    drawing.drawing = true;
    // The sidebar's tree is set here too, so the expected `Board` shows that an open drawing comes
    // before the tree.
    drawing.sidebar_tree = true;
    keys::Focus plugin_field;
    plugin_field.plugin_field = "left";
    plugin_field.sidebar_tree = true;
    keys::Focus tree;
    tree.sidebar_tree = true;
    tree.any = true;
    keys::Focus newer_press;
    // With no focus at all, a plugin view has the keys if the last press was in it: pass 7 matches
    // the last press of pass 7. Once a press elsewhere makes that 8, the keys are the window's.
    newer_press.plugin_pressed = std::pair(std::string("right"), 7);
    newer_press.last_press_pass = 7;
    keys::Focus older_press = newer_press;
    older_press.last_press_pass = 8;
    keys::Focus field;
    field.any = true;
    // Has a recorded plugin press as well as a focus; the focused field must win, because the
    // press counts only where nothing has the focus.
    field.plugin_pressed = std::pair(std::string("right"), 9);
    for (Case const& c : std::initializer_list<Case> {
             { "palette over a focused editor", over_editor, { K::Palette, {} } },
             { "editor, its keys taken", editor, { K::Editor, {} }, true },
             { "board", board, { K::Board, {} } },
             { "a drawing in an unfocused group", drawing, { K::Board, {} } },
             { "a plugin view's field", plugin_field, { K::Plugin, "left" } },
             { "the sidebar's tree", tree, { K::Sidebar, {} } },
             { "a plugin view pressed last, no focus", newer_press, { K::Plugin, "right" } },
             { "a plugin view pressed before the last press", older_press, { K::Window, {} } },
             { "a field", field, { K::Field, {} } },
             { "nothing", {}, { K::Window, {} } },
         }) {
        auto const [source, take] = keys::key_source(c.focus);
        EXPECT_EQ(source, c.source) << c.what;
        // Keys are taken only when the editor itself is the source: of all the cases, that one
        // alone expects true, although the palette's case has the same running taker.
        EXPECT_EQ(take, c.take) << c.what;
    }
    EXPECT_EQ(keys::wire_name(K::Sidebar), "sidebar");
}

TEST(Keys, PluginsHearEveryKeyButTheSideModifiersAndTakenKeysLeaveTheEditor)
{
    std::vector<input::Event> events { press(input::Key::ShiftLeft, false, true), press(input::Key::A, false, true),
        input::TextEvent { "A" }, input::KeyEvent { input::Key::A, true, true, { .shift = true } },
        press(input::Key::P, true), input::KeyEvent { input::Key::A, false, false, {} } };
    std::vector<keys::Heard> const heard = keys::heard(events, { keys::SourceKind::Editor, {} }, true);
    // Six events give four: the left Shift and the text are left out, while the press of A, its
    // repeat, Ctrl+P and the release of A are kept in order.
    ASSERT_EQ(heard.size(), 4u);
    // A plain or shifted A would type into the note, so it is marked as taken. Ctrl+P below
    // carries no such mark, so the command still works while a plugin takes the keys.
    EXPECT_EQ(heard[0].which, (keys::Which { .key = "a", .shift = true, .taken = true }));
    EXPECT_TRUE(heard[1].repeat);
    EXPECT_EQ(heard[2].which, (keys::Which { .key = "p", .ctrl = true, .command = true }));
    EXPECT_FALSE(heard[3].pressed);

    // Everything that belongs to typing goes, the text and the release included; a text event left
    // behind would still put the letter into the note. Only Ctrl+P is left of the six.
    keys::drop_taken(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<input::KeyEvent>(events[0]).key, input::Key::P);
}

TEST(Keys, ShortcutsAndADigitLeaveTheInputInOnePass)
{
    wendle_ui::commands::CommandRegistry registry = wendle_ui::commands::CommandRegistry::builtin();
    // Both commands below get this one shortcut, so the order in which they are registered decides
    // which of them runs.
    auto shared = *wendle_ui::keymap::parse("Cmd+Shift+J");
    registry.register_spec(wendle_ui::commands::CommandSpec("a.first", "Mine", "First").with_shortcut(shared));
    registry.register_spec(wendle_ui::commands::CommandSpec("a.second", "Mine", "Second").with_shortcut(shared));
    wendle_ui::keymap::Keymap const keymap;
    struct Case {
        std::string_view what;
        std::vector<input::Event> events;
        std::vector<std::string> ids;
        std::optional<std::size_t> tab;
        std::size_t left = 0;
    };
    // Each case is copied, because `take` removes from the events it is given, and the number left
    // over is part of what is checked.
    for (Case c : std::vector<Case> {
             { "application commands in event order",
                 { press(input::Key::Backslash, true), press(input::Key::P, true), press(input::Key::N, true) },
                 { "toggle_sidebar", "quick_open", "new_note" }, std::nullopt, 0 },
             { "editor and board keys stay",
                 { press(input::Key::F, true), press(input::Key::V), input::TextEvent { "v" } }, {}, std::nullopt, 3 },
             { "two commands on one shortcut: the first in the registry", { press(input::Key::J, true, true) },
                 { "a.first" }, std::nullopt, 0 },
             { "the lowest digit, once", { press(input::Key::Num9, true), press(input::Key::Num2, true) }, {}, 1, 1 },
             { "a digit needs Ctrl alone", { press(input::Key::Num3), press(input::Key::Num3, true, true) }, {},
                 std::nullopt, 2 },
         }) {
        keys::Taken const taken = keys::take(keymap, registry, c.events);
        EXPECT_EQ(taken.ids, c.ids) << c.what;
        // Tabs are counted from zero: of Ctrl+9 and Ctrl+2 the lower digit wins and gives 1. The
        // other digit stays among the events, which is why one is left.
        EXPECT_EQ(taken.tab, c.tab) << c.what;
        EXPECT_EQ(c.events.size(), c.left) << c.what;
    }

    std::vector<std::uint64_t> const three { 11, 12, 13 };
    // Index 8, which Ctrl+9 gives, means the last tab however many there are: 13 out of three.
    // Other indexes must exist, so 4 finds nothing, and an empty list has no last tab either.
    EXPECT_EQ(keys::tab_at(three, 8), 13u);
    EXPECT_EQ(keys::tab_at(three, 4), std::nullopt);
    EXPECT_EQ(keys::tab_at({}, 0), std::nullopt);
    EXPECT_EQ(keys::tab_at({}, 8), std::nullopt);
}

TEST(Shortcuts, RunInTheFrameUnlessADialogSwallowsThem)
{
    Window w;
    w.frame();
    for (char const* name : { "Welcome.md", "Journal/Ideas.md", "Garden/Beds.md" })
        w.open(w.notes / name);
    std::uint64_t const first = w.id_of(w.notes / "Welcome.md");
    std::uint64_t const third = w.id_of(w.notes / "Garden/Beds.md");
    w.frame({ press(input::Key::Num1, true) });
    EXPECT_EQ(w.front(), first);
    w.frame({ press(input::Key::Num5, true) });
    // There is no fifth tab, so the one in front stays there.
    EXPECT_EQ(w.front(), first);
    w.frame({ press(input::Key::Num9, true) });
    EXPECT_EQ(w.front(), third);

    // A blocking dialog takes the presses and runs nothing, then or later;
    // the palette and the settings page hold nothing back.
    using app::Modals;
    struct Case {
        std::string_view what;
        std::function<void(Modals&, bool)> open;
        bool runs;
    };
    // Turns a pointer to a `bool` member into a function that sets it, so plain flags and dialogs
    // that need building can share one table.
    auto flag = [](bool Modals::*member) { return [member](Modals& m, bool on) { m.*member = on; }; };
    for (Case const &c : std::initializer_list<Case> {
             { "a pending question", flag(&Modals::pending), false },
             { "the welcome tour",
                 [](Modals&m, bool on) {
                     if (on)
                         m.welcome_tour.emplace();
                     else
                         m.welcome_tour.reset();
                 },
                 false },
             { "the lightbox", flag(&Modals::lightbox), false },
             { "a plugin dialog",
                 [](Modals&m, bool on) {
                     if (on)
                         m.plugin_dialogs.push_back({ .plugin = "p" });
                     else
                         m.plugin_dialogs.clear();
                 },
                 false },
             { "the rewrite dialog",
                 [](Modals&m, bool on) { m.rewrite = on ? std::optional(app::Rewrite {}) : std::nullopt; }, false },
             { "the palette", flag(&Modals::palette), true },
             { "the settings page", flag(&Modals::settings), true },
         }) {
        // Each case starts with the third tab in front, so Ctrl+1 has something to change. The
        // sidebar isn't put back between cases, so its state is noted anew each time and only a
        // change is looked for.
        w.app->activate_id(third);
        bool const shown = w.app->sidebar().shown;
        c.open(w.app->modals_mut(), true);
        w.frame({ press(input::Key::Backslash, true), press(input::Key::Num1, true) });
        c.open(w.app->modals_mut(), false);
        // A frame after the dialog is closed: presses that had been held back instead of dropped
        // would run now and show up in the checks below.
        w.frame();
        EXPECT_EQ(w.app->sidebar().shown != shown, c.runs) << c.what;
        EXPECT_EQ(w.front(), c.runs ? first : third) << c.what;
    }
}

TEST(Shortcuts, AFrameWithAPressKeepsItsPass)
{
    Window w;
    w.frame();
    std::uint64_t const before = w.app->chrome().last_press_pass;
    w.frame({ input::PointerMovedEvent { { 640, 400 } } });
    EXPECT_EQ(w.app->chrome().last_press_pass, before);
    // Read before the frame runs, so the pass recorded for the press can be this number or a later
    // one, but not an earlier one.
    std::uint64_t const pass = w.headless.ctx().cumulative_pass_nr();
    w.frame({ input::PointerButtonEvent { { 640, 400 }, input::PointerButton::Primary, true, {} } });
    EXPECT_GE(w.app->chrome().last_press_pass, pass);
    std::uint64_t const pressed = w.app->chrome().last_press_pass;
    w.frame({ input::PointerButtonEvent { { 640, 400 }, input::PointerButton::Primary, false, {} } });
    w.frame();
    EXPECT_EQ(w.app->chrome().last_press_pass, pressed) << "a release is no press";
}

TEST(Shortcuts, WithNoListenerTheKeysCostTwoLookUps)
{
    Window w;
    std::vector<std::string> asked;
    int published = 0;
    // Notes each name asked about and denies a listener for all of them. Two keys go in and two
    // questions come out, so the cost does not grow with the number of keys.
    w.app->chrome_mut().listens = [&](std::string_view name) {
        asked.emplace_back(name);
        return false;
    };
    w.app->chrome_mut().publish_key = [&](keys::Heard const&) { ++published; };
    w.frame({ press(input::Key::A), press(input::Key::B) });
    EXPECT_EQ(asked, (std::vector<std::string> { "key.down", "key.up" }));
    EXPECT_EQ(published, 0);

    // Only one of the two names has a listener now. Both events below are presses, and both are
    // still passed on.
    w.app->chrome_mut().listens = [](std::string_view name) { return name == "key.up"; };
    w.frame({ press(input::Key::A), press(input::Key::P, true) });
    // The shortcut after a typed key comes a frame later, so that the key
    // reaches the note before the shortcut acts; it is heard all the same.
    w.frame();
    EXPECT_EQ(published, 2);
}

TEST(Commands, RunByIdOrSayWhyNot)
{
    Window w;
    w.frame();
    struct Case {
        std::string_view id;
        bool ran;
        std::optional<std::string_view> toast;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "no.such", false, "Unknown command “no.such”" },
             // Without a note an editor's command says so, under its name.
             { "bold", true, "Bold: Open a note first" },
             { "app.welcome", true, std::nullopt },
             { "toggle_outline", true, std::nullopt },
         }) {
        // Empties the toast first, so the text read below can't be left over from the case before.
        w.app->flash("", 0.0);
        // The result says whether the command exists, not whether it could do its work: "bold"
        // without a note gives true and explains itself in a toast.
        EXPECT_EQ(w.app->run_id(w.headless.ctx(), c.id, w.clock), c.ran) << c.id;
        if (c.toast) {
            EXPECT_EQ(w.app->toast()->first, *c.toast) << c.id;
        }
    }
    EXPECT_EQ(w.app->shown_panel(), "outline");
    EXPECT_TRUE(w.app->modals().welcome_tour) << "app.welcome brings the tour back";

    // Run as from the palette: at most eight, newest first, a repeat moved up.
    for (std::string_view id : { "toggle_outline", "toggle_links", "toggle_history", "toggle_properties",
             "toggle_preview", "toggle_preview", "toggle_links", "no.a", "no.b", "no.c", "no.d" })
        w.app->run_palette_command(w.headless.ctx(), id, w.clock);
    // Eleven runs name nine different commands, so the oldest, `toggle_outline`, falls off the end
    // of eight. `toggle_links` ran second and again later, so it stands ahead of `toggle_preview`.
    // Names that no command has are kept like the others.
    EXPECT_EQ(w.app->chrome().recent_commands,
        (std::vector<std::string> {
            "no.d", "no.c", "no.b", "no.a", "toggle_links", "toggle_preview", "toggle_properties", "toggle_history" }));
}

TEST(TitleBar, HintsAreWrittenOnlyWhenABindingChanges)
{
    // Static, so that the lambda can count without capturing anything.
    static int written = 0;
    written = 0; // a run before this one counted on
    app::ShortcutText const counting = [](wendle_ui::keymap::Shortcut const& s) {
        ++written;
        return wendle_ui::keymap::display(s);
    };
    app::HintSlot slot;
    auto const ctrl_p = wendle_ui::keymap::parse("Cmd+P");
    // `fixed` returns true when the binding differs from the one the slot holds, and only then has
    // the text written anew. The second call, with the same binding, neither reports a change nor
    // writes.
    EXPECT_TRUE(slot.fixed(ctrl_p, counting));
    EXPECT_FALSE(slot.fixed(ctrl_p, counting));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(slot.text, "Ctrl+P");
    // Losing the binding is a change as well, but there is nothing to write: the text is just
    // cleared and the counter stays at 1.
    EXPECT_TRUE(slot.fixed(std::nullopt, counting));
    EXPECT_EQ(slot.text, std::nullopt);
    EXPECT_FALSE(slot.fixed(std::nullopt, counting));
    EXPECT_EQ(written, 1);

    // Rebinding the sidebar's command shows in the hint of that frame.
    Window w;
    w.app->chrome_mut().write = counting;
    w.frame();
    // Taken after a first frame, in which the hints may still be written. From here on an
    // unchanged frame must add nothing.
    int const before = written;
    w.frame();
    EXPECT_EQ(written, before);
    (void)w.app->settings_mut().keymap.set(
        w.app->registries().commands, "toggle_sidebar", wendle_ui::keymap::parse("Cmd+Shift+Y"));
    w.frame();
    EXPECT_EQ(w.app->chrome().hints.toggle_sidebar.text, "Ctrl+Shift+Y");
    // One binding changed, so one text is written; the other hints keep theirs.
    EXPECT_EQ(written, before + 1);
}

TEST(TitleBar, PinnedPanelsGetTheirHoverTextsAndTheAllPanelsState)
{
    wendle_ui::side_panel::PanelRegistry panels;
    ASSERT_TRUE(panels.register_panel("tasks", "Tasks", "tasks-plugin", wendle_ui::icons::Icon::Task, nullptr));
    wendle_ui::commands::CommandRegistry const commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap const keymap;
    auto const write = &wendle_ui::keymap::display;
    // "gone" names no registered panel. It gets no tip, but it stays in the list of pinned ones,
    // so two tips come from three names.
    std::vector<std::string> pinned { "outline", "gone", "tasks" };
    std::vector<app::Tip> tips;
    EXPECT_TRUE(app::fix_tips(tips, pinned, panels, keymap, commands, write));
    ASSERT_EQ(tips.size(), 2u);
    // The hover text adds the shortcut of the command that opens the panel. "Tasks" was registered
    // without one and shows its title alone.
    EXPECT_EQ(tips[0].hover, "Outline (Ctrl+Alt+O)");
    EXPECT_EQ(tips[1].hover, "Tasks");
    EXPECT_EQ(pinned.size(), 3u);
    EXPECT_FALSE(app::fix_tips(tips, pinned, panels, keymap, commands, write));

    std::vector<std::string> all;
    for (auto const& entry : panels.entries())
        all.push_back(entry.id);
    struct Case {
        std::string_view what;
        std::vector<std::string> pinned;
        std::optional<std::string> shown;
        // Three answers in one: no value when all panels are pinned, true while a panel that isn't
        // pinned is open, and false otherwise.
        std::optional<bool> state;
    };
    for (Case const& c : std::vector<Case> {
             { "all pinned", all, "outline", std::nullopt },
             { "an unpinned panel open", { "outline" }, "links", true },
             { "a pinned panel open", { "outline" }, "outline", false },
             { "none open", { "outline" }, std::nullopt, false },
         })
        EXPECT_EQ(app::panels_button(c.pinned, panels, c.shown), c.state) << c.what;
}

TEST(TitleBar, TheNoticesBadgeCountsRepeatsUntilSeen)
{
    auto kept = [](wendle_ui::notices::Kind kind, std::uint32_t count, bool seen) {
        wendle_ui::notices::Kept k;
        k.notice.kind = kind;
        k.count = count;
        k.seen = seen;
        return k;
    };
    using Kind = wendle_ui::notices::Kind;
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    std::vector<wendle_ui::notices::Kept> notices { kept(Kind::Info, 1, false), kept(Kind::Info, 1, false),
        kept(Kind::Info, 2, false), kept(Kind::Error, 5, true) };
    // 1 + 1 + 2 = 4: each unseen notice adds its count of repeats, and the error's 5 is left out
    // because it has been seen. It doesn't colour the badge either, which stays in the accent
    // colour.
    EXPECT_EQ(app::unseen(notices), 4u);
    EXPECT_EQ(app::notice_badge(notices, theme)->color, theme.accent);
    EXPECT_EQ(app::notice_badge(notices, theme)->command, "toggle_notices");
    notices.push_back(kept(Kind::Warning, 1, false));
    notices.push_back(kept(Kind::Error, 1, false));
    // An unseen warning and an unseen error are both there now, and the error decides the colour.
    EXPECT_EQ(app::notice_badge(notices, theme)->color, theme.danger);
    for (auto& k : notices)
        k.seen = true;
    EXPECT_EQ(app::unseen(notices), 0u);
    EXPECT_EQ(app::notice_badge(notices, theme), std::nullopt);
}

TEST(TitleBar, TheNoticesButtonShowsQuietAndCountsWhatIsUnseen)
{
    Window w;
    w.app->settings_mut().pinned_panels = { "outline", "notices" };
    for (std::string text : { "one", "two", "three", "three" })
        w.app->notices()->notifier().notify(notice(text));
    w.frame();
    auto const& tools = w.app->title_bar().pinned;
    ASSERT_EQ(tools.size(), 2u);
    // Four notices were sent, "three" twice; the badge counts the repeat, so it shows 4 and not 3.
    EXPECT_EQ(tools[1].badge, std::optional<std::uint32_t>(4));
    EXPECT_EQ(tools[1].icon, wendle_ui::icons::Icon::Bell);
    EXPECT_EQ(tools[0].badge, std::nullopt);

    w.app->chrome_action({ app::menu_action::Chrome::What::Mute, "notices" });
    w.frame();
    EXPECT_EQ(w.app->title_bar().pinned[1].icon, wendle_ui::icons::Icon::BellOff);

    // Seen once the notices panel has been open and closed again.
    w.app->toggle_panel("notices");
    w.frame();
    EXPECT_TRUE(w.app->title_bar().pinned[1].active);
    w.app->toggle_panel("notices");
    w.frame();
    w.frame();
    // The notices have been seen, so the badge stays away after the panel is closed again.
    EXPECT_EQ(w.app->title_bar().pinned[1].badge, std::nullopt);
}

// Entries without a label are the separators; they come out as a dash, so one list shows both the
// order and the grouping of a menu.
std::vector<std::string> labels(std::vector<app::MenuEntry> const& entries)
{
    std::vector<std::string> out;
    for (app::MenuEntry const& e : entries)
        out.push_back(e.label.empty() ? "—" : e.label);
    return out;
}

TEST(TitleBar, ClicksAndThePanelMenu)
{
    Window w;
    w.frame();
    namespace ta = wendle_ui::titlebar::action;
    bool const shown = w.app->sidebar().shown;
    w.heard.clear();
    w.app->title_click(ta::ToggleSidebar {});
    EXPECT_EQ(w.app->sidebar().shown, !shown);
    // Toggling the sidebar saves the session, and does so once. The trace was cleared just before,
    // so earlier saves aren't counted.
    EXPECT_EQ(w.heard, (std::vector<std::string> { "save_session" }));

    w.app->open_palette(">rename");
    // The palette is already open with ">rename" typed; the title bar's button must begin afresh
    // instead of keeping that query.
    w.app->title_click(ta::OpenPalette {});
    ASSERT_TRUE(w.app->chrome().palette);
    EXPECT_EQ(w.app->chrome().palette->query, "");

    // A panel button toggles; closing gives the editor the keys back.
    w.frame();
    // The action carries a place in the list of tools, not a name. The check below makes sure that
    // place 2 is the outline, so a changed default order fails here and not in a puzzling way
    // later.
    std::size_t const outline = 2;
    ASSERT_EQ(w.app->chrome().hints.tool_hints.at(outline).id, "outline");
    w.app->title_click(ta::Tool { outline });
    EXPECT_EQ(w.app->shown_panel(), "outline");
    w.app->title_click(ta::Tool { outline });
    EXPECT_EQ(w.app->shown_panel(), std::nullopt);
    EXPECT_TRUE(w.app->focus_editor_asked());

    EXPECT_EQ(labels(w.app->panel_menu("notices")),
        (std::vector<std::string> { "Open", "—", "Mute notices", "—", "Unpin from the tab bar" }));
    w.app->toggle_panel("notices");
    w.app->notices()->notifier().notify(notice("Hello"));
    // Brings the notices up to date by hand, since no frame runs before the menu is read. The menu
    // offers to clear notifications now that there is one.
    w.app->notices()->update(w.clock);
    w.app->chrome_action({ app::menu_action::Chrome::What::Mute, "notices" });
    EXPECT_EQ(labels(w.app->panel_menu("notices")),
        (std::vector<std::string> {
            "Hide", "—", "Unmute notices", "Clear notifications", "—", "Unpin from the tab bar" }));
    EXPECT_EQ(
        labels(w.app->panel_menu("outline")), (std::vector<std::string> { "Open", "—", "Unpin from the tab bar" }));
    w.app->chrome_action({ app::menu_action::Chrome::What::Unpin, "outline" });
    EXPECT_EQ(std::ranges::count(w.app->settings().pinned_panels, "outline"), 0);
}

TEST(TabList, PicksClosesAndGoesWithItsGroup)
{
    Window w;
    w.frame();
    for (char const* name : { "Welcome.md", "Journal/Ideas.md", "Garden/Beds.md" })
        w.open(w.notes / name);
    std::uint64_t const group = w.app->tabs().groups.focused().id;
    // Opens the list for the focused group and runs two frames, so that its rows are there before
    // a key is sent.
    auto open_list = [&] {
        w.app->modals_mut().tab_list = group;
        w.frame();
        w.frame();
    };
    // Enter picks the highlighted row: the active tab's at first, so up
    // first moves it to the one before.

    open_list();
    ASSERT_TRUE(w.app->chrome().tab_list);
    std::optional<std::uint64_t> const before = w.front();
    w.frame({ press(input::Key::ArrowUp) });
    w.frame({ press(input::Key::Enter) });
    EXPECT_FALSE(w.app->modals().tab_list);
    EXPECT_TRUE(w.app->focus_editor_asked());
    EXPECT_NE(w.front(), before);

    // Escape dismisses; a group that is gone takes its list along.
    open_list();
    w.frame({ press(input::Key::Escape) });
    EXPECT_TRUE(w.app->focus_editor_asked());
    // One more frame after Escape, and the list must be closed for good.
    w.frame();
    EXPECT_FALSE(w.app->modals().tab_list);
    // An id that no group here has, as if the group had been closed while its list was open.
    w.app->modals_mut().tab_list = group + 100;
    w.frame();
    EXPECT_FALSE(w.app->modals().tab_list);
    EXPECT_FALSE(w.app->chrome().tab_list);
}

TEST(TabList, RowsAreTheOpenTabsWithTheirFolders)
{
    EXPECT_EQ(app::folder_of("Journal/Ideas.md"), std::optional<std::string_view>("Journal"));
    // Cut at the last slash, so a nested folder keeps its whole path: "a/b/c.md" gives "a/b". A
    // path without a slash has no folder, not an empty one.
    EXPECT_EQ(app::folder_of("a/b/c.md"), std::optional<std::string_view>("a/b"));
    EXPECT_EQ(app::folder_of("Welcome.md"), std::nullopt);
    EXPECT_EQ(app::folder_of(std::nullopt), std::nullopt);

    Window w;
    w.frame();
    for (char const* name : { "Welcome.md", "Journal/Ideas.md", "Garden/Beds.md" })
        w.open(w.notes / name);
    groups::Group const& group = w.app->tabs().groups.focused();
    std::vector<std::uint64_t> ids = group.tabs;
    // An id that no tab has goes in at the second place, so a row made for it would also push the
    // two after it out of step with the table below.
    ids.insert(ids.begin() + 1, 999'999);
    std::vector<wendle_ui::tab_list::TabRow> rows;
    app::list_rows(w.app->tabs(), group, ids, rows);
    ASSERT_EQ(rows.size(), 3u) << "a tab that is gone has no row";
    struct Want {
        std::string_view title;
        std::optional<std::string_view> folder;
        bool active;
    };
    // Titles are the notes' own where they have one: "Welcome.md" is listed as "Start here". The
    // last note opened is the active one.
    Want const want[]
        = { { "Start here", std::nullopt, false }, { "Ideas", "Journal", false }, { "Beds", "Garden", true } };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].title, want[i].title) << i;
        EXPECT_EQ(rows[i].detail, want[i].folder) << i;
        EXPECT_EQ(rows[i].active, want[i].active) << i;
    }
}

TEST(TabList, ARowsCloseButtonKeepsTheList)
{
    Window w;
    // The close button is found through the accessibility tree, which has to be switched on before
    // the frames that are searched.
    gui::set_accessibility(w.headless.ctx(), true);
    w.frame();
    for (char const* name : { "Welcome.md", "Journal/Ideas.md", "Garden/Beds.md" })
        w.open(w.notes / name);
    w.app->modals_mut().tab_list = w.app->tabs().groups.focused().id;
    w.frame();
    w.frame();
    // The highlighted row (the active tab's) shows its close button: the
    // lowest "Close" on the screen, under the strip's.
    auto close_button = [&]() -> std::optional<gui::Pos2> {
        std::optional<gui::Pos2> lowest;
        for (auto const& n : w.headless.output().accessibility->nodes) {
            // The word may stand in the label or in the description, so both are looked at. A
            // larger y is further down the screen, so the greatest one wins.
            if (n.role == gui::accessibility::Role::Button && (n.label == "Close" || n.description == "Close")
                && (!lowest || n.bounds.center().y > lowest->y))
                lowest = n.bounds.center();
        }
        return lowest;
    };
    std::optional<gui::Pos2> const at = close_button();
    ASSERT_TRUE(at);
    ASSERT_GT(at->y, 80.0f) << "the list's own button, not the strip's";
    // The pointer rests on the button for two frames before the click, so the click meets a row
    // that already knows it is hovered.
    w.frame({ input::PointerMovedEvent { *at } });
    w.frame({ input::PointerMovedEvent { *at } });
    // Press and release come within one frame, and the click must still count.
    w.frame({ input::PointerButtonEvent { *at, input::PointerButton::Primary, true, {} },
        input::PointerButtonEvent { *at, input::PointerButton::Primary, false, {} } });
    w.frame();
    // One of the three tabs is closed and the other two stay, with the list still open in both the
    // modals and the chrome.
    EXPECT_EQ(w.app->tab_paths().size(), 2u);
    EXPECT_TRUE(w.app->modals().tab_list);
    EXPECT_TRUE(w.app->chrome().tab_list);
}

TEST(StatusBar, TheNoteInFrontItsCaretAndItsSaveState)
{
    Window w;
    w.frame();
    w.open(w.notes / "Journal/Ideas.md");
    app::Tab* tab = w.app->front_tab_mut();
    ASSERT_TRUE(tab && tab->editor);
    using wendle_core::document::Selection;
    // The second range runs backwards, from 12 to 9, and still counts as 3 characters. Together
    // that is 5 + 3 + 0 = 8, and the bare caret counts as a third cursor.
    tab->editor->document.set_selections({ Selection::range(0, 5), Selection::range(12, 9), Selection::caret(20) });
    w.frame();
    wendle_ui::statusbar::TabInfo const* info = w.app->status_facts();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, "Journal/Ideas.md");
    EXPECT_EQ(info->cursors, 3u);
    EXPECT_EQ(info->selected, 8u);
    EXPECT_FALSE(info->code);
    EXPECT_GT(info->words, 0u);
    EXPECT_EQ(wendle_ui::statusbar::words::save_state(*info).text, "Saved");

    w.app->front_tab_mut()->editor->document.insert("more ");
    // The facts are asked for again after the edit, with no frame in between, so they must be
    // worked out from the document as it stands.
    info = w.app->status_facts();
    EXPECT_EQ(wendle_ui::statusbar::words::save_state(*info).text, "Edited");
    EXPECT_EQ(
        wendle_ui::statusbar::words::save_state(*info).hint, "Unsaved changes; they save on their own in a moment");

    // Toasts last four seconds of frame time.
    w.app->flash("Copied", w.clock - 3.9);
    EXPECT_EQ(w.app->status_facts()->message, "Copied");
    // At exactly four seconds the toast is over, while at 3.9 it was still shown.
    w.app->flash("Copied", w.clock - 4.0);
    EXPECT_EQ(w.app->status_facts()->message, std::nullopt);

    // A note shown only to read says so even while edited.
    w.app->show_read_only(w.notes / "Welcome.md", "Release notes · 1.2.3");
    w.frame();
    info = w.app->status_facts();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->read_only);
    // The text given when the note was opened takes the place of its path in the bar.
    EXPECT_EQ(info->path, "Release notes · 1.2.3");
    EXPECT_EQ(wendle_ui::statusbar::words::save_state(*info).text, "Only to read");
}

// The bar counts as the editor does: every run of characters between
// white space is a word, markup and a lone dash included.
TEST(StatusBar, CountsWordsAsTheEditorDoes)
{
    Window w;
    w.frame();
    w.open(w.notes / "Welcome.md");
    app::Tab* tab = w.app->front_tab_mut();
    ASSERT_TRUE(tab && tab->editor);
    wendle_core::document::Document& doc = tab->editor->document;
    ASSERT_TRUE(doc.replace_range(0, doc.text().len_chars(), "a - b"));
    // The lone dash has white space on both sides, so it counts: "a", "-" and "b" make 3.
    EXPECT_EQ(w.app->status_facts()->words, 3u);
    ASSERT_TRUE(doc.replace_range(0, doc.text().len_chars(), "**bold** # and\n\n``x``"));
    // Four runs of characters: "**bold**", "#", "and" and the "x" with its backquotes. The blank
    // line between them adds nothing.
    EXPECT_EQ(w.app->status_facts()->words, 4u);
    doc.set_selections({ wendle_core::document::Selection::caret(doc.text().len_chars()) });
    doc.insert(" more");
    // The insertion starts with a space, so "more" is a word of its own, and the count kept by the
    // editor must have followed the edit.
    EXPECT_EQ(w.app->status_facts()->words, 5u);
    EXPECT_EQ(w.app->status_facts()->words, tab->editor->word_count());
}

// A note's card in the sidebar tells the number the bar tells once the note
// is open: its front matter, a heading's mark and a lone dash count in both.
TEST(StatusBar, CountsTheWordsTheNotesCardCounts)
{
    // The texts hold what two separate counters could treat differently: a dash written as UTF-8
    // bytes, front matter, list marks, and a last line without a newline.
    char const* const texts[] = {
        "# Garden\n\nBeds to dig \xe2\x80\x94 three of them !!\n",
        "---\ntags: [a, b]\ncreated: 2024-01-02\n---\n## Plan\n\n- one\n- two\n",
        "plain words only",
    };
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        Window w;
        // Written before the first frame, and in binary mode, so the bytes on disk are exactly
        // those of the text.
        std::ofstream(w.notes / "Counted.md", std::ios::binary) << text;
        w.frame();
        w.open(w.notes / "Counted.md");
        ASSERT_TRUE(w.app->front_tab() && w.app->front_tab()->editor);
        // Reads the same file from disk, apart from the application, so the two numbers come by
        // different roads.
        wendle_fs::disk::DiskFs const disk(w.notes);
        auto const facts = wendle_core::vault::file_info_in(disk, wendle_fs::VPath::parse("Counted.md").value());
        ASSERT_TRUE(facts && facts->words);
        EXPECT_EQ(*facts->words, w.app->status_facts()->words);
    }
}

// A drawing's tab has a bar of its own: where it is, what is in it, its zoom,
// and whether its last change is saved.
TEST(StatusBar, ADrawingTellsItsPlaceShapesAndZoom)
{
    Window w;
    // An empty file opens as a drawing without shapes, and opening it must not count as an edit,
    // as the save state below shows.
    std::ofstream(w.notes / "Sketch.excalidraw", std::ios::binary) << "";
    w.frame();
    w.open(w.notes / "Sketch.excalidraw");
    w.frame();
    wendle_ui::statusbar::TabInfo const* info = w.app->status_facts();
    ASSERT_NE(info, nullptr) << "the bar isn't empty";
    ASSERT_TRUE(info->drawing);
    EXPECT_FALSE(info->board);
    EXPECT_EQ(info->path, "Sketch.excalidraw");
    EXPECT_EQ(info->drawing->shapes, 0u);
    EXPECT_EQ(wendle_ui::statusbar::words::drawing(*info->drawing), "0 shapes");
    EXPECT_FALSE(info->edited);
    EXPECT_EQ(wendle_ui::statusbar::words::save_state(*info).text, "Saved");
}

TEST(StatusBar, AClickedItemRunsAsFromThePaletteAndBecomesRecent)
{
    Window w;
    gui::set_accessibility(w.headless.ctx(), true);
    w.frame();
    w.open(w.notes / "Welcome.md");
    wendle_ui::statusbar::StatusItem item = wendle_ui::statusbar::StatusItem::make("outline", "Outline here");
    item.command = "toggle_outline";
    // The item is put straight into the registry under a plugin's name, so no plugin has to run.
    // The next frame draws it.
    w.app->registries_mut().status.set("a.plugin", item);
    w.frame();
    std::optional<gui::Pos2> at;
    // The item is found by its label, which no other node should share; if several did, the last
    // one would be clicked.
    for (auto const& n : w.headless.output().accessibility->nodes)
        if (n.label == "Outline here")
            at = n.bounds.center();
    ASSERT_TRUE(at);
    w.frame({ input::PointerMovedEvent { *at } });
    w.frame({ input::PointerButtonEvent { *at, input::PointerButton::Primary, true, {} },
        input::PointerButtonEvent { *at, input::PointerButton::Primary, false, {} } });
    w.frame();
    EXPECT_EQ(w.app->shown_panel(), "outline");
    // The title bar's panel button and this item open the same panel, but the item runs its
    // command the way the palette does, so it is remembered as recent.
    EXPECT_EQ(w.app->chrome().recent_commands, (std::vector<std::string> { "toggle_outline" }));
}

TEST(StatusBar, TheBadgeHidesWhileTheNoticesPanelIsOpenAndABoardShowsItsFacts)
{
    Window w;
    w.frame();
    w.open(w.notes / "Welcome.md");
    for (std::string text : { "one", "two", "two" })
        w.app->notices()->notifier().notify(notice(text));
    w.frame();
    ASSERT_TRUE(w.app->status_facts()->notices);
    // "two" was sent twice, and the repeat counts here as it does on the title bar's badge.
    EXPECT_EQ(w.app->status_facts()->notices->count, 3u);
    w.app->toggle_panel("notices");
    EXPECT_FALSE(w.app->status_facts()->notices);
    w.app->toggle_panel("notices");
    // The panel is closed again, so it no longer hides the badge; it stays away because opening
    // the panel made the notices count as seen.
    EXPECT_FALSE(w.app->status_facts()->notices);

    std::ofstream(w.notes / "Plan.canvas")
        << R"({"nodes":[{"id":"a","type":"text","text":"A","x":0,"y":0,"width":100,"height":60},)"
        << R"({"id":"b","type":"text","text":"B","x":200,"y":0,"width":100,"height":60}],)"
        << R"("edges":[{"id":"e","fromNode":"a","toNode":"b"}]})";
    w.app->open_looking(w.notes / "Plan.canvas", true);
    w.frame();
    wendle_ui::statusbar::TabInfo const* info = w.app->status_facts();
    ASSERT_TRUE(info);
    // The facts now carry a part for the board; its numbers come from the file just written, two
    // nodes and one edge.
    ASSERT_TRUE(info->board);
    EXPECT_EQ(info->board->cards, 2u);
    EXPECT_EQ(info->board->arrows, 1u);
    EXPECT_EQ(info->path, "Plan.canvas");
}

} // namespace chrome_tests
