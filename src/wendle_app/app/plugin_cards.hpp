#pragma once

// The cards plugins draw on boards, by card kind: a text card whose "wendle"
// table names a kind under "card" (the plugin's id and the kind's key joined
// by a slash) is claimed by the drawer of that kind, when one is registered.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_editor/board/view.hpp"

namespace wendle_app::app {

/// Paints one claimed card into the area the board prepared, in board units.
using CardPainter
    = std::function<void(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag)>;

class PluginCards final : public wendle_editor::board::CardDrawer {
public:
    /// Draws cards of `kind` ("plugin.id/key") with `paint` from now on.
    void add(std::string kind, CardPainter paint);
    void remove(std::string_view kind);
    bool empty() const { return m_kinds.empty(); }

    /// The kind a card names, whether or not it is registered.
    static std::optional<std::string> kind_of(wendle_core::board::Node const& card);

    bool claims(wendle_core::board::Node const& card) override;
    void draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag) override;

private:
    std::map<std::string, CardPainter, std::less<>> m_kinds;
};

} // namespace wendle_app::app
