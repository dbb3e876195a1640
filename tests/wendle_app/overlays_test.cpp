// What floats over the window: the order the overlays are drawn in, what a
// waiting question keeps out, the welcome tour and the version compare.

#include <gtest/gtest.h>

#include "counting_fs.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/wizard.hpp"
#include "wrapped_fs.hpp"

namespace overlays_tests {

namespace fs = std::filesystem;
namespace app = wendle_app::app;
using wendle_test::Files;
using wendle_test::painted;
using wendle_test::Screen;

// A press without modifiers. The tests send no release after it.
gui::input::Event key(gui::Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

// Reads what the frame timings recorded, so they have to be on. With no frame recorded the list is
// empty, and a check that a name is absent would pass for nothing; the test therefore looks for
// names that must be there as well.
std::vector<std::string_view> parts_of_last_frame()
{
    std::vector<std::string_view> names;
    if (wendle_perf::record().last)
        for (wendle_perf::Part const& part : wendle_perf::record().last->parts)
            names.push_back(part.name.text());
    return names;
}

bool has(std::vector<std::string_view> const& names, std::string_view name)
{
    return std::ranges::find(names, name) != names.end();
}

TEST(Overlays, TwelveStepsInTheirOrderAndAQuestionKeepsPluginDialogsOut)
{
    // The bytes of p.png are no picture, but that is enough here: the lightbox opens for the file
    // whether or not it can be shown.
    Screen w(Files { { "Ideas.md", "# Ideas\n" }, { "p.png", "not really a picture" } });
    w.app->open_looking(w.notes / "Ideas.md", true);
    w.frame();
    std::vector<int> drawn;
    // One frame may run through the interface in several passes. Only the first is noted, or the
    // steps would be listed twice.
    w.app->stand_ins().overlay_hook = [&](int step) {
        if (w.headless.ctx().current_pass_index() == 0)
            drawn.push_back(step);
    };
    // Everything that can float is opened at once, so that a single frame shows the whole order.
    // Most of it is set straight in the modals, without the clicks that would lead there.
    auto open_everything = [&] {
        app::Modals& m = w.app->modals_mut();
        m.history_compare = app::HistoryCompare { w.notes / "Ideas.md", "none", 1 };
        m.board_export = app::BoardExport {};
        m.new_vault = app::NewVaultDialog {};
        m.rewrite = app::Rewrite {};
        m.tab_list = w.app->tabs().groups.focused().id;
        m.panel_picker = true;
        w.app->open_menu(w.app->editor_menu(std::nullopt), { 400, 300 }, w.clock);
        w.app->open_welcome(w.clock);
        w.app->open_file(w.notes / "p.png");
        // Put in the queue by hand, as no plugin runs here that could ask.
        m.plugin_dialogs.push_back({ .plugin = "fake", .id = 1, .title = "A plugin asks", .buttons = { "OK" } });
        w.app->set_pending(app::pending::Trash { w.notes / "Ideas.md" });
    };
    // The timings must be on before the frame whose parts are read below.
    w.app->settings_mut().developer = true;
    w.app->toggle_frame_timings();
    open_everything();
    w.frame();
    // Step 11, the plugin dialogs, is missing: it is left out while a question waits. It turns up
    // below, once the question has been answered.
    EXPECT_EQ(drawn, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 }));
    std::vector<std::string_view> const parts = parts_of_last_frame();
    for (std::string_view name : { "show_overlays", "show_history_compare", "show_board_export" })
        EXPECT_TRUE(has(parts, name)) << name;
    EXPECT_FALSE(has(parts, "plugin dialogs")) << "a question waited";

    // Answered (Escape: the harmless "Cancel") in this frame: still none.
    // The overlays under the question, which would take the key, are shut.
    std::deque<app::PluginDialog> queued = std::move(w.app->modals_mut().plugin_dialogs);
    // Empties all the overlays in one go. That would take the plugin dialogs along, so they were
    // moved out before and are put back after.
    w.app->modals_mut() = {};
    w.app->modals_mut().plugin_dialogs = std::move(queued);
    // The reset cleared this flag too, while the question itself, which pending() gives, is kept
    // outside the modals and still waits.
    w.app->modals_mut().pending = true;
    w.frame({}, 0.3);
    w.frame({ key(gui::Key::Escape) });
    EXPECT_FALSE(w.app->pending());
    EXPECT_TRUE(w.app->lightbox()) << "the question above the lightbox took the Escape";
    EXPECT_FALSE(has(parts_of_last_frame(), "plugin dialogs")) << "not in the frame the question was answered";
    // Emptied so that the search for step 11 sees the next frame alone.
    drawn.clear();
    w.frame();
    EXPECT_EQ(w.app->modals().plugin_dialogs.size(), 1u) << "drawn, not answered";
    EXPECT_TRUE(std::ranges::find(drawn, 11) != drawn.end());
    EXPECT_TRUE(has(parts_of_last_frame(), "plugin dialogs"));

