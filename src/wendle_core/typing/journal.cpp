#include "wendle_core/typing/journal.hpp"

#include "wendle_idx/bytes.hpp"

#include <xxhash.h>

#include <cstring>

namespace wendle_core::typing::journal {

namespace {

    using wendle_idx::bytes::Bytes;
    using wendle_idx::bytes::Reader;

    constexpr std::string_view MAGIC = "wendle typing 1\n";
    /// A frame longer than this is damage, not typing: the whole note and a
    /// paste as long again fit well within it.
    constexpr std::uint64_t LONGEST_FRAME = std::uint64_t { 1 } << 32;

    enum Kind : std::uint8_t { BASE = 'B', EDIT = 'E', SAVED = 'S', MOVED = 'M' };

    Mark finish(XXH3_state_t* state, std::uint64_t length)
    {
        XXH128_hash_t const hash = XXH3_128bits_digest(state);
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, hash);
        Mark mark;
        mark.length = length;
        std::memcpy(mark.hash.data(), canonical.digest, mark.hash.size());
        return mark;
    }

    void put_mark(Bytes& out, Mark const& mark)
    {
        wendle_idx::bytes::put_uint(out, mark.length);
        out.insert(out.end(), mark.hash.begin(), mark.hash.end());
    }

    std::optional<Mark> take_mark(Reader& in)
    {
        std::optional<std::uint64_t> const length = in.uint();
        auto const hash = in.take(16);
        if (!length || !hash)
            return std::nullopt;
        Mark mark;
        mark.length = *length;
        std::memcpy(mark.hash.data(), hash->data(), mark.hash.size());
        return mark;
    }

    void put_u32(std::string& out, std::uint32_t value)
    {
        for (int byte = 0; byte < 4; ++byte)
            out.push_back(static_cast<char>((value >> (8 * byte)) & 0xffu));
    }

    void put_u64(std::string& out, std::uint64_t value)
    {
        for (int byte = 0; byte < 8; ++byte)
            out.push_back(static_cast<char>((value >> (8 * byte)) & 0xffu));
    }

    std::uint64_t get_le(std::string_view bytes, int count)
    {
        std::uint64_t value = 0;
        for (int byte = 0; byte < count; ++byte)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(byte)]))
                << (8 * byte);
        return value;
    }

    wendle_shared::Result<std::string> framed(Kind kind, Bytes const& body, Seal const* seal)
    {
        std::string payload;
        payload.reserve(body.size() + 1);
        payload.push_back(static_cast<char>(kind));
        payload.append(reinterpret_cast<char const*>(body.data()), body.size());
        std::string out;
        if (seal) {
            std::string sealed = WENDLE_TRY(seal->close(payload));
            out.reserve(sealed.size() + 4);
            put_u32(out, static_cast<std::uint32_t>(sealed.size()));
            out += sealed;
            return out;
        }
        out.reserve(payload.size() + 12);
        put_u32(out, static_cast<std::uint32_t>(payload.size()));
        out += payload;
        put_u64(out, XXH3_64bits(payload.data(), payload.size()));
        return out;
    }

    /// The next frame's payload (kind first); none at the end, or where the
    /// rest is cut short or damaged.
    std::optional<std::string> next_frame(std::string_view& bytes, Seal const* seal)
    {
        if (bytes.size() < 4)
            return std::nullopt;
        std::uint64_t const length = get_le(bytes, 4);
        std::size_t const tail = seal ? 0 : 8;
        if (length == 0 || length >= LONGEST_FRAME || bytes.size() - 4 < length + tail)
            return std::nullopt;
        std::string_view const body = bytes.substr(4, length);
        std::optional<std::string> payload;
        if (seal) {
            payload = seal->open(body);
        } else if (get_le(bytes.substr(4 + length), 8) == XXH3_64bits(body.data(), body.size())) {
            payload = std::string(body);
        }
        if (!payload || payload->empty())
            return std::nullopt;
        bytes.remove_prefix(4 + length + tail);
        return payload;
    }

    Reader reader_of(std::string const& payload)
    {
        return Reader({ reinterpret_cast<std::uint8_t const*>(payload.data()) + 1, payload.size() - 1 });
    }

} // namespace

bool apply(rope::Rope& text, std::vector<document::Change> const& changes)
{
    std::size_t last = 0;
    for (document::Change const& change : changes) {
        if (change.from > change.to || change.from < last || change.to > text.len_chars())
            return false;
        last = change.to;
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->from < it->to)
            text.remove(it->from, it->to);
        if (!it->text.empty())
            text.insert(it->from, it->text);
    }
    return true;
}

Mark mark_of(std::string_view text)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    XXH3_128bits_update(state, text.data(), text.size());
    Mark const mark = finish(state, text.size());
    XXH3_freeState(state);
    return mark;
}

Mark mark_of(rope::Rope const& text)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    text.for_each_chunk(
        0, text.len_chars(), [&](std::string_view chunk) { XXH3_128bits_update(state, chunk.data(), chunk.size()); });
    Mark const mark = finish(state, text.len_bytes());
    XXH3_freeState(state);
    return mark;
}

std::string_view magic()
{
    return MAGIC;
}

