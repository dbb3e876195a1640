// The signer log: its chain, who it makes a signer, changing it, its file.

#include "wendle_plugin/signers.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_plugin/package/format.hpp"

namespace signers_tests {

using namespace wendle_plugin::signers;
using wendle_plugin::package::Key;

// The plugin id the logs here are signed for. It goes into push, check, mark and hash, so a log
// made for it fails at its first change when checked under another id.
constexpr std::string_view ID = "a.b";

// Repeats one hex digit 64 times, so a digit gives the same key in every test. The result is
// dereferenced unchecked: pass a digit that from_hex accepts.
Key key_of(char digit)
{
    return *Key::from_hex(std::string(64, digit));
}

struct Keys {
    Key a = key_of('1');
    Key b = key_of('2');
    Key c = key_of('3');
    Key d = key_of('4');
};

/// A founds it, A adds B, B adds C.
Log three_changes(Keys const& k)
{
    Log log;
    // push takes a change as given, which is why other tests can build logs with it that check
    // refuses. The order matters here: B has to be in before it signs the add of C.
    log.push(ID, Kind::Add, k.a.public_hex(), k.a);
    log.push(ID, Kind::Add, k.b.public_hex(), k.a);
    log.push(ID, Kind::Add, k.c.public_hex(), k.b);
    return log;
}

TEST(SignerLog, CheckNamesTheFirstBrokenChange)
{
    Keys const k;
    Log const good = three_changes(k);
    // The cases below are copies of this log with one thing altered, so they prove something only
    // if it passes unaltered.
    ASSERT_TRUE(good.check(ID));
    EXPECT_TRUE(Log {}.check(ID)) << "an empty log passes";

    struct Case {
        std::string_view name;
        Log log;
        std::string error;
        std::string_view id = ID;
    };
    // Works on its own copy, so a case never sees the damage done by another one.
    auto changed = [&good](auto change) {
        Log log = good;
        change(log);
        return log;
    };
    // The signatures of these two logs are right. What fails is the rule for the first change: it
    // has to be an add, and its key has to be the one that signs it.
    Log founder_adds_other;
    founder_adds_other.push(ID, Kind::Add, k.b.public_hex(), k.a);
    Log founder_removes;
    founder_removes.push(ID, Kind::Remove, k.a.public_hex(), k.a);
    // Errors count changes from 1, so change[0] is reported as change 1.
    std::string const at1 = "signers.toml, change 1: ";
    std::string const at2 = "signers.toml, change 2: ";
    // Some cases break several rules at once, and the expected text pins which is tested first.
    // After the plain swap, change[1] has seq 3 and a prev that doesn't match change[0] either:
    // the number is what gets reported.
    Case const cases[] = {
        { "numbered 2 first", changed([](Log& l) { l.change[0].seq = 2; }), at1 + "it's numbered 2" },
        { "prev x first", changed([](Log& l) { l.change[0].prev = "x"; }),
            at1 + "it doesn't follow the change before it" },
        { "another plugin's id", good, at1 + "its signature doesn't match it (changed, or made for another plugin)",
            "c.d" },
        { "a founder adding another key", founder_adds_other, at1 + "the first change adds the key that signs it" },
        { "a founder removing its key", founder_removes, at1 + "the first change adds the key that signs it" },
        { "two later changes swapped", changed([](Log& l) { std::swap(l.change[1], l.change[2]); }),
            at2 + "it's numbered 3" },
        { "swapped and renumbered", changed([](Log& l) {
             // The changes trade places and then trade their numbers back, so seq reads 1, 2, 3
             // again. The prev of the moved change still belongs to its old place, and that link
             // is what stops it.
             std::swap(l.change[1], l.change[2]);
             std::swap(l.change[1].seq, l.change[2].seq);
         }),
            at2 + "it doesn't follow the change before it" },
        { "a link in the chain rewritten", changed([](Log& l) { l.change[1].prev = l.change[0].hash("c.d"); }),
            at2 + "it doesn't follow the change before it" },
        { "a key that isn't hex", changed([](Log& l) { l.change[1].key = "zz"; }), at2 + "a key is 64 hex digits" },
        { "a key that isn't a point", changed([](Log& l) { l.change[1].key = "02" + std::string(62, '0'); }),
            at2 + "that isn't a key" },
        { "a signature of another change", changed([](Log& l) { l.change[1].sig = l.change[2].sig; }),
            at2 + "its signature doesn't match it (changed, or made for another plugin)" },
        { "a key swapped under its signature", changed([](Log& l) { l.change[1].key = l.change[2].key; }),
            at2 + "its signature doesn't match it (changed, or made for another plugin)" },
        { "a signer that isn't a key", changed([](Log& l) { l.change[1].by = "by"; }),
            at2 + "its signature doesn't match it (changed, or made for another plugin)" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const checked = c.log.check(c.id);
        // A case that passes check ends the whole test here, so error() is read only from a
        // failure.
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), c.error);
    }
}