    // Uncovered, the lightbox takes its Escape.
    w.app->modals_mut().plugin_dialogs.clear();
    // The same key as before, now with nothing above the lightbox to take it.
    w.frame({ key(gui::Key::Escape) });
    EXPECT_FALSE(w.app->lightbox());
}

// A picture the cache can't show says why in the lightbox, in the middle of
// the window, instead of leaving an empty dark screen.
TEST(Overlays, TheLightboxSaysWhyAPictureIsNotShown)
{
    Screen w(Files { { "Ideas.md", "# Ideas\n" }, { "p.png", "not really a picture" } });
    w.app->open_file(w.notes / "p.png");
    ASSERT_TRUE(w.app->lightbox());
    std::vector<gui::shape::TextShape> said;
    // Each try draws a new frame, because the answer of the worker can only show in a frame drawn
    // after it came.
    ASSERT_TRUE(wendle_test::eventually([&] {
        said = wendle_test::texts(w.frame(), "Unsupported image format");
        return !said.empty();
    })) << "the file is read on a worker; its answer comes in a later frame";
    ASSERT_EQ(said.size(), 1u);
    // Where its row is painted: a centred block's own box is the whole wrap width.
    gui::Rect const place = said.front().galley->rows.at(0).rect.translate({ said.front().pos.x, said.front().pos.y });
    // 640 and 400 are the middle of the window the test draws, which is therefore 1280 by 800. One
    // pixel of slack allows for rounding.
    EXPECT_NEAR(place.center().x, 640.0f, 1.0f);
    EXPECT_NEAR(place.center().y, 400.0f, 1.0f);
}

TEST(Overlays, AMenuActionThatAsksIsAnsweredByTheQuestionDrawnTheSameFrame)
{
    Screen w(Files { { "N.md", "# N\n" } });
    // Real files behind a wrapper that can be told to fail. The vault is opened through it before
    // the note is, so the tab saves through it too.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(w.notes));
    w.app->open_vault(w.notes, storage);
    w.app->open_looking(w.notes / "N.md", true);
    w.frame();
    app::Tab* tab = w.tab("N.md");
    ASSERT_TRUE(tab && tab->editor);
    // Without unsaved text, closing the tab would have nothing to save and so nothing to ask.
    ASSERT_TRUE(tab->editor->document.replace_range(0, 0, "typed "));
    // From here on a save fails. Closing the tab tries one first, and the failure is what raises
    // the question.
    storage->fill_up();
    std::vector<app::MenuEntry> entries(1);
    entries[0].kind = wendle_ui::menu::Kind::Item;
    entries[0].label = "Close it";
    entries[0].action = app::menu_action::CloseTab { tab->id };
    w.app->open_menu(std::move(entries), { 500, 300 }, w.clock);
    auto const labels = wendle_test::texts(w.frame({}, 0.5), "Close it");
    ASSERT_FALSE(labels.empty());
    // A text's position is its top left corner, so the click goes a few pixels into the label. The
    // frame returned is the one in which the entry was picked.
    gui::FullOutput const& picked = w.click(labels.front().pos + gui::Vec2 { 4.0f, 6.0f });
    EXPECT_FALSE(w.app->modals().menu) << "closed before its action ran";
    ASSERT_TRUE(w.app->pending());
    EXPECT_TRUE(std::holds_alternative<app::pending::CloseUnsaved>(*w.app->pending()));
    // This holds only if the menu's action runs before the questions are drawn. In the other order
    // the question would come a frame late.
    EXPECT_TRUE(painted(picked, "Couldn't save this note")) << "drawn in the frame the entry was picked";
}

TEST(Overlays, PinningAPinnedPanelLeavesOneEntryAtTheEnd)
{
    Screen w(Files { { "N.md", "# N\n" } });
    w.app->settings_mut().pinned_panels = { "outline", "links", "history" };
    w.app->open_looking(w.notes / "N.md", true);
    w.app->toggle_panel("links");
    w.frame();
    auto const switcher = w.control("side-panel-switch");
    ASSERT_TRUE(switcher);
    w.click(switcher->center());
    ASSERT_TRUE(w.app->modals().panel_picker);
    std::optional<gui::Pos2> row;
    // The row is found by its exact words. If several texts match, the one painted last wins.
    for (auto const& shape : w.frame().shapes)
        if (auto const* t = std::get_if<gui::shape::TextShape>(&shape.shape.value);
            t && t->galley->job.text == "Outline")
            row = t->galley->rect.translate(t->pos).center();
    ASSERT_TRUE(row);
    // The pin is found by its place: 6 + 268 - 16 puts it 258 to the right of the picker's left
    // edge, and its height is the middle of the Outline row. A change of the picker's layout has
    // to be followed here.
    float const pin_x
        = wendle_ui::side_panel::picker_left(switcher->min.x, w.headless.ctx().screen_rect()) + 6.0f + 268.0f - 16.0f;
    // Unpinned, then pinned again: once, and last.
    w.click({ pin_x, row->y });
    EXPECT_EQ(w.app->settings().pinned_panels, (std::vector<std::string> { "links", "history" }));
    // The same spot again: unpinning a panel must leave its row where it was in the picker.
    w.click({ pin_x, row->y });
    // "outline" was first before and is last now, so pinning adds at the end and doesn't remember
    // the old place.
    EXPECT_EQ(w.app->settings().pinned_panels, (std::vector<std::string> { "links", "history", "outline" }));
    // Loaded anew from the file, so this compares what was written with what the app holds.
    EXPECT_EQ(wendle_ui::settings::Settings::load().pinned_panels, w.app->settings().pinned_panels) << "saved";
}

