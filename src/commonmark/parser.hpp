#pragma once

// A CommonMark parser with the extensions notes use (pipe tables, footnotes,
// strikethrough, task lists, wiki links and "$" math). It turns a text into a
// flat list of events, each with the exact byte range of source it stands
// for, so the editor can hide and style markup by position.
//
// The parse runs in two passes: a block pass that builds the container and
// leaf structure line by line, and an inline pass over each leaf's content
// segments. All memory lives in the `Parser` object and is reused by the next
// parse, so re-parsing a note allocates nothing once the buffers have grown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commonmark {

/// A byte range [start, end) of the parsed text.
struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    friend bool operator==(Range const&, Range const&) = default;
};

/// Each extension is switched on by itself; all are off by default, which
/// gives plain CommonMark.
struct Options {
    bool tables = false;
    bool footnotes = false;
    bool strikethrough = false;
    bool task_lists = false;
    /// "[[target]]", "[[target|text]]" as links, "![[target]]" as images.
    bool wiki_links = false;
    /// "$…$" inline and "$$…$$" display math, read like code spans.
    bool math = false;

    static Options all() { return { true, true, true, true, true, true }; }
};

enum class EventKind : uint8_t {
    Start, ///< an element opens; `tag` says which
    End, ///< the element that opened last closes; `tag` repeats it
    Text,
    Code, ///< inline code span; `text` is its content
    InlineMath, ///< "$…$"; `text` is the formula
    DisplayMath, ///< "$$…$$"; `text` is the formula
    Html, ///< one line of an HTML block, line ending included
    InlineHtml,
    FootnoteReference, ///< "[^label]"; `text` is the label
    SoftBreak,
    HardBreak,
    Rule, ///< thematic break
    TaskMarker, ///< "[ ]" or "[x]" at the start of a list item; `checked`
};

enum class Tag : uint8_t {
    Paragraph,
    Heading,
    BlockQuote,
    CodeBlock,
    HtmlBlock,
    List,
    Item,
    FootnoteDefinition,
    Table,
    TableHead,
    TableRow,
    TableCell,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
};

enum class LinkType : uint8_t {
    Inline, ///< [text](destination "title")
    Reference, ///< [text][label]
    ReferenceUnknown, ///< [text][label], target from the broken-link callback
    Collapsed, ///< [label][]
    CollapsedUnknown,
    Shortcut, ///< [label]
    ShortcutUnknown,
    Autolink, ///< <scheme:address>
    Email, ///< <name@host>; the destination is the bare address
    Wiki, ///< [[target|text]]; the destination is the target as written
};

enum class Alignment : uint8_t { None, Left, Center, Right };

enum class CodeBlockKind : uint8_t { Indented, Fenced };

/// One event. Which fields mean something depends on `kind` and `tag`; the
/// texts point into the parsed input or into the parser's own storage and
/// stay valid until the next parse with the same `Parser`.
struct Event {
    EventKind kind = EventKind::Text;
    Tag tag = Tag::Paragraph;
    /// Heading: 1 to 6.
    uint8_t level = 0;
    /// Heading: underlined (setext). List: numbered. Code block: see `code_kind`.
    bool setext = false;
    bool ordered = false;
    /// List: no blank line between or inside its items.
    bool tight = false;
    /// Task marker: ticked. Table cell: in the head row.
    bool checked = false;
    CodeBlockKind code_kind = CodeBlockKind::Indented;
    LinkType link_type = LinkType::Inline;
    /// Table cell: its column's alignment.
    Alignment alignment = Alignment::None;
    /// Fenced code block: the fence character, '`' or '~'.
    char fence = 0;
    /// Ordered list: its first number.
    uint32_t number = 0;
    /// The source this event stands for; an end event repeats its start's.
    /// Blocks run from their first marker or content byte through the line
    /// ending of their last line (a quote includes its lazy lines, a setext
    /// heading its underline, a fenced block its closing fence, an item its
    /// marker). Links and images run from "[" or "!" to ")" or "]", wiki
    /// links over "[[…]]"; code spans and math include their delimiters; an
    /// escaped character's text event covers the character only, an
    /// entity's the whole reference; a hard break made by a backslash starts
    /// at the backslash; a task marker covers "[ ]".
    Range range;
    /// Text, code, math, HTML: the content, escapes and entities resolved.
    /// Code block start: the info string. Footnote definition and reference:
    /// the label.
    std::string_view text;
    /// Link and image start: destination, escapes and entities resolved.
    std::string_view destination;
    /// Link and image start: title, escapes and entities resolved.
    std::string_view title;
};

