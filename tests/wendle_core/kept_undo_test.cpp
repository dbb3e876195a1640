// Kept undo files: their names and exact text, which files give their steps
// back, which files age out, and a round trip through a real document.
#include "wendle_core/kept_undo.hpp"

#include "wendle_core/document/document.hpp"

#include "wendle_core/history/fixture.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

namespace kept_undo_tests {

using namespace wendle_core::kept_undo;
using nlohmann::json;
using wendle_test::history::each_vault;
using wendle_test::history::Vault;
using wendle_test::history::vpath;

TEST(KeptUndo, FileNameAndContents)
{
    // The FNV-1a-64 of "a" is af63dc4c8601ec8c; of nothing, cbf29ce484222325.
    EXPECT_EQ(file_for(vpath("a")), vpath(".wendle/undo/af63dc4c8601ec8c.json"));
    // Folders of the note are not mirrored: the whole path goes into the hash, and the file lies
    // directly in .wendle/undo.
    auto const nested = file_for(vpath("Notes/Plan.md"));
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->parent(), vpath(".wendle/undo"));
    // 16 hexadecimal digits and the five characters of ".json".
    EXPECT_EQ(nested->name().size(), 21u);
    EXPECT_NE(nested, file_for(vpath("Notes/plan.md")));

    // The text is recorded as its length, a colon and its hash, so the note itself is not stored.
    // Keys are sorted, which puts "steps" before "text" and "redo" before "undo".
    EXPECT_EQ(contents("", json { { "undo", json::array() }, { "redo", json::array() } }),
        R"({"steps":{"redo":[],"undo":[]},"text":"0:cbf29ce484222325"})");
    EXPECT_EQ(contents("a", json(1)), R"({"steps":1,"text":"1:af63dc4c8601ec8c"})");
}

TEST(KeptUndo, LoadGivesStepsOnlyForTheSameText)
{
    std::string const text = "# Plan\n\ncaf\xc3\xa9\n";
    std::string const kept = contents(text, json { { "undo", json::array({ 1, 2 }) }, { "redo", json::array() } });
    // Runs from the "text" key through the closing brace, so that "{" + mark is a complete object
    // lacking only its steps.
    std::string const mark = kept.substr(kept.find(R"("text":)"));
    struct Case {
        char const* name;
        std::optional<std::string> file;
        std::string text;
        bool loads;
    };
    // A file counts only if length and hash both match. The text has 14 bytes: a further line feed
    // makes it 15, while changing a9 to a8 keeps the length and is caught by the hash alone. White
    // space around the object is allowed, but a form feed is not JSON white space. A missing
    // "steps" key is refused, yet an explicit null loads. The row without a file must follow one
    // that wrote it, or there would be nothing to remove.
    std::vector<Case> const cases {
        { "as written", kept, text, true },
        { "one more trailing line feed", kept, text + "\n", false },
        { "another text", kept, "# Plan\n", false },
        { "another text of the same length", kept, "# Plan\n\ncaf\xc3\xa8\n", false },
        { "trailing white space", kept + " \t\r\n\n", text, true },
        { "leading white space", "\n " + kept, text, true },
        { "trailing letter", kept + "x", text, false },
        { "trailing second object", kept + "{}", text, false },
        { "trailing form feed", kept + "\f", text, false },
        { "text a number", R"({"steps":{},"text":5})", text, false },
        { "no steps", "{" + mark, text, false },
        { "steps null", R"({"steps":null,)" + mark, text, true },
        { "not an object", "[1,2]", text, false },
        { "not JSON", "steps", text, false },
        { "cut short", kept.substr(0, kept.size() - 1), text, false },
        { "no file", std::nullopt, text, false },
    };
    each_vault([&](Vault const& vault) {
        auto const file = file_for(vpath("Notes/Plan.md"))->text();
        for (auto const& test : cases) {
            SCOPED_TRACE(test.name);
            if (test.file)
                vault.put(file, *test.file);
            else
                ASSERT_TRUE(vault.fs->remove(vpath(file)).has_value());
            auto loaded = load(*vault.fs, vpath("Notes/Plan.md"), test.text);
            EXPECT_EQ(loaded.has_value(), test.loads);
        }
        // The last row removed the file, so it is put back before the steps themselves are
        // compared.
        vault.put(file, kept);
        EXPECT_EQ(
            load(*vault.fs, vpath("Notes/Plan.md"), text), (json { { "undo", { 1, 2 } }, { "redo", json::array() } }));
        // Another path hashes to another file name, and no such file was written.
        EXPECT_EQ(load(*vault.fs, vpath("Notes/Other.md"), text), std::nullopt);
    });
}

