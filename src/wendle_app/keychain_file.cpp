/*
 * Keeps secrets in one JSON file that is locked for the length of each operation and replaced
 * whole on a change. The store's operations all go through update, which prepares the folder,
 * takes the lock, reads and checks the file, runs the caller's change and writes only when that
 * returns true. The lock sits on a file of its own because the keychain file is swapped by rename,
 * and a lock on it would stay with the old inode. A damaged file is renamed aside and reported as
 * an error; the operation after that finds no file and starts from an empty object.
 */
#include "wendle_app/keychain_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace wendle_app::keychain {

namespace {

    using nlohmann::json;
    using wendle_shared::Error;
    using wendle_shared::ErrorKind;
    using wendle_shared::Result;

    // Far beyond any set of secrets; a bigger file is not one of ours.
    constexpr off_t MAX_FILE_SIZE = off_t(16) << 20;

    // A file descriptor closed when it goes; holding the lock file's, the
    // exclusive lock goes with it.
    class Fd {
    public:
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        // The source is left at -1, so its destructor closes nothing and the descriptor has one
        // owner. lock needs this to hand its Fd out through a Result.
        Fd(Fd&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        Fd& operator=(Fd&&) = delete;
        ~Fd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        int get() const { return m_fd; }

    private:
        int m_fd = -1;
    };

    // Takes the errno value as an argument, so the calls made while formatting can't change it
    // first.
    Error os_error(int error, std::string_view what, fs::path const& path)
    {
        return Error::from_errno(
            error, fmt::format("{} {}: {}", what, path.string(), std::generic_category().message(error)));
    }

    // The keychain's folder exists, is ours and is closed to everyone else.
    Result<void> prepare_folder(fs::path const& folder)
    {
        std::error_code error;
        // Only the parents are made here, with the process's usual permissions. The last folder is
        // left to mkdir below, which creates it as 0700 from the start.
        fs::create_directories(folder.parent_path(), error);
        if (error)
            return wendle_shared::fail(Error::from_errno(error.value(),
                fmt::format("The keychain folder {} couldn't be made: {}", folder.string(), error.message())));
        // EEXIST isn't a failure, as another run may have made the folder. What exists may still
        // be a plain file or someone else's folder, hence the checks that follow.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return wendle_shared::fail(os_error(errno, "The keychain folder couldn't be made at", folder));
        struct stat info { };
        if (::stat(folder.c_str(), &info) != 0)
            return wendle_shared::fail(os_error(errno, "The keychain folder couldn't be read at", folder));
        if (!S_ISDIR(info.st_mode))
            return wendle_shared::fail(
                ErrorKind::NotADirectory, fmt::format("The keychain folder {} isn't a folder", folder.string()));
        if (info.st_uid != ::geteuid())
            return wendle_shared::fail(ErrorKind::PermissionDenied,
                fmt::format("The keychain folder {} belongs to another user", folder.string()));
        // 0077 picks out the group and other bits: a folder at 0755 gives 0055 and is changed to
        // 0700, while one at 0700 gives 0 and skips the call.
        if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
            return wendle_shared::fail(os_error(errno, "The keychain folder couldn't be closed to others at", folder));
        return wendle_shared::ok();
    }

