#include "wendle_fs/io.hpp"

#include <cerrno>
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
