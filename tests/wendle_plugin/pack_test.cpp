// Packing a plugin's folder: which files go in, the limits, the signer log,
// and that a package we pack reads back as itself.

#include "wendle_plugin/package/pack.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_plugin/package.hpp"

namespace pack_tests {

namespace fs = std::filesystem;
using namespace wendle_plugin::package;
using Problems = std::vector<std::string>;

// The id and version come back in the packed file's name, and `main` names the file that
// plugin_folder writes beside the manifest.
constexpr std::string_view MANIFEST = "id = \"a.b\"\nname = \"A\"\nversion = \"1.2.0\"\nauthor = \"Acme\"\n"
                                      "license = \"MIT\"\nmain = \"main.rn\"\n";

// Problems quote a path in curly quotes, U+201C and U+201D, so a straight quote in an expected
// text would fail the comparison.
std::string q(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Writes the smallest folder that packs. It holds two files, which the counts and sizes below have
// to include.
fs::path plugin_folder(wendle_test::TempDir const& dir)
{
    dir.write("a.b/plugin.toml", MANIFEST);
    dir.write("a.b/main.rn", "pub fn load() {}\n");
    return dir / "a.b";
}

// Keeps the order files_of gave, so a comparison with the result checks the sorting as well as the
// choice.
std::vector<std::string> relative_paths(FileList const& files)
{
    std::vector<std::string> paths;
    for (auto const& [relative, full] : files)
        paths.push_back(relative);
    return paths;
}

TEST(PluginPack, ChoosesTheFilesAPackageHolds)
{
    wendle_test::TempDir dir;
    fs::path const folder = plugin_folder(dir);
    // Hidden names are left out at any depth, but PACKAGE is left out only at the root, where the
    // packer puts its own: a/PACKAGE stays.
    for (std::string_view file : { "b.rn", "a/c.rn", "a/PACKAGE", "old-1.0.0.wendle-plugin", ".git/config", ".DS_Store",
             "a/.DS_Store", "PACKAGE", "SIGNATURE", "notes/x y.md" })
        dir.write("a.b/" + std::string(file), "x");
    auto const files = files_of(folder);
    ASSERT_TRUE(files) << files.error().front();
    // The order is by bytes, so the capital P of a/PACKAGE comes before the c of a/c.rn.
    EXPECT_EQ(relative_paths(*files),
        (std::vector<std::string> { "a/PACKAGE", "a/c.rn", "b.rn", "main.rn", "notes/x y.md", "plugin.toml" }));
    EXPECT_EQ(files->front().second, folder / "a/PACKAGE");

    fs::create_symlink("/etc/passwd", folder / "a/passwd");
    // This link leads to the directory that holds the plugin's folder, so following it would come
    // round to the link again.
    fs::create_directory_symlink(dir.path(), folder / ".hidden-link");
    dir.write("a.b/tools/run.sh", "");
    EXPECT_EQ(files_of(folder).error(),
        (Problems { q("a/passwd") + " is a link; a package holds only files",
            q("tools/run.sh") + " is native code or something that runs; plugins never run those" }))
        << "a hidden link is passed over like everything hidden";
}

TEST(PluginPack, HoldsAFolderToTheLimits)
{
    wendle_test::TempDir dir;
    fs::path const folder = plugin_folder(dir);
    // 1998 files and the two from plugin_folder make exactly 2000.
    for (int i = 0; i < 1998; ++i)
        dir.write("a.b/f/" + std::to_string(i), "");
    EXPECT_TRUE(files_of(folder)) << "2000 files pass";
    dir.write("a.b/f/one-more", "");
    EXPECT_EQ(files_of(folder).error(), Problems { "it has 2001 files; a package holds at most 2000" });
    EXPECT_EQ(pack(folder, nullptr).error(), Problems { "it has 2001 files; a package holds at most 2000" });

    wendle_test::TempDir big;
    fs::path const heavy = plugin_folder(big);
    // What the manifest and main.rn take is subtracted from the filler, so that the three files
    // together are MAX_BYTES long.
    std::uint64_t const used = MANIFEST.size() + std::string_view("pub fn load() {}\n").size();
    big.write("a.b/big", std::string(MAX_BYTES - used, 'x'));
    EXPECT_TRUE(pack(heavy, nullptr)) << "exactly 20 MiB";
    big.write("a.b/big", std::string(MAX_BYTES - used + 1, 'x'));
    // One byte too many is refused, though the size in the message, given in whole MiB, still
    // reads 20.
    EXPECT_EQ(pack(heavy, nullptr).error(), Problems { "it's 20 MiB; a package holds at most 20 MiB" });
}

TEST(PluginPack, PassesOnTheFoldersOwnProblems)
{
    wendle_test::TempDir dir;
    dir.write("a.b/plugin.toml", MANIFEST);
    EXPECT_EQ(pack(dir / "a.b", nullptr).error(), Problems { q("main.rn") + " isn't in its folder" });
    // A folder that doesn't exist gives the same problem as one without a manifest.
    EXPECT_EQ(pack(dir / "none", nullptr).error(), Problems { "there's no plugin.toml in its folder" });
}

TEST(PluginPack, SignsOnlyWithAKeyItsSignerLogNames)
{
    wendle_test::TempDir dir;
    fs::path const folder = plugin_folder(dir);
    Key const author = *Key::from_hex(std::string(64, '1'));
    Key const stranger = *Key::from_hex(std::string(64, '2'));
    wendle_plugin::signers::Log log;
    // The first change has no earlier signer to vouch for it, so the author's key adds itself.
    log.push("a.b", wendle_plugin::signers::Kind::Add, author.public_hex(), author);
    dir.write("a.b/signers.toml", log.to_text());

    auto const signed_package = pack(folder, &author);
    ASSERT_TRUE(signed_package) << signed_package.error().front();
    EXPECT_EQ(signed_package->name, "a.b-1.2.0.wendle-plugin");
    auto const read = read_trusting(signed_package->bytes, {});
    ASSERT_TRUE(read) << read.error().front();
    EXPECT_EQ(read->signer, author.public_hex());
    EXPECT_EQ(read->log, log);
    // Ed25519 gives the same signature for the same key and text, so signing doesn't stand in the
    // way of equal bytes.
    EXPECT_EQ(pack(folder, &author)->bytes, signed_package->bytes) << "packing twice gives the same bytes";

    // Without a key the package gets no signature, but the signer log still travels in it.
    auto const unsigned_package = pack(folder, nullptr);
    ASSERT_TRUE(unsigned_package);
    auto const unsigned_read = read_trusting(unsigned_package->bytes, {});
    ASSERT_TRUE(unsigned_read);
    EXPECT_EQ(unsigned_read->signature, std::nullopt);
    EXPECT_EQ(unsigned_read->log, log);

    EXPECT_EQ(pack(folder, &stranger).error(),
        Problems { "your key isn't one of its signers (signers.toml): one of them has to add it with wendle plugin "
                   "signers add" });
    wendle_plugin::signers::Log broken = log;
    // The first change has nothing before it, so its `prev` has to be empty. The log is checked
    // even when no key is given.
    broken.change[0].prev = "x";
    dir.write("a.b/signers.toml", broken.to_text());
    EXPECT_EQ(
        pack(folder, nullptr).error(), Problems { "signers.toml, change 1: it doesn't follow the change before it" });
    // A `seq` that is text fails while the file is read, before any change can be numbered; just
    // the start of the message is compared.
    dir.write("a.b/signers.toml", "[[change]]\nseq = \"one\"\n");
    EXPECT_EQ(pack(folder, nullptr).error().at(0).rfind("signers.toml: ", 0), 0u);
}

} // namespace pack_tests
