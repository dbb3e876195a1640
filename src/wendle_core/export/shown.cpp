/*
 * Turns a note's parsed events into the list the page is rendered from, in one forward pass. `run`
 * calls `step` until `m_at` passes the input, and the handlers copy an event or put raw HTML in
 * its place; those that swallow a whole construct move `m_at` past its end themselves. Raw text
 * collects in one growing string, noted as offsets by `begin_raw` and `end_raw`, and becomes views
 * when the pass is over. Quotes and links enclose other events, so two flag stacks remember how
 * each was opened until its end arrives.
 */
#include "wendle_core/export/shown.hpp"

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/markers.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_shared/escape.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace wendle_core::export_ {

namespace utf8 = wendle_shared::utf8;
namespace escape = wendle_shared::escape;
constexpr escape::Form HTML = escape::Form::Html;
namespace md = wendle_core::markdown;
using commonmark::Event;
using commonmark::EventKind;
using commonmark::Tag;

namespace {

    // Indexed by the numeric value of a marker's kind, so the order here must match that
    // enumeration; a swapped pair would give untitled callouts the wrong heading.
    constexpr std::array<std::string_view, 13> DEFAULT_TITLES {
        "Note",
        "Abstract",
        "Info",
        "Todo",
        "Tip",
        "Success",
        "Question",
        "Warning",
        "Failure",
        "Danger",
        "Bug",
        "Example",
        "Quote",
    };

    bool is_start(Event const& event, Tag tag)
    {
        return event.kind == EventKind::Start && event.tag == tag;
    }

    bool is_end(Event const& event, Tag tag)
    {
        return event.kind == EventKind::End && event.tag == tag;
    }

    /// A wiki embed's alternative text read as a display width: an unsigned
    /// 32-bit decimal, optionally led by "+", and nothing else.
    std::optional<uint32_t> width_of(std::string_view alt)
    {
        alt = utf8::trim(alt);
        if (!alt.empty() && alt.front() == '+')
            alt.remove_prefix(1);
        if (alt.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : alt) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            // Tested after each digit, so `value` is at most 4294967295 before the next step, and
            // ten times that plus nine still fits 64 bits. "4294967295" is a width, "4294967296"
            // is not, and zero is accepted.
            if (value > UINT32_MAX)
                return std::nullopt;
        }
        return static_cast<uint32_t>(value);
    }

    // The language of a fence is its info string up to the first white space: " rust ignore" gives
    // "rust", and a blank string gives an empty word. Whole code points are decoded, so white
    // space beyond ASCII ends the word too.
    std::string_view first_word(std::string_view info)
    {
        info = utf8::trim_start(info);
        size_t at = 0;
        while (at < info.size()) {
            auto decoded = utf8::decode(info, at);
            if (utf8::is_white_space(decoded.code_point))
                break;
            at += decoded.length;
        }
        return info.substr(0, at);
    }

    // State for a single pass: `run` moves the output and the storage out, so an object serves for
    // one call. Whatever handles an event must advance `m_at`, or `run` would never finish.
    class Rewrite {
    public:
        Rewrite(std::span<Event const> in, Parts& parts)
            : m_in(in)
            , m_parts(parts)
            , m_storage(std::make_unique<std::string>())
        {
            m_out.reserve(in.size());
        }

        Shown run()
        {
            while (m_at < m_in.size())
                step();
            // Raw events were recorded as offsets while the storage grew; now
            // that it no longer moves, point them into it.
            for (auto const& [index, range] : m_raw)
                m_out[index].text = std::string_view(*m_storage).substr(range.start, range.end - range.start);
            return { std::move(m_out), std::move(m_storage) };
        }

    private:
        void step()
        {
            Event const& event = m_in[m_at];
            switch (event.kind) {
            case EventKind::Start:
                start(event);
                return;
            case EventKind::End:
                end(event);
                return;
            case EventKind::Text:
                text(event);
                return;
            case EventKind::InlineMath:
            case EventKind::DisplayMath:
                math(event);
                return;
            case EventKind::SoftBreak: {
                Event hard = event;
                // A line end inside a paragraph becomes a visible break, so the page keeps the
                // note's own lines instead of letting them flow together.
                hard.kind = EventKind::HardBreak;
                m_out.push_back(hard);
                ++m_at;
                return;
            }
            default:
                copy();
                return;
            }
        }

        void start(Event const& event)
        {
            switch (event.tag) {
            case Tag::BlockQuote:
                block_quote();
                return;
            case Tag::CodeBlock:
                if (event.code_kind == commonmark::CodeBlockKind::Fenced) {
                    fenced();
                    return;
                }
                // Until the block's end, `text` copies what it gets unchanged; otherwise "#" and
                // "==" in code could become tags and highlights.
                m_in_code = true;
                copy();
                return;
            case Tag::Link:
                if (event.link_type == commonmark::LinkType::Wiki) {
                    // Each link start pushes one flag, wiki or not, and each link end pops one.
                    // Leaving out the false for ordinary links would pair their ends with the
                    // wrong start.
                    m_link_flags.push_back(true);
                    raw_from(m_at, "<span class=\"wikilink\">");
                    ++m_at;
                    return;
                }
                m_link_flags.push_back(false);
                copy();
                return;
            case Tag::Image:
                image();
                return;
            default:
                copy();
                return;
            }
        }

        void end(Event const& event)
        {
            switch (event.tag) {
            case Tag::BlockQuote:
                // True when this quote was opened as a callout's `div`. For a plain quote inside a
                // callout the stack is true, false: the inner end pops false and is copied, the
                // outer one pops true and closes the `div`.
                if (pop(m_quote_flags)) {
                    raw_from(m_at, "</div>\n");
                    ++m_at;
                    return;
                }
                copy();
                return;
            case Tag::CodeBlock:
                m_in_code = false;
                copy();
                return;
            case Tag::Link:
                if (pop(m_link_flags)) {
                    raw_from(m_at, "</span>");
                    ++m_at;
                    return;
                }
                copy();
                return;
            default:
                copy();
                return;
            }
        }

        // Decides from the first text of the quote's first paragraph whether it is a callout. If
        // so, the quote start and the marker line become an opening `div` and a title, and the
        // events after them go on through `step` as the body.
        void block_quote()
        {
            size_t const at = m_at;
            std::optional<md::CalloutMarker> marker;
            std::string_view line;
            if (at + 2 < m_in.size() && is_start(m_in[at + 1], Tag::Paragraph)
                && m_in[at + 2].kind == EventKind::Text) {
                line = m_in[at + 2].text;
                line = line.substr(0, line.find('\n'));
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                // The event text comes without its quote sign, so "> " is put back for
                // `callout_marker`. The marker's offsets are therefore two bytes ahead of `line`,
                // which is why two is subtracted from `end` below.
                std::string quoted = "> ";
                quoted.append(line);
                marker = md::callout_marker(quoted, 0);
            }
            // An `end` under two would wrap round in that subtraction. A quote that is no callout
            // still pushes its flag, for its end to pop.
            if (!marker || marker->end < 2 || line.size() < 2) {
                m_quote_flags.push_back(false);
                copy();
                return;
            }
            // For "[!TIP] Hi" the bracket is at 5, so three bytes from 2 give "TIP", lowered to
            // "tip" for `data-kind`. If the marker ends right after the bracket, `end` is 8 in the
            // quoted line, and the title is the trimmed rest from 6, "Hi".
            std::string_view name = line.substr(2, line.find(']') == std::string_view::npos ? 0 : line.find(']') - 2);
            std::string kind = wendle_shared::unicode::to_lower(name);
            std::string_view title = utf8::trim(line.substr(std::min(marker->end - 2, line.size())));
            if (title.empty())
                title = DEFAULT_TITLES[static_cast<size_t>(marker->kind) % DEFAULT_TITLES.size()];

            m_quote_flags.push_back(true);
            std::string& html = begin_raw();
            html.append("<div class=\"callout\" data-kind=\"");
            escape::append(html, kind, HTML);
            html.append("\">\n<p class=\"callout-title\">");
            escape::append(html, title, HTML);
            html.append("</p>\n");
            end_raw(m_in[at]);
            // The paragraph start is placed after the title, so that what is left of the first
            // paragraph becomes body text. Three input events are used up: quote start, paragraph
            // start and the marker's text.
            m_out.push_back(m_in[at + 1]);
            m_at = at + 3;
            // The title has a paragraph of its own, so the break after it is dropped; kept, it
            // would open the body with an empty line.
            if (m_at < m_in.size()
                && (m_in[m_at].kind == EventKind::SoftBreak || m_in[m_at].kind == EventKind::HardBreak))
                ++m_at;
            if (m_at < m_in.size() && is_end(m_in[m_at], Tag::Paragraph)) {
                // Nothing but the marker line stood in the paragraph, so its start is taken back
                // and its end skipped, leaving no empty paragraph. The element removed is the
                // copied start, not a raw event, so the indexes in `m_raw` stay right.
                m_out.pop_back();
                ++m_at;
            }
        }

        // Gathers the block's text and offers it to `m_parts` as a picture. Without a language, or
        // when the picture is declined, `m_at` has not moved yet, so the block is copied from its
        // start as ordinary code.
        void fenced()
        {
            Event const& open = m_in[m_at];
            std::string_view language = first_word(open.text);
            if (!language.empty()) {
                size_t close = m_at + 1;
                std::string body;
                for (; close < m_in.size() && !is_end(m_in[close], Tag::CodeBlock); ++close) {
                    if (m_in[close].kind == EventKind::Text)
                        body.append(m_in[close].text);
                }
                if (auto markup = m_parts.picture(language, body)) {
                    std::string& html = begin_raw();
                    html.append("<figure class=\"picture\">");
                    html.append(*markup);
                    html.append("</figure>\n");
                    end_raw(open);
                    // When the list is cut off before the block's end, `close` is the input's size
                    // and this lands one past it, which simply ends the loop in `run`.
                    m_at = close + 1;
                    return;
                }
            }
            m_in_code = true;
            copy();
        }

        // Replaces everything from the image's start to its end with one element. Of the events
        // between, the texts are joined into the alternative text, so markup such as emphasis
        // drops out of it.
        void image()
        {
            Event const& open = m_in[m_at];
            bool const wiki = open.link_type == commonmark::LinkType::Wiki;
            std::string alt;
            size_t close = m_at + 1;
            for (; close < m_in.size() && !is_end(m_in[close], Tag::Image); ++close) {
                if (m_in[close].kind == EventKind::Text)
                    alt.append(m_in[close].text);
            }
            m_at = close + 1;

            std::string_view destination = open.destination;
            // The kind of file is judged without the "#" part, while `m_parts` gets the
            // destination whole: "talk.mp3#t=30" is looked up as "talk.mp3".
            std::string_view path = destination.substr(0, destination.find('#'));
            std::optional<uint32_t> width;
            std::optional<std::string> address;
            auto media = md::media_kind(path);
            if (media) {
                address = m_parts.media(destination);
            } else {
                // Just wiki embeds of pictures give a size this way: "300" as the text of a wiki
                // embed is a width, but as the text of an ordinary image it stays alternative
                // text.
                if (wiki)
                    width = width_of(alt);
                address = m_parts.image(destination);
            }

            std::string& html = begin_raw();
            if (!address) {
                html.append("<span class=\"embed\">");
                // A bare width would tell the reader nothing about the absent picture, so then, as
                // with an empty text, the destination is shown instead.
                escape::append(html, !alt.empty() && !width ? std::string_view(alt) : destination, HTML);
                html.append("</span>");
            } else if (media) {
                std::string_view element = *media == md::MediaKind::Audio ? "audio" : "video";
                html.append("<").append(element).append(" controls preload=\"metadata\" src=\"");
                escape::append(html, *address, HTML);
                html.append("\"");
                std::string_view title = !open.title.empty() ? open.title : std::string_view(alt);
                if (!title.empty()) {
                    html.append(" title=\"");
                    escape::append(html, title, HTML);
                    html.append("\"");
                }
                html.append("></").append(element).append(">");
            } else {
                html.append("<img src=\"");
                escape::append(html, *address, HTML);
                html.append("\" alt=\"");
                // A text already used as the width is not repeated as a description, so `alt` is
                // left empty.
                if (!width)
                    escape::append(html, alt, HTML);
                html.append("\"");
                if (width)
                    html.append(" width=\"").append(std::to_string(*width)).append("\"");
                if (!open.title.empty()) {
                    html.append(" title=\"");
                    escape::append(html, open.title, HTML);
                    html.append("\"");
                }
                html.append(">");
            }
            end_raw(open);
        }

        // Marks tags and highlights within one text event, copying the event untouched when it
        // holds neither "#" nor "==". As `open` is local, a highlight cannot run from one text
        // event into another.
        void text(Event const& event)
        {
            std::string_view text = event.text;
            bool const has_mark = text.find("==") != std::string_view::npos;
            if (m_in_code || (!has_mark && text.find('#') == std::string_view::npos)) {
                copy();
                return;
            }
            std::vector<md::ByteRange> tags = md::tag_spans(text);
            // A highlight opens only where a closing "==" follows; knowing where the
            // last "==" starts answers that for every position at once.
            size_t const last_mark = has_mark ? text.rfind("==") : std::string_view::npos;

            std::string& html = begin_raw();
            html.reserve(html.size() + text.size() + 32);
            size_t next_tag = 0;
            bool open = false;
            size_t at = 0;
            while (at < text.size()) {
                // Passes over spans that began at or before this byte. A span starts after its
                // "#", so in "a #b" the sign at 2 belongs to the span starting at 3. The index
                // only moves forward, which relies on the spans being in ascending order.
                while (next_tag < tags.size() && tags[next_tag].start < at + 1)
                    ++next_tag;
                if (text[at] == '#' && next_tag < tags.size() && tags[next_tag].start == at + 1) {
                    md::ByteRange const tag = tags[next_tag];
                    html.append("<span class=\"tag\">#");
                    escape::append(html, text.substr(tag.start, tag.end - tag.start), HTML);
                    html.append("</span>");
                    at = tag.end;
                    continue;
                }
                if (text.compare(at, 2, "==") == 0) {
                    if (open) {
                        html.append("</mark>");
                        open = false;
                        at += 2;
                        continue;
                    }
                    // The closing pair may not overlap the opening one. In "==a==" the last pair
                    // is at 3, so the one at 0 opens; in "===" it is at 1, less than 2, so all
                    // three signs stay text.
                    if (last_mark != std::string_view::npos && last_mark >= at + 2) {
                        html.append("<mark>");
                        open = true;
                        at += 2;
                        continue;
                    }
                }
                escape::append(html, text.substr(at, 1), HTML);
                ++at;
            }
            end_raw(event);
            ++m_at;
        }

        // Markup from `m_parts` goes in as it is, while the fallback escapes the formula, since
        // TeX may hold "<" or "&", and puts back the dollar signs the event's text lacks.
        void math(Event const& event)
        {
            bool const display = event.kind == EventKind::DisplayMath;
            auto markup = m_parts.math(event.text, display ? MathLayout::Display : MathLayout::Inline);
            std::string& html = begin_raw();
            // A formula stands inside its paragraph, where HTML allows no <div>
            // or <pre>: the display form is a block by its class alone.
            if (markup) {
                html.append(display ? "<span class=\"math display\">" : "<span class=\"math\">");
                html.append(*markup);
                html.append("</span>");
            } else {
                html.append(display ? "<code class=\"math display\">$$" : "<code class=\"math\">$");
                escape::append(html, event.text, HTML);
                html.append(display ? "$$</code>" : "$</code>");
            }
            end_raw(event);
            ++m_at;
        }

        void copy()
        {
            m_out.push_back(m_in[m_at]);
            ++m_at;
        }

        static bool pop(std::vector<bool>& flags)
        {
            // The parser balances its events; a rewritten or cut list may not.
            if (flags.empty())
                return false;
            bool flag = flags.back();
            flags.pop_back();
            return flag;
        }

        // Notes where the next raw piece starts. There is one `m_raw_start`, so a piece must be
        // closed with `end_raw` before another begins; a nested call would lose the outer start.
        std::string& begin_raw()
        {
            m_raw_start = m_storage->size();
            return *m_storage;
        }

        /// Adds the text appended since `begin_raw` as one raw HTML event in
        /// place of `source`.
        void end_raw(Event const& source)
        {
            Event raw;
            raw.kind = EventKind::InlineHtml;
            raw.range = source.range;
            // The index is taken before the push, so it names the event added next. No view is set
            // yet, because a later append may reallocate the string.
            m_raw.push_back({ m_out.size(), { m_raw_start, m_storage->size() } });
            m_out.push_back(raw);
        }

        void raw_from(size_t index, std::string_view html)
        {
            begin_raw().append(html);
            end_raw(m_in[index]);
        }

        std::span<Event const> m_in;
        Parts& m_parts;
        std::vector<Event> m_out;
        // Held by pointer so that the string object keeps its address when the result is moved; a
        // short string stored inside the object itself would otherwise move and leave the views
        // dangling.
        std::unique_ptr<std::string> m_storage;
        std::vector<std::pair<size_t, md::ByteRange>> m_raw;
        size_t m_raw_start = 0;
        size_t m_at = 0;
        std::vector<bool> m_quote_flags;
        std::vector<bool> m_link_flags;
        bool m_in_code = false;
    };

} // namespace

Shown shown(std::span<Event const> events, Parts& parts)
{
    return Rewrite(events, parts).run();
}

} // namespace wendle_core::export_
