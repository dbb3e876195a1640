#pragma once

// Where new builds come from: the address releases are downloaded from, the
// keys their lists must be signed with, and the channel a build was made for.

#include <optional>
#include <string>
#include <vector>

namespace wendle_update {

struct Source {
    std::string base;
    /// Release verifying keys (Ed25519, hex); a release list signed by none
    /// of them is never believed.
    std::vector<std::string> keys;
    std::string channel;

    /// The source this build was made with: none for a build made without
    /// release verifying keys, which then never looks for updates.
    static std::optional<Source> built_in();

    friend bool operator==(Source const&, Source const&) = default;
};

} // namespace wendle_update