TEST(SignerLog, ReplayCountsOnlyChangesBySignersOfTheMoment)
{
    Keys const k;
    std::string const a = k.a.public_hex(), b = k.b.public_hex(), c = k.c.public_hex(), d = k.d.public_hex();
    Log log = three_changes(k);
    EXPECT_EQ(log.signers(), (Signers { a, b, c }));

    // D signs a change of its own: the chain holds, but D was no signer.
    log.push(ID, Kind::Add, d, k.d);
    // check looks at numbers, links, keys and signatures, not at whether the signer had the right
    // to sign. That is settled by signers(), so a log can pass check and still hold changes that
    // don't count.
    ASSERT_TRUE(log.check(ID));
    EXPECT_EQ(log.signers(), (Signers { a, b, c }));
    // Removing B doesn't undo what B did.
    log.push(ID, Kind::Remove, b, k.a);
    EXPECT_EQ(log.signers(), (Signers { a, c }));
    // An add of a key already there keeps one.
    log.push(ID, Kind::Add, a, k.c);
    EXPECT_EQ(log.signers(), (Signers { a, c }));
    EXPECT_EQ(Log {}.signers(), Signers {});

    // Sets neither prev nor sig: replay goes by the kind, the key and the signer, and leaves chain
    // and signatures to check.
    auto made = [](std::uint64_t seq, Kind kind, std::string key, std::string by) {
        Change change;
        change.seq = seq;
        change.change = kind;
        change.key = std::move(key);
        change.by = std::move(by);
        return change;
    };
    Change const remove_a = made(1, Kind::Remove, a, b);
    EXPECT_EQ(replay(std::span(&remove_a, 1), { a, b, a }), (Signers { b })) << "every occurrence goes";
    // From { a, b }: change 1 drops a, change 2 adds c, change 3 has b remove itself, leaving { c
    // }. Change 4 is signed by b, who is out by then, so d never gets in.
    Change const both[] = { remove_a, made(2, Kind::Add, c, b), made(3, Kind::Remove, b, b), made(4, Kind::Add, d, b) };
    EXPECT_EQ(replay(both, { a, b }), (Signers { c })) << "once its own key is gone, B's changes stop counting";
    // With no keys to start from b is no signer, so none of its four changes counts.
    EXPECT_EQ(replay(both, {}), Signers {});
}

