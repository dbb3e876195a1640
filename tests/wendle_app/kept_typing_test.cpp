// Typing kept beside the vault: every key is in the note's journal in the
// frame it is typed, however long the keys keep coming and the autosave
// waits; a start after a crash puts it back into the note, or beside a note
// another program changed meanwhile; saves stamp the note without an undo
// step of their own.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/typing/keeper.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/schema.hpp"

namespace kept_typing_tests {

namespace fs = std::filesystem;
namespace keeper = wendle_core::typing::keeper;
namespace journal = wendle_core::typing::journal;
using gui::input::Key;
using wendle_test::Files;
using wendle_test::read_file;
using wendle_test::Screen;

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

gui::input::Event press(Key key, bool command = false, bool shift = false)
{
    gui::input::Modifiers m;
    m.ctrl = command;
    m.command = command;
    m.shift = shift;
    return gui::input::KeyEvent { key, true, false, m };
}

/// The texts the vault's journals hold now, each its base with its edits.
std::vector<std::string> journaled(wendle_app::app::WendleApp& app)
{
    std::vector<std::string> out;
    if (!app.typing_keeper())
        return out;
    app.typing_keeper()->wait();
    for (keeper::Found const& found : keeper::Keeper::found(app.typing_keeper()->place()))
        out.push_back(journal::replay(found.read.base.text, found.read.edits, found.read.base.edits).value_or("?"));
    return out;
}

/// The process ends without saving anything, as a kill leaves it, and a
/// new one starts over the same home, heard from its start.
void crash_and_start(Screen& w)
{
    if (w.app->typing_keeper())
        w.app->typing_keeper()->wait();
    if (w.app->outside_typing_keeper())
        w.app->outside_typing_keeper()->wait();
    w.app.reset();
    (void)wendle_core::later::wait();
    auto hear = [&w](std::string_view what) { w.heard.emplace_back(what); };
    w.app = wendle_app::app::WendleApp::new_in(w.headless.ctx(), wendle_app::Launch {}, false, true, hear);
    w.app->settings_mut().welcome_seen = true;
    w.app->set_trace(hear);
    wendle_test::unfilled(*w.app);
}

/// The note's text after the properties a save fills in.
std::string body_of(std::string const& text)
{
    if (!text.starts_with("---\n"))
        return text;
    std::size_t const end = text.find("\n---\n");
    return end == std::string::npos ? text : text.substr(end + 5);
}

TEST(KeptTyping, EveryKeyIsInTheJournalInItsFrameWhileTheKeysKeepComing)
{
    Screen w(Files { { "N.md", "# N\n\nbody\n" } });
    ASSERT_TRUE(w.app->typing_keeper()) << "a run that keeps its files keeps typing";
    w.app->settings_mut().autosave_delay = 3.0f;
    w.open("N.md");
    w.frame();
    w.frame({ press(Key::End, true) });
    // Ten keys a second for six seconds, twice the autosave's wait: the file
    // holds none of it, and the journal all of it after each frame.
    std::string typing;
    for (int key = 0; key < 60; ++key) {
        std::string const letter(1, static_cast<char>('a' + key % 26));
        typing += letter;
        w.frame({ typed(letter) }, 0.1);
        ASSERT_EQ(journaled(*w.app), (std::vector<std::string> { "# N\n\nbody\n" + typing })) << "key " << key;
        ASSERT_EQ(read_file(w.notes / "N.md"), "# N\n\nbody\n") << "key " << key;
    }
    // Once the keys stop, the autosave writes the note and the journal goes.
    for (int frame = 0; frame < 40 && read_file(w.notes / "N.md") != "# N\n\nbody\n" + typing; ++frame) {
        w.frame({}, 0.25);
        (void)wendle_core::later::wait();
    }
    w.frame();
    EXPECT_EQ(read_file(w.notes / "N.md"), "# N\n\nbody\n" + typing);
    EXPECT_TRUE(journaled(*w.app).empty());
}

TEST(KeptTyping, AStartAfterACrashPutsTheTypingBack)
{
    struct Case {
        char const* name;
        std::string typed;
        // Another program's text for the file while no wendle runs.
        std::optional<std::string> outside;
        std::string note;
        std::optional<std::string> beside;
        char const* heard;
    };
    Case const cases[] = {
        { "typed into the note", " and more", std::nullopt, "# N\n\nbody and more\n", std::nullopt,
            "typing put back N" },
        { "the note changed meanwhile", " and more", "# N\n\ntheirs\n", "# N\n\ntheirs\n", "# N\n\nbody and more\n",
            "typing kept beside N as N (typed before wendle stopped)" },
        { "nothing typed", "", std::nullopt, "# N\n\nbody\n", std::nullopt, nullptr },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen w(Files { { "N.md", "# N\n\nbody\n" } });
        w.open("N.md");
        w.frame();
        w.frame({ press(Key::End, true), press(Key::ArrowLeft) });
        if (!c.typed.empty())
            w.frame({ typed(c.typed) });
        ASSERT_EQ(read_file(w.notes / "N.md"), "# N\n\nbody\n") << "the autosave hasn't come";
        if (c.outside)
            wendle_test::write_file(w.notes / "N.md", *c.outside);
        w.heard.clear();
        crash_and_start(w);
        EXPECT_EQ(body_of(read_file(w.notes / "N.md")), c.note);
        fs::path const kept = w.notes / "N (typed before wendle stopped).md";
        EXPECT_EQ(fs::exists(kept), c.beside.has_value());
        if (c.beside) {
            EXPECT_EQ(read_file(kept), *c.beside);
        }
        EXPECT_EQ(std::ranges::count_if(w.heard, [](std::string const& line) { return line.starts_with("typing "); }),
            c.heard ? 1 : 0);
        if (c.heard) {
            EXPECT_NE(std::ranges::find(w.heard, std::string(c.heard)), w.heard.end());
        }
        EXPECT_TRUE(journaled(*w.app).empty()) << "its journal is gone once the typing is kept";
    }
}

// What told of the typing put back is about the vault it is in: another
// vault opened takes its toast off the screen, and the notices keep it.
TEST(KeptTyping, TheToastOfTypingPutBackGoesWithItsVault)
{
    Screen w(Files { { "N.md", "# N\n\nbody\n" } });
    w.open("N.md");
    w.frame();
    w.frame({ press(Key::End, true) });
    w.frame({ typed(" and more") });
    crash_and_start(w);
    ASSERT_TRUE(w.app->notices());
    auto shown = [&] {
        return std::ranges::count_if(w.app->notices()->shown(),
            [](wendle_ui::notices::Shown const& s) { return s.notice.title == std::string("Typing put back"); });
    };
    w.frame();
    w.frame();
    ASSERT_EQ(shown(), 1) << "the toast tells of it";
    fs::path const other = w.home.path() / "Other";
    wendle_test::write_file(other / "O.md", "# O\n");
    w.app->open_vault(other, std::make_shared<wendle_fs::disk::DiskFs>(other));
    w.frame();
    w.frame();
    EXPECT_EQ(shown(), 0) << "and goes once its vault is left";
    EXPECT_TRUE(std::ranges::any_of(w.app->notices()->kept(), [](wendle_ui::notices::Kept const& k) {
        return k.notice.title == std::string("Typing put back");
    })) << "the notices keep it";
}

/// The journals of notes outside the vault, read: each note's full path and
/// the text its journal holds.
std::vector<std::pair<std::string, std::string>> journaled_outside(wendle_app::app::WendleApp& app)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!app.outside_typing_keeper())
        return out;
    app.outside_typing_keeper()->wait();
    for (keeper::Found const& found : keeper::Keeper::found(app.outside_typing_keeper()->place()))
        out.emplace_back(found.read.path,
            journal::replay(found.read.base.text, found.read.edits, found.read.base.edits).value_or("?"));
    return out;
}

