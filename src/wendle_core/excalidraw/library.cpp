/*
 * Turns the JSON text of a shape library into named groups of elements. The item list is looked up
 * under the newer key first, then the older one, and each entry is reduced to its undeleted,
 * readable elements. Only a parse failure or a missing list fails the whole call; an unusable
 * entry is just dropped.
 */
#include "wendle_core/excalidraw/library.hpp"

#include "wendle_core/json.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::excalidraw {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    json::Value const* array_under(json::Value const& object, char const* key)
    {
        auto const found = object.find(key);
        return found != object.end() && found->is_array() ? &*found : nullptr;
    }

    std::vector<Element> usable(json::Value const* list)
    {
        std::vector<Element> elements;
        // Covers a missing list as well as an older-layout item that isn't an array; the caller
        // then drops the item as empty.
        if (!list || !list->is_array())
            return elements;
        for (json::Value const& value : *list) {
            std::optional<Element> element = Element::from_json(value);
            if (element && !element->is_deleted)
                elements.push_back(std::move(*element));
        }
        return elements;
    }

} // namespace

Result<std::vector<LibraryItem>> library(std::string_view text)
{
    Result<json::Value> read = json::parse(text);
    if (!read)
        return fail(ErrorKind::InvalidData, "this isn't an Excalidraw library: " + read.error().message());
    json::Value const* items = nullptr;
    bool current = false;
    if (read->is_object()) {
        items = array_under(*read, "libraryItems");
        // Item shape depends on the layout: a newer item is an object holding "elements", an older
        // one is itself the element array.
        current = items != nullptr;
        if (!items)
            items = array_under(*read, "library");
    }
    if (!items)
        return fail(ErrorKind::InvalidData, "this isn't an Excalidraw library: it has no libraryItems");
    std::vector<LibraryItem> kept;
    for (json::Value const& item : *items) {
        LibraryItem made;
        if (current && item.is_object()) {
            auto const name = item.find("name");
            if (name != item.end() && name->is_string() && !wendle_shared::utf8::trim(name->get<std::string>()).empty())
                made.name = name->get<std::string>();
            made.elements = usable(array_under(item, "elements"));
        } else if (!current) {
            made.elements = usable(&item);
        }
        if (made.elements.empty() || made.elements.size() > MAX_ITEM_ELEMENTS)
            continue;
        // Numbering counts kept items: if the first entry is dropped, an unnamed second one
        // becomes "Item 1".
        if (made.name.empty())
            made.name = "Item " + std::to_string(kept.size() + 1);
        kept.push_back(std::move(made));
    }
    return kept;
}

} // namespace wendle_core::excalidraw
