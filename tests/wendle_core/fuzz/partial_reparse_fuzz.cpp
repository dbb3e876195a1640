// The partial re-parse against a whole parse: a note put together from
// fragments, then edits the input picks (fragments typed in, raw bytes,
// deletions). Whenever the partial re-parse answers true its records must
// equal a whole parse; when it answers false it must leave them untouched.
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/partial.hpp"

#include "rope/rope.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace wendle_core::markdown;
namespace utf8 = wendle_shared::utf8;

// One input byte modulo 32 picks an entry, so 33 picks the second. Some pieces lack a line end or
// a closing mark, such as "<b>" and "|", so they run into whatever follows them. Keep the array
// size equal to the number of entries: a larger size would silently add empty fragments.
constexpr std::array<std::string_view, 32> FRAGMENTS = {
    "# Title\n\n",
    "A paragraph with *emphasis\nspanning* two lines and a #tag.\n\n",
    "Text with [[Wiki|alias]], ==mark==, `code` and $x^2$.\n",
    "\n",
    "- item one\n- [ ] task\n\n  continued\n",
    "1. first\n2) second\n",
    "> quote\n> [!note] callout\n",
    "| a | b |\n|---|:-:|\n| 1 | 2 |\n| **3** | 4 |\n\n",
    "| a |\n|---|\n| 1 |\n| y |\n",
    "a | b\n--|--\n1 | 2\nlazy\n",
    "| <b>x | <mark>y |\n|---|---|\n| 1 | 2 </b> |\n",
    "Some <b>bold\ntext</b> and <span style=\"color:red\">red</span>\n",
    "```js\ncode\n\n```\n",
    "    indented code\n",
    "$$\na + b\n$$\n",
    "---\ntitle: x\n---\n",
    "::: columns\n::: column\nLeft\n:::\n:::\n",
    "::: center\nCentred\n:::\n",
    "Para\r\nline\r\n\r\n",
    "lone\rcr\n",
    "***\n",
    "Heading\n===\n",
    "   three spaces\n",
    "(aside) 'quote' \"double\" 2024 was\n",
    "école 日本語\n",
    "[label]: /x\n",
    "<div>\nblock\n</div>\n",
    "<b>",
    "</b>",
    "|",
    "%%comment%%",
    "[^1] and [x](y)\n",
};

/// Reads the fuzz input front to back; zeros once it runs out.
class Input {
public:
    Input(uint8_t const* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool empty() const { return m_at >= m_size; }
    // Past the end this gives 0 without moving on, so a short input still leads to the same
    // choices on every run.
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    size_t number() { return byte() | (size_t { byte() } << 8); }
    std::string_view bytes(size_t count)
    {
        // Asking for more than is left gives a shorter view: 10 wanted with 3 left gives 3. The
        // view points into the fuzz data and is not a copy.
        count = std::min(count, m_size - std::min(m_at, m_size));
        std::string_view taken(reinterpret_cast<char const*>(m_data) + m_at, count);
        m_at += count;
        return taken;
    }

private:
    uint8_t const* m_data;
    size_t m_size;
    size_t m_at = 0;
};

/// One text held as the re-parse reads it: a string, a rope, or a rope
/// typed in pieces, whose leaves split the text elsewhere.
class Held {
public:
    Held(std::string text, int form)
        : m_string(std::move(text))
    {
        // Form 0 is a plain string, 1 a rope built in one go, and any other value a rope filled by
        // repeated insertion.
        if (form == 0) {
            m_text = std::make_unique<partial::StringText>(m_string);
            return;
        }
        if (form == 1) {
            m_rope = std::make_unique<rope::Rope>(m_string);
        } else {
            m_rope = std::make_unique<rope::Rope>();
            for (size_t at = 0; at < m_string.size();) {
                // Piece lengths follow from the offset: in ASCII text the pieces end at 1, 3, 7,
                // 8, 10, 14 and so on. Each is at least one byte long, so the loop always moves
                // forward.
                size_t end = std::min(m_string.size(), at + 1 + at % 7);
                // A piece must hold whole characters: a two-byte character at offset 0 moves the
                // end from 1 to 2.
                while (end < m_string.size() && !utf8::is_char_boundary(m_string, end))
                    ++end;
                // The insert position counts characters while at counts bytes, so the rope's own
                // length is used to append.
                m_rope->insert(m_rope->len_chars(), std::string_view(m_string).substr(at, end - at));
                at = end;
            }
        }
        m_text = std::make_unique<partial::RopeText>(*m_rope);
    }

