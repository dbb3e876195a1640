// The least frame of the window: the sidebar beside the editor area, what
// the application does with the sidebar's requests, and browsing the
// fixture vault with scripted input.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/log.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/sidebar/header_action.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;
namespace action = wendle_ui::sidebar::action;

// The fixture vault copied into a test home's Notes folder, opened headless.
struct Window {
    Home home;
    fs::path notes = home.path() / "Notes";
    gui::headless::Headless headless { { 1000, 640 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    double clock = 1.0;

    Window()
    {
        fs::copy("tests/wendle_app/fixtures/vault", notes, fs::copy_options::recursive);
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, true);
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        gui::set_accessibility(headless.ctx(), true);
    }

    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    std::optional<gui::Pos2> row(fs::path const& path)
    {
        auto const& tree = headless.output().accessibility;
        if (!tree)
            return std::nullopt;
        auto const* node = tree->find({ wendle_ui::sidebar::row_id(path).value });
        if (!node)
            return std::nullopt;
        return node->bounds.center();
    }

    void click(fs::path const& path)
    {
        auto at = row(path);
        ASSERT_TRUE(at) << path;
        frame({ gui::input::PointerMovedEvent { *at } });
        frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, true, {} } });
        frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, false, {} } });
        frame();
    }
};

TEST(AppFrame, OpensTheHomeNotesFolderAndBrowsesIt)
{
    Window w;
    ASSERT_TRUE(w.app->vault_path());
    EXPECT_EQ(*w.app->vault_path(), w.notes);
    w.frame();
    w.frame();
    // Folders first; the folder note and the notes inside closed folders aren't rows.
    EXPECT_TRUE(w.row(w.notes / "Garden") && w.row(w.notes / "Journal") && w.row(w.notes / "Welcome.md"));
    EXPECT_FALSE(w.row(w.notes / "Journal" / "Ideas.md"));
    EXPECT_FALSE(w.app->front_text());

    // A folder without a folder note only opens.
    w.click(w.notes / "Journal");
    EXPECT_TRUE(w.app->tab_paths().empty());
    ASSERT_TRUE(w.row(w.notes / "Journal" / "Ideas.md"));

    w.click(w.notes / "Journal" / "Ideas.md");
    ASSERT_EQ(w.app->tab_paths().size(), 1u);
    EXPECT_EQ(w.app->shown_path(), w.notes / "Journal" / "Ideas.md");
    ASSERT_TRUE(w.app->front_text());
    EXPECT_NE(w.app->front_text()->find("A cold frame"), std::string::npos);

    // A folder with a folder note opens and shows it, in place of the passing tab.
    w.click(w.notes / "Garden");
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { w.notes / "Garden" / "Garden.md" }));
    EXPECT_NE(w.app->front_text()->find("This note stands for its folder"), std::string::npos);
    EXPECT_FALSE(w.row(w.notes / "Garden" / "Garden.md"));
    EXPECT_TRUE(w.row(w.notes / "Garden" / "Seeds.md"));
}

TEST(AppFrame, ANoteThatCantBeReadSaysSo)
{
    Window w;
    w.app->open_looking(w.notes / "Gone.md");
    w.frame();
    EXPECT_FALSE(w.app->front_text());
    EXPECT_TRUE(w.app->tab_paths().empty());
    ASSERT_TRUE(w.app->toast());
    EXPECT_TRUE(w.app->toast()->first.starts_with("Couldn't open “Gone.md”: ")) << w.app->toast()->first;
}

TEST(AppFrame, CarriesOutTheSidebarsRequests)
{
    Window w;
    w.frame();
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";

    // A look replaces the passing tab unless a tab of its own is asked for;
    // an open note comes forward, and asking for its own tab keeps it.
    w.app->sidebar_action(action::Open { seeds, false });
    w.app->sidebar_action(action::Open { ideas, false });
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { ideas }));
    EXPECT_TRUE(w.app->front_tab()->passing);
    w.app->sidebar_action(action::Open { seeds, true });
    w.app->sidebar_action(action::Open { ideas, true });
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { ideas, seeds }));
    EXPECT_EQ(w.app->shown_path(), ideas);
    EXPECT_FALSE(w.app->front_tab()->passing);
    EXPECT_TRUE(w.app->sidebar().open_folders.contains(w.notes / "Journal"));
    EXPECT_EQ(w.app->sidebar().reveal, ideas);

    w.app->sidebar_action(action::StartRename { seeds });
    ASSERT_TRUE(w.app->sidebar().rename);
    EXPECT_EQ(w.app->sidebar().rename->text, "Seeds");
    EXPECT_FALSE(w.app->sidebar().rename->focus_given);

    // Not built yet: nothing happens, nothing breaks.
    w.app->sidebar_action(action::Trash { seeds });
    EXPECT_TRUE(fs::exists(seeds));

    w.app->sidebar_action(action::SwitchVault { w.notes });
    EXPECT_EQ(std::ranges::count(w.heard, "set_vault " + w.notes.string()), 0);
    fs::create_directories(w.home.path() / "Other" / "Folder");
    w.app->sidebar_action(action::SwitchVault { w.home.path() / "Other" });
    EXPECT_EQ(w.app->vault_path(), w.home.path() / "Other");
    ASSERT_EQ(w.app->tree().size(), 1u);
    EXPECT_EQ(w.app->tree()[0].name, "Folder");
}

