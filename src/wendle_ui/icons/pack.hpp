#pragma once
// Icon packs: a folder of SVG and PNG pictures named by icon id, with an
// optional pack.toml, that replaces how icons look and gives kinds of files
// an icon and a colour. The built-in pack replaces nothing.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/color.hpp"
#include "gui/texture.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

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
};

} // namespace wendle_ui::icons
