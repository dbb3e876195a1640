/*
 * Turns character references and backslash escapes into UTF-8 text and supplies the arena that
 * holds the results. unescape walks a string and hands each ampersand to decode_entity, which
 * decodes numbers itself and looks names up in a sorted table. A reference that does not parse
 * yields 0 and its ampersand stays as text. Decoded text is built in a buffer the caller owns and
 * then copied to the arena, where it lasts until a reset lets later allocations overwrite it.
 */
#include "commonmark/internal.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <iterator>

namespace commonmark::detail {

namespace {

    struct Entity {
        std::string_view name;
        std::string_view value;
    };

    // Has to be sorted by name in byte order: lookup_entity searches by halving and may miss an
    // entry that is out of place.
    constexpr Entity ENTITIES[] = {
#include "commonmark/entities_table.inc"
    };

    constexpr size_t CHUNK_SIZE = 64 * 1024;

    bool is_hex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    int hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c - 'A' + 10;
    }

    bool is_alnum(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

} // namespace

// Fills chunks in order and moves on when the current one lacks room; the bytes left behind stay
// unused until the next reset. A request above CHUNK_SIZE gets a chunk of its own size. Chunks are
// not resized, so pointers handed out keep their place.
char* Arena::alloc(size_t size)
{
    while (m_chunk < m_chunks.size()) {
        Chunk& chunk = m_chunks[m_chunk];
        if (chunk.size - m_used >= size) {
            char* at = chunk.data.get() + m_used;
            m_used += size;
            return at;
        }
        ++m_chunk;
        m_used = 0;
    }
    size_t chunk_size = std::max(CHUNK_SIZE, size);
    m_chunks.push_back({ std::make_unique<char[]>(chunk_size), chunk_size });
    m_chunk = m_chunks.size() - 1;
    m_used = size;
    return m_chunks.back().data.get();
}

std::string_view Arena::copy(std::string_view text)
{
    if (text.empty())
        return {};
    char* at = alloc(text.size());
    std::memcpy(at, text.data(), text.size());
    return { at, text.size() };
}

// Rewinds without freeing, so the chunks are reused and views given out earlier must no longer be
// read.
void Arena::reset()
{
    m_chunk = 0;
    m_used = 0;
}

std::string_view lookup_entity(std::string_view name)
{
    auto it = std::lower_bound(std::begin(ENTITIES), std::end(ENTITIES), name,
        [](Entity const& entity, std::string_view key) { return entity.name < key; });
    if (it == std::end(ENTITIES) || it->name != name)
        return {};
    return it->value;
}

// Appends the decoded text to out and returns the bytes used, ampersand and semicolon included, or
// 0 with out untouched. For "&#35;" the value is 35, "#" is appended and 5 is returned.
size_t decode_entity(std::string_view text, size_t at, std::string& out)
{
    size_t n = text.size();
    if (at + 2 >= n || text[at] != '&')
        return 0;
    size_t i = at + 1;
    if (text[i] == '#') {
        ++i;
        uint32_t value = 0;
        size_t digits = 0;
        if (i < n && (text[i] == 'x' || text[i] == 'X')) {
            ++i;
            // One digit past the limit of six is read so that an overlong number is noticed and
            // refused; seven hex digits still fit in 32 bits.
            while (i < n && is_hex(text[i]) && digits < 7) {
                value = value * 16 + static_cast<uint32_t>(hex_value(text[i]));
                ++i;
                ++digits;
            }
            if (digits == 0 || digits > 6)
                return 0;
        } else {
            while (i < n && text[i] >= '0' && text[i] <= '9' && digits < 8) {
                value = value * 10 + static_cast<uint32_t>(text[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 0 || digits > 7)
                return 0;
        }
        if (i >= n || text[i] != ';')
            return 0;
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            value = 0xFFFD;
        wendle_shared::utf8::append(out, value);
        return i + 1 - at;
    }
    size_t name_start = i;
    while (i < n && is_alnum(text[i]) && i - name_start < 48)
        ++i;
    if (i == name_start || i >= n || text[i] != ';')
        return 0;
    std::string_view value = lookup_entity(text.substr(name_start, i - name_start));
    if (value.empty())
        return 0;
    out.append(value);
    return i + 1 - at;
}

// The result is the input view itself when there is nothing to decode, otherwise an arena copy, so
// its lifetime depends on both. out is overwritten and must not hold the input.
std::string_view unescape(std::string_view text, Arena& arena, std::string& out)
{
    // A plain loop: find_first_of runs a library search per byte.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\\' || c == '&'; }))
        return text;
    out.clear();
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && is_ascii_punct(static_cast<unsigned char>(text[i + 1]))) {
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        if (c == '&') {
            size_t used = decode_entity(text, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return arena.copy(out);
}

} // namespace commonmark::detail
