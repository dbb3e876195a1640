#pragma once
// What the user approved for each plugin, and what a plugin asks for beyond
// that. Kept per plugin id; a plugin without a grant was never approved.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_plugin/manifest.hpp"

namespace wendle_plugin::grants {

/// What one plugin was approved for.
struct Grant {
    std::string version;
    bool enabled = false;
    /// Dotted permission names, in byte order.
    std::set<std::string> permissions;
    bool operator==(Grant const&) const = default;
};

/// What a manifest asks for beyond its grant.
struct Request {
    std::vector<std::string> permissions;
    std::vector<std::string> hosts;
    std::vector<std::string> sockets;
    /// The plugin has no grant at all.
    bool first = false;
    bool operator==(Request const&) const = default;
};

struct Grants {
    std::map<std::string, Grant, std::less<>> plugins;

    /// Everything the manifest asks for, as for a plugin never approved;
    /// none for a plugin without a script, which is never asked about.
    static std::optional<Request> everything(manifest::Manifest const& manifest);

    /// The grant's switch; false without a grant.
    bool is_enabled(std::string_view plugin) const;
    /// Switches an existing grant; a plugin without one stays without.
    void set_enabled(std::string_view plugin, bool enabled);

    bool operator==(Grants const&) const = default;
};

} // namespace wendle_plugin::grants
