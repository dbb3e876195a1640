// The groups laid into the middle of the window, their tab strips, and what
// the strips and the tab menu ask for.

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/tabs.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;
namespace tabs_action = wendle_ui::tabs::action;
using wendle_ui::icons::Icon;
using wendle_ui::keymap::Command;

namespace {

    constexpr float STRIP_ROW = 34.0f;
    constexpr float BAR = 36.0f;

} // namespace

void WendleApp::group_layout()
{
    m_placed.clear();
    Rect const middle = m_areas.middle;
    // One group until the group tree comes: it fills the middle area.
    Placed placed;
    placed.group = m_tabs.group.id;
    placed.focused = true;
    placed.list_open = m_modals.tab_list;
    Rect const r = middle;
    float bar = 0.0f;
    if (m_settings.formatting_bar != wendle_ui::settings::FormattingBar::Never && m_tabs.group.active) {
        if (auto at = m_tabs.note_index(*m_tabs.group.active)) {
            Tab const& tab = m_tabs.notes[*at];
            if (!tab.read_only && !tab.owner)
                bar = BAR;
        }
    }
    bool const top_group = std::abs(r.min.y - middle.min.y) <= 1.0f;
    float const top = top_group ? r.min.y : r.min.y + STRIP_ROW;
    placed.strip = top_group
        ? Rect::from_min_max({ r.min.x, m_areas.strip_row.min.y }, { r.max.x, m_areas.strip_row.max.y })
        : Rect::from_min_max(r.min, { r.max.x, r.min.y + STRIP_ROW });
    placed.tools = Rect::from_min_max({ r.min.x, top }, { r.max.x, std::min(top + bar, r.max.y) });
    placed.body = Rect::from_min_max({ r.min.x, placed.tools.max.y }, r.max);
    m_placed.push_back(placed);
}

void WendleApp::show_tab_strips(gui::ui::Ui& ui)
{
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    for (Placed const& placed : m_placed) {
        // The group the strip shows: until groups come, the one.
        OneGroup& group = m_tabs.group;
        m_strip_ids.clear();
        for (std::uint64_t id : group.tabs) {
            if (m_tabs.holds(id))
                m_strip_ids.push_back(id);
        }
        std::optional<std::size_t> active;
        if (group.active) {
            auto at = std::ranges::find(m_strip_ids, *group.active);
            if (at != m_strip_ids.end())
                active = static_cast<std::size_t>(at - m_strip_ids.begin());
        }
        m_tab_infos.clear();
        for (std::uint64_t id : m_strip_ids) {
            wendle_ui::tabs::TabInfo info;
            info.id = id;
            if (auto at = m_tabs.note_index(id)) {
                Tab const& tab = m_tabs.notes[*at];
                info.title = tab.custom_title ? *tab.custom_title : tab.title ? *tab.title : tab.name;
                info.detail = tab.detail;
                info.color = tab.color;
                info.dirty = tab.dirty();
                info.preview = tab.passing;
            } else if (auto board = std::ranges::find(m_tabs.boards, id, &BoardTab::id); board != m_tabs.boards.end()) {
                info.icon = Icon::Canvas;
                info.dirty = board->edits != board->saved;
            } else {
                info.icon = Icon::List;
            }
            m_tab_infos.push_back(info);
        }
        // Board titles are made for the call; the infos borrow them.
        std::vector<std::string> made;
        for (std::size_t i = 0; i < m_strip_ids.size(); ++i) {
            auto board = std::ranges::find(m_tabs.boards, m_strip_ids[i], &BoardTab::id);
            if (board == m_tabs.boards.end())
                continue;
            if (made.capacity() == 0)
                made.reserve(m_strip_ids.size());
            made.push_back(board_title(board->path));
            m_tab_infos[i].title = made.back();
        }
        wendle_ui::tabs::Group const key {
            .key = placed.group, .active = active, .focused = placed.focused, .list_open = placed.list_open
        };
        gui::ui::Ui strip = ui.child(placed.strip);
        std::vector<wendle_ui::tabs::Action> const actions
            = wendle_ui::tabs::show(strip, placed.strip, m_tab_infos, key, kit);
        if (actions.empty())
            continue;
        // The strip's indexes name the ids it was shown; calls below may
        // close or move tabs, so the ids are copied first.
        std::vector<std::uint64_t> const ids = m_strip_ids;
        for (wendle_ui::tabs::Action const& action : actions)
            strip_action(action, ids);
    }
    m_tabs.active = m_tabs.group.active ? m_tabs.note_index(*m_tabs.group.active) : std::nullopt;
}

