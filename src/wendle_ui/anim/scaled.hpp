#pragma once
// Zoomed redraw: what one layer painted this frame, painted again into
// another layer scaled about a point, with text laid out anew at the scaled
// size so it stays sharp. The source layer keeps its transform for the
// pointer, so its controls are hit where they show.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "gui/layer.hpp"
#include "gui/shape.hpp"
#include "gui/transform.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::anim::scaled {

/// One layer's texts laid out again, by the source layout's identity and the
/// scale's bit pattern. The source is held too, so its address names it for
/// as long as the entry lives.
struct TextCache {
    struct Key {
        void const* galley = nullptr;
        std::uint32_t scale = 0;
        bool operator==(Key const&) const = default;
    };
    struct Hash {
        std::size_t operator()(Key const& key) const noexcept;
    };
    using Entry = std::pair<std::shared_ptr<gui::galley::Galley const>, std::shared_ptr<gui::galley::Galley const>>;
    std::unordered_map<Key, Entry, Hash> entries;
};

/// Moves every shape painted into `from` this frame into `to`, scaled by
/// `t`; nothing when `from` painted nothing. Texts laid out for a scale in
/// the last frame are reused, others dropped.
void redraw_scaled(gui::context::Context& ctx, gui::LayerId from, gui::LayerId to, gui::TSTransform const& t);

/// One shape scaled by `t`: text at a scale other than 1 laid out again
/// (found in `previous` or `current` when already done, kept in `current`),
/// everything else through the toolkit's own transform.
gui::Shape scaled(gui::Shape const& shape, gui::context::Context& ctx, gui::TSTransform const& t,
    TextCache const& previous, TextCache& current);

/// How many texts were laid out again since the process began.
std::uint64_t layouts();

} // namespace wendle_ui::anim::scaled
