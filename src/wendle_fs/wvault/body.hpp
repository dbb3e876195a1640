#pragma once

#include "wendle_fs/fs.hpp"
#include "wendle_shared/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace wendle_fs::wvault {

/// The vault's files and folders as the plaintext that is sealed: a u64 file
/// count, each file as a u32-prefixed path and a u64-prefixed content, then a
/// u64 folder count and each folder as a u32-prefixed path (little-endian).
std::string body(Contents const& contents);

/// The length of the body of `contents`.
size_t body_size(Contents const& contents);

/// Appends the body of `contents` to `out`.
void append_body(std::string& out, Contents const& contents);

/// The files and folders of a body in the order read. Counts are never used
/// to reserve memory, so a damaged count can't cause a large allocation.
wendle_shared::Result<Contents> read_body(std::string_view bytes);

/// A forward-only cursor over a body. `what` names the item being read in
/// the failure text ("its {what} runs past the end of it").
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    wendle_shared::Result<uint32_t> u32(std::string_view what);
    wendle_shared::Result<uint64_t> u64(std::string_view what);
    wendle_shared::Result<std::string_view> take(uint64_t count, std::string_view what);
    /// A u32 length and that many bytes of UTF-8 text.
    wendle_shared::Result<std::string> name(std::string_view what);

    size_t remaining() const { return m_bytes.size() - m_pos; }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

} // namespace wendle_fs::wvault
