#pragma once

// Picture references as notes and boards write them (beside the note, from
// the vault's top, by bare name, %XX-escaped, absolute) turned into one key:
// the picture file's absolute path. Memoised so it can run for every shown
// picture every frame; misses are looked at again after five seconds, and
// the vault's name table is built once per walk of the vault. UI thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/path.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::images {

/// Where a picture's bytes are read: a storage and the path in it.
struct PictureSource {
    std::shared_ptr<wendle_fs::Fs> fs;
    wendle_fs::VPath path;
};

class Resolver {
public:
    /// A found file, shared by every answer naming it.
    using Key = std::shared_ptr<std::filesystem::path const>;

    /// The memo holds at most this many references before it starts over.
    static constexpr std::size_t MEMO_LIMIT = 4096;
    /// A reference that found nothing is looked for again after this long.
    static constexpr double MISS_RETRY = 5.0;

    /// References are looked for in `fs` from now on (none: on the disk).
    void set_vault(std::shared_ptr<wendle_fs::Fs> fs);
    std::shared_ptr<wendle_fs::Fs> const& vault() const { return m_vault; }

    /// The file `reference` names, looked for beside `base` (the referring
    /// note's folder), then from `root` (the vault's folder), then by name;
    /// `now` is the input time in seconds.
    Key resolve(std::string_view reference, std::optional<std::filesystem::path> const& base,
        std::optional<std::filesystem::path> const& root, double now);

    /// A file (not a folder) is at `path`: asked of the vault inside it.
    bool is_file_at(std::filesystem::path const& path) const;

    /// Where the picture `key` is read from: the vault for a file inside it,
    /// else a disk storage of its own folder; none for a path that names no
    /// plain file.
    std::optional<PictureSource> source(std::filesystem::path const& key) const;

    /// The vault was walked again: names may point elsewhere now.
    void rescanned();
    std::size_t memo_size() const { return m_memo.size(); }

private:
    struct Memo {
        Key key;
        double at = 0.0;
    };

    Key look(std::string_view reference, std::optional<std::filesystem::path> const& base,
        std::optional<std::filesystem::path> const& root);

    std::shared_ptr<wendle_fs::Fs> m_vault;
    std::unordered_map<std::uint64_t, Memo> m_memo;
    std::optional<wendle_core::vault::NameMap> m_names;
};

} // namespace wendle_ui::images