void WendleApp::strip_action(wendle_ui::tabs::Action const& action, std::span<std::uint64_t const> ids)
{
    OneGroup& group = m_tabs.group;
    auto id_at = [&](std::size_t index) { return index < ids.size() ? std::optional(ids[index]) : std::nullopt; };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, tabs_action::Activate>) {
                if (auto id = id_at(a.index))
                    activate_id(*id);
            } else if constexpr (std::is_same_v<A, tabs_action::Close>) {
                if (auto id = id_at(a.index))
                    close_id(*id);
            } else if constexpr (std::is_same_v<A, tabs_action::Swap>) {
                auto first = id_at(a.index);
                auto second = id_at(a.other);
                if (!first || !second)
                    return;
                auto wendle_perf_timed = wendle_perf::span("slot_in_group");
                auto x = std::ranges::find(group.tabs, *first);
                auto y = std::ranges::find(group.tabs, *second);
                if (x != group.tabs.end() && y != group.tabs.end())
                    std::iter_swap(x, y);
            } else if constexpr (std::is_same_v<A, tabs_action::TakeIn>) {
                if (!m_tabs.holds(a.id))
                    return;
                auto timed = wendle_perf::span("slot_in_group");
                // In front of the tab shown at the position; past the shown
                // tabs, at the end.
                std::optional<std::uint64_t> const before = id_at(a.position);
                std::erase(group.tabs, a.id);
                auto at = before && *before != a.id ? std::ranges::find(group.tabs, *before) : group.tabs.end();
                group.tabs.insert(at, a.id);
                activate_id(a.id);
            } else if constexpr (std::is_same_v<A, tabs_action::Keep>) {
                if (auto id = id_at(a.index)) {
                    if (Tab* tab = m_tabs.note(*id))
                        tab->passing = false;
                }
            } else if constexpr (std::is_same_v<A, tabs_action::NewNote>) {
                (void)new_note();
            } else if constexpr (std::is_same_v<A, tabs_action::Menu>) {
                if (auto id = id_at(a.index))
                    open_menu(tab_menu(*id), a.point, m_now);
            } else if constexpr (std::is_same_v<A, tabs_action::ToggleList>) {
                m_modals.tab_list = !m_modals.tab_list;
                m_tab_list_at = a.point;
            } else if constexpr (std::is_same_v<A, tabs_action::ListAt>) {
                if (m_modals.tab_list)
                    m_tab_list_at = a.point;
            }
        },
        action);
}

std::string WendleApp::shortcut_of(Command command) const
{
    auto bound = m_settings.keymap.get(m_registries.commands, wendle_ui::keymap::id(command));
    return bound ? wendle_ui::keymap::display(*bound) : std::string();
}

std::vector<MenuEntry> WendleApp::tab_menu(std::uint64_t id)
{
    namespace ma = menu_action;
    std::vector<MenuEntry> entries;
    auto with_keys = [&](MenuEntry entry, Command command) {
        std::string keys = shortcut_of(command);
        if (!keys.empty())
            entry.trailing = std::move(keys);
        return entry;
    };
    entries.push_back(
        with_keys(MenuEntry::item("Close", ma::CloseTab { id }).with_icon(wendle_ui::widgets::Lead::of(Icon::Close)),
            Command::CloseTab));
    entries.push_back(MenuEntry::item("Close others", ma::CloseOthers { id }));
    entries.push_back(MenuEntry::item("Close tabs to the right", ma::CloseRight { id }));
    entries.push_back(MenuEntry::rule());
    entries.push_back(
        with_keys(MenuEntry::item("Split right", ma::Split { m_tabs.group.id, 1, id }), Command::SplitRight));
    entries.push_back(
        with_keys(MenuEntry::item("Split down", ma::Split { m_tabs.group.id, 3, id }), Command::SplitDown));
    if (group_count() >= 2)
        entries.push_back(MenuEntry::item("Move to next group", ma::NextGroup { id }));

    std::optional<fs::path> path;
    if (Tab const* tab = m_tabs.note(id))
        path = tab->path;
    else if (auto board = std::ranges::find(m_tabs.boards, id, &BoardTab::id); board != m_tabs.boards.end())
        path = board->path;
    if (path && wendle_core::vault::is_note(*path)) {
        entries.push_back(MenuEntry::rule());
        std::string label = m_settings.live_preview ? "Show the markdown as it's written" : "Show notes as they read";
        entries.push_back(with_keys(MenuEntry::item(std::move(label), ma::RunCommand { Command::TogglePreview })
                                        .with_icon(wendle_ui::widgets::Lead::of(Icon::Code)),
            Command::TogglePreview));
        entries.push_back(MenuEntry::item("Merge into another note…", ma::MergeInto { id })
                              .with_icon(wendle_ui::widgets::Lead::of(Icon::File)));
        entries.push_back(MenuEntry::rule());
        entries.push_back(MenuEntry::item("Copy its markdown", ma::CopyMarkdown { id, false })
                              .with_icon(wendle_ui::widgets::Lead::of(Icon::Copy)));
        entries.push_back(MenuEntry::item("Copy as plain markdown", ma::CopyMarkdown { id, true })
                              .with_icon(wendle_ui::widgets::Lead::of(Icon::Copy)));
    }
    if (path) {
        entries.push_back(MenuEntry::rule());
        if (on_disk(*path)) {
            entries.push_back(
                MenuEntry::item("Copy path", ma::CopyPath { id }).with_icon(wendle_ui::widgets::Lead::of(Icon::Link)));
            entries.push_back(MenuEntry::item("Reveal in file manager", ma::Reveal { id })
                                  .with_icon(wendle_ui::widgets::Lead::of(Icon::Reveal)));
        } else {
            entries.push_back(MenuEntry::item("Save a copy…", ma::SaveCopy { id })
                                  .with_icon(wendle_ui::widgets::Lead::of(Icon::File)));
        }
    }
    return entries;
}

} // namespace wendle_app::app
