// The title bar: what it is handed each frame and what its clicks do; the
// side-panel toggle; the tab list a group's strip opens.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/titlebar_steps.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/tab_list.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace ta = wendle_ui::titlebar::action;
using wendle_ui::icons::Icon;
using wendle_ui::keymap::Command;
using wendle_ui::widgets::Lead;

namespace {

    // The keymap is asked by the command's id, not the enum value. The result is empty when it
    // gives no shortcut, and callers pass that on as it is.
    std::optional<wendle_ui::keymap::Shortcut> bound(
        wendle_ui::keymap::Keymap const& keymap, wendle_ui::commands::CommandRegistry const& commands, Command command)
    {
        return keymap.get(commands, wendle_ui::keymap::id(command));
    }

    /// Where plugins' buttons for one side of the title bar are filed.
    std::string_view titlebar_place(bool left)
    {
        using wendle_script::names::ZoneName;
        return ZoneName::menu(left ? ZoneName::TitlebarLeft : ZoneName::TitlebarRight);
    }

} // namespace

// Fills `m_title_bar` from the application's state, draws it, and only then carries out the
// clicks. A click names its button by index, so `tool_hints`, `left_items` and `right_items` must
// keep the order of the buttons drawn from them.
void WendleApp::show_titlebar(gui::ui::Ui& ui)
{
    // Set before the hints below are worked out, since each of them is handed this function to
    // write its shortcut with.
    if (!m_chrome.write)
        m_chrome.write = &wendle_ui::keymap::display;
    Hints& hints = m_chrome.hints;
    // The text is copied into the bar only when `fixed` returns true; on other frames the bar
    // keeps the string it has.
    if (hints.quick_open.fixed(bound(m_settings.keymap, m_registries.commands, Command::QuickOpen), m_chrome.write))
        m_title_bar.palette_keys = hints.quick_open.text;
    if (hints.toggle_sidebar.fixed(
            bound(m_settings.keymap, m_registries.commands, Command::ToggleSidebar), m_chrome.write))
        m_title_bar.sidebar_keys = hints.toggle_sidebar.text;
    wendle_ui::side_panel::PanelRegistry const& panels = m_registries.panels;
    std::vector<std::string> const& pinned = m_settings.pinned_panels;
    // Must come before the loops below: they take `tool_hints` as the current row of pinned
    // panels.
    bool const tips_changed
        = fix_tips(hints.tool_hints, pinned, panels, m_settings.keymap, m_registries.commands, m_chrome.write);
    // Hover texts are copied into the buttons only when they changed; the
    // states are set in place every frame.
    if (tips_changed || m_title_bar.pinned.size() != hints.tool_hints.size()) {
        // The size test also catches a row that is out of step though no tip was reported changed,
        // so the loop below can index both lists with one `i`.
        m_title_bar.pinned.clear();
        for (Tip const& tip : hints.tool_hints) {
            wendle_ui::titlebar::Tool tool;
            tool.label = tip.hover;
            m_title_bar.pinned.push_back(std::move(tool));
        }
    }
    for (std::size_t i = 0; i < hints.tool_hints.size(); ++i) {
        Tip const& tip = hints.tool_hints[i];
        wendle_ui::titlebar::Tool& tool = m_title_bar.pinned[i];
        // Null when a pinned id has no registered panel. Its button stays in the row with the
        // general icon and no badge, so the indexes of the buttons after it don't shift.
        wendle_ui::side_panel::PanelEntry const* panel = panels.get(tip.id);
        tool.active = m_shown_panel == tip.id;
        tool.icon = panel ? panel->icon : Icon::General;
        tool.badge = panel ? panel->badge : std::nullopt;
        // The notices panel's badge is worked out here from the kept notices and replaces whatever
        // the registry gave.
        if (tip.id == "notices") {
            bool const quiet = m_notices && m_notices->quiet();
            if (quiet)
                tool.icon = Icon::BellOff;
            // A count of zero becomes no badge at all, not a badge reading 0.
            std::uint32_t const count = m_notices ? unseen(m_notices->kept()) : 0;
            tool.badge = count > 0 ? std::optional(count) : std::nullopt;
        }
    }
    m_title_bar.panels = panels_button(pinned, panels, m_shown_panel);
    // A panel not pinned has no button of its own: its count shows on the
    // button that lists it.
    std::uint32_t unpinned = 0;
    // With unpinned panels showing 2 and 3 and a pinned one showing 4, the sum is 5: the pinned
    // panel already carries its own badge.
    for (wendle_ui::side_panel::PanelEntry const& panel : panels.entries()) {
        if (panel.badge && std::ranges::find(pinned, panel.id) == pinned.end())
            unpinned += *panel.badge;
    }
    m_title_bar.panels_badge = unpinned > 0 ? std::optional(unpinned) : std::nullopt;
    m_title_bar.picker_open = m_modals.panel_picker;
    m_title_bar.sidebar_shown = m_sidebar.shown;
    m_title_bar.palette_open = m_modals.palette;
    // Has to run before the bar is drawn, as it fills the left and right buttons and the id lists
    // their clicks are looked up in.
    TitlebarSteps::title_plugin_items(*this);

    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    gui::ui::Ui bar = ui.child(m_frame.areas.title_bar);
    std::vector<wendle_ui::titlebar::Action> const clicks
        = wendle_ui::titlebar::show(bar, m_frame.areas.title_bar, m_title_bar, kit);
    // Clicks wait until drawing is over, so what they change in the application shows from the
    // next time the bar is filled.
    for (wendle_ui::titlebar::Action const& click : clicks)
        title_click(click);
}

