#pragma once
// Plugin views inside the window's cards: the card hooks plugins register to
// add a view to the hover card of sidebar entries, and the hub that builds
// and draws those views.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::plugin_view {

/// A plugin's request to add a view to the cards of some kinds of entry.
struct CardHook {
    /// The plugin that registered the hook.
    std::string plugin;
    /// The hook's name within the plugin.
    std::string name;
    /// The kinds of entry it adds a view to: "note", "file" or "folder".
    std::vector<std::string> kinds;

    /// Whether the hook adds a view to an entry of `kind`.
    bool takes(std::string_view kind) const;
    /// The key of the plugin view for the entry at `path`: one per hook and
    /// entry, so each entry's card has its own view.
    std::string view_key(std::filesystem::path const& path) const;
};

/// The plugin views built so far; draws one by its key.
class ViewHub {
public:
    virtual ~ViewHub() = default;
    /// Draws the view built for `key` into `ui`, asking its plugin to build
    /// it when there is none yet (nothing is drawn until it arrives).
    virtual void show_built(gui::ui::Ui& ui, widgets::Kit const& kit, std::string const& key) = 0;
};

/// Draws `node`, a plugin's card, into `ui` top-down for reading only:
/// nothing in it answers the pointer. `plugin` is the card's owner, empty
/// when it has none. Parts nested deeper than a view can hold are left out.
void draw_card(
    gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, wendle_plugin::view::Node const& node);

} // namespace wendle_ui::plugin_view
