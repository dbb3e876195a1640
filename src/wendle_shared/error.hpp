#pragma once

#include <string>
#include <string_view>

namespace wendle_shared {

/// What went wrong, in the platform's I/O error vocabulary; callers branch on
/// this, never on message text.
enum class ErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    InvalidData,
    UnexpectedEof,
    WriteZero,
    WouldBlock,
    Interrupted,
    TimedOut,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    StorageFull,
    FileTooLarge,
    CrossesDevices,
    Unsupported,
    OutOfMemory,
    ConnectionRefused,
    ConnectionReset,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    BrokenPipe,
    Other,
};

/// The kind's name as shown in logs ("not found", "permission denied", ...).
std::string_view kind_name(ErrorKind kind);

/// The kind that an errno value stands for; unknown numbers are Other.
ErrorKind kind_from_errno(int os_error);

/// A failure: its kind plus either the system's own sentence or the OS error
/// number it came from.
class Error {
public:
    Error(ErrorKind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    /// An error from an errno value; its text is the OS's description.
    static Error from_errno(int os_error);
    /// An error from an errno value with our own sentence in place of the OS's.
    static Error from_errno(int os_error, std::string message);
    /// The current errno, read at once.
    static Error last_os_error();

    ErrorKind kind() const { return m_kind; }
    /// The OS error number, or 0 when the error did not come from the OS.
    int os_error() const { return m_os_error; }
    /// The text shown to the user: our own sentence, else the OS's description.
    std::string const& message() const { return m_message; }

    bool operator==(Error const&) const = default;

private:
    ErrorKind m_kind;
    std::string m_message;
    int m_os_error = 0;
};

} // namespace wendle_shared
