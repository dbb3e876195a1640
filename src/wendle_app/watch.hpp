#pragma once

// Other programs' changes in the open vault's folder, turned into one flag the
// frame takes and one wake-up of the window. The application's own files (its
// metadata folder, the temporaries of its atomic writes) don't count; the
// rename that completes one of its writes does, and the frame tells its own
// writes apart by the stamps it keeps.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/repaint_signal.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::watch {

/// Whether `path` is one of the application's own files in the vault at
/// `root`: inside its ".wendle" folder, or a temporary of an atomic write
/// (".<name>.wendle-tmp").
bool ours(std::filesystem::path const& path, std::filesystem::path const& root);

/// One report from the system's change notifier.
struct Report {
    /// The notifier lost track (its queue overflowed, a folder went away).
    bool error = false;
    /// Something was only opened or read.
    bool access = false;
    std::vector<std::filesystem::path> paths;
};

/// What a report is judged against: the watched folder, its canonical form
/// when that differs, and the one file that matters, if any.
struct Judge {
    std::filesystem::path folder;
    std::optional<std::filesystem::path> canonical;
    std::optional<std::string> file;

    static Judge of(wendle_fs::Watched const& watched);
    bool counts(Report const& report) const;
};

/// Watches one vault folder until dropped; dropping stops and joins the
/// reader. On Linux through inotify, one watch per folder, the folders below
/// the top one found and watched on the reader's thread.
class Watch {
public:
    /// Hears every event the reader takes, on the reader's thread, with
    /// whether it counted. The notifier keeps its events in order, so once a
    /// test's own last write is heard, everything before it was judged.
    using Observer = std::function<void(std::filesystem::path const& path, bool counted)>;

    /// None when the notifier can't be made or the folder itself can't be
    /// watched (missing, or past the system's limit of watches).
    static std::unique_ptr<Watch> on(
        wendle_fs::Watched const& watched, std::shared_ptr<gui::RepaintSignal> repaint, Observer observe = {});

    /// Whether every folder below the watched one has its watch.
    bool set_up() const;
    /// Whether the system's limit of watches was reached below the watched
    /// folder, so changes in some folders go unseen; the flag is raised then.
    bool blind() const;

    ~Watch();
    Watch(Watch const&) = delete;
    Watch& operator=(Watch const&) = delete;

    /// Whether something changed since the last take; clears the flag (once
    /// a frame, on the UI thread).
    bool take() { return m_changed->exchange(false, std::memory_order_acq_rel); }

    wendle_fs::Watched const& watched() const { return m_watched; }

    struct Reader;

private:
    Watch() = default;

    wendle_fs::Watched m_watched;
    std::shared_ptr<std::atomic<bool>> m_changed = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<Reader> m_reader;
    std::thread m_thread;
};

} // namespace wendle_app::watch
