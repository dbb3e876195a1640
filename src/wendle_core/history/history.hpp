#pragma once

// A vault's version history, kept inside the vault's metadata folder so it
// travels with the vault and works alike for every kind of vault:
//
//   .wendle/history/objects/<2>/<digest>        stored objects (objects.hpp)
//   .wendle/history/notes/<path>.<device>.log   one version list per note and computer
//   .wendle/history/moves/<device>.log          renames and deletions per computer
//   .wendle/history/unused.<device>             the record of the last tidying
//   .wendle/history/<path>.history              an earlier single-file history
//
// Each computer of a synced vault writes only the files that carry its device
// name, so copies never write the same file. Times are whole seconds since
// the Unix epoch, always given by the caller: nothing here reads the clock.

#include "wendle_core/history/objects.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_shared/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wendle_core::history {

/// One parsed version-list line.
struct Entry {
    uint64_t time = 0;
    /// The digest of the version's stored object.
    std::string object;
    /// The digest of the version's whole text, for checking a rebuilt text.
    std::string text;
    /// The text digest of the version this one was compared with; none for
    /// the first.
    std::optional<std::string> parent;

    friend bool operator==(Entry const&, Entry const&) = default;
};

/// One listed version as callers see it.
struct Meta {
    uint64_t time = 0;
    std::string object;
    std::string text;
    std::optional<std::string> parent;
    /// The computer whose list named it.
    std::string device;

    friend bool operator==(Meta const&, Meta const&) = default;
};

/// A path under which versions of a note were filed, and the times during
/// which it was this note's: versions with from < time <= to belong to it.
struct Window {
    std::string path;
    uint64_t from = 0;
    uint64_t to = 0;

    friend bool operator==(Window const&, Window const&) = default;
};

/// Full version texts by object digest, shared by the caller across calls
/// so each base of a chain is rebuilt once.
using TextCache = std::unordered_map<std::string, std::string>;

/// Whether recording may skip the interval between versions.
enum class Force { No, Yes };

inline constexpr uint64_t FOREVER = std::numeric_limits<uint64_t>::max();
/// Texts longer than this are not recorded.
inline constexpr size_t LARGEST_RECORDED = 4194304;
/// Least time between two versions unless forced.
inline constexpr uint64_t INTERVAL = 300;
/// A computer's list of a note is thinned once it holds this many versions.
inline constexpr size_t THIN_FROM = 100;

/// The handle on one vault's history. Holds no cached data: make one
/// whenever needed. Every operation works directly on the files, without
/// locks, so handles on several threads may work at once.
class History {
public:
    /// Reads and creates nothing.
    static History new_in(std::shared_ptr<wendle_fs::Fs> fs, std::string device);

    std::filesystem::path const& root() const { return m_root; }
    /// The history folder.
    std::filesystem::path const& dir() const { return m_dir; }
    std::string const& device() const { return m_device; }

    // Stored objects.

    /// objects/<first two characters>/<digest> ("00" for a digest that
    /// can't give two).
    std::filesystem::path object_path(std::string_view digest) const;
    /// Stores the object unless a file of its name is there already; gives
    /// its digest. Fails with "the object isn't in the vault", or the
    /// write's own error.
    wendle_shared::Result<std::string> write_object(Object const& object) const;
    /// None when the file is missing, unreadable, not UTF-8 or doesn't parse,
    /// and for a digest that isn't a single file name.
    std::optional<Object> read_object(std::string_view digest) const;
    std::optional<uint64_t> depth(std::string_view digest) const;
    /// The full text of the version the object holds; none when the chain
    /// is broken, doesn't fit, or runs more than 80 objects deep. Pass 0 as
    /// the level.
    std::optional<std::string> text_of(std::string_view digest, TextCache& cache, unsigned level = 0) const;
    /// A file's text; none outside the vault, when unreadable, or not UTF-8.
    /// Doesn't wait for the background writer.
    std::optional<std::string> text_at(std::filesystem::path const& path) const;
    /// Appends, creating the file; fails with "{path} isn't in the vault".
    wendle_shared::Result<void> append_to(std::filesystem::path const& path, std::string_view text) const;

    // Version lists.

    /// This computer's list of the note.
    std::filesystem::path log(std::string_view path) const;
    /// Every computer's list of the note as (device, list path), by device.
    /// The file name is matched without regard to ASCII case.
    std::vector<std::pair<std::string, std::filesystem::path>> logs(std::string_view path) const;
    /// The note's versions across computers and earlier paths, oldest first,
    /// adjacent repeats dropped. Converts a single-file history first.
    std::vector<std::pair<Entry, std::string>> entries(std::string_view path) const;
    std::vector<Meta> list(std::string_view path) const;
    /// The version's text; none when it can't be rebuilt or doesn't match
    /// its digest.
    std::optional<std::string> text(Meta const& meta, TextCache& cache) const;
    /// Whether the note has any version.
    bool exists(std::string_view path) const;
    /// Changes whenever a file behind the note's history is written (grows,
    /// shrinks or is rewritten); 0 when there is none. Reads no list.
    uint64_t stamp(std::string_view path) const;

