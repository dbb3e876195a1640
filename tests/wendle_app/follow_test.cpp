// Following clicked links: what leaves the application at once, what asks
// first, where a heading or card link lands, how each kind of file opens and
// what a link to nothing makes.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"

namespace follow_tests {

using namespace wendle_app;
using wendle_test::Files;
using wendle_test::Opened;
namespace fs = std::filesystem;

// The kind sent along with a link decides how its text is read: as an address for the system, or
// as a target inside the vault. The tests below pass one of these two with each link they follow.
constexpr std::uint8_t ADDRESS = 0;
constexpr std::uint8_t VAULT = 1;

// Expected caret positions are found by searching this text, so each heading searched for must
// occur once. The last heading looks like an escaped "A" but is meant literally.
constexpr std::string_view PLAN = "# Intro\n\ntext\n\n## My Plan\n\nmore\n\n## %41\n\nend\n";
// The board has a single card, so "card1" is found and any other card name is missing.
constexpr std::string_view BOARD
    = R"({"nodes":[{"id":"card1","type":"text","text":"One","x":0,"y":0,"width":100,"height":60}],"edges":[]})";

// An opened vault that writes down what would be launched, so tests can tell what left the
// application from what merely asked.
struct Following : Opened {
    std::vector<std::string> launched;

