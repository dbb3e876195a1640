// The vault trash on an in-memory vault and on disk: entries and their
// records, the list's order and what it leaves out, restoring under a free
// name, and what a failed move leaves behind.
#include "wendle_core/trash.hpp"

#include "support/result_matchers.hpp"
#include "wendle_core/history/fixture.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace trash_tests {

using namespace wendle_core::trash;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::IsOk;
using wendle_test::history::each_vault;
using wendle_test::history::Vault;
using wendle_test::history::vpath;

// The time handed to `put`, fixed so that the tests can spell out entry names, which begin with
// these seconds.
constexpr uint64_t SECS = 1700000000;

// Keeps the order of the entries, so comparing the names checks a list's sorting as well as its
// contents.
std::vector<std::string> names_of(std::vector<Deleted> const& entries)
{
    std::vector<std::string> names;
    for (auto const& entry : entries)
        names.push_back(entry.name);
    return names;
}

TEST(Trash, PutMakesOneEntryPerItem)
{
    // The checks run inside a lambda, so a failed ASSERT returns from the lambda and not from the
    // test function.
    each_vault([](Vault const& vault) {
        vault.put("Notes/Plan.md", "plan");
        vault.put("Notes/Other.md", "other");
        vault.put("F/inner/n.md", "n");

        auto first = put(*vault.fs, vpath("Notes/Plan.md"), SECS);
        ASSERT_THAT(first, IsOk());
        EXPECT_EQ(*first, (Deleted { "1700000000-0", vpath("Notes/Plan.md"), SECS }));
        // The record holds the path the item had and the seconds, a line each. The item lies next
        // to it under its own last name, without its folders.
        EXPECT_EQ(vault.get(".wendle/trash/1700000000-0/was"), "Notes/Plan.md\n1700000000\n");
        EXPECT_EQ(vault.get(".wendle/trash/1700000000-0/Plan.md"), "plan");
        EXPECT_FALSE(vault.has("Notes/Plan.md"));
        EXPECT_EQ(first->inside(), vpath(".wendle/trash/1700000000-0/Plan.md"));

        // The same second again: number 0 is taken, so the entry gets number 1.
        auto second = put(*vault.fs, vpath("Notes/Other.md"), SECS);
        ASSERT_THAT(second, IsOk());
        EXPECT_EQ(second->name, "1700000000-1");
        // Five seconds earlier gives 1699999995, where the numbers start at 0 again. A folder is
        // one entry and moves with all it holds.
        auto folder = put(*vault.fs, vpath("F"), SECS - 5);
        ASSERT_THAT(folder, IsOk());
        EXPECT_EQ(vault.get(".wendle/trash/1699999995-0/F/inner/n.md"), "n");

        auto const listed = list(*vault.fs);
        // Newest first, and within one second the higher number first. The folder was put last but
        // carries the oldest time, so it ends the list.
        EXPECT_EQ(listed, (std::vector<Deleted> { *second, *first, *folder }));

        ASSERT_THAT(forget(*vault.fs, "1700000000-1"), IsOk());
        EXPECT_EQ(names_of(list(*vault.fs)), (std::vector<std::string> { "1700000000-0", "1699999995-0" }));
        // A name that is a step up or holds a slash names no entry, even where such a path exists:
        // the folder inside the older entry must still be there afterwards.
        EXPECT_THAT(forget(*vault.fs, ".."), FailedWith(ErrorKind::NotFound, "it isn't in the trash any more"));
        EXPECT_THAT(forget(*vault.fs, "1699999995-0/F"), FailedWithKind(ErrorKind::NotFound));
        EXPECT_TRUE(vault.has(".wendle/trash/1699999995-0/F"));
    });
}

