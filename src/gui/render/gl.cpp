/*
 * Draws the toolkit's tessellated meshes with one shader program, one vertex array and a pair of
 * buffers refilled for each mesh drawn. `Renderer::create` needs a current OpenGL context and
 * builds these objects; textures then arrive through `set_textures` and are looked up by key when
 * `paint` meets a mesh that names them. `paint` clears the framebuffer, sets the full drawing
 * state and walks the primitives in order, so later ones cover earlier ones. Textures a frame
 * still uses must be freed after it is painted, since a mesh whose texture is gone is skipped.
 * Colours are premultiplied from texture to blend.
 */
#include "gui/render/gl.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace gui::render::gl {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    // Maps points with y down to clip space with y up. On a screen 800 points wide, x = 0 gives
    // -1, 400 gives 0 and 800 gives 1; y = 0 gives 1, the top edge.
    constexpr char const* VERTEX_SHADER = R"(#version 330 core
uniform vec2 u_screen_size;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_tc;
layout(location = 2) in vec4 a_color;
out vec4 v_color;
out vec2 v_tc;
void main() {
    gl_Position = vec4(2.0 * a_pos.x / u_screen_size.x - 1.0, 1.0 - 2.0 * a_pos.y / u_screen_size.y, 0.0, 1.0);
    v_color = a_color;
    v_tc = a_tc;
}
)";

    constexpr char const* FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D u_sampler;
in vec4 v_color;
in vec2 v_tc;
out vec4 f_color;
void main() {
    // Both factors are premultiplied, so their product is too.
    f_color = v_color * texture(u_sampler, v_tc);
}
)";

    // On failure the shader object is deleted here, after its log is copied, so the caller owns a
    // shader only when this succeeds.
    wendle_shared::Result<GLuint> compile(GLenum kind, char const* source)
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == GL_TRUE)
            return shader;
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        return fail(ErrorKind::Unsupported, std::string("The GPU couldn't compile the toolkit's shader: ") + log);
    }

    // Neither filter uses mipmaps. Only level 0 is uploaded, and a mipmapped minifying filter
    // would leave such a texture incomplete.
    GLint gl_filter(texture::TextureFilter f)
    {
        return f == texture::TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    }

    GLint gl_wrap(texture::TextureWrap w)
    {
        switch (w) {
        case texture::TextureWrap::Repeat:
            return GL_REPEAT;
        case texture::TextureWrap::MirroredRepeat:
            return GL_MIRRORED_REPEAT;
        case texture::TextureWrap::ClampToEdge:
            // Leaves the switch for the return below, which also gives the function a result for a
            // value outside the enumeration.
            break;
        }
        return GL_CLAMP_TO_EDGE;
    }

} // namespace

wendle_shared::Result<std::unique_ptr<Renderer>> Renderer::create()
{
    // epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33 and 4.6
    // is 46.
    if (epoxy_gl_version() < 33)
        return fail(ErrorKind::Unsupported, "OpenGL 3.3 or newer is needed to draw the window");
    GLuint vs = WENDLE_TRY(compile(GL_VERTEX_SHADER, VERTEX_SHADER));
    // Not passed through WENDLE_TRY, since an early return there would leave the vertex shader
    // undeleted.
    auto fs_result = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!fs_result) {
        glDeleteShader(vs);
        return fail(fs_result.error());
    }
    GLuint fs = *fs_result;
    std::unique_ptr<Renderer> r(new Renderer());
    r->m_program = glCreateProgram();
    glAttachShader(r->m_program, vs);
    glAttachShader(r->m_program, fs);
    glLinkProgram(r->m_program);
    // Attached shaders are only marked for deletion; GL keeps them until the program itself goes,
    // so nothing else has to remember them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(r->m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(r->m_program, sizeof log, nullptr, log);
        return fail(ErrorKind::Unsupported, std::string("The GPU couldn't link the toolkit's shader: ") + log);
    }
    r->m_u_screen_size = glGetUniformLocation(r->m_program, "u_screen_size");
    r->m_u_sampler = glGetUniformLocation(r->m_program, "u_sampler");

    glGenVertexArrays(1, &r->m_vao);
    glGenBuffers(1, &r->m_vbo);
    glGenBuffers(1, &r->m_ebo);
    glBindVertexArray(r->m_vao);
    // The buffer must be bound before the attribute calls below: glVertexAttribPointer records
    // whichever array buffer is bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, r->m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->m_ebo);
    constexpr GLsizei stride = sizeof(mesh::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(mesh::Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(mesh::Vertex, uv)));
    glEnableVertexAttribArray(2);
    // The colour's bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(
        2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(mesh::Vertex, color)));
    // The vertex array is unbound while the index buffer is still bound, because that binding is
    // part of the vertex array's state and unbinding the buffer first would erase it.
    glBindVertexArray(0);

    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    // Held between 64 and 2048 whatever the driver reports: a limit of 16384 becomes 2048.
    r->m_max_texture_side = static_cast<std::size_t>(std::clamp<GLint>(max_side, 64, 2048));
    return r;
}

