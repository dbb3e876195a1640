#pragma once

// The history side panel's model of one note: its versions, from the
// vault's own history or a server's list, with their texts and changed
// lines worked out once and kept while the versions stay the same.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"

namespace wendle_app::app {

/// The versions a server listed for one page.
struct ServerHistory {
    wendle_fs::VPath page;
    std::vector<wendle_fs::PageVersion> versions;
    std::shared_ptr<wendle_fs::Fs> fs;
    /// The server hadn't answered with a list when the model was built.
    bool unavailable = false;
};

/// The version record standing for a page version: named "server-{n}",
/// which no stored text's digest can be.
wendle_core::history::Meta server_meta(wendle_fs::PageVersion const& version);

/// What a server model is built from: SipHash-1-3 (zero keys) over the count
/// and each version's number and end time, all little-endian u64.
std::uint64_t server_key(std::span<wendle_fs::PageVersion const> versions);

/// The key of a closed note's current text: SipHash-1-3 of its bytes and 0xFF.
std::uint64_t text_key(std::string_view text);

/// Where a model past its second looks whether the history changed.
enum class Look : std::uint8_t {
    /// At once, on this thread.
    Here,
    /// On a worker: the model comes back as it is until the answer is in,
    /// so a frame only reads whether it is.
    Aside,
};

/// A look at the history's stamp of a note, taken on a worker.
struct StampLook {
    /// Frame clock when it was asked for: what the answer confirms.
    double asked_at = 0.0;
    std::uint64_t stamp = 0;
    /// Set once `stamp` is written.
    std::atomic<bool> done = false;
};

struct HistoryModel {
    /// Oldest first.
    std::vector<wendle_core::history::Meta> versions;
    std::optional<ServerHistory> server;
    wendle_core::history::TextCache object_texts;
    /// The plain text of each version asked for; none records that it
    /// couldn't be had.
    std::map<std::size_t, std::optional<std::string>> texts;
    /// Version i's changed lines against version i - 1.
    std::map<std::size_t, std::vector<wendle_core::history::Change>> changes;
    /// The history's stamp of the note, or the server list's key.
    std::uint64_t key = 0;
    /// How many of the newest versions the panel lists.
    std::size_t shown = 20;
    /// Frame clock of the last build or confirmation.
    double taken_at = 0.0;
    /// The note's current plain text with the key it was made for.
    std::optional<std::pair<std::uint64_t, std::shared_ptr<std::string const>>> current;
    /// `text_key` of the current plain text: the same for texts that differ
    /// only in the properties kept up to date by themselves.
    std::uint64_t current_plain = 0;
    /// The closed note's file as `current` was read from it.
    std::optional<wendle_fs::atomic::Stamp> current_stamp;
    /// The look on its way, for a local model.
    std::shared_ptr<StampLook> looking;

    /// Version `index`'s text without the front-matter lines of `keys`; none
    /// when it can't be had (yet).
    std::optional<std::string> plain(
        wendle_core::history::History const* history, std::size_t index, std::span<std::string const> keys);
    /// The first listed version: n - shown, or 0.
    std::size_t start() const { return shown >= versions.size() ? 0 : versions.size() - shown; }
    /// Fills `changes` for the listed versions that have none yet.
    void work_out(wendle_core::history::History const* history, std::span<std::string const> keys);
};

/// How many more versions "Show older versions" lists.
inline constexpr std::size_t MORE_VERSIONS = 30;
/// The most models kept between frames, and the most stored texts a model keeps.
inline constexpr std::size_t MOST_MODELS = 8;
inline constexpr std::size_t MOST_OBJECT_TEXTS = 401;

} // namespace wendle_app::app
