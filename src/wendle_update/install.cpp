/*
 * Replaces the installed program folder with a downloaded build and undoes that if the new build
 * doesn't hold up. `Install::here` finds the folder and checks that it may be replaced, `stage`
 * unpacks the archive beside it, and `swap` exchanges the two by renaming. A `Pending` record in
 * the config folder links the processes involved: `swap` writes it before moving anything,
 * `on_start` reads it at the next start to report, repair or roll back, and `started_well` ends
 * the update by deleting the old folder and the record. `start_after` launches a build.
 */
#include "wendle_update/install.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>

#include "wendle_shared/escape.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_update/feed_json.hpp"

extern char** environ;

namespace wendle_update::install {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    // Called by `swap` between its two renames when set. A hook that returns false makes the
    // second rename count as failed. Atomic, so it can be set from another thread.
    std::atomic<bool (*)()> g_between_renames { nullptr };

    std::string system_text(int error)
    {
        return std::generic_category().message(error);
    }

    // ".{the folder's last name}{suffix}", the name "wendle" when it has none
    // of its own.
    std::string hidden_beside(fs::path const& folder, std::string_view suffix)
    {
        // "/opt/wendle" with ".previous" gives ".wendle.previous". A path ending in a slash has an
        // empty last name and gets the fallback.
        fs::path const name = folder.filename();
        std::string out = ".";
        out += name.empty() || name == "." || name == ".." ? std::string("wendle") : name.string();
        out += suffix;
        return out;
    }

    // A bare name such as "wendle" has an empty parent; "." stands in, so the result can be opened
    // and joined like any other folder.
    fs::path parent_of(fs::path const& path)
    {
        fs::path const parent = path.parent_path();
        return parent.empty() ? fs::path(".") : parent;
    }

