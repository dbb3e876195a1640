// Zip archives packed in memory: the exact bytes of the smallest ones, the
// CRC-32 against zlib's, names that would land outside the folder a reader
// extracts to, the limits, and archives read back by python3's zipfile and
// by libzip.

#include "wendle_script/zip/zip.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::zip {
namespace zip_tests {

    std::vector<std::uint8_t> bytes_of(std::string_view text)
    {
        // The braces pick the vector's iterator-pair constructor, since the iterators can't turn
        // into bytes themselves. The view's own length rules, so a zero byte inside is kept and no
        // terminator is added.
        return { text.begin(), text.end() };
    }

    /// The little-endian bytes of `value`, `width` of them.
    void put(std::vector<std::uint8_t>& out, std::uint32_t value, int width)
    {
        // The lowest byte goes first: put(out, 0x0021, 2) appends 0x21, then 0x00. `width` may be
        // 4 at most, because a fifth round would shift the 32-bit `value` by 32, which is
        // undefined.
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    TEST(Zip, NoEntriesIsTheEndRecordAlone)
    {
        auto archive = zip({});
        ASSERT_TRUE(archive);
        std::vector<std::uint8_t> expected { 'P', 'K', 5, 6 };
        // Four signature bytes and 18 zeros: with nothing packed, the counts, the directory's size
        // and offset and the comment's length are all 0.
        expected.resize(22, 0);
        EXPECT_EQ(*archive, expected);
    }

    TEST(Zip, OneEntryByteForByte)
    {
        Entry const entries[] = { { "a.txt", bytes_of("abc") } };
        auto archive = zip(entries);
        ASSERT_TRUE(archive);
        std::uint32_t const crc = 0x352441C2; // "abc"
        // What both headers hold after their versions: flags, method,
        // time, date, CRC, both sizes, the name's length, no extra field.
        std::vector<std::pair<std::uint32_t, int>> const shared { { 0x0800, 2 }, { 0, 2 }, { 0, 2 }, { 0x0021, 2 },
            { crc, 4 }, { 3, 4 }, { 3, 4 }, { 5, 2 }, { 0, 2 } };
        // The local header: its signature, then version 20, which stands for 2.0, as the one
        // needed to extract.
        std::vector<std::uint8_t> expected { 'P', 'K', 3, 4 };
        put(expected, 20, 2);
        // Flag 0x0800 says the name is UTF-8 and method 0 that the data is stored as it is. The
        // date 0x0021 is month 1 shifted left by 5, plus day 1, in year 0, which counts from 1980;
        // python3 reads it back below as 1980-01-01.
        for (auto [value, width] : shared)
            put(expected, value, width);
        // The name and the data follow the header with nothing between them, so one string covers
        // both.
        for (char c : std::string_view("a.txtabc"))
            expected.push_back(static_cast<std::uint8_t>(c));
        // 4 for the signature, 2 for the version, 24 for the shared fields, 5 for the name and 3
        // for the data. The directory begins here, which is why the end record gives 38 as its
        // offset.
        ASSERT_EQ(expected.size(), 38u);
        expected.insert(expected.end(), { 'P', 'K', 1, 2 });
        // A directory record has two versions where the local header has one: the version that
        // made the entry, then the version needed to extract it.
        put(expected, 20, 2);
        put(expected, 20, 2);
        for (auto [value, width] : shared)
            put(expected, value, width);
        // No comment, disk 0, no attributes, the local header at 0.
        for (auto [value, width] : { std::pair { 0u, 2 }, { 0u, 2 }, { 0u, 2 }, { 0u, 4 }, { 0u, 4 } })
            put(expected, value, width);
        for (char c : std::string_view("a.txt"))
            expected.push_back(static_cast<std::uint8_t>(c));
        // 4 for the signature, 4 for the versions, 24 shared, 14 for the fields after them and 5
        // for the name make 51, the directory size stored in the end record.
        ASSERT_EQ(expected.size(), 38u + 51u);
        expected.insert(expected.end(), { 'P', 'K', 5, 6 });
        // This disk and the directory's disk are both 0. Then come the entries on this disk and in
        // all, the directory's size and offset, and an empty comment: 22 bytes with the signature,
        // so 89 grows to 111.
        put(expected, 0, 2);
        put(expected, 0, 2);
        put(expected, 1, 2);
        put(expected, 1, 2);
        put(expected, 51, 4);
        put(expected, 38, 4);
        put(expected, 0, 2);
        ASSERT_EQ(expected.size(), 111u);
        EXPECT_EQ(*archive, expected);
    }

    TEST(Zip, Crc32IsZipsOwn)
    {
        EXPECT_EQ(crc32({}), 0u);
        EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
        // The fixed seed gives the same buffers on every run, so the buffer number in a failure
        // message can be found again.
        std::mt19937 random(7);
        for (int i = 0; i < 10'000; ++i) {
            // Lengths run from 0 to 99, so empty buffers are compared as well.
            std::vector<std::uint8_t> buffer(random() % 100);
            for (std::uint8_t& byte : buffer)
                byte = static_cast<std::uint8_t>(random());
            // The leading :: reaches zlib's function in the global namespace; plain crc32 in this
            // test is the one being checked.
            auto const theirs = static_cast<std::uint32_t>(::crc32_z(0, buffer.data(), buffer.size()));
            ASSERT_EQ(crc32(buffer), theirs) << "buffer " << i << " of " << buffer.size() << " bytes";
            // Continued over two pieces, the same.
            std::size_t const half = buffer.size() / 2;
            // The first half's CRC goes in as the second call's starting value. A buffer of 0 or 1
            // bytes has an empty first half, whose CRC of 0 must leave the result unchanged.
            std::span<std::uint8_t const> const all(buffer);
            ASSERT_EQ(crc32(all.subspan(half), crc32(all.first(half))), theirs);
        }
    }

    TEST(Zip, RefusesNamesThatLeaveTheFolderAndWhatPassesTheLimits)
    {
        // std::string rather than char const*, because one name has a zero byte in the middle and
        // a C string would end there.
        struct Row {
            std::string name;
            std::string refusal;
        };
        // The last row is one byte longer than the header's two-byte length field can express. Its
        // message leaves the name out, unlike the others.
        Row const rows[] = {
            { "", "“” isn't a name in a zip" },
            { "/a", "“/a” isn't a name in a zip" },
            { "a:b", "“a:b” isn't a name in a zip" },
            { "a\\b", "“a\\b” isn't a name in a zip" },
            { "../a", "“../a” isn't a name in a zip" },
            { "a/../b", "“a/../b” isn't a name in a zip" },
            { "a/..", "“a/..” isn't a name in a zip" },
            // Readers fold these into another name, losing one of the two.
            { ".", "“.” isn't a name in a zip" },
            { "./b", "“./b” isn't a name in a zip" },
            { "a/./b", "“a/./b” isn't a name in a zip" },
            { "c//d", "“c//d” isn't a name in a zip" },
            { "a/.", "“a/.” isn't a name in a zip" },
            { "a//", "“a//” isn't a name in a zip" },
            { std::string("a\0b", 3), "“" + std::string("a\0b", 3) + "” isn't a name in a zip" },
            { std::string(65'536, 'n'), "a name in a zip is at most 65535 bytes long" },
        };
        for (Row const& row : rows) {
            // Behind a good entry, and ahead of one that would fail too:
            // the first failure alone is told.
            std::vector<Entry> const entries { { "fine", {} }, { row.name, {} }, { "/later", {} } };
            auto archive = zip(entries);
            ASSERT_FALSE(archive) << row.name;
            EXPECT_EQ(archive.error(), row.refusal);
        }
        // “a” stands between the two “A”s and the message names “A”, so names that differ only in
        // case don't count as the same.
        std::vector<Entry> const twice { { "A", {} }, { "a", {} }, { "A", {} } };
        EXPECT_EQ(zip(twice).error(), "“A” is in the zip twice");
        // A trailing slash makes a folder entry, which may stand beside an entry inside it. Dots
        // are refused only when “.” or “..” is a whole part of the path, so “...” and “.b” pass.
        // The last name is exactly as long as allowed.
        std::vector<Entry> const passing { { "a/", {} }, { "a/b", {} }, { "...", {} }, { ".b", {} },
            { std::string(65'535, 'n'), {} } };
        EXPECT_TRUE(zip(passing));
        // No reader can extract a file and a folder of one name.
        struct Both {
            std::vector<Entry> entries;
            char const* refusal;
        };
        // A folder needn't have an entry of its own: “x/y/z” implies both “x” and “x/y”. The clash
        // is found whichever of the two comes first, and also when the folder is more than one
        // level above the entry that implies it.
        Both const both[] = {
            { { { "x", {} }, { "x/y", {} } }, "“x” is a file and a folder in the zip" },
            { { { "x/y/z", {} }, { "x/y", {} } }, "“x/y” is a file and a folder in the zip" },
            { { { "x/", {} }, { "x", {} } }, "“x” is a file and a folder in the zip" },
            { { { "x", {} }, { "x/y/z", {} } }, "“x” is a file and a folder in the zip" },
        };
        for (Both const& row : both) {
            auto archive = zip(row.entries);
            ASSERT_FALSE(archive) << row.refusal;
            EXPECT_EQ(archive.error(), row.refusal);
        }

        // The counts come before any name.
        std::vector<Entry> many(10'001, Entry { "/", {} });
        EXPECT_EQ(zip(many).error(), "a zip holds at most 10000 entries");
        // With 10,000 left the count passes and the bad name is reported instead, which proves the
        // limit without packing them all.
        many.pop_back();
        EXPECT_EQ(zip(many).error(), "“/” isn't a name in a zip") << "10,000 are allowed";
        // 209,715,200 is 200 * 1024 * 1024, so the first entry alone fills the limit and the
        // second goes one byte over. The limit is on the sum, not on a single entry.
        std::vector<Entry> big { { "/", std::vector<std::uint8_t>(209'715'200) }, { "/", { 1 } } };
        EXPECT_EQ(zip(big).error(), "a zip holds at most 200 MB");
        big.pop_back();
        // The name has to become a good one now, or the archive would still be refused for it.
        big[0].name = "all";
        EXPECT_TRUE(zip(big)) << "exactly 200 MiB";
    }

    /// `count` entries of varied names and contents, an empty one first.
    std::vector<Entry> sample(std::size_t count)
    {
        std::vector<Entry> out;
        for (std::size_t i = 0; i < count; ++i) {
            // The number keeps names unique. Every third entry lies in a folder; the rest have a
            // space and a letter outside ASCII, so readers must honour the UTF-8 flag.
            std::string name = i % 3 == 0 ? "folder/" + std::to_string(i) + ".txt" : "ñame " + std::to_string(i);
            // Sizes run from 0 to 96 and start over, so entries 0, 97, 194 and so on are empty.
            std::vector<std::uint8_t> data(i % 97);
            for (std::size_t b = 0; b < data.size(); ++b)
                data[b] = static_cast<std::uint8_t>(i * 31 + b);
            out.push_back({ std::move(name), std::move(data) });
        }
        return out;
    }

    TEST(Zip, Python3AndLibzipReadEveryEntryBackInOrder)
    {
        wendle_test::TempDir dir;
        // A single empty entry, a middling archive, and the most entries zip() accepts.
        for (std::size_t count : { 1u, 100u, 10'000u }) {
            SCOPED_TRACE(count);
            std::vector<Entry> const entries = sample(count);
            auto archive = zip(entries);
            ASSERT_TRUE(archive);
            std::filesystem::path const file = dir / ("a" + std::to_string(count) + ".zip");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the readers open it.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<char const*>(archive->data()), static_cast<std::streamsize>(archive->size()));

            // Names with the bytes' sum beside them, as both readers see them.
            std::string expected;
            // Entry 2 gives the name “ñame 2”, size 2 and sum 125, separated by tabs. The lines
            // follow the packing order, so comparing the whole text checks the order too.
            for (Entry const& entry : entries) {
                unsigned sum = 0;
                for (std::uint8_t byte : entry.data)
                    sum += byte;
                expected += entry.name + "\t" + std::to_string(entry.data.size()) + "\t" + std::to_string(sum) + "\n";
            }

            std::filesystem::path const listed = dir / "listed.txt";
            std::filesystem::path const out = dir / ("out" + std::to_string(count));
            // A failed assert or an exception ends python3 with a nonzero status. testzip() reads
            // all entries and returns the first name whose CRC is wrong, or None. The doubled
            // backslashes leave \t and \n for Python to interpret.
            std::string const script = "import sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                       "assert z.testzip() is None\n"
                                       "with open(sys.argv[2], 'w', encoding='utf-8') as f:\n"
                                       "    for i in z.infolist():\n"
                                       "        assert i.flag_bits & 0x800 and i.compress_type == 0\n"
                                       "        assert i.date_time == (1980, 1, 1, 0, 0, 0)\n"
                                       "        d = z.read(i)\n"
                                       "        f.write('%s\\t%d\\t%d\\n' % (i.filename, len(d), sum(d)))\n"
                                       "z.extractall(sys.argv[3])\n";
            std::filesystem::path const reader = dir.write("read.py", script);
            // The quotes keep a path with spaces in it one argument.
            std::string const command = "python3 '" + reader.string() + "' '" + file.string() + "' '" + listed.string()
                + "' '" + out.string() + "'";
            // Stopping here matters: listed.txt is shared by the rounds, so after a failure it
            // could still hold the previous round's list.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            std::ifstream in(listed);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            std::string const seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(seen, expected) << "python3's zipfile";

            int error = 0;
            // ZIP_CHECKCONS makes libzip apply stricter consistency checks while opening, so
            // headers that disagree fail here rather than on reading.
            zip_t* opened = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
            ASSERT_TRUE(opened) << error;
            std::string through_libzip;
            for (zip_int64_t i = 0; i < zip_get_num_entries(opened, 0); ++i) {
                zip_stat_t stat;
                ASSERT_EQ(zip_stat_index(opened, static_cast<zip_uint64_t>(i), 0, &stat), 0);
                zip_file_t* one = zip_fopen_index(opened, static_cast<zip_uint64_t>(i), 0);
                ASSERT_TRUE(one);
                std::vector<std::uint8_t> data(stat.size);
                // zip_fread returns the number of bytes read, or -1 on failure; for an empty entry
                // both sides are 0.
                EXPECT_EQ(zip_fread(one, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
                zip_fclose(one);
                unsigned sum = 0;
                for (std::uint8_t byte : data)
                    sum += byte;
                through_libzip
                    += std::string(stat.name) + "\t" + std::to_string(data.size()) + "\t" + std::to_string(sum) + "\n";
            }
            // Closes the archive without writing anything back, as nothing was changed.
            zip_discard(opened);
            EXPECT_EQ(through_libzip, expected) << "libzip";
        }
        // Everything extracted stayed in its folders.
        for (auto const& item : std::filesystem::recursive_directory_iterator(dir.path())) {
            // An entry such as out1/folder/0.txt passes, while one extracted beside its out folder
            // would show up as folder/0.txt and fail.
            std::string const relative = std::filesystem::relative(item.path(), dir.path()).string();
            EXPECT_TRUE(relative.starts_with("out") || relative.ends_with(".zip") || relative == "listed.txt"
                || relative == "read.py")
                << relative;
        }
    }

} // namespace zip_tests
} // namespace wendle_script::zip
