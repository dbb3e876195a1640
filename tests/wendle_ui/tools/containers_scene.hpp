/*
 * Paints fixed sample data into three columns, plus a separate set of settings pages. A caller
 * makes one Vault and keeps it, then passes it to containers() every frame; that paints the
 * background, and for each region a title with its panel below. settings_pages() is called on its
 * own and returns a screen that is already open on a sub-page. Positions in containers() are
 * absolute, not offsets from the Ui's corner, so the scene expects a Ui that starts at the origin.
 * Scroll and card state is found again through ids made from fixed strings, which must stay unique
 * and unchanged between frames.
 */
#pragma once
// The kit's containers and the contents drawn in them, in one window: a side
// panel with a group of lines, a link and a split; 10,000 rows scrolled to
// their middle; an outline of levels 1 to 4 with a current heading; and a
// note's hover card with its hidden notice and a plugin's view. Beside it,
// the settings overlay over a sub-page. Shared by the gallery and the
// benchmarks.

#include <memory>
#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "gui/ui.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/outline_panel.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace containers_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;

inline constexpr Vec2 SIZE { 1200.0f, 640.0f };
inline constexpr std::size_t ROWS = 10000;
inline constexpr float ROW_HEIGHT = 24.0f;

// A function of its own, so that a caller can reach the list's scroll state under the same id.
// rows() passes no offset; the middle of the list lies at 10,000 * 24 / 2 = 120,000.
inline gui::Id rows_id()
{
    return gui::id::make("containers-scene/rows");
}

// Paints straight at `at` and takes no space in the layout, so the caller has to leave room for
// it. The INFINITY limit keeps the text from being cut.
inline void title(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

inline void panel_frame(gui::Ui& ui, Kit const& kit, Rect const& panel)
{
    ui.painter().rect(panel, gui::CornerRadius::same(10), kit.theme.sidebar, { 1, kit.theme.border });
}

inline wendle_ui::widgets::GroupLine line(
    Icon icon, gui::Color32 tint, std::string_view text, std::optional<std::string_view> value)
{
    return { icon, tint, text, {}, value, false, false };
}

inline void panel(gui::Ui& ui, Kit const& kit, Rect const& rect)
{
    panel_frame(ui, kit, rect);
    kit.panel_body(
        ui, rect, gui::id::make("containers-scene/panel"),
        [&](gui::Ui& body) {
            body.add_space(8);
            kit.caption_inset(body, "PLUGIN", 4);
            // The three lines differ on purpose: one with a value, one with none and text too long
            // for a short row, and a link.
            kit.group(body, [&](gui::Ui& g) {
                kit.group_line(g, line(Icon::Info, kit.theme.accent, "Word count", "1.4.2"));
                kit.group_line(g, line(Icon::Folder, kit.theme.text_muted, "Reads and writes notes in this vault", {}));
                kit.group_link(g, Icon::Link, "Open the plugin's page");
            });
            body.add_space(12);
            kit.caption_inset(body, "FRAME", 4);
            kit.split(
                body,
                [&](gui::Ui& l) {
                    Rect r = l.allocate_space({ l.available_width(), 64 }).shrink(0);
                    kit.well(l, r);
                    title(l, kit, r.min + Vec2 { 10, 10 }, "Left side");
                },
                [&](gui::Ui& r) {
                    Rect box = r.allocate_space({ r.available_width(), 64 });
                    kit.well(r, box);
                    title(r, kit, box.min + Vec2 { 10, 10 }, "Right side");
                },
                10, 80);
        },
        6);
}

inline void rows(gui::Ui& ui, Kit const& kit, Rect const& rect)
{
    panel_frame(ui, kit, rect);
    Rect inner = rect.shrink(6);
    // The callback gets a half-open range of row indexes, `first` up to but not including `end`,
    // and draws just those instead of all 10,000.
    kit.scroll_rows(ui, inner, rows_id(), ROWS, ROW_HEIGHT, [&](gui::Ui& list, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            // Takes the same height that scroll_rows was given; with another height the drawn rows
            // would drift from the scroll offset.
            Rect r = list.allocate_space({ list.available_width(), ROW_HEIGHT });
            // The stripe follows the row's index in the whole list, not its place in the drawn
            // range, so a row keeps its shade while the list scrolls.
            if (i % 2 == 0)
                list.painter().rect_filled(r, gui::CornerRadius::same(4), kit.theme.hover);
            // Indexes start at 0 and labels at 1, so index 4999 reads "Row 5000". The 16 taken off
            // the width leaves 8 on either side of the text.
            auto g = wendle_ui::styled_label(
                list, kit.fonts, "Row " + std::to_string(i + 1), 13, 450, r.width() - 16, kit.theme.text, false);
            list.painter().galley({ r.min.x + 8, r.center().y - g->size().y / 2 }, g, kit.theme.text);
        }
    });
}

