#pragma once
// A plugin talks to another program on this computer only through local
// stream sockets its manifest names and the user approved, and never through
// the sockets of agents, keyrings, system buses, container engines and the
// like. Also the process's registry of the plugin sockets open now.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "wendle_shared/result.hpp"

namespace wendle_plugin::ipc {

/// Where a socket lies: where running programs keep theirs, or in the
/// plugin's own folder.
enum class Place : std::uint8_t { Run, Own };

/// One socket rule: "run:discord-ipc-*", "own:agent".
struct SocketRule {
    /// Trimmed, ASCII letters lowered, star included; rules with equal
    /// texts are the same rule.
    std::string text;
    /// After the colon, without a trailing star: 1 to 64 bytes of a-z, 0-9,
    /// "-", "." and "_", not dots alone.
    std::string name;
    Place place = Place::Run;
    /// Every longer name beginning with `name`.
    bool wildcard = false;

    friend bool operator==(SocketRule const&, SocketRule const&) = default;
};

/// A plugin's socket rules in the manifest's order, no two alike. The empty
/// policy lets nothing through.
class IpcPolicy {
public:
    IpcPolicy() = default;

    /// The policy of a manifest's `sockets` entries, or one problem per bad
    /// entry, "socket “{entry}” in [ipc]: {why}", in entry order.
    static tl::expected<IpcPolicy, std::vector<std::string>> parse(std::span<std::string const> entries);

    /// The first rule that lets the socket name through. Fails with
    /// InvalidInput for a name that says no place or is a path, and with
    /// PermissionDenied for one no rule names.
    wendle_shared::Result<SocketRule const*> check(std::string_view name) const;
    /// The matched rule's place and the name after its first colon,
    /// trimmed and lowered; `check`'s failure otherwise.
    wendle_shared::Result<std::pair<Place, std::string>> resolve(std::string_view name) const;
    /// The rules whose text is one of `texts`, in this policy's order.
    IpcPolicy only(std::span<std::string const> texts) const;
    /// Every rule's text, in order.
    std::vector<std::string> sockets() const;

    std::vector<SocketRule> const& rules() const { return m_rules; }
    bool empty() const { return m_rules.empty(); }

    friend bool operator==(IpcPolicy const&, IpcPolicy const&) = default;

private:
    std::vector<SocketRule> m_rules;
};

/// The word of wendle's never list that a socket name or path hits: its last
/// part (or that without ".sock") being "bus", "pageant", "log" or "socket",
/// or one of the listed words anywhere in it, ASCII case ignored and "\" read
/// as "/". None when it hits nothing.
std::optional<std::string_view> never(std::string_view text);

/// Why a connected socket may not be used.
class Refused {
public:
    enum Kind : std::uint8_t { Never, NoSocket, SomeoneElse, System, NotHere, DoublesBack };

    Refused(Kind kind)
        : m_kind(kind)
    {
    }
    /// A hit of the never list, with its word.
    static Refused never(std::string_view word);

    Kind kind() const { return m_kind; }
    /// The never list's word; empty for the other kinds.
    std::string const& word() const { return m_word; }
    /// The sentence the script and the log are told.
    std::string says() const;

    friend bool operator==(Refused const&, Refused const&) = default;
    friend std::ostream& operator<<(std::ostream& out, Refused const& refused) { return out << refused.says(); }

private:
    Kind m_kind;
    std::string m_word;
};

/// What is known of a socket once it is connected.
struct Facts {
    /// The path's own metadata, links not followed, says it is a socket.
    bool is_socket = false;
    /// The peer's effective user id was read and is this process's.
    bool peer_is_me = false;
    /// The peer's effective user id was read and is 0.
    bool peer_is_root = false;
};

/// The facts of the socket at `path` that `connected` (a descriptor of a
/// connected local stream socket) reached. The peer's user comes from the
/// descriptor, never from the path, which may have been swapped for another
/// between looking at it and connecting.
Facts facts(std::string const& path, int connected);

/// Whether the socket at `path` (bytes, read as UTF-8 with bad sequences
/// replaced) may be used; none when it may. The path is judged as text and
/// the owner by `facts.peer_is_me` and `facts.peer_is_root`, which must be
/// read from the connected descriptor (see `facts`): a path can be changed
/// between its `lstat` and the `connect`, the connection can't.
std::optional<Refused> judge(std::string_view path, Facts const& facts);

/// One open connection of a plugin. Copies share the stop flag.
struct Open {
    std::string plugin;
    /// The socket name as the script passed it: "run:discord-ipc-0".
    std::string name;
    /// As text, bad UTF-8 replaced.
    std::string path;
    /// Set to ask the connection's thread to hang up.
    std::shared_ptr<std::atomic<bool>> stop;
    /// From 1, never used twice in the process.
    std::uint64_t id = 0;
    /// Seconds since the Unix epoch when it was recorded.
    std::uint64_t since = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

/// The open plugin sockets of the process. The UI thread lists and hangs
/// up, script threads open, connection threads count bytes and remove their
/// own record. Two locks, always taken list first, then id.
class Opens {
public:
    /// A plugin has at most this many sockets open, those hung up but not
    /// yet gone included.
    static constexpr std::size_t MOST = 10;

    struct Opened {
        std::uint64_t id = 0;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    /// The process's one registry.
    static Opens& global();

    /// Records a connection; fails (PermissionDenied) with "it has 10
    /// sockets open already" while the plugin has that many.
    wendle_shared::Result<Opened> opened(
        std::string_view plugin, std::string_view name, std::string_view path, std::uint64_t since);
    /// Adds to the byte counts of the connection; an unknown id is let be.
    void moved(std::uint64_t id, std::uint64_t sent, std::uint64_t received);
    /// Removes the connection's record.
    void gone(std::uint64_t id);
    /// Copies of the plugin's records, in the order they were opened.
    std::vector<Open> of(std::string_view plugin) const;
    /// Asks the connection's thread to stop; the record stays until `gone`.
    void hang_up(std::uint64_t id);
    void hang_up_all(std::string_view plugin);

private:
    mutable std::mutex m_list_lock;
    std::vector<Open> m_list;
    std::mutex m_id_lock;
    std::uint64_t m_last_id = 0;
};

} // namespace wendle_plugin::ipc

template<> struct fmt::formatter<wendle_plugin::ipc::Refused> : fmt::formatter<std::string_view> {
    auto format(wendle_plugin::ipc::Refused const& refused, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(refused.says(), context);
    }
};
