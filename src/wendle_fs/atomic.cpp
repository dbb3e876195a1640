#include "wendle_fs/atomic.hpp"

#include "wendle_fs/io.hpp"
#include "wendle_fs/platform.hpp"
#include "wendle_fs/text.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace wendle_fs::atomic {

using wendle_shared::Error;
using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    /// One mutex per temporary path, alive while anyone holds or waits for it.
    /// Two replaces of one target would share the temporary name, and one could
    /// rename the other's half-written file over the target.
    class KeyedLocks {
    public:
        class Guard {
        public:
            Guard(KeyedLocks& owner, std::string key)
                : m_owner(owner)
                , m_key(std::move(key))
            {
                {
                    std::lock_guard lock(m_owner.m_mutex);
                    auto& slot = m_owner.m_slots[m_key];
                    if (!slot.mutex)
                        slot.mutex = std::make_unique<std::mutex>();
                    ++slot.users;
                    m_held = slot.mutex.get();
                }
                m_held->lock();
            }

            ~Guard()
            {
                m_held->unlock();
                std::lock_guard lock(m_owner.m_mutex);
                auto it = m_owner.m_slots.find(m_key);
                if (--it->second.users == 0)
                    m_owner.m_slots.erase(it);
            }

            Guard(Guard const&) = delete;
            Guard& operator=(Guard const&) = delete;

        private:
            KeyedLocks& m_owner;
            std::string m_key;
            std::mutex* m_held = nullptr;
        };

    private:
        struct Slot {
            std::unique_ptr<std::mutex> mutex;
            size_t users = 0;
        };

        std::mutex m_mutex;
        std::unordered_map<std::string, Slot> m_slots;
    };

    KeyedLocks& replace_locks()
    {
        // Never destroyed: the background writer may still be replacing a
        // file while the process's statics are torn down at exit.
        static KeyedLocks& locks = *new KeyedLocks;
        return locks;
    }

    std::string lock_key(std::filesystem::path const& temporary)
    {
        std::error_code error;
        auto absolute = std::filesystem::absolute(temporary, error);
        return (error ? temporary : absolute).lexically_normal().native();
    }

    /// The target's final name; empty for a path that ends in "..", "." or a root.
    std::string final_name(std::filesystem::path const& target)
    {
        auto parts = text::components(target.native());
        if (parts.empty() || parts.back() == "/" || parts.back() == "..")
            return {};
        return text::lossy(parts.back());
    }

    Result<void> write_temporary(int fd, std::filesystem::path const& target, std::string_view bytes)
    {
        WENDLE_TRY(io::write_all(fd, bytes));
        if (auto existing = platform::status(target.c_str(), platform::Follow::Links)) {
            if (::fchmod(fd, existing->mode & 07777) != 0)
                return fail(Error::last_os_error());
        }
        return platform::full_flush(fd);
    }

    /// The reason the system gives for refusing this user a write to the
    /// file at `path`; none when it may, or when there is no file there.
    std::optional<Error> write_refused(std::filesystem::path const& path)
    {
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
            return std::nullopt;
        int const error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return Error::from_errno(error);
        return std::nullopt;
    }

    std::filesystem::path folder_of(std::filesystem::path const& target)
    {
        std::filesystem::path folder = target.parent_path();
        return folder.empty() ? std::filesystem::path(".") : folder;
    }

    void flush_folder(std::filesystem::path const& folder)
    {
        io::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0)
            (void)platform::full_flush(fd.get());
    }

    /// The innermost batch of folder flushes on this thread, if any.
    thread_local FolderFlushes* t_flushes = nullptr;

} // namespace

FolderFlushes::FolderFlushes()
    : m_outer(t_flushes)
{
    t_flushes = this;
}