// Goes over the items three times: to compare, to rebuild if anything differs, and to colour. Each
// pass skips items filed for other places and counts the two sides apart, so the n-th item of a
// side always matches the n-th entry of that side's buttons and ids.
void TitlebarSteps::title_plugin_items(WendleApp& app)
{
    // Rebuilt only when the plugins' items changed: what the buttons show
    // is compared with the items, side by side.
    std::size_t left = 0;
    std::size_t right = 0;
    bool same = true;
    // Gives the card's address for comparison only, as the lock is let go on return. A card that
    // has expired gives null, the same as a button without one.
    auto const card_of
        = [](wendle_ui::titlebar::Tool const& tool) { return tool.card ? tool.card->source.lock().get() : nullptr; };
    for (PluginItem const& item : app.m_plugins.items) {
        bool const is_left = item.zone == titlebar_place(true);
        if (!is_left && item.zone != titlebar_place(false))
            continue;
        // A reference, so the increment at the end of the loop moves on only the side this item
        // belongs to.
        std::size_t& at = is_left ? left : right;
        auto const& ids = is_left ? app.m_chrome.left_items : app.m_chrome.right_items;
        auto const& tools = is_left ? app.m_title_bar.left : app.m_title_bar.right;
        // The order matters: the two size checks come before anything is indexed, and once one
        // item differs the rest are no longer compared. An added item fails here because `at` has
        // reached the end of the lists.
        same = same && at < ids.size() && at < tools.size() && ids[at].first == item.plugin && ids[at].second == item.id
            && tools[at].label == item.title && tools[at].icon == Icon::named(item.icon, Icon::Plugin)
            && card_of(tools[at]) == item.card.get()
            && (!tools[at].card || static_cast<std::uint8_t>(tools[at].card->side) == item.card_side);
        ++at;
    }
    // The counts catch items that went away from the end. With three buttons and two items left,
    // both comparisons succeed, but `left` is 2 against a size of 3.
    if (!same || left != app.m_chrome.left_items.size() || right != app.m_chrome.right_items.size()) {
        app.m_title_bar.left.clear();
        app.m_title_bar.right.clear();
        app.m_chrome.left_items.clear();
        app.m_chrome.right_items.clear();
        // Button and id pair are pushed together for each item, which keeps the lists parallel.
        for (PluginItem const& item : app.m_plugins.items) {
            bool const is_left = item.zone == titlebar_place(true);
            if (!is_left && item.zone != titlebar_place(false))
                continue;
            wendle_ui::titlebar::Tool tool;
            tool.label = item.title;
            tool.icon = Icon::named(item.icon, Icon::Plugin);
            if (item.card)
                tool.card = wendle_ui::plugin_view::held_card(
                    item.plugin, item.card, static_cast<wendle_ui::widgets::CardSide>(item.card_side));
            (is_left ? app.m_title_bar.left : app.m_title_bar.right).push_back(std::move(tool));
            (is_left ? app.m_chrome.left_items : app.m_chrome.right_items).emplace_back(item.plugin, item.id);
        }
    }
    // Colours are looked up each frame, as the look may have changed.
    left = 0;
    right = 0;
    // Indexing needs no check here: the lists either matched the items one for one or were just
    // rebuilt from them.
    for (PluginItem const& item : app.m_plugins.items) {
        bool const is_left = item.zone == titlebar_place(true);
        if (!is_left && item.zone != titlebar_place(false))
            continue;
        wendle_ui::titlebar::Tool& tool
            = (is_left ? app.m_title_bar.left : app.m_title_bar.right)[(is_left ? left : right)++];
        // An item without a colour resets the button's, so one set on an earlier frame doesn't
        // linger.
        tool.color = item.icon_color ? app.m_theme.resolve(*item.icon_color) : std::nullopt;
    }
}

