// The files module as a script sees it: its own folder, the zips it packs,
// the pickers it asks the application for, and the reading of what the
// user picked.

#include "host_fixture.hpp"
#include "support/temp_dir.hpp"

#include "wendle_script/host/data.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace wendle_script::host {
namespace own_files_tests {

    using namespace fixture;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;
    namespace fs = std::filesystem;

    /// The output and exit code of a shell command.
    std::pair<std::string, int> run(std::string const& command)
    {
        // Error output is folded into the same stream, so that a failed tool's complaint shows up
        // in the test's message.
        std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        // No exit status is negative, so -1 can't be mistaken for the command's own result.
        if (!pipe)
            return { "no shell", -1 };
        std::string out;
        // fgets stops after 255 characters or at a line's end, so a long line arrives in pieces
        // that the loop joins again.
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        // pclose waits for the command and returns a wait status, not an exit code. It has to be
        // unpacked, and a command ended by a signal has no exit code, so it gives -1.
        int const status = pclose(pipe);
        return { out, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
    }

    /// Messages in order; they can only be moved.
    template<typename... M> std::vector<FromScript> messages(M... said)
    {
        // A braced list would copy its elements, which these messages don't allow. Each one is
        // moved in instead, and the comma fold keeps them in the order they were given.
        std::vector<FromScript> out;
        (out.emplace_back(std::move(said)), ...);
        return out;
    }

    // Gives the host a folder of its own inside a temporary directory, so that what a script
    // writes can be checked on disk and vanishes with the test. Tests load a script, call it by
    // function name and compare the shown outcome, then look at the files or at the messages that
    // were sent.
    class OwnFilesTest : public HostTest {
    protected:
        void SetUp() override
        {
            // This override replaces the base class's set-up, so it has to be called by hand, and
            // before the host is changed below.
            HostTest::SetUp();
            // Its folder is there: the plugin is installed.
            fs::create_directories(m_dir / "plugins/a.b");
            with([&](Host& host) {
                // Only the path is set. The folder itself isn't made, because the tests rely on it
                // being absent until the first write.
                host.files.root = root();
                host.files.owner = m_dir / "plugins/a.b";
            });
        }
        fs::path root() const { return m_dir / "plugin-data/a.b/files"; }
        // Swaps the whole gate for one that holds just Ui. It can be called in the middle of a
        // test, so the same loaded script is seen refused first and allowed afterwards.
        void grant_ui()
        {
            with([](Host& host) {
                host.gate = wendle_plugin::grants::Gate("a.b", "A B", {}, {}, { Permission::Ui }, {});
            });
        }
        /// Calls `function` with text arguments; its outcome as shown.
        std::string call(Loaded& script, char const* function, std::vector<std::string> const& texts = {})
        {
            std::vector<rune::Value> args;
            for (std::string const& text : texts)
                args.push_back(rune::Value::string(text).value());
            auto result = script.call(function, std::move(args));
            // Success and failure both become one string, so a test compares either with the same
            // EXPECT_EQ.
            return result ? rune::testkit::show(*result) : result.error().describe();
        }

        wendle_test::TempDir m_dir;
    };

    // `call` passes text only, so values of other kinds are written into the script by the write_
    // functions.
    constexpr char const* OWN = R"(
pub fn read(p) { wendle::files::read(p) }
pub fn read_bytes(p) { wendle::files::read_bytes(p) }
pub fn write(p, v) { wendle::files::write(p, v) }
pub fn append(p, v) { wendle::files::append(p, v) }
pub fn write_number() { wendle::files::write("n.txt", 5) }
pub fn write_list() { wendle::files::write("n.txt", [1]) }
pub fn write_none() { wendle::files::write("n.txt", None) }
pub fn write_bytes() { wendle::files::write("raw.bin", b"\xff\x00") }
pub fn list(p) { wendle::files::list(p) }
pub fn exists(p) { wendle::files::exists(p) }
pub fn remove(p) { wendle::files::remove(p) }
pub fn rename(a, b) { wendle::files::rename(a, b) }
pub fn usage() { wendle::files::usage() }
pub fn open(p) { wendle::files::open(p) }
pub fn show(p) { wendle::files::show(p) }
)";

