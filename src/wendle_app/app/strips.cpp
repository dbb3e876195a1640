// The groups laid into the middle of the window, their tab strips, and what
// the strips and the tab menu ask for.

#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/strips_steps.hpp"
#include "wendle_app/groups/area.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/reveal_label.hpp"
#include "wendle_ui/tabs.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;
namespace tabs_action = wendle_ui::tabs::action;
using wendle_ui::icons::Icon;
using wendle_ui::keymap::Command;

/// Lays the groups into the middle area.
void WendleApp::group_layout()
{
    // Rebuilt from nothing on each call, so that show_tab_strips finds one entry for each group
    // laid out here. The middle and the strip row are read from m_frame.areas, which must be set
    // for this frame beforehand.
    m_frame.placed.clear();
    Rect const middle = m_frame.areas.middle;
    m_tabs.groups.rects(middle, m_frame.laid);
    // A lone group counts as focused without asking where the focus is. With groups 4 and 7 laid
    // out and the focus on 7, only 7 gets focused = true.
    bool const one = m_frame.laid.groups.size() == 1;
    for (groups::Placement const& laid : m_frame.laid.groups) {
        groups::Group const* group = m_tabs.groups.find(laid.group);
        // The bar keeps zero height unless every test below passes: the setting allows it, the
        // active tab is found among the notes, and that note is neither read-only nor owned. A
        // group without an active tab stays at 0.
        float bar = 0.0f;
        if (group && group->active && m_settings.formatting_bar != wendle_ui::settings::FormattingBar::Never) {
            if (auto at = m_tabs.note_index(*group->active)) {
                Tab const& tab = m_tabs.notes[*at];
                if (!tab.read_only && !tab.owner)
                    bar = groups::area::BAR_HEIGHT;
            }
        }
        groups::area::Slots const slots = groups::area::place(laid.rect, middle, m_frame.areas.strip_row, bar);
        m_frame.placed.push_back(Placed {
            .body = slots.body,
            .strip = slots.strip,
            .tools = slots.tools,
            .group = laid.group,
            .focused = one || laid.group == m_tabs.groups.focus(),
            .list_open = m_modals.tab_list == laid.group,
        });
    }
}

// Draws from the placements group_layout left in m_frame.placed, so it has to run after it. Each
// strip's requests are carried out before the next strip is drawn, so a tab moved by one strip
// already shows in its new group if that group comes later.
void WendleApp::show_tab_strips(gui::ui::Ui& ui)
{
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    for (Placed const& placed : m_frame.placed) {
        groups::Group const* group = m_tabs.groups.find(placed.group);
        if (!group)
            continue;
        // strip_ids and tab_infos are buffers shared by all groups and refilled on each turn, so
        // their contents belong to the current group only. Ids the tabs no longer hold are left
        // out here.
        groups::strip::shown(
            *group, [&](std::uint64_t id) { return m_tabs.holds(id); }, m_frame.strip_ids);
        // This position counts within the shown ids, not within the group's own list, because the
        // strip draws only what is shown.
        std::optional<std::size_t> const active = groups::strip::active_index(*group, m_frame.strip_ids);
        m_frame.tab_infos.clear();
        for (std::uint64_t id : m_frame.strip_ids) {
            if (std::optional<TabData> info = m_tabs.data(id))
                m_frame.tab_infos.push_back(*info);
        }
        wendle_ui::tabs::Group const key {
            .key = placed.group, .active = active, .focused = placed.focused, .list_open = placed.list_open
        };
        gui::ui::Ui strip = ui.child(placed.strip);
        std::vector<wendle_ui::tabs::Action> const actions
            = wendle_ui::tabs::show(strip, placed.strip, m_frame.tab_infos, key, kit);
        if (actions.empty())
            continue;
        // The strip's indexes name the ids it was shown; calls below may
        // close or move tabs, so the ids are copied first.
        std::vector<std::uint64_t> const ids = m_frame.strip_ids;
        for (wendle_ui::tabs::Action const& action : actions)
            strip_action(placed.group, action, ids);
    }
    // Called once after all strips have acted, so it works from the state left by the last
    // request, not one halfway through.
    m_tabs.derive_active();
}

