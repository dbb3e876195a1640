/*
 * Keeps the plugin's store up to date and reads the files a person picked for it. `save` is the
 * path for changes: it rewrites the store on disk, then replaces the Host's copy with the result.
 * For pickers, `picker_options` and `filters_of` read what the script asks for, and `picked_at`
 * turns a number from the script into a path held in `Host::picked`. `list_below` names the files
 * under such a path, and `read_below` reads one by a relative name of that form.
 */
#include "wendle_script/host/data.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_script::host {

namespace {

    using wendle_plugin::store::Store;
    using wendle_plugin::store::Value;

    std::string system_text(int error)
    {
        return std::error_code(error, std::generic_category()).message();
    }

    std::string unreadable(std::string_view reason)
    {
        return fmt::format("its store can't be read: {}", reason);
    }

    /// Closes a descriptor as it goes out of scope.
    struct Fd {
        int fd = -1;
        explicit Fd(int opened)
            : fd(opened)
        {
        }
        // A copy would close the same number twice, and by then it could belong to another file.
        Fd(Fd const&) = delete;
        Fd& operator=(Fd const&) = delete;
        ~Fd()
        {
            // A failed open leaves a negative number here, and there is nothing to close.
            if (fd >= 0)
                ::close(fd);
        }
    };

    /// The real path of `path`, links followed; the errno when it has none.
    rune::Result<std::string, int> real(std::filesystem::path const& path)
    {
        // Given a null buffer, `realpath` allocates the result itself, hence the `free` once it
        // has been copied.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return rune::fail(errno);
        std::string out(resolved);
        std::free(resolved);
        return out;
    }

    bool inside(std::string_view path, std::string_view folder)
    {
        if (path == folder)
            return true;
        // The root needs its own rule, because it already ends in the slash that the last line
        // looks for after the folder.
        if (folder == "/")
            return path.starts_with('/');
        // The slash after the folder's name is what counts: "/a/b/c" is inside "/a/b", while
        // "/a/bc" only begins the same way.
        return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
    }

    /// Where the open descriptor leads now, as the system sees it.
    std::optional<std::string> opened_at(int fd)
    {
        std::string const link = fmt::format("/proc/self/fd/{}", fd);
        std::string out(PATH_MAX, '\0');
        ssize_t const size = ::readlink(link.c_str(), out.data(), out.size());
        // `readlink` cuts a long path short without an error, so a completely filled buffer is
        // taken as cut and gives no path.
        if (size < 0 || static_cast<std::size_t>(size) >= out.size())
            return std::nullopt;
        out.resize(static_cast<std::size_t>(size));
        return out;
    }

} // namespace

rune::Result<Store, std::string> read_store(std::filesystem::path const& path)
{
    auto store = Store::load(path);
    if (!store)
        return rune::fail(unreadable(store.error().message()));
    return std::move(*store);
}

rune::Result<std::optional<rune::Value>, std::string> some_of(Value const& value)
{
    auto converted = values::to_rune_at(value, 0);
    if (!converted)
        return rune::fail(std::move(converted).error());
    return std::optional<rune::Value>(std::move(*converted));
}

rune::Result<void, std::string> save(Change const& change)
{
    auto const [path, root] = with([](Host& host) { return std::pair(host.store_path, host.root); });
    if (!path.has_parent_path())
        return rune::fail(std::string("its store has no folder"));
    // A store written for a plugin that was removed would bring back the
    // data its removal took.
    std::error_code unseen;
    // The save is refused only when the folder is known to be gone. An error while looking, such
    // as a parent that may not be searched, proves nothing, so the save goes on; an empty root
    // skips the check.
    if (!root.empty() && !std::filesystem::exists(root, unseen) && !unseen)
        return rune::fail(std::string("it was removed, so nothing of it is written any more"));
    // `modify` fails with one error for three steps; which step it was
    // decides the words.
    enum class Step { Reading, Changing, Writing } step = Step::Reading;
    auto written = wendle_plugin::store::modify(path, [&](Store& store) -> wendle_shared::Result<void> {
        // Reaching this line means the store was read, so an error with `step` still at `Reading`
        // came from reading it. `WENDLE_TRY` leaves early when the change fails, and that error
        // keeps its own words.
        step = Step::Changing;
        WENDLE_TRY(change(store));
        step = Step::Writing;
        return wendle_shared::ok();
    });
    if (!written) {
        if (step == Step::Reading)
            return rune::fail(unreadable(written.error().message()));
        return rune::fail(written.error().message());
    }
    // Only a store that `modify` returned gets here, so a failed save leaves the Host's copy as it
    // was.
    with([&](Host& host) { host.store = std::move(*written); });
    return {};
}

