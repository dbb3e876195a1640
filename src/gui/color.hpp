#pragma once
// Colours. Everything the toolkit paints is premultiplied by alpha, from the
// shape to the framebuffer: straight alpha mixed in anywhere shows as dark
// fringes around translucent edges.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gui::color {

/// 8-bit RGBA, premultiplied by alpha.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return { r, g, b, 255 }; }
    static constexpr Color32 from_gray(std::uint8_t v) { return { v, v, v, 255 }; }
    static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    {
        return { r, g, b, a };
    }
    /// Premultiplies straight-alpha channels, rounding to nearest.
    static constexpr Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
    {
        auto mul = [a](std::uint8_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
        return { mul(r), mul(g), mul(b), a };
    }
    /// Opaque colour at alpha `alpha` (0..1), for translucent fills.
    static Color32 from_rgb_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha)
    {
        float a = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
        return from_rgba_unmultiplied(r, g, b, static_cast<std::uint8_t>(std::lround(a)));
    }

    constexpr bool is_opaque() const { return a == 255; }
    constexpr bool is_transparent() const { return r == 0 && g == 0 && b == 0 && a == 0; }
    /// Scales all four channels: for premultiplied colours this is fading.
    Color32 gamma_multiply(float factor) const
    {
        if (!(factor < 1.0f))
            return *this;
        float f = std::max(factor, 0.0f);
        auto mul = [f](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * f)); };
        return { mul(r), mul(g), mul(b), mul(a) };
    }
    /// The same colour made fully opaque (alpha 255, channels unmultiplied).
    Color32 to_opaque() const
    {
        if (a == 0)
            return { 0, 0, 0, 255 };
        auto un = [this](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a)); };
        return { un(r), un(g), un(b), 255 };
    }
    /// Straight-alpha channels, as image files store them.
    constexpr void to_unmultiplied(std::uint8_t out[4]) const
    {
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        }
        auto un = [this](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a)); };
        out[0] = un(r);
        out[1] = un(g);
        out[2] = un(b);
        out[3] = a;
    }
    constexpr bool operator==(Color32 const&) const = default;

    static const Color32 TRANSPARENT;
    static const Color32 BLACK;
    static const Color32 WHITE;
    static const Color32 RED;
    static const Color32 GREEN;
    static const Color32 BLUE;
};

inline constexpr Color32 Color32::TRANSPARENT { 0, 0, 0, 0 };
inline constexpr Color32 Color32::BLACK { 0, 0, 0, 255 };
inline constexpr Color32 Color32::WHITE { 255, 255, 255, 255 };
inline constexpr Color32 Color32::RED { 255, 0, 0, 255 };
inline constexpr Color32 Color32::GREEN { 0, 255, 0, 255 };
inline constexpr Color32 Color32::BLUE { 0, 0, 255, 255 };

/// Linear interpolation of premultiplied colours (valid because premultiplied
/// colours interpolate without fringes).
inline Color32 mix(Color32 a, Color32 b, float t)
{
    auto l = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    return { l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a) };
}

} // namespace gui::color

namespace gui {
using color::Color32;
} // namespace gui