    // Waits until no other holder is left, then returns the descriptor that carries the lock. For
    // "keychain" the lock file is "keychain.lock". It is never deleted: a process could otherwise
    // lock the removed inode while another locks a new file of the same name.
    Result<Fd> lock(fs::path const& file)
    {
        fs::path const path = file.parent_path() / (file.filename().string() + ".lock");
        Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0)
            return wendle_shared::fail(os_error(errno, "The keychain lock couldn't be opened at", path));
        // flock may be interrupted by a signal while it waits; that is no refusal, so it is tried
        // again.
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return wendle_shared::fail(os_error(errno, "The keychain lock couldn't be taken at", path));
        }
        return fd;
    }

    // Accepts exactly two levels of objects with strings at the bottom. get and set index into the
    // tree without checking types, so another shape would make the JSON library throw there. An
    // empty object passes.
    bool well_formed(json const& root)
    {
        if (!root.is_object())
            return false;
        for (auto const& [service, accounts] : root.items()) {
            if (!accounts.is_object())
                return false;
            for (auto const& [account, secret] : accounts.items()) {
                if (!secret.is_string())
                    return false;
            }
        }
        return true;
    }

    // Moves a damaged file out of the way without ever replacing an earlier
    // one set aside, so nothing in either is lost.
    Error set_aside(fs::path const& file)
    {
        for (int n = 1; n <= 100; ++n) {
            // The names tried for "keychain" are "keychain.bad", then "keychain.bad.2" up to
            // "keychain.bad.100".
            std::string name = file.filename().string() + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
            fs::path const bad = file.parent_path() / name;
            // RENAME_NOREPLACE makes the test for a free name and the move one step. EEXIST leads
            // on to the next number; any other error ends the search, as a new name wouldn't help.
            if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0)
                return Error(ErrorKind::InvalidData,
                    fmt::format("The keychain file {} couldn't be read, so it was set aside as {} and the keychain "
                                "starts empty",
                        file.string(), bad.filename().string()));
            if (errno != EEXIST)
                return os_error(errno, "The keychain file couldn't be read nor set aside at", file);
        }
        return Error(ErrorKind::InvalidData,
            fmt::format(
                "The keychain file {} couldn't be read, and there is no room left to set it aside", file.string()));
    }

    // What the file holds; an empty keychain when there is no file. Called
    // with the lock held, as a damaged file is moved aside.
    Result<json> read(fs::path const& file)
    {
        // With O_NOFOLLOW a symbolic link at this path makes the open fail, which is reported as
        // an error and doesn't set anything aside.
        Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0) {
            // No file yet is the normal state before the first set, and also the state after a
            // damaged file was moved away.
            if (errno == ENOENT)
                return json::object();
            return wendle_shared::fail(os_error(errno, "The keychain file couldn't be opened at", file));
        }
        // Asks the open descriptor rather than the path, so the size and type belong to the very
        // file that is read below.
        struct stat info { };
        if (::fstat(fd.get(), &info) != 0)
            return wendle_shared::fail(os_error(errno, "The keychain file couldn't be read at", file));
        if (!S_ISREG(info.st_mode) || info.st_size > MAX_FILE_SIZE)
            return wendle_shared::fail(set_aside(file));
        std::string text(size_t(info.st_size), '\0');
        size_t done = 0;
        // One read may return less than was asked for, so it goes on until the size from fstat is
        // reached.
        while (done < text.size()) {
            ssize_t const got = ::read(fd.get(), text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return wendle_shared::fail(os_error(errno, "The keychain file couldn't be read at", file));
            // The file ended before that size; the resize below cuts off the zero bytes that were
            // never filled.
            if (got == 0)
                break;
            done += size_t(got);
        }
        text.resize(done);
        // The parser's own message would quote the bytes around the fault,
        // and those may be a secret: only our own wording leaves here.
        json root = json::parse(text, nullptr, false);
        // With exceptions switched off, a parse failure comes back as a discarded value. A file of
        // zero length fails to parse too, so it is set aside rather than taken for an empty
        // keychain.
        if (root.is_discarded() || !well_formed(root))
            return wendle_shared::fail(set_aside(file));
        return root;
    }

    // Repeats until everything is out, as write may accept only part: after 10 of 25 bytes the
    // view is cut to the remaining 15.
    Result<void> write_all(int fd, std::string_view bytes, fs::path const& path)
    {
        while (!bytes.empty()) {
            ssize_t const put = ::write(fd, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return wendle_shared::fail(os_error(errno, "The keychain file couldn't be written at", path));
            bytes.remove_prefix(size_t(put));
        }
        return wendle_shared::ok();
    }

    // Replaces the file whole: a reader or a crash sees the old keychain or
    // the new one, and the new file is never open to anyone else.
    Result<void> write(fs::path const& file, json const& root)
    {
        std::string text;
        try {
            // dump throws on a string that isn't UTF-8. It is caught here so that callers see a
            // Result like for every other failure.
            text = root.dump(2) + "\n";
        } catch (json::exception const&) {
            return wendle_shared::fail(ErrorKind::InvalidData, "The keychain couldn't be written: it isn't all text");
        }
        // The temporary file is in the same folder, so the rename stays within one file system and
        // is atomic. Its fixed name is enough because the lock admits one writer at a time. One
        // left by a crash is unlinked first, or O_EXCL would refuse to create it.
        fs::path const temporary = file.parent_path() / (file.filename().string() + ".tmp");
        ::unlink(temporary.c_str());
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0)
            return wendle_shared::fail(os_error(errno, "The keychain file couldn't be written at", temporary));
        // Gathers the steps that can fail into one result, so a single place below removes the
        // temporary file whichever step failed.
        auto done = [&]() -> Result<void> {
            // The umask can take bits away from the mode given to open; this sets exactly 0600.
            if (::fchmod(fd.get(), 0600) != 0)
                return wendle_shared::fail(
                    os_error(errno, "The keychain file couldn't be closed to others at", temporary));
            WENDLE_TRY(write_all(fd.get(), text, temporary));
            // Must come before the rename: otherwise a crash could leave the final name on a file
            // whose contents never reached the disk.
            if (::fsync(fd.get()) != 0)
                return wendle_shared::fail(os_error(errno, "The keychain file couldn't be flushed at", temporary));
            if (::rename(temporary.c_str(), file.c_str()) != 0)
                return wendle_shared::fail(os_error(errno, "The keychain file couldn't be replaced at", file));
            return wendle_shared::ok();
        }();
        if (!done) {
            ::unlink(temporary.c_str());
            return done;
        }
        // Flushes the folder's entry, which the rename changed. Failure is ignored, as readers
        // already see the new file by then.
        Fd folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            (void)::fsync(folder.get());
        return wendle_shared::ok();
    }

    // Runs `change` on the file's contents with the lock held, and writes
    // them back when it says they changed.
    template<typename Change> Result<void> update(fs::path const& file, Change&& change)
    {
        // The order matters: the lock file needs the folder, and the read needs the lock. held
        // isn't used again but lives to the end of the function, so the lock covers the write as
        // well.
        WENDLE_TRY(prepare_folder(file.parent_path()));
        auto held = WENDLE_TRY(lock(file));
        auto root = WENDLE_TRY(read(file));
        if (!change(root))
            return wendle_shared::ok();
        return write(file, root);
    }

} // namespace

