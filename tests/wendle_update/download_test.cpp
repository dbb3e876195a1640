/*
 * Runs `download` against an HTTPS server of the test's own, checking both its result and what it
 * leaves at the destination. The fixture starts the server before a test, which then puts files on
 * it, describes one in an `Asset` and looks at the folder afterwards. A body has to match the
 * listed size and SHA-256; a failed transfer or check leaves nothing behind, and a planted link
 * isn't followed.
 */
#include "wendle_update/download.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <sodium.h>

#include "feed_fixture.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/hex.hpp"

namespace download_tests {

using namespace wendle_update;
using wendle_update_test::FeedServer;

// Works out the expected digest here rather than taking it from `download`. libsodium may be
// initialised repeatedly; if it can't be, the result is an empty string.
std::string digest_of(std::string_view bytes)
{
    if (sodium_init() < 0)
        return "";
    std::uint8_t out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    return wendle_shared::hex::encode(std::span<std::uint8_t const>(out));
}

std::string upper_case(std::string text)
{
    // The cast to unsigned char matters: `std::toupper` is undefined for a negative char, which
    // bytes from 0x80 up can be.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class Downloads : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the address
    // without checking it.
    void SetUp() override { ASSERT_FALSE(server.address().empty()) << server.problem(); }

    FeedServer server;
    wendle_test::TempDir dir;
    std::string const archive = "PK\x03\x04 tens!";
};

TEST_F(Downloads, KeepOnlyTheArchiveTheListDescribes)
{
    ASSERT_EQ(archive.size(), 10u);
    std::string changed = archive;
    // Turns the 't' at index 5 into 'T' (0x74 to 0x54). The length stays 10, so the digest is the
    // one check that can tell.
    changed[5] ^= 0x20;
    server.put("good.zip", archive);
    server.put("short.zip", archive.substr(0, 9));
    server.put("long.zip", archive + "!");
    server.put("changed.zip", changed);
    std::string const digest = digest_of(archive);
    auto const at = [&](std::string_view path) { return server.address() + "/" + std::string(path); };
    auto const destination = dir / "wendle.zip";
    enum class After { Kept, Untouched, Gone };
    struct Case {
        manifest::Asset asset;
        std::string error; // its start; empty: success
        After after;
    };
    Case const cases[] = {
        { { at("good.zip"), digest, 10, {}, {} }, "", After::Kept },
        { { at("good.zip"), upper_case(digest) + "\n", 10, {}, {} }, "", After::Kept },
        { { at("hop/3/good.zip"), " " + digest, 10, {}, {} }, "", After::Kept },
        { { "http" + at("good.zip").substr(5), digest, 10, {}, {} }, "its download isn't over https",
            After::Untouched },
        { { "HTTPS" + at("good.zip").substr(5), digest, 10, {}, {} }, "its download isn't over https",
            After::Untouched },
        { { at("status/404"), digest, 10, {}, {} }, "couldn't download it: ", After::Gone },
        { { at("plain/good.zip"), digest, 10, {}, {} }, "couldn't download it: ", After::Gone },
        { { at("short.zip"), digest, 10, {}, {} }, "it came to 9 bytes, not the 10 its list says", After::Gone },
        { { at("long.zip"), digest, 10, {}, {} }, "its download broke off: ", After::Gone },
        { { at("good.zip"), digest, 9, {}, {} }, "its download broke off: ", After::Gone },
        { { at("changed.zip"), digest, 10, {}, {} }, "it isn't what its list says it is (its SHA-256 differs)",
            After::Gone },
        { { at("good.zip"), "sha256:" + digest, 10, {}, {} }, "it isn't what its list says it is (its SHA-256 differs)",
            After::Gone },
        { { at("good.zip"), digest.substr(1), 10, {}, {} }, "it isn't what its list says it is (its SHA-256 differs)",
            After::Gone },
    };
    for (Case const& c : cases) {
        // Something is there before each call.
        dir.write("wendle.zip", "earlier");
        auto const out = download(c.asset, destination);
        if (c.error.empty()) {
            EXPECT_TRUE(out) << c.asset.url << ": " << out.error().message();
        } else {
            ASSERT_FALSE(out) << c.asset.url;
            EXPECT_TRUE(out.error().message().starts_with(c.error)) << c.asset.url << ": " << out.error().message();
        }
        switch (c.after) {
        case After::Kept:
            EXPECT_EQ(dir.read("wendle.zip"), archive) << c.asset.url;
            break;
        case After::Untouched:
            EXPECT_EQ(dir.read("wendle.zip"), "earlier") << c.asset.url;
            break;
        case After::Gone:
            // `symlink_status` doesn't follow links, so even a dangling one would count as still
            // there.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(destination))) << c.asset.url;
            break;
        }
    }
}

TEST_F(Downloads, AnEmptyArchiveAndTheDigestOfTheServedFile)
{
    server.put("empty.zip", "");
    // Zero is a real size here, not an unknown one: the empty body passes and leaves a file of 0
    // bytes.
    ASSERT_TRUE(download({ server.address() + "/empty.zip", digest_of(""), 0, {}, {} }, dir / "empty.zip"));
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.zip"), 0u);

    // A body bigger than a read buffer, checked against an outside tool.
    std::string big(300'000, '\0');
    // A varied pattern, so that a lost, repeated or swapped chunk would show: index 1 gives 7919
    // >> 3 = 989, stored as 0xDD.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    auto const served = server.put("big.zip", big);
    auto const [sum, ok] = wendle_update_test::run("sha256sum " + wendle_update_test::shell_quoted(served.string()));
    ASSERT_TRUE(ok);
    // sha256sum prints the 64 hex digits first, then the file name.
    std::string const listed = sum.substr(0, 64);
    EXPECT_EQ(listed, digest_of(big));
    ASSERT_TRUE(download({ server.address() + "/big.zip", listed, big.size(), {}, {} }, dir / "big.zip"));
    EXPECT_EQ(dir.read("big.zip"), big);
}

TEST_F(Downloads, WriteOnlyAnOwnFileInAnExistingFolder)
{
    server.put("good.zip", archive);
    manifest::Asset const asset { server.address() + "/good.zip", digest_of(archive), 10, {}, {} };
    auto const missing = dir / "no-folder" / "wendle.zip";
    auto const out = download(asset, missing);
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().message().starts_with("couldn't write " + missing.string() + ": "))
        << out.error().message();
    EXPECT_FALSE(std::filesystem::exists(dir / "no-folder"));

    // A link planted at the destination is never written through.
    auto const elsewhere = dir.write("elsewhere", "mine");
    std::filesystem::create_symlink(elsewhere, dir / "planted.zip");
    auto const planted = download(asset, dir / "planted.zip");
    ASSERT_FALSE(planted);
    EXPECT_TRUE(planted.error().message().starts_with("couldn't write ")) << planted.error().message();
    EXPECT_EQ(dir.read("elsewhere"), "mine");
    // The link itself is cleared away, as a failed download's file would be, while its target
    // keeps its content.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "planted.zip")));
}

} // namespace download_tests
