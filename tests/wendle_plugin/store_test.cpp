/*
 * Checks how a plugin's store turns values into TOML and back, what it refuses to take, and how
 * its file is loaded, saved and modified. The usual path is a Value put into a Store, written with
 * to_text, parsed again through the read helper and compared whole. Refusals are checked by their
 * message and, where a store was at stake, by its content staying as it was. The tests of deep and
 * copied values work on Value alone, without a Store. Tests that write a file do it in a temporary
 * folder of their own, so no state passes from one test to another.
 */
#include "wendle_plugin/store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <tuple>
#include <utility>

#include "random_value.hpp"
#include "support/temp_dir.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/settings.hpp"

namespace store_tests {

using wendle_plugin::settings::SettingKind;
using wendle_plugin::settings::SettingSpec;
using wendle_plugin::store::Store;
using wendle_plugin::store::Value;
using wendle_shared::ErrorKind;

// Going through std::int64_t makes a literal such as 7 the integer kind, where Value(7.0) would be
// a float.
Value integer(std::int64_t n)
{
    return Value(n);
}

// The [data] part of a store holding `data` alone.
std::string data_text(Value::Table data)
{
    Store store;
    store.data = std::move(data);
    std::string const text = store.to_text();
    // The 7 is the length of the header with its line end. The version, secrets and settings are
    // empty here, so the first match is the real header, which is written even when no plain line
    // follows it.
    return text.substr(text.find("[data]\n") + 7);
}

Store read(std::string_view text)
{
    auto store = Store::parse(text);
    // ASSERT_TRUE can't be used in a function that returns a value. A failed parse is recorded
    // here, and the test goes on with an empty Store.
    EXPECT_TRUE(store) << store.error().message();
    return store ? std::move(*store) : Store {};
}

// A list is written as [[...]] blocks only if it has items and all of them are tables; otherwise
// it goes on one line. Plain lines come before sub-tables, since a line after [data.a] would
// belong to data.a: that's why z precedes a.
TEST(PluginStoreWriting, PlacesEachValueByItsKind)
{
    Value::Table const table_a { { "a", integer(1) } };
    struct Case {
        char const* name;
        Value::Table data;
        std::string_view text;
    };
    // Keys are sorted by byte, so B comes before a. A key with a dot is quoted in a header, or it
    // would read as two levels. The float 2.0 keeps its .0, or it would read back as an integer.
    Case const cases[] = {
        { "mixed list inline", { { "k", Value(Value::List { integer(1), Value("x"), Value(table_a) }) } },
            "k = [1, \"x\", {a = 1}]\n" },
        { "list of tables", { { "k", Value(Value::List { Value(table_a), Value(table_a) }) } },
            "\n[[data.k]]\na = 1\n\n[[data.k]]\na = 1\n" },
        { "list of tables and an integer", { { "k", Value(Value::List { Value(table_a), integer(2) }) } },
            "k = [{a = 1}, 2]\n" },
        { "empty list", { { "k", Value(Value::List {}) } }, "k = []\n" },
        { "key order", { { "b", integer(1) }, { "B", integer(2) }, { "a", integer(3) } }, "B = 2\na = 3\nb = 1\n" },
        { "quoted path", { { "a.b", Value(Value::Table { { "c", Value(table_a) } }) } },
            "\n[data.\"a.b\"]\n\n[data.\"a.b\".c]\na = 1\n" },
        { "plain lines first", { { "a", Value(table_a) }, { "z", integer(9) } }, "z = 9\n\n[data.a]\na = 1\n" },
        { "floats", { { "n", Value(-NAN) }, { "i", Value(INFINITY) }, { "w", Value(2.0) }, { "e", Value(1e300) } },
            "e = 1e+300\ni = inf\nn = nan\nw = 2.0\n" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(data_text(c.data), c.text) << c.name;
}

TEST(PluginStoreWriting, DatesAndInfinitiesReadBackEqual)
{
    // A Value has no kind for dates: one is read as a table with a single private key holding its
    // text. It's written back as that table, not as a bare date, and still reads as an equal
    // store.
    Store store = read("[data]\nd = 1979-05-27\ni = -inf\n");
    std::string const text = store.to_text();
    EXPECT_NE(text.find("[data.d]\n\"$__toml_private_datetime\" = \"1979-05-27\"\n"), std::string::npos) << text;
    EXPECT_EQ(read(text), store);
}

TEST(PluginStoreWriting, RandomValuesReadBackEqual)
{
    wendle_plugin::testing::RandomValues random(28101);
    for (int i = 0; i < 10'000; ++i) {
        Store store;
        store.data = std::get<Value::Table>(random.table(0).value);
        store.settings = std::get<Value::Table>(random.table(3).value);
        std::string const text = store.to_text();
        Store const back = read(text);
        ASSERT_EQ(back, store) << text;
        // The text has to match too, so that writing a store just read changes nothing in its
        // file.
        ASSERT_EQ(back.to_text(), text);
    }
}

// How many levels lie under `top` along the way down (a list's first item, a
// table's "down"), how many of them kept what lies beside the way, and the
// value at the bottom.
template<class V> std::tuple<std::size_t, std::size_t, V*> way_down(V& top)
{
    std::size_t levels = 0;
    std::size_t kept = 0;
    // A moving pointer instead of recursion: a call for each level would run out of stack on the
    // million levels this is used for.
    V* here = &top;
    for (;;) {
        if (auto* list = std::get_if<Value::List>(&here->value); list && !list->empty()) {
            // The size is compared as well, so a level that gained an item counts as not kept,
            // just like one that lost its neighbour.
            kept += list->size() == 2 && (*list)[1] == Value("beside");
            here = &list->front();
        } else if (auto* table = std::get_if<Value::Table>(&here->value); table && table->contains("down")) {
            kept += table->size() == 2 && table->contains("beside") && table->at("beside") == integer(-1);
            here = &table->at("down");
        } else {
            // The pointer leads into top itself. A caller can change the bottom through it, but
            // only while top lives and keeps its shape.
            return { levels, kept, here };
        }
        ++levels;
    }
}

TEST(PluginStoreValue, AMillionLevelsDeepCopyAndDropWithoutRecursion)
{
    // Lists and tables by turns, each with something beside the way down: a
    // thread's stack holds nowhere near a million levels of destructors.
    constexpr std::size_t DEPTH = 1'000'000;
    // Built from the bottom up: 7 is the innermost value, and each round wraps all there is so far
    // in one more level.
    Value deep = integer(7);
    for (std::size_t i = 0; i < DEPTH; ++i) {
        if (i % 2 == 0) {
            Value::List list;
            // Moved in item by item. A braced list would copy its items, and so the whole depth
            // again at every round.
            list.push_back(std::move(deep));
            list.push_back(Value("beside"));
            deep = Value(std::move(list));
        } else {
            Value::Table table;
            table.emplace("down", std::move(deep));
            table.emplace("beside", integer(-1));
            deep = Value(std::move(table));
        }
    }

    Value copy = deep;
    auto [levels, kept, bottom] = way_down(copy);
    EXPECT_EQ(levels, DEPTH);
    EXPECT_EQ(kept, DEPTH);
    ASSERT_EQ(*bottom, integer(7));
    *bottom = integer(8);
    // The 8 was written at the bottom of the copy. The original still ending in 7 shows that the
    // two share nothing down there.
    EXPECT_EQ(*std::get<2>(way_down(std::as_const(deep))), integer(7));

    Value assigned = integer(1);
    assigned = copy;
    EXPECT_EQ(std::get<0>(way_down(std::as_const(assigned))), DEPTH);

    // The old value under the assignment goes too, and a value may take
    // the place of the one holding it.
    deep = std::move(copy);
    EXPECT_EQ(*std::get<2>(way_down(std::as_const(deep))), integer(8));
    // The last round, i = 999,999, is odd, so the top is a table with a "down". The source lies
    // inside the target: its content has to be taken out before the old table is destroyed. One
    // level goes, and 999,999 remain.
    deep = std::move(std::get<Value::Table>(deep.value).at("down"));
    auto const [under, kept_under, last] = way_down(std::as_const(deep));
    EXPECT_EQ(under, DEPTH - 1);
    EXPECT_EQ(kept_under, DEPTH - 1);
    EXPECT_EQ(*last, integer(8));
}

TEST(PluginStoreValue, CopiesEqualWhatTheyCopy)
{
    wendle_plugin::testing::RandomValues random(4711);
    for (int i = 0; i < 2'000; ++i) {
        Value const original = random.value(0);
        Value const copied(original);
        ASSERT_EQ(copied, original);
        // Starts as an integer, so assignment is also tried over a value that's already there,
        // often of another kind, which the copy constructor above never meets.
        Value assigned = integer(1);
        assigned = original;
        ASSERT_EQ(assigned, original);
    }
}

TEST(PluginStoreFile, ReadsItsFourKeys)
{
    EXPECT_EQ(read(""), Store {});
    EXPECT_EQ(read(Store {}.to_text()), Store {});
    // Both headers are written even with nothing under them; data_text relies on finding [data].
    EXPECT_EQ(Store {}.to_text(), "version = \"\"\nsecrets = []\n\n[settings]\n\n[data]\n");
    Store only_version = read("version = \"1.2.0\"");
    EXPECT_EQ(only_version.version, "1.2.0");
    EXPECT_TRUE(only_version.settings.empty() && only_version.data.empty() && only_version.secrets.empty());
    EXPECT_EQ(read("secrets = [\"b\", \"a\", \"b\"]").secrets, (std::set<std::string> { "a", "b" }));

    // An unknown top-level key is no error, but it isn't kept either: reading a file and writing
    // it again drops it.
    Store extra = read("other = 1\n[data]\nk = 2\n");
    EXPECT_EQ(extra.to_text().find("other"), std::string::npos);

    struct Refused {
        std::string_view text;
        std::string_view message;
    };
    static constexpr Refused REFUSED[] = {
        { "version = 3", "invalid type: integer `3`, expected a string" },
        { "data = \"x\"", "invalid type: string \"x\", expected a map" },
        { "secrets = [1]", "invalid type: integer `1`, expected a string" },
        { "version = 1979-05-27", "invalid type: date `1979-05-27`, expected a string" },
        { "secrets = 1979-05-27", "invalid type: date `1979-05-27`, expected a sequence" },
        { "[data]\nk = 1\nk = 2", "key \u201ck\u201d is defined twice" },
    };
    for (Refused const& r : REFUSED) {
        auto store = Store::parse(r.text);
        ASSERT_FALSE(store) << r.text;
        EXPECT_EQ(store.error().message(), r.message);
        EXPECT_EQ(store.error().kind(), ErrorKind::InvalidData);
    }
    // The two dates above are refused where a string or a list is due. Here a map is due, and a
    // date passes for one, since it reads as a table with one key.
    EXPECT_EQ(read("data = 1979-05-27").data, (Value::Table { { "$__toml_private_datetime", Value("1979-05-27") } }));
}

TEST(PluginStoreSet, HoldsKeysToTheirRule)
{
    Store store;
    // 128 characters is the longest key allowed; 129 is refused below.
    EXPECT_TRUE(store.set(std::string(128, 'k'), integer(1)));
    for (std::string_view key : { "a.b", "A-1", "_" })
        EXPECT_TRUE(store.set(std::string(key), integer(1))) << key;
    // The dot is part of the key: "a.b" comes back as one entry, not as b inside a.
    EXPECT_EQ(read(store.to_text()).data.count("a.b"), 1u);
    Store const before = store;
    // The last key is a letter, but not an ASCII one, so it's refused with the rest.
    for (std::string key :
        { std::string(129, 'k'), std::string(), std::string("a b"), std::string("a/b"), std::string("\u00e9") }) {
        auto refused = store.set(key, integer(2));
        ASSERT_FALSE(refused) << key;
        EXPECT_EQ(refused.error().message(), "\u201c" + key + "\u201d can't be a key: use letters, digits, _, - and .");
    }
    EXPECT_EQ(store, before);
}

TEST(PluginStoreSet, RefusesWhatWouldOutgrowTheLimit)
{
    Store store;
    std::size_t const empty = store.to_text().size();
    // `k = "…"` plus its line end.
    std::size_t const overhead = std::string("k = \"\"\n").size();
    // What remains for the text itself. An x needs no escape and takes one byte, so this many of
    // them fill the store to its last byte, and the limit itself is still allowed.
    std::size_t const exact = wendle_plugin::store::MAX_STORE_BYTES - empty - overhead;
    EXPECT_TRUE(store.set("k", Value(std::string(exact, 'x'))));
    EXPECT_EQ(store.to_text().size(), wendle_plugin::store::MAX_STORE_BYTES);

    auto full = store.set("k", Value(std::string(exact + 1, 'x')));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().message(), "the store is full: it holds up to 1024 KB");
    EXPECT_EQ(full.error().kind(), ErrorKind::StorageFull);
    // The refused value was one byte too long, and the one before it is still in place.
    EXPECT_EQ(std::get<std::string>(store.data.at("k").value).size(), exact);
    EXPECT_FALSE(store.set("new", integer(1)));
    EXPECT_FALSE(store.data.contains("new"));

    // Secret names pushed it over; only a set that brings it back under passes.
    store.secrets.insert(std::string(100, 's'));
    // The secret was put in directly, past the limit check, and its name adds at least 100 bytes.
    // Giving back 10 leaves the store over, so this fails though it makes the store smaller: the
    // size after the change decides.
    EXPECT_FALSE(store.set("k", Value(std::string(exact - 10, 'x'))));
    EXPECT_TRUE(store.set("k", Value("small")));
}

// Whole numbers from 0 to 10, or a secret text.
SettingSpec spec(std::string key, Value fallback, bool secret = false)
{
    SettingSpec setting;
    setting.key = std::move(key);
    setting.default_value = std::move(fallback);
    if (secret)
        setting.kind = SettingKind::Text { "", 100, false, true };
    else
        setting.kind = SettingKind::Number { "", 0.0, 10.0, 1.0, true, wendle_plugin::settings::NumberStyle::Stepper };
    return setting;
}

TEST(PluginStoreSettings, SetsThroughTheFirstSpecOfAKey)
{
    std::vector<SettingSpec> specs { spec("size", integer(1)), spec("size", integer(2)),
        spec("token", Value(""), true) };
    // The second spec of a key refuses every number: it must never be asked.
    specs[1].kind = SettingKind::Switch {};
    Store store;
    auto unknown = store.set_setting(specs, "width", integer(1));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "there's no setting \u201cwidth\u201d");
    // "x" would do as a text. It's the secrecy of the setting that refuses it, so a secret never
    // reaches the store's file by this way.
    auto secret = store.set_setting(specs, "token", Value("x"));
    ASSERT_FALSE(secret);
    EXPECT_EQ(secret.error().message(), "\u201ctoken\u201d is secret: it's kept in the keychain, not the store");
    auto refused = store.set_setting(specs, "size", integer(11));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "\u201csize\u201d takes a whole number from 0 to 10");
    // None of the three refusals left anything behind.
    EXPECT_TRUE(store.settings.empty());

