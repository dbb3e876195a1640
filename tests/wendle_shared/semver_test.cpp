/*
 * Checks the version reader, its two orderings and the matching of requirements. Parsing is
 * compared with two outside judges, the grammar's regular expression and a Python module, while
 * the orderings are checked against lists written in ascending order. Precedence leaves the build
 * part out and newness adds it, so two versions can be equal under the first and differ under the
 * second. The Python comparison needs the interpreter and its module on the machine.
 */
#include "wendle_shared/semver.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string_view>

#include <sys/wait.h>

#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace semver_tests {

namespace semver = wendle_shared::semver;

// The grammar's own regular expression, as published with the standard.
std::regex const SEMVER(
    R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
    R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
    R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");

TEST(SemVer, ReadsExactlyWhatTheGrammarAllows)
{
    // Valid and invalid texts can share one list because the expected verdict is worked out for
    // each by the regular expression, not written beside it.
    char const* const texts[] = { "0.0.4", "1.2.3", "10.20.30", "1.1.2-prerelease+meta", "1.1.2+meta",
        "1.1.2+meta-valid", "1.0.0-alpha", "1.0.0-beta", "1.0.0-alpha.beta", "1.0.0-alpha.beta.1", "1.0.0-alpha.1",
        "1.0.0-alpha0.valid", "1.0.0-alpha.0valid", "1.0.0-alpha-a.b-c-somethinglong+build.1-aef.1-its-okay",
        "1.0.0-rc.1+build.1", "2.0.0-rc.1+build.123", "1.2.3-beta", "10.2.3-DEV-SNAPSHOT", "1.2.3-SNAPSHOT-123",
        "2.0.0+build.1848", "2.0.1-alpha.1227", "1.0.0-alpha+beta", "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
        "1.2.3----R-S.12.9.1--.12+meta", "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "1.0.0-0A.is.legal", "1.2.3+001",
        "99999999999999999999999.999999999.99999999", "1", "1.2", "1.2.3-0123", "1.2.3-0123.0123", "1.1.2+.123",
        "+invalid", "-invalid", "-invalid+invalid", "alpha", "1.0.0-alpha_beta", "1.0.0-alpha..", "1.0.0-alpha..1",
        "01.1.1", "1.01.1", "1.1.01", "1.2.3.DEV", "1.2-SNAPSHOT", "1.2.31.2.3----RC-SNAPSHOT.12.09.1--..12+788",
        "+justmeta", "9.8.7+meta+meta", "9.8.7-whatever+meta+meta", "v1.2.3", "1.2.3 ", " 1.2.3", "", "1.0.0-",
        "1.0.0+", "1.0.0-\u00e9" };
    for (char const* text : texts) {
        // regex_match has to cover the whole text, so a trailing space as in "1.2.3 " makes it
        // invalid.
        bool const valid = std::regex_match(text, SEMVER);
        auto read = semver::Version::parse(text);
        // Numbers beyond 64 bits are the one place the reader is narrower.
        if (std::string_view(text).starts_with("99999999999999999999999")) {
            // The expression accepts this text, but its first number exceeds 18446744073709551615,
            // the largest 64-bit value. The row therefore has to leave the loop before the two
            // verdicts are compared.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message(), "\u201c99999999999999999999999\u201d is too large a number");
            continue;
        }
        EXPECT_EQ(read.has_value(), valid) << text;
        // An accepted version must give back its text exactly, including leading zeros in the
        // build part such as "+001".
        if (read)
            EXPECT_EQ(read->text(), text);
        else
            EXPECT_EQ(read.error().kind(), wendle_shared::ErrorKind::InvalidInput);
    }
}

TEST(SemVer, PrecedenceIgnoresBuildAndRanksPreReleases)
{
    // The list climbs strictly, and each step holds a rule: beta.2 comes before beta.11 because
    // numbers compare by value, alpha.1 before alpha.beta because numbers rank below words, and
    // 2.0.0-0 before 2.0.0 because a pre-release ranks below its release.
    char const* const ordered[] = { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "1.10.0", "2.0.0-0", "2.0.0" };
    // Only neighbours are compared, so the bound is i + 1, which keeps ordered[i + 1] inside the
    // array.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto const a = *semver::Version::parse(ordered[i]);
        auto const b = *semver::Version::parse(ordered[i + 1]);
        // Both directions are checked, since an ordering that answered less whatever the arguments
        // would pass the first line alone.
        EXPECT_EQ(precedence(a, b), std::strong_ordering::less) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(precedence(b, a), std::strong_ordering::greater) << ordered[i + 1] << " > " << ordered[i];
    }
    EXPECT_EQ(precedence(*semver::Version::parse("1.0.0+a"), *semver::Version::parse("1.0.0+b")),
        std::strong_ordering::equal);
    // Equality is finer than precedence: the same pair that ranks equal above still differs as
    // versions.
    EXPECT_NE(*semver::Version::parse("1.0.0+a"), *semver::Version::parse("1.0.0+b"));
    // Compared as text the first would lose, since '1' sorts before '9', and neither number fits
    // in 64 bits. It wins because it has more digits.
    EXPECT_EQ(precedence(*semver::Version::parse("1.0.0-123456789012345678901234"),
                  *semver::Version::parse("1.0.0-99999999999999999999999")),
        std::strong_ordering::greater)
        << "numeric identifiers of any length compare as numbers";
}

