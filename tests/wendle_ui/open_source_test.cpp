// Licence expressions: what wendle elects from a choice, how texts split
// into identifiers, which licences carry conditions, how works group into
// families and which licence files a work shows; the reader checked against
// an independent parser.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/sfnt.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/helpers/tools.hpp"
#include "wendle_ui/open_source.hpp"

namespace open_source_tests {

namespace os = wendle_ui::open_source;
using Ids = std::vector<std::string_view>;

// Rank decides, not position: MIT comes out of "MIT OR Apache-2.0" and of "Apache-2.0 OR MIT"
// alike.
TEST(Licenses, Elected)
{
    struct Case {
        char const* text;
        char const* family;
    };
    // A slash and a lower-case "or" read as OR here, and the elected text keeps the case it was
    // written in. An AND counts as its worst member, so "(MIT AND Zlib) OR ISC" weighs Zlib
    // against ISC. In "MIT OR OR" the last word stands as an identifier, which loses to MIT.
    Case const cases[] = {
        { "MIT", "MIT" },
        { "MIT OR Apache-2.0", "MIT" },
        { "Apache-2.0 OR MIT", "MIT" },
        { "Apache-2.0 OR BSD-3-Clause", "Apache-2.0" },
        { "GPL-2.0 OR LGPL-2.1", "LGPL-2.1" },
        { "MPL-2.0 OR EPL-2.0", "MPL-2.0" },
        { "(MIT OR Apache-2.0) AND Unicode-3.0", "MIT AND Unicode-3.0" },
        { "MIT AND (Apache-2.0 OR GPL-3.0)", "MIT AND Apache-2.0" },
        { "Apache-2.0 WITH LLVM-exception", "Apache-2.0 WITH LLVM-exception" },
        { "GPL-2.0 with Classpath-exception-2.0 or MIT", "MIT" },
        { "mit/apache-2.0", "mit" },
        { "mit or apache-2.0", "mit" },
        { "MIT/Apache-2.0", "MIT" },
        { "(MIT AND Zlib) OR ISC", "ISC" },
        { "MIT AND (Apache-2.0 OR ISC) AND (BSD-2-Clause OR GPL-2.0)", "MIT AND Apache-2.0 AND BSD-2-Clause" },
        // An And whose chosen member is still an Or can't come out of choose;
        // an And inside an And keeps no parentheses.
        { "(MIT AND ISC) AND Zlib", "MIT AND ISC AND Zlib" },
        { "MIT OR OR", "MIT" },
        { "GPL-2.0+ OR Zlib", "Zlib" },
        // Not expressions: the text trimmed.
        { "(MIT", "(MIT" },
        { "MIT)", "MIT)" },
        { " MIT AND ", "MIT AND" },
        { "MIT WITH", "MIT WITH" },
        { "(MIT) WITH X", "(MIT) WITH X" },
        { "MIT Apache-2.0", "MIT Apache-2.0" },
        { "()", "()" },
        { "", "Unknown" },
        { "  ", "Unknown" },
        // The exception is the next token whatever it is.
        { "MIT WITH )", "MIT WITH )" },
        { "MIT WITH AND", "MIT WITH AND" },
    };
    // The quotes in the message keep the empty and blank inputs visible when a case fails.
    for (Case const& c : cases)
        EXPECT_EQ(os::elected(c.text), c.family) << "\"" << c.text << "\"";
}

TEST(Licenses, EveryWhiteSpaceSplitsAndNothingElse)
{
    // The 25 code points with Unicode's White_Space property, from tab to the ideographic space; a
    // plain ASCII test would miss those from 0x85 on.
    char32_t const white[] = { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
        0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 };
    for (char32_t c : white) {
        std::string space;
        wendle_shared::utf8::append(space, c);
        // MIT stands last, so it can't come out unless the text really splits at both inner
        // spaces. The trailing space checks that no empty token follows.
        std::string const text = "Apache-2.0" + space + "OR" + space + "MIT" + space;
        EXPECT_EQ(os::elected(text), "MIT") << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(os::license_ids(text), (Ids { "Apache-2.0", "MIT" })) << std::hex << static_cast<unsigned>(c);
    }
    // A zero-width space is no white space: one identifier, kept as written.
    EXPECT_EQ(os::elected("Apache-2.0\u200bOR MIT"), "Apache-2.0\u200bOR MIT");
    // The byte 0xff never occurs in valid UTF-8, yet it has to stay in its token. The parenthesis
    // is a token of its own with no white space around it.
    EXPECT_EQ(os::tokens_of("a\xff(b"), (std::vector<std::string> { "a\xff", "(", "b" })) << "bytes kept";
}

// A lower rank is the better choice. A row changed here can change which licence wins in the
// Elected cases.
TEST(Licenses, Ranks)
{
    struct Case {
        char const* id;
        int rank;
    };
    // Case doesn't matter. The GPL matches by its beginning, so a bare "GPL" ranks 80, but MIT
    // must match whole: "MITx" gets 50, the rank of names not recognised, as do the cut-short
    // "AGP" and the empty name.
    Case const cases[] = { { "MIT", 0 }, { "mit", 0 }, { "Unicode-DFS-2016", 11 }, { "UNICODE-dfs-2016", 11 },
        { "0BSD", 6 }, { "AGPL-3.0", 90 }, { "GPL-2.0-only", 80 }, { "GPL", 80 }, { "gpl-3.0", 80 }, { "LGPL-2.1", 70 },
        { "MPL-2.0", 60 }, { "EPL-1.0", 60 }, { "CDDL-1.1", 60 }, { "AGP", 50 }, { "", 50 }, { "MITx", 50 },
        { "LicenseRef-x", 50 } };
    for (Case const& c : cases)
        EXPECT_EQ(os::rank_of(c.id), c.rank) << c.id;
    // The inner OR counts as its best member, min(1, 80) = 1, and the AND as its worst, max(0, 1)
    // = 1.
    auto read = os::parse("MIT AND (Apache-2.0 OR GPL-3.0)");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rank(), 1) << "the worse of 0 and 1";
    // An exception leaves the rank of its licence as it was: Apache-2.0 is 1 with or without one.
    EXPECT_EQ(os::parse("Apache-2.0 WITH LLVM-exception")->rank(), 1);
    // A choice without members has nothing to elect; it must still give a rank and an empty
    // identifier rather than reach for a first member.
    EXPECT_EQ(os::Expr::one_of({}).rank(), 0);
    EXPECT_EQ(os::Expr::one_of({}).choose(), os::Expr::identifier({}));
}