// --- The welcome tour.

struct NewUser : Screen {
    // An app that hasn't seen the tour yet. Both settings are made before any frame is drawn,
    // since it is a frame that opens the tour. With keeps false the app runs without keeping
    // files.
    explicit NewUser(bool keeps = true)
        : Screen(Files { { "N.md", "# N\n" } })
    {
        app->settings_mut().welcome_seen = false;
        app->set_keeps_files(keeps);
    }
    // Only to be called while the tour is open, as nothing checks that it is.
    std::size_t page() const { return app->modals().welcome_tour->wizard.page; }
};

TEST(WelcomeTour, OpensByItselfAndPlaysItsSlidesAtTheirLengths)
{
    NewUser w;
    w.frame();
    ASSERT_TRUE(w.app->modals().welcome_tour) << "opened by itself";
    EXPECT_TRUE(painted(w.frame(), "Skip tour"));
    // Each page's length reaches the wizard: the next comes just after it,
    // from the hello through the six slides.
    for (std::size_t page = 0; page < wendle_ui::welcome::DWELL.size(); ++page) {
        SCOPED_TRACE(page);
        double const length = wendle_ui::welcome::DWELL[page];
        // Set 0.03 s short of the page's length. The first frame of 0.02 s ends 0.01 s before it
        // and the page stays; the second ends 0.01 s after it and the next page comes.
        w.app->modals_mut().welcome_tour->wizard.elapsed = length - 0.03;
        w.frame({}, 0.02);
        EXPECT_EQ(w.page(), page);
        w.frame({}, 0.02);
        EXPECT_EQ(w.page(), page + 1);
    }
    // A minute on the last page, which has no length of its own, as dwell(6) says, and so nothing
    // that could end it.
    w.app->modals_mut().welcome_tour->wizard.elapsed = 60.0;
    w.frame({}, 0.02);
    EXPECT_EQ(w.page(), 6u) << "the last stays";
    EXPECT_TRUE(painted(w.frame(), "Start writing"));
    EXPECT_EQ(wendle_ui::welcome::Welcome::dwell(6), std::nullopt);
}

TEST(WelcomeTour, ComesToRestWhenPausedOrWithMotionOff)
{
    // Frames follow the window's own schedule, as its loop would draw them
    // with no input: each after the delay the one before asked for (a
    // sixtieth of a second at the least, as the screen shows them), none
    // once it asks for none. A window left on a paused tour, or on any page
    // with motion off, must stop drawing.
    for (bool const paused : { true, false }) {
        SCOPED_TRACE(paused ? "paused" : "motion off");
        NewUser w;
        w.frame();
        // This setting is shared by the whole process and not held by the window, so it has to be
        // put back below.
        if (!paused)
            wendle_ui::anim::SETTING.store(0);
        std::size_t const last = wendle_ui::welcome::SLIDES.size();
        // Paused is tried on the page before the last, which would move on by itself if the pause
        // didn't hold it. Motion off is tried on the last page.
        w.app->modals_mut().welcome_tour->wizard.page = paused ? last - 1 : last;
        w.app->modals_mut().welcome_tour->wizard.paused = paused;
        w.frame({}, 0.0);
        int frames = 0;
        // The bound turns a window that never comes to rest into a failure and not a hang. A delay
        // of 0 is raised to a sixtieth of a second, so 2000 frames cover at least 33 s.
        for (; frames < 2000 && w.headless.output().repaint_delay != gui::output::NO_REPAINT; ++frames)
            w.frame({}, std::max(w.headless.output().repaint_delay, 1.0 / 60.0));
        // Put back before the checks, because a failing ASSERT leaves the test at once and later
        // tests would then run without motion.
        wendle_ui::anim::SETTING.store(1);
        EXPECT_EQ(w.headless.output().repaint_delay, gui::output::NO_REPAINT)
            << "still drawing after " << frames << " frames";
        ASSERT_TRUE(w.app->modals().welcome_tour) << "it stays until it is ended";
        EXPECT_EQ(w.page(), paused ? last - 1 : last);
    }
}

