#pragma once

// A note's undo steps kept across restarts: at each save the steps go into
// .wendle/undo/<hash of the note's path>.json beside a mark of the saved
// text, and opening the note takes them back only when its text is still
// exactly that text. Writing the file is the saver's job, through the
// background writer; nothing here reports a failure: a missing, damaged or
// stale file just gives no steps.

#include "wendle_fs/fs.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::kept_undo {

/// Files not changed for longer than this are forgotten.
inline constexpr std::chrono::seconds KEPT_FOR { 2592000 };

/// .wendle/undo/ + the FNV-1a-64 of the path's text as 16 lower-case hex
/// digits + ".json".
std::optional<wendle_fs::VPath> file_for(wendle_fs::VPath const& path);

/// The file's text: compact JSON {"steps": <steps>, "text": "<length>:<hash>"}
/// without a final line feed, the mark naming the exact text the steps
/// belong to.
std::string contents(std::string_view text, nlohmann::json const& steps);

/// A note's kept file as read: its steps and the mark of the text they
/// were kept for.
struct Kept {
    std::string mark;
    nlohmann::json steps;
};

/// What the note's kept file holds, whatever text it was kept for; none for
/// a missing or damaged file. Waits for the background writer first.
std::optional<Kept> read(wendle_fs::Fs const& fs, wendle_fs::VPath const& path);

/// Whether `kept` was written for exactly `text`. Reads only `text`, so it
/// may run on any thread.
bool fits(Kept const& kept, std::string_view text);

/// The kept steps of the note when the file was written for exactly `text`;
/// none otherwise. Waits for the background writer first.
std::optional<nlohmann::json> load(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, std::string_view text);

/// Removes the files directly in .wendle/undo (never a folder) that were last
/// changed more than KEPT_FOR before `now`. Files without a time, or with one
/// after `now`, stay.
void forget_old(wendle_fs::Fs& fs, wendle_fs::Time now);

} // namespace wendle_core::kept_undo
