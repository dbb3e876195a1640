// What a plugin's script keeps of its own: its store, its settings and its
// secrets, all in the one store file it shares with its settings page.

#include "host_fixture.hpp"
#include "support/temp_dir.hpp"

#include "wendle_plugin/settings.hpp"
#include "wendle_script/host/data.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace wendle_script::host {
namespace kept_tests {

    using namespace fixture;
    using wendle_plugin::store::Store;
    using wendle_plugin::store::Value;

    /// What python3's own TOML reader makes of a file: the `data` table's
    /// keys and values as "k=v" lines, or its error.
    std::string python_reads(std::filesystem::path const& file)
    {
        // Values print the way Python writes them, so true reads as True and text inside a list
        // gets single quotes. The sort covers the top-level keys; a nested table keeps the order
        // it has in the file. Sending stderr into the pipe makes a parse error part of the
        // returned text, where a failed comparison shows it.
        std::string const command = "python3 -c \"import sys, tomllib; d = tomllib.load(open(sys.argv[1], 'rb')); "
                                    "print(';'.join(f'{k}={v}' for k, v in sorted(d['data'].items())))\" '"
            + file.string() + "' 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return "no python3";
        std::string out;
        char buffer[256];
        // fgets hands over at most 255 characters at a time, so a long line arrives in pieces that
        // are joined here.
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
        // Drops the newline that print adds, so an empty `data` table comes back as an empty
        // string.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Parsed from manifest text, so the specs are what a real plugin would declare. The order
    // matters: the concurrency test takes the first one, `count`, as its pattern.
    std::vector<wendle_plugin::settings::SettingSpec> specs()
    {
        auto manifest = wendle_plugin::manifest::Manifest::parse(R"(id = "a.b"
name = "A B"
version = "1.0.0"
author = "A"
license = "MIT"
main = "main.rn"

[[settings]]
key = "count"
type = "number"
label = "Count"
min = 0
max = 10
integer = true
default = 3

[[settings]]
key = "token"
type = "text"
label = "Token"
secret = true
default = "none"
)");
        // An ASSERT can't be used in a function that returns a value, so a failed parse is
        // recorded here and an empty list goes back.
        EXPECT_TRUE(manifest) << (manifest ? "" : manifest.error().front());
        return manifest ? manifest->settings : std::vector<wendle_plugin::settings::SettingSpec> {};
    }

    /// A Host whose store lies in a fresh folder, with the settings above.
    class KeptTest : public HostTest {
    protected:
        // Runs before the body of each test, so the Host has its paths and settings before a
        // script is loaded. The folder under plugin-data isn't made here, which leaves making it
        // to the first write.
        void SetUp() override
        {
            HostTest::SetUp();
            // Its folder is there: the plugin is installed.
            std::filesystem::create_directories(m_dir / "plugins/a.b");
            with([&](Host& host) {
                host.root = m_dir / "plugins/a.b";
                host.store_path = store_file();
                host.settings = specs();
            });
        }

        std::filesystem::path store_file() const { return m_dir / "plugin-data/a.b/store.toml"; }
        std::string file_text() const { return m_dir.read("plugin-data/a.b/store.toml"); }
        // Hands out the Host's own keychain, so a test can look at raw entries, or plant one,
        // without going through the script. Entries are named by plugin id, a slash and the
        // secret's name, as in "a.b/api".
        std::shared_ptr<wendle_plugin::secrets::Keychain> keychain()
        {
            return with([](Host& host) { return host.keychain; });
        }

        // GoogleTest builds a new fixture object for each test, so no store file carries over from
        // one test to the next.
        wendle_test::TempDir m_dir;
    };

    TEST_F(KeptTest, TheFirstSetMakesTheFileThatLaterGetsAreServedFromMemory)
    {
        Loaded script(R"(
pub fn get() { wendle::store::get("a") }
pub fn set() { wendle::store::set("a", #{ n: 1, list: [true, 2.5, "x"] }); wendle::store::set("b", "two") }
pub fn remove() { wendle::store::remove("b") }
pub fn remove_missing() { wendle::store::remove("never") }
)");
        EXPECT_EQ(script.outcome("get"), "None");
        EXPECT_FALSE(std::filesystem::exists(store_file())) << "a get writes nothing";
        ASSERT_EQ(script.outcome("set"), "()");
        std::vector<std::string> names;
        // Listing the folder, rather than checking for store.toml alone, is what would reveal a
        // leftover from the write.
        for (auto const& entry : std::filesystem::directory_iterator(store_file().parent_path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> { "store.toml" }) << "no temporary file is left beside it";
        // The script gave n before list, yet list comes first: nested keys are written in order
        // too.
        EXPECT_EQ(python_reads(store_file()), "a={'list': [True, 2.5, 'x'], 'n': 1};b=two");

        // The file goes; the copy in memory still answers.
        std::filesystem::remove(store_file());
        EXPECT_EQ(script.outcome("get"), "Some(#{\"list\": [true, 2.5, \"x\"], \"n\": 1})");

        // A write starts from the file read afresh, not from the copy, and
        // the copy becomes what it wrote: the file was gone, so a is too.
        ASSERT_EQ(script.outcome("remove"), "()");
        // An empty answer needs a file whose `data` table is there but holds nothing. For a
        // missing file or table python_reads would return Python's error text instead.
        EXPECT_EQ(python_reads(store_file()), "");
        EXPECT_EQ(script.outcome("get"), "None");
        ASSERT_EQ(script.outcome("set"), "()");
        std::string const before = file_text();
        // Removing a key that isn't there succeeds and leaves the text of the file as it was.
        ASSERT_EQ(script.outcome("remove_missing"), "()");
        EXPECT_EQ(file_text(), before);
    }

    TEST_F(KeptTest, RefusedSetsLeaveTheFileAndTheCopyAsTheyWere)
    {
        Loaded script(R"(
pub fn set(k, v) { wendle::store::set(k, v) }
pub fn unkept() { wendle::store::set("a", || 1) }
pub fn get() { wendle::store::get("a") }
)");
        // Passes both arguments as text, so the "1" stored below reads back as Some("1") and not
        // as a number.
        auto const set = [&](std::string const& key, std::string const& text) {
            auto result = script.call("set", { rune::Value::string(key).value(), rune::Value::string(text).value() });
            return result ? rune::testkit::show(*result) : result.error().describe();
        };
        ASSERT_EQ(set("a", "1"), "()");
        std::string const kept = file_text();
        // Begins with the closing quotation mark because the rows put the refused key in front of
        // it.
        std::string const key_rule = "” can't be a key: use letters, digits, _, - and .";
        struct Row {
            std::string key;
            std::string value;
            std::string outcome;
        };
        // 129 characters is one past the longest key; the 128 that fit are tried at the end of the
        // test. The last value is 1024 * 1024 bytes, the whole 1024 KB before its key is counted.
        // It goes to the existing key "a", so a refused overwrite must also leave the old value in
        // place.
        Row const rows[] = {
            { "a b", "2", "Panicked: “a b" + key_rule },
            { "a/b", "2", "Panicked: “a/b" + key_rule },
            { "", "2", "Panicked: “" + key_rule },
            { std::string(129, 'k'), "2", "Panicked: “" + std::string(129, 'k') + key_rule },
            { "a", std::string(1048576, 'x'), "Panicked: the store is full: it holds up to 1024 KB" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(set(row.key, row.value), row.outcome);
            EXPECT_EQ(file_text(), kept) << "byte for byte";
            EXPECT_EQ(script.outcome("get"), "Some(\"1\")") << "the earlier value stays";
        }
        EXPECT_NE(script.outcome("unkept").find("Panicked: "), std::string::npos) << "a function can't be kept";
        EXPECT_EQ(file_text(), kept);
        // Comes last because it succeeds and so changes the file, which would upset the
        // comparisons with `kept` above.
        EXPECT_EQ(set(std::string(128, 'k'), "2"), "()");
    }

    TEST_F(KeptTest, ADamagedStoreRefusesEveryWriteAndKeepsWhatWasThere)
    {
        Loaded script(R"(
pub fn keep() { wendle::store::set("a", 1) }
pub fn set() { wendle::store::set("b", 2) }
pub fn remove() { wendle::store::remove("a") }
pub fn secret() { wendle::secrets::set("api", "v") }
pub fn secret_get() { wendle::secrets::get("api") }
pub fn setting() { wendle::settings::set("count", 4) }
pub fn undeclared() { wendle::settings::set("nope", 4) }
pub fn get() { wendle::store::get("a") }
)");
        ASSERT_EQ(script.outcome("keep"), "()");
        // Damages the file behind the Host's back. The copy in memory still holds a = 1, which is
        // why `get` keeps answering in the loop below.
        m_dir.write("plugin-data/a.b/store.toml", "data = [unclosed\n");
        // One write from each of store, secrets and settings, plus a remove. They share one file,
        // so damage to it must stop them all, and none may replace the broken text with a new
        // file.
        for (char const* function : { "set", "remove", "secret", "setting" }) {
            SCOPED_TRACE(function);
            std::string const outcome = script.outcome(function);
            EXPECT_TRUE(outcome.starts_with("Panicked: its store can't be read: ")) << outcome;
            EXPECT_GT(outcome.size(), std::string("Panicked: its store can't be read: ").size()) << "with the reason";
            EXPECT_EQ(file_text(), "data = [unclosed\n");
            EXPECT_EQ(script.outcome("get"), "Some(1)");
        }
        // value() opens the result of the lookup, and the nullopt inside means the keychain
        // answered that it has no such entry. The refused `secret` call therefore left nothing
        // behind in the keychain.
        EXPECT_EQ(keychain()->get("a.b/api").value(), std::nullopt) << "no entry without its name listed";
        EXPECT_EQ(script.outcome("secret_get"), "None") << "a get never reads the store";
        EXPECT_EQ(script.outcome("undeclared"), "Panicked: it has no setting “nope”") << "decided by the specs alone";
    }

    TEST_F(KeptTest, SettingsReadTheirCheckedValueOrTheirDefault)
    {
        Loaded script(R"(
pub fn count() { wendle::settings::get("count") }
pub fn token() { wendle::settings::get("token") }
pub fn nope() { wendle::settings::get("nope") }
pub fn set(v) { wendle::settings::set("count", v) }
pub fn set_nope() { wendle::settings::set("nope", 1) }
pub fn set_token() { wendle::settings::set("token", "x") }
)");
        EXPECT_EQ(script.outcome("count"), "Some(3)") << "never saved";
        EXPECT_EQ(script.outcome("nope"), "None");
        EXPECT_EQ(script.outcome("token"), "Some(\"none\")") << "no keychain entry";
        // A secret setting lies in the keychain under "setting." and its key, so `token` of plugin
        // a.b is "a.b/setting.token". Until that entry exists the default "none" is read.
        ASSERT_TRUE(keychain()->set("a.b/setting.token", "t0k3n"));
        EXPECT_EQ(script.outcome("token"), "Some(\"t0k3n\")") << "asked of the keychain each time";

        // A stored value the spec refuses reads as the default and stays.
        m_dir.write("plugin-data/a.b/store.toml", "[settings]\ncount = 12\n");
        // Gets answer from the copy in memory, so writing the file alone would go unseen; the copy
        // has to be replaced as well. The 12 is above the maximum of 10, so `count` reads as its
        // default, 3.
        with([&](Host& host) { host.store = read_store(store_file()).value(); });
        EXPECT_EQ(script.outcome("count"), "Some(3)");
        EXPECT_EQ(file_text(), "[settings]\ncount = 12\n");

        auto const set = [&](rune::Value value) {
            auto result = script.call("set", { std::move(value) });
            return result ? rune::testkit::show(*result) : result.error().describe();
        };
        // A wrong type and a number out of range get the same refusal, worded from the spec's
        // integer, min and max.
        EXPECT_EQ(set(rune::Value::string("x").value()), "Panicked: “count” takes a whole number from 0 to 10");
        EXPECT_EQ(set(rune::Value::integer(11)), "Panicked: “count” takes a whole number from 0 to 10");
        EXPECT_EQ(file_text(), "[settings]\ncount = 12\n") << "refused values change nothing";
        EXPECT_EQ(script.outcome("set_nope"), "Panicked: it has no setting “nope”");
        EXPECT_EQ(script.outcome("set_token"), "Panicked: “token” is a secret setting: the user types it");
        EXPECT_EQ(keychain()->get("a.b/setting.token").value(), "t0k3n");

        // A valid value replaces the stored 12. With the file then deleted, the 7 can come from
        // nowhere but the copy that the write updated.
        EXPECT_EQ(set(rune::Value::integer(7)), "()");
        std::filesystem::remove(store_file());
        EXPECT_EQ(script.outcome("count"), "Some(7)") << "from memory";
    }

    TEST_F(KeptTest, SuggestionsGoToTheSettingsPageAndTheLastHandlerIsKept)
    {
        Loaded script(R"(
pub fn handlers() { wendle::settings::on_suggest(|k, q| 1); wendle::settings::on_suggest(|k, q| 2) }
pub fn suggest() { wendle::settings::suggest("tags", "wo", ["work", #{ label: "Wood", value: "wood" }]) }
pub fn unkept() { wendle::settings::suggest("tags", "wo", [|| 1]) }
)");
        ASSERT_EQ(script.outcome("handlers"), "()");
        // Two registrations leave one entry, so the second takes the place of the first instead of
        // joining it.
        EXPECT_EQ(with([](Host& host) { return host.suggesters.size(); }), 1u);
        ASSERT_TRUE(suggester("@settings"));
        ASSERT_EQ(script.outcome("suggest"), "()");
        // An item may be plain text or a table with a label and a value; both arrive in the form
        // the script gave them.
        Value::List const items { Value("work"), Value(Value::Table { { "label", "Wood" }, { "value", "wood" } }) };
        std::vector<FromScript> expected;
        expected.emplace_back(from_script::Suggest { "@settings", "tags", "wo", Value(items) });
        // "@settings" names the settings page both here and in the handler lookup above. Taking
        // the messages also clears them, which is what lets the check after `unkept` expect an
        // empty list.
        EXPECT_EQ(sent(), expected);
        EXPECT_NE(script.outcome("unkept").find("Panicked: "), std::string::npos);
        EXPECT_TRUE(sent().empty()) << "nothing is sent for what can't be kept";
    }

    TEST_F(KeptTest, SecretsLiveInTheKeychainAndOnlyTheirNamesInTheStore)
    {
        Loaded script(R"(
pub fn set(name, value) { wendle::secrets::set(name, value) }
pub fn get(name) { wendle::secrets::get(name) }
pub fn remove(name) { wendle::secrets::remove(name) }
)");
        // Takes the function's name and its text arguments, so one helper serves set with two and
        // get and remove with one. Refusals come back as text, like results.
        auto const call = [&](char const* function, std::vector<std::string> const& texts) {
            std::vector<rune::Value> args;
            for (std::string const& text : texts)
                args.push_back(rune::Value::string(text).value());
            auto result = script.call(function, std::move(args));
            return result ? rune::testkit::show(*result) : result.error().describe();
        };
        std::string const value = "s3cr3t-value";
        EXPECT_EQ(call("get", { "api" }), "None");
        ASSERT_EQ(call("set", { "api", value }), "()");
        EXPECT_EQ(call("get", { "api" }), "Some(\"s3cr3t-value\")");
        EXPECT_EQ(keychain()->get("a.b/api").value(), value);
        // The file lists the secret's name, and the next check makes sure its value is nowhere in
        // the text.
        EXPECT_NE(file_text().find("secrets = [\"api\"]"), std::string::npos) << file_text();
        EXPECT_EQ(file_text().find(value), std::string::npos) << "the store never holds a value";

        // 16384 is 16 * 1024, the largest value that fits; one byte more is refused below.
        EXPECT_EQ(call("set", { "big", std::string(16384, 'v') }), "()");
        // Taken after "big" is listed, so the comparison shows that the refused "bigger" added no
        // name.
        std::string const listed = file_text();
        EXPECT_EQ(call("set", { "bigger", std::string(16385, 'v') }), "Panicked: a secret holds up to 16 KB");
        EXPECT_EQ(file_text(), listed);
        EXPECT_EQ(keychain()->get("a.b/bigger").value(), std::nullopt);
        EXPECT_EQ(call("set", { std::string(129, 'n'), "v" }),
            "Panicked: “" + std::string(129, 'n') + "” can't name a secret: use letters, digits, _, - and .");
        EXPECT_EQ(call("set", { std::string(128, 'n'), "v" }), "()");
        EXPECT_EQ(call("set", { "setting", "v" }), "()") << "no dot: an ordinary name";

        // The dot is part of the reserved prefix, so "setting." with nothing after it is refused
        // while plain "setting" passed above. If setting.token were allowed, a script could reach
        // the keychain entry of the secret setting `token`, which is for the user to type. Reading
        // and removing are refused as well as setting.
        for (char const* name : { "account.x", "setting.token", "setting.", "account." }) {
            SCOPED_TRACE(name);
            std::string const refusal
                = std::string("Panicked: “") + name + "”: names starting setting. or account. are wendle's";
            EXPECT_EQ(call("get", { name }), refusal);
            EXPECT_EQ(call("set", { name, "v" }), refusal);
            EXPECT_EQ(call("remove", { name }), refusal);
        }

        ASSERT_EQ(call("remove", { "api" }), "()");
        EXPECT_EQ(call("get", { "api" }), "None");
        // Searches for the name with its quotes, as the list in the file writes it.
        EXPECT_EQ(file_text().find("\"api\""), std::string::npos);
        std::string const after = file_text();
        EXPECT_EQ(call("remove", { "never" }), "()");
        EXPECT_EQ(file_text(), after);
    }

    TEST_F(KeptTest, TheSettingsPageAndTheScriptWriteTheFileTogetherWithoutLosingAChange)
    {
        // The settings page changes settings from the window's thread while
        // the script sets its data: each write reads, changes and writes
        // under the one lock, so neither loses the other's.
        constexpr int CHANGES = 1000;
        // Each change gets a setting of its own, so a lost write shows up as a missing key instead
        // of being hidden by a later one. Finished before the threads start, the list is just read
        // from then on.
        std::vector<wendle_plugin::settings::SettingSpec> page_specs;
        for (int i = 0; i < CHANGES; ++i) {
            wendle_plugin::settings::SettingSpec spec = specs().front();
            spec.key = "s" + std::to_string(i);
            page_specs.push_back(std::move(spec));
        }
        // The 1000 has to match CHANGES, as the final counts rely on it. The range leaves out its
        // end, so the keys run from d0 to d999.
        Loaded script("pub fn fill() { for i in 0..1000 { wendle::store::set(`d${i}`, i); } }\n");
        std::atomic<bool> done = false;
        std::atomic<int> unreadable = 0;
        // Goes straight to store::modify with the file's path, not through the Host, so the
        // script's copy in memory learns nothing of these changes. The two sides meet in the file
        // alone.
        std::thread page([&] {
            for (int i = 0; i < CHANGES; ++i) {
                auto changed = wendle_plugin::store::modify(store_file(), [&](Store& store) {
                    // The specs were copied from `count`, which takes whole numbers from 0 to 10,
                    // so i % 11 stays in range: 10 gives 10, 11 gives 0 and 12 gives 1.
                    return store.set_setting(page_specs, page_specs[static_cast<std::size_t>(i)].key,
                        Value(static_cast<std::int64_t>(i % 11)));
                });
                EXPECT_TRUE(changed) << changed.error().message();
            }
        });
        // Reads the file over and over while both writers work, so a half-written file would be
        // counted. It may start before the first write, so a file that isn't there yet must also
        // read without an error.
        std::thread reader([&] {
            while (!done) {
                if (!read_store(store_file()))
                    ++unreadable;
            }
        });
        // An EXPECT, because an ASSERT would leave the function with both threads unjoined, and
        // destroying a joinable std::thread ends the program.
        EXPECT_EQ(script.outcome("fill"), "()");
        // The reader runs until both writers have finished, so `done` is set after this join. It
        // must be set before reader.join(), which would otherwise never return.
        page.join();
        done = true;
        reader.join();
        EXPECT_EQ(unreadable, 0) << "the file always parses";
        Store const written = read_store(store_file()).value();
        // The sizes rule out extra or missing keys, and the loop below checks each value, so a
        // change overwritten by the other side can't go unnoticed.
        EXPECT_EQ(written.settings.size(), static_cast<std::size_t>(CHANGES));
        EXPECT_EQ(written.data.size(), static_cast<std::size_t>(CHANGES));
        for (int i = 0; i < CHANGES; ++i) {
            EXPECT_EQ(written.data.at("d" + std::to_string(i)), Value(static_cast<std::int64_t>(i)));
            EXPECT_EQ(written.settings.at("s" + std::to_string(i)), Value(static_cast<std::int64_t>(i % 11)));
        }
    }

} // namespace kept_tests
} // namespace wendle_script::host