TEST(WelcomeTour, EndingItMarksItSeenAndSavesOnlyWhereFilesAreKept)
{
    for (bool const keeps : { true, false }) {
        SCOPED_TRACE(keeps);
        NewUser w(keeps);
        w.frame();
        ASSERT_TRUE(w.app->modals().welcome_tour);
        ASSERT_TRUE(w.click(wendle_ui::wizard::button_id("welcome", "skip")));
        EXPECT_FALSE(w.app->modals().welcome_tour);
        EXPECT_TRUE(w.app->settings().welcome_seen);
        EXPECT_TRUE(w.app->focus_editor_asked());
        // One more frame gives the tour the chance to open by itself again, as it did in the
        // first.
        w.frame();
        EXPECT_FALSE(w.app->modals().welcome_tour) << "not again";
        // Where no files are kept there may be no settings file at all, so loading is asked only
        // if there is one. The mark must be in the file exactly when files are kept.
        bool const file = fs::exists(w.home.config() / "settings");
        EXPECT_EQ(file && wendle_ui::settings::Settings::load().welcome_seen, keeps);
    }

    // Finishing from the last slide ends it too; the palette's command opens it again.
    NewUser w;
    w.frame();
    // Straight to the last page, since that is where the "done" button is.
    w.app->modals_mut().welcome_tour->wizard.page = 6;
    w.frame();
    ASSERT_TRUE(w.click(wendle_ui::wizard::button_id("welcome", "done")));
    EXPECT_FALSE(w.app->modals().welcome_tour);
    // Opened on request the tour comes although it is marked as seen; the mark only keeps it from
    // opening by itself.
    w.app->open_welcome(w.clock);
    w.frame();
    EXPECT_TRUE(w.app->modals().welcome_tour);
}

TEST(WelcomeTour, ByTheKeyboardAlone)
{
    auto press = [](gui::Key key) {
        return std::vector<gui::input::Event> { gui::input::KeyEvent { key, true, false, {} } };
    };
    NewUser w;
    w.frame();
    // Six presses lead from page 0 to page 6, one page a press.
    for (std::size_t page = 1; page <= 6; ++page) {
        w.frame(press(gui::Key::ArrowRight));
        ASSERT_TRUE(w.app->modals().welcome_tour);
        EXPECT_EQ(w.page(), page);
    }
    w.frame(press(gui::Key::Enter));
    EXPECT_FALSE(w.app->modals().welcome_tour) << "Enter starts writing on the last page";
    EXPECT_TRUE(w.app->settings().welcome_seen);

    // A second app, because the first has its tour marked as seen and wouldn't open it again.
    NewUser fresh;
    fresh.frame();
    fresh.frame(press(gui::Key::Escape));
    EXPECT_FALSE(fresh.app->modals().welcome_tour) << "Escape closes it";
    EXPECT_TRUE(fresh.app->settings().welcome_seen);
}

