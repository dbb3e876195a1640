#pragma once
// Texture ids, images and the changes a frame makes to the GPU's textures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/color.hpp"

namespace gui::texture_manager {
class TextureManager;
} // namespace gui::texture_manager

namespace gui::texture {

/// Who owns a texture: the toolkit's texture manager, or the application
/// (which registered a GPU texture of its own with the renderer).
enum class TextureKind : std::uint8_t { Managed, User };

struct TextureId {
    TextureKind kind = TextureKind::Managed;
    std::uint64_t number = 0;

    static constexpr TextureId managed(std::uint64_t n) { return { TextureKind::Managed, n }; }
    static constexpr TextureId user(std::uint64_t n) { return { TextureKind::User, n }; }
    constexpr bool operator==(TextureId const&) const = default;
};

/// Managed texture 0 holds the font atlas; its texel (0, 0) is opaque white, so
/// untextured shapes sample it at WHITE_UV and get their vertex colour.
inline constexpr TextureId DEFAULT_TEXTURE = TextureId::managed(0);

/// The largest texture side the toolkit ever asks for; a platform may lower it.
inline constexpr std::size_t MAX_TEXTURE_SIDE = 2048;

/// An RGBA image, premultiplied, rows top to bottom.
struct ColorImage {
    std::array<std::size_t, 2> size { 0, 0 };
    std::vector<color::Color32> pixels;

    ColorImage() = default;
    ColorImage(std::size_t width, std::size_t height, color::Color32 fill = color::Color32::TRANSPARENT)
        : size { width, height }
        , pixels(width * height, fill)
    {
    }
    /// From straight-alpha RGBA bytes, as decoders deliver them.
    static ColorImage from_rgba_unmultiplied(std::size_t width, std::size_t height, std::uint8_t const* rgba);
    /// From premultiplied RGBA bytes, as a framebuffer read-back delivers them.
    static ColorImage from_rgba_premultiplied(std::size_t width, std::size_t height, std::uint8_t const* rgba);

    std::size_t width() const { return size[0]; }
    std::size_t height() const { return size[1]; }
    color::Color32& at(std::size_t x, std::size_t y) { return pixels[y * size[0] + x]; }
    color::Color32 const& at(std::size_t x, std::size_t y) const { return pixels[y * size[0] + x]; }
    /// A copy scaled down (box filter) so the larger side is at most `max_side`;
    /// images that already fit are copied as they are.
    ColorImage fit_to_max_side(std::size_t max_side) const;
    /// The rectangle at (x, y) of size (w, h); the caller keeps it inside.
    ColorImage region(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const;
};

enum class TextureFilter : std::uint8_t { Linear, Nearest };
enum class TextureWrap : std::uint8_t { ClampToEdge, Repeat, MirroredRepeat };

struct TextureOptions {
    TextureFilter magnification = TextureFilter::Linear;
    TextureFilter minification = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::ClampToEdge;
    constexpr bool operator==(TextureOptions const&) const = default;
};

/// A whole new image for a texture (pos empty), or a patch written at pos.
struct ImageDelta {
    std::shared_ptr<const ColorImage> image;
    TextureOptions options;
    std::optional<std::array<std::size_t, 2>> pos;

    bool is_whole() const { return !pos.has_value(); }
};

/// What the renderer must do to its textures before painting a frame: first
/// every `set` in order, then, after painting, every `free`.
struct TexturesDelta {
    std::vector<std::pair<TextureId, ImageDelta>> set;
    std::vector<TextureId> free;

    bool is_empty() const { return set.empty() && free.empty(); }
    void append(TexturesDelta other);
    void clear()
    {
        set.clear();
        free.clear();
    }
};

/// Shared ownership of a managed texture: copies share it, and the last copy to
/// go frees it. Once the context that made it is gone, dropping the last copy
/// does nothing. Drop handles on the UI thread, where the context runs.
class TextureHandle {
public:
    TextureHandle(std::weak_ptr<texture_manager::TextureManager> manager, TextureId id);

    TextureId id() const { return m_owner->id; }
    /// How many handles share the texture, this one included.
    long use_count() const { return m_owner.use_count(); }
    bool operator==(TextureHandle const& other) const { return m_owner == other.m_owner; }

private:
    struct Owner {
        std::weak_ptr<texture_manager::TextureManager> manager;
        TextureId id;
        Owner(std::weak_ptr<texture_manager::TextureManager> m, TextureId i)
            : manager(std::move(m))
            , id(i)
        {
        }
        Owner(Owner const&) = delete;
        Owner& operator=(Owner const&) = delete;
        ~Owner();
    };
    std::shared_ptr<const Owner> m_owner;
};

} // namespace gui::texture

namespace gui {
using texture::ColorImage;
using texture::TextureHandle;
using texture::TextureId;
using texture::TexturesDelta;
} // namespace gui
