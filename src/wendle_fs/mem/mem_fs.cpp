/*
 * Keeps a vault's files and folders in two sorted containers and answers file-system calls from
 * them. Calls that alter the store run a body through change, under the exclusive lock; calls that
 * look run theirs through inspect, under the shared lock, and copy out what they return. Folder
 * questions become range lookups over keys that share a prefix ending in '/'. A body given to
 * change returns its errors before its first edit, because a returned error leaves the store in
 * use, while an exception partway sets m_wedged and both wrappers refuse from then on.
 */
#include "wendle_fs/mem/mem_fs.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

namespace wendle_fs::mem {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    tl::unexpected<wendle_shared::Error> nothing_at(std::string_view path)
    {
        return fail(ErrorKind::NotFound, "there's nothing at " + std::string(path));
    }

    tl::unexpected<wendle_shared::Error> is_taken(std::string_view path)
    {
        return fail(ErrorKind::AlreadyExists, std::string(path) + " is taken");
    }

    tl::unexpected<wendle_shared::Error> wedged()
    {
        return fail(ErrorKind::Other, "the vault is wedged");
    }

    /// `folder` + '/': every path below the folder begins with it.
    std::string below(std::string_view folder)
    {
        std::string prefix;
        prefix.reserve(folder.size() + 1);
        prefix.append(folder).push_back('/');
        return prefix;
    }

    /// The first key past every key that begins with `prefix` (which ends in '/'):
    /// '0' is the byte right after '/'.
    std::string past(std::string_view prefix)
    {
        // `prefix` must not be empty, since back() needs a last byte; prefixed handles the empty
        // case before calling here. "a/" becomes "a0", which sorts after "a/zzz" and before "a1".
        std::string end(prefix);
        end.back() = '/' + 1;
        return end;
    }

    /// The keys of a sorted container that begin with `prefix`, as an iterator pair.
    template<typename Container> auto prefixed(Container& container, std::string_view prefix)
    {
        // An empty prefix begins every key, so the range is the whole container.
        if (prefix.empty())
            return std::pair(container.begin(), container.end());
        return std::pair(container.lower_bound(prefix), container.lower_bound(past(prefix)));
    }

    // Two overloads let the same template code walk the folder set and the file map. The view
    // points into the stored key, so it lasts no longer than that entry.
    std::string_view key_of(std::string const& key)
    {
        return key;
    }

    template<typename Value> std::string_view key_of(std::pair<std::string const, Value> const& entry)
    {
        return entry.first;
    }

    /// An open in-memory file: its own copy of the bytes, so readers never hold
    /// the store's lock.
    class MemFile final : public FsFile {
    public:
        explicit MemFile(std::string bytes)
            : m_bytes(std::move(bytes))
        {
        }

        Result<size_t> read(std::span<char> buffer) override
        {
            // Clamping to the size keeps the subtraction below from wrapping when a seek went past
            // the end: with 5 bytes and position 9, start is 5 and count 0, which tells the caller
            // the file has ended.
            size_t start = std::min<uint64_t>(m_position, m_bytes.size());
            size_t count = std::min(buffer.size(), m_bytes.size() - start);
            // An empty span may carry a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (count > 0)
                std::memcpy(buffer.data(), m_bytes.data() + start, count);
            m_position = start + count;
            return count;
        }

        Result<uint64_t> seek(int64_t offset, SeekFrom from) override
        {
            // Zero serves offsets counted from the start. From the end of a 10-byte file, -3 gives
            // position 7 and -11 is refused.
            int64_t base = 0;
            if (from == SeekFrom::End)
                base = static_cast<int64_t>(m_bytes.size());
            else if (from == SeekFrom::Current)
                base = static_cast<int64_t>(m_position);
            if ((offset < 0 && -offset > base))
                return fail(ErrorKind::InvalidInput, "invalid seek to a negative or overflowing position");
            m_position = static_cast<uint64_t>(base + offset);
            return m_position;
        }

    private:
        std::string m_bytes;
        uint64_t m_position = 0;
    };

} // namespace

void Held::note_folders(std::string_view path)
{
    // Cuts the path at each '/': "a/b/c.md" adds "a" and then "a/b", but not the path itself. A
    // top-level name has no slash and adds nothing.
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        auto above = path.substr(0, slash);
        // Looking up by view first avoids building a string for a folder that is already noted.
        if (!folders.contains(above))
            folders.emplace(above);
    }
}

bool Held::is_dir(std::string_view path) const
{
    if (folders.contains(path))
        return true;
    // The slash keeps siblings apart: "a.md" or "ab" must not make "a" a folder. One lookup per
    // container is enough, because the first key not before "a/" either begins with it or no key
    // does.
    std::string prefix = below(path);
    auto holds_below = [&](auto const& container) {
        auto it = container.lower_bound(prefix);
        return it != container.end() && key_of(*it).starts_with(prefix);
    };
    return holds_below(files) || holds_below(folders);
}

