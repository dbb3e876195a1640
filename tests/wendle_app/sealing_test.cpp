// Encrypted vaults from the application: making and unlocking them on
// workers, wrong passphrases, changing the passphrase, keeping the key on
// this computer, sealing, and the passphrase dialogs driven by keyboard.

#include <gtest/gtest.h>

#include <map>

#include "fake_keychain.hpp"
#include "gui/headless.hpp"
#include "home.hpp"
#include "screen.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"

namespace sealing_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;
namespace wvault = wendle_fs::wvault;
namespace input = gui::input;

// Drives the application's encrypted vaults on the test's thread: Sealed puts each worker's job in
// a list, and work() runs them and has the application take the results. Tests can thus look at
// the state in between, when the key is still being made. A passphrase question is answered either
// by set_pending and then resolve_pending, or by input events given to frame(). Outcomes are read
// from the open vault, the pending question, the lines in heard and the fake keychain's entries.
// TINY keeps making a key cheap, both for files the tests create and for those the application
// creates.
wvault::Kdf const TINY { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };

// An application whose workers wait in a list until the test runs them.
struct Sealed {
    Home home;
    TempDir dir;
    // Declared before app, which is given its context, and so destroyed after it.
    gui::headless::Headless headless { { 1000, 700 } };
    std::unique_ptr<WendleApp> app;
    // What the application reports through its trace, one line each, such as "notice Title: text"
    // or "error text". Tests clear it before the step they want to judge.
    std::vector<std::string> heard;
    // Jobs handed over by spawn and not yet run. Its size tells how many workers the application
    // tried to start since the last work().
    std::vector<std::function<void()>> jobs;
    // Shared with the application, so a test can read its entries, see which accounts were asked
    // for, or make it refuse.
    std::shared_ptr<wendle_test::FakeKeychain> chain = std::make_shared<wendle_test::FakeKeychain>();
    // Set to false to act as a system that can't start another thread.
    bool can_spawn = true;
    // A plain folder opened at the start. It is the vault that has to stay open when opening
    // another one fails or is cancelled.
    fs::path before = dir.path() / "Before";
    double clock = 1.0;

