/*
 * Checks the vault's cryptography against outside answers where there are some: known vectors for
 * Argon2id and XChaCha20-Poly1305, and libsodium as a second Argon2id. The rest is held to its
 * rules: which settings are refused, that a changed byte or other key opens nothing, that keys
 * move without copies, and that wiping reaches the whole buffer. Keys come from `key_of` and
 * derivations share `SALT`, so a difference in results comes from the one input a test changes.
 */
#include "wendle_fs/wvault/crypto.hpp"

#include "support/result_matchers.hpp"

#include <argon2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <string>
#include <vector>

namespace crypto_tests {

using namespace wendle_fs::wvault;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::IsOk;

// Spaces are skipped between pairs only, not inside one. An odd last digit is dropped, and
// std::stoi throws on a pair that doesn't start with a number.
std::vector<uint8_t> from_hex(std::string_view hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Bytes count up from `first`, wrapping past 255. Neighbours such as `key_of(100)` and
// `key_of(101)` share most values but differ at each position.
Key key_of(uint8_t first)
{
    Key key;
    for (size_t i = 0; i < KEY_SIZE; ++i)
        key.bytes()[i] = static_cast<uint8_t>(first + i);
    return key;
}

std::array<uint8_t, 16> const SALT { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

// The smallest settings Argon2 allows, so derivations stay quick under sanitizers.
Kdf const TINY { .memory = 64, .passes = 1, .lanes = 1, .kind = 1 };

TEST(Argon2, LibraryMatchesTheRfcVector)
{
    // The Argon2id test vector: a secret and associated data take part, which
    // only the full context call takes.
    std::vector<uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04), out(32);
    // The braces also zero the fields not set below: with no callbacks the library allocates its
    // own memory, and with no flags it leaves password and secret uncleared.
    argon2_context context {};
    context.out = out.data();
    context.outlen = out.size();
    context.pwd = password.data();
    context.pwdlen = password.size();
    context.salt = salt.data();
    context.saltlen = salt.size();
    context.secret = secret.data();
    context.secretlen = secret.size();
    context.ad = ad.data();
    context.adlen = ad.size();
    context.t_cost = 3;
    // 32 KiB is the least that four lanes may have, at 8 KiB a lane.
    context.m_cost = 32;
    context.lanes = 4;
    context.threads = 4;
    context.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
    EXPECT_EQ(out, from_hex("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

TEST(KeyFrom, MatchesLibsodiumForOneLane)
{
    // sodium_init gives 1 when it has already run in this process, so only a negative result is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    for (uint32_t passes : { 1u, 3u }) {
        for (uint32_t memory : { 8u, 64u, 200u }) {
            Kdf kdf { .memory = memory, .passes = passes, .lanes = 1, .kind = 1 };
            auto ours = key_from("correct horse", SALT, kdf);
            ASSERT_THAT(ours, IsOk());
            std::array<uint8_t, 32> theirs {};
            // crypto_pwhash has no lanes setting and works with one, so only that case can be
            // compared here. It takes memory in bytes, hence the 1024, and 13 is the passphrase's
            // length without its closing zero.
            ASSERT_EQ(crypto_pwhash(theirs.data(), theirs.size(), "correct horse", 13, SALT.data(), passes,
                          size_t(memory) * 1024, crypto_pwhash_ALG_ARGON2ID13),
                0);
            EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ours->bytes().begin()))
                << memory << " KiB, " << passes << " passes";
        }
    }
}

TEST(KeyFrom, LanesSaltAndPassphraseEachChangeTheKey)
{
    auto base = key_from("pass", SALT, TINY);
    ASSERT_THAT(base, IsOk());
    // 64 KiB is enough for four lanes, which need 32, so this differs from `TINY` in the lanes
    // alone.
    auto four_lanes = key_from("pass", SALT, { .memory = 64, .passes = 1, .lanes = 4, .kind = 1 });
    auto other_pass = key_from("pasS", SALT, TINY);
    auto other_salt = SALT;
    // One bit in the last byte: a derivation that used only the front of the salt would give the
    // same key and fail below.
    other_salt[15] ^= 1;
    auto salted = key_from("pass", other_salt, TINY);
    ASSERT_THAT(four_lanes, IsOk());
    EXPECT_FALSE(*base == *four_lanes);
    EXPECT_FALSE(*base == *other_pass);
    EXPECT_FALSE(*base == *salted);
    // Without this, the inequalities above would also hold for a function that gave a random key
    // each time.
    EXPECT_TRUE(*base == *key_from("pass", SALT, TINY));
}

TEST(KeyFrom, RefusesUnusableSettingsBeforeDeriving)
{
    // The messages also fix the order of the checks. The case with 0x1000000 lanes, one more than
    // Argon2 has, also asks for too much memory, yet the lanes are named: Argon2's own limits come
    // before the vault's ceilings. The 5000 lanes need only 40000 KiB and get 1048576, so nothing
    // but their number can be refused.
    struct Case {
        char const* name;
        Kdf kdf;
        char const* text;
    };
    // Settings that a derivation would take hours or terabytes for must fail at
    // once: were they tried, this test would not finish.
    Case const cases[] = {
        { "unknown kind", { .memory = 64, .passes = 1, .lanes = 1, .kind = 2 },
            "this vault is locked in a way this wendle doesn't know of (kdf 2)" },
        { "memory below 8 per lane", { .memory = 16, .passes = 1, .lanes = 4, .kind = 1 },
            "what it asks for isn't usable: Memory cost is too small" },
        { "memory below 8", { .memory = 7, .passes = 1, .lanes = 1, .kind = 1 },
            "what it asks for isn't usable: Memory cost is too small" },
        { "no passes", { .memory = 64, .passes = 0, .lanes = 1, .kind = 1 },
            "what it asks for isn't usable: Time cost is too small" },
        { "no lanes", { .memory = 64, .passes = 1, .lanes = 0, .kind = 1 },
            "what it asks for isn't usable: Too few lanes" },
        { "more lanes than Argon2 has", { .memory = UINT32_MAX, .passes = 1, .lanes = 0x1000000, .kind = 1 },
            "what it asks for isn't usable: Too many lanes" },
        { "4 TiB of memory", { .memory = UINT32_MAX, .passes = 1, .lanes = 4, .kind = 1 },
            "what it asks for isn't usable: 4294967295 KiB of memory is more than the 1048576 KiB a vault may ask "
            "for" },
        { "four billion passes", { .memory = 64, .passes = 4000000000u, .lanes = 1, .kind = 1 },
            "what it asks for isn't usable: 4000000000 passes are more than the 64 a vault may ask for" },
        { "thousands of lanes", { .memory = 1048576, .passes = 1, .lanes = 5000, .kind = 1 },
            "what it asks for isn't usable: 5000 lanes are more than the 64 a vault may ask for" },
    };
    for (auto const& item : cases)
        EXPECT_THAT(key_from("pass", SALT, item.kdf), FailedWith(ErrorKind::Other, item.text)) << item.name;

    // The ceiling itself is allowed.
    EXPECT_THAT(check_kdf({ .memory = MAX_MEMORY_KIB, .passes = MAX_PASSES, .lanes = MAX_LANES, .kind = 1 }), IsOk());
}

TEST(Seal, MatchesTheXChaChaVector)
{
    std::string plain = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
                        "sunscreen would be it.";
    auto ad = from_hex("50515253c0c1c2c3c4c5c6c7");
    auto key_bytes = from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    auto nonce_bytes = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    // The first 114 bytes are the ciphertext, as long as the text, and the last 16 are the tag,
    // which `seal` puts at the end: 130 in all.
    auto expected = from_hex("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
                             "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
                             "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
                             "21f9664c97637da9768812f615c68b13b52e"
                             "c0875924c1c7987947deafd8780acf49");
    Key key(std::span<uint8_t const, 32>(key_bytes.data(), 32));
    Nonce nonce;
    std::copy(nonce_bytes.begin(), nonce_bytes.end(), nonce.begin());
    std::string associated(ad.begin(), ad.end());

    auto sealed = seal(plain, key, nonce, associated);
    ASSERT_THAT(sealed, IsOk());
    EXPECT_EQ(std::vector<uint8_t>(sealed->begin(), sealed->end()), expected);
    EXPECT_EQ(open(*sealed, key, nonce, associated), plain);

    // One message for both causes, because a tag that doesn't match can't tell a wrong key from
    // changed bytes.
    char const* wouldnt = "it wouldn't open: either the passphrase is wrong, or the file has been changed";
    std::string changed_body = *sealed;
    changed_body[3] ^= 1;
    std::string changed_ad = associated;
    changed_ad[0] ^= 1;
    EXPECT_THAT(open(changed_body, key, nonce, associated), FailedWith(ErrorKind::Other, wouldnt));
    // The associated data isn't part of the sealed bytes, yet the tag covers it, so the caller
    // must hand over the same data to open them.
    EXPECT_THAT(open(*sealed, key, nonce, changed_ad), FailedWith(ErrorKind::Other, wouldnt));
    EXPECT_THAT(open(*sealed, key_of(0), nonce, associated), FailedWith(ErrorKind::Other, wouldnt));
    // 15 bytes are fewer than the tag alone. The length has to be checked before 16 is taken from
    // it, or an unsigned result would wrap to a huge one.
    EXPECT_THAT(open(sealed->substr(0, 15), key, nonce, associated), FailedWith(ErrorKind::Other, wouldnt));
}

TEST(Wrap, UnwrapsWithTheSameKeyOnly)
{
    Key data = key_of(7);
    Key wrapping = key_of(100);
    auto slot = wrap(data, wrapping);
    ASSERT_THAT(slot, IsOk());
    auto again = wrap(data, wrapping);
    ASSERT_THAT(again, IsOk());
    // Equal slots would mean a nonce used twice under one wrapping key.
    EXPECT_NE(*slot, *again) << "each slot gets its own nonce";

    auto unwrapped = unwrap(*slot, wrapping);
    ASSERT_TRUE(unwrapped);
    EXPECT_TRUE(*unwrapped == data);

    EXPECT_FALSE(unwrap(*slot, key_of(101)));
    // The first byte, one inside and the last: a change at either end must be noticed as well as
    // one in the middle.
    for (size_t at : { size_t(0), size_t(30), SLOT_SIZE - 1 }) {
        Slot changed = *slot;
        changed[at] ^= 0x40;
        EXPECT_FALSE(unwrap(changed, wrapping)) << "byte " << at;
    }
    // A slot that was never filled carries no valid tag and must give no key.
    EXPECT_FALSE(unwrap(Slot {}, wrapping));
}

TEST(Key, MovingLeavesNoSecondHolder)
{
    Key key = key_of(1);
    // Taken before the move, since `key` may no longer be asked for its block afterwards.
    uint8_t const* where = key.data();
    Key moved = std::move(key);
    EXPECT_EQ(moved.data(), where) << "a move hands over the one block rather than copying the bytes";
    Key copy = moved.duplicate();
    EXPECT_TRUE(copy == moved);
    // `duplicate` is the explicit way to a second holder: equal bytes in a block of its own, so
    // wiping or changing one leaves the other.
    EXPECT_NE(copy.data(), moved.data());
}

// A passphrase moved out of a short string leaves its characters in the
// string's own buffer; wiping reaches them as well as a long one's.
TEST(Wipe, ReachesPastTheSizeIntoTheWholeBuffer)
{
    // In the common standard libraries 8 characters sit inside the string object and 60 go to the
    // heap, so the two lengths take both ways a move can go.
    for (std::size_t length : { 8u, 60u }) {
        std::string held(length, 'p');
        std::string taken = std::move(held);
        wipe(held);
        // Runs to the capacity because the size is typically 0 after the move, and a check up to
        // the size would look at nothing.
        EXPECT_TRUE(std::all_of(held.data(), held.data() + held.capacity(), [](char c) { return c == 0; })) << length;
        wipe(taken);
        // Wiping zeroes the characters but keeps the length; were the string emptied, the next
        // check would pass without seeing a byte.
        EXPECT_EQ(taken.size(), length);
        EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](char c) { return c == 0; })) << length;
    }
}

