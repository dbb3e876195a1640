/*
 * Keeps a plugin's file calls inside one root folder. A script's path is first checked as text and
 * split into parts. The parent folders are then opened one after another from the root, and the
 * last step acts on a name relative to the open parent. Calls that add something are measured
 * against the room first, using a count of the tree that is cached in `used`: writes and renames
 * adjust it, a removal drops it, and the next call that needs it counts again. Failures travel up
 * as finished texts, mostly through the macro below.
 */
#include "wendle_script/files.hpp"

#include "wendle_shared/utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

// Passes a failure text up, else gives the value; this file's own.
#define FILES_TRY(expression)                                                                                          \
    __extension__({                                                                                                    \
        auto&& files_try_ = (expression);                                                                              \
        if (!files_try_)                                                                                               \
            return rune::fail(std::move(files_try_).error());                                                          \
        std::move(*files_try_);                                                                                        \
    })

namespace wendle_script::files {

namespace {

    namespace fs = std::filesystem;

    // Bytes, not characters, counted after the slashes at the end are dropped. The refusal texts
    // in `named` spell out 512 and 16 themselves, so a change here needs one there too.
    constexpr std::size_t PATH_LIMIT = 512;
    // Counts every part, the last name included: `a/b/c.txt` is three.
    constexpr std::size_t DEPTH_LIMIT = 16;
    constexpr std::size_t NAME_LIMIT = 255;
    /// Where a whole file is written before it takes the old one's place:
    /// a name ending in a dot, which no script path can name.
    constexpr char const* WRITING = ".wendle-writing.";

    // Takes the error number as a value, so a caller can save errno before a close or another call
    // overwrites it.
    std::string system_text(int error)
    {
        return std::error_code(error, std::generic_category()).message();
    }

    std::string linked(std::string_view given)
    {
        return fmt::format("“{}” goes through a link, and a plugin's files are never links", given);
    }

