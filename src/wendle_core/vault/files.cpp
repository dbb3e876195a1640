/*
 * Reads, writes, names and lists a vault's files. Lookups given both a file system and an absolute
 * path first try to express it as a vault path under the root, and go to the operating system only
 * when that fails. Note text is read once the background writer has caught up and must be UTF-8; a
 * card's word count and date fields are then taken from it. Writes depend on whether the file
 * system gives a real path: with none it does the writing itself, with one the path is checked and
 * then written on disk.
 */
#include "wendle_core/vault/files.hpp"

#include <algorithm>

#include "wendle_core/later.hpp"
#include "wendle_core/vault/syntax.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_core::vault {

using wendle_fs::VPath;
using wendle_shared::Error;
using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    /// Highest number tried for a new note's name before giving up; far beyond
    /// any folder a person fills by hand, small enough to answer at once.
    constexpr unsigned LAST_NUMBER = 9999;

    Result<std::string> as_text(std::string bytes)
    {
        if (!wendle_shared::utf8::is_valid(bytes))
            return wendle_shared::fail(ErrorKind::InvalidData, "not UTF-8 text");
        return bytes;
    }

    Result<std::string> read_disk(std::filesystem::path const& path)
    {
        return wendle_fs::io::read_file(path);
    }

    // Rounds down to seconds, so 1.9 s after the epoch gives 1. A time before the epoch gives
    // none, since a negative count would wrap to a huge number in the unsigned result.
    std::optional<uint64_t> whole_seconds(std::optional<wendle_fs::Time> const& time)
    {
        if (!time)
            return std::nullopt;
        auto since = time->time_since_epoch();
        if (since.count() < 0)
            return std::nullopt;
        return static_cast<uint64_t>(std::chrono::floor<std::chrono::seconds>(since).count());
    }

    /// True when nothing, not even a dangling link, is at `path`.
    bool is_free(wendle_fs::Fs const& fs, std::filesystem::path const& root, std::filesystem::path const& path)
    {
        if (auto inside = VPath::from_abs(root, path))
            return !fs.taken(*inside);
        struct stat facts { };
        return wendle_fs::text::has_nul(path.native()) || ::lstat(path.c_str(), &facts) != 0;
    }

    // Drops the last part of the path, ignoring the empty part a trailing slash leaves: "a/b/"
    // gives "a", where parent_path would give "a/b". A path of fewer than two parts, such as "a",
    // gives none.
    std::optional<std::filesystem::path> parent_of(std::filesystem::path const& path)
    {
        std::filesystem::path parent;
        std::vector<std::filesystem::path> parts;
        for (auto const& part : path) {
            if (!part.empty())
                parts.push_back(part);
        }
        if (parts.size() < 2)
            return std::nullopt;
        for (size_t index = 0; index + 1 < parts.size(); ++index)
            parent /= parts[index];
        return parent;
    }

    // With each path a prefix of the other, neither can have parts left over.
    bool same_components(std::filesystem::path const& first, std::filesystem::path const& second)
    {
        return starts_with(first, second) && starts_with(second, first);
    }

} // namespace