rune::Result<Value::Table, std::string> picker_options(
    rune::Value const& options, std::array<std::string_view, 3> const& keys)
{
    auto plain = values::from_rune_at(options, 0);
    if (!plain)
        return rune::fail(std::move(plain).error());
    Value::Table table;
    // A bare text is short for a table with only a title: "Open" becomes {"title": "Open"}.
    if (auto* title = std::get_if<std::string>(&plain->value))
        table.emplace("title", std::move(*title));
    else if (auto* given = std::get_if<Value::Table>(&plain->value))
        table = std::move(*given);
    else
        return rune::fail(std::string("a picker's options are its title, or #{ title, … }"));
    // Both forms pass through here, so `keys` has to contain "title" for the short form to work.
    // The first unknown key, in the table's order, is the one named.
    for (auto const& [key, value] : table) {
        if (std::ranges::find(keys, key) == keys.end())
            return rune::fail(fmt::format("a picker has no option “{}”", key));
    }
    return table;
}

std::vector<std::string> filters_of(Value const* filters)
{
    std::vector<std::string> out;
    // No filters and filters that aren't a list both mean an empty result, not a failure.
    auto const* list = filters ? std::get_if<Value::List>(&filters->value) : nullptr;
    if (!list)
        return out;
    for (Value const& item : *list) {
        auto text = item.as_str();
        if (!text)
            continue;
        // All leading dots go, inner ones stay: ".tar.gz" gives "tar.gz", and "." ends up empty
        // and is left out. Only the view is shortened, not the script's value.
        while (text->starts_with('.'))
            text->remove_prefix(1);
        if (!text->empty())
            out.emplace_back(*text);
    }
    return out;
}

rune::Result<std::filesystem::path, std::string> picked_at(std::int64_t id)
{
    auto found = with([&](Host& host) -> std::optional<std::filesystem::path> {
        // Ids are positions in `picked`: with two entries, 0 and 1 are found, while 2 and -1 are
        // refused.
        if (id < 0 || static_cast<std::uint64_t>(id) >= host.picked.size())
            return std::nullopt;
        return host.picked[static_cast<std::size_t>(id)];
    });
    if (!found)
        return rune::fail(fmt::format("nothing was picked as {}", id));
    return std::move(*found);
}