// Built on the first call and then shared, so the reference stays valid for the whole run. The
// entries cover a heading long enough to wrap at level 4, one with empty text, and steps back up
// from level 4 to 3 and from 3 to 2.
inline std::vector<wendle_ui::outline_panel::Heading> const& headings()
{
    static std::vector<wendle_ui::outline_panel::Heading> const list {
        { "Project notes", 1, 0 },
        { "Goals", 2, 4 },
        { "This quarter", 3, 9 },
        { "Details that run long enough to wrap", 4, 14 },
        { "", 3, 20 },
        { "Open questions", 2, 26 },
    };
    return list;
}

inline void outline(gui::Ui& ui, Kit const& kit, Rect const& rect)
{
    panel_frame(ui, kit, rect);
    wendle_ui::outline_panel::show(ui, rect, kit, headings(), 2);
}

/// A hub holding what a plugin would say in the card.
inline std::unique_ptr<wendle_ui::plugin_view::HubCell> scene_hub(
    wendle_ui::plugin_view::CardHook const& hook, std::filesystem::path const& entry)
{
    auto cell = std::make_unique<wendle_ui::plugin_view::HubCell>();
    // The view is stored under a key made from the hook and the note's path. The card has to ask
    // with the same pair to find it, which is why Vault passes its own hook and entry here.
    cell->borrow()->put(hook.view_key(entry), std::nullopt,
        wendle_plugin::view::Node { wendle_plugin::view::node::Fact { "info", "Words", "1,204" } });
    return cell;
}

/// The vault the card reads from, kept by the caller.
struct Vault {
    // The note exists only in memory: one file of 2,300 bytes, under the same root that `root` and
    // `entry` spell out. The three paths have to agree.
    std::unique_ptr<wendle_fs::mem::MemFs> files
        = wendle_fs::mem::MemFs::holding("/vault", { { { "Projects/Archive/Plan.md", std::string(2300, 'x') } }, {} });
    std::optional<std::filesystem::path> root = std::filesystem::path("/vault");
    wendle_core::vault::Node entry { "Plan", "/vault/Projects/Archive/Plan.md", std::nullopt };
    wendle_ui::sidebar::Sidebar sidebar;
    wendle_ui::sidebar::Actions actions;
    // Names the folder and not the note, so the note counts as hidden through its parent.
    wendle_core::vault::PathSet hidden { "/vault/Projects/Archive" };
    std::vector<wendle_ui::plugin_view::CardHook> hooks { { "words", "count", { "note" } } };
    // Members are initialised in the order they are declared, and this one reads `hooks` and
    // `entry`. It has to stay below both, or it would read them before they exist.
    std::unique_ptr<wendle_ui::plugin_view::HubCell> hub = scene_hub(hooks[0], entry.path);
};

inline void card(gui::Ui& ui, Kit const& kit, Vault& vault, Rect const& target)
{
    ui.painter().rect_filled(target, gui::CornerRadius::same(6), kit.theme.hover);
    auto g = wendle_ui::styled_label(ui, kit.fonts, "Plan", 13, 500, target.width(), kit.theme.text, false);
    ui.painter().galley({ target.min.x + 10, target.center().y - g->size().y / 2 }, g, kit.theme.text);
    // Rebuilt each frame from pointers into `vault` and the kit's theme and fonts, so it must not
    // outlive this call.
    wendle_ui::sidebar::SidebarContext const context { .theme = kit.theme,
        .fonts = kit.fonts,
        .vault = vault.root,
        .fs = vault.files.get(),
        .hidden = &vault.hidden,
        .card_kinds = vault.hooks,
        .views = vault.hub.get() };
    // The vault lives across frames and nothing here carries the actions out, so without this they
    // would pile up from frame to frame.
    vault.actions.clear();
    wendle_ui::sidebar::entry_card(
        ui, vault.entry, gui::id::make("containers-scene/card"), target, true, vault.sidebar, context, vault.actions);
}

