// Looking for updates and restarting into a staged one, over a stand-in for
// the updater's looks, swaps and starts.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_app/updates.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wrapped_fs.hpp"

namespace updates_tests {

namespace fs = std::filesystem;
namespace updates = wendle_app::updates;
using wendle_shared::ErrorKind;
using wendle_test::Files;
using wendle_test::Screen;

// Drives the app's update code with the look, swap and start steps replaced by lambdas, so that a
// test can read what was asked for from plain vectors. The fixture installs the lambdas once; a
// test then sets the source, settings and updater state, calls into the app and compares the
// vectors with what it expects. The lambdas read the fixture's fields when they are called, so a
// result may be changed at any time before the call that uses it. One test covers the choice of
// channel, the other a table of ways a restart can end.
std::optional<wendle_update::Source> with_channel(std::string channel)
{
    return wendle_update::Source { "https://example.com/releases", {}, std::move(channel) };
}

// The seams capture this, so a fixture must stay where it was built: a copied or moved one would
// leave the app recording into the old object.
struct Updating : Screen {
    std::vector<std::string> looks;
    std::vector<std::string> swaps;
    std::vector<fs::path> starts;
    // Both results start out as successes, so a test sets only the one it wants to fail.
    wendle_shared::Result<fs::path> swap_gives = fs::path("/opt/wendle/wendle");
    wendle_shared::Result<void> start_gives = wendle_shared::ok();
    bool packaged = false;

    Updating()
        : Screen(Files { { "Note.md", "# Note\n" } })
    {
        updates::Seams& seams = app->updates_mut().seams;
        // A successful result holding nullopt means that nothing newer was found, so a look never
        // changes what a test staged by hand. Only the channel is kept, as that is what the tests
        // compare.
        seams.check = [this](wendle_update::Source const&, std::string const& channel, std::string const&) {
            looks.push_back(channel);
            return wendle_shared::Result<std::optional<wendle_update::manifest::Manifest>>(std::nullopt);
        };
        // Nothing runs: each test counts the looks that began.
        seams.spawn = [](char const*, std::function<void()> work) {
            // The work runs inside the call, before spawn returns. The restart test relies on
            // this: it reads looks straight after the call, with no frame or wait between.
            work();
            return wendle_shared::ok();
        };
        seams.swap = [this](wendle_update::install::Install const&, fs::path const& staged, std::string_view,
                         std::string_view version, fs::path const&) {
            // Path and version are joined into one string, such as "/tmp/staged/wendle 0.2.0", so
            // a single comparison checks both.
            swaps.push_back(fmt::format("{} {}", staged.string(), version));
            return swap_gives;
        };
        seams.start = [this](fs::path const& program, std::uint32_t pid) {
            // The start must be handed the id of the process that is running now, whatever the
            // case being tested.
            EXPECT_EQ(pid, static_cast<std::uint32_t>(getpid()));
            starts.push_back(program);
            return start_gives;
        };
        seams.packaged = [this] { return packaged; };
        // Only the asked-for looks are counted.
        app->settings_mut().check_updates = false;
    }

