#pragma once
// The sidebar on a small vault: favourites with their stars, the tree, tag
// groups open and closed, and a plugin's section "Pinned" with an open folder
// item; and a note carried over it, lighting a folder or showing where it
// would be placed. Shared by the gallery and the sidebar benchmark.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace sidebar_scene {

namespace fs = std::filesystem;
using gui::Pos2;
using gui::Vec2;
using wendle_core::vault::Node;
using wendle_ui::icons::Icon;
using wendle_ui::sections::Accept;
using wendle_ui::sections::Item;
using wendle_ui::sections::Open;
using wendle_ui::sections::Section;

inline constexpr float WIDTH = 260.0f;
inline constexpr Vec2 SIZE { 300.0f, 860.0f };

inline Node file(fs::path const& path)
{
    return Node { wendle_core::vault::shown_as(path, path.filename().string()), path, std::nullopt };
}

inline Node folder(fs::path const& path, std::vector<Node> children)
{
    return Node { path.filename().string(), path, std::move(children) };
}

inline Item favourite(char const* id, fs::path const& path, Icon icon)
{
    Item item = Item::leaf(id, wendle_core::vault::shown_as(path, path.filename().string()), icon, Open::of_note(path));
    item.path = path;
    return item;
}

/// Everything the sidebar is drawn from.
struct Vault {
    std::vector<Node> roots {
        folder("/v/Garden",
            { file("/v/Garden/Beds.md"), file("/v/Garden/Garden.md"), file("/v/Garden/Seeds.md"),
                file("/v/Garden/sprout.png") }),
        folder("/v/Journal", { file("/v/Journal/Ideas.md") }),
        folder("/v/Recipes", { file("/v/Recipes/Bread.md") }),
        file("/v/Welcome.md"),
        file("/v/Roadmap.pdf"),
    };
    std::vector<std::pair<std::string, std::size_t>> tags {
        { "idea", 4 },
        { "project", 2 },
        { "project/alpha", 3 },
        { "project/beta", 1 },
        { "reading", 6 },
        { "area/home", 2 },
        { "area/work", 5 },
        { "todo", 9 },
    };
    Section favourites { "favourites", "Favourites", {}, { Accept::of(Accept::Kind::Notes) } };
    std::vector<Section> sections;
    wendle_core::vault::NoteIndex index;
    wendle_core::vault::PathSet favourite_paths { "/v/Welcome.md", "/v/Journal/Ideas.md" };
    wendle_core::vault::PathSet hidden;

    Vault()
    {
        favourites.items = { favourite("welcome", "/v/Welcome.md", Icon::File),
            favourite("ideas", "/v/Journal/Ideas.md", Icon::File) };
        Section pinned { "demo/pinned", "Pinned", {}, { Accept::of(Accept::Kind::Notes) } };
        Item reading = Item::folder("reading", "Reading list",
            { Item::leaf("r1", "Soil and roots", Icon::File, Open::of_note("/v/Garden/Beds.md")),
                Item::leaf("r2", "Sourdough", Icon::File, Open::of_note("/v/Recipes/Bread.md")) });
        reading.detail = "2";
        pinned.items.push_back(std::move(reading));
        pinned.items.push_back(Item::leaf("inbox", "Inbox", Icon::Bell, Open::of_command("demo.inbox")));
        pinned.items.push_back(Item::folder("archive", "Archive", {}));
        sections.push_back(std::move(pinned));
    }
};

inline wendle_ui::sidebar::Sidebar state()
{
    wendle_ui::sidebar::Sidebar sidebar;
    sidebar.open_folders = { "/v/Garden" };
    sidebar.open_items = { "demo/pinned/reading" };
    sidebar.open_groups = { "project" };
    return sidebar;
}

inline wendle_ui::sidebar::SidebarContext context(Vault const& vault, wendle_ui::widgets::Kit const& kit)
{
    return wendle_ui::sidebar::SidebarContext { .theme = kit.theme,
        .fonts = kit.fonts,
        .vault = fs::path("/v"),
        .active = fs::path("/v/Garden/Seeds.md"),
        .roots = vault.roots,
        .tags = vault.tags,
        .sections = vault.sections,
        .favourites = &vault.favourites,
        .index = &vault.index,
        .favourite_paths = &vault.favourite_paths,
        .hidden = &vault.hidden };
}

/// Rows of the list: the header 0 .. 40, the list from 50. Favourites'
/// header 50 .. 76 and two rows, a gap, the notes header 142 .. 168 and the
/// tree's rows from 168: Garden, Beds, Seeds, sprout.png, Journal, Recipes,
/// Welcome, Roadmap.pdf.
inline Pos2 tree_row(std::size_t index)
{
    return { 130.0f, 168.0f + 28.0f * static_cast<float>(index) + 14.0f };
}

/// Over the tree's "Seeds" row, which shows its star while hovered.
inline Pos2 const ON_SEEDS = tree_row(2);
/// "Welcome.md", picked up and carried onto "Recipes" (closed) or to the
/// top edge of "Seeds".
inline Pos2 const DRAG_FROM = tree_row(6);
inline Pos2 const ONTO_FOLDER = tree_row(5);
inline Pos2 const NEAR_EDGE = tree_row(2) - Vec2 { 0.0f, 11.0f };

inline void sidebar(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, Vault const& vault,
    wendle_ui::sidebar::Sidebar& state, wendle_ui::sidebar::Actions& actions)
{
    gui::Rect const screen = ui.max_rect();
    ui.painter().rect_filled(screen, {}, kit.theme.bg);
    gui::Rect const rect = gui::Rect::from_min_size(screen.min, { WIDTH, screen.height() });
    wendle_ui::sidebar::SidebarContext const c = context(vault, kit);
    actions.clear();
    wendle_ui::sidebar::show(ui, rect, state, c, actions);
}

} // namespace sidebar_scene