FileStore::FileStore(fs::path file)
    : m_file(std::move(file))
{
}

std::optional<fs::path> FileStore::default_path()
{
    // An empty or relative value is passed over, as a relative one would move the keychain with
    // the working directory.
    if (char const* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "wendle" / "keychain";
    if (char const* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "wendle" / "keychain";
    return std::nullopt;
}

std::optional<std::string> FileStore::check()
{
    // The change says false, so nothing is written back, yet the folder and lock file are made and
    // a damaged file is moved aside as in any other operation.
    auto read_once = update(m_file, [](json&) { return false; });
    if (read_once)
        return std::nullopt;
    return read_once.error().message();
}

Result<std::optional<std::string>> FileStore::get(std::string_view account)
{
    auto const name = WENDLE_TRY(entry(account));
    std::optional<std::string> found;
    // Reading takes the same exclusive lock as writing. The secret is copied into found, since
    // root is gone once update returns.
    WENDLE_TRY(update(m_file, [&](json& root) {
        auto service = root.find(name.service);
        if (service == root.end())
            return false;
        auto secret = service->find(name.account);
        if (secret != service->end())
            found = secret->get<std::string>();
        return false;
    }));
    return found;
}

Result<void> FileStore::set(std::string_view account, std::string_view secret)
{
    auto const name = WENDLE_TRY(entry(account));
    WENDLE_TRY(check_secret(secret));
    return update(m_file, [&](json& root) {
        // Indexing creates the service object or the account when missing and replaces a secret
        // already there.
        root[name.service][name.account] = std::string(secret);
        return true;
    });
}

Result<void> FileStore::remove(std::string_view account)
{
    auto const name = WENDLE_TRY(entry(account));
    return update(m_file, [&](json& root) {
        auto service = root.find(name.service);
        // An absent service or account says false, so removing what isn't there succeeds without
        // rewriting the file.
        if (service == root.end() || service->erase(name.account) == 0)
            return false;
        // Drops the service with its last account, so no empty object stays behind.
        if (service->empty())
            root.erase(service);
        return true;
    });
}

} // namespace wendle_app::keychain
