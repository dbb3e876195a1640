/*
 * Draws one plugin view, in a tab or in a side panel, by handing the shared hub a key and letting
 * it do the rest. The tab's key is plugin and kind alone, while the panel adds the current note's
 * path and passes on its edits.
 */
#include "wendle_ui/plugin_view/surfaces.hpp"

namespace wendle_ui::plugin_view {

ScriptView::ScriptView(
    std::string plugin, std::string kind, std::string title, icons::Icon icon, std::shared_ptr<HubCell> hub, bool wide)
    : m_plugin(std::move(plugin))
    , m_kind(std::move(kind))
    , m_title(std::move(title))
    , m_icon(icon)
    , m_hub(std::move(hub))
    , m_wide(wide)
{
}

void ScriptView::show(gui::ui::Ui& ui, views::ViewEnv& env)
{
    gui::Rect region = ui.max_rect();
    if (m_wide) {
        region.min.x += WIDE_MARGIN;
        region.max.x -= WIDE_MARGIN;
    }
    // The zero bytes keep the parts apart: without them "ab" with "c" and "a" with "bc" would
    // share one id, and so one scroll state.
    std::string id_text = "plugin-tab";
    id_text += '\0';
    id_text += m_plugin;
    id_text += '\0';
    id_text += m_kind;
    ViewKey const key = this->key();
    env.kit.scroll_column(
        ui, region, ui.clip_rect(), gui::id::make(id_text),
        [&](gui::ui::Ui& column) {
            column.add_space(24.0f);
            m_hub->borrow()->show(column, env.kit, key, std::nullopt);
        },
        6.0f);
}

ScriptPanel::ScriptPanel(std::string plugin, std::string kind, std::shared_ptr<HubCell> hub)
    : m_plugin(std::move(plugin))
    , m_kind(std::move(kind))
    , m_hub(std::move(hub))
{
}

ViewKey ScriptPanel::key(side_panel::PanelContext const& context) const
{
    std::optional<std::filesystem::path> item;
    // With no note open the item stays empty.
    if (context.note_path)
        item = std::filesystem::path(*context.note_path);
    return ViewKey(m_plugin, m_kind, std::move(item));
}

void ScriptPanel::show(gui::ui::Ui& ui, side_panel::PanelContext& context)
{
    m_hub->borrow()->show(ui, context.kit, key(context), context.edits);
}

} // namespace wendle_ui::plugin_view