/// A link reference definition "[label]: destination 'title'". Only the
/// first definition of a label counts; later ones are still listed.
struct ReferenceDefinition {
    std::string_view label; ///< as written, between the brackets
    std::string_view destination;
    std::string_view title;
    Range range; ///< from "[" to the end of its last line (line ending excluded)
};

/// What a broken-link callback supplies for a reference it can resolve.
struct LinkTarget {
    std::string destination;
    std::string title;
};

/// Called with the label of each reference link whose label has no
/// definition (as written, between the brackets). Returning a target makes
/// the reference a link of the matching "unknown" type; nothing leaves the
/// brackets as text.
using BrokenLinkCallback = std::function<std::optional<LinkTarget>(std::string_view label)>;

/// The result of a parse: events in document order and the reference
/// definitions found. Both are views into the parser and the input; they are
/// valid until the parser parses again or is destroyed.
struct Parsed {
    std::span<const Event> events;
    std::span<const ReferenceDefinition> definitions;
};

/// Receives the events of a parse a batch at a time, in document order.
using EventSink = std::function<void(std::span<const Event> events)>;

/// The parser. Keep one around and reuse it: its buffers grow to the largest
/// text seen and are not given back between parses.
class Parser {
public:
    explicit Parser(Options options = {});
    ~Parser();
    Parser(Parser&&) noexcept;
    Parser& operator=(Parser&&) noexcept;
    Parser(Parser const&) = delete;
    Parser& operator=(Parser const&) = delete;

    Options const& options() const;
    void set_options(Options options);
    void set_broken_link_callback(BrokenLinkCallback callback);

    /// Parses `text` (UTF-8; invalid bytes pass through as they are). Never
    /// fails. `text` must outlive the result.
    Parsed parse(std::string_view text);

    /// Parses `text` as `parse` does but hands the events to `sink` in
    /// batches as they are made instead of keeping them all, for callers
    /// that read them once (HTML): memory then follows the blocks of the
    /// text rather than its events. The events' texts stay valid until the
    /// next parse; the definitions are returned.
    std::span<const ReferenceDefinition> parse_into(std::string_view text, EventSink const& sink);

    /// How many scanning steps the last parse took: bytes, containers and
    /// delimiters looked at. Counted only where the library was built with
    /// its tests (0 elsewhere); a linear parser keeps it within a small
    /// multiple of the input's length on any input.
    uint64_t scan_steps() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

/// The bytes this thread's parsers have been given so far, texts parsed
/// twice counted twice: how a caller that must read no long text whole
/// tells that it didn't.
uint64_t bytes_parsed_on_thread();

/// Normalises a reference label for matching: Unicode case folding, white
/// space runs collapsed to one space, leading and trailing white space gone.
std::string normalize_label(std::string_view label);

/// Events with adjacent text merged. Owns the storage of merged texts; the
/// other texts still point where the original events did.
struct MergedEvents {
    std::vector<Event> events;
    std::vector<std::unique_ptr<std::string>> storage;
};

/// Merges every run of adjacent text events into one event whose range runs
/// from the first one's start to the last one's end.
MergedEvents merge_text(std::span<const Event> events);

/// Renders events as HTML, appending to `out`. For plain CommonMark input the
/// output matches the reference renderer byte for byte. Footnote definitions
/// are rendered where they stand.
void render_html(std::span<const Event> events, std::string& out);

} // namespace commonmark
