#pragma once

// Libraries of ready-made shapes that plugins ship as stamps. Both layouts of
// the format are read ("libraryItems" and the older "library"); libraries are
// never written.

#include "wendle_core/excalidraw/element.hpp"
#include "wendle_shared/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::excalidraw {

struct LibraryItem {
    /// The item's own name, or "Item N" for the Nth kept item.
    std::string name;
    /// Between 1 and MAX_ITEM_ELEMENTS elements, none deleted.
    std::vector<Element> elements;

    bool operator==(LibraryItem const&) const = default;
};

inline constexpr size_t MAX_ITEM_ELEMENTS = 2000;

/// The usable items of a library file, in file order. Fails (kind
/// InvalidData) with "this isn't an Excalidraw library: " and the JSON fault,
/// or "…: it has no libraryItems" when neither layout's list is there. Items
/// without usable elements or with too many are left out.
wendle_shared::Result<std::vector<LibraryItem>> library(std::string_view text);

} // namespace wendle_core::excalidraw