    // Follows one file through write, append and overwrite, then checks which values are refused
    // and how text and bytes are told apart on reading.
    TEST_F(OwnFilesTest, WritesMakeTheirFoldersAndSayHowMuchTheyWrote)
    {
        Loaded script(OWN);
        // A missing file is None, not a panic, even while its folder doesn't exist either.
        EXPECT_EQ(call(script, "read", { "notes/today.md" }), "None");
        EXPECT_EQ(call(script, "read_bytes", { "notes/today.md" }), "None");
        EXPECT_EQ(call(script, "write", { "notes/today.md", "Hello" }), "()");
        EXPECT_TRUE(fs::is_directory(root() / "notes"));
        EXPECT_EQ(call(script, "append", { "notes/today.md", "!" }), "()");
        EXPECT_EQ(call(script, "append", { "fresh.txt", "new" }), "()") << "append makes a missing file";
        // The log gives the bytes of that one call, not the size of the file: appending "!" to
        // "Hello" says 1, not 6. `sent` also empties the queue, which the count further down
        // depends on.
        EXPECT_EQ(sent(),
            messages(from_script::Log { "Wrote files/notes/today.md", 0, 5 },
                from_script::Log { "Wrote files/notes/today.md", 0, 1 },
                from_script::Log { "Wrote files/fresh.txt", 0, 3 }));
        EXPECT_EQ(call(script, "read", { "notes/today.md" }), "Some(\"Hello!\")");
        EXPECT_EQ(call(script, "write", { "notes/today.md", "Bye" }), "()");
        EXPECT_EQ(call(script, "read", { "notes/today.md" }), "Some(\"Bye\")") << "a write replaces the file whole";

        for (char const* function : { "write_number", "write_list", "write_none" }) {
            SCOPED_TRACE(function);
            EXPECT_EQ(call(script, function), "Panicked: a file is written from text or bytes");
        }
        // The value is checked before the file is opened, so a refusal leaves no empty file
        // behind.
        EXPECT_FALSE(fs::exists(root() / "n.txt"));
        // The queue was last emptied before "Bye" was written, so that write is the one message;
        // the three refusals added none.
        EXPECT_EQ(sent().size(), 1u) << "only the good write is logged";

        EXPECT_EQ(call(script, "write_bytes"), "()");
        // Copied from outside the script, so the file read next is one that the module didn't
        // write itself. Its first byte, 0xff, can't occur in UTF-8.
        fs::copy_file(root() / "raw.bin", root() / "x.bin");
        EXPECT_EQ(call(script, "read", { "x.bin" }), "Panicked: “x.bin” isn't text: read it with files::read_bytes");
        // The zero byte is added as a character, because a plain literal would end there and the
        // comparison would miss the rest.
        EXPECT_EQ(call(script, "read_bytes", { "x.bin" }), std::string("Some(b\"\xff") + '\0' + "\")");
        // A folder gets its own message, so the script can tell it from a missing file.
        EXPECT_EQ(call(script, "read", { "notes" }), "Panicked: “notes” is a folder");
    }

