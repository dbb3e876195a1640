/*
 * Checks how a plugin's secrets are split between two places: the value goes to a keychain, in an
 * account made of the plugin's id, a slash and the name, while the Store lists the bare name.
 * MemoryKeychain is tried by itself first; then Secrets is driven over it, or over a double that
 * fails on demand, and the tests look at both sides to see that they agree. The last test starts
 * from a store file on disk instead of a Store in memory. The keychain is held by shared_ptr, so a
 * test can still inspect it or make it fail after handing it to Secrets.
 */
#include "wendle_plugin/secrets.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/store.hpp"

namespace secrets_tests {

using wendle_plugin::secrets::MemoryKeychain;

TEST(MemoryKeychain, KeepsReplacesAndForgetsEntries)
{
    MemoryKeychain chain;
    // The Result tells whether the keychain answered, the optional inside it whether there is an
    // entry. An absent account is therefore a success holding nullopt, not an error.
    EXPECT_EQ(chain.get("dev.timer/token").value(), std::nullopt);
    ASSERT_TRUE(chain.set("dev.timer/token", "one"));
    ASSERT_TRUE(chain.set("dev.timer/token", "two"));
    ASSERT_TRUE(chain.set("server/example.org", "{}"));
    EXPECT_EQ(chain.get("dev.timer/token").value(), "two");
    ASSERT_TRUE(chain.remove("dev.timer/token"));
    EXPECT_EQ(chain.get("dev.timer/token").value(), std::nullopt);
    EXPECT_EQ(chain.get("server/example.org").value(), "{}");
    // Dropping what isn't there is what was asked for.
    EXPECT_TRUE(chain.remove("dev.timer/token"));
}

TEST(MemoryKeychain, ThreadsShareOneStore)
{
    MemoryKeychain chain;
    // The four threads write 200 accounts each and no two share an account, so what they contend
    // for is the container itself. The lambda takes t by value because the loop goes on changing
    // it while the thread runs.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&chain, t] {
            for (int i = 0; i < 200; ++i) {
                auto const account = "p" + std::to_string(t) + "/" + std::to_string(i);
                (void)chain.set(account, account);
                (void)chain.get(account);
            }
        });
    }
    // Joining comes before the reads below, and has to come before the vector is destroyed: a
    // std::thread that is still joinable then ends the program.
    for (auto& thread : threads)
        thread.join();
    // The threads discard their results, so this is where lost writes would show. Each thread's
    // last account is looked up, "p0/199" to "p3/199".
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(chain.get("p" + std::to_string(t) + "/199").value(), "p" + std::to_string(t) + "/199");
}

} // namespace secrets_tests

namespace secrets_tests {

using wendle_plugin::manifest::PluginId;
using wendle_plugin::secrets::Keychain;
using wendle_plugin::secrets::Secrets;
using wendle_plugin::settings::SettingKind;
using wendle_plugin::settings::SettingSpec;
using wendle_plugin::store::Store;
using wendle_plugin::store::Value;
using wendle_shared::Result;

/// A keychain that fails the operations it is told to, with its own text,
/// and otherwise keeps entries in memory.
class FaultyKeychain final : public Keychain {
public:
    // The tests compare messages with this text to see that Secrets hands the keychain's own error
    // on unchanged.
    static constexpr std::string_view LOCKED = "the keychain is locked";

    Result<std::optional<std::string>> get(std::string_view account) override
    {
        // The fault is decided before inner is touched, so a failed call leaves the entries as
        // they were. The other two operations work the same way.
        if (fail_get)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, std::string(LOCKED));
        return inner.get(account);
    }
    Result<void> set(std::string_view account, std::string_view secret) override
    {
        if (fail_set)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, std::string(LOCKED));
        return inner.set(account, secret);
    }
    Result<void> remove(std::string_view account) override
    {
        // fail_set stops removals too, so it blocks both kinds of write. fail_remove_of stops the
        // removal of one account and lets the others through.
        if (fail_set || account == fail_remove_of)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, std::string(LOCKED));
        return inner.remove(account);
    }

    // Public, so that a test can read what is really kept even while fail_get is on.
    MemoryKeychain inner;
    bool fail_get = false;
    bool fail_set = false;
    // Holds a whole account such as "a.b/token"; the bare name "token" would not match what
    // Secrets passes down.
    std::string fail_remove_of;
};

