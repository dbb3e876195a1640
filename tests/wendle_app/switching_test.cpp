// Telling the kind of a vault, the saves before a switch, and the small rules
// of opening: the writer identity, zones plugins name, the picker's start.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "fake_keychain.hpp"
#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/hex.hpp"

namespace switching_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;

// The trace holds a pointer to this object, so it must stay where it was built. The application is
// declared last and so destroyed first, while the list it writes to and the headless window still
// exist.
struct Built {
    gui::headless::Headless headless;
    std::vector<std::string> heard;
    std::unique_ptr<WendleApp> app;

    explicit Built(float scale = 1.0f)
        : headless({ 800, 600 }, scale)
    {
        // This changes the environment of the whole process. A test that needs HOME must set it
        // after building this, as the folder question's test does.
        unsetenv("HOME");
        app = WendleApp::new_in(headless.ctx(), {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
    }
    bool heard_line(std::string_view line) const { return std::ranges::find(heard, line) != heard.end(); }
    /// Workers run on the spot, their answers there for the next frame step.
    void run_workers_at_once()
    {
        app::Clocks clocks;
        // The job is finished before spawn returns, so no test here has to wait for a thread.
        // Returning true says that the job was taken.
        clocks.spawn = [](std::function<void()> job) {
            job();
            return true;
        };
        app->set_clocks(std::move(clocks));
    }
};

// Gives what the command printed to its standard output. A pipe that can't be opened gives empty
// text, and the exit status is not looked at.
std::string run(std::string const& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(SwitchVault, TellsTheKindOfVault)
{
    Home home;
    TempDir dir;
    // Low costs, so that making the vault and trying keys stays quick over the many cases.
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    fs::path const sealed = dir.path() / "Secrets.wvault";
    std::string key_hex;
    std::string name;
    {
        // The inner block closes this vault before a case opens the same file; only the key's
        // digits and the name of its keychain entry are kept.
        auto vault = wendle_fs::wvault::VaultFs::create(sealed, "pass", tiny);
        ASSERT_TRUE(vault);
        auto kept = (*vault)->remember_key();
        ASSERT_TRUE(kept);
        key_hex = wendle_shared::hex::encode(std::span<uint8_t const>(kept->bytes()));
        name = "vault/" + WendleApp::vault_key((*vault)->uuid());
    }
    fs::path const odd = dir.write("notes.bin", "not a vault at all");
    fs::path const folder = dir.path() / "Folder";
    fs::create_directories(folder);
    fs::path const unreadable_record = dir.write("Team.wremote", "{ not json");
    fs::path const record = dir.write("Ok.wremote", R"({"server":"https://n.example","vault":"v1","name":"Ok"})");
    // One digit is swapped for another valid one, so the length and the alphabet still pass and
    // only the vault itself can refuse the key.
    std::string wrong_key = key_hex;
    wrong_key[0] = wrong_key[0] == '0' ? '1' : '0';

    // Where a switch can end: a notice about an unreadable record, the sign-in dialog, the vault
    // opened with its kept key, the password dialog, or a plain folder.
    enum class Road { Remote, SignIn, Encrypted, Unlock, Folder };
    struct Case {
        std::string name;
        fs::path path;
        std::optional<std::string> kept;
        Road road;
        std::optional<std::string> notice = {};
    };
    // The kept key is 64 hex digits. Space around it and upper case are accepted, but one digit
    // fewer, one more or a "g" among them leads to the password dialog. A path that doesn't exist
    // is opened as a folder, not refused.
    Case const cases[] = {
        { "remote record that reads, no sign-in kept", record, {}, Road::SignIn },
        { "remote record that doesn't read", unreadable_record, {}, Road::Remote },
        { "kept key opens it", sealed, key_hex, Road::Encrypted },
        { "kept key trimmed", sealed, "  \t" + key_hex + "\n", Road::Encrypted },
        { "upper-case digits", sealed,
            [&] {
                std::string upper = key_hex;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return upper;
            }(),
            Road::Encrypted },
        { "63 digits", sealed, key_hex.substr(1), Road::Unlock },
        { "65 digits", sealed, key_hex + "0", Road::Unlock },
        { "a non-hex character", sealed, key_hex.substr(0, 63) + "g", Road::Unlock },
        { "no entry", sealed, {}, Road::Unlock },
        { "a refused key", sealed, wrong_key, Road::Unlock },
        { "a file of any name", odd, key_hex, Road::Unlock },
        { "a folder", folder, {}, Road::Folder },
        { "a missing path", dir.path() / "Nowhere", {}, Road::Folder },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        auto chain = std::make_shared<wendle_test::FakeKeychain>();
        // The entry is filed under the sealed vault's name in each case, also when the path opened
        // is another file.
        if (c.kept)
            chain->entries[name] = *c.kept;
        // The keychain and the workers have to be in place before the first switch, so that no
        // opening uses the real ones.
        b.app->set_keychain(chain);
        b.run_workers_at_once();
        fs::path const before = dir.path() / "Before";
        // Another vault is opened first, so that the cases ending in a dialog can show it is still
        // the open one. What was heard up to then is cleared, or its notices would count.
        b.app->switch_vault(before);
        b.heard.clear();

        b.app->switch_vault(c.path);
        // No frame runs here, so the workers' answers are taken up by hand. Both calls are made
        // for each case, whichever kind of vault it opens.
        b.app->finish_opening();
        b.app->finish_remote_opening();
        switch (c.road) {
        case Road::Remote: {
            EXPECT_EQ(b.app->vault_path(), before) << "the open vault stays";
            auto const notices = std::ranges::count_if(
                b.heard, [](std::string const& line) { return line.starts_with("notice That remote vault"); });
            EXPECT_EQ(notices, 1);
            if (c.notice)
                EXPECT_TRUE(b.heard_line(*c.notice));
            else
                EXPECT_TRUE(std::ranges::any_of(b.heard, [](std::string const& line) {
                    return line.starts_with("notice That remote vault couldn't be read: ");
                }));
            break;
        }
        case Road::SignIn: {
            EXPECT_EQ(b.app->vault_path(), before) << "the open vault stays";
            ASSERT_TRUE(b.app->pending());
            auto const* connect = std::get_if<app::pending::Connect>(&*b.app->pending());
            ASSERT_TRUE(connect);
            // The dialog is already busy with the server named in the record, so the user doesn't
            // have to type the address.
            EXPECT_TRUE(connect->state.busy);
            EXPECT_EQ(connect->state.typed, "https://n.example");
            break;
        }
        case Road::Encrypted:
            EXPECT_EQ(b.app->vault_path(), c.path);
            ASSERT_TRUE(b.app->storage()->as_vault());
            // The key name is held without the "vault/" that the keychain entry's name starts
            // with.
            EXPECT_EQ("vault/" + *b.app->vault().key_name, name);
            EXPECT_FALSE(b.app->pending());
            break;
        case Road::Unlock:
            EXPECT_EQ(b.app->vault_path(), before);
            ASSERT_TRUE(b.app->pending());
            // The whole value is compared, so a malformed key, a refused one and a missing one
            // must all lead to the same dialog, with no trace of the reason.
            EXPECT_EQ(*b.app->pending(), app::Pending(app::pending::Unlock { c.path, "", false, false }));
            EXPECT_FALSE(std::ranges::any_of(b.heard, [](std::string const& l) { return l.starts_with("notice"); }))
                << "silently";
            break;
        case Road::Folder:
            EXPECT_EQ(b.app->vault_path(), c.path);
            EXPECT_TRUE(b.app->storage()->shared());
            EXPECT_FALSE(b.app->vault().key_name);
            break;
        }
    }
    // A keychain that can't be read is one more silent way to the dialog.
    Built b;
    // Set up by hand, as the table above can only say whether there is an entry.
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    chain->broken = true;
    b.app->set_keychain(chain);
    b.run_workers_at_once();
    b.app->switch_vault(sealed);
    b.app->finish_opening();
    // Asked exactly once, and only for this vault's entry.
    EXPECT_EQ(chain->asked, std::vector<std::string> { name });
    EXPECT_TRUE(b.app->pending());
    // Nothing was open before this switch, so no vault is open while the dialog waits.
    EXPECT_FALSE(b.app->vault_path());
}

TEST(SetVault, AFailedSaveSwitchesNothing)
{
    Home home;
    TempDir dir;
    Built b;
    b.app->switch_vault(dir.path() / "A");
    std::vector<std::string> failing { "Draft.md", "Plan.canvas" };
    // Captures the list by reference, so emptying it further down is enough to make the next save
    // succeed.
    b.app->stand_ins().saver = [&] { return failing; };
    b.heard.clear();
    b.app->set_vault(dir.path() / "B");
    EXPECT_EQ(b.app->vault_path(), dir.path() / "A");
    ASSERT_TRUE(b.app->pending());
    // The pending question carries both the folder that was asked for and the names of the files
    // that weren't saved.
    EXPECT_EQ(*b.app->pending(), app::Pending(app::pending::SwitchUnsaved { dir.path() / "B", failing }));
    EXPECT_EQ(app::UNSAVED_TITLE, "Couldn't save before switching folders");
    // The saves come before anything of the open vault is let go, so its watch must still be there
    // after a failure.
    EXPECT_FALSE(b.heard_line("open: drop the watch"));

    // "Try again" once the saves go through switches.
    failing.clear();
    // The same call as before, now with nothing failing: the saves are run again and not
    // remembered as failed.
    b.app->set_vault(dir.path() / "B");
    EXPECT_EQ(b.app->vault_path(), dir.path() / "B");
}

TEST(OpenVault, WriterIdentityIsTwoLittleEndianHashesOfTheDeviceId)
{
    // The empty id leaves both hashes at their starting values, and the last one has bytes above
    // 127, which must be hashed as unsigned.
    for (std::string const device : { "", "0123456789abcdef", "caf\xc3\xa9" }) {
        SCOPED_TRACE(device);
        auto const id = app::writer_identity(device);
        // The id goes into the script as hex digits, so no byte of it can upset the quoting of the
        // shell or of Python.
        std::string hex_device;
        for (unsigned char c : device)
            hex_device += fmt::format("{:02x}", c);
        // An independent reckoning to compare with: each byte is xored in before the
        // multiplication, kept to 64 bits, and the two results are packed little-endian into 16
        // bytes. Without python3 the output is empty and the comparison fails.
        std::string const script = fmt::format("python3 -c \"import struct\n"
                                               "def f(b, h):\n"
                                               "    for c in b:\n"
                                               "        h ^= c; h = (h * 0x100000001b3) % 2**64\n"
                                               "    return h\n"
                                               "d = bytes.fromhex('{}')\n"
                                               "print(struct.pack('<QQ', f(d, 0xcbf29ce484222325), f(d, {})).hex())\"",
            hex_device, app::WRITER_BASIS);
        std::string expected = run(script);
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_EQ(wendle_shared::hex::encode(std::span<uint8_t const>(id)), expected);
    }
    // From equal starting values the two halves would be the same, and the identity would hold
    // only 64 bits of difference.
    EXPECT_NE(app::WRITER_BASIS, 0xcbf29ce484222325ULL);
}

TEST(ZoneMissing, WarnsThePluginThatAsked)
{
    Built b;
    // Each entry is the plugin that opens the place, the place's name and its title.
    b.app->plugin_zones() = { { "dash", "top", "Top bar" }, { "dash", "side", "Side" }, { "other", "x", "X" } };
    struct Case {
        std::string key;
        std::optional<std::string> warning;
    };
    // A warning lists the places of the plugin named in the key, in the order they were opened,
    // and never those of others: x is left out for dash. Keys of another kind, or without a place
    // after the plugin, are passed over silently.
    Case const cases[] = {
        { "zone/dash/top", std::nullopt },
        { "zone/dash/bottom", "plugin warn asker: dash has no place called bottom; it opens top, side" },
        { "zone/lonely/top",
            "plugin warn asker: lonely opens no places for other plugins, so nothing will show in lonely/top" },
        { "panel/dash/top", std::nullopt },
        { "zone/dash", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        // The application is shared by the cases, so each must start with an empty list for the
        // exact comparison to hold.
        b.heard.clear();
        b.app->zone_missing("asker", c.key);
        if (c.warning)
            EXPECT_EQ(b.heard, std::vector<std::string> { *c.warning });
        else
            EXPECT_TRUE(b.heard.empty());
    }
}

TEST(ChangeVault, AsksForAFolderWhereTheVaultIs)
{
    Home home;
    TempDir dir;
    fs::create_directories(dir.path() / "Notes" / "Inner");
    // Not a real vault. It is opened below with a plain disk file system, so only its path matters
    // to where the picker starts.
    fs::path const sealed = dir.write("Sealed/x.wvault", "whatever");
    struct Case {
        std::string name;
        std::optional<fs::path> open;
        fs::path start;
    };
    Case const cases[] = {
        { "folder vault", dir.path() / "Notes", dir.path() / "Notes" },
        { "encrypted vault: its file's folder", sealed, dir.path() / "Sealed" },
        { "no vault: home", std::nullopt, home.path() },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        // Must come after the application is built, since that clears HOME; the case with no vault
        // starts there.
        setenv("HOME", home.path().c_str(), 1);
        if (c.open)
            b.app->open_vault(*c.open, std::make_shared<wendle_fs::disk::DiskFs>(*c.open));
        b.app->change_vault();
        ASSERT_TRUE(b.app->asking());
        EXPECT_EQ(b.app->asking()->title, "Open a folder of notes");
        EXPECT_EQ(b.app->asking()->folder, c.start);
    }
    // Cancelling does nothing; a picked folder is switched to.
    Built b;
    b.app->open_vault(dir.path() / "Notes", std::make_shared<wendle_fs::disk::DiskFs>(dir.path() / "Notes"));
    b.app->change_vault();
    // An empty answer is a cancel: the question goes away and the open vault stays.
    b.app->answer_folder(std::nullopt);
    EXPECT_FALSE(b.app->asking());
    EXPECT_EQ(b.app->vault_path(), dir.path() / "Notes");
    b.app->change_vault();
    b.app->answer_folder(dir.path() / "Notes" / "Inner");
    EXPECT_EQ(b.app->vault_path(), dir.path() / "Notes" / "Inner");
}

} // namespace switching_tests

namespace switching_tests {

// Runs the object's frame with the given events.
void frame(gui::headless::Headless& headless, WendleApp& app, std::vector<gui::input::Event> events = {})
{
    // One call is one frame. A test that sends no events still moves the application on by a step.
    gui::input::RawInput raw;
    raw.events = std::move(events);
    headless.run(std::move(raw), [&](gui::Context& ctx) { app.update(ctx); });
}

// The move, the press and the release each get a frame of their own, so a click moves the
// application on by three frames.
void click(gui::headless::Headless& headless, WendleApp& app, gui::Pos2 at)
{
    frame(headless, app, { gui::input::PointerMovedEvent { at } });
    frame(headless, app, { gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
    frame(headless, app, { gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
}

TEST(FolderPicker, ShowsTheFolderAndAnswersAFrameLater)
{
    Home home;
    TempDir dir;
    // The hidden folder and the loose file below are there to be left out: the picker lists only
    // the three visible folders, by name.
    for (auto name : { "Archive", "Notes", "Projects", ".hidden" })
        fs::create_directories(dir.path() / name);
    (void)dir.write("loose.md", "x");
    for (bool dark : { true, false }) {
        for (float scale : { 1.0f, 2.0f }) {
            SCOPED_TRACE(fmt::format("dark {} scale {}", dark, scale));
            Built b(scale);
            gui::headless::Headless& headless = b.headless;
            if (!dark)
                b.app->set_theme(wendle_ui::theme::Theme::light());
            b.app->open_vault(dir.path(), std::make_shared<wendle_fs::disk::DiskFs>(dir.path()));
            b.app->change_vault();
            // Compared right after the question is asked, before any frame, so the rows are read
            // at once and not while drawing.
            ASSERT_EQ(b.app->asking()->rows,
                (std::vector<fs::path> { dir.path() / "Archive", dir.path() / "Notes", dir.path() / "Projects" }));
            frame(headless, *b.app);
            frame(headless, *b.app);
            // Pictures are written only when the variable names a folder, and a failed write
            // doesn't fail the test.
            if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                auto image = headless.render(b.app->theme().bg);
                (void)gui::png::write(fs::path(shots)
                        / fmt::format("folder_picker_{}_{}x.png", dark ? "dark" : "light", static_cast<int>(scale)),
                    image);
            }
            // The first row picked, then Open: the answer comes a frame later.
            click(headless, *b.app, { 300.0f, 70.0f + 22.0f + 44.0f + 30.0f + 12.0f + 4.0f + 15.0f });
            ASSERT_TRUE(b.app->asking());
            EXPECT_EQ(b.app->asking()->chosen, dir.path() / "Archive");
            // 70 + 460 - 22 - 17 gives 491, near the dialog's lower edge, where Open is.
            click(headless, *b.app, { 610.0f, 70.0f + 460.0f - 22.0f - 17.0f });
            ASSERT_TRUE(b.app->asking()) << "not on the frame of the click";
            // The answer is taken up in this frame, so the question is gone and the vault switched
            // only after it.
            frame(headless, *b.app);
            EXPECT_FALSE(b.app->asking());
            EXPECT_EQ(b.app->vault_path(), dir.path() / "Archive");
        }
    }
}

} // namespace switching_tests