    // The steps build on each other: the files made first are listed, then moved, then removed,
    // and the last usage counts what is left.
    TEST_F(OwnFilesTest, ListingsExistenceRemovalRenamesAndUsage)
    {
        Loaded script(OWN);
        // The limit of 104857600 bytes is 100 × 1024 × 1024. Asking works before the folder exists
        // and counts nothing.
        EXPECT_EQ(
            call(script, "usage"), "#{\"bytes\": 0, \"entries\": 0, \"max_bytes\": 104857600, \"max_entries\": 10000}");
        EXPECT_EQ(call(script, "list", { "" }), "[]") << "no folder yet lists empty";
        EXPECT_EQ(call(script, "write", { "a.txt", "abc" }), "()");
        fs::create_directories(root() / "b");
        // The link and the badly named file are made directly on disk, since they are here to be
        // skipped by the listing.
        fs::create_symlink("/etc/hosts", root() / "link");
        {
            std::ofstream(root() / "\xff\xfe.txt") << "x";
        }
        // By name alone "a.txt" would come before "b"; the folder leads because folders are sorted
        // ahead of files.
        EXPECT_EQ(call(script, "list", { "" }),
            "[#{\"folder\": true, \"name\": \"b\", \"size\": 0}, #{\"folder\": false, \"name\": \"a.txt\", \"size\": "
            "3}]")
            << "folders first; links and names that aren't UTF-8 left out";
        EXPECT_EQ(call(script, "list", { "missing" }), "[]");
        // The end of this message is the system's own wording, so only the start is compared.
        EXPECT_TRUE(call(script, "list", { "a.txt" }).starts_with("Panicked: couldn't list “a.txt”: "));

        EXPECT_EQ(call(script, "exists", { "a.txt" }), "true");
        EXPECT_EQ(call(script, "exists", { "b" }), "true");
        EXPECT_EQ(call(script, "exists", { "nope" }), "false");
        EXPECT_EQ(call(script, "exists", { "../x" }),
            "Panicked: “../x” isn't a path in its files: a part of it is empty, . or ..")
            << "a refused path isn't simply missing";

        // A folder moved below itself would have to be its own parent, so this is caught with a
        // clear message.
        EXPECT_EQ(call(script, "rename", { "b", "b/c" }), "Panicked: “b” can't go inside itself");
        // Neither "deep" nor "deep/er" exists yet: a rename makes the missing folders of its
        // target, as a write does.
        EXPECT_EQ(call(script, "rename", { "a.txt", "deep/er/a.txt" }), "()");
        EXPECT_EQ(call(script, "read", { "deep/er/a.txt" }), "Some(\"abc\")");
        // The empty path means the files folder itself. `list` accepts it, but `remove` must not.
        EXPECT_EQ(
            call(script, "remove", { "" }), "Panicked: its files folder itself can't be removed; remove what's in it");
        // Removing what isn't there succeeds, so a script needn't check first.
        EXPECT_EQ(call(script, "remove", { "never" }), "()");
        // "deep" still holds er/a.txt, so a folder goes with everything in it.
        EXPECT_EQ(call(script, "remove", { "deep" }), "()");
        EXPECT_FALSE(fs::exists(root() / "deep"));
        // These two are cleared from outside the script, so that the count below has only the
        // folder b to find.
        fs::remove(root() / "link");
        fs::remove(root() / "\xff\xfe.txt");
        // A folder counts as an entry but adds no bytes, hence 0 bytes and 1 entry.
        EXPECT_EQ(
            call(script, "usage"), "#{\"bytes\": 0, \"entries\": 1, \"max_bytes\": 104857600, \"max_entries\": 10000}")
            << "walked again after a removal: the folder b is left";
    }

    // Walks through the refusals in order: first the permission, then the kind of file, then
    // whether it exists. Only a call that passes them all sends a message.
    TEST_F(OwnFilesTest, OpenAndShowNeedTheWindowThenANoteOfItsOwn)
    {
        Loaded script(OWN);
        EXPECT_EQ(call(script, "write", { "r.pdf", "%PDF" }), "()");
        EXPECT_EQ(call(script, "write", { "A.MD", "# A" }), "()");
        (void)sent();
        EXPECT_EQ(call(script, "open", { "A.MD" }),
            "Panicked: A B wasn't given permission to: add panels, tabs, status "
            "bar items, settings pages, right-click menu items, hover card parts "
            "and dialogs")
            << "the permission before the path";
        // This path would be refused for its "..", but without the permission the script mustn't
        // learn anything about paths.
        EXPECT_EQ(call(script, "show", { "../x.md" }).find("isn't a path"), std::string::npos);
        grant_ui();
        // r.pdf does exist, so it is the extension that is refused here.
        EXPECT_EQ(call(script, "open", { "r.pdf" }),
            "Panicked: “r.pdf” isn't a note's kind of file (.md, .markdown or .txt), so a tab can't show it");
        // The kind is right this time, so the missing file is what is reported.
        EXPECT_EQ(call(script, "open", { "gone.md" }), "Panicked: there's no “gone.md” in its files");
        EXPECT_TRUE(sent().empty());
        // The extension is matched in any case, so "A.MD" counts as a note.
        EXPECT_EQ(call(script, "open", { "A.MD" }), "()");
        EXPECT_EQ(call(script, "show", { "A.MD" }), "()");
        // The script gives a path within its folder, while the application is sent the full one.
        std::string const whole = (root() / "A.MD").string();
        EXPECT_EQ(sent(), messages(from_script::OpenFile { whole }, from_script::ShowFile { whole }));
    }

