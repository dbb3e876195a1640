#pragma once
// What the user approved for each plugin, what a plugin asks for beyond
// that, and the gate a running plugin asks before each guarded call. Kept
// per plugin id; a plugin without a grant was never approved.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/permission.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::grants {

/// What one plugin was approved for.
struct Grant {
    /// The plugin's version when it was approved.
    std::string version;
    bool enabled = false;
    /// Dotted permission names, in byte order. A name this build doesn't
    /// know stays, and never matches.
    std::set<std::string> permissions;
    /// Host and socket rule texts, in the manifest's order.
    std::vector<std::string> hosts;
    std::vector<std::string> sockets;
    /// For each plugin it hears, the permission names that plugin had been
    /// granted when hearing it was approved.
    std::map<std::string, std::set<std::string>> heard;

    bool operator==(Grant const&) const = default;
};

/// The signers a plugin's updates must come from: one key or a list of
/// keys, as older files wrote them, or a trust, the only form written now.
/// Kept in the form read until pinned again.
using Pinned = std::variant<std::string, std::vector<std::string>, signers::Trust>;

/// What a manifest asks for beyond its grant.
struct Request {
    /// In the permissions' own order.
    std::vector<permission::Permission> permissions;
    std::vector<std::string> hosts;
    std::vector<std::string> sockets;
    /// Per heard plugin, its permissions not yet approved for hearing.
    std::vector<std::pair<manifest::PluginId, std::vector<permission::Permission>>> heard;
    /// The plugin has no grant at all.
    bool first = false;

    bool operator==(Request const&) const = default;
};

/// What one running plugin may do, fixed when it starts. A plain value: each
/// thread that needs it holds its own copy. Every refusal is a finished
/// sentence beginning with the plugin's name.
class Gate {
public:
    Gate(std::string id, std::string name, net::NetPolicy net_policy, ipc::IpcPolicy ipc_policy,
        permission::Set granted, permission::Set withheld);

    /// Nothing when the plugin may use the permission, else why not.
    std::optional<std::string> check(permission::Permission permission) const;
    bool allows(permission::Permission permission) const { return !check(permission); }
    /// The target when `net` is allowed and a rule lets the address through.
    tl::expected<net::Target, std::string> check_url(std::string_view url) const;
    /// The place and name of the socket when `ipc` is allowed and a rule
    /// names it.
    tl::expected<std::pair<ipc::Place, std::string>, std::string> check_socket(std::string_view name) const;

    /// Holds back permissions for this run; only granted ones can be, so
    /// the withheld stay a part of the granted.
    void withhold(permission::Set permissions);
    /// Holds back permissions because the open vault keeps plugins away
    /// from its notes; their refusal says so, not that a preview holds them.
    void keep_from_vault(permission::Set permissions);

    std::string const& id() const { return m_id; }
    std::string const& name() const { return m_name; }
    net::NetPolicy const& net_policy() const { return m_net; }
    ipc::IpcPolicy const& ipc_policy() const { return m_ipc; }
    permission::Set granted() const { return m_granted; }
    permission::Set withheld() const { return m_withheld; }
    /// Those of `withheld` the open vault keeps from the plugin.
    permission::Set vault_kept() const { return m_vault_kept; }

    bool operator==(Gate const&) const = default;

private:
    std::string m_id;
    std::string m_name;
    net::NetPolicy m_net;
    ipc::IpcPolicy m_ipc;
    permission::Set m_granted;
    permission::Set m_withheld;
    permission::Set m_vault_kept;
};

/// The first line of grants.toml.
inline constexpr std::string_view HEADER
    = "# What you approved for each plugin. Delete a plugin's table to be asked again.";

struct Grants {
    std::map<std::string, Grant, std::less<>> plugins;
    std::map<std::string, Pinned, std::less<>> signers;
    /// Held back from the plugins' gates; never written, empty after a load.
    std::map<std::string, permission::Set, std::less<>> held;

    /// The grants a file holds. Never fails: a missing file, or one that
    /// isn't TOML of the grants' shape, gives empty grants.
    static Grants load(std::filesystem::path const& path);
    /// The grants of a file's text, or none when it isn't of their shape.
    static std::optional<Grants> from_text(std::string_view text);
    /// The whole file: the header, an empty line, `plugins` then `signers`.
    /// Fails (InvalidData) only for what TOML can't hold: a signer log count
    /// beyond 2^63 - 1.
    wendle_shared::Result<std::string> to_text() const;

    /// What the manifest asks for beyond its grant; none for a plugin
    /// without a script, and for one whose grant covers everything.
    std::optional<Request> request(manifest::Manifest const& manifest) const;
    /// Everything the manifest asks for, as for a plugin never approved;
    /// none for a plugin without a script, which is never asked about.
    static std::optional<Request> everything(manifest::Manifest const& manifest);
    /// Grants all the manifest asks for, switched on, replacing any grant;
    /// heard plugins' granted names are taken as they are now.
    void approve(manifest::Manifest const& manifest);
    void hold_back(std::string_view plugin, permission::Set permissions);

    /// The grant's switch; false without a grant.
    bool is_enabled(std::string_view plugin) const;
    /// Switches an existing grant; a plugin without one stays without.
    void set_enabled(std::string_view plugin, bool enabled);

    /// The signers the plugin is pinned to, whatever form they were kept in.
    std::optional<signers::Trust> trust(std::string_view plugin) const;
    /// Pins the plugin to these signers; a trust without keys unpins it.
    void pin_signers(std::string_view plugin, signers::Trust trust);
    /// Drops the plugin's grant, signers and held-back permissions.
    void forget(std::string_view plugin);

    /// The running plugin's gate; none without a grant, with the grant
    /// switched off, without a script, or while anything is unapproved.
    std::optional<Gate> gate(manifest::Manifest const& manifest) const;

    bool operator==(Grants const&) const = default;
};

/// Writes the grants to `path` by atomic replace, making its folder. A file
/// there that doesn't read as grants (and so was loaded as none) is first
/// moved aside to "grants.toml.unreadable" rather than lost; its new path is
/// given back so the caller can say so. Nothing is replaced when the text
/// can't be made.
wendle_shared::Result<std::optional<std::filesystem::path>> save(
    std::filesystem::path const& path, Grants const& grants);

} // namespace wendle_plugin::grants
