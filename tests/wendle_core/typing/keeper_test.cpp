// The keeper's thread writing a note's journal as the document takes its
// edits: read back at any moment it holds the note as typed; a save on the
// disk begins it anew or takes it away, and a long note's goes on through
// its saves; a sealed vault's journal holds no typing in the clear.

#include "wendle_core/typing/keeper.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

#include "support/temp_dir.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_fs/io.hpp"

namespace typing_keeper_tests {

namespace fs = std::filesystem;
using namespace wendle_core::typing;
using wendle_core::document::Change;
using wendle_core::document::Document;
using wendle_core::document::Selection;

/// A document whose every change goes to the keeper, as a note tab's does.
struct Kept final : wendle_core::document::Listener {
    keeper::Keeper& keeper;
    std::string id;
    bool begun = false;
    Kept(keeper::Keeper& keeper_, std::string path)
        : keeper(keeper_)
        , id(keeper_.open(std::move(path)))
    {
    }
    void applying(rope::Rope const& before, std::vector<Change> const& changes, std::uint64_t edits) override
    {
        std::optional<rope::Rope> base;
        if (!std::exchange(begun, true))
            base = before;
        keeper.applying(id, std::move(base), changes, edits);
    }
};

std::optional<journal::Read> read_back(keeper::Place const& place, std::string const& id)
{
    auto bytes = wendle_fs::io::read_file(keeper::Keeper::file_of(place, id));
    if (!bytes)
        return std::nullopt;
    return journal::read(*bytes, place.seal ? &*place.seal : nullptr);
}

/// The text the journal holds: its base with every edit.
std::string held(journal::Read const& read)
{
    return journal::replay(read.base.text, read.edits, read.base.edits).value_or("<broken>");
}

TEST(TypingKeeper, TheJournalHoldsEveryEditTheMomentItIsWritten)
{
    wendle_test::TempDir dir;
    keeper::Place const place { dir / "typing", std::nullopt };
    std::vector<keeper::Report> reports;
    std::mutex lock;
    keeper::Keeper keeper(place, [&](keeper::Report const& report) {
        std::lock_guard held(lock);
        reports.push_back(report);
    });
    Document doc("# Note\n\nbody\n");
    Kept kept(keeper, "Note.md");
    doc.set_listener(&kept);
    doc.set_selection(Selection::caret(doc.len_chars()));
    keeper.wait();
    EXPECT_FALSE(fs::exists(keeper::Keeper::file_of(place, kept.id))) << "nothing is written before an edit";
    for (char const* piece : { "t", "y", "p", "ed\n", "more" }) {
        doc.insert(piece);
        keeper.wait();
        std::optional<journal::Read> const read = read_back(place, kept.id);
        ASSERT_TRUE(read) << piece;
        EXPECT_EQ(read->base.text, "# Note\n\nbody\n");
        EXPECT_EQ(held(*read), doc.text().to_string()) << piece;
    }
    // Undo and redo are changes of the text too.
    ASSERT_TRUE(doc.undo());
    keeper.wait();
    EXPECT_EQ(held(*read_back(place, kept.id)), doc.text().to_string());
    {
        std::lock_guard held(lock);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().path, "Note.md");
        EXPECT_EQ(reports.back().edits, doc.edits());
        EXPECT_EQ(reports.back().chars, doc.len_chars());
    }
    // Moved, the journal names the new place.
    keeper.moved(kept.id, "Folder/Note.md");
    doc.insert("!");
    keeper.wait();
    EXPECT_EQ(read_back(place, kept.id)->path, "Folder/Note.md");
    // Closed with nothing to keep, it goes.
    keeper.close(kept.id);
    keeper.wait();
    EXPECT_FALSE(fs::exists(keeper::Keeper::file_of(place, kept.id)));
}

