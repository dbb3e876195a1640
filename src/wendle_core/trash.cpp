#include "wendle_core/trash.hpp"

#include "wendle_core/history/objects.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::trash {

using wendle_fs::VPath;
using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    constexpr std::string_view FOLDER = ".wendle/trash";
    constexpr std::string_view RECORD = "was";
    /// A folder that keeps failing as taken is a broken file system, not a
    /// busy second: the search for a free entry or name ends here.
    constexpr uint64_t MOST_TRIES = 100000;

    auto no_place()
    {
        return wendle_shared::fail(ErrorKind::Other, "no place in the trash for it");
    }

    /// The entry folder of a name that is one plain part; none for anything
    /// that would name another folder.
    std::optional<VPath> entry_folder(std::string_view name)
    {
        if (!wendle_fs::path::part_ok(name) || name.find('/') != std::string_view::npos)
            return std::nullopt;
        return VPath::exact(std::string(FOLDER) + "/" + std::string(name));
    }

    std::optional<Deleted> read_entry(wendle_fs::Fs const& fs, std::string const& name)
    {
        auto folder = entry_folder(name);
        if (!folder)
            return std::nullopt;
        auto record = folder->join(RECORD);
        if (!record)
            return std::nullopt;
        auto bytes = fs.read(*record);
        if (!bytes || !wendle_shared::utf8::is_valid(*bytes))
            return std::nullopt;
        auto lines = history::list_lines(*bytes);
        if (lines.size() < 2)
            return std::nullopt;
        // Taken as written first: cleaning would trim a name with outer spaces.
        auto path = VPath::exact(lines[0]);
        if (!path)
            path = VPath::parse(lines[0]);
        auto secs = history::parse_number(wendle_shared::utf8::trim(lines[1]));
        if (!path || !secs)
            return std::nullopt;
        return Deleted { name, std::move(*path), *secs };
    }

    /// "Plan.md" as ("Plan", ".md"); "README" and "Plan." have no extension.
    std::pair<std::string_view, std::string_view> split_name(std::string_view name)
    {
        size_t const dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return { name, {} };
        if (dot + 1 == name.size())
            return { name.substr(0, dot), {} };
        return { name.substr(0, dot), name.substr(dot) };
    }

    /// The former path when it is free, else the first free "(restored)" name
    /// beside it.
    Result<VPath> free_target(wendle_fs::Fs const& fs, VPath const& path)
    {
        if (!fs.taken(path))
            return path;
        auto const [stem, extension] = split_name(path.name());
        auto const parent = path.parent();
        auto beside
            = [&](std::string const& name) { return VPath::exact(parent ? parent->text() + "/" + name : name); };
        for (uint64_t n = 1; n < MOST_TRIES; ++n) {
            std::string name(stem);
            name += n == 1 ? " (restored)" : " (restored " + std::to_string(n) + ")";
            name += extension;
            auto target = beside(name);
            if (!target)
                break;
            if (!fs.taken(*target))
                return std::move(*target);
        }
        return wendle_shared::fail(ErrorKind::AlreadyExists, "no free name to restore it under");
    }

} // namespace

std::optional<VPath> Deleted::inside() const
{
    auto folder = entry_folder(name);
    if (!folder)
        return std::nullopt;
    return VPath::exact(folder->text() + "/" + std::string(path.name()));
}

Result<Deleted> put(wendle_fs::Fs& fs, VPath const& path, uint64_t secs)
{
    // An item named like the record would be moved over it, and the entry
    // would drop out of the list with the item still in it.
    auto trash = VPath::exact(FOLDER);
    if (!trash || path.name() == RECORD)
        return no_place();
    WENDLE_TRY(fs.create_dir_all(*trash));

    std::optional<VPath> folder;
    std::string name;
    for (uint64_t n = 0; n < MOST_TRIES && !folder; ++n) {
        name = std::to_string(secs) + "-" + std::to_string(n);
        auto candidate = entry_folder(name);
        if (!candidate)
            return no_place();
        auto made = fs.create_dir(*candidate);
        if (made)
            folder = std::move(candidate);
        else if (made.error().kind() != ErrorKind::AlreadyExists)
            return wendle_shared::fail(made.error());
    }
    if (!folder)
        return no_place();

    Deleted entry { name, path, secs };
    auto record = folder->join(RECORD);
    auto inside = entry.inside();
    if (!record || !inside)
        return no_place();
    WENDLE_TRY(fs.write(*record, path.text() + "\n" + std::to_string(secs) + "\n"));
    if (auto moved = fs.rename(path, *inside); !moved) {
        // The entry would list an item it doesn't hold.
        (void)fs.remove(*folder);
        return wendle_shared::fail(moved.error());
    }
    return entry;
}

std::vector<Deleted> list(wendle_fs::Fs const& fs)
{
    std::vector<Deleted> entries;
    auto trash = VPath::exact(FOLDER);
    if (!trash)
        return entries;
    auto listed = fs.read_dir(*trash);
    if (!listed)
        return entries;
    for (auto const& item : *listed) {
        if (!item.is_dir)
            continue;
        if (auto entry = read_entry(fs, item.name))
            entries.push_back(std::move(*entry));
    }
    std::ranges::stable_sort(entries, [](Deleted const& a, Deleted const& b) {
        if (a.secs != b.secs)
            return a.secs > b.secs;
        return a.name > b.name;
    });
    return entries;
}

Result<VPath> restore(wendle_fs::Fs& fs, Deleted const& entry)
{
    auto inside = entry.inside();
    if (!inside || !fs.taken(*inside))
        return wendle_shared::fail(ErrorKind::NotFound, "it isn't in the trash any more");
    if (auto parent = entry.path.parent())
        WENDLE_TRY(fs.create_dir_all(*parent));
    VPath target = WENDLE_TRY(free_target(fs, entry.path));
    WENDLE_TRY(fs.rename(*inside, target));
    if (auto folder = entry_folder(entry.name))
        (void)fs.remove(*folder);
    return target;
}

Result<void> forget(wendle_fs::Fs& fs, std::string_view name)
{
    auto folder = entry_folder(name);
    if (!folder)
        return wendle_shared::fail(ErrorKind::NotFound, "it isn't in the trash any more");
    return fs.remove(*folder);
}

std::vector<Deleted> expired(std::vector<Deleted> const& entries, uint64_t now)
{
    std::vector<Deleted> out;
    for (auto const& entry : entries) {
        if (now > entry.secs && now - entry.secs > KEPT_FOR)
            out.push_back(entry);
    }
    return out;
}

} // namespace wendle_core::trash
