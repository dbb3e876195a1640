// The window's upkeep between reading input and drawing: closing saves
// first, a window on no screen comes back, the window's place is kept,
// focus looks at the disk and the look again, the vault's folder is watched,
// and the look follows light and dark.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "counting_fs.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/typing.hpp"
#include "wendle_app/watch.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/window.hpp"

namespace upkeep_tests {

using wendle_app::app::WendleApp;
using wendle_test::Files;
namespace fs = std::filesystem;
namespace command = gui::output::command;

// A headless window over a small vault, run one frame at a time.
struct Upkept : wendle_test::Opened {
    double clock = 10.0;
    wendle_perf::Instant instant = wendle_perf::Clock::now();

    explicit Upkept(Files const& files = { { "Note.md", "# Note\n\nfirst line\n" } })
        : Opened(files)
    {
        // Rescans are spaced by this clock; each test moves it on itself.
        wendle_app::app::Clocks clocks;
        clocks.now = [this] { return instant; };
        app->set_clocks(std::move(clocks));
        heard.clear();
    }

    void frame(std::function<void(gui::input::RawInput&)> const& input = {}, double step = 0.1)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        if (input)
            input(raw);
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    template<typename Command> int sent() const
    {
        int n = 0;
        for (auto const& c : headless.output().viewport_commands)
            n += std::holds_alternative<Command>(c);
        return n;
    }