TEST(SignerLog, SignersAfterAPinReplayOnlyWhatCameAfterIt)
{
    Keys const k;
    std::string const a = k.a.public_hex(), b = k.b.public_hex(), c = k.c.public_hex(), d = k.d.public_hex();
    Log const old = three_changes(k);
    // A pin is the keys trusted at some moment and the log's mark then: the number of changes and
    // the hash of the last one.
    Trust const pinned { { a, b, c }, old.mark(ID) };
    ASSERT_EQ(pinned.log, (Mark { 3, old.change[2].hash(ID) }));
    EXPECT_EQ(Log {}.mark(ID), std::nullopt);

    Log longer = old;
    longer.push(ID, Kind::Add, d, k.c);
    longer.push(ID, Kind::Remove, a, k.b);
    // From { a, b, c }, change 4 by C adds d, then change 5 by B removes a.
    EXPECT_EQ(longer.signers_after(ID, pinned), (Signers { b, c, d }));
    // What the pin trusted is the start, whatever the early changes say:
    // only the two new changes are replayed.
    Trust const only_c { { c }, old.mark(ID) };
    // From { c }, change 4 by C adds d, but change 5 is signed by B, who isn't among the pinned
    // keys, so it's skipped.
    EXPECT_EQ(longer.signers_after(ID, only_c), (Signers { c, d }));

    std::string const cut
        = "its signers.toml doesn't carry on from the one the version you have came with: changes were "
          "cut from it, or it was written again";
    // Two changes are left where the mark speaks of three, so there's no third one to compare its
    // hash with.
    Log shorter = old;
    shorter.change.pop_back();
    EXPECT_EQ(shorter.signers_after(ID, pinned).error(), cut);
    // Five changes are more than the mark's three, so length alone wouldn't give this log away.
    // Its third change adds D where the pinned one added C, and so its hash differs from the
    // mark's.
    Log rewritten;
    rewritten.push(ID, Kind::Add, a, k.a);
    rewritten.push(ID, Kind::Add, b, k.a);
    rewritten.push(ID, Kind::Add, d, k.a);
    rewritten.push(ID, Kind::Add, c, k.a);
    rewritten.push(ID, Kind::Add, k.c.public_hex(), k.a);
    EXPECT_EQ(rewritten.signers_after(ID, pinned).error(), cut);

    EXPECT_EQ(Log {}.signers_after(ID, Trust { { a }, std::nullopt }), (Signers { a }));
    // The two changes by A don't count, since the keys start as { b }. The third, by B, adds c.
    EXPECT_EQ(old.signers_after(ID, Trust { { b }, Mark { 0, "" } }), (Signers { b, c }))
        << "without a mark every change is replayed from the keys";
}

TEST(SignerLog, AppendRefusesWhatWouldBreakItAndKeepsItValid)
{
    Keys const k;
    std::string const a = k.a.public_hex(), b = k.b.public_hex();
    Log log;
    // Appending to an empty log first makes the signing key its founder and only then judges the
    // change asked for. A is therefore a signer already when its own add is looked at, and the
    // refusal still leaves one change behind.
    EXPECT_EQ(log.append(ID, Kind::Add, a, k.a).error(), "that key is one of its signers already");
    ASSERT_EQ(log.change.size(), 1u) << "the founding change stays in memory";
    EXPECT_TRUE(log.check(ID));
    EXPECT_EQ(log.append(ID, Kind::Remove, a, k.a).error(),
        "that's its only signer: add another first, or no one could sign its updates");
    EXPECT_EQ(log.append(ID, Kind::Add, b, k.c).error(),
        "your key isn't one of its signers now, so it can't change who they are");
    EXPECT_EQ(log.append(ID, Kind::Remove, b, k.a).error(), "that key isn't one of its signers");
    // A is a signer, so these two refusals can only come from the key itself.
    EXPECT_EQ(log.append(ID, Kind::Add, "zz", k.a).error(), "a key is 64 hex digits");
    EXPECT_EQ(log.append(ID, Kind::Add, "02" + std::string(62, '0'), k.a).error(), "that isn't a key");
    EXPECT_EQ(log.change.size(), 1u) << "a refusal adds nothing";

    std::string upper_b = b;
    for (char& ch : upper_b)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Signers are compared as text, so one key kept in two spellings would pass for two signers.
    ASSERT_TRUE(log.append(ID, Kind::Add, upper_b, k.a));
    EXPECT_EQ(log.change.back().key, b) << "keys are written lowercase";
    // The founder has no lasting right: B can remove it, and its next change is refused like a
    // stranger's.
    ASSERT_TRUE(log.append(ID, Kind::Remove, a, k.b));
    EXPECT_EQ(log.append(ID, Kind::Add, k.c.public_hex(), k.a).error(),
        "your key isn't one of its signers now, so it can't change who they are");
    EXPECT_EQ(log.signers(), (Signers { b }));
    EXPECT_TRUE(log.check(ID));

    Log founded;
    // One call, two changes: A adds itself, then A adds B.
    ASSERT_TRUE(founded.append(ID, Kind::Add, b, k.a));
    EXPECT_EQ(founded.change.size(), 2u);
    EXPECT_EQ(founded.signers(), (Signers { a, b }));
    EXPECT_TRUE(founded.check(ID));
}

