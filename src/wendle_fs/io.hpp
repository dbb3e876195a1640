#pragma once

#include "wendle_shared/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace wendle_fs::io {

/// Writes every byte, retrying after signals and short writes; a write that
/// takes nothing fails with write-zero.
wendle_shared::Result<void> write_all(int fd, std::string_view bytes);

/// A whole file's bytes, following links, retrying after signals. Fails with
/// the system's error of opening or reading (not-found for a missing file).
wendle_shared::Result<std::string> read_file(std::filesystem::path const& path);

/// The error for a path holding a NUL byte, given before any system call.
wendle_shared::Error nul_in_path();

/// Closes a descriptor when it goes away.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }

    int get() const { return m_fd; }
    /// Closes now; the close's own error is not reported.
    void reset();

private:
    int m_fd;
};

} // namespace wendle_fs::io
