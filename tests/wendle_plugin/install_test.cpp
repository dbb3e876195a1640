// Installing packages with renames and roll-back, uninstalling, and the
// installed version.

#include "wendle_plugin/package.hpp"

#include <gtest/gtest.h>

#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"
#include "wendle_plugin/package/pack.hpp"

namespace install_tests {

namespace fs = std::filesystem;
using namespace wendle_plugin::package;

// The id is fixed as a.b, which is why the tests look for that folder name; only the version tells
// two packages apart.
std::string manifest_text(std::string_view version)
{
    return "id = \"a.b\"\nname = \"A\"\nversion = \"" + std::string(version)
        + "\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n";
}

/// A package read back from what the packer made of a folder.
Package package_of(wendle_test::TempDir const& dir, std::string_view version, Key const* key = nullptr)
{
    // The source folder is cleared first, so a package holds just the files written here and
    // nothing from an earlier call in the same test.
    fs::remove_all(dir / "src");
    dir.write("src/a.b/plugin.toml", manifest_text(version));
    dir.write("src/a.b/main.rn", "pub fn load() {}\n");
    dir.write("src/a.b/icons/a.svg", "<svg/>");
    auto packed = pack(dir / "src/a.b", key);
    EXPECT_TRUE(packed) << packed.error().front();
    // The packed bytes are read again so that the tests install a Package as it comes from a file,
    // with its listing and, when a key was given, its signature.
    auto read = read_trusting(packed->bytes, {});
    EXPECT_TRUE(read) << read.error().front();
    return *read;
}

std::vector<std::string> entries_of(fs::path const& folder)
{
    std::vector<std::string> names;
    for (fs::directory_entry const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no set order, so the names are sorted to compare. Names that start
    // with a dot are listed too, which lets the tests notice leftover working folders.
    std::ranges::sort(names);
    return names;
}

std::string text_of(Bytes const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(PluginInstall, ReplacesWhatIsThereAndLeavesNothingBehind)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    // A fixed key made of 64 equal hex digits keeps the signature test repeatable.
    Key const key = *Key::from_hex(std::string(64, '3'));
    Package const first = package_of(dir, "1.0.0");
    auto const installed = install(first, config);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, config / "plugins/a.b");
    EXPECT_EQ(dir.read("config/plugins/a.b/icons/a.svg"), "<svg/>") << "its folder made";
    EXPECT_EQ(dir.read("config/plugins/a.b/PACKAGE"), text_of(first.listing));
    EXPECT_FALSE(fs::exists(config / "plugins/a.b/SIGNATURE")) << "unsigned";
    EXPECT_EQ(installed_version(config, "a.b")->text(), "1.0.0");

    // Sets up what an interrupted install could leave: stale working folders under both temporary
    // names, and a file in the plugin's folder that the new package doesn't contain. The data
    // folder lies outside plugins and must not be touched.
    dir.write("config/plugin-data/a.b/store.toml", "kept = 1\n");
    dir.write("config/plugins/.a.b.installing/stale", "");
    dir.write("config/plugins/.a.b.old/stale", "");
    dir.write("config/plugins/a.b/left-from-1.0.0", "");
    Package const second = package_of(dir, "1.1.0", &key);
    ASSERT_TRUE(install(second, config));
    EXPECT_EQ(installed_version(config, "a.b")->text(), "1.1.0");
    EXPECT_EQ(dir.read("config/plugins/a.b/SIGNATURE"), text_of(*second.signature));
    EXPECT_EQ(dir.read("config/plugins/a.b/PACKAGE"), text_of(second.listing));
    // The exact list shows that the folder is replaced and not merged: "left-from-1.0.0" is gone,
    // and SIGNATURE is there because this package was signed.
    EXPECT_EQ(entries_of(config / "plugins/a.b"),
        (std::vector<std::string> { "PACKAGE", "SIGNATURE", "icons", "main.rn", "plugin.toml" }));
    EXPECT_EQ(signer_of(config / "plugins/a.b"), key.public_hex());
    EXPECT_EQ(entries_of(config / "plugins"), (std::vector<std::string> { "a.b" }))
        << "no .a.b.installing, no .a.b.old, no lock file";
    EXPECT_EQ(dir.read("config/plugin-data/a.b/store.toml"), "kept = 1\n");
}

TEST(PluginInstall, OverALinkedPluginTheLinkGoesAndItsFolderStays)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    dir.write("dev/plugin.toml", manifest_text("0.9.0"));
    dir.write("dev/main.rn", "mine");
    ASSERT_TRUE(link(dir / "dev", config));
    EXPECT_EQ(installed_version(config, "a.b")->text(), "0.9.0") << "through the link";
    ASSERT_TRUE(install(package_of(dir, "1.0.0"), config));
    // The entry is now a real folder. Had the files been written through the link, the developer's
    // main.rn would no longer read "mine".
    EXPECT_EQ(linked_from(config / "plugins/a.b"), std::nullopt);
    EXPECT_EQ(dir.read("dev/main.rn"), "mine");
    EXPECT_EQ(dir.read("dev/plugin.toml"), manifest_text("0.9.0"));
    // symlink_status looks at the link itself, so a leftover link would be found even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(config / "plugins/.a.b.old")));
}

void failing_rename(fs::path const&, fs::path const&, std::error_code& error)
{
    // Reports a full disk without moving anything, so a test can make the move fail without having
    // to fill one.
    error = std::make_error_code(std::errc::no_space_on_device);
}

