/*
 * Runs the gui without a window or GPU: it stands in for the host's input, keeps textures in
 * memory and draws triangles on the CPU. A frame starts with prepare(), which completes the input,
 * and ends with finish(), which takes in the output, tessellates it and queues replies for the
 * next prepare(). render() then draws the stored primitives through rasterize(). Textures,
 * screenshot requests, paste requests and the clipboard carry over between frames.
 */
#include "gui/headless.hpp"

#include <algorithm>
#include <cmath>

namespace gui::headless {

using color::Color32;
using texture::ColorImage;

// The top bit tells user textures from the others, so the same number in both kinds gives two
// keys. The number keeps its lower 63 bits.
std::uint64_t TextureStore::key(texture::TextureId id)
{
    return (id.kind == texture::TextureKind::User ? (1ull << 63) : 0ull) | (id.number & ~(1ull << 63));
}

// An image without a position replaces the whole texture; one with a position is a patch copied in
// row by row. Entries apply in order, so a texture must be set before its patches. A patch for an
// unknown texture, or one reaching past the edge, is dropped whole: 4 texels wide at x 6 does not
// fit a width of 8.
void TextureStore::set(texture::TexturesDelta const& delta)
{
    for (auto const& [id, image_delta] : delta.set) {
        if (!image_delta.image)
            continue;
        ColorImage const& patch = *image_delta.image;
        if (!image_delta.pos) {
            m_images[key(id)] = patch;
            continue;
        }
        auto it = m_images.find(key(id));
        if (it == m_images.end())
            continue;
        auto [x, y] = *image_delta.pos;
        ColorImage& image = it->second;
        if (x + patch.width() > image.width() || y + patch.height() > image.height())
            continue;
        for (std::size_t row = 0; row < patch.height(); ++row)
            std::copy_n(&patch.at(0, row), patch.width(), &image.at(x, y + row));
    }
}

// Separate from set() so that a frame can still be drawn with the textures it frees.
void TextureStore::free(texture::TexturesDelta const& delta)
{
    for (texture::TextureId const& id : delta.free)
        m_images.erase(key(id));
}

ColorImage const* TextureStore::get(texture::TextureId id) const
{
    auto it = m_images.find(key(id));
    return it == m_images.end() ? nullptr : &it->second;
}

namespace {

    struct Rgba {
        float r, g, b, a;
    };

    Rgba to_rgba(Color32 c)
    {
        return { c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f };
    }

    // Bilinear, clamped to the edge, as GL_LINEAR with GL_CLAMP_TO_EDGE samples.
    Rgba sample(ColorImage const& image, math::Pos2 uv)
    {
        // Texel centres sit at half coordinates, hence the shift. At width 4, uv.x 0.5 becomes
        // 1.5, an even blend of texels 1 and 2.
        float x = uv.x * static_cast<float>(image.width()) - 0.5f;
        float y = uv.y * static_cast<float>(image.height()) - 0.5f;
        float fx = std::floor(x), fy = std::floor(y);
        float tx = x - fx, ty = y - fy;
        // The upper bound would be -1 for an empty image, which std::clamp does not allow;
        // rasterize() skips such textures beforehand.
        auto clamp_x = [&](float v) { return static_cast<std::size_t>(std::clamp(v, 0.0f, image.width() - 1.0f)); };
        auto clamp_y = [&](float v) { return static_cast<std::size_t>(std::clamp(v, 0.0f, image.height() - 1.0f)); };
        Rgba c00 = to_rgba(image.at(clamp_x(fx), clamp_y(fy)));
        Rgba c10 = to_rgba(image.at(clamp_x(fx + 1), clamp_y(fy)));
        Rgba c01 = to_rgba(image.at(clamp_x(fx), clamp_y(fy + 1)));
        Rgba c11 = to_rgba(image.at(clamp_x(fx + 1), clamp_y(fy + 1)));
        auto mix = [&](float a, float b, float c, float d) {
            return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
        };
        return { mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a) };
    }

    std::uint8_t to_byte(float v)
    {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }

