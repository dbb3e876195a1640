#include "wendle_update/manifest.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sodium.h>

#include "feed_fixture.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/hex.hpp"

namespace manifest_tests {

using namespace wendle_update::manifest;
using wendle_update_test::KeyPair;

Key key_of(std::string_view hex)
{
    auto const bytes = wendle_shared::hex::decode(hex);
    Key key {};
    if (bytes && bytes->size() == key.size())
        std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// y = 2 has no x on the curve; 1 is the neutral point, of small order.
constexpr std::string_view OFF_CURVE = "0200000000000000000000000000000000000000000000000000000000000000";
constexpr std::string_view NEUTRAL = "0100000000000000000000000000000000000000000000000000000000000000";

TEST(ReleaseKeys, KeepsTheValidKeysInTheOrderWritten)
{
    KeyPair const a = KeyPair::make();
    KeyPair const b = KeyPair::make();
    std::string const short_piece(62, 'a');
    EXPECT_EQ(keys(a.hex() + ", \n" + b.hex()), (std::vector<Key> { a.key, b.key }));
    EXPECT_EQ(keys(a.hex() + ", " + short_piece + "\n" + b.hex()), (std::vector<Key> { a.key, b.key }));
    EXPECT_EQ(keys("\t\r" + upper(b.hex()) + ",,," + a.hex() + "  "), (std::vector<Key> { b.key, a.key }));
    struct Skipped {
        std::string piece;
        char const* why;
    };
    Skipped const skipped[] = {
        { a.hex().substr(1), "odd length" },
        { "zz" + a.hex().substr(2), "not hex" },
        { std::string(OFF_CURVE), "not a point" },
        { std::string(NEUTRAL), "a point of small order" },
        { "0x" + a.hex(), "a prefix" },
        { a.hex() + "00", "33 bytes" },
    };
    for (Skipped const& s : skipped)
        EXPECT_EQ(keys(a.hex() + " " + s.piece + " " + b.hex()), (std::vector<Key> { a.key, b.key })) << s.why;
    EXPECT_TRUE(keys("").empty());
    EXPECT_TRUE(keys(" ,\n").empty());
}

TEST(Signatures, AreCheckedStrictlyAgainstEveryKey)
{
    KeyPair const signer = KeyPair::make();
    KeyPair const other = KeyPair::make();
    std::string const document = "{\"version\":\"1.0.0\"}\n";
    std::string const good = signer.sign(document);
    std::string changed = document;
    changed[3] ^= 1;
    std::vector<Key> const trusted { signer.key };
    std::vector<Key> const both { other.key, signer.key };
    struct Case {
        std::string document;
        std::string signature;
        std::vector<Key> keys;
        char const* error; // none: verified
    };
    Case const cases[] = {
        { document, upper(good) + "\n", trusted, nullptr },
        { document, " \t" + good + "\r\n", trusted, nullptr },
        { document, good, both, nullptr },
        { document, good.substr(0, 126), trusted, "its signature isn't 64 bytes" },
        { document, good + "00", trusted, "its signature isn't 64 bytes" },
        { document, "", trusted, "its signature isn't 64 bytes" },
        { document, good.substr(0, 127), trusted, "that isn't hex" },
        { document, "g" + good.substr(1), trusted, "that isn't hex" },
        { document, "\xff" + good.substr(2), trusted, "that isn't hex" },
        { document, good.substr(0, 64) + "\xc3\xa9" + good.substr(66), trusted, "that isn't hex" },
        { changed, good, trusted, "its signature isn't by a key this build trusts" },
        { document, good, {}, "its signature isn't by a key this build trusts" },
        { document, good, { other.key }, "its signature isn't by a key this build trusts" },
        { document + " ", good, trusted, "its signature isn't by a key this build trusts" },
    };
    for (Case const& c : cases) {
        auto const checked = signed_by(c.document, c.signature, c.keys);
        if (!c.error) {
            EXPECT_TRUE(checked.has_value()) << c.signature << ": " << checked.error().message();
            continue;
        }
        ASSERT_FALSE(checked.has_value()) << c.signature;
        EXPECT_EQ(checked.error().message(), c.error) << c.signature;
    }
}

TEST(Signatures, AgreeWithTheStandardsVectors)
{
    // RFC 8032, section 7.1, tests 1 to 3: key, message, signature.
    struct Vector {
        std::string_view key;
        std::string_view message;
        std::string_view signature;
    };
    Vector const vectors[] = {
        { "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f059"
            "5bbe"
            "24655141438e7a100b" },
        { "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
            "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4"
            "302a"
            "eeb00d291612bb0c00" },
        { "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
            "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e971"
            "6ed2"
            "8dc027beceea1ec40a" },
    };
    for (Vector const& v : vectors) {
        std::vector<Key> const listed = keys(v.key);
        ASSERT_EQ(listed.size(), 1u) << v.key;
        auto const message = *wendle_shared::hex::decode(v.message);
        EXPECT_TRUE(signed_by(message, v.signature, listed).has_value()) << v.key;
        auto tampered = message;
        tampered.push_back(0);
        EXPECT_FALSE(signed_by(tampered, v.signature, listed).has_value()) << v.key;
    }
}

// Signatures that satisfy the verification equation yet are refused: a lax
// verifier would take each of them.
TEST(Signatures, RefuseMalleableAndSmallOrderForms)
{
    ASSERT_GE(sodium_init(), 0);
    KeyPair const signer = KeyPair::make();
    std::string const document = "a release";
    std::vector<Key> const trusted { signer.key };
    auto bytes = *wendle_shared::hex::decode(signer.sign(document));

    // S + l: the same point, a second spelling of the signature.
    auto const l = *wendle_shared::hex::decode("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    auto plus_l = bytes;
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        unsigned const sum = plus_l[32 + i] + l[i] + carry;
        plus_l[32 + i] = static_cast<std::uint8_t>(sum & 0xff);
        carry = sum >> 8;
    }
    EXPECT_EQ(signed_by(document, wendle_shared::hex::encode(plus_l), trusted).error().message(),
        "its signature isn't by a key this build trusts");

    // R the neutral point and S = k·a, which the equation [S]B = R + [k]A holds.
    std::uint8_t expanded[64];
    crypto_hash_sha512(expanded, signer.secret.data(), 32);
    expanded[0] &= 248;
    expanded[31] &= 127;
    expanded[31] |= 64;
    std::uint8_t wide[64] = {};
    std::copy(expanded, expanded + 32, wide);
    std::uint8_t a[32];
    crypto_core_ed25519_scalar_reduce(a, wide);
    auto const neutral = *wendle_shared::hex::decode(NEUTRAL);
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, neutral.data(), 32);
    crypto_hash_sha512_update(&state, signer.key.data(), 32);
    crypto_hash_sha512_update(&state, reinterpret_cast<unsigned char const*>(document.data()), document.size());
    std::uint8_t digest[64];
    crypto_hash_sha512_final(&state, digest);
    std::uint8_t k[32];
    crypto_core_ed25519_scalar_reduce(k, digest);
    std::vector<std::uint8_t> small_r(neutral.begin(), neutral.end());
    small_r.resize(64);
    crypto_core_ed25519_scalar_mul(small_r.data() + 32, k, a);
    // The equation holds: [S]B equals [k]A.
    std::uint8_t s_b[32];
    std::uint8_t k_a[32];
    ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(s_b, small_r.data() + 32), 0);
    ASSERT_EQ(crypto_scalarmult_ed25519_noclamp(k_a, k, signer.key.data()), 0);
    ASSERT_EQ(std::memcmp(s_b, k_a, 32), 0);
    EXPECT_FALSE(signed_by(document, wendle_shared::hex::encode(small_r), trusted).has_value());