    partial::Text const& operator*() const { return *m_text; }

private:
    std::string m_string;
    std::unique_ptr<rope::Rope> m_rope;
    // Declared last so that it is destroyed first, before the rope or string it was built from.
    std::unique_ptr<partial::Text> m_text;
};

// The sizes are compared first, which keeps b[i] in range. A field added to LineInfo takes part
// only once it is named here.
bool same_records(RecordsView a, RecordsView b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        LineInfo const& x = a[i];
        LineInfo const& y = b[i];
        if (!(x.spans == y.spans && x.links == y.links && x.marks == y.marks && x.math == y.math && x.kind == y.kind
                && x.level == y.level && x.role == y.role && x.quote == y.quote && x.align == y.align))
            return false;
    }
    return true;
}

// Both texts are printed as \x escapes, so line ends and non-ASCII bytes stay visible. The cast to
// unsigned char stops a negative char from printing as \xffffffc3 instead of \xc3.
[[noreturn]] void fail(char const* what, std::string const& before, std::string const& after)
{
    std::fprintf(stderr, "%s\n  old: ", what);
    for (char c : before)
        std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n  new: ");
    for (char c : after)
        std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// Clamps to the text's size, then steps back to the start of a character: offset 1 inside a
// two-byte character at 0 gives 0.
size_t boundary_at_or_before(std::string const& text, size_t at)
{
    at = std::min(at, text.size());
    while (at > 0 && !utf8::is_char_boundary(text, at))
        --at;
    return at;
}

std::string edited(std::string const& text, Input& input)
{
    uint8_t const kind = input.byte() % 4;
    // Size plus one lets an edit fall at the very end, and avoids a division by zero when the text
    // is empty.
    size_t const at = boundary_at_or_before(text, input.number() % (text.size() + 1));
    std::string next = text;
    switch (kind) {
    case 0:
        next.insert(at, FRAGMENTS[input.byte() % FRAGMENTS.size()]);
        break;
    // The length byte is read first, then up to 15 raw bytes. These may break the UTF-8, which the
    // caller checks for.
    case 1:
        next.insert(at, input.bytes(input.byte() % 16));
        break;
    case 2: {
        // at is already a boundary, so rounding down from a later offset never goes below it and
        // to - at cannot wrap. If the range ends inside the character at at, nothing is deleted.
        size_t const to = boundary_at_or_before(text, at + input.byte() % 32);
        next.erase(at, to - at);
        break;
    }
    default: {
        size_t const to = boundary_at_or_before(text, at + input.byte() % 8);
        next.replace(at, to - at, input.bytes(input.byte() % 8));
        break;
    }
    }
    return next;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    Input input(data, size);
    uint8_t const flags = input.byte();
    // The form comes from the whole byte and the options from single bits of it: 13 gives form 1
    // with both math options on and the extra syntax off.
    int const form = flags % 3;
    syntax::SyntaxRegistry registry;
    registry.draw_math = (flags & 4) != 0;
    registry.math_single_dollar = (flags & 8) != 0;
    if (flags & 16)
        registry.register_syntax(std::make_shared<syntax::Delimited>("f/curly", "{{", "}}", syntax::Look {}));

    std::string text;
    for (size_t count = 1 + input.byte() % 6; count > 0; --count)
        text += FRAGMENTS[input.byte() % FRAGMENTS.size()];
    std::vector<LineInfo> lines = parse::parse_with(text, registry);

    // At most 16 edits are tried. One that gives invalid UTF-8 still uses up a step and its input
    // bytes, but leaves text and lines as they were.
    for (int step = 0; step < 16 && !input.empty(); ++step) {
        std::string next = edited(text, input);
        // The editor's text is always UTF-8.
        if (!utf8::is_valid(next))
            continue;
        // The old text decides whether a partial re-parse is tried. Otherwise the step only moves
        // on to the edited text.
        if (partial::reparses_in_part(text)) {
            LineRecords records(lines);
            Held const old_text(text, form);
            Held const new_text(next, form);
            bool const done = partial::reparse(*old_text, records, *new_text, registry);
            // The whole parse must use the same registry, or a difference in syntax options would
            // look like a wrong re-parse.
            if (done && !same_records(records, parse::parse_with(next, registry)))
                fail("partial re-parse differs from a whole parse", text, next);
            if (!done && !same_records(records, lines))
                fail("a false answer changed the records", text, next);
        }
        // Moved only after the checks have read next. The lines are then parsed afresh instead of
        // taken from records, so each step starts from a whole parse and a failure belongs to a
        // single edit.
        text = std::move(next);
        lines = parse::parse_with(text, registry);
    }
    return 0;
}
