#include "wendle_fs/io.hpp"

#include "wendle_fs/text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_fs::io {

using wendle_shared::Error;
using wendle_shared::ErrorKind;

wendle_shared::Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return wendle_shared::fail(Error::last_os_error());
        }
        if (wrote == 0)
            return wendle_shared::fail(ErrorKind::WriteZero, "failed to write whole buffer");
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return wendle_shared::ok();
}

wendle_shared::Result<std::string> read_file(std::filesystem::path const& path)
{
    if (text::has_nul(path.native()))
        return wendle_shared::fail(nul_in_path());
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return wendle_shared::fail(Error::last_os_error());
    std::string bytes;
    // A regular file is read straight into a string of its size: growing the
    // string chunk by chunk copied a large file several times over, each
    // time into memory touched for the first time. The size is only a first
    // guess, as the file may change while it is read.
    struct stat facts { };
    size_t filled = 0;
    if (::fstat(file.get(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0)
        bytes.resize(static_cast<size_t>(facts.st_size));
    char buffer[64 * 1024];
    while (true) {
        bool const into_string = filled < bytes.size();
        char* const target = into_string ? bytes.data() + filled : buffer;
        size_t const room = into_string ? bytes.size() - filled : sizeof buffer;
        auto got = ::read(file.get(), target, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return wendle_shared::fail(Error::last_os_error());
        if (got == 0) {
            bytes.resize(filled);
            return bytes;
        }
        if (into_string)
            filled += static_cast<size_t>(got);
        else {
            bytes.append(buffer, static_cast<size_t>(got));
            filled = bytes.size();
        }
    }
}

Error nul_in_path()
{
    return Error(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte");
}

void Descriptor::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace wendle_fs::io
