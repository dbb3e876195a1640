// What a vault's workspace file and the session file keep of the open tabs,
// and how the tabs come back from them.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/views.hpp"

namespace workspace_tests {

namespace fs = std::filesystem;
using wendle_app::app::WendleApp;
using wendle_test::Opened;
using wendle_ui::config::SavedGroup;
using wendle_ui::config::SavedTab;
using wendle_ui::config::Workspace;

// A view that does nothing but carry the state string it was made with and give it back, so a test
// can see whether saved state comes through.
class Kept final : public wendle_ui::views::View {
public:
    explicit Kept(std::string state)
        : m_state(std::move(state))
    {
    }
    std::string title() const override { return "Kept"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Plus; }
    std::string state() const override { return m_state; }

private:
    std::string m_state;
};

// Has to run before a "kept" view is opened or restored, because a saved view whose kind isn't
// registered is held as pending instead. The string_view is copied since the view keeps its state
// for later.
void register_kept(WendleApp& app)
{
    app.registries_mut().views.register_kind(
        "kept", "Kept", [](std::string_view state) { return std::make_unique<Kept>(std::string(state)); });
}

std::vector<std::pair<std::string, std::string>> const FILES = {
    { "A.md", "# A\n" },
    { "B.md", "# B\n" },
    { "C.md", "# C\n" },
    { "Plan.canvas", "{\"nodes\":[],\"edges\":[]}" },
};

// Waits for put-off work first, since the workspace may still be on its way to disk. If none can
// be loaded, the result is an empty workspace, so the callers' checks on its groups fail rather
// than the load.
Workspace saved_workspace(Opened& o)
{
    (void)wendle_core::later::wait();
    auto workspace = wendle_ui::config::load_workspace_in(o.app->storage());
    return workspace.value_or(Workspace {});
}

SavedTab file(Opened const& o, std::string const& name)
{
    return SavedTab::file((o.notes / name).string());
}

TEST(SaveSession, KeepsTheVaultsOwnTabsInTheWorkspaceAndTheRestInTheSession)
{
    Opened o(FILES);
    wendle_test::write_file(o.home.path() / "elsewhere.md", "# Far\n");
    // A folder whose name starts like the vault's is no part of it.
    wendle_test::write_file(o.home.path() / "Notes2" / "near.md", "# Near\n");
    register_kept(*o.app);
    o.open("A.md");
    o.open("B.md");
    o.open("Plan.canvas");
    o.app->open_view("kept");
    o.app->open_looking(o.home.path() / "elsewhere.md", true);
    o.app->open_looking(o.home.path() / "Notes2" / "near.md", true);
    o.open("C.md");
    o.tab("C.md")->read_only = true;
    // A.md has a tab already, so this brings it to the front instead of adding a second one: A
    // stays at place 0, the active place expected below.
    o.open("A.md");
    // The session holds these sorted, with capitals before small letters, so Favourites comes
    // first there.
    o.app->sidebar_state().closed_sections = { "tags", "Favourites", "b" };
    o.app->save_session();

    Workspace const workspace = saved_workspace(o);
    ASSERT_EQ(workspace.groups.size(), 1u);
    // Outside the vault and read-only by our own doing: not the vault's.
    std::vector<SavedTab> const tabs
        = { file(o, "A.md"), file(o, "B.md"), file(o, "Plan.canvas"), SavedTab::view("kept", "") };
    EXPECT_EQ(workspace.groups[0].tabs, tabs);
    EXPECT_EQ(workspace.groups[0].active, 0u);
    EXPECT_EQ(workspace.focus, 0u);
    // g0 names a group by its place in the saved list, so one group alone makes the whole layout.
    EXPECT_EQ(workspace.layout, "g0");

    wendle_ui::config::Session const session = wendle_ui::config::load();
    EXPECT_EQ(session.vault, o.notes.string());
    EXPECT_EQ(session.sidebar_collapsed, (std::vector<std::string> { "Favourites", "b", "tags" }));
    EXPECT_TRUE(session.sidebar_width && session.sidebar_visible && session.panel_width);
    // The tabs went to the workspace, so the session's own tab fields have to stay empty;
    // otherwise a later start would find tabs in two places.
    EXPECT_TRUE(session.tabs.empty() && session.groups.empty());
    EXPECT_FALSE(session.layout || session.focus || session.active);
}

TEST(SaveSession, TheTabBroughtToTheFrontIsWrittenByTheNextFrame)
{
    struct Case {
        char const* name;
        std::function<void(Opened&, std::uint64_t a, std::uint64_t c)> act;
        std::string front;
    };
    Case const cases[] = {
        { "a tab clicked", [](Opened& o, std::uint64_t a, std::uint64_t) { o.app->activate_id(a); }, "A.md" },
        { "a board clicked", [](Opened& o, std::uint64_t, std::uint64_t) { o.app->activate_id(o.open("Plan.canvas")); },
            "Plan.canvas" },
        { "the front tab closed", [](Opened& o, std::uint64_t, std::uint64_t c) { o.app->close_id(c, 1.0); }, "B.md" },
    };
    for (Case const& c : cases) {
        Opened o(FILES);
        double clock = 1.0;
        // No case calls save_session: the update alone has to notice the new front tab and write
        // it.
        auto frame = [&] {
            gui::input::RawInput raw;
            raw.time = clock += 0.1;
            o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
        };
        std::uint64_t const a = o.open("A.md");
        o.open("B.md");
        std::uint64_t const front = o.open("C.md");
        frame();
        // A, B and C sit at places 0, 1 and 2, so the 2 proves that the first frame saved C.md as
        // active before the case changes it.
        ASSERT_EQ(saved_workspace(o).groups.at(0).active, 2u) << c.name;
        c.act(o, a, front);
        frame();
        Workspace const workspace = saved_workspace(o);
        ASSERT_EQ(workspace.groups.size(), 1u) << c.name;
        std::optional<std::size_t> const active = workspace.groups[0].active;
        ASSERT_TRUE(active && *active < workspace.groups[0].tabs.size()) << c.name;
        EXPECT_EQ(workspace.groups[0].tabs[*active], file(o, c.front)) << c.name;
    }
}

TEST(SaveSession, WithoutAVaultOrWithoutKeepingFiles)
{
    wendle_test::Home home;
    WendleApp bare { wendle_app::Launch {} };
    // The app starts without keeping files, so this save must leave no session. Waiting before the
    // check gives a put-off write the chance to show up.
    bare.save_session();
    (void)wendle_core::later::wait();
    EXPECT_FALSE(fs::exists(home.config() / "session")) << "nothing is kept without keeps-files";

    bare.set_keeps_files(true);
    bare.save_session();
    wendle_ui::config::Session const session = wendle_ui::config::load();
    EXPECT_TRUE(fs::exists(home.config() / "session"));
    EXPECT_FALSE(session.vault);
    EXPECT_TRUE(session.sidebar_width);
}

TEST(RestoreWorkspace, RebuildsGroupsFromWhatIsStillThere)
{
    Opened o(FILES);
    fs::path const outside = o.home.path() / "elsewhere.md";
    wendle_test::write_file(outside, "# Far\n");
    struct Case {
        char const* name;
        // A saved group's first value is its active tab's place in the list as saved, counted
        // before missing or repeated tabs are dropped.
        std::vector<SavedGroup> groups;
        // Per group: the tab paths (vault-relative, or "view:kind") and the
        // active one's place.
        std::vector<std::vector<std::string>> shown;
        std::vector<std::optional<std::size_t>> active;
        std::size_t pending;
    };
    // In the first case place 1 is the second A.md, which folds into the first, so the active
    // place becomes 0. In the second, place 1 is Gone.md and no neighbour takes over: the group is
    // left without an active tab.
    Case const cases[] = {
        { "a note listed twice opens once", { SavedGroup { 1, { file(o, "A.md"), file(o, "A.md"), file(o, "B.md") } } },
            { { "A.md", "B.md" } }, { 0 }, 0 },
        { "a deleted active note leaves no active tab",
            { SavedGroup { 1, { file(o, "A.md"), file(o, "Gone.md"), file(o, "B.md") } } }, { { "A.md", "B.md" } },
            { std::nullopt }, 0 },
        { "an outside file that exists comes back",
            { SavedGroup { 0, { SavedTab::file(outside.string()), file(o, "C.md") } } },
            { { outside.string(), "C.md" } }, { 0 }, 0 },
        { "a view of a kind not running waits",
            { SavedGroup { 1, { file(o, "A.md"), SavedTab::view("later", "s") } },
                SavedGroup { 0, { file(o, "B.md"), SavedTab::view("kept", "k") } } },
            { { "A.md" }, { "B.md", "view:kept" } }, { 0, 0 }, 1 },
    };
    // "later" is never registered in this test, so its view has to wait among the pending ones
    // while "kept" opens.
    register_kept(*o.app);
    // One app serves all the cases, so each restore also has to replace the tabs left by the one
    // before.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        o.app->restore_workspace(Workspace { c.groups, std::nullopt, 0, {} });
        auto const& tabs = o.app->tabs();
        std::vector<std::vector<std::string>> shown;
        std::vector<std::optional<std::size_t>> active;
        for (auto group : o.app->tabs().groups.ids()) {
            auto const* g = tabs.groups.find(group);
            std::vector<std::string> names;
            for (std::uint64_t id : g->tabs) {
                // A group holds bare ids: one that is no note is looked up among the views. Notes
                // directly in the vault are shown by file name and others by full path, to match
                // the table.
                if (auto at = tabs.note_index(id)) {
                    fs::path const& path = tabs.notes[*at].path;
                    names.push_back(path.parent_path() == o.notes ? path.filename().string() : path.string());
                } else {
                    for (auto const& view : tabs.views)
                        if (view.id == id)
                            names.push_back("view:" + view.key);
                }
            }
            shown.push_back(names);
            active.push_back(
                g->active ? std::optional(std::ranges::find(g->tabs, *g->active) - g->tabs.begin()) : std::nullopt);
        }
        // Without a layout, every group's tabs are gathered into one.
        std::vector<std::string> all;
        for (auto const& names : c.shown)
            all.insert(all.end(), names.begin(), names.end());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], all);
        // Once several groups are merged, a place within one of them no longer names a place in
        // the result, so the active tab is compared only when a single group was saved.
        if (c.groups.size() == 1) {
            EXPECT_EQ(active[0], c.active[0]);
        }
        EXPECT_EQ(o.app->pending_views().size(), c.pending);
    }
}

