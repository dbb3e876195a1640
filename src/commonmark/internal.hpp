#pragma once

// Shared between the block pass (parser.cpp) and the inline pass
// (inlines.cpp). Not part of the component's interface.

#include "commonmark/parser.hpp"

#include <cstring>
#include <string>
#include <unordered_map>

namespace commonmark::detail {

inline constexpr uint32_t NONE = UINT32_MAX;

/// Stable storage for texts that differ from the source (resolved entities,
/// destinations with escapes, code with its line endings turned to spaces).
/// Chunks never move, so views stay valid; `reset` keeps the chunks.
class Arena {
public:
    char* alloc(size_t size);
    std::string_view copy(std::string_view text);
    void reset();

private:
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_chunk = 0;
    size_t m_used = 0;
};

/// A piece of an inline buffer that maps straight onto the source: buffer
/// bytes [buf, buf + len) are source bytes [src, src + len). A line feed in
/// the buffer right after a piece stands for the source line ending that
/// runs from src + len to line_end.
struct Piece {
    uint32_t buf;
    uint32_t src;
    uint32_t len;
    uint32_t line_end;
};

/// A line's content inside a leaf block. `pad` spaces come first when an
/// indentation tab was only partly used; `tab` is then that tab's offset.
struct Segment {
    uint32_t start;
    uint32_t end;
    uint32_t line_end;
    uint32_t tab;
    uint8_t pad;
};

enum class BlockType : uint8_t {
    Document,
    BlockQuote,
    List,
    Item,
    FootnoteDefinition,
    Paragraph,
    Heading,
    CodeBlock,
    HtmlBlock,
    Rule,
    Table,
    Removed,
};

/// What only some kinds of block need; which member holds follows the type.
struct CodeData {
    uint32_t fence_length;
    uint32_t fence_offset;
    uint32_t info_start;
    uint32_t info_end;
};
struct ListData {
    uint32_t number;
};
struct ItemData {
    uint32_t marker_offset;
    uint32_t padding;
    uint32_t start_line;
};
struct FootnoteData {
    uint32_t label_start;
    uint32_t label_end;
};
struct TableData {
    uint32_t columns;
    uint32_t aligns_begin;
};

/// A block of the tree the first pass builds. Large notes have hundreds of
/// thousands of them, all kept until the events are written, so what only
/// some types need shares its room.
struct Block {
    uint32_t parent = NONE;
    uint32_t first_child = NONE;
    uint32_t last_child = NONE;
    uint32_t next = NONE;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t seg_begin = 0;
    uint32_t seg_end = 0;
    union {
        CodeData code {}; // the largest: zeroes all of it
        ListData list;
        ItemData item;
        FootnoteData footnote;
        TableData table;
    };
    BlockType type = BlockType::Document;
    bool open = true;
    bool last_line_blank = false;
    bool fenced = false;
    bool setext = false;
    bool ordered = false;
    bool tight = false;
    bool table_closed = false;
    int8_t ends_blank = -1;
    uint8_t level = 0;
    uint8_t html_type = 0;
    char fence_char = 0;
    char list_char = 0;
};

/// Lets the definition map be searched with a string_view.
struct LabelHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

/// A "[label]:" in the text, by the loose hash of its label.
struct LabelCandidate {
    uint64_t key;
    uint32_t at;
};

/// A key's hash without its spaces and ">": the same for a label over
/// lines as the text shows it, with the markers of its containers, and as
/// the definition reads it.
inline uint64_t loose_hash(std::string_view key)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : key) {
        if (c == ' ' || c == '>')
            continue;
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

/// The loose hash of a label as written, read as lookup_key would read it,
/// when it is ASCII; false otherwise.
inline bool loose_hash_ascii(std::string_view label, uint64_t& out)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : label) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80)
            return false;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '>')
            continue;
        if (c >= 'A' && c <= 'Z')
            u = static_cast<unsigned char>(u + ('a' - 'A'));
        hash = (hash ^ u) * 1099511628211ull;
    }
    out = hash;
    return true;
}

struct DefinitionValue {
    std::string_view destination;
    std::string_view title;
};

