/*
 * Reads a drawing's JSON into elements, app state and leftover keys, writes it back, and edits the
 * elements in between. Reading ends with distinct element ids, which matter later because labels,
 * bindings and removal find elements by id. Top-level keys without a field of their own wait in
 * `extra` until to_json merges them back in key order. copied works on loose elements instead of a
 * Drawing: it gives them new ids and redirects the references among them, dropping those that lead
 * outside the copied set.
 */
#include "wendle_core/excalidraw/drawing.hpp"

#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

#include <unordered_map>
#include <unordered_set>

namespace wendle_core::excalidraw {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    /// Gives empty and repeated ids new ones. The seed hashes the element's
    /// place, old id and written form, so reading the same text twice gives
    /// the same ids; the written form must therefore stay stable.
    void repair_ids(std::vector<Element>& elements)
    {
        std::unordered_set<std::string> seen;
        seen.reserve(elements.size());
        for (size_t position = 0; position < elements.size(); ++position) {
            Element& element = elements[position];
            // The first element with an id keeps it. An empty id fails the first test and never
            // enters `seen`.
            if (!element.id.empty() && seen.insert(element.id).second)
                continue;
            // The position keeps two elements with the same id and content from starting at the
            // same seed.
            std::string const text
                = std::to_string(position) + ":" + element.id + ":" + json::compact(element.to_json());
            uint64_t seed = wendle_shared::hash::fnv1a_64(text);
            std::string candidate = id_from(seed);
            // Counting the seed up on a clash, instead of drawing a random one, keeps the outcome
            // repeatable.
            while (seen.contains(candidate))
                candidate = id_from(++seed);
            // References to a repeated id are left alone, so they go on meaning the first element
            // that had it.
            element.id = candidate;
            seen.insert(std::move(candidate));
        }
    }

    // Starts a top-level member. The caller keeps `first` through the whole object, so the comma
    // comes before every key but the first.
    void append_key(std::string& out, bool& first, std::string_view key)
    {
        if (!first)
            out += ',';
        first = false;
        json::append_newline(out, 1);
        json::append_quoted(out, key);
        out += ": ";
    }

    // Writes the list one level below the top object; an empty one stays on the key's line as
    // "[]".
    void append_elements(std::string& out, std::vector<Element> const& elements)
    {
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                out += ',';
            json::append_newline(out, 2);
            elements[i].append_pretty(out, 2);
        }
        json::append_newline(out, 1);
        out += ']';
    }

    /// Ids of a kept reference: an object's string under `key`.
    std::string const* id_in(json::Value const& value, char const* key)
    {
        if (!value.is_object())
            return nullptr;
        auto const found = value.find(key);
        // Null for a missing key or a value that isn't a string. The pointer leads into `value`,
        // so it must be used before that string is changed or removed.
        return found != value.end() && found->is_string() ? &found->get_ref<std::string const&>() : nullptr;
    }

} // namespace

Result<Drawing> Drawing::read(std::string_view text)
{
    // Blank text is an empty drawing and not an error, so this has to come before the JSON parser.
    if (wendle_shared::utf8::trim(text).empty())
        return Drawing {};
    return parse(text);
}

Result<Drawing> Drawing::parse(std::string_view text)
{
    // The order here sets the index into top.lists: "elements" is lists[0].
    static constexpr char const* LISTS[] = { "elements" };
    Result<std::optional<json::TopObject>> read = json::parse_top(text, LISTS);
    if (!read)
        return fail(ErrorKind::InvalidData, "this isn't an Excalidraw drawing: " + read.error().message());
    // An empty result is a failure as well, but one without a message to pass on.
    if (!*read)
        return fail(ErrorKind::InvalidData, "this isn't an Excalidraw drawing");
    json::TopObject& top = **read;
    Drawing drawing;
    if (top.lists[0]) {
        drawing.elements.reserve(top.lists[0]->size());
        for (json::Members& item : *top.lists[0]) {
            // Items that from_members turns down are skipped; the others keep their order.
            if (std::optional<Element> element = Element::from_members(std::move(item)))
                drawing.elements.push_back(std::move(*element));
        }
    }
    // Runs once the list is complete, because an element's final position is part of its seed.
    repair_ids(drawing.elements);
    top.rest.erase("elements");
    auto const state = top.rest.find("appState");
    if (state != top.rest.end()) {
        // An appState that isn't an object is dropped. A background that isn't a string stays in
        // app_state and is written back from there, as `background` remains empty.
        if (state->is_object()) {
            drawing.app_state = std::move(*state);
            auto const background = drawing.app_state.find("viewBackgroundColor");
            if (background != drawing.app_state.end() && background->is_string())
                drawing.background = background->get<std::string>();
        }
        // Its value may have been moved out above, and the key must not reach `extra`, since
        // app_state now stands for it.
        top.rest.erase(state);
    }
    drawing.extra = std::move(top.rest);
    return drawing;
}

