#pragma once
// The window's cache of what embed lines show. For now it holds only the byte
// sizes of media files, measured at most once a second per file; the parsed
// documents of embedded notes, sections and boards come in behind it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_editor::embed {

class Embeds {
public:
    using Clock = std::chrono::steady_clock;

    /// The size in bytes of the file at absolute path `path`: through `fs`
    /// inside its vault, from the disk outside it; none when it can't be read.
    /// An answer less than a second old is given again unmeasured.
    std::optional<std::uint64_t> size(wendle_fs::Fs const* fs, std::filesystem::path const& path);
    /// Drops sizes measured a minute ago or more.
    void trim();

private:
    struct Measured {
        std::optional<std::uint64_t> size;
        Clock::time_point at;
    };
    std::map<std::filesystem::path, Measured> m_sizes;
};

} // namespace wendle_editor::embed