MemFs::MemFs(std::filesystem::path root, Contents contents)
    : MemFs(std::move(root), std::move(contents), Unchecked {})
{
    // Runs on the loaded store, as `contents` has been moved from by now. With NDEBUG defined the
    // assert vanishes, so the caller's duty to pass clean paths remains.
    assert(std::ranges::all_of(m_held.files, [](auto const& file) { return VPath::exact(file.first).has_value(); })
        && std::ranges::all_of(m_held.folders, [](auto const& folder) { return VPath::exact(folder).has_value(); })
        && "a store holds only clean vault paths");
}

MemFs::MemFs(std::filesystem::path root, Contents contents, Unchecked)
    : m_root(std::move(root))
{
    // One reading of the clock is shared by all loaded files.
    Time now = std::chrono::system_clock::now();
    for (auto& [path, bytes] : contents.files) {
        // Must come before the next line, which moves `path` away. If a path is listed twice, the
        // later bytes win.
        m_held.note_folders(path);
        m_held.files.insert_or_assign(std::move(path), Held::File { std::move(bytes), now });
    }
    for (auto& folder : contents.folders)
        m_held.folders.insert(std::move(folder));
}

std::unique_ptr<MemFs> MemFs::holding(std::filesystem::path root, Contents contents)
{
    return std::make_unique<MemFs>(std::move(root), std::move(contents));
}

std::unique_ptr<MemFs> MemFs::holding_unchecked_for_testing(std::filesystem::path root, Contents contents)
{
    // The constructor is private, so make_unique could not call it; this member can.
    return std::unique_ptr<MemFs>(new MemFs(std::move(root), std::move(contents), Unchecked {}));
}

// Does nothing unless a hook is set. The hook runs while change holds the write lock, so it must
// not call back into the store: the lock isn't recursive.
void MemFs::checkpoint(std::string_view operation) const
{
    if (m_fault_hook)
        m_fault_hook(operation);
}

template<typename Change> Result<void> MemFs::change(Change&& body)
{
    std::unique_lock lock(m_lock);
    // Tested after the lock is taken, so a caller that was waiting while another change failed
    // sees the flag.
    if (m_wedged.load())
        return wedged();
    try {
        return body(m_held);
    } catch (...) {
        // Whatever the change had done so far stays; nothing can vouch for the
        // store any more, so it refuses everything from now on.
        m_wedged.store(true);
        return wedged();
    }
}

// The lock lasts until `look` has returned, so a result must own its data rather than point into
// the store. Exceptions other than bad_alloc pass through to the caller.
template<typename Look> auto MemFs::inspect(Look&& look) const -> decltype(look())
{
    std::shared_lock lock(m_lock);
    if (m_wedged.load())
        return wedged();
    try {
        return look();
    } catch (std::bad_alloc const&) {
        // A copy too large to make; the store itself is unchanged.
        return fail(ErrorKind::OutOfMemory, "out of memory");
    }
}

Result<Contents> MemFs::entries() const
{
    return inspect([&]() -> Result<Contents> {
        Contents contents;
        contents.files.reserve(m_held.files.size());
        for (auto const& [path, bytes] : m_held.files)
            contents.files.emplace_back(path, bytes.bytes);
        contents.folders.assign(m_held.folders.begin(), m_held.folders.end());
        return contents;
    });
}

Result<std::unique_ptr<FsFile>> MemFs::open(VPath const& path) const
{
    // The lock is released once this copy is made, so later writes to the path don't show in the
    // opened file.
    std::string bytes = WENDLE_TRY(read(path));
    return std::unique_ptr<FsFile>(std::make_unique<MemFile>(std::move(bytes)));
}

Result<std::string> MemFs::read(VPath const& path) const
{
    return inspect([&]() -> Result<std::string> {
        auto it = m_held.files.find(path.text());
        if (it == m_held.files.end())
            return nothing_at(path.text());
        return it->second.bytes;
    });
}

Result<void> MemFs::write(VPath const& path, std::string_view bytes)
{
    return change([&](Held& held) -> Result<void> {
        // Noting the parents keeps them as folders even after their last file is removed.
        held.note_folders(path.text());
        checkpoint("write");
        held.files.insert_or_assign(path.text(), Held::File { std::string(bytes), std::chrono::system_clock::now() });
        return wendle_shared::ok();
    });
}