std::string Drawing::to_json() const
{
    // Written straight from the kept keys and the elements rather than through
    // a copy of everything: "files" may hold megabytes of pictures.
    json::Value state = app_state.is_object() ? app_state : json::Value::object();
    // `background` wins over the colour still held in app_state, so a change to the field reaches
    // the output.
    if (background)
        state["viewBackgroundColor"] = *background;
    if (!state.contains("gridSize"))
        state["gridSize"] = nullptr;

    enum class Own { AppState, Elements, Files, Source, Type, Version };
    struct Entry {
        std::string_view key;
        Own own;
        bool add_only;
    };
    // Must stay sorted by key, as the merge below compares its front with the front of the kept
    // keys. add_only entries are defaults that give way to a kept value; the others replace it.
    static constexpr Entry OWN[] = {
        { "appState", Own::AppState, false },
        { "elements", Own::Elements, false },
        { "files", Own::Files, true },
        { "source", Own::Source, true },
        { "type", Own::Type, false },
        { "version", Own::Version, true },
    };
    auto const write_own = [&](std::string& out, Own own) {
        switch (own) {
        case Own::AppState:
            json::append_pretty(out, state, 1);
            return;
        case Own::Elements:
            append_elements(out, elements);
            return;
        case Own::Files:
            out += "{}";
            return;
        case Own::Source:
            json::append_quoted(out, SOURCE);
            return;
        case Own::Type:
            out += "\"excalidraw\"";
            return;
        case Own::Version:
            out += '2';
            return;
        }
    };

    std::string out;
    // Just a starting size to save regrowth: ten elements reserve 9256 bytes, and longer output
    // still fits by growing.
    out.reserve(256 + elements.size() * 900);
    out += '{';
    bool first = true;
    static json::Value::object_t const none;
    // Both branches are lvalues of one type, so `kept` refers to the map inside `extra` and copies
    // nothing. If `extra` isn't an object, the empty map stands in.
    auto const& kept = extra.is_object() ? extra.get_ref<json::Value::object_t const&>() : none;
    auto member = kept.begin();
    auto entry = std::begin(OWN);
    // Merges two sorted lists. With "files" and "theme" kept, the keys come out as appState,
    // elements, files, source, theme, type, version, and "files" has its kept value.
    while (entry != std::end(OWN) || member != kept.end()) {
        if (member == kept.end() || (entry != std::end(OWN) && entry->key < member->first)) {
            append_key(out, first, entry->key);
            write_own(out, entry->own);
            ++entry;
        } else if (entry == std::end(OWN) || member->first < entry->key) {
            append_key(out, first, member->first);
            json::append_pretty(out, member->second, 1);
            ++member;
        } else {
            // The key is on both sides: it is written once, and both sides move on so that it
            // isn't repeated.
            append_key(out, first, entry->key);
            if (entry->add_only)
                json::append_pretty(out, member->second, 1);
            else
                write_own(out, entry->own);
            ++entry;
            ++member;
        }
    }
    out += "\n}\n";
    return out;
}

// The box around the shown elements, or nothing when none is shown. Entries 0 and 1 hold the low
// edges, 2 and 3 the high ones.
std::optional<Box> Drawing::bounds() const
{
    std::optional<Box> box;
    for (Element const& element : shown()) {
        Box const each = element.bounds();
        if (!box) {
            // Starts inside out so that the first real number replaces each edge. Starting from
            // the first element's own box could keep a NaN for good, as no comparison with it is
            // true.
            constexpr float largest = std::numeric_limits<float>::max();
            box = Box { largest, largest, -largest, -largest };
        }
        // NaN compares false and is left out.
        for (size_t i : { 0, 1 }) {
            if (each[i] < (*box)[i])
                (*box)[i] = each[i];
            if (each[i + 2] > (*box)[i + 2])
                (*box)[i + 2] = each[i + 2];
        }
    }
    return box;
}

// Centres each element that has a container on that container's box; one whose container isn't
// found stays where it is.
void Drawing::place_labels()
{
    // The keys view the elements' own ids, which holds because only x and y change while the map
    // is in use. With repeated ids the first element counts.
    std::unordered_map<std::string_view, Box> first_box;
    first_box.reserve(elements.size());
    for (Element const& element : elements)
        first_box.try_emplace(element.id, element.bounds());
    std::vector<std::optional<Box>> containers(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].container_id)
            continue;
        auto const found = first_box.find(*elements[i].container_id);
        if (found != first_box.end())
            containers[i] = found->second;
    }
    // Every box was taken before anything moved.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!containers[i])
            continue;
        Box const& box = *containers[i];
        // The middle of the container less half the label: a box from 100 to 300 and a width of 50
        // give 200 - 25 = 175.
        elements[i].x = (box[0] + box[2]) / 2 - elements[i].width / 2;
        elements[i].y = (box[1] + box[3]) / 2 - elements[i].height / 2;
    }
}

