#pragma once
// Who may sign a plugin's packages: the keys an installed plugin is pinned
// to, and the point its signer log had reached when it was installed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wendle_plugin::signers {

/// A point in a plugin's signer log.
struct Mark {
    /// How many changes the log held.
    std::uint64_t changes = 0;
    /// Names the log's last change.
    std::string head;

    bool operator==(Mark const&) const = default;
};

/// The signers a plugin is pinned to. A plain value, copied whole.
struct Trust {
    std::vector<std::string> keys;
    std::optional<Mark> log;

    bool operator==(Trust const&) const = default;
};

} // namespace wendle_plugin::signers
