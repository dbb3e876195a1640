/*
 * Carries out file operations on the real disk for vault paths, which are resolved below one root
 * folder. An operation first turns its path into an absolute one and then makes the system call,
 * so a path holding a NUL is refused before the system sees it. System failures come back as error
 * values taken from errno or an error code, except in the yes-or-no checks, which answer false.
 * Whole-file writes go through the atomic replace, while creating and appending write to the file
 * directly. Listings and metadata looks share one conversion from raw status to metadata.
 */
#include "wendle_fs/disk.hpp"

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_fs::disk {

using wendle_shared::Error;
using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    // A folder opened only to resolve names from: needs no read permission.
#ifdef O_PATH
    constexpr int LOOK_ONLY = O_PATH;
#else
    // This open does need read permission on the folder; where it is refused, metadata_many falls
    // back to each file's whole path.
    constexpr int LOOK_ONLY = O_RDONLY;
#endif
    // The type is one value in the mode's top four bits, not a set of flags, so mask first and
    // then compare: 0x41ED & 0xF000 is 0x4000, a folder.
    constexpr uint32_t TYPE_MASK = 0xF000;
    constexpr uint32_t TYPE_FOLDER = 0x4000;
    constexpr uint32_t TYPE_LINK = 0xA000;

    // Nanoseconds count forward from the whole second, also before 1970: -2 seconds and
    // 500,000,000 nanoseconds make -1.5 seconds. A nanosecond part outside one second gives no
    // time at all.
    std::optional<Time> time_of(int64_t whole_seconds, int64_t nanoseconds)
    {
        if (nanoseconds < 0 || nanoseconds >= 1'000'000'000)
            return std::nullopt;
        using std::chrono::duration_cast;
        using std::chrono::system_clock;
        // Times beyond what the clock can hold (about 292 years either side of
        // 1970) are out of range.
        constexpr int64_t LIMIT = duration_cast<std::chrono::seconds>(system_clock::duration::max()).count() - 1;
        // The second taken off the limit leaves room for the nanoseconds added below, so the sum
        // can't overflow.
        if (whole_seconds > LIMIT || whole_seconds < -LIMIT)
            return std::nullopt;
        return Time(duration_cast<system_clock::duration>(
            std::chrono::seconds(whole_seconds) + std::chrono::nanoseconds(nanoseconds)));
    }

    /// Makes the parent of `path` and every missing folder above it.
    Result<void> make_folders(std::filesystem::path const& path)
    {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return fail(Error::from_errno(error.value()));
        return wendle_shared::ok();
    }

    // `flags` decides what an existing file means: O_EXCL makes the open fail, O_APPEND puts the
    // bytes after its present end. The file is opened under its own name with no temporary beside
    // it, so bytes written before an error stay in it.
    Result<void> write_in_place(std::filesystem::path const& path, int flags, std::string_view bytes)
    {
        io::Descriptor fd(::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        if (fd.get() < 0)
            return fail(Error::last_os_error());
        return io::write_all(fd.get(), bytes);
    }

    class DiskFile final : public FsFile {
    public:
        explicit DiskFile(io::Descriptor fd)
            : m_fd(std::move(fd))
        {
        }

        // May return fewer bytes than the buffer holds; 0 for a non-empty buffer means the end of
        // the file. A read interrupted by a signal before any byte arrived is tried again rather
        // than reported.
        Result<size_t> read(std::span<char> buffer) override
        {
            while (true) {
                ssize_t got = ::read(m_fd.get(), buffer.data(), buffer.size());
                if (got >= 0)
                    return static_cast<size_t>(got);
                if (errno != EINTR)
                    return fail(Error::last_os_error());
            }
        }

        // Returns the new position counted from the file's start, whichever origin was used: -10
        // from the end of a 100-byte file gives 90. A position before the start is an error.
        Result<uint64_t> seek(int64_t offset, SeekFrom from) override
        {
            int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::End ? SEEK_END : SEEK_CUR;
            off_t position = ::lseek(m_fd.get(), static_cast<off_t>(offset), whence);
            if (position < 0)
                return fail(Error::last_os_error());
            return static_cast<uint64_t>(position);
        }

    private:
        io::Descriptor m_fd;
    };

} // namespace

Metadata of(platform::Status const& status)
{
    Metadata metadata;
    metadata.modified = time_of(status.modified_seconds, status.modified_nanoseconds);
    if (status.created_seconds)
        metadata.created = time_of(*status.created_seconds, status.created_nanoseconds);
    metadata.size = status.size;
    metadata.dataless = status.dataless;
    metadata.is_dir = (status.mode & TYPE_MASK) == TYPE_FOLDER;
    return metadata;
}

// A C call would stop at the NUL and act on a shorter path, so such a path has to fail here.
Result<std::filesystem::path> DiskFs::absolute(VPath const& path) const
{
    if (text::has_nul(path.text()))
        return fail(io::nul_in_path());
    return path.to_abs(m_root);
}

Result<std::unique_ptr<FsFile>> DiskFs::open(VPath const& path) const
{
    auto abs = WENDLE_TRY(absolute(path));
    io::Descriptor fd(::open(abs.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(Error::last_os_error());
    return std::unique_ptr<FsFile>(std::make_unique<DiskFile>(std::move(fd)));
}

Result<std::string> DiskFs::read(VPath const& path) const
{
    // Read into a string of the file's size: through a file's chunks, a long
    // note was copied as often as its string doubled.
    auto abs = WENDLE_TRY(absolute(path));
    return io::read_file(abs);
}

Result<void> DiskFs::write(VPath const& path, std::string_view bytes)
{
    auto abs = WENDLE_TRY(absolute(path));
    WENDLE_TRY(make_folders(abs));
    return atomic::write(abs, bytes);
}

// O_EXCL makes the check and the creation one step, so of two callers creating the same path only
// one succeeds. Folders made on the way stay even when the file turns out to exist.
Result<void> DiskFs::create_new(VPath const& path, std::string_view bytes)
{
    auto abs = WENDLE_TRY(absolute(path));
    WENDLE_TRY(make_folders(abs));
    return write_in_place(abs, O_EXCL, bytes);
}

Result<void> DiskFs::append(VPath const& path, std::string_view bytes)
{
    auto abs = WENDLE_TRY(absolute(path));
    WENDLE_TRY(make_folders(abs));
    return write_in_place(abs, O_APPEND, bytes);
}

Result<std::vector<DirEntry>> DiskFs::read_dir(std::optional<VPath> const& folder) const
{
    return list(folder, nullptr);
}

Result<std::vector<DirEntry>> DiskFs::read_dir_with_facts(
    std::optional<VPath> const& folder, std::vector<std::optional<Metadata>>& facts) const
{
    // Cleared before listing so that the fact at an index belongs to the entry at the same index.
    facts.clear();
    return list(folder, &facts);
}

Result<std::vector<DirEntry>> DiskFs::list(
    std::optional<VPath> const& folder, std::vector<std::optional<Metadata>>* facts) const
{
    std::filesystem::path abs = m_root;
    if (folder)
        abs = WENDLE_TRY(absolute(*folder));
    else if (text::has_nul(m_root.native()))
        return fail(io::nul_in_path());
    DIR* listing = ::opendir(abs.c_str());
    if (!listing)
        return fail(Error::last_os_error());
    // Closes the listing on every return below. `folder_fd` belongs to the listing and must not be
    // closed on its own.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    int folder_fd = ::dirfd(listing);
    std::vector<DirEntry> entries;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart.
        // The calls in the loop body may leave it set, so it is zeroed before each read.
        errno = 0;
        dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                return fail(Error::last_os_error());
            return entries;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (m_listing_hook)
            m_listing_hook(name);
        // Status relative to the open folder: the same answer as the joined
        // path, without resolving the folder again for every entry.
        auto status = platform::status_at(folder_fd, entry->d_name, platform::Follow::NoLinks);
        // An entry may vanish between being listed and being looked at. It is left out of both
        // lists, which keeps them in step.
        if (!status)
            continue;
        uint32_t type = status->mode & TYPE_MASK;
        entries.push_back(DirEntry { text::lossy(name), type == TYPE_FOLDER, type == TYPE_LINK });
        if (facts) {
            // A link's own status is not what metadata gives for it.
            if (type == TYPE_LINK)
                facts->emplace_back(std::nullopt);
            else
                facts->emplace_back(of(*status));
        }
    }
}

// Follows links, so a link to a folder has `is_dir` set here, while a listing marks the same entry
// as a link and not a folder.
Result<Metadata> DiskFs::metadata(VPath const& path) const
{
    auto abs = WENDLE_TRY(absolute(path));
    auto status = WENDLE_TRY(platform::status(abs.c_str(), platform::Follow::Links));
    return of(status);
}

// Gives one result per path, in the order given, each with its own error. Only the last folder is
// kept open: a/x, a/y, b/z, a/w opens a, b and a again.
std::vector<Result<Metadata>> DiskFs::metadata_many(std::span<VPath const> paths) const
{
    // Files of one folder usually come together. Reading their status from
    // the open folder saves resolving the vault's path again for each file:
    // a tenth of the cost of a metadata look, paid by every note of a refresh.
    std::vector<Result<Metadata>> found;
    found.reserve(paths.size());
    std::optional<io::Descriptor> folder_fd;
    // None before the first folder, which differs from the empty text that stands for the root. It
    // views the text of an earlier path, which `paths` keeps alive.
    std::optional<std::string_view> opened;
    for (auto const& path : paths) {
        std::string const& text = path.text();
        size_t const slash = text.rfind('/');
        std::string_view const folder
            = slash == std::string::npos ? std::string_view {} : std::string_view(text).substr(0, slash);
        if (text::has_nul(text)) {
            found.push_back(metadata(path));
            continue;
        }
        if (opened != folder) {
            // Dropped before anything else, so that if no new folder is opened the old handle
            // can't answer for it.
            folder_fd.reset();
            auto abs = folder.empty() ? m_root : path.parent()->to_abs(m_root);
            if (!text::has_nul(abs.native()))
                folder_fd.emplace(::open(abs.c_str(), LOOK_ONLY | O_DIRECTORY | O_CLOEXEC));
            // Set even when the open failed, so the files that follow in that folder don't try it
            // again.
            opened = folder;
        }
        // Without the folder open, the path on its own gives the answer and
        // the error metadata would.
        if (!folder_fd || folder_fd->get() < 0) {
            found.push_back(metadata(path));
            continue;
        }
        // For "a/b.md" the slash is at 1, so the name starts at 2 and runs to the text's own NUL.
        auto status = platform::status_at(
            folder_fd->get(), text.c_str() + (slash == std::string::npos ? 0 : slash + 1), platform::Follow::Links);
        if (status)
            found.push_back(of(*status));
        else
            found.push_back(tl::unexpected(std::move(status.error())));
    }
    return found;
}

// Looks at the entry itself, so a link whose target is gone still counts as taken. Any failed look
// counts as not taken.
bool DiskFs::taken(VPath const& path) const
{
    auto abs = absolute(path);
    if (!abs)
        return false;
    struct stat info { };
    return ::lstat(abs->c_str(), &info) == 0;
}

// Makes one level only: fails when the parent is missing or the name exists, unlike
// create_dir_all, which accepts a folder already there.
Result<void> DiskFs::create_dir(VPath const& path)
{
    auto abs = WENDLE_TRY(absolute(path));
    if (::mkdir(abs.c_str(), 0777) != 0)
        return fail(Error::last_os_error());
    return wendle_shared::ok();
}

Result<void> DiskFs::create_dir_all(VPath const& path)
{
    auto abs = WENDLE_TRY(absolute(path));
    std::error_code error;
    std::filesystem::create_directories(abs, error);
    if (error)
        return fail(Error::from_errno(error.value()));
    return wendle_shared::ok();
}

// An existing file at the target is replaced without asking. The target's missing folders are made
// first, as the system's rename makes none.
Result<void> DiskFs::rename(VPath const& from, VPath const& to)
{
    auto source = WENDLE_TRY(absolute(from));
    auto target = WENDLE_TRY(absolute(to));
    WENDLE_TRY(make_folders(target));
    if (::rename(source.c_str(), target.c_str()) != 0)
        return fail(Error::last_os_error());
    return wendle_shared::ok();
}

Result<void> DiskFs::remove(VPath const& path)
{
    auto abs = WENDLE_TRY(absolute(path));
    struct stat info { };
    // The link itself is looked at, so a link to a folder is unlinked below and the folder it
    // leads to is kept. A missing path fails here, whereas remove_all would report success.
    if (::lstat(abs.c_str(), &info) != 0)
        return fail(Error::last_os_error());
    if (S_ISDIR(info.st_mode)) {
        std::error_code error;
        std::filesystem::remove_all(abs, error);
        if (error)
            return fail(Error::from_errno(error.value()));
        return wendle_shared::ok();
    }
    if (::unlink(abs.c_str()) != 0)
        return fail(Error::last_os_error());
    return wendle_shared::ok();
}

} // namespace wendle_fs::disk

namespace wendle_fs {

// Any folder counts, and a regular file does by its extension alone; its contents are not read.
// Links are followed for the type, but the extension comes from the path as given.
bool vault_at(std::filesystem::path const& path)
{
    if (text::has_nul(path.native()))
        return false;
    auto status = platform::status(path.c_str(), platform::Follow::Links);
    if (!status)
        return false;
    if (S_ISDIR(status->mode))
        return true;
    if (!S_ISREG(status->mode))
        return false;
    auto parts = text::components(path.native());
    if (parts.empty())
        return false;
    std::string_view name = parts.back();
    size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".wvault" is refused, "a.b.wvault"
    // passes on its last dot. Case matters, so "a.WVAULT" is refused too.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    std::string_view extension = name.substr(dot + 1);
    return extension == "wvault" || extension == "wremote";
}

} // namespace wendle_fs
