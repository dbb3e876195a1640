// The vault switcher: names, places and sync words of vaults, the tile's
// colour and letter, the recent vaults it lists, the rows it shows for each
// kind of vault, what each row asks for, and the whole of it by keyboard.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sidebar_screen.hpp"
#include "support/temp_dir.hpp"
#include "vault_fs.hpp"
#include "wendle_ui/sidebar/switcher.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace switcher_tests {

using namespace sidebar_test;
namespace sync = wendle_fs::sync_state;

/// Sets HOME for its lifetime, putting back what was there.
class Home {
public:
    // A null value removes HOME, while an empty string sets it to nothing; the tests of places use
    // both. The environment belongs to the whole process, so tests in other threads would see the
    // change.
    explicit Home(char const* value)
    {
        // The old value is copied into a string before HOME is changed, because the pointer getenv
        // returns may no longer be valid after setenv or unsetenv.
        if (char const* old = std::getenv("HOME"))
            m_old = old;
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    // Nested objects restore correctly because they are destroyed in reverse order, each putting
    // back what it found.
    ~Home()
    {
        if (m_old)
            setenv("HOME", m_old->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // A copy would restore HOME a second time when it is destroyed, possibly undoing a later
    // change.
    Home(Home const&) = delete;
    Home& operator=(Home const&) = delete;

private:
    // Empty means HOME was not set at all, which is different from holding an empty string.
    std::optional<std::string> m_old;
};

// The kept count shows up in the offline words alone: UpToDate with 3 pages kept is still "Up to
// date". The reason inside Offline, SignedOut or Unshared is not part of the words, and a count of
// 1 takes the singular.
TEST(VaultSwitcher, SyncWords)
{
    struct Case {
        wendle_fs::SyncState state;
        std::size_t kept;
        char const* words;
    };
    Case const cases[] = {
        { sync::Connecting {}, 0, "Connecting" },
        { sync::UpToDate {}, 3, "Up to date" },
        { sync::Sending { 1 }, 0, "Sending 1 change" },
        { sync::Sending { 2 }, 0, "Sending 2 changes" },
        { sync::Offline { "no network" }, 1, "Offline  \u00b7  1 page kept" },
        { sync::Offline { "" }, 3, "Offline  \u00b7  3 pages kept" },
        { sync::SignedOut { "expired" }, 0, "Signed out" },
        { sync::Unshared { "" }, 0, "No longer shared with you" },
        { sync::Deleted {}, 0, "Deleted on the server" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(sync_words(c.state, c.kept), c.words) << c.words;
}

// The name is the last component, with a trailing slash ignored. Just the exact lower-case ending
// ".wremote" is dropped, and only when something stands before it, so "a.b.wremote" gives "a.b"
// while ".wremote" stays whole.
TEST(VaultSwitcher, VaultNames)
{
    struct Case {
        fs::path path;
        char const* name;
    };
    // The last three cases are the fallbacks: "/" and "/a/.." have no usable last component and
    // are shown as they are, and a byte that is not valid UTF-8 becomes the replacement character,
    // so the name can be drawn as text.
    Case const cases[] = {
        { "/home/a/Notes", "Notes" },
        { "/home/a/Notes/", "Notes" },
        { "/cfg/remote/example_8443/v1/Team.wremote", "Team" },
        { "/x/a.b.wremote", "a.b" },
        { "/x/Safe.wvault", "Safe.wvault" },
        { "/x/.wremote", ".wremote" },
        { "/x/Team.WREMOTE", "Team.WREMOTE" },
        { "/", "/" },
        { "/a/..", "/a/.." },
        { "/x/caf\xe9", "caf\xef\xbf\xbd" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(vault_name(c.path), c.name) << c.path;
}

// A ".wremote" path shows the server, read from the folder two levels above the file; other vaults
// show their parent folder, with HOME shortened to "~".
TEST(VaultSwitcher, VaultPlaces)
{
    struct Case {
        fs::path path;
        char const* home;
        char const* place;
    };
    // An underscore becomes the port's colon only when it is the last one and digits alone follow:
    // "a_b_12" gives "a_b:12", but "host_" and "host_x1" stay as they are. HOME must match by
    // whole components, so "/home/anna" is not shortened for "/home/ann", and an unset or empty
    // HOME shortens nothing.
    Case const cases[] = {
        { "/cfg/remote/example_8443/v1/Team.wremote", "/home/ann", "example:8443" },
        { "/cfg/remote/a_b_12/v1/Team.wremote", "/home/ann", "a_b:12" },
        { "/cfg/remote/example.org/v1/Team.wremote", "/home/ann", "example.org" },
        { "/cfg/remote/host_/v1/Team.wremote", "/home/ann", "host_" },
        { "/cfg/remote/host_x1/v1/Team.wremote", "/home/ann", "host_x1" },
        { "/v1/Team.wremote", "/home/ann", "" },
        { "Team.wremote", "/home/ann", "" },
        { "/home/ann/Documents/Notes", "/home/ann", "~/Documents" },
        { "/home/ann/Documents/Notes/", "/home/ann/", "~/Documents" },
        { "/home/ann/Notes", "/home/ann", "~/" },
        { "/home/anna/Notes", "/home/ann", "/home/anna" },
        { "/srv/vaults/Work", "/home/ann", "/srv/vaults" },
        { "/home/ann/Notes", nullptr, "/home/ann" },
        { "/home/ann/Notes", "", "/home/ann" },
        { "/home/ann/Safe.wvault", "/home/ann", "~/" },
        { "/", "/home/ann", "" },
    };
    for (Case const& c : cases) {
        // The object lives for one turn of the loop, so HOME is set before vault_place reads it
        // and is put back before the next case.
        Home const home(c.home);
        EXPECT_EQ(vault_place(c.path), c.place) << c.path << " with HOME " << (c.home ? c.home : "unset");
    }
}

TEST(VaultSwitcher, TileColourAndLetter)
{
    // Slots worked out apart from the code, in python3:
    //   h = 5381; for b in name.encode(): h = ((h * 33) ^ b) & 0xffffffff; h % 7
    wendle_ui::theme::Theme const t = wendle_ui::theme::Theme::dark();
    struct Colour {
        char const* name;
        std::size_t slot;
        gui::Color32 colour;
    };
    // The table reaches each of the seven slots, which ties slot numbers to theme colours. The
    // empty name shows the start value alone: 5381 % 7 is 5, the failure colour.
    Colour const colours[] = {
        { "Safe.wvault", 0, t.callout_note },
        { "Home", 1, t.callout_abstract },
        { "Garden", 2, t.callout_success },
        { "\u65e5\u8a18", 3, t.callout_question },
        { "Work", 4, t.callout_warning },
        { "Team", 5, t.callout_failure },
        { "Notes", 6, t.callout_example },
        { "Zettelkasten", 0, t.callout_note },
        { "", 5, t.callout_failure },
    };
    for (Colour const& c : colours) {
        EXPECT_EQ(tile_slot(c.name), c.slot) << c.name;
        EXPECT_EQ(tile_colour(t, c.name), c.colour) << c.name;
        // The second argument is a separate copy of the name, so the colour must come from its
        // characters and not from where they are stored.
        EXPECT_EQ(tile_colour(t, c.name), tile_colour(t, std::string(c.name))) << "the same name, the same colour";
    }

    struct Letter {
        char const* name;
        char const* letter;
    };
    // The tile takes the first letter or digit in upper case, passing over spaces, punctuation and
    // invalid bytes: "\xffz" gives "Z". Names with neither fall back to "V". The upper-case form
    // is used even where Unicode has a separate title-case one, as for U+01C6, which gives U+01C4
    // and not U+01C5.
    Letter const letters[] = {
        { "notes", "N" },
        { "2024 notes", "2" },
        { "_drafts", "D" },
        { "  (old) work", "O" },
        { "\u00e9t\u00e9", "\u00c9" },
        { "\u65e5\u8a18", "\u65e5" },
        { "\u0663 items", "\u0663" },
        { "\u2177 roman", "\u2167" },
        { "\u01c6ungla", "\u01c4" },
        { "!!! ...", "V" },
        { "", "V" },
        { "\xff\xfe", "V" },
        { "\xffz", "Z" },
    };
    for (Letter const& l : letters)
        EXPECT_EQ(tile_letter(l.name), l.letter) << l.name;
}

TEST(VaultSwitcher, RecentVaultsLeaveOutTheOpenOneAndWhatIsGone)
{
    wendle_test::TempDir dir;
    fs::create_directories(dir / "Notes");
    fs::create_directories(dir / "Work");
    dir.write("Safe.wvault", "x");
    dir.write("plain.txt", "x");
    // The list holds the open vault spelled with a trailing slash, a folder that does not exist, a
    // plain file that is no vault, and "Work" twice.
    std::vector<fs::path> const recent { dir / "Work", dir.path() / "Notes/", dir / "gone", dir / "Safe.wvault",
        dir / "plain.txt", dir / "Work" };
    // The open vault is recognised despite its slash, although the two paths are unequal as
    // fs::path values. Order and duplicates are left as given, so a caller wanting unique rows
    // must see to that beforehand.
    EXPECT_EQ(recent_shown(recent, dir / "Notes"),
        (std::vector<fs::path> { dir / "Work", dir / "Safe.wvault", dir / "Work" }));
    // With no vault open, "Notes" stays in the list and keeps its trailing slash: the paths are
    // filtered, not rewritten.
    EXPECT_EQ(recent_shown(recent, std::nullopt),
        (std::vector<fs::path> { dir / "Work", dir.path() / "Notes/", dir / "Safe.wvault", dir / "Work" }));
}

TEST(VaultSwitcher, TheCurrentRowsDetail)
{
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet const fonts;
    Home const home("/home/ann");
    // The picture is not counted, which leaves one note and the singular word.
    std::vector<Node> const one { file("/home/ann/Notes/a.md"), file("/home/ann/Notes/p.png") };
    // The count goes down into folders and takes in text files: "f/a.md" and "b.txt" make 2, while
    // the folder itself adds nothing.
    std::vector<Node> const two { folder("/home/ann/Notes/f", { file("/home/ann/Notes/f/a.md") }),
        file("/home/ann/Notes/b.txt") };
    VaultFs local;
    VaultFs remote;
    // A sync state on the file system is what replaces the note count, so the last case passes the
    // two-note tree and still shows no count.
    remote.sync = sync::Offline { "" };
    remote.pages_kept = 1;
    struct Case {
        char const* name;
        fs::path vault;
        // The span does not own its nodes, so the vectors above must outlive the cases.
        std::span<Node const> roots;
        wendle_fs::Fs* files;
        char const* detail;
    };
    std::vector<Case> const cases {
        { "one note", "/home/ann/Notes", one, &local, "~/  \u00b7  1 note" },
        { "two notes", "/home/ann/Notes", two, &local, "~/  \u00b7  2 notes" },
        { "none", "/home/ann/Notes", {}, &local, "~/  \u00b7  0 notes" },
        { "synced: its state instead", "/cfg/remote/example_8443/v1/Team.wremote", two, &remote,
            "example:8443  \u00b7  Offline  \u00b7  1 page kept" },
    };
    for (Case const& c : cases) {
        SidebarContext const context {
            .theme = theme, .fonts = fonts, .vault = c.vault, .fs = c.files, .roots = c.roots
        };
        EXPECT_EQ(current_detail(context), c.detail) << c.name;
    }
}

// A sidebar over a vault in a temporary folder with recent vaults beside it.
struct Switcher {
    // Each Switcher has a folder of its own, so paths in expectations must be built from this
    // member and cannot be written out in advance.
    wendle_test::TempDir dir;
    Screen s;
    VaultFs files;

    // The recent list deliberately includes the open vault and a missing folder, which should both
    // be left out. In the starting state that leaves "Work" and "Home", in that order, and the
    // keyboard tests count on it.
    Switcher()
    {
        for (char const* name : { "Notes", "Work", "Home" })
            fs::create_directories(dir / name);
        dir.write("Safe.wvault", "x");
        dir.write("remote/example_8443/v1/Team.wremote", "x");
        s.vault = dir / "Notes";
        // The screen keeps a pointer to a member of this same object, so a Switcher must stay
        // where it was built and not be copied.
        s.files = &files;
        s.recent = { dir / "Notes", dir / "Work", dir / "gone", dir / "Home" };
    }
    // Changes to the vault, the recent list or the files belong before this call. The first frame
    // puts the vault button in place for the press, and the last one draws the popover that text()
    // and shown() read. The function returns void because ASSERT_TRUE needs that.
    void open()
    {
        s.run();
        s.click({ 60, 20 });
        ASSERT_TRUE(s.sidebar.vault_open);
        s.run();
    }
    /// A text of the popover, below the header.
    std::optional<gui::shape::TextShape> text(std::string const& prefix)
    {
        for (auto const& t : kit_test::texts_of(*s.last)) {
            // The open vault's name also stands in the header, so a text counts only when its top
            // is below 40. Matching by prefix returns the first hit in drawing order.
            if (t.galley->job.text.starts_with(prefix) && kit_test::text_rect(t).min.y > 40.0f)
                return t;
        }
        return std::nullopt;
    }
    /// The texts among `wanted` that the popover shows, top to bottom.
    std::vector<std::string> shown(std::vector<std::string> const& wanted)
    {
        // Pairing the height with the text lets the plain sort below put rows from top to bottom,
        // with the text deciding between equal heights. A text drawn twice is listed twice.
        std::vector<std::pair<float, std::string>> found;
        for (std::string const& w : wanted) {
            for (auto const& t : kit_test::texts_of(*s.last)) {
                // Unlike text(), this compares the whole string, so asking for "T" does not find
                // "Team".
                if (t.galley->job.text == w && kit_test::text_rect(t).min.y > 40.0f)
                    found.emplace_back(kit_test::text_rect(t).min.y, w);
            }
        }
        std::ranges::sort(found);
        std::vector<std::string> out;
        for (auto const& [y, w] : found)
            out.push_back(w);
        return out;
    }
};

TEST(VaultSwitcher, RowsForEachKindOfVault)
{
    // Only these labels are looked for. A row that must be absent is noticed because it is listed
    // here, and a new row in the popover goes unseen until it is added.
    std::vector<std::string> const all { "Notes", "Team", "Safe.wvault", "RECENT", "Work", "Home", "OPEN",
        "Folder of notes\u2026", "Encrypted vault\u2026", "On a server\u2026", "New vault\u2026",
        "Sign out of notes.example.org", "Reveal in file manager" };
    struct Case {
        char const* name;
        std::function<void(Switcher&)> set_up;
        std::vector<std::string> rows;
    };
    // Revealing is offered for the plain folder alone and signing out for the synced vault alone;
    // the encrypted vault has neither. The four rows under OPEN are there in each case.
    std::vector<Case> const cases {
        { "a folder on disk with two recent vaults", [](Switcher&) {},
            { "Notes", "RECENT", "Work", "Home", "OPEN", "Folder of notes\u2026", "Encrypted vault\u2026",
                "On a server\u2026", "New vault\u2026", "Reveal in file manager" } },
        { "a synced vault",
            [](Switcher& w) {
                // Once another vault is open, "Notes" is an ordinary recent vault, so it appears
                // at the head of that list.
                w.s.vault = w.dir / "remote/example_8443/v1/Team.wremote";
                w.files.sync = sync::Sending { 1 };
            },
            { "Team", "RECENT", "Notes", "Work", "Home", "OPEN", "Folder of notes\u2026", "Encrypted vault\u2026",
                "On a server\u2026", "New vault\u2026", "Sign out of notes.example.org" } },
        { "an encrypted vault",
            [](Switcher& w) {
                w.s.vault = w.dir / "Safe.wvault";
                w.files.on_disk = false;
            },
            { "Safe.wvault", "RECENT", "Notes", "Work", "Home", "OPEN", "Folder of notes\u2026",
                "Encrypted vault\u2026", "On a server\u2026", "New vault\u2026" } },
        { "no vault open",
            [](Switcher& w) {
                w.s.vault.reset();
                w.s.roots.clear();
                w.s.recent = { w.dir / "Notes" };
            },
            { "RECENT", "Notes", "OPEN", "Folder of notes\u2026", "Encrypted vault\u2026", "On a server\u2026",
                "New vault\u2026" } },
        { "nothing recent left",
            [](Switcher& w) {
                // Neither entry survives the filter, one being missing and the other open, and the
                // RECENT heading goes with them.
                w.s.recent = { w.dir / "gone", w.dir / "Notes" };
            },
            { "Notes", "OPEN", "Folder of notes\u2026", "Encrypted vault\u2026", "On a server\u2026", "New vault\u2026",
                "Reveal in file manager" } },
    };
    for (Case const& c : cases) {
        Switcher w;
        // The set-up runs before the popover opens, so its first frame already shows this kind of
        // vault.
        c.set_up(w);
        w.open();
        EXPECT_EQ(w.shown(all), c.rows) << c.name;
    }

    // The current row's second line, and the remote vault's cloud tile in
    // place of a letter.
    Switcher w;
    w.s.vault = w.dir / "remote/example_8443/v1/Team.wremote";
    w.files.sync = sync::Sending { 1 };
    w.open();
    EXPECT_TRUE(w.text("example:8443  \u00b7  Sending 1 change"));
    // The letter is a text of its own, so this exact search is not misled by the row's name.
    EXPECT_TRUE(w.shown({ "T" }).empty()) << "no letter tile";
    EXPECT_EQ(w.shown({ "W", "H" }), (std::vector<std::string> { "W", "H" })) << "letters on the recent rows";
}

TEST(VaultSwitcher, EachRowAsksForOneThingAndCloses)
{
    struct Case {
        char const* label;
        // The action comes from a function because its path lies in the temporary folder of the
        // Switcher made for that case.
        std::function<Action(Switcher&)> action;
    };
    std::vector<Case> const cases {
        { "Work", [](Switcher& w) { return Action { action::SwitchVault { w.dir / "Work" } }; } },
        { "Home", [](Switcher& w) { return Action { action::SwitchVault { w.dir / "Home" } }; } },
        { "Folder of notes\u2026", [](Switcher&) { return Action { action::ChangeVault {} }; } },
        { "Encrypted vault\u2026", [](Switcher&) { return Action { action::OpenEncryptedVault {} }; } },
        { "On a server\u2026", [](Switcher&) { return Action { action::ConnectServer {} }; } },
        { "New vault\u2026", [](Switcher&) { return Action { action::NewVault {} }; } },
        { "Reveal in file manager", [](Switcher&) { return Action { action::RevealVault {} }; } },
        { "Sign out of notes.example.org", [](Switcher&) { return Action { action::SignOut {} }; } },
    };
    for (Case const& c : cases) {
        Switcher w;
        // The sign-out row exists only for a synced vault, so this case swaps the vault before
        // opening.
        if (std::string_view(c.label).starts_with("Sign out")) {
            w.s.vault = w.dir / "remote/example_8443/v1/Team.wremote";
            w.files.sync = sync::UpToDate {};
        }
        w.open();
        auto const row = w.text(c.label);
        ASSERT_TRUE(row) << c.label;
        // Comparing the whole list shows that one press gives one action, not merely that the
        // wanted one is among them.
        EXPECT_EQ(w.s.click(kit_test::text_rect(*row).center()), (Actions { c.action(w) })) << c.label;
        EXPECT_FALSE(w.s.sidebar.vault_open) << c.label;
    }

    // The open vault's row only shows.
    Switcher w;
    w.open();
    auto const current = w.text("Notes");
    ASSERT_TRUE(current);
    EXPECT_TRUE(w.s.click(kit_test::text_rect(*current).center()).empty());
    EXPECT_TRUE(w.s.sidebar.vault_open);
    // A press elsewhere closes it and asks nothing.
    EXPECT_TRUE(w.s.click({ 600, 500 }).empty());
    EXPECT_FALSE(w.s.sidebar.vault_open);
}

TEST(VaultSwitcher, ByKeyboardAlone)
{
    Switcher w;
    Screen& s = w.s;
    s.run();
    gui::Id const button = gui::id::make("sb-vault");
    // The limit of ten presses turns an unreachable button into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 10 && !gui::has_focus(s.frames.ctx(), button); ++i)
        s.key(gui::Key::Tab);
    ASSERT_TRUE(gui::has_focus(s.frames.ctx(), button)) << "Tab reaches the vault button";

    EXPECT_TRUE(s.key(gui::Key::Enter).empty());
    EXPECT_TRUE(s.sidebar.vault_open) << "Enter opens the popover";
    // The open vault's row takes no focus: Tab goes to the recent rows.
    EXPECT_TRUE(s.key(gui::Key::Tab).empty());
    EXPECT_TRUE(s.key(gui::Key::Tab).empty());
    // Of the recent vaults "Work" and "Home" are shown, so the first Tab lands on "Work" and the
    // second on "Home".
    EXPECT_EQ(s.key(gui::Key::Enter), (Actions { action::SwitchVault { w.dir / "Home" } }));
    EXPECT_FALSE(s.sidebar.vault_open);

    // Escape closes it again, asks nothing and hands the keys back.
    for (int i = 0; i < 10 && !gui::has_focus(s.frames.ctx(), button); ++i)
        s.key(gui::Key::Tab);
    ASSERT_TRUE(gui::has_focus(s.frames.ctx(), button));
    s.key(gui::Key::Enter);
    ASSERT_TRUE(s.sidebar.vault_open);
    // Focus is moved off the button first; otherwise finding it there after Escape would prove
    // nothing.
    s.key(gui::Key::Tab);
    EXPECT_FALSE(gui::has_focus(s.frames.ctx(), button));
    EXPECT_TRUE(s.key(gui::Key::Escape).empty());
    EXPECT_FALSE(s.sidebar.vault_open);
    // The focus is checked after one more frame, once the popover has closed.
    s.run();
    EXPECT_TRUE(gui::has_focus(s.frames.ctx(), button));
}

TEST(VaultSwitcher, TheArrowsMoveFromRowToRowAndStopAtTheEnds)
{
    using gui::Key;
    struct Case {
        char const* name;
        std::vector<Key> keys;
        // The recent vault Enter switches to; none: the first Open row's.
        std::optional<std::string> vault;
    };
    // The rows in order are Work, Home, then "Folder of notes". Three presses of Down therefore
    // reach the row that asks for ChangeVault, and going up from "Work" stays on "Work" without
    // wrapping round.
    Case const cases[] = {
        { "Down from none: the first row", { Key::ArrowDown }, "Work" },
        { "Down again: the next", { Key::ArrowDown, Key::ArrowDown }, "Home" },
        { "past the recent vaults", { Key::ArrowDown, Key::ArrowDown, Key::ArrowDown }, std::nullopt },
        { "Up goes back", { Key::ArrowDown, Key::ArrowDown, Key::ArrowDown, Key::ArrowUp }, "Home" },
        { "nothing above the first", { Key::ArrowDown, Key::ArrowUp, Key::ArrowUp }, "Work" },
    };
    for (Case const& c : cases) {
        Switcher w;
        Screen& s = w.s;
        s.run();
        // Focus is set directly, since reaching the button by Tab is tested above, and a frame
        // runs before Enter is pressed.
        gui::request_focus(s.frames.ctx(), gui::id::make("sb-vault"));
        s.run();
        s.key(Key::Enter);
        ASSERT_TRUE(s.sidebar.vault_open) << c.name;
        // Each arrow press must return no action, so moving over a vault does not switch to it.
        for (Key k : c.keys)
            EXPECT_TRUE(s.key(k).empty()) << c.name;
        EXPECT_TRUE(s.sidebar.vault_open) << c.name << ": the arrows choose nothing";
        Action const wanted
            = c.vault ? Action { action::SwitchVault { w.dir / *c.vault } } : Action { action::ChangeVault {} };
        EXPECT_EQ(s.key(Key::Enter), (Actions { wanted })) << c.name;
    }
}

} // namespace switcher_tests
