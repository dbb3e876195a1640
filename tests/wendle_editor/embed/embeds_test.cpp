// The embed cache: what it answers from memory, when it goes back to the
// file, and the documents it builds (sections, code prefixes, board cards).

#include "wendle_editor/embed/embeds.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "wendle_core/board/board.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_editor/highlight/lexicon.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

namespace embeds_tests {

using namespace std::chrono_literals;
using wendle_editor::embed::Clocks;
using wendle_editor::embed::Doc;
using wendle_editor::embed::Embeds;
using wendle_editor::embed::Range;
using wendle_editor::embed::RawTime;
namespace fs = std::filesystem;

wendle_core::markdown::syntax::SyntaxRegistry const SYNTAXES;

/// A monotonic clock the test moves by hand, and a count of the times the
/// cache asked the disk for a file's time.
struct TestClocks {
    Clocks::Monotonic now = Clocks::Monotonic {} + 1000s;
    std::map<fs::path, int> asked;
    std::optional<RawTime> forced;

    Clocks clocks()
    {
        return Clocks { .now = [this] { return now; },
            .modified = [this](fs::path const& path) -> std::optional<RawTime> {
                ++asked[path];
                if (forced)
                    return forced;
                return Clocks::disk_modified(path);
            } };
    }
};

std::string first_line(std::shared_ptr<Doc const> const& doc)
{
    return doc ? doc->text.line_text(0) : std::string("<none>");
}

/// A folder on disk read through the vault's file system, which other
/// programs change too.
struct DiskVault {
    DiskVault()
        : root(fs::temp_directory_path() / ("wendle_embeds_" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        fs::create_directories(root);
        disk = std::make_unique<wendle_fs::disk::DiskFs>(root);
    }
    ~DiskVault()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    /// Writes `text` and sets the file's modification time to `seconds`.
    fs::path put(std::string const& name, std::string const& text, std::int64_t seconds)
    {
        fs::path const path = root / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        timespec const times[2] = { { seconds, 0 }, { seconds, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }
    fs::path root;
    std::unique_ptr<wendle_fs::disk::DiskFs> disk;
};

TEST(Embeds, ASharedVaultIsComparedWithTheDiskOnceASecond)
{
    DiskVault vault;
    TestClocks t;
    Embeds embeds(t.clocks());
    fs::path const plan = vault.put("Plan.md", "old\n", 1'700'000'000);

    EXPECT_EQ(first_line(embeds.get(vault.disk.get(), plan, SYNTAXES)), "old");
    Clocks::Monotonic const read = t.now;
    vault.put("Plan.md", "new\n", 1'700'000'100);
    struct Step {
        std::chrono::milliseconds after;
        char const* shown;
    };
    // Two asks within a second of the change still get the parsed old text.
    for (Step const step : { Step { 300ms, "old" }, Step { 999ms, "old" }, Step { 1000ms, "new" } }) {
        t.now = read + step.after;
        EXPECT_EQ(first_line(embeds.get(vault.disk.get(), plan, SYNTAXES)), step.shown) << step.after.count();
    }
    // The same path written another way is the same entry.
    EXPECT_EQ(first_line(embeds.get(vault.disk.get(), vault.root / "x" / ".." / "Plan.md", SYNTAXES)), "new");
    EXPECT_EQ(embeds.kept(), 1u);

    // Reads of the file's time: one on the first ask, one when the second was up.
    EXPECT_EQ(t.asked[plan], 2);
    for (int i = 0; i < 20; ++i)
        embeds.get(vault.disk.get(), plan, SYNTAXES);
    EXPECT_EQ(t.asked[plan], 2) << "asks within a second never touch the disk";

    // A missing note is cached as missing and shows within a second of appearing.
    fs::path const later = vault.root / "Later.md";
    EXPECT_EQ(embeds.get(vault.disk.get(), later, SYNTAXES), nullptr);
    vault.put("Later.md", "here\n", 1'700'000'000);
    EXPECT_EQ(embeds.get(vault.disk.get(), later, SYNTAXES), nullptr);
    t.now += 1s;
    EXPECT_EQ(first_line(embeds.get(vault.disk.get(), later, SYNTAXES)), "here");
}

TEST(Embeds, ATimeWithNanosecondsOutOfRangeCountsAsNoTime)
{
    struct Case {
        std::int64_t nanoseconds;
        bool a_time;
    };
    for (Case const c :
        { Case { 0, true }, Case { 999'999'999, true }, Case { 1'000'000'000, false }, Case { -1, false } }) {
        SCOPED_TRACE(c.nanoseconds);
        DiskVault vault;
        TestClocks t;
        t.forced = RawTime { 1'700'000'000, c.nanoseconds };
        Embeds embeds(t.clocks());
        fs::path const note = vault.put("N.md", "one\n", 1);
        EXPECT_EQ(first_line(embeds.get(vault.disk.get(), note, SYNTAXES)), "one");
        vault.put("N.md", "two\n", 2);
        t.forced->seconds += 1;
        t.now += 1s;
        // A real time that moved reloads; no time with no stamp keeps the old parse.
        EXPECT_EQ(first_line(embeds.get(vault.disk.get(), note, SYNTAXES)), c.a_time ? "two" : "one");
    }
}

TEST(Embeds, AVaultNobodyElseChangesIsReadAgainOnlyAfterInvalidateOrTrim)
{
    TestClocks t;
    Embeds embeds(t.clocks());
    auto mem = wendle_fs::mem::MemFs::holding(
        "/vault", wendle_fs::Contents { { { "Plan.md", "v1\n" }, { "clip.mp4", "12345" } }, {} });
    fs::path const plan = "/vault/Plan.md";
    fs::path const clip = "/vault/clip.mp4";
    auto write = [&](std::string const& name, std::string const& text) {
        ASSERT_TRUE(mem->write(wendle_fs::VPath::exact(name).value(), text));
    };

    EXPECT_EQ(first_line(embeds.get(mem.get(), plan, SYNTAXES)), "v1");
    EXPECT_EQ(embeds.size(mem.get(), clip), 5u);
    write("clip.mp4", "1234567");
    embeds.invalidate(clip);
    EXPECT_EQ(embeds.size(mem.get(), clip), 5u) << "invalidate leaves sizes alone";

    write("Plan.md", "v2\n");
    t.now += 30s;
    EXPECT_EQ(first_line(embeds.get(mem.get(), plan, SYNTAXES)), "v1");
    EXPECT_TRUE(t.asked.empty()) << "an unshared vault never asks for file times";
    embeds.invalidate("/vault/./Plan.md");
    EXPECT_EQ(first_line(embeds.get(mem.get(), plan, SYNTAXES)), "v2");

    // trim keeps what was used 59 s ago and drops what was used 60 s ago.
    write("Plan.md", "v3\n");
    Clocks::Monotonic const used = t.now;
    t.now = used + 59s;
    embeds.trim();
    EXPECT_EQ(embeds.kept(), 1u);
    t.now = used + 60s;
    embeds.trim();
    EXPECT_EQ(embeds.kept(), 0u);
    EXPECT_EQ(first_line(embeds.get(mem.get(), plan, SYNTAXES)), "v3");
}

TEST(Embeds, SectionsOfANote)
{
    Doc const doc = Doc::note("---\ntags: [a]\n---\n\n\nIntro text\n## intro ##\nbody\n### deeper\nmore\n"
                              "## Next\nafter\n# Top\nend\n",
        SYNTAXES);
    struct Case {
        std::optional<std::string_view> name;
        std::optional<Range> lines;
    };
    std::size_t const n = doc.lines.size();
    Case const cases[] = {
        { std::nullopt, Range { 5, n } },
        { "", Range { 5, n } },
        { " Intro ", Range { 6, 10 } },
        { "DEEPER", Range { 8, 10 } },
        { "next", Range { 10, 12 } },
        { "top", Range { 12, n } },
        { "missing", std::nullopt },
        { "tags", std::nullopt },
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (Case const& c : cases)
            EXPECT_EQ(doc.section(c.name), c.lines) << c.name.value_or("<none>") << " pass " << pass;
    }
    // A note of nothing but front matter and blank lines has an empty body.
    Doc const bare = Doc::note("---\na: 1\n---\n\n", SYNTAXES);
    EXPECT_EQ(bare.section(std::nullopt), (Range { bare.lines.size(), bare.lines.size() }));
}

TEST(Embeds, CodeFilesShowABoundedPrefixAndOtherKindsAreNotRead)
{
    DiskVault vault;
    Embeds embeds;
    std::string straddling(65'535, 'a');
    straddling += "\u20AC"; // three bytes, over the 65,536th
    straddling += std::string(100'000 - straddling.size(), 'b');
    std::string exact(65'536, 'a');
    exact += std::string(34'464, 'c');
    struct Case {
        char const* name;
        std::string text;
        std::size_t shown;
        std::optional<std::string> language;
    };
    Case const cases[] = {
        { "cut.py", straddling, 65'535, "py" },
        { "whole.RS", exact, 65'536, "rs" },
        { "small.log", "one\ntwo", 7, "log" },
        { "Makefile", "all:\n\ttrue\n", 11, "makefile" },
        { "backup.zip", "a text that is never read", 0, std::nullopt },
        { "song.mp3", "never read either", 0, std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const path = vault.put(c.name, c.text, 1'700'000'000);
        std::shared_ptr<Doc const> const doc = embeds.get(vault.disk.get(), path, SYNTAXES);
        if (!c.language) {
            EXPECT_EQ(doc, nullptr) << "archives and sound get a card without content";
            continue;
        }
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->language, c.language);
        EXPECT_EQ(doc->text.len_bytes(), c.shown);
        EXPECT_EQ(doc->lines.size(), doc->text.len_lines());
        EXPECT_TRUE(doc->columns.empty());
    }
    // Bytes that are not text make no document.
    fs::path const binary = vault.put("bad.json", std::string("{\"a\": \"\xff\xfe\"}"), 1);
    EXPECT_EQ(embeds.get(vault.disk.get(), binary, SYNTAXES), nullptr);
}

TEST(Embeds, CodeBlocksAreMadeAgainOnlyForANewHighlighterRevision)
{
    auto made = wendle_editor::highlight::Highlighter::create(std::shared_ptr<gui::RepaintSignal>());
    ASSERT_TRUE(made);
    wendle_editor::highlight::Highlighter& h = *made;
    Doc const code = Doc::code("let x = 1\n", "zz");
    auto const before = code.code_blocks(h);
    EXPECT_TRUE(before->empty()) << "no language is called zz yet";
    EXPECT_EQ(code.code_blocks(h), before);

    std::uint64_t const revision = h.revision();
    wendle_editor::highlight::Lexicon lexicon;
    lexicon.names = { "zz" };
    ASSERT_TRUE(h.register_lexicon("plugin", lexicon));
    ASSERT_NE(h.revision(), revision);
    auto const after = code.code_blocks(h);
    EXPECT_EQ(after, before) << "one shared list, filled again";
    EXPECT_EQ(after->size(), 1u);

    Doc const note = Doc::note("```py\nx = 1\n```\n", SYNTAXES);
    EXPECT_TRUE(note.code_blocks(h)->empty()) << "a note's blocks are not the cache's to make";
}

TEST(Embeds, BoardsAndTheDocumentsOfTheirCards)
{
    TestClocks t;
    Embeds embeds(t.clocks());
    std::string const board_text
        = R"({"nodes":[{"id":"c1","type":"text","text":"hello","x":0,"y":0,"width":10,"height":10}]})";
    auto mem = wendle_fs::mem::MemFs::holding(
        "/v", wendle_fs::Contents { { { "B.canvas", board_text }, { "Broken.canvas", "{nodes" } }, {} });
    fs::path const board = "/v/B.canvas";

    // An unparsable board is cached as none, even once it is mended.
    EXPECT_EQ(embeds.board(mem.get(), "/v/Broken.canvas"), nullptr);
    ASSERT_TRUE(mem->write(wendle_fs::VPath::exact("Broken.canvas").value(), board_text));
    t.now += 5s;
    EXPECT_EQ(embeds.board(mem.get(), "/v/Broken.canvas"), nullptr);

    auto const parsed = embeds.board(mem.get(), board);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->nodes.size(), 1u);
    EXPECT_EQ(first_line(embeds.card(board, "c1", "hello", SYNTAXES)), "hello");
    EXPECT_EQ(first_line(embeds.card(board, "c1", "changed", SYNTAXES)), "hello") << "kept with the board";

    // After invalidate the cards are parsed from their current texts.
    embeds.invalidate(board);
    EXPECT_EQ(first_line(embeds.card(board, "c1", "unstored", SYNTAXES)), "unstored");
    ASSERT_NE(embeds.board(mem.get(), board), nullptr);
    EXPECT_EQ(first_line(embeds.card(board, "c1", "changed", SYNTAXES)), "changed");

    // Asking for a card is no use of the board: it still goes after a minute.
    Clocks::Monotonic const used = t.now;
    t.now = used + 59s;
    embeds.card(board, "c1", "x", SYNTAXES);
    t.now = used + 60s;
    embeds.trim();
    EXPECT_EQ(embeds.kept(), 0u) << "the card kept nothing alive";
}

} // namespace embeds_tests