    Sealed()
    {
        fs::create_directories(before);
        app = WendleApp::new_in(headless.ctx(), {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        app->set_keychain(chain);
        app::Clocks clocks;
        // The result tells the application whether the job was taken. On false the job is dropped,
        // so nothing will ever answer and the application has to end the wait itself.
        clocks.spawn = [this](std::function<void()> job) {
            if (!can_spawn)
                return false;
            jobs.push_back(std::move(job));
            return true;
        };
        clocks.kdf = [] { return TINY; };
        app->set_clocks(std::move(clocks));
        app->switch_vault(before);
        // Opening the first vault may report things and queue jobs of its own. Both are dropped
        // without being run, so a test can expect exactly one job after its own first step.
        heard.clear();
        jobs.clear();
    }

    // Runs the waiting workers, first come first, then takes what they sent.
    void work()
    {
        // The list is moved out before the loop, so a job queued by a running one waits for the
        // next call and doesn't change the vector being walked.
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& job : now)
            job();
        // These calls take the results without drawing a frame, so a test sees the outcome alone
        // and not what update() would do after it.
        app->finish_opening();
        app->finish_relock();
    }

    bool heard_line(std::string_view line) const { return std::ranges::find(heard, line) != heard.end(); }
    // For lines that end in a reason the test doesn't spell out; heard_line needs the whole line
    // to match.
    bool heard_start(std::string_view start) const
    {
        return std::ranges::any_of(heard, [&](std::string const& l) { return l.starts_with(start); });
    }
    std::optional<app::Pending> pending() const { return app->pending(); }

    // Runs one update with the given events. The time moves on by 0.25 each call, so no two frames
    // share the same time.
    void frame(std::vector<input::Event> events = {})
    {
        input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.25;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
};

// Creates an encrypted vault file and the folders above it. The vault object ends with this
// function, so the application later unlocks what is on disk. A failure is recorded but the path
// is returned all the same.
fs::path make_file(fs::path const& path, std::string_view passphrase)
{
    fs::create_directories(path.parent_path());
    auto made = wvault::VaultFs::create(path, passphrase, TINY);
    EXPECT_TRUE(made);
    return path;
}

// Opened replaces the vault, AskedAgain keeps the old one and puts the question back, and Failed
// keeps the old one with no question, since another passphrase can't turn a text file into a
// vault.
TEST(EncryptedVaults, MakingAndUnlockingEndInTheVaultOrAReasonToAskAgain)
{
    enum class End { Opened, AskedAgain, Failed };
    struct Case {
        std::string_view name;
        bool make;
        std::vector<std::string> passphrases;
        bool keep;
        End end;
    };
    Case const cases[] = {
        { "made, key kept", true, { "pass" }, true, End::Opened },
        { "unlocked, key not kept", false, { "pass" }, false, End::Opened },
        { "unlocked, key kept", false, { "pass" }, true, End::Opened },
        { "refused once", false, { "nope" }, true, End::AskedAgain },
        { "refused twice", false, { "nope", "still not" }, true, End::AskedAgain },
        { "refused, switch off", false, { "nope" }, false, End::AskedAgain },
        { "not a vault", false, { "pass" }, false, End::Failed },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sealed s;
        fs::path const path = s.dir.path() / "Secrets.wvault";
        // Plain text lies where the vault should be, so it is the file that is refused and not the
        // passphrase. A case that makes a vault leaves the path free.
        if (c.end == End::Failed)
            (void)s.dir.write("Secrets.wvault", "not a vault at all");
        else if (!c.make)
            make_file(path, "pass");
        // "refused twice" goes round two times: the second answer is given to the question the
        // first refusal brought back.
        for (std::string const& passphrase : c.passphrases) {
            // The answer of the dialog, as the user gives it.
            s.app->set_pending(c.make
                    ? app::Pending(app::pending::NewVault { path, passphrase, passphrase, c.keep, {} })
                    : app::Pending(app::pending::Unlock { path, passphrase, false, c.keep }));
            // Button 0 is the one that goes on with the question; button 1 cancels it.
            s.app->resolve_pending(0, s.headless.ctx(), 0.0);
            ASSERT_TRUE(s.pending());
            EXPECT_EQ(*s.pending(), app::Pending(app::pending::Opening { path })) << "working while the key is made";
            ASSERT_EQ(s.jobs.size(), 1u);
            s.work();
            // work() may have made the application queue something new. It is dropped so that the
            // next round again counts exactly one job.
            s.jobs.clear();
        }
        switch (c.end) {
        case End::Opened: {
            EXPECT_FALSE(s.pending());
            EXPECT_EQ(s.app->vault_path(), path);
            wvault::VaultFs* sealed = s.app->storage()->as_vault();
            ASSERT_TRUE(sealed);
            // A kept key leaves its mark in two places, the vault itself and the keychain, and
            // both have to follow the switch.
            EXPECT_EQ(sealed->key_kept(), c.keep);
            std::string const account = "vault/" + WendleApp::vault_key(sealed->uuid());
            ASSERT_EQ(s.chain->entries.count(account), c.keep ? 1u : 0u);
            if (c.keep) {
                std::string const& hex = s.chain->entries[account];
                // 64 lower-case hex digits spell a key of 32 bytes. The account is "vault/" with 6
                // characters and then 32 for the vault's id.
                EXPECT_EQ(hex.size(), 64u);
                EXPECT_TRUE(std::ranges::all_of(hex, [](char ch) { return std::isxdigit(ch) && !std::isupper(ch); }));
                EXPECT_EQ(account.size(), 6u + 32u);
            }
            // The choice is held only while the key is being made. Left set, it would carry over
            // into the next opening.
            EXPECT_FALSE(s.app->sealing().keep_key) << "used once";
            break;
        }
        case End::AskedAgain:
            EXPECT_EQ(s.app->vault_path(), s.before) << "the old vault stays";
            ASSERT_TRUE(s.pending());
            // The question comes back with the passphrase emptied, the mark for a refused one set,
            // and the keep switch as the user left it.
            EXPECT_EQ(*s.pending(), app::Pending(app::pending::Unlock { path, "", true, c.keep }));
            EXPECT_FALSE(s.heard_start("notice")) << "no notice for a wrong passphrase";
            break;
        case End::Failed:
            EXPECT_EQ(s.app->vault_path(), s.before);
            EXPECT_FALSE(s.pending());
            EXPECT_TRUE(s.heard_start("error Couldn't open the vault: "));
            EXPECT_TRUE(s.heard_start("notice That vault couldn't be opened: "));
            break;
        }
    }
}

// Both unlocks run to their end and both would succeed, so what decides is which request came
// last, not which result is there.
TEST(EncryptedVaults, OnlyTheNewestUnlockIsTakenAndAStartlessWorkerLeavesNoDialog)
{
    Sealed s;
    fs::path const first = make_file(s.dir.path() / "First.wvault", "one");
    fs::path const second = make_file(s.dir.path() / "Second.wvault", "two");
    s.app->unlock_vault(first, "one");
    s.app->unlock_vault(second, "two");
    ASSERT_EQ(s.jobs.size(), 2u);
    s.work();
    EXPECT_EQ(s.app->vault_path(), second);
    EXPECT_FALSE(s.pending());

    // A refused passphrase of a replaced unlock doesn't bring the dialog back.
    s.app->unlock_vault(first, "wrong");
    s.app->unlock_vault(first, "one");
    // Swapped so that the right passphrase is tried first and the refused one reports last. The
    // late refusal belongs to the replaced request and must not count, although it is the newest
    // answer.
    std::swap(s.jobs[0], s.jobs[1]);
    s.work();
    EXPECT_EQ(s.app->vault_path(), first);
    EXPECT_FALSE(s.pending());

    // With spawn refusing, the Opening state has to be taken back within resolve_pending, as no
    // job will ever report. No work() follows, so the checks see what that one call left behind.
    s.can_spawn = false;
    s.app->set_pending(app::pending::Unlock { second, "two", false, true });
    s.app->resolve_pending(0, s.headless.ctx(), 0.0);
    EXPECT_FALSE(s.pending()) << "no working dialog left waiting";
    EXPECT_FALSE(s.app->sealing().opening);
    EXPECT_TRUE(s.heard_start("notice That vault couldn't be opened: "));
    EXPECT_EQ(s.app->vault_path(), first);
}

// Ties the new passphrase to the key kept under the old one: the first unlock keeps its key, the
// passphrase is changed, and the keychain entry made before the change still has to open the
// vault.
TEST(EncryptedVaults, ChangingThePassphraseKeepsAKeptKeyWorking)
{
    Sealed s;
    fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "old");
    s.app->set_pending(app::pending::Unlock { path, "old", false, true });
    s.app->resolve_pending(0, s.headless.ctx(), 0.0);
    s.work();
    ASSERT_EQ(s.app->vault_path(), path);
    s.heard.clear();

    // Calls the change directly, without its dialog. It is a job like an unlock, so the progress
    // notice stands until work() takes the result.
    s.app->relock_vault("new");
    EXPECT_TRUE(s.heard_line("notice : Changing the passphrase. Turning a passphrase into a key is slow on purpose."));
    ASSERT_TRUE(s.app->sealing().progress);
    s.work();
    EXPECT_FALSE(s.app->sealing().progress) << "the progress notice goes with the answer";
    EXPECT_TRUE(s.heard_line("notice Passphrase changed: It opens with the new passphrase from now on."));
    // Both checks unlock the file on disk anew, so they show that the change was written and isn't
    // only in the application's memory.
    EXPECT_FALSE(wvault::VaultFs::unlock(path, "old"));
    EXPECT_TRUE(wvault::VaultFs::unlock(path, "new"));

    // The kept key opens it without asking, as before.
    s.app->switch_vault(s.before);
    // Reading the keychain is a job of its own, so work() is needed here even though nobody types
    // a passphrase.
    s.app->switch_vault(path);
    s.work();
    EXPECT_EQ(s.app->vault_path(), path);
    EXPECT_FALSE(s.pending());

    // A folder vault has no passphrase; the failure is told and logged.
    s.app->switch_vault(s.before);
    s.heard.clear();
    s.app->relock_vault("new");
    s.work();
    EXPECT_TRUE(s.heard_line("error Couldn't change the passphrase: this vault has no passphrase to change"));
    EXPECT_TRUE(s.heard_line("notice Passphrase not changed: this vault has no passphrase to change"));
    EXPECT_FALSE(s.app->sealing().progress);
}

TEST(EncryptedVaults, KeyKeptInStepWithTheKeychain)
{
    // `slot` is what the vault says about a kept key and `entry` is what the keychain really
    // holds. They part only in the last case: the entry is erased without the vault knowing, so
    // the slot stays true, the entry is gone, and the next opening has to ask.
    struct Case {
        std::string_view name;
        bool refuse;
        bool forget_after;
        bool delete_entry;
        bool slot;
        bool entry;
        bool asks_next_time;
    };
    Case const cases[] = {
        { "kept", false, false, false, true, true, false },
        { "keychain refuses", true, false, false, false, false, true },
        { "forgotten", false, true, false, false, false, true },
        { "entry deleted behind its back", false, false, true, true, false, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sealed s;
        fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "pass");
        s.app->unlock_vault(path, "pass");
        s.work();
        ASSERT_EQ(s.app->vault_path(), path);
        // Set only after the vault is open, so the refusal meets the attempt to keep the key and
        // nothing earlier.
        s.chain->refuse = c.refuse;
        s.app->remember_vault_key(true);
        if (c.forget_after)
            s.app->remember_vault_key(false);
        // key_name is the account without its "vault/" prefix, which is added wherever the
        // keychain's entries are looked up.
        std::string const account = *s.app->vault().key_name;
        if (c.delete_entry)
            s.chain->entries.erase("vault/" + account);
        // When the keychain refuses, the vault must not claim a kept key either, or the two would
        // disagree from then on.
        EXPECT_EQ(s.app->storage()->as_vault()->key_kept(), c.slot);
        EXPECT_EQ(s.chain->entries.count("vault/" + account), c.entry ? 1u : 0u);
        // Compared with c.refuse, so the line must be there on a refusal and must be absent in the
        // other cases.
        EXPECT_EQ(s.heard_line("notice Nothing was changed: the keychain is locked"), c.refuse);
        EXPECT_EQ(s.heard_line("error Couldn't change what this computer keeps for the vault: the keychain is locked"),
            c.refuse);

        s.app->switch_vault(s.before);
        s.app->switch_vault(path);
        s.work();
        EXPECT_EQ(s.pending().has_value(), c.asks_next_time);
        // When the passphrase is asked for, the folder opened just before stays the open vault
        // until it is answered.
        EXPECT_EQ(s.app->vault_path(), c.asks_next_time ? s.before : path);
    }
}

// A keychain that takes its time (a desktop service that hangs) is asked on a
// worker: the window goes on, the vault before stays open, and the answer
// opens the vault, or the passphrase is asked for, only when it comes.
TEST(EncryptedVaults, TheKeptKeyIsReadOnAWorker)
{
    Sealed s;
    fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "pass");
    s.app->unlock_vault(path, "pass");
    s.work();
    s.app->remember_vault_key(true);
    std::string const account = "vault/" + *s.app->vault().key_name;
    ASSERT_EQ(s.chain->entries.count(account), 1u);

