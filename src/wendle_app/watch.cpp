#include "wendle_app/watch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "wendle_app/log.hpp"

namespace wendle_app::watch {

namespace {

    namespace fs = std::filesystem;

    constexpr std::string_view META = ".wendle";
    constexpr std::string_view TEMP_SUFFIX = ".wendle-tmp";

    // Reads and opens are left out: they never change what the vault holds.
    constexpr std::uint32_t MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO
        | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

    // The components of `path` below `root`, or none when it doesn't lie there.
    std::optional<fs::path::iterator> below(fs::path const& path, fs::path const& root)
    {
        auto p = path.begin();
        for (auto const& part : root) {
            if (part.empty())
                continue; // a trailing separator
            if (p == path.end() || *p != part)
                return std::nullopt;
            ++p;
        }
        return p;
    }

    enum class Added { Yes, Skipped, Full };

} // namespace

bool ours(fs::path const& path, fs::path const& root)
{
    if (auto rest = below(path, root); rest && *rest != path.end() && (*rest)->native() == META)
        return true;
    std::string const name = path.filename().native();
    return name.size() > 10 && name.front() == '.' && name.ends_with(TEMP_SUFFIX);
}

Judge Judge::of(wendle_fs::Watched const& watched)
{
    Judge judge { watched.folder, std::nullopt, watched.file };
    std::error_code error;
    fs::path canonical = fs::canonical(watched.folder, error);
    if (!error && canonical != watched.folder)
        judge.canonical = std::move(canonical);
    return judge;
}

bool Judge::counts(Report const& report) const
{
    if (report.error)
        return true;
    if (report.access || report.paths.empty())
        return false;
    if (file)
        return std::ranges::any_of(report.paths, [&](fs::path const& p) { return p.filename().native() == *file; });
    return std::ranges::any_of(
        report.paths, [&](fs::path const& p) { return !ours(p, folder) && !(canonical && ours(p, *canonical)); });
}

struct Watch::Reader {
    int notify = -1;
    int stop = -1;
    bool deep = false;
    Judge judge;
    std::unordered_map<int, fs::path> folders;
    std::shared_ptr<std::atomic<bool>> changed;
    std::shared_ptr<gui::RepaintSignal> repaint;
    Watch::Observer observe;
    /// Every folder below the top one has its watch (or the walk gave up).
    std::atomic<bool> set_up { false };
    /// Past the system's limit of watches: changes in some folders go unseen.
    std::atomic<bool> blind { false };
    /// The watch is being dropped: a walk still going on stops.
    std::atomic<bool> stopping { false };

    ~Reader()
    {
        if (notify >= 0)
            ::close(notify);
        if (stop >= 0)
            ::close(stop);
    }

    Added add(fs::path const& folder)
    {
        int wd = inotify_add_watch(notify, folder.c_str(), MASK);
        if (wd < 0)
            return errno == ENOSPC ? Added::Full : Added::Skipped;
        folders[wd] = folder;
        return Added::Yes;
    }

    // Every folder below `top`, the metadata folder left out (whatever
    // happens there is ours). Symbolic links to folders aren't followed:
    // inotify reports under the path it was given, and a link can loop.
    // Each folder is watched before it is listed, so one made in it while
    // the walk goes on is either listed or reported. Only folders are looked
    // at, by the kind the listing gives, so files cost no status call.
    Added add_below(fs::path const& top)
    {
        std::vector<std::string> pending { top.native() };
        while (!pending.empty()) {
            if (stopping.load(std::memory_order_relaxed))
                return Added::Yes;
            std::string const folder = std::move(pending.back());
            pending.pop_back();
            DIR* listing = ::opendir(folder.c_str());
            if (listing == nullptr)
                continue;
            while (dirent const* entry = ::readdir(listing)) {
                std::string_view const name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                bool folder_entry = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat facts { };
                    folder_entry = ::fstatat(::dirfd(listing), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISDIR(facts.st_mode);
                }
                if (!folder_entry)
                    continue;
                std::string path = folder;
                if (!path.ends_with('/'))
                    path += '/';
                path += name;
                if (ours(fs::path(path), judge.folder))
                    continue;
                if (add(fs::path(path)) == Added::Full) {
                    ::closedir(listing);
                    return Added::Full;
                }
                pending.push_back(std::move(path));
            }
            ::closedir(listing);
        }
        return Added::Yes;
    }

