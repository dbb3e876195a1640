/*
 * Turns the JSON that scripts send into excalidraw elements and applies it to a drawing in memory,
 * and turns a drawing back into a value for scripts. Single changes go through
 * `ready_drawing_change` and then `apply_drawing_change`, while a whole drawing goes through
 * `drawing_from_script` and then `written`, whose result the caller runs later. Reading checks
 * syntax, shape and size, and applying checks what depends on the drawing's own elements, such as
 * ids already taken. Failures come back as text, and nothing here touches files or tabs.
 */
#include "wendle_app/app/drawing_changes.hpp"

#include <algorithm>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "wendle_app/app/board_changes.hpp"
#include "wendle_core/excalidraw/script.hpp"
#include "wendle_script/values.hpp"

namespace wendle_app::app {

namespace json = wendle_core::json;
namespace ex = wendle_core::excalidraw;

namespace {

    /// The first id given twice among `elements`, in their order.
    std::optional<std::string> repeated_id(std::span<ex::Element const> elements)
    {
        // The views point into the ids of `elements`, which must stay unchanged while the set is
        // in use. For ids a, b, a the third insert fails and "a" is returned.
        std::unordered_set<std::string_view> seen;
        seen.reserve(elements.size());
        for (ex::Element const& element : elements) {
            if (!seen.insert(element.id).second)
                return element.id;
        }
        return std::nullopt;
    }

    std::string twice(std::string const& id)
    {
        return fmt::format("two elements are given the id \u201c{}\u201d", id);
    }

