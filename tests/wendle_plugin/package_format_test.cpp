// The package format's pieces: the listing, the texts signatures cover,
// fingerprints, the names a package may hold, keys and signatures.

#include "wendle_plugin/package/format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/temp_dir.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/hex.hpp"

namespace package_format_tests {

using namespace wendle_plugin::package;

// The three lines a listing opens with. Cases add entry lines to it, so a failure after it comes
// from the added line.
constexpr std::string_view HEAD = "wendle-package 1\nid a.b\nversion 1.0.0\n";
// Stands in entries as plain text. parse_listing doesn't compare it with any file, so it needn't
// belong to main.rn.
constexpr std::string_view DIGEST = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

/// What the system's sha256sum makes of these bytes in a file.
std::string sha256sum(std::string_view bytes)
{
    // The expected digests come from a separate program, so a mistake in the library's own hashing
    // can't cancel itself out in a comparison.
    wendle_test::TempDir folder;
    std::filesystem::path const file = folder.write("bytes", bytes);
    // The quotes keep a path with spaces in it one argument.
    std::string const command = "sha256sum '" + file.string() + "'";
    // unique_ptr calls pclose only on a pointer that isn't null, so a popen that failed isn't
    // closed.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // 64 hex digits and a terminating zero. Since the array starts as zeros, `out` is a valid
    // string even after a short read.
    char out[65] = {};
    // sha256sum prints the digest first and the file's name after it, so the first 64 characters
    // are all that is needed. A null pipe ends the condition before fread could use it.
    EXPECT_TRUE(pipe && std::fread(out, 1, 64, pipe.get()) == 64);
    return out;
}

TEST(PackageListing, ReadsTheGrammarAndNamesTheFirstLineThatBreaksIt)
{
    struct Case {
        std::string_view name;
        std::string text;
        /// Entries as "digest|size|path"; or the error.
        std::vector<std::string> entries;
        // Empty when the text has to be read without an error; the loop picks its branch by this.
        std::string error;
    };
    std::string const line = std::string(DIGEST) + " 12 main.rn\n";
    // An entry line is split at its first two spaces and the rest is the path: "d 1 my  notes/a
    // b.md" gives d, 1 and "my  notes/a b.md", double space included. A line of two spaces
    // therefore has an empty size, while a line of one space can't be split at all. A size may
    // have one plus sign and has to fit 64 bits, so 18446744073709551615 is read and the next
    // number is refused.
    Case const cases[] = {
        { "only the head", std::string(HEAD), {}, "" },
        { "LF", std::string(HEAD) + line, { std::string(DIGEST) + "|12|main.rn" }, "" },
        { "CR LF reads like LF",
            "wendle-package 1\r\nid a.b\r\nversion 1.0.0\r\n" + std::string(DIGEST) + " 12 main.rn\r\n",
            { std::string(DIGEST) + "|12|main.rn" }, "" },
        { "a last line without LF counts", std::string(HEAD) + "x 3 a.rn", { "x|3|a.rn" }, "" },
        { "blank lines are skipped", std::string(HEAD) + "\n" + line + "\n\n", { std::string(DIGEST) + "|12|main.rn" },
            "" },
        { "paths keep their spaces", std::string(HEAD) + "d 1 my  notes/a b.md\n", { "d|1|my  notes/a b.md" }, "" },
        { "digests are kept as written", std::string(HEAD) + "NOT-HEX 1 a\n", { "NOT-HEX|1|a" }, "" },
        { "+12 is 12", std::string(HEAD) + "d +12 a\n", { "d|12|a" }, "" },
        { "the largest size", std::string(HEAD) + "d 18446744073709551615 a\n", { "d|18446744073709551615|a" }, "" },
        { "empty", "", {}, "its list isn't one wendle knows (another version of the packer?)" },
        { "a space after the tag", "wendle-package 1 \nid a.b\nversion 1\n", {},
            "its list isn't one wendle knows (another version of the packer?)" },
        { "another version", "wendle-package 2\nid a.b\nversion 1\n", {},
            "its list isn't one wendle knows (another version of the packer?)" },
        { "no second line", "wendle-package 1\n", {}, "its list doesn't say which plugin it's for" },
        { "no id", "wendle-package 1\nname a.b\nversion 1\n", {}, "its list doesn't say which plugin it's for" },
        { "no third line", "wendle-package 1\nid a.b\n", {}, "its list doesn't say which version it is" },
        { "two spaces: an empty size", std::string(HEAD) + "  \n", {},
            "its list has a size that isn't one: \u201c\u201d" },
        { "one space", std::string(HEAD) + " \n", {}, "its list has a line wendle can't read: \u201c \u201d" },
        { "no path", std::string(HEAD) + "d 12\n", {}, "its list has a line wendle can't read: \u201cd 12\u201d" },
        { "-12", std::string(HEAD) + "d -12 a\n", {}, "its list has a size that isn't one: \u201c-12\u201d" },
        { "+ alone", std::string(HEAD) + "d + a\n", {}, "its list has a size that isn't one: \u201c+\u201d" },
        { "++1", std::string(HEAD) + "d ++1 a\n", {}, "its list has a size that isn't one: \u201c++1\u201d" },
        { "one past 64 bits", std::string(HEAD) + "d 18446744073709551616 a\n", {},
            "its list has a size that isn't one: \u201c18446744073709551616\u201d" },
        { "the first failing line is named", std::string(HEAD) + "d x a\nd y b\n", {},
            "its list has a size that isn't one: \u201cx\u201d" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const read = parse_listing(c.text);
        if (!c.error.empty()) {
            // error() may be asked only of a result that holds one, so a text read by mistake has
            // to end the test here.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        // The good cases share one id and version, so these aren't in the table. In the CR LF case
        // this also shows that the CR isn't kept as part of the value.
        EXPECT_EQ(read->id, "a.b");
        EXPECT_EQ(read->version, "1.0.0");
        std::vector<std::string> entries;
        // Each entry becomes one string, so a failed comparison prints all three parts of it.
        for (ListingEntry const& entry : read->entries)
            entries.push_back(entry.sha256 + "|" + std::to_string(entry.size) + "|" + entry.path);
        EXPECT_EQ(entries, c.entries);
    }
    // The words `id` and `version` with nothing after their space are read as empty values.
    // Whether an id or version is a proper one isn't judged by parse_listing.
    auto const empty_id = parse_listing("wendle-package 1\nid \nversion \n");
    ASSERT_TRUE(empty_id);
    EXPECT_EQ(empty_id->id, "");
    EXPECT_EQ(empty_id->version, "");
}

TEST(PackageFormat, SignedTextsAreExactlyTheirTemplatesOverTheSystemsDigest)
{
    std::string const listing = std::string(HEAD) + std::string(DIGEST) + " 4 main.rn\n";
    // The signature covers the listing's digest, and the listing holds each file's digest, so one
    // short text stands for the whole package. The role is in the text too, so an author's
    // signature can't serve as a registry's.
    EXPECT_EQ(
        signed_text("author", bytes_of(listing)), "wendle package 2\nrole author\nlist " + sha256sum(listing) + "\n");
    // An empty listing isn't a special case: the digest of no bytes goes into the text.
    EXPECT_EQ(signed_text("registry", {}), "wendle package 2\nrole registry\nlist " + sha256sum("") + "\n");

    // The kind isn't set here, and the expected "add" shows what it is by default. `by` gets no
    // line of its own in the text.
    wendle_plugin::signers::Change change;
    change.seq = 1;
    change.key = "k";
    change.by = "k";
    std::string const first = change.text("a.b");
    // With no change before this one `prev` is empty, but its line and the space after the word
    // stay. Dropping that space would change the hash.
    EXPECT_EQ(first, "wendle signers 1\nplugin a.b\nseq 1\nadd k\nprev \n");
    EXPECT_EQ(change.hash("a.b"), sha256sum(first));
    change.seq = 12;
    change.change = wendle_plugin::signers::Kind::Remove;
    change.prev = "ff";
    EXPECT_EQ(change.text("c.d"), "wendle signers 1\nplugin c.d\nseq 12\nremove k\nprev ff\n");
    // The same change hashes differently under another id, so a log made for one plugin doesn't
    // link up under another.
    EXPECT_NE(change.hash("c.d"), change.hash("a.b")) << "the plugin's id is in what is hashed";
}

TEST(PackageFormat, FingerprintsAreTheFirstEightBytesOfTheKeysDigestInFours)
{
    std::string const key = "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A";
    // The digest is taken over the 32 decoded bytes, not the 64 letters. The length is given
    // because a key may contain zero bytes, and the decoded bytes live until the end of this
    // statement, by when the string has copied them.
    std::string const digest
        = sha256sum(std::string(reinterpret_cast<char const*>(wendle_shared::hex::decode(key)->data()), 32));
    // Sixteen hex digits are eight bytes, shown as four groups with one space between them.
    std::string const expected
        = digest.substr(0, 4) + " " + digest.substr(4, 4) + " " + digest.substr(8, 4) + " " + digest.substr(12, 4);
    EXPECT_EQ(fingerprint(key), expected);
    EXPECT_EQ(fingerprint(wendle_shared::ascii::lower(key)), expected) << "either case, the same bytes";
    // Text that isn't hex can't be decoded, so its own characters are hashed; a mistyped key still
    // gets a fingerprint to show.
    std::string const typo = sha256sum("not a key");
    EXPECT_EQ(fingerprint("not a key"),
        typo.substr(0, 4) + " " + typo.substr(4, 4) + " " + typo.substr(8, 4) + " " + typo.substr(12, 4));
}

TEST(PackageFormat, RefusesPathsOutOfTheFolderAndWhatRuns)
{
    std::string const runs = " is native code or something that runs; plugins never run those";
    std::string const outside = " isn't a path inside the plugin's folder";
    struct Case {
        std::string_view path;
        std::string refusal;
    };
    // What runs is told by the ending of the last part of the path, in either case: "shell.d/x"
    // passes, "tools/run.SH" and the bare ".sh" don't. The path's form is judged first, so
    // "./x.sh" is refused as outside and not for its ending. A drive letter or a backslash is
    // refused on each platform alike.
    Case const cases[] = {
        { "main.rn", "" },
        { "icons/logo.svg", "" },
        { "README", "" },
        { "notes.", "" },
        { "shell.d/x", "" },
        { "tools/run.SH", runs },
        { "lib.dylib", runs },
        { ".sh", runs },
        { "a/b.Wasm", runs },
        { "setup.ps1", runs },
        { "../x.rn", outside },
        { "a//b.rn", outside },
        { "/abs.rn", outside },
        { "C:x.rn", outside },
        { "a\\b", outside },
        { "./x.sh", outside },
        { "", outside },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<std::string> const refusal = refused(c.path);
        if (c.refusal.empty())
            EXPECT_EQ(refusal, std::nullopt);
        else
            EXPECT_EQ(refusal, "\u201c" + std::string(c.path) + "\u201d" + c.refusal);
    }
}

// All four fields are hex text, two digits to a byte, so an empty `message` is a message of no
// bytes.
struct Vector {
    std::string_view seed;
    std::string_view public_key;
    std::string_view message;
    std::string_view signature;
};

// RFC 8032, section 7.1, tests 1 to 3.
constexpr Vector RFC8032[] = {
    { "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
        "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
        "24"
        "655141438e7a100b" },
    { "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
        "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
        "eeb00d291612bb0c00" },
    { "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
        "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
        "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
        "8dc027beceea1ec40a" },
};

TEST(PackageKeys, DeriveAndSignAsTheStandardsVectorsSay)
{
    for (Vector const& v : RFC8032) {
        SCOPED_TRACE(v.seed);
        auto const key = Key::from_hex(v.seed);
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(key->public_hex(), v.public_key);
        EXPECT_EQ(wendle_shared::hex::encode(key->seed()), v.seed);
        // The first vector's message is empty, so decoding "" has to give an empty value and not a
        // failure.
        Bytes const message = *wendle_shared::hex::decode(v.message);
        EXPECT_EQ(wendle_shared::hex::encode(key->sign(message)), v.signature);
        EXPECT_TRUE(verify_with(v.public_key, message, v.signature));
        EXPECT_TRUE(check_key(v.public_key));
        // Adding a byte changes the empty message too, which altering an existing byte couldn't
        // do.
        Bytes changed = message;
        changed.push_back(0);
        EXPECT_FALSE(verify_with(v.public_key, changed, v.signature));
    }
}

TEST(PackageKeys, ReadKeysFromTextAndRefuseWhatIsNone)
{
    std::string const seed(RFC8032[0].seed);
    std::string upper = seed;
    // toupper is undefined for a negative char, so each goes through unsigned char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Key::from_hex takes either case and drops white space around the digits, so the text of a
    // key file reads with its line end.
    for (std::string const& text : { seed, upper, seed + "\n", " \t" + upper + "\r\n" }) {
        auto const key = Key::from_hex(text);
        ASSERT_TRUE(key) << text;
        EXPECT_EQ(key->public_hex(), RFC8032[0].public_key);
    }
    // Two letters are also too short for a key, so this shows that the digits are judged before
    // the length.
    EXPECT_EQ(Key::from_hex("zz").error(), "that isn't hex");
    EXPECT_EQ(Key::from_hex(seed.substr(0, 62)).error(), "a key is 64 hex digits");
    EXPECT_EQ(Key::from_hex(seed + "00").error(), "a key is 64 hex digits");

    auto const made = Key::generate();
    ASSERT_TRUE(made);
    EXPECT_TRUE(check_key(made->public_hex()));
    // Two generated keys have to differ; a generator that returned a fixed key would pass the
    // check above but not this one.
    EXPECT_NE(made->public_hex(), Key::generate()->public_hex());

    std::string const key(RFC8032[0].public_key);
    // Unlike Key::from_hex, check_key trims nothing, so a line end after 64 good digits is
    // refused.
    EXPECT_EQ(check_key(key + "\n").error(), "a key is 64 hex digits") << "a key is checked unchanged";
    EXPECT_EQ(check_key(key.substr(2)).error(), "a key is 64 hex digits");
    // This and the next text are 64 hex digits, so only a look at the point they encode can refuse
    // them.
    EXPECT_EQ(
        check_key("0200000000000000000000000000000000000000000000000000000000000000").error(), "that isn't a key");
    EXPECT_EQ(check_key("0100000000000000000000000000000000000000000000000000000000000000").error(), "that isn't a key")
        << "the neutral point signs nothing";
}

TEST(PackageKeys, VerificationIsStrict)
{
    Vector const& v = RFC8032[1];
    Bytes const message = *wendle_shared::hex::decode(v.message);
    std::string const signature(v.signature);
    // S + the group order: the same signature to a lax verifier.
    Bytes raised = *wendle_shared::hex::decode(signature);
    // Lowest byte first, the order in which a signature stores S in its last 32 bytes.
    constexpr std::uint8_t ORDER[32] = { 0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde,
        0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10 };
    unsigned carry = 0;
    // Adds byte by byte from the lowest and hands the overflow on: 0xff + 0xed is 0x1ec, which
    // leaves 0xec and carries 1.
    for (std::size_t i = 0; i < 32; ++i) {
        unsigned const sum = raised[32 + i] + ORDER[i] + carry;
        raised[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    // S is below the group order, which is below 2^253, so the sum fits in 32 bytes. A carry left
    // over would mean the raised signature was built wrongly.
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(verify_with(v.public_key, message, wendle_shared::hex::encode(raised)));
    // The neutral point as key and R with S = 0 satisfies the equation for
    // every message; only a check of the points' order refuses it.
    std::string const neutral = "01" + std::string(62, '0');
    EXPECT_FALSE(verify_with(neutral, message, neutral + std::string(64, '0')));
    // Here S stays the true one and just R, the first 32 bytes, is replaced by the neutral point.
    EXPECT_FALSE(verify_with(v.public_key, message, neutral + signature.substr(64)));
    // From here on the lengths and the hex are at fault: a signature of 63 bytes, one of 65, a key
    // of 31, a key with a space after it and a key that isn't hex. Each has to give false and not
    // an exception.
    EXPECT_FALSE(verify_with(v.public_key, message, signature.substr(0, 126)));
    EXPECT_FALSE(verify_with(v.public_key, message, signature + "00"));
    EXPECT_FALSE(verify_with(std::string(v.public_key).substr(2), message, signature));
    EXPECT_FALSE(verify_with(std::string(v.public_key) + " ", message, signature));
    EXPECT_FALSE(verify_with("zz", message, signature));
    // The unchanged signature still passes, so the refusals above come from the changes made and
    // not from the vector.
    EXPECT_TRUE(verify_with(v.public_key, message, signature));
}

} // namespace package_format_tests
