/*
 * Moves a file or folder into a trash folder by renaming it, without copying its contents.
 * move_to_trash tries the user's home trash first and turns to a trash at the top of the item's
 * own volume when the rename would cross file systems. For either one move_into writes a record
 * that reserves a name, then renames the item, and removes the record again if the writing or the
 * rename fails.
 */
#include "wendle_app/system_trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

namespace wendle_app::system_trash {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    // Keeps the code in the error as well as its text, because move_to_trash decides by the kind
    // of error whether to try the other trash.
    Result<void> from_errno(int code, std::string const& what)
    {
        return fail(wendle_shared::Error::from_errno(code, what + ": " + std::strerror(code)));
    }

    // Works byte by byte: "a b" becomes "a%20b", and a two-byte UTF-8 letter becomes two escapes.
    // Line breaks are escaped too, so a name can't add lines to the record.
    std::string escaped(std::string const& bytes)
    {
        std::string out;
        // Unsigned, so bytes above 127 format as two hexadecimal digits and not as negative
        // numbers.
        for (unsigned char c : bytes) {
            bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'
                || c == '-' || c == '_' || c == '.' || c == '~';
            if (plain)
                out += static_cast<char>(c);
            else
                out += fmt::format("%{:02X}", c);
        }
        return out;
    }

    /// Makes the folder (mode 0700) and the folders above it when missing.
    bool ready(fs::path const& folder)
    {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return false;
        ::chmod(folder.c_str(), 0700);
        return fs::is_directory(folder, error);
    }

    /// The topmost folder above `path` on the same device.
    std::optional<fs::path> volume_top(fs::path const& path)
    {
        // Looks at a link itself and not its target, since the rename moves the link.
        struct stat item { };
        if (::lstat(path.c_str(), &item) != 0)
            return std::nullopt;
        fs::path top = path.parent_path();
        // Climbs until the parent is on another device or the root is its own parent. With a
        // volume mounted at /mnt/usb, /mnt/usb/a/b.txt gives /mnt/usb.
        while (top.has_parent_path() && top != top.parent_path()) {
            struct stat up { };
            if (::stat(top.parent_path().c_str(), &up) != 0 || up.st_dev != item.st_dev)
                break;
            top = top.parent_path();
        }
        return top;
    }

} // namespace

std::optional<fs::path> home_trash()
{
    // An empty or relative value is passed over and HOME decides.
    if (char const* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "Trash";
    if (char const* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/share/Trash";
    return std::nullopt;
}

std::string info_text(fs::path const& original, int64_t unix_secs)
{
    std::time_t const when = static_cast<std::time_t>(unix_secs);
    std::tm local {};
    ::localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escaped(original.string()) + "\nDeletionDate=" + date + "\n";
}

Result<void> move_into(fs::path const& trash, fs::path const& path, int64_t unix_secs)
{
    fs::path const files = trash / "files";
    fs::path const info = trash / "info";
    if (!ready(files) || !ready(info))
        return fail(ErrorKind::PermissionDenied, "the trash folder " + trash.string() + " can't be used");

    // The record in info/ reserves the name: created exclusively, it can't
    // race with another program trashing a file of the same name.
    std::string const name = path.filename().string();
    // The number goes before the extension: a second "report.txt" becomes "report 2.txt", while
    // ".bashrc" counts as all stem and becomes ".bashrc 2".
    std::string const stem = path.stem().string();
    std::string const ext = path.extension().string();
    for (int n = 1; n < 10000; ++n) {
        std::string const candidate = n == 1 ? name : fmt::format("{} {}{}", stem, n, ext);
        fs::path const record = info / (candidate + ".trashinfo");
        int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try; other errors end the search at once.
            if (errno == EEXIST)
                continue;
            return from_errno(errno, record.string());
        }
        fs::path const home_top = trash.parent_path();
        // A volume's own trash names files relative to the volume's top.
        fs::path shown = path;
        // For /mnt/usb/.Trash-1000 the item /mnt/usb/a/b.txt is recorded as a/b.txt, which still
        // holds when the volume is mounted elsewhere.
        if (trash.filename().string().starts_with(".Trash-"))
            shown = path.lexically_relative(home_top);
        std::string const text = info_text(shown, unix_secs);
        bool const wrote = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!wrote) {
            ::unlink(record.c_str());
            return fail(ErrorKind::Other, "the trash record couldn't be written");
        }
        fs::path const target = files / candidate;
        if (::rename(path.c_str(), target.c_str()) != 0) {
            // Saved first, as unlink may overwrite errno, and move_to_trash needs the rename's own
            // code.
            int const code = errno;
            ::unlink(record.c_str());
            return from_errno(code, path.string());
        }
        return wendle_shared::ok();
    }
    return fail(ErrorKind::AlreadyExists, "the trash holds too many items called " + name);
}

Result<void> move_to_trash(fs::path const& path)
{
    int64_t const now = static_cast<int64_t>(std::time(nullptr));
    auto home = home_trash();
    if (!home)
        return fail(ErrorKind::NotFound, "there is no trash folder");
    auto moved = move_into(*home, path, now);
    // Only a rename across file systems leads to the second try. By then move_into has removed its
    // record from the home trash.
    if (moved || moved.error().kind() != ErrorKind::CrossesDevices)
        return moved;
    // The home trash lies on another file system: the item's own volume keeps
    // a trash of this user's at its top.
    auto top = volume_top(path);
    if (!top)
        return moved;
    // move_into recognizes a volume's trash by this ".Trash-" prefix, so the two have to change
    // together.
    return move_into(*top / fmt::format(".Trash-{}", ::getuid()), path, now);
}

} // namespace wendle_app::system_trash
