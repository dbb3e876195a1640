#pragma once
// Icon packs: a folder of SVG and PNG pictures named by icon id, with an
// optional pack.toml, that replaces how icons look and gives kinds of files
// an icon and a colour. The built-in pack replaces nothing.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace wendle_ui::icons {

/// One picture of a pack, uploaded.
struct PackIcon {
    /// Shared: copies of a pack (a copied theme) paint with the same texture,
    /// which lives until the last copy goes.
    gui::TextureHandle texture;
    /// A white silhouette to be painted in the colour asked for, rather than a
    /// picture in its own colours.
    bool tint = true;
};

/// How files of one extension look: an icon, a colour, either or neither.
struct FileLook {
    std::optional<Icon> icon;
    std::optional<gui::Color32> color;
    bool operator==(FileLook const&) const = default;
};

/// The largest side, in points, pictures and drawn icons usually get.
inline constexpr float PICTURE_LIMIT = 18.0f;
inline constexpr float DRAWING_LIMIT = 20.0f;

struct IconPack {
    /// The pack.toml name, else the folder's name; "wendle" for the built-in pack.
    std::string name;
    /// What went wrong while loading, in the order met, worded for the user.
    std::vector<std::string> problems;
    /// The pictures that replace icons.
    std::unordered_map<Icon, PackIcon> pictures;
    /// By extension in ASCII lower case, without leading dots.
    std::map<std::string, FileLook> files;

    /// Reads the pack in `folder` and uploads its pictures through `ctx`. Never
    /// fails: what can't be read is skipped, and reported in `problems` where
    /// the user can mend it. A missing folder gives an empty pack named after it.
    static IconPack load(gui::context::Context& ctx, std::filesystem::path const& folder);
    /// The pack that keeps every icon's own drawing.
    static IconPack builtin();

    /// Paints `icon` centred in `rect`: the pack's picture, else what was
    /// registered for it, else its drawing from code (given the whole rect).
    /// Pictures get a square of at most `picture_limit` points, drawings one of
    /// at most `drawing_limit`.
    void paint_up_to(gui::painter::Painter& painter, Icon icon, gui::math::Rect const& rect, gui::Color32 color,
        float picture_limit = PICTURE_LIMIT, float drawing_limit = DRAWING_LIMIT) const;
    /// Whether the pack has a picture for `icon`, or something is registered for it.
    bool supplies(Icon icon) const;
    /// How files of `extension` look in this pack (ASCII case ignored), if it says.
    std::optional<FileLook> files_look(std::optional<std::string_view> extension) const;
    /// The icon of a file, by its vault-relative path.
    Icon file(std::string_view path) const;
    /// The icon of a folder, by its name, open or closed.
    Icon folder(std::string_view name, bool open) const;
    /// The named icons pickers offer after the built-ins: the pack's and the
    /// registered ones, by name.
    std::vector<Icon> extra() const;
};

} // namespace wendle_ui::icons
