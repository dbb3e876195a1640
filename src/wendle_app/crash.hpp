#pragma once

// Crash reports: what the process leaves behind when it fails for good on its
// main thread, and the offer to show it at the next start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace wendle_app::crash {

/// An unrecoverable failure: its message when it had one, and its place.
struct Failure {
    std::optional<std::string> message;
    std::string file;
    uint32_t line = 0;
    uint32_t column = 0;
};

/// "message (at file:line:column)", "(no message)" in place of a missing message.
std::string what(Failure const& failure);

/// Replaces the process's failure hooks (std::terminate's handler and the
/// fatal signals' actions) with ones that write reports into the
/// configuration folder's `crashes` and then run the previous ones.
void install(std::filesystem::path const& config_dir, std::string_view version);

/// The newest report in `crashes`, if any.
std::optional<std::filesystem::path> newest(std::filesystem::path const& config_dir);

/// The newest report unless the `seen` marker names it.
std::optional<std::filesystem::path> unseen(std::filesystem::path const& config_dir);

/// Records the newest report as seen.
void mark_seen(std::filesystem::path const& config_dir);

/// The last lines of the newest log file, or "(no log)".
std::string log_tail(std::filesystem::path const& config_dir);

/// What happens to a failure on this thread. Code that survives its own
/// failures (formula layout, block renderers) passes what it caught here.
enum class Outcome { Survived, Reported, NotReported, Logged };
Outcome handle(Failure const& failure);

/// The notice a start shows for a report not yet offered (then marked seen).
struct StartNotice {
    std::string title;
    std::string text;
    std::string action;
    std::string command;
};
std::optional<StartNotice> start_notice(std::filesystem::path const& config_dir);

/// Ends the process through the failure hook with the caller's place.
[[noreturn]] void fail(std::string message, std::source_location where = std::source_location::current());

} // namespace wendle_app::crash
