#pragma once

// The kinds of board card plugins register, and the cards of those kinds: a
// text card whose "wendle" table names a kind under "card" (the plugin's id
// and the kind's key joined by a slash) is claimed by that kind while it is
// registered, and painted by the kind's painter when it has one.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/math.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_app::app {

/// Paints one claimed card into the area the board prepared, in board units.
using CardPainter
    = std::function<void(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag)>;

/// A kind of board card a running plugin registered, and what a new card of
/// it starts with.
struct BoardCardKind {
    std::string plugin;
    /// The kind's own key within its plugin.
    std::string key;
    std::string label;
    wendle_ui::icons::Icon icon = wendle_ui::icons::Icon::Canvas;
    std::string text;
    wendle_plugin::store::Value data;
    /// Not finite: a new card takes the board's default size.
    float width = 260.0f;
    float height = 140.0f;

    /// "plugin/key", as cards name their kind.
    std::string name() const { return plugin + "/" + key; }
};

/// A new card of `kind` centred on `at` (on whole units), with a fresh id,
/// the kind's text and its starting data.
wendle_core::board::Node new_plugin_card(BoardCardKind const& kind, gui::Pos2 at);

class PluginCards final : public wendle_editor::board::CardDrawer {
public:
    /// Registers `kind`, painted by `paint`; a kind of the same name is
    /// replaced where it stands in the order.
    void add(BoardCardKind kind, CardPainter paint = {});
    /// Takes away the kind named "plugin/key".
    void remove(std::string_view name);
    bool empty() const { return m_kinds.empty(); }
    /// In the order they were registered.
    std::span<BoardCardKind const> kinds() const { return m_kinds; }
    BoardCardKind const* find(std::string_view name) const;
    BoardCardKind const* find(std::string_view plugin, std::string_view key) const;

    /// The kind a card's kept keys name, whether or not it is registered.
    static std::optional<std::string> kind_of(wendle_core::json::Value const& extra);
    static std::optional<std::string> kind_of(wendle_core::board::Node const& card) { return kind_of(card.extra); }

    bool claims(wendle_core::board::Node const& card) override;
    void draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag) override;

private:
    std::vector<BoardCardKind> m_kinds;
    /// One a kind, beside it.
    std::vector<CardPainter> m_painters;
};

} // namespace wendle_app::app