    // Renames and deletions.

    /// Appends one line to this computer's moves list.
    wendle_shared::Result<void> moved(std::string_view old_path, std::string_view new_path, uint64_t time) const;
    wendle_shared::Result<void> rename(std::string_view old_path, std::string_view new_path, uint64_t time) const;
    /// Files the deleted note's history under .trash/<time>/<path>, so a new
    /// note at the path starts with none.
    wendle_shared::Result<void> forget(std::string_view path, uint64_t time) const;
    /// The paths the note's versions were filed under, current path first.
    std::vector<Window> lineage(std::string_view path) const;

    // Recording.

    /// Records the text as a version unless it is too big, unchanged, or
    /// (without Force::Yes) too soon after the newest; true when recorded.
    wendle_shared::Result<bool> record(std::string_view path, std::string_view text, uint64_t now, Force force) const;
    /// record with the caller's test of "the same" (previous text, new text)
    /// in place of byte equality.
    template<typename Same>
    wendle_shared::Result<bool> record_unless(
        std::string_view path, std::string_view text, uint64_t now, Force force, Same&& same) const
    {
        return record_with(path, text, now, force, SameText(std::forward<Same>(same)));
    }
    /// Rewrites this computer's list of the note, keeping what `keep` keeps
    /// and dropping lines that don't parse. Fails with "the list isn't in the
    /// vault", the read's error, invalid-data "not UTF-8 text" (the list left
    /// as it was), or the write's error.
    wendle_shared::Result<void> thin(std::string_view path, uint64_t now) const;

    // Tidying.

    /// `collect` unless this computer tidied less than a day ago (then 0).
    wendle_shared::Result<size_t> tidy(uint64_t now) const;
    /// Notes the objects no version list of any computer reaches, directly or
    /// as the base of a reached patch, and removes those unreached for 30
    /// days; gives how many it removed. Fails with "the lists aren't in the
    /// vault", "the objects aren't in the vault", "the list isn't in the
    /// vault", or the error of a list that can't be read (nothing removed).
    wendle_shared::Result<size_t> collect(uint64_t now) const;

    // Single-file histories of an earlier form.

    /// <history folder>/<path>.history.
    std::filesystem::path single_file(std::string_view path) const;
    /// Converts the note's single-file history into objects and list lines of
    /// this computer, then removes it; one that couldn't be read to its end
    /// is set aside as <path>.history.unread instead. Failures leave the file
    /// in place and reach no caller.
    void migrate(std::string_view path) const;

private:
    using SameText = std::function<bool(std::string_view, std::string_view)>;

    History(std::shared_ptr<wendle_fs::Fs> fs, std::string device);

    wendle_shared::Result<bool> record_with(
        std::string_view path, std::string_view text, uint64_t now, Force force, SameText const& same) const;
    std::string const* cached_text(std::string_view digest, TextCache& cache, unsigned level) const;
    std::optional<wendle_fs::VPath> inside(std::filesystem::path const& path) const;
    std::optional<wendle_fs::VPath> object_vpath(std::string_view digest) const;
    std::filesystem::path below(std::string_view relative) const;
    std::optional<wendle_fs::Metadata> single_file_metadata(std::string_view path) const;
    /// As logs, and into `facts` each list's size and time where listing its
    /// folder learnt them (none for a link, whose facts are its target's).
    std::vector<std::pair<std::string, std::filesystem::path>> logs_sized(
        std::string_view path, std::vector<std::optional<wendle_fs::Metadata>>* facts) const;

    /// What one tidying saw of the version lists (tidy.cpp).
    struct Scan;
    wendle_shared::Result<void> scan_lists(Scan& scan) const;
    bool lists_changed(Scan const& scan) const;
    std::optional<std::string> first_line(std::string_view digest) const;

    std::shared_ptr<wendle_fs::Fs> m_fs;
    std::filesystem::path m_root;
    std::filesystem::path m_dir;
    std::string m_device;
};

/// A list line (without its line end); none unless it holds an unsigned
/// time and three more tab-separated fields. "-" as parent means none.
std::optional<Entry> parse_entry(std::string_view line);

/// The ascending indices of the versions thinning keeps, given their times
/// in list order: all of the last day, then the newest of each hour (within
/// a week), day (within 90 days) or week; always the first and the last.
std::vector<size_t> keep(std::vector<uint64_t> const& times, uint64_t now);

/// A path as the moves list stores it: bad UTF-8 replaced by U+FFFD and
/// backslashes turned into slashes.
std::string slashed(std::string_view path);

} // namespace wendle_core::history