    // The caller must have checked that `list` is an array, because it is taken as one here
    // without a test.
    tl::expected<std::vector<ex::Element>, std::string> built(json::Value const& list)
    {
        auto elements = ex::from_script_list(list.get_ref<json::Value::array_t const&>());
        if (!elements)
            return tl::unexpected(elements.error().message());
        return std::move(*elements);
    }

} // namespace

tl::expected<ReadyDrawingChange, std::string> ready_drawing_change(wendle_script::DrawingChange const& change)
{
    namespace dc = wendle_script::drawing_change;
    return std::visit(
        [&](auto const& asked) -> tl::expected<ReadyDrawingChange, std::string> {
            using A = std::decay_t<decltype(asked)>;
            if constexpr (std::is_same_v<A, dc::Add>) {
                auto parsed = json::parse(asked.json);
                if (!parsed)
                    return tl::unexpected(reader_text(parsed.error().message()));
                // A lone object is answered with one id and a list with a list of ids, so `list`
                // records which was given: a list holding one element still answers a list.
                if (!parsed->is_array()) {
                    auto element = ex::from_script(*parsed);
                    if (!element)
                        return tl::unexpected(element.error().message());
                    return ReadyDrawingChange { ready_drawing::Add { { std::move(*element) }, false } };
                }
                // Checked before any element is built, so a list of 2001 costs no more than its
                // parsing; 2000 still pass.
                if (parsed->size() > MOST_ADDED)
                    return tl::unexpected(fmt::format("at most {} elements are added at once", MOST_ADDED));
                auto elements = built(*parsed);
                if (!elements)
                    return tl::unexpected(std::move(elements.error()));
                return ReadyDrawingChange { ready_drawing::Add { std::move(*elements), true } };
            } else if constexpr (std::is_same_v<A, dc::Update>) {
                auto parsed = json::parse(asked.json);
                // Bad JSON and JSON of another kind, such as a list, get the same message. Whether
                // the element exists is found out only when the change is applied.
                if (!parsed || !parsed->is_object())
                    return tl::unexpected(std::string("an element's fields are an object of them"));
                return ReadyDrawingChange { ready_drawing::Update { asked.id, std::move(*parsed) } };
            } else {
                // A new kind of change added to the variant stops the build here instead of being
                // treated as a removal.
                static_assert(std::is_same_v<A, dc::Remove>);
                return ReadyDrawingChange { ready_drawing::Remove { asked.ids } };
            }
        },
        change);
}

DrawingOutcome apply_drawing_change(ex::Drawing& drawing, ReadyDrawingChange const& change, std::uint64_t now_ms)
{
    return std::visit(
        [&](auto const& ready) -> DrawingOutcome {
            using R = std::decay_t<decltype(ready)>;
            if constexpr (std::is_same_v<R, ready_drawing::Add>) {
                // Both id checks come before the insert, so a refused addition leaves the drawing
                // as it was. The first looks for repeats within the addition, the second for ids
                // the drawing already holds.
                if (std::optional<std::string> const again = repeated_id(ready.elements))
                    return tl::unexpected(twice(*again));
                std::unordered_set<std::string_view> there;
                there.reserve(drawing.elements.size());
                for (ex::Element const& element : drawing.elements)
                    there.insert(element.id);
                for (ex::Element const& element : ready.elements) {
                    if (there.contains(element.id))
                        return tl::unexpected(
                            fmt::format("the drawing has an element \u201c{}\u201d already", element.id));
                }
                wendle_plugin::store::Value::List ids;
                ids.reserve(ready.elements.size());
                for (ex::Element const& element : ready.elements)
                    ids.emplace_back(element.id);
                // The insert may move the drawing's elements in memory, so the views in `there`
                // must not be used from here on.
                drawing.elements.insert(drawing.elements.end(), ready.elements.begin(), ready.elements.end());
                // A label added with its box, or into a box already there,
                // sits inside it as a label written in the view does.
                drawing.place_labels();
                // `front` is there because a lone object always makes exactly one element. An
                // empty list takes the other return and answers an empty list.
                if (!ready.list)
                    return std::optional<wendle_plugin::store::Value>(std::move(ids.front()));
                return std::optional<wendle_plugin::store::Value>(std::move(ids));
            } else if constexpr (std::is_same_v<R, ready_drawing::Update>) {
                auto at = std::ranges::find(drawing.elements, ready.id, &ex::Element::id);
                if (at == drawing.elements.end())
                    return tl::unexpected(fmt::format("the drawing has no element \u201c{}\u201d", ready.id));
                // The merged element is built apart from the one in the drawing, so a failed merge
                // returns with the old one still in place.
                auto changed = ex::merged(*at, ready.fields);
                if (!changed)
                    return tl::unexpected(changed.error().message());
                changed->touched(now_ms);
                *at = std::move(*changed);
                drawing.place_labels();
                return std::nullopt;
            } else {
                static_assert(std::is_same_v<R, ready_drawing::Remove>);
                // No check is made here that the ids exist, and the answer is success without a
                // value either way.
                drawing.remove(ready.ids);
                return std::nullopt;
            }
        },
        change);
}

tl::expected<ScriptDrawing, std::string> drawing_from_script(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed)
        return tl::unexpected(reader_text(parsed.error().message()));
    // Anything but an object gives `end()` too, so the next test covers a wrong outer shape and a
    // missing "elements" alike.
    auto const list = parsed->is_object() ? parsed->find("elements") : parsed->end();
    if (list == parsed->end() || !list->is_array())
        return tl::unexpected(std::string("a drawing is #{ elements }, a list of them"));
    if (list->size() > MOST_WRITTEN)
        return tl::unexpected(fmt::format("a drawing a script writes holds at most {} elements", MOST_WRITTEN));
    ScriptDrawing drawing;
    auto elements = built(*list);
    if (!elements)
        return tl::unexpected(std::move(elements.error()));
    drawing.elements = std::move(*elements);
    if (std::optional<std::string> const again = repeated_id(drawing.elements))
        return tl::unexpected(twice(*again));
    // A background that isn't a string is passed over without a failure, just like a missing one.
    if (auto background = parsed->find("background"); background != parsed->end() && background->is_string())
        drawing.background = background->get<std::string>();
    return drawing;
}

DrawingEdit written(ScriptDrawing given)
{
    // The edit owns the script's drawing, so it can run after the caller's copy is gone. Elements
    // are copied out rather than moved, which lets the same edit run again.
    return { [given = std::move(given)](ex::Drawing& drawing) -> DrawingOutcome {
        drawing.elements = given.elements;
        // Without a background from the script the drawing keeps its own, though its elements are
        // all replaced.
        if (given.background)
            drawing.background = given.background;
        drawing.place_labels();
        return std::nullopt;
    } };
}

wendle_plugin::store::Value script_drawing(ex::Drawing const& drawing)
{
    json::Value elements = json::Value::array();
    for (ex::Element const& element : drawing.shown())
        elements.push_back(element.to_json());
    json::Value whole = json::Value::object({ { "elements", std::move(elements) } });
    if (drawing.background)
        whole["background"] = *drawing.background;
    return wendle_script::values::json_to_value(whole).value_or(wendle_plugin::store::Value::Table {});
}

} // namespace wendle_app::app
