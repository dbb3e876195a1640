/*
 * Decides which local sockets a plugin may use and keeps track of those in use. Manifest entries
 * become rules, and a script's socket name is matched against them and split into a place and a
 * name. A connected socket is then judged by its path and its peer's user. The never list is
 * consulted both for the rules and for the path, since a wildcard rule can't show every name it
 * will match. Apart from that, a registry shared by the whole process holds a record per
 * connection, with a stop flag through which one thread asks another to hang up.
 */
#include "wendle_plugin/ipc.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>

namespace wendle_plugin::ipc {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // Matches exactly, so callers lower the text first; "run :x" fails because the space stays in
    // the word.
    std::optional<Place> place_of(std::string_view word)
    {
        if (word == "run")
            return Place::Run;
        if (word == "own")
            return Place::Own;
        return std::nullopt;
    }

    // Leaving out "/" and "\" keeps paths out of rules, and leaving out "*" means a star can stand
    // only at the end, where the parser has already taken it off. Capitals are lowered before they
    // get here.
    bool is_name_byte(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    }

    // Names that are dangerous only as a socket's whole last part.
    constexpr std::array<std::string_view, 4> WHOLE_NAMES = { "bus", "pageant", "log", "socket" };

    // Agents, keyrings, buses, container engines, display servers, system
    // services and wendle's own: hit anywhere in a name or path.
    constexpr std::array<std::string_view, 38> WORDS = { "docker.sock", "docker_engine", "podman.sock", "containerd",
        "crio.sock", "buildkit", "lima", "ssh-agent", "ssh_auth", "agent.ssh", "gpg-agent", "gnupg", "keyring", "gcr",
        "dbus", "system_bus_socket", ".x11-unix", "wayland-", "mutter", "mir_socket", "systemd", "/run/udev", "journal",
        "/dev/log", "snapd", "pcscd", "polkit", "acpid", "lsass", "winreg", "srvsvc", "samr", "atsvc", "epmapper",
        "spoolss", "netlogon", "protected_storage", "wendle-instance" };

    std::string forward_slashes(std::string text)
    {
        std::ranges::replace(text, '\\', '/');
        return text;
    }

    // A "." leading a relative path, or a ".." anywhere, once repeated
    // separators and inner "." parts are set aside.
    bool doubles_back(std::string_view path)
    {
        // An absolute path starts with this false, so "/./a" and "a/./b" pass while "./a" is
        // caught. A ".." is caught in any position, as in "a/../b".
        bool first = !path.starts_with('/');
        while (!path.empty()) {
            std::size_t const slash = path.find('/');
            std::string_view const part = path.substr(0, slash);
            if (part == ".." || (first && part == "."))
                return true;
            if (!part.empty())
                first = false;
            if (slash == std::string_view::npos)
                break;
            path.remove_prefix(slash + 1);
        }
        return false;
    }

} // namespace

// Each entry stops at its first problem, so it adds at most one. Any problem at all discards the
// whole policy, good rules included.
tl::expected<IpcPolicy, std::vector<std::string>> IpcPolicy::parse(std::span<std::string const> entries)
{
    IpcPolicy policy;
    std::vector<std::string> problems;
    for (std::string const& entry : entries) {
        auto refuse = [&](std::string_view why) {
            problems.push_back("socket " + curly(entry) + " in [ipc]: " + std::string(why));
        };
        SocketRule rule;
        // An entry " Run:Discord-IPC-* " ends up with the text "run:discord-ipc-*", the name
        // "discord-ipc-" and the wildcard set.
        rule.text = wendle_shared::ascii::lower(wendle_shared::utf8::trim(entry));
        std::size_t const colon = rule.text.find(':');
        if (colon == std::string::npos) {
            refuse("it doesn't say where: \u201crun:name\u201d for a running program's socket, \u201cown:name\u201d "
                   "for one of its own");
            continue;
        }
        std::optional<Place> const place = place_of(std::string_view(rule.text).substr(0, colon));
        if (!place) {
            refuse("there's no such place: \u201crun:\u201d is where running programs keep theirs, \u201cown:\u201d is "
                   "its own folder");
            continue;
        }
        // A view into `rule.text`: it has to be copied into `rule.name` before the rule is moved
        // into the policy.
        std::string_view name = std::string_view(rule.text).substr(colon + 1);
        if (name.empty()) {
            refuse("it has no name");
            continue;
        }
        if (name.ends_with('*')) {
            rule.wildcard = true;
            // Takes off one star only; "run:a**" leaves "a*", which the byte test below refuses.
            name.remove_suffix(1);
            if (name.empty()) {
                refuse("a * stands for the rest of a name, like discord-ipc-*");
                continue;
            }
        }
        if (!std::ranges::all_of(name, is_name_byte)) {
            refuse("a name is letters, digits, dashes, underscores and dots");
            continue;
        }
        // Only ASCII gets this far, so bytes and characters agree. The star is already gone and
        // doesn't count.
        if (name.size() > 64) {
            refuse("its name is longer than 64 characters");
            continue;
        }
        // Relies on the empty name having been refused above, since all_of is true for an empty
        // range.
        if (std::ranges::all_of(name, [](char c) { return c == '.'; })) {
            refuse("a name of dots alone points at a folder, not a socket");
            continue;
        }
        // Sees the name without its star: "run:ssh-agent*" is refused here, but "run:ssh*" hits no
        // word and is left to the judging of the real path.
        if (std::optional<std::string_view> const word = never(name)) {
            refuse("wendle never opens that one (" + std::string(*word) + ")");
            continue;
        }
        rule.place = *place;
        rule.name = std::string(name);
        // Equal texts are one rule, and a repeat is dropped without a problem; "run:a" and
        // "run:a*" are two.
        bool const known
            = std::ranges::any_of(policy.m_rules, [&](SocketRule const& kept) { return kept.text == rule.text; });
        if (!known)
            policy.m_rules.push_back(std::move(rule));
    }
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return policy;
}

