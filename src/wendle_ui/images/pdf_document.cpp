/*
 * Parses the bytes of a PDF with poppler, measures its pages and draws single pages into
 * premultiplied colour images. Parsing comes first and hands out a document only if it opened,
 * isn't locked and has at least one page. Listing sizes and rendering both put a page's boxes and
 * turn through the same size calculation, so the listed shape and the drawn shape agree. Rendering
 * then turns that size into pixels and a scale, and copies poppler's image out word by word.
 */
#include "wendle_ui/images/pdf_document.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace wendle_ui::images::pdf {

namespace {

    // A PDF side this small (in points) is no page at all.
    constexpr double TINY = 1.0 / 4096.0;
    // Nor one this long (some 35 km), which only a damaged box gives: past a
    // float's range it would be infinite, and the page's shape with it.
    constexpr double HUGE_SIDE = 1.0e8;
    // A4 upright, 210 by 297 mm at 72 points to the inch. Stands in wherever a page gives no
    // usable size.
    constexpr PageSize A4 { 595.2756f, 841.8898f };
    constexpr std::uint32_t LONGEST_SIDE = 65'535;

    void quiet(std::string const&, void*) { }

    // The library reports damaged files on the standard error stream, which
    // a hostile file could flood.
    void silence()
    {
        // The error function is one setting for the whole process, so it is installed once, by the
        // first parse, before poppler reads any bytes.
        static std::once_flag once;
        std::call_once(once, [] { poppler::set_debug_error_function(&quiet, nullptr); });
    }

    // Puts the corners in order, since a rectangle may come with a negative width or height: left
    // 612 with width -612 becomes 0 to 612. The overlap in page_size relies on low before high.
    Box box_of(poppler::rectf const& r)
    {
        double const x1 = r.left();
        double const y1 = r.top();
        double const x2 = r.left() + r.width();
        double const y2 = r.top() + r.height();
        return { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
    }

    int degrees(poppler::page::orientation_enum orientation)
    {
        switch (orientation) {
        case poppler::page::landscape:
            return 90;
        case poppler::page::upside_down:
            return 180;
        case poppler::page::seascape:
            return 270;
        case poppler::page::portrait:
            break;
        }
        return 0;
    }

    // Converting a double that is out of range to an integer is undefined, so the ends are handled
    // first. The negated test also sends NaN to 0.
    std::uint32_t saturated(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
            return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(value);
    }

} // namespace

// Held through a pointer, so moving a Document leaves the bytes at the address poppler was given.
struct Document::Inner {
    // The library reads the bytes in place for the document's life.
    std::string bytes;
    // Declared after the bytes so that it is destroyed before them.
    std::unique_ptr<poppler::document> document;
};

PageSize page_size(Box const& media, Box const& crop, int rotation)
{
    // The overlap of the two boxes; it is negative when they don't meet, which the check below
    // turns into A4. Media 0, 0, 612, 792 with crop 10, 10, 602, 782 gives 592 by 772, and a
    // quarter turn makes that 772 by 592.
    double const width = std::min(media[2], crop[2]) - std::max(media[0], crop[0]);
    double const height = std::min(media[3], crop[3]) - std::max(media[1], crop[1]);
    // Written so that a NaN falls to A4 as well.
    if (!(width > TINY) || !(height > TINY) || !(width < HUGE_SIDE) || !(height < HUGE_SIDE))
        return A4;
    PageSize size { static_cast<float>(std::max(width, 1.0)), static_cast<float>(std::max(height, 1.0)) };
    if (rotation == 90 || rotation == 270)
        std::swap(size.first, size.second);
    return size;
}

Raster raster_of(PageSize size, std::uint32_t bucket, std::uint32_t max_side)
{
    double const w = size.first;
    double const h = size.second;
    double const side = std::max<std::uint32_t>(max_side, 1);
    // The smallest factor wins: the page fills the bucket's width unless either side would then
    // pass max_side. A4 in a bucket of 640 with a max_side of 4096 gets a scale of about 1.075 and
    // is 905 pixels high.
    double const scale = std::min({ bucket / w, side / w, side / h });
    std::uint32_t const limit = std::min<std::uint32_t>(std::max<std::uint32_t>(max_side, 1), LONGEST_SIDE);
    auto const pixels = [&](double points) {
        // A very long, thin page can scale to less than one pixel across, so a side is never below
        // 1.
        return std::max<std::uint32_t>(std::min(saturated(std::floor(points * scale)), limit), 1);
    };
    return { pixels(w), pixels(h), scale };
}

Document::Document(std::unique_ptr<Inner> inner)
    : m_inner(std::move(inner))
{
}

// Defined here because destroying or replacing the pointer needs the complete Inner. A moved-from
// Document holds no Inner and must not be asked for pages.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

tl::expected<Document, std::string_view> Document::parse(std::string bytes)
{
    silence();
    // Poppler takes the length as an int, so a longer file is refused before the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return tl::unexpected(TOO_LARGE);
    auto inner = std::make_unique<Inner>();
    // The bytes must reach their final place before poppler gets a pointer to them.
    inner->bytes = std::move(bytes);
    inner->document.reset(
        poppler::document::load_from_raw_data(inner->bytes.data(), static_cast<int>(inner->bytes.size())));
    // Unreadable bytes give no document; an encrypted one comes back locked.
    if (!inner->document)
        return tl::unexpected(NOT_READ);
    if (inner->document->is_locked())
        return tl::unexpected(LOCKED);
    if (inner->document->pages() <= 0)
        return tl::unexpected(NO_PAGES);
    return Document(std::move(inner));
}

std::size_t Document::count() const
{
    return static_cast<std::size_t>(std::max(m_inner->document->pages(), 0));
}

std::vector<PageSize> Document::sizes() const
{
    std::vector<PageSize> sizes;
    std::size_t const n = count();
    sizes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_ptr<poppler::page> const page(m_inner->document->create_page(static_cast<int>(i)));
        if (!page) {
            // A page that can't be opened still gets an entry, so that position i in the list
            // stays page i.
            sizes.push_back(A4);
            continue;
        }
        sizes.push_back(page_size(box_of(page->page_rect(poppler::media_box)),
            box_of(page->page_rect(poppler::crop_box)), degrees(page->orientation())));
    }
    return sizes;
}

