#pragma once

// The feed's channel list: which channels it offers, the order to offer
// them in, and each one's newest version.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"
#include "wendle_update/manifest.hpp"

namespace wendle_update::channels {

struct Published {
    std::vector<std::string> channels;
    std::vector<std::string> order;
    /// By channel name; a name given twice keeps the later version.
    std::map<std::string, std::string, std::less<>> versions;

    /// The list in `document` once `signature` verifies against `keys`.
    /// Errors: those of `manifest::signed_by`, "its channels aren't a list:
    /// {}". Names are not checked here.
    static wendle_shared::Result<Published> verified(
        std::string_view document, std::string_view signature, std::span<manifest::Key const> keys);

    friend bool operator==(Published const&, Published const&) = default;
};

} // namespace wendle_update::channels