// The same verdicts as an independent reader: python3-semver's isvalid.
TEST(SemVer, AgreesWithAnotherReader)
{
    // No text ends in a line break or holds non-ASCII digits: Python's
    // regular expressions would take those, the grammar doesn't.
    std::vector<std::string> const texts = { "0.0.0", "1.2.3", "1.2.3-beta.8", "1.2.3+001", "1.2.3-0", "1.2.3-0a",
        "1.2.3-a-b.c--d", "1.2.3+-", "1.2.3-rc.1+build.5", "18446744073709551615.0.0", "1.0.0-alpha.1.2.3.4.5",
        "1.0.0+a.b.c", "2.0.0-x.7.z.92", "1.0.0-00", "1.0.0-01.a", "v1.2.3", "1.2", "01.2.3", "1.02.3", "1.2.03",
        "1.2.3-01", "1.2.3 ", " 1.2.3", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3+a..b", "1.2.3+a+b", "1.2.3-a_b",
        "1.2.3.4", "1..2.3", "-1.2.3", "1.-2.3", "a.b.c", "", "1.2.3-\u00e9", "1.2.3#x", "=1.2.3", "1.2.3-+",
        "1.2.3-beta+" };
    // Guards against a lost comma in the list, which would silently join two neighbouring literals
    // into one text.
    ASSERT_EQ(texts.size(), 40u);
    wendle_test::TempDir dir;
    std::string listed;
    for (std::string const& text : texts)
        listed += text + "\n";
    auto const file = dir.write("versions", listed);
    // The script prints one digit per line of the file. Splitting on the line break leaves an
    // empty piece after the last one, which [:-1] drops, while the empty text in the list stays as
    // a blank line of its own.
    std::string const command = "/usr/bin/python3 -c 'import sys, semver\n"
                                "for line in open(sys.argv[1], encoding=\"utf-8\").read().split(\"\\n\")[:-1]:\n"
                                "    print(1 if semver.VersionInfo.isvalid(line) else 0)' '"
        + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdicts;
    char buffer[256];
    while (std::size_t const n = std::fread(buffer, 1, sizeof buffer, pipe))
        verdicts.append(buffer, n);
    // pclose returns a wait status, not an exit code, so WIFEXITED has to be asked before
    // WEXITSTATUS means anything.
    int const status = ::pclose(pipe);
    // Standard error is discarded, so a missing interpreter or module shows itself only through
    // this status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        WENDLE_MISSING("python3-semver", "scripts/setup");
    // Each verdict takes two bytes, the digit and its line break: 40 texts give 80 bytes, and the
    // verdict for text i sits at 2 * i. A different size would put the indexing below out of step.
    ASSERT_EQ(verdicts.size(), 2 * texts.size()) << verdicts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(semver::Version::parse(texts[i]).has_value(), verdicts[2 * i] == '1') << texts[i];
}