    // Scales each triangle to pixels, tests the pixel centres in its clipped bounding box, and
    // blends the interpolated colour times the texture into the target. clip_px must lie within
    // the target, because pixels are written by the loop's coordinates.
    void draw_mesh(
        mesh::Mesh const& mesh, math::Rect const& clip_px, float ppp, ColorImage const& tex, ColorImage& target)
    {
        // Stops before an incomplete triple at the end of the indices.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            mesh::Vertex const* v[3] = { &mesh.vertices[mesh.indices[i]], &mesh.vertices[mesh.indices[i + 1]],
                &mesh.vertices[mesh.indices[i + 2]] };
            math::Pos2 p[3] = { v[0]->pos * ppp, v[1]->pos * ppp, v[2]->pos * ppp };
            float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            // A triangle this thin covers nothing worth drawing, and the weights below are divided
            // by its area.
            if (std::abs(area) < 1e-12f)
                continue;
            math::Rect box = math::Rect::nothing();
            for (auto& q : p)
                box.extend_with(q);
            box = box.intersect(clip_px);
            int x0 = static_cast<int>(std::floor(box.min.x)), x1 = static_cast<int>(std::ceil(box.max.x));
            int y0 = static_cast<int>(std::floor(box.min.y)), y1 = static_cast<int>(std::ceil(box.max.y));
            Rgba c[3] = { to_rgba(v[0]->color), to_rgba(v[1]->color), to_rgba(v[2]->color) };
            // The edge opposite each corner, as a function positive inside the
            // triangle whichever way it winds. A pixel centre exactly on an
            // edge belongs to one of the two triangles sharing it, as on a
            // GPU: to the one the edge's inward normal points down (or right)
            // into. Counted by both, a see-through fill was blended twice
            // there and showed as a dark line, as along a corner's 45° seam
            // at two pixels a point.
            double const sign = area > 0.0f ? 1.0 : -1.0;
            struct Edge {
                double ax, ay, dx, dy;
                bool owns_ties;
            };
            Edge edges[3];
            for (int k = 0; k < 3; ++k) {
                // Edge k joins the two corners other than k, so its function is zero along that
                // edge and reaches the whole area at corner k. Divided by that area, it is corner
                // k's weight.
                math::Pos2 const a = p[(k + 1) % 3], b = p[(k + 2) % 3];
                Edge& e = edges[k];
                e.ax = a.x;
                e.ay = a.y;
                e.dx = static_cast<double>(b.x) - a.x;
                e.dy = static_cast<double>(b.y) - a.y;
                double const nx = -e.dy * sign, ny = e.dx * sign;
                e.owns_ties = ny > 0.0 || (ny == 0.0 && nx > 0.0);
            }
            double const whole = std::abs(static_cast<double>(area));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    math::Pos2 s { static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f };
                    // The extra comparisons leave out centres lying exactly on the clip's right or
                    // bottom edge.
                    if (!clip_px.contains(s) || s.x >= clip_px.max.x || s.y >= clip_px.max.y)
                        continue;
                    double e[3];
                    bool inside = true;
                    // Stops at the first edge that fails, leaving later entries of e unset; they
                    // are read only when all three passed.
                    for (int k = 0; k < 3 && inside; ++k) {
                        Edge const& g = edges[k];
                        e[k] = (g.dx * (s.y - g.ay) - g.dy * (s.x - g.ax)) * sign;
                        inside = e[k] > 0.0 || (e[k] == 0.0 && g.owns_ties);
                    }
                    if (!inside)
                        continue;
                    float const w0 = static_cast<float>(e[0] / whole);
                    float const w1 = static_cast<float>(e[1] / whole);
                    // Taken as the remainder so that the weights add up to one.
                    float const w2 = 1.0f - w0 - w1;
                    math::Pos2 uv = v[0]->uv * w0 + v[1]->uv * w1 + v[2]->uv * w2;
                    Rgba t = sample(tex, uv);
                    Rgba src { (c[0].r * w0 + c[1].r * w1 + c[2].r * w2) * t.r,
                        (c[0].g * w0 + c[1].g * w1 + c[2].g * w2) * t.g,
                        (c[0].b * w0 + c[1].b * w1 + c[2].b * w2) * t.b,
                        (c[0].a * w0 + c[1].a * w1 + c[2].a * w2) * t.a };
                    Color32& dst = target.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
                    Rgba d = to_rgba(dst);
                    // Colours are premultiplied, so the source is added as it is and only the
                    // target is scaled. Red 0.5 at alpha 0.5 over white gives 0.5 + 1.0 * 0.5 =
                    // 1.0.
                    float k = 1.0f - src.a;
                    dst = { to_byte(src.r + d.r * k), to_byte(src.g + d.g * k), to_byte(src.b + d.b * k),
                        to_byte(src.a + d.a * k) };
                }
            }
        }
    }

} // namespace