TEST(AppFrame, HidingTheSidebarSavesTheSession)
{
    Window w;
    w.frame();
    w.app->sidebar_state().width = 300.0f;
    w.app->sidebar_state().closed_sections.insert("notes");
    w.app->sidebar_action(action::HideSidebar {});
    EXPECT_FALSE(w.app->sidebar().shown);
    wendle_ui::config::Session const session = wendle_ui::config::load();
    EXPECT_EQ(session.sidebar_visible, false);
    EXPECT_EQ(session.sidebar_width, 300.0f);
    EXPECT_EQ(session.sidebar_collapsed, (std::vector<std::string> { "notes" }));

    // The editor area takes the whole window; the shortcut brings the sidebar back.
    w.app->sidebar_state().closed_sections.clear();
    w.frame();
    EXPECT_FALSE(w.row(w.notes / "Garden"));
    gui::Modifiers ctrl;
    ctrl.ctrl = true;
    ctrl.command = true;
    w.frame({ gui::input::KeyEvent { gui::Key::Backslash, true, false, ctrl } });
    w.frame();
    EXPECT_TRUE(w.app->sidebar().shown);
    EXPECT_TRUE(w.row(w.notes / "Garden"));
}

TEST(Sidebar, HiddenItIsNeitherDrawnNorRebuiltAndItsActionsRunBeforeTheStrips)
{
    Window w;
    app::Plugins& plugins = w.app->plugins_mut();
    for (std::string_view place : { "header/own/x", "header/own", "header/", "drawing-tray", "header/files" })
        plugins.menus.push_back(app::PluginMenu { "p", "id", "tip", std::string(place) });
    plugins.menus_changed = true;

    w.app->sidebar_state().shown = false;
    w.frame();
    auto drawn = [] {
        for (wendle_perf::Part const& part : wendle_perf::record().last->parts) {
            if (part.name.text() == "show_sidebar")
                return true;
        }
        return false;
    };
    EXPECT_FALSE(drawn());
    EXPECT_TRUE(w.app->plugins().menus_changed);
    EXPECT_TRUE(w.app->plugins().header_actions.empty());

    w.app->sidebar_state().shown = true;
    w.frame();
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(w.app->plugins().menus_changed);
    std::vector<std::string> sections;
    for (wendle_ui::sidebar::HeaderAction const& action : w.app->plugins().header_actions)
        sections.push_back(action.section);
    EXPECT_EQ(sections, (std::vector<std::string> { "p/x", "own", "", "files" }));

    // A double-click on a note asks for two things, done in that order and
    // before the strips are drawn: the note opens, then its rename starts.
    fs::path const welcome = w.notes / "Welcome.md";
    std::optional<bool> done_before_strips;
    w.app->set_step_hook([&](int step) {
        if (step == 30 && w.headless.ctx().current_pass_index() == 0 && !done_before_strips && w.app->sidebar().rename)
            done_before_strips = w.app->shown_path() == welcome;
    });
    auto at = w.row(welcome);
    ASSERT_TRUE(at);
    w.frame({ gui::input::PointerMovedEvent { *at } });
    for (bool down : { true, false, true, false }) {
        w.clock -= 0.45;
        w.frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, down, {} } });
    }
    ASSERT_TRUE(w.app->sidebar().rename);
    EXPECT_EQ(w.app->sidebar().rename->path, welcome);
    EXPECT_EQ(done_before_strips, true);
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { welcome }));
}

} // namespace

namespace {

TEST(AppFrame, TakesLaterLaunchesAndComesForward)
{
    Window w;
    w.frame();
    fs::path other = w.home.path() / "Other";
    fs::create_directories(other);
    auto [sender, receiver] = wendle_shared::channel::make<instance::Launched>();
    w.app->hear_launches(std::move(receiver));
    std::vector<wendle_app::log::Line> lines;
    wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });

    ASSERT_TRUE(sender.send({ { "Other" }, w.home.path() }));
    w.frame();
    EXPECT_EQ(w.app->vault_path(), fs::canonical(other));
    namespace command = gui::output::command;
    auto const& sent = w.headless.output().viewport_commands;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(
        std::holds_alternative<command::Minimized>(sent[0]) && !std::get<command::Minimized>(sent[0]).minimized);
    EXPECT_TRUE(std::holds_alternative<command::Focus>(sent[1]));
    EXPECT_TRUE(std::holds_alternative<command::Attention>(sent[2]));

    // The open vault is left alone; a note is opened; a missing path still
    // brings the window forward.
    fs::path note = other / "Hello.md";
    std::ofstream(note) << "# Hello\n";
    ASSERT_TRUE(sender.send({ { "Other" }, w.home.path() }));
    ASSERT_TRUE(sender.send({ { note.string() }, {} }));
    ASSERT_TRUE(sender.send({ { "Nowhere" }, w.home.path() }));
    w.frame();
    EXPECT_EQ(w.app->vault_path(), fs::canonical(other));
    EXPECT_EQ(w.headless.output().viewport_commands.size(), 9u);
    EXPECT_TRUE(w.app->files_to_open().empty()) << "taken in the same frame";
    EXPECT_TRUE(w.app->tabs().index_of_path(note) || w.app->tabs().index_of_path(fs::canonical(note)));
    int handed = 0;
    for (auto const& line : lines)
        handed += line.message == "Another start handed over to this one";
    EXPECT_EQ(handed, 4);
    EXPECT_NE(std::find(w.heard.begin(), w.heard.end(), "publish app.second_instance"), w.heard.end());
}

} // namespace