PluginId plugin_ab()
{
    return PluginId::parse("a.b").value();
}

// The default "none yet" is neither empty nor a value the tests store, so falling back to it can
// be told from reading an entry. A different max_length with the same key reads the same entry
// under another limit.
SettingSpec text_setting(std::string key, bool secret, std::uint64_t max_length = 10000)
{
    return SettingSpec { std::move(key), "Token", "", "", std::nullopt,
        SettingKind::Text { "", max_length, false, secret }, Value("none yet") };
}

TEST(PluginSecrets, NamesAndSizesAreCheckedSizeFirst)
{
    auto chain = std::make_shared<MemoryKeychain>();
    Secrets const secrets(plugin_ab(), chain);
    Store store;
    // 128 characters is the longest name accepted; the loop below starts with 129.
    EXPECT_TRUE(secrets.set(store, std::string(128, 'n'), "v"));
    EXPECT_TRUE(secrets.set(store, "Az09_-.", "v"));
    for (std::string const& bad :
        { std::string(129, 'n'), std::string(), std::string("a b"), std::string("a/b"), std::string("caf\xc3\xa9") }) {
        // All four operations have to refuse a bad name with the same words. The slash in "a/b" is
        // also what parts the plugin's id from the name in an account.
        std::string const expected = "\u201c" + bad + "\u201d can't name a secret: use letters, digits, _, - and .";
        auto refused = secrets.set(store, bad, "v");
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().message(), expected);
        EXPECT_EQ(secrets.get(bad).error().message(), expected);
        EXPECT_EQ(secrets.remove(store, bad).error().message(), expected);
        EXPECT_EQ(secrets.replace(bad, "v").error().message(), expected);
    }
    EXPECT_TRUE(secrets.set(store, "big", std::string(16384, 'x')));
    // The limit is inclusive: 16 KB is 16 * 1024 = 16384 bytes, and one more is refused.
    EXPECT_EQ(secrets.get("big").value()->size(), 16384u);
    // "a b" breaks the name rule as well, yet the message is about the size, which shows that the
    // size is checked first.
    for (std::string_view name : { "big", "a b" }) {
        EXPECT_EQ(secrets.set(store, name, std::string(16385, 'x')).error().message(), "a secret holds up to 16 KB");
        EXPECT_EQ(secrets.replace(name, std::string(16385, 'x')).error().message(), "a secret holds up to 16 KB");
    }
    // The refused writes of 16385 bytes left the earlier value in place.
    EXPECT_EQ(secrets.get("big").value()->size(), 16384u);
    EXPECT_EQ(store.secrets, (std::set<std::string> { std::string(128, 'n'), "Az09_-.", "big" }));
}

TEST(PluginSecrets, EntriesAreNamedByPluginAndListedByNameOnly)
{
    auto chain = std::make_shared<MemoryKeychain>();
    Secrets const secrets(plugin_ab(), chain);
    Store store;
    ASSERT_TRUE(secrets.set(store, "token", "s3cret"));
    // Setting a name again replaces the value in the keychain, and the list still holds the name
    // once.
    ASSERT_TRUE(secrets.set(store, "token", "s3cret-2"));
    EXPECT_EQ(chain->get("a.b/token").value(), "s3cret-2");
    EXPECT_EQ(secrets.get("token").value(), "s3cret-2");
    EXPECT_EQ(store.secrets, std::set<std::string> { "token" });
    // The text form of the store must not carry the value. Searching for "s3cret" also covers the
    // second value, which begins with it.
    EXPECT_EQ(store.to_text().find("s3cret"), std::string::npos);

    // Another plugin's secret of the same name is its own.
    Secrets const other(PluginId::parse("a.c").value(), chain);
    EXPECT_EQ(other.get("token").value(), std::nullopt);

    ASSERT_TRUE(secrets.remove(store, "token"));
    EXPECT_EQ(chain->get("a.b/token").value(), std::nullopt);
    EXPECT_TRUE(store.secrets.empty());
    // Removing a name that is already gone succeeds, so a removal can be repeated.
    EXPECT_TRUE(secrets.remove(store, "token"));

    Store const before = store;
    // replace takes no Store: it writes the keychain entry and lists nothing, even for a name that
    // was not set before.
    ASSERT_TRUE(secrets.replace("account.main", "fresh"));
    EXPECT_EQ(chain->get("a.b/account.main").value(), "fresh");
    EXPECT_EQ(store, before);
}

