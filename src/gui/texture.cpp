/*
 * Makes premultiplied images from raw RGBA bytes, shrinks and crops them, joins texture changes
 * and ends a texture's life with its last handle. TextureManager::set_whole sends its images
 * through fit_to_max_side before queuing them for the renderer. Copies of a handle share one
 * Owner, whose destructor calls back into the manager, which queues the id for freeing.
 */
#include "gui/texture.hpp"

#include "gui/texture_manager.hpp"

#include <algorithm>
#include <cassert>

namespace gui::texture {

// `rgba` must hold width * height * 4 bytes with no padding between rows, as pixel i is read from
// byte i * 4.
ColorImage ColorImage::from_rgba_unmultiplied(std::size_t width, std::size_t height, std::uint8_t const* rgba)
{
    ColorImage image(width, height);
    for (std::size_t i = 0; i < width * height; ++i) {
        std::uint8_t const* p = rgba + i * 4;
        image.pixels[i] = color::Color32::from_rgba_unmultiplied(p[0], p[1], p[2], p[3]);
    }
    return image;
}

ColorImage ColorImage::from_rgba_premultiplied(std::size_t width, std::size_t height, std::uint8_t const* rgba)
{
    ColorImage image(width, height);
    for (std::size_t i = 0; i < width * height; ++i) {
        std::uint8_t const* p = rgba + i * 4;
        // Copied channel for channel: multiplying by alpha a second time would darken translucent
        // pixels.
        image.pixels[i] = { p[0], p[1], p[2], p[3] };
    }
    return image;
}

ColorImage ColorImage::fit_to_max_side(std::size_t max_side) const
{
    std::size_t largest = std::max(width(), height());
    if (largest <= max_side || largest == 0)
        return *this;
    double scale = static_cast<double>(max_side) / static_cast<double>(largest);
    // Keeps a thin side from vanishing: 4096 × 3 with a limit of 1024 scales by 0.25, and the
    // height of 0.75 would truncate to 0.
    std::size_t w = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(width()) * scale));
    std::size_t h = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(height()) * scale));
    w = std::min(w, max_side);
    h = std::min(h, max_side);
    ColorImage out(w, h);
    // Box filter: each target pixel averages the source pixels it covers.
    // Averaging premultiplied values keeps edges free of dark fringes.
    for (std::size_t y = 0; y < h; ++y) {
        // Neighbouring spans meet without gap or overlap: 5 source rows into 2 give [0, 2) and [2,
        // 5).
        std::size_t y0 = y * height() / h;
        std::size_t y1 = std::max(y0 + 1, (y + 1) * height() / h);
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t x0 = x * width() / w;
            std::size_t x1 = std::max(x0 + 1, (x + 1) * width() / w);
            std::uint32_t sum[4] = { 0, 0, 0, 0 };
            for (std::size_t sy = y0; sy < y1; ++sy) {
                for (std::size_t sx = x0; sx < x1; ++sx) {
                    color::Color32 const& c = at(sx, sy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            }
            auto count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            auto avg = [count](std::uint32_t s) { return static_cast<std::uint8_t>((s + count / 2) / count); };
            out.at(x, y) = { avg(sum[0]), avg(sum[1]), avg(sum[2]), avg(sum[3]) };
        }
    }
    return out;
}

ColorImage ColorImage::region(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const
{
    assert(x + w <= width() && y + h <= height() && "region outside the image");
    ColorImage out(w, h);
    for (std::size_t row = 0; row < h; ++row)
        std::copy_n(&at(x, y + row), w, &out.at(0, row));
    return out;
}

// The entries of `other` go last, so its patches land on top of earlier images of the same
// texture.
void TexturesDelta::append(TexturesDelta other)
{
    set.insert(set.end(), std::make_move_iterator(other.set.begin()), std::make_move_iterator(other.set.end()));
    free.insert(free.end(), other.free.begin(), other.free.end());
}

// Make one handle per id and copy it. Two built separately have separate owners, and the first to
// go frees the texture under the other.
TextureHandle::TextureHandle(std::weak_ptr<texture_manager::TextureManager> manager, TextureId id)
    : m_owner(std::make_shared<const Owner>(std::move(manager), id))
{
}

TextureHandle::Owner::~Owner()
{
    if (auto textures = manager.lock())
        textures->free(id);
}

} // namespace gui::texture