TEST(Licenses, IdentifiersNamed)
{
    struct Case {
        char const* text;
        Ids ids;
    };
    // Exceptions are listed beside licences. A lower-case "or" counts as a name here, though
    // elected takes it for an operator. Only neighbouring repeats collapse: MIT, MIT, ISC, MIT
    // becomes MIT, ISC, MIT.
    Case const cases[] = {
        { "Apache-2.0 WITH LLVM-exception OR MIT", { "Apache-2.0", "LLVM-exception", "MIT" } },
        { "mit or apache-2.0", { "mit", "or", "apache-2.0" } },
        { "MIT/Apache-2.0", { "MIT", "Apache-2.0" } },
        { "(MIT OR MIT) AND ISC OR MIT", { "MIT", "ISC", "MIT" } },
        { "  ", {} },
    };
    for (Case const& c : cases)
        EXPECT_EQ(os::license_ids(c.text), c.ids) << c.text;
}

TEST(Licenses, Conditions)
{
    // Versions and suffixes don't matter, nor does case, and one member with conditions is enough
    // for a whole AND.
    for (char const* text : { "LGPL-3.0-or-later", "GPL-2.0-only", "EUPL-1.2", "CC-BY-SA-4.0", "MPL-2.0",
             "MIT AND GPL-3.0", "cddl-1.0", "AGPL-3.0" })
        EXPECT_TRUE(os::has_conditions(text)) << text;
    // Near misses: "EP" and "CC-BY-S" stop short of a name with conditions, and CC-BY-4.0 lacks
    // the SA part that CC-BY-SA-4.0 has.
    for (char const* text : { "CC-BY-4.0", "EP", "MIT", "", "CC-BY-S", "Apache-2.0 OR BSD-3-Clause" })
        EXPECT_FALSE(os::has_conditions(text)) << text;
}

