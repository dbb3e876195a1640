#pragma once
// Paints tessellated primitives with OpenGL 3.3 core. Everything is
// premultiplied: textures are uploaded premultiplied and blended with
// (ONE, ONE_MINUS_SRC_ALPHA), so translucent edges keep their colour.
// Needs a current GL context on the calling thread for its whole life.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "gui/color.hpp"
#include "gui/tessellator.hpp"
#include "gui/texture.hpp"
#include "wendle_shared/result.hpp"

namespace gui::render::gl {

class Renderer {
public:
    /// Compiles the shaders and makes the buffers. Fails when the context is
    /// older than OpenGL 3.3 or a shader does not compile (with the driver's log).
    static wendle_shared::Result<std::unique_ptr<Renderer>> create();
    ~Renderer();
    Renderer(Renderer const&) = delete;
    Renderer& operator=(Renderer const&) = delete;

    /// The largest texture side the driver accepts (the toolkit asks at most 2048).
    std::size_t max_texture_side() const { return m_max_texture_side; }

    /// Uploads new and changed textures; call before painting the frame.
    void set_textures(texture::TexturesDelta const& delta);
    /// Drops textures; call after painting the frame.
    void free_textures(texture::TexturesDelta const& delta);

    /// Clears the framebuffer to `clear_color` (premultiplied) and paints the
    /// primitives over it, scissored to their clip rectangles.
    void paint(std::array<std::uint32_t, 2> screen_size_px, float pixels_per_point,
        std::span<const tessellator::ClippedPrimitive> primitives, color::Color32 clear_color);

    /// The framebuffer as painted (call before swapping buffers), rows top to bottom.
    texture::ColorImage read_screen(std::array<std::uint32_t, 2> screen_size_px) const;

    /// Makes an application's GL texture paintable under a user texture id.
    texture::TextureId register_native_texture(std::uint32_t gl_texture);
    void free_native_texture(texture::TextureId id);

private:
    Renderer() = default;
    void bind_state(std::array<std::uint32_t, 2> screen_size_px, float pixels_per_point);
    static std::uint64_t key(texture::TextureId id);

    std::uint32_t m_program = 0;
    std::uint32_t m_vao = 0;
    std::uint32_t m_vbo = 0;
    std::uint32_t m_ebo = 0;
    std::int32_t m_u_screen_size = -1;
    std::int32_t m_u_sampler = -1;
    std::size_t m_max_texture_side = 2048;
    struct Texture {
        std::uint32_t gl = 0;
        std::array<std::size_t, 2> size { 0, 0 };
        bool owned = true;
    };
    std::unordered_map<std::uint64_t, Texture> m_textures;
    std::uint64_t m_next_native = 1;
};

} // namespace gui::render::gl
