// Character-set labels and decoding of dictionary files, checked against
// python3's own decoder and the browsers' label table it ships.

#include <cstdio>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_spell/charset.hpp"

namespace charset_tests {

namespace charset = wendle_spell::charset;

// Returns what a shell command prints. An empty string covers a command that couldn't be started,
// one that exited with an error, whose partial output is dropped, and one that printed nothing, so
// callers can take empty to mean that the reference is unavailable.
std::string run(std::string const& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        if (pclose(pipe) != 0)
            return {};
    }
    return out;
}

std::string hex(std::string_view bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (char const c : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative and would index before DIGITS. As
        // unsigned it splits into 14 and 9, giving "e9".
        auto const b = static_cast<unsigned char>(c);
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

TEST(Charset, AffixSetLineNamesTheEncoding)
{
    struct Case {
        std::string_view aff;
        std::string_view encoding;
    };
    // The label is matched without regard to case, after spaces or a tab. SETTINGS isn't SET, a
    // commented line doesn't count, and a bare SET without a label is passed over. An unknown
    // label falls back to UTF-8.
    for (Case const& c : std::initializer_list<Case> {
             { "SET UTF-8\n", "UTF-8" },
             { "SET ISO8859-1\nTRY abc\n", "windows-1252" },
             { "SET microsoft-cp1251\n", "windows-1251" },
             { "SET TIS620-2533\n", "windows-874" },
             { "SET KOI8-Q\n", "UTF-8" },
             { "TRY abc\nFLAG long\n", "UTF-8" },
             { "", "UTF-8" },
             { "SET ISO8859-1\r\n", "windows-1252" },
             { "\xEF\xBB\xBFSET ISO8859-1\n", "windows-1252" },
             { "SETTINGS x\nSET KOI8-R\n", "KOI8-R" },
             { "SET\nSET\tkoi8-u\n", "KOI8-U" },
             { "# SET ISO8859-2\nSET  ISO8859-15  \n", "ISO-8859-15" },
             // Only the first SET line counts, even with a label nobody lists.
             { "SET nothing\nSET ISO8859-1\n", "UTF-8" },
         })
        EXPECT_EQ(charset::of_affix(c.aff), c.encoding) << c.aff;
}

TEST(Charset, LabelTableIsTheBrowsersTable)
{
    // The script prints the labels in sorted order. The outputs are compared as whole texts, so
    // labels() has to come in that same order.
    std::string const reference = run("/usr/bin/python3 -c 'import webencodings\n"
                                      "for k, v in sorted(webencodings.LABELS.items()): print(k, v)' 2>/dev/null");
    if (reference.empty())
        WENDLE_MISSING("python3-webencodings", "scripts/setup");
    std::ostringstream ours;
    for (auto const& [label, name] : charset::labels()) {
        // The reference prints encoding names in lower case, so ours are lowered before comparing;
        // the labels are left as they are.
        std::string lower(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ours << label << ' ' << lower << '\n';
    }
    EXPECT_EQ(ours.str(), reference);
    // A lookup ignores case and surrounding white space, and an unlisted label gives nullopt, with
    // no fallback of the kind of_affix has.
    EXPECT_EQ(charset::encoding("  Latin1\t"), "windows-1252");
    EXPECT_EQ(charset::encoding("utf-7"), std::nullopt);
}

TEST(Charset, ByteOrderMarksDecideAndAreDropped)
{
    struct Case {
        std::string_view bytes;
        std::string_view encoding;
        std::string_view text;
    };
    using namespace std::string_view_literals;
    // A mark in the bytes overrides the encoding passed in, as the first row shows with
    // windows-1252. The sv suffix keeps the embedded zero bytes, at which a plain literal would
    // end. In the surrogate pair, 3D D8 00 DE reads as D83D DE00, which is U+1F600.
    for (Case const& c : std::initializer_list<Case> {
             { "\xEF\xBB\xBF"
               "caf\xC3\xA9",
                 "windows-1252", "café" },
             { "\xFF\xFE"
               "c\0\xE9\0"sv,
                 "UTF-8", "cé" },
             { "\xFE\xFF"
               "\0c\0\xE9"sv,
                 "UTF-8", "cé" },
             { "caf\xE9", "windows-1252", "café" },
             { "\xFF\xFE"
               "c"sv,
                 "UTF-8", "\xEF\xBF\xBD" },
             // A lone surrogate and an odd trailing byte.
             { "\xFF\xFE"
               "\x00\xD8"
               "a\0"
               "b"sv,
                 "UTF-8",
                 "\xEF\xBF\xBD"
                 "a\xEF\xBF\xBD" },
             { "\xFF\xFE"
               "\x3D\xD8\x00\xDE"sv,
                 "UTF-8", "😀" },
             { "caf\xE9", "UTF-8", "caf\xEF\xBF\xBD" },
             { "\x81", "windows-1252", "\xC2\x81" },
             { "\xAE\xBE", "KOI8-U", "ўЎ" },
             { "\xC1\xC2", "KOI8-R", "аб" },
             { "\xE0", "ISO-8859-8-I", "א" },
             { "\x80", "x-user-defined", "\xEF\x9E\x80" },
         })
        EXPECT_EQ(charset::decode(c.bytes, c.encoding), c.text) << hex(c.bytes) << " as " << c.encoding;
    // Every byte of a single-byte set decodes to something, never a failure.
    std::string all;
    // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (auto const& [label, name] : charset::labels())
        EXPECT_FALSE(charset::decode_as(all, name).empty()) << name;
}

// Compares replacement of malformed UTF-8 with Python's over 100,000 short random inputs. The
// inputs go out as a file of hexadecimal lines and the answers come back in the same form and
// order, one line for each input.
TEST(Charset, Utf8ReplacementAgreesWithPython)
{
    std::mt19937 random(145);
    // Lead bytes, continuation bytes and ASCII in good measure, so broken
    // and cut-off sequences of every length turn up.
    constexpr unsigned char POOL[]
        = { 'a', 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x8F, 0x90 };
    wendle_test::TempDir dir;
    std::string lines;
    std::vector<std::string> inputs;
    for (int i = 0; i < 100'000; ++i) {
        std::string bytes(random() % 9, '\0');
        // About a third of the bytes may be anything and the rest come from POOL, as uniform bytes
        // would seldom form long partial sequences.
        for (char& c : bytes)
            c = static_cast<char>(random() % 3 == 0 ? random() % 256 : POOL[random() % sizeof POOL]);
        // Hexadecimal keeps line breaks and zero bytes in the input from upsetting the file; an
        // input of length 0 becomes a blank line.
        lines += hex(bytes) + '\n';
        inputs.push_back(std::move(bytes));
    }
    std::filesystem::path const file = dir.write("inputs.txt", lines);
    std::string const reference = run("/usr/bin/python3 -c 'import sys\n"
                                      "for line in open(sys.argv[1]):\n"
                                      "    print(bytes.fromhex(line.strip()).decode(\"utf-8\", \"replace\")"
                                      ".encode(\"utf-8\").hex())' '"
        + file.string() + "'");
    if (reference.empty())
        WENDLE_MISSING("python3", "scripts/setup");
    std::istringstream expected(reference);
    std::string line;
    std::size_t wrong = 0;
    for (std::string const& input : inputs) {
        // The inputs vector and the reference are walked in step, so a reference that ends early
        // must stop the test.
        ASSERT_TRUE(std::getline(expected, line));
        // The counter rises only on a mismatch, because && evaluates its right side only then. The
        // first five are printed, and later ones are still counted for the check after the loop.
        if (hex(charset::decode_as(input, "UTF-8")) != line && ++wrong <= 5)
            ADD_FAILURE() << hex(input) << ": python " << line << ", ours " << hex(charset::decode_as(input, "UTF-8"));
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace charset_tests
