// A board tab's frame: what its view is lent, the view run in the group's
// body, and the edits it made counted for the autosave. What the view asks
// for beyond drawing itself (menus, opening cards, tray presses) comes with
// the board's menus and overlays.

#include <cmath>

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace wendle_app::app {

namespace {

    // Plugin cards are drawn through the registry of card kinds, which is
    // still to come: until then no card is claimed.
    struct NoPluginCards final : wendle_editor::board::CardDrawer {
        bool claims(wendle_core::board::Node const&) override { return false; }
        void draw(gui::ui::Ui&, wendle_core::board::Node const&) override { }
    };

} // namespace

void WendleApp::show_board(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, bool focused)
{
    BoardTab& tab = m_tabs.boards[index];
    if (!tab.view)
        return;
    wendle_editor::board::BoardView& view = *tab.view;
    bool const keys = keys_free();
    if (focused && keys && m_typing.focus_editor && !m_modals.palette) {
        view.focus(ui.ctx());
        m_typing.focus_editor = false;
    }
    std::optional<std::filesystem::path> const folder
        = tab.path.has_parent_path() ? std::optional(tab.path.parent_path()) : std::nullopt;
    wendle_editor::board::BoardContext const context {
        .theme = m_theme,
        .fonts = m_fonts,
        .images = m_images,
        .board_folder = folder ? &*folder : nullptr,
        .vault_folder = m_vault_path ? &*m_vault_path : nullptr,
        .tree = &m_vault.tree,
        .fs = m_fs.get(),
        .speller = m_settings.spell_check ? m_speller.get() : nullptr,
        .diagrams = &m_diagrams,
        .highlighter = m_highlighter.get(),
        .resolver = &m_vault.resolver,
        .embeds = m_embeds.get(),
        .syntaxes = &m_registries.syntaxes,
        .index = &m_vault.index,
        .keymap = &m_settings.keymap,
        .commands = &m_registries.commands,
        .font_size = m_settings.font_size,
        .line_width = m_settings.line_width,
        .rule_width = m_settings.rule_width,
        .scroll_speed = m_settings.scroll_speed,
        .indent = m_settings.indent_spaces ? std::optional(indent_width(m_settings.indent_width)) : std::nullopt,
        .live_preview = m_settings.live_preview,
        .caret_blink = m_settings.caret_blink,
        .show_front_matter = m_settings.show_front_matter,
        .wheel = m_settings.wheel,
        .keys_allowed = keys,
    };
    NoPluginCards cards;
    (void)view.show(ui, rect, context, cards);
    tab.edits = view.doc().version;
}

} // namespace wendle_app::app