TEST(RestoreWorkspace, PendingViewsGoBackInPlaceAndOutsideFilesAreNotSaved)
{
    Opened o(FILES);
    fs::path const outside = o.home.path() / "elsewhere.md";
    wendle_test::write_file(outside, "# Far\n");
    // The active tabs are the two "later" views, at place 1 in the first group and place 2 in the
    // second, and the focus is on the second group.
    Workspace const saved {
        { SavedGroup { 1, { file(o, "A.md"), SavedTab::view("later", "one"), file(o, "B.md") } },
            SavedGroup {
                2, { SavedTab::file(outside.string()), file(o, "Gone.md"), SavedTab::view("later", "two") } } },
        "r(0.5000 g0,0.5000 g1)", 1, {}
    };
    // No session save follows, so the workspace read back below has to come from the restore
    // itself. The kind "later" isn't registered here, which makes both views wait.
    o.app->restore_workspace(saved);
    ASSERT_EQ(o.app->pending_views().size(), 2u);
    EXPECT_EQ(o.app->tabs().groups.list().size(), 2u);

    // The second group holds only the outside note now: it is not saved, and
    // its view comes back at the group's end.
    Workspace const back = saved_workspace(o);
    ASSERT_EQ(back.groups.size(), 2u);
    EXPECT_EQ(back.groups[0].tabs,
        (std::vector<SavedTab> { file(o, "A.md"), SavedTab::view("later", "one"), file(o, "B.md") }));
    // The waiting view keeps its place between A.md and B.md and is still saved as the active one,
    // although no tab could be opened for it.
    EXPECT_EQ(back.groups[0].active, 1u);
    EXPECT_EQ(back.groups[1].tabs, (std::vector<SavedTab> { SavedTab::view("later", "two") }));
    // Place 2 became 0: the outside file isn't saved and Gone.md doesn't exist, so the view is
    // alone in its group.
    EXPECT_EQ(back.groups[1].active, 0u);
    EXPECT_EQ(back.focus, 1u);
    EXPECT_EQ(back.layout, "r(0.5000 g0,0.5000 g1)");
}

