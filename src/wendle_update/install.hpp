#pragma once

// Installing an update across process restarts: finding the running program
// folder and whether this copy may replace itself, unpacking a verified
// download beside it, swapping the folders on the user's word with the
// pending-update record written first, and at the next starts either letting
// the new build prove it draws its first frame or putting the old folder back.
//
// On Linux the "bundle" is the program folder: the installed tree that holds
// the marker ".wendle-bundle", either a build folder with the program
// "wendle" beside the marker or an installed prefix with "bin/wendle" (and
// "lib", "share"). A release zip carries the same tree under its top folder
// "wendle/". Everything the update moves sits beside the program folder, in
// its parent, so each move is a rename within one file system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "wendle_shared/result.hpp"

namespace wendle_update::install {

/// The record an installing update leaves in the configuration folder.
inline constexpr std::string_view RECORD = "update.json";
/// Beside the program: a package manager keeps this copy up to date.
inline constexpr std::string_view NO_UPDATE = ".no-update";
/// In the program folder: this tree is one wendle build, whole.
inline constexpr std::string_view MARKER = ".wendle-bundle";
/// Beside the program folder: downloads and the unpacked new build.
inline constexpr std::string_view STAGING = ".wendle-update";
/// The most a download may unpack to, in file bytes.
inline constexpr std::uint64_t MOST_UNPACKED = std::uint64_t(1) << 30;

/// Nothing pending, or nothing to tell.
struct Plain {
    friend bool operator==(Plain const&, Plain const&) = default;
};
/// This build was just installed in place of version `from`.
struct Updated {
    std::string from;
    friend bool operator==(Updated const&, Updated const&) = default;
};
/// This build never confirmed itself: the old folder is back and its
/// `program` must run instead.
struct Rollback {
    std::filesystem::path program;
    std::string to;
    friend bool operator==(Rollback const&, Rollback const&) = default;
};
/// This (older) build runs again because the update to `to` was put back.
struct PutBack {
    std::string to;
    friend bool operator==(PutBack const&, PutBack const&) = default;
};
using Start = std::variant<Plain, Updated, Rollback, PutBack>;

/// The program inside folder `folder` ("bin/wendle", else "wendle"), or
/// `folder` itself when it holds neither.
std::filesystem::path executable(std::filesystem::path const& folder);

/// Deletes a folder with everything in it, or a file or link itself (never
/// what a link points to); nothing there is fine. Errors are ignored.
void remove(std::filesystem::path const& path);

/// Whether `prefix` holds wendle alone: bin/wendle, its libraries in lib,
/// share/wendle and its documents, the markers. An installed prefix that
/// holds anything else is never swapped.
bool owned_whole(std::filesystem::path const& prefix);

/// Whether the program at `program` has the package marker beside it.
bool packaged(std::filesystem::path const& program);
/// Whether the running program (the one /proc/self/exe names) has it.
bool packaged();

/// The record of an installed but unconfirmed update.
struct Pending {
    std::string from;
    std::string to;
    std::filesystem::path target;
    std::filesystem::path previous;
    std::uint32_t starts = 0;

    /// The record in `config_dir`, or none when it is missing or doesn't
    /// read as one (left as it is).
    static std::optional<Pending> load(std::filesystem::path const& config_dir);
    /// Writes the record, flushed to the disk with its folder.
    wendle_shared::Result<void> save(std::filesystem::path const& config_dir) const;
    /// Where a failed new build goes during a roll-back: ".{name}.failed"
    /// beside `target`.
    static std::filesystem::path failed(std::filesystem::path const& target);

    friend bool operator==(Pending const&, Pending const&) = default;
};

/// The program folder that runs, and the places derived from it.
struct Install {
    std::filesystem::path app;

    /// The running program's folder, when this copy may replace itself.
    static wendle_shared::Result<Install> here();
    /// The same for the program at `program`.
    static wendle_shared::Result<Install> here(std::filesystem::path const& program);

    std::filesystem::path folder() const;
    std::filesystem::path staging() const;
    std::filesystem::path unpacked() const;
    std::filesystem::path previous() const;

    /// Unpacks the downloaded `archive` into the staging folder and checks
    /// it holds a whole build; gives the staged program folder.
    wendle_shared::Result<std::filesystem::path> stage(
        std::filesystem::path const& archive, std::uint64_t most = MOST_UNPACKED) const;

    /// Records the update (`from` the running version, `to` the staged one)
    /// in `config_dir`, moves the program folder aside and `staged` into its
    /// place; gives the new program. On failure everything is as before.
    wendle_shared::Result<std::filesystem::path> swap(std::filesystem::path const& staged, std::string_view from,
        std::string_view to, std::filesystem::path const& config_dir) const;

    friend bool operator==(Install const&, Install const&) = default;
};

/// At start-up, before the single-instance claim: counts an installed
/// build's start or puts the old folder back.
Start on_start(std::filesystem::path const& config_dir, std::string_view version);

/// After the installed build's first frame: deletes the old folder, the
/// staging folder and the record.
void started_well(std::filesystem::path const& config_dir, std::string_view version);

/// Starts `program` with "--after-update" and `pid`, stdin from /dev/null,
/// no descriptor above 2 inherited, without waiting for it.
wendle_shared::Result<void> start_after(std::filesystem::path const& program, std::uint32_t pid);

#ifdef WENDLE_UPDATE_TEST_SEAMS
namespace testing {
    /// Test builds only: called between the two renames of `swap`, and the
    /// second fails when it returns false.
    void between_renames(bool (*hook)());
} // namespace testing
#endif

} // namespace wendle_update::install