    /// A descriptor, closed when it goes.
    class Fd {
    public:
        // Holds nothing: -1 stands for no descriptor, and the destructor then does nothing.
        Fd() = default;
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        // The source is left at -1, so only one of the two closes the descriptor.
        Fd(Fd&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        Fd& operator=(Fd&& other) noexcept
        {
            // The old descriptor moves into `other` and is closed when that goes. For a temporary,
            // as in `out = Fd()`, that is the end of the same statement.
            std::swap(m_fd, other.m_fd);
            return *this;
        }
        // A copy would close the same number twice, and by the second time the system may have
        // given that number to another file.
        Fd(Fd const&) = delete;
        Fd& operator=(Fd const&) = delete;
        ~Fd()
        {
            // 0 is a valid descriptor, so only negative numbers mean none.
            if (m_fd >= 0)
                ::close(m_fd);
        }
        int get() const { return m_fd; }
        explicit operator bool() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    // O_NOFOLLOW guards only the last name of the path it is given, which is why `walk` opens a
    // single part at a time. O_CLOEXEC keeps the descriptor out of programs started by exec.
    constexpr int DIRECTORY = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

    /// How far a walk down the parts came: the folder it stands in, how many
    /// parts it opened, and the error that stopped it (0 when none did).
    struct Walk {
        // After a stop this is still the deepest folder that opened, or nothing when the root
        // itself didn't.
        Fd at;
        // The root isn't counted. For `a/b/c.txt` with only `a` there, a walk of 2 folders ends
        // with `reached` 1 and `error` ENOENT.
        std::size_t reached = 0;
        int error = 0;
    };

    /// Opens the folder and then `count` of the parts as folders, never
    /// through a link, making missing ones when `make` says so.
    Walk walk(fs::path const& root, std::span<std::string const> parts, std::size_t count, bool make)
    {
        Walk out;
        out.at = Fd(::open(root.c_str(), DIRECTORY));
        if (!out.at && errno == ENOENT && make) {
            std::error_code ignored;
            // The outcome is ignored because the open that follows shows whether the folder is
            // usable, and its errno is the one reported.
            fs::create_directories(root, ignored);
            out.at = Fd(::open(root.c_str(), DIRECTORY));
        }
        if (!out.at) {
            // No descriptor is closed between the failed open and this line, so errno is still the
            // one the open set.
            out.error = errno;
            return out;
        }
        for (; out.reached < count; ++out.reached) {
            char const* part = parts[out.reached].c_str();
            Fd next(::openat(out.at.get(), part, DIRECTORY));
            if (!next && errno == ENOENT && make) {
                // EEXIST is no failure: something took the name since the open above, and the next
                // open decides whether it is a folder. The process's umask trims the 0777.
                if (::mkdirat(out.at.get(), part, 0777) != 0 && errno != EEXIST) {
                    out.error = errno;
                    return out;
                }
                // Opened with the same flags as any other part, so a file or link that got the
                // name in the meantime is refused here too.
                next = Fd(::openat(out.at.get(), part, DIRECTORY));
            }
            if (!next) {
                out.error = errno;
                return out;
            }
            // Steps down by swapping: `next` now holds the folder above and closes it at the end
            // of this turn, so a walk holds few descriptors however deep it goes.
            out.at = std::move(next);
        }
        return out;
    }

    /// Whether an error of a walk or an open means nothing is there.
    bool absent(int error)
    {
        // ENOTDIR belongs here because nothing can lie below a part that is a file.
        return error == ENOENT || error == ENOTDIR;
    }

    // Describes the entry itself, so a link shows up as a link and not as its target. Any failure
    // gives an empty answer, not just a missing name.
    std::optional<struct stat> look(int at, std::string const& name)
    {
        struct stat info { };
        if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return info;
    }

    /// Whether the part's name is one a system keeps for devices.
    bool kept_name(std::string_view part)
    {
        // Cut at the first dot, so `con.txt` and `con.tar.gz` both give `con`. Without a dot, find
        // gives npos and the whole part is taken.
        std::string stem(part.substr(0, part.find('.')));
        // Lowers ASCII letters only, so the answer doesn't hang on the locale.
        for (char& c : stem)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
            return true;
        // Matches `com0` to `com9` and `lpt0` to `lpt9`; `com10` has five characters and passes.
        return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0'
            && stem[3] <= '9';
    }

    /// A character below 32, or from 127 to 159 (U+0080 to U+009F are two
    /// bytes, C2 80 to C2 9F, in UTF-8).
    bool has_control(std::string_view path)
    {
        for (std::size_t i = 0; i < path.size(); ++i) {
            auto const byte = static_cast<unsigned char>(path[i]);
            if (byte < 32 || byte == 127)
                return true;
            // The pair C2 85 is refused, while C2 A0 passes. A C2 as the very last byte has no
            // partner to look at, hence the bound.
            if (byte == 0xC2 && i + 1 < path.size()) {
                auto const next = static_cast<unsigned char>(path[i + 1]);
                if (next >= 0x80 && next <= 0x9F)
                    return true;
            }
        }
        return false;
    }

    // A single write may take only part of the bytes, so this goes on with the rest until none are
    // left. Empty input succeeds without a call.
    Done<void> write_all(int fd, std::span<std::uint8_t const> bytes)
    {
        while (!bytes.empty()) {
            ssize_t const wrote = ::write(fd, bytes.data(), bytes.size());
            // Interrupted by a signal before anything was written, so the same bytes are tried
            // again.
            if (wrote < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, and trying it again could loop forever, so it is
            // reported as EIO.
            if (wrote <= 0)
                return rune::fail(system_text(wrote < 0 ? errno : EIO));
            bytes = bytes.subspan(static_cast<std::size_t>(wrote));
        }
        return {};
    }

    /// The entries of the open folder `at`, `.` and `..` left out; the
    /// descriptor stays the caller's.
    Done<std::vector<std::string>> names_in(int at)
    {
        // fdopendir takes over the descriptor it gets and closedir closes it, so it is given a
        // duplicate. The duplicate shares its read position with `at`, which is why the stream is
        // rewound before reading: an earlier listing would otherwise leave it at the end.
        int const copy = ::dup(at);
        if (copy < 0)
            return rune::fail(system_text(errno));
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            // Saved first, since the close may change errno.
            int const error = errno;
            ::close(copy);
            return rune::fail(system_text(error));
        }
        ::rewinddir(dir);
        std::vector<std::string> out;
        while (dirent* entry = ::readdir(dir)) {
            std::string_view const name = entry->d_name;
            if (name != "." && name != "..")
                out.emplace_back(name);
        }
        ::closedir(dir);
        return out;
    }

    /// Removes `name` in `at` with everything in it, never through a link.
    int remove_tree(int at, std::string const& name)
    {
        // A link or a file under this name fails to open here, so the descent enters real folders
        // only.
        Fd folder(::openat(at, name.c_str(), DIRECTORY));
        if (!folder)
            return errno;
        auto names = names_in(folder.get());
        if (!names)
            return EIO;
        // The names were all gathered beforehand, so the folder isn't being read while its entries
        // are deleted.
        for (std::string const& entry : *names) {
            std::optional<struct stat> const info = look(folder.get(), entry);
            // Most likely gone since the listing. If it is still there, the folder isn't empty and
            // the last unlinkat reports that.
            if (!info)
                continue;
            // A link isn't a folder to `look`, so it takes the other branch: the link is unlinked
            // and its target stays.
            if (S_ISDIR(info->st_mode)) {
                if (int const error = remove_tree(folder.get(), entry))
                    return error;
            } else if (::unlinkat(folder.get(), entry.c_str(), 0) != 0) {
                return errno;
            }
        }
        // The system removes only an empty folder, so this has to come after the loop, and it
        // fails if something was added meanwhile.
        return ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    }

    /// How many folders on the way to `parts`' last one aren't there yet.
    std::size_t missing_folders(fs::path const& root, std::span<std::string const> parts)
    {
        // The last part is the entry itself, not a folder on the way. For `a/b/c/n.txt` this is 3;
        // with only `a` there the walk reaches 1, and 2 are missing.
        std::size_t const folders = parts.empty() ? 0 : parts.size() - 1;
        Walk const reached = walk(root, parts, folders, false);
        return folders - reached.reached;
    }

    /// Why nothing is written: the plugin was removed while its script ran.
    std::optional<std::string> removed(fs::path const& owner)
    {
        std::error_code unseen;
        // An empty `owner` turns the check off. A folder that is simply gone sets no error, so an
        // error means the answer is unknown, and then writing goes on.
        if (owner.empty() || fs::exists(owner, unseen) || unseen)
            return std::nullopt;
        return std::string("it was removed, so nothing of it is written any more");
    }

    std::string room_text(Sandbox const& sandbox)
    {
        // Shifting by 20 turns bytes into units of 1,048,576: the default room of 104,857,600
        // shows as 100.
        return fmt::format("its files would take more than their room ({} MB, {} files and folders)",
            sandbox.room >> 20, sandbox.entries);
    }

} // namespace

bool is_link(fs::path const& path)
{
    std::error_code error;
    // A path with nothing there has another type and gives false, while a link whose target is
    // missing still gives true.
    return fs::symlink_status(path, error).type() == fs::file_type::symlink && !error;
}

namespace {

