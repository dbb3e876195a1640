#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wendle_idx::bytes {

using Bytes = std::vector<uint8_t>;
using View = std::span<uint8_t const>;

/// Appends `value` as a prefix varint: a first byte whose leading one-bits count
/// the further bytes (0 to 8), which hold the value's low bits least significant
/// first. Always the shortest form.
void put_uint(Bytes& out, uint64_t value);

/// Appends a text: its byte length as a varint, then its bytes.
void put_str(Bytes& out, std::string_view text);

/// The bytes of a view as text, without copying.
inline std::string_view as_text(View bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

/// A forward-only cursor over borrowed bytes. Every read gives none when the
/// bytes are cut short or malformed; a failed read leaves the position unspecified.
class Reader {
public:
    Reader() = default;
    explicit Reader(View bytes)
        : m_bytes(bytes)
    {
    }

    /// The next varint. Longer forms than needed are accepted.
    std::optional<uint64_t> uint();
    /// The next text (varint length, UTF-8 bytes), borrowed from the bytes.
    std::optional<std::string_view> str();
    /// A pool: a varint count, then that many texts. Never reserves by the count.
    std::optional<std::vector<std::string_view>> pool();
    /// The next `count` bytes, borrowed.
    std::optional<View> take(uint64_t count);

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_bytes.size() - m_pos; }
    bool at_end() const { return m_pos == m_bytes.size(); }
    /// What is left, borrowed.
    View rest() const { return m_bytes.subspan(m_pos); }

private:
    View m_bytes;
    size_t m_pos = 0;
};

/// The texts of one section, each stored once, numbered in the order they
/// were first interned.
class Pool {
public:
    /// The text's number, adding it when it is new.
    uint64_t intern(std::string_view text);

    std::vector<std::string> const& texts() const { return m_texts; }
    size_t size() const { return m_texts.size(); }

    /// Appends the pool as written in files: the count, then each text.
    void write_to(Bytes& out) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    std::vector<std::string> m_texts;
    std::unordered_map<std::string, uint64_t, Hash, std::equal_to<>> m_numbers;
};

} // namespace wendle_idx::bytes
