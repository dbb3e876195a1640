// Reads arbitrary bytes as a PDF file, as the page cache's worker does: the
// answer is a document whose pages have sizes of at least one point and draw
// into exactly the pixels their size asks for, or one of the short messages.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_check.hpp"
#include "wendle_ui/images/pdf_document.hpp"

namespace {

using namespace wendle_ui::images::pdf;

bool known_message(std::string_view message)
{
    return message == NOT_READ || message == TOO_LARGE || message == LOCKED || message == NO_PAGES
        || message == NO_SUCH_PAGE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto document = Document::parse(std::string(reinterpret_cast<char const*>(data), size));
    if (!document) {
        FUZZ_CHECK(known_message(document.error()));
        return 0;
    }
    std::vector<PageSize> const sizes = document->sizes();
    FUZZ_CHECK(!sizes.empty() && sizes.size() == document->count());
    for (PageSize const& page : sizes)
        FUZZ_CHECK(
            std::isfinite(page.first) && std::isfinite(page.second) && page.first >= 1.0f && page.second >= 1.0f);
    // Small pages keep a run quick: a hostile page can't be stopped once drawing.
    for (std::size_t i = 0; i < std::min<std::size_t>(sizes.size(), 2); ++i) {
        auto image = document->render(i, 128, 256);
        if (!image) {
            FUZZ_CHECK(known_message(image.error()));
            continue;
        }
        Raster const raster = raster_of(sizes[i], 128, 256);
        FUZZ_CHECK(image->width() == raster.width && image->height() == raster.height);
        FUZZ_CHECK(raster.width <= 256 && raster.height <= 256);
    }
    FUZZ_CHECK(!document->render(sizes.size(), 128, 256));
    return 0;
}
