// Reads arbitrary text as a library of ready-made shapes, as a plugin ships
// its stamps. Reading fails with the library's own error or gives items that
// each have a name and a bounded number of live elements, every one drawable.
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/excalidraw/library.hpp"
#include "wendle_core/excalidraw/svg.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_core::excalidraw;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const items = library(text);
    if (!items) {
        FUZZ_CHECK(items.error().message().starts_with("this isn't an Excalidraw library: "));
        return 0;
    }
    for (auto const& item : *items) {
        FUZZ_CHECK(!item.name.empty());
        FUZZ_CHECK(!item.elements.empty() && item.elements.size() <= MAX_ITEM_ELEMENTS);
        Drawing drawing;
        drawing.elements = item.elements;
        for (auto const& element : item.elements)
            FUZZ_CHECK(!element.is_deleted);
        (void)to_svg(drawing, false, 8.0f);
    }
    return 0;
}