TEST(SemVer, NewnessAddsTheBuildPartToPrecedence)
{
    // Within one precedence, no build part comes first, then numbers by value, then words. Numbers
    // of equal value are told apart by their leading zeros, the shorter first: 1, 01, 001, then 2.
    char const* const ordered[] = { "1.0.0-beta", "1.0.0-beta+1", "1.0.0", "1.0.0+0", "1.0.0+1", "1.0.0+01",
        "1.0.0+001", "1.0.0+2", "1.0.0+10", "1.0.0+a", "1.0.0+a.1", "1.0.0+a.b", "1.0.0+b", "1.0.1" };
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            auto const a = *semver::Version::parse(ordered[i]);
            auto const b = *semver::Version::parse(ordered[j]);
            // Every pair is tried, including each version with itself, and comparing the indexes
            // gives the expected answer: i = 3 and j = 5 is less, i = j is equal.
            EXPECT_EQ(newness(a, b), i <=> j) << ordered[i] << " vs " << ordered[j];
        }
    }
}

TEST(SemVer, RequirementsMeetVersions)
{
    struct Case {
        char const* requirement;
        char const* version;
        bool meets;
    };
    // A bare version acts like a caret: "1.0.0" takes 1.9.3. The caret holds the leftmost non-zero
    // number, so ^0.2.3 stops before 0.3.0 and ^0.0.3 refuses 0.0.4. Parts left out stay open, so
    // >1.2 refuses 1.2.9 and begins at 1.3.0. A pre-release matches only where the requirement
    // names a pre-release of the same three numbers, as the last three rows show.
    Case const cases[] = {
        { "1", "1.0.0", true },
        { "^1.0", "1.0.0", true },
        { "1.0.0", "1.9.3", true },
        { "1.2", "1.1.9", false },
        { "1", "2.0.0", false },
        { "^0.2.3", "0.2.9", true },
        { "^0.2.3", "0.3.0", false },
        { "^0.0.3", "0.0.4", false },
        { "^0", "0.9.9", true },
        { "~1.2", "1.2.9", true },
        { "~1.2.3", "1.3.0", false },
        { "=1.2", "1.2.7", true },
        { "=1.2.3", "1.2.4", false },
        { ">1.2", "1.2.9", false },
        { ">1.2", "1.3.0", true },
        { ">=1.0, <2", "1.5.0", true },
        { ">=1.0, <2", "2.0.0", false },
        { "<=1.2", "1.2.9", true },
        { "<=1.2", "1.3.0", false },
        { "*", "7.0.0", true },
        { "1.*", "1.4.0", true },
        { "1.*", "2.0.0", false },
        { ">= 1.0.0 , < 1.1", "1.0.5", true },
        { "^1.0", "1.1.0-beta", false },
        { ">=1.1.0-alpha", "1.1.0-beta", true },
        { ">=1.1.0-alpha", "1.2.0-beta", false },
    };
    for (Case const& c : cases) {
        auto requirement = semver::Requirement::parse(c.requirement);
        // The message is safe to build from error() because gtest evaluates the streamed part only
        // when the assertion fails.
        ASSERT_TRUE(requirement) << c.requirement << ": " << requirement.error().message();
        EXPECT_EQ(requirement->matches(*semver::Version::parse(c.version)), c.meets)
            << c.requirement << " " << c.version;
    }
    // "1.2-beta" is refused because a pre-release needs all three numbers, and "1.*.3" because
    // nothing definite may follow a wildcard.
    for (char const* bad : { "", "banana", ">=", "1.2.3.4", "1,", "^01", "1.*.3", "~*", "1.2-beta" })
        EXPECT_FALSE(semver::Requirement::parse(bad)) << bad;
}

} // namespace semver_tests
