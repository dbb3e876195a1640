/*
 * Checks the decisions made at launch: which vault and file a start leads to, which paths are
 * refused and why, and what notes a preview writes. Most cases fill a Launch or a Preview, pass it
 * to a plain function and compare the value that comes back; one builds the whole app in a child
 * process to watch it exit. Some starts write a sample vault into the system's temporary folder,
 * which those tests remove again after their checks. The names of such folders hold a count kept
 * for the whole process, so no test may rely on its starting value.
 */
#include "wendle_app/start.hpp"

#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/plain_user.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_shared/hash.hpp"

namespace start_tests {

using namespace wendle_app;
using app::StartChoice;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;

Preview screen(Preview::Kind kind, std::optional<std::string> text = std::nullopt)
{
    Preview p;
    p.kind = kind;
    p.text = std::move(text);
    return p;
}

// Deletes the folder around the vault, but only if its name starts with "wendle-preview-". That
// check keeps a choice that points at a session's vault or the default one from losing its parent
// folder.
void remove_sample_vault(StartChoice const& choice)
{
    if (choice.vault && choice.vault->parent_path().filename().string().starts_with("wendle-preview-"))
        fs::remove_all(choice.vault->parent_path());
}

TEST(ChooseStart, PicksTheVaultAndTheFileShownFirst)
{
    Home home;
    TempDir place;
    fs::path const folder = place.write("Vault/Note.md", "# Note\n").parent_path();
    fs::path const note = place.write("Loose.md", "# Loose\n");
    fs::create_directory_symlink(folder, place / "Link");
    // Isn't there and holds a "..", so getting it back unchanged shows that a session's vault is
    // neither looked up nor resolved. A folder given at launch is resolved: its link comes back as
    // the real folder.
    fs::path const remembered = "/nowhere/../remembered vault";
    fs::path const notes = home.path() / "Notes";

    struct Case {
        std::string name;
        Launch launch;
        std::optional<std::string> session_vault;
        std::optional<fs::path> vault;
        std::optional<fs::path> file;
        std::vector<std::string> samples;
    };
    Launch dashboard;
    dashboard.preview = screen(Preview::Kind::Dashboard);
    Launch given_note;
    given_note.vault = note;
    Launch given_folder;
    given_folder.vault = place / "Link";
    Launch missing;
    missing.vault = place / "not here";
    // The launch's vault may be a folder, which becomes the vault, or a note, which opens in the
    // vault that the session would have used anyway. A missing path changes nothing here; naming
    // it is left to refused_vault, tested below.
    Case const cases[] = {
        { "dashboard, session vault", dashboard, remembered.string(), remembered, std::nullopt, {} },
        { "dashboard, default vault", dashboard, std::nullopt, notes, std::nullopt, {} },
        { "a Markdown file", given_note, remembered.string(), remembered, note, {} },
        { "a folder, through a link", given_folder, remembered.string(), fs::canonical(folder), std::nullopt, {} },
        { "a missing path", missing, remembered.string(), remembered, std::nullopt, {} },
        { "nothing given", {}, std::nullopt, notes, std::nullopt, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        wendle_ui::config::Session session;
        session.vault = c.session_vault;
        auto choice = app::choose_start(c.launch, session);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->vault, c.vault);
        EXPECT_EQ(choice->file, c.file);
        EXPECT_TRUE(choice->samples.empty());
        EXPECT_FALSE(choice->recorder);
    }

    // A sample vault for timings: the panels sample, in its order.
    Launch timings;
    timings.preview = screen(Preview::Kind::Timings);
    auto choice = app::choose_start(timings, {});
    ASSERT_TRUE(choice && choice->vault);
    EXPECT_EQ(choice->vault->filename(), "Notes");
    EXPECT_TRUE(choice->vault_from_launch);
    std::vector<fs::path> const expected { *choice->vault / "Roadmap.md", *choice->vault / "Pricing.md",
        *choice->vault / "Launch plan.md" };
    EXPECT_EQ(choice->samples, expected);
    EXPECT_TRUE(choice->preview_data);
    remove_sample_vault(*choice);

    // Nothing to choose: no session vault and no home for the default one.
    unsetenv("HOME");
    // Comes last because HOME is gone from here on and the default vault is built from it. The
    // start still gives a choice, just one with no vault.
    EXPECT_FALSE(app::choose_start({}, {})->vault);
}

// A vault named on the command line that isn't there, or can't be read, is
// said with the system's reason: never the last vault opened instead.
TEST(RefusedVault, NamesWhatCannotBeOpenedAndWhy)
{
    TempDir place;
    // The plain user further down must be able to pass through this folder; otherwise every path
    // in it would be refused, and the shut ones would prove nothing.
    wendle_test::open_to_everyone(place.path());
    fs::path const folder = place.write("Vault/Note.md", "# Note\n").parent_path();
    fs::path const note = place.write("Loose.md", "# Loose\n");
    fs::path const shut_folder = place.write("Shut/Note.md", "# Shut\n").parent_path();
    fs::path const shut_note = place.write("Shut.md", "# Shut\n");
    ASSERT_EQ(::chmod(shut_folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shut_note.c_str(), 0600), 0);
    // Opening a pipe to read waits for a writer, so a check that opened the path before looking at
    // its kind could hang on this one.
    ASSERT_EQ(::mkfifo((place / "pipe").c_str(), 0600), 0);

    auto named = [](fs::path path) {
        Launch launch;
        launch.vault = std::move(path);
        return launch;
    };
    using Refused = std::optional<std::pair<fs::path, std::string>>;
    // None means that the start may go on. Otherwise the pair holds the path as it was given and
    // the reason.
    EXPECT_EQ(app::refused_vault(named(folder)), std::nullopt);
    EXPECT_EQ(app::refused_vault(named(note)), std::nullopt) << "a file to open";
    EXPECT_EQ(app::refused_vault({}), std::nullopt);
    EXPECT_EQ(app::refused_vault(named(place / "gone")), (Refused { { place / "gone", "No such file or directory" } }));
    EXPECT_EQ(app::refused_vault(named(place / "pipe")),
        (Refused { { place / "pipe", "it's neither a folder nor a file" } }));
    EXPECT_EQ(app::refused_vault(named(note / "below")), (Refused { { note / "below", "Not a directory" } }));

    // Where the start opens a vault of its own, the named one isn't looked at.
    Launch sample = named(place / "gone");
    sample.preview = screen(Preview::Kind::Timings);
    EXPECT_EQ(app::refused_vault(sample), std::nullopt);
    Launch plugins = named(place / "gone");
    plugins.plugins = { place / "plugin" };
    EXPECT_EQ(app::refused_vault(plugins), std::nullopt);

    // Permission bits don't hold root back, so these cases run as an ordinary user whoever runs
    // the tests. The open folder is tried there too, which shows that the refusals come from the
    // modes of the two shut paths and not from the way to them.
    bool const passed = wendle_test::as_plain_user([&] {
        for (fs::path const& shut : { shut_folder, shut_note })
            EXPECT_EQ(app::refused_vault(named(shut)), (Refused { { shut, "Permission denied" } })) << shut;
        EXPECT_EQ(app::refused_vault(named(folder)), std::nullopt);
    });
    EXPECT_TRUE(passed) << "what the plain user saw is above";
}

TEST(ChooseStart, ReadsAPreviewsPluginFolders)
{
    Home home;
    TempDir plugins;
    plugins.write("broken/plugin.toml", "this isn't toml [");
    plugins.write("broken/README.md", "# Broken\n");
    Launch launch;
    launch.preview = screen(Preview::Kind::Empty);
    // One folder has a broken manifest and the other isn't there. Both keep their place in the
    // result, with an error where the manifest would be, so a bad plugin doesn't end the start.
    launch.plugins = { plugins / "broken", plugins / "absent" };
    launch.trust = true;
    auto choice = app::choose_start(launch, {});
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->preview_plugins.size(), 2u);
    EXPECT_FALSE(choice->preview_plugins[0].manifest);
    EXPECT_EQ(choice->preview_plugins[0].readme, plugins / "broken" / "README.md");
    EXPECT_FALSE(choice->preview_plugins[1].manifest);
    EXPECT_TRUE(choice->trust);
    EXPECT_EQ(choice->preview_data->filename(), "wendle-preview-" + std::to_string(getpid()) + "-data");
    // Plugin folders bring a sample vault of the panels sample, even on a
    // screen that needs none.
    EXPECT_EQ(choice->samples.size(), 3u);
    remove_sample_vault(*choice);
}