/// Carries out one of the title bar's requests.
void WendleApp::title_click(wendle_ui::titlebar::Action const& click)
{
    // The branch is chosen at compile time from the action's type. An action of a type not named
    // below does nothing.
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ta::ToggleSidebar>) {
                m_sidebar.shown = !m_sidebar.shown;
                save_session();
            } else if constexpr (std::is_same_v<A, ta::OpenPalette>) {
                open_palette("");
            } else if constexpr (std::is_same_v<A, ta::Tool>) {
                // An index past the row is ignored. The panel's id comes from the tip, as the
                // button itself holds only what is drawn.
                if (a.index < m_chrome.hints.tool_hints.size())
                    toggle_panel(std::string(m_chrome.hints.tool_hints[a.index].id));
            } else if constexpr (std::is_same_v<A, ta::ToolMenu>) {
                if (a.index < m_chrome.hints.tool_hints.size())
                    open_menu(panel_menu(m_chrome.hints.tool_hints[a.index].id), a.point, m_now);
            } else if constexpr (std::is_same_v<A, ta::Panels>) {
                // The focused group and the button's rectangle are noted on each click, whether it
                // opens the picker or closes it.
                m_modals.panel_picker = !m_modals.panel_picker;
                m_modals.picker_group = m_tabs.groups.focused().id;
                m_modals.picker_anchor = a.rect;
            } else if constexpr (std::is_same_v<A, ta::Slot>) {
                bool const left = a.side == wendle_ui::titlebar::Side::Left;
                auto const& items = left ? m_chrome.left_items : m_chrome.right_items;
                // A stopped plugin's button does nothing.
                if (a.index < items.size()) {
                    // The plugin is told the place as well as the item, so the same side must be
                    // used for the list and for `titlebar_place`.
                    trace("title bar item " + items[a.index].first + " " + items[a.index].second);
                    (void)m_plugins.chose(items[a.index].first, titlebar_place(left), items[a.index].second, {});
                }
            } else if constexpr (std::is_same_v<A, ta::SlotMenu>) {
                bool const left = a.side == wendle_ui::titlebar::Side::Left;
                auto const& items = left ? m_chrome.left_items : m_chrome.right_items;
                trace("title bar item menu");
                // `entries` may be unset, in which case no plugin can be asked and no menu opens.
                if (a.index >= items.size() || !m_plugins.seams.entries)
                    return;
                // The button's own menu: what its plugin put there.
                std::string const place = fmt::format("button/{}/{}", titlebar_place(left), items[a.index].second);
                // Only the menu entry of each answer is kept. If the plugin put nothing there, the
                // list stays empty and no menu is opened.
                std::vector<MenuEntry> entries;
                for (sidebar_menus::PluginEntry& one : m_plugins.seams.entries(place, items[a.index].first, {}))
                    entries.push_back(std::move(one.entry));
                if (!entries.empty())
                    open_menu(std::move(entries), a.point, m_now);
            }
        },
        click);
}

