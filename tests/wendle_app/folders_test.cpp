// Moving items into folders, making folders and notes, the folder list the
// pickers show, the sidebar's inline rename, and the attachments nothing uses.

#include <gtest/gtest.h>

#include <algorithm>

#include "opened.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"

namespace folders_tests {

namespace fs = std::filesystem;
using wendle_app::app::FolderEntry;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

// An empty string means no toast or one without text. Tests that expect silence therefore flash an
// empty text first and then look for "".
std::string toast_of(Opened const& o)
{
    auto shown = o.app->shown_toast();
    return shown ? std::string(*shown) : std::string();
}

TEST(MoveInto, RefusesSilentlyTellsWhatMovedAndSummarisesMany)
{
    // L.md links to x.md twice, once as a wiki link and once as a Markdown link, which is where "2
    // links in 1 note" comes from. dup.md stands both at the top and in Projects, to make the
    // names clash.
    Opened o(Files { { "Inbox/x.md", "# x\n" }, { "L.md", "[[Inbox/x]] and [b](Inbox/x.md)\n" },
        { "Projects/y.md", "# y\n" }, { "Projects/Sub/z.md", "# z\n" }, { "dup.md", "top" },
        { "Projects/dup.md", "inside" }, { "a.md", "a" }, { "b.md", "b" }, { "c.md", "c" },
        { "Archive/keep.md", "k" } });
    fs::path const projects = o.notes / "Projects";

    struct Refused {
        fs::path item;
        fs::path folder;
    };
    // In turn: an item already in that folder, a folder into its own subfolder, and a folder into
    // itself.
    for (Refused const& r : { Refused { projects / "y.md", projects }, Refused { projects, projects / "Sub" },
             Refused { projects, projects } }) {
        // Clears the toast, so that one left from the round before can't be taken for an answer to
        // this move.
        o.app->flash("", 0.0);
        EXPECT_FALSE(o.app->move_into(r.item, r.folder)) << r.item;
        EXPECT_EQ(toast_of(o), "") << r.item;
    }
    // A clash of names is refused like the three above, but this time the user is told why.
    EXPECT_FALSE(o.app->move_into(o.notes / "dup.md", projects));
    EXPECT_EQ(toast_of(o), "\u201cProjects\u201d already has a \u201cdup.md\u201d");

    EXPECT_TRUE(o.app->move_into(o.notes / "Inbox/x.md", projects));
    EXPECT_EQ(toast_of(o), "Moved \u201cx\u201d to \u201cProjects\u201d \u00b7 updated 2 links in 1 note");
    EXPECT_EQ(read_file(o.notes / "L.md"), "[[Projects/x]] and [b](Projects/x.md)\n");
    EXPECT_TRUE(o.app->move_into(projects / "x.md", o.notes));
    // Only the start is compared, which leaves open what the toast says about links after it.
    EXPECT_TRUE(toast_of(o).starts_with("Moved \u201cx\u201d to the top of the vault")) << toast_of(o);

    // One of three already there: two move, each told, and no summary.
    o.app->sidebar_state().picked = { o.notes / "a.md", o.notes / "Archive/keep.md" };
    o.app->move_many({ o.notes / "a.md", o.notes / "b.md", o.notes / "Archive/keep.md" }, o.notes / "Archive");
    EXPECT_TRUE(fs::exists(o.notes / "Archive/a.md"));
    EXPECT_TRUE(fs::exists(o.notes / "Archive/b.md"));
    // a.md and b.md were each told in turn, so the toast of the last one stands. With three items
    // really moved, as below, a single summary with the count takes its place.
    EXPECT_EQ(toast_of(o), "Moved \u201cb\u201d to \u201cArchive\u201d");
    EXPECT_TRUE(o.app->sidebar().picked.empty());

    o.app->move_many({ o.notes / "Archive/a.md", o.notes / "Archive/b.md", o.notes / "c.md" }, projects);
    EXPECT_EQ(toast_of(o), "Moved 3 items to \u201cProjects\u201d");
}

TEST(NewFolder, TakesTheNextFreeNameAndStartsItsRename)
{
    // "New folder" and "New folder 2" are both taken, so the next free name ends in 3.
    Opened o(Files { { "Work/New folder/a.md", "a" }, { "Work/New folder 2/b.md", "b" }, { "c.txt", "c" } });
    // Hidden on purpose: the rename happens in the sidebar, so new_folder has to bring it back and
    // open the parent folder for the new row to be seen.
    o.app->sidebar_state().shown = false;
    o.app->new_folder(o.notes / "Work");
    EXPECT_TRUE(fs::is_directory(o.notes / "Work/New folder 3"));
    EXPECT_TRUE(o.app->sidebar().shown);
    EXPECT_TRUE(o.app->sidebar().open_folders.contains(o.notes / "Work"));
    ASSERT_TRUE(o.app->sidebar().rename);
    EXPECT_EQ(o.app->sidebar().rename->path, o.notes / "Work/New folder 3");
    EXPECT_EQ(o.app->sidebar().rename->text, "New folder 3");

    // No parents are made.
    o.app->new_folder(o.notes / "Gone/Deeper");
    // The rest of the message is the reason for the failure, which isn't compared.
    EXPECT_TRUE(toast_of(o).starts_with("Couldn't create folder: ")) << toast_of(o);
    EXPECT_FALSE(fs::exists(o.notes / "Gone"));
}

TEST(CreateFrom, MakesFoldersAnnouncesAndOpensToKeep)
{
    Opened o(Files { { "c.txt", "c" } });
    o.heard.clear();
    // Neither "Deep" nor "er" exists, and both are made on the way, where new_folder refuses a
    // missing parent. The last argument comes back as the tab's follows_heading, as the call with
    // false below shows.
    o.app->create_from(o.notes / "Deep/er/N.md", "# N\n", true);
    EXPECT_EQ(read_file(o.notes / "Deep/er/N.md"), "# N\n");
    EXPECT_EQ(std::ranges::count(o.heard, std::string("publish note.created")), 1);
    // Stops the test here if there is no tab, since the next checks read through it.
    ASSERT_TRUE(o.tab("Deep/er/N.md"));
    EXPECT_FALSE(o.tab("Deep/er/N.md")->passing);
    EXPECT_TRUE(o.tab("Deep/er/N.md")->follows_heading);
    o.app->create_and_open(o.notes / "Plain.md", false);
    EXPECT_FALSE(o.tab("Plain.md")->follows_heading);

    // A file where its folder should be: the write tells.
    o.app->create_from(o.notes / "c.txt/N.md", "x", true);
    EXPECT_TRUE(toast_of(o).starts_with("Couldn't create note: ")) << toast_of(o);
}

TEST(FolderOfNote, OnlyAFolderNoteBelowTheTop)
{
    // Trips.md has the name of the folder it is in and Paris.md hasn't. Notes.md matches too, as
    // the vault's folder is called "Notes", but the top of the vault never counts.
    Opened o(Files { { "Notes.md", "top" }, { "Trips/Trips.md", "t" }, { "Trips/Paris.md", "p" } });
    EXPECT_EQ(o.app->folder_of_note(o.notes / "Trips/Trips.md"), o.notes / "Trips");
    EXPECT_EQ(o.app->folder_of_note(o.notes / "Trips/Paris.md"), std::nullopt);
    EXPECT_EQ(o.app->folder_of_note(o.notes / "Notes.md"), std::nullopt) << "named like the vault's folder";
}

TEST(UnusedAttachments, AsksAboutWhatNothingUsesWithTheirSizes)
{
    // The board shows shown.png through a file card, so a picture used only on a canvas must count
    // as used, just like one linked from a note.
    std::string const board
        = R"({"nodes":[{"id":"a","type":"file","file":"shown.png","x":0,"y":0,"width":10,"height":10}],"edges":[]})";
    Opened o(Files { { "N.md", "![[linked.png]]\n" }, { "B.canvas", board }, { "linked.png", "12345" },
        { "shown.png", "123" }, { "lonely.png", "1234567" }, { "spare.pdf", "123" } });
    o.app->find_unused_attachments();
    ASSERT_TRUE(o.app->pending());
    // The question is one of several kinds, so get_if gives null if another kind is pending, and
    // the assert below stops the test before `asked` is read.
    auto const* asked = std::get_if<wendle_app::app::pending::UnlinkedAttachments>(&*o.app->pending());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->paths, (std::vector<fs::path> { o.notes / "lonely.png", o.notes / "spare.pdf" }));
    // lonely.png has 7 bytes and spare.pdf 3; the two files in use add nothing.
    EXPECT_EQ(asked->bytes, 10u);