    int count(std::string_view line) const { return static_cast<int>(std::ranges::count(heard, line)); }
};

void closing(gui::input::RawInput& raw)
{
    raw.viewport.close_requested = true;
}

// The note open over a storage whose writes can be refused, with unsaved
// text; none when the typing didn't take.
std::shared_ptr<wendle_test::Counting> typed_into(Upkept& w)
{
    auto storage = std::make_shared<wendle_test::Counting>(w.notes);
    w.app->open_vault(w.notes, storage);
    w.open("Note.md");
    w.frame();
    if (!w.tab("Note.md")->editor->document.replace_range(0, 0, "typed "))
        return nullptr;
    return storage;
}

TEST(CloseRequest, SavesFirstAndHoldsTheWindowForWhatFailed)
{
    Upkept w;
    auto const storage = typed_into(w);
    ASSERT_TRUE(storage);

    // A note that can't be written: the close is cancelled and the question names it.
    storage->refuse_writes(true);
    w.frame(closing);
    EXPECT_EQ(w.sent<command::CancelClose>(), 1);
    ASSERT_TRUE(w.app->pending());
    auto const* question = std::get_if<wendle_app::app::pending::QuitUnsaved>(&*w.app->pending());
    ASSERT_TRUE(question);
    ASSERT_EQ(question->problems.size(), 1u);
    EXPECT_NE(question->problems[0].find("Note"), std::string::npos) << question->problems[0];
    EXPECT_EQ(wendle_app::app::QUIT_UNSAVED_TITLE, "Couldn't save before quitting");

    // "Cancel" leaves the window open; "Quit anyway" quits.
    auto answer = [&](std::size_t n) {
        w.headless.run({}, [&](gui::Context& ctx) { w.app->resolve_pending(n, ctx, w.clock); });
    };
    answer(2);
    EXPECT_FALSE(w.app->quitting());
    EXPECT_EQ(w.sent<command::Close>(), 0);
    w.frame(closing);
    ASSERT_TRUE(w.app->pending());
    answer(1);
    EXPECT_TRUE(w.app->quitting());
    EXPECT_EQ(w.sent<command::Close>(), 1);

    // Once quitting, a close request saves nothing more.
    w.heard.clear();
    w.frame(closing);
    EXPECT_EQ(w.count("save_all"), 0);
    EXPECT_EQ(w.sent<command::CancelClose>(), 0);

    // With everything written the window closes.
    Upkept saved;
    saved.open("Note.md");
    saved.frame();
    ASSERT_TRUE(saved.tab("Note.md")->editor->document.replace_range(0, 0, "kept "));
    saved.frame(closing);
    EXPECT_EQ(saved.sent<command::CancelClose>(), 0);
    EXPECT_FALSE(saved.app->pending());
    EXPECT_TRUE(wendle_test::read_file(saved.notes / "Note.md").starts_with("kept # Note"));
}

// Ctrl+Q quits as the window's close button does: everything saved first,
// what couldn't be asked about, and only then the window closes.
TEST(CloseRequest, TheQuitKeyTakesTheSameRoad)
{
    auto key = [](gui::input::Key which, gui::input::Modifiers modifiers) {
        return [which, modifiers](gui::input::RawInput& raw) {
            raw.modifiers = modifiers;
            raw.events.push_back(gui::input::KeyEvent { which, true, false, modifiers });
            raw.events.push_back(gui::input::KeyEvent { which, false, false, modifiers });
        };
    };
    gui::input::Modifiers command;
    command.ctrl = command.command = true;
    gui::input::Modifiers shifted = command;
    shifted.shift = true;

    Upkept w;
    auto const storage = typed_into(w);
    ASSERT_TRUE(storage);

    // Other keys with Ctrl, and Q with Shift too, quit nothing.
    for (auto const& other :
        { key(gui::input::Key::J, command), key(gui::input::Key::Q, shifted), key(gui::input::Key::Q, {}) }) {
        w.frame(other);
        EXPECT_FALSE(w.app->quitting());
        EXPECT_FALSE(w.app->pending());
    }

    storage->refuse_writes(true);
    w.frame(key(gui::input::Key::Q, command));
    EXPECT_FALSE(w.app->quitting());
    EXPECT_EQ(w.sent<command::Close>(), 0);
    ASSERT_TRUE(w.app->pending());
    EXPECT_TRUE(std::holds_alternative<wendle_app::app::pending::QuitUnsaved>(*w.app->pending()));

    // "Cancel"; then, with the note writable again, the key quits.
    w.headless.run({}, [&](gui::Context& ctx) { w.app->resolve_pending(2, ctx, w.clock); });
    EXPECT_FALSE(w.app->pending());
    storage->refuse_writes(false);
    w.frame(key(gui::input::Key::Q, command));
    EXPECT_TRUE(w.app->quitting());
    EXPECT_EQ(w.sent<command::Close>(), 1);
    EXPECT_TRUE(wendle_test::read_file(w.notes / "Note.md").starts_with("typed # Note")) << "saved on the way";
}

TEST(CloseRequest, ASlowSaveIsLogged)
{
    for (int ms : { 200, 300 }) {
        Upkept w;
        w.app->stand_ins().saver = [&w, ms] {
            w.instant += std::chrono::milliseconds(ms);
            return std::vector<std::string> {};
        };
        w.frame(closing);
        EXPECT_EQ(w.count("Saving everything to quit took 300 ms"), ms == 300) << ms;
        EXPECT_EQ(w.sent<command::CancelClose>(), 0);
    }
}

TEST(KeepOnScreen, AWindowOnNoMonitorComesBackOnce)
{
    struct Case {
        char const* what;
        // Per frame: whether a monitor and an outer rectangle are reported.
        std::vector<std::pair<bool, bool>> frames;
        int moved_on; // the frame (from 1) that moves the window; 0 for none
    };
    auto repeat = [](std::pair<bool, bool> each, int n) { return std::vector<std::pair<bool, bool>>(n, each); };
    std::vector<Case> cases {
        { "on a monitor from the start", repeat({ true, true }, 10), 0 },
        { "no monitor: moved after three frames", repeat({ false, true }, 10), 4 },
        { "a monitor told on the second frame ends the checks", { { false, true }, { true, true } }, 0 },
    };
    cases[2].frames.resize(12, { false, true });
    // Without an outer rectangle nothing can move; after 120 frames nothing is looked at.
    cases.push_back({ "120 frames without a place, then no more checks", repeat({ false, false }, 120), 0 });
    cases.back().frames.resize(130, { false, true });
    for (Case const& c : cases) {
        Upkept w;
        int moved_on = 0;
        int moves = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            auto const [monitor, outer] = c.frames[i];
            w.frame([&](gui::input::RawInput& raw) {
                if (monitor)
                    raw.viewport.monitor_size = gui::Vec2 { 1920, 1080 };
                if (outer)
                    raw.viewport.outer_rect = gui::Rect::from_min_size({ 4000, 3000 }, { 1280, 830 });
            });
            for (auto const& sent : w.headless.output().viewport_commands) {
                if (auto const* to = std::get_if<command::OuterPosition>(&sent)) {
                    EXPECT_EQ(to->position, (gui::Pos2 { 80, 80 })) << c.what;
                    ++moves;
                    moved_on = static_cast<int>(i) + 1;
                }
            }
        }
        EXPECT_EQ(moved_on, c.moved_on) << c.what;
        EXPECT_EQ(moves, c.moved_on ? 1 : 0) << c.what;
        EXPECT_EQ(w.count("The window was on no screen; brought back onto one"), moves) << c.what;
    }
}

