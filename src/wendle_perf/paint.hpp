#pragma once

// The paint tally: shapes painted in a pass and an estimate of the GPU draw
// calls they need, written into the UI thread's record. The toolkit side only
// tells it, shape by shape, which clip and texture each one draws with.

#include "wendle_perf/budget.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace wendle_perf::paint {

/// A clip rectangle: minimum x, minimum y, maximum x, maximum y.
struct ClipRect {
    float min_x;
    float min_y;
    float max_x;
    float max_y;

    /// Nothing inside: a side that is not positive, or a NaN coordinate.
    bool is_empty() const { return !(min_x < max_x) || !(min_y < max_y); }
    bool same_as(ClipRect const& other) const
    {
        return min_x == other.min_x && min_y == other.min_y && max_x == other.max_x && max_y == other.max_y;
    }
};

/// A texture as the toolkit names it: managed by the toolkit or supplied by the user.
struct TextureId {
    enum class Kind : std::uint8_t { Managed, User };
    Kind kind;
    std::uint64_t number;

    friend bool operator==(TextureId const&, TextureId const&) = default;
};

/// The toolkit's default texture, holding the font atlas.
inline constexpr TextureId DEFAULT_TEXTURE { TextureId::Kind::Managed, 0 };

/// The tally of one pass.
class Tally {
public:
    /// A shape drawn from `texture`: continues the current draw call when the
    /// clip and texture are the same as the previous shape's.
    void add_textured(ClipRect const& clip, TextureId texture);
    /// Custom GPU painting: always a draw call of its own.
    void add_callback(ClipRect const& clip);

    std::uint32_t shapes() const { return m_shapes; }
    std::uint32_t draw_calls() const { return m_draw_calls; }

private:
    enum class Current : std::uint8_t { Nothing, Callback, Texture };

    ClipRect m_clip {};
    Current m_current = Current::Nothing;
    TextureId m_texture = DEFAULT_TEXTURE;
    std::uint32_t m_shapes = 0;
    std::uint32_t m_draw_calls = 0;
};

/// Bytes of an uploaded image of width x height RGBA pixels.
inline std::uint64_t image_bytes(std::uint64_t width, std::uint64_t height)
{
    return width * height * 4;
}

struct Painted {
    std::uint64_t texture_bytes;
    std::uint32_t shapes;
    std::uint32_t draw_calls;
};

/// Writes a pass's figures into the calling thread's last frame and newest recent
/// entry, then, when the process has a frame budget, prints the over-budget
/// report of the last frame to standard error.
void record_pass(Painted const& painted);

/// As record_pass, with the budget and the stream given.
void record_pass(Painted const& painted, std::optional<Budget> budget, std::FILE* out);

} // namespace wendle_perf::paint
