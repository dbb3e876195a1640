// The pass every helper's SVG goes through before it is kept: the diagram
// and Typst sources are outside input, and what they make the helpers write
// must not run, reach out or point anywhere but into the document itself.

#include <algorithm>
#include <utility>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace wendle_ui::diagrams {

namespace {

    struct Edit {
        std::size_t start = 0;
        std::size_t end = 0;
        std::string text;
    };

    std::string_view local(std::string_view name)
    {
        std::size_t const colon = name.find(':');
        return colon == std::string_view::npos ? name : name.substr(colon + 1);
    }

    bool space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    bool dropped_element(std::string_view name)
    {
        return wendle_shared::ascii::equals_ignoring_case(name, "script")
            || wendle_shared::ascii::equals_ignoring_case(name, "foreignObject");
    }

    bool dropped_attribute(svg_motion::Attribute const& attribute)
    {
        std::string_view const name = local(attribute.name);
        if (name.size() >= 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'n' || name[1] == 'N'))
            return true;
        if (!wendle_shared::ascii::equals_ignoring_case(name, "href"))
            return false;
        std::string_view const value = wendle_shared::utf8::trim(attribute.value);
        return !(value.starts_with('#') || value.starts_with("data:image/"));
    }

    /// The whole attribute, with the spaces before it, from its raw value's
    /// place: name, optional spaces, "=", optional spaces and the quote.
    std::optional<Edit> cut_attribute(std::string_view text, svg_motion::Attribute const& attribute)
    {
        if (attribute.raw.start == 0 || attribute.raw.end >= text.size())
            return std::nullopt;
        std::size_t at = attribute.raw.start - 1; // the opening quote
        while (at > 0 && space(text[at - 1]))
            --at;
        if (at == 0 || text[at - 1] != '=')
            return std::nullopt;
        --at;
        while (at > 0 && space(text[at - 1]))
            --at;
        if (at < attribute.name.size()
            || text.substr(at - attribute.name.size(), attribute.name.size()) != attribute.name)
            return std::nullopt;
        at -= attribute.name.size();
        while (at > 0 && space(text[at - 1]))
            --at;
        return Edit { at, attribute.raw.end + 1, {} };
    }

    /// The width of a view box "min-x min-y width height", as written.
    std::optional<std::string> view_width(std::string_view box)
    {
        std::vector<std::string_view> parts;
        std::size_t i = 0;
        while (i < box.size()) {
            while (i < box.size() && (space(box[i]) || box[i] == ','))
                ++i;
            std::size_t const from = i;
            while (i < box.size() && !space(box[i]) && box[i] != ',')
                ++i;
            if (i > from)
                parts.push_back(box.substr(from, i - from));
        }
        if (parts.size() != 4 || !svg_motion::decimal(parts[2]) || !(*svg_motion::decimal(parts[2]) > 0.0))
            return std::nullopt;
        return std::string(parts[2]);
    }

} // namespace

std::optional<std::string> safe_svg(std::string_view svg)
{
    std::optional<svg_motion::Document> const document = svg_motion::parse(svg);
    if (!document || document->elements.empty())
        return std::nullopt;
    std::vector<Edit> edits;
    std::vector<bool> cut(document->elements.size(), false);
    for (std::size_t i = 0; i < document->elements.size(); ++i) {
        svg_motion::Element const& element = document->elements[i];
        bool const parent_cut = element.parent && cut[*element.parent];
        if (parent_cut) {
            cut[i] = true;
            continue;
        }
        if (dropped_element(element.local_name())) {
            cut[i] = true;
            edits.push_back({ element.span.start, element.span.end, {} });
            continue;
        }
        for (svg_motion::Attribute const& attribute : element.attributes) {
            if (!dropped_attribute(attribute))
                continue;
            std::optional<Edit> edit = cut_attribute(svg, attribute);
            if (!edit)
                return std::nullopt;
            edits.push_back(std::move(*edit));
        }
    }

    svg_motion::Element const& root = document->elements.front();
    // Processing instructions before the root (a style sheet by address)
    // go; the XML declaration stays.
    for (std::size_t at = svg.find("<?"); at != std::string_view::npos && at < root.span.start;
         at = svg.find("<?", at + 2)) {
        std::size_t const end = svg.find("?>", at);
        if (end == std::string_view::npos || end > root.span.start)
            break;
        if (!svg.substr(at).starts_with("<?xml ") && !svg.substr(at).starts_with("<?xml?"))
            edits.push_back({ at, end + 2, {} });
    }
    // librsvg runs words together that the layout spaced with runs of
    // spaces unless they are kept as written.
    if (!root.attribute("space"))
        edits.push_back({ root.span.start + 1 + root.name.size(), root.span.start + 1 + root.name.size(),
            " xml:space=\"preserve\"" });
    if (svg_motion::Attribute const* width = root.attribute("width");
        width && wendle_shared::utf8::trim(width->value).ends_with('%')) {
        if (svg_motion::Attribute const* box = root.attribute("viewBox"))
            if (std::optional<std::string> w = view_width(box->value))
                edits.push_back({ width->raw.start, width->raw.end, *w });
    }

    std::sort(edits.begin(), edits.end(),
        [](Edit const& a, Edit const& b) { return std::pair(a.start, a.end) < std::pair(b.start, b.end); });
    std::string out;
    out.reserve(svg.size() + 32);
    std::size_t at = 0;
    for (Edit const& edit : edits) {
        // An edit inside one already made (an attribute of a cut element's
        // sibling can't be, but two overlapping cuts may) is passed over.
        if (edit.start < at)
            continue;
        out.append(svg.substr(at, edit.start - at));
        out += edit.text;
        at = edit.end;
    }
    out.append(svg.substr(at));
    return out;
}

} // namespace wendle_ui::diagrams
