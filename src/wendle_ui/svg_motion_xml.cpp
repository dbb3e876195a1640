// The XML reader behind animated SVG frames: expat, with the byte ranges of
// elements and of raw attribute values, which the frames are spliced at.

#include <expat.h>

#include <climits>
#include <memory>

#include "wendle_ui/svg_motion.hpp"

namespace wendle_ui::svg_motion {

namespace {

    bool tag_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // What the expat callbacks share during one parse. The open elements are kept as indices,
    // since the element vector moves its contents as it grows. Both stacks are pushed in on_start
    // and popped in on_end, so their tops belong to the same element.
    struct Reader {
        std::string_view text;
        XML_Parser parser = nullptr;
        Document document;
        std::vector<std::size_t> open;
        // Where each open element's start tag ends, for empty-element tags.
        std::vector<std::size_t> tag_ends;
        bool refused = false;
    };

    // The raw value ranges of a start tag, by the attribute names as written.
    // Expat has checked the tag already, so the scan can trust its form.
    std::vector<std::pair<std::string_view, Range>> raw_values(std::string_view text, std::size_t from, std::size_t to)
    {
        std::vector<std::pair<std::string_view, Range>> out;
        std::size_t i = from + 1;
        // Skips the tag name, which ends at a space, a slash or the closing bracket.
        while (i < to && !tag_space(text[i]) && text[i] != '/' && text[i] != '>')
            ++i;
        for (;;) {
            while (i < to && tag_space(text[i]))
                ++i;
            if (i >= to || text[i] == '/' || text[i] == '>')
                break;
            std::size_t const name_from = i;
            while (i < to && !tag_space(text[i]) && text[i] != '=')
                ++i;
            std::string_view const name = text.substr(name_from, i - name_from);
            while (i < to && tag_space(text[i]))
                ++i;
            if (i >= to || text[i] != '=')
                break;
            ++i;
            while (i < to && tag_space(text[i]))
                ++i;
            if (i >= to)
                break;
            // Only the same quote character ends the value, so a ">", a "/" or the other quote
            // inside is passed over. In <a x="1"/> starting at offset 0 the range is 6 to 7,
            // without the quotes.
            char const quote = text[i++];
            std::size_t const value_from = i;
            while (i < to && text[i] != quote)
                ++i;
            out.emplace_back(name, Range { value_from, i });
            ++i;
        }
        return out;
    }

    void XMLCALL on_start(void* data, XML_Char const* name, XML_Char const** attributes)
    {
        auto& reader = *static_cast<Reader*>(data);
        // Expat's byte index counts from the start of the input. parse hands over the whole text
        // in one call, so it serves directly as an offset into the text.
        auto const at = static_cast<std::size_t>(XML_GetCurrentByteIndex(reader.parser));
        auto const count = static_cast<std::size_t>(XML_GetCurrentByteCount(reader.parser));
        Element element;
        element.name = name;
        if (!reader.open.empty())
            element.parent = reader.open.back();
        // The end is provisional: it covers the start tag until on_end sets the real one.
        element.span = { at, at + count };
        std::vector<std::pair<std::string_view, Range>> const raws = raw_values(reader.text, at, at + count);
        std::size_t next_raw = 0;
        for (XML_Char const** a = attributes; a[0] && a[1]; a += 2) {
            // The value comes from expat with entities resolved and may differ in length from what
            // is written, which is why the raw range is looked up separately. It stays 0 to 0 if
            // no name matches.
            Attribute attribute { a[0], a[1], {} };
            // Expat reports attributes in the order written; look further
            // only if that ever failed to hold.
            std::size_t k = next_raw;
            while (k < raws.size() && raws[k].first != attribute.name)
                ++k;
            if (k == raws.size()) {
                for (k = 0; k < raws.size() && raws[k].first != attribute.name; ++k) { }
            }
            if (k < raws.size()) {
                attribute.raw = raws[k].second;
                next_raw = k + 1;
            }
            element.attributes.push_back(std::move(attribute));
        }
        // The size before the push is the index the new element is about to get, so this must come
        // before the element is added.
        reader.open.push_back(reader.document.elements.size());
        reader.tag_ends.push_back(at + count);
        reader.document.elements.push_back(std::move(element));
    }

    void XMLCALL on_end(void* data, XML_Char const*)
    {
        auto& reader = *static_cast<Reader*>(data);
        auto const at = static_cast<std::size_t>(XML_GetCurrentByteIndex(reader.parser));
        auto const count = static_cast<std::size_t>(XML_GetCurrentByteCount(reader.parser));
        // An empty-element tag's end event has no bytes of its own.
        std::size_t const end = count == 0 ? reader.tag_ends.back() : at + count;
        reader.document.elements[reader.open.back()].span.end = end;
        reader.open.pop_back();
        reader.tag_ends.pop_back();
    }

    void XMLCALL on_doctype(void* data, XML_Char const*, XML_Char const*, XML_Char const*, int)
    {
        auto& reader = *static_cast<Reader*>(data);
        reader.refused = true;
        // XML_FALSE makes the stop final, so XML_Parse reports an error. The handler runs before
        // the declarations inside the document type are read.
        XML_StopParser(reader.parser, XML_FALSE);
    }

    struct ParserFree {
        void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
    };

} // namespace

std::string_view Element::local_name() const
{
    std::string_view const whole = name;
    std::size_t const colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// The first match as written wins when both "href" and "xlink:href" are there. The pointer leads
// into this element's own list and holds only while that list is unchanged.
Attribute const* Element::attribute(std::string_view local) const
{
    for (Attribute const& attribute : attributes) {
        std::string_view const whole = attribute.name;
        std::size_t const colon = whole.rfind(':');
        if ((colon == std::string_view::npos ? whole : whole.substr(colon + 1)) == local)
            return &attribute;
    }
    return nullptr;
}

std::optional<Document> parse(std::string_view text)
{
    // XML_Parse takes the length as an int, so a longer text would be cut or turned negative by
    // the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    // Naming the encoding here overrides one declared in the text, which is always read as UTF-8.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return std::nullopt;
    Reader reader;
    reader.text = text;
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &on_start, &on_end);
    XML_SetStartDoctypeDeclHandler(parser.get(), &on_doctype);
    // XML_TRUE marks this as the last input, so elements left open or a text without a root
    // element are errors.
    XML_Status const status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    if (status != XML_STATUS_OK || reader.refused || !reader.open.empty())
        return std::nullopt;
    // A member isn't moved by a plain return; without this the whole element list would be copied.
    return std::move(reader.document);
}

} // namespace wendle_ui::svg_motion
