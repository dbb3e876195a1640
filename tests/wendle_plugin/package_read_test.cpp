// Reading a package from its bytes, judging an update, verifying an
// installed folder. Archives are made here with libzip entry by entry, so
// that a test can make what no packer would: links, folders with content,
// files left out of the listing.

#include "wendle_plugin/package.hpp"

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <iterator>
#include <map>

#include "support/temp_dir.hpp"

namespace package_read_tests {

using namespace wendle_plugin::package;
using wendle_plugin::signers::Kind;
using wendle_plugin::signers::Log;
using wendle_plugin::signers::Mark;
using wendle_plugin::signers::Trust;
namespace fs = std::filesystem;

// Picks the Unix mode zip_of writes into an entry. The reader tells a link by that mode and not by
// the entry's name.
enum class Shape { File, Link, Folder };

// For a link `bytes` is the path it points to, which is how a zip archive stores one.
struct Entry {
    std::string name;
    std::string bytes;
    Shape shape = Shape::File;
};

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// result, not an error.
Bytes file_bytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes the entries in the order given and checks none of their names or contents, so a test
// decides what the reader meets, and in which order.
Bytes zip_of(std::vector<Entry> const& entries)
{
    // The archive needs a real file for libzip to write. The return value is read from it before
    // this folder's destructor runs.
    wendle_test::TempDir folder;
    fs::path const file = folder / "p.zip";
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(archive, nullptr);
    for (Entry const& entry : entries) {
        // The last argument, 0, leaves the buffer in the caller's hands: libzip doesn't copy or
        // free it. `entries` therefore has to stay alive and unchanged until zip_close has read
        // it.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        zip_int64_t const index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        EXPECT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        auto const at = static_cast<zip_uint64_t>(index);
        // The mode sits in the upper 16 bits of the external attributes, hence the shift. Octal
        // 0120000 marks a symbolic link and 040000 a directory; the digits after them are the
        // permissions.
        if (entry.shape == Shape::Link)
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        else if (entry.shape == Shape::Folder)
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 040755u << 16);
    }
    // libzip does its writing here, so an entry it can't write shows up now and not when it was
    // added.
    EXPECT_EQ(zip_close(archive), 0);
    return file_bytes(file);
}

// The id and version are the ones listing_of uses by default; changing them here alone would make
// the packages disagree with their lists.
constexpr std::string_view MANIFEST = "id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
                                      "license = \"MIT\"\nmain = \"main.rn\"\n";

using Files = std::map<std::string, std::string>;

// Returned as a map, so files come out sorted by path however a test added them: main.rn, then
// plugin.toml.
Files plugin_files()
{
    return { { "plugin.toml", std::string(MANIFEST) }, { "main.rn", "pub fn load() {}\n" } };
}

// Builds the text by hand from the format's rules and not with the packer, so the reader is held
// to the format itself. Giving another id or version makes a list that disagrees with the
// manifest.
std::string listing_of(Files const& files, std::string_view id = "a.b", std::string_view version = "1.0.0")
{
    std::string listing = "wendle-package 1\nid " + std::string(id) + "\nversion " + std::string(version) + "\n";
    for (auto const& [path, bytes] : files)
        listing += sha256_hex(bytes) + " " + std::to_string(bytes.size()) + " " + path + "\n";
    return listing;
}

Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Each key signs the text for its own role over the same listing. The roles are a vector and not a
// map, so that a test can give "author" twice. With no roles the result is a format line and no
// signatures.
std::string signature_of(std::string_view listing, std::vector<std::pair<std::string, Key const*>> const& roles)
{
    std::string text = "format = \"wendle-signature 2\"\n";
    for (auto const& [role, key] : roles) {
        text += "\n[[signature]]\nrole = \"" + role + "\"\nkey = \"" + key->public_hex() + "\"\nsig = \""
            + key->sign_hex(signed_text(role, bytes_of(listing))) + "\"\n";
    }
    return text;
}

/// A package of the files as the packer lays it out, signed by `key` when given.
Bytes package_of(Files const& files, Key const* key = nullptr, std::string listing = {})
{
    // Without a listing the package describes itself correctly. A test that passes one gets a
    // package whose files may differ from it, while the signature below still fits the listing.
    if (listing.empty())
        listing = listing_of(files);
    // The list goes in first and the signature after it. Neither is in `files`, so neither is
    // listed.
    std::vector<Entry> entries { { "PACKAGE", listing } };
    if (key)
        entries.push_back({ "SIGNATURE", signature_of(listing, { { "author", key } }) });
    for (auto const& [path, bytes] : files)
        entries.push_back({ path, bytes });
    return zip_of(entries);
}

