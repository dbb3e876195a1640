// Merging one note into another, the pickers of where to move items and what
// to merge into, and what each picker's pick does.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/palette.hpp"

namespace pickers_tests {

namespace fs = std::filesystem;
namespace trash = wendle_core::trash;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

// Gives an empty string when no toast is up, so comparing with an expected text fails plainly
// instead of dereferencing an empty optional.
std::string toast(Opened& o)
{
    return o.app->toast() ? o.app->toast()->first : std::string();
}

// Null when the app has no notices or has kept none, so callers assert the result before reading
// it. The pointer leads into the kept list; look the notice up again after anything that may
// change that list.
wendle_ui::notices::Notice const* last_notice(Opened& o)
{
    if (!o.app->notices())
        return nullptr;
    o.app->notices()->update(0.0);
    auto const& kept = o.app->notices()->kept();
    return kept.empty() ? nullptr : &kept.back().notice;
}

// A palette can be open without a picker in it, so both levels are checked. The result points into
// the chrome's palette, which dismiss() resets: don't hold it across that call.
wendle_ui::palette::Picker const* picker(Opened& o)
{
    auto const& palette = o.app->chrome().palette;
    return palette && palette->picker ? &*palette->picker : nullptr;
}

// Clears both the modal flag and the palette's state, but leaves alone what the app keeps for a
// pending pick, such as move_picker(). OnlyAPickOfItsKindTakesTheList depends on that.
void dismiss(Opened& o)
{
    o.app->modals_mut().palette = false;
    o.app->chrome_mut().palette.reset();
}

// Joins label and detail with a bar, so one comparison covers both. A choice with no detail ends
// in the bar, as in "Top|".
std::vector<std::string> labels(wendle_ui::palette::Picker const& p)
{
    std::vector<std::string> out;
    for (auto const& choice : p.choices)
        out.push_back(choice.label + "|" + choice.detail);
    return out;
}

// A has front matter, blank lines around its body and an indented first line, to show exactly what
// gets trimmed. B doesn't end its line. C links to A twice and D once. A must stay first, since
// MERGE[0] is read as its original text.
Files const MERGE = {
    { "A.md", "---\ntags: [x]\n---\n\n\n  A's body\n\nmore\n\n" },
    { "B.md", "# B" },
    { "C.md", "See [[A]] and [[A|that]].\n" },
    { "D.md", "Also [[A]].\n" },
};

TEST(MergeInto, AppendsTheBodyPointsLinksAtTheTargetAndCanBringItBack)
{
    Opened o(MERGE);
    fs::path const& v = o.notes;
    o.app->merge_into(v / "A.md", v / "B.md", 1.0);

    // "# B" has no line break at its end, so two are added to leave one blank line. The two spaces
    // before "A's body" survive, and the trailing "\n\n" shrinks to a single "\n".
    EXPECT_EQ(read_file(v / "B.md"), "# B\n\n  A's body\n\nmore\n") << "only line breaks trimmed, front matter left";
    EXPECT_FALSE(fs::exists(v / "A.md"));
    // Only the target of a link changes; the shown text after the bar, "that", is kept.
    EXPECT_EQ(read_file(v / "C.md"), "See [[B]] and [[B|that]].\n");
    EXPECT_EQ(read_file(v / "D.md"), "Also [[B]].\n");
    std::vector<trash::Deleted> const entries = trash::list(*o.app->storage());
    ASSERT_EQ(entries.size(), 1u);
    wendle_ui::notices::Notice const* notice = last_notice(o);
    ASSERT_TRUE(notice);
    // Two links in C and one in D make the 3 links in 2 notes.
    EXPECT_EQ(notice->text, "Merged \u201cA\u201d into \u201cB\u201d \u00b7 updated 3 links in 2 notes");
    ASSERT_EQ(notice->actions.size(), 1u);
    EXPECT_EQ(notice->actions[0].first, "Bring it back");
    // The action carries the name of the trash entry, not the note's path, so it is compared with
    // what trash::list gave.
    EXPECT_EQ(
        notice->actions[0].second, wendle_ui::notices::Act(wendle_ui::notices::act::Restore { { entries[0].name } }));

    // Bringing it back restores A alone: B and the links keep the merge.
    o.app->notice_act(o.headless.ctx(), notice->actions[0].second, 2.0);
    // The whole file returns, front matter included, although the merge left that out of B.
    EXPECT_EQ(read_file(v / "A.md"), MERGE[0].second);
    EXPECT_EQ(read_file(v / "B.md"), "# B\n\n  A's body\n\nmore\n");
    EXPECT_EQ(read_file(v / "D.md"), "Also [[B]].\n");

    // A target that ends its line gets one line break more; no links, no count.
    Opened p(Files { { "A.md", "a\n" }, { "B.md", "b\n" } });
    p.app->merge_into(p.notes / "A.md", p.notes / "B.md", 1.0);
    EXPECT_EQ(read_file(p.notes / "B.md"), "b\n\na\n");
    ASSERT_TRUE(last_notice(p));
    EXPECT_EQ(last_notice(p)->text, "Merged \u201cA\u201d into \u201cB\u201d");
}

TEST(MergeInto, AnOpenTargetTakesItAsOneUndoStep)
{
    Opened o(MERGE);
    fs::path const& v = o.notes;
    o.open("B.md");
    wendle_app::app::Tab* b = o.tab("B.md");
    ASSERT_TRUE(b && b->editor);
    o.app->merge_into(v / "A.md", v / "B.md", 1.0);
    // The tab is looked up again after the merge, so the check doesn't rest on the earlier pointer
    // still being good.
    wendle_core::document::Document& doc = o.tab("B.md")->editor->document;
    EXPECT_EQ(doc.text().to_string(), "# B\n\n  A's body\n\nmore\n");
    EXPECT_EQ(read_file(v / "B.md"), "# B") << "written by the autosave, later";
    EXPECT_TRUE(o.tab("B.md")->dirty());
    EXPECT_FALSE(fs::exists(v / "A.md"));
    // A single undo has to remove the separating line breaks and the body together, which shows
    // they went in as one edit.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), "# B");
}

TEST(MergeInto, WhatCantBeMergedChangesNothing)
{
    struct Case {
        char const* name;
        char const* from;
        char const* into;
        bool read_only;
        // Matched as a prefix, since the text for a missing target goes on after the colon with
        // details not fixed here.
        std::string told;
    };
    // One vault serves every case: each must leave it untouched, so a case that changes something
    // also upsets those after it.
    Opened o(MERGE);
    fs::path const& v = o.notes;
    o.open("B.md");
    Case const cases[] = {
        // A read-only tab's document is never saved, so the text would go
        // with the merged note.
        { "a read-only target", "A.md", "B.md", true, "This is only to read" },
        { "a merged note that isn't there", "Gone.md", "C.md", false, "Couldn't read " + (v / "Gone.md").string() },
        { "a target that isn't there", "A.md", "Gone.md", false, "Couldn't merge it: " },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, which also takes the read-only mark off again after the first.
        o.tab("B.md")->read_only = c.read_only;
        o.app->merge_into(v / c.from, v / c.into, 1.0);
        EXPECT_TRUE(toast(o).starts_with(c.told)) << toast(o);
        for (auto const& [name, text] : MERGE)
            EXPECT_EQ(read_file(v / name), text) << name;
        EXPECT_EQ(o.tab("B.md")->editor->document.text().to_string(), "# B");
        // Gone.md is the source in one case and the target in another; a failed merge must not
        // create it.
        EXPECT_FALSE(fs::exists(v / "Gone.md"));
        // The source may go to the trash only once its text has reached the target, so a refusal
        // leaves no entry.
        EXPECT_TRUE(trash::list(*o.app->storage()).empty());
    }
}

// Listed out of order on purpose of the checks: the pickers show Archive before Projects, and
// Projects before the 2024 inside it, whatever the order here.
Files const TREE = {
    { "Top.md", "# Top\n" },
    { "Projects/Plan.md", "# Plan\n" },
    { "Projects/2024/Q1.md", "# Q1\n" },
    { "Archive/Old.md", "# Old\n" },
};

TEST(MovePicker, OffersEachFolderOneOfTheItemsMayEnter)
{
    Opened o(TREE);
    fs::path const& v = o.notes;
    std::string const vault = v.filename().string();
    struct Case {
        std::vector<std::string> items;
        char const* title;
        std::vector<std::string> offered;
    };
    // Top.md already lies at the top, so the vault itself isn't offered. With two items a folder
    // needs only one that can enter: Archive takes 2024 though Old.md is there already, and
    // Projects takes Old.md though 2024 is there already.
    Case const cases[] = {
        { { "Top.md" }, "Move \u201cTop\u201d to", { "Archive|", "Projects|", "2024|Projects" } },
        // Each folder one of them may go into; Projects/2024 may not go into itself.
        { { "Archive/Old.md", "Projects/2024" }, "Move 2 items to",
            { "Top of the vault|" + vault, "Archive|", "Projects|", "2024|Projects" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<fs::path> items;
        for (std::string const& item : c.items)
            items.push_back(v / item);
        o.app->open_move_picker(items, 1.0);
        wendle_ui::palette::Picker const* p = picker(o);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->kind, "move");
        EXPECT_EQ(p->title, c.title);
        EXPECT_EQ(p->placeholder, "Find a folder\u2026");
        EXPECT_EQ(p->icon, wendle_ui::icons::Icon::FolderOpen);
        EXPECT_EQ(labels(*p), c.offered);
        // A choice's value is its position as text, which comes back as the key in
        // destination_picked. Order and count must therefore match the folders kept in
        // move_picker().
        for (std::size_t i = 0; i < p->choices.size(); ++i)
            EXPECT_EQ(p->choices[i].value, std::to_string(i));
        ASSERT_TRUE(o.app->move_picker());
        EXPECT_EQ(o.app->move_picker()->paths, items);
        EXPECT_EQ(o.app->move_picker()->folders.size(), c.offered.size());
    }

    // The only folder is the one the note is in, so a toast answers, and neither a picker nor a
    // pending list is left behind.
    Opened lone(Files { { "Plan.md", "# Plan\n" } });
    lone.app->open_move_picker({ lone.notes / "Plan.md" }, 1.0);
    EXPECT_EQ(toast(lone), "There's no other folder to move \u201cPlan\u201d to");
    EXPECT_FALSE(picker(lone));
    EXPECT_FALSE(lone.app->move_picker());
}

TEST(MergePicker, OffersTheOtherNotesInTreeOrderWithTheirFolders)
{
    Opened o(TREE);
    fs::path const& v = o.notes;
    o.open("Projects/Plan.md");
    o.app->open_merge_picker(1.0);
    wendle_ui::palette::Picker const* p = picker(o);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, "merge");
    EXPECT_EQ(p->title, "Merge \u201cPlan\u201d into");
    EXPECT_EQ(p->placeholder, "Find a note\u2026");
    EXPECT_EQ(p->icon, wendle_ui::icons::Icon::File);
    EXPECT_EQ(labels(*p), (std::vector<std::string> { "Old|Archive", "Q1|Projects/2024", "Top|" }));
    ASSERT_TRUE(o.app->merge_picker());
    EXPECT_EQ(o.app->merge_picker()->path, v / "Projects/Plan.md");
    // Same order as the choices, because a picked position is looked up here.
    EXPECT_EQ(o.app->merge_picker()->candidates,
        (std::vector<fs::path> { v / "Archive/Old.md", v / "Projects/2024/Q1.md", v / "Top.md" }));

    struct Refused {
        char const* name;
        std::function<void(Opened&)> arrange;
        char const* told;
    };
    // The order matters: both run on the same vault, and the first needs the tab that the second
    // closes.
    Refused const refused[] = {
        { "a read-only note", [](Opened& at) { at.tab("Projects/Plan.md")->read_only = true; },
            "This is only to read" },
        { "no note shown", [](Opened& at) { at.app->close(0, 2.0); }, "Open a note first" },
    };
    for (Refused const& r : refused) {
        SCOPED_TRACE(r.name);
        // Without this the picker opened earlier would still be there, and the check that none
        // opens would fail.
        dismiss(o);
        r.arrange(o);
        o.app->open_merge_picker(2.0);
        EXPECT_EQ(toast(o), r.told);
        EXPECT_FALSE(picker(o));
    }
    // A picture is no note to merge into, so Plan.md counts as alone.
    Opened lone(Files { { "Plan.md", "# Plan\n" }, { "picture.png", "" } });
    lone.open("Plan.md");
    lone.app->open_merge_picker(1.0);
    EXPECT_EQ(toast(lone), "There's no other note to merge it into");
}

TEST(PickerAnswers, EachKindReachesItsOperationAndBadKeysDoNothing)
{
    struct Case {
        char const* kind;
        /// Opens the picker (again) and gives the key of a good pick.
        std::function<std::string(Opened&)> open;
        std::function<bool(Opened&)> done;
        // "7" is past the end of each list here. "+0", "-0" and " 0" would pass as 0 with a
        // lenient number parser, so they check that only plain digits count. For "deleted", whose
        // key is an entry's name, they are names that match nothing.
        std::vector<std::string> bad = { "7", "abc", "+0", "-0", " 0", "" };
    };
    auto shows = [](char const* name) { return [name](Opened& o) { return o.tab(name) != nullptr; }; };
    Case const cases[] = {
        { "move",
            [](Opened& o) {
                // Archive, Projects, then Projects/2024.
                o.app->open_move_picker({ o.notes / "Top.md" }, 1.0);
                return "2";
            },
            [](Opened& o) { return fs::exists(o.notes / "Projects/2024/Top.md"); } },
        { "merge",
            [](Opened& o) {
                // Archive/Old, Projects/2024/Q1, then Projects/Plan.
                o.open("Top.md");
                o.app->open_merge_picker(1.0);
                return "1";
            },
            [](Opened& o) { return read_file(o.notes / "Projects/2024/Q1.md") == "# Q1\n\n# Top\n"; } },
        { "unused",
            [](Opened& o) {
                wendle_test::write_file(o.notes / "Archive/photo.png", "");
                o.app->show_unused({ o.notes / "Archive/photo.png" });
                return "0";
            },
            [](Opened& o) { return o.app->lightbox().has_value(); } },
        { "deleted",
            [](Opened& o) {
                // This runs once for each bad key and again for the good one in the same vault.
                // Only the first run trashes the note; later ones find its entry waiting.
                if (fs::exists(o.notes / "Archive/Old.md"))
                    o.app->trash(o.notes / "Archive/Old.md", 1.0);
                std::vector<trash::Deleted> const entries = trash::list(*o.app->storage());
                return entries.empty() ? std::string() : entries[0].name;
            },
            [](Opened& o) { return fs::exists(o.notes / "Archive/Old.md"); } },
        { "favourite",
            [](Opened& o) {
                (void)o.app->set_favourite(o.notes / "Projects/Plan.md", true);
                o.app->open_favourites_picker(1.0);
                return "Projects/Plan.md";
            },
            shows("Projects/Plan.md"),
            // Paths that name no vault item.
            { "", "../Plan.md" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.kind);
        Opened o(TREE);
        // The list is opened anew before each pick, since a pick of its kind may use it up. The
        // answer is true even for a bad key: it tells that the kind was recognised, not that
        // anything was done.
        for (std::string const& bad : c.bad) {
            (void)c.open(o);
            EXPECT_TRUE(o.app->destination_picked(c.kind, bad, 2.0));
            EXPECT_FALSE(c.done(o)) << '"' << bad << '"';
        }
        std::string const key = c.open(o);
        EXPECT_TRUE(o.app->destination_picked(c.kind, key, 2.0));
        EXPECT_TRUE(c.done(o));
        EXPECT_FALSE(o.app->destination_picked("theme", "0", 2.0)) << "not a destination";
    }
}

TEST(PickerAnswers, OnlyAPickOfItsKindTakesTheList)
{
    Opened o(TREE);
    fs::path const& v = o.notes;
    o.app->open_move_picker({ v / "Top.md" }, 1.0);
    // Replaces the pending set rather than adding to it, so Top.md is no longer part of the move.
    o.app->open_move_picker({ v / "Archive/Old.md" }, 1.0);
    dismiss(o);
    // Dismissed, and another kind picked: the list waits for its pick.
    o.app->destination_picked("unused", "0", 2.0);
    ASSERT_TRUE(o.app->move_picker());
    EXPECT_EQ(o.app->move_picker()->paths, (std::vector<fs::path> { v / "Archive/Old.md" }));
    // The second set moves; "1" is Projects for a note in Archive.
    o.app->destination_picked("move", "1", 2.0);
    EXPECT_TRUE(fs::exists(v / "Projects/Old.md"));
    EXPECT_TRUE(fs::exists(v / "Top.md"));
    // The pick used up the list, so a repeated pick has nothing left to act on.
    EXPECT_FALSE(o.app->move_picker());
}

} // namespace pickers_tests
