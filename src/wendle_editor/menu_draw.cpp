// The frame's step for the open menu: one menu at a time, the slash menu
// first, drawn at the primary caret while the editor has the keyboard.

#include <algorithm>

#include "gui/ui.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/link_menu.hpp"
#include "wendle_editor/slash_menu.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_editor {

namespace {

    // The fallback is built on the first call and lives until the program ends, so the returned
    // reference stays valid after the call.
    wendle_ui::commands::CommandRegistry const& commands_of(EditorEnv const& env)
    {
        static wendle_ui::commands::CommandRegistry const builtin = wendle_ui::commands::CommandRegistry::builtin();
        return env.commands ? *env.commands : builtin;
    }

} // namespace

// An open slash menu returns before the link menu is looked at. The query or the link items are
// worked out again on each call, and a menu whose text no longer yields them is closed here.
void Editor::show_menus(gui::ui::Ui& ui, layout::Layouter const& lay, TextColumn const& column, EditorEnv const& env)
{
    if (!focused || (!slash_menu && !link_menu))
        return;
    std::vector<wendle_core::document::Selection> const& all = document.selections();
    // The primary index is clamped to the list, which must hold at least one selection.
    std::optional<gui::Rect> const caret
        = caret_rect(all[std::min(document.primary(), all.size() - 1)].head, column.left);
    wendle_ui::widgets::Kit const kit { env.theme, env.fonts };
    if (slash_menu) {
        std::optional<std::string> const query = slash_query();
        wendle_ui::commands::CommandRegistry const& registry = commands_of(env);
        std::vector<wendle_ui::commands::CommandSpec const*> const rows
            = query ? slash::matching(*query, registry) : std::vector<wendle_ui::commands::CommandSpec const*> {};
        // A space after a query that found nothing means the user went on writing.
        if (!query || (rows.empty() && !query->empty() && query->back() == ' ')) {
            slash_menu.reset();
            return;
        }
        // The list can shrink while the user types: with row 5 selected and 3 rows left, row 2
        // becomes the selected one. An empty list is tested first because size() - 1 would wrap
        // around.
        slash_menu->selected = std::min(slash_menu->selected, rows.empty() ? 0 : rows.size() - 1);
        // Without a caret rectangle the menu stays open but is not drawn in this frame.
        if (!caret)
            return;
        slash::MenuOutcome const outcome
            = slash::show(ui, menu_id(id, "slash-menu"), *caret, rows, *slash_menu, env.theme, kit);
        if (outcome.kind == slash::MenuOutcome::Kind::Picked && outcome.index < rows.size())
            apply_slash(lay, *rows[outcome.index], registry.specs());
        else if (outcome.kind == slash::MenuOutcome::Kind::Closed)
            slash_menu.reset();
        return;
    }
    auto const items = link_items(env);
    if (!items) {
        link_menu.reset();
        return;
    }
    auto const& [candidates, name] = *items;
    // The optional name takes one more row after the candidates: with 3 candidates and a name
    // there are 4 rows, and index 3 is the name.
    std::size_t const rows = candidates.size() + (name ? 1 : 0);
    link_menu->selected = std::min(link_menu->selected, rows == 0 ? 0 : rows - 1);
    if (!caret)
        return;
    slash::MenuOutcome const outcome
        = link_menu::show(ui, menu_id(id, "link-menu"), *caret, candidates, name, *link_menu, env.theme, kit);
    // An index below rows but not below candidates.size() exists only when there is a name, so
    // dereferencing it is valid.
    if (outcome.kind == slash::MenuOutcome::Kind::Picked && outcome.index < rows)
        apply_link(outcome.index < candidates.size() ? candidates[outcome.index].link : *name);
    else if (outcome.kind == slash::MenuOutcome::Kind::Closed)
        link_menu.reset();
}

} // namespace wendle_editor
