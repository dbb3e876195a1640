/*
 * Puts plugins into the `plugins` folder below `config`, as unpacked packages or as links to a
 * folder elsewhere, and takes them out again. `install` builds the new folder under a hidden name
 * beside the entry, moves the present entry aside and renames the new one into place, so a failure
 * part-way leaves a way back. `link`, `install` and `uninstall` take the `EntryLock` before they
 * look at the entry and keep it until they return. Entries are examined with `symlink_status`,
 * which sees a link itself rather than the folder behind it.
 */
#include "wendle_plugin/package.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "wendle_fs/io.hpp"
#include "wendle_plugin/paths.hpp"
#include "wendle_shared/error.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::package {

namespace fs = std::filesystem;

namespace {

    // Reads the code's value as an errno, so it fits errors from the filesystem calls and not
    // codes of other categories.
    std::string message(std::error_code const& error)
    {
        return wendle_shared::Error::from_errno(error.value()).message();
    }

    // The kind comes from the system's error while the text is the caller's, so callers can still
    // tell kinds of failure apart.
    wendle_shared::Error refusal(std::error_code const& error, std::string text)
    {
        return wendle_shared::Error(wendle_shared::kind_from_errno(error.value()), std::move(text));
    }

    // Two problems "a" and "b" become "a; b"; no problems give an empty text.
    std::string joined(std::vector<std::string> const& problems)
    {
        std::string text;
        for (std::string const& problem : problems)
            text += (text.empty() ? "" : "; ") + problem;
        return text;
    }

    // Comparing part by part makes "/a//b" and "/a/b" equal. Neither path is looked up on disk, so
    // links in them aren't resolved.
    bool same_parts(fs::path const& a, fs::path const& b)
    {
        return a.native() == b.native() || std::ranges::equal(a, b);
    }

    // Has to be called straight after the failing call, before anything else can change errno.
    std::string errno_text()
    {
        return wendle_shared::Error::from_errno(errno).message();
    }

    /// Held around every change of one plugin's entry: the application and
    /// the command line are two processes that may both install, link or
    /// remove it. A lock that can't be taken doesn't stop the change. The
    /// lock file goes as the lock is let go, so none is left beside the
    /// plugins; a waiter that was handed one that went opens it again.
    class EntryLock {
    public:
        // `plugins` must exist already: the lock file is made inside it, and when it can't be
        // opened the change goes ahead without a lock.
        EntryLock(fs::path const& plugins, std::string_view id)
            : m_file(plugins / ("." + std::string(id) + ".lock"))
        {
            // Bounds the retries when the file keeps being replaced while this process waits;
            // after the last one it goes on without the lock.
            constexpr int TRIES = 64;
            for (int tried = 0; tried < TRIES; ++tried) {
                int const fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
                if (fd < 0)
                    return;
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
                // The previous holder unlinks the file before letting go, so a waiter can wake up
                // with a lock on a file that no longer has a name, while a third process locks a
                // new file under that name. Equal device and inode numbers show that the locked
                // file is still the one others will open.
                struct stat held { };
                struct stat named { };
                bool const same = ::fstat(fd, &held) == 0 && ::lstat(m_file.c_str(), &named) == 0
                    && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
                if (same) {
                    m_fd = fd;
                    return;
                }
                ::close(fd);
            }
        }
        // Unlinks while the lock is still held. After the close, the name might already belong to
        // a file that another process has locked.
        ~EntryLock()
        {
            if (m_fd < 0)
                return;
            ::unlink(m_file.c_str());
            ::close(m_fd);
        }
        // A copy would unlink and close the same lock twice.
        EntryLock(EntryLock const&) = delete;
        EntryLock& operator=(EntryLock const&) = delete;

    private:
        fs::path m_file;
        // Stays -1 when no lock was taken, and the destructor then leaves any lock file alone.
        int m_fd = -1;
    };