TEST(RestoreWorkspace, ARestartBringsBackTabsGroupsLayoutAndFocusWithFreshIds)
{
    Opened o(FILES);
    o.open("A.md");
    o.open("B.md");
    std::uint64_t const c = o.open("C.md");
    std::uint64_t const plan = o.open("Plan.canvas");
    // C.md moves to a new group below, which takes the focus; the next line relies on that to put
    // Plan.canvas behind it. The groups are then A, B and C, Plan.
    o.app->split_at(o.app->tabs().groups.focus(), wendle_app::groups::Side::Below, c);
    o.app->tabs_mut().groups.move_tab(plan, o.app->tabs().groups.focus(), std::nullopt);
    o.app->activate_id(c);
    o.app->save_session();
    Workspace const before = saved_workspace(o);
    std::uint64_t const next = o.app->tabs().next_id;

    // Starts the app again on the same home, so the tabs it shows have to come from the files
    // saved above.
    o.start();
    ASSERT_TRUE(o.app->front_tab());
    EXPECT_EQ(o.app->front_tab()->path, o.notes / "C.md");
    Workspace const after = saved_workspace(o);
    EXPECT_EQ(after, before);
    ASSERT_EQ(before.groups.size(), 2u);
    EXPECT_EQ(before.groups[1].tabs, (std::vector<SavedTab> { file(o, "C.md"), file(o, "Plan.canvas") }));
    EXPECT_EQ(before.focus, 1u);
    for (auto const& group : o.app->tabs().groups.list())
        for (std::uint64_t id : group.tabs)
            EXPECT_TRUE(o.app->tabs().holds(id));
    // The restart reopens four tabs, which must not need more ids than the first run used;
    // counting on from the old numbers would push next_id past that mark.
    EXPECT_LE(o.app->tabs().next_id, next) << "ids are handed out afresh, not read from the file";
}