    // The stored name as parts below the unpack folder, or none when it would
    // leave it.
    std::optional<std::vector<std::string>> safe_parts(std::string_view name)
    {
        // Absolute names are refused outright, and so is a drive prefix such as "C:". Both kinds
        // of slash separate parts.
        if (name.empty() || name.find('\0') != std::string_view::npos || name.front() == '/' || name.front() == '\\')
            return std::nullopt;
        if (name.size() >= 2 && name[1] == ':')
            return std::nullopt;
        std::vector<std::string> parts;
        std::size_t at = 0;
        while (at <= name.size()) {
            std::size_t end = name.find_first_of("/\\", at);
            if (end == std::string_view::npos)
                end = name.size();
            std::string_view const part = name.substr(at, end - at);
            if (part == "..") {
                // "a/../b" comes out as "b", while "a/../../b" finds nothing left to drop at its
                // second ".." and is refused.
                if (parts.empty())
                    return std::nullopt;
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            at = end + 1;
        }
        // May be empty, as for "./": such an entry names the unpack folder itself, and `stage`
        // skips it.
        return parts;
    }

    // A link's target stays below the unpack folder when followed from the
    // link's own folder, `depth` levels down.
    bool target_stays_inside(std::string_view target, std::size_t depth)
    {
        if (target.empty() || target.front() == '/')
            return false;
        // Works on the text alone. For a link two folders down, "../bin/x" goes 2, 1, 2, 3 and
        // passes; "../../../x" reaches 0 after two steps and fails at the third. Here "/" alone
        // separates, as it does when the system follows the link.
        std::size_t level = depth;
        std::size_t at = 0;
        while (at <= target.size()) {
            std::size_t end = target.find('/', at);
            if (end == std::string_view::npos)
                end = target.size();
            std::string_view const part = target.substr(at, end - at);
            if (part == "..") {
                if (level == 0)
                    return false;
                --level;
            } else if (!part.empty() && part != ".") {
                ++level;
            }
            at = end + 1;
        }
        return true;
    }

    // Owns one descriptor and closes it when it goes; -1 means none. It can be moved but not
    // copied, so no two objects close the same number, which might belong to another file by then.
    struct Fd {
        int fd = -1;
        explicit Fd(int value = -1)
            : fd(value)
        {
        }
        Fd(Fd&& other) noexcept
            : fd(std::exchange(other.fd, -1))
        {
        }
        Fd& operator=(Fd&& other) noexcept
        {
            if (this != &other) {
                reset();
                fd = std::exchange(other.fd, -1);
            }
            return *this;
        }
        ~Fd() { reset(); }
        void reset()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    };

    tl::unexpected<wendle_shared::Error> unpack_failed(std::string const& why)
    {
        return fail(ErrorKind::InvalidData, "the download doesn't unpack: " + why);
    }

    // Opens (making it when missing) each folder of `parts` below `root`,
    // never through a link; gives the innermost folder.
    Result<Fd> open_folders(int root, std::vector<std::string> const& parts, std::size_t count)
    {
        // A duplicate, because the loop closes `current` as it descends and `root` must stay open
        // for the next entry. With a `count` of 0 the duplicate itself is the result.
        Fd current(::dup(root));
        if (current.fd < 0)
            return unpack_failed(system_text(errno));
        for (std::size_t i = 0; i < count; ++i) {
            // A folder left by an earlier entry is fine. If something else has that name, the open
            // below fails: it accepts neither a link nor a file.
            if (::mkdirat(current.fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST)
                return unpack_failed(system_text(errno));
            int const next = ::openat(current.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return unpack_failed(system_text(errno));
            // The outer folder closes only now that the inner one has been opened relative to it.
            current = Fd(next);
        }
        return current;
    }

    // Discards rather than closes: the archive is only read, so there is nothing to write back.
    struct ZipCloser {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    struct EntryCloser {
        void operator()(zip_file_t* entry) const { zip_fclose(entry); }
    };

    std::string zip_text(zip_t* archive)
    {
        return zip_error_strerror(zip_get_error(archive));
    }

    // The leaf at `name` in `folder` goes, whatever it was, so a later entry
    // of the same name replaces it rather than writing through it.
    void clear_leaf(int folder, std::string const& name)
    {
        struct stat info { };
        // Looks at a link itself, not at what it points to. A folder is left alone, and creating a
        // file or link of that name then fails. So does creation after a failed unlink, which is
        // why the result isn't needed here.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
    }

    // Writes the five fields `read_record` requires; a field added to one has to be added to the
    // other. Paths are escaped as JSON strings, so quotes and backslashes in them survive the
    // trip.
    std::string record_text(Pending const& record)
    {
        using wendle_shared::escape::escaped;
        using wendle_shared::escape::Form;
        std::vector<std::string> const lines = {
            "  \"from\": " + escaped(record.from, Form::Json),
            "  \"to\": " + escaped(record.to, Form::Json),
            "  \"target\": " + escaped(record.target.string(), Form::Json),
            "  \"previous\": " + escaped(record.previous.string(), Form::Json),
            "  \"starts\": " + std::to_string(record.starts),
        };
        std::string out = "{\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            out += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
        return out + "}";
    }

    // Gives none for any damage: bad JSON, a missing or repeated field, a wrong type. `on_start`
    // then acts as if no update were under way.
    std::optional<Pending> read_record(std::string_view text)
    {
        auto const root = feed_json::parse(text);
        if (!root)
            return std::nullopt;
        auto const fields = feed_json::Fields::of(*root, text, "struct Pending");
        if (!fields)
            return std::nullopt;
        auto const from = fields->string("from");
        auto const to = fields->string("to");
        auto const target = fields->string("target");
        auto const previous = fields->string("previous");
        auto const starts = fields->size("starts");
        // The range is tested before the cast below, which would turn 4294967296 into 0, the value
        // for a build not started yet.
        if (!from || !to || !target || !previous || !starts || *starts > UINT32_MAX)
            return std::nullopt;
        return Pending { *from, *to, *target, *previous, static_cast<std::uint32_t>(*starts) };
    }

    void forget(fs::path const& config_dir)
    {
        std::error_code ignored;
        fs::remove(config_dir / RECORD, ignored);
    }

    bool something_at(fs::path const& path)
    {
        std::error_code ignored;
        // Doesn't follow links, so a link whose target is gone still counts as something in the
        // way.
        return fs::exists(fs::symlink_status(path, ignored));
    }

} // namespace

// Tries the "bin" layout first, then the flat one. Without a program in either place it returns
// `folder` itself, which `stage` recognises as the relative path ".".
fs::path executable(fs::path const& folder)
{
    std::error_code ignored;
    for (fs::path const& inside : { folder / "bin" / "wendle", folder / "wendle" }) {
        if (fs::is_regular_file(inside, ignored))
            return inside;
    }
    return folder;
}

void remove(fs::path const& path)
{
    std::error_code error;
    // The status of the path itself: for a link to a folder, the link goes and the folder's
    // contents stay. Errors aren't reported; where it matters, the caller's next rename onto the
    // path fails instead.
    auto const status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return;
    if (fs::is_directory(status))
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
}

bool owned_whole(fs::path const& prefix)
{
    // What an install of wendle alone puts in a prefix; anything else there
    // belongs to another program, which swapping the folder would take along.
    auto only = [](fs::path const& folder, std::initializer_list<std::string_view> names, bool libraries) {
        std::error_code error;
        // A missing folder holds nothing foreign and passes, since an install needn't have all of
        // these.
        if (!fs::exists(folder, error))
            return true;
        fs::directory_iterator it(folder, error);
        if (error)
            return false;
        // A failed `increment` also ends the loop, so `error` is looked at once more afterwards. A
        // listing that broke off thus counts as not ours.
        for (; it != fs::directory_iterator(); it.increment(error)) {
            std::string const name = it->path().filename().string();
            bool const ours = std::find(names.begin(), names.end(), name) != names.end()
                || (libraries && (name.starts_with("libwendle") || name.starts_with("wendle")));
            if (!ours)
                return false;
        }
        return !error;
    };
    // Goes down level by level: "share" may hold a "doc" folder, but that folder may hold nothing
    // except "wendle". One unrelated program in "bin" is enough to make the answer false.
    return only(prefix, { "bin", "lib", "share", MARKER, NO_UPDATE }, false)
        && only(prefix / "bin", { "wendle", NO_UPDATE }, false) && only(prefix / "lib", {}, true)
        && only(prefix / "share", { "wendle", "doc", "licenses" }, false)
        && only(prefix / "share" / "doc", { "wendle" }, false)
        && only(prefix / "share" / "licenses", { "wendle" }, false);
}

bool packaged(fs::path const& program)
{
    // A file beside the program decides this; its contents aren't read.
    std::error_code error;
    return fs::exists(parent_of(program) / NO_UPDATE, error);
}

bool packaged()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    return !error && packaged(self);
}

// No record, an unreadable one and a damaged one give the same answer: none.
std::optional<Pending> Pending::load(fs::path const& config_dir)
{
    std::ifstream in(config_dir / RECORD, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return read_record(text.str());
}

Result<void> Pending::save(fs::path const& config_dir) const
{
    std::error_code made;
    fs::create_directories(config_dir, made);
    if (made)
        return fail(ErrorKind::Other, made.message());
    // Comes before the file is opened, because opening truncates it: a refused path leaves an
    // earlier record as it was.
    if (!wendle_shared::utf8::is_valid(target.string()) || !wendle_shared::utf8::is_valid(previous.string()))
        return fail(ErrorKind::InvalidInput, "a path of the update isn't UTF-8");
    std::string const text = record_text(*this);
    fs::path const file = config_dir / RECORD;
    auto const refused
        = [&](int error) { return fail(ErrorKind::Other, "couldn't write down the update: " + system_text(error)); };
    Fd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0)
        return refused(errno);
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t const wrote = ::write(out.fd, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return refused(wrote < 0 ? errno : ENOSPC);
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    // On the disk, and named in its folder, before anything is moved: a
    // power cut must not leave moved folders without their record.
    if (::fsync(out.fd) != 0)
        return refused(errno);
    Fd folder(::open(config_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        (void)::fsync(folder.fd);
    return wendle_shared::ok();
}

// Where `on_start` moves a build that never confirmed its start. It lies beside `target`, so a
// rename is enough to get it there and back.
fs::path Pending::failed(fs::path const& target)
{
    return parent_of(target) / hidden_beside(target, ".failed");
}

Result<Install> Install::here()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(ErrorKind::NotFound, "couldn't tell where wendle is: " + error.message());
    return here(self);
}

Result<Install> Install::here(fs::path const& program)
{
    if (packaged(program))
        return fail(ErrorKind::Unsupported,
            "your package manager installed wendle, so it updates it: apt, dnf or whichever put it here");
    std::error_code error;
    // Resolves links, so a program started through a link elsewhere is traced to the folder it
    // really lives in.
    fs::path const resolved = fs::canonical(program, error);
    if (error)
        return fail(ErrorKind::NotFound, "couldn't tell where wendle is: " + error.message());
    // The marker says where the program folder ends: without it a program in
    // /usr/bin would make /usr the folder to swap.
    fs::path const beside = resolved.parent_path();
    // With the marker in /opt/wendle, the program /opt/wendle/bin/wendle gives /opt/wendle. The
    // folder above is considered only if the program's own folder is called "bin".
    fs::path app;
    if (fs::exists(beside / MARKER, error))
        app = beside;
    else if (beside.filename() == "bin" && fs::exists(beside.parent_path() / MARKER, error))
        app = beside.parent_path();
    // The folder must have a parent to be renamed in, so the root can't be one.
    if (app.empty() || app == app.root_path() || app.parent_path().empty())
        return fail(ErrorKind::Unsupported, "it isn't running from its program folder (wendle/bin/wendle)");
    // Applies to the "bin" layout, where the marked folder might be a prefix that other programs
    // share.
    if (app != beside && !owned_whole(app))
        return fail(ErrorKind::Unsupported,
            fmt::format("{} holds other programs too, so wendle won't replace it: update it the way it was installed",
                app.string()));
    Install const install { app };
    // Tests the parent folder, not `app`, because that is where `swap` renames. Creating a real
    // file also finds a read-only file system, which permission bits don't show. The process id
    // keeps two running copies from using the same name.
    fs::path const probe = install.folder() / (".wendle-write-" + std::to_string(::getpid()));
    Fd made(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (made.fd < 0)
        return fail(ErrorKind::PermissionDenied,
            fmt::format("wendle can't write to {}, where it's installed", install.folder().string()));
    made.reset();
    fs::remove(probe, error);
    return install;
}

// The staging folder and the old build live here too, next to the program folder, so swapping
// needs renames and no copying.
fs::path Install::folder() const
{
    return parent_of(app);
}

fs::path Install::staging() const
{
    return folder() / STAGING;
}

fs::path Install::unpacked() const
{
    return staging() / "new";
}

fs::path Install::previous() const
{
    // For /opt/wendle this is /opt/.wendle.previous.
    return folder() / hidden_beside(app, ".previous");
}

// Unpacks `archive` into an emptied folder and returns the build inside it. Entries are created
// relative to open folder descriptors, not by full path, so a link made by an earlier entry isn't
// followed on the way down. `most` limits the file bytes of all entries together. A failure leaves
// the partly filled folder behind; the next call clears it first.
Result<fs::path> Install::stage(fs::path const& archive, std::uint64_t most) const
{
    fs::path const into = unpacked();
    install::remove(into);
    std::error_code made;
    fs::create_directories(into, made);
    if (made)
        return fail(ErrorKind::Other, fmt::format("couldn't make {}: {}", into.string(), made.message()));
    Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0)
        return fail(ErrorKind::Other, fmt::format("couldn't make {}: {}", into.string(), system_text(errno)));

    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string const why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return unpack_failed(why);
    }
    zip_int64_t const count = zip_get_num_entries(zip.get(), 0);
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto const index = static_cast<zip_uint64_t>(i);
        // The name as the archive stores it, with no conversion of its encoding. The string
        // belongs to the archive, hence the copy below.
        char const* stored = zip_get_name(zip.get(), index, ZIP_FL_ENC_RAW);
        if (!stored)
            return unpack_failed(zip_text(zip.get()));
        std::string const name = stored;
        auto const parts = safe_parts(name);
        if (!parts)
            return fail(ErrorKind::InvalidData,
                fmt::format("the download has \u201c{}\u201d, which would land outside it", name));
        // "__MACOSX" holds the metadata macOS adds to archives, which is no part of the build.
        if (parts->empty() || parts->front() == "__MACOSX")
            continue;
        std::uint8_t system = 0;
        std::uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), index, 0, &system, &attributes) != 0)
            return unpack_failed(zip_text(zip.get()));
        bool const unix_mode = system == ZIP_OPSYS_UNIX;
        // For entries made on Unix the upper 16 bits hold the file mode: 0x81ED0000 gives 0100755,
        // a regular file with permissions 0755.
        std::uint32_t const mode = attributes >> 16;
        // A trailing slash marks a folder entry, so its last part is opened as a folder too.
        // `name` isn't empty here: `safe_parts` refuses that.
        if (name.back() == '/' || name.back() == '\\') {
            WENDLE_TRY(open_folders(root.fd, *parts, parts->size()));
            continue;
        }
        // One part fewer: the last is the file or link to create inside this folder. Archives may
        // leave out folder entries, so missing folders are made here as well.
        Fd const folder = WENDLE_TRY(open_folders(root.fd, *parts, parts->size() - 1));
        std::string const& leaf = parts->back();
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), index, 0));
        if (!entry)
            return unpack_failed(zip_text(zip.get()));
        // A link is stored as an entry whose content is the target's path. Without a Unix mode the
        // entry can't be told from a file and is written as one.
        if (unix_mode && (mode & S_IFMT) == S_IFLNK) {
            std::string target;
            for (;;) {
                zip_int64_t const got = zip_fread(entry.get(), buffer.data(), buffer.size());
                if (got < 0)
                    return unpack_failed(zip_file_strerror(entry.get()));
                if (got == 0)
                    break;
                target.append(buffer.data(), static_cast<std::size_t>(got));
                if (target.size() > 4096)
                    return unpack_failed("a link's target is too long");
            }
            // Links only between the build's own files.
            if (!target_stays_inside(target, parts->size() - 1))
                return fail(ErrorKind::InvalidData,
                    fmt::format("the download has \u201c{}\u201d, which would land outside it", name));
            clear_leaf(folder.fd, leaf);
            if (::symlinkat(target.c_str(), folder.fd, leaf.c_str()) != 0)
                return unpack_failed(system_text(errno));
            continue;
        }
        clear_leaf(folder.fd, leaf);
        Fd out(::openat(folder.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.fd < 0)
            return unpack_failed(system_text(errno));
        // Counted while copying: a header that lies about sizes gains nothing.
        for (;;) {
            // One byte more than allowed may be read, which tells an archive of exactly `most`
            // bytes from a larger one. With `most` 100 and 90 used, room is 11: reading all 11
            // makes 101 and fails below, reading 10 leaves room for one more try that finds the
            // end. `total` can't pass `most + 1`, so the subtraction doesn't wrap.
            std::uint64_t const room = most + 1 - total;
            std::size_t const ask = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room));
            if (ask == 0)
                break;
            zip_int64_t const got = zip_fread(entry.get(), buffer.data(), ask);
            if (got < 0)
                return unpack_failed(zip_file_strerror(entry.get()));
            if (got == 0)
                break;
            std::string_view rest(buffer.data(), static_cast<std::size_t>(got));
            while (!rest.empty()) {
                ssize_t const wrote = ::write(out.fd, rest.data(), rest.size());
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    return unpack_failed(system_text(wrote < 0 ? errno : ENOSPC));
                rest.remove_prefix(static_cast<std::size_t>(wrote));
            }
            total += static_cast<std::uint64_t>(got);
        }
        if (total > most)
            return fail(ErrorKind::FileTooLarge, "the download unpacks to more than a build could be");
        // Sets the stored permissions whatever the umask; the mask drops set-user-id and similar
        // bits. Entries without a Unix mode keep what the creation gave them, so they aren't
        // executable.
        if (unix_mode && ::fchmod(out.fd, static_cast<mode_t>(mode & 0777)) != 0)
            return unpack_failed(system_text(errno));
    }

    fs::path const staged = into / "wendle";
    // The new build must have its program at the same place inside the folder as the installed
    // one, so existing links and launchers still find it. An install with bin/wendle asks for
    // bin/wendle, a flat one for wendle. If the installed program isn't found, the path is "." and
    // the usual layout is asked for.
    fs::path relative = fs::relative(executable(app), app);
    if (relative.empty() || relative == ".")
        relative = fs::path("bin") / "wendle";
    std::error_code ignored;
    // The marker is required too: without it `Install::here` would refuse the next update.
    if (!fs::is_regular_file(staged / relative, ignored) || !fs::exists(staged / MARKER, ignored))
        return fail(ErrorKind::NotFound, "the download holds no wendle/bin/wendle");
    return staged;
}