    /// `path` checked as a name in the folder at `root`, links aside.
    Done<Resolved> named(fs::path const& root, std::string_view path)
    {
        auto const refused = [&](std::string_view reason) -> Done<Resolved> {
            return rune::fail(fmt::format("“{}” isn't a path in its files: {}", path, reason));
        };
        // Must come before the slashes at the end are dropped: a lone `/` would shrink to nothing
        // and so name the folder itself.
        if (path.starts_with('/'))
            return refused("paths start inside its folder, without a /");
        if (path.find_first_of("\\:") != path.npos || has_control(path))
            return refused("it has a \\, a : or a control character");
        std::string_view given = path;
        // `notes/` and `notes//` both become `notes`, and later messages show that form.
        while (given.ends_with('/'))
            given.remove_suffix(1);
        // An empty path is allowed and leaves no parts, with `full` equal to the root. Callers
        // that need a name have to test for that before they take the last part.
        Resolved out { std::string(given), {}, root };
        if (!given.empty()) {
            if (given.size() > PATH_LIMIT)
                return refused("it's longer than 512 bytes");
            std::size_t start = 0;
            for (;;) {
                std::size_t const slash = given.find('/', start);
                // For the last part `slash` is npos, and substr cuts the huge length down to what
                // is left. `a//b` gives `a`, an empty part and `b`, which is refused below.
                out.parts.emplace_back(given.substr(start, slash - start));
                if (slash == given.npos)
                    break;
                start = slash + 1;
            }
            if (out.parts.size() > DEPTH_LIMIT)
                return refused("it's more than 16 folders deep");
            for (std::string const& part : out.parts) {
                // Nothing is normalised: `a/../b` is refused although it would stay inside. With
                // no `..` left, joining the parts can't climb above the root.
                if (part.empty() || part == "." || part == "..")
                    return refused("a part of it is empty, . or ..");
                // Refusing a dot at the end also keeps scripts from naming the file in WRITING,
                // which replacing writes use.
                if (part.size() > NAME_LIMIT || part.ends_with(' ') || part.ends_with('.') || kept_name(part))
                    return refused("a name in it is too long, ends in a dot or a space, or is one the system keeps");
            }
        }
        for (std::string const& part : out.parts)
            out.full /= part;
        return out;
    }