TEST(PluginSecrets, TheKeychainAndTheListChangeOneAfterTheOther)
{
    auto chain = std::make_shared<FaultyKeychain>();
    Secrets const secrets(plugin_ab(), chain);
    Store store;
    // When the keychain refuses the write, the name must not be listed, or the store would point
    // to an entry that isn't there.
    chain->fail_set = true;
    auto refused = secrets.set(store, "token", "hunter2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), FaultyKeychain::LOCKED);
    EXPECT_TRUE(store.secrets.empty());

    chain->fail_set = false;
    ASSERT_TRUE(secrets.set(store, "token", "hunter2"));
    chain->fail_remove_of = "a.b/token";
    // A failed removal keeps both the entry and its name. Were the name dropped, delete_all, which
    // goes by the list, would no longer reach the entry.
    EXPECT_EQ(secrets.remove(store, "token").error().message(), FaultyKeychain::LOCKED);
    EXPECT_EQ(store.secrets, std::set<std::string> { "token" });
    EXPECT_EQ(chain->inner.get("a.b/token").value(), "hunter2");

    chain->fail_get = true;
    // A failing keychain is reported as an error and not as nullopt, so a caller can tell "can't
    // be read" from "not there".
    EXPECT_EQ(secrets.get("token").error().message(), FaultyKeychain::LOCKED);
}

TEST(PluginSecrets, SecretSettingsReadAsTheirDefaultWhenNothingFits)
{
    auto chain = std::make_shared<FaultyKeychain>();
    Secrets const secrets(plugin_ab(), chain);
    Store store;
    SettingSpec const token = text_setting("token", true);
    // setting returns a plain Value and no Result, so whatever goes wrong has to end in the
    // default.
    EXPECT_EQ(secrets.setting(token), Value("none yet"));

    ASSERT_TRUE(secrets.set_setting(store, token, "abc123"));
    // A setting's entry gets "setting." before its key, so the setting "token" and a secret named
    // "token" do not share an account.
    EXPECT_EQ(chain->inner.get("a.b/setting.token").value(), "abc123");
    EXPECT_EQ(store.secrets, std::set<std::string> { "setting.token" });
    EXPECT_EQ(secrets.setting(token), Value("abc123"));

    // The plugin since allowed fewer characters: what is kept no longer fits.
    EXPECT_EQ(secrets.setting(text_setting("token", true, 3)), Value("none yet"));
    // The entry is still there, but a keychain that can't be read gives the default as well.
    chain->fail_get = true;
    EXPECT_EQ(secrets.setting(token), Value("none yet"));
    chain->fail_get = false;

    // Four characters against a limit of three: the value is refused with the setting's own
    // message, and the earlier "abc123" stays.
    auto too_long = secrets.set_setting(store, text_setting("token", true, 3), "abcd");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().message(), text_setting("token", true, 3).check(Value("abcd")).error().message());
    EXPECT_EQ(secrets.setting(token), Value("abc123"));

    // Empty text removes the entry and its name instead of keeping "", so the setting reads as its
    // default again.
    ASSERT_TRUE(secrets.set_setting(store, token, ""));
    EXPECT_EQ(chain->inner.get("a.b/setting.token").value(), std::nullopt);
    EXPECT_TRUE(store.secrets.empty());
    EXPECT_EQ(secrets.setting(token), Value("none yet"));

    SettingSpec const plain = text_setting("name", false);
    // A switch has no secret flag at all, while the text above has it turned off. Both get the
    // same refusal and nothing is listed.
    SettingSpec const toggle { "on", "On", "", "", std::nullopt, SettingKind::Switch {}, Value(false) };
    for (SettingSpec const* spec : { &plain, &toggle }) {
        auto refused = secrets.set_setting(store, *spec, "x");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "\u201c" + spec->key + "\u201d isn't a secret setting");
    }
    EXPECT_TRUE(store.secrets.empty());
}

