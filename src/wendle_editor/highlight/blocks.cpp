/*
 * Turns the parse records and text of a note, or a whole code file, into code blocks ready for
 * highlighting. It works in two steps: `listings_in` finds the fenced listings without a
 * highlighter, then `code_blocks` settles each one's language, key and text. Both the keys and the
 * texts come from `for_each_joined`, so a key describes exactly the text stored beside it. The
 * previous run's blocks are passed back in so that unchanged texts stay shared and older colouring
 * stays on show. `by_line` then cuts a text's coloured spans into lines, and `code_lines` gives a
 * code file the records of a fenced body.
 */
#include "wendle_editor/highlight/blocks.hpp"

#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <unordered_map>

namespace wendle_editor::highlight {

namespace markdown = wendle_core::markdown;

namespace {

    wendle_shared::hash::SipHash13 hasher_for(Lang lang)
    {
        wendle_shared::hash::SipHash13 hasher;
        // The language goes in ahead of the text, so the same listing under two languages gets two
        // keys. `key` and `block_key` must both start from here to agree.
        hasher.write_u64(lang.variant);
        if (lang.is_plugin())
            hasher.write_u32(lang.id);
        return hasher;
    }

    // Feeds `visit` the rope's lines [start, end) without their line endings,
    // joined by single LFs, in pieces; one pass over the rope's chunks.
    template<typename Visit> void for_each_joined(rope::Rope const& rope, size_t start, size_t end, Visit&& visit)
    {
        // An `end` past the rope is cut back, and an empty range visits nothing, so an empty
        // block's key hashes its language alone.
        end = std::min(end, rope.len_lines());
        if (start >= end)
            return;
        size_t const lines = end - start;
        size_t const from = rope.line_start(start);
        // The rope's last line has no following line start, so the range then runs to the end of
        // the text.
        size_t const to = end < rope.len_lines() ? rope.line_start(end) : rope.len_chars();
        // Counts the line endings met. The range includes the last line's own ending, which must
        // not be passed on: for the two lines "a\r\nb\n" the visits are "a", LF, "b", and the
        // second ending makes `breaks` 2, no longer below `lines`.
        size_t breaks = 0;
        // Lives outside the chunk callback because a CR LF pair may be split between two chunks.
        // While it is set, the next chunk takes the slow path even without a CR, since its first
        // LF may belong to that pair.
        bool after_cr = false;
        rope.for_each_chunk(from, to, [&](std::string_view chunk) {
            // Most text has no CR at all: then only LFs end lines, and memchr
            // finds them far faster than a look at every byte.
            if (!after_cr && chunk.find('\r') == std::string_view::npos) {
                size_t run = 0;
                for (size_t at = chunk.find('\n'); at != std::string_view::npos; at = chunk.find('\n', run)) {
                    if (run < at)
                        visit(chunk.substr(run, at - run));
                    run = at + 1;
                    if (++breaks < lines)
                        visit(std::string_view("\n"));
                }
                if (run < chunk.size())
                    visit(chunk.substr(run));
                return;
            }
            size_t run = 0;
            for (size_t at = 0; at < chunk.size(); ++at) {
                char byte = chunk[at];
                if (byte != '\r' && byte != '\n') {
                    after_cr = false;
                    continue;
                }
                if (run < at)
                    visit(chunk.substr(run, at - run));
                run = at + 1;
                // The LF of a CR LF pair: the CR has already been counted as the break, so this
                // byte is only stepped over.
                if (byte == '\n' && after_cr) {
                    after_cr = false;
                    continue;
                }
                after_cr = byte == '\r';
                if (++breaks < lines)
                    visit(std::string_view("\n"));
            }
            if (run < chunk.size())
                visit(chunk.substr(run));
        });
    }

    SharedText joined(rope::Rope const& rope, size_t start, size_t end)
    {
        std::string text;
        for_each_joined(rope, start, end, [&](std::string_view piece) { text += piece; });
        return std::make_shared<std::string const>(std::move(text));
    }

    // What follows the fence characters of an opening fence line.
    std::string_view info_of(std::string const& line)
    {
        // Only the indentation before the fence is trimmed: "  ``` rust" gives " rust" with its
        // space. The view points into `line`, so callers must use it up before that string is
        // gone.
        std::string_view rest = wendle_shared::utf8::trim_start(line);
        size_t skip = 0;
        while (skip < rest.size() && (rest[skip] == '`' || rest[skip] == '~'))
            ++skip;
        return rest.substr(skip);
    }

