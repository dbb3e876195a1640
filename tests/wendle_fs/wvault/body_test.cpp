/*
 * Holds `body` and `read_body` against bytes put together by hand, so an error that writer and
 * reader share still shows. The layout is a 64-bit count of files, each with a 32-bit path length,
 * path, 64-bit content length and content, then a 64-bit count of folders, each with a 32-bit
 * length and a name. Refused bodies are matched by message, which tells what the reader was on
 * when the bytes ran out.
 */
#include "wendle_fs/wvault/body.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace body_tests {

using namespace wendle_fs;
using namespace wendle_fs::wvault;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::HoldsValue;

std::string le64(uint64_t value)
{
    // Low byte first whatever the machine's own order: 1000000 (0xF4240) becomes 40 42 0F and five
    // zero bytes.
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

std::string le32(uint32_t value)
{
    // The low half comes first, so the cut drops only the high four bytes.
    return le64(value).substr(0, 4);
}

TEST(Body, SerialisesTheSmallExample)
{
    Contents contents { .files = { { "a.md", "hi" } }, .folders = { "f" } };
    std::string expected = le64(1) + le32(4) + "a.md" + le64(2) + "hi" + le64(1) + le32(1) + "f";
    // 8 + 4 + 4 + 8 + 2 for the file, 8 + 4 + 1 for the folder.
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(body(contents), expected);
    EXPECT_THAT(read_body(expected), HoldsValue(contents));
    // Empty contents still carry both 8-byte counts; a body of no bytes is refused below.
    EXPECT_EQ(body({}), std::string(16, '\0'));
    EXPECT_THAT(read_body(std::string(16, '\0')), HoldsValue(Contents {}));
}

TEST(Body, RoundTripsAnyBytesAndKeepsTheOrderRead)
{
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    // Not in byte-wise order: reading keeps the order of the body.
    Contents contents {
        .files = { { "z/pic.png", binary }, { "empty.md", "" }, { "Ünïcode/ノート.md", "text" }, { "", "no path" } },
        .folders = { "z", "e/f", "" },
    };
    EXPECT_THAT(read_body(body(contents)), HoldsValue(contents));
}

TEST(Body, RefusesBodiesThatDoNotRead)
{
    std::string good = body({ .files = { { "a.md", "hi" } }, .folders = { "f" } });
    struct Case {
        char const* name;
        std::string bytes;
        char const* text;
    };
    // The length near 2^64 must be compared with the bytes left, not added to the position: 21 +
    // (2^64 - 3) wraps to 18, which lies inside the 24 bytes.
    Case const cases[] = {
        { "nothing", "", "its count of notes runs past the end of it" },
        { "a million notes in 20 bytes", le64(1000000) + le32(1) + "a" + std::string(7, 'x'),
            "its note's length runs past the end of it" },
        { "name cut", le64(1) + le32(9) + "abc", "its note's name runs past the end of it" },
        { "name length cut", le64(1) + "\x01\x00", "its note's name runs past the end of it" },
        { "content cut", good.substr(0, 25), "its note runs past the end of it" },
        { "content length near 2^64", le64(1) + le32(1) + "a" + le64(UINT64_MAX - 2) + "abc",
            "its note runs past the end of it" },
        { "folder count cut", le64(0) + "\x01", "its count of folders runs past the end of it" },
        { "folder cut", le64(0) + le64(2) + le32(1) + "f", "its folder's name runs past the end of it" },
        { "note name not text", le64(1) + le32(2) + "\xC3\x28" + le64(0) + le64(0), "a note's name in it isn't text" },
        { "folder name not text", le64(0) + le64(1) + le32(1) + "\xFF", "a folder's name in it isn't text" },
        { "one byte over", good + "!", "1 bytes of it are left over" },
        { "many bytes over", le64(0) + le64(0) + "0123456789", "10 bytes of it are left over" },
    };
    for (auto const& item : cases)
        EXPECT_THAT(read_body(item.bytes), FailedWith(ErrorKind::Other, item.text)) << item.name;
}

} // namespace body_tests