// An accepted package gives an empty list, so a comparison with `Problems {}` says that reading
// succeeded.
Problems problems_of(Bytes const& bytes, std::span<std::string const> registry = {})
{
    auto read = read_trusting(bytes, registry);
    if (read)
        return {};
    return read.error();
}

std::string q(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// One digit repeated 64 times is a valid seed, so the value can be taken unchecked, and each run
// gets the same keys.
Key key_of(char digit)
{
    return *Key::from_hex(std::string(64, digit));
}

TEST(PackageRead, AcceptsAPackageThatPassesEveryCheck)
{
    Key const author = key_of('7');
    Files const files = plugin_files();
    std::string const listing = listing_of(files);
    Bytes const bytes = package_of(files, &author);
    auto const read = read_trusting(bytes, {});
    ASSERT_TRUE(read) << read.error().front();
    EXPECT_EQ(read->manifest.id.text(), "a.b");
    // Two files and not four: PACKAGE and SIGNATURE are handed over as `listing` and `signature`.
    ASSERT_EQ(read->files.size(), 2u);
    EXPECT_EQ(read->files[0].first, "main.rn") << "by path";
    EXPECT_EQ(read->files[1].first, "plugin.toml");
    EXPECT_EQ(read->files[1].second, bytes_of(MANIFEST));
    EXPECT_EQ(read->listing, bytes_of(listing));
    EXPECT_EQ(read->signer, author.public_hex());
    EXPECT_EQ(read->signature, bytes_of(signature_of(listing, { { "author", &author } })));
    // No registry keys were given, so no registry's signature could count.
    EXPECT_FALSE(read->registry);
    // Without a signers.toml there is no log at all, which is not the same as an empty one.
    EXPECT_EQ(read->log, std::nullopt);

    auto const unsigned_read = read_trusting(package_of(files), {});
    ASSERT_TRUE(unsigned_read);
    EXPECT_EQ(unsigned_read->signer, std::nullopt);
    EXPECT_EQ(unsigned_read->signature, std::nullopt);
}

TEST(PackageRead, EndsAtOnceOnAnArchiveBeyondItsLimitsOrWithoutAList)
{
    // What follows the colon tells why the archive couldn't be opened, so only the beginning is
    // compared.
    EXPECT_EQ(problems_of(bytes_of("not a zip at all, just some text"))
                  .at(0)
                  .rfind("it isn't a package wendle can read: ", 0),
        0u);
    // No bytes at all are taken as an archive without entries, so the problem named is the list it
    // lacks.
    EXPECT_EQ(problems_of(bytes_of("")), Problems { "it has no list of its files (PACKAGE)" });
    EXPECT_EQ(problems_of(zip_of({ { "plugin.toml", std::string(MANIFEST) } })),
        Problems { "it has no list of its files (PACKAGE)" });
    // The byte 0xff occurs nowhere in UTF-8, so the list is refused before its lines are looked
    // at.
    EXPECT_EQ(problems_of(zip_of({ { "PACKAGE", "wendle-package 1\nid a.b\nversion 1.0.0\n\xff\n" } })),
        Problems { "its list of files isn't text" });
    // main.rn isn't in this list either, but a list that can't be read ends the reading, and that
    // second problem isn't reported.
    EXPECT_EQ(problems_of(zip_of({ { "PACKAGE", "wendle-package 1\nid a.b\n" }, { "main.rn", "x" } })),
        Problems { "its list doesn't say which version it is" });

    // Entries: the plugin's files plus PACKAGE and SIGNATURE.
    Files many = plugin_files();
    // The loop stops at 2001 files, the plugin's own two among them. The package is unsigned, so
    // PACKAGE is the one entry added: 2002.
    for (int i = 0; many.size() < MAX_ENTRIES - 1; ++i)
        many.emplace("f/" + std::to_string(i), "");
    EXPECT_EQ(problems_of(package_of(many)), Problems {}) << "2002 entries pass";
    many.emplace("f/one-more", "");
    // The number in the message is that of the entries, PACKAGE included: 2002 files and the list.
    EXPECT_EQ(problems_of(package_of(many)), Problems { "it has 2003 files; a package holds at most 2000" });
}

TEST(PackageRead, CountsEveryByteUnpackedAgainstTwentyMebibytes)
{
    // PACKAGE counts too: size the filler so the whole read is exactly the limit.
    Files files = plugin_files();
    std::size_t fill = 0;
    // The filler's size is written in the list, so its number of digits changes how much room is
    // left. The first round counts it as "0", one digit; the second as eight digits, which leaves
    // seven bytes less; the third finds the same length again and changes nothing.
    for (int round = 0; round < 3; ++round) {
        files["big"] = std::string(fill, 'x');
        std::uint64_t used = listing_of(files).size();
        // The filler is left out of the sum because its size is what is being worked out.
        for (auto const& [path, bytes] : files)
            used += path == "big" ? 0 : bytes.size();
        fill = static_cast<std::size_t>(MAX_BYTES - used);
    }
    // The package is unsigned, so the list, the two plugin files and this filler are all that is
    // unpacked.
    files["big"] = std::string(fill, 'x');
    EXPECT_EQ(problems_of(package_of(files)), Problems {});

    std::string const exact_listing = listing_of(files);
    files["big"] += 'x';
    // The same listing length: one more byte read than the limit.
    std::string listing = listing_of(files);
    // The size still has eight digits, so the list didn't grow and the total is exactly one byte
    // over.
    ASSERT_EQ(listing.size(), exact_listing.size());
    EXPECT_EQ(problems_of(package_of(files)), Problems { "it unpacks to more than 20 MiB" });
}

TEST(PackageRead, GathersWhatTheArchiveHoldsThatNoPackageMay)
{
    Files const files = plugin_files();
    std::string const listing = listing_of(files);
    // Puts the plugin's good files beside the extra entries under a list that can't be read. If
    // the reader went on to the list, its complaint would join the expected ones.
    auto with = [&](std::vector<Entry> extra) {
        std::vector<Entry> entries { { "PACKAGE", "this list is never read" } };
        for (auto const& [path, bytes] : files)
            entries.push_back({ path, bytes });
        entries.insert(entries.end(), extra.begin(), extra.end());
        return zip_of(entries);
    };
    // The problems come in the archive's order, not sorted by path. "icons/" is added as a plain
    // file here, so it is the slash at the end of its name that makes it a folder.
    EXPECT_EQ(problems_of(with({ { "tools/run.sh", "echo" }, { "lib", "/etc", Shape::Link }, { "../x.rn", "" },
                  { "icons/", "abcde" } })),
        (Problems { q("tools/run.sh") + " is native code or something that runs; plugins never run those",
            q("lib") + " is a link; a package holds only files",
            q("../x.rn") + " isn't a path inside the plugin's folder",
            q("icons/") + " is a folder with something in it" }))
        << "all together, and nothing about the list";

    // The folder entry isn't in the list, and still it isn't reported as unlisted.
    std::vector<Entry> entries { { "PACKAGE", listing }, { "icons/", "", Shape::Folder } };
    for (auto const& [path, bytes] : files)
        entries.push_back({ path, bytes });
    EXPECT_EQ(problems_of(zip_of(entries)), Problems {}) << "an empty folder entry is passed over";
}

TEST(PackageRead, GathersEveryDifferenceFromTheListAndTheManifest)
{
    Files files = plugin_files();
    files["y.md"] = "as packed";
    files["z.md"] = "listed";
    // The list is made between the edits: what was set before this line is what it promises, and
    // what changes below is a difference the reader has to find.
    std::string const listing = listing_of(files);
    files.erase("z.md");
    // Nine bytes, like "as packed", so the size still agrees and the digest has to tell them
    // apart.
    files["y.md"] = "changed!!";
    files["x.md"] = "unlisted";
    files["a.md"] = "as packed";
    // One problem for each path, sorted: two files that came in later, one changed, one gone.
    EXPECT_EQ(problems_of(package_of(files, nullptr, listing)),
        (Problems { q("a.md") + " is in it but not in its list", q("x.md") + " is in it but not in its list",
            q("y.md") + " isn't what its list says: it was changed after it was packed",
            q("z.md") + " is in its list but not in it" }));

    Files same_size = plugin_files();
    std::string const honest = listing_of(same_size);
    // Turns "pub" into "qub", one byte of the same length.
    same_size["main.rn"][0] = 'q';
    EXPECT_EQ(problems_of(package_of(same_size, nullptr, honest)),
        Problems { q("main.rn") + " isn't what its list says: it was changed after it was packed" })
        << "the digest is checked, not only the size";

    Files no_manifest = plugin_files();
    no_manifest.erase("plugin.toml");
    // An empty file differs in size as well as in digest, and is still reported once.
    no_manifest["main.rn"] = "";
    // Differences from the list come first, and a lack of the manifest doesn't keep them from
    // being reported.
    EXPECT_EQ(problems_of(package_of(no_manifest, nullptr, listing_of(plugin_files()))),
        (Problems { q("main.rn") + " isn't what its list says: it was changed after it was packed",
            q("plugin.toml") + " is in its list but not in it", "it has no plugin.toml" }));

    Files bad_manifest = plugin_files();
    bad_manifest["plugin.toml"] = "id = \"a.b\"\n";
    // The list is made from the same files, so it agrees and the manifest alone is at fault. The
    // first problem is a heading and at least one more has to follow it.
    Problems const bad = problems_of(package_of(bad_manifest));
    ASSERT_GE(bad.size(), 2u);
    EXPECT_EQ(bad[0], "its plugin.toml has problems:");

    // The files match the list here; just the version in its head differs, and in the next check
    // just the id. Either is enough.
    EXPECT_EQ(problems_of(package_of(plugin_files(), nullptr, listing_of(plugin_files(), "a.b", "1.0.1"))),
        Problems { "its list is for a.b 1.0.1, but its plugin.toml is a.b 1.0.0" });
    EXPECT_EQ(problems_of(package_of(plugin_files(), nullptr, listing_of(plugin_files(), "a.c", "1.0.0"))),
        Problems { "its list is for a.c 1.0.0, but its plugin.toml is a.b 1.0.0" });

    Files no_main = plugin_files();
    // Taken out before the list is made, so the list agrees, and it is the manifest's `main` that
    // points to nothing.
    no_main.erase("main.rn");
    EXPECT_EQ(problems_of(package_of(no_main)), Problems { q("main.rn") + " isn't in it" });
}

TEST(PackageRead, RefusesAnEntryNameGivenTwice)
{
    Files const files = plugin_files();
    std::string const listing = listing_of(files);
    std::vector<Entry> entries { { "PACKAGE", listing } };
    for (auto const& [path, bytes] : files)
        entries.push_back({ path, bytes });
    // libzip won't add a name twice; rename a same-length entry afterwards.
    entries.push_back({ "main.rx", "pub fn load() { evil() }\n" });
    Bytes bytes = zip_of(entries);
    std::string_view const from = "main.rx";
    // A zip archive holds each name twice, before the entry's data and in the directory at its
    // end, so the search goes on after a match. The checksums cover the contents and not the
    // names, so the archive still opens.
    for (std::size_t at = 0; at + from.size() <= bytes.size(); ++at) {
        if (std::equal(from.begin(), from.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
            bytes[at + 6] = 'n';
    }
    // The second main.rn doesn't fit the list either, but the repeated name is the one problem
    // given: the contents aren't compared any more.
    EXPECT_EQ(problems_of(bytes), Problems { q("main.rn") + " is in it twice" });
}

TEST(PackageRead, ChecksSignaturesAgainstTheListing)
{
    Key const author = key_of('7');
    Key const other = key_of('8');
    Files const files = plugin_files();
    std::string const listing = listing_of(files);
    // Files and list stay the same from case to case, so a problem can come only from the
    // signature text.
    auto signed_with = [&](std::string signature) {
        std::vector<Entry> entries { { "PACKAGE", listing }, { "SIGNATURE", std::move(signature) } };
        for (auto const& [path, bytes] : files)
            entries.push_back({ path, bytes });
        return zip_of(entries);
    };
    std::string const mismatch = "its signature doesn't match what's in it: it was changed after it was signed";
    std::string const other_listing = listing_of(files, "a.b", "9.9.9");
    struct Case {
        std::string_view name;
        std::string signature;
        Problems problems;
    };
    // The format is settled before the tables are looked at, so with no format the useless key and
    // sig go unmentioned. The older form is a line with "ed25519" and the key, then a signature
    // over the listing itself, without a role; its lines may end in CR LF. Two authors are refused
    // although each signature is good on its own.
    Case const cases[] = {
        { "two authors", signature_of(listing, { { "author", &author }, { "author", &other } }),
            { "it has two authors' signatures" } },
        { "signed another list", signature_of(other_listing, { { "author", &author } }), { mismatch } },
        { "not text", "\xff\xfe", { "its signature isn't text" } },
        { "not TOML", "format = ", { "its signature isn't a kind wendle knows" } },
        { "no format", "[[signature]]\nrole = \"author\"\nkey = \"k\"\nsig = \"s\"\n",
            { "its signature isn't a kind wendle knows" } },
        { "another format", "format = \"wendle-signature 3\"\n",
            { "its signature isn't a kind wendle knows (another version of the packer?)" } },
        { "older form without its signature", "ed25519 " + author.public_hex() + "\n", { "its signature is missing" } },
        { "older form over another list",
            "ed25519 " + author.public_hex() + "\n" + author.sign_hex(other_listing) + "\n", { mismatch } },
        { "a registry signature is passed over without registry keys",
            signature_of(listing, { { "author", &author } })
                + "\n[[signature]]\nrole = \"registry\"\nkey = \"k\"\n"
                  "sig = \"wrong\"\n",
            {} },
        { "no tables: unsigned", "format = \"wendle-signature 2\"\n", {} },
        { "older form", "ed25519 " + author.public_hex() + "\r\n" + author.sign_hex(listing) + "\r\n", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problems_of(signed_with(c.signature)), c.problems);
    }
    // A signature file without tables is kept as bytes but names no signer, so `signature` being
    // there doesn't mean that the package is signed.
    auto const unsigned_read = read_trusting(signed_with("format = \"wendle-signature 2\"\n"), {});
    ASSERT_TRUE(unsigned_read);
    EXPECT_EQ(unsigned_read->signer, std::nullopt);
    EXPECT_TRUE(unsigned_read->signature);

    Key const registry = key_of('9');
    std::vector<std::string> const registries { registry.public_hex() };
    std::string const countersigned = signature_of(listing, { { "author", &author }, { "registry", &registry } });
    auto const read = read_trusting(signed_with(countersigned), registries);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->registry);
    // The same package without registry keys is still read, but its countersignature isn't
    // counted.
    EXPECT_FALSE(read_trusting(signed_with(countersigned), {})->registry);
    // A true signature by the registry's own key, but over the author's text. It fails just
    // because the role in the text differs.
    std::string forged = signature_of(listing, { { "author", &author } })
        + "\n[[signature]]\nrole = \"registry\"\nkey = \"" + registry.public_hex() + "\"\nsig = \""
        + registry.sign_hex(signed_text("author", bytes_of(listing))) + "\"\n";
    EXPECT_EQ(problems_of(signed_with(forged), registries),
        Problems { "its registry's signature doesn't match what's in it" })
        << "the role is part of what is signed";
}

TEST(PackageRead, HoldsTheAuthorToTheSignerLog)
{
    Key const a = key_of('1');
    Key const b = key_of('2');
    Log log;
    // The log names `a` alone, so `b` can make a good signature and still not be one of the
    // plugin's signers.
    log.push("a.b", Kind::Add, a.public_hex(), a);
    Files files = plugin_files();
    files["signers.toml"] = log.to_text();

    auto const by_a = read_trusting(package_of(files, &a), {});
    ASSERT_TRUE(by_a) << by_a.error().front();
    EXPECT_EQ(by_a->log, log);
    // A log doesn't oblige a package to be signed: it is read without a signature, and the log is
    // handed on.
    auto const unsigned_read = read_trusting(package_of(files), {});
    ASSERT_TRUE(unsigned_read);
    EXPECT_EQ(unsigned_read->log, log);
    EXPECT_EQ(problems_of(package_of(files, &b)), Problems { "it's signed by a key its signers.toml doesn't name" });

    Log broken = log;
    // Changes are numbered from 1, so a first change with 2 breaks the log. The package is signed
    // by `b`, which the log doesn't name, yet only the log's own problem is reported.
    broken.change[0].seq = 2;
    files["signers.toml"] = broken.to_text();
    EXPECT_EQ(problems_of(package_of(files, &b)), Problems { "signers.toml, change 1: it's numbered 2" });
    // A negative number fails while the file is read, so the message has no change to point to.
    files["signers.toml"] = "[[change]]\nseq = -1\n";
    EXPECT_EQ(problems_of(package_of(files, &a)).at(0).rfind("signers.toml: ", 0), 0u);
}

// Makes a Package in memory without reading one. Fields not set here keep their defaults, so
// `listing` and `files` are empty, and without a key `signer` is too.
Package package_signed(Key const* key, std::optional<Log> log = std::nullopt)
{
    Package package { .manifest = *wendle_plugin::manifest::Manifest::parse(MANIFEST) };
    if (key)
        package.signer = key->public_hex();
    package.log = std::move(log);
    return package;
}

TEST(PackageTrust, DecidesWhatAnUpdateIsHeldToAndWhatToPin)
{
    Key const k = key_of('1');
    Key const l = key_of('2');
    std::string const kk = k.public_hex(), lk = l.public_hex();
    Log log;
    log.push("a.b", Kind::Add, kk, k);
    // The second change adds L's key and is signed by K, so anyone who trusts K can follow the log
    // to L.
    log.push("a.b", Kind::Add, lk, k);
    // A mark is how many changes were seen and the hash of the last of them. A later log carries
    // on from it if the change with that number still has that hash.
    Mark const mark { 2, log.change[1].hash("a.b") };
    // One change is left, one fewer than the mark counts.
    Log cut = log;
    cut.change.pop_back();
    auto untrusted_of = [](std::string const& key) {
        return tl::unexpected("it's signed by a key the version you have doesn't trust (" + fingerprint(key)
            + "): an update has to be signed by one it trusts, or one they handed over to");
    };
    auto const untrusted = untrusted_of(lk);

    struct Case {
        std::string_view name;
        Package package;
        std::optional<Trust> pinned;
        tl::expected<Trust, std::string> result;
    };
    // With nothing pinned, the first signer or the log's signers are taken as they are. With a
    // pin, the new signer has to be in it or be reached through the log: a mark at change 1 fits
    // the full log, L counts as added, and the result moves on to change 2. An empty log isn't the
    // same as none: it names no signer, so K is refused even without a pin.
    Case const cases[] = {
        { "nothing pinned, signed by K", package_signed(&k), std::nullopt, Trust { { kk }, std::nullopt } },
        { "nothing pinned, unsigned", package_signed(nullptr), std::nullopt, Trust {} },
        { "pinned K, signed by K", package_signed(&k), Trust { { kk }, std::nullopt }, Trust { { kk }, std::nullopt } },
        { "pinned K, signed by L", package_signed(&l), Trust { { kk }, std::nullopt }, tl::unexpected(untrusted) },
        { "pinned, unsigned", package_signed(nullptr), Trust { { kk }, std::nullopt },
            tl::unexpected(std::string("the version you have is signed and this one isn't: an update has to be signed "
                                       "by a key it trusts")) },
        { "nothing pinned, a log", package_signed(&l, log), std::nullopt, Trust { { kk, lk }, mark } },
        { "pinned K, a log handing over to L", package_signed(&l, log), Trust { { kk }, std::nullopt },
            Trust { { kk, lk }, mark } },
        { "pinned at the log's end", package_signed(&l, log), Trust { { kk, lk }, mark }, Trust { { kk, lk }, mark } },
        { "pinned at one change, L added after", package_signed(&l, log),
            Trust { { kk }, Mark { 1, log.change[0].hash("a.b") } }, Trust { { kk, lk }, mark } },
        { "a log cut short", package_signed(&k, cut), Trust { { kk, lk }, mark },
            tl::unexpected(std::string("its signers.toml doesn't carry on from the one the version you have came with: "
                                       "changes were cut from it, or it was written again")) },
        { "an empty log names no signer", package_signed(&k, Log {}), std::nullopt, untrusted_of(kk) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison covers both outcomes: the keys and mark to pin, or the exact text of the
        // refusal.
        EXPECT_EQ(c.package.trusted_signers(c.pinned), c.result);
    }
}

TEST(PackageTrust, RefusesAnOlderVersionBySemanticPrecedence)
{
    Package package = package_signed(nullptr);
    auto version = [](std::string_view text) { return *wendle_shared::semver::Version::parse(text); };
    package.manifest.version = version("1.2.0");
    // The parts are compared as numbers: as text "1.10.0" would sort before "1.2.0" and the update
    // would pass.
    EXPECT_EQ(package.check_newer(version("1.10.0")).error(), "it's version 1.2.0, older than the 1.10.0 you have");
    // The same version isn't older, so it may be installed again.
    EXPECT_TRUE(package.check_newer(version("1.2.0")));
    EXPECT_TRUE(package.check_newer(version("1.2.0-beta.1")));
    // Without an installed version there is nothing to be older than.
    EXPECT_TRUE(package.check_newer(std::nullopt));
    package.manifest.version = version("1.2.0+build.9");
    EXPECT_TRUE(package.check_newer(version("1.2.0+build.10"))) << "build metadata plays no part";

    // Semantic Versioning 2.0.0's own example of precedence, lowest first.
    char const* const chain[] = { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "2.0.0", "2.1.0", "2.1.1" };
    // Checks each pair of neighbours both ways, the step down refused and the step up taken. The
    // loop ends one short of the last version, which has no successor.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        SCOPED_TRACE(chain[i]);
        package.manifest.version = version(chain[i]);
        EXPECT_FALSE(package.check_newer(version(chain[i + 1])));
        package.manifest.version = version(chain[i + 1]);
        EXPECT_TRUE(package.check_newer(version(chain[i])));
    }
}

TEST(PackageTrust, SignerOfVerifiesAnInstalledFolderAgain)
{
    Key const author = key_of('7');
    Files const files = plugin_files();
    std::string const listing = listing_of(files);
    wendle_test::TempDir folder;
    // Clears the folder first, so an edit or a stray file from an earlier step can't affect the
    // next one. The path is the same each time, so `plugin` stays valid after later calls.
    auto install = [&](std::optional<std::string> signature) {
        fs::remove_all(folder / "a.b");
        for (auto const& [path, bytes] : files)
            folder.write("a.b/" + path, bytes);
        folder.write("a.b/PACKAGE", listing);
        if (signature)
            folder.write("a.b/SIGNATURE", *signature);
        return folder / "a.b";
    };
    fs::path const plugin = install(signature_of(listing, { { "author", &author } }));
    EXPECT_EQ(signer_of(plugin), author.public_hex());
    // Only the files in the list are compared, so what a plugin's folder gains after the install
    // doesn't take its signer away.
    folder.write("a.b/notes.md", "not listed, not looked at");
    EXPECT_EQ(signer_of(plugin), author.public_hex());
    folder.write("a.b/main.rn", "pub fn load() { changed() }\n");
    EXPECT_EQ(signer_of(plugin), std::nullopt) << "edited after install";

    install(signature_of(listing, { { "author", &author } }));
    // A listed file that is gone counts like a changed one.
    fs::remove(plugin / "main.rn");
    EXPECT_EQ(signer_of(plugin), std::nullopt);
    install(std::nullopt);
    EXPECT_EQ(signer_of(plugin), std::nullopt) << "unsigned";
    install("format = \"wendle-signature 2\"\n");
    EXPECT_EQ(signer_of(plugin), std::nullopt) << "no author";
    install(signature_of(listing, { { "author", &author } }));
    // The files still match the new list, whose version alone differs; it is the signature, made
    // over the first list, that no longer fits.
    folder.write("a.b/PACKAGE", listing_of(files, "a.b", "2.0.0"));
    EXPECT_EQ(signer_of(plugin), std::nullopt) << "a list other than the one signed";
    // A folder that doesn't exist gives no signer, and no exception.
    EXPECT_EQ(signer_of(folder / "none"), std::nullopt);

    // Everything else about this entry is right: the list is signed as it stands, and the file
    // beside the plugin's folder has the listed size and digest. That leaves the path itself as
    // the reason to refuse it.
    std::string escaping = listing + sha256_hex(std::string("x")) + " 1 ../secret\n";
    install(signature_of(escaping, { { "author", &author } }));
    folder.write("a.b/PACKAGE", escaping);
    folder.write("secret", "x");
    EXPECT_EQ(signer_of(plugin), std::nullopt) << "a listed path out of the folder";
}

} // namespace package_read_tests
