// Painting every icon through the active pack, and choosing the icons of
// files and folders.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/icons/pen.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace wendle_ui::icons {

using gui::Color32;
using gui::math::Rect;

namespace {

    // Texture coordinates run from 0 to 1 on each axis, so a picture is drawn entire, whatever its
    // size in pixels.
    Rect const WHOLE_TEXTURE { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    gui::texture::TextureOptions const PICTURE_OPTIONS { gui::texture::TextureFilter::Linear,
        gui::texture::TextureFilter::Linear, gui::texture::TextureWrap::ClampToEdge };

    Rect centred_square(Rect const& rect, float side)
    {
        return Rect::from_center_size(rect.center(), { side, side });
    }

    // A colour with alpha 128 gives an untinted picture the multiplier (128, 128, 128, 128). In
    // premultiplied terms that is white at half strength, so the picture keeps its hues and loses
    // half its opacity.
    void paint_picture(gui::Painter& painter, gui::TextureId texture, Rect const& square, Color32 color, bool tint)
    {
        // A silhouette takes the colour; a picture in its own colours only fades with it.
        Color32 multiply = tint ? color : Color32::from_rgba_premultiplied(color.a, color.a, color.a, color.a);
        painter.image(texture, square, WHOLE_TEXTURE, multiply);
    }

    // True as soon as one part carries a motion. paint_registered asks the animation clock only
    // then; a still drawing is painted at second 0.
    bool moves(canvas::Canvas const& canvas)
    {
        return std::any_of(
            canvas.parts.begin(), canvas.parts.end(), [](wendle_plugin::drawing::Part const& p) { return p.motion; });
    }

    // Paints what the registry holds for `named`; false when it holds nothing.
    // The registry lock is held while a missing texture uploads, never while a
    // drawing paints or the animation clock is asked.
    bool paint_registered(gui::Painter& painter, Named named, Rect const& rect, float side, Color32 color,
        float picture_limit, float drawing_limit)
    {
        Rect picture = centred_square(rect, std::min(side, picture_limit));
        registered::Table& table = registered::table();
        // Stays empty until the clock has been asked, which is also how the loop tells its second
        // pass from its first.
        std::optional<std::size_t> chosen_frame;
        std::shared_ptr<canvas::Canvas const> drawing;
        // Runs at most twice. A still picture or a drawing ends the first pass; a moving one has
        // its frame count noted, asks the clock unlocked, then comes round to lock and look the
        // entry up afresh, since references into the table can't be relied on once the lock is
        // released.
        for (;;) {
            std::unique_lock lock(table.mutex);
            auto it = table.entries.find(named.index);
            // On the second pass this also covers an entry removed while the clock was asked. The
            // caller then falls back to the icon's own drawing.
            if (it == table.entries.end())
                return false;
            // The handle is kept in the entry, so the upload happens on the first paint and later
            // frames reuse the texture.
            if (auto* still = std::get_if<registered::Picture>(&it->second)) {
                if (!still->texture)
                    still->texture = painter.ctx().load_texture_handle(
                        "icon-registered-" + std::to_string(named.index), still->image, PICTURE_OPTIONS);
                paint_picture(painter, still->texture->id(), picture, color, still->tint);
                return true;
            }
            if (auto* drawn = std::get_if<registered::Drawn>(&it->second)) {
                // The shared pointer keeps the canvas alive after the break releases the lock,
                // even if the entry is replaced while it paints.
                drawing = drawn->canvas;
                break;
            }
            auto& moving = std::get<registered::Moving>(it->second);
            // A moving picture without frames counts as handled: nothing is painted and the caller
            // doesn't fall back. The clamp below relies on this too, as size() - 1 would wrap
            // around for an empty list.
            if (moving.frames.empty())
                return true;
            if (!chosen_frame) {
                // Copied out while the lock is still held, because `moving` refers into the table.
                std::size_t count = moving.frames.size();
                bool loops = moving.loops;
                double period = moving.period;
                lock.unlock();
                chosen_frame = anim::frame(painter, named.index, picture, count, loops, period);
                continue;
            }
            // The entry may have been replaced while the clock was asked.
            std::size_t shown = std::min(*chosen_frame, moving.frames.size() - 1);
            // If frame 7 was chosen and the entry now has 4 frames, `shown` is 3. at() throws when
            // the index has no slot, so `textures` needs one for each frame.
            std::optional<gui::TextureHandle>& texture = moving.textures.at(shown);
            if (!texture)
                texture = painter.ctx().load_texture_handle(
                    "icon-registered-" + std::to_string(named.index) + "-" + std::to_string(shown),
                    moving.frames[shown], PICTURE_OPTIONS);
            paint_picture(painter, texture->id(), picture, color, moving.tint);
            return true;
        }
        Rect square = centred_square(rect, std::min(side, drawing_limit));
        double seconds = 0.0;
        if (moves(*drawing)) {
            gui::Context& ctx = painter.ctx();
            seconds = anim::clock_in(ctx, named.index, anim::pointer_near(ctx, square)).second;
        }
        drawing->paint_at(painter, square, color, seconds);
        return true;
    }

    // A kind without a case here gets Attachment, the same icon file() gives an extension of no
    // known kind.
    Icon kind_icon(wendle_plugin::kinds::Kind kind)
    {
        using K = wendle_plugin::kinds::Kind;
        switch (kind.value()) {
        case K::Code:
            return Icon::FileCode;
        case K::Shell:
            return Icon::FileShell;
        case K::Data:
            return Icon::FileData;
        case K::Text:
            return Icon::FileText;
        case K::Archive:
            return Icon::FileArchive;
        case K::Sound:
            return Icon::Music;
        case K::Film:
            return Icon::Film;
        }
        return Icon::Attachment;
    }

} // namespace

void IconPack::paint_up_to(
    gui::Painter& painter, Icon icon, Rect const& rect, Color32 color, float picture_limit, float drawing_limit) const
{
    // For a 30 by 24 rectangle the side is 24, so with the default limits a picture gets 18 points
    // and a registered drawing 20.
    float side = side_of(rect);
    if (!pictures.empty()) {
        auto it = pictures.find(icon);
        if (it != pictures.end()) {
            paint_picture(painter, it->second.texture.id(), centred_square(rect, std::min(side, picture_limit)), color,
                it->second.tint);
            return;
        }
    }
    if (std::optional<Named> named = icon.as_named()) {
        if (paint_registered(painter, *named, rect, side, color, picture_limit, drawing_limit))
            return;
    }
    icon.paint_vector(painter, rect, color);
}

bool IconPack::supplies(Icon icon) const
{
    return pictures.contains(icon) || is_registered(icon);
}

std::optional<FileLook> IconPack::files_look(std::optional<std::string_view> extension) const
{
    if (!extension || files.empty())
        return std::nullopt;
    auto it = files.find(wendle_shared::ascii::lower(*extension));
    if (it == files.end())
        return std::nullopt;
    // The look may hold a colour and no icon, so a caller has to test each part, as file() does.
    return it->second;
}

// Goes from the most specific rule to the most general, and the first that answers wins: the
// pack's table of extensions, an icon named after the extension, the vault's own file types,
// images, then the extension's kind. A pack can therefore override even a note's icon through its
// extension.
Icon IconPack::file(std::string_view path) const
{
    std::optional<std::string_view> extension = wendle_plugin::kinds::extension(path);
    if (std::optional<FileLook> look = files_look(extension); look && look->icon)
        return *look->icon;
    // Without pictures or registrations nothing could supply such an icon, so the name isn't even
    // built. Otherwise "TXT" is looked up as "file-txt".
    if (extension && (!pictures.empty() || any_registered())) {
        std::optional<Icon> own = Icon::find("file-" + wendle_shared::ascii::lower(*extension));
        // A name that is found but has neither a picture nor a registration is passed over, and
        // the rules below decide.
        if (own && supplies(*own))
            return *own;
    }
    std::filesystem::path file(path);
    if (wendle_core::vault::is_note(file))
        return Icon::File;
    if (wendle_core::vault::is_board(file))
        return Icon::Canvas;
    if (wendle_core::vault::is_drawing(file))
        return Icon::Pen;
    if (wendle_core::markdown::is_image_path(path))
        return Icon::Image;
    if (!extension)
        return Icon::Attachment;
    std::optional<wendle_plugin::kinds::Kind> kind = wendle_plugin::kinds::of_extension(*extension);
    return kind ? kind_icon(*kind) : Icon::Attachment;
}

Icon IconPack::folder(std::string_view name, bool open) const
{
    Icon fallback = open ? Icon::FolderOpen : Icon::Folder;
    if (pictures.empty() && !any_registered())
        return fallback;
    // " Daily Notes " becomes "daily-notes". When open it is tried as "folder-daily-notes-open",
    // then as "folder-daily-notes", so one picture can serve both states.
    std::string key = wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(name));
    std::replace(key.begin(), key.end(), ' ', '-');
    auto try_name = [&](std::string const& candidate) -> std::optional<Icon> {
        std::optional<Icon> icon = Icon::find(candidate);
        if (icon && supplies(*icon))
            return icon;
        return std::nullopt;
    };
    if (open) {
        if (auto icon = try_name("folder-" + key + "-open"))
            return *icon;
    }
    if (auto icon = try_name("folder-" + key))
        return *icon;
    return fallback;
}