    // The kept case has to come first: the second round erases the entry for good, while the vault
    // still believes its key is kept.
    for (bool kept : { true, false }) {
        SCOPED_TRACE(kept ? "kept" : "gone");
        if (!kept)
            s.chain->entries.erase(account);
        s.app->switch_vault(s.before);
        // Cleared after the switch away, so whatever is listed from here on was asked while
        // opening the encrypted vault.
        s.chain->asked.clear();
        s.heard.clear();
        s.app->switch_vault(path);
        EXPECT_TRUE(s.chain->asked.empty()) << "not asked on the window's thread";
        EXPECT_FALSE(s.pending()) << "no dialog while it is asked";
        // A whole frame passes with the job still waiting, which is what a slow keychain looks
        // like to the window.
        s.frame();
        EXPECT_EQ(s.app->vault_path(), s.before);
        EXPECT_TRUE(s.chain->asked.empty()) << "nor in the frame";
        s.work();
        // One read, and for this vault's account only.
        EXPECT_EQ(s.chain->asked, std::vector<std::string> { account });
        EXPECT_EQ(s.app->vault_path(), kept ? path : s.before);
        if (kept)
            EXPECT_FALSE(s.pending());
        else
            EXPECT_EQ(*s.pending(), app::Pending(app::pending::Unlock { path, "", false, false }));
        EXPECT_FALSE(s.heard_start("notice")) << "silently either way";
    }

