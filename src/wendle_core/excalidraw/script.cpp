/*
 * Turns JSON objects from plugin scripts into elements, either new ones or changed copies of
 * existing ones. Both ways first bound the nesting depth and check the field types, then leave the
 * reading of the object to Element::from_json. A new element then has its gaps filled from what it
 * already holds, so the id must be settled before the seed. A change goes through the element's
 * own JSON form and is read back. A failure returns before any element is handed out.
 */
#include "wendle_core/excalidraw/script.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <string_view>

namespace wendle_core::excalidraw {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    constexpr std::string_view NUMBER_KEYS[] = { "x", "y", "width", "height", "angle", "strokeWidth", "roughness",
        "opacity", "seed", "fontSize", "fontFamily" };
    constexpr std::string_view TEXT_KEYS[]
        = { "id", "type", "text", "strokeColor", "backgroundColor", "fillStyle", "strokeStyle", "textAlign" };

    constexpr char const* NO_TYPE
        = "an element is an object with a type (rectangle, ellipse, diamond, arrow, line, freedraw, text)";
    constexpr char const* BAD_POINTS = "an element's points are a list of [x, y]";
    constexpr char const* TOO_DEEP = "an element nests deeper than 512 levels";

    // A linear scan is enough here: the key tables hold about ten entries.
    bool is_one_of(std::string_view key, std::span<std::string_view const> keys)
    {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    bool is_point_list(json::Value const& points)
    {
        if (!points.is_array())
            return false;
        // Entries after the first two are let through, so [1, 2, 0.5] passes, and so does an empty
        // list.
        return std::all_of(points.begin(), points.end(), [](json::Value const& point) {
            return point.is_array() && point.size() >= 2 && json::finite_float(point[0])
                && json::finite_float(point[1]);
        });
    }

    /// The size a text takes at its font size, for scripts that leave it out.
    void measure(Element& element)
    {
        // At font size 20, "hello\nhi" has a widest line of 5 characters and 2 lines, giving 5 *
        // 20 * 0.55 = 55 by 2 * 20 * 1.25 = 50. A final newline adds no line, and an empty text
        // still gets width 1 and the height of one line.
        size_t widest = 0;
        size_t lines = 0;
        std::string_view rest = element.text;
        while (!rest.empty()) {
            size_t const end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // Only a CR that belongs to a CRLF ending is dropped; one at the very end of the text
            // counts as a character.
            if (end != std::string_view::npos && line.ends_with('\r'))
                line.remove_suffix(1);
            widest = std::max(widest, wendle_shared::utf8::count_chars(line));
            ++lines;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        double const size = element.font_size;
        element.width = static_cast<float>(std::max(static_cast<double>(widest) * size * 0.55, 1.0));
        element.height = static_cast<float>(static_cast<double>(std::max<size_t>(lines, 1)) * size * 1.25);
    }

    void give_points(Element& element)
    {
        // The line then runs across its own width and height from corner to corner. Points already
        // present are left alone.
        if (element.kind.is_linear() && element.points.empty())
            element.points = { { 0, 0 }, { element.width, element.height } };
    }

} // namespace

Result<void> check_fields(json::Value const& object)
{
    // A value that is no object has no keys to check, so it passes; merged then treats it as no
    // change at all.
    if (!object.is_object())
        return wendle_shared::ok();
    for (auto const& [key, value] : object.items()) {
        if (value.is_null())
            continue;
        if (is_one_of(key, NUMBER_KEYS) && !json::finite_float(value))
            return fail(ErrorKind::InvalidInput, "an element's " + key + " is a number, not " + json::compact(value));
        if (is_one_of(key, TEXT_KEYS) && !value.is_string())
            return fail(ErrorKind::InvalidInput, "an element's " + key + " is text, not " + json::compact(value));
    }
    auto const points = object.find("points");
    if (points != object.end() && !points->is_null() && !is_point_list(*points))
        return fail(ErrorKind::InvalidInput, BAD_POINTS);
    return wendle_shared::ok();
}

Result<Element> from_script(json::Value const& value)
{
    // Copying and writing recurse once per level: a script's value is checked
    // first, as a file's text is while it is read.
    if (!json::within_depth(value))
        return fail(ErrorKind::InvalidInput, TOO_DEEP);
    // Reading comes before the field check, so a value without a usable type gets the message
    // about types even when other keys are wrong too.
    std::optional<Element> read = Element::from_json(value);
    if (!read)
        return fail(ErrorKind::InvalidInput, NO_TYPE);
    WENDLE_TRY(check_fields(value));
    Element& element = *read;
    if (element.id.empty())
        element.id = new_id();
    // Derived from the id, so this has to follow the line that may create one.
    if (!value.contains("seed"))
        element.seed = id_seed(element.id);
    if (!value.contains("fontFamily"))
        element.font_family = 5;
    give_points(element);
    // One missing side is enough to measure both, so a width given without a height is replaced.
    if (element.kind == Kind::Text && (!value.contains("width") || !value.contains("height")))
        measure(element);
    // The name is a reference into the optional, which a plain return would copy.
    return std::move(element);
}

Result<std::vector<Element>> from_script_list(std::span<json::Value const> values)
{
    std::vector<Element> elements;
    elements.reserve(values.size());
    for (json::Value const& value : values)
        elements.push_back(WENDLE_TRY(from_script(value)));
    return elements;
}

Result<Element> merged(Element const& element, json::Value const& changes)
{
    if (!json::within_depth(changes))
        return fail(ErrorKind::InvalidInput, TOO_DEEP);
    WENDLE_TRY(check_fields(changes));
    json::Value object = element.to_json();
    // Removed before the loop, so that an "originalText" among the changes themselves is still
    // applied.
    if (changes.is_object()) {
        if (changes.contains("text"))
            object.erase("originalText");
        for (auto const& [key, value] : changes.items()) {
            if (key == "id")
                continue;
            // A removed key is then read back as if it had never been set. Removing one the object
            // lacks does nothing.
            if (value.is_null())
                object.erase(key);
            else
                object[key] = value;
        }
    }
    std::optional<Element> read = Element::from_json(object);
    if (!read)
        return fail(ErrorKind::InvalidInput, "an element keeps a type, a word");
    // The changes may have removed the points or turned the element into a line. A text is not
    // measured again here: it keeps its size unless the changes set one.
    give_points(*read);
    return std::move(*read);
}

} // namespace wendle_core::excalidraw