inline void containers(gui::Ui& ui, Kit const& kit, Vault& vault)
{
    // Painted first, since everything after it goes on top.
    ui.painter().rect_filled(ui.max_rect(), {}, kit.theme.bg);
    title(ui, kit, { 20, 14 }, "Panel body with a group and a split");
    // Panels start 22 below their titles, 14 + 22 = 36. The columns span 20 to 320, 340 to 560 and
    // 580 to 860, with gaps of 20; a wider panel means moving those to its right.
    panel(ui, kit, Rect::from_min_size({ 20, 36 }, { 300, 580 }));
    title(ui, kit, { 340, 14 }, "10,000 rows scrolled midway");
    rows(ui, kit, Rect::from_min_size({ 340, 36 }, { 220, 580 }));
    title(ui, kit, { 580, 14 }, "Outline");
    outline(ui, kit, Rect::from_min_size({ 580, 36 }, { 280, 300 }));
    title(ui, kit, { 580, 352 }, "Sidebar entry card");
    // The outline above ends at 36 + 300 = 336, which leaves 16 before this region's title at 352.
    card(ui, kit, vault, Rect::from_min_size({ 580, 374 }, { 200, 28 }));
}

// --- The settings overlay.

class ScenePage : public wendle_ui::settings_page::Page {
public:
    ScenePage(std::string title, Icon icon, wendle_ui::settings_page::Place place)
        : m_title(std::move(title))
        , m_icon(icon)
        , m_place(place)
    {
    }
    // The title doubles as the id, so two pages in one screen must not share a title. Both calls
    // return views into m_title, valid for as long as the page lives.
    std::string_view id() const override { return m_title; }
    std::string_view title() const override { return m_title; }
    Icon icon() const override { return m_icon; }
    wendle_ui::settings_page::Place place() const override { return m_place; }
    std::optional<std::string> subpage() const override { return sub; }
    void back() override { sub.reset(); }
    // Draws the same eight rows whichever page is open and whether or not `sub` is set.
    void show(gui::Ui& ui, wendle_ui::settings_page::PageContext& context) override
    {
        Kit const& kit = context.kit;
        char const* names[] = { "Text font", "Code font", "Ligatures", "Font size", "Line height", "Readable width",
            "Spell check", "Smart quotes" };
        for (std::size_t i = 0; i < std::size(names); ++i) {
            Rect control = kit.row_with(ui, Icon::Settings, names[i], 44, "How notes look while you write them.");
            // Worked out from the index on every call, so "Text font" is on, "Code font" off and
            // so on down; a click on a switch is not kept.
            bool on = i % 2 == 0;
            // The index goes into the id to give each switch its own; a shared id would mix up
            // their clicks.
            kit.switch_(ui, Rect::from_center_size(control.center(), { 40, 22 }), ui.make_id(i), on);
        }
    }
    // Public so that settings_pages() can open a sub-page; back() empties it again.
    std::optional<std::string> sub;

private:
    std::string m_title;
    Icon m_icon;
    wendle_ui::settings_page::Place m_place;
};

inline wendle_ui::settings_page::SettingsPage settings_pages()
{
    wendle_ui::settings_page::SettingsPage screen;
    using wendle_ui::settings_page::Place;
    // Appends, so the order of the calls below decides each page's index, which `open` and
    // `first_plugin` rely on.
    auto add = [&](std::string title, Icon icon, Place place) {
        screen.pages.push_back(std::make_unique<ScenePage>(std::move(title), icon, place));
    };
    add("General", Icon::Settings, Place::List);
    add("Editor", Icon::FileText, Place::List);
    add("Appearance", Icon::Eye, Place::List);
    add("Hotkeys", Icon::Keyboard, Place::List);
    add("About", Icon::Info, Place::Foot);
    add("Logs", Icon::FileText, Place::Foot);
    // Read after the six built-in pages and before the plugin's, so it is 6, the index "Word
    // count" is about to get. Built-in pages have to be added above this line.
    screen.first_plugin = screen.pages.size();
    screen.plugin_count = 1;
    add("Word count", Icon::Folder, Place::List);
    screen.open = 1;
    // Index 1 is "Editor", the page opened just above. The downcast holds because add() puts
    // nothing but ScenePage objects in the list.
    static_cast<ScenePage&>(*screen.pages[1]).sub = "Fonts";
    return screen;
}

} // namespace containers_scene
