#include "wendle_editor/embed/embeds.hpp"

#include <system_error>

#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"

namespace wendle_editor::embed {

namespace {
    constexpr auto FRESH = std::chrono::seconds(1);
    constexpr auto KEPT = std::chrono::seconds(60);
} // namespace

std::optional<std::uint64_t> Embeds::size(wendle_fs::Fs const* fs, std::filesystem::path const& path)
{
    Clock::time_point const now = Clock::now();
    auto const it = m_sizes.find(path);
    if (it != m_sizes.end() && now - it->second.at < FRESH)
        return it->second.size;
    std::optional<std::uint64_t> size;
    std::optional<wendle_fs::path::VPath> const inside
        = fs ? wendle_fs::path::VPath::from_abs(fs->root(), path) : std::nullopt;
    if (inside) {
        if (auto meta = fs->metadata(*inside))
            size = meta->size;
    } else {
        std::error_code ec;
        std::uintmax_t const bytes = std::filesystem::file_size(path, ec);
        if (!ec)
            size = static_cast<std::uint64_t>(bytes);
    }
    m_sizes[path] = { size, now };
    return size;
}

void Embeds::trim()
{
    Clock::time_point const now = Clock::now();
    std::erase_if(m_sizes, [&](auto const& entry) { return now - entry.second.at >= KEPT; });
}

} // namespace wendle_editor::embed