TEST(KeptUndo, ForgetOldFiles)
{
    // The odd 250 ms keep the time off a whole second, so rounding to seconds would show at the
    // limit.
    auto const now = wendle_fs::Time(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(250);
    struct Case {
        char const* name;
        std::optional<wendle_fs::Time> modified;
        bool stays;
    };
    // Only a file strictly older than KEPT_FOR goes: at exactly that age it stays, one nanosecond
    // more removes it. Files with a time in the future or with no time at all stay, and the name
    // makes no difference.
    std::vector<Case> const cases {
        { "a.json", now - KEPT_FOR - std::chrono::nanoseconds(1), false },
        { "b.json", now - KEPT_FOR, true },
        { "c.json", now + std::chrono::hours(1), true },
        { "d.json", std::nullopt, true },
        { "whatever name", now - KEPT_FOR - std::chrono::seconds(1), false },
        { "e.json", now, true },
    };
    each_vault([&](Vault const& vault) {
        // The files have only just been written, so their ages are made up in the metadata this
        // wrapper reports. The checks afterwards look at the vault beneath it.
        auto scripted = std::make_shared<wendle_test::vault::ScriptedFs>(vault.fs);
        scripted->adjust_metadata = [&](wendle_fs::VPath const& path, wendle_fs::Metadata& meta) {
            if (path.name() == "old folder") {
                meta.modified = now - std::chrono::hours(24 * 365);
                return;
            }
            for (auto const& test : cases) {
                // Only the last part of the path is compared, so the a.json files in the
                // subfolders get the expired time too. They would be removed if the sweep went
                // into folders.
                if (path.name() == test.name)
                    meta.modified = test.modified;
            }
        };
        for (auto const& test : cases)
            vault.put(".wendle/undo/" + std::string(test.name), "{}");
        vault.put(".wendle/undo/old folder/a.json", "{}");
        vault.put(".wendle/undo/deeper/a.json", "{}");
        forget_old(*scripted, now);
        for (auto const& test : cases)
            EXPECT_EQ(vault.has(".wendle/undo/" + std::string(test.name)), test.stays) << test.name;
        EXPECT_TRUE(vault.has(".wendle/undo/old folder/a.json"));
        EXPECT_TRUE(vault.has(".wendle/undo/deeper/a.json")) << "only the folder's own files are looked at";
    });
    // Nothing to do in a vault without kept undo files.
    auto empty = wendle_test::history::mem_vault();
    // There is nothing to compare; the call just has to return normally when the folder does not
    // exist.
    forget_old(*empty.fs, now);
}

TEST(KeptUndo, RoundTripThroughADocument)
{
    each_vault([](Vault const& vault) {
        wendle_core::document::Document typed("# Plan\n");
        // Offset 7 is the end of "# Plan\n", so the typing starts on the second line.
        typed.set_selection(wendle_core::document::Selection::caret(7));
        typed.insert("first");
        typed.insert("\n");
        typed.insert("second");
        std::string const text = typed.text().to_string();
        auto const file = file_for(vpath("Plan.md"));
        ASSERT_TRUE(file.has_value());
        vault.put(file->text(), contents(text, typed.history()));

        // Starts from the finished text with no history, as after reopening a note; whatever it
        // can undo came from the file.
        wendle_core::document::Document opened(text);
        auto steps = load(*vault.fs, vpath("Plan.md"), text);
        ASSERT_TRUE(steps.has_value());
        ASSERT_TRUE(opened.take_history(*steps).has_value());
        // Compared with the first document rather than a fixed number, so the test does not depend
        // on how typing is grouped into steps.
        EXPECT_EQ(opened.undo_entries().size(), typed.undo_entries().size());
        // Undoes until no step is left. Arriving at the text from before the typing shows that the
        // steps kept their content and not just their count.
        while (opened.undo()) { }
        EXPECT_EQ(opened.text().to_string(), "# Plan\n");
    });
}

} // namespace kept_undo_tests
