#pragma once

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <optional>

namespace wendle_fs::platform {

/// A file's status with the fields that differ between systems: birth time
/// and the dataless flag of cloud-storage placeholders.
struct Status {
    uint32_t mode = 0;
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified_seconds = 0;
    int64_t modified_nanoseconds = 0;
    /// None when the file system keeps no birth time.
    std::optional<int64_t> created_seconds;
    int64_t created_nanoseconds = 0;
    /// The contents are not stored on this computer.
    bool dataless = false;
};

enum class Follow {
    Links,
    NoLinks,
};

/// The status of `path` (NUL-terminated, checked by the caller).
wendle_shared::Result<Status> status(char const* path, Follow follow);

/// The status of `path` resolved from the open folder `folder_fd` (an
/// absolute path ignores it).
wendle_shared::Result<Status> status_at(int folder_fd, char const* path, Follow follow);

/// Flushes a file's data all the way to the storage device, retrying when
/// a signal interrupts. Fails with the system's error.
wendle_shared::Result<void> full_flush(int fd);

} // namespace wendle_fs::platform