TEST(TrackPlace, KeepsTheOrdinaryFrameWhileZoomedAndLogsRealResizes)
{
    Upkept w;
    w.app->settings_mut().developer = true;
    auto placed = [&](gui::Vec2 size, gui::Pos2 at, bool full) {
        w.frame([&](gui::input::RawInput& raw) {
            raw.viewport.inner_rect = gui::Rect::from_min_size({}, size);
            raw.viewport.outer_rect = gui::Rect::from_min_size(at, size + gui::Vec2 { 8, 34 });
            raw.viewport.fullscreen = full;
        });
    };
    auto sized = [&](std::string_view line) { return w.count(line); };
    placed({ 1000, 700 }, { 50, 60 }, false);
    ASSERT_TRUE(w.app->window_place());
    EXPECT_EQ(*w.app->window_place(), (wendle_ui::config::WindowPlace { 1000, 700, { { 50, 60 } }, false }));
    EXPECT_EQ(sized("The window is 1000 by 700, the first after the size before"), 1);

    // Full screen: only the flag changes; leaving it resumes tracking.
    placed({ 1920, 1080 }, { 0, 0 }, true);
    EXPECT_EQ(*w.app->window_place(), (wendle_ui::config::WindowPlace { 1000, 700, { { 50, 60 } }, true }));
    placed({ 1000.3f, 700 }, { 70, 60 }, false);
    EXPECT_EQ(*w.app->window_place(), (wendle_ui::config::WindowPlace { 1000.3f, 700, { { 70, 60 } }, false }));
    // The zoomed state kept by the title bar counts as well.
    wendle_ui::window::set_zoomed(w.headless.ctx(), true);
    placed({ 1500, 900 }, { 0, 0 }, false);
    EXPECT_TRUE(w.app->window_place()->maximized);
    EXPECT_EQ(w.app->window_place()->width, 1000.3f);
    wendle_ui::window::set_zoomed(w.headless.ctx(), false);

    // The full-screen size was logged as a change, 100 ms on; a fraction of
    // a point logs nothing.
    EXPECT_EQ(sized("The window is 1920 by 1080, 100 ms after the size before"), 1);
    w.heard.clear();
    placed({ 1500.4f, 900 }, { 0, 0 }, false);
    placed({ 1500, 900.2f }, { 0, 0 }, false);
    EXPECT_TRUE(w.take("The window is").empty());
}

TEST(FocusChanges, KeysOfTheFrameThatLosesTheFocusAreSaved)
{
    // Typing and then switching windows at once: on a busy machine the last
    // keys and the focus leaving come in one frame, and the keys must be in
    // the file the switch writes, not wait for the autosave.
    Upkept w;
    w.open("Note.md");
    w.frame();
    w.frame([](gui::input::RawInput& raw) { raw.events.push_back(gui::input::TextEvent { "typed " }); });
    ASSERT_NE(w.app->front_text()->find("typed "), std::string::npos) << "the editor takes the keys";
    w.frame([](gui::input::RawInput& raw) {
        raw.events.push_back(gui::input::TextEvent { "then left" });
        raw.focused = false;
    });
    EXPECT_NE(w.app->front_text()->find("typed then left"), std::string::npos);
    EXPECT_NE(wendle_test::read_file(w.notes / "Note.md").find("typed then left"), std::string::npos);
}

