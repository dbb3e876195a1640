// Reads arbitrary text as a drawing file and draws it, as opening a drawing
// or embedding one in a note does. Drawings come from anywhere a vault is
// synced from, and reading is lenient: what was read must write out and read
// back as the same text, and any element it holds, however odd its numbers,
// must be drawable.
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/excalidraw/svg.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto drawing = wendle_core::excalidraw::Drawing::read(text);
    if (!drawing)
        return 0;
    std::string const written = drawing->to_json();
    auto again = wendle_core::excalidraw::Drawing::read(written);
    FUZZ_CHECK(again && again->to_json() == written);
    (void)wendle_core::excalidraw::to_svg(*drawing, false, 8.0f);
    (void)drawing->bounds();
    return 0;
}
