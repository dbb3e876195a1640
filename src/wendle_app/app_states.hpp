#pragma once

// The parts of the application object that start-up and the vault owners
// keep, each with the values it starts from.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wendle_app/app/plugins.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_app/record.hpp"
#include "wendle_app/rescan_channel.hpp"
#include "wendle_app/watch.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/toolbar/tools.hpp"
#include "wendle_ui/views.hpp"

namespace wendle_app::app {

/// The search corpus and whether it is being brought up to date.
struct Search {
    wendle_core::search::Corpus corpus;
    /// Set in every frame the palette is closed: the next text search in it
    /// refreshes first.
    bool stale = false;
    /// A refresh has been started in this run: only the first reads the
    /// sieves kept with the saved index.
    bool filled_once = false;
    /// A refresh is asked for; the frame starts one once none runs.
    bool wanted = false;
    /// A refresh was taken in since the vault opened.
    bool ready = false;
};

/// What making or unlocking an encrypted vault ends in: the vault opened,
/// or why it stayed locked.
using Opening
    = std::pair<std::filesystem::path, tl::expected<wendle_fs::wvault::VaultFs::Shared, wendle_fs::wvault::Locked>>;
/// A passphrase change's answer: none when done, else the failure.
using Relocked = std::optional<std::string>;

/// Encrypted-vault work waited for.
struct Sealing {
    /// Making and unlocking share it: only one of them runs at a time.
    std::optional<Receiver<Opening>> opening;
    std::optional<Receiver<Relocked>> relock;
    std::optional<std::string> pending;
    /// The "Changing the passphrase" notice, taken down with the answer.
    std::optional<std::uint64_t> progress;
    /// Keep the key of the vault being opened on this computer; used once.
    bool keep_key = false;
    /// The vault whose kept key a worker is trying: a failure there asks
    /// for the passphrase, silently.
    std::optional<std::filesystem::path> kept_for;
};

/// What keeps the open vault in step with the disk.
struct Noticing {
    bool rescanning = false;
    /// The vault root the watch was made for.
    std::optional<std::filesystem::path> watched;
    bool watching = false;
    /// Background rescans are spaced by at least this much.
    static constexpr std::chrono::milliseconds RESCAN_GAP { 2000 };
    std::optional<wendle_perf::Instant> last_rescan;
    /// A change heard that no rescan started since has looked at: one was
    /// under way, or one had just been made, when it came.
    bool rescan_owed = false;
    /// The watch of the vault's folder; none when it couldn't be watched.
    std::unique_ptr<watch::Watch> watch;

    /// Seconds from `now` until a rescan held off by the last one may start.
    double gap_left(wendle_perf::Instant now) const
    {
        if (!last_rescan)
            return 0.0;
        return std::max(std::chrono::duration<double>(*last_rescan + RESCAN_GAP - now).count(), 0.0);
    }

    /// What a frame's look at the watch found.
    struct Heard {
        /// The folder given up on this frame: it can't be watched, or the
        /// system's limit of watches was reached below it.
        std::optional<std::filesystem::path> unwatchable;
        /// Something changed in the vault's folder since the last look.
        bool changed = false;
    };
    /// Keeps the watch on the vault at `root` (none: no vault), made anew
    /// from `fs` when the root changed, and takes what it saw.
    Heard upkeep(std::optional<std::filesystem::path> const& root, wendle_fs::Fs const* fs,
        std::shared_ptr<gui::RepaintSignal> const& repaint);
};

/// What later starts handed over to this one and the files asked to be
/// opened, waiting for the frame to take them (app/launches.cpp).
struct Launches {
    /// Later starts' command lines, once the single-instance server hears them.
    std::optional<wendle_shared::channel::Receiver<instance::Launched>> launched;
    /// Files named on a command line, opened by the next frame.
    std::vector<std::filesystem::path> files_to_open;

    /// The later starts handed over since the last look, in order.
    std::vector<instance::Launched> drain();
    /// The files waiting, then those the system asked for (`opened`); none
    /// are left waiting after.
    std::vector<std::filesystem::path> take_files(std::vector<std::filesystem::path> opened);
};

/// What a preview screen or a recording asked of this run.
struct Harness {
    std::optional<record::Recorder> recorder;
    /// Where a preview's plugins keep their data, in place of the
    /// configuration folder.
    std::optional<std::filesystem::path> preview_data;
    /// A plugin's view (true) or panel (false) to open once its script adds
    /// the key.
    std::optional<std::pair<bool, std::string>> pending_plugin;
    bool preview = false;
    /// Session, workspaces, settings and the saved index may be written.
    bool keeps_files = false;
    bool trust = false;
    bool developer = false;
    /// The launch asked for developer mode.
    bool dev = false;
    /// The frame timings are shown over the window.
    bool frame_timings = false;
};

/// What plugins and the application add to: commands, panels, kinds of view.
struct Registries {
    wendle_ui::commands::CommandRegistry commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::side_panel::PanelRegistry panels;
    wendle_ui::views::ViewRegistry views;
    wendle_ui::statusbar::StatusRegistry status;
    wendle_ui::toolbar::ToolRegistry tools;
    /// The syntaxes plugins add and the two math switches every parse reads.
    wendle_core::markdown::syntax::SyntaxRegistry syntaxes;
    /// The properties plugins declared, and the types values may take.
    wendle_ui::schema::PropertyRegistry properties;
    wendle_ui::property_types::PropertyTypes property_types;
    /// The sidebar sections plugins and scripts added.
    wendle_ui::sections::SectionRegistry sections;
    /// Makers of extra settings pages, listed after the plugins' pages.
    wendle_ui::settings_page::PageRegistry pages;

    /// Takes the math settings into `syntaxes`; a change makes every note
    /// parse again.
    void follow_math(bool draw_math, bool single_dollar);
};

} // namespace wendle_app::app