// Escape closes the topmost layer first, a dialog before the screen under
// it, one layer a press.
TEST(Overlays, EscapeClosesTheTopmostLayerFirst)
{
    using Open = std::function<bool(app::WendleApp const&)>;
    Open const settings = [](app::WendleApp const& a) { return a.modals().settings; };
    Open const palette = [](app::WendleApp const& a) { return a.modals().palette; };
    Open const question = [](app::WendleApp const& a) { return a.pending().has_value(); };
    Open const menu = [](app::WendleApp const& a) { return a.modals().menu.has_value(); };
    // A question whose yes would move N.md to the trash, so the file still being there at the end
    // shows that no Escape was taken for a yes.
    auto ask = [](Screen& w) { w.app->sidebar_action(wendle_ui::sidebar::action::Trash { w.notes / "N.md" }); };
    auto open_menu = [](Screen& w) {
        std::vector<app::MenuEntry> entries(1);
        entries[0].kind = wendle_ui::menu::Kind::Item;
        entries[0].label = "Nothing";
        // The entry carries an action only to be complete. Escape must close the menu without
        // running it.
        entries[0].action = app::menu_action::CloseTab { 0 };
        w.app->open_menu(std::move(entries), { 500, 300 }, w.clock);
    };
    // The two lists run side by side: entry i of layers tells whether what entry i of opened
    // brought up is still there.
    struct Case {
        char const* name;
        std::vector<std::function<void(Screen&)>> opened; // bottom first
        std::vector<Open> layers; // bottom first
    };
    Case const cases[] = {
        { "a question over the settings", { [](Screen& w) { w.app->open_settings(); }, ask }, { settings, question } },
        { "a question over the palette", { [](Screen& w) { w.app->open_palette(""); }, ask }, { palette, question } },
        { "a menu over a question", { ask, open_menu }, { question, menu } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen w(Files { { "N.md", "# N\n" } });
        w.open("N.md");
        w.frame();
        // Each layer settles before the next is opened, so the later one really lies on top.
        for (auto const& open : c.opened) {
            open(w);
            w.settled();
        }
        // All must be open at the start, or a layer that never opened would pass as closed.
        for (Open const& layer : c.layers)
            ASSERT_TRUE(layer(*w.app));
        // Counts down without passing below zero: two layers give top = 1, then 0, and the
        // comparison ends the loop before the unsigned value is used again.
        for (std::size_t top = c.layers.size(); top-- > 0;) {
            w.frame({ key(gui::Key::Escape) });
            w.settled();
            EXPECT_FALSE(c.layers[top](*w.app)) << "Escape closed layer " << top;
            for (std::size_t under = 0; under < top; ++under)
                EXPECT_TRUE(c.layers[under](*w.app)) << "and left layer " << under << " open";
        }
        // The keys went to the layers and left no trace in the note under them.
        EXPECT_EQ(w.tab("N.md")->editor->document.text().to_string(), "# N\n");
        EXPECT_TRUE(fs::exists(w.notes / "N.md")) << "no question was answered yes";
    }

    // From a control that isn't typing (a tour's page dot, a settings
    // switch), Escape closes as from any other.
    auto focus_a_control = [](Screen& w) {
        gui::Context& ctx = w.headless.ctx();
        for (int tries = 0; tries < 12; ++tries) {
            w.frame({ key(gui::Key::Tab) });
            w.frame();
            if (gui::focused_id(ctx) && !gui::state(ctx).focus().keys_locked())
                return true;
        }
        return false;
    };
    NewUser tour;
    tour.frame();
    ASSERT_TRUE(tour.app->modals().welcome_tour);
    // The dots have no names, only numbers, so their ids are built here the same way: the wizard's
    // "dots", then "dot", then the index.
    gui::Id const dots = gui::id::child(wendle_ui::wizard::button_id("welcome", "dots"), "dot");
    auto on_a_dot = [&] {
        std::optional<gui::Id> const focused = gui::focused_id(tour.headless.ctx());
        // Ten is more than the tour's seven pages. With nothing focused the loop doesn't start.
        for (std::uint64_t i = 0; i < 10 && focused; ++i)
            if (*focused == gui::id::child(dots, i))
                return true;
        return false;
    };
    for (int tries = 0; tries < 12 && !on_a_dot(); ++tries) {
        tour.frame({ key(gui::Key::Tab) });
        tour.frame();
    }
    ASSERT_TRUE(on_a_dot());
    tour.frame({ key(gui::Key::Escape) });
    tour.frame();
    EXPECT_FALSE(tour.app->modals().welcome_tour) << "Escape closed the tour";

    Screen w(Files { { "N.md", "# N\n" } });
    w.app->open_settings();
    w.settled();
    ASSERT_TRUE(focus_a_control(w));
    w.frame({ key(gui::Key::Escape) });
    w.frame();
    EXPECT_FALSE(w.app->modals().settings) << "Escape closed the settings";
}

// --- The version compare.

struct Versions : Screen {
    // Initialised after the Screen base, which sets up the notes folder it is built from.
    fs::path note = notes / "N.md";
    Versions()
        : Screen(Files { { "N.md", "---\nupdated: 4\n---\none\ntwo\nthree\nfour\n" } })
    {
        // "updated" fills itself: versions differing only there are the same.
        app->settings_mut().suggested_properties = { wendle_ui::schema::PropertySpec("updated", "updated") };
        // Each version has one line more than the one before, and the note on the disk a fourth.
        // "updated" differs everywhere, so a compare that failed to leave it out would show it at
        // every step.
        record("---\nupdated: 1\n---\none\n", 1000);
        record("---\nupdated: 2\n---\none\ntwo\n", 2000);
        record("---\nupdated: 3\n---\none\ntwo\nthree\n", 3000);
    }
    wendle_core::history::History history() const
    {
        // Made anew for each call from the storage the app has at that moment, so it follows along
        // when a test opens the vault through another storage.
        return wendle_core::history::History::new_in(app->storage(), app->device_id());
    }
    void record(std::string_view text, std::uint64_t time)
    {
        // The ASSERT leaves only this method. A version that couldn't be recorded fails the test,
        // but the rest of it still runs.
        ASSERT_TRUE(history().record("N.md", text, time, wendle_core::history::Force::Yes));
    }
    std::vector<wendle_core::history::Meta> list() const { return history().list("N.md"); }
    // Opens the compare without a click. The list runs from the oldest, so 0 is the version of
    // time 1000; the index isn't checked. The text's name and the time together pick the version.
    void compare(std::size_t index)
    {
        auto const versions = list();
        app->modals_mut().history_compare = app::HistoryCompare { note, versions[index].text, versions[index].time };
    }
    // Null once the compare is closed. Ask again after each frame or click, as either may close it
    // or put another in its place.
    app::HistoryCompare const* shown() const
    {
        return app->modals().history_compare ? &*app->modals().history_compare : nullptr;
    }
};

TEST(VersionCompare, LabelsStepsAndWhatClosesIt)
{
    Versions w;
    ASSERT_EQ(w.list().size(), 3u);

    w.compare(0);
    gui::FullOutput const& first = w.frame();
    ASSERT_TRUE(w.shown());
    EXPECT_TRUE(painted(first, "The note as it was first kept"));
    // Whether the click landed isn't asserted, since the oldest version has none before it to go
    // to. What counts is that the compare is the same as when it was opened.
    w.click(gui::id::child(gui::id::make("hc-step"), "The version before"));
    EXPECT_EQ(*w.shown(), (app::HistoryCompare { w.note, w.list()[0].text, 1000 }));

    // The label expected for the second version: its age in words, then its place in the list,
    // counted from 1.
    std::string const second
        = fmt::format("{} \u00b7 version 2 of 3", wendle_core::time::ago(2000, wendle_core::time::now_secs()));
    // A fold planted by hand. The number doesn't matter, only that the list isn't empty before the
    // step that has to clear it.
    w.app->modals_mut().history_compare->folded = { 7 };
    ASSERT_TRUE(w.click(gui::id::child(gui::id::make("hc-step"), "The version after")));
    EXPECT_EQ(w.shown()->time, 2000u);
    EXPECT_TRUE(w.shown()->folded.empty()) << "a step clears the folds";
    EXPECT_TRUE(painted(w.frame(), second));
    // The changes leave the filled property out: only "two" was added.
    ASSERT_TRUE(w.shown()->worked);
    std::vector<std::string> changed;
    for (auto const& change : w.shown()->worked->changes)
        if (change.kind != wendle_core::history::ChangeKind::Same)
            changed.push_back(change.line);
    // Version 1 against version 2: "updated" went from 1 to 2 as well, but it is no change here.
    EXPECT_EQ(changed, (std::vector<std::string> { "two" }));

    ASSERT_TRUE(w.click(gui::id::child(gui::id::make("hc-step"), "The version after")));
    EXPECT_EQ(w.shown()->time, 3000u);
    w.app->modals_mut().history_compare->folded = { 7 };
    w.click(gui::id::child(gui::id::make("hc-step"), "The version after"));
    EXPECT_EQ(w.shown()->time, 3000u) << "the newest has no newer";
    ASSERT_TRUE(w.click(gui::id::child(gui::id::make("hc-step"), "The version before")));
    EXPECT_EQ(w.shown()->time, 2000u);
    EXPECT_TRUE(w.shown()->folded.empty());

    ASSERT_TRUE(w.click("hc-copy"));
    EXPECT_EQ(w.toast(), "Copied that version");

    // A version that went, a note without history, no vault: it closes.
    w.app->modals_mut().history_compare = app::HistoryCompare { w.note, "gone", 2000 };
    // No version has the text "gone", so the frame that looks for it closes the compare.
    w.frame();
    EXPECT_FALSE(w.shown());
    w.app->modals_mut().history_compare = app::HistoryCompare { w.notes / "Elsewhere.md", "x", 1 };
    w.frame();
    EXPECT_FALSE(w.shown());
    w.compare(1);
    w.frame();
    ASSERT_TRUE(w.click("hc-close"));
    EXPECT_FALSE(w.shown());
}

TEST(VersionCompare, AgainstTheNoteNowWorksTheChangesOutOnlyWhenItsTextChanges)
{
    Versions w;
    w.app->open_looking(w.note, true);
    w.compare(1);
    // Mode 1 compares with the note as it is now, where the default compares with the version
    // before.
    w.app->modals_mut().history_compare->mode = 1;
    w.frame();
    ASSERT_TRUE(w.shown());
    // Counts how often the changes were worked out. The checks below compare with this value, so
    // it doesn't matter how many the first frame took.
    std::uint64_t const once = w.shown()->workings;
    for (int i = 0; i < 4; ++i)
        w.frame();
    EXPECT_EQ(w.shown()->workings, once) << "the same text, the same changes";

    // A filled property that changed alone is no change of the text compared.
    app::Tab* tab = w.tab("N.md");
    ASSERT_TRUE(tab && tab->editor);
    wendle_core::document::Document& doc = tab->editor->document;
    std::string const text = doc.text().to_string();
    // "updated: " is 9 characters long, so this is the place of the digit. find counts bytes,
    // which here equals characters, as the text is ASCII.
    std::size_t const value = text.find("updated: 4") + 9;
    ASSERT_TRUE(doc.replace_range(value, value + 1, "9"));
    w.frame();
    w.frame();
    EXPECT_EQ(w.shown()->workings, once);
    // Added at the very end, behind the front matter, so it is a change of the compared text.
    ASSERT_TRUE(doc.replace_range(doc.text().len_chars(), doc.text().len_chars(), "five\n"));
    w.frame();
    w.frame();
    // One more, although two frames were drawn: the second found the text as the first had left
    // it.
    EXPECT_EQ(w.shown()->workings, once + 1);
    std::vector<std::string> added;
    for (auto const& change : w.shown()->worked->changes)
        if (change.kind == wendle_core::history::ChangeKind::Added)
            added.push_back(change.line);
    EXPECT_EQ(added, (std::vector<std::string> { "three", "four", "five" })) << "version 2 against the note now";
}

// The compare of a long note is drawn in every frame it is open, under the
// pointer's moves over the sidebar: what it shows is taken once.
TEST(VersionCompare, AFrameAfterTheFirstTakesNoTextAgainUntilOneChanged)
{
    Versions w;
    // Reads the same folder but counts the reads of each path. The versions recorded before are
    // files of that folder, so they are found through it as well.
    auto storage = std::make_shared<wendle_test::Counting>(w.notes);
    w.app->open_vault(w.notes, storage);
    wendle_fs::VPath const note = *wendle_fs::VPath::parse("N.md");
    w.compare(1);
    w.app->modals_mut().history_compare->mode = 1;
    w.frame();
    ASSERT_TRUE(w.shown());
    // takings counts how often the version's texts were fetched, workings how often they were
    // compared. The two are kept apart because a change of the note needs only the second.
    EXPECT_EQ(w.shown()->takings, 1u);
    std::uint64_t const worked = w.shown()->workings;
    int const read = storage->reads(note);
    // The note isn't open in a tab, so what it says now can only come from the storage.
    EXPECT_EQ(read, 1) << "the closed note is read for what it says now";
    for (int i = 0; i < 5; ++i)
        w.frame();
    EXPECT_EQ(w.shown()->takings, 1u) << "the version's texts are kept while it is shown";
    EXPECT_EQ(storage->reads(note), read) << "nor is the unchanged note read again";
    EXPECT_EQ(w.shown()->workings, worked);

    // The note changed on the disk: read once more and compared again.
    ASSERT_TRUE(storage->write(note, "---\nupdated: 5\n---\none\ntwo\nsix\n"));
    // Two frames again: if the second read the note once more, the count below would be read + 2.
    w.frame();
    w.frame();
    EXPECT_EQ(storage->reads(note), read + 1);
    EXPECT_EQ(w.shown()->workings, worked + 1);
    std::vector<std::string> added;
    for (auto const& change : w.shown()->worked->changes)
        if (change.kind == wendle_core::history::ChangeKind::Added)
            added.push_back(change.line);
    // Version 2 ends with "two", so "six" is the only line added; "updated: 5" is left out as
    // before.
    EXPECT_EQ(added, (std::vector<std::string> { "six" }));

    // Another version is taken once, and shown whole.
    ASSERT_TRUE(w.click(gui::id::child(gui::id::make("hc-step"), "The version after")));
    w.frame();
    EXPECT_EQ(w.shown()->takings, 2u);
    ASSERT_TRUE(w.shown()->taken);
    // The whole text keeps the front matter, as restoring needs it. The plain one begins after it
    // and is the one without the property that fills itself.
    EXPECT_EQ(w.shown()->taken->whole, "---\nupdated: 3\n---\none\ntwo\nthree\n");
    EXPECT_EQ(w.shown()->taken->plain, "one\ntwo\nthree\n");
}

TEST(VersionCompare, RestoringAClosedNoteOpensItKeepsItsTextAndIsOneUndoStep)
{
    Versions w;
    w.compare(0);
    w.frame();
    // Counted before restoring, which is expected to add one version.
    std::size_t const before = w.list().size();
    EXPECT_FALSE(w.tab("N.md"));
    ASSERT_TRUE(w.click("hc-restore"));
    app::Tab* tab = w.tab("N.md");
    ASSERT_TRUE(tab && tab->editor) << "opened";
    wendle_core::document::Document& doc = tab->editor->document;
    // Even "updated" goes back to 1: what is left out when comparing isn't left out when
    // restoring.
    EXPECT_EQ(doc.text().to_string(), "---\nupdated: 1\n---\none\n") << "the whole stored text";
    EXPECT_EQ(w.list().size(), before + 1) << "what it said is kept as a version";
    wendle_core::history::TextCache cache;
    // The last of the list is the newest. It holds the note's text from before, which none of the
    // three recorded versions had.
    EXPECT_EQ(w.history().text(w.list().back(), cache), "---\nupdated: 4\n---\none\ntwo\nthree\nfour\n");
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), "---\nupdated: 4\n---\none\ntwo\nthree\nfour\n") << "one undo step";
    EXPECT_EQ(w.toast(),
        fmt::format("Back to the version from {}", wendle_core::time::ago(1000, wendle_core::time::now_secs())));
    EXPECT_TRUE(w.shown()) << "it stays open";
}

