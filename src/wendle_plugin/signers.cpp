/*
 * Decodes a plugin's signer log, proves its chain and works out which keys it leaves as signers.
 * Log::read and Log::parse only decode; Log::check has to pass before a set from signers or
 * signers_after means anything, because replay tests no signature. Both sets come from replay,
 * started from the founder's key in one and from an installed plugin's pinned keys in the other.
 * Log::append goes the other way: it tests a request against the present signers, then push
 * numbers, links and signs the change. Change::text joins the two directions, being what push
 * signs and check verifies.
 */
#include "wendle_plugin/signers.hpp"

#include <algorithm>

#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/package/format.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_plugin/toml/write.hpp"
#include "wendle_shared/ascii.hpp"

namespace wendle_plugin::signers {

namespace {

    // Each written line starts with "#", so a TOML parser skips it, and the blank line at the end
    // sets it apart from the first [[change]].
    constexpr std::string_view LOG_HEADER
        = "# Who may sign this plugin's updates. Each change is signed by a key that could\n"
          "# sign them when it was made; wendle plugin signers makes them. It's packed\n"
          "# with the plugin: keep it with its source.\n"
          "\n";

    // A word's position here is also its index in change_of's `given`, and missing fields are
    // looked for in this order.
    constexpr std::string_view CHANGE_KEYS[] = { "seq", "change", "key", "by", "prev", "sig" };

    std::string_view kind_word(Kind kind)
    {
        return kind == Kind::Add ? "add" : "remove";
    }

    std::string in_signers_file(std::string_view reason)
    {
        return std::string(FILE_NAME) + ": " + std::string(reason);
    }

    std::string unknown_change_key(std::string_view key)
    {
        std::string text = "unknown field `" + std::string(key) + "`, expected one of ";
        for (std::size_t i = 0; i < std::size(CHANGE_KEYS); ++i)
            text += (i ? ", `" : "`") + std::string(CHANGE_KEYS[i]) + "`";
        return text;
    }

    tl::expected<std::string, std::string> change_string(toml::Node const& node)
    {
        if (std::string const* text = node.as_string())
            return *text;
        return tl::unexpected("invalid type: " + toml::describe(node) + ", expected a string");
    }

    // Stops at the first problem. Fields given wrongly are reported before missing ones, which are
    // looked for only once the whole table has been read.
    tl::expected<Change, std::string> change_of(toml::Node const& node)
    {
        toml::Table const* table = node.as_table();
        if (!table)
            return tl::unexpected("invalid type: " + toml::describe(node) + ", expected struct Change");
        Change change;
        bool given[std::size(CHANGE_KEYS)] = {};
        for (auto const& [key, value] : *table) {
            auto const at = std::ranges::find(CHANGE_KEYS, key);
            if (at == std::end(CHANGE_KEYS))
                return tl::unexpected(unknown_change_key(key));
            auto const index = static_cast<std::size_t>(at - std::begin(CHANGE_KEYS));
            given[index] = true;
            if (key == "seq") {
                // TOML's integers are signed: a number below zero is no count.
                if (auto const* number = std::get_if<std::int64_t>(&value.value); number && *number >= 0)
                    change.seq = static_cast<std::uint64_t>(*number);
                else if (auto const* big = std::get_if<std::uint64_t>(&value.value))
                    change.seq = *big;
                else if (std::get_if<std::int64_t>(&value.value))
                    return tl::unexpected("invalid value: " + toml::describe(value) + ", expected u64");
                else
                    return tl::unexpected("invalid type: " + toml::describe(value) + ", expected u64");
                // `seq` is the only number. The keys below all go through the string test first,
                // so it has to leave the loop here.
                continue;
            }
            tl::expected<std::string, std::string> text = change_string(value);
            if (!text)
                return tl::unexpected(text.error());
            if (key == "change") {
                if (*text == "add")
                    change.change = Kind::Add;
                else if (*text == "remove")
                    change.change = Kind::Remove;
                else
                    return tl::unexpected("unknown variant `" + *text + "`, expected `add` or `remove`");
            } else if (key == "key") {
                change.key = std::move(*text);
            } else if (key == "by") {
                change.by = std::move(*text);
            } else if (key == "prev") {
                change.prev = std::move(*text);
            } else {
                change.sig = std::move(*text);
            }
        }
        for (std::size_t i = 0; i < std::size(CHANGE_KEYS); ++i) {
            // `prev` may be left out: it then stays empty, which is what check wants of the first
            // change and refuses in a later one.
            if (!given[i] && CHANGE_KEYS[i] != "prev")
                return tl::unexpected("missing field `" + std::string(CHANGE_KEYS[i]) + "`");
        }
        return change;
    }