    /// Refuses a path through a link: the folder itself, or any part of it.
    Done<void> no_links(fs::path const& root, Resolved const& resolved)
    {
        // The root gets its own text, since no part of the script's path is to blame.
        if (is_link(root))
            return rune::fail(std::string("its files folder is a link, so wendle won't use it"));
        // For `a/b` this looks at the root with `a`, then with `a/b`. Parts that don't exist
        // aren't links, so a path still to be made passes.
        fs::path at = root;
        for (std::string const& part : resolved.parts) {
            at /= part;
            if (is_link(at))
                return rune::fail(linked(resolved.given));
        }
        return {};
    }

} // namespace

// Joins the check of the text with a look at the disk. The look holds only for its moment, so the
// members that open or change something still go down with `walk` instead of using `full`.
Done<Resolved> Sandbox::resolve(std::string_view path) const
{
    Resolved out = FILES_TRY(named(root, path));
    if (auto through = no_links(root, out); !through)
        return rune::fail(std::move(through).error());
    return out;
}

Done<std::optional<std::vector<std::uint8_t>>> Sandbox::read(std::string_view path) const
{
    using Read = std::optional<std::vector<std::uint8_t>>;
    Resolved const resolved = FILES_TRY(resolve(path));
    if (resolved.parts.empty())
        return rune::fail(fmt::format("“{}” is a folder", path));
    // The subtraction can't wrap, because a path without parts was turned away just above.
    Walk const parent = walk(root, resolved.parts, resolved.parts.size() - 1, false);
    if (parent.error == ELOOP)
        return rune::fail(linked(resolved.given));
    // Any other stop on the way down, a missing folder among them, reads as nothing there.
    if (parent.error)
        return Read();
    Fd const opened(::openat(parent.at.get(), resolved.parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        if (errno == ELOOP)
            return rune::fail(linked(resolved.given));
        if (absent(errno))
            return Read();
        return rune::fail(fmt::format("couldn't read “{}”: {}", path, system_text(errno)));
    }
    struct stat info { };
    // Asks the open descriptor, not the name again, so the type and size belong to the very file
    // that is read.
    if (::fstat(opened.get(), &info) != 0)
        return rune::fail(fmt::format("couldn't read “{}”: {}", path, system_text(errno)));
    // A folder opens without an error when it is only for reading, so it has to be caught here.
    if (S_ISDIR(info.st_mode))
        return rune::fail(fmt::format("“{}” is a folder", path));
    auto const too_big = [&] { return fmt::format("“{}” is more than {} MB", path, (file >> 20)); };
    // Turns away a file already over the limit before any memory is taken for it.
    if (static_cast<std::uint64_t>(info.st_size) > file)
        return rune::fail(too_big());
    // Read to the end, whatever the size said: a file may grow meanwhile.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    for (;;) {
        // A full buffer must grow before the next read, because a read into no space returns 0 and
        // would look like the end. A file of 100 bytes fills its 100, grows to 4096, and the next
        // read finds the end. An empty file starts at 0 and grows at once.
        if (got == bytes.size()) {
            // A file of exactly the limit passes, as the buffer must grow once more to see the
            // end. Past the limit it grows no further, so a file that keeps growing can't take
            // memory without bound.
            if (bytes.size() > file)
                return rune::fail(too_big());
            bytes.resize(std::max<std::size_t>(bytes.size() * 2, 4096));
        }
        ssize_t const n = ::read(opened.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return rune::fail(fmt::format("couldn't read “{}”: {}", path, system_text(errno)));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // The buffer may be larger than the limit, so what was really read is measured again.
    if (got > file)
        return rune::fail(too_big());
    // Cuts off the unused tail, which is also there when the file shrank after its size was taken.
    bytes.resize(got);
    return Read(std::move(bytes));
}

Done<void> Sandbox::write(std::string_view path, std::span<std::uint8_t const> bytes, bool append)
{
    if (std::optional<std::string> why = removed(owner))
        return rune::fail(std::move(*why));
    // The walk never goes through a link and the look below tells one at
    // the end, so the parts are looked at one by one only when the walk
    // stops: a link then gets the words it always gets.
    Resolved const resolved = FILES_TRY(named(root, path));
    // The only case with no last part. The link check goes first, so a root that is a link gets
    // its own text.
    if (resolved.parts.empty()) {
        if (auto through = no_links(root, resolved); !through)
            return through;
        return rune::fail(std::string("a file needs a name"));
    }
    std::string const& name = resolved.parts.back();
    std::uint64_t old_size = 0;
    bool is_new = true;
    // One walk down serves the look, the count of folders to make and, when
    // every folder is there, the write itself.
    Walk parent = walk(root, resolved.parts, resolved.parts.size() - 1, false);
    if (auto through = parent.error ? no_links(root, resolved) : Done<void> {}; !through)
        return through;
    if (parent.error == ELOOP)
        return rune::fail(linked(resolved.given));
    if (!parent.error) {
        if (std::optional<struct stat> const info = look(parent.at.get(), name)) {
            if (S_ISDIR(info->st_mode))
                return rune::fail(fmt::format("“{}” is a folder", path));
            if (S_ISLNK(info->st_mode))
                return rune::fail(linked(resolved.given));
            // Remembered because these bytes are already in the count: a replacement gives them
            // back, an append keeps them.
            old_size = static_cast<std::uint64_t>(info->st_size);
            is_new = false;
        }
    }
    std::uint64_t const new_size = bytes.size() + (append ? old_size : 0);
    if (new_size > file)
        return rune::fail(fmt::format("a file holds at most {} MB", (file >> 20)));
    // A walk without an error found each folder, so only a stopped one needs the missing folders
    // counted.
    std::size_t const folders = parent.error ? missing_folders(root, resolved.parts) : 0;
    // Comes after the cheaper refusals, since without a cached count it goes through the whole
    // tree.
    Usage const now = FILES_TRY(usage());
    // Another program may have grown the file since the walk: never below 0.
    std::uint64_t const kept = now.bytes > old_size ? now.bytes - old_size : 0;
    // With 1000 bytes in use and an old file of 300, appending 50 gives 700 + 350 = 1050, and
    // replacing it with 50 gives 700 + 50 = 750. Entries grow by the folders to be made, and by
    // one if the name is new.
    Usage const after { kept + new_size, now.entries + folders + (is_new ? 1 : 0) };
    // Filling the room exactly is allowed.
    if (after.bytes > room || after.entries > entries) {
        refused_room = true;
        return rune::fail(room_text(*this));
    }

    // Folders are made only now that the room is known to suffice, so a write refused for room
    // leaves no empty folders behind.
    if (parent.error)
        parent = walk(root, resolved.parts, resolved.parts.size() - 1, true);
    if (parent.error == ELOOP)
        return rune::fail(linked(resolved.given));
    if (parent.error)
        return rune::fail(fmt::format("couldn't make a folder for “{}”: {}", path, system_text(parent.error)));
    auto const failed = [&](int error) -> Done<void> {
        if (error == ELOOP)
            return rune::fail(linked(resolved.given));
        return rune::fail(fmt::format("couldn't write “{}”: {}", path, system_text(error)));
    };
    if (append) {
        // O_APPEND has the system place each write at the file's current end, and O_CREAT lets a
        // first append make the file.
        Fd const out(
            ::openat(parent.at.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out)
            return failed(errno);
        if (auto wrote = write_all(out.get(), bytes); !wrote)
            return rune::fail(fmt::format("couldn't write “{}”: {}", path, wrote.error()));
    } else {
        // Written beside the old file and moved over it, so a full disk
        // never leaves the old content lost and the new one half there.
        Fd out(::openat(parent.at.get(), WRITING, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out)
            return failed(errno);
        auto wrote = write_all(out.get(), bytes);
        // Closes the file before it is moved or deleted.
        out = Fd();
        // Moved only when every byte was written. A failed write and a failed move both end in the
        // branch below, which deletes the unfinished file.
        if (wrote && ::renameat(parent.at.get(), WRITING, parent.at.get(), name.c_str()) != 0)
            wrote = rune::fail(system_text(errno));
        if (!wrote) {
            (void)::unlinkat(parent.at.get(), WRITING, 0);
            return rune::fail(fmt::format("couldn't write “{}”: {}", path, wrote.error()));
        }
    }
    // The sum checked against the room becomes the new count, so a run of writes doesn't count the
    // tree each time.
    used = after;
    return {};
}

// A refused path, such as one with `..`, gives false rather than a failure.
bool Sandbox::exists(std::string_view path) const
{
    auto resolved = resolve(path);
    if (!resolved)
        return false;
    // The folder itself has no last part to look up, so opening the root is the test.
    if (resolved->parts.empty())
        return walk(root, {}, 0, false).error == 0;
    Walk const parent = walk(root, resolved->parts, resolved->parts.size() - 1, false);
    return !parent.error && look(parent.at.get(), resolved->parts.back()).has_value();
}

Done<void> Sandbox::remove(std::string_view path)
{
    Resolved const resolved = FILES_TRY(resolve(path));
    if (resolved.parts.empty())
        return rune::fail(std::string("its files folder itself can't be removed; remove what's in it"));
    Walk const parent = walk(root, resolved.parts, resolved.parts.size() - 1, false);
    if (parent.error == ELOOP)
        return rune::fail(linked(resolved.given));
    // With no folder on the way there is nothing to remove, which counts as done.
    if (parent.error)
        return {};
    std::optional<struct stat> const info = look(parent.at.get(), resolved.parts.back());
    if (!info)
        return {};
    int const error = S_ISDIR(info->st_mode)
        ? remove_tree(parent.at.get(), resolved.parts.back())
        : (::unlinkat(parent.at.get(), resolved.parts.back().c_str(), 0) == 0 ? 0 : errno);
    // Dropped before the error is looked at, because a removal that failed halfway may already
    // have deleted part of the tree.
    used.reset();
    if (error)
        return rune::fail(fmt::format("couldn't remove “{}”: {}", path, system_text(error)));
    return {};
}

Done<void> Sandbox::rename(std::string_view from, std::string_view to)
{
    if (std::optional<std::string> why = removed(owner))
        return rune::fail(std::move(*why));
    Resolved const source = FILES_TRY(resolve(from));
    Resolved const target = FILES_TRY(resolve(to));
    if (source.parts.empty() || target.parts.empty())
        return rune::fail(std::string("its files folder itself can't be moved"));
    Walk const from_parent = walk(root, source.parts, source.parts.size() - 1, false);
    if (from_parent.error == ELOOP)
        return rune::fail(linked(source.given));
    if (from_parent.error || !look(from_parent.at.get(), source.parts.back()))
        return rune::fail(fmt::format("there's no “{}”", from));
    {
        // Only looks, making nothing yet, so a refusal leaves the tree as it was.
        Walk const to_parent = walk(root, target.parts, target.parts.size() - 1, false);
        if (to_parent.error == ELOOP)
            return rune::fail(linked(target.given));
        // Needed because renameat would silently replace a file already at the target.
        if (!to_parent.error && look(to_parent.at.get(), target.parts.back()))
            return rune::fail(fmt::format("there's a “{}” already", to));
    }
    // Whole parts are compared: `a` to `a/b` is refused, `a` to `ab/c` isn't. Asked before any
    // folder is made, or moving `a` to `a/b/c` would first create `a/b` and then fail.
    if (target.parts.size() > source.parts.size()
        && std::equal(source.parts.begin(), source.parts.end(), target.parts.begin()))
        return rune::fail(fmt::format("“{}” can't go inside itself", from));
    // The folders a rename makes are entries too: without counting them,
    // renames into fresh deep paths would grow the folder without end.
    std::size_t const missing = missing_folders(root, target.parts);
    // A rename that needs no new folder adds nothing, so it skips the count and works even when
    // the room is full.
    if (missing > 0) {
        Usage const now = FILES_TRY(usage());
        // Only entries are checked, since a move adds no bytes.
        if (now.entries + missing > entries) {
            refused_room = true;
            return rune::fail(room_text(*this));
        }
    }
    Walk const to_parent = walk(root, target.parts, target.parts.size() - 1, true);
    if (to_parent.error) {
        // Some of the folders may have been made before the walk stopped.
        used.reset();
        return rune::fail(to_parent.error == ELOOP ? linked(target.given) : system_text(to_parent.error));
    }
    // A move inside the folder keeps its bytes; only the folders made for it
    // are new. Counted on, not walked again, or each of many renames would
    // read the whole tree.
    if (used)
        used->entries += missing;
    // Both names are taken from their open parents, so neither path is followed again. The folders
    // counted above exist by now, whether or not this move succeeds.
    if (::renameat(from_parent.at.get(), source.parts.back().c_str(), to_parent.at.get(), target.parts.back().c_str())
        != 0)
        return rune::fail(fmt::format("couldn't move “{}”: {}", from, system_text(errno)));
    return {};
}

Done<Usage> Sandbox::usage()
{
    // Answers from the cache, so what other programs change isn't seen until the count is dropped.
    if (used)
        return *used;
    if (is_link(root))
        return rune::fail(std::string("its files folder is a link, so wendle won't use it"));
    Usage out;
    // Folders still to be read, as open descriptors instead of paths, so each one below is opened
    // from its parent.
    std::vector<Fd> folders;
    // A root that hasn't been made yet leaves the stack empty and counts as 0 bytes and 0 entries.
    if (Fd top(::open(root.c_str(), DIRECTORY)); top)
        folders.push_back(std::move(top));
    while (!folders.empty()) {
        Fd const folder = std::move(folders.back());
        folders.pop_back();
        auto names = names_in(folder.get());
        if (!names)
            continue;
        for (std::string const& name : *names) {
            std::optional<struct stat> const info = look(folder.get(), name);
            if (!info)
                continue;
            // Counts files, folders and links alike, but not the root: `notes/a.txt` of 10 bytes
            // gives 2 entries and 10 bytes.
            ++out.entries;
            if (S_ISDIR(info->st_mode)) {
                if (Fd below(::openat(folder.get(), name.c_str(), DIRECTORY)); below)
                    folders.push_back(std::move(below));
            } else {
                // A link adds its own size, not its target's, because `look` doesn't follow it.
                out.bytes += static_cast<std::uint64_t>(info->st_size);
            }
        }
    }
    used = out;
    return out;
}

Done<std::vector<Listed>> Sandbox::list(std::string_view path) const
{
    Resolved const resolved = FILES_TRY(resolve(path));
    // Goes through all the parts, not one less as elsewhere, because the last one is the folder to
    // be read. A file there stops the walk and fails the listing.
    Walk const folder = walk(root, resolved.parts, resolved.parts.size(), false);
    if (folder.error == ELOOP)
        return rune::fail(linked(resolved.given));
    if (folder.error == ENOENT)
        return std::vector<Listed> {};
    if (folder.error)
        return rune::fail(fmt::format("couldn't list “{}”: {}", path, system_text(folder.error)));
    auto names = names_in(folder.at.get());
    if (!names)
        return rune::fail(fmt::format("couldn't list “{}”: {}", path, names.error()));
    std::vector<Listed> out;
    for (std::string& name : *names) {
        std::optional<struct stat> const info = look(folder.at.get(), name);
        // An entry that vanished since the names were read is left out too.
        if (!info || !wendle_shared::utf8::is_valid(name) || S_ISLNK(info->st_mode))
            continue;
        bool const is_folder = S_ISDIR(info->st_mode);
        // The name is moved away here, so every check that reads it has to come before.
        out.push_back({ std::move(name), is_folder ? 0 : static_cast<std::uint64_t>(info->st_size), is_folder });
    }
    std::ranges::sort(out, [](Listed const& a, Listed const& b) {
        // When just one of the two is a folder, that one goes first. A folder `z` with files
        // `a.txt` and `B.txt` lists as `z`, `B.txt`, `a.txt`, as capitals have the lower bytes.
        if (a.folder != b.folder)
            return a.folder;
        return a.name < b.name;
    });
    return out;
}

Done<fs::path> Sandbox::open_path(std::string_view path) const
{
    Resolved const resolved = FILES_TRY(resolve(path));
    std::optional<struct stat> info;
    if (resolved.parts.empty()) {
        // Only an existing root is called a folder; a missing one leaves `info` empty and gets the
        // text for nothing there.
        if (Walk const top = walk(root, {}, 0, false); !top.error)
            return rune::fail(fmt::format("“{}” is a folder", path));
    } else {
        Walk const parent = walk(root, resolved.parts, resolved.parts.size() - 1, false);
        if (parent.error == ELOOP)
            return rune::fail(linked(resolved.given));
        if (!parent.error)
            info = look(parent.at.get(), resolved.parts.back());
    }
    if (!info)
        return rune::fail(fmt::format("there's no “{}” in its files", path));
    if (!S_ISREG(info->st_mode))
        return rune::fail(fmt::format("“{}” is a folder", path));
    // There is a last part here, since `info` is filled only for a path that has parts.
    std::string_view const name = resolved.parts.back();
    std::size_t const dot = name.rfind('.');
    // Takes what follows the last dot: `a.b.md` gives `md`. A name that only starts with a dot,
    // such as `.md`, has no extension and is refused below.
    std::string extension = dot == name.npos || dot == 0 ? std::string() : std::string(name.substr(dot + 1));
    // Lowered so that `README.MD` counts as a note as well.
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension != "md" && extension != "markdown" && extension != "txt")
        return rune::fail(
            fmt::format("“{}” isn't a note's kind of file (.md, .markdown or .txt), so a tab can't show it", path));
    return resolved.full;
}

} // namespace wendle_script::files

#undef FILES_TRY
