// Colours for a dark background, and the hash of an element's look.

#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_shared/color.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <xxhash.h>

namespace wendle_core::excalidraw {

std::string dark_color(std::string_view color)
{
    if (color.empty() || !color.starts_with('#'))
        return std::string(color);
    auto const parsed = wendle_shared::color::parse_hex(color.substr(1));
    if (!parsed)
        return std::string(color);

    auto invert = [](uint8_t byte) {
        float const c = static_cast<float>(byte) / 255;
        return c + (1 - 2 * c) * 0.93f;
    };
    float const r = invert(parsed->red);
    float const g = invert(parsed->green);
    float const b = invert(parsed->blue);
    float const y = 0.299f * r + 0.587f * g + 0.114f * b;
    float const i = 0.596f * r - 0.274f * g - 0.322f * b;
    float const q = 0.211f * r - 0.523f * g + 0.312f * b;
    // The signs of this back-conversion already turn the hue half round;
    // negating I and Q as well would cancel it (reds would come out cyan).
    float const channels[] = {
        y - 0.956f * i - 0.621f * q,
        y + 0.272f * i + 0.647f * q,
        y + 1.106f * i - 1.703f * q,
    };
    auto byte = [](float channel) { return static_cast<uint8_t>(std::round(std::clamp(channel, 0.0f, 1.0f) * 255)); };
    return wendle_shared::color::to_hex_alpha({ byte(channels[0]), byte(channels[1]), byte(channels[2]), 255 });
}

Xxh3Hasher::Xxh3Hasher()
    : m_state(XXH3_createState())
{
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(m_state));
}

Xxh3Hasher::~Xxh3Hasher()
{
    XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
}

void Xxh3Hasher::write(void const* data, size_t size)
{
    XXH3_64bits_update(static_cast<XXH3_state_t*>(m_state), data, size);
}

uint64_t Xxh3Hasher::finish() const
{
    return XXH3_64bits_digest(static_cast<XXH3_state_t const*>(m_state));
}

namespace {

    void feed(LookHasher& hasher, uint8_t byte)
    {
        hasher.write(&byte, 1);
    }

    void feed(LookHasher& hasher, uint32_t value)
    {
        hasher.write(&value, sizeof value);
    }

    void feed(LookHasher& hasher, float value)
    {
        feed(hasher, std::bit_cast<uint32_t>(value));
    }

    void feed(LookHasher& hasher, std::string_view text)
    {
        hasher.write(text.data(), text.size());
        feed(hasher, uint8_t { 0xFF });
    }

    void feed(LookHasher& hasher, std::optional<std::string> const& text)
    {
        feed(hasher, uint8_t { text.has_value() });
        if (text)
            feed(hasher, std::string_view(*text));
    }

} // namespace

void hash_look(Element const& element, LookHasher& hasher)
{
    feed(hasher, std::string_view(element.id));
    feed(hasher, static_cast<uint8_t>(element.kind.tag()));
    if (element.kind.tag() == Kind::Other)
        feed(hasher, element.kind.type());
    for (float value : { element.x, element.y, element.width, element.height, element.angle, element.stroke_width,
             element.roughness, element.opacity, element.font_size })
        feed(hasher, value);
    for (Point const& point : element.points) {
        feed(hasher, point.x);
        feed(hasher, point.y);
    }
    for (std::string const* text : { &element.stroke_color, &element.background_color, &element.fill_style,
             &element.stroke_style, &element.text, &element.text_align })
        feed(hasher, std::string_view(*text));
    feed(hasher, element.seed);
    feed(hasher, uint8_t { element.rounded });
    feed(hasher, element.font_family);
    feed(hasher, uint8_t { element.is_deleted });
    feed(hasher, element.start_arrowhead);
    feed(hasher, element.end_arrowhead);
    feed(hasher, element.container_id);
}

} // namespace wendle_core::excalidraw