std::vector<Icon> IconPack::extra() const
{
    std::shared_ptr<std::vector<Icon> const> const registered = registered_by_name();
    std::vector<std::pair<std::string_view, Icon>> own;
    for (auto const& [icon, picture] : pictures) {
        if (icon.as_named())
            own.emplace_back(icon.name(), icon);
    }
    // Mostly a pack has pictures for none: the registry's sorted list as it is.
    if (own.empty())
        return *registered;
    // Each name is looked up once: a named icon's name is behind the name
    // table's lock.
    std::ranges::sort(own, {}, &std::pair<std::string_view, Icon>::first);
    std::vector<std::pair<std::string_view, Icon>> named;
    named.reserve(registered->size());
    for (Icon const icon : *registered)
        named.emplace_back(icon.name(), icon);
    std::vector<Icon> out;
    out.reserve(named.size() + own.size());
    auto keep = [&](Icon icon) {
        if (out.empty() || out.back() != icon)
            out.push_back(icon);
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Merges two lists sorted by name; on equal names the registry's goes first. Registry a, c and
    // pack b, c give a, b, c: the second c equals the last icon kept, so keep() drops it.
    while (i < named.size() || j < own.size()) {
        bool const from_registry = j == own.size() || (i < named.size() && named[i].first <= own[j].first);
        keep(from_registry ? named[i++].second : own[j++].second);
    }
    return out;
}

} // namespace wendle_ui::icons