    /// Makes a new file and nothing else: never through a link, never over
    /// what is there. The bytes are on disk before it returns.
    tl::expected<void, std::string> write_new(fs::path const& path, Bytes const& bytes)
    {
        int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return tl::unexpected(errno_text());
        // Owns the descriptor from here on, so every return below closes it.
        wendle_fs::io::Descriptor file(fd);
        wendle_shared::Result<void> written
            = wendle_fs::io::write_all(fd, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
        if (!written)
            return tl::unexpected(written.error().message());
        // Covers the file's contents; its name in the folder is made durable by `sync_folder`.
        if (::fsync(fd) != 0)
            return tl::unexpected(errno_text());
        return {};
    }

    // A new or renamed entry can be lost in a crash until its folder is synced too. This is best
    // effort: failures aren't reported.
    void sync_folder(fs::path const& folder)
    {
        int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    // Also used where there may be nothing to remove, which isn't an error.
    void remove_quietly(fs::path const& path)
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    // The mover used when `install` is given none.
    void rename_for_real(fs::path const& from, fs::path const& to, std::error_code& error)
    {
        fs::rename(from, to, error);
    }

    /// Unpacks into the fresh folder `into`: every path checked again, every
    /// folder made here, every file new.
    tl::expected<void, std::string> unpack(Package const& package, fs::path const& into)
    {
        std::error_code error;
        fs::create_directories(into, error);
        if (error)
            return tl::unexpected(message(error));
        // A set, so a folder that holds many files is synced once.
        std::set<fs::path> folders { into };
        for (auto const& [path, bytes] : package.files) {
            // PACKAGE and SIGNATURE are written below from the package's own fields; a listed file
            // of that name would take their place and make the exclusive create fail.
            if (!inside(path) || path == "PACKAGE" || path == "SIGNATURE")
                return tl::unexpected("\u201c" + path + "\u201d isn't a path inside the plugin's folder");
            fs::path const target = into / path;
            fs::create_directories(target.parent_path(), error);
            if (error)
                return tl::unexpected(message(error));
            folders.insert(target.parent_path());
            if (tl::expected<void, std::string> written = write_new(target, bytes); !written)
                return written;
        }
        if (tl::expected<void, std::string> written = write_new(into / "PACKAGE", package.listing); !written)
            return written;
        if (package.signature) {
            if (tl::expected<void, std::string> written = write_new(into / "SIGNATURE", *package.signature); !written)
                return written;
        }
        // Comes last, when all the names that must be kept are in the folders.
        for (fs::path const& folder : folders)
            sync_folder(folder);
        return {};
    }

    std::optional<manifest::PluginId> id_of(std::string_view id)
    {
        wendle_shared::Result<manifest::PluginId> parsed = manifest::PluginId::parse(id);
        if (!parsed)
            return std::nullopt;
        return std::move(*parsed);
    }

} // namespace

// Stricter than `read_folder` alone: a manifest that was read but came with problems counts as a
// failure too, and the caller gets the full list.
installed::Checked check_folder(fs::path const& folder)
{
    std::vector<std::string> problems;
    installed::Checked manifest = installed::read_folder(folder, problems);
    if (manifest && !problems.empty())
        return tl::unexpected(std::move(problems));
    return manifest;
}

wendle_shared::Result<manifest::Manifest> link(fs::path const& folder, fs::path const& config)
{
    std::error_code error;
    // The link stores this absolute path, so it doesn't depend on the directory the command was
    // started from. A folder that doesn't exist fails here.
    fs::path const resolved = fs::canonical(folder, error);
    if (error)
        return wendle_shared::fail(refusal(error, folder.string() + ": " + message(error)));
    installed::Checked manifest = check_folder(resolved);
    if (!manifest)
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidData, "it has problems: " + joined(manifest.error()));
    std::string const id = manifest->id.text();
    fs::path const plugins = config / "plugins";
    fs::path const entry = plugins / id;
    fs::create_directories(plugins, error);
    if (error)
        return wendle_shared::fail(refusal(error, message(error)));
    EntryLock const lock(plugins, id);
    fs::file_status const status = fs::symlink_status(entry, error);
    // A missing entry may also set `error`, so both cases go on to make the link. If something is
    // there after all, making the link fails and reports it.
    if (error || !fs::exists(status)) {
        error.clear();
        fs::create_directory_symlink(resolved, entry, error);
        if (error)
            return wendle_shared::fail(
                refusal(error, "couldn't link it into " + plugins.string() + ": " + message(error)));
        return std::move(*manifest);
    }
    // Linking the same folder again succeeds and changes nothing; another target or an installed
    // copy is refused, not replaced.
    if (std::optional<fs::path> const target = linked_from(entry); target && same_parts(*target, resolved))
        return std::move(*manifest);
    return wendle_shared::fail(wendle_shared::ErrorKind::AlreadyExists, id + " is installed already: remove it first");
}

// `into_place` stands in for the final rename; null means the real one. It must report failure
// through its error argument, as that is what triggers putting the old entry back.
tl::expected<fs::path, std::string> install(Package const& package, fs::path const& config, Rename into_place)
{
    std::string const id = package.manifest.id.text();
    fs::path const plugins = config / "plugins";
    std::error_code error;
    fs::create_directories(plugins, error);
    if (error)
        return tl::unexpected("couldn't write it: " + message(error));
    EntryLock const lock(plugins, id);
    fs::path const entry = plugins / id;
    // Both helper folders are siblings of the entry, so the moves are renames within one folder
    // rather than copies.
    fs::path const installing = plugins / ("." + id + ".installing");
    fs::path const old = plugins / ("." + id + ".old");

    // An interrupted install may have left this behind, and `write_new` refuses to write over its
    // files.
    remove_quietly(installing);
    if (tl::expected<void, std::string> unpacked = unpack(package, installing); !unpacked) {
        remove_quietly(installing);
        return tl::unexpected("couldn't write it: " + unpacked.error());
    }
    // Cleared only once unpacking has worked; a filled folder left here would make the rename
    // below fail.
    remove_quietly(old);
    // What is there, a linked plugin's link included, waits aside so that a
    // failed move puts it back.
    fs::file_status const status = fs::symlink_status(entry, error);
    bool const replacing = !error && fs::exists(status);
    if (replacing) {
        fs::rename(entry, old, error);
        if (error) {
            remove_quietly(installing);
            return tl::unexpected("couldn't move it into place: " + message(error));
        }
    }
    (into_place ? into_place : rename_for_real)(installing, entry, error);
    if (error) {
        std::error_code ignored;
        // Puts the previous entry back. The error reported is still that of the failed move, not
        // of this attempt.
        if (replacing)
            fs::rename(old, entry, ignored);
        remove_quietly(installing);
        return tl::unexpected("couldn't move it into place: " + message(error));
    }
    // The renames are synced before the old copy is deleted, so that a crash is less likely to
    // leave neither version.
    sync_folder(plugins);
    // Removing a link removes the link, never the folder it points to.
    remove_quietly(old);
    return entry;
}

tl::expected<void, std::string> uninstall(fs::path const& config, std::string_view id, bool leave_data)
{
    // The text has to parse as a plugin id before it becomes part of a path; otherwise the answer
    // is the same as for a plugin that isn't there.
    std::optional<manifest::PluginId> const plugin = id_of(id);
    if (!plugin)
        return tl::unexpected(std::string(id) + " isn't installed");
    fs::path const plugins = config / "plugins";
    fs::path const entry = plugins / plugin->text();
    EntryLock const lock(plugins, plugin->text());
    std::error_code error;
    fs::file_status const status = fs::symlink_status(entry, error);
    if (error || !fs::exists(status))
        return tl::unexpected(plugin->text() + " isn't installed");
    // For a linked plugin only the link goes; the folder it points to is left as it is.
    if (fs::is_symlink(status))
        fs::remove(entry, error);
    else
        fs::remove_all(entry, error);
    if (error)
        return tl::unexpected("couldn't remove it: " + message(error));
    // The entry is already gone at this point, so an error from here means only that its data
    // stayed. The lock is still held.
    if (!leave_data)
        return remove_data(config, plugin->text());
    return {};
}

// Succeeds when there is nothing to do, whether the id doesn't parse or the plugin has no data
// folder.
tl::expected<void, std::string> remove_data(fs::path const& config, std::string_view id)
{
    std::optional<manifest::PluginId> const plugin = id_of(id);
    if (!plugin)
        return {};
    fs::path const data = config / "plugin-data" / plugin->text();
    std::error_code error;
    // Looks at the entry itself, so a link whose target is gone still counts as present and is
    // removed.
    if (fs::exists(fs::symlink_status(data, error))) {
        fs::remove_all(data, error);
        if (error)
            return tl::unexpected("couldn't remove its data: " + message(error));
    }
    return {};
}

// None covers an id that doesn't parse, a manifest that can't be read and one that doesn't parse.
// It takes no lock, so during the swap in `install` it may find no entry for a moment.
std::optional<wendle_shared::semver::Version> installed_version(fs::path const& config, std::string_view id)
{
    std::optional<manifest::PluginId> const plugin = id_of(id);
    if (!plugin)
        return std::nullopt;
    wendle_shared::Result<std::string> text
        = wendle_fs::io::read_file(config / "plugins" / plugin->text() / "plugin.toml");
    if (!text)
        return std::nullopt;
    auto manifest = manifest::Manifest::parse(*text);
    if (!manifest)
        return std::nullopt;
    return manifest->version;
}

// Gives the link's text as stored, one step only: the target may be relative or no longer exist.
// None means that the entry isn't a link or couldn't be read.
std::optional<fs::path> linked_from(fs::path const& entry)
{
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(entry, error)) || error)
        return std::nullopt;
    fs::path target = fs::read_symlink(entry, error);
    if (error)
        return std::nullopt;
    return target;
}

} // namespace wendle_plugin::package
