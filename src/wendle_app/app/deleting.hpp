#pragma once

// How deleting an item went, for the callers that go on from it
// (app/deleting.cpp).

#include <cstdint>
#include <string>

namespace wendle_app::app {

/// How a delete went: failed (the user was told why), gone with nothing to
/// put back (for good, or to the system's Trash), or kept in Recently deleted
/// under `id`.
struct DeleteOutcome {
    enum class Kind : std::uint8_t { Failed, Gone, Kept } kind = Kind::Failed;
    std::string id;
    bool operator==(DeleteOutcome const&) const = default;
};

} // namespace wendle_app::app