    // With no worker to be had, the passphrase is asked for at once.
    s.app->switch_vault(s.before);
    s.can_spawn = false;
    // No work() follows: the question has to be there as soon as switch_vault returns.
    s.app->switch_vault(path);
    EXPECT_EQ(*s.pending(), app::Pending(app::pending::Unlock { path, "", false, false }));
}

// Sealing writes the vault's contents to its file. The test breaks the place it writes to, checks
// what is reported, then repairs it and checks that nothing was lost.
TEST(EncryptedVaults, SealingReportsOnlyAFailure)
{
    Sealed s;
    (void)s.app->commit_vault();
    EXPECT_TRUE(s.heard.empty()) << "a folder vault reports nothing";

    // The vault gets a folder of its own, so removing that folder takes away both the file and the
    // place to write it.
    fs::path const folder = s.dir.path() / "Away";
    fs::path const path = make_file(folder / "Secrets.wvault", "pass");
    s.app->unlock_vault(path, "pass");
    s.work();
    ASSERT_EQ(s.app->vault_path(), path);
    // The path leads into the vault file as if it were a folder. The note changes only what the
    // application holds until the vault is sealed.
    ASSERT_TRUE(s.app->write_in_vault(path / "note.md", "kept in memory"));
    fs::remove_all(folder);
    s.heard.clear();
    (void)s.app->commit_vault();
    EXPECT_TRUE(s.heard_start("error Couldn't seal the vault: "));
    EXPECT_TRUE(s.heard_start("notice Vault not saved: This vault couldn't be written: "));

    // The contents stay in memory and the next seal writes them.
    fs::create_directories(folder);
    s.heard.clear();
    (void)s.app->commit_vault();
    EXPECT_FALSE(s.heard_start("error"));
    // Unlocked afresh from disk, so finding the note proves that it reached the file.
    auto again = wvault::VaultFs::unlock(path, "pass");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->read(*wendle_fs::VPath::parse("note.md")), "kept in memory");
}

