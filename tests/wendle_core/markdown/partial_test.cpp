/*
 * Checks that re-parsing just the part of a note an edit touched gives the same line records as
 * parsing the whole note with the same registry. Fixed cases first pin the helpers: which lines
 * two texts differ in, which lines count as plain or blank, and which notes may be re-parsed in
 * part. Table-driven cases then mark the records with a sentinel link, so that the window of
 * replaced lines is checked along with the result. A random test sends long runs of edits through
 * Editor, which carries text and records from one edit to the next and falls back to a whole parse
 * on refusal. Held supplies the texts as strings or ropes, because the two can count lines
 * differently.
 */
#include "wendle_core/markdown/partial.hpp"

#include "wendle_core/markdown/parse.hpp"

#include "rope/rope.hpp"
#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace partial_tests {

using namespace wendle_core::markdown;
using partial::EditedLines;
using partial::RopeText;
using partial::StringText;

// Partial and whole parses have to share one set of syntaxes, or their records could differ for
// reasons that have nothing to do with the edit. The instance is built on the first call and
// reused.
syntax::SyntaxRegistry const& registry()
{
    static syntax::SyntaxRegistry const instance = [] {
        syntax::SyntaxRegistry r;
        syntax::Look look;
        look.bold = true;
        // Gives text between double braces a bold look. One of the random test's notes has
        // {{plugin}} in it, so edits can also open and break a registered syntax.
        r.register_syntax(std::make_shared<syntax::Delimited>("p/curly", "{{", "}}", look));
        return r;
    }();
    return instance;
}

// Spells out line ends, tabs and quotes for failure messages. Without this, texts that differ in
// CR, LF or CRLF alone would look alike on a terminal.
std::string show(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Links, marks and math appear as counts only. Two records that differ inside one of those
// therefore print the same, and the cause has to be looked for there.
std::string show(LineInfo const& r)
{
    std::ostringstream out;
    out << "kind " << int(r.kind) << " level " << int(r.level) << " role " << int(r.role.tag) << "/"
        << int(r.role.payload) << " depth " << int(r.quote.depth) << " title " << r.quote.title << " align "
        << int(r.align) << " spans";
    for (Span const& s : r.spans)
        out << " [" << s.start << "," << s.end << ")=" << s.style.bits();
    out << " links " << r.links.size() << " marks " << r.marks.size() << " math " << r.math.size();
    return out.str();
}

// Decides what counts as equal throughout these tests. A field that is not named here is not
// compared, so a new field of the record has to be added by hand.
bool same_record(LineInfo const& a, LineInfo const& b)
{
    return a.spans == b.spans && a.links == b.links && a.marks == b.marks && a.math == b.math && a.kind == b.kind
        && a.level == b.level && a.role == b.role && a.quote == b.quote && a.align == b.align;
}

/// The first record where the lists differ, described; nothing when equal.
std::optional<std::string> difference(RecordsView got, RecordsView want)
{
    // The sizes come first because the loop below indexes both lists with one counter.
    if (got.size() != want.size())
        return "records " + std::to_string(got.size()) + ", want " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Stops at the first differing line, as one wrong line often brings on others below it.
        if (!same_record(got[i], want[i]))
            return "line " + std::to_string(i) + ":\n  got  " + show(got[i]) + "\n  want " + show(want[i]);
    }
    return std::nullopt;
}

/// How a text is handed to the functions: as a string, in a rope built from
/// it, or in a rope typed in pieces of odd sizes, whose leaves split the text
/// elsewhere than those of a rope built whole.
enum class Form { String, Rope, PiecedRope };

// Appends pieces of 1, 5, 37, 300 and 2 bytes in turn. Fifty bytes of ASCII go in as 0 to 1, 1 to
// 6, 6 to 43 and 43 to 50. An empty text never enters the loop and gives an empty rope.
std::unique_ptr<rope::Rope> rope_in_pieces(std::string const& text)
{
    auto built = std::make_unique<rope::Rope>();
    size_t const sizes[] = { 1, 5, 37, 300, 2 };
    size_t at = 0;
    for (size_t i = 0; at < text.size(); ++i) {
        size_t end = std::min(text.size(), at + sizes[i % std::size(sizes)]);
        // Moves the cut forward out of the middle of a character, so each piece is whole UTF-8.
        // Going forward also keeps every piece non-empty; going back could leave a one-byte piece
        // before "é" with nothing in it, and the loop would stand still.
        while (end < text.size() && !wendle_shared::utf8::is_char_boundary(text, end))
            ++end;
        // The rope takes its position in characters, while at and end count bytes. Appending
        // therefore asks the rope for its length; at would be too large after the first multi-byte
        // character.
        built->insert(built->len_chars(), std::string_view(text).substr(at, end - at));
        at = end;
    }
    return built;
}

/// Holds one text in the requested form for the duration of a call.
class Held {
public:
    // Takes the text by value, so the caller may change or move its own string while this object
    // is in use.
    Held(std::string text, Form form)
        : m_string(std::make_unique<std::string>(std::move(text)))
    {
        // In this form no rope is built and m_rope stays null.
        if (form == Form::String) {
            m_text = std::make_unique<StringText>(*m_string);
            return;
        }
        m_rope = form == Form::Rope ? std::make_unique<rope::Rope>(*m_string) : rope_in_pieces(*m_string);
        m_text = std::make_unique<RopeText>(*m_rope);
    }
    partial::Text const& operator*() const { return *m_text; }

private:
    // Members are destroyed in reverse order, so m_text goes before the rope and the string it was
    // built from. Keep it declared last. Holding them by pointer also keeps their addresses fixed.
    std::unique_ptr<std::string> m_string;
    std::unique_ptr<rope::Rope> m_rope;
    std::unique_ptr<partial::Text> m_text;
};