    // The archive is checked by unzip and by Python's zipfile, both of which must be installed, so
    // a mistake shared by a writer and reader of the same code can't hide.
    TEST_F(OwnFilesTest, ZipsAreReadByOtherToolsAndBadEntriesSayWhatIsWrong)
    {
        Loaded script(R"(
pub fn empty() { wendle::files::zip([]) }
pub fn two() { wendle::files::zip([#{ name: "a.txt", data: "Hello" }, #{ name: "sub/b.bin", data: b"\x00\xff", mode: 7 }]) }
pub fn not_list() { wendle::files::zip(#{ name: "a", data: "" }) }
pub fn not_object() { wendle::files::zip(["a"]) }
pub fn no_data() { wendle::files::zip([#{ name: "a" }]) }
pub fn number_name() { wendle::files::zip([#{ name: 5, data: "" }]) }
pub fn number_data() { wendle::files::zip([#{ name: "a", data: 5 }]) }
pub fn twice() { wendle::files::zip([#{ name: "a", data: "" }, #{ name: "a", data: "" }]) }
)");
        auto empty = script.call("empty");
        ASSERT_TRUE(empty);
        // A zip without entries is just its closing record, which takes 22 bytes when it has no
        // comment.
        EXPECT_EQ((**empty->bytes_view()).size(), 22u);
        auto two = script.call("two");
        ASSERT_TRUE(two) << two.error().describe();
        // A view into the bytes that `two` holds, so `two` has to outlive it. The second entry
        // also has a key `mode` that isn't part of an entry, and the archive is made all the same.
        std::string_view const archive = **two->bytes_view();
        fs::path const file = m_dir.write("two.zip", archive);
        // unzip -t unpacks each entry and compares its checksum without writing files.
        auto const [tested, code] = run("unzip -t '" + file.string() + "'");
        EXPECT_EQ(code, 0) << tested;
        // testzip gives None when every checksum fits. The path goes in as an argument, so it
        // needs no quoting inside the Python code.
        auto const [read, read_code] = run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                           "print(z.testzip(), [(i.filename, z.read(i)) for i in z.infolist()])\" '"
            + file.string() + "'");
        // The entries also have to keep the order the script gave, with "sub/b.bin" under its full
        // name and its zero byte intact.
        EXPECT_EQ(read, "None [('a.txt', b'Hello'), ('sub/b.bin', b'\\x00\\xff')]\n") << read_code;

        struct Row {
            char const* function;
            char const* outcome;
        };
        Row const rows[] = {
            { "not_list", "Panicked: a zip is made from [#{ name, data }, …]" },
            { "not_object", "Panicked: a zip's entry is #{ name, data }" },
            { "no_data", "Panicked: a zip's entry is #{ name, data }" },
            { "number_name", "Panicked: an entry's name is text" },
            { "number_data", "Panicked: an entry is made from text or bytes" },
            { "twice", "Panicked: “a” is in the zip twice" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(script.outcome(row.function), row.outcome) << row.function;
    }

    // The picker functions need different kinds of options, so most have them written in; `pick`
    // passes on the text it is given.
    constexpr char const* PICKERS = R"(
pub fn pick(o) { wendle::files::pick(o) }
pub fn pick_folder() { wendle::files::pick(#{ folder: true }) }
pub fn pick_yes() { wendle::files::pick(#{ folder: "yes" }) }
pub fn pick_untitled() { wendle::files::pick(#{ title: "" }) }
pub fn pick_filters() { wendle::files::pick(#{ title: "Logo", filters: ["md", ".png", "..", "", 3] }) }
pub fn pick_multiple() { wendle::files::pick(#{ multiple: true }) }
pub fn pick_number() { wendle::files::pick(5) }
pub fn save(o, v) { wendle::files::save(o, v) }
pub fn save_named() { wendle::files::save(#{ name: "logo.svg", filters: ["svg"] }, b"<svg/>") }
pub fn save_folder() { wendle::files::save(#{ folder: true }, 5) }
pub fn save_number() { wendle::files::save("Keep it", 5) }
pub fn list_picked(id) { wendle::files::list_picked(id) }
pub fn read_picked(id, p) { wendle::files::read_picked(id, p) }
pub fn read_picked_bytes(id, p) { wendle::files::read_picked_bytes(id, p) }
)";

    Set const PICKING { Permission::FilesPick, Permission::FilesSave };

    // Each picker call either sends exactly one question with its options tidied up, or panics and
    // sends nothing.
    TEST_F(OwnFilesTest, PickerOptionsBecomeTheQuestionOrARefusalThatAsksNothing)
    {
        Loaded script(PICKERS, PICKING);
        // Every question is answered "cancelled" ahead, in the order asked.
        for (std::uint64_t id = 1; id <= 6; ++id)
            ASSERT_TRUE(m_answers->send({ id, Answer::done() }));
        struct Row {
            char const* function;
            std::optional<Question> asked;
            // Every prepared answer is a cancel, which the script sees as None, so only the
            // refusals have to name their outcome.
            std::string outcome = "None";
        };
        using question::PickFile;
        using question::SaveFile;
        // Five rows ask, and the `pick` after the loop makes six, matching the six prepared
        // answers. A folder option that isn't true counts as false, and an empty title is kept
        // instead of the default. Of the filters, ".png" loses its dot, while "..", "" and 3 are
        // dropped, leaving "md" and "png". save_folder has a bad option and bad data at once, and
        // the option is reported.
        Row const rows[] = {
            { "pick_folder", PickFile { "Pick a folder", {}, true } },
            { "pick_yes", PickFile { "Pick a file", {}, false } },
            { "pick_untitled", PickFile { "", {}, false } },
            { "pick_filters", PickFile { "Logo", { "md", "png" }, false } },
            { "pick_multiple", std::nullopt, "Panicked: a picker has no option “multiple”" },
            { "pick_number", std::nullopt, "Panicked: a picker's options are its title, or #{ title, … }" },
            { "save_named", SaveFile { "Save", "logo.svg", { "svg" }, "<svg/>" } },
            { "save_folder", std::nullopt, "Panicked: a picker has no option “folder”" },
            { "save_number", std::nullopt, "Panicked: what's saved is made from text or bytes" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            EXPECT_EQ(script.outcome(row.function), row.outcome);
            // Emptied once per row, so a question left over from one row can't be counted for the
            // next.
            std::vector<FromScript> const out = sent();
            if (!row.asked) {
                EXPECT_TRUE(out.empty()) << "nothing is asked";
                continue;
            }
            // Fatal, because the next line reads the first element.
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(std::get<from_script::Ask>(out[0]).question, *row.asked);
        }
        EXPECT_EQ(with([](Host& host) { return host.picked.size(); }), 0u) << "a cancelled pick uses no id";
        // A plain text is short for an object with just that title.
        EXPECT_EQ(call(script, "pick", { "Choose a logo" }), "None");
        EXPECT_EQ(std::get<from_script::Ask>(sent().at(0)).question, Question(PickFile { "Choose a logo", {}, false }));
    }

    // Two numberings run side by side. Questions count from 1 and each one uses a number, while
    // picks count from 0 and only completed ones do, so question 3 becomes pick 2.
    TEST_F(OwnFilesTest, EachCompletedPickTakesTheNextIdAndSavesSayTheName)
    {
        Loaded script(PICKERS, PICKING);
        // The picked file is real, and so is the folder around it, which is the answer to question
        // 3.
        fs::path const logo = m_dir.write("pics/logo.png", "png");
        ASSERT_TRUE(m_answers->send({ 1, Answer::value(logo.string()) }));
        ASSERT_TRUE(m_answers->send({ 2, Answer::value(logo.string()) }));
        ASSERT_TRUE(m_answers->send({ 3, Answer::value((m_dir / "pics").string()) }));
        ASSERT_TRUE(m_answers->send({ 4, Answer::failed("A B wasn't given permission to: pick files") }));
        ASSERT_TRUE(m_answers->send({ 5, Answer::value("logo.svg") }));
        ASSERT_TRUE(m_answers->send({ 6, Answer::failed("couldn't save /x/logo.svg: Permission denied") }));
        // The script gets an id and the last part of the path. The full path stays with the host,
        // in `picked`.
        EXPECT_EQ(
            call(script, "pick", { "Choose a logo" }), "Some(#{\"folder\": false, \"id\": 0, \"name\": \"logo.png\"})");
        EXPECT_EQ(
            call(script, "pick", { "Choose a logo" }), "Some(#{\"folder\": false, \"id\": 1, \"name\": \"logo.png\"})")
            << "the same file picked twice has two ids";
        EXPECT_EQ(script.outcome("pick_folder"), "Some(#{\"folder\": true, \"id\": 2, \"name\": \"pics\"})");
        EXPECT_EQ(call(script, "pick", { "Choose a logo" }), "Panicked: A B wasn't given permission to: pick files");
        EXPECT_EQ(with([](Host& host) { return host.picked.size(); }), 3u) << "a failed pick adds nothing";
        // A save gives back just the name that was chosen and no id.
        EXPECT_EQ(script.outcome("save_named"), "Some(\"logo.svg\")");
        EXPECT_EQ(script.outcome("save_named"), "Panicked: couldn't save /x/logo.svg: Permission denied");
    }

    // Sets up a folder with links leading in and out of it, then checks that neither a crafted
    // path nor a link reaches beyond what the user picked.
    TEST_F(OwnFilesTest, WhatWasPickedIsListedAndReadWithoutLeavingIt)
    {
        Loaded script(PICKERS, PICKING);
        fs::path const folder = m_dir / "picked";
        m_dir.write("picked/a.txt", "A");
        m_dir.write("picked/sub/b.txt", "B");
        m_dir.write("picked/odd.txt",
            "\xff"
            "ok");
        fs::create_directories(folder / "empty");
        // "link" and "out" lead outside, to a folder and to a file. "near" points back into the
        // picked folder, so it may be read.
        fs::create_symlink("/etc", folder / "link");
        fs::path const secret = m_dir.write("secret.txt", "kept outside");
        fs::create_symlink(secret, folder / "out");
        fs::create_symlink(folder / "a.txt", folder / "near");
        {
            std::ofstream big(folder / "big.bin");
        }
        // One byte over the limit. Setting the size avoids writing 64 MB, but the file has to
        // exist first, which is why it is made and closed above.
        fs::resize_file(folder / "big.bin", PICKED_FILE_LIMIT + 1);
        // An id is the position in this list: 0 is the folder, 1 the file itself, and 2 a link
        // that was picked directly.
        with([&](Host& host) { host.picked = { folder, folder / "a.txt", folder / "near" }; });
        // Ids are integers, which the text-only `call` can't pass, so these two helpers build the
        // arguments themselves.
        auto const list = [&](std::int64_t id) {
            auto result = script.call("list_picked", { rune::Value::integer(id) });
            return result ? rune::testkit::show(*result) : result.error().describe();
        };
        auto const read = [&](char const* function, std::int64_t id, std::string const& path) {
            auto result = script.call(function, { rune::Value::integer(id), rune::Value::string(path).value() });
            return result ? rune::testkit::show(*result) : result.error().describe();
        };
        EXPECT_EQ(list(0), "[\"a.txt\", \"big.bin\", \"odd.txt\", \"sub/b.txt\"]")
            << "files only: the empty folder and the links are left out";
        // The empty name is also what read_picked takes for a picked file, so a script can feed
        // each listed name straight back.
        EXPECT_EQ(list(1), "[\"\"]") << "a picked file is the empty name";
        EXPECT_EQ(list(2), "[\"\"]") << "a picked link to a file is that file";
        EXPECT_EQ(list(3), "Panicked: nothing was picked as 3");
        // Script integers are signed, so an id is checked at both ends before it is used as a
        // position.
        EXPECT_EQ(list(-1), "Panicked: nothing was picked as -1");
        EXPECT_EQ(read("read_picked", 1, ""), "Some(\"A\")");
        EXPECT_EQ(read("read_picked", 0, ""), "None") << "a folder isn't read";

        struct Row {
            std::string path;
            std::string outcome;
        };
        // Two separate checks are at work. The text is refused for "..", ".", a leading slash or a
        // backslash, and a path that passes is still refused if its links lead outside. "near" can
        // be read although the listing leaves it out, and a doubled slash does no harm. Unlike
        // files::read, reading odd.txt as text doesn't panic: its bad byte becomes U+FFFD, written
        // here as its three UTF-8 bytes.
        Row const rows[] = {
            { "a.txt", "Some(\"A\")" },
            { "sub//b.txt", "Some(\"B\")" },
            { "near", "Some(\"A\")" },
            { "odd.txt", "Some(\"\xef\xbf\xbdok\")" },
            { "missing.txt", "None" },
            { "sub", "None" },
            { "../x", "Panicked: “../x” isn't a path in what was picked" },
            { "a/./b", "Panicked: “a/./b” isn't a path in what was picked" },
            { "/etc/hosts", "Panicked: “/etc/hosts” isn't a path in what was picked" },
            { "a\\b", "Panicked: “a\\b” isn't a path in what was picked" },
            { "out", "Panicked: “out” leads out of what was picked" },
            { "link/hosts", "Panicked: “link/hosts” leads out of what was picked" },
            { "big.bin", "Panicked: “big.bin” is bigger than 64 MB" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(read("read_picked", 0, row.path), row.outcome) << row.path;
        // The bytes come back untouched, with no replacement character.
        EXPECT_EQ(read("read_picked_bytes", 0, "odd.txt"),
            "Some(b\"\xff"
            "ok\")");
        // The bytes function has to keep the same borders as the text one.
        EXPECT_EQ(read("read_picked_bytes", 0, "out"), "Panicked: “out” leads out of what was picked");
        EXPECT_EQ(read("read_picked_bytes", 3, "a.txt"), "Panicked: nothing was picked as 3");
    }

    // Five folders of 5000 files make 25,000 names, so the listing has to stop early with 5000 to
    // spare.
    TEST(PickedListing, StopsAtTwentyThousandNames)
    {
        wendle_test::TempDir dir;
        for (int folder = 0; folder < 5; ++folder) {
            fs::path const at = dir / ("f" + std::to_string(folder));
            fs::create_directories(at);
            for (int i = 0; i < 5000; ++i)
                std::ofstream(at / std::to_string(i)).put('x');
        }
        std::vector<std::string> const names = list_below(dir.path());
        EXPECT_EQ(names.size(), PICKED_NAMES);
        // The cut must not cost the order: a shortened listing is sorted like a full one.
        EXPECT_TRUE(std::ranges::is_sorted(names));
    }

} // namespace own_files_tests
} // namespace wendle_script::host
