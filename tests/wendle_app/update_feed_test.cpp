// The updater end to end on its own worker threads: a signed feed served over
// HTTPS on 127.0.0.1, a program folder in a temporary folder, and each way a
// release is refused leaving that folder as it was.

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "feed_fixture.hpp"
#include "gui/context.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/updates.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"

namespace update_feed_tests {

namespace fs = std::filesystem;
namespace updates = wendle_app::updates;
using wendle_update_test::FeedServer;
using wendle_update_test::KeyPair;
using wendle_update_test::run;
using wendle_update_test::shell_quoted;

// Makes the missing parent folders first, since an ofstream creates files but not folders.
// Truncating lets digest() write to one file again and again with no bytes left from a longer
// input.
void put_file(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that can't be opened reads as an empty string. The restart test relies on this: it polls
// a file that isn't there until the started program writes it.
std::string bytes_of(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A build folder: the program beside the marker.
void make_program_folder(fs::path const& folder, std::string_view program)
{
    put_file(folder / "wendle", program);
    // The restart test swaps in a program that is really run, so the file needs its execute bit
    // before its folder is zipped.
    fs::permissions(folder / "wendle", fs::perms::owner_all);
    put_file(folder / ".wendle-bundle", "");
}

// A fresh fixture is made for each test, so server, key and folders aren't shared between tests.
// The paths are built from `dir` and from one another, and the notifier from `centre`, so these
// members must keep their order of declaration.
struct UpdaterFeed : ::testing::Test {
    FeedServer server;
    KeyPair signer = KeyPair::make();
    wendle_test::TempDir dir;
    fs::path const apps = dir / "apps";
    fs::path const folder = apps / "wendle";
    // The twin that unchanged() compares the program folder with. A test that alters `folder` by
    // hand must alter this one the same way.
    fs::path const pristine = dir / "pristine";
    gui::Context ctx;
    wendle_ui::settings::Settings settings;
    std::shared_ptr<wendle_ui::notices::Channel> centre = std::make_shared<wendle_ui::notices::Channel>();
    wendle_ui::notices::Notifier notifier { centre, std::make_shared<std::atomic<wendle_ui::notices::NoticeId>>(1),
        nullptr };
    std::string archive;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on with an
        // empty server address.
        ASSERT_FALSE(server.address().empty()) << server.problem();
        make_program_folder(folder, "old program");
        make_program_folder(pristine, "old program");
        fs::path const tree = dir / "release";
        make_program_folder(tree / "wendle", "new program");
        // Zipping from the folder above `wendle` gives entries such as wendle/wendle, with the
        // program folder as the archive's top. The `2>&1` puts zip's complaints into `said` for
        // the failure message.
        auto const [said, ok] = run("cd " + shell_quoted(tree.string()) + " && zip -q -r -y "
            + shell_quoted((dir / "release.zip").string()) + " . 2>&1");
        ASSERT_TRUE(ok) << said;
        archive = bytes_of(dir / "release.zip");
    }

    // Hashes with the system's tool, so the expected digest doesn't come from the code under test.
    // sha256sum prints the digest and then the file's name; cut keeps the 64 hex digits and substr
    // drops the line's end.
    std::string digest(std::string_view bytes)
    {
        put_file(dir / "digest.in", bytes);
        return run("sha256sum " + shell_quoted((dir / "digest.in").string()) + " | cut -c1-64").first.substr(0, 64);
    }

    // Size and digest are parameters, not read from the file at `path`, so a test can publish a
    // list that disagrees with what the server gives. Doubled braces are fmt's way to write a
    // literal one. The text is unsigned until a test signs it.
    std::string manifest(std::string_view version, std::string_view path, std::size_t size, std::string const& sha)
    {
        return fmt::format(R"({{"version":"{}","channel":"stable","published":"","notes":"Quicker.",)"
                           R"("assets":{{"{}":{{"url":"{}/{}","sha256":"{}","size":{}}}}}}})",
            version, wendle_update::PLATFORM, server.address(), path, sha, size);
    }

    // The running version is 0.2.0, so 0.3.0 is an update and 0.1.0 isn't. Of the seams only
    // `here` is replaced, to point at the temporary program folder; it holds its own copy of the
    // path because it outlives this call.
    updates::Updates updater()
    {
        updates::Seams seams;
        fs::path const program = folder / "wendle";
        seams.here = [program] { return wendle_update::install::Install::here(program); };
        return updates::Updates(
            wendle_update::Source { server.address(), { signer.key }, "stable" }, std::move(seams), "0.2.0");
    }

    /// Looks as the user asked and polls frame by frame until the look ends.
    updates::State look(updates::Updates& updater)
    {
        // What the workers find is taken in by poll(), so frames must keep running until looking()
        // turns false.
        updater.look(ctx, "stable", true);
        bool const ended = wendle_test::eventually([&] { return !updater.looking(); },
            [&] {
                ctx.run(gui::input::RawInput {}, [&](gui::Context& c) { updater.poll(c, settings, false, notifier); });
            });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // don't compile in a function that returns one.
        EXPECT_TRUE(ended);
        return updater.state();
    }

    // `diff -r` succeeds when both trees hold the same names and contents, so an added file counts
    // as a change too. Permissions aren't compared.
    bool unchanged()
    {
        auto const [said, ok] = run("diff -r " + shell_quoted(pristine.string()) + " " + shell_quoted(folder.string()));
        EXPECT_TRUE(ok) << said;
        return ok;
    }
    // Downloads go beside the program folder, not into it, so unchanged() doesn't notice them and
    // they need this check of their own.
    bool downloaded(std::string_view version)
    {
        return fs::exists(apps / ".wendle-update" / fmt::format("wendle-{}.zip", version));
    }
};

TEST_F(UpdaterFeed, ANewerSignedReleaseIsDownloadedAndStaged)
{
    server.put("wendle-0.3.0.zip", archive);
    server.put_signed(
        "stable/latest.json", manifest("0.3.0", "wendle-0.3.0.zip", archive.size(), digest(archive)), signer);
    updates::Updates u = updater();
    updates::State const got = look(u);
    auto const* ready = std::get_if<updates::state::Ready>(&got);
    // Fatal, because `ready` is dereferenced below; the status in the message tells how the look
    // ended instead.
    ASSERT_TRUE(ready) << u.view(settings).status;
    EXPECT_EQ(ready->manifest.version, "0.3.0");
    EXPECT_TRUE(downloaded("0.3.0"));
    EXPECT_EQ(bytes_of(ready->staged / "wendle"), "new program");
    EXPECT_TRUE(unchanged()) << "nothing goes in before the restart";
}

TEST_F(UpdaterFeed, EachRefusalLeavesTheProgramFolderAsItWas)
{
    std::string const good_digest = digest(archive);
    std::string tampered = archive;
    // One flipped bit leaves the length as it was, so the size check passes and the digest has to
    // refuse the archive.
    tampered[tampered.size() / 2] ^= 0x01;
    server.put("wendle-0.3.0.zip", archive);
    server.put("tampered.zip", tampered);
    server.put("short.zip", archive.substr(0, archive.size() - 1));
    struct Case {
        std::string_view name;
        std::function<void()> publish;
        std::string status;
        bool kept;
    };
    std::string const signed_manifest = manifest("0.3.0", "wendle-0.3.0.zip", archive.size(), good_digest);
    Case const cases[] = {
        { "a byte changed after signing",
            [&] {
                // Swapping one letter leaves the JSON well formed and just as long, while the
                // signature covers the text before the swap. Nothing but the signature can refuse
                // this list.
                std::string changed = signed_manifest;
                changed.replace(changed.find("Quicker"), 7, "Quicket");
                server.put("stable/latest.json", changed);
                server.put("stable/latest.json.sig", signer.sign(signed_manifest));
            },
            "Couldn't look for updates: its signature isn't by a key this build trusts.", false },
        { "a tampered archive",
            [&] {
                server.put_signed(
                    "stable/latest.json", manifest("0.3.0", "tampered.zip", archive.size(), good_digest), signer);
            },
            "Couldn't look for updates: it isn't what its list says it is (its SHA-256 differs).", false },
        { "a short download",
            [&] {
                // The short file's digest differs as well, so the expected status also pins that
                // the length is judged first: an archive of 1000 bytes would give "it came to 999
                // bytes, not the 1000".
                server.put_signed(
                    "stable/latest.json", manifest("0.3.0", "short.zip", archive.size(), good_digest), signer);
            },
            fmt::format("Couldn't look for updates: it came to {} bytes, not the {} its list says.", archive.size() - 1,
                archive.size()),
            false },
        { "an older release on the own channel",
            [&] {
                // Archive, size, digest and signature all match here, so the version alone
                // decides: 0.1.0 is below the running 0.2.0, which ends as up to date and not as a
                // failure.
                server.put_signed(
                    "stable/latest.json", manifest("0.1.0", "wendle-0.3.0.zip", archive.size(), good_digest), signer);
            },
            "Up to date.", false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        c.publish();
        // A new updater for each case, so no state carries over from the last one. The folders are
        // shared, though, so whatever a case left behind would show in the checks below.
        updates::Updates u = updater();
        (void)look(u);
        // Compares just the start of the status, so text after the expected sentence is allowed.
        EXPECT_EQ(u.view(settings).status.substr(0, c.status.size()), c.status);
        EXPECT_FALSE(downloaded("0.3.0")) << "no archive kept";
        EXPECT_FALSE(downloaded("0.1.0"));
        EXPECT_TRUE(unchanged());
    }
}

TEST_F(UpdaterFeed, APackagedCopyCantInstall)
{
    // The archive itself isn't put on the server: the signed list must be enough for the updater
    // to see that this copy can't install.
    server.put_signed(
        "stable/latest.json", manifest("0.3.0", "wendle-0.3.0.zip", archive.size(), digest(archive)), signer);
    // The marker goes into both folders, or unchanged() would report it as a difference.
    put_file(folder / ".no-update", "");
    put_file(pristine / ".no-update", "");
    updates::Updates u = updater();
    updates::State const got = look(u);
    auto const* out = std::get_if<updates::state::CantInstall>(&got);
    ASSERT_TRUE(out) << u.view(settings).status;
    EXPECT_NE(out->reason.find("package"), std::string::npos) << out->reason;
    EXPECT_FALSE(downloaded("0.3.0"));
    EXPECT_TRUE(unchanged());
}

// The whole way in the application: a look that stages the release, then
// "Restart to update", which saves the note, swaps the program folder and
// starts the new build, which writes down how it was started.
TEST_F(UpdaterFeed, RestartingSavesSwapsAndStartsTheStagedBuild)
{
    fs::path const said = dir / "started-with";
    // The new "program" is a shell script that writes its arguments to a file, which shows both
    // that it was started and how.
    std::string const program = "#!/bin/sh\necho \"$@\" > " + shell_quoted(said.string()) + "\n";
    fs::path const tree = dir / "runnable";
    make_program_folder(tree / "wendle", program);
    auto const [zipped, ok] = run("cd " + shell_quoted(tree.string()) + " && zip -q -r -y "
        + shell_quoted((dir / "runnable.zip").string()) + " . 2>&1");
    ASSERT_TRUE(ok) << zipped;
    std::string const release = bytes_of(dir / "runnable.zip");
    server.put("wendle-0.3.0.zip", release);
    server.put_signed(
        "stable/latest.json", manifest("0.3.0", "wendle-0.3.0.zip", release.size(), digest(release)), signer);

    wendle_test::Screen w(wendle_test::Files { { "Note.md", "# Note\n" } });
    updates::Updates& u = w.app->updates_mut();
    // Source and seam must be in place before check_for_updates(), so that the look reads the
    // test's server and finds the temporary folder.
    u.set_source(wendle_update::Source { server.address(), { signer.key }, "stable" });
    fs::path const installed = folder / "wendle";
    u.seams.here = [installed] { return wendle_update::install::Install::here(installed); };
    w.app->check_for_updates(w.headless.ctx());
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return std::holds_alternative<updates::state::Ready>(u.state()); }, [&] { w.frame(); }))
        << u.view(settings).status;

    w.open("Note.md");
    // Leaves the note with an unsaved edit, which the restart has to write to disk.
    ASSERT_TRUE(w.tab("Note.md")->editor->document.replace_range(0, 0, "typed "));
    w.app->restart_to_update(w.headless.ctx(), w.clock);
    EXPECT_TRUE(w.app->quitting());
    EXPECT_EQ(wendle_test::read_file(w.notes / "Note.md"), "typed # Note\n") << "saved before the swap";
    EXPECT_EQ(bytes_of(installed), program) << "the staged build is in place";
    // The new build runs as its own process and may write late. The shell creates the file before
    // echo fills it, so the wait is for content, not for the file to exist.
    ASSERT_TRUE(wendle_test::eventually([&] { return !bytes_of(said).empty(); }));
    // The argument is the id of the process that did the restart, here the test itself; with id
    // 4242 the file holds "--after-update 4242" and echo's newline.
    EXPECT_EQ(bytes_of(said), fmt::format("--after-update {}\n", getpid()));
}

} // namespace update_feed_tests