std::vector<std::string> list_below(std::filesystem::path const& picked)
{
    std::vector<std::string> out;
    struct stat info { };
    // A picked file is listed as one empty name, which `read_below` takes to mean the picked path
    // itself. Opening it as a folder then fails below, so it stays the only entry.
    if (::stat(picked.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        out.emplace_back();
    // (folder, its path relative to what was picked), the last found first.
    std::vector<std::pair<std::string, std::string>> folders { { picked.string(), "" } };
    while (!folders.empty() && out.size() < PICKED_NAMES) {
        // Moved out before `pop_back` destroys the entry. Folders found below are pushed onto the
        // same vector.
        auto [folder, relative] = std::move(folders.back());
        folders.pop_back();
        DIR* listing = ::opendir(folder.c_str());
        // A folder that can't be opened is left out, and the rest are still listed.
        if (!listing)
            continue;
        int const at = ::dirfd(listing);
        while (dirent const* entry = ::readdir(listing)) {
            std::string_view const name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            unsigned char kind = entry->d_type;
            // Some file systems don't tell the kind with the name, so it is asked for without
            // following links. Whatever is neither a folder nor a link then counts as a file.
            if (kind == DT_UNKNOWN) {
                struct stat entry_info { };
                if (::fstatat(at, entry->d_name, &entry_info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                kind = S_ISDIR(entry_info.st_mode) ? DT_DIR : S_ISLNK(entry_info.st_mode) ? DT_LNK : DT_REG;
            }
            // Links are left out, so a link back to a parent folder can't send the walk round in
            // circles.
            if (kind == DT_LNK)
                continue;
            std::string below = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
            if (kind == DT_DIR) {
                // Folders are only queued, not listed, so an empty one leaves no trace in the
                // result.
                folders.emplace_back(folder + "/" + std::string(name), std::move(below));
                continue;
            }
            std::string shown = wendle_fs::text::lossy(below);
            std::ranges::replace(shown, '\\', '/');
            out.push_back(std::move(shown));
            // Leaves only the inner loop, so the folder is still closed; the outer loop then stops
            // on the same limit.
            if (out.size() >= PICKED_NAMES)
                break;
        }
        ::closedir(listing);
    }
    // Folders are read in no particular order. Sorting comes after the limit, so it orders the
    // names that were found but doesn't choose which ones.
    std::ranges::sort(out);
    return out;
}

rune::Result<std::optional<std::string>, std::string> read_below(
    std::filesystem::path const& picked, std::string_view relative)
{
    using Read = std::optional<std::string>;
    if (!relative.empty()) {
        bool plain = !relative.starts_with('/') && relative.find('\\') == std::string_view::npos;
        // Goes through the parts between slashes, the last one included: "a/../b" stops at "..".
        // With no slash left, `min` turns "not found" into the end of the text.
        for (std::size_t start = 0; plain && start <= relative.size();) {
            std::size_t const end = std::min(relative.find('/', start), relative.size());
            std::string_view const part = relative.substr(start, end - start);
            plain = part != "." && part != "..";
            start = end + 1;
        }
        if (!plain)
            return rune::fail(fmt::format("“{}” isn't a path in what was picked", relative));
    }
    auto base = real(picked);
    if (!base) {
        // What was picked is gone: there's nothing below it to read.
        if (base.error() == ENOENT)
            return Read();
        return rune::fail(system_text(base.error()));
    }
    std::string target = *base;
    if (!relative.empty()) {
        // Any failure to resolve the path counts as nothing there, not as an error.
        auto joined = real(picked / std::string(relative));
        if (!joined)
            return Read();
        // Both sides are real paths, so links are already followed: with "/p" picked, a link
        // "/p/l" to "/q/x" resolves to "/q/x" and is refused.
        if (!inside(*joined, *base))
            return rune::fail(fmt::format("“{}” leads out of what was picked", relative));
        target = std::move(*joined);
    }
    // Opened without following a last link, then asked where it is: a link
    // swapped in after the check above can't lead the read elsewhere.
    Fd const file(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // `O_NONBLOCK` in the open above keeps a pipe without a writer from blocking here. `ELOOP` is
    // how `O_NOFOLLOW` reports a link as the last part.
    if (file.fd < 0) {
        int const error = errno;
        if (error == ELOOP)
            return rune::fail(fmt::format("“{}” leads out of what was picked", relative));
        if (error == ENOENT || error == ENOTDIR)
            return Read();
        return rune::fail(system_text(error));
    }
    // `O_NOFOLLOW` covers only the last part of a path. Asking where the descriptor leads also
    // catches a folder further up that was replaced by a link.
    std::optional<std::string> const now = opened_at(file.fd);
    if (!now || !inside(*now, *base))
        return rune::fail(fmt::format("“{}” leads out of what was picked", relative));
    struct stat info { };
    // Asks the open descriptor, not the path, so kind and size belong to the very file that is
    // read below.
    if (::fstat(file.fd, &info) != 0)
        return rune::fail(system_text(errno));
    // A folder or a pipe gives an empty optional, while an empty file gives an empty text.
    if (!S_ISREG(info.st_mode))
        return Read();
    if (static_cast<std::uint64_t>(info.st_size) > PICKED_FILE_LIMIT)
        return rune::fail(fmt::format("“{}” is bigger than 64 MB", relative));
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // One `read` may bring fewer bytes than asked for, so it is repeated until the buffer is full
    // or the file ends; a call broken off by a signal is tried again.
    while (got < bytes.size()) {
        ssize_t const read = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return rune::fail(system_text(errno));
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    // A file that shrank meanwhile ends early: of 10 expected bytes with 6 read, 6 are returned.
    // Bytes added after the size was taken aren't read.
    bytes.resize(got);
    return Read(std::move(bytes));
}

} // namespace wendle_script::host