/// Carries out one request of a strip that showed the tabs `ids`.
void WendleApp::strip_action(
    groups::GroupId group_id, wendle_ui::tabs::Action const& action, std::span<std::uint64_t const> ids)
{
    // Turns a position in the strip into the id that was shown there. With ids 11, 12 and 13,
    // closing position 0 and then position 1 closes 11 and 12, even though 12 has moved to the
    // front by the second request.
    auto id_at = [&](std::size_t index) { return groups::strip::at(ids, index); };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            // Looked up afresh for each request, since an earlier one from the same strip may have
            // closed tabs or changed the groups. A group that is gone drops the request.
            groups::Group* group = m_tabs.groups.find(group_id);
            if (!group)
                return;
            if constexpr (std::is_same_v<A, tabs_action::Activate>) {
                if (auto id = id_at(a.index))
                    activate_id(*id);
            } else if constexpr (std::is_same_v<A, tabs_action::Close>) {
                if (auto id = id_at(a.index))
                    close_id(*id, m_now);
            } else if constexpr (std::is_same_v<A, tabs_action::Swap>) {
                // Both positions refer to the shown tabs, so the ids go along to tie them to the
                // group's own order.
                auto timed = wendle_perf::span("slot_in_group");
                (void)groups::strip::swap(*group, ids, a.index, a.other);
            } else if constexpr (std::is_same_v<A, tabs_action::TakeIn>) {
                // The id comes with the request and not from this strip's list, so it is checked
                // against the open tabs before anything moves.
                if (!m_tabs.holds(a.id))
                    return;
                std::optional<std::size_t> place;
                {
                    // The inner block ends the timing once the place is found, leaving the move
                    // and the activation out of the measurement. The place is worked out first,
                    // while the group's order still matches what the strip showed.
                    auto timed = wendle_perf::span("slot_in_group");
                    place = groups::strip::take_position(*group, ids, a.position);
                }
                m_tabs.groups.move_tab(a.id, group_id, place);
                activate_id(a.id);
            } else if constexpr (std::is_same_v<A, tabs_action::Keep>) {
                // Only a note tab has the passing mark cleared; an id with no note behind it is
                // left alone.
                if (auto id = id_at(a.index)) {
                    if (Tab* tab = m_tabs.note(*id))
                        tab->passing = false;
                }
            } else if constexpr (std::is_same_v<A, tabs_action::NewNote>) {
                // new_note is given no group, so the focus has to be on this one before it runs.
                m_tabs.groups.set_focus(group_id);
                new_note(std::nullopt, m_now);
            } else if constexpr (std::is_same_v<A, tabs_action::Menu>) {
                if (auto id = id_at(a.index))
                    open_menu(tab_menu(*id), a.point, m_now);
            } else if constexpr (std::is_same_v<A, tabs_action::ToggleList>) {
                // One optional holds the open list for the whole window, so opening a list here
                // replaces one open in another group. The strip learns of the change through
                // list_open, which group_layout fills in.
                if (m_modals.tab_list == group_id) {
                    m_modals.tab_list.reset();
                } else {
                    m_modals.tab_list = group_id;
                    m_frame.tab_list_at = a.point;
                }
            } else if constexpr (std::is_same_v<A, tabs_action::ListAt>) {
                // Moves the list's anchor only while this group's list is the open one, so other
                // strips can't shift it.
                if (m_modals.tab_list == group_id)
                    m_frame.tab_list_at = a.point;
            }
        },
        action);
}

/// Splits `group` at `side` with the tab, or says why it can't.
void WendleApp::split_at(groups::GroupId group, groups::Side side, std::uint64_t tab)
{
    // The tab is activated only after the split succeeds; a refusal just shows the message and
    // leaves the active tab as it was.
    if (m_tabs.groups.split(group, side, tab))
        activate_id(tab);
    else
        cant("A split needs a note on each side: open another one first", m_now);
}

std::string StripsSteps::shortcut_of(WendleApp const& app, Command command)
{
    auto bound = app.m_settings.keymap.get(app.m_registries.commands, wendle_ui::keymap::id(command));
    return bound ? wendle_ui::keymap::display(*bound) : std::string();
}

/// The context menu of the tab `id`.
std::vector<MenuEntry> WendleApp::tab_menu(std::uint64_t id)
{
    namespace ma = menu_action;
    std::vector<MenuEntry> entries;
    // Adds the shortcut only when one is bound, so an unbound command leaves the entry's trailing
    // text untouched.
    auto with_keys = [&](MenuEntry entry, Command command) {
        std::string keys = StripsSteps::shortcut_of(*this, command);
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
    // The group is fixed when the menu is built and travels inside the split entries. A tab found
    // in no group falls back to the focused one.
    groups::GroupId const group = m_tabs.groups.of_tab(id).value_or(m_tabs.groups.focused().id);
    // The number names the side for the split: 1 puts the tab to the right, 3 puts it below.
    entries.push_back(with_keys(MenuEntry::item("Split right", ma::Split { group, 1, id }), Command::SplitRight));
    entries.push_back(with_keys(MenuEntry::item("Split down", ma::Split { group, 3, id }), Command::SplitDown));
    if (group_count() >= 2)
        entries.push_back(MenuEntry::item("Move to next group", ma::NextGroup { id }));

    // Notes are searched first, then boards. A tab found in neither has no path, which leaves out
    // every section below except the plugins' entries.
    std::optional<fs::path> path;
    if (Tab const* tab = m_tabs.note(id))
        path = tab->path;
    else if (auto board = std::ranges::find(m_tabs.boards, id, &BoardTab::id); board != m_tabs.boards.end())
        path = board->path;
    if (path && wendle_core::vault::is_note(*path)) {
        entries.push_back(MenuEntry::rule());
        // The label names what choosing the entry will do, not the present state: with live
        // preview on, it offers the markdown as written.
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
        // Copying or revealing a path needs a file that exists, so a tab whose file isn't on disk
        // is offered a copy to save instead.
        if (on_disk(*path)) {
            entries.push_back(
                MenuEntry::item("Copy path", ma::CopyPath { id }).with_icon(wendle_ui::widgets::Lead::of(Icon::Link)));
            entries.push_back(MenuEntry::item(std::string(wendle_ui::REVEAL_LABEL), ma::Reveal { id })
                                  .with_icon(wendle_ui::widgets::Lead::of(Icon::Reveal)));
        } else {
            entries.push_back(MenuEntry::item("Save a copy…", ma::SaveCopy { id })
                                  .with_icon(wendle_ui::widgets::Lead::of(Icon::File)));
        }
    }
    using wendle_script::names::ZoneName;
    // Plugin entries come last, after the built-in ones. They get the path relative to the vault,
    // or empty text when the tab has no path or no relative form is found.
    add_plugin_entries(entries, std::string(ZoneName::menu(ZoneName::TabMenu)),
        path ? ActionsSteps::vault_relative_text(*this, *path).value_or("") : "");
    return entries;
}

} // namespace wendle_app::app