FolderFlushes::~FolderFlushes()
{
    t_flushes = m_outer;
    if (m_outer) {
        for (std::string& folder : m_folders) {
            if (std::ranges::find(m_outer->m_folders, folder) == m_outer->m_folders.end())
                m_outer->m_folders.push_back(std::move(folder));
        }
        return;
    }
    flush();
}

void FolderFlushes::flush()
{
    for (std::string const& folder : m_folders)
        flush_folder(folder);
    m_folders.clear();
}

Result<void> replace(std::filesystem::path const& target, std::string_view bytes)
{
    if (text::has_nul(target.native()))
        return fail(io::nul_in_path());
    // The rename would replace a file this user may not write whenever the
    // folder is writable, and keep its read-only bits on the new contents.
    if (std::optional<Error> refused = write_refused(target))
        return fail(std::move(*refused));
    std::filesystem::path const folder = folder_of(target);
    std::filesystem::path temporary = folder / ("." + final_name(target) + ".wendle-tmp");
    KeyedLocks::Guard guard(replace_locks(), lock_key(temporary));

    // A leftover of a write that was cut off.
    ::unlink(temporary.c_str());
    io::Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(Error::last_os_error());
    auto written = write_temporary(fd.get(), target, bytes);
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
        written = fail(Error::last_os_error());
    fd.reset();
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // The rename is only durable once the folder itself is flushed; the new
    // contents are already in place, so a failure here is not one of the write.
    if (FolderFlushes* batch = t_flushes) {
        if (std::ranges::find(batch->m_folders, folder.native()) == batch->m_folders.end())
            batch->m_folders.push_back(folder.native());
    } else {
        flush_folder(folder);
    }
    return wendle_shared::ok();
}

bool may_replace(std::filesystem::path const& path)
{
    if (text::has_nul(path.native()))
        return false;
    return !write_refused(path) && !write_refused(folder_of(path));
}

Result<void> write(std::filesystem::path const& path, std::string_view bytes)
{
    if (text::has_nul(path.native()))
        return fail(io::nul_in_path());
    auto own = platform::status(path.c_str(), platform::Follow::NoLinks);
    if (own && S_ISLNK(own->mode)) {
        std::error_code error;
        auto resolved = std::filesystem::canonical(path, error);
        if (error)
            return fail(Error::from_errno(error.value()));
        return replace(resolved, bytes);
    }
    return replace(path, bytes);
}