bool is_file_at(wendle_fs::Fs const& fs, std::filesystem::path const& path)
{
    // Inside the vault whatever is no folder counts as a file; outside it only a regular file
    // does, so a socket or a device gives false.
    if (auto inside = VPath::from_abs(fs.root(), path)) {
        auto facts = fs.metadata(*inside);
        return facts && !facts->is_dir;
    }
    // This overload reports a failed lookup through `error` and gives false, where the one without
    // it would throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool is_dir_at(wendle_fs::Fs const& fs, std::filesystem::path const& path)
{
    if (auto inside = VPath::from_abs(fs.root(), path)) {
        auto facts = fs.metadata(*inside);
        return facts && facts->is_dir;
    }
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

Result<std::string> read_note(std::filesystem::path const& path)
{
    later::wait();
    return as_text(WENDLE_TRY(read_disk(path)));
}

Result<std::string> read_note_in(wendle_fs::Fs const& fs, VPath const& path)
{
    later::wait();
    return as_text(WENDLE_TRY(fs.read(path)));
}

std::optional<std::string> bytes_at(wendle_fs::Fs const& fs, std::filesystem::path const& path)
{
    // Both sources give the same Result type, so the lambda folds them into one value and the
    // single check below covers either.
    auto bytes = [&] {
        if (auto inside = VPath::from_abs(fs.root(), path))
            return fs.read(*inside);
        return read_disk(path);
    }();
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// Counts the starts of words: a code point adds one when it is not white space and either comes
// first or follows white space. "ab  c" counts at "a" and at "c", giving 2; an empty or blank text
// gives 0.
size_t count_words(std::string_view text)
{
    size_t words = 0;
    bool in_word = false;
    for (size_t at = 0; at < text.size();) {
        // Whole code points are decoded, not bytes, so white space that takes several bytes can be
        // recognised. Stepping by the decoded length keeps `at` on the start of the next one.
        auto [code_point, length] = wendle_shared::utf8::decode(text, at);
        at += length;
        bool const space = wendle_shared::utf8::is_white_space(code_point);
        words += !space && !in_word;
        in_word = !space;
    }
    return words;
}

// The order of `keys` decides, not the order in the text: with CREATED_KEYS a note holding both
// `date` and `created` gives the value of `created`.
std::optional<std::string> first_field(std::string_view text, std::array<std::string_view, 5> const& keys)
{
    for (auto key : keys) {
        if (auto value = syntax::field(text, key))
            return value;
    }
    return std::nullopt;
}

std::optional<FileInfo> file_info_in(wendle_fs::Fs const& fs, VPath const& path)
{
    auto facts = fs.metadata(path);
    if (!facts)
        return std::nullopt;
    FileInfo info;
    info.modified = whole_seconds(facts->modified);
    info.created = whole_seconds(facts->created);
    info.size = facts->size;
    // Other files stop here before their content is read, so a large picture costs only the
    // metadata lookup.
    if (!is_note(path.to_abs(fs.root())))
        return info;
    auto text = read_note_in(fs, path);
    if (!text)
        return info;
    // An empty note gets 0 words here, which differs from the none left for a note that could not
    // be read.
    info.words = count_words(*text);
    info.created_text = first_field(*text, CREATED_KEYS);
    info.updated_text = first_field(*text, UPDATED_KEYS);
    return info;
}

namespace {

    /// The folder the vault's files lie in, from where `path` lies on disk:
    /// the vault's root is no folder for every kind (a remote vault's is its
    /// record file, its files in a mirror beside it).
    std::filesystem::path real_root(VPath const& path, std::filesystem::path real)
    {
        // Climbs one folder for each part of the vault path: "notes/a.md" has one slash, so two
        // steps take "/mirror/notes/a.md" to "/mirror".
        std::string_view const text = path.text();
        for (std::size_t parts = 1 + static_cast<std::size_t>(std::ranges::count(text, '/')); parts > 0; --parts)
            real = real.parent_path();
        return real;
    }

} // namespace

Result<void> write_own_bytes_in(wendle_fs::Fs& fs, VPath const& path, std::string_view bytes)
{
    later::wait();
    auto real = fs.real_path(path);
    if (!real)
        return fs.write(path, bytes);
    // A failed check ends the call before anything is replaced. The path is measured against
    // real_root, not fs.root(), because the latter need not be the folder the files lie in.
    WENDLE_TRY(wendle_fs::atomic::prepare_inside(real_root(path, *real), *real));
    return wendle_fs::atomic::replace(*real, bytes);
}

void write_own_later_in(std::shared_ptr<wendle_fs::Fs> fs, VPath path, std::string bytes)
{
    // The key is built before `fs` and `path` are moved into the job; after the move `fs` would be
    // null.
    auto key = path.to_abs(fs->root());
    later::write(std::move(key), [fs = std::move(fs), path = std::move(path), bytes = std::move(bytes)] {
        // Nobody waits for the outcome: the value stays in memory and the
        // next change writes it in full.
        (void)write_own_bytes_in(*fs, path, bytes);
    });
}

// Adds to the file in place, without the atomic replace of write_own_bytes_in, so a write that
// fails midway can leave part of `bytes` at the end.
Result<void> append_own_in(wendle_fs::Fs& fs, VPath const& path, std::string_view bytes)
{
    auto real = fs.real_path(path);
    if (!real)
        return fs.append(path, bytes);
    WENDLE_TRY(wendle_fs::atomic::prepare_inside(real_root(path, *real), *real));
    // open takes a C string and would stop at the first NUL, reaching a shorter path than the one
    // just checked.
    if (wendle_fs::text::has_nul(real->native()))
        return wendle_shared::fail(wendle_fs::io::nul_in_path());
    // O_APPEND puts each write at the file's current end, so existing content is kept even when
    // another writer adds to it in between. A file created here gets mode 0666 less the process's
    // umask.
    wendle_fs::io::Descriptor file(::open(real->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return wendle_shared::fail(Error::last_os_error());
    WENDLE_TRY(wendle_fs::io::write_all(file.get(), bytes));
    file.reset();
    return wendle_shared::ok();
}

// Only looks for a name: nothing is created or reserved, so the answer holds for the moment of the
// check.
Result<std::filesystem::path> unique_note_path_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view title)
{
    // The title becomes one file name: anything that would reach into another
    // folder or that a vault path cannot hold is refused before touching disk.
    if (!wendle_fs::path::part_ok(title) || title.find('/') != std::string_view::npos
        || title.find('\0') != std::string_view::npos)
        return wendle_shared::fail(ErrorKind::InvalidInput, wendle_fs::text::lossy(title) + " can't be a note's name");
    auto const root = fs.root();
    auto candidate = folder / (std::string(title) + ".md");
    if (is_free(fs, root, candidate))
        return candidate;
    // Numbers start at 2 because the plain name counts as the first: with "Idea.md" and "Idea
    // 2.md" taken, the result is "Idea 3.md".
    for (unsigned number = 2; number <= LAST_NUMBER; ++number) {
        candidate = folder / (std::string(title) + " " + std::to_string(number) + ".md");
        if (is_free(fs, root, candidate))
            return candidate;
    }
    return wendle_shared::fail(ErrorKind::AlreadyExists,
        "no free name for " + wendle_fs::text::lossy(title) + " in " + wendle_fs::text::lossy(folder));
}

bool can_move_into(std::filesystem::path const& item, std::filesystem::path const& folder)
{
    // A folder whose path starts with the item's path is the item or lies below it, so "a/b"
    // cannot go into "a/b/c".
    if (starts_with(folder, item))
        return false;
    auto parent = parent_of(item);
    if (!parent)
        return true;
    return !same_components(*parent, folder);
}

// Walks with an explicit stack instead of recursion. The folder pushed last is listed next, so a
// folder's own files come before those of its subfolders, and the subfolders are visited last to
// first.
Result<std::vector<VPath>> files_under_in(wendle_fs::Fs const& fs, VPath const& folder)
{
    std::vector<VPath> files;
    // Each folder still to list, with how deep below `folder` it lies.
    std::vector<std::pair<VPath, size_t>> pending { { folder, 0 } };
    while (!pending.empty()) {
        auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        auto listed = fs.read_dir(current);
        if (!listed) {
            // A folder can vanish after its parent was listed; its files are then left out and the
            // walk goes on. The same branch gives an empty list when the starting folder is
            // missing.
            if (listed.error().kind() == ErrorKind::NotFound)
                continue;
            return wendle_shared::fail(std::move(listed).error());
        }
        for (auto const& entry : *listed) {
            // Following links could lead out of the folder or round in a circle.
            if (entry.is_link)
                continue;
            auto path = child_path(current, entry.name);
            if (!path)
                continue;
            if (!entry.is_dir) {
                files.push_back(std::move(*path));
                continue;
            }
            // Leaving deeper files out would pass for a complete answer.
            if (depth >= MAX_DEPTH)
                return wendle_shared::fail(ErrorKind::InvalidData,
                    wendle_fs::text::lossy(path->text()) + " lies more than " + std::to_string(MAX_DEPTH)
                        + " folders deep");
            // A folder at depth MAX_DEPTH is still listed and its files kept; only a subfolder
            // found inside it ends the call.
            pending.emplace_back(std::move(*path), depth + 1);
        }
    }
    return files;
}

} // namespace wendle_core::vault
