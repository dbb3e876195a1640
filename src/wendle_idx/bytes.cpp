/*
 * Implements the varints, length-prefixed texts and text pools that the index formats are built
 * from. Writing and reading a varint are exact inverses, and the rest stands on them: a text is a
 * varint length and bytes, a pool is a varint count and texts. The reader moves one cursor over
 * borrowed bytes, while the pool owns its texts.
 */
#include "wendle_idx/bytes.hpp"

#include "wendle_shared/utf8.hpp"

#include <bit>

namespace wendle_idx::bytes {

void put_uint(Bytes& out, uint64_t value)
{
    // n further bytes carry 8n low bits; the first byte keeps 7 - n bits above them.
    int further = 0;
    // 127 fits in the first byte and 128 needs one more. At 8 the first byte is all marker and the
    // further bytes hold the full 64 bits, so no capacity test is needed.
    while (further < 8) {
        int capacity = 7 * further + 7;
        if ((value >> capacity) == 0)
            break;
        ++further;
    }
    // For 300, one further byte is needed: the marker is 0x80, the high bits are 1, and the bytes
    // written are 0x81 0x2C.
    uint8_t marker = further == 0 ? 0 : static_cast<uint8_t>(0xFF00u >> further);
    // With 7 or 8 further bytes the first byte has no value bits left, and for 8 the shift by 64
    // would be undefined.
    uint8_t high = further >= 7 ? 0 : static_cast<uint8_t>(value >> (8 * further));
    out.push_back(static_cast<uint8_t>(marker | high));
    for (int i = 0; i < further; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_str(Bytes& out, std::string_view text)
{
    put_uint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

std::optional<uint64_t> Reader::uint()
{
    if (at_end())
        return std::nullopt;
    uint8_t first = m_bytes[m_pos];
    int further = std::countl_one(first);
    // The end was ruled out above, so subtracting the first byte can't wrap below zero.
    if (static_cast<size_t>(further) > remaining() - 1)
        return std::nullopt;
    uint64_t value = 0;
    for (int i = 0; i < further; ++i)
        value |= static_cast<uint64_t>(m_bytes[m_pos + 1 + i]) << (8 * i);
    if (further < 8) {
        // The mask drops the marker and the zero bit after it: 0x81 leaves 1, which above 0x2C
        // gives 300 again.
        uint64_t high = first & (0xFFu >> (further + 1));
        value |= high << (8 * further);
    }
    m_pos += 1 + further;
    return value;
}

std::optional<View> Reader::take(uint64_t count)
{
    // Compared with what is left rather than added to the position, so a huge count from a damaged
    // file can't overflow.
    if (count > remaining())
        return std::nullopt;
    View taken = m_bytes.subspan(m_pos, count);
    m_pos += count;
    return taken;
}

std::optional<std::string_view> Reader::str()
{
    auto length = uint();
    if (!length)
        return std::nullopt;
    auto taken = take(*length);
    if (!taken)
        return std::nullopt;
    auto text = as_text(*taken);
    if (!wendle_shared::utf8::is_valid(text))
        return std::nullopt;
    return text;
}

std::optional<std::vector<std::string_view>> Reader::pool()
{
    auto count = uint();
    if (!count)
        return std::nullopt;
    // Every text takes at least its length byte, so a count above what is
    // left can only be damage: read no more than there is room for.
    uint64_t readable = std::min<uint64_t>(*count, remaining());
    std::vector<std::string_view> texts;
    for (uint64_t i = 0; i < readable; ++i) {
        auto text = str();
        if (!text)
            return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

uint64_t Pool::intern(std::string_view text)
{
    if (auto found = m_numbers.find(text); found != m_numbers.end())
        return found->second;
    // The number is the index the text is about to take in m_texts, so it also matches the text's
    // place in what write_to emits.
    uint64_t number = m_texts.size();
    m_texts.emplace_back(text);
    m_numbers.emplace(std::string(text), number);
    return number;
}

void Pool::write_to(Bytes& out) const
{
    put_uint(out, m_texts.size());
    for (auto const& text : m_texts)
        put_str(out, text);
}

} // namespace wendle_idx::bytes