/// What the editor does after an edit: a partial re-parse when the last
/// whole parse allowed it, a whole parse otherwise.
struct Editor {
    // The text that lines belongs to. The two change together: an edit that went through in part
    // replaces both, and so does a whole parse.
    std::string text;
    LineRecords lines;
    // Set by a whole parse and left alone by a partial one. After a run of partial re-parses it
    // still speaks of an older text, so reparse itself has to refuse an edit that brings in
    // something far-reaching.
    bool in_part = false;
    // Counts true answers from reparse, so tests can tell that the partial path was really taken.
    size_t partial_hits = 0;

    void parse_whole(std::string next)
    {
        // Comes first because both the parse and the permission below read the member and not the
        // argument.
        text = std::move(next);
        lines = parse::parse_with(text, registry());
        in_part = partial::reparses_in_part(text);
    }

    /// Applies the edit; false (with a test failure) when the partial answer
    /// was wrong.
    bool edit(std::string next, Form form)
    {
        // Without this permission reparse must not be asked at all, and the edit goes straight to
        // the whole parse.
        if (in_part) {
            // A copy to hold against lines later: reparse works on the list in place, and a
            // refusal has to leave it as it was.
            LineRecords const before = lines;
            Held const old_text(text, form);
            Held const new_text(next, form);
            // On true, lines already holds the spliced result for the new text.
            if (partial::reparse(*old_text, lines, *new_text, registry())) {
                // The whole parse is the yardstick. It runs after every partial one, so a mistake
                // shows at the edit that made it and not many steps later.
                auto const wrong = difference(lines, parse::parse_with(next, registry()));
                EXPECT_FALSE(wrong.has_value()) << "partial re-parse differs from a whole parse\n  old " << show(text)
                                                << "\n  new " << show(next) << "\n  " << wrong.value_or("");
                ++partial_hits;
                // Only now may next be moved from, as the comparison and the failure message above
                // still read it.
                text = std::move(next);
                return !wrong;
            }
            // A refusal that left half a splice behind would go unnoticed otherwise, since the
            // whole parse below overwrites the list.
            auto const touched = difference(lines, before);
            EXPECT_FALSE(touched.has_value()) << "a false answer changed the list\n  old " << show(text) << "\n  new "
                                              << show(next) << "\n  " << touched.value_or("");
            if (touched)
                return false;
        }
        // Reached when the note does not allow a partial re-parse and when reparse refused. There
        // is nothing to compare here, because the result is itself a whole parse.
        parse_whole(std::move(next));
        return true;
    }
};

// --- Edited lines ---------------------------------------------------------------

TEST(Partial, FindsTheEditedLines)
{
    // The three numbers are the first changed line, the end of the change in the old text and its
    // end in the new one, counted from zero with the ends exclusive. Strings and ropes have
    // separate columns because a lone CR ends a line in a rope only.
    struct Case {
        char const* old_text;
        char const* new_text;
        std::optional<EditedLines> string_lines;
        std::optional<EditedLines> rope_lines;
    };
    Case const cases[] = {
        { "a\nb\nc", "a\nb\nc", std::nullopt, std::nullopt },
        { "", "", std::nullopt, std::nullopt },
        { "a\nb\nc", "a\nbx\nc", EditedLines { 1, 2, 2 }, EditedLines { 1, 2, 2 } },
        { "a\nb\nc", "a\nb\nnew\nc", EditedLines { 2, 3, 4 }, EditedLines { 2, 3, 4 } },
        { "a\nb\nc", "a\nc", EditedLines { 1, 3, 2 }, EditedLines { 1, 3, 2 } },
        { "a\nb", "", EditedLines { 0, 2, 1 }, EditedLines { 0, 2, 1 } },
        { "", "x", EditedLines { 0, 1, 1 }, EditedLines { 0, 1, 1 } },
        { "ab\n", "ab\n\n", EditedLines { 1, 2, 3 }, EditedLines { 1, 2, 3 } },
        // Where a lone CR ends a line, taking the LF out of a CRLF changes
        // the line before the common ending's first byte.
        { "a\r\nb", "a\rb", EditedLines { 0, 2, 1 }, EditedLines { 0, 2, 2 } },
        { "a\rb", "a\r\nb", EditedLines { 0, 1, 2 }, EditedLines { 0, 2, 2 } },
    };
    for (Case const& c : cases) {
        for (Form form : { Form::String, Form::Rope, Form::PiecedRope }) {
            Held const old_text(c.old_text, form);
            Held const new_text(c.new_text, form);
            // Both rope forms share one expected value: where the leaves are cut must not change
            // the answer.
            EXPECT_EQ(partial::edited_lines(*old_text, *new_text), form == Form::String ? c.string_lines : c.rope_lines)
                << show(c.old_text) << " -> " << show(c.new_text) << (form == Form::String ? " string" : " rope");
        }
    }
}

TEST(Partial, ComparesLongRopesAcrossTheirPieces)
{
    // Long enough for several comparison windows and many rope leaves.
    std::string text;
    // The two-byte é in each line keeps character and byte offsets apart, so mixing them up would
    // shift the result far from the edit.
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " with some text é\n";
    std::string edited = text;
    // The space after the number makes the match exact. The offset then points at the start of the
    // line, and five bytes further on lies the first digit, giving "line x1500".
    size_t const at = text.find("line 1500 ");
    edited.insert(at + 5, "x");
    rope::Rope const old_rope(text);
    rope::Rope const new_rope(edited);
    // Numbering starts at zero in the loop too, so the edited line's index equals the number in
    // its text. No line was added, which makes both ends 1501.
    EXPECT_EQ(partial::edited_lines(RopeText(old_rope), RopeText(new_rope)), (EditedLines { 1500, 1501, 1501 }));
    // Mixing a string with a rope works here because every line ends in a line feed, so both forms
    // number the lines alike.
    EXPECT_EQ(partial::edited_lines(RopeText(old_rope), StringText(edited)), (EditedLines { 1500, 1501, 1501 }));
    // Equal bytes must count as no edit even when they are held in different forms.
    EXPECT_EQ(partial::edited_lines(StringText(text), RopeText(old_rope)), std::nullopt);
    auto const pieced = rope_in_pieces(edited);
    EXPECT_EQ(partial::edited_lines(RopeText(old_rope), RopeText(*pieced)), (EditedLines { 1500, 1501, 1501 }));
    // The same text with its leaves cut elsewhere: a comparison by leaves instead of bytes would
    // report a change.
    EXPECT_EQ(partial::edited_lines(RopeText(*pieced), RopeText(new_rope)), std::nullopt);
    // A line is returned with its line feed.
    EXPECT_EQ(RopeText(new_rope).line(1500), "line x1500 with some text é\n");
}