TEST(PluginSecrets, DeletingAllStopsAtTheFirstFailure)
{
    auto chain = std::make_shared<FaultyKeychain>();
    Secrets const secrets(plugin_ab(), chain);
    Store store;
    for (std::string_view name : { "a", "b", "c" })
        ASSERT_TRUE(secrets.set(store, name, "v"));
    // The names are taken in order: "a" is deleted, "b" fails, and "c" is not tried. The list
    // shrinks along the way to b and c, so a second call can carry on from there.
    chain->fail_remove_of = "a.b/b";
    EXPECT_EQ(secrets.delete_all(store).error().message(), FaultyKeychain::LOCKED);
    EXPECT_EQ(store.secrets, (std::set<std::string> { "b", "c" }));
    EXPECT_EQ(chain->inner.get("a.b/a").value(), std::nullopt);
    EXPECT_EQ(chain->inner.get("a.b/c").value(), "v");
    chain->fail_remove_of.clear();
    EXPECT_TRUE(secrets.delete_all(store));
    EXPECT_TRUE(store.secrets.empty());
    // With nothing listed there is nothing to fail.
    EXPECT_TRUE(secrets.delete_all(store));
}

TEST(PluginSecrets, KeptSecretsGoWithTheirPlugin)
{
    using wendle_plugin::installed::store_path;
    wendle_test::TempDir const config;
    auto chain = std::make_shared<MemoryKeychain>();
    // There is no store file yet, which counts as having no secrets rather than as an error.
    EXPECT_TRUE(wendle_plugin::secrets::delete_kept(chain, config.path(), plugin_ab()));

    std::filesystem::path const file = store_path(config.path(), plugin_ab());
    // A folder in the file's place makes reading fail with EISDIR, a failure other than absence,
    // and that one has to be reported.
    std::filesystem::create_directories(file);
    auto folder = wendle_plugin::secrets::delete_kept(chain, config.path(), plugin_ab());
    ASSERT_FALSE(folder);
    EXPECT_EQ(
        folder.error().message(), "its store can't be read: " + wendle_shared::Error::from_errno(EISDIR).message());
    // The folder has to go before a file can be written at the same path; its parents stay.
    std::filesystem::remove(file);

    // TempDir is given paths relative to its root here, while store_path starts from the config
    // folder, hence the conversion.
    config.write(std::filesystem::relative(file, config.path()).string(), "secrets = [");
    auto broken = wendle_plugin::secrets::delete_kept(chain, config.path(), plugin_ab());
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(),
        "its store can't be read: " + wendle_plugin::store::Store::parse("secrets = [").error().message());

    std::string const kept = "version = \"1.0.0\"\nsecrets = [\"account.main\", \"token\"]\n";
    config.write(std::filesystem::relative(file, config.path()).string(), kept);
    // Two of these are listed in the file, one belongs to the same plugin but isn't listed, and
    // one belongs to another plugin. The first two alone may go.
    for (std::string_view entry : { "a.b/token", "a.b/account.main", "a.b/other", "a.c/token" })
        ASSERT_TRUE(chain->set(entry, "v"));
    EXPECT_TRUE(wendle_plugin::secrets::delete_kept(chain, config.path(), plugin_ab()));
    EXPECT_EQ(chain->get("a.b/token").value(), std::nullopt);
    EXPECT_EQ(chain->get("a.b/account.main").value(), std::nullopt);
    EXPECT_EQ(chain->get("a.b/other").value(), "v");
    EXPECT_EQ(chain->get("a.c/token").value(), "v");
    // The file itself is left as it was and still lists both names.
    EXPECT_EQ(config.read(std::filesystem::relative(file, config.path()).string()), kept);
}

} // namespace secrets_tests