TEST(PluginInstall, AFailureLeavesTheOldVersionInPlace)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    ASSERT_TRUE(install(package_of(dir, "1.0.0"), config));
    Package const update = package_of(dir, "2.0.0");

    // The third argument replaces the rename that install uses to put the new folder in place.
    // After the failure neither temporary folder may remain beside the old version.
    auto const moved = install(update, config, failing_rename);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "couldn't move it into place: No space left on device");
    EXPECT_EQ(installed_version(config, "a.b")->text(), "1.0.0") << "the old version back under its id";
    EXPECT_EQ(entries_of(config / "plugins"), (std::vector<std::string> { "a.b" }));

    dir.write("dev/plugin.toml", manifest_text("0.9.0"));
    dir.write("dev/main.rn", "");
    // The installed folder is removed first so that a link can take its id, to try the same
    // failure over a linked plugin.
    ASSERT_TRUE(uninstall(config, "a.b", false));
    ASSERT_TRUE(link(dir / "dev", config));
    EXPECT_FALSE(install(update, config, failing_rename));
    // The expected path is made canonical because the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(linked_from(config / "plugins/a.b"), fs::canonical(dir / "dev")) << "a link put aside comes back too";

    fs::create_directory(dir / "locked");
    wendle_test::open_to_everyone(dir.path());
    fs::permissions(config, fs::perms::all);
    // Read and execute without write lets a user enter and list the folders but create nothing in
    // them.
    fs::perms const read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(config / "plugins", read_only);
    fs::permissions(dir / "locked", read_only);
    // Root isn't bound by permission bits, so the writes are tried as an ordinary user. An ASSERT
    // inside the lambda leaves only the lambda, and the checks after it still run.
    bool const ran = wendle_test::as_plain_user([&] {
        auto const written = install(update, config);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "couldn't write it: Permission denied");
        EXPECT_EQ(install(update, dir / "locked").error(), "couldn't write it: Permission denied")
            << "no plugins folder can be made";
    });
    EXPECT_TRUE(ran);
    // Removing entries needs write permission on their folder, so it is given back before the test
    // ends.
    fs::permissions(config / "plugins", fs::perms::all);
    EXPECT_FALSE(fs::exists(config / "plugins/.a.b.installing"));
    EXPECT_EQ(linked_from(config / "plugins/a.b"), fs::canonical(dir / "dev"));
}

TEST(PluginInstall, WritesOnlyInsideItsFolder)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    // The extra file is added after the package was read, so it is install's own check of paths
    // that has to refuse it.
    Package package = package_of(dir, "1.0.0");
    package.files.emplace_back("../../escaped.rn", Bytes { 'x' });
    auto const refused = install(package, config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error(), "couldn't write it: \u201c../../escaped.rn\u201d isn't a path inside the plugin's folder");
    EXPECT_FALSE(fs::exists(dir / "escaped.rn"));
    // One bad path stops the whole install: the valid files of the same package aren't left behind
    // either, under the id or in the working folder.
    EXPECT_FALSE(fs::exists(config / "plugins/a.b"));
    EXPECT_FALSE(fs::exists(config / "plugins/.a.b.installing"));
}

TEST(PluginUninstall, RemovesTheEntryAndItsDataUnlessAskedToLeaveIt)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    EXPECT_EQ(uninstall(config, "a.b", false).error(), "a.b isn't installed");
    // An id with path parts gets the same answer as an unknown plugin, so it can't lead the
    // removal out of the plugins folder.
    EXPECT_EQ(uninstall(config, "../..", false).error(), "../.. isn't installed") << "no path in an id";

    ASSERT_TRUE(install(package_of(dir, "1.0.0"), config));
    dir.write("config/plugin-data/a.b/store.toml", "");
    // The last argument says whether to keep the plugin's data: true leaves store.toml where it
    // is.
    ASSERT_TRUE(uninstall(config, "a.b", true));
    EXPECT_FALSE(fs::exists(config / "plugins/a.b"));
    EXPECT_TRUE(fs::exists(config / "plugin-data/a.b/store.toml"));
    EXPECT_EQ(installed_version(config, "a.b"), std::nullopt);

    dir.write("dev/plugin.toml", manifest_text("0.9.0"));
    dir.write("dev/main.rn", "mine");
    ASSERT_TRUE(link(dir / "dev", config));
    ASSERT_TRUE(uninstall(config, "a.b", false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(config / "plugins/a.b")));
    EXPECT_EQ(dir.read("dev/main.rn"), "mine") << "only the link goes";
    // The data kept by the first uninstall was still there under the same id, and this one, called
    // with false, removes it although the plugin was only linked.
    EXPECT_FALSE(fs::exists(config / "plugin-data/a.b"));

    ASSERT_TRUE(link(dir / "dev", config));
    ASSERT_TRUE(uninstall(config, "a.b", false)) << "no data is no error";
    EXPECT_EQ(entries_of(config / "plugins"), std::vector<std::string> {}) << "not even a lock file";
    // The folder exists but its manifest doesn't parse, which counts as having no installed
    // version rather than as an error.
    dir.write("config/plugins/a.b/plugin.toml", "not = [toml");
    EXPECT_EQ(installed_version(config, "a.b"), std::nullopt);
}

} // namespace install_tests