TEST(Trash, ListLeavesOutWhatDoesNotRead)
{
    // `name` is the entry's directory and `was` its record. With no record the directory gets an
    // ordinary file instead, so that it exists.
    struct Case {
        char const* name;
        std::optional<std::string> was;
        bool listed;
    };
    // The seconds may have a carriage return before them, outer spaces, a plus sign and no final
    // newline, so "\r\n +11 \n" reads as 11. A bare sign, a trailing letter, a minus or no second
    // line drops the entry, as does a path with a byte that isn't UTF-8, a step up or a colon.
    std::vector<Case> const cases {
        { "10-0", "a.md\n10\n", true },
        { "11-0", "sub/b.md\r\n +11 \n", true },
        { "12-0", "c.md\n12", true },
        { "13-0", "d.md\n", false },
        { "14-0", "e.md", false },
        { "15-0", "caf\xff.md\n15\n", false },
        { "16-0", "a/../b.md\n16\n", false },
        { "17-0", "x:y.md\n17\n", false },
        { "18-0", "f.md\n+\n", false },
        { "19-0", "g.md\n1x\n", false },
        { "20-0", "h.md\n-20\n", false },
        { "21-0", std::nullopt, false },
        { "22-0", " spaced.md\n22\n", true },
    };
    each_vault([&](Vault const& vault) {
        for (auto const& test : cases) {
            if (test.was)
                vault.put(".wendle/trash/" + std::string(test.name) + "/was", *test.was);
            else
                vault.put(".wendle/trash/" + std::string(test.name) + "/item.md", "");
        }
        vault.put(".wendle/trash/30-0", "a file, not an entry");
        std::vector<std::string> expected;
        // The cases are written with rising times, so walking them backwards gives the newest
        // first: 22, 12, 11, 10.
        for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
            if (it->listed)
                expected.push_back(it->name);
        }
        auto const listed = list(*vault.fs);
        EXPECT_EQ(names_of(listed), expected);
        // Stops here on a wrong size, since the next lines index into the list.
        ASSERT_EQ(listed.size(), 4u);
        EXPECT_EQ(listed[0].path.text(), " spaced.md") << "a name with outer spaces keeps them";
        EXPECT_EQ(listed[2], (Deleted { "11-0", vpath("sub/b.md"), 11 }));
    });
    EXPECT_TRUE(list(*wendle_test::history::mem_vault().fs).empty());
}

TEST(Trash, RestoreFindsAFreeName)
{
    each_vault([](Vault const& vault) {
        // Trashes a file and puts another at its old path, so the restore always meets a taken
        // name. Files from earlier calls stay in the vault, which is why the same path gives a
        // higher number each time.
        auto restored = [&](std::string_view path) {
            vault.put(path, "old");
            auto entry = put(*vault.fs, vpath(path), SECS);
            EXPECT_THAT(entry, IsOk());
            vault.put(path, "new");
            auto back = restore(*vault.fs, *entry);
            // ASSERT can't be used in a lambda that returns a string, so the result is tested by
            // hand before it is read.
            EXPECT_THAT(back, IsOk());
            if (back) {
                EXPECT_EQ(vault.get(back->text()), "old");
            }
            EXPECT_FALSE(vault.has(".wendle/trash/" + entry->name)) << "the entry goes with its item";
            return back ? back->text() : std::string();
        };
        EXPECT_EQ(restored("Notes/Plan.md"), "Notes/Plan (restored).md");
        EXPECT_EQ(restored("Notes/Plan.md"), "Notes/Plan (restored 2).md");
        EXPECT_EQ(restored("Notes/Plan.md"), "Notes/Plan (restored 3).md");
        // The suffix goes before the last dot, or at the end if there is none. A dot with nothing
        // after it is dropped, and a space before the dot stays, hence the two spaces in the last
        // case.
        EXPECT_EQ(restored("README"), "README (restored)");
        EXPECT_EQ(restored("odd."), "odd (restored)");
        EXPECT_EQ(restored("a.tar.gz"), "a.tar (restored).gz");
        EXPECT_EQ(restored("Notes/ spaced .md"), "Notes/ spaced  (restored).md");

        // Its folder was deleted since: made again.
        vault.put("Gone/deep/n.md", "n");
        auto entry = put(*vault.fs, vpath("Gone/deep/n.md"), SECS);
        ASSERT_THAT(entry, IsOk());
        ASSERT_THAT(vault.fs->remove(vpath("Gone")), IsOk());
        // The old name is free this time, so the item comes back without a suffix.
        EXPECT_EQ(restore(*vault.fs, *entry), vpath("Gone/deep/n.md"));
        EXPECT_EQ(vault.get("Gone/deep/n.md"), "n");

        // The `Deleted` value is still at hand, but its entry went with the first restore.
        EXPECT_THAT(restore(*vault.fs, *entry), FailedWith(ErrorKind::NotFound, "it isn't in the trash any more"));
        EXPECT_THAT(restore(*vault.fs, Deleted { "../..", vpath("x.md"), 1 }),
            FailedWith(ErrorKind::NotFound, "it isn't in the trash any more"));
    });
}