TEST(KeptTyping, ANoteFromAnotherFolderKeepsItsTypingThroughACrash)
{
    struct Case {
        char const* name;
        std::optional<std::string> outside;
        std::string note;
        std::optional<std::string> beside;
        char const* heard;
    };
    Case const cases[] = {
        { "put back", std::nullopt, "# B\n\nbody and more\n", std::nullopt, "typing put back B" },
        { "the note changed meanwhile", "# B\n\ntheirs\n", "# B\n\ntheirs\n", "# B\n\nbody and more\n",
            "typing kept beside B as B (typed before wendle stopped)" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen w(Files { { "N.md", "# N\n" } });
        fs::path const folder = w.home.path() / "Elsewhere";
        fs::path const note = folder / "B.md";
        wendle_test::write_file(note, "# B\n\nbody\n");
        w.app->open_file(note);
        w.frame();
        ASSERT_TRUE(w.app->front_tab_mut() && w.app->front_tab_mut()->path == note);
        w.frame({ press(Key::End, true), press(Key::ArrowLeft) });
        w.frame({ typed(" and more") });
        ASSERT_EQ(read_file(note), "# B\n\nbody\n") << "the autosave hasn't come";
        // Its journal is in the user's own typing folder, named by its full
        // path, and nothing of it in the open vault's.
        EXPECT_TRUE(journaled(*w.app).empty());
        ASSERT_TRUE(w.app->outside_typing_keeper());
        EXPECT_EQ(w.app->outside_typing_keeper()->place().folder, w.home.config() / "typing");
        EXPECT_EQ(journaled_outside(*w.app),
            (std::vector<std::pair<std::string, std::string>> { { note.string(), "# B\n\nbody and more\n" } }));
        if (c.outside)
            wendle_test::write_file(note, *c.outside);
        w.heard.clear();
        crash_and_start(w);
        EXPECT_EQ(body_of(read_file(note)), c.note);
        fs::path const kept = folder / "B (typed before wendle stopped).md";
        EXPECT_EQ(fs::exists(kept), c.beside.has_value());
        if (c.beside) {
            EXPECT_EQ(read_file(kept), *c.beside);
        }
        EXPECT_NE(std::ranges::find(w.heard, std::string(c.heard)), w.heard.end());
        EXPECT_FALSE(fs::exists(w.notes / "B (typed before wendle stopped).md")) << "nothing is written into the vault";
        EXPECT_TRUE(journaled_outside(*w.app).empty()) << "its journal is gone once the typing is kept";
    }
}

TEST(KeptTyping, AnEncryptedVaultKeepsItsTypingSealedUntilItIsSealedItself)
{
    wendle_test::Home home;
    fs::path const file = home.path() / "Sealed.wvault";
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(made);
    ASSERT_TRUE((*made)->write(*wendle_fs::VPath::parse("N.md"), "# N\nsecret\n"));
    ASSERT_TRUE((*made)->commit());
    fs::path const folder = home.path() / ".Sealed.wvault.typing";
    {
        wendle_app::app::WendleApp app { wendle_app::Launch {} };
        wendle_test::unfilled(app);
        app.keep_typing(true);
        app.open_vault(file, *made);
        ASSERT_TRUE(app.typing_keeper());
        app.open_looking(file / "N.md", true);
        wendle_core::document::Document& doc = app.front_tab_mut()->editor->document;
        ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "plans\n"));
        // Saved into the vault's memory, not yet sealed into its file.
        ASSERT_EQ(app.save_tab(0, true, 1.0), std::nullopt);
        app.typing_keeper()->wait();
        ASSERT_FALSE(keeper::Keeper::found(app.typing_keeper()->place()).empty());
        for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
            std::string const bytes = read_file(entry.path());
            EXPECT_EQ(bytes.find("secret"), std::string::npos);
            EXPECT_EQ(bytes.find("plans"), std::string::npos);
        }
        // Killed here: the vault file still holds the text before.
    }
    auto opened = wendle_fs::wvault::VaultFs::unlock(file, "pass");
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->read(*wendle_fs::VPath::parse("N.md")).value_or(""), "# N\nsecret\n");
    {
        wendle_app::app::WendleApp app { wendle_app::Launch {} };
        wendle_test::unfilled(app);
        app.keep_typing(true);
        app.open_vault(file, *opened);
        app.typing_keeper()->wait();
        EXPECT_TRUE(keeper::Keeper::found(app.typing_keeper()->place()).empty()) << "sealed in, it goes";
    }
    auto again = wendle_fs::wvault::VaultFs::unlock(file, "pass");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->read(*wendle_fs::VPath::parse("N.md")).value_or(""), "# N\nsecret\nplans\n");
}

