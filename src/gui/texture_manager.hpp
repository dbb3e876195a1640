#pragma once
// The toolkit's own textures, by id: created, patched and freed during a
// frame, with the changes collected for the renderer.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "gui/texture.hpp"

namespace gui::texture_manager {

using texture::ColorImage;
using texture::ImageDelta;
using texture::TextureId;
using texture::TextureOptions;

struct TextureMeta {
    std::string name;
    std::array<std::size_t, 2> size { 0, 0 };
    TextureOptions options;
};

class TextureManager {
public:
    /// Registers a new managed texture holding `image`, scaled down first when its
    /// larger side exceeds the limit.
    TextureId alloc(std::string name, ColorImage const& image, TextureOptions options = {});
    /// Makes `id` hold exactly this image, creating it when it does not exist;
    /// used for well-known ids such as the font atlas.
    void set_whole(TextureId id, std::string name, ColorImage const& image, TextureOptions options = {});
    /// Writes `image` into the texture at `pos`. Patches that would reach
    /// outside the texture, or ids that are unknown, are ignored and answer false.
    bool set_part(TextureId id, std::array<std::size_t, 2> pos, ColorImage const& image);
    /// Forgets the texture; the renderer drops it after the frame is painted.
    void free(TextureId id);

    TextureMeta const* meta(TextureId id) const;
    std::size_t count() const { return m_metas.size(); }
    /// The bytes the held textures take on the GPU (width × height × 4 each),
    /// kept as they come and go so reading it costs nothing.
    std::size_t bytes() const { return m_bytes; }

    /// The largest side allowed, 2048 or less.
    std::size_t max_texture_side() const { return m_max_side; }
    void set_max_texture_side(std::size_t side);

    /// Moves the changes collected since the last call to the end of `out`.
    void take_delta_into(texture::TexturesDelta& out);

private:
    std::unordered_map<std::uint64_t, TextureMeta> m_metas;
    std::uint64_t m_next_number = 1; // managed 0 is the font atlas
    std::size_t m_bytes = 0;
    std::size_t m_max_side = texture::MAX_TEXTURE_SIDE;
    texture::TexturesDelta m_delta;
};

} // namespace gui::texture_manager

namespace gui {
using texture_manager::TextureManager;
} // namespace gui