    // Sets the state directly, as the check above never offers a release. The paths needn't exist,
    // because the swap and start that would use them are replaced.
    void ready()
    {
        wendle_update::manifest::Manifest manifest;
        manifest.version = "0.2.0";
        app->updates_mut().set_state(updates::state::Ready { manifest, "/tmp/staged/wendle", { "/opt/wendle" } });
    }
};

TEST(Updates, TheChannelIsTheSettingOnlyWhenItIsAPlainName)
{
    struct Case {
        std::string setting;
        std::optional<wendle_update::Source> source;
        std::string used;
    };
    // The setting wins if it is a plain name, then the source's channel, then "stable". "Beta"
    // fails for its capital and "a b" for its space; 32 letters are accepted and 33 are not, which
    // pins the length limit from both sides.
    Case const cases[] = {
        { "beta-2", with_channel("nightly"), "beta-2" },
        { "beta-2", std::nullopt, "beta-2" },
        { "Beta", with_channel("nightly"), "nightly" },
        { "a b", with_channel("nightly"), "nightly" },
        { std::string(33, 'a'), with_channel("nightly"), "nightly" },
        { std::string(32, 'a'), with_channel("nightly"), std::string(32, 'a') },
        { "", with_channel("nightly"), "nightly" },
        { "Beta", std::nullopt, "stable" },
        { "", std::nullopt, "stable" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(updates::channel(c.setting, c.source), c.used);
    }
    Updating w;
    // "Beta" isn't a plain name, so the first look must use the source's "nightly"; "beta-2" is
    // one, so the second must use the setting. This shows that the app itself goes by the same
    // rule as the function tested above.
    w.app->settings_mut().update_channel = "Beta";
    w.app->updates_mut().set_source(with_channel("nightly"));
    // Each look ends at once (nothing newer), so the next one isn't dropped.
    w.app->check_for_updates(w.headless.ctx());
    w.frame();
    w.app->settings_mut().update_channel = "beta-2";
    w.app->check_for_updates(w.headless.ctx());
    w.frame();
    EXPECT_EQ(w.looks, (std::vector<std::string> { "nightly", "beta-2" }));
    w.app->set_preview(true);
    w.app->check_for_updates(w.headless.ctx());
    EXPECT_EQ(w.looks.size(), 2u) << "a preview never looks";
}

TEST(Updates, RestartingSavesFirstAndSaysWhyNot)
{
    enum class State { Idle, Ready, OutHere, OutElsewhere };
    // The defaults describe an ordinary setup in which nothing happens. An outcome left out of a
    // row is still checked: no flash means no toast may show, and swapped left false means the
    // swap must not be called.
    struct Case {
        std::string_view name;
        State state;
        bool preview = false;
        bool packaged = false;
        bool unwritable = false;
        bool config = true;
        bool source = true;
        std::optional<std::string> swap_error {};
        std::optional<std::string> start_error {};
        // What it ends in.
        std::optional<std::string> flash {};
        std::optional<std::string> notice {};
        bool looked = false;
        bool opened_asset = false;
        bool swapped = false;
        bool started = false;
        bool quit = false;
    };
    Case const cases[] = {
        { .name = "a preview", .state = State::Ready, .preview = true, .flash = "A preview doesn't update wendle" },
        { .name = "idle", .state = State::Idle, .looked = true },
        { .name = "idle, without a source",
            .state = State::Idle,
            .source = false,
            .flash = "This build doesn't update itself: it wasn't made with a release key" },
        { .name = "out, with an asset for here", .state = State::OutHere, .opened_asset = true },
        { .name = "out, packaged", .state = State::OutHere, .packaged = true, .looked = true },
        { .name = "out, for other machines only", .state = State::OutElsewhere, .looked = true },
        { .name = "a note that can't be saved",
            .state = State::Ready,
            .unwritable = true,
            .flash = "Couldn't save Note: No space left on device",
            .notice = "notice Not updated: notes couldn't be saved: Couldn't save Note: No space left on device" },
        { .name = "no configuration folder",
            .state = State::Ready,
            .config = false,
            .notice = "notice Couldn't update: there's no config folder to record the update in." },
        { .name = "the swap fails",
            .state = State::Ready,
            .swap_error = "the downloaded build isn't the one that was released",
            .notice = "notice Couldn't update: the downloaded build isn't the one that was released.",
            .swapped = true },
        { .name = "the start fails",
            .state = State::Ready,
            .start_error = "Couldn't start /opt/wendle/wendle: Permission denied",
            .notice = "notice Couldn't update: couldn't start the new build: Couldn't start /opt/wendle/wendle: "
                      "Permission denied.",
            .swapped = true,
            .started = true },
        { .name = "restarted", .state = State::Ready, .swapped = true, .started = true, .quit = true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Updating w;
        std::vector<std::string> urls;
        w.app->stand_ins().open_url = [&](std::string const& url) {
            urls.push_back(url);
            return true;
        };
        w.packaged = c.packaged;
        w.app->updates_mut().set_source(c.source ? with_channel("stable") : std::nullopt);
        w.app->set_preview(c.preview);
        if (!c.config)
            w.app->set_config_dir(std::nullopt);
        if (c.swap_error)
            w.swap_gives = wendle_shared::fail(ErrorKind::Other, *c.swap_error);
        if (c.start_error)
            w.start_gives = wendle_shared::fail(ErrorKind::Other, *c.start_error);
        switch (c.state) {
        case State::Idle:
            break;
        case State::Ready:
            w.ready();
            break;
        case State::OutHere:
        case State::OutElsewhere: {
            // The manifest gets exactly one asset, under this key. That key alone separates the
            // two states: a build for this platform has its URL opened, any other leads to a new
            // look.
            std::string const platform = c.state == State::OutHere ? std::string(wendle_update::PLATFORM) : "macos";
            wendle_update::manifest::Manifest manifest;
            manifest.version = "0.2.0";
            manifest.assets[platform].url = "https://example.com/wendle-0.2.0";
            w.app->updates_mut().set_state(updates::state::CantInstall { manifest, "installed by a package" });
            break;
        }
        }
        std::shared_ptr<wendle_test::WrappedFs> storage;
        if (c.unwritable) {
            // The wrapper passes through to the real folder, so the saved file can be read from
            // disk afterwards. It has to be in place before the note is opened, so that the note's
            // save goes through it.
            storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(w.notes));
            w.app->open_vault(w.notes, storage);
        }
        w.open("Note.md");
        ASSERT_TRUE(w.tab("Note.md")->editor->document.replace_range(0, 0, "typed "));
        // Filled only once the note is open and edited, so that the save during the restart is the
        // write that fails.
        if (storage)
            storage->fill_up();
        // Drops what the setup reported, leaving only the restart's own notices to be compared.
        w.heard.clear();

        w.app->restart_to_update(w.headless.ctx(), w.clock);

        EXPECT_EQ(w.toast(), c.flash);
        std::vector<std::string> const notices = w.take("notice ");
        EXPECT_EQ(notices, c.notice ? std::vector<std::string> { *c.notice } : std::vector<std::string> {});
        EXPECT_EQ(w.looks.size(), c.looked ? 1u : 0u);
        EXPECT_EQ(urls,
            c.opened_asset ? std::vector<std::string> { "https://example.com/wendle-0.2.0" }
                           : std::vector<std::string> {});
        EXPECT_EQ(
            w.swaps, c.swapped ? std::vector<std::string> { "/tmp/staged/wendle 0.2.0" } : std::vector<std::string> {});
        // The program started is the path the swap returned, not the staged one, so a start
        // recorded here also shows that the swap's result was passed on.
        EXPECT_EQ(w.starts, c.started ? std::vector<fs::path> { "/opt/wendle/wendle" } : std::vector<fs::path> {});
        EXPECT_EQ(w.app->quitting(), c.quit);
        bool const saved = wendle_test::read_file(w.notes / "Note.md") == "typed # Note\n";
        // In the rows where the config folder is missing, or the swap or start fails, the note
        // must still be on disk, since saving comes before those steps. The idle and can't-install
        // rows never reach the save, so there the file keeps its old text.
        EXPECT_EQ(saved, c.state == State::Ready && !c.preview && !c.unwritable) << "saved before the swap only";
    }
}

} // namespace updates_tests