TEST(Licenses, FamilyCountsAndNamed)
{
    // Five families tie at one work each, so their order rests on the names alone; "Apache" and
    // "Apache-2.0" test the prefix rule.
    std::vector<std::string> const families { "MIT", "Zlib", "MIT", "ISC", "MPL-2.0", "Apache-2.0", "Apache", "MIT" };
    auto const counts = os::counts_of(families);
    std::vector<std::pair<std::string, std::size_t>> const expected { { "MIT", 3 }, { "Apache", 1 },
        { "Apache-2.0", 1 }, { "ISC", 1 }, { "MPL-2.0", 1 }, { "Zlib", 1 } };
    EXPECT_EQ(counts, expected) << "most first, then by bytes, a prefix first";
    // The limit of 2 takes MIT and Apache; MPL-2.0, fifth in the counts, is added past it, so the
    // result can be longer than the limit.
    EXPECT_EQ(os::named_families(counts, 2), (std::vector<std::string> { "MIT", "Apache", "MPL-2.0" }))
        << "a family with conditions is always named";
    EXPECT_EQ(os::named_families(counts, 0), (std::vector<std::string> { "MPL-2.0" }));

    // The built-in table: every row elected, in order.
    auto const table = os::works();
    // The two lists run in parallel, row i of one belonging to row i of the other. The size check
    // comes first because the loop indexes both.
    auto const elected = os::families();
    ASSERT_EQ(elected.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(elected[i], os::elected(table[i].license)) << table[i].name;
    // No package rows in this program: the palettes and the font alone.
    EXPECT_EQ(
        os::family_counts(), (std::vector<std::pair<std::string, std::size_t>> { { "MIT", 8 }, { "LPPL-1.3c", 1 } }));
    EXPECT_EQ(table.back().kind, os::Kind::Font);
}

// The copyright notice (name 0) of each face in `blob` whose full name
// (name 4) starts with `family`, by full name: the Windows names, UTF-16.
std::map<std::string, std::string> notices_in(std::span<std::uint8_t const> blob, std::string_view family)
{
    using wendle_test::sfnt::get16;
    using wendle_test::sfnt::get32;
    // Reads two bytes at a time. An odd last byte is dropped: a length of 5 gives the units at 0
    // and 2.
    auto utf8_of = [&](std::size_t at, std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i + 1 < length; i += 2)
            wendle_shared::utf8::append(text, static_cast<char32_t>(get16(blob, at + i)));
        return text;
    };
    std::map<std::string, std::string> found;
    std::string_view const bytes(reinterpret_cast<char const*>(blob.data()), blob.size());
    // "OTTO" opens an OpenType font with CFF outlines. The fonts lie somewhere inside a larger
    // binary, so each hit is a candidate, and the checks below weed out places where the four
    // letters occur by chance.
    for (std::size_t font = bytes.find("OTTO"); font != std::string_view::npos; font = bytes.find("OTTO", font + 4)) {
        // The header takes 12 bytes. Later hits lie nearer the end still, so the search can stop
        // here.
        if (font + 12 > blob.size())
            break;
        std::uint32_t const tables = get16(blob, font + 4);
        // A table count of 0 or above 64, or a directory running past the end, marks a chance hit.
        // This check also keeps the record reads below inside the blob.
        if (tables == 0 || tables > 64 || font + 12 + 16 * std::size_t(tables) > blob.size())
            continue;
        std::optional<std::size_t> name;
        for (std::uint32_t i = 0; i < tables; ++i) {
            std::size_t const record = font + 12 + 16 * std::size_t(i);
            // Offsets in the directory count from the start of the font, not of the blob, hence
            // the added font.
            if (bytes.substr(record, 4) == "name")
                name = font + get32(blob, record + 8);
        }
        // The name table's header is 6 bytes: the record count is at 2 and the offset of the
        // string storage at 4.
        if (!name || *name + 6 > blob.size())
            continue;
        std::uint32_t const count = get16(blob, *name + 2);
        std::size_t const strings = *name + get16(blob, *name + 4);
        std::map<std::uint32_t, std::string> names;
        // Record i ends at 6 + 12 * (i + 1), which is 18 for the first, so the bound lets through
        // whole records alone.
        for (std::uint32_t i = 0; i < count && *name + 18 + 12 * std::size_t(i) <= blob.size(); ++i) {
            std::size_t const record = *name + 6 + 12 * std::size_t(i);
            std::size_t const at = strings + get16(blob, record + 10);
            std::size_t const length = get16(blob, record + 8);
            // Platform 3 is Windows. The first record of each name id wins, so a later one in
            // another language doesn't replace it, and a string reaching past the blob is passed
            // over.
            if (get16(blob, record) == 3 && at + length <= blob.size() && !names.contains(get16(blob, record + 6)))
                names[get16(blob, record + 6)] = utf8_of(at, length);
        }
        // A missing full name reads as empty and fails the prefix test. A missing notice is kept
        // as empty, so the caller can report the face.
        if (names[4].starts_with(family))
            found[names[4]] = names[0];
    }
    return found;
}