/// The title bar's secondary menu of a pinned panel.
std::vector<MenuEntry> WendleApp::panel_menu(std::string_view id) const
{
    namespace ma = menu_action;
    using What = ma::Chrome::What;
    std::vector<MenuEntry> entries;
    std::string const panel(id);
    // May be null for a pinned id that isn't registered; the menu is still built, so such a panel
    // can be unpinned.
    wendle_ui::side_panel::PanelEntry const* entry = m_registries.panels.get(id);
    Icon const icon = entry ? entry->icon : Icon::General;
    bool const open = m_shown_panel == id;
    entries.push_back(
        MenuEntry::item(open ? "Hide" : "Open", ma::Chrome { What::TogglePanel, panel }).with_icon(Lead::of(icon)));
    if (id == "notices") {
        entries.push_back(MenuEntry::rule());
        // The label and icon show what the click will do, not the present state: while quiet, the
        // entry reads "Unmute notices" with the plain bell.
        bool const quiet = m_notices && m_notices->quiet();
        entries.push_back(MenuEntry::item(
            quiet ? "Unmute notices" : "Mute notices", ma::Chrome { quiet ? What::Unmute : What::Mute, panel })
                              .with_icon(Lead::of(quiet ? Icon::Bell : Icon::BellOff)));
        if (m_notices && !m_notices->kept().empty())
            entries.push_back(MenuEntry::item("Clear notifications", ma::Chrome { What::Clear, panel })
                                  .with_icon(Lead::of(Icon::Trash)));
    }
    // A plugin's panel: the entries its own script put in its button's menu.
    std::string const owned = entry && entry->owner ? *entry->owner + "/" : std::string();
    // An id belongs to its owner when it starts with the owner and a slash: owner "a" and id "a/b"
    // ask for the place "panel/own/b". The empty check is needed because every id starts with an
    // empty string.
    if (!owned.empty() && id.starts_with(owned) && m_plugins.seams.entries) {
        std::vector<sidebar_menus::PluginEntry> own
            = m_plugins.seams.entries(fmt::format("panel/own/{}", id.substr(owned.size())), *entry->owner, {});
        // The rule is added only when entries follow, so two rules never stand next to each other.
        if (!own.empty())
            entries.push_back(MenuEntry::rule());
        for (sidebar_menus::PluginEntry& one : own)
            entries.push_back(std::move(one.entry));
    }
    entries.push_back(MenuEntry::rule());
    entries.push_back(
        MenuEntry::item("Unpin from the tab bar", ma::Chrome { What::Unpin, panel }).with_icon(Lead::of(Icon::Pin)));
    return entries;
}

// Carries out the choices `panel_menu` offers, and pinning. Those that change a setting save the
// settings at once.
void WendleApp::chrome_action(menu_action::Chrome const& picked)
{
    using What = menu_action::Chrome::What;
    switch (picked.what) {
    case What::TogglePanel:
        toggle_panel(picked.panel);
        break;
    case What::Mute:
    case What::Unmute:
        // Without a notice centre the choice is still stored and saved below.
        if (m_notices)
            m_notices->set_quiet(picked.what == What::Mute);
        m_settings.quiet_notices = picked.what == What::Mute;
        save_settings();
        break;
    case What::Clear:
        if (m_notices)
            m_notices->forget_kept();
        break;
    case What::Unpin:
    case What::Pin:
        // Pinned again, a panel goes to the end of the row.
        std::erase(m_settings.pinned_panels, picked.panel);
        // The erase above runs for both choices, so an id is in the list at most once. Pinning "a"
        // in "a b c" gives "b c a".
        if (picked.what == What::Pin)
            m_settings.pinned_panels.push_back(picked.panel);
        save_settings();
        break;
    }
}

