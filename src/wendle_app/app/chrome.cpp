/*
 * Works out small pieces of window state: shortcut hints, panel tips, the notice badge, recent
 * commands, tab rows and path labels. The functions keep no state between calls: the caller owns
 * the slots and lists, passes them back in, and they are updated in place. Where a bool reports a
 * change, the new values are compared with the stored ones first, so text is formatted again only
 * when its inputs differ.
 */
#include "wendle_app/app/chrome.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wendle_app/app/tabs.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/side_panel.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::keymap::Shortcut;

bool HintSlot::fixed(std::optional<Shortcut> const& now, ShortcutText write)
{
    // Two empty optionals compare equal, so a command that still has no shortcut counts as
    // unchanged.
    if (shortcut == now)
        return false;
    shortcut = now;
    if (now)
        text = write(*now);
    else
        text.reset();
    return true;
}

// Walks the pinned ids with `next` as the count of tips already right. An id with no registered
// panel takes no place, so the tips stay packed. With tips A, B, C and pinned A, C: A is kept, C
// overwrites B, and the leftover third tip is cut off.
bool fix_tips(std::vector<Tip>& tips, std::span<std::string const> pinned,
    wendle_ui::side_panel::PanelRegistry const& panels, wendle_ui::keymap::Keymap const& keymap,
    wendle_ui::commands::CommandRegistry const& commands, ShortcutText write)
{
    bool changed = false;
    std::size_t next = 0;
    for (std::string const& id : pinned) {
        wendle_ui::side_panel::PanelEntry const* panel = panels.get(id);
        if (!panel)
            continue;
        // A plugin's panel has no command of its own: no shortcut.
        std::optional<Shortcut> const shortcut
            = commands.get(panel->toggle) ? keymap.get(commands, panel->toggle) : std::nullopt;
        if (next < tips.size() && tips[next].id == panel->id && tips[next].title == panel->title
            && tips[next].shortcut == shortcut) {
            ++next;
            continue;
        }
        Tip tip { panel->id, panel->title,
            shortcut ? fmt::format("{} ({})", panel->title, write(*shortcut)) : panel->title, shortcut };
        if (next < tips.size())
            tips[next] = std::move(tip);
        else
            tips.push_back(std::move(tip));
        ++next;
        changed = true;
    }
    if (tips.size() > next) {
        tips.resize(next);
        changed = true;
    }
    return changed;
}

// Three answers: none when every registered panel is pinned (also when there are no panels), true
// when the shown panel is registered but not pinned, else false.
std::optional<bool> panels_button(std::span<std::string const> pinned,
    wendle_ui::side_panel::PanelRegistry const& panels, std::optional<std::string> const& shown)
{
    auto is_pinned = [&](std::string_view id) { return std::ranges::find(pinned, id) != pinned.end(); };
    bool const all = std::ranges::all_of(
        panels.entries(), [&](wendle_ui::side_panel::PanelEntry const& p) { return is_pinned(p.id); });
    if (all)
        return std::nullopt;
    return shown && panels.get(*shown) && !is_pinned(*shown);
}

// Adds up each unseen entry's own count, so one entry with a count of 3 adds 3.
std::uint32_t unseen(std::span<wendle_ui::notices::Kept const> kept)
{
    std::uint32_t count = 0;
    for (wendle_ui::notices::Kept const& k : kept) {
        if (!k.seen)
            count += k.count;
    }
    return count;
}

std::optional<wendle_ui::statusbar::NoticeBadge> notice_badge(
    std::span<wendle_ui::notices::Kept const> kept, wendle_ui::theme::Theme const& theme)
{
    std::uint32_t const count = unseen(kept);
    if (count == 0)
        return std::nullopt;
    int worst = 0;
    for (wendle_ui::notices::Kept const& k : kept) {
        // The cap at 3 keeps the index inside the four colors below. Unseen kinds 0 and 2 give 2,
        // the warning color.
        if (!k.seen)
            worst = std::max(worst, std::min(3, static_cast<int>(k.notice.kind)));
    }
    gui::Color32 const colors[] = { theme.accent, theme.success, theme.warning, theme.danger };
    return wendle_ui::statusbar::NoticeBadge { "toggle_notices", count, colors[worst] };
}

void remember_command(std::vector<std::string>& recent, std::string_view id)
{
    constexpr std::size_t KEPT = 8;
    auto const found = std::ranges::find(recent, id);
    if (found != recent.end()) {
        // Moves the found id to the front and shifts the ones before it back: a, b, c with c used
        // gives c, a, b. The length stays the same, so no trimming is needed.
        std::rotate(recent.begin(), found, std::next(found));
        return;
    }
    recent.insert(recent.begin(), std::string(id));
    if (recent.size() > KEPT)
        recent.resize(KEPT);
}

std::size_t selected_chars(std::span<wendle_core::document::Selection const> selections)
{
    std::size_t sum = 0;
    for (wendle_core::document::Selection const& s : selections)
        sum += s.end() - s.start();
    return sum;
}

// The result is a view into the caller's text and must not outlive it.
std::optional<std::string_view> folder_of(std::optional<std::string_view> path)
{
    if (!path)
        return std::nullopt;
    std::size_t const cut = path->find_last_of("/\\");
    if (cut == std::string_view::npos)
        return std::nullopt;
    // Keeping at least one character leaves the root in place: "/a.md" gives "/", while
    // "notes/a.md" gives "notes".
    return path->substr(0, std::max<std::size_t>(cut, 1));
}

void list_rows(Tabs const& tabs, groups::Group const& group, std::span<std::uint64_t const> ids,
    std::vector<wendle_ui::tab_list::TabRow>& rows)
{
    rows.clear();
    for (std::uint64_t id : ids) {
        std::optional<TabData> const data = tabs.data(id);
        if (!data)
            continue;
        wendle_ui::tab_list::TabRow row;
        row.id = id;
        row.active = group.active == id;
        row.color = data->color;
        row.icon = data->icon;
        row.title = data->title;
        row.detail = folder_of(data->detail);
        row.dirty = data->dirty;
        // A view's tab names its kind until the view has a title of its own.
        if (row.title.empty()) {
            if (auto view = std::ranges::find(tabs.views, id, &ViewTab::id); view != tabs.views.end())
                row.title = view->key;
        }
        rows.push_back(row);
    }
}

std::string breadcrumb_path(fs::path const& path, std::optional<fs::path> const& root)
{
    if (root) {
        fs::path const relative = path.lexically_relative(*root);
        if (!relative.empty() && *relative.begin() != "..")
            return relative.generic_string();
    }
    return path.string();
}

} // namespace wendle_app::app