void Drawing::remove(std::span<std::string const> ids)
{
    std::unordered_set<std::string_view> const listed(ids.begin(), ids.end());
    // Holds copies, unlike `listed`, because the ids are still needed after their elements have
    // been erased.
    std::unordered_set<std::string> gone;
    for (Element const& element : elements) {
        // A label goes with its container. This reaches one level: elements contained in that
        // label stay unless they are listed themselves.
        if (listed.contains(element.id) || (element.container_id && listed.contains(*element.container_id)))
            gone.insert(element.id);
    }
    // Listed ids that match no element clean up nothing, not even references to them.
    if (gone.empty())
        return;
    std::erase_if(elements, [&](Element const& element) { return gone.contains(element.id); });
    for (Element& element : elements) {
        if (!element.extra.is_object())
            continue;
        auto const bound = element.extra.find("boundElements");
        if (bound != element.extra.end() && bound->is_array()) {
            auto& items = bound->get_ref<json::Value::array_t&>();
            // Entries without a string id are kept, since they can't be matched to a removed
            // element.
            std::erase_if(items, [&](json::Value const& item) {
                std::string const* id = id_in(item, "id");
                return id && gone.contains(*id);
            });
        }
        for (char const* binding : { "startBinding", "endBinding" }) {
            auto const found = element.extra.find(binding);
            if (found == element.extra.end())
                continue;
            std::string const* id = id_in(*found, "elementId");
            // The key stays with a null value, so the arrow remains but is no longer bound.
            if (id && gone.contains(*id))
                *found = nullptr;
        }
    }
}

std::vector<Element> copied(std::span<Element const> elements)
{
    // New ids by position, so that elements sharing an old id still get one each; id_map sends
    // references to that old id to the first of them.
    std::vector<std::string> fresh;
    fresh.reserve(elements.size());
    std::unordered_map<std::string, std::string> id_map;
    // Runs to the end before any element is copied, because an element may refer to one later in
    // the list.
    for (Element const& element : elements) {
        fresh.push_back(new_id());
        id_map.try_emplace(element.id, fresh.back());
    }
    // The new id for an old one, or null when there is none or it lies outside the copied set. The
    // pointers lead into id_map, which no longer changes.
    auto const mapped = [&](std::string const* id) -> std::string const* {
        if (!id)
            return nullptr;
        auto const found = id_map.find(*id);
        return found == id_map.end() ? nullptr : &found->second;
    };
    std::unordered_map<std::string, std::string> group_map;
    std::vector<Element> copies;
    copies.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        Element copy = elements[i];
        copy.id = fresh[i];
        copy.seed = id_seed(copy.id);
        if (copy.container_id) {
            std::string const* container = mapped(&*copy.container_id);
            // A label copied without its container becomes a free element.
            copy.container_id = container ? std::optional<std::string>(*container) : std::nullopt;
        }
        for (std::string& group : copy.group_ids) {
            // A group's new id is made when it is first met and reused after that, so copies of
            // one group stay together, apart from the originals.
            auto const [found, made] = group_map.try_emplace(group);
            if (made)
                found->second = new_id();
            group = found->second;
        }
        json::Value& extra = copy.extra;
        if (!extra.is_object())
            extra = json::Value::object();
        // The copy starts without the original's change-tracking values.
        for (char const* key : { "version", "versionNonce", "updated" })
            extra.erase(key);
        auto const bound = extra.find("boundElements");
        if (bound != extra.end() && bound->is_array()) {
            json::Value kept = json::Value::array();
            for (json::Value& item : *bound) {
                // Entries for elements that weren't copied are left out, so a copy never lists an
                // original as bound to it.
                if (std::string const* id = mapped(id_in(item, "id"))) {
                    item["id"] = *id;
                    kept.push_back(std::move(item));
                }
            }
            *bound = std::move(kept);
        }
        for (char const* binding : { "startBinding", "endBinding" }) {
            auto const found = extra.find(binding);
            if (found == extra.end())
                continue;
            // A binding keeps its other members when its target was copied too; otherwise the
            // whole key goes, where remove sets it to null.
            if (std::string const* id = mapped(id_in(*found, "elementId")))
                (*found)["elementId"] = *id;
            else
                extra.erase(found);
        }
        auto const frame = extra.find("frameId");
        if (frame != extra.end() && !frame->is_null()) {
            // A frame outside the copied set, or a value that isn't a string, becomes null, which
            // takes the copy out of the frame.
            std::string const* id = mapped(frame->is_string() ? &frame->get_ref<std::string const&>() : nullptr);
            *frame = id ? json::Value(*id) : json::Value();
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

} // namespace wendle_core::excalidraw
