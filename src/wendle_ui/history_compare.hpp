#pragma once
// The version compare of a note over the dimmed window: when the version was
// kept and which it is, a choice of what it is compared with, the changes
// (added and removed lines coloured) or the version's own text, and buttons
// to close, restore it, copy it and step to the older or newer version.

#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_core/history/diff.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::history_compare {

/// 0: the version against the one before it; 1: against the note as it is
/// now; 2: the version alone.
enum class Mode : std::uint8_t { Before = 0, Now = 1, Alone = 2 };

/// What the view shows this frame; the texts are borrowed for the call.
struct View {
    /// When the version was kept ("Today at 09:12").
    std::string_view when;
    /// Which version it is ("3 hours ago · version 2 of 5").
    std::string_view which;
    /// The version's text as stored.
    std::string_view text;
    /// The note's text now.
    std::string_view current;
    std::span<wendle_core::history::Change const> changes;
    bool older = false;
    bool newer = false;
    /// The version reads otherwise than the note now.
    bool differs = false;
};

enum class Outcome : std::uint8_t { Nothing, Close, Restore, Copy, Older, Newer };

/// Draws the view; `mode` changes when another is chosen, `folded` holds the
/// keys of change blocks folded away (none are folded here yet).
Outcome show(gui::Context& ctx, widgets::Kit const& kit, View const& view, Mode& mode, std::set<std::uint64_t>& folded);

/// The modal's size in a window whose content is `screen`.
gui::Vec2 size_in(gui::Rect const& screen);

} // namespace wendle_ui::history_compare