Result<fs::path> Install::swap(
    fs::path const& staged, std::string_view from, std::string_view to, fs::path const& config_dir) const
{
    fs::path const aside = previous();
    // Clears the name for the rename below, which can't replace a folder that has something in it.
    install::remove(aside);
    // Written before the first rename, with 0 starts. If the process dies between the renames,
    // this is how `on_start` knows which folder to put back.
    WENDLE_TRY((Pending { std::string(from), std::string(to), app, aside, 0 }.save(config_dir)));
    std::error_code error;
    fs::rename(app, aside, error);
    if (error) {
        // Nothing has moved, so the record must go: it would describe an update that didn't
        // happen.
        forget(config_dir);
        return fail(ErrorKind::Other, "couldn't put the new build in place: " + error.message());
    }
    bool (*const hook)() = g_between_renames.load();
    if (hook && !hook())
        error = std::make_error_code(std::errc::io_error);
    else
        fs::rename(staged, app, error);
    if (error) {
        // Puts the old folder back under its name before the record is dropped. `error` still
        // holds the first failure, which is the one reported.
        std::error_code ignored;
        fs::rename(aside, app, ignored);
        forget(config_dir);
        return fail(ErrorKind::Other, "couldn't put the new build in place: " + error.message());
    }
    // Looked up again after the swap, so the path returned leads to the new build.
    return executable(app);
}

