/*
 * Frames a page's changes as length-prefixed entries, adds them to the end of a file and reads
 * them back. append_journal takes bytes that journal_entry has already framed, and read_journal
 * undoes that framing, so the five-byte header must stay the same in both.
 */
#include "wendle_remote/journal.hpp"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include "wendle_fs/io.hpp"

namespace wendle_remote::remote {

std::string journal_entry(Journaled::Kind kind, std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 5);
    out.push_back(static_cast<char>(kind));
    auto const length = static_cast<uint32_t>(bytes.size());
    // Lowest byte first whatever the machine's byte order: a length of 300 goes out as 44, 1, 0,
    // 0.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out.append(bytes);
    return out;
}

bool append_journal(std::filesystem::path const& path, std::string_view entry)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    while (!entry.empty()) {
        ssize_t const n = ::write(fd, entry.data(), entry.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part of the entry; the loop goes on with what is left.
        entry.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::vector<Journaled> read_journal(std::filesystem::path const& path)
{
    std::vector<Journaled> out;
    auto bytes = wendle_fs::io::read_file(path);
    if (!bytes)
        return out;
    std::string_view rest = *bytes;
    while (rest.size() >= 5) {
        char const kind = rest[0];
        if (kind != static_cast<char>(Journaled::Kind::Updates) && kind != static_cast<char>(Journaled::Kind::Edits)
            && kind != static_cast<char>(Journaled::Kind::Written))
            break;
        uint32_t length = 0;
        // Without the unsigned step a byte of 0x80 or more could sign-extend and set higher bits
        // of the length.
        for (int i = 0; i < 4; ++i)
            length |= static_cast<uint32_t>(static_cast<unsigned char>(rest[1 + i])) << (8 * i);
        // At least 5 bytes are left here, so the subtraction can't wrap.
        if (rest.size() - 5 < length)
            break;
        out.push_back({ static_cast<Journaled::Kind>(kind), std::string(rest.substr(5, length)) });
        rest.remove_prefix(5 + length);
    }
    return out;
}

} // namespace wendle_remote::remote
