#pragma once

// The vault's index kept between runs: where its files lie, how their bytes
// become a note index again, and the read-ahead that does that work on a
// thread of its own while the window is still being made.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/derived.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::app {

/// The key of a saved index kept inside the vault itself.
inline constexpr std::string_view THIS_VAULT = "this vault";
/// The saved index's file inside a vault that is not shared.
inline constexpr std::string_view INSIDE_INDEX = ".wendle/index.wdx";

/// The path's text as a key and a hash: UTF-8, bad bytes replaced.
std::string path_text(std::filesystem::path const& path);

/// The 16 lower-case hex digits naming a shared vault's index files.
std::string index_name(std::filesystem::path const& vault);

/// A shared vault's main index file under the configuration folder `config`.
std::filesystem::path index_file_in(std::filesystem::path const& config, std::filesystem::path const& vault);

/// The bytes of the index file once queued writes have landed; a leftover
/// extensionless file beside it goes. Empty on any failure.
std::string read_index(std::filesystem::path const& file);

/// Where a saved index section of its own lives.
struct Place {
    /// Outside the vault, by absolute path.
    std::optional<std::filesystem::path> outside;
    /// Inside the vault, through its storage.
    std::optional<wendle_fs::VPath> inside;
};

/// The file of a spilled section: beside the shared index file as
/// "<h>.<id>.wdx", or ".wendle/index.<id>.wdx" in the vault. Nothing for a
/// shared vault without a configuration folder.
Place derived_at(
    std::optional<std::filesystem::path> const& config, std::filesystem::path const& vault, uint64_t id, bool shared);

/// What a saved index holds for the note index.
struct Derived {
    wendle_core::vault::NoteIndex index;
    wendle_core::derived::PictureSizes pictures;
};

/// The note index and picture sizes of saved index bytes written with `key`
/// for the vault at `root`; empty for empty, damaged or foreign bytes.
Derived derived_from(std::string_view bytes, std::string_view key, std::filesystem::path const& root);

/// The search sieves kept in a spilled sieves section whose bytes still
/// match the main file's record of them; none otherwise.
wendle_core::search::Kept kept_sieves(std::optional<std::filesystem::path> const& config, wendle_fs::Fs const& fs,
    std::filesystem::path const& vault, bool shared);

namespace ahead {

    /// A vault read before the window opened.
    struct Read {
        std::filesystem::path vault;
        wendle_core::vault::Walk walk;
        wendle_core::vault::Resolver resolver;
        wendle_core::derived::PictureSizes pictures;
        wendle_core::vault::NoteIndex index;
    };

    /// Reads the vault folder's saved index and walks it on a detached
    /// thread, leaving the result in the slot. Nothing for anything but a
    /// folder. `config` is where shared indexes live.
    void start(std::filesystem::path const& vault, std::optional<std::filesystem::path> const& config);
    /// The same work, from this thread, with `workers` to share it: the
    /// result is the one a single thread gives.
    Read read_now(std::filesystem::path const& vault, std::optional<std::filesystem::path> const& config,
        wendle_core::vault::Workers const& workers = {});
    /// Leaves a result in the slot, dropping the one there.
    void put(Read read);
    /// The result read for this vault (same text, or the same parts), taken
    /// out of the slot; none leaves the slot as it is.
    std::optional<Read> take(std::filesystem::path const& vault);

} // namespace ahead

} // namespace wendle_app::app
