#pragma once
// A headless window with the sidebar at its left, 260 wide, over a small
// vault tree, and readers of what a frame asked for and painted.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/row.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace sidebar_test {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using namespace wendle_ui::sidebar;

inline Node file(fs::path const& path)
{
    return Node { wendle_core::vault::shown_as(path, path.filename().string()), path, std::nullopt };
}

inline Node folder(fs::path const& path, std::vector<Node> children)
{
    return Node { path.filename().string(), path, std::move(children) };
}

/// /v: Garden/ (Garden.md, Beds.md, Seeds.md, sprout.png), Journal/ (Ideas.md),
/// Welcome.md, notes.pdf; in the order the vault tree gives.
inline std::vector<Node> garden()
{
    return {
        folder("/v/Garden",
            { file("/v/Garden/Beds.md"), file("/v/Garden/Garden.md"), file("/v/Garden/Seeds.md"),
                file("/v/Garden/sprout.png") }),
        folder("/v/Journal", { file("/v/Journal/Ideas.md") }),
        file("/v/Welcome.md"),
        file("/v/notes.pdf"),
    };
}

inline constexpr float WIDTH = 260.0f;
/// The first tree row's top: the list starts 50 down, under the 26-point notes heading.
inline constexpr float FIRST_ROW = 76.0f;

/// The middle of the tree's row `index` (counted over shown rows), at `x`.
inline gui::Pos2 row_at(std::size_t index, float x = 120.0f)
{
    return { x, FIRST_ROW + ROW_HEIGHT * static_cast<float>(index) + ROW_HEIGHT / 2.0f };
}

class Screen {
public:
    explicit Screen(bool access = false) { gui::set_accessibility(frames.ctx(), access); }

    gui_test::Frames frames { { 800, 600 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    Sidebar sidebar;
    std::vector<Node> roots = garden();
    wendle_core::vault::NoteIndex index;
    wendle_core::vault::PathSet hidden;
    wendle_core::vault::PathSet favourites;
    std::optional<fs::path> active;
    std::optional<fs::path> vault = fs::path("/v");
    wendle_fs::Fs* files = nullptr;
    std::vector<fs::path> recent;
    std::optional<std::string> new_note_keys;
    std::optional<std::string> today_keys;
    bool show_hidden = false;
    /// The tree's generation; 0 has every frame walk the whole tree.
    std::uint64_t generation = 0;
    /// Runs in the frame before the sidebar draws.
    std::function<void(gui::Context&)> before;
    /// Adds to each frame's raw input (files from outside, the wheel).
    std::function<void(gui::input::RawInput&)> feed;
    std::vector<std::pair<std::string, std::size_t>> tags;
    std::vector<wendle_ui::sections::Section> sections;
    std::optional<wendle_ui::sections::Section> favourite_section;
    std::vector<HeaderAction> header_actions;
    Actions actions;

    SidebarContext context()
    {
        return SidebarContext { .theme = theme,
            .fonts = fonts,
            .vault = vault,
            .active = active,
            .new_note_keys = new_note_keys,
            .today_keys = today_keys,
            .fs = files,
            .roots = roots,
            .tree_generation = generation,
            .tags = tags,
            .sections = sections,
            .header_actions = header_actions,
            .favourites = favourite_section ? &*favourite_section : nullptr,
            .recent = recent,
            .index = &index,
            .favourite_paths = &favourites,
            .hidden = &hidden,
            .show_hidden = show_hidden };
    }

    gui::Rect rect() const { return gui::Rect::from_min_size({ 0, 0 }, { WIDTH, 600 }); }

    /// One frame with `events`; gives the actions it pushed.
    Actions const& run(std::vector<gui::input::Event> events = {}, std::optional<double> time = std::nullopt,
        gui::Modifiers modifiers = {})
    {
        actions.clear();
        gui::input::RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        raw.modifiers = modifiers;
        if (feed)
            feed(raw);
        last = &frames.headless().run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            SidebarContext const c = context();
            show(ui, rect(), sidebar, c, actions);
        });
        return actions;
    }

    /// A click: a move, a press and a release in frames of their own, far
    /// enough from an earlier click to be no double click; gives what the
    /// three frames asked for.
    Actions click(gui::Pos2 at, gui::Modifiers modifiers = {},
        gui::input::PointerButton button = gui::input::PointerButton::Primary)
    {
        Actions all;
        auto keep = [&](Actions const& some) { all.insert(all.end(), some.begin(), some.end()); };
        clock += 1.0;
        keep(run({ gui_test::moved(at) }, clock, modifiers));
        clock += 0.05;
        keep(run({ gui::input::PointerButtonEvent { at, button, true, modifiers } }, clock, modifiers));
        clock += 0.05;
        keep(run({ gui::input::PointerButtonEvent { at, button, false, modifiers } }, clock, modifiers));
        return all;
    }

    /// A press at `at` after a move there, far from any earlier click.
    Actions press(gui::Pos2 at)
    {
        Actions all;
        clock += 1.0;
        all = run({ gui_test::moved(at) }, clock);
        clock += 0.05;
        Actions const& more = run({ gui_test::pressed(at) }, clock);
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    /// The pointer moves to `at` `seconds` after the last frame.
    Actions const& move(gui::Pos2 at, double seconds = 0.05)
    {
        clock += seconds;
        return run({ gui_test::moved(at) }, clock);
    }
    Actions const& release(gui::Pos2 at)
    {
        clock += 0.05;
        return run({ gui_test::moved(at), gui_test::released(at) }, clock);
    }
    /// Picks up what is at `from`, carries it to `to` over two frames and lets
    /// go there; gives what the release asked for.
    Actions drag(gui::Pos2 from, gui::Pos2 to)
    {
        press(from);
        move(from + gui::Vec2 { 0.0f, to.y >= from.y ? 10.0f : -10.0f });
        move(to);
        move(to);
        return release(to);
    }

    Actions const& key(gui::Key k, gui::Modifiers modifiers = {})
    {
        clock += 0.1;
        return run({ gui::input::KeyEvent { k, true, false, modifiers } }, clock, modifiers);
    }

    bool keys_focused() { return gui::has_focus(frames.ctx(), keys_id()); }

    gui::FullOutput const* last = nullptr;
    double clock = 10.0;
};

inline gui::Modifiers shift()
{
    gui::Modifiers m;
    m.shift = true;
    return m;
}

inline gui::Modifiers ctrl()
{
    gui::Modifiers m;
    m.ctrl = true;
    m.command = true;
    return m;
}

} // namespace sidebar_test