TEST(Calibration, AimsAtThreeQuartersOfASecond)
{
    struct Case {
        std::optional<double> probe;
        uint32_t memory;
        uint32_t passes;
    };
    // The rows fit a probe of 65536 KiB and one pass. Memory grows first, by whole multiples up to
    // four: 0.75 / 0.2 = 3.75 gives 3 x 65536 = 196608. Only at that limit do passes grow: at 0.05
    // seconds, four times the memory takes 0.2, and 0.75 / 0.2 gives 3 passes. At 0.01 it would be
    // 18, held to 16. A probe of zero must not divide its way out of range, and a failed one gets
    // fixed settings.
    Case const cases[] = {
        { 0.9, 65536, 1 },
        { 0.5, 65536, 1 },
        { 0.3, 131072, 1 },
        { 0.2, 196608, 1 },
        { 0.1, 262144, 1 },
        { 0.05, 262144, 3 },
        { 0.01, 262144, 16 },
        { 0.0, 262144, 16 },
        { std::nullopt, 262144, 4 },
    };
    for (auto const& item : cases) {
        // The lanes are handed in and must come back unchanged, which keeps the table independent
        // of the machine.
        Kdf kdf = Kdf::from_probe(item.probe, 3);
        EXPECT_EQ(kdf, (Kdf { .memory = item.memory, .passes = item.passes, .lanes = 3, .kind = 1 }))
            << (item.probe ? std::to_string(*item.probe) : "failed probe");
    }
    // This one does depend on the machine, so only its range can be checked.
    uint32_t lanes = Kdf::lanes_here();
    EXPECT_GE(lanes, 1u);
    EXPECT_LE(lanes, 4u);
}

TEST(RandomBytes, FillsMoreThanOneEntropyCall)
{
    // getentropy fills at most 256 bytes a call, so 1000 need four: three make 768, and the last
    // 232 are the fourth's share. Starting from zeros lets a missed tail show.
    std::vector<uint8_t> out(1000, 0);
    ASSERT_THAT(random_bytes(out), IsOk());
    // 232 trailing zeros would be a chance of 2^-1856 with a working source.
    EXPECT_TRUE(std::any_of(out.end() - 232, out.end(), [](uint8_t byte) { return byte != 0; }));
}

} // namespace crypto_tests