TEST(Trash, FailedPutsLeaveTheItem)
{
    each_vault([](Vault const& vault) {
        // Wraps the vault's own file system, so `vault` shows what the scripted calls did or left
        // alone.
        auto scripted = std::make_shared<wendle_test::vault::ScriptedFs>(vault.fs);
        vault.put("Notes/Plan.md", "plan");

        scripted->rename_fails = [](wendle_fs::VPath const&) { return true; };
        EXPECT_THAT(put(*scripted, vpath("Notes/Plan.md"), SECS), FailedWithKind(ErrorKind::PermissionDenied));
        EXPECT_EQ(vault.get("Notes/Plan.md"), "plan");
        EXPECT_FALSE(vault.has(".wendle/trash/1700000000-0"));
        EXPECT_TRUE(list(*vault.fs).empty());
        EXPECT_THAT(put(*vault.fs, vpath("Notes/Missing.md"), SECS), FailedWithKind(ErrorKind::NotFound));
        EXPECT_FALSE(vault.has(".wendle/trash/1700000000-0"));
        // Lets moves through again, so that only making the directory can fail below.
        scripted->rename_fails = nullptr;

        // A failure other than a taken name ends the search at once.
        scripted->create_dir_fails = [](wendle_fs::VPath const& path) { return path.name() == "1700000000-1"; };
        // Takes number 0, so `put` goes on to number 1, whose directory is refused. Reading that
        // refusal as a taken name would send it on to number 2.
        vault.put(".wendle/trash/1700000000-0/was", "x.md\n1\n");
        EXPECT_THAT(put(*scripted, vpath("Notes/Plan.md"), SECS), FailedWith(ErrorKind::PermissionDenied, "refused"));
        EXPECT_EQ(vault.get("Notes/Plan.md"), "plan");

        // An item named like the record would be moved over it.
        vault.put("was", "a note named was");
        EXPECT_THAT(put(*vault.fs, vpath("was"), SECS), FailedWith(ErrorKind::Other, "no place in the trash for it"));
        EXPECT_EQ(vault.get("was"), "a note named was");
    });
}

TEST(Trash, Expired)
{
    uint64_t const now = SECS;
    // An entry exactly `KEPT_FOR` old stays, and one second more expires it. The one dated after
    // `now` must stay too, though `now` minus its time would wrap round to a huge unsigned age.
    std::vector<Deleted> const entries {
        { "a", vpath("a.md"), now - KEPT_FOR },
        { "b", vpath("b.md"), now - KEPT_FOR - 1 },
        { "c", vpath("c.md"), now + 100 },
        { "d", vpath("d.md"), 0 },
        { "e", vpath("e.md"), now },
    };
    EXPECT_EQ(names_of(expired(entries, now)), (std::vector<std::string> { "b", "d" }));
    // At time 0 nothing has aged, and `now - KEPT_FOR` would wrap below zero.
    EXPECT_TRUE(expired(entries, 0).empty());
}

} // namespace trash_tests
