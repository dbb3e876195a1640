/*
 * Exports a note as one HTML page that carries its own style sheet. The note is first rewritten
 * line by line, so that column and alignment markers become div tags and front matter becomes
 * blank lines. That text is parsed as CommonMark, its events pass through shown together with the
 * caller's parts, and the result is rendered into the body. The page is then put together around
 * the body, with a content policy in its head and, on request, a script that opens the print
 * dialog.
 */
#include "wendle_core/export/html.hpp"

#include "wendle_core/export/shown.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_shared/escape.hpp"

#include "commonmark/parser.hpp"

namespace wendle_core::export_ {

namespace md = wendle_core::markdown;

// The classes "columns" and "column" are written by rebuilt_source, so a rename has to be made in
// both places. Callouts take their colour from --kind, which the data-kind rules set; a kind
// without a rule falls back to the blue given in each var().
std::string_view const STYLE_SHEET = R"css(
:root { color-scheme: light; --text: #1f2328; --muted: #59636e; --line: #d1d9e0; --soft: #f6f8fa; --accent: #7c5cff; }
* { box-sizing: border-box; }
body { margin: 0; background: #fff; color: var(--text); font: 16px/1.6 -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", Helvetica, Arial, sans-serif; }
main { max-width: 46rem; margin: 0 auto; padding: 3rem 1.5rem; }
h1, h2, h3, h4, h5, h6 { line-height: 1.25; margin: 1.6em 0 0.6em; }
h1 { font-size: 2em; } h2 { font-size: 1.5em; } h3 { font-size: 1.25em; }
p, ul, ol, table, pre, blockquote, .callout, figure { margin: 0 0 1em; }
a { color: var(--accent); }
code, pre { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; font-size: 0.9em; }
code { background: var(--soft); padding: 0.1em 0.35em; border-radius: 4px; }
pre { background: var(--soft); padding: 0.9em 1em; border-radius: 6px; overflow-x: auto; }
pre code { background: none; padding: 0; font-size: inherit; }
blockquote { border-left: 3px solid var(--line); padding: 0 1em; color: var(--muted); }
table { border-collapse: collapse; }
th, td { border: 1px solid var(--line); padding: 0.35em 0.7em; }
th { background: var(--soft); }
img, svg, video { max-width: 100%; height: auto; }
audio { width: 100%; max-width: 32rem; }
figure.picture { text-align: center; }
hr { border: 0; border-top: 1px solid var(--line); margin: 2em 0; }
mark { background: #fff3a3; padding: 0 0.1em; }
.tag { color: var(--accent); background: #efeaff; border-radius: 999px; padding: 0.05em 0.5em; font-size: 0.9em; }
.wikilink { color: var(--accent); }
.embed { color: var(--muted); font-style: italic; }
.math { display: inline-block; vertical-align: middle; }
.math.display { display: block; text-align: center; margin: 1em 0; }
li:has(> input[type="checkbox"]) { list-style: none; }
li > input[type="checkbox"] { margin: 0 0.5em 0 -1.4em; vertical-align: middle; }
.columns { display: flex; gap: 1.5rem; }
.column { flex: 1 1 0; min-width: 0; }
.callout { border-left: 4px solid var(--kind, #4f7cff); background: color-mix(in srgb, var(--kind, #4f7cff) 8%, #fff); border-radius: 4px; padding: 0.6em 1em; }
.callout > :last-child { margin-bottom: 0; }
.callout-title { font-weight: 600; color: var(--kind, #4f7cff); margin-bottom: 0.3em; }
.callout[data-kind="tip"], .callout[data-kind="success"], .callout[data-kind="check"], .callout[data-kind="done"] { --kind: #1a7f37; }
.callout[data-kind="warning"], .callout[data-kind="caution"], .callout[data-kind="attention"] { --kind: #bf5700; }
.callout[data-kind="danger"], .callout[data-kind="error"], .callout[data-kind="bug"], .callout[data-kind="failure"] { --kind: #cf222e; }
.callout[data-kind="question"], .callout[data-kind="help"], .callout[data-kind="faq"] { --kind: #9a6700; }
.callout[data-kind="example"] { --kind: #8250df; }
.callout[data-kind="quote"], .callout[data-kind="cite"] { --kind: #59636e; }
@media print {
  main { max-width: none; padding: 0; }
  pre, figure, table, .callout, img, svg { break-inside: avoid; }
  h1, h2, h3, h4 { break-after: avoid; }
  a { color: inherit; }
}
)css";

// The policy's hash covers the exact characters between the script tags, so even an added space
// there makes browsers refuse to run it. The newline before the opening tag is outside the hash.
std::string_view const PRINT_SCRIPT = "\n<script>addEventListener(\"load\", () => print());</script>";

// The hash is the SHA-256 of the print script's body; a test recomputes it.
std::string_view const SECURITY_POLICY
    = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src data: http: https:; media-src data: http: https:; style-src 'unsafe-inline'; "
      "script-src 'sha256-WS1i+QpGr+I/HNtS6OfM25xfHoQbJ35KNKzGT+wBvbc='; base-uri 'none'; form-action 'none'\">";

namespace {

    std::string_view align_word(uint8_t payload)
    {
        // The line role carries the alignment as a bare byte; any value but Center and Right reads
        // as left.
        switch (static_cast<md::TextAlign>(payload)) {
        case md::TextAlign::Center:
            return "center";
        case md::TextAlign::Right:
            return "right";
        default:
            return "left";
        }
    }

} // namespace

std::string rebuilt_source(std::string_view note)
{
    // The roles come from the app's own Markdown parser, which knows the column and alignment
    // markers; the CommonMark parser used later sees only the div tags put in their place.
    md::syntax::SyntaxRegistry registry;
    std::vector<md::LineInfo> records = md::parse::parse_with(note, registry);
    // Records follow the parser's lines, which a lone CR ends too; pair them
    // through the same ranges so a rewrite never lands on the wrong line.
    std::vector<md::ByteRange> lines = md::parse::line_ranges(note);

    std::string out;
    out.reserve(note.size() + 64);
    // The shorter of the two lists sets the limit, so neither is indexed past its end.
    size_t const count = std::min(lines.size(), records.size());
    for (size_t i = 0; i < count; ++i) {
        md::LineRole const role = records[i].role;
        switch (role.tag) {
        // Nothing is copied, but the newline after the switch is still added, so each such line
        // leaves an empty one.
        case md::RoleTag::FrontMatter:
        case md::RoleTag::FrontMatterItem:
            break;
        // This newline and the one after the switch make a blank line. CommonMark ends the HTML
        // block of a div there, so what follows is parsed as Markdown again and not passed through
        // as raw HTML.
        case md::RoleTag::ColumnsOpen:
            out.append("<div class=\"columns\">\n");
            break;
        case md::RoleTag::ColumnAuto:
            out.append("<div class=\"column\">\n");
            break;
        // The payload becomes the flex-grow factor on a zero basis, so columns share the row in
        // proportion: 30 and 60 give the second twice the width of the first, the gap aside.
        case md::RoleTag::ColumnWidth:
            out.append("<div class=\"column\" style=\"flex: ");
            out.append(std::to_string(role.payload));
            out.append(" 1 0\">\n");
            break;
        // All three markers close exactly one div, whichever kind was opened. The leading newline
        // puts a blank line before the tag, which ends a paragraph still open above it.
        case md::RoleTag::ColumnClose:
        case md::RoleTag::ColumnsClose:
        case md::RoleTag::AlignClose:
            out.append("\n</div>\n");
            break;
        case md::RoleTag::AlignOpen:
            out.append("<div style=\"text-align: ");
            out.append(align_word(role.payload));
            out.append("\">\n");
            break;
        default: {
            // The line as written, its own ending kept (CRLF or a lone CR).
            size_t end = i + 1 < lines.size() ? lines[i + 1].start : note.size();
            // Reaching to the start of the next line takes the ending along; the last line reaches
            // to the end of the note.
            out.append(note.substr(lines[i].start, end - lines[i].start));
            // An ending was copied, so the newline after the switch is skipped, as it would double
            // the line break. Only a line without an ending, such as a last one, goes on to get
            // it.
            if (end > lines[i].end)
                continue;
            break;
        }
        }
        out.push_back('\n');
    }
    return out;
}

std::string html(std::string_view title, std::string_view note, Parts& parts, Print print)
{
    // Front matter and markers have to be gone before the CommonMark parser runs, which would
    // otherwise show them as text.
    std::string source = rebuilt_source(note);

    // One parser per thread: its buffers grow to the largest note once,
    // instead of being faulted in again on every export.
    thread_local commonmark::Parser parser(commonmark::Options::all());
    commonmark::Parsed parsed = parser.parse(source);
    commonmark::MergedEvents merged = commonmark::merge_text(parsed.events);
    // The caller's parts are handed over by a reference that isn't const, so one object can serve
    // several calls.
    Shown rewritten = shown(merged.events, parts);

    std::string body;
    body.reserve(note.size() * 2);
    commonmark::render_html(rewritten.events, body);

    // The body is finished first so that its length is known here and the page can be reserved in
    // one go.
    std::string page;
    page.reserve(body.size() + STYLE_SHEET.size() + 512 + title.size());
    page.append("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    // A policy in a meta tag governs only what comes after it, so it must stand before the style
    // and the script.
    page.append(SECURITY_POLICY);
    page.append("\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<meta name=\"generator\" content=\"wendle\">\n<title>");
    // The title is plain text, not HTML, so a character such as & has to be escaped; the body
    // below is already HTML and goes in unchanged.
    wendle_shared::escape::append(page, title, wendle_shared::escape::Form::Html);
    page.append("</title>\n<style>");
    page.append(STYLE_SHEET);
    page.append("</style>");
    // Although it stands in the head, the script waits for the load event, so images are in place
    // before the print dialog opens.
    if (print == Print::Yes)
        page.append(PRINT_SCRIPT);
    page.append("\n</head>\n<body>\n<main>\n");
    page.append(body);
    page.append("</main>\n</body>\n</html>\n");
    return page;
}

} // namespace wendle_core::export_