TEST(TypingKeeper, ASaveOnTheDiskBeginsTheJournalAnewOrTakesItAway)
{
    wendle_test::TempDir dir;
    keeper::Place const place { dir / "typing", std::nullopt };
    keeper::Keeper keeper(place);
    Document doc("start");
    Kept kept(keeper, "Note.md");
    doc.set_listener(&kept);
    doc.set_selection(Selection::caret(5));
    doc.insert(" one");
    // A save of the text so far, whose write lands after more typing.
    keeper.saving(kept.id, doc.edits());
    std::uint64_t const saved = doc.edits();
    std::string const saved_text = doc.text().to_string();
    doc.insert(" two");
    keeper.wait();
    std::optional<journal::Read> read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->saved.size(), 1u);
    // What a crash before the save's report would leave: the file holding
    // the saved text takes only the later typing.
    journal::Recovered const early = journal::recover(*read, saved_text);
    EXPECT_EQ(early.how, journal::Recovered::How::Onto);
    EXPECT_EQ(early.text, "start one two");

    keeper.durable(kept.id, saved);
    keeper.wait();
    read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->base.text, "start one");
    EXPECT_EQ(read->edits.size(), 1u);
    EXPECT_EQ(held(*read), "start one two");

    keeper.saving(kept.id, doc.edits());
    keeper.durable(kept.id, doc.edits());
    keeper.wait();
    EXPECT_FALSE(fs::exists(keeper::Keeper::file_of(place, kept.id))) << "all of it is on the disk";
    // The next edit begins it again from the text the thread keeps.
    doc.insert(" three");
    keeper.wait();
    read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->base.text, "start one two");
    EXPECT_EQ(held(*read), "start one two three");
}

TEST(TypingKeeper, ALongNotesJournalGoesOnThroughItsSavesUntilItHoldsManyMarks)
{
    wendle_test::TempDir dir;
    keeper::Place const place { dir / "typing", std::nullopt };
    keeper::Keeper keeper(place);
    std::string const book = std::string(600'000, 'w') + "\n";
    Document doc(book);
    Kept kept(keeper, "Book.md");
    doc.set_listener(&kept);
    doc.set_selection(Selection::caret(doc.len_chars()));
    fs::path const file = keeper::Keeper::file_of(place, kept.id);
    auto size = [&] { return static_cast<std::size_t>(fs::file_size(file)); };
    // A save right after each key, as leaving the tab makes: the journal
    // isn't written again from the saved text, only the key and its mark
    // are added.
    doc.insert("a");
    keeper.wait();
    std::size_t const begun = size();
    ASSERT_GT(begun, book.size());
    std::string saved_text;
    for (char const* key : { "b", "c", "d" }) {
        doc.insert(key);
        keeper.saving(kept.id, doc.edits());
        keeper.durable(kept.id, doc.edits());
        saved_text = doc.text().to_string();
    }
    doc.insert("e");
    keeper.wait();
    EXPECT_LT(size() - begun, 2'000u) << "the book was written again";
    std::optional<journal::Read> read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->base.text == book) << "begun anew from a save";
    EXPECT_TRUE(held(*read) == doc.text().to_string());
    // Stopped now, the file holds the last save: only the key after it is
    // put back; stopped with that key saved too, there is nothing to put back.
    journal::Recovered const onto = journal::recover(*read, saved_text);
    EXPECT_EQ(onto.how, journal::Recovered::How::Onto);
    EXPECT_TRUE(onto.text == doc.text().to_string());
    EXPECT_EQ(journal::recover(*read, doc.text().to_string()).how, journal::Recovered::How::Nothing);

    // Enough saves, and it begins anew from the last one on the disk.
    for (int i = 0; i < 40; ++i) {
        doc.insert("f");
        keeper.saving(kept.id, doc.edits());
        keeper.durable(kept.id, doc.edits());
    }
    doc.insert("g");
    keeper.wait();
    read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->base.text == book);
    EXPECT_LT(read->saved.size(), 40u);
    EXPECT_TRUE(held(*read) == doc.text().to_string());
}