TEST(Licenses, TheFontRowQuotesTheNoticeOfEachFace)
{
    std::filesystem::path const module = std::filesystem::path(wendle_ui::helpers::modules_folder())
        / "@myriaddreamin/typst-ts-node-compiler-linux-x64-gnu/typst-ts-node-compiler.linux-x64-gnu.node";
    if (!std::filesystem::exists(module))
        WENDLE_MISSING("the Typst compiler module", "scripts/setup");
    std::map<std::string, std::string> const notices
        = notices_in(wendle_test::sfnt::read_file(module), "NewComputerModernMath");
    std::set<std::string> faces;
    for (auto const& [face, notice] : notices)
        faces.insert(face);
    // The exact set matters: with no faces found, the loop over the notices would pass without
    // checking anything.
    EXPECT_EQ(faces,
        (std::set<std::string> {
            "NewComputerModernMath-Bold", "NewComputerModernMath-Book", "NewComputerModernMath-Regular" }));

    os::Work const& font = os::fixed_works().back();
    ASSERT_EQ(font.kind, os::Kind::Font);
    ASSERT_EQ(font.files.size(), 1u);
    // A licence file holds an index into the list of texts, not the text itself.
    std::string_view const text = os::fixed_texts()[font.files[0].text];
    for (auto const& [face, notice] : notices) {
        EXPECT_FALSE(notice.empty()) << face;
        EXPECT_NE(text.find(notice), std::string_view::npos) << face << " carries:\n" << notice;
        EXPECT_NE(text.find(face), std::string_view::npos) << "the text names " << face;
    }
    EXPECT_NE(text.find("GUST Font License"), std::string_view::npos);
}

TEST(Licenses, FamiliesAreElectedOnceForEveryThread)
{
    // Sized before the threads start and never resized, so each thread writes its own slot and no
    // lock is needed.
    std::vector<std::string const*> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes it while the threads run.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = os::families().data(); });
    for (std::thread& t : threads)
        t.join();
    // Equal addresses show that the threads got the same list, not equal copies of it.
    for (std::string const* one : seen)
        EXPECT_EQ(one, seen.front()) << "one list for all";
}

