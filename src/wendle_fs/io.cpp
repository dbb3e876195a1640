#include "wendle_fs/io.hpp"

#include "wendle_fs/text.hpp"

#include <cerrno>
#include <fcntl.h>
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
    char buffer[64 * 1024];
    while (true) {
        auto got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return wendle_shared::fail(Error::last_os_error());
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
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