// Enter presses the picker's Save, under the name typed in that same press,
// but in the path line it goes to the folder typed there.
TEST(FilePicker, EnterPressesSaveExceptInThePathLine)
{
    Screen w(Files { { "N.md", "# N\n" } });
    fs::path const away = w.home.path() / "Away";
    fs::create_directories(away);
    // Selects everything in a field. Both ctrl and command are set, so it doesn't matter which of
    // them the field asks for.
    gui::input::Event const all
        = gui::input::KeyEvent { gui::Key::A, true, false, gui::input::Modifiers { .ctrl = true, .command = true } };
    // The empty frame after the key lets what Enter started show before anything is checked.
    auto enter = [&] {
        w.frame({ key(gui::Key::Enter) });
        w.frame();
    };
    // Clicks into the field, then selects all and deletes it before typing, everything in one
    // frame, so no frame sees the text half replaced. An empty text sends nothing after the
    // deletion and leaves the field empty.
    auto retype = [&](std::string_view field, std::string text) {
        ASSERT_TRUE(w.click(field)) << field;
        std::vector<gui::input::Event> typing { all, key(gui::Key::Backspace) };
        if (!text.empty())
            typing.emplace_back(gui::input::TextEvent { std::move(text) });
        w.frame(std::move(typing));
    };

    w.app->export_page(w.notes / "N.md", false);
    w.settled();
    retype("folder-picker-line", away.string());
    enter();
    ASSERT_TRUE(w.app->asking()) << "Enter in the path line saves nothing";
    // The first Enter only moved the picker to the folder typed; the dialog is still asking.
    EXPECT_EQ(w.app->asking()->folder, away);
    EXPECT_TRUE(fs::is_empty(away));
    EXPECT_TRUE(gui::has_focus(w.headless.ctx(), gui::id::make("folder-picker-line")))
        << "the keyboard stays on the line";
    // Enter again, the line as it was, is the dialog's.
    enter();
    // The line hasn't changed since the last Enter, so this one has nowhere to go and presses
    // Save.
    EXPECT_FALSE(w.app->asking());
    // Looks into the file, because one that was merely created would exist as well.
    EXPECT_NE(wendle_test::read_file(away / "N.html").find("<html"), std::string::npos)
        << "the offered name, saved by Enter";

    w.app->export_page(w.notes / "N.md", false);
    w.settled();
    // Only the name is typed this time. The folder is the one the picker opens in.
    retype("folder-picker-name", "Typed.html");
    enter();
    EXPECT_FALSE(w.app->asking());
    EXPECT_TRUE(fs::exists(away / "Typed.html")) << "the name typed, in the folder shown: the last export's";

    // With no name there is nothing to save, and the picker stays.
    w.app->export_page(w.notes / "N.md", false);
    w.settled();
    retype("folder-picker-name", "");
    enter();
    // Still asking, so Enter with an empty name neither saved nor closed the picker.
    EXPECT_TRUE(w.app->asking());
}

} // namespace overlays_tests