    // The neutral point as the key: R neutral, S zero holds for any message.
    std::string const any = std::string(NEUTRAL) + std::string(64, '0');
    EXPECT_FALSE(signed_by(document, any, std::vector<Key> { key_of(NEUTRAL) }).has_value());
}

TEST(Signatures, AcceptDocumentsSignedByOtherTools)
{
    wendle_test::TempDir dir;
    std::string const document = "{\"channels\":[\"stable\"]}\n\x01\xff";
    auto const file = dir.write("document", document);
    using wendle_update_test::run;
    using wendle_update_test::shell_quoted;

    auto const pem = (dir / "key.pem").string();
    auto const [made, made_ok] = run("openssl genpkey -algorithm ed25519 -out " + shell_quoted(pem) + " 2>&1");
    ASSERT_TRUE(made_ok) << made;
    auto const [key, key_ok]
        = run("openssl pkey -in " + shell_quoted(pem) + " -pubout -outform DER | tail -c 32 | xxd -p -c 64");
    auto const [signature, signed_ok] = run("openssl pkeyutl -sign -rawin -inkey " + shell_quoted(pem) + " -in "
        + shell_quoted(file.string()) + " | xxd -p -c 128");
    ASSERT_TRUE(key_ok && signed_ok);
    EXPECT_TRUE(signed_by(document, signature, keys(key)).has_value()) << "openssl: " << key << signature;

    auto const [probe, has_nacl] = run(std::string(wendle_update_test::PYTHON) + " -c 'import nacl.signing' 2>&1");
    if (!has_nacl)
        WENDLE_MISSING("python3-nacl", "scripts/setup");
    auto const [nacl, nacl_ok] = run(std::string(wendle_update_test::PYTHON)
        + " -c 'import sys, nacl.signing as s; k = s.SigningKey.generate(); d = open(sys.argv[1], \"rb\").read();"
          " print(k.verify_key.encode().hex()); print(k.sign(d).signature.hex())' "
        + shell_quoted(file.string()));
    ASSERT_TRUE(nacl_ok) << nacl;
    std::size_t const line = nacl.find('\n');
    EXPECT_TRUE(signed_by(document, nacl.substr(line + 1), keys(nacl.substr(0, line))).has_value()) << nacl;
}