Result<void> prepare_inside(std::filesystem::path const& root, std::filesystem::path const& path)
{
    if (text::has_nul(root.native()) || text::has_nul(path.native()))
        return fail(io::nul_in_path());
    auto root_parts = text::components(root.native());
    auto path_parts = text::components(path.native());
    bool inside = path_parts.size() >= root_parts.size();
    for (size_t i = 0; inside && i < root_parts.size(); ++i)
        inside = root_parts[i] == path_parts[i];
    if (!inside)
        return fail(ErrorKind::Other, text::lossy(path) + " isn't inside " + text::lossy(root));

    std::filesystem::path so_far = root;
    for (size_t i = root_parts.size(); i < path_parts.size(); ++i) {
        if (path_parts[i] == ".." || path_parts[i] == "/")
            return fail(ErrorKind::Other, text::lossy(path) + " isn't a plain path");
        so_far /= path_parts[i];
        auto status = platform::status(so_far.c_str(), platform::Follow::NoLinks);
        if (status && S_ISLNK(status->mode))
            return fail(ErrorKind::Other, text::lossy(so_far) + " is a link");
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return fail(Error::from_errno(error.value()));
    return wendle_shared::ok();
}

namespace {

#ifdef O_PATH
    // A handle only to look up names in, never to read the folder.
    constexpr int LOOK_ONLY = O_PATH;
#else
    constexpr int LOOK_ONLY = O_RDONLY;
#endif

    std::optional<Stamp> stamp_of(Result<platform::Status> const& status)
    {
        if (!status || status->modified_seconds < 0 || status->modified_nanoseconds < 0
            || status->modified_nanoseconds >= 1'000'000'000)
            return std::nullopt;
        uint64_t nanoseconds = static_cast<uint64_t>(status->modified_seconds) * 1'000'000'000u
            + static_cast<uint64_t>(status->modified_nanoseconds);
        return Stamp { nanoseconds, status->size };
    }

} // namespace

std::optional<Stamp> stamp(std::filesystem::path const& path)
{
    if (text::has_nul(path.native()))
        return std::nullopt;
    return stamp_of(platform::status(path.c_str(), platform::Follow::Links));
}

Stamper::~Stamper()
{
    for (auto const& [folder, fd] : m_folders) {
        if (fd >= 0)
            ::close(fd);
    }
    if (m_below_fd >= 0)
        ::close(m_below_fd);
}

void Stamper::below(std::filesystem::path const& folder)
{
    if (m_below_fd >= 0)
        ::close(m_below_fd);
    m_below_fd = -2;
    std::string_view text = folder.native();
    while (text.size() > 1 && text.ends_with('/'))
        text.remove_suffix(1);
    // The root or a relative folder gains nothing over the paths themselves.
    if (text.size() < 2 || !text.starts_with('/') || text::has_nul(text))
        text = {};
    m_below.assign(text);
}

void Stamper::close()
{
    if (m_below_fd >= 0)
        ::close(m_below_fd);
    m_below_fd = -2;
    m_below.clear();
    while (!m_folders.empty()) {
        Folders::node_type entry = m_folders.extract(m_folders.begin());
        if (entry.mapped() >= 0)
            ::close(entry.mapped());
        entry.mapped() = -1;
        m_spare.push_back(std::move(entry));
    }
}

std::optional<Stamp> Stamper::stamp(std::filesystem::path const& path)
{
    std::string const& text = path.native();
    std::size_t const slash = text.rfind('/');
    std::string_view const name
        = slash == std::string::npos ? std::string_view {} : std::string_view(text).substr(slash + 1);
    // A name that walks (".", "..") or none at all: the whole path says it.
    if (slash == std::string::npos || slash == 0 || name.empty() || name == "." || name == ".." || text::has_nul(text))
        return atomic::stamp(path);
    if (!m_below.empty() && text.size() > m_below.size() + 1 && text[m_below.size()] == '/'
        && std::string_view(text).starts_with(m_below)) {
        if (m_below_fd == -2)
            m_below_fd = ::open(m_below.c_str(), LOOK_ONLY | O_DIRECTORY | O_CLOEXEC);
        // The rest of the path is walked from the folder as the whole path
        // would walk it from there; it ends in the path's own NUL.
        if (m_below_fd >= 0)
            return stamp_of(
                platform::status_at(m_below_fd, text.c_str() + m_below.size() + 1, platform::Follow::Links));
    }
    std::string_view const folder = std::string_view(text).substr(0, slash);
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) {
        if (m_spare.empty()) {
            known = m_folders.emplace(std::string(folder), -1).first;
        } else {
            Folders::node_type entry = std::move(m_spare.back());
            m_spare.pop_back();
            entry.key().assign(folder);
            known = m_folders.insert(std::move(entry)).position;
        }
        known->second = ::open(known->first.c_str(), LOOK_ONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // Without the folder open, the path on its own gives the answer.
    if (known->second < 0)
        return atomic::stamp(path);
    // `name` ends the path's own text, so it ends in its NUL.
    return stamp_of(platform::status_at(known->second, name.data(), platform::Follow::Links));
}

bool same_file(std::filesystem::path const& first, std::filesystem::path const& second)
{
    if (text::has_nul(first.native()) || text::has_nul(second.native()))
        return false;
    auto a = platform::status(first.c_str(), platform::Follow::Links);
    auto b = platform::status(second.c_str(), platform::Follow::Links);
    return a && b && a->device == b->device && a->inode == b->inode;
}

} // namespace wendle_fs::atomic