// --- Line tests -----------------------------------------------------------------

TEST(Partial, TellsBlankAndPlainLines)
{
    // The flag is passed on as the second argument and says that text stands right above. It
    // matters for indentation: a small indent can then merely continue a paragraph, while after a
    // blank line it may belong to a list item.
    struct Case {
        char const* line;
        bool after_text;
        bool plain;
    };
    // Plain is wider than paragraph text: blank lines and "# heading" count too. A run of digits
    // is plain until a list delimiter follows, so "2024" passes and "1. item" does not. Four
    // spaces or a tab are refused even after text. The last case shows that a line may be refused
    // although it would read as ordinary text.
    Case const cases[] = {
        { "", false, true },
        { "  \t\r\n", false, true },
        { "word\n", false, true },
        { " word", false, false },
        { "   word", true, true },
        { "    word", true, false },
        { "\tword", true, false },
        { "# heading", false, true },
        { "\"quoted\"", false, true },
        { "'quoted'", false, true },
        { "(aside)", false, true },
        { "école", false, true },
        { "日本語", false, true },
        { "2024 was a year", false, true },
        { "2024", false, true },
        { "1. item", false, false },
        { "12) item", false, false },
        { "- item", false, false },
        { "* item", false, false },
        { "+ item", false, false },
        { "> quote", false, false },
        { "```", false, false },
        { "~~~", false, false },
        { "|a|", false, false },
        { "<div>", false, false },
        { "[x]: /y", false, false },
        { "![[embed]]", false, false },
        { "===", false, false },
        { "___", false, false },
        { "$$", false, false },
        { "::: center", false, false },
        { "%%comment%%", false, false },
        { "\u2014 dash", false, false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(partial::plain(c.line, c.after_text), c.plain) << show(c.line) << " after text " << c.after_text;

    EXPECT_TRUE(partial::blank(""));
    EXPECT_TRUE(partial::blank(" \t\r\n"));
    // Only spaces, tabs and line ends make a line blank for CommonMark. Treating a form feed or a
    // vertical tab as blank would end a paragraph where the parser does not.
    EXPECT_FALSE(partial::blank("\f"));
    EXPECT_FALSE(partial::blank("\v"));
    EXPECT_FALSE(partial::blank("  x\n"));
}

TEST(Partial, AllowsPartialReparseOnlyWithoutBlocksThatReachFar)
{
    // A link definition can change references anywhere in the note, and an HTML block can run on
    // over many lines, so a window around the edit would not be enough for either.
    struct Case {
        char const* text;
        bool allowed;
    };
    // What counts is how a line's content begins, after indentation and any quote or list markers:
    // "> - [^1]: note" is refused, while a bracket further along the line is fine. Task boxes are
    // let through. The test is coarse on purpose of speed or not, it simply refuses "[[link]] at
    // the start" as well, which costs a whole parse but no wrong record.
    Case const cases[] = {
        { "", true },
        { "Plain text\n\n# Heading\n", true },
        { "- [ ] task\n- [x] done\n", true },
        { "Text with [[a link]] and [b](c) inside\n", true },
        { "> quote with [[link]]\n", true },
        { "Text\n<div>\nblock\n</div>\n", false },
        { "  <span>x</span>\n", false },
        { "[label]: /x\n", false },
        { "[[link]] at the start\n", false },
        { "> [x]: y\n", false },
        { "1. [x]: y\n", false },
        { "> - [^1]: note\n", false },
        { "- <b>bold</b>\n", false },
        // A label that goes on to the next line.
        { "> [x\n> ]: /y\n", false },
        // A lone CR starts a line for the parser.
        { "text\r[x]: /y\n", false },
        { "text\r\n<div>\r\n", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(partial::reparses_in_part(c.text), c.allowed) << show(c.text);
}

// --- Re-parse cases -------------------------------------------------------------

/// A link that no parse produces, put on every record before a re-parse, so
/// that the records it replaced can be told from those it kept.
LinkSpan const SENTINEL { Target::url("\x01kept"), 0, 0 };

// The two results are separate because strings and ropes disagree on lone CRs. The replaced range
// counts lines of the new text and is read for a true answer only, so refused cases leave it out.
struct ReparseCase {
    char const* name;
    char const* old_text;
    char const* new_text;
    bool string_result;
    bool rope_result;
    /// The lines whose records a true answer replaced, [first, end).
    size_t replaced_first = 0;
    // Exclusive. In letter_in_a_paragraph the range 2 to 5 covers the two edited lines and the
    // blank one after them. An equal pair of texts has 0 and 0, as no record may be replaced.
    size_t replaced_end = 0;
};

// The parameter is one row of the table below, so each row runs and fails as a test of its own.
class Reparse : public ::testing::TestWithParam<ReparseCase> { };

TEST_P(Reparse, SplicesOnlyWhatIsSafe)
{
    ReparseCase const& c = GetParam();
    // The rope typed in pieces is left to the random test further down.
    for (Form form : { Form::String, Form::Rope }) {
        SCOPED_TRACE(form == Form::String ? "string" : "rope");
        std::vector<LineInfo> parsed = parse::parse_with(c.old_text, registry());
        // Goes to the back of the links, where the check below looks for it. It has to be added
        // before the list is built from these records.
        for (LineInfo& record : parsed)
            record.links.push_back(SENTINEL);
        LineRecords lines(parsed);
        LineRecords const before = lines;
        Held const old_text(c.old_text, form);
        Held const new_text(c.new_text, form);
        bool const result = partial::reparse(*old_text, lines, *new_text, registry());
        // Ends the test on a wrong answer, since the checks below depend on which answer was
        // given.
        ASSERT_EQ(result, form == Form::String ? c.string_result : c.rope_result);
        if (!result) {
            // The copy carries the sentinels too, so this also catches a record that was replaced
            // by an equal one from a fresh parse.
            EXPECT_EQ(difference(lines, before), std::nullopt);
            continue;
        }
        std::vector<LineInfo> want = parse::parse_with(c.new_text, registry());
        // Has to hold before the loop, whose line numbers are meant for the new text.
        ASSERT_EQ(lines.size(), want.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            // A record that still ends in the sentinel was kept, and one without it came from the
            // new parse.
            bool const kept = !lines[i].links.empty() && lines[i].links.back() == SENTINEL;
            bool const replaced = i >= c.replaced_first && i < c.replaced_end;
            // Checked both ways: a window that is too small leaves a stale record, and one that is
            // too large does needless work even though its records would be right.
            EXPECT_EQ(kept, !replaced) << "line " << i;
            // Taken off again so that the kept records can be compared with those of a whole
            // parse.
            if (kept)
                lines[i].links.pop_back();
        }
        EXPECT_EQ(difference(lines, want), std::nullopt);
    }
}

// Records are counted with the empty line after a final line feed, so header_edit, three table
// lines long, replaces 0 to 4. paste_of_paragraphs gives 2 to 6: "b x", a blank line, "y *z*" and
// another blank line. For lone_cr_in_the_note a rope sees five lines and a string four, and just
// the rope matches the five records. Names become test names, so they must be unique and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Partial, Reparse,
    ::testing::Values(ReparseCase { "equal_texts_change_nothing", "a\n\nb\n", "a\n\nb\n", true, true, 0, 0 },
        // A window runs from a line of text after a blank one to the next
        // such line, taking the blank lines before that in.
        ReparseCase { "letter_in_a_paragraph", "Intro\n\nfirst *line\nsecond* line\n\nOutro\n",
            "Intro\n\nfirst *line\nsecxond* line\n\nOutro\n", true, true, 2, 5 },
        ReparseCase { "first_paragraph_starts_the_window_at_the_top", "top line\nnext\n\nafter\n",
            "top line\nnext one\n\nafter\n", true, true, 0, 3 },
        ReparseCase { "last_paragraph_runs_to_the_end", "a\n\nlast", "a\n\nlast word", true, true, 2, 3 },
        ReparseCase { "heading", "# Title\n\ntext\n", "# Title **x**\n\ntext\n", true, true, 0, 2 },
        ReparseCase { "paste_of_paragraphs", "a\n\nb\n\nc\n", "a\n\nb x\n\ny *z*\n\nc\n", true, true, 2, 6 },
        ReparseCase {
            "three_space_continuation", "a\n\nfirst\nsecond\n\nb\n", "a\n\nfirst\n   second\n\nb\n", true, true, 2, 5 },
        ReparseCase {
            "four_space_continuation", "a\n\nfirst\nsecond\n\nb\n", "a\n\nfirst\n    second\n\nb\n", true, true, 2, 5 },
        ReparseCase { "heading_list_and_quote_in_one_run", "# H\n- a\n> q\n1. b\n\nnext\n",
            "# Hx\n- a\n> q\n1. b\n\nnext\n", true, true, 0, 5 },
        ReparseCase { "letter_in_a_quote", "a\n\n> q\n> r\n\nb\n", "a\n\n> q\n> rs\n\nb\n", true, true, 2, 5 },
        ReparseCase { "becomes_a_quote", "a\n\nword\n\nb\n", "a\n\n> quote\n\nb\n", true, true, 2, 4 },
        ReparseCase { "becomes_a_table_line", "a\n\nword\n\nb\n", "a\n\n|a|\n\nb\n", true, true, 2, 4 },
        ReparseCase { "item_at_the_top", "- item\n  more\n\nb\n", "- item\n  mores\n\nb\n", true, true, 0, 3 },
        ReparseCase { "item_below_a_heading", "# H\n\nword\n", "# H\n\n- word\n", true, true, 2, 4 },
        ReparseCase { "item_below_a_quote", "> q\n\nword\n", "> q\n\n1. word\n", true, true, 2, 4 },
        // An item after a blank line may join the list above and make it
        // loose; a paragraph line above may be a lazy line of an item.
        ReparseCase { "becomes_a_list_item", "a\n\nword\n\nb\n", "a\n\n- item\n\nb\n", false, false },
        ReparseCase { "becomes_an_ordered_item", "a\n\nword\n\nb\n", "a\n\n1. item\n\nb\n", false, false },
        ReparseCase { "item_below_an_item", "- a\n\nword\n", "- a\n\n- word\n", false, false },
        ReparseCase { "item_below_a_lazy_line", "- a\nlazy\n\nword\n", "- a\nlazy\n\n- word\n", false, false },
        ReparseCase { "item_above_an_item", "- a\n\n- b\n", "- ab\n\n- b\n", false, false },
        // A paragraph at the margin ends every list, so what follows it
        // after a blank line reads the same whatever is typed into it.
        ReparseCase {
            "paragraph_above_a_list", "a\n\nword\n\n- one\n- two\n", "a\n\nwords\n\n- one\n- two\n", true, true, 2, 4 },
        ReparseCase { "paragraph_above_an_ordered_list", "- x\n\nword\nmore\n\n1. one\n",
            "- x\n\nword\nmore *x*\n\n1. one\n", true, true, 2, 5 },
        ReparseCase {
            "paragraph_above_indented_code", "a\n\nword\n\n    code\n", "a\n\nwordy\n\n    code\n", true, true, 2, 4 },
        ReparseCase { "heading_above_a_list", "# H\n\n- one\n", "# Hi\n\n- one\n", true, true, 0, 2 },
        ReparseCase { "paragraph_above_a_quote", "a\n\nword\n\n> q\n", "a\n\nwords\n\n> q\n", true, true, 2, 4 },
        ReparseCase { "paragraph_above_a_table", "a\n\nword\n\n| a |\n|---|\n", "a\n\nwords\n\n| a |\n|---|\n", true,
            true, 2, 4 },
        // The window's own list, or a line that may be a lazy line of one,
        // may be joined by the list below.
        ReparseCase { "lazy_line_above_a_list", "- a\nlazy\n\n- b\n", "- a\nlazier\n\n- b\n", false, false },
        ReparseCase { "typed_into_an_item_above_a_list", "x\n\n- a\n\n- b\n", "x\n\n- ab\n\n- b\n", false, false },
        ReparseCase { "becomes_an_item_above_a_list", "x\n\nword\n\n- b\n", "x\n\n- word\n\n- b\n", false, false },
        // Indented lines may continue an item above or below.
        ReparseCase { "becomes_indented_code", "a\n\nword\n\nb\n", "a\n\n    word\n\nb\n", false, false },
        ReparseCase { "indented_below_an_item", "- a\n\nmore\n", "- a\n\n  more\n", false, false },
        ReparseCase { "above_an_indented_line", "- a\n\n  more\n", "- ab\n\n  more\n", false, false },
        // Blocks that run on past blank lines.
        ReparseCase { "becomes_a_fence", "a\n\nword\n\nb\n", "a\n\n```\n\nb\n", false, false },
        ReparseCase { "fence_in_an_item", "- a\n\nb\n", "- ```\n\nb\n", false, false },
        ReparseCase { "becomes_a_display_formula", "a\n\nword\n\nb\n", "a\n\n> $$\n\nb\n", false, false },
        ReparseCase { "below_an_open_fence", "```\n\ncode\n", "```\n\ncodes\n", false, false },
        // Inside a listing at the margin the listing alone is the window,
        // as long as no typed line closes it early.
        ReparseCase { "letter_in_a_listing", "a\n\n```rust\nlet x = 1;\nlet y = 2;\n```\nb\n",
            "a\n\n```rust\nlet xz = 1;\nlet y = 2;\n```\nb\n", true, true, 2, 6 },
        ReparseCase {
            "line_broken_in_a_listing", "a\n```\nlet x = 1;\n```\n", "a\n```\nlet x\n = 1;\n```\n", true, true, 1, 5 },
        ReparseCase { "lines_deleted_from_a_listing", "```\none\ntwo\n\nthree\n```\n\nb\n",
            "```\none\nthree\n```\n\nb\n", true, true, 0, 4 },
        ReparseCase {
            "line_typed_after_a_listing_s_last_line", "```\nx\n```\n\nb\n", "```\nx\ny\n```\n\nb\n", true, true, 0, 4 },
        ReparseCase {
            "line_typed_right_after_the_opening_fence", "```\nx\n```\n", "```\nw\nx\n```\n", true, true, 0, 4 },
        ReparseCase { "shorter_fence_typed_in_a_listing", "````\nx\n````\n", "````\n```\n````\n", true, true, 0, 3 },
        ReparseCase { "backticks_typed_in_a_tilde_listing", "~~~\nx\n~~~\n", "~~~\n```\n~~~\n", true, true, 0, 3 },
        ReparseCase {
            "typed_line_closes_the_listing", "```\nx\ny\n```\n\nb\n", "```\nx\n```\ny\n```\n\nb\n", false, false },
        ReparseCase { "listing_in_an_item", "- a\n\n  ```\n  x\n  ```\n", "- a\n\n  ```\n  xy\n  ```\n", false, false },
        ReparseCase { "listing_in_a_quote", "> ```\n> x\n> ```\n", "> ```\n> xy\n> ```\n", false, false },
        ReparseCase { "listing_in_an_alignment_block", "::: center\n```\nx\n```\n:::\n",
            "::: center\n```\nxy\n```\n:::\n", false, false },
        ReparseCase { "closes_open_front_matter", "---\na: 1\n\ntext\n", "---\na: 1\n\n---\n", false, false },
        // A fence line of a front matter typed into a listing closes a
        // front matter left open at the top, far above the listing.
        ReparseCase { "listing_line_closes_open_front_matter", "---\na\n```\nx\n```\n",
            "---\na\n```\n---\ntitle: x\n---\n```\n", false, false },
        ReparseCase {
            "listing_dots_close_open_front_matter", "---\na\n```\nx\n```\n", "---\na\n```\n...\n```\n", false, false },
        ReparseCase {
            "listing_below_open_front_matter", "---\na\n```\nx\n```\n", "---\na\n```\nxy\n```\n", true, true, 2, 5 },
        // Between the fences of a front matter the block alone is the
        // window: the body below reads the same whatever it says.
        ReparseCase { "letter_in_a_property", "---\ntitle: a\nupdated: 1\n---\n# H\n\ntext\n",
            "---\ntitle: ab\nupdated: 1\n---\n# H\n\ntext\n", true, true, 0, 4 },
        ReparseCase { "property_put_in_above_the_closing_fence", "---\ntitle: a\n---\nbody\n",
            "---\ntitle: a\nupdated: 2027-01-01\n---\nbody\n", true, true, 0, 4 },
        ReparseCase { "tag_put_in_a_tags_list", "---\ntags:\n- a\n---\n#b\n", "---\ntags:\n- a\n- c\n---\n#b\n", true,
            true, 0, 5 },
        ReparseCase {
            "property_taken_out", "---\na: 1\nb: 2\n...\n\ntext\n", "---\na: 1\n...\n\ntext\n", true, true, 0, 3 },
        ReparseCase { "front_matter_ending_the_note", "---\na: 1\n---", "---\na: 12\n---", true, true, 0, 3 },
        ReparseCase { "typed_line_closes_the_front_matter_early", "---\na: 1\nb: 2\n---\ntext\n",
            "---\na: 1\n---\nb: 2\n---\ntext\n", false, false },
        ReparseCase { "dots_typed_close_the_front_matter_early", "---\na: 1\nb: 2\n---\ntext\n",
            "---\na: 1\n...\n---\ntext\n", false, false },
        ReparseCase { "closing_fence_edited", "---\na: 1\n---\ntext\n", "---\na: 1\n----\ntext\n", false, false },
        ReparseCase { "opening_fence_edited", "---\na: 1\n---\ntext\n", "--\na: 1\n---\ntext\n", false, false },
        ReparseCase { "deleting_the_only_blank_line_joins_the_paragraphs", "p1a\np1b\n\np2a\np2b\n\nend\n",
            "p1a\np1b\np2a\np2b\n\nend\n", true, true, 0, 5 },
        ReparseCase { "window_of_only_blank_lines", "a\n\nxyz\nuvw\n\nb\n", "a\n\n\n\n\nb\n", true, true, 0, 5 },
        ReparseCase { "body_row_takes_the_table_path", "| a | b |\n| :-- | --: |\n| 1 | 2 |\n| 3 | 4 |\n\nText\n",
            "| a | b |\n| :-- | --: |\n| 1 | 2 |\n| 3 | **45** |\n\nText\n", true, true, 3, 4 },
        ReparseCase { "body_row_keeps_the_block_alignment",
            "::: center\n| a | b |\n| :-- | --: |\n| 1 | 2 |\n| 3 | 4 |\n:::\n\nText\n",
            "::: center\n| a | b |\n| :-- | --: |\n| 1 | [[x]] |\n| 3 | 4 |\n:::\n\nText\n", true, true, 3, 4 },
        ReparseCase { "last_row_of_the_text", "| a |\n|---|\n| 1 |", "| a |\n|---|\n| 12 |", true, true, 2, 3 },
        // Where the one-row path refuses, the whole table is the window.
        ReparseCase { "header_edit", "| a | b |\n|---|---|\n| 1 | 2 |\n", "| ax | b |\n|---|---|\n| 1 | 2 |\n", true,
            true, 0, 4 },
        ReparseCase { "separator_edit", "| a | b |\n|---|---|\n| 1 | 2 |\n", "| a | b |\n|---|:--|\n| 1 | 2 |\n", true,
            true, 0, 4 },
        ReparseCase { "table_without_leading_bars", "a | b\n--|--\n1 | 2\n3 | 4\n", "a | b\n--|--\n1 | 2\n3 | 45\n",
            true, true, 0, 5 },
        // A lone CR: the rope ends a line there as the parser does; split at
        // line feeds only, the note has fewer lines than records.
        ReparseCase { "lone_cr_in_the_note", "a\rb\n\nc d\n", "a\rb\n\nc dx\n", false, true, 3, 5 },
        ReparseCase { "lone_cr_typed_into_a_paragraph", "a\n\nc d\n", "a\n\nc\rd\n", false, true, 2, 5 },
        ReparseCase { "crlf_note", "a\r\n\r\nc d\r\n", "a\r\n\r\nc dx\r\n", true, true, 2, 4 },
        // Regressions found by the differential test below.
        ReparseCase { "lone_cr_ending_the_last_table_row", "| x | y |\n|---|---|\n| 1 | 2 |",
            "| x | y |\n|---|---|\n| 1 | 2 |\r", false, true, 0, 4 },
        ReparseCase { "text_typed_among_the_blank_lines_of_a_list_item", "- item\n\n\n\n\tcode $x$\n",
            "- item\n\nX\n\n\tcode $x$\n", false, false },
        ReparseCase { "separator_of_a_stacked_table", "| a |\n|---|\n| 1 |\nnt\n|\n|---|\n",
            "| a |\n|---|\n| 1 |\nnt\n|\n|--\"|\n", true, true, 0, 7 },
        ReparseCase { "header_of_a_stacked_table", "| a |\n|---|\n| 1 |\nnt\n|\n|---|\n",
            "| a |\n|---|\n| 1 |\nnt\n| x\n|---|\n", true, true, 0, 7 },
        // A style tag left open in a cell runs on over the table's later
        // rows: the one-row path must not take a row that opens or closes
        // one, or that lies below one.
        ReparseCase { "style_tag_typed_into_a_row", "| a |\n|---|\n| 1 |\n| y |\n", "| a |\n|---|\n| 1 <b> |\n| y |\n",
            true, true, 0, 5 },
        ReparseCase { "mark_tag_typed_into_a_row", "| a |\n|---|\n| 1 |\n| y |\n",
            "| a |\n|---|\n| 1 <mark> |\n| y |\n", true, true, 0, 5 },
        ReparseCase { "style_tag_taken_out_of_a_row", "|\n|-\n|<b>\n\x08", "|\n|-\n|<>\n\x08", true, true, 0, 4 },
        ReparseCase { "row_below_an_open_style_tag", "| a |\n|---|\n| <b>1 |\n| y |\n",
            "| a |\n|---|\n| <b>1 |\n| yz |\n", true, true, 0, 5 },
        ReparseCase { "row_below_a_style_tag_in_the_header", "| <i>a |\n|---|\n| 1 |\n", "| <i>a |\n|---|\n| 12 |\n",
            true, true, 0, 4 },
        // A row without a pipe ends its table: giving it one makes the
        // next line a row.
        ReparseCase {
            "row_without_a_pipe_gets_one", "| a |\n|---|\n$\nb\n", "| a |\n|---|\n|$\nb\n", true, true, 0, 5 },
        ReparseCase { "row_with_a_line_break_tag_keeps_the_fast_path", "| a |\n|---|\n| 1<br>2 |\n| y |\n",
            "| a |\n|---|\n| 1<br>2 |\n| yz |\n", true, true, 3, 4 }),
    [](::testing::TestParamInfo<ReparseCase> const& info) { return info.param.name; });

// The old text has four lines, the last one empty, and the list is cut to three records. Splicing
// by line number into such a list would put records on the wrong lines, so reparse has to notice
// the mismatch and refuse.
TEST(Partial, AListOfTheWrongLengthIsLeftAlone)
{
    std::string const old_text = "a\n\nb\n";
    std::vector<LineInfo> parsed = parse::parse_with(old_text, registry());
    parsed.pop_back();
    LineRecords lines(std::move(parsed));
    EXPECT_FALSE(partial::reparse(StringText(old_text), lines, StringText("a\n\nbc\n"), registry()));
    EXPECT_EQ(lines.size(), 3u);
}

TEST(Partial, KeysInALongParagraphAndThenAShortLineReadLikeAWholeParse)
{
    // A paragraph past the length after which the re-parse lets its scratch
    // go: the window is read before that, and the short line's re-parse
    // after it starts from fresh scratch.
    std::string paragraph = "**b** ";
    // The marks at the two ends of the paragraph, bold in front and highlight at the back, show
    // whether the whole window was read and not just the part near the key.
    while (paragraph.size() < 6000)
        paragraph += "typing ";
    paragraph += "==c==";
    std::string text = "# A heading\n\n" + paragraph + "\n\n## Below *it*\n";
    Editor editor;
    editor.parse_whole(text);
    // Without the permission each edit would be a whole parse, and the test would pass without
    // trying anything.
    ASSERT_TRUE(editor.in_part);
    // The search starts halfway through the text, which lies well inside the long paragraph.
    size_t const middle = text.find("typing", text.size() / 2);
    size_t const below = text.find("Below");
    // Each entry repeats the edits before it, so consecutive texts differ by one insertion. The x
    // typed at middle pushes "Below" on by one byte, which is why the y goes in at below + 1 and
    // lands right before the B.
    std::string const edits[] = {
        std::string(text).insert(middle, "x"),
        std::string(text).insert(middle, "x").insert(below + 1, "y"),
        std::string(text).insert(middle, "x").insert(below + 1, "y").insert(middle, "*z*"),
    };
    for (std::string const& next : edits)
        ASSERT_TRUE(editor.edit(next, Form::Rope));
    // All three edits have to take the partial path, the short heading after the long paragraph
    // included.
    EXPECT_EQ(editor.partial_hits, std::size(edits));
}

// --- The differential test ---------------------------------------------------

std::array<char const*, 21> const NOTES = {
    "# Title\n\nFirst paragraph with *emphasis\nspanning* two lines and a #tag.\n\nSecond paragraph, "
    "[[Wiki link|alias]] and ==highlight==.\nIt goes on with `code` and $x^2$.\n\n## Part two\n\nLast words.",
    "A paragraph at the top\nwith two lines\n\n   Indented by three\n    and four after text\n\nEnd\n",
    "Text before\n\n- item one\n- item two\n\n  continued item\n\nAfter the list\n\n> quote\n> more\n\nLast\n",
    "| a | b |\n|---|:-:|\n| 1 | 2 |\n| **3** | 4 |\n\nText after the table\n",
    "Intro\n\n| Name | Count |\n| :--- | ----: |\n| one | 1 |\n| two | 2 |\n| three | [[x]] |\n\nOutro\nmore\n",
    "Para\n\n```\ncode block\n\nstill code\n```\n\nAfter code\n\n    indented code\n\nTail",
    "---\ntitle: Note\ntags: [a, b]\n---\n\nBody text\nmore body\n\nAnother paragraph\n",
    "Para one\r\nline two\r\n\r\nPara two\r\nend\r\n",
    "Start\n\n> [!note] Title\n> callout body\n\nMiddle text %%comment%% here\n\n1. first\n2. second\n\nEnd",
    "Math\n\n$$\na + b\n$$\n\nText with $inline$ and {{plugin}} marks\n\n***\n\nHeading\n===\n\nTail text",
    "::: columns\n::: column\nLeft text\n:::\n::: column\nRight text\n:::\n:::\n\nBelow columns\n\n::: "
    "center\nCentred\n:::\n",
    "Refs use [label] here\n\n[label]: /x\n\nMore text\n",
    "Some <b>bold\ntext</b> inline\n\nAnd a <span style=\"color:red\">red</span> word\n\n<div>\nblock\n</div>\n",
    "| Name | Qty | Note |\n| :-- | --: | :-: |\n| apples | 3 | fresh |\n| pears | 10 | `x|y` |\n| plums | 2,5 | "
    "==ripe== |\n| figs | 7 | #tag |\n\n| k | v |\n|---|---|\n| a | b |\nlazy row\n| c | d |\n",
    "日本語の段落\nÉcole et café\n\n# Überschrift\n\n(parenthesis) and 'quote' and \"double\"\n\n2024 was a year\n",
    // Mixed runs of lines between blank ones: headings, lists, quotes.
    "## Section 1\nPlain text\n- [ ] task with [[link]]\n- bullet\n> quoted #tag\n1. ordered\n\n## Section 2\nMore "
    "text\n- [x] done <b>bold\n  on</b> and *em*\n> [!note]- Callout\n> body\n\n## Section 3\n",
    "- a\n\n- b\n\n  para in b\n\n# H\n\n1. one\n\n2. two\n3) three\n\n* star\n+ plus\n\nText\n\n> q\n\n- after "
    "quote\n",
    "> quote\n> - item\n>   more\n> > nested\nlazy\n\n- item\n  > quote in item\n  - sub\n    - subsub\n\n## H\n\n"
    "Tail\n\n# A\n- x\n\n# B\n- y\n",
    "Heading\n===\n- item\n| a | b |\n|---|---|\n| 1 | 2 |\n\nPara\n---\n\n> | t |\n> |---|\n> | r |\n\n"
    "- [x] done `code` *em*\n  ```\n  fenced in item\n  ```\n- [ ] open\n\nText\n",
    "---\ntitle: x\n---\n# Heading\n- item\n\n> quote\n\n- list after a quote\n  more\n\n# H2\n- a\n\n> [!tip] T\n> "
    "b\n\n1. x\n",
    // Listings of every fence, one right below a paragraph.
    "Text\n```rust\nfn main() {\n    let x = 1;\n}\n```\n\n~~~\ntilde `code`\n\n~~~\n\n````md\n```\ninner\n```\n````\n"
    "after\n",
};

// Pieces that open, close or join blocks wherever they land. Those without a line feed run into
// the text that follows, so "> " can turn the rest of a line into a quote. Keep the declared size
// equal to the number of entries: a larger one would leave null pointers for random_edit to
// insert.
std::array<char const*, 25> const PASTES = {
    "\n",
    "\n\n",
    "word ",
    "- item\n",
    "> quote\n",
    "1. item\n",
    "```\n",
    "|a|\n",
    "    code\n",
    "   three\n",
    "# Heading\n",
    "Some *emph* text\nnext line\n",
    "| x | y |\n|---|---|\n| 1 | 2 |\n",
    "[[link]]",
    "===\n",
    "\r",
    "\r\n",
    "<div>",
    "[x]: /y\n",
    "$$\n",
    "> ",
    "- [x] ",
    "2. ",
    "## ",
    "  - nested\n",
};

// Mostly characters that mean something in Markdown. The line feed is repeated to make it more
// likely, since line breaks move the most structure. All are single bytes, so any index picks a
// whole character.
constexpr std::string_view KEYS = "abcXYZ 019.)#-*+>|`~=_$:[]!<%\"'(\n\n\n\t\\";

// Steps back to the start of a character: offset 1 inside "é" becomes 0. Cutting or inserting at
// the result keeps the text valid UTF-8. The result is never larger than the argument.
size_t boundary_at_or_before(std::string const& text, size_t at)
{
    while (at > 0 && !wendle_shared::utf8::is_char_boundary(text, at))
        --at;
    return at;
}

std::string random_edit(std::string const& text, std::mt19937& random)
{
    // Both bounds are inclusive. pick(text.size()) may therefore give the very end, where text can
    // be appended, and an index into a list needs its size less one.
    auto pick = [&](size_t bound) { return std::uniform_int_distribution<size_t>(0, bound)(random); };
    size_t const at = boundary_at_or_before(text, pick(text.size()));
    std::string next = text;
    // Ten equally likely values: four for a keystroke, one for each kind of paste, two for a short
    // deletion and two, taken by default, for a longer one.
    switch (pick(9)) {
    case 0:
    case 1:
    case 2:
    case 3: // a keystroke
        // One keystroke in ten is a two-byte character, so later edits meet positions that are not
        // character boundaries.
        if (pick(9) == 0)
            next.insert(at, "é");
        else
            next.insert(at, 1, KEYS[pick(KEYS.size() - 1)]);
        break;
    case 4: // a paste
        next.insert(at, PASTES[pick(PASTES.size() - 1)]);
        break;
    case 5: { // a paste of a piece of the text itself
        size_t const from = boundary_at_or_before(text, pick(text.size()));
        // Up to 40 bytes long. As from is a boundary already, rounding down cannot go below it.
        // The piece may be empty, which gives an edit that changes nothing.
        size_t const to = boundary_at_or_before(text, std::min(text.size(), from + pick(40)));
        next.insert(at, text.substr(from, to - from));
        break;
    }
    case 6:
    case 7: { // backspace or delete
        // The range starts at the character before at, or at 0 when there is none.
        size_t const from = boundary_at_or_before(text, at > 0 ? at - 1 : 0);
        // Takes in the following character when it is one byte long: in "abc" with at 1, bytes 0
        // to 2 go and "c" is left. Before a longer character at + 1 rounds back to at, so that one
        // stays. An empty text gives an empty range.
        size_t const to = at < text.size() ? boundary_at_or_before(text, std::min(text.size(), at + 1)) : at;
        next.erase(from, std::max(at, to) - from);
        break;
    }
    default: { // a selection deleted, possibly over lines
        // Removes up to 30 bytes, enough to swallow whole short lines and the blank lines between
        // blocks.
        size_t const to = boundary_at_or_before(text, std::min(text.size(), at + pick(30)));
        next.erase(at, to - at);
        break;
    }
    }
    return next;
}

class Differential : public ::testing::TestWithParam<Form> { };

TEST_P(Differential, PartialReparseAgreesWithAWholeParse)
{
    // A fixed seed makes a failure come back on the next run. The standard leaves the mapping of
    // uniform_int_distribution open, so another standard library may produce other edits.
    std::mt19937 random(20261217);
    size_t hits = 0;
    size_t edits = 0;
    for (char const* note : NOTES) {
        // Starting over from the note keeps its structure in play, which a single long run of
        // random edits would wear away. With 21 notes and 60 steps this makes 5040 edits for each
        // form.
        for (int round = 0; round < 4; ++round) {
            Editor editor;
            editor.parse_whole(note);
            for (int step = 0; step < 60; ++step) {
                ++edits;
                // Each edit builds on the text and records the last one left, so partial results
                // are fed into further partial re-parses. After a wrong answer the records can no
                // longer be relied on, and going on would only repeat the failure.
                if (!editor.edit(random_edit(editor.text, random), GetParam()))
                    return;
            }
            hits += editor.partial_hits;
        }
    }
    // The test proves nothing if the partial path is hardly ever taken.
    EXPECT_GT(hits, edits / 8) << hits << " partial re-parses in " << edits << " edits";
}

// The edits depend on the seed and the text alone, not on the form. All three runs therefore see
// the same edits as long as they pass, and a failure in just one points at how that form is read.
INSTANTIATE_TEST_SUITE_P(Partial, Differential, ::testing::Values(Form::String, Form::Rope, Form::PiecedRope),
    [](::testing::TestParamInfo<Form> const& info) {
        return info.param == Form::String ? "string" : info.param == Form::Rope ? "rope" : "pieced_rope";
    });

} // namespace partial_tests
