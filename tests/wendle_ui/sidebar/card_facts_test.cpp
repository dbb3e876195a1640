// What a hover card reads about an entry, over real files: a picture's size
// from its header, a folder's walk with its cap, newest notes and most used
// tags, a folder note's opening paragraph, and the words sizes and reading
// times are shown in.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_files.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/sidebar/card_facts.hpp"

namespace card_facts_tests {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_ui::sidebar::CardData;
using wendle_ui::sidebar::read_card;

// The tests write real files into a temporary folder, open it as a DiskFs and pass one entry to
// read_card, then compare the card it returns. Entries for files are built by hand from a path,
// which also works for a file that doesn't exist, while folders come from scanning the folder so
// that they carry their contents. Tags come from a NoteIndex given as a pointer, null where a test
// has no use for them. The size, reading time, plural and opening paragraph helpers are called
// directly and need no disk.
Node file_node(fs::path const& path)
{
    return { path.filename().string(), path, std::nullopt };
}

// The tree the vault walk gives for everything in `root`.
std::vector<Node> tree_of(wendle_fs::Fs const& files)
{
    return wendle_core::vault::scan_in(files).tree;
}

// Sets a file's modification time in seconds since 1970. The file clock may count from another
// starting point, so the time is built on the system clock and converted. The file has to exist
// already.
void touch(fs::path const& path, std::int64_t seconds)
{
    auto const when = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

TEST(CardTexts, SizesReadingTimesAndCounts)
{
    struct Size {
        std::uint64_t bytes;
        char const* text;
    };
    // The unit is chosen from the byte count before rounding, so 1048575, one byte short of a
    // megabyte, reads 1024.0 KB. Megabytes are the largest unit: 5 GB is shown as 5120.0 MB.
    Size const sizes[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1.0 KB" },
        { 1536, "1.5 KB" },
        { 1048575, "1024.0 KB" },
        { 1048576, "1.0 MB" },
        { 5ULL << 30, "5120.0 MB" },
    };
    for (Size const& s : sizes)
        EXPECT_EQ(wendle_ui::sidebar::size_text(s.bytes), s.text) << s.bytes;

    struct Reading {
        std::size_t words;
        char const* text;
    };
    // Below 230 words it is less than a minute. From there the minutes are rounded up at 230 words
    // each: 231 words already give 2, and 1000 / 230 = 4.3 gives 5.
    Reading const times[] = {
        { 0, "<1 min" },
        { 229, "<1 min" },
        { 230, "1 min" },
        { 231, "2 min" },
        { 460, "2 min" },
        { 1000, "5 min" },
    };
    for (Reading const& r : times)
        EXPECT_EQ(wendle_ui::sidebar::reading_time(r.words), r.text) << r.words;

    // Returns just the word, without the number. Zero takes the plural.
    EXPECT_EQ(wendle_ui::sidebar::counted(1, "note", "notes"), "note");
    EXPECT_EQ(wendle_ui::sidebar::counted(0, "note", "notes"), "notes");
    EXPECT_EQ(wendle_ui::sidebar::counted(2, "file", "files"), "files");
}

TEST(CardFacts, PictureSizesComeFromTheirHeaders)
{
    using namespace picture_files;
    // The case cut.jpg keeps the first 9000 bytes of this file and finds no size in them, so the
    // reader has to go further than that to find 64 × 48.
    std::string const padded = jpeg(64, 48, 20000);
    struct Case {
        char const* name;
        std::string bytes;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
    // Width and height differ in every picture, so swapping them would fail. The cut PNG ends
    // after 20 bytes: 8 of signature, 8 of chunk header and 4 of width, which leaves out the
    // height. An SVG gives no size even though its text names one.
    std::vector<Case> const cases {
        { "a.png", png(37, 21), { { 37, 21 } } },
        { "b.jpg", jpeg(50, 30), { { 50, 30 } } },
        { "c.jpeg", padded, { { 64, 48 } } },
        { "d.gif", gif(17, 9), { { 17, 9 } } },
        { "e.webp", webp(40, 24, false), { { 40, 24 } } },
        { "f.webp", webp(33, 7, true), { { 33, 7 } } },
        { "g.bmp", bmp(12, 5), { { 12, 5 } } },
        { "h.bmp", bmp(12, 5, true), { { 12, 5 } } },
        { "UPPER.PNG", png(3, 4), { { 3, 4 } } },
        // What the bytes are counts, not the name.
        { "named.jpg", png(8, 2), { { 8, 2 } } },
        { "text.png", "not a picture at all", std::nullopt },
        { "cut.png", png(37, 21).substr(0, 20), std::nullopt },
        { "cut.jpg", padded.substr(0, 9000), std::nullopt },
        { "empty.gif", "", std::nullopt },
        { "drawn.svg", "<svg width='10' height='10'/>", std::nullopt },
    };
    wendle_test::TempDir dir;
    for (Case const& c : cases)
        dir.write(c.name, c.bytes);
    wendle_fs::disk::DiskFs files(dir.path());
    for (Case const& c : cases) {
        CardData const data = read_card(files, file_node(dir / c.name), nullptr, 3.0);
        EXPECT_EQ(data.dimensions, c.size) << c.name;
        // A file that isn't a readable picture still has its size on disk. Only the dimensions are
        // left out, so a broken picture doesn't cost the card its other facts.
        ASSERT_TRUE(data.facts) << c.name;
        EXPECT_EQ(data.facts->size, c.bytes.size()) << c.name;
        EXPECT_EQ(data.path, dir / c.name);
        // The time passed in is handed back unchanged in the card.
        EXPECT_EQ(data.read_at, 3.0);
    }
}

TEST(CardFacts, WhatCantBeReadIsLeftOut)
{
    wendle_test::TempDir dir;
    dir.write("Notes/a.md", "one two");
    wendle_fs::disk::DiskFs files(dir.path());
    struct Case {
        char const* name;
        Node entry;
        bool facts;
        bool summary;
    };
    // A missing file, or a path outside the opened folder, gives a card without facts instead of
    // an error. A folder has a summary in place of facts, and Notes is the only entry in the tree.
    std::vector<Case> const cases {
        { "a note that vanished", file_node(dir / "gone.md"), false, false },
        { "a picture that vanished", file_node(dir / "gone.png"), false, false },
        { "outside the vault", file_node("/elsewhere/n.md"), false, false },
        { "a folder", tree_of(files).front(), false, true },
    };
    for (Case const& c : cases) {
        CardData const data = read_card(files, c.entry, nullptr, 0.0);
        EXPECT_EQ(data.facts.has_value(), c.facts) << c.name;
        EXPECT_EQ(data.summary.has_value(), c.summary) << c.name;
        EXPECT_FALSE(data.dimensions) << c.name;
    }
}

TEST(CardFacts, TheFolderWalkStopsAfterTwoThousandEntries)
{
    struct Case {
        char const* name;
        std::size_t notes;
        std::size_t folders;
        std::size_t files;
        // What the walk counts: depth first, so the sub-folder and its ten
        // notes come before the top's own notes.
        std::size_t notes_seen;
        std::size_t folders_seen;
        std::size_t files_seen;
    };
    // In the last case the walk counts the sub-folder, its 10 notes and then 1989 of the top's
    // notes: 1 + 10 + 1989 = 2000. That makes 1999 notes and 1 folder, and the cap is reached
    // before the .bin files.
    Case const cases[] = {
        { "just under the cap", 1999, 0, 0, 1999, 0, 0 },
        { "exactly the cap", 2000, 0, 0, 2000, 0, 0 },
        { "past the cap", 2100, 0, 0, 2000, 0, 0 },
        { "folders count as entries", 2100, 1, 5, 1999, 1, 0 },
    };
    for (Case const& c : cases) {
        wendle_test::TempDir dir;
        // Counting from 10000 gives every name five digits, so the names sort in number order.
        for (std::size_t i = 0; i < c.notes; ++i)
            dir.write("Big/n" + std::to_string(10000 + i) + ".md", "x");
        // "Big/a" sorts before the notes, its files in it before them too.
        for (std::size_t i = 0; i < c.folders; ++i) {
            for (std::size_t n = 0; n < 10; ++n)
                dir.write("Big/a" + std::to_string(i) + "/in" + std::to_string(n) + ".md", "x");
        }
        // The z puts these after the notes, so they are the first to be lost to the cap.
        for (std::size_t i = 0; i < c.files; ++i)
            dir.write("Big/z" + std::to_string(i) + ".bin", "x");
        wendle_fs::disk::DiskFs files(dir.path());
        std::vector<Node> const tree = tree_of(files);
        CardData const data = read_card(files, tree.front(), nullptr, 0.0);
        ASSERT_TRUE(data.summary) << c.name;
        wendle_ui::sidebar::FolderSummary const& s = *data.summary;
        EXPECT_EQ(s.notes, c.notes_seen) << c.name;
        EXPECT_EQ(s.folders, c.folders_seen) << c.name;
        EXPECT_EQ(s.files, c.files_seen) << c.name;
        // Every file holds one byte and folders add nothing, so this shows that the size covers
        // just the files the walk counted.
        EXPECT_EQ(s.size, s.notes + s.files) << c.name << ": one byte each";
    }
}

TEST(CardFacts, AFolderKeepsItsThreeNewestNotesAndSixMostUsedTags)
{
    wendle_test::TempDir dir;
    // The times follow neither the order of writing nor the names, so the newest three can't come
    // out right by accident.
    std::vector<std::pair<char const*, std::int64_t>> const notes {
        { "Trip/Trip.md", 1'000 },
        { "Trip/day1.md", 5'000 },
        { "Trip/day2.md", 9'000 },
        { "Trip/Food/lunch.md", 7'000 },
        { "Trip/Food/dinner.md", 3'000 },
    };
    for (auto const& [name, time] : notes) {
        dir.write(name, "words here");
        // Has to follow the write, which would otherwise set the time to now.
        touch(dir / name, time);
    }
    // Keeps its present time and so is newer than every note, yet it must stay out of the recent
    // list, which is for notes.
    dir.write("Trip/photo.jpg", picture_files::jpeg(10, 10));
    wendle_fs::disk::DiskFs files(dir.path());

    wendle_core::vault::NoteIndex index;
    // Puts tags into the index under the note's full path. The files themselves have no tags in
    // them, so those on the card can only come from the index.
    auto tag = [&](char const* name, std::vector<std::string> tags) {
        wendle_core::vault::NoteMeta meta;
        meta.tags = std::move(tags);
        index.put(dir / name, std::move(meta));
    };
    // By count: alpha 4 (its cases merge), then beta, Gamma, delta at 2 in
    // name order ignoring case, then the ones at 1: eps and zeta, only one of
    // which makes the six.
    tag("Trip/Trip.md", { "alpha", "Beta", "eps" });
    tag("Trip/day1.md", { "ALPHA", "beta", "gamma", "zeta" });
    tag("Trip/day2.md", { "Alpha", "gamma", "delta" });
    tag("Trip/Food/lunch.md", { "alpha", "delta" });

    std::vector<Node> const tree = tree_of(files);
    CardData const data = read_card(files, tree.front(), &index, 0.0);
    ASSERT_TRUE(data.summary);
    wendle_ui::sidebar::FolderSummary const& s = *data.summary;
    using Recent = std::vector<std::pair<fs::path, std::uint64_t>>;
    // Newest first, with notes from sub-folders mixed in by time: lunch.md at 7000 falls between
    // the two days.
    EXPECT_EQ(s.recent,
        (Recent {
            { dir / "Trip/day2.md", 9000 }, { dir / "Trip/Food/lunch.md", 7000 }, { dir / "Trip/day1.md", 5000 } }));
    using Tags = std::vector<std::pair<std::string, std::size_t>>;
    // Names that differ in case count as one tag, shown here in lower case. Beta is counted from
    // Trip.md and day1.md, delta from day2.md and lunch.md, gamma from the two days, and equal
    // counts are ordered by name.
    EXPECT_EQ(
        s.tags, (Tags { { "alpha", 4 }, { "beta", 2 }, { "delta", 2 }, { "gamma", 2 }, { "eps", 1 }, { "zeta", 1 } }));
    EXPECT_EQ(s.notes, 5u);
    EXPECT_EQ(s.folders, 1u);
    EXPECT_EQ(s.files, 1u);
    // Five notes of 10 bytes each, plus the picture.
    EXPECT_EQ(s.size, 5 * std::string("words here").size() + fs::file_size(dir / "Trip/photo.jpg"));
}

TEST(CardFacts, AFolderNotesOpeningParagraphIsItsAbout)
{
    wendle_test::TempDir dir;
    // The note named after its folder, whatever the case, speaks for it. Front matter and heading
    // are skipped, the two lines are joined with a space, and the blank line ends the paragraph.
    // The neighbour other.md is ignored.
    dir.write("Garden/garden.md", "---\ntitle: G\n---\n# Garden\n\nBeds and seeds\nall year.\n\nMore.\n");
    dir.write("Garden/other.md", "Not this one.");
    dir.write("Bare/Bare.md", "# Only a heading\n");
    wendle_fs::disk::DiskFs files(dir.path());
    std::vector<Node> const tree = tree_of(files);
    ASSERT_EQ(tree.size(), 2u);
    // The tree is sorted by name, so Bare comes first and Garden second. Bare's note has nothing
    // but a heading, so there is no paragraph to show.
    EXPECT_EQ(read_card(files, tree[1], nullptr, 0).about, "Beds and seeds all year.");
    EXPECT_EQ(read_card(files, tree[0], nullptr, 0).about, std::nullopt);
}

TEST(CardFacts, AboutTakesTheFirstParagraphAfterFrontMatterAndHeadings)
{
    // 200 characters in all. The cut at 180 falls right after the space, which is trimmed before
    // the ellipsis is added, leaving the 179 letters.
    std::string const long_line = std::string(179, 'a') + " " + std::string(20, 'b');
    std::string const exact(180, 'c');
    std::string const wide = std::string(180, 'x') + "\u00e9\u00e9";
    struct Case {
        char const* name;
        std::string text;
        std::optional<std::string> about;
    };
    // Front matter counts only at the very start, after a byte-order mark if there is one, and if
    // it never closes there is no text left to show. A heading ends a paragraph even without a
    // blank line. In one case the mark is a separate literal, because a hex escape takes in every
    // hex digit after it and would swallow the F of "First".
    std::vector<Case> const cases {
        { "plain", "First line\nsecond line\n\nNext paragraph", "First line second line" },
        { "after a heading and a blank line", "# Title\n\nThe body.", "The body." },
        { "ends at a heading", "One\n## Two\nThree", "One" },
        { "lines trimmed", "   padded   \n\tand tabbed\t", "padded and tabbed" },
        { "front matter skipped", "---\ntags: [a]\n---\nAfter it.", "After it." },
        { "front matter with CRLF", "---\r\ntitle: x\r\n---\r\nBody\r\nmore\r\n", "Body more" },
        { "front matter that never closes", "---\ntitle: x\nBody", std::nullopt },
        { "front matter after a byte-order mark", "\xEF\xBB\xBF---\ntags: [a]\n---\nAfter it.", "After it." },
        { "a byte-order mark before the text",
            "\xEF\xBB\xBF"
            "First line",
            "First line" },
        { "a rule in the body is no front matter", "Text\n---\nMore", "Text --- More" },
        { "only headings", "# A\n## B\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "cut at 180, trailing space trimmed", long_line, std::string(179, 'a') + "\u2026" },
        { "exactly 180 is kept whole", exact, exact },
        { "characters, not bytes", wide, std::string(180, 'x') + "\u2026" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::sidebar::about(c.text), c.about) << c.name;
}

} // namespace card_facts_tests
