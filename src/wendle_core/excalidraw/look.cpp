// Colours for a dark background, and the hash of an element's look.

#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_shared/color.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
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

    // Everything is fed through one of these sinks: the caller's hasher, or
    // a plain byte string that a frame hashes in one go.
    struct StringSink {
        std::string& bytes;
        void write(void const* data, size_t size) { bytes.append(static_cast<char const*>(data), size); }
    };

    template<typename Sink> void feed(Sink& sink, uint8_t byte)
    {
        sink.write(&byte, 1);
    }

    template<typename Sink> void feed(Sink& sink, uint32_t value)
    {
        sink.write(&value, sizeof value);
    }

    template<typename Sink> void feed(Sink& sink, float value)
    {
        feed(sink, std::bit_cast<uint32_t>(value));
    }

    template<typename Sink> void feed(Sink& sink, std::string_view text)
    {
        sink.write(text.data(), text.size());
        feed(sink, uint8_t { 0xFF });
    }

    template<typename Sink> void feed(Sink& sink, std::optional<std::string> const& text)
    {
        feed(sink, uint8_t { text.has_value() });
        if (text)
            feed(sink, std::string_view(*text));
    }

    template<typename Sink> void feed_look(Element const& element, Sink& sink)
    {
        feed(sink, std::string_view(element.id));
        feed(sink, static_cast<uint8_t>(element.kind.tag()));
        if (element.kind.tag() == Kind::Other)
            feed(sink, element.kind.type());
        // Fed as a run of floats, each its bytes in order: the same bytes as
        // one value at a time, in one write.
        float const values[] = { element.x, element.y, element.width, element.height, element.angle,
            element.stroke_width, element.roughness, element.opacity, element.font_size };
        sink.write(values, sizeof values);
        static_assert(sizeof(Point) == 2 * sizeof(float) && offsetof(Point, y) == sizeof(float));
        if (!element.points.empty())
            sink.write(element.points.data(), element.points.size() * sizeof(Point));
        for (std::string const* text : { &element.stroke_color, &element.background_color, &element.fill_style,
                 &element.stroke_style, &element.text, &element.text_align })
            feed(sink, std::string_view(*text));
        feed(sink, element.seed);
        feed(sink, uint8_t { element.rounded });
        feed(sink, element.font_family);
        feed(sink, uint8_t { element.is_deleted });
        feed(sink, element.start_arrowhead);
        feed(sink, element.end_arrowhead);
        feed(sink, element.container_id);
    }

} // namespace

void hash_look(Element const& element, LookHasher& hasher)
{
    feed_look(element, hasher);
}

void append_look(Element const& element, std::string& bytes)
{
    StringSink sink { bytes };
    feed_look(element, sink);
}

} // namespace wendle_core::excalidraw