// Needs the context still current, as it makes GL calls. Registered native textures aren't owned
// and are left to whoever made them.
Renderer::~Renderer()
{
    for (auto& [k, t] : m_textures) {
        if (t.owned)
            glDeleteTextures(1, &t.gl);
    }
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ebo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteProgram(m_program);
}

// User texture 5 becomes 2^63 + 5 and managed texture 5 stays 5, so the two can share one map. The
// top bit of the number itself is masked off to keep the halves apart.
std::uint64_t Renderer::key(texture::TextureId id)
{
    // Managed and user numbers live in separate halves of the key space.
    return (id.kind == texture::TextureKind::User ? (1ull << 63) : 0ull) | (id.number & ~(1ull << 63));
}

void Renderer::set_textures(texture::TexturesDelta const& delta)
{
    // Rows are packed without gaps. Both settings are global GL state that other drawing code may
    // have changed, and a leftover row length would skew the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (auto const& [id, image_delta] : delta.set) {
        if (!image_delta.image)
            continue;
        texture::ColorImage const& image = *image_delta.image;
        auto w = static_cast<GLsizei>(image.width());
        auto h = static_cast<GLsizei>(image.height());
        Texture& tex = m_textures[key(id)];
        if (tex.gl == 0)
            glGenTextures(1, &tex.gl);
        glBindTexture(GL_TEXTURE_2D, tex.gl);
        // Set again with each delta, so a patch can change the filters and wrapping of a texture
        // already uploaded.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(image_delta.options.magnification));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(image_delta.options.minification));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(image_delta.options.wrap));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(image_delta.options.wrap));
        if (image_delta.pos) {
            auto [x, y] = *image_delta.pos;
            // A patch must lie wholly inside the size recorded at the last full upload. In a
            // 256-wide texture, a patch 16 wide fits at x = 240 but is skipped at 241.
            if (x + image.width() > tex.size[0] || y + image.height() > tex.size[1])
                continue; // a patch for a texture we never got whole
            glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), w, h, GL_RGBA,
                GL_UNSIGNED_BYTE, image.pixels.data());
        } else {
            // A full image replaces the storage under the same GL name, so the texture may change
            // size while its key stays valid.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
            tex.size = image.size;
        }
    }
}

void Renderer::free_textures(texture::TexturesDelta const& delta)
{
    for (texture::TextureId const& id : delta.free) {
        auto it = m_textures.find(key(id));
        if (it == m_textures.end())
            continue;
        if (it->second.owned)
            glDeleteTextures(1, &it->second.gl);
        m_textures.erase(it);
    }
}

// The caller keeps ownership of the GL texture and must keep it alive while meshes refer to the
// id. Its recorded size is 0 by 0, so `set_textures` skips any patch with pixels in it.
texture::TextureId Renderer::register_native_texture(std::uint32_t gl_texture)
{
    texture::TextureId id = texture::TextureId::user(m_next_native++);
    m_textures[key(id)] = Texture { gl_texture, { 0, 0 }, false };
    return id;
}

// Forgets the id without deleting the GL texture, which belongs to the caller.
void Renderer::free_native_texture(texture::TextureId id)
{
    m_textures.erase(key(id));
}