// A new vault is made without a switch that saved first, and the old
// vault's tabs close when it opens: what they hold is written before, or
// the old vault stays open with it.
TEST(EncryptedVaults, TypingNotYetSavedIsWrittenBeforeTheNewVaultOpens)
{
    for (bool writable : { true, false }) {
        SCOPED_TRACE(writable ? "written" : "can't be written");
        Sealed s;
        wendle_test::unfilled(*s.app);
        fs::path const note = s.before / "A.md";
        wendle_test::write_file(note, "# A\n");
        s.app->open_looking(note, true);
        ASSERT_TRUE(s.app->front_tab());
        // The text goes in at the start of the note, so "# A\n" becomes "typed # A\n". It isn't
        // saved yet when the new vault is asked for.
        s.app->front_tab_mut()->editor->document.insert("typed ");
        if (!writable) {
            // A folder in the note's place makes the write fail whatever rights the user has,
            // which taking away permissions wouldn't do for an administrator.
            fs::remove(note);
            fs::create_directory(note);
        }
        fs::path const path = s.dir.path() / "Secrets.wvault";
        s.app->set_pending(app::pending::NewVault { path, "pass", "pass", false, {} });
        s.app->resolve_pending(0, s.headless.ctx(), 0.0);
        s.work();
        if (writable) {
            EXPECT_EQ(s.app->vault_path(), path);
            EXPECT_EQ(wendle_test::read_file(note), "typed # A\n");
        } else {
            EXPECT_EQ(s.app->vault_path(), s.before) << "the old vault stays open";
            ASSERT_TRUE(s.app->front_text());
            EXPECT_EQ(*s.app->front_text(), "typed # A\n");
            ASSERT_TRUE(s.pending());
            // The question about unsaved text takes the place of the Opening one, though the new
            // vault's key was made.
            EXPECT_TRUE(std::holds_alternative<app::pending::SwitchUnsaved>(*s.pending()));
        }
    }
}

TEST(EncryptedVaults, PickerStartsBesideTheOpenVault)
{
    Sealed s;
    // Placed in a folder of its own so that the two starting points differ: for an encrypted vault
    // the picker starts in the folder that holds the file, for a folder vault in that folder
    // itself.
    fs::path const path = make_file(s.dir.path() / "Sub" / "Secrets.wvault", "pass");
    s.app->unlock_vault(path, "pass");
    s.work();
    s.app->open_encrypted_vault();
    ASSERT_TRUE(s.app->asking());
    EXPECT_EQ(s.app->asking()->title, "Open an encrypted vault");
    EXPECT_EQ(s.app->asking()->filter, "Encrypted vault");
    EXPECT_EQ(s.app->asking()->extension, "wvault");
    EXPECT_EQ(s.app->asking()->folder, path.parent_path());
    s.app->switch_vault(s.before);
    s.app->open_encrypted_vault();
    EXPECT_EQ(s.app->asking()->folder, s.before);
    s.app->answer_folder(path);
    EXPECT_TRUE(s.pending()) << "no kept key: the picked vault asks for its passphrase";
}