// Primitives are drawn in the order given, each blended over those before. One whose texture is
// unknown or empty is skipped.
void rasterize(std::span<const tessellator::ClippedPrimitive> primitives, float ppp, TextureStore const& textures,
    ColorImage& target)
{
    math::Rect screen { { 0, 0 }, { static_cast<float>(target.width()), static_cast<float>(target.height()) } };
    for (auto const& prim : primitives) {
        auto const* mesh = std::get_if<mesh::Mesh>(&prim.primitive);
        if (!mesh)
            continue; // paint callbacks need a GPU
        ColorImage const* tex = textures.get(mesh->texture_id);
        if (!tex || tex->pixels.empty())
            continue;
        // Rounds the clip outward to whole pixels: at 1.5 pixels a point, 3 to 5 points is 4.5 to
        // 7.5, so pixels 4 to 8.
        math::Rect clip { { std::floor(prim.clip_rect.min.x * ppp), std::floor(prim.clip_rect.min.y * ppp) },
            { std::ceil(prim.clip_rect.max.x * ppp), std::ceil(prim.clip_rect.max.y * ppp) } };
        clip = clip.intersect(screen);
        if (clip.is_empty())
            continue;
        draw_mesh(*mesh, clip, ppp, *tex, target);
    }
}

Headless::Headless(math::Vec2 size, float pixels_per_point)
    : m_size(size)
    , m_pixels_per_point(pixels_per_point)
    , m_tessellator(pixels_per_point)
{
}

std::array<std::size_t, 2> Headless::size_in_pixels() const
{
    return { static_cast<std::size_t>(std::lround(m_size.x * m_pixels_per_point)),
        static_cast<std::size_t>(std::lround(m_size.y * m_pixels_per_point)) };
}

// Fills in only what the caller left unset. The default clock advances a sixtieth of a second per
// call, so the third frame gets 2/60 whatever the real time. The counter moves even when the
// caller supplies a time.
void Headless::prepare(input::RawInput& raw)
{
    if (!raw.screen_rect)
        raw.screen_rect = math::Rect::from_min_size({}, m_size);
    if (!raw.viewport.native_pixels_per_point)
        raw.viewport.native_pixels_per_point = m_pixels_per_point;
    if (!raw.time)
        raw.time = static_cast<double>(m_frames) / 60.0;
    ++m_frames;
    // Requests gathered by the last finish() are all answered with the one picture it took, then
    // cleared so that none is answered twice.
    for (std::uint64_t user_data : m_screenshot_requests)
        raw.events.push_back(input::ScreenshotEvent { m_screenshot, user_data });
    m_screenshot_requests.clear();
    m_screenshot.reset();
    // Pastes are answered here and not when asked for, so text copied in the same frame as the
    // request is what gets pasted.
    for (; m_pastes_asked > 0; --m_pastes_asked)
        raw.events.push_back(input::PasteEvent { m_clipboard, std::nullopt });
}

// Needs m_output to hold the frame just run. The order matters: new textures go in before a
// screenshot may sample them, and the tessellator gets its scale and atlas size before it is used.
void Headless::finish()
{
    m_textures.set(m_output.textures_delta);
    m_tessellator.set_pixels_per_point(m_output.pixels_per_point);
    m_tessellator.set_font_atlas_size(m_output.font_atlas_size);
    m_primitive_count = m_tessellator.tessellate_shapes(m_output.shapes, m_primitives);
    for (output::ViewportCommand const& command : m_output.viewport_commands) {
        if (auto const* shot = std::get_if<output::command::Screenshot>(&command))
            m_screenshot_requests.push_back(shot->user_data);
        else if (std::holds_alternative<output::command::RequestPaste>(command))
            ++m_pastes_asked;
    }
    if (m_output.platform_output.copied_text)
        m_clipboard = *m_output.platform_output.copied_text;
    // A screenshot shows the frame that asked for it, painted before the frees apply.
    if (!m_screenshot_requests.empty())
        m_screenshot = std::make_shared<const ColorImage>(render());
    m_textures.free(m_output.textures_delta);
}

// After finish(), textures freed by that frame are gone, so meshes using them are left out here
// though its screenshot has them. The image's size comes from m_size and m_pixels_per_point, while
// shapes are scaled by the output's own pixels_per_point.
ColorImage Headless::render(Color32 clear) const
{
    auto [w, h] = size_in_pixels();
    ColorImage image(w, h, clear);
    rasterize(primitives(), m_output.pixels_per_point, m_textures, image);
    return image;
}

} // namespace gui::headless