namespace overlays_tests {

// With WENDLE_SHOTS set, each is kept there as a PNG to look at.
TEST(Screens, QuestionsTheTourAndTheCompareInBothLooks)
{
    for (bool const dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Taken for its recorded versions, which the compare below needs; the other pictures would
        // do with any app.
        Versions w;
        if (!dark)
            w.app->set_theme(wendle_ui::theme::Theme::light());
        wendle_test::write_file(w.notes / "Ideas.md", "# Ideas\n\nSome thoughts.\n");
        w.app->open_looking(w.notes / "Ideas.md", true);
        w.app->open_looking(w.note, true);
        w.frame();
        // One frame to bring the overlay up, then another 0.4 s later for the picture. The
        // reference it returns is the frame that is then searched for words.
        auto settle = [&] {
            w.frame();
            return w.frame({}, 0.4);
        };
        // Sets the question, looks for its title, takes the picture and clears the question, so
        // that the next one doesn't meet it. Clearing isn't answering: nothing is trashed or run.
        auto ask = [&](app::Pending question, std::string_view title, std::string_view name) {
            w.app->set_pending(std::move(question));
            EXPECT_TRUE(painted(settle(), title)) << title;
            w.shot(name);
            w.app->clear_pending();
        };
        ask(app::pending::Trash { w.notes / "Ideas.md" }, "Move \u201cIdeas\u201d to Trash?", "question_trash");
        // The three pictures are never written: the question is given their paths and the size to
        // show.
        ask(app::pending::UnlinkedAttachments { { w.notes / "a.png", w.notes / "b.png", w.notes / "c.png" },
                1'610'612 },
            "3 attachments aren't linked from anywhere", "question_unlinked");
        ask(app::pending::OpenOutside { (w.notes / "setup.sh").string(), true }, "Run this file?", "question_run");

        w.compare(1);
        EXPECT_TRUE(painted(settle(), "version 2 of 3"));
        w.shot("compare_mode0");
        // Each overlay is taken away after its picture, so the next picture shows one alone.
        w.app->modals_mut().history_compare.reset();

        // The list belongs to a group of tabs, so it is opened by the id of the focused one, which
        // holds both notes.
        w.app->modals_mut().tab_list = w.app->tabs().groups.focused().id;
        EXPECT_TRUE(painted(settle(), "Ideas"));
        w.shot("tab_list");
        w.app->modals_mut().tab_list.reset();

        w.app->toggle_panel("outline");
        w.frame();
        auto const switcher = w.control("side-panel-switch");
        ASSERT_TRUE(switcher);
        w.click(switcher->center());
        EXPECT_TRUE(painted(settle(), "Outline"));
        w.shot("panel_menu");
        w.app->modals_mut().panel_picker = false;

        w.app->open_welcome(w.clock);
        EXPECT_TRUE(painted(settle(), "Skip tour"));
        w.shot("welcome_tour");
        // Straight to the last page, which offers "Start writing".
        w.app->modals_mut().welcome_tour->wizard.page = 6;
        EXPECT_TRUE(painted(settle(), "Start writing"));
        w.shot("welcome_tour_last");
    }
}

} // namespace overlays_tests