TEST(FocusChanges, GainedLooksAgainAndLostSaves)
{
    Upkept w;
    w.open("Note.md");
    w.frame();
    auto focus = [&](bool focused) { w.frame([&](gui::input::RawInput& raw) { raw.focused = focused; }); };

    // Lost: everything is saved.
    ASSERT_TRUE(w.tab("Note.md")->editor->document.replace_range(0, 0, "away "));
    w.heard.clear();
    focus(false);
    EXPECT_EQ(w.count("save_all"), 1);
    EXPECT_TRUE(wendle_test::read_file(w.notes / "Note.md").starts_with("away "));
    focus(false);
    EXPECT_EQ(w.count("save_all"), 1) << "only when it changes";

    // Gained: the note's file is read again at once, a rescan starts, and a
    // built-in look with the built-in pack is left alone.
    wendle_test::write_file(w.notes / "Note.md", "away # Note\n\nfirst line\nfrom a shell\n");
    w.instant += std::chrono::seconds(5);
    w.heard.clear();
    focus(true);
    EXPECT_NE(w.app->front_text()->find("from a shell"), std::string::npos);
    EXPECT_EQ(w.count("background rescan"), 1);
    EXPECT_EQ(w.count("apply_look"), 0);
    EXPECT_EQ(w.count("refresh_look_lists"), 0) << "the settings screen is closed";

    // A look of the user's own is read again, as its files may have changed;
    // unsaved colours keep all but the icons; a preview keeps everything.
    wendle_test::write_file(w.home.config() / "themes" / "mine.toml",
        wendle_ui::theme::theme_text(wendle_ui::theme::Theme::dark(), "Mine"));
    fs::create_directories(w.home.config() / "icons" / "own");
    struct Case {
        char const* what;
        std::string theme;
        std::string pack;
        std::function<void(wendle_app::app::Theming&)> set;
        int applied;
        int reloaded;
    };
    auto nothing = [](wendle_app::app::Theming&) {};
    std::vector<Case> const cases {
        { "a theme of the user's own", "mine", "builtin", nothing, 1, 0 },
        { "a pack of the user's own", "dark", "own", nothing, 1, 0 },
        { "unsaved colours: the icons only", "mine", "builtin",
            [](wendle_app::app::Theming& t) { t.colors_edited = true; }, 0, 1 },
        { "a preview holds the look", "mine", "builtin",
            [](wendle_app::app::Theming& t) { t.look_before.theme = wendle_ui::theme::Theme::light(); }, 0, 0 },
    };
    for (Case const& c : cases) {
        w.app->settings_mut().mode = wendle_ui::settings::Mode::Dark;
        w.app->settings_mut().dark_theme = c.theme;
        w.app->settings_mut().icon_pack = c.pack;
        focus(false);
        ASSERT_EQ(w.app->theming().theme_name, c.theme) << c.what;
        ASSERT_EQ(w.app->theming().pack_name, c.pack) << c.what;
        c.set(w.app->theming_mut());
        w.heard.clear();
        focus(true);
        EXPECT_EQ(w.count("apply_look"), c.applied) << c.what;
        EXPECT_EQ(w.count("reload_icons"), c.reloaded) << c.what;
        w.app->theming_mut().look_before = {};
        w.app->theming_mut().colors_edited = false;
    }

    // With the settings screen open, its lists and the plugins are read again.
    focus(false);
    w.app->modals_mut().settings = true;
    w.heard.clear();
    focus(true);
    EXPECT_EQ(w.count("refresh_look_lists"), 1);
    EXPECT_EQ(w.count("load_plugins"), 1);
}

TEST(WatchTheFolder, EachRootGetsItsWatchAndChangesRescan)
{
    Upkept w({ { "Note.md", "x" }, { "../Other/Else.md", "y" } });
    w.frame();
    ASSERT_TRUE(w.app->noticing().watch);
    EXPECT_EQ(w.app->noticing().watch->watched().folder, w.notes);
    wendle_app::watch::Watch const* first = w.app->noticing().watch.get();
    w.frame();
    EXPECT_EQ(w.app->noticing().watch.get(), first) << "kept while the root stays";

    // A change from outside starts a rescan of a shared folder.
    w.instant += std::chrono::seconds(5);
    w.heard.clear();
    wendle_test::write_file(w.notes / "New.md", "from outside");
    (void)wendle_test::eventually([&] { return w.count("background rescan") != 0; }, [&] { w.frame(); });
    EXPECT_EQ(w.count("background rescan"), 1);

    // Another vault: a watch of its own.
    fs::path const other = w.home.path() / "Other";
    w.app->open_vault(other, std::make_shared<wendle_fs::disk::DiskFs>(other));
    w.frame();
    ASSERT_TRUE(w.app->noticing().watch);
    EXPECT_EQ(w.app->noticing().watch->watched().folder, other);

    // A folder that can't be watched is told once for its root.
    auto unwatchable = std::make_shared<wendle_test::Counting>(other);
    unwatchable->watch_instead(wendle_fs::Watched { w.home.path() / "Gone", std::nullopt, true });
    w.app->open_vault(other, unwatchable);
    w.heard.clear();
    for (int i = 0; i < 5; ++i)
        w.frame();
    EXPECT_FALSE(w.app->noticing().watch);
    EXPECT_EQ(w.count("This vault can't be watched; it will be looked at when the window is focused"), 1);
}

