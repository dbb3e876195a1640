#pragma once
// The renderer's arms, one per node kind, shared by the files that draw
// each family (layout and text, controls, data, rows and folds).

#include <string_view>

#include "gui/ui.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::plugin_view {

/// What every arm draws with: the region, the kit, the owning plugin and the
/// view's output record.
struct Here {
    gui::ui::Ui& ui;
    widgets::Kit const& kit;
    std::string_view plugin;
    Out& out;

    std::optional<gui::Color32> tint(std::optional<std::string> const& text) const
    {
        return color(kit.theme, plugin, text);
    }
    icons::Icon icon(std::string_view text) const { return plugin_icon(plugin, text); }
    std::optional<icons::Icon> icon_if(std::optional<std::string> const& text) const
    {
        if (!text)
            return std::nullopt;
        return plugin_icon(plugin, *text);
    }
    /// The full available width at `height`, from the layout.
    gui::Rect row(float height) const;
};

namespace vn = wendle_plugin::view::node;

void draw_button(Here const& here, vn::Button const& button);
void draw_switch(Here const& here, vn::Switch const& toggle);
void draw_check(Here const& here, vn::Check const& check);
void draw_input(Here const& here, vn::Input const& input);
void draw_select(Here const& here, vn::Select const& select);
void draw_segmented(Here const& here, vn::Segmented const& segmented);
void draw_chips(Here const& here, vn::Chips const& chips);
void draw_lanes(Here const& here, vn::Lanes const& lanes);

void draw_stats(Here const& here, vn::Stats const& stats);
void draw_metrics(Here const& here, vn::Metrics const& metrics);
void draw_tiles(Here const& here, vn::Tiles const& tiles);
void draw_bars(Here const& here, vn::Bars const& bars);
void draw_range(Here const& here, vn::Range const& range);
void draw_pill(Here const& here, vn::Pill const& pill);

void draw_row(Here const& here, vn::Row const& row);
void draw_block(Here const& here, vn::Block const& block);
void draw_empty(Here const& here, vn::Empty const& empty);
void draw_fold(Here const& here, vn::Fold const& fold);
/// A node coming in (entrance.cpp).
void draw_entering(Here const& here, vn::Entering const& entering);

} // namespace wendle_ui::plugin_view