    // A previous block in the same place keeps its older colouring on show
    // while the new content is highlighted, so the block never flashes
    // uncoloured; another language starts afresh.
    std::optional<uint64_t> shown_after(CodeBlock const* previous, Lang lang, uint64_t key, Highlighter& highlighter)
    {
        if (!previous || previous->lang != lang)
            return std::nullopt;
        // Unchanged content keeps whatever it was showing, even if its own colouring is still
        // pending.
        if (previous->key == key)
            return previous->shown;
        // The previous content serves only if its colouring is finished. With A finished, B
        // pending and C just typed, B's block shows A, so C shows A too until C is done.
        if (highlighter.ready(previous->key))
            return previous->key;
        return previous->shown;
    }

    /// The texts of blocks by key, the first block of each key's: a note of
    /// thousands of listings finds each in one look, not in a walk of all.
    class TextsByKey {
    public:
        explicit TextsByKey(std::span<CodeBlock const> previous)
            : m_previous(previous)
        {
        }

        SharedText find(CodeBlock const* in_place, uint64_t key)
        {
            if (in_place && in_place->key == key)
                return in_place->text;
            // The earlier blocks are looked up only once one isn't in place.
            if (!m_previous.empty() && m_earlier.empty()) {
                // `emplace` leaves an existing entry alone, so the first block of a key wins. The
                // map is filled at most once, and not at all while each block is found in its old
                // place.
                for (CodeBlock const& block : m_previous)
                    m_earlier.emplace(block.key, block.text);
            }
            if (auto found = m_earlier.find(key); found != m_earlier.end())
                return found->second;
            // Identical blocks made in this run share one text as well.
            if (auto found = m_made.find(key); found != m_made.end())
                return found->second;
            // Null tells the caller to supply the text itself.
            return nullptr;
        }

        void made(CodeBlock const& block) { m_made.emplace(block.key, block.text); }

    private:
        // Borrowed: the previous list must outlive this object.
        std::span<CodeBlock const> m_previous;
        std::unordered_map<uint64_t, SharedText> m_earlier;
        std::unordered_map<uint64_t, SharedText> m_made;
    };

} // namespace

uint64_t key(Lang lang, std::string_view text)
{
    auto hasher = hasher_for(lang);
    hasher.write(text);
    return hasher.finish();
}

uint64_t block_key(Lang lang, rope::Rope const& rope, size_t start, size_t end)
{
    auto hasher = hasher_for(lang);
    // Pieces end wherever chunks do, so agreement with `key` rests on the hasher treating its
    // writes as one stream of bytes.
    for_each_joined(rope, start, end, [&](std::string_view piece) { hasher.write(piece); });
    return hasher.finish();
}

namespace {

