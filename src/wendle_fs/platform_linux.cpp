/*
 * Fills Status from a single statx call, which status() reaches through status_at(), and flushes
 * files with fsync.
 */
#include "wendle_fs/platform.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_fs::platform {

wendle_shared::Result<Status> status(char const* path, Follow follow)
{
    // AT_FDCWD makes a relative path start from the current folder.
    return status_at(AT_FDCWD, path, follow);
}

wendle_shared::Result<Status> status_at(int folder_fd, char const* path, Follow follow)
{
    struct statx info { };
    int flags = AT_STATX_SYNC_AS_STAT | (follow == Follow::NoLinks ? AT_SYMLINK_NOFOLLOW : 0);
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(folder_fd, path, flags, mask, &info) != 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    Status status;
    status.mode = info.stx_mode;
    status.size = info.stx_size;
    // Major and minor numbers share one value without overlapping: major 8, minor 1 gives
    // 0x800000001.
    status.device = (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    status.inode = info.stx_ino;
    status.modified_seconds = info.stx_mtime.tv_sec;
    status.modified_nanoseconds = info.stx_mtime.tv_nsec;
    // The kernel sets this bit only when it supplied a birth time. Asking for one isn't enough, so
    // without the bit created_seconds stays empty rather than reading as 1970.
    if (info.stx_mask & STATX_BTIME) {
        status.created_seconds = info.stx_btime.tv_sec;
        status.created_nanoseconds = info.stx_btime.tv_nsec;
    }
    // Linux has no dataless placeholders; such files read like any other.
    status.dataless = false;
    return status;
}

wendle_shared::Result<void> full_flush(int fd)
{
    // fsync is Linux's strongest flush: it waits for the device's cache too.
    while (::fsync(fd) != 0) {
        // An interrupted flush proves nothing about the data, so it is started again.
        if (errno != EINTR)
            return wendle_shared::fail(wendle_shared::Error::last_os_error());
    }
    return wendle_shared::ok();
}

} // namespace wendle_fs::platform
