#include "wendle_core/history/history.hpp"
#include "wendle_fs/text.hpp"

#include <algorithm>

namespace wendle_core::history {

namespace {

    /// Walks stop here: renames back and forth would otherwise add windows
    /// for as long as there are moves.
    constexpr size_t MOST_WINDOWS = 64;

    struct Move {
        uint64_t time = 0;
        std::string old_path;
        std::string new_path;
    };

    /// Whether `path`'s first components are those of `folder` ("/"
    /// separated), so Notes/a.md starts with Notes but Notes2/a.md doesn't.
    bool starts_with(std::string_view path, std::string_view folder)
    {
        return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
    }

    std::optional<Move> parse_move(std::string_view line)
    {
        auto pieces = split_tabs(line);
        if (pieces.size() < 3)
            return std::nullopt;
        auto time = parse_number(pieces[0]);
        if (!time)
            return std::nullopt;
        return Move { *time, std::string(pieces[1]), std::string(pieces[2]) };
    }

    /// The last time before `end` that `path`, or a folder above it, moved
    /// away; 0 when it never did.
    uint64_t start(std::vector<Move> const& moves, std::string_view path, uint64_t end)
    {
        uint64_t latest = 0;
        for (auto const& move : moves) {
            if (move.time < end && starts_with(path, move.old_path))
                latest = std::max(latest, move.time);
        }
        return latest;
    }

    std::vector<Window> walk(std::vector<Move> const& moves, std::string_view path)
    {
        std::vector<Window> windows { Window { std::string(path), start(moves, path, FOREVER), FOREVER } };
        for (size_t at = 0; at < windows.size() && windows.size() < MOST_WINDOWS; ++at) {
            Window const window = windows[at];
            for (auto const& move : moves) {
                // Many notes moved onto one path (or a damaged list) would
                // otherwise add a window, and a scan of the moves, for each.
                if (windows.size() >= MOST_WINDOWS)
                    break;
                if (move.time < window.from || move.time > window.to || !starts_with(window.path, move.new_path))
                    continue;
                std::string earlier = move.old_path;
                if (window.path.size() > move.new_path.size())
                    earlier += window.path.substr(move.new_path.size());
                Window found { earlier, start(moves, earlier, move.time), move.time };
                if (std::ranges::find(windows, found) == windows.end())
                    windows.push_back(std::move(found));
            }
        }
        return windows;
    }

} // namespace

std::string slashed(std::string_view path)
{
    std::string text = wendle_fs::text::lossy(path);
    std::ranges::replace(text, '\\', '/');
    return text;
}

wendle_shared::Result<void> History::moved(std::string_view old_path, std::string_view new_path, uint64_t time) const
{
    std::string const line = std::to_string(time) + "\t" + slashed(old_path) + "\t" + slashed(new_path) + "\n";
    return append_to(below("moves/" + m_device + ".log"), line);
}

wendle_shared::Result<void> History::rename(std::string_view old_path, std::string_view new_path, uint64_t time) const
{
    migrate(old_path);
    return moved(old_path, new_path, time);
}

wendle_shared::Result<void> History::forget(std::string_view path, uint64_t time) const
{
    migrate(path);
    std::string const trashed = ".trash/" + std::to_string(time) + "/" + std::string(path);
    return moved(path, trashed, time);
}

std::vector<Window> History::lineage(std::string_view path) const
{
    std::vector<Move> moves;
    auto const folder = below("moves");
    std::vector<wendle_fs::DirEntry> listed;
    if (auto vfolder = inside(folder))
        listed = m_fs->read_dir(*vfolder).value_or(std::vector<wendle_fs::DirEntry> {});
    for (auto const& entry : listed) {
        auto text = text_at(folder / entry.name);
        if (!text)
            continue;
        for (auto line : list_lines(*text)) {
            if (auto move = parse_move(line))
                moves.push_back(std::move(*move));
        }
    }
    return walk(moves, path);
}

} // namespace wendle_core::history