#ifdef WENDLE_UPDATE_TEST_SEAMS
void testing::between_renames(bool (*hook)())
{
    g_between_renames.store(hook);
}
#endif

// Decides what this start means from the record and the running `version`. Take an update from 1
// to 2. The first start of 2 counts itself and gives `Updated`. If `started_well` follows, the
// record is gone and later starts are `Plain`. If not, the second start of 2 moves 1 back and
// gives `Rollback`; 1 then starts, sees a record for 2 with starts above 0, and gives `PutBack`.
Start on_start(fs::path const& config_dir, std::string_view version)
{
    std::optional<Pending> record = Pending::load(config_dir);
    if (!record)
        return Plain {};
    // Stopped between the swap's two renames: the old folder is aside and
    // nothing is in its place. Put it back, whichever build this is.
    if (!something_at(record->target) && something_at(record->previous)) {
        std::error_code ignored;
        fs::rename(record->previous, record->target, ignored);
        forget(config_dir);
        return Plain {};
    }
    // Another build than the recorded one is running, so the update is over. With 0 starts the new
    // build never ran and there is nothing to tell.
    if (record->to != version) {
        forget(config_dir);
        install::remove(Pending::failed(record->target));
        if (record->starts != 0)
            return PutBack { record->to };
        return Plain {};
    }
    if (record->starts == 0) {
        // Saved before the build does its work: if it crashes after this, the next start finds a
        // count of 1 and knows it was never confirmed.
        record->starts = 1;
        (void)record->save(config_dir);
        return Updated { record->from };
    }
    // Started before and never confirmed: the old folder goes back.
    auto const cannot = [&] {
        // Rolling back isn't possible, so this build goes on and is reported as updated again. The
        // record stays, so `started_well` can still finish the update.
        ++record->starts;
        (void)record->save(config_dir);
        return Updated { record->from };
    };
    std::error_code error;
    if (!fs::exists(record->previous, error))
        return cannot();
    fs::path const failed = Pending::failed(record->target);
    // Left from an earlier rollback, it would block the rename that follows.
    install::remove(failed);
    fs::rename(record->target, failed, error);
    if (error)
        return cannot();
    fs::rename(record->previous, record->target, error);
    if (error) {
        std::error_code ignored;
        // The old folder couldn't return, so the new one takes its place again and the program
        // path keeps leading somewhere.
        fs::rename(failed, record->target, ignored);
        return cannot();
    }
    // This may be the build now running; on Linux a process keeps its program file after the name
    // is removed.
    install::remove(failed);
    // The record is kept, not forgotten: the old build needs it at its start to return `PutBack`,
    // and a count above 0 is what selects that.
    ++record->starts;
    (void)record->save(config_dir);
    // By now `target` holds the old build, so this is the old program's path.
    return Rollback { executable(record->target), record->to };
}