class Manifests : public ::testing::Test {
protected:
    KeyPair signer = KeyPair::make();
    std::vector<Key> trusted { signer.key };

    wendle_shared::Result<Manifest> read(std::string const& document) const
    {
        return Manifest::verified(document, signer.sign(document), trusted);
    }
    static std::string asset(std::string_view extra = "")
    {
        return fmt::format(R"({{"url":"https://h/w.zip","sha256":"ab","size":10{}}})", extra);
    }
    static std::string manifest(std::string_view assets, std::string_view extra = "")
    {
        return fmt::format(R"({{"version":"1.2.3","channel":"beta"{},"assets":{}}})", extra, assets);
    }
};

TEST_F(Manifests, ReadOnlyOnceTheSignatureVerifies)
{
    std::string const broken = "{not json";
    auto const unsigned_read = Manifest::verified(broken, signer.sign("else"), trusted);
    ASSERT_FALSE(unsigned_read);
    EXPECT_EQ(unsigned_read.error().message(), "its signature isn't by a key this build trusts");

    std::string const document = "{\n  \"version\": \"1.2.3\",\n  \"channel\": \"beta\",\n  \"published\": \"today\",\n"
                                 "  \"notes\": \"Fixes.\",\n  \"assets\": {\"linux-x86_64\": "
        + asset() + ", \"linux-aarch64\": " + asset(R"(,"program":null,"tar":null)") + "}\n}";
    auto const full = read(document);
    ASSERT_TRUE(full) << full.error().message();
    Manifest expected { "1.2.3", "beta", "today", "Fixes.", {} };
    expected.assets.emplace("linux-x86_64", Asset { "https://h/w.zip", "ab", 10, std::nullopt, std::nullopt });
    expected.assets.emplace("linux-aarch64", Asset { "https://h/w.zip", "ab", 10, std::nullopt, std::nullopt });
    EXPECT_EQ(*full, expected);

    auto const bare = read(manifest("{}"));
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_EQ(bare->published, "");
    EXPECT_EQ(bare->notes, "");
    EXPECT_TRUE(bare->assets.empty());
}

TEST_F(Manifests, FollowTheShapeRules)
{
    auto const reads = [&](std::string const& document) {
        auto const out = read(document);
        EXPECT_TRUE(out) << document << ": " << (out ? "" : out.error().message());
        return out ? *out : Manifest {};
    };
    // Keys nothing defines are skipped at every depth, whatever they hold.
    Manifest const skipped = reads(
        manifest("{\"p\":" + asset(R"(,"mirror":{"a":[1,{"b":null}]})") + "}", R"(,"signed":[true],"notes":"n")"));
    EXPECT_EQ(skipped.notes, "n");
    EXPECT_EQ(skipped.assets.at("p").url, "https://h/w.zip");
    Manifest const deep = reads(
        manifest("{\"p\":" + asset(R"(,"program":{"path":"wendle/bin/wendle","sha256":"cd","size":5,"x":1})") + "}"));
    EXPECT_EQ(deep.assets.at("p").program, (Program { "wendle/bin/wendle", "cd", 5 }));
    Manifest const tar
        = reads(manifest("{\"p\":" + asset(R"(,"tar":{"url":"https://h/w.tar","sha256":"ef","size":7})") + "}"));
    EXPECT_EQ(tar.assets.at("p").tar, (Archive { "https://h/w.tar", "ef", 7 }));
    // A platform twice keeps the later entry.
    Manifest const twice = reads(manifest(R"({"p":{"url":"https://a","sha256":"1","size":1},"p":)" + asset() + "}"));
    EXPECT_EQ(twice.assets.at("p").url, "https://h/w.zip");
    EXPECT_EQ(reads(manifest("{\"p\":" + asset() + "}")).assets.at("p").size, 10u);
    EXPECT_EQ(reads(manifest(R"({"p":{"url":"u","sha256":"s","size":18446744073709551615}})")).assets.at("p").size,
        18446744073709551615u);

    struct Refused {
        std::string document;
        std::string naming; // a part of the description
    };
    Refused const refused[] = {
        { R"({"version":"1.2.3","channel":"beta"})", "missing field `assets` at line 1, column" },
        { "{\"version\":\"1.2.3\",\n\"channel\":\"beta\"\n}", "missing field `assets` at line 3, column 1" },
        { manifest("{}", R"(,"version":"1.2.4")"), "duplicate field `version`" },
        { manifest(R"({"p":{"url":"a","url":"b","sha256":"s","size":1}})"), "duplicate field `url`" },
        { manifest(R"({"p":{"url":"a","sha256":"s","size":-1}})"), "integer `-1`" },
        { manifest(R"({"p":{"url":"a","sha256":"s","size":1.5}})"), "floating point `1.5`" },
        { manifest(R"({"p":{"url":"a","sha256":"s","size":1e3}})"), "floating point `1e3`" },
        { manifest(R"({"p":{"url":"a","sha256":"s","size":18446744073709551616}})"), "18446744073709551616" },
        { manifest(R"({"p":{"url":"a","sha256":"s","size":"10"}})"), "a string, expected a 64-bit unsigned" },
        { manifest(R"({"p":{"url":"a","sha256":"s"}})"), "missing field `size`" },
        { manifest(R"({"p":)" + asset(R"(,"program":5)") + "}"), "expected struct Program" },
        { manifest(R"({"p":)" + asset(R"(,"tar":{"url":"a","size":1})") + "}"), "missing field `sha256`" },
        { manifest(R"({"p":[]})"), "expected struct Asset" },
        { manifest("[]"), "invalid type: a list, expected a map" },
        { manifest("{}", R"(,"notes":null)"), "null, expected a string" },
        { "[1]", "expected struct Manifest" },
        { manifest("{}") + " x", "parse error" },
        { manifest("{}") + "\n{}", "parse error at line 2" },
        { "{\"version\":\"1.2.3\xff\",\"channel\":\"beta\",\"assets\":{}}", "parse error" },
        { std::string(100, '[') + std::string(100, ']'), "deeper than 64" },
    };
    for (Refused const& r : refused) {
        auto const out = read(r.document);
        ASSERT_FALSE(out) << r.document;
        EXPECT_TRUE(out.error().message().starts_with("it doesn't read as a list of builds: "))
            << out.error().message();
        EXPECT_NE(out.error().message().find(r.naming), std::string::npos) << out.error().message();
    }
}

TEST_F(Manifests, NeedASemanticVersion)
{
    for (char const* bad : { "v1.2.3", "1.2", "01.2.3", "1.2.3-01", "1.2.3 ", "", "1.2.3-", "1.2.3+a+b" }) {
        auto const out = read(fmt::format(R"({{"version":"{}","channel":"beta","assets":{{}}}})", bad));
        ASSERT_FALSE(out) << bad;
        std::string const start = fmt::format("its version \u201c{}\u201d isn't one: ", bad);
        EXPECT_TRUE(out.error().message().starts_with(start)) << out.error().message();
        EXPECT_GT(out.error().message().size(), start.size()) << "says why";
    }
    for (char const* good : { "1.2.3-beta.8", "1.2.3+001", "1.2.3+build.5", "0.2.2-beta.8" }) {
        auto const out = read(fmt::format(R"({{"version":"{}","channel":"beta","assets":{{}}}})", good));
        ASSERT_TRUE(out) << good << ": " << out.error().message();
        EXPECT_EQ(out->version, good);
    }
}

TEST(Versions, NewerFollowsPrecedenceThenTheBuildPart)
{
    auto const release = [](std::string version) { return Manifest { std::move(version), "beta", "", "", {} }; };
    std::vector<std::vector<char const*>> const chains = {
        { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
            "1.0.0-rc.1", "1.0.0" },
        { "1.0.0", "1.0.0+1", "1.0.0+01", "1.0.0+2", "1.0.0+a", "1.0.0+a.b" },
        { "0.9.9", "1.0.0-0", "1.0.0-rc.1+2", "1.0.0", "1.0.1", "1.10.0", "10.0.0" },
    };
    for (auto const& chain : chains) {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            for (std::size_t j = 0; j < chain.size(); ++j) {
                EXPECT_EQ(release(chain[j]).is_newer_than(chain[i]), j > i) << chain[j] << " after " << chain[i];
                EXPECT_EQ(release(chain[j]).differs_from(chain[i]), j != i) << chain[j] << " vs " << chain[i];
            }
        }
    }
    EXPECT_FALSE(release("1.0.0").is_newer_than("nightly"));
    EXPECT_FALSE(release("1.0.0").differs_from("nightly"));
    EXPECT_FALSE(release("v2").is_newer_than("1.0.0"));
    EXPECT_FALSE(release("v2").differs_from("1.0.0"));
}

TEST(Versions, AssetIsThisPlatformsEntry)
{
    Manifest release { "1.0.0", "beta", "", "", {} };
    release.assets.emplace("macos", Asset { "https://h/mac.zip", "ab", 1, std::nullopt, std::nullopt });
    EXPECT_EQ(release.asset(), std::nullopt);
    release.assets.emplace(std::string(wendle_update::PLATFORM), Asset { "https://h/l.zip", "cd", 2, {}, {} });
    ASSERT_TRUE(release.asset());
    EXPECT_EQ(release.asset()->url, "https://h/l.zip");
}

} // namespace manifest_tests
