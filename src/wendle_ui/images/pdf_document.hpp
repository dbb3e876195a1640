#pragma once

// One parsed PDF file: its pages' sizes and pages drawn into pixels. PDFs
// come from outside, so every answer is checked; drawing one page cannot be
// cancelled once it starts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "gui/texture.hpp"
#include "wendle_ui/images/pdf.hpp"

namespace wendle_ui::images::pdf {

/// A page box in PDF points: left, bottom, right, top.
using Box = std::array<double, 4>;

/// The size a page shows at: its crop box within its media box, A4 when
/// they barely overlap, sides at least 1 point, width and height swapped
/// for a quarter turn (`rotation` in degrees: 0, 90, 180 or 270).
PageSize page_size(Box const& media, Box const& crop, int rotation);

/// The pixel size a page of `size` is drawn at for a width bucket, and the
/// scale from points to pixels.
struct Raster {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    double scale = 1.0;
};
Raster raster_of(PageSize size, std::uint32_t bucket, std::uint32_t max_side);

class Document {
public:
    /// Parses the file's bytes with the empty password: "Couldn't read PDF",
    /// "PDF is locked with a password" or "PDF has no pages" when it can't
    /// be used.
    static tl::expected<Document, std::string_view> parse(std::string bytes);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    std::size_t count() const;
    std::vector<PageSize> sizes() const;
    /// Page `index` at width bucket `bucket`, on white, as premultiplied
    /// RGBA; "No such page" past the last one.
    tl::expected<gui::ColorImage, std::string_view> render(
        std::size_t index, std::uint32_t bucket, std::uint32_t max_side) const;

private:
    struct Inner;
    explicit Document(std::unique_ptr<Inner> inner);
    std::unique_ptr<Inner> m_inner;
};

} // namespace wendle_ui::images::pdf
