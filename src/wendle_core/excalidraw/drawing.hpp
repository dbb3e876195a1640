#pragma once

// A drawing file in memory. Reading keeps whatever the file holds beyond what
// we use (top-level keys, the whole "appState", every element's other keys),
// so a drawing comes through opening, editing and saving unchanged apart from
// what was edited. Which files are drawings is told by
// wendle_core::vault::is_drawing.

#include "wendle_core/excalidraw/element.hpp"
#include "wendle_core/json.hpp"
#include "wendle_shared/result.hpp"

#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::excalidraw {

/// What a file written without a "source" is said to come from.
inline constexpr std::string_view SOURCE = "https://wendle.app";

struct Drawing {
    /// In stored order, deleted ones included. Ids are unique and not empty
    /// in every drawing `parse` gives.
    std::vector<Element> elements;
    /// The view's background, "viewBackgroundColor" in "appState".
    std::optional<std::string> background;
    /// Every top-level key other than "elements" and "appState", as read.
    json::Value extra = json::Value::object();
    /// "appState" as read; empty when it was missing or no object.
    json::Value app_state = json::Value::object();

    /// Empty or white-space text is an empty drawing; anything else goes to
    /// `parse`.
    static wendle_shared::Result<Drawing> read(std::string_view text);

    /// Reads a drawing's JSON text. Fails (kind InvalidData) with "this isn't an
    /// Excalidraw drawing: " and the fault when the text is not JSON, and with
    /// "this isn't an Excalidraw drawing" when it is no object; everything else
    /// reads leniently. Empty and repeated ids get new ones made from the
    /// element's place and content, the same on every read.
    static wendle_shared::Result<Drawing> parse(std::string_view text);

    /// The file's text: pretty JSON with sorted keys and a final line feed.
    std::string to_json() const;

    /// The elements that are not deleted, in list order.
    auto shown() const
    {
        return elements | std::views::filter([](Element const& element) { return !element.is_deleted; });
    }

    /// The box around every shown element; none when nothing is shown.
    std::optional<Box> bounds() const;

    /// Moves every element that names a container into the middle of that
    /// container's box (the first element with the id; deleted ones count).
    void place_labels();

    /// Removes the listed elements and their labels for good, and drops the
    /// references other elements held to them ("boundElements" entries,
    /// "startBinding" and "endBinding"). Ids that name nothing are ignored.
    void remove(std::span<std::string const> ids);

    bool operator==(Drawing const&) const = default;
};

/// Copies of the elements with fresh ids and seeds, their references among
/// each other (labels, bindings, bound elements, frames) carried over to the
/// copies, references outside dropped, and new groups for this call.
/// Positions are kept: placing them is the caller's work.
std::vector<Element> copied(std::span<Element const> elements);

} // namespace wendle_core::excalidraw