TEST(KeptTyping, ANoteFromAnotherFolderIsKeptPlainBesideAnEncryptedVault)
{
    wendle_test::Home home;
    fs::path const file = home.path() / "Sealed.wvault";
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(made);
    ASSERT_TRUE((*made)->commit());
    fs::path const note = home.path() / "Elsewhere" / "B.md";
    wendle_test::write_file(note, "# B\nplain\n");
    {
        wendle_app::app::WendleApp app { wendle_app::Launch {} };
        wendle_test::unfilled(app);
        app.set_config_dir(home.config());
        app.keep_typing(true);
        app.open_vault(file, *made);
        ASSERT_TRUE(app.outside_typing_keeper());
        app.open_looking(note, true);
        ASSERT_TRUE(app.front_tab_mut() && app.front_tab_mut()->path == note);
        wendle_core::document::Document& doc = app.front_tab_mut()->editor->document;
        ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "more\n"));
        app.outside_typing_keeper()->wait();
        app.typing_keeper()->wait();
        // Neither sealed with the vault's key nor kept beside the vault: the
        // note is a plain file, and its journal as plain, in the user's folder.
        EXPECT_TRUE(keeper::Keeper::found(app.typing_keeper()->place()).empty());
        std::vector<keeper::Found> const found = keeper::Keeper::found(app.outside_typing_keeper()->place());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].read.path, note.string());
        // Killed here: the note's file holds the text before.
    }
    EXPECT_EQ(read_file(note), "# B\nplain\n");
    auto opened = wendle_fs::wvault::VaultFs::unlock(file, "pass");
    ASSERT_TRUE(opened);
    {
        wendle_app::app::WendleApp app { wendle_app::Launch {} };
        wendle_test::unfilled(app);
        app.set_config_dir(home.config());
        app.keep_typing(true);
        app.open_vault(file, *opened);
        app.outside_typing_keeper()->wait();
        EXPECT_TRUE(keeper::Keeper::found(app.outside_typing_keeper()->place()).empty()) << "put back, it goes";
    }
    EXPECT_EQ(read_file(note), "# B\nplain\nmore\n");
}