TEST(ChooseStart, APreviewsPluginFolderMayHaveAnyName)
{
    // Only the plugins folder's entries must be called after their ids: a
    // folder given to a preview is read as `plugin check` reads it.
    Home home;
    TempDir plugins;
    std::string const manifest = "id = \"example.focus\"\nname = \"Focus timer\"\nversion = \"1.0.0\"\nauthor = "
                                 "\"example\"\nlicense = \"MIT\"\nmain = \"main.rn\"\nwendle = \"1.0\"\n";
    // The same id stands in a folder called after it and in one that isn't; both have to read
    // alike.
    for (char const* name : { "example.focus", "focus-timer" }) {
        plugins.write(std::string(name) + "/plugin.toml", manifest);
        plugins.write(std::string(name) + "/main.rn", "pub fn load() { }\n");
        plugins.write(std::string(name) + "/README.md", "# Focus timer\n");
    }
    plugins.write("unready/plugin.toml", manifest);
    Launch launch;
    launch.preview = screen(Preview::Kind::Empty);
    launch.plugins = { plugins / "example.focus", plugins / "focus-timer", plugins / "unready" };
    auto choice = app::choose_start(launch, {});
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->preview_plugins.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto const& read = choice->preview_plugins[i];
        SCOPED_TRACE(read.path);
        EXPECT_EQ(read.path, launch.plugins[i]);
        ASSERT_TRUE(read.manifest) << read.manifest.error().front();
        EXPECT_EQ(read.manifest->id.text(), "example.focus");
        EXPECT_EQ(read.readme, launch.plugins[i] / "README.md");
    }
    // What check refuses stays refused, whatever the folder's name.
    auto const& unready = choice->preview_plugins[2].manifest;
    ASSERT_FALSE(unready);
    // This folder has no README.md either, yet the list holds the one line, so a missing README is
    // no reason to refuse.
    EXPECT_EQ(unready.error(), (std::vector<std::string> { "\u201cmain.rn\u201d isn't in its folder" }));
    remove_sample_vault(*choice);
}

