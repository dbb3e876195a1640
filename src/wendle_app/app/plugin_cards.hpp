#pragma once

// The kinds of board card plugins register, and the cards of those kinds: a
// text card whose "wendle" table names a kind under "card" (the plugin's id
// and the kind's key joined by a slash) is claimed by that kind while it is
// registered, and painted by the kind's painter when it has one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/math.hpp"
#include "wendle_core/json.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/plugin_view.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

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

/// The card as a script reads it: its JSON object as the board file holds
/// it, with its plugin's data copied to the top-level "data" as well; null
/// when its JSON can't be read back.
wendle_core::json::Value card_json(wendle_core::board::Node const& card);

/// The version of a claimed card's view: its JSON hashed, so any change of
/// the card, a move included, asks its plugin for a new view.
std::uint64_t card_version(wendle_core::board::Node const& card);

class PluginCards final : public wendle_editor::board::CardDrawer {
public:
    /// Registers `kind`, painted by `paint`, or by its plugin's view of each
    /// card when there is none; a kind of the same name is taken away first,
    /// so the new one comes last.
    void add(BoardCardKind kind, CardPainter paint = {});
    /// Takes away the kind named "plugin/key".
    void remove(std::string_view name);
    /// Takes away every kind of the plugin.
    void forget(std::string_view plugin);
    /// Where the views of the next board's cards are drawn from, and the
    /// board's path they are asked for.
    void draw_on(std::shared_ptr<wendle_ui::plugin_view::HubCell> hub, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, std::string board);
    bool empty() const { return m_kinds.empty(); }
    /// In the order they were registered.
    std::span<BoardCardKind const> kinds() const { return m_kinds; }
    BoardCardKind const* find(std::string_view name) const;
    BoardCardKind const* find(std::string_view plugin, std::string_view key) const;

    /// The kind a card's kept keys name, whether or not it is registered.
    static std::optional<std::string> kind_of(wendle_core::json::Value const& extra);
    static std::optional<std::string> kind_of(wendle_core::board::Node const& card) { return kind_of(card.extra); }

    /// The view a claimed card is drawn from on the board `draw_on` named,
    /// and the version it is asked for; none for a card no kind claims.
    struct CardView {
        wendle_ui::plugin_view::ViewKey key;
        std::uint64_t version = 0;
    };
    std::optional<CardView> view_of(wendle_core::board::Node const& card) const;

    bool claims(wendle_core::board::Node const& card) override;
    void draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::response::Response const& drag) override;

private:
    std::vector<BoardCardKind> m_kinds;
    /// One a kind, beside it.
    std::vector<CardPainter> m_painters;
    std::shared_ptr<wendle_ui::plugin_view::HubCell> m_hub;
    wendle_ui::theme::Theme const* m_theme = nullptr;
    wendle_ui::fonts::FontSet const* m_fonts = nullptr;
    std::string m_board;
};

} // namespace wendle_app::app
