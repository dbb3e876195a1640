/*
 * Streams an archive to disk and decides whether it may stay there. `download` hands
 * `transfer::run` a callback that opens the file, hashes the piece, writes it and counts it, so
 * the body is never held in memory as a whole. The callback can only stop the transfer; its reason
 * travels in `write_error` and `too_long`, which are read once the transfer is over. `Destination`
 * removes the file on each return that comes before `keep`.
 */
#include "wendle_update/download.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fmt/format.h>

#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_update {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    tl::unexpected<wendle_shared::Error> download_failed(ErrorKind kind, std::string message)
    {
        return wendle_shared::fail(kind, std::move(message));
    }

    // `ours` is taken as it stands, `listed` loses the white space around it, and ASCII letters
    // compare without case: "ab12" equals " AB12 ". A different length fails before any character
    // is compared.
    bool same_digest(std::string_view ours, std::string_view listed)
    {
        listed = wendle_shared::utf8::trim(listed);
        if (ours.size() != listed.size())
            return false;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(ours[i]) != lower(listed[i]))
                return false;
        }
        return true;
    }

    // The destination while the archive arrives: opened on the first bytes
    // (or at the end of an empty body), closed and, unless kept, removed
    // whatever happens.
    class Destination {
    public:
        explicit Destination(std::filesystem::path path)
            : m_path(std::move(path))
        {
        }
        ~Destination()
        {
            // The path is removed even if `open` never ran or failed, so an older file there goes
            // too when a download fails early.
            close();
            if (!m_keep) {
                std::error_code ignored;
                std::filesystem::remove(m_path, ignored);
            }
        }
        Destination(Destination const&) = delete;
        Destination& operator=(Destination const&) = delete;

        /// Errno of the failure, or 0.
        int open()
        {
            if (m_fd >= 0)
                return 0;
            // Never through a link planted at the destination.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            return m_fd < 0 ? errno : 0;
        }
        int write(std::span<char const> bytes)
        {
            while (!bytes.empty()) {
                ssize_t const wrote = ::write(m_fd, bytes.data(), bytes.size());
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote < 0)
                    return errno;
                // A write that takes nothing without an error would loop forever here, so it is
                // reported as a full disk.
                if (wrote == 0)
                    return ENOSPC;
                bytes = bytes.subspan(static_cast<std::size_t>(wrote));
            }
            return 0;
        }
        int sync() { return ::fsync(m_fd) == 0 ? 0 : errno; }
        void close()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
        }
        void keep() { m_keep = true; }
        std::filesystem::path const& path() const { return m_path; }

    private:
        std::filesystem::path m_path;
        int m_fd = -1;
        bool m_keep = false;
    };

} // namespace

Result<void> download(manifest::Asset const& asset, std::filesystem::path const& destination, Limits limits)
{
    if (!asset.url.starts_with("https://"))
        return download_failed(ErrorKind::InvalidInput, "its download isn't over https");
    // A function-local static, so libsodium is set up once, by the first download to get here.
    static int const sodium = sodium_init();
    (void)sodium;

    Destination file(destination);
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    std::uint64_t received = 0;
    // A body longer than the list says is stopped at its first byte too many.
    std::uint64_t const cap = asset.size == UINT64_MAX ? UINT64_MAX : asset.size + 1;
    int write_error = 0;
    bool too_long = false;
    auto const failure = transfer::run(asset.url, limits, [&](std::span<char const> piece) {
        // `received` stays below `cap`, so the subtraction can't wrap. With a size of 100 the cap
        // is 101: after 60 bytes, 41 are left, so a piece of 40 completes the archive and one of
        // 41 is refused unwritten.
        if (piece.size() >= cap - received) {
            too_long = true;
            return false;
        }
        if (int const opened = file.open(); opened != 0) {
            write_error = opened;
            return false;
        }
        crypto_hash_sha256_update(&hash, reinterpret_cast<unsigned char const*>(piece.data()), piece.size());
        if (int const wrote = file.write(piece); wrote != 0) {
            write_error = wrote;
            return false;
        }
        received += piece.size();
        return true;
    });
    auto const cannot_write = [&](int error) {
        return download_failed(wendle_shared::kind_from_errno(error),
            fmt::format("couldn't write {}: {}", file.path().string(), std::generic_category().message(error)));
    };
    // The callback's own reasons come first. A transfer it stopped also comes back as a failure
    // with `in_body` set, and would otherwise be reported as a broken connection.
    if (write_error != 0)
        return cannot_write(write_error);
    if (too_long)
        return download_failed(
            ErrorKind::FileTooLarge, fmt::format("its download broke off: it ran past its {} bytes", asset.size));
    if (failure && failure->in_body)
        return download_failed(
            ErrorKind::UnexpectedEof, fmt::format("its download broke off: {}", failure->description));
    if (failure)
        return download_failed(ErrorKind::NotConnected, fmt::format("couldn't download it: {}", failure->description));
    // Does nothing when a piece has already opened the file. For an empty body it creates the
    // file, which the flush below needs.
    if (int const opened = file.open(); opened != 0)
        return cannot_write(opened);
    if (received != asset.size)
        return download_failed(
            ErrorKind::InvalidData, fmt::format("it came to {} bytes, not the {} its list says", received, asset.size));
    // On the disk before the verdict, so a kept archive is the one checked.
    if (int const synced = file.sync(); synced != 0)
        return download_failed(wendle_shared::kind_from_errno(synced), std::generic_category().message(synced));
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    // The digest covers the pieces as they arrived; the file isn't read back.
    crypto_hash_sha256_final(&hash, digest);
    if (!same_digest(wendle_shared::hex::encode(std::span<std::uint8_t const>(digest)), asset.sha256))
        return download_failed(ErrorKind::InvalidData, "it isn't what its list says it is (its SHA-256 differs)");
    // Keeping comes last: a return added above this point still removes the file.
    file.close();
    file.keep();
    return wendle_shared::ok();
}

} // namespace wendle_update