TEST(TypingKeeper, TypingKeptForTheNextSaveIsJoinedUpToEachSaveMark)
{
    wendle_test::TempDir dir;
    keeper::Place const place { dir / "typing", std::nullopt };
    keeper::Keeper keeper(place);
    Document doc("start");
    Kept kept(keeper, "Note.md");
    doc.set_listener(&kept);
    doc.set_selection(Selection::caret(5));
    auto type = [&](int keys) {
        for (int i = 0; i < keys; ++i)
            doc.insert(std::string(1, static_cast<char>('a' + i % 26)));
    };
    type(20);
    keeper.saving(kept.id, doc.edits());
    std::uint64_t const first = doc.edits();
    type(30);
    keeper.saving(kept.id, doc.edits());
    std::string const second_text = doc.text().to_string();
    type(40);
    doc.newline(wendle_core::document::Smart::No);
    type(5);
    keeper.durable(kept.id, first);
    keeper.wait();
    std::optional<journal::Read> const read = read_back(place, kept.id);
    ASSERT_TRUE(read);
    // Begun anew from the first save: the keys typed after it, one kept
    // edit up to the second save's mark and one after it (with its Enter
    // and the keys that follow).
    EXPECT_EQ(read->edits.size(), 2u);
    ASSERT_EQ(read->saved.size(), 1u);
    EXPECT_EQ(held(*read), doc.text().to_string());
    journal::Recovered const onto = journal::recover(*read, second_text);
    EXPECT_EQ(onto.how, journal::Recovered::How::Onto) << "the second save's text takes only what came after it";
    EXPECT_EQ(onto.text, doc.text().to_string());
}

TEST(TypingKeeper, AKeeperGoneWithoutASaveLeavesTheJournalToBeFound)
{
    wendle_test::TempDir dir;
    journal::Seal const seal {
        [](std::string_view plain) -> wendle_shared::Result<std::string> {
            std::string out(plain);
            for (char& c : out)
                c = static_cast<char>(c ^ 0x5a);
            return "sealed:" + out;
        },
        [](std::string_view sealed) -> std::optional<std::string> {
            if (!sealed.starts_with("sealed:"))
                return std::nullopt;
            std::string out(sealed.substr(7));
            for (char& c : out)
                c = static_cast<char>(c ^ 0x5a);
            return out;
        },
    };
    keeper::Place const place { dir / "typing", seal };
    std::string id;
    {
        keeper::Keeper keeper(place);
        Document doc("secret plans");
        Kept kept(keeper, "Plans.md");
        id = kept.id;
        doc.set_listener(&kept);
        doc.set_selection(Selection::caret(12));
        doc.insert(" and more of them");
        doc.set_listener(nullptr);
    }
    auto const bytes = wendle_fs::io::read_file(keeper::Keeper::file_of(place, id));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("secret"), std::string::npos);
    EXPECT_EQ(bytes->find("more of them"), std::string::npos);
    std::vector<keeper::Found> const found = keeper::Keeper::found(place);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, id);
    EXPECT_EQ(found[0].read.path, "Plans.md");
    EXPECT_EQ(held(found[0].read), "secret plans and more of them");
    EXPECT_TRUE(keeper::Keeper::found(keeper::Place { dir / "typing", std::nullopt }).empty())
        << "a sealed journal doesn't read without its seal";
}

TEST(TypingKeeper, ASaveWaitsForItsMarkAndAJournalInUseIsNoOneElsesToFind)
{
    wendle_test::TempDir dir;
    keeper::Place const place { dir / "typing", std::nullopt };
    std::string id;
    {
        keeper::Keeper keeper(place);
        Document doc("start");
        Kept kept(keeper, "Note.md");
        id = kept.id;
        doc.set_listener(&kept);
        doc.set_selection(Selection::caret(5));
        doc.insert(" one");
        // Settled, the journal's file names the text the save will write,
        // before anything else waits for the thread.
        std::uint64_t const ticket = keeper.saving(kept.id, doc.edits());
        ASSERT_TRUE(keeper.settle(ticket, std::chrono::seconds(30)));
        std::optional<journal::Read> const read = read_back(place, kept.id);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->saved.size(), 1u);
        EXPECT_EQ(read->saved[0].mark, journal::mark_of(std::string_view("start one")));
        // Locked while this keeper writes it: another wendle starting now
        // leaves it alone (its own keepers still find it).
        int const fd = ::open(keeper::Keeper::file_of(place, kept.id).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
        EXPECT_EQ(keeper::Keeper::found(place).size(), 1u);
        doc.set_listener(nullptr);
    }
    int const fd = ::open(keeper::Keeper::file_of(place, id).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the keeper gone, it's anyone's to find";
    ::close(fd);
    std::vector<keeper::Found> const found = keeper::Keeper::found(place);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, id);
}

} // namespace typing_keeper_tests