TEST(ChooseStart, ARecordFolderThatCannotBeMadeEndsTheStart)
{
    Home home;
    TempDir place;
    // A plain file stands where a folder is needed, so making "frames" below it fails for every
    // user, root included.
    fs::path const blocked = place.write("file", "in the way") / "frames";
    Launch launch;
    launch.record = blocked;
    auto refused = app::choose_start(launch, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Not a directory");

    launch.record = place / "deep" / "frames";
    auto made = app::choose_start(launch, {});
    ASSERT_TRUE(made && made->recorder);
    EXPECT_TRUE(fs::is_directory(place / "deep" / "frames"));
    EXPECT_EQ(made->recorder->limit(), 367u);
    EXPECT_EQ(made->recorder->warmup(), 20u);

    // Building the object prints why and ends the process before any vault,
    // in a process of its own (a forked one would take the parent's threads
    // for leaks).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again and runs this test from its top in the
    // child, so the steps above happen a second time there, in a temporary folder of the child's
    // own. The message names no path and so still matches, and the ^ makes it the first thing on
    // standard error.
    launch.record = blocked;
    launch.preview = screen(Preview::Kind::Markdown);
    EXPECT_EXIT(
        {
            gui::headless::Headless headless({ 400, 300 });
            (void)app::WendleApp::new_in(headless.ctx(), launch, false, false);
        },
        testing::ExitedWithCode(1), "^wendle: can't record there: Not a directory\n");
}

TEST(Samples, ThePanelsSampleByteForByte)
{
    TempDir vault;
    auto written = demo::write_panels_sample(vault.path());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(vault.read("Roadmap.md"), "# Roadmap\n\nWhat comes after the launch.\n");
    EXPECT_EQ(vault.read("Pricing.md"), "# Pricing\n\nOne price, every device.\n");
    std::string const plan = vault.read("Launch plan.md");
    // The long note isn't repeated here. Its size, its start, a few parts and its line count stand
    // for it, so an edit to the sample's text can mean new numbers here.
    EXPECT_EQ(plan.size(), 596u);
    EXPECT_TRUE(plan.starts_with("---\ntags:\n  - launch\n  - planning\n---\n# Launch plan\n"));
    for (std::string_view part : { "[[Roadmap]]", "[[Pricing]]", "## Tasks", "## Risks", "## After the launch" })
        EXPECT_NE(plan.find(part), std::string::npos) << part;
    EXPECT_EQ(std::ranges::count(plan, '\n'), 24);
}

TEST(Samples, EveryScreenWritesWhatItShows)
{
    // Walks the kinds by number, which needs them to be consecutive with Update as the last; a
    // kind added after it would go untested until this bound moves.
    for (int k = 0; k <= static_cast<int>(Preview::Kind::Update); ++k) {
        auto const kind = static_cast<Preview::Kind>(k);
        SCOPED_TRACE(k);
        TempDir vault;
        auto written = app::write_sample(kind, vault.path());
        for (fs::path const& path : written)
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
        // Checked one way only: a kind that needs no vault must write nothing, while one that does
        // may still write no files.
        if (!app::needs_sample_vault(kind)) {
            EXPECT_TRUE(written.empty());
        }
    }
    TempDir table;
    auto written = demo::write_table_sample(table.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(table.read("Reading list.md").find("Kindred |"), std::string::npos);
    TempDir templates;
    EXPECT_EQ(demo::write_template_sample(templates.path()).size(), 2u);
}

TEST(PreviewVault, NamesFreshFoldersFromTheScreensWords)
{
    Preview settings = screen(Preview::Kind::Settings, "plugins");
    fs::path const first = app::preview_vault(settings);
    fs::path const second = app::preview_vault(settings);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), fs::temp_directory_path());
    std::smatch m1, m2;
    std::regex const form("wendle-preview-" + std::to_string(getpid()) + "-([0-9a-f]+)");
    std::string const n1 = first.filename().string(), n2 = second.filename().string();
    ASSERT_TRUE(std::regex_match(n1, m1, form));
    ASSERT_TRUE(std::regex_match(n2, m2, form));
    // The hash is of the words, 0xff and the count (little-endian), which
    // goes up by one a call.
    auto named = [&](std::uint32_t count) {
        wendle_shared::hash::SipHash13 hash;
        hash.write("settings plugins").write(std::string_view("\xff", 1)).write_u32(count);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(hash.finish()));
        return std::string(hex);
    };
    // Earlier tests in the same process may have moved the count, so it's searched for instead of
    // assumed: it's the number whose hash stands in the first name. The second name must then be
    // the hash of the number after it, which holds only if no other call came between the two.
    std::optional<std::uint32_t> count;
    for (std::uint32_t c = 0; c < 10'000 && !count; ++c) {
        if (named(c) == m1[1].str())
            count = c;
    }
    ASSERT_TRUE(count);
    EXPECT_EQ(named(*count + 1), m2[1].str());
    EXPECT_EQ(app::preview_data_folder().filename().string(), "wendle-preview-" + std::to_string(getpid()) + "-data");
}