TEST(RestoreTabs, AnOlderSessionsTabsComeOverOnce)
{
    wendle_test::Home home;
    fs::path const notes = home.path() / "Notes";
    wendle_test::write_file(notes / "A.md", "# A\n");
    wendle_test::write_file(notes / "B.md", "# B\n");
    wendle_ui::config::Session older;
    older.vault = notes.string();
    older.tabs = { (notes / "A.md").string(), (notes / "Gone.md").string(), (notes / "B.md").string() };
    // Place 1 in this list is Gone.md. It is dropped, B.md moves up to place 1 and ends in front,
    // unlike in a workspace group, where a deleted active note leaves no active tab.
    older.active = 1;
    wendle_test::write_file(home.config() / "session", older.to_text());

    gui::headless::Headless headless { { 800, 600 } };
    auto app = WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
    EXPECT_EQ(app->tab_paths(), (std::vector<fs::path> { notes / "A.md", notes / "B.md" }));
    ASSERT_TRUE(app->front_tab());
    EXPECT_EQ(app->front_tab()->path, notes / "B.md");
    // Leaving has to put the tabs in the vault's workspace and an emptied tab list in the session,
    // so that a second start doesn't bring them over again.
    app->on_exit();

    wendle_ui::config::Session const now = wendle_ui::config::load();
    EXPECT_TRUE(now.tabs.empty());
    EXPECT_FALSE(now.active);
    auto workspace = wendle_ui::config::load_workspace_in(app->storage());
    ASSERT_TRUE(workspace);
    ASSERT_EQ(workspace->groups.size(), 1u);
    EXPECT_EQ(workspace->groups[0].tabs.size(), 2u);
}

} // namespace workspace_tests