wendle_shared::Result<SocketRule const*> IpcPolicy::check(std::string_view name) const
{
    std::string const asked = wendle_shared::ascii::lower(wendle_shared::utf8::trim(name));
    std::size_t const colon = asked.find(':');
    if (colon == std::string::npos) {
        return fail(
            ErrorKind::InvalidInput, curly(name) + " doesn't say where: \u201crun:name\u201d, or \u201cown:name\u201d");
    }
    std::optional<Place> const place = place_of(std::string_view(asked).substr(0, colon));
    if (!place)
        return fail(ErrorKind::InvalidInput, curly(name) + " isn't somewhere wendle opens sockets");
    std::string_view const rest = std::string_view(asked).substr(colon + 1);
    // Has to come before the rules: "discord-ipc-/../x" begins with "discord-ipc-" and would
    // satisfy a wildcard.
    if (rest.find_first_of("/\\") != std::string_view::npos || rest.find("..") != std::string_view::npos)
        return fail(ErrorKind::InvalidInput, curly(name) + " is a path, and a socket is named, not found");
    for (SocketRule const& rule : m_rules) {
        if (rule.place != *place)
            continue;
        // A wildcard wants at least one more byte, so "discord-ipc-*" takes "discord-ipc-0" but
        // not "discord-ipc-".
        bool const named
            = rule.wildcard ? rest.size() > rule.name.size() && rest.starts_with(rule.name) : rest == rule.name;
        // The pointer leads into `m_rules` and is good only while this policy lives and isn't
        // assigned to.
        if (named)
            return &rule;
    }
    return fail(ErrorKind::PermissionDenied, curly(name) + " isn't one of the sockets it names");
}

wendle_shared::Result<std::pair<Place, std::string>> IpcPolicy::resolve(std::string_view name) const
{
    SocketRule const* rule = WENDLE_TRY(check(name));
    std::string asked = wendle_shared::ascii::lower(wendle_shared::utf8::trim(name));
    // The check has passed, so a colon is certain to be found. The name returned is the one asked
    // for, "discord-ipc-0", not the rule's prefix.
    return std::pair { rule->place, asked.substr(asked.find(':') + 1) };
}

IpcPolicy IpcPolicy::only(std::span<std::string const> texts) const
{
    IpcPolicy narrowed;
    for (SocketRule const& rule : m_rules) {
        // Texts that match no rule are ignored, so the result can't allow more than this policy
        // does. They must be spelled as `sockets` gives them, since nothing is lowered here.
        if (std::ranges::find(texts, rule.text) != texts.end())
            narrowed.m_rules.push_back(rule);
    }
    return narrowed;
}

std::vector<std::string> IpcPolicy::sockets() const
{
    std::vector<std::string> texts;
    texts.reserve(m_rules.size());
    for (SocketRule const& rule : m_rules)
        texts.push_back(rule.text);
    return texts;
}

std::optional<std::string_view> never(std::string_view text)
{
    std::string const seen = forward_slashes(wendle_shared::ascii::lower(text));
    // Without a slash, rfind gives npos and adding 1 wraps to 0, which makes the whole text its
    // own last part.
    std::string_view const base = std::string_view(seen).substr(seen.rfind('/') + 1);
    std::string_view const stem = base.ends_with(".sock") ? base.substr(0, base.size() - 5) : base;
    // "/run/user/1000/bus" and "bus.sock" are hits, "omnibus" is not. The word returned views a
    // literal, so it outlives `text`.
    for (std::string_view word : WHOLE_NAMES) {
        if (stem == word || base == word)
            return word;
    }
    for (std::string_view word : WORDS) {
        if (seen.find(word) != std::string::npos)
            return word;
    }
    return std::nullopt;
}