    // Kept in the setting's own form: a whole float as an integer.
    ASSERT_TRUE(store.set_setting(specs, "size", Value(4.0)));
    EXPECT_EQ(store.settings.at("size"), integer(4));
    EXPECT_EQ(store.setting(specs[0]), integer(4));
}

TEST(PluginStoreSettings, AStoredValueTheCheckRefusesReadsAsTheDefault)
{
    SettingSpec const size = spec("size", integer(1));
    // 50 gets in through the file, past set_setting. Parsing knows no specs, so the range of 0 to
    // 10 is first applied when the setting is read.
    Store store = read("[settings]\nsize = 50\n");
    EXPECT_EQ(store.setting(size), integer(1));
    // Reading falls back to the default without mending what's stored, so a spec with a range that
    // takes in 50 would still find it.
    EXPECT_EQ(store.settings.at("size"), integer(50));
    EXPECT_EQ(Store {}.setting(size), integer(1));
}

TEST(PluginStoreFiles, SavesBesideItsIdAndLoadsBack)
{
    wendle_test::TempDir config;
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.notes");
    ASSERT_TRUE(id);
    EXPECT_EQ(
        wendle_plugin::installed::store_path("/c", *id), std::filesystem::path("/c/plugin-data/acme.notes/store.toml"));
    EXPECT_EQ(wendle_plugin::installed::grants_path("/c"), std::filesystem::path("/c/plugins/grants.toml"));

    std::filesystem::path const path = wendle_plugin::installed::store_path(config.path(), *id);
    // A file that isn't there loads as an empty store, not as an error, so a plugin's first run
    // needs no special case.
    auto missing = Store::load(path);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, Store {});
    Store store;
    ASSERT_TRUE(store.set("count", integer(3)));
    // Nothing here has made the plugin-data/acme.notes folders, so save has to create them.
    ASSERT_TRUE(store.save(path));
    auto loaded = Store::load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, store);
}

TEST(PluginStoreFiles, ModifyKeepsEveryWritersChange)
{
    wendle_test::TempDir config;
    std::filesystem::path const path = config / "plugin-data/acme.notes/store.toml";
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&path, t] {
            for (int i = 0; i < 25; ++i) {
                // Reading, changing and writing have to be one step for all writers. If two of
                // them read the same file, the later save would drop the key the earlier one had
                // added.
                auto written = wendle_plugin::store::modify(path, [&](Store& store) {
                    return store.set("k" + std::to_string(t) + "-" + std::to_string(i), integer(i));
                });
                // A failure returns from this lambda alone: it ends one writer while the others go
                // on, and the count below then falls short.
                ASSERT_TRUE(written);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    auto loaded = Store::load(path);
    ASSERT_TRUE(loaded);
    // Four writers with 25 keys each, and no two keys alike, as a key holds both the writer's
    // number and the round's.
    EXPECT_EQ(loaded->data.size(), 100u);

    // The callback's own refusal, here for the space in the key, is what modify hands back.
    auto refused = wendle_plugin::store::modify(path, [](Store& store) { return store.set("a b", integer(1)); });
    EXPECT_FALSE(refused);
}

} // namespace store_tests