TEST(Licenses, TextsForAWork)
{
    // The number in each LicenseFile below is an index into this list.
    std::vector<std::string_view> const texts { "mit text", "apache text", "authors", "notice" };
    std::vector<os::LicenseFile> const dual { { "LICENSE-MIT", 0 }, { "LICENSE-APACHE", 1 } };
    os::Work work { .files = dual };
    using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;
    // LICENSE-MIT isn't "LICENSE" before its first dot, but holds the stem MIT.
    EXPECT_EQ(os::texts_for(work, "MIT", texts), (Pairs { { "LICENSE-MIT", "mit text" } }));
    // The file name carries no version, so the match rests on the stem of "Apache-2.0", whatever
    // its case.
    EXPECT_EQ(os::texts_for(work, "Apache-2.0", texts), (Pairs { { "LICENSE-APACHE", "apache text" } }));

    std::vector<os::LicenseFile> const authors { { "AUTHORS.txt", 2 } };
    work.files = authors;
    EXPECT_EQ(os::texts_for(work, "MIT", texts), (Pairs { { "AUTHORS.txt", "authors" } })) << "none fits: all";

    // No name holds ISC, but "notice.md" and "Copying" are licence files by their names, whatever
    // the case or extension. Since those two fit, AUTHORS is left out, unlike in the case above.
    std::vector<os::LicenseFile> const named { { "AUTHORS", 2 }, { "notice.md", 3 }, { "Copying", 0 } };
    work.files = named;
    EXPECT_EQ(os::texts_for(work, "ISC", texts), (Pairs { { "notice.md", "notice" }, { "Copying", "mit text" } }));
    // With no files, the fallback of showing all of them gives an empty list.
    work.files = {};
    EXPECT_TRUE(os::texts_for(work, "MIT", texts).empty());
}

TEST(Licenses, DeepGroupsAreNoExpression)
{
    // A depth of 2 gives "((MIT))".
    auto nested = [](std::size_t depth) { return std::string(depth, '(') + "MIT" + std::string(depth, ')'); };
    EXPECT_EQ(os::elected(nested(os::Parser::MAX_DEPTH)), "MIT");
    // MAX_DEPTH itself is still read. One group more makes the text no expression, so it comes
    // back as written.
    std::string const deep = nested(os::Parser::MAX_DEPTH + 1);
    EXPECT_EQ(os::elected(deep), deep);
    // The depth limit has to end the read long before recursion could follow all 100000 groups.
    std::string const hostile = nested(100000);
    EXPECT_EQ(os::elected(hostile), hostile) << "no stack runs out";
}

// Our tree in the reference script's form, chains of one operator flattened.
void flatten(os::Expr const& e, os::Expr::Form form, std::vector<std::string>& out);

// Calls flatten for the members of an operator, and flatten calls back for members of another
// form. "MIT AND (ISC AND Zlib)" gives "and(MIT,ISC,Zlib)", so how a chain is nested makes no
// difference to the comparison.
std::string shown(os::Expr const& e)
{
    using Form = os::Expr::Form;
    switch (e.form) {
    case Form::Id:
        return e.id;
    case Form::With:
        return e.id + " with " + e.exception;
    case Form::And:
    case Form::Or: {
        std::vector<std::string> members;
        flatten(e, e.form, members);
        std::string out = e.form == Form::And ? "and(" : "or(";
        for (std::size_t i = 0; i < members.size(); ++i)
            out += (i ? "," : "") + members[i];
        return out + ")";
    }
    }
    // The four forms return above; this is reached by no other than a value outside them.
    return {};
}

void flatten(os::Expr const& e, os::Expr::Form form, std::vector<std::string>& out)
{
    // A member of another form ends the chain and goes in as one finished text: within an AND, an
    // OR stays whole as "or(...)".
    if (e.form != form) {
        out.push_back(shown(e));
        return;
    }
    for (os::Expr const& m : e.members)
        flatten(m, form, out);
}