TEST(PreviewVault, TheWordsAreTheCommandLines)
{
    auto with = [](Preview p, auto fill) {
        fill(p);
        return p;
    };
    using Kind = Preview::Kind;
    // The words are put together differently by kind. Text follows the kind after a space, but a
    // plugin's text and name are joined by a slash with no kind before them. The flag gives
    // Connect another word and Update an option, and now wins over compare when both are set.
    std::pair<Preview, std::string> const cases[] = {
        { screen(Kind::Empty), "empty" },
        { screen(Kind::EmptyVault), "empty-vault" },
        { screen(Kind::Settings), "settings" },
        { screen(Kind::Settings, "plugins/vessa.tasks"), "settings plugins/vessa.tasks" },
        { with(screen(Kind::Welcome), [](Preview& p) { p.slide = 3; }), "welcome 3" },
        { with(screen(Kind::Connect), [](Preview& p) { p.flag = true; }), "connect-vaults" },
        { with(screen(Kind::History), [](Preview& p) { p.compare = true; }), "history --compare" },
        { with(screen(Kind::History), [](Preview& p) { p.compare = p.now = true; }), "history --now" },
        { screen(Kind::Panels, "tasks"), "panels tasks" },
        { screen(Kind::View, "board"), "view board" },
        { with(screen(Kind::Plugin, "vessa.tasks"), [](Preview& p) { p.name = "board"; }), "vessa.tasks/board" },
        { with(screen(Kind::Update), [](Preview& p) { p.flag = true; }), "update --settings" },
        { screen(Kind::ReleaseNotes), "release-notes" },
    };
    for (auto const& [preview, words] : cases)
        EXPECT_EQ(preview.words(), words);
}

} // namespace start_tests