// The passphrase field has the focus from the start, Tab leads to the keep switch, Space turns it
// on, and Enter answers the dialog from there without going to a button.
TEST(EncryptedVaults, UnlockByKeyboardAlone)
{
    Sealed s;
    fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "pass");
    // This vault never had its key kept, so the question is there at once, with no job to run
    // first.
    s.app->switch_vault(path);
    ASSERT_TRUE(s.pending());
    // Draws the dialog once before typing, as the text needs a field that is there to receive it.
    s.frame();
    s.frame({ input::TextEvent { "pass" } });
    s.frame({ input::KeyEvent { input::Key::Tab, true, false, {} } });
    // Space is pressed and released within one frame, while the other keys are only pressed.
    s.frame({ input::KeyEvent { input::Key::Space, true, false, {} },
        input::KeyEvent { input::Key::Space, false, false, {} } });
    s.frame({ input::KeyEvent { input::Key::Enter, true, false, {} } });
    ASSERT_TRUE(s.pending());
    EXPECT_EQ(*s.pending(), app::Pending(app::pending::Opening { path }));
    EXPECT_TRUE(s.app->sealing().keep_key) << "Space turned the switch on";
    s.work();
    EXPECT_EQ(s.app->vault_path(), path);
    EXPECT_TRUE(s.app->storage()->as_vault()->key_kept());
}

