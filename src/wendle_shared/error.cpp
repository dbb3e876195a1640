/*
 * Sorts errno values into a small set of error kinds and builds Error values from them. An errno
 * passes through kind_from_errno once, when the Error is built, and the number is kept beside the
 * kind, so values that share a kind can still be told apart. The text is either the system's
 * description or a sentence the caller supplies.
 */
#include "wendle_shared/error.hpp"

#include <cerrno>
#include <cstring>

namespace wendle_shared {

std::string_view kind_name(ErrorKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a kind added without a name. The return after the switch serves only values outside the
    // enumeration.
    switch (kind) {
    case ErrorKind::NotFound:
        return "not found";
    case ErrorKind::PermissionDenied:
        return "permission denied";
    case ErrorKind::AlreadyExists:
        return "already exists";
    case ErrorKind::InvalidInput:
        return "invalid input";
    case ErrorKind::InvalidData:
        return "invalid data";
    case ErrorKind::UnexpectedEof:
        return "unexpected end of file";
    case ErrorKind::WriteZero:
        return "write zero";
    case ErrorKind::WouldBlock:
        return "would block";
    case ErrorKind::Interrupted:
        return "interrupted";
    case ErrorKind::TimedOut:
        return "timed out";
    case ErrorKind::NotADirectory:
        return "not a directory";
    case ErrorKind::IsADirectory:
        return "is a directory";
    case ErrorKind::DirectoryNotEmpty:
        return "directory not empty";
    case ErrorKind::ReadOnlyFilesystem:
        return "read-only file system";
    case ErrorKind::StorageFull:
        return "storage full";
    case ErrorKind::FileTooLarge:
        return "file too large";
    case ErrorKind::CrossesDevices:
        return "crosses devices";
    case ErrorKind::Unsupported:
        return "unsupported";
    case ErrorKind::OutOfMemory:
        return "out of memory";
    case ErrorKind::ConnectionRefused:
        return "connection refused";
    case ErrorKind::ConnectionReset:
        return "connection reset";
    case ErrorKind::ConnectionAborted:
        return "connection aborted";
    case ErrorKind::NotConnected:
        return "not connected";
    case ErrorKind::AddrInUse:
        return "address in use";
    case ErrorKind::BrokenPipe:
        return "broken pipe";
    case ErrorKind::Other:
        return "other error";
    }
    return "other error";
}

// Several errno values may fold into one kind: EACCES and EPERM both give PermissionDenied.
// InvalidData, UnexpectedEof and WriteZero are never returned here; an Error of those kinds has to
// be constructed directly.
ErrorKind kind_from_errno(int os_error)
{
    switch (os_error) {
    case ENOENT:
        return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
        return ErrorKind::PermissionDenied;
    case EEXIST:
        return ErrorKind::AlreadyExists;
    case EINVAL:
        return ErrorKind::InvalidInput;
    // On Linux EWOULDBLOCK is the same number as EAGAIN, so a case of its own would be a duplicate
    // label.
    case EAGAIN:
        return ErrorKind::WouldBlock;
    case EINTR:
        return ErrorKind::Interrupted;
    case ETIMEDOUT:
        return ErrorKind::TimedOut;
    case ENOTDIR:
        return ErrorKind::NotADirectory;
    case EISDIR:
        return ErrorKind::IsADirectory;
    case ENOTEMPTY:
        return ErrorKind::DirectoryNotEmpty;
    case EROFS:
        return ErrorKind::ReadOnlyFilesystem;
    case ENOSPC:
    case EDQUOT:
        return ErrorKind::StorageFull;
    case EFBIG:
        return ErrorKind::FileTooLarge;
    case EXDEV:
        return ErrorKind::CrossesDevices;
    case ENOSYS:
    case EOPNOTSUPP:
        return ErrorKind::Unsupported;
    case ENOMEM:
        return ErrorKind::OutOfMemory;
    case ECONNREFUSED:
        return ErrorKind::ConnectionRefused;
    case ECONNRESET:
        return ErrorKind::ConnectionReset;
    case ECONNABORTED:
        return ErrorKind::ConnectionAborted;
    case ENOTCONN:
        return ErrorKind::NotConnected;
    case EADDRINUSE:
        return ErrorKind::AddrInUse;
    case EPIPE:
        return ErrorKind::BrokenPipe;
    default:
        return ErrorKind::Other;
    }
}

Error Error::from_errno(int os_error)
{
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling buffer.
    char const* text = strerror_r(os_error, buffer, sizeof buffer);
    // The text may point into the local buffer; it becomes a std::string for this call, before the
    // buffer goes away.
    return from_errno(os_error, text);
}

Error Error::from_errno(int os_error, std::string message)
{
    Error error(kind_from_errno(os_error), std::move(message));
    // The constructor leaves the number at 0, which means "not from the OS", so it is set
    // afterwards.
    error.m_os_error = os_error;
    return error;
}

Error Error::last_os_error()
{
    // errno is read as the argument, before strerror_r or any allocation can change it. Callers
    // need the same care: nothing that may set errno should run between the failed call and this
    // one.
    return from_errno(errno);
}

} // namespace wendle_shared
