#pragma once
// Icons added while the application runs: plugins and scripts register
// pictures, animated SVGs and drawings under names of their own. An icon
// with no entry (never registered, failed, or removed) paints as its fallback.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gui/texture.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/canvas.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::icons {

namespace registered {
    /// A still picture; its texture is uploaded on first paint and then kept.
    struct Picture {
        std::optional<gui::TextureHandle> texture;
        gui::ColorImage image;
        /// A white silhouette to be painted in the colour asked for.
        bool tint = false;
    };
    /// A vector drawing; painting takes a reference and lets the lock go.
    struct Drawn {
        std::shared_ptr<canvas::Canvas const> canvas;
    };
    /// An animated SVG as frames; each frame is uploaded when first shown.
    struct Moving {
        std::vector<gui::ColorImage> frames;
        std::vector<std::optional<gui::TextureHandle>> textures;
        /// Seconds.
        double period = 1.0;
        bool loops = false;
        bool tint = false;
    };
} // namespace registered

using Registered = std::variant<registered::Picture, registered::Drawn, registered::Moving>;

namespace registered {
    struct Table {
        std::mutex mutex;
        std::unordered_map<std::uint32_t, Registered> entries;
        /// Moves on whenever a name gains or loses its entry.
        std::uint64_t generation = 0;
        /// The named icons by name as of `by_name_generation`.
        std::shared_ptr<std::vector<Icon> const> by_name;
        std::uint64_t by_name_generation = 0;
    };
    /// The process-wide table, by named index.
    Table& table();
} // namespace registered

/// Checks that `name` may name a run-time icon and creates it with `fallback`.
wendle_shared::Result<Named> claim(std::string_view name, Icon fallback);

/// Registers SVG, animated SVG or raster bytes under `name`, replacing what the
/// name held. Bytes that can't be read still leave the name (with its fallback).
wendle_shared::Result<Icon> register_icon(std::string_view name, std::string_view bytes, bool tint, Icon fallback);

/// Registers a drawing; one that fails the drawing check claims nothing.
wendle_shared::Result<Icon> register_drawn(std::string_view name, canvas::Canvas canvas, Icon fallback);

/// Drops what `name` holds; it paints as its fallback until registered again.
void unregister(std::string_view name);

/// Records the label under which pickers group the icons of `source`.
void name_source(std::string_view source, std::string_view label);

/// The label of the source an icon name comes from (the text before its last
/// dot), or that text itself; none for a name without a dot.
std::optional<std::string> source_of(std::string_view name);

/// Whether the registry holds anything at all.
bool any_registered();

/// Whether `icon` is a named icon with an entry.
bool is_registered(Icon icon);

/// Every named icon that has an entry, in no particular order.
std::vector<Icon> registered_icons();

/// Every named icon that has an entry, ordered by name; sorted once for each
/// set of names, however many frames ask.
std::shared_ptr<std::vector<Icon> const> registered_by_name();

/// The rasterised frames, or none when any one of them can't be read.
std::optional<std::vector<gui::ColorImage>> decode_moving(std::vector<std::string> const& frames);

} // namespace wendle_ui::icons
