/*
 * Keeps a record of each managed texture's name, size and options, while the pixels go only into a
 * queue of changes. Creating, patching and freeing update the records and append to that queue,
 * which take_delta_into empties into the caller's delta.
 */
#include "gui/texture_manager.hpp"

#include <algorithm>
#include <cassert>
#include <memory>

namespace gui::texture_manager {

namespace {

    std::size_t bytes_of(std::array<std::size_t, 2> size)
    {
        return size[0] * size[1] * sizeof(color::Color32);
    }

} // namespace

// Numbers only count up, so a late free of an old id can't hit a newer texture.
TextureId TextureManager::alloc(std::string name, ColorImage const& image, TextureOptions options)
{
    TextureId id = TextureId::managed(m_next_number++);
    set_whole(id, std::move(name), image, options);
    return id;
}

void TextureManager::set_whole(TextureId id, std::string name, ColorImage const& image, TextureOptions options)
{
    assert(id.kind == texture::TextureKind::Managed && "only managed textures are uploaded by the toolkit");
    auto fitted = std::make_shared<const ColorImage>(image.fit_to_max_side(m_max_side));
    // A new id gets an empty 0 × 0 record here, so the next line subtracts nothing for it. That
    // line must run before the record is overwritten, since it needs the old size: going from 64 ×
    // 64 to 128 × 128 takes off 16384 bytes and adds 65536.
    TextureMeta& meta = m_metas[id.number];
    m_bytes = m_bytes - bytes_of(meta.size) + bytes_of(fitted->size);
    meta = TextureMeta { std::move(name), fitted->size, options };
    m_delta.set.push_back({ id, ImageDelta { std::move(fitted), options, std::nullopt } });
}

// Positions count in the stored size, after any scaling by set_whole.
bool TextureManager::set_part(TextureId id, std::array<std::size_t, 2> pos, ColorImage const& image)
{
    auto it = m_metas.find(id.number);
    if (id.kind != texture::TextureKind::Managed || it == m_metas.end())
        return false;
    auto const& size = it->second.size;
    // Checking pos first keeps the unsigned subtractions from wrapping. In a texture 256 wide, a
    // patch at 250 may be 6 wide but not 7.
    if (pos[0] > size[0] || pos[1] > size[1] || image.width() > size[0] - pos[0] || image.height() > size[1] - pos[1])
        return false;
    m_delta.set.push_back({ id, ImageDelta { std::make_shared<const ColorImage>(image), it->second.options, pos } });
    return true;
}

// A second free of the same id finds no record, so its bytes are subtracted once. Images already
// queued for it stay queued.
void TextureManager::free(TextureId id)
{
    if (id.kind != texture::TextureKind::Managed)
        return;
    auto it = m_metas.find(id.number);
    if (it == m_metas.end())
        return;
    m_bytes -= bytes_of(it->second.size);
    m_metas.erase(it);
    m_delta.free.push_back(id);
}

TextureMeta const* TextureManager::meta(TextureId id) const
{
    if (id.kind != texture::TextureKind::Managed)
        return nullptr;
    auto it = m_metas.find(id.number);
    return it == m_metas.end() ? nullptr : &it->second;
}

void TextureManager::set_max_texture_side(std::size_t side)
{
    // Applies to images set from now on; textures already held keep their size.
    m_max_side = std::clamp<std::size_t>(side, 1, texture::MAX_TEXTURE_SIDE);
}

void TextureManager::take_delta_into(texture::TexturesDelta& out)
{
    if (m_delta.is_empty())
        return;
    if (out.is_empty()) {
        std::swap(out, m_delta);
        m_delta.clear();
        return;
    }
    out.append(std::move(m_delta));
    m_delta.clear();
}

} // namespace gui::texture_manager