    o.app->clear_pending();
    fs::remove(o.notes / "lonely.png");
    fs::remove(o.notes / "spare.pdf");
    // The files were removed without the application's doing, so it has to walk the vault again
    // before it is asked a second time.
    o.app->rescan_from(std::nullopt, std::nullopt);
    o.app->find_unused_attachments();
    EXPECT_FALSE(o.app->pending());
    EXPECT_EQ(toast_of(o), "Every attachment is linked from somewhere");
}

TEST(FolderList, LabelsByFolderNoteTitleWithTheFoldersAround)
{
    Opened o(Files { { "Projects/Projects.md", "---\ntitle: Active work\n---\n" }, { "Projects/2024/a.md", "a" },
        { "A/B/C/c.md", "c" }, { "loose.md", "l" } });
    fs::path const work = o.home.path() / "Work.wremote";
    // The notes only: what the opening's workers still write into the
    // vault's own ".wendle" folder would come and go under the copy.
    fs::create_directory(work);
    for (fs::directory_entry const& entry : fs::directory_iterator(o.notes)) {
        if (!entry.path().filename().native().starts_with('.'))
            fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive);
    }
    // Asks for the vault's path on every call, so the same lambda serves both vaults. Relative
    // paths make their rows comparable, with "." for the top.
    auto const list = [&] {
        std::vector<std::tuple<std::string, std::string, std::string>> out;
        for (FolderEntry const& entry : o.app->folder_list())
            out.emplace_back(
                entry.path.lexically_relative(o.app->vault_path().value()).string(), entry.label, entry.detail);
        return out;
    };
    using Row = std::tuple<std::string, std::string, std::string>;
    // A folder note's title replaces the folder's name, both in its own label and in the detail of
    // the folders inside: "2024" is shown under "Active work". The detail names the parents from
    // the top down, so C gets "A › B". loose.md is in no folder and adds no row.
    std::vector<Row> const rows = {
        { ".", "Top of the vault", "Notes" },
        { "A", "A", "" },
        { "A/B", "B", "A" },
        { "A/B/C", "C", "A \u203a B" },
        { "Projects", "Active work", "" },
        { "Projects/2024", "2024", "Active work" },
    };
    EXPECT_EQ(list(), rows);
    o.app->open_vault(work, std::make_shared<wendle_fs::disk::DiskFs>(work));
    std::vector<Row> remote = rows;
    // The copy differs in the name of its top folder only: "Work.wremote" is shown as "Work",
    // without the ending.
    std::get<2>(remote[0]) = "Work";
    EXPECT_EQ(list(), remote);
}

TEST(StartRename, StartsFromTheNameWithoutItsExtension)
{
    Opened o(Files { { "notes/plan.final.md", "p" }, { "archive.old/x.md", "x" }, { ".env", "e" } });
    // Only the last extension goes, so "plan.final.md" keeps ".final". A folder keeps its whole
    // name even with a dot in it, and the leading dot of ".env" starts no extension.
    std::pair<char const*, char const*> const cases[]
        = { { "notes/plan.final.md", "plan.final" }, { "archive.old", "archive.old" }, { ".env", ".env" } };
    for (auto const& [path, text] : cases) {
        // The rename before is never ended, so each start must replace the one still open.
        o.app->start_rename(o.notes / path);
        ASSERT_TRUE(o.app->sidebar().rename);
        EXPECT_EQ(o.app->sidebar().rename->path, o.notes / path);
        EXPECT_EQ(o.app->sidebar().rename->text, text);
        EXPECT_FALSE(o.app->sidebar().rename->focus_given);
    }
}

} // namespace folders_tests