    Following()
        : Opened(Files { { "Plan.md", std::string(PLAN) }, { "Same.md", "top\n" }, { "other/Same.md", "near\n" },
            { "other/Linker.md", "[[Plan]]\n" }, { "Board.canvas", std::string(BOARD) }, { "Sketch.excalidraw", "" },
            { "run.sh", "echo hi\n" }, { "tool.py", "print(1)\n" }, { "pic.png", "png" } })
    {
        // Takes the place of handing addresses to the system, and returns true as if that had
        // worked. It holds `this`, so a Following has to stay where it was built, as it does in
        // the tests below.
        app->stand_ins().open_url = [this](std::string const& address) {
            launched.push_back(address);
            return true;
        };
    }
    void follow(std::uint8_t kind, std::string text) { app->follow_link({ kind, std::move(text) }, 1.0); }
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
    // Relative to the vault and with forward slashes, so it compares with a plain string; empty
    // when no tab is in front.
    std::string shown() const
    {
        return app->front_tab() ? app->front_tab()->path.lexically_relative(notes).generic_string() : "";
    }
    // Needs a tab with an editor in front, as nothing here checks for one. With several
    // selections, the primary one's moving end counts.
    std::size_t caret() const
    {
        auto const& doc = app->front_tab()->editor->document;
        return doc.selections()[doc.primary()].head;
    }
    // Returns a copy, and nothing both when no question is pending and when it is of another kind.
    std::optional<app::pending::OpenOutside> asked() const
    {
        if (!app->pending())
            return std::nullopt;
        auto const* outside = std::get_if<app::pending::OpenOutside>(&*app->pending());
        return outside ? std::optional(*outside) : std::nullopt;
    }
};

// Counts bytes, which agrees with the caret's position because the text searched is plain ASCII. A
// piece that isn't there gives npos, which no caret position equals.
std::size_t char_at(std::string_view text, std::string_view piece)
{
    return text.find(piece);
}

TEST(FollowLink, AddressesLeaveAtOnceOrAskFirst)
{
    struct Case {
        std::string text;
        bool launched;
        bool asked;
    };
    // Upper or lower case makes no difference to the scheme. Web and mail addresses leave at once
    // and other schemes ask first, while text with no scheme, with nothing after the colon or with
    // a single letter before it does nothing at all.
    Case const cases[] = {
        { "HTTPS://x", true, false },
        { "MAILTO:a@b", true, false },
        { "http://example.com/a", true, false },
        { "ftp://x", false, true },
        { "notes-app://open", false, true },
        { "plain", false, false },
        { "ab:", false, false },
        { "a:b", false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Following f;
        // Another question is already waiting, so each case also shows whether following a link
        // leaves it alone or puts its own in its place.
        f.app->set_pending(app::pending::CloseUnsaved { "kept", 7 });
        f.follow(ADDRESS, c.text);
        // For a case that asks, nothing may have been launched yet; the address is handed over
        // only after answer 0 below.
        EXPECT_EQ(f.launched, c.launched ? std::vector<std::string> { c.text } : std::vector<std::string> {});
        ASSERT_TRUE(f.app->pending());
        if (c.asked) {
            ASSERT_TRUE(f.asked());
            EXPECT_EQ(f.asked()->target, c.text);
            EXPECT_FALSE(f.asked()->file);
            f.app->resolve_pending(0, f.headless.ctx(), 0.0);
            EXPECT_EQ(f.launched, std::vector<std::string> { c.text }) << "handed over once the user said \"Open\"";
        } else {
            EXPECT_TRUE(std::holds_alternative<app::pending::CloseUnsaved>(*f.app->pending()))
                << "a question is replaced only by one of its own";
        }
        EXPECT_EQ(f.toast(), "");
    }
}

TEST(FollowLink, PlacesInTheNoteInFront)
{
    Following f;
    f.follow(VAULT, "#Intro");
    EXPECT_EQ(f.shown(), "");
    EXPECT_EQ(f.toast(), "") << "no note in front: nothing";

    f.app->open_looking(f.notes / "Plan.md", true);
    struct Case {
        std::string link;
        std::optional<std::string_view> lands_on;
        std::string toast;
    };
    // "%20" is read as a space, yet "#%41" finds the heading written "%41", so the literal text
    // counts as well. In "# My Plan |shown" the spaces and the part after the bar are dropped. The
    // "#^" links neither move the caret nor say anything in a note.
    Case const cases[] = {
        { "#My%20Plan", "## My Plan", "" },
        { "#%41", "## %41", "" },
        { "# My Plan |shown", "## My Plan", "" },
        { "#^id", std::nullopt, "" },
        { "#^", std::nullopt, "" },
        { "#Nowhere", std::nullopt, "\u201cPlan\u201d has no heading \u201cNowhere\u201d" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        // Position 3 lies inside the first heading, where none of the cases lands, so a caret that
        // stayed can be told from one that moved.
        f.app->front_tab_mut()->editor->document.set_selection(wendle_core::document::Selection::caret(3));
        f.app->flash("", 0.0);
        f.follow(VAULT, c.link);
        EXPECT_EQ(f.caret(), c.lands_on ? char_at(PLAN, *c.lands_on) : 3u);
        EXPECT_EQ(f.toast(), c.toast);
        EXPECT_EQ(f.shown(), "Plan.md");
    }
}

TEST(FollowLink, ResolvedFilesOpenByTheirKind)
{
    Following f;
    // Resolved from the folder of the note in front, else the vault's.
    f.follow(VAULT, "Same");
    EXPECT_EQ(f.shown(), "Same.md");
    f.app->open_looking(f.notes / "other" / "Linker.md", true);
    f.follow(VAULT, "Same");
    EXPECT_EQ(f.shown(), "other/Same.md");
    EXPECT_TRUE(f.app->front_tab()->passing) << "a followed note opens as the passing tab";

    // The heading after "#" and the shown text after "|" are both taken off before the note is
    // looked up, and the heading then places the caret.
    f.follow(VAULT, "Plan#My Plan|the plan");
    EXPECT_EQ(f.shown(), "Plan.md");
    EXPECT_EQ(f.caret(), char_at(PLAN, "## My Plan"));

    f.follow(VAULT, "Board#^card1");
    // Boards are kept in a list of their own, so that list is checked here and not the front note.
    ASSERT_EQ(f.app->tabs().boards.size(), 1u);
    EXPECT_EQ(f.toast(), "");
    f.follow(VAULT, "Board#^zz");
    EXPECT_EQ(f.toast(), "There's no card \u201czz\u201d on \u201cBoard\u201d");
    // Clears the toast about "zz", so that the silence after an empty card name can be seen.
    f.app->flash("", 0.0);
    f.follow(VAULT, "Board#^");
    EXPECT_EQ(f.toast(), "");
    EXPECT_EQ(f.app->tabs().boards.size(), 1u) << "the open board comes forward";

    f.follow(VAULT, "Sketch.excalidraw");
    EXPECT_EQ(f.app->tabs().drawings.size(), 1u);

    f.follow(VAULT, "pic.png");
    // A picture goes out at once as a file address, whereas the script below has to be agreed to
    // first.
    EXPECT_EQ(f.launched, (std::vector<std::string> { app::file_uri(f.notes / "pic.png") }));
    EXPECT_FALSE(f.app->pending());

    f.follow(VAULT, "run.sh");
    ASSERT_TRUE(f.asked());
    // The question holds the plain path, and only the launch after "Open" turns it into a file
    // address.
    EXPECT_EQ(f.asked()->target, (f.notes / "run.sh").string());
    EXPECT_TRUE(f.asked()->file);
    EXPECT_EQ(f.launched.size(), 1u) << "nothing runs before the user says so";
    // Answer 1 cancels and answer 0 opens. The link is followed again afterwards because the first
    // question has been used up.
    f.app->resolve_pending(1, f.headless.ctx(), 0.0);
    EXPECT_EQ(f.launched.size(), 1u) << "cancelled: nothing runs";
    f.follow(VAULT, "run.sh");
    f.app->resolve_pending(0, f.headless.ctx(), 0.0);
    EXPECT_EQ(f.launched.back(), app::file_uri(f.notes / "run.sh")) << "run once the user said \"Open\"";

    // With an opener for its kind, the file opens with it and nothing is asked.
    f.app->clear_pending();
    auto manifest = wendle_plugin::manifest::Manifest::parse(R"(
id = "acme.code"
name = "Acme"
version = "1.0.0"
author = "Acme"
license = "MIT"
[[opens]]
extensions = ["py"]
view = "code"
)");
    ASSERT_TRUE(manifest);
    // Put straight into the list of installed plugins, so no files are needed in its folder. Its
    // "py" matches tool.py, which would otherwise be a file for another program.
    f.app->plugins_mut().installed.push_back({ "/plugins/acme", std::move(manifest), std::nullopt });
    f.follow(VAULT, "tool.py");
    EXPECT_FALSE(f.app->pending());
    EXPECT_EQ(f.shown(), "tool.py");
}

// The strip under a sound and the card of a video report what was pressed:
// a video goes to the user's player, a sound's strip to the media player,
// which takes the file for the note's tab.
TEST(FollowLink, MediaPressesOpenTheVideoOrPlayTheSound)
{
    namespace media = wendle_editor::media;
    std::string const song = "/somewhere/song.mp3";
    struct Case {
        char const* name;
        media::MediaAsk ask;
        bool launched;
        bool held;
    };
    // Play and Restart both make the player take the song, but a Seek acts only on something
    // already playing and must not start it.
    Case const cases[] = {
        { "a video", media::Open { "/somewhere/clip.mp4" }, true, false },
        { "play", media::Play { song }, false, true },
        { "a seek with nothing playing", media::Seek { song, media::Seconds { 2.0 } }, false, false },
        { "back to the start", media::Restart { song }, false, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Following f;
        f.app->open_looking(f.notes / "Plan.md", true);
        ASSERT_NE(f.app->front_tab(), nullptr);
        // Built by hand and handed over as if the note's editor had reported a press, so no strip
        // or card has to be drawn.
        wendle_editor::EditorOutput out;
        out.media = c.ask;
        f.app->editor_reported(f.headless.ctx(), f.app->front_tab()->id, out);
        EXPECT_EQ(f.toast(), "");
        if (c.launched) {
            EXPECT_EQ(f.launched, (std::vector<std::string> { app::file_uri("/somewhere/clip.mp4") }));
        } else {
            EXPECT_TRUE(f.launched.empty());
        }
        media::PlayerState const* player = f.app->player_state();
        // The player must exist exactly in the cases that hold a song. Stopping here on a mismatch
        // keeps the path check below meaningful.
        ASSERT_EQ(player != nullptr, c.held);
        if (player) {
            EXPECT_EQ(player->path, song);
        }
    }
}

TEST(FollowLink, MissingTargetsAreMadeAtTheVaultsTop)
{
    struct Case {
        std::string link;
        std::string made;
        std::string toast;
    };
    // ".." parts are dropped and not followed, so "../../etc/x" becomes etc/x.md inside the vault
    // and "a/.." becomes a.md. A leading slash and characters such as "?" go as well. ".md" is
    // added only where the name has no extension of its own. Pictures, documents and sounds can't
    // be made from nothing, so they only get a toast.
    Case const cases[] = {
        { "sub/New idea", "sub/New idea.md", "" },
        { "x.txt", "x.txt", "" },
        { "y.markdown", "y.markdown", "" },
        { "z.md", "z.md", "" },
        { "../../etc/x", "etc/x.md", "" },
        { "sub/", "sub.md", "" },
        { "a/..", "a.md", "" },
        { "/abs/a?b", "abs/ab.md", "" },
        { "New#Heading", "New.md", "" },
        { "pic2.png", "", "There's no pic2.png in this vault" },
        { "doc.pdf", "", "There's no doc.pdf in this vault" },
        { "song.mp3", "", "There's no song.mp3 in this vault" },
        { "b.canvas", "b.canvas", "" },
        { "d.excalidraw", "d.excalidraw", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        Following f;
        // From a note in another folder: still placed from the vault's top.
        f.app->open_looking(f.notes / "other" / "Linker.md", true);
        f.follow(VAULT, c.link);
        EXPECT_EQ(f.toast(), c.toast);
        // Nothing was made, so the note the link was followed from must still be in front.
        if (c.made.empty()) {
            EXPECT_EQ(f.shown(), "other/Linker.md");
            continue;
        }
        EXPECT_TRUE(fs::is_regular_file(f.notes / c.made));
        // A new board or drawing is looked for in its own list of tabs; only text files are
        // checked through shown().
        if (c.made.ends_with(".canvas")) {
            ASSERT_EQ(f.app->tabs().boards.size(), 1u);
            EXPECT_EQ(f.app->tabs().boards[0].path, f.notes / c.made);
        } else if (c.made.ends_with(".excalidraw")) {
            ASSERT_EQ(f.app->tabs().drawings.size(), 1u);
        } else {
            EXPECT_EQ(f.shown(), c.made);
            EXPECT_FALSE(f.app->front_tab()->follows_heading) << "it keeps the name the link gave it";
        }
    }
    // The climbing link above must not have made a note outside the vault.
    EXPECT_FALSE(fs::exists(fs::path("/etc/x.md")));
}

// A target the links don't find may still be there: the name the link was
// cleaned into when it made the note before, or a file another program made
// since the vault was last walked. What is there opens; nothing is written.
TEST(FollowLink, ATargetThatIsThereAfterAllOpensAndIsNotWrittenOver)
{
    struct Case {
        char const* link;
        char const* file;
        bool walked;
    };
    // In the first case the walk knows the file, but the link's colon was cleaned out of its name,
    // so the two don't match. In the second the names match, but the file came after the last
    // walk.
    Case const cases[] = {
        { "Q: ideas", "Q ideas.md", true },
        { "Fresh", "Fresh.md", false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        Following f;
        wendle_test::write_file(f.notes / c.file, "kept\n");
        if (c.walked)
            f.app->rescan_from(std::nullopt, std::nullopt);
        f.follow(VAULT, c.link);
        (void)wendle_core::later::wait();
        // Read only after the wait, so that a write still under way would show up as changed text.
        EXPECT_EQ(wendle_test::read_file(f.notes / c.file), "kept\n");
        EXPECT_EQ(f.shown(), c.file);
        ASSERT_TRUE(f.app->front_text());
        EXPECT_EQ(*f.app->front_text(), "kept\n");
    }
}

// As a new user would: a wiki link followed from a note, then one to a note
// that isn't there yet.
TEST(FollowLink, ClickingWikiLinksInANote)
{
    Following f;
    wendle_test::write_file(f.notes / "Start.md", "See [[Plan]] and [[Later]].\n");
    // Start.md was written behind the application's back, so the vault is walked again before the
    // note is opened.
    f.app->rescan_from(std::nullopt, std::nullopt);
    f.app->open_looking(f.notes / "Start.md", true);
    // Plan exists and Later has to be made. Start.md is brought to the front again after each one,
    // so both links are followed from the same note.
    for (std::string const target : { "Plan", "Later" }) {
        f.app->follow_link({ VAULT, target }, 1.0);
        EXPECT_EQ(f.shown(), target + ".md");
        f.app->open_looking(f.notes / "Start.md", true);
    }
    // This shows only that the note's name isn't written into its text; that the file was made at
    // all is checked below.
    EXPECT_EQ(wendle_test::read_file(f.notes / "Later.md").find("Later"), std::string::npos)
        << "made with the new-note text";
    EXPECT_TRUE(fs::is_regular_file(f.notes / "Later.md"));
}

} // namespace follow_tests