// Sets everything the mesh path relies on, so it can be run again after foreign code has drawn.
void Renderer::bind_state(std::array<std::uint32_t, 2> size, float pixels_per_point)
{
    glViewport(0, 0, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]));
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The source is already multiplied by its alpha, so its factor is one. Half-transparent white,
    // stored as 128 in all four channels, adds 128 over black; multiplying by alpha again would
    // give about 64.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // The shader's output is stored and blended as it is, with no conversion to sRGB on write.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(m_program);
    // The shader takes points, not pixels: 1600 pixels at 2 pixels per point are passed as 800.
    glUniform2f(m_u_screen_size, static_cast<float>(size[0]) / pixels_per_point,
        static_cast<float>(size[1]) / pixels_per_point);
    glUniform1i(m_u_sampler, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_vao);
    // Unlike the index buffer, the array buffer binding isn't part of the vertex array, so it is
    // bound anew for the uploads in `paint`.
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
}

void Renderer::paint(std::array<std::uint32_t, 2> size, float ppp,
    std::span<const tessellator::ClippedPrimitive> primitives, color::Color32 clear)
{
    // glClear obeys the scissor box, so one left enabled would leave part of the old picture
    // standing.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]));
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    bind_state(size, ppp);

    auto to_pixels = [&](math::Rect const& clip, GLint out[4]) {
        // Round outward to whole pixels so feathered edges at the clip are kept.
        float x0 = std::clamp(std::floor(clip.min.x * ppp), 0.0f, static_cast<float>(size[0]));
        float y0 = std::clamp(std::floor(clip.min.y * ppp), 0.0f, static_cast<float>(size[1]));
        // The lower bound is x0, so an inverted or off-screen rectangle gives a width of zero
        // rather than a negative one.
        float x1 = std::clamp(std::ceil(clip.max.x * ppp), x0, static_cast<float>(size[0]));
        float y1 = std::clamp(std::ceil(clip.max.y * ppp), y0, static_cast<float>(size[1]));
        out[0] = static_cast<GLint>(x0);
        // GL counts rows from the bottom. In a framebuffer 100 pixels high, a clip from 15 to 30
        // down from the top starts at 100 - 30 = 70 and is 15 high.
        out[1] = static_cast<GLint>(static_cast<float>(size[1]) - y1);
        out[2] = static_cast<GLint>(x1 - x0);
        out[3] = static_cast<GLint>(y1 - y0);
    };

    for (tessellator::ClippedPrimitive const& prim : primitives) {
        GLint scissor[4];
        to_pixels(prim.clip_rect, scissor);
        if (scissor[2] <= 0 || scissor[3] <= 0)
            continue;
        if (auto const* m = std::get_if<mesh::Mesh>(&prim.primitive)) {
            if (m->is_empty())
                continue;
            auto it = m_textures.find(key(m->texture_id));
            if (it == m_textures.end())
                continue; // a texture that never arrived paints nothing rather than garbage
            glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
            glBindTexture(GL_TEXTURE_2D, it->second.gl);
            // Each mesh replaces the buffers' whole contents, so its indices count from its own
            // first vertex and need no offset.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(mesh::Vertex)),
                m->vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * sizeof(std::uint32_t)),
                m->indices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m->indices.size()), GL_UNSIGNED_INT, nullptr);
            continue;
        }
        auto const& callback = std::get<shape::PaintCallback>(prim.primitive);
        if (!callback.callback)
            continue;
        GLint viewport[4];
        // The viewport covers the callback's own rectangle, cut to the framebuffer, while the
        // scissor is the clip rectangle; the two can differ.
        to_pixels(callback.rect, viewport);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        (*callback.callback)(shape::PaintCallbackInfo { callback.rect, prim.clip_rect, ppp, size });
        bind_state(size, ppp); // the callback may have changed any state
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Reads the framebuffer currently bound for reading, so `size` should be the one it was painted
// at. The bytes are copied into the image unchanged, alpha included.
texture::ColorImage Renderer::read_screen(std::array<std::uint32_t, 2> size) const
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size[0]) * size[1] * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(
        0, 0, static_cast<GLsizei>(size[0]), static_cast<GLsizei>(size[1]), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    texture::ColorImage image(size[0], size[1]);
    std::size_t row = static_cast<std::size_t>(size[0]) * 4;
    for (std::size_t y = 0; y < size[1]; ++y) {
        // GL rows run bottom to top.
        std::uint8_t const* src = rgba.data() + (size[1] - 1 - y) * row;
        // With three rows, image row 0 is taken from GL row 2 and image row 2 from GL row 0.
        std::memcpy(&image.at(0, y), src, row);
    }
    return image;
}

} // namespace gui::render::gl
