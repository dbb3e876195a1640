#pragma once
// Tooltips: the window's hover card holding a short text (a line, then
// optionally fainter lines), shown below a widget the pointer rests on, or
// above it near the bottom of the window. The same text names the widget
// for assistive technology, so a screen reader says what a sighted user
// reads on hover.

#include <string>
#include <string_view>
#include <type_traits>

#include "gui/interact.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

/// The layer of the application's context menu; while it shows, no tooltip does.
gui::LayerId context_menu_layer();

/// Tooltips on a widget's response. Call right after drawing the widget, every
/// frame; each gives the response back unchanged.
class Tip {
public:
    /// Names the widget with `text` (or describes it, when it has another name)
    /// and shows `text` as its tooltip. An empty text shows nothing.
    static gui::Response tip(gui::Response const& response, Kit const& kit, std::string_view text);

    /// As `tip` when assistive technology reads this frame (`build` runs at
    /// once), else as `tip_with`.
    template<typename F>
    requires std::is_invocable_r_v<std::string, F&>
    static gui::Response tip_lazy(gui::Response const& response, Kit const& kit, F&& build)
    {
        if (response.ctx && gui::access_node(*response.ctx, response.id))
            return tip(response, kit, build());
        return tip_with(response, kit, build);
    }

    /// Shows the tooltip `build` makes, without naming the widget; `build` runs
    /// only while the tooltip is wanted or its card still fades.
    template<typename F>
    requires std::is_invocable_r_v<std::string, F&>
    static gui::Response tip_with(gui::Response const& response, Kit const& kit, F&& build)
    {
        if (!response.ctx)
            return response;
        bool wanted = tip_wanted(response);
        if (wanted || tip_held(response))
            show(response, kit, wanted, build());
        return response;
    }

private:
    static bool tip_wanted(gui::Response const& response);
    static bool tip_held(gui::Response const& response);
    static void show(gui::Response const& response, Kit const& kit, bool wanted, std::string_view text);
};

/// The owner id of a widget's tooltip card.
gui::Id tip_id(gui::Id widget);

} // namespace wendle_ui::widgets