wendle_shared::Result<std::string> frame(Base const& base, Seal const* seal)
{
    Bytes body;
    body.reserve(base.text.size() + base.path.size() + 48);
    wendle_idx::bytes::put_str(body, base.path);
    wendle_idx::bytes::put_uint(body, base.edits);
    put_mark(body, mark_of(base.text));
    wendle_idx::bytes::put_str(body, base.text);
    return framed(BASE, body, seal);
}

wendle_shared::Result<std::string> frame(Edit const& edit, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_uint(body, edit.edits);
    wendle_idx::bytes::put_uint(body, edit.changes.size());
    for (document::Change const& change : edit.changes) {
        wendle_idx::bytes::put_uint(body, change.from);
        wendle_idx::bytes::put_uint(body, change.to);
        wendle_idx::bytes::put_str(body, change.text);
    }
    return framed(EDIT, body, seal);
}

wendle_shared::Result<std::string> frame(Saved const& saved, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_uint(body, saved.edits);
    put_mark(body, saved.mark);
    return framed(SAVED, body, seal);
}

wendle_shared::Result<std::string> frame(Moved const& moved, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_str(body, moved.path);
    return framed(MOVED, body, seal);
}

std::optional<Read> read(std::string_view bytes, Seal const* seal)
{
    if (!bytes.starts_with(MAGIC))
        return std::nullopt;
    bytes.remove_prefix(MAGIC.size());
    std::optional<std::string> first = next_frame(bytes, seal);
    if (!first || static_cast<std::uint8_t>((*first)[0]) != BASE)
        return std::nullopt;
    Read out;
    {
        Reader in = reader_of(*first);
        std::optional<std::string_view> const path = in.str();
        std::optional<std::uint64_t> const edits = in.uint();
        std::optional<Mark> const mark = take_mark(in);
        std::optional<std::string_view> const text = in.str();
        if (!path || !edits || !mark || !text || !in.at_end() || mark_of(*text) != *mark)
            return std::nullopt;
        out.base = Base { std::string(*path), *edits, std::string(*text) };
        out.base_mark = *mark;
        out.path = out.base.path;
    }
    while (!bytes.empty()) {
        std::optional<std::string> const payload = next_frame(bytes, seal);
        if (!payload) {
            out.cut = true;
            break;
        }
        Reader in = reader_of(*payload);
        bool whole = false;
        switch (static_cast<std::uint8_t>((*payload)[0])) {
        case EDIT: {
            Edit edit;
            std::optional<std::uint64_t> const edits = in.uint();
            std::optional<std::uint64_t> const count = in.uint();
            whole = edits && count && *count <= in.remaining();
            for (std::uint64_t i = 0; whole && i < *count; ++i) {
                std::optional<std::uint64_t> const from = in.uint();
                std::optional<std::uint64_t> const to = in.uint();
                std::optional<std::string_view> const text = in.str();
                whole = from && to && text;
                if (whole)
                    edit.changes.push_back(document::Change { std::string(*text), *from, *to });
            }
            if (whole) {
                edit.edits = *edits;
                out.edits.push_back(std::move(edit));
            }
            break;
        }
        case SAVED: {
            std::optional<std::uint64_t> const edits = in.uint();
            std::optional<Mark> const mark = take_mark(in);
            whole = edits && mark;
            if (whole)
                out.saved.push_back(Saved { *edits, *mark });
            break;
        }
        case MOVED: {
            std::optional<std::string_view> const path = in.str();
            whole = path.has_value();
            if (whole)
                out.path = std::string(*path);
            break;
        }
        default:
            break;
        }
        if (!whole || !in.at_end()) {
            out.cut = true;
            break;
        }
    }
    return out;
}

std::optional<std::string> replay(std::string_view text, std::vector<Edit> const& edits, std::uint64_t after)
{
    rope::Rope rope(text);
    for (Edit const& edit : edits) {
        if (edit.edits <= after)
            continue;
        if (!journal::apply(rope, edit.changes))
            return std::nullopt;
    }
    return rope.to_string();
}

Recovered recover(Read const& journal, std::optional<std::string_view> disk)
{
    auto onto = [&](std::string_view text, std::uint64_t after) {
        std::optional<std::string> made = replay(text, journal.edits, after);
        if (!made)
            return Recovered { Recovered::How::Broken, {} };
        if (*made == text)
            return Recovered { Recovered::How::Nothing, {} };
        return Recovered { Recovered::How::Onto, std::move(*made) };
    };
    if (disk) {
        Mark const now = mark_of(*disk);
        // The newest text the journal knows the file by wins: a save may
        // have landed after the journal's base.
        for (auto it = journal.saved.rbegin(); it != journal.saved.rend(); ++it) {
            if (it->mark == now)
                return onto(*disk, it->edits);
        }
        if (journal.base_mark == now)
            return onto(*disk, journal.base.edits);
    }
    std::optional<std::string> made = replay(journal.base.text, journal.edits, journal.base.edits);
    if (!made)
        return Recovered { Recovered::How::Broken, {} };
    if (disk && *made == *disk)
        return Recovered { Recovered::How::Nothing, {} };
    return Recovered { Recovered::How::Beside, std::move(*made) };
}

} // namespace wendle_core::typing::journal