Result<void> MemFs::create_new(VPath const& path, std::string_view bytes)
{
    return change([&](Held& held) -> Result<void> {
        // The test and the insert share one hold of the write lock, so of two callers creating the
        // same path just one succeeds.
        if (held.files.contains(path.text()) || held.is_dir(path.text()))
            return is_taken(path.text());
        held.note_folders(path.text());
        held.files.insert_or_assign(path.text(), Held::File { std::string(bytes), std::chrono::system_clock::now() });
        return wendle_shared::ok();
    });
}

Result<void> MemFs::append(VPath const& path, std::string_view bytes)
{
    return change([&](Held& held) -> Result<void> {
        held.note_folders(path.text());
        checkpoint("append");
        // A missing file is created empty here, so appending to it acts as a first write.
        auto& file = held.files[path.text()];
        file.bytes.append(bytes);
        file.modified = std::chrono::system_clock::now();
        return wendle_shared::ok();
    });
}

Result<std::vector<DirEntry>> MemFs::read_dir(std::optional<VPath> const& folder) const
{
    return inspect([&]() -> Result<std::vector<DirEntry>> {
        std::string prefix;
        if (folder) {
            if (!m_held.is_dir(folder->text()))
                return nothing_at(folder->text());
            prefix = below(folder->text());
        }
        // Each child name with how it was seen. Sorting by name then by this
        // order leaves the entry that decides first: anything below a name makes
        // it a folder; otherwise a file beats an empty explicit folder.
        enum Seen { Below, File, Folder };
        // The names are views into the store's keys, valid because the shared lock is held until
        // the entries have been copied out.
        std::vector<std::pair<std::string_view, Seen>> seen;
        auto gather = [&](auto const& container, Seen direct) {
            auto it = prefix.empty() ? container.begin() : container.lower_bound(prefix);
            while (it != container.end() && key_of(*it).starts_with(prefix)) {
                std::string_view rest = key_of(*it).substr(prefix.size());
                size_t slash = rest.find('/');
                if (slash == std::string_view::npos) {
                    // A key equal to the prefix itself leaves no name to list; clean paths can't
                    // end in '/', but unchecked ones may.
                    if (!rest.empty())
                        seen.emplace_back(rest, direct);
                    ++it;
                    continue;
                }
                std::string_view name = rest.substr(0, slash);
                seen.emplace_back(name, Below);
                // Everything under this child sorts together: jump past it rather
                // than walk the whole subtree.
                std::string child = prefix;
                // Listing "a" and meeting "a/b/c", the name is "b" and the next lookup starts at
                // "a/b0". That is past the current key even when the name is empty, so the walk
                // moves forward and ends.
                child.append(name).push_back('/' + 1);
                it = container.lower_bound(child);
            }
        };
        gather(m_held.files, File);
        gather(m_held.folders, Folder);
        // Needed for more than joining the two walks: "b", "b.md" and "b/c" sort in that order, so
        // one walk can see "b" twice with another name between. The duplicate test below relies on
        // equal names being neighbours.
        std::sort(seen.begin(), seen.end());
        std::vector<DirEntry> entries;
        entries.reserve(seen.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            if (i > 0 && seen[i].first == seen[i - 1].first)
                continue;
            // Both Below and Folder count as a folder; File wins just when nothing lies below the
            // name.
            entries.push_back(DirEntry { std::string(seen[i].first), seen[i].second != File, false });
        }
        return entries;
    });
}

Result<Metadata> MemFs::metadata_held(VPath const& path, FileAt* near) const
{
    auto it = m_held.files.end();
    // Paths asked together often follow one another in the store: the one
    // after the last answer is tried before a search from the top.
    if (near && *near != m_held.files.end() && std::next(*near) != m_held.files.end()
        && std::next(*near)->first == path.text())
        it = std::next(*near);
    else
        it = m_held.files.find(path.text());
    // A miss or a folder leaves `near` at the end, so the next path gets a full search. The
    // iterator stays valid because the caller holds the lock across calls.
    if (near)
        *near = it;
    if (it != m_held.files.end()) {
        Metadata metadata;
        metadata.modified = metadata.created = it->second.modified;
        metadata.size = it->second.bytes.size();
        return metadata;
    }
    if (m_held.is_dir(path.text())) {
        Metadata metadata;
        metadata.is_dir = true;
        return metadata;
    }
    return nothing_at(path.text());
}

Result<Metadata> MemFs::metadata(VPath const& path) const
{
    return inspect([&] { return metadata_held(path); });
}