/// Inline node: a text run, a leaf event, or the start or end of an element.
/// Nodes form a doubly linked list so emphasis and links can be spliced in.
struct Inline {
    uint32_t bs = 0; ///< buffer range of the node
    uint32_t be = 0;
    uint32_t prev = NONE;
    uint32_t next = NONE;
    /// Index into `extras` for leaves and links that carry texts.
    uint32_t extra = NONE;
    EventKind kind = EventKind::Text;
    Tag tag = Tag::Paragraph;
    bool buffer_text = false; ///< a Text whose text is buffer [bs, be)
    bool delimiter = false;
};

struct Delimiter {
    uint32_t node;
    uint32_t position;
    uint32_t length; ///< what is left of the run after earlier matches
    uint32_t original; ///< the run's length as written, for the multiple-of-3 rule
    uint32_t prev;
    uint32_t next;
    char c;
    bool can_open;
    bool can_close;
};

struct BacktickRun {
    uint32_t start;
    uint32_t length;
};

struct Cell {
    uint32_t start;
    uint32_t end;
};

enum class HtmlTags : uint8_t { OpenOrClose, Any };

/// Length of the raw HTML construct at `at` ("<" there), or 0. OpenOrClose
/// reads only open and closing tags; Any adds comments, processing
/// instructions, declarations and CDATA.
size_t scan_html_tag(std::string_view text, size_t at, HtmlTags which);

struct Bracket {
    uint32_t node;
    uint32_t position;
    uint32_t prev_delimiter;
    bool image;
    bool bracket_after;
};

} // namespace commonmark::detail

namespace commonmark {

struct Parser::State {
    Options options;
    BrokenLinkCallback broken;
    std::string_view text;
    std::vector<Event> events;
    std::vector<ReferenceDefinition> definitions;
    std::unordered_map<std::string, detail::DefinitionValue, detail::LabelHash, std::equal_to<>> definition_map;
    std::string unescape_buffer;
    detail::Arena arena;

    // Block pass.
    std::vector<detail::Block> blocks;
    std::vector<detail::Segment> segments;
    std::vector<Alignment> alignments;
    std::vector<Alignment> alignment_buffer;
    std::vector<detail::Cell> cells;
    std::vector<detail::Cell> header_cells;
    /// Empty cells that short table rows may still get (see emit_row).
    uint32_t padding_left = 0;
    uint32_t tip = 0;
    /// A block that, with every block above it, is not marked as ending in
    /// a blank line (NONE when there is none known).
    uint32_t unblank_from = detail::NONE;
    uint32_t line_number = 0;
    // `offset` and `column` are written one at a time; kept apart, the
    // compiler cannot fuse them into one wide load that would wait for both
    // stores (a store-forwarding stall on every line).
    uint32_t offset = 0;
    uint32_t first_nonspace = 0;
    uint32_t column = 0;
    uint32_t first_nonspace_column = 0;
    uint32_t indent = 0;
    uint32_t line_start = 0;
    uint32_t line_end = 0; ///< end of content, before the line ending
    uint32_t line_next = 0; ///< after the line ending
    bool blank = false;
    bool partial_tab = false;
    uint32_t thematic_break_fail = 0;
    /// Where find_first_nonspace last measured from; white space runs from
    /// there to `first_nonspace`.
    uint32_t nonspace_offset = detail::NONE;
    /// That white space holds a tab (or starts inside one).
    bool run_has_tab = false;

    // Inline pass.
    std::string buffer;
    std::vector<detail::Piece> pieces;
    std::vector<detail::Inline> nodes;
    std::vector<Event> extras;
    std::vector<detail::Delimiter> delimiters;
    std::vector<detail::Bracket> brackets;
    /// Link openers below this index of `brackets` are inactive (a link
    /// after them closed first); images are never switched off.
    uint32_t active_links_from = 0;
    std::string scratch;
    uint32_t last_delimiter = detail::NONE;
    uint32_t first_node = detail::NONE;
    uint32_t last_node = detail::NONE;
    // Backtick runs past the first opener that found no closer, grouped by
    // length: later openers look up their closer instead of searching again.
    std::vector<detail::BacktickRun> backtick_found;
    std::vector<uint32_t> backtick_positions; ///< run starts, by length, then by position
    std::vector<uint32_t> backtick_group; ///< length -> its first entry in backtick_positions
    std::vector<uint32_t> backtick_cursor; ///< length -> first entry not yet passed
    bool backticks_indexed = false;
    /// Bytes that can start an inline construct, for the options in use.
    bool special[256] = {};
    uint32_t no_dollar_from = UINT32_MAX;
    uint32_t no_double_dollar_from = UINT32_MAX;
    uint32_t no_comment_end_from = UINT32_MAX;
    uint32_t no_pi_end_from = UINT32_MAX;
    uint32_t no_cdata_end_from = UINT32_MAX;
    uint32_t no_decl_end_from = UINT32_MAX;
    uint32_t no_wiki_end_from = UINT32_MAX;