// To be called once the new build is known to work, as it deletes what a rollback needs. Does
// nothing if the record is for another version.
void started_well(fs::path const& config_dir, std::string_view version)
{
    std::optional<Pending> const record = Pending::load(config_dir);
    if (!record || record->to != version)
        return;
    install::remove(record->previous);
    if (!record->target.parent_path().empty())
        install::remove(record->target.parent_path() / STAGING);
    // Last, so an interrupted cleanup is taken up again: the next start finds no old folder, stays
    // with this build, and the next call here finishes the job.
    forget(config_dir);
}

Result<void> start_after(fs::path const& program, std::uint32_t pid)
{
    // posix_spawn wants writable argument strings, so they are local copies that stay alive
    // through the call.
    std::string path = program.string();
    std::string flag = "--after-update";
    std::string id = std::to_string(pid);
    std::array<char*, 4> argv { path.data(), flag.data(), id.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The new process doesn't share this one's input, but keeps its output and error streams.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of this process beyond the standard three: an inherited
    // single-instance lock would hold the new build in its wait.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = 0;
    // Uses `path` as it is, with no search of PATH, and passes on this process's environment. The
    // return value is the error number itself; errno isn't used. Success means the child was
    // started, and nobody here waits for it.
    int const status = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0)
        return fail(wendle_shared::kind_from_errno(status), system_text(status));
    return wendle_shared::ok();
}

} // namespace wendle_update::install