std::vector<Result<Metadata>> MemFs::metadata_many(std::span<VPath const> paths) const
{
    // Readers on many threads that each took the lock for every path would
    // spend more time passing the lock's cache line around than looking up.
    auto found = inspect([&]() -> Result<std::vector<Result<Metadata>>> {
        std::vector<Result<Metadata>> each;
        each.reserve(paths.size());
        auto near = m_held.files.end();
        for (auto const& path : paths)
            each.push_back(metadata_held(path, &near));
        return each;
    });
    if (found)
        return std::move(*found);
    // The whole look failed, so each path gets the same error and the result still has one answer
    // per path, in order.
    return std::vector<Result<Metadata>>(paths.size(), tl::unexpected(found.error()));
}

Result<void> MemFs::create_dir(VPath const& path)
{
    return change([&](Held& held) -> Result<void> {
        // A folder that is merely implied by something below it counts as taken too.
        if (held.files.contains(path.text()) || held.is_dir(path.text()))
            return is_taken(path.text());
        held.folders.insert(path.text());
        return wendle_shared::ok();
    });
}

Result<void> MemFs::create_dir_all(VPath const& path)
{
    return change([&](Held& held) -> Result<void> {
        // Inserting a folder already present changes nothing and succeeds. For "a/b/c" the folders
        // "a" and "a/b" aren't inserted, but is_dir finds them through the key below.
        held.folders.insert(path.text());
        return wendle_shared::ok();
    });
}

Result<void> MemFs::rename(VPath const& from, VPath const& to)
{
    return change([&](Held& held) -> Result<void> {
        // Takes the entry out whole, or gives an empty handle when no file has that path. The
        // modified time travels with the bytes.
        if (auto file = held.files.extract(from.text())) {
            held.note_folders(to.text());
            checkpoint("rename");
            held.files.insert_or_assign(to.text(), std::move(file.mapped()));
            return wendle_shared::ok();
        }
        if (!held.is_dir(from.text()))
            return nothing_at(from.text());
        // Has to precede the emptiness test, which would otherwise refuse a folder with contents
        // as its own target.
        if (from == to)
            return wendle_shared::ok();
        std::string to_prefix = below(to.text());
        // Merging into a folder with contents would silently replace files
        // that share a relative path; refuse it as a disk does.
        auto [first_below, end_below] = prefixed(held.files, to_prefix);
        auto [first_folder, end_folder] = prefixed(held.folders, to_prefix);
        if (first_below != end_below || first_folder != end_folder)
            return fail(ErrorKind::DirectoryNotEmpty, to.text() + " isn't empty");

        std::string from_prefix = below(from.text());
        // Swaps the leading `from` for `to`: moving "a" to "x/y" turns "a/c.md" into "x/y/c.md",
        // the slash coming from the old key.
        auto moved = [&](std::string_view key) {
            if (key.size() == from.text().size())
                return to.text();
            return to.text() + std::string(key.substr(from.text().size()));
        };
        // Take everything out before putting anything back, so a folder moved
        // inside itself never lands on a path that is still to be moved.
        std::vector<std::pair<std::string, Held::File>> files;
        auto [file_it, file_end] = prefixed(held.files, from_prefix);
        for (auto it = file_it; it != file_end; ++it)
            files.emplace_back(it->first, std::move(it->second));
        held.files.erase(file_it, file_end);
        std::vector<std::string> folders;
        // The folder's own key has no trailing '/', so the prefix range below misses it. It is
        // listed for the move even if it was only implied, which makes the target an explicit
        // folder.
        held.folders.erase(from.text());
        folders.push_back(from.text());
        auto [folder_it, folder_end] = prefixed(held.folders, from_prefix);
        folders.insert(folders.end(), folder_it, folder_end);
        held.folders.erase(folder_it, folder_end);
        checkpoint("rename");

        // Must follow the erasing: moving "a" to "a/b" removes "a" above, and this puts it back as
        // the parent of the target.
        held.note_folders(to.text());
        for (auto& [key, file] : files)
            held.files.insert_or_assign(moved(key), std::move(file));
        for (auto const& folder : folders)
            held.folders.insert(moved(folder));
        return wendle_shared::ok();
    });
}

Result<void> MemFs::remove(VPath const& path)
{
    return change([&](Held& held) -> Result<void> {
        // The folders above stay: after "a/b.md" is removed, a noted "a" is still a folder, now
        // empty.
        if (held.files.erase(path.text()) > 0)
            return wendle_shared::ok();
        if (!held.is_dir(path.text()))
            return nothing_at(path.text());
        std::string prefix = below(path.text());
        auto erase_below = [&](auto& container) {
            auto [first, end] = prefixed(container, prefix);
            container.erase(first, end);
        };
        erase_below(held.files);
        checkpoint("remove");
        // Erased by itself because the prefix range covers just what lies below; for an implied
        // folder this finds nothing and does no harm.
        held.folders.erase(path.text());
        erase_below(held.folders);
        return wendle_shared::ok();
    });
}

} // namespace wendle_fs::mem