    /// Set while parse_into runs: full batches of events go to it.
    EventSink const* sink = nullptr;

    // Blocks written while the block pass runs. Each block under the
    // document is written as soon as it is closed and then dropped, so the
    // tree holds only the block still open, unless a later definition might
    // still change what was written: then every block from there on is kept
    // and written once the whole text is read, as definitions require.
    /// Blocks are written as they close (off once one has to wait).
    bool streaming = false;
    /// The labels of every "[label]:" in the text from where they were
    /// first needed, a superset of the link reference definitions there: a
    /// table by the hash of the loose key, each with where its last one
    /// stands. Read the first time a reference finds no definition.
    std::vector<detail::LabelCandidate> label_candidates;
    size_t candidate_count = 0;
    bool candidates_read = false;
    struct Declaration {
        uint32_t start;
        uint32_t open_to; ///< the furthest ">" of this one and those before
    };
    std::vector<Declaration> declarations;
    bool declarations_read = false;
    /// Where the last "]:" stands whose label could not be read; NONE if none.
    uint32_t unreadable_label_at = detail::NONE;
    /// While a closed block is written early: its start. A reference there
    /// that finds no definition while a candidate for its label stands at
    /// or after it might be defined later, and the block must wait.
    uint32_t early_from = detail::NONE;
    /// Events held back while a block written early might have to wait.
    size_t early_mark = 0;
    /// The block written early has to wait: its events are taken back.
    bool retract = false;
    /// The loose keys of the block's references that found no definition.
    std::vector<uint64_t> unmatched;

    /// Scanning steps of the current parse; counted in test builds only.
    uint64_t steps = 0;

    void parse_blocks();
    void emit_blocks();
    /// Writes the events of block `b` and the blocks after it under the same
    /// parent; of `b` alone when `one`.
    void emit_from(uint32_t b, bool one);
    /// Writes the closed blocks under the document and drops them (streaming).
    void emit_closed();
    /// Reads the labels of "[label]:" in the text from `from` on into
    /// `label_candidates`, stopping with true at one of the `wanted` keys
    /// (loose hashes) or a label it cannot read.
    bool find_label_candidates(uint32_t from, std::span<uint64_t const> wanted);
    /// Whether a reference of the block written early that found no
    /// definition may still find one further on.
    bool may_be_defined_later();
    void note_candidate(uint64_t key, uint32_t at);
    /// The line starting at `line` follows one that only a paragraph's text
    /// can be, so it goes on with that paragraph.
    bool under_paragraph_line(uint32_t line);
    /// Reads where "<!" and a letter start and how far the furthest of them
    /// so far runs before its ">", into `declarations`.
    void find_declarations();
    /// Whether an HTML declaration block may still be open at `at`; reads
    /// the declarations the first time it is asked.
    bool declaration_open_at(uint32_t at);
    /// Where the last candidate of `key` stands; NONE if none does.
    uint32_t candidate_at(uint64_t key) const;
    /// A reference with this key found no definition while a block is
    /// written early: it has to wait if the key may still be defined.
    void note_unmatched(std::string_view key);
    /// With a sink, hands it the events made so far once there are enough
    /// of them (or any, when `all`) and starts a new batch.
    void flush_events(bool all);
    void begin(std::string_view input);
    void parse_inlines(uint32_t skip_to);
    bool parse_definition(std::string const& buf, uint32_t& pos);
    std::string_view lookup_key(std::string_view label);
};

namespace detail {

    /// Notes `count` scanning steps (bytes looked at again, containers walked,
    /// delimiters passed). Test builds hold the parser to a linear number of
    /// them; elsewhere this costs nothing.
    inline void count_steps([[maybe_unused]] Parser::State& s, [[maybe_unused]] uint64_t count)
    {
#ifdef WENDLE_COMMONMARK_COUNT_STEPS
        s.steps += count;
#endif
    }

    /// Looks up a named entity without its "&" and ";". Empty when unknown.
    std::string_view lookup_entity(std::string_view name);

    /// Resolves backslash escapes and entities; returns `text` itself when
    /// there are none, otherwise a copy in the arena.
    std::string_view unescape(std::string_view text, Arena& arena, std::string& scratch);