    void signal()
    {
        if (!changed->exchange(true, std::memory_order_acq_rel) && repaint)
            repaint->request();
    }

    // One buffer's worth of events; false once the notifier's descriptor fails.
    bool drain()
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (;;) {
            ssize_t got = ::read(notify, buffer.data(), buffer.size());
            if (got < 0)
                return errno == EAGAIN || errno == EINTR;
            if (got == 0)
                return false;
            for (ssize_t at = 0; at < got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                take(*event);
            }
        }
    }

    void take(inotify_event const& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            if (judge.counts(Report { true, false, {} }))
                signal();
            return;
        }
        auto folder = folders.find(event.wd);
        if (folder == folders.end())
            return;
        if (event.mask & IN_IGNORED) {
            folders.erase(folder);
            return;
        }
        fs::path path = folder->second;
        if (event.len > 0 && event.name[0] != '\0')
            path /= event.name;
        // inotify isn't recursive: a new folder needs watches of its own, and
        // counts as a change itself, which covers what landed in it before
        // they were set.
        if (deep && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && !ours(path, judge.folder))
            if (add(path) == Added::Yes)
                (void)add_below(path);
        bool const counted = judge.counts(Report { false, false, { path } });
        if (counted)
            signal();
        if (observe)
            observe(path, counted);
    }

    void run()
    {
        // The walk of the vault's folders happens here rather than in `on`,
        // so the frame that starts the watch never waits for it. What
        // changes meanwhile waits in the notifier's queue.
        if (deep && add_below(judge.folder) == Added::Full) {
            blind.store(true, std::memory_order_release);
            signal();
        }
        set_up.store(true, std::memory_order_release);
        std::array<pollfd, 2> fds { { { notify, POLLIN, 0 }, { stop, POLLIN, 0 } } };
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                signal(); // blind from here on: say so once
                return;
            }
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                if (!drain()) {
                    signal();
                    return;
                }
            } else if (fds[0].revents) {
                signal();
                return;
            }
        }
    }
};

std::unique_ptr<Watch> Watch::on(
    wendle_fs::Watched const& watched, std::shared_ptr<gui::RepaintSignal> repaint, Observer observe)
{
    std::unique_ptr<Watch> watch(new Watch);
    watch->m_watched = watched;
    auto reader = std::make_unique<Reader>();
    reader->deep = watched.recursive;
    reader->judge = Judge::of(watched);
    reader->changed = watch->m_changed;
    reader->repaint = std::move(repaint);
    reader->observe = std::move(observe);
    reader->notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    reader->stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (reader->notify < 0 || reader->stop < 0)
        return nullptr;
    if (reader->add(watched.folder) != Added::Yes)
        return nullptr;
    log::debug("Watching the vault",
        { { "path", watched.folder.string() }, { "deep", watched.recursive ? "true" : "false" } });
    watch->m_reader = std::move(reader);
    watch->m_thread = std::thread([r = watch->m_reader.get()] { r->run(); });
    pthread_setname_np(watch->m_thread.native_handle(), "wendle-watch");
    return watch;
}

bool Watch::set_up() const
{
    return m_reader->set_up.load(std::memory_order_acquire);
}

bool Watch::blind() const
{
    return m_reader->blind.load(std::memory_order_acquire);
}

Watch::~Watch()
{
    if (m_thread.joinable()) {
        m_reader->stopping.store(true, std::memory_order_relaxed);
        std::uint64_t one = 1;
        while (::write(m_reader->stop, &one, sizeof one) < 0 && errno == EINTR) { }
        m_thread.join();
    }
}

} // namespace wendle_app::watch