void WendleApp::save_settings()
{
    // Without a config folder, or in a harness that keeps no files, nothing is written; the
    // changed settings still hold in memory.
    if (!m_harness.keeps_files || !m_config_dir)
        return;
    // A failed save is told to the user and nothing is rolled back.
    if (wendle_shared::Result<void> const saved = m_settings.save_in(*m_config_dir); !saved)
        flash("Couldn't save the settings: " + saved.error().message(), m_now);
}

// `m_modals.tab_list` says which group's list should be open, and `m_chrome.tab_list` is the list
// itself. Each frame brings the second in line with the first, and whoever closes the list clears
// both.
void WendleApp::show_tab_list(gui::Context& ctx)
{
    // Also reached when the list was closed from elsewhere. Dropping the old one makes the next
    // opening start afresh.
    if (!m_modals.tab_list) {
        m_chrome.tab_list.reset();
        return;
    }
    groups::Group const* group = m_tabs.groups.find(*m_modals.tab_list);
    // The group can vanish while its list is open; the request is cleared too, so it isn't looked
    // for again.
    if (!group) {
        m_modals.tab_list.reset();
        m_chrome.tab_list.reset();
        return;
    }
    // Under the strip's every-tab button, which places it every frame; a list
    // opened while every tab fits has no button and hangs from the strip.
    gui::Pos2 anchor = m_frame.tab_list_at;
    // A position of zero stands for "no button". If the group has no placed strip either, the
    // anchor stays at zero.
    if (anchor == gui::Pos2 {}) {
        auto placed = std::ranges::find(m_frame.placed, group->id, &Placed::group);
        if (placed != m_frame.placed.end())
            anchor = { placed->strip.min.x + 8.0f, placed->strip.max.y + 6.0f };
    }
    // An open list is kept from frame to frame and replaced only when another group's is asked
    // for. Its anchor is refreshed below, so it follows a strip that moves.
    if (!m_chrome.tab_list || m_chrome.tab_list->group != group->id)
        m_chrome.tab_list = wendle_ui::tab_list::TabList::open(group->id, anchor, m_now);
    m_chrome.tab_list->anchor = anchor;

    groups::strip::shown(
        *group, [&](std::uint64_t id) { return m_tabs.holds(id); }, m_frame.strip_ids);
    // The vector is a member that is cleared and filled again, so its storage is reused between
    // frames.
    std::vector<wendle_ui::tab_list::TabRow>& rows = m_chrome.tab_rows;
    list_rows(m_tabs, *group, m_frame.strip_ids, rows);
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    wendle_ui::tab_list::Shown const shown = m_chrome.tab_list->show(ctx, rows, kit, m_now);
    // The rows borrow from tabs the outcome may close.
    rows.clear();
    using Outcome = wendle_ui::tab_list::Outcome;
    // `shown` is a value of its own, so its tab id is still good after the list is reset in the
    // cases below.
    switch (shown.outcome) {
    case Outcome::Nothing:
        break;
    case Outcome::Pick:
        m_modals.tab_list.reset();
        m_chrome.tab_list.reset();
        activate_id(shown.tab);
        m_typing.focus_editor = true;
        break;
    // Closing a tab leaves the list open; the next frame builds its rows from the tabs that
    // remain.
    case Outcome::Close:
        close_id(shown.tab, m_now);
        break;
    // Gives the keyboard back to the editor without activating another tab.
    case Outcome::Dismiss:
        m_modals.tab_list.reset();
        m_chrome.tab_list.reset();
        m_typing.focus_editor = true;
        break;
    }
}

} // namespace wendle_app::app