Refused Refused::never(std::string_view word)
{
    Refused refused(Never);
    refused.m_word = std::string(word);
    return refused;
}

std::string Refused::says() const
{
    switch (m_kind) {
    case Never:
        return "wendle never opens that one: " + m_word;
    case NoSocket:
        return "there's no socket there";
    case SomeoneElse:
        return "it belongs to someone else on this computer";
    case System:
        return "it belongs to the system, not to you";
    case NotHere:
        return "it isn't on this computer";
    case DoublesBack:
        return "its path doubles back on itself";
    }
    return {};
}

// The order of the tests decides which reason is told: what the path's text shows comes before
// anything learned from the connection.
std::optional<Refused> judge(std::string_view path, Facts const& facts)
{
    std::string const text = wendle_fs::text::lossy(path);
    std::string const copy = forward_slashes(text);
    if (!text.empty()) {
        // "\\server\pipe\x" reads as "//server/pipe/x" and is remote, while "\\.\pipe\x" is a pipe
        // of this computer. On Linux a leading NUL marks an abstract socket, which has no file to
        // look at; "@" is its usual written form.
        bool const remote
            = wendle_shared::utf8::count_chars(copy) > 1 && copy.starts_with("//") && !copy.starts_with("//./pipe/");
        if (remote || text.front() == '\0' || text.front() == '@')
            return Refused::NotHere;
    }
    if (doubles_back(copy))
        return Refused::DoublesBack;
    if (std::optional<std::string_view> const word = never(text))
        return Refused::never(*word);
    if (!facts.is_socket)
        return Refused::NoSocket;
    // Tested before `peer_is_me`, so a process running as root is refused root's sockets too. When
    // the peer's user couldn't be read both flags are false, and the answer is SomeoneElse.
    if (facts.peer_is_root)
        return Refused::System;
    if (facts.peer_is_me)
        return std::nullopt;
    return Refused::SomeoneElse;
}

Opens& Opens::global()
{
    static Opens opens;
    return opens;
}

wendle_shared::Result<Opens::Opened> Opens::opened(
    std::string_view plugin, std::string_view name, std::string_view path, std::uint64_t since)
{
    // Counting and adding share one hold of the lock; otherwise two threads could both count nine
    // and both add, making eleven.
    std::lock_guard const list(m_list_lock);
    auto const open_now = std::ranges::count_if(m_list, [&](Open const& open) { return open.plugin == plugin; });
    if (static_cast<std::size_t>(open_now) >= MOST)
        return fail(ErrorKind::PermissionDenied, "it has " + std::to_string(MOST) + " sockets open already");
    std::uint64_t id = 0;
    {
        std::lock_guard const ids(m_id_lock);
        // Incremented before use, so the first id is 1 and 0 never names a connection.
        id = ++m_last_id;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The record and the caller hold the same flag, which is how a later hang-up reaches the
    // connection's thread.
    m_list.push_back(Open { std::string(plugin), std::string(name), std::string(path), stop, id, since, 0, 0 });
    return Opened { id, std::move(stop) };
}

void Opens::moved(std::uint64_t id, std::uint64_t sent, std::uint64_t received)
{
    std::lock_guard const list(m_list_lock);
    auto const found = std::ranges::find(m_list, id, &Open::id);
    // Bytes reported after the record was removed are dropped.
    if (found == m_list.end())
        return;
    found->sent += sent;
    found->received += received;
}

void Opens::gone(std::uint64_t id)
{
    std::lock_guard const list(m_list_lock);
    // Frees one of the plugin's places under MOST. The flag lives on for whoever still holds it.
    std::erase_if(m_list, [&](Open const& open) { return open.id == id; });
}

std::vector<Open> Opens::of(std::string_view plugin) const
{
    std::lock_guard const list(m_list_lock);
    std::vector<Open> copies;
    for (Open const& open : m_list) {
        if (open.plugin == plugin)
            copies.push_back(open);
    }
    return copies;
}

void Opens::hang_up(std::uint64_t id)
{
    std::lock_guard const list(m_list_lock);
    auto const found = std::ranges::find(m_list, id, &Open::id);
    // Only raises the flag; the place under MOST stays taken until the record is removed.
    if (found != m_list.end())
        found->stop->store(true);
}

void Opens::hang_up_all(std::string_view plugin)
{
    std::lock_guard const list(m_list_lock);
    // Reaches the connections recorded at this moment; one opened afterwards starts with a flag of
    // its own, unset.
    for (Open const& open : m_list) {
        if (open.plugin == plugin)
            open.stop->store(true);
    }
}

} // namespace wendle_plugin::ipc