    /// If `text` at `at` starts an entity reference ("&...;"), its decoded form
    /// goes to `out` and the length of the reference is returned; else 0.
    size_t decode_entity(std::string_view text, size_t at, std::string& out);

    /// The byte at i of the current line, a line feed past its end.
    inline char peek(Parser::State const& s, uint32_t i)
    {
        return i < s.line_end ? s.text[i] : '\n';
    }
    inline bool is_eol_char(char c)
    {
        return c == '\n' || c == '\r';
    }

    struct ListMarker {
        bool ordered = false;
        char c = 0;
        uint32_t number = 0;
    };

    inline constexpr uint32_t TAB_STOP = 4;

    // The block tree (block_tree.cpp).
    bool accepts_lines(BlockType type);
    /// Adds a block of `type` under `parent`, or under the nearest container
    /// above it that can hold one, closing those in between. Returns its index.
    uint32_t add_child(Parser::State& s, uint32_t parent, BlockType type, uint32_t start);
    /// Adds the rest of the current line to leaf `b`.
    void add_line(Parser::State& s, uint32_t b);
    void extend(Parser::State& s, uint32_t b, uint32_t end);
    /// Closes `b`; returns its parent.
    uint32_t finalize(Parser::State& s, uint32_t b);
    /// Reads link reference definitions off the start of paragraph `b`.
    /// False when nothing else is left of it.
    bool resolve_definitions(Parser::State& s, uint32_t b);
    /// Turns the paragraph's last line into a table head when the current
    /// line is a delimiter row of as many cells. The table, or NONE.
    uint32_t try_table(Parser::State& s, uint32_t para);

    // Block starts on the current line, at its first non-space byte p. Each
    // returns 0 (or false) when the line opens no such block.
    uint32_t scan_atx(Parser::State const& s, uint32_t p);
    uint32_t scan_open_fence(Parser::State const& s, uint32_t p, char& fence);
    uint32_t scan_close_fence(Parser::State const& s, uint32_t p, char fence);
    uint32_t scan_setext(Parser::State const& s, uint32_t p);
    bool scan_thematic_break(Parser::State& s, uint32_t p);
    uint32_t scan_html_start(Parser::State const& s, uint32_t p, bool in_paragraph);
    bool html_block_ends(Parser::State const& s, uint32_t type, uint32_t from);
    uint32_t parse_list_marker(Parser::State const& s, uint32_t p, bool interrupts_paragraph, ListMarker& data);
    uint32_t scan_footnote_definition(Parser::State const& s, uint32_t p);
    void split_row(std::string_view text, uint32_t start, uint32_t end, std::vector<Cell>& cells, bool& had_pipe);
    bool parse_delimiter_row(Parser::State const& s, std::vector<Cell>& cells, std::vector<Alignment>& aligns);

    inline constexpr uint32_t MAX_LABEL = 999;

    inline bool is_ws(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
    inline bool is_alpha(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    inline bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    inline uint32_t skip_spaces(std::string_view b, uint32_t i)
    {
        while (i < b.size() && (b[i] == ' ' || b[i] == '\t'))
            ++i;
        return i;
    }

    inline uint32_t skip_ws(std::string_view b, uint32_t i)
    {
        while (i < b.size() && is_ws(b[i]))
            ++i;
        return i;
    }

    /// "[" at i: the end of a link label after its "]" (no unescaped brackets,
    /// at most 999 characters), in `end`.
    bool scan_label(std::string_view b, uint32_t i, uint32_t& end);

    /// A link destination at i, its end in `end`. `to_end` lets it run to the
    /// end of the text, as a definition's may; an inline link needs a ")".
    bool scan_destination(std::string_view b, uint32_t i, uint32_t& end, bool to_end);

    /// A link title in quotes or parentheses at i, its end in `end`.
    bool scan_title(std::string_view b, uint32_t i, uint32_t& end);

    /// Joins the segments' lines into `buffer` for the inline pass, dropping
    /// each line's leading white space and the last line's trailing white space.
    void build_buffer(Parser::State& s, uint32_t seg_begin, uint32_t seg_end);

    inline bool is_ascii_punct(unsigned char c)
    {
        return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    }
    inline bool is_space_or_tab(char c)
    {
        return c == ' ' || c == '\t';
    }

} // namespace detail

} // namespace commonmark
