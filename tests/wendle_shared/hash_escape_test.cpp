#include "wendle_shared/escape.hpp"
#include "wendle_shared/hash.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace wendle_shared;

TEST(Fnv, MatchesPublishedVectors)
{
    EXPECT_EQ(hash::fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hash::fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hash::fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

TEST(Backslashes, WriteAndReadBack)
{
    struct Case {
        std::string text;
        std::string_view also;
        std::string written;
    };
    Case const cases[] = {
        { "plain", "", "plain" },
        { "", "\"", "" },
        { "tab\there\nand \\ back\r", "", "tab\\there\\nand \\\\ back\\r" },
        { "say \"hi\"", "\"", "say \\\"hi\\\"" },
        { "say \"hi\"", "", "say \"hi\"" },
        { std::string("nul\0byte", 8), "", std::string("nul\0byte", 8) },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(escape::backslashed(c.text, c.also), c.written) << c.text;
        EXPECT_EQ(escape::unbackslashed(c.written, c.also), c.text) << c.written;
    }
}

TEST(Backslashes, RefuseWhatNoWriterMakes)
{
    struct Case {
        char const* text;
        std::string_view also;
    };
    Case const cases[] = {
        { "ends with \\", "" },
        { "unknown \\q", "" },
        { "quote \\\" not allowed here", "" },
        { "bare \" quote", "\"" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(escape::unbackslashed(c.text, c.also), std::nullopt) << c.text;
}

} // namespace