// Well-formed expressions over identifiers the reference knows, nested at random.
std::string random_expression(std::mt19937& random, int depth)
{
    static char const* const ids[] = { "MIT", "Apache-2.0", "BSD-3-Clause", "ISC", "Zlib", "GPL-2.0-only",
        "LGPL-2.1-or-later", "MPL-2.0", "CC0-1.0", "Unicode-DFS-2016", "LicenseRef-acme" };
    static char const* const exceptions[] = { "LLVM-exception", "Classpath-exception-2.0" };
    std::uniform_int_distribution<int> pick(0, 9);
    // From depth 3 on, the remainder by 4 forces a single licence, which ends the recursion. Above
    // that, 4 draws in 10 give a licence, 3 an AND and 3 an OR.
    int const kind = depth > 2 ? pick(random) % 4 : pick(random);
    if (kind < 4) {
        std::string id = ids[std::uniform_int_distribution<std::size_t>(0, std::size(ids) - 1)(random)];
        // The reference takes an exception only after a listed licence.
        if (kind == 0 && id.rfind("LicenseRef-", 0) != 0)
            id += std::string(" WITH ") + exceptions[pick(random) % 2];
        return id;
    }
    std::string const op = kind < 7 ? " AND " : " OR ";
    std::size_t const count = 2 + static_cast<std::size_t>(pick(random) % 3);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += op;
        std::string member = random_expression(random, depth + 1);
        // A member holding an OR gets parentheses, or a surrounding AND would bind to just its
        // nearest part. Others get them 4 times in 10, so a bare AND inside an OR also puts
        // precedence to the test.
        bool const group = pick(random) < 4 || member.find(" OR ") != std::string::npos;
        out += group ? "(" + member + ")" : member;
    }
    return out;
}

TEST(Licenses, ReadsAsTheReferenceParserDoes)
{
    std::filesystem::path const script = wendle_test::source_root() / "tests/wendle_ui/fixtures/spdx_trees.js";
    // The fixed seed makes the corpus repeat from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(152153);
    std::vector<std::string> corpus;
    for (int i = 0; i < 100; ++i)
        corpus.push_back(random_expression(random, 0));
    wendle_test::TempDir dir;
    std::filesystem::path const input = dir.path() / "corpus.txt";
    {
        // The inner block closes the file, and so flushes it, before node reads it.
        std::ofstream out(input);
        for (std::string const& e : corpus)
            out << e << '\n';
    }
    std::string const command
        = "NODE_PATH=/usr/share/nodejs node " + script.string() + " < " + input.string() + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> trees;
    // A line longer than the buffer would arrive as two trees. The largest expression has 4 * 4 *
    // 4 = 64 licences of under 50 bytes each, far below this size.
    char line[65536];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        trees.push_back(text);
    }
    int const status = pclose(pipe);
    // A shell that can't find node exits with a status other than 0. Equal counts matter too,
    // because the loop below pairs expression i with tree i.
    if (status != 0 || trees.size() != corpus.size())
        WENDLE_MISSING("node with spdx-expression-parse", "package node-spdx-expression-parse (scripts/setup)");
    std::set<std::string> forms;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        // An "error" line blames the generator, not our reader, as the corpus is meant to hold
        // well-formed expressions alone.
        ASSERT_NE(trees[i], "error") << "the corpus holds a bad expression: " << corpus[i];
        std::optional<os::Expr> read = os::parse(corpus[i]);
        ASSERT_TRUE(read) << corpus[i];
        EXPECT_EQ(shown(*read), trees[i]) << corpus[i];
        // The first three characters tell the kind: "and", "or(" or the start of a licence such as
        // "MIT".
        forms.insert(trees[i].substr(0, 3));
    }
    EXPECT_GE(forms.size(), 3u) << "the corpus mixes and, or and single licences";
}

} // namespace open_source_tests