TEST(WatchTheFolder, AnEncryptedVaultFileIsLookedAtOnTheNextFrame)
{
    wendle_test::Home home;
    fs::path const file = home.path() / "Sealed.wvault";
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto ours = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(ours);
    gui::headless::Headless headless { { 800, 600 } };
    WendleApp app { wendle_app::Launch {} };
    std::vector<std::string> notices;
    app.set_trace([&](std::string_view what) {
        if (what.starts_with("notice "))
            notices.emplace_back(what);
    });
    app.open_vault(file, *ours);
    auto frame = [&] {
        gui::input::RawInput raw;
        raw.time = 100.0; // the periodic check never comes due
        headless.run(std::move(raw), [&](gui::Context& ctx) { app.update(ctx); });
    };
    frame();
    frame();
    ASSERT_TRUE(app.noticing().watch);
    EXPECT_TRUE(notices.empty());
    {
        auto theirs = wendle_fs::wvault::VaultFs::unlock(file, "pass");
        ASSERT_TRUE(theirs);
        ASSERT_TRUE((*theirs)->write(*wendle_fs::VPath::parse("n.md"), "theirs"));
        ASSERT_TRUE((*theirs)->commit());
    }
    (void)wendle_test::eventually([&] { return !notices.empty(); }, [&] { frame(); });
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("notice This vault has moved on")) << notices[0];
}

TEST(KeepLookCurrent, FollowsTheModeAndTheSystem)
{
    using wendle_ui::settings::Mode;
    Upkept w;
    auto system = [&](gui::style::Theme shown) {
        w.frame([&](gui::input::RawInput& raw) { raw.viewport.system_theme = shown; });
    };
    w.app->settings_mut().mode = Mode::System;
    system(gui::style::Theme::Light);
    EXPECT_EQ(w.app->theming().theme_name, "light");
    EXPECT_FALSE(w.app->theme().is_dark);
    system(gui::style::Theme::Dark);
    EXPECT_EQ(w.app->theming().theme_name, "dark") << "within the frame that saw the change";
    EXPECT_TRUE(w.app->theme().is_dark);

    // Pinned to light, the system's side changes nothing.
    w.app->settings_mut().mode = Mode::Light;
    system(gui::style::Theme::Dark);
    EXPECT_EQ(w.app->theming().theme_name, "light");
    w.heard.clear();
    system(gui::style::Theme::Light);
    system(gui::style::Theme::Dark);
    EXPECT_EQ(w.count("apply_look"), 0);

    // Unsaved colours are dropped, saying so, when another look is wanted.
    w.app->theming_mut().colors_edited = true;
    w.app->settings_mut().mode = Mode::Dark;
    w.frame();
    EXPECT_EQ(w.app->theming().theme_name, "dark");
    ASSERT_TRUE(w.app->toast());
    EXPECT_EQ(w.app->toast()->first, "Discarded the unsaved theme colors");
    EXPECT_FALSE(w.app->theming().colors_edited);

    // Another pack only reloads the icons; a preview holds everything.
    w.heard.clear();
    w.app->theming_mut().pack_name = "other";
    w.frame();
    EXPECT_EQ(w.count("reload_icons"), 1);
    EXPECT_EQ(w.count("apply_look"), 0);
    EXPECT_EQ(w.app->theming().pack_name, "builtin");
    w.app->theming_mut().look_before.pack = wendle_ui::icons::IconPack::builtin();
    w.app->settings_mut().mode = Mode::Light;
    w.heard.clear();
    w.frame();
    EXPECT_EQ(w.app->theming().theme_name, "dark");
    EXPECT_EQ(w.count("apply_look"), 0);
}

TEST(ScreenReader, TheTreeIsBuiltWhileAReaderReadsWithTheSettingOnAndOnlyThen)
{
    struct Frame {
        bool reading;
        bool setting;
        std::optional<bool> wanted;
    };
    struct Case {
        char const* what;
        std::vector<Frame> frames;
    };
    std::vector<Case> const cases {
        { "the setting on with nobody reading never builds the tree",
            { { false, true, std::nullopt }, { false, false, std::nullopt }, { false, true, std::nullopt } } },
        { "a reader with the setting on has it built once, and taken down as it leaves",
            { { true, true, true }, { true, true, std::nullopt }, { false, true, false },
                { false, true, std::nullopt } } },
        { "a reader with the setting off is told nothing until the setting turns on",
            { { true, false, std::nullopt }, { true, false, std::nullopt }, { true, true, true },
                { true, false, false } } },
    };
    for (Case const& c : cases) {
        wendle_app::app::Typing typing;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            Frame const& f = c.frames[i];
            EXPECT_EQ(typing.accessibility(f.reading, f.setting), f.wanted) << c.what << ", frame " << i + 1;
        }
        EXPECT_EQ(typing.screen_reader_seen, std::ranges::any_of(c.frames, [](Frame const& f) { return f.reading; }))
            << c.what;
    }
}

} // namespace upkeep_tests