    /// The listings whose opening fence lies on lines [from, to) (one may
    /// run on past `to`); with `made_ahead`, those of a built-in language
    /// come with their key and text.
    std::vector<Listing> listings_in(
        markdown::RecordsView lines, rope::Rope const& rope, size_t from, size_t to, bool made_ahead)
    {
        std::vector<Listing> found;
        // Records and rope may differ in length; the shorter one bounds each index used below.
        size_t const count = std::min(lines.size(), rope.len_lines());
        to = std::min(to, count);
        size_t i = from;
        while (i < to) {
            if (lines[i].role.tag != markdown::RoleTag::FenceOpen) {
                ++i;
                continue;
            }
            Listing listing;
            listing.fence = i;
            while (i + 1 + listing.code < count && lines[i + 1 + listing.code].role.tag == markdown::RoleTag::FenceBody)
                ++listing.code;
            // Built-in names come before any plugin's, so the language found
            // here is the one the highlighter would find.
            std::string const word = language_word(info_of(rope.line_text(i)));
            if (!word.empty())
                listing.built_in = Lang::named(word);
            if (listing.built_in && made_ahead) {
                listing.key = block_key(*listing.built_in, rope, i + 1, i + 1 + listing.code);
                listing.text = joined(rope, i + 1, i + 1 + listing.code);
            }
            i += 1 + listing.code;
            found.push_back(std::move(listing));
        }
        return found;
    }

} // namespace

std::vector<CodeBlock> code_blocks(
    markdown::RecordsView lines, rope::Rope const& rope, std::span<CodeBlock const> previous, Highlighter& highlighter)
{
    return code_blocks_in(lines, rope, 0, lines.size(), previous, highlighter);
}

std::vector<CodeBlock> code_blocks_in(markdown::RecordsView lines, rope::Rope const& rope, size_t from, size_t to,
    std::span<CodeBlock const> previous, Highlighter& highlighter)
{
    // Nothing is made ahead here, so a text is joined only when no earlier block already holds it.
    return code_blocks(listings_in(lines, rope, from, to, false), rope, previous, highlighter);
}

std::vector<Listing> listings(markdown::RecordsView lines, rope::Rope const& rope)
{
    return listings_in(lines, rope, 0, lines.size(), true);
}

std::vector<CodeBlock> code_blocks(std::span<Listing const> found, rope::Rope const& rope,
    std::span<CodeBlock const> previous, Highlighter& highlighter)
{
    std::vector<CodeBlock> blocks;
    TextsByKey texts(previous);
    for (Listing const& listing : found) {
        std::optional<Lang> const lang
            = listing.built_in ? listing.built_in : highlighter.lang(info_of(rope.line_text(listing.fence)));
        if (!lang)
            continue;
        size_t const first = listing.fence + 1;
        // Tested by pointer, not by length: an empty listing made ahead has an empty text, not a
        // null one.
        bool const made = listing.text != nullptr;
        CodeBlock block;
        block.lang = *lang;
        block.first_line = first;
        block.line_count = listing.code;
        block.key = made ? listing.key : block_key(*lang, rope, first, first + listing.code);
        // Matched by position among the blocks made, not among all listings, since those of
        // unknown language are skipped on both runs. After an insertion the positions shift, but
        // `find` still gets the texts by key.
        CodeBlock const* in_place = blocks.size() < previous.size() ? &previous[blocks.size()] : nullptr;
        // An earlier text is preferred even when the listing brings its own, so equal blocks go on
        // sharing one string.
        block.text = texts.find(in_place, block.key);
        if (!block.text)
            block.text = made ? listing.text : joined(rope, first, first + listing.code);
        block.shown = shown_after(in_place, *lang, block.key, highlighter);
        // Has to come before the move below, which empties `block`.
        texts.made(block);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<CodeBlock> whole(
    rope::Rope const& rope, std::string_view language, CodeBlock const* previous, Highlighter& highlighter)
{
    auto lang = highlighter.lang(language);
    if (!lang)
        return {};
    CodeBlock block;
    block.lang = *lang;
    block.first_line = 0;
    block.line_count = rope.len_lines();
    block.key = block_key(*lang, rope, 0, block.line_count);
    block.text = previous && previous->key == block.key ? previous->text : joined(rope, 0, block.line_count);
    block.shown = shown_after(previous, *lang, block.key, highlighter);
    std::vector<CodeBlock> blocks;
    blocks.push_back(std::move(block));
    return blocks;
}

SharedLineSpans by_line(std::string_view text, std::span<Span const> spans)
{
    std::vector<size_t> starts { 0 };
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    auto lines = std::make_shared<LineSpans>(starts.size());
    for (Span const& span : spans) {
        size_t end = std::min(span.end, text.size());
        size_t at = span.start;
        while (at < end) {
            size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
            size_t line_start = starts[line];
            size_t line_end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
            size_t piece_end = std::min(line_end, end);
            if (at < piece_end)
                (*lines)[line].push_back({ at - line_start, piece_end - line_start, span.token });
            if (line_end >= end)
                break;
            at = line_end + 1;
        }
    }
    return lines;
}

std::vector<markdown::LineInfo> code_lines(rope::Rope const& rope)
{
    std::vector<markdown::LineInfo> records(rope.len_lines());
    for (size_t line = 0; line < records.size(); ++line) {
        markdown::LineInfo& info = records[line];
        info.kind = markdown::LineKind::Code;
        info.role = markdown::LineRole { markdown::RoleTag::FenceBody, 0 };
        // Rope positions count characters while spans count bytes, so both ends are converted
        // before subtracting.
        size_t length = rope.char_to_byte(rope.line_end(line)) - rope.char_to_byte(rope.line_start(line));
        markdown::push_span(info.spans, 0, length, markdown::Style::CODE);
    }
    return records;
}

} // namespace wendle_editor::highlight