    bool holds(Signers const& set, std::string_view key)
    {
        return std::ranges::find(set, key) != set.end();
    }

} // namespace

// These exact bytes are hashed and signed, so altering the layout would make existing logs fail
// check. A first change adding key K to plugin p gives the lines "wendle signers 1", "plugin p",
// "seq 1", "add K" and "prev ", the last with its trailing space. `sig` can't be among them, since
// it is made over them.
std::string Change::text(std::string_view id) const
{
    return "wendle signers 1\nplugin " + std::string(id) + "\nseq " + std::to_string(seq) + "\n"
        + std::string(kind_word(change)) + " " + key + "\nprev " + prev + "\n";
}

// The text holds `prev`, so each hash depends on the changes before it too.
std::string Change::hash(std::string_view id) const
{
    return package::sha256_hex(text(id));
}

// Order decides the result. Starting from {A}, if A adds B, B removes A and then A adds C, the set
// ends as {B}: by the third change A is no longer in it. A change by a stranger is passed over,
// not reported as an error.
Signers replay(std::span<Change const> changes, Signers start)
{
    Signers set = std::move(start);
    for (Change const& change : changes) {
        if (!holds(set, change.by))
            continue;
        if (change.change == Kind::Add) {
            if (!holds(set, change.key))
                set.push_back(change.key);
        } else {
            // Taking out a key that isn't there does nothing. Once the set is empty, the changes
            // that follow have no effect.
            std::erase(set, change.key);
        }
    }
    return set;
}

tl::expected<std::optional<Log>, std::string> Log::read(std::filesystem::path const& folder)
{
    wendle_shared::Result<std::string> text = wendle_fs::io::read_file(folder / FILE_NAME);
    if (!text) {
        // A missing file is a normal answer, an empty optional; other read failures are errors, so
        // an unreadable log isn't taken for none.
        if (text.error().kind() == wendle_shared::ErrorKind::NotFound)
            return std::optional<Log>();
        return tl::unexpected(in_signers_file(text.error().message()));
    }
    // Errors from parse already carry the file name, so they are passed on as they are.
    tl::expected<Log, std::string> log = parse(wendle_fs::text::lossy(*text));
    if (!log)
        return tl::unexpected(log.error());
    return std::optional<Log>(std::move(*log));
}

tl::expected<Log, std::string> Log::parse(std::string_view text)
{
    wendle_shared::Result<toml::Table> document = toml::parse(text);
    if (!document)
        return tl::unexpected(in_signers_file(document.error().message()));
    Log log;
    // Other top-level keys are ignored, and a document without `change` is an empty log.
    auto const found = document->find("change");
    if (found == document->end())
        return log;
    toml::Array const* changes = found->second.as_array();
    if (!changes)
        return tl::unexpected(
            in_signers_file("invalid type: " + toml::describe(found->second) + ", expected a sequence"));
    for (toml::Node const& node : *changes) {
        tl::expected<Change, std::string> change = change_of(node);
        if (!change)
            return tl::unexpected(in_signers_file(change.error()));
        log.change.push_back(std::move(*change));
    }
    return log;
}

std::string Log::to_text() const
{
    std::string out(LOG_HEADER);
    for (Change const& change : this->change) {
        out += "[[change]]\nseq = " + std::to_string(change.seq) + "\nchange = ";
        toml::append_string(out, kind_word(change.change));
        out += "\nkey = ";
        toml::append_string(out, change.key);
        out += "\nby = ";
        toml::append_string(out, change.by);
        out += "\nprev = ";
        toml::append_string(out, change.prev);
        out += "\nsig = ";
        toml::append_string(out, change.sig);
        out += "\n\n";
    }
    return out;
}

// Tests each change against its place in the chain, stopping at the first fault. Whether `by` was
// a signer at that moment isn't asked here; replay settles that.
tl::expected<void, std::string> Log::check(std::string_view id) const
{
    for (std::size_t i = 0; i < change.size(); ++i) {
        Change const& at = change[i];
        std::string const place = std::string(FILE_NAME) + ", change " + std::to_string(i + 1);
        // Numbers start at 1, so the change at index 0 must say 1.
        if (at.seq != i + 1)
            return tl::unexpected(place + ": it's numbered " + std::to_string(at.seq));
        // The hash is worked out afresh from the change before, so editing change 2 shows up as a
        // broken link in change 3.
        std::string const prev = i == 0 ? std::string() : change[i - 1].hash(id);
        if (at.prev != prev)
            return tl::unexpected(place + ": it doesn't follow the change before it");
        if (tl::expected<void, std::string> key = package::check_key(at.key); !key)
            return tl::unexpected(place + ": " + key.error());
        if (!package::verify_with(at.by, at.text(id), at.sig))
            return tl::unexpected(place + ": its signature doesn't match it (changed, or made for another plugin)");
        // signers starts its replay from the first change's `by`, which rests on this rule.
        if (i == 0 && (at.change != Kind::Add || at.key != at.by))
            return tl::unexpected(place + ": the first change adds the key that signs it");
    }
    return {};
}

Signers Log::signers() const
{
    if (change.empty())
        return {};
    // The founding change adds a key that is already in the starting set, so replay doesn't append
    // it a second time.
    return replay(change, { change.front().by });
}

tl::expected<Signers, std::string> Log::signers_after(std::string_view id, Trust const& installed) const
{
    // With no mark to continue from, the whole log is replayed, but from the pinned keys and not
    // from the log's own founder.
    if (!installed.log || installed.log->changes == 0)
        return replay(change, installed.keys);
    std::uint64_t const n = installed.log->changes;
    // The size test comes first because it guards the index. With a mark of 3 changes, the log
    // needs at least 3 and change[2] must hash to the mark's head; only later ones are then
    // replayed. In a log that passed check, that one hash also settles the changes before it.
    if (change.size() < n || change[n - 1].hash(id) != installed.log->head) {
        return tl::unexpected("its " + std::string(FILE_NAME)
            + " doesn't carry on from the one the version you have came with: changes were cut from it, or it was "
              "written again");
    }
    return replay(std::span<Change const>(change).subspan(n), installed.keys);
}

std::optional<Mark> Log::mark(std::string_view id) const
{
    if (change.empty())
        return std::nullopt;
    // signers_after reads the count back as the index of the last change plus one, so both parts
    // must describe the same log.
    return Mark { change.size(), change.back().hash(id) };
}

tl::expected<void, std::string> Log::append(
    std::string_view id, Kind kind, std::string_view key, package::Key const& signing)
{
    if (tl::expected<void, std::string> checked = package::check_key(key); !checked)
        return checked;
    // Keys are compared as texts, and every writer writes them lowercase.
    std::string const given = wendle_shared::ascii::lower(key);
    std::string const mine = signing.public_hex();
    // Founding comes before the signer test, which an empty log would otherwise fail. Adding B
    // with A's key to an empty log gives two changes: A adds A, then A adds B.
    if (change.empty())
        push(id, Kind::Add, mine, signing);
    Signers const now = signers();
    if (!holds(now, mine))
        return tl::unexpected(std::string("your key isn't one of its signers now, so it can't change who they are"));
    if (holds(now, given)) {
        if (kind == Kind::Add)
            return tl::unexpected(std::string("that key is one of its signers already"));
        // Signers may remove their own key as long as another one stays.
        if (now.size() == 1)
            return tl::unexpected(
                std::string("that's its only signer: add another first, or no one could sign its updates"));
    } else if (kind == Kind::Remove) {
        return tl::unexpected(std::string("that key isn't one of its signers"));
    }
    push(id, kind, given, signing);
    return {};
}

std::size_t Log::push(std::string_view id, Kind kind, std::string_view key, package::Key const& signing)
{
    Change next;
    next.seq = change.size() + 1;
    next.change = kind;
    next.key = std::string(key);
    next.by = signing.public_hex();
    // Number and link are both taken from the log before the new change goes in.
    next.prev = change.empty() ? std::string() : change.back().hash(id);
    // Signing comes last because the text covers `seq`, `change`, `key` and `prev`; setting one of
    // them afterwards would spoil the signature.
    next.sig = signing.sign_hex(next.text(id));
    change.push_back(std::move(next));
    return change.size();
}

} // namespace wendle_plugin::signers