TEST(KeptTyping, UndoAfterASaveTakesBackTheTypingNotTheStamp)
{
    Screen w(Files { { "N.md", "# N\n\nbody\n" } });
    w.app->settings_mut().suggested_properties = { wendle_ui::schema::PropertySpec("updated", "updated") };
    w.open("N.md");
    w.frame();
    w.frame({ press(Key::End, true), press(Key::ArrowLeft) });
    wendle_core::document::Document& doc = w.tab("N.md")->editor->document;
    auto body = [&] {
        std::string const text = doc.text().to_string();
        std::size_t const end = text.find("\n---\n");
        return end == std::string::npos ? text : text.substr(end + 5);
    };
    w.frame({ typed(" one") });
    w.frame({ press(Key::S, true) });
    EXPECT_TRUE(doc.text().to_string().starts_with("---\nupdated: ")) << "the save stamps the note";
    w.frame({}, 2.0);
    w.frame({ typed(" two") });
    w.frame({ press(Key::S, true) });
    ASSERT_EQ(body(), "# N\n\nbody one two\n");
    // Each Ctrl+Z takes back typing, the later burst first; the stamp stays
    // and follows the text.
    w.frame({ press(Key::Z, true) });
    EXPECT_EQ(body(), "# N\n\nbody one\n");
    w.frame({ press(Key::Z, true) });
    EXPECT_EQ(body(), "# N\n\nbody\n");
    EXPECT_TRUE(doc.text().to_string().starts_with("---\nupdated: "));
    w.frame({ press(Key::Z, true, true) });
    EXPECT_EQ(body(), "# N\n\nbody one\n");
}

} // namespace kept_typing_tests
