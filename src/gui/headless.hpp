#pragma once
// Frames without a window or a GPU: for tests and tools. The same context,
// tessellator and texture changes as on screen, and a small software
// rasteriser that paints the primitives the way the GL renderer does
// (premultiplied blending, pixel-centre sampling), so screenshots work too.
// Given the same inputs, every frame and image is the same, bit for bit.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/context.hpp"
#include "gui/tessellator.hpp"
#include "gui/texture.hpp"

namespace gui::headless {

/// The textures a renderer would hold, as images.
class TextureStore {
public:
    /// Applies the uploads of a frame (call before painting it).
    void set(texture::TexturesDelta const& delta);
    /// Applies the frees of a frame (call after painting it).
    void free(texture::TexturesDelta const& delta);
    texture::ColorImage const* get(texture::TextureId id) const;
    std::size_t count() const { return m_images.size(); }

private:
    static std::uint64_t key(texture::TextureId id);
    std::unordered_map<std::uint64_t, texture::ColorImage> m_images;
};

/// Paints primitives into `target` (whose size is the screen in pixels) over
/// its current content.
void rasterize(std::span<const tessellator::ClippedPrimitive> primitives, float pixels_per_point,
    TextureStore const& textures, texture::ColorImage& target);

class Headless {
public:
    /// A screen of `size` points at `pixels_per_point`.
    explicit Headless(math::Vec2 size, float pixels_per_point = 1.0f);

    Context& ctx() { return m_ctx; }

    /// Runs one frame: fills in the screen, scale and (when absent) a clock
    /// that advances 1/60 s a frame, delivers screenshots asked for in the last
    /// frame, and tessellates the output.
    template<typename Ui> output::FullOutput const& run(input::RawInput raw, Ui&& ui)
    {
        prepare(raw);
        m_ctx.run(raw, std::forward<Ui>(ui), m_output);
        finish();
        return m_output;
    }

    output::FullOutput const& output() const { return m_output; }
    std::span<const tessellator::ClippedPrimitive> primitives() const
    {
        return { m_primitives.data(), m_primitive_count };
    }
    TextureStore const& textures() const { return m_textures; }
    /// The test's clipboard: text a frame copies lands here, and a paste a
    /// frame asks for arrives with this text in the next frame's input.
    void set_clipboard(std::string text) { m_clipboard = std::move(text); }
    std::string const& clipboard() const { return m_clipboard; }
    /// The last frame painted over `clear`, at the screen's pixel size.
    texture::ColorImage render(color::Color32 clear = color::Color32::TRANSPARENT) const;
    std::array<std::size_t, 2> size_in_pixels() const;

private:
    void prepare(input::RawInput& raw);
    void finish();

    Context m_ctx;
    math::Vec2 m_size;
    float m_pixels_per_point;
    Tessellator m_tessellator;
    output::FullOutput m_output;
    std::vector<tessellator::ClippedPrimitive> m_primitives;
    std::size_t m_primitive_count = 0;
    TextureStore m_textures;
    std::vector<std::uint64_t> m_screenshot_requests;
    std::shared_ptr<const texture::ColorImage> m_screenshot;
    std::string m_clipboard;
    std::size_t m_pastes_asked = 0;
    std::uint64_t m_frames = 0;
};

} // namespace gui::headless