tl::expected<gui::ColorImage, std::string_view> Document::render(
    std::size_t index, std::uint32_t bucket, std::uint32_t max_side) const
{
    // Checked before the index is narrowed to int, which a huge index would not survive.
    if (index >= count())
        return tl::unexpected(NO_SUCH_PAGE);
    std::unique_ptr<poppler::page> const page(m_inner->document->create_page(static_cast<int>(index)));
    if (!page)
        return tl::unexpected(NOT_READ);
    PageSize const size = page_size(box_of(page->page_rect(poppler::media_box)),
        box_of(page->page_rect(poppler::crop_box)), degrees(page->orientation()));
    Raster const raster = raster_of(size, bucket, max_side);
    // A renderer a page keeps its own caches in: nothing of one page's
    // drawing carries over to the next.
    poppler::page_renderer renderer;
    renderer.set_paper_color(0xffffffffu);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    // A point is 1/72 inch, so a scale of 2 means 144 dots per inch.
    double const dpi = 72.0 * raster.scale;
    // The page's own turn is added by the library: none more is asked.
    poppler::image const image = renderer.render_page(
        page.get(), dpi, dpi, 0, 0, static_cast<int>(raster.width), static_cast<int>(raster.height), poppler::rotate_0);
    // The copy below trusts these dimensions and four bytes a pixel, so an image of another shape
    // or format is refused here.
    if (!image.is_valid() || image.format() != poppler::image::format_argb32
        || image.width() != static_cast<int>(raster.width) || image.height() != static_cast<int>(raster.height))
        return tl::unexpected(NOT_READ);
    gui::ColorImage out(raster.width, raster.height);
    char const* data = image.const_data();
    // Rows may be padded, so the step between them comes from the image and not from the width.
    std::size_t const stride = static_cast<std::size_t>(image.bytes_per_row());
    for (std::uint32_t y = 0; y < raster.height; ++y) {
        char const* row = data + y * stride;
        gui::Color32* to = out.pixels.data() + static_cast<std::size_t>(y) * raster.width;
        for (std::uint32_t x = 0; x < raster.width; ++x) {
            // Premultiplied 0xAARRGGBB words in the machine's byte order.
            std::uint32_t word = 0;
            std::memcpy(&word, row + static_cast<std::size_t>(x) * 4, 4);
            // For the word 0xff102030 this passes red 0x10, green 0x20, blue 0x30 and alpha 0xff.
            to[x] = gui::Color32::from_rgba_premultiplied(static_cast<std::uint8_t>(word >> 16),
                static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word),
                static_cast<std::uint8_t>(word >> 24));
        }
    }
    return out;
}

} // namespace wendle_ui::images::pdf
