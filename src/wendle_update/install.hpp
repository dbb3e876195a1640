#pragma once

// What start-up asks of the updater: whether an update was left half done in
// the configuration folder, and how to hand the process over to another build.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "wendle_shared/result.hpp"

namespace wendle_update::install {

/// The name of the record an installing update leaves in the configuration folder.
inline constexpr std::string_view RECORD = "update.json";

/// Nothing was left to settle.
struct NothingPending {
    friend bool operator==(NothingPending const&, NothingPending const&) = default;
};

/// What became of an update, for the start-up notices.
struct Settled {
    std::string text;
    friend bool operator==(Settled const&, Settled const&) = default;
};

/// The update was rolled back: this build must hand over to the one at `executable`.
struct StartInstead {
    std::filesystem::path executable;
    friend bool operator==(StartInstead const&, StartInstead const&) = default;
};

/// This build was just installed in place of version `from`.
struct Updated {
    std::string from;
    friend bool operator==(Updated const&, Updated const&) = default;
};

/// This build runs again because the update to version `to` didn't start
/// properly and was put back.
struct PutBack {
    std::string to;
    friend bool operator==(PutBack const&, PutBack const&) = default;
};

using Outcome = std::variant<NothingPending, Settled, StartInstead, Updated, PutBack>;

/// Settles an update recorded in `config_dir`'s "update.json" for this build
/// (`version`). Without the record there is nothing pending. A record this
/// build does not understand is left where it is for the updater, and start-up
/// goes on as if none were there.
Outcome on_start(std::filesystem::path const& config_dir, std::string_view version);

/// The marker beside the program that says something else (a package
/// manager) keeps this copy up to date, so it never updates itself.
inline constexpr std::string_view NO_UPDATE = ".no-update";

/// Whether the program at `executable` has the marker beside it.
bool packaged(std::filesystem::path const& executable);
/// Whether the running program (the one /proc/self/exe names) has it.
bool packaged();

/// A new build, downloaded and staged beside the installed one: the new
/// program, where it goes (the installed program, put aside), and the
/// SHA-256 digest (lower-case hex) the verified release gives for it.
struct Install {
    std::filesystem::path staged;
    std::filesystem::path target;
    std::string sha256;

    /// Puts the staged build in place of the installed one: checks the
    /// staged program against its digest (nothing unchecked is ever put
    /// where it runs), records the update in `config_dir`'s "update.json"
    /// (`version` from `running`), moves the installed program aside and the
    /// new one into its place. Gives the new program's path, or why not, with
    /// everything as it was before.
    wendle_shared::Result<std::filesystem::path> swap(
        std::string_view version, std::string_view running, std::filesystem::path const& config_dir) const;

    friend bool operator==(Install const&, Install const&) = default;
};

/// Starts `executable` with "--after-update" and `pid`, without waiting for it.
/// Fails when the program cannot be started (missing, not executable).
wendle_shared::Result<void> start_after(std::filesystem::path const& executable, std::uint32_t pid);

} // namespace wendle_update::install