// The keep row of both passphrase dialogs: a 44 by 28 switch at the row's
// right edge, beside its label at 12.5 points, centred on one line.
TEST(EncryptedVaults, KeepRowBesideItsSwitch)
{
    struct Case {
        char const* id;
        app::Pending pending;
    };
    Case const cases[] = {
        { "unlock-keep", app::pending::Unlock { "/v/Secrets.wvault", "", false, true } },
        { "nv-keep", app::pending::NewVault { "/v/Team.wvault", "", "", false, std::nullopt } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        Sealed s;
        gui::set_accessibility(s.headless.ctx(), true);
        s.app->set_pending(c.pending);
        s.frame();
        s.frame();
        auto const& tree = s.headless.output().accessibility;
        ASSERT_TRUE(tree);
        // The switch is found by the id its dialog gives it, so renaming that id breaks this test.
        auto const* knob = tree->find({ gui::id::make(c.id).value });
        ASSERT_TRUE(knob);
        EXPECT_FLOAT_EQ(knob->bounds.width(), 44.0f);
        EXPECT_FLOAT_EQ(knob->bounds.height(), 28.0f);
        std::optional<gui::Rect> label;
        float size = 0.0f;
        for (auto const& shape : s.headless.output().shapes) {
            auto const* t = std::get_if<gui::shape::TextShape>(&shape.shape.value);
            if (t && t->galley->job.text == app::KEEP_LABEL) {
                // The galley's rect is relative to where the text is placed. Adding the position
                // gives window coordinates, which can be compared with the switch's bounds.
                label = t->galley->rect.translate(t->pos);
                size = t->galley->job.sections.at(0).format.font_id.size;
            }
        }
        ASSERT_TRUE(label);
        EXPECT_FLOAT_EQ(size, 12.5f);
        EXPECT_NEAR(label->center().y, knob->bounds.center().y, 1.0f);
        EXPECT_LT(label->max.x, knob->bounds.min.x);
    }
}

// What the two dialogs that take a new passphrase do with what was typed:
// an empty passphrase is told first, then two that differ; either way the
// question comes back with empty fields and the switch as it was.
TEST(PassphraseDialogs, ANewPassphraseIsCheckedBeforeAnythingStarts)
{
    // An empty `problem` means that the passphrase is accepted and a job starts.
    struct Case {
        std::string_view name;
        bool change;
        std::string passphrase;
        std::string again;
        std::optional<std::string_view> problem;
    };
    // An empty first field with "x" below it breaks both rules, and the missing passphrase is the
    // one told. "north" and "North" show that upper and lower case count as different.
    Case const cases[] = {
        { "new: both empty", false, "", "", app::NO_PASSPHRASE },
        { "new: empty first, something again", false, "", "x", app::NO_PASSPHRASE },
        { "new: two that differ", false, "north", "south", app::NOT_THE_SAME },
        { "new: the same", false, "north", "north", std::nullopt },
        { "change: both empty", true, "", "", app::NO_PASSPHRASE },
        { "change: two that differ", true, "north", "North", app::NOT_THE_SAME },
        { "change: the same", true, "north", "north", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sealed s;
        fs::path const path = s.dir.path() / "Team.wvault";
        if (c.change) {
            make_file(path, "old");
            s.app->unlock_vault(path, "old");
            s.work();
            ASSERT_EQ(s.app->vault_path(), path);
            s.app->change_passphrase();
            ASSERT_EQ(s.pending(), app::Pending(app::pending::ChangePassphrase {}));
            // Puts the typed answers into the question that change_passphrase() just opened, in
            // place of typing them.
            s.app->set_pending(app::pending::ChangePassphrase { std::nullopt, c.passphrase, c.again });
            // Drops what earlier steps may have queued, so the checks below count only what
            // resolve_pending starts.
            s.jobs.clear();
        } else {
            s.app->set_pending(app::pending::NewVault { path, c.passphrase, c.again, true, std::nullopt });
        }
        s.app->resolve_pending(0, s.headless.ctx(), 0.0);
        if (c.problem) {
            EXPECT_TRUE(s.jobs.empty()) << "nothing reaches the vault";
            std::string const problem(*c.problem);
            // Both fields are emptied and the reason is put into the question itself, so the
            // dialog can show it when it is drawn again.
            EXPECT_EQ(s.pending(),
                c.change ? app::Pending(app::pending::ChangePassphrase { problem, "", "" })
                         : app::Pending(app::pending::NewVault { path, "", "", true, problem }));
            s.app->resolve_pending(1, s.headless.ctx(), 0.0);
            EXPECT_FALSE(s.pending()) << "Cancel closes it";
            continue;
        }
        ASSERT_EQ(s.jobs.size(), 1u);
        if (c.change) {
            // A change leaves no dialog behind and shows its progress in a notice, whereas a new
            // vault waits in the Opening dialog.
            EXPECT_FALSE(s.pending());
            EXPECT_TRUE(s.app->sealing().progress) << "the change says it is working";
            s.work();
            EXPECT_FALSE(wvault::VaultFs::unlock(path, "old"));
            EXPECT_TRUE(wvault::VaultFs::unlock(path, c.passphrase));
        } else {
            EXPECT_EQ(s.pending(), app::Pending(app::pending::Opening { path }));
            EXPECT_TRUE(s.app->sealing().keep_key);
            s.work();
            EXPECT_EQ(s.app->vault_path(), path);
        }
    }
}

TEST(PassphraseDialogs, AChangeIsOnlyAskedOfAnEncryptedVault)
{
    Sealed s;
    s.app->change_passphrase();
    EXPECT_FALSE(s.pending()) << "a folder of notes has no passphrase";
    fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "old");
    s.app->unlock_vault(path, "old");
    s.work();
    // Another question is left open on purpose, to show that asking for a change replaces it and
    // isn't ignored because of it.
    s.app->set_pending(app::pending::Unlock { path, "", true, false });
    s.app->change_passphrase();
    EXPECT_EQ(s.pending(), app::Pending(app::pending::ChangePassphrase {})) << "it takes the place of the one before";
}

// Typed into the dialogs: the line under the second field follows what is
// typed at once, and the passphrase itself is never painted or put in the
// accessibility tree.
TEST(PassphraseDialogs, TheSecondFieldSaysAtOnceWhetherTheTwoAgree)
{
    struct Case {
        std::string_view name;
        bool change;
        std::string first;
        std::string second;
        std::vector<std::string_view> shown;
        std::vector<std::string_view> not_shown;
    };
    // "lanterns" begins with "lantern", so comparing only the start of the second field wouldn't
    // do. Only the dialog for a change is expected to confirm that the two agree, and an empty
    // second field isn't called different yet.
    Case const cases[] = {
        { "new, differing", false, "lantern", "lanterns", { "Not the same yet" }, {} },
        { "new, the same", false, "lantern", "lantern", {}, { "Not the same yet" } },
        { "new, second empty", false, "lantern", "", {}, { "Not the same yet" } },
        { "change, differing", true, "lantern", "lamp", { "Not the same yet." }, { "Both the same." } },
        { "change, the same", true, "lantern", "lantern", { "Both the same." }, { "Not the same yet" } },
        { "change, second empty", true, "lantern", "", {}, { "Both the same.", "Not the same yet" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Sealed s;
        gui::set_accessibility(s.headless.ctx(), true);
        if (c.change)
            s.app->set_pending(app::pending::ChangePassphrase {});
        else
            s.app->set_pending(app::pending::NewVault { s.dir.path() / "Team.wvault", "", "", false, std::nullopt });
        s.frame();
        // Typed without a click first, so the first field must already have the focus; Tab then
        // moves to the second.
        s.frame({ input::TextEvent { c.first } });
        s.frame({ input::KeyEvent { input::Key::Tab, true, false, {} } });
        if (!c.second.empty())
            s.frame({ input::TextEvent { c.second } });
        // A frame without input, whose output is what the checks below read.
        s.frame();
        gui::FullOutput const& out = s.headless.output();
        for (std::string_view line : c.shown)
            EXPECT_TRUE(wendle_test::painted(out, line)) << line;
        for (std::string_view line : c.not_shown)
            EXPECT_FALSE(wendle_test::painted(out, line)) << line;
        EXPECT_FALSE(wendle_test::painted(out, c.first));
        ASSERT_TRUE(out.accessibility);
        for (auto const& node : out.accessibility->nodes) {
            // Label, value, description and text runs are all searched, since typed text could
            // reach a screen reader through each of them.
            for (std::string const* text : { &node.label, &node.value, &node.description })
                EXPECT_EQ(text->find(c.first), std::string::npos) << *text;
            for (auto const& run : node.text_runs)
                EXPECT_EQ(run.text.find(c.first), std::string::npos) << run.text;
        }
        ASSERT_TRUE(s.pending());
        // Shows that the typed text did arrive in the question. Without this, keys lost on the way
        // would also pass the checks that nothing is painted.
        std::visit(
            [&](auto const& p) {
                using P = std::decay_t<decltype(p)>;
                // Decided at compile time because the other kinds of question need not have these
                // two fields; reading them there might not compile.
                if constexpr (std::is_same_v<P,
                                  app::pending::NewVault> || std::is_same_v<P, app::pending::ChangePassphrase>) {
                    EXPECT_EQ(p.passphrase, c.first);
                    EXPECT_EQ(p.again, c.second);
                } else {
                    ADD_FAILURE() << "another question";
                }
            },
            *s.pending());
    }
}

// Escape and a click beside the card both cancel the wait; the key that
// was still being made then opens nothing when it comes.
TEST(PassphraseDialogs, ACancelledOpeningOpensNothingWhenTheKeyArrives)
{
    for (bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Escape" : "a click beside it");
        Sealed s;
        fs::path const path = make_file(s.dir.path() / "Secrets.wvault", "pass");
        // The right passphrase, so the vault would open if cancelling had no effect.
        s.app->unlock_vault(path, "pass");
        ASSERT_EQ(s.pending(), app::Pending(app::pending::Opening { path }));
        s.frame();
        if (escape) {
            s.frame({ input::KeyEvent { input::Key::Escape, true, false, {} } });
        } else {
            // The window is 1000 by 700, so this point is 8 from the left edge and 10 from the
            // bottom, away from the card.
            gui::Pos2 const corner { 8.0f, 690.0f };
            s.frame({ input::PointerMovedEvent { corner } });
            s.frame({ input::PointerButtonEvent { corner, input::PointerButton::Primary, true, {} } });
            s.frame({ input::PointerButtonEvent { corner, input::PointerButton::Primary, false, {} } });
        }
        EXPECT_FALSE(s.pending());
        // Cancelling doesn't take the job off the list. It still runs to its end, and its result
        // has to be thrown away when it is taken.
        s.work();
        s.frame();
        EXPECT_EQ(s.app->vault_path(), s.before);
        EXPECT_FALSE(s.pending());
    }
}

TEST(PassphraseDialogs, TitlesNameTheVaultFile)
{
    struct Case {
        fs::path path;
        std::string name;
    };
    // A path ending in ".." has no file name to show, so the path is given whole. The byte ff
    // can't occur in UTF-8, so it becomes U+FFFD, written as ef bf bd.
    Case const cases[] = {
        { "/vaults/Secrets.wvault", "Secrets.wvault" },
        { "/vaults/deep/..", "/vaults/deep/.." },
        { "/vaults/caf\xff.wvault", "caf\xef\xbf\xbd.wvault" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::vault_display_name(c.path), c.name);
        Sealed s;
        // Only the title is of interest: the question is set directly with no job behind it, so
        // none of these paths has to exist.
        s.app->set_pending(app::pending::Opening { c.path });
        s.frame();
        EXPECT_TRUE(wendle_test::painted(s.headless.output(), "Opening \u201c" + c.name + "\u201d"));
        s.app->set_pending(app::pending::Unlock { c.path, "", false, false });
        s.frame();
        EXPECT_TRUE(wendle_test::painted(s.headless.output(), "Open \u201c" + c.name + "\u201d"));
    }
}

} // namespace sealing_tests