TEST(SignerLog, WritesItsFileAndReadsItBack)
{
    Keys const k;
    Log const log = three_changes(k);
    std::string const text = log.to_text();
    EXPECT_TRUE(text.starts_with("# Who may sign this plugin's updates. Each change is signed by a key that could\n"
                                 "# sign them when it was made; wendle plugin signers makes them. It's packed\n"
                                 "# with the plugin: keep it with its source.\n"
                                 "\n[[change]]\nseq = 1\nchange = \"add\"\nkey = \""))
        << text;
    // Each search starts at the last hit, which pins the order of the fields in change 2. A field
    // out of place would send the search on into change 3, the last one, with no [[change]] left
    // to find after it.
    std::size_t at = 0;
    for (std::string_view key : { "seq = 2", "change = ", "key = ", "by = ", "prev = ", "sig = ", "[[change]]" }) {
        std::size_t const found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    auto const read = Log::parse(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, log);
    EXPECT_EQ(Log::parse(Log {}.to_text()).value(), Log {});

    wendle_test::TempDir folder;
    // A missing file is a success holding nullopt, not an error.
    EXPECT_EQ(Log::read(folder.path()).value(), std::nullopt) << "no file, no log";
    folder.write("signers.toml", text);
    EXPECT_EQ(Log::read(folder.path()).value(), std::optional<Log>(log));
    // A folder by the file's name is there but can't be read as a file, which has to be an error
    // and not "no log".
    std::filesystem::create_directory(folder / "as-folder");
    std::filesystem::create_directory(folder / "as-folder/signers.toml");
    auto const unreadable = Log::read(folder / "as-folder");
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().starts_with("signers.toml: ")) << unreadable.error();
}

TEST(SignerLog, ParseRefusesWhatIsNoLog)
{
    // The keys and signature are no real ones: parse looks at the form alone and leaves their
    // meaning to check.
    std::string const change = "[[change]]\nseq = 1\nchange = \"add\"\nkey = \"k\"\nby = \"k\"\nsig = \"s\"\n";
    auto const without_prev = Log::parse(change);
    ASSERT_TRUE(without_prev) << without_prev.error();
    EXPECT_EQ(without_prev->change.at(0).prev, "");
    EXPECT_EQ(Log::parse("title = \"mine\"\n").value(), Log {}) << "no [[change]]: an empty log, other keys ignored";

    struct Case {
        std::string_view name;
        std::string text;
        std::string error;
    };
    // Replaces the first match in a copy. from has to occur in change, or replace throws
    // std::out_of_range.
    auto with = [&change](std::string_view from, std::string_view to) {
        std::string text = change;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // An unknown key inside a [[change]] is refused, though one at the top level is ignored. The
    // note lands inside because it follows sig with no new header between.
    Case const cases[] = {
        { "an extra key", change + "note = \"x\"\n",
            "signers.toml: unknown field `note`, expected one of `seq`, `change`, `key`, `by`, `prev`, `sig`" },
        { "Add", with("\"add\"", "\"Add\""), "signers.toml: unknown variant `Add`, expected `add` or `remove`" },
        { "a negative seq", with("seq = 1", "seq = -1"), "signers.toml: invalid value: integer `-1`, expected u64" },
        { "a seq as text", with("seq = 1", "seq = \"1\""), "signers.toml: invalid type: string \"1\", expected u64" },
        { "no sig", with("sig = \"s\"\n", ""), "signers.toml: missing field `sig`" },
        { "change isn't a list", "change = 3\n", "signers.toml: invalid type: integer `3`, expected a sequence" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const read = Log::parse(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
    auto const broken = Log::parse("[[change]\n");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("signers.toml: ")) << broken.error();
}

} // namespace signers_tests
