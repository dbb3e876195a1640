#pragma once
// An editor run frame by frame on a headless screen, and one frame's layouter
// for the scroll geometry.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/layout/fixture.hpp"

namespace wendle_editor::testing {

inline Editor editor_on(std::string_view text, std::size_t caret = 0)
{
    Editor e(wendle_core::document::Document(text), 0xED17);
    e.document.set_selection(wendle_core::document::Selection::caret(caret));
    return e;
}

/// Frames of one editor in `rect` of a 1280x800 screen, with a clock the test sets.
struct Screen {
    explicit Screen(gui::Rect rect_ = { { 0, 0 }, { 1280, 800 } })
        : rect(rect_)
    {
    }

    EditorEnv env()
    {
        return EditorEnv { .theme = frame.theme,
            .fonts = frame.fonts,
            .images = frame.images,
            .picture_base = picture_base,
            .global_macros = global_macros,
            .scroll_speed = scroll_speed,
            .minimap = minimap,
            .caret_blink = caret_blink,
            .card = card,
            .read_only = read_only,
            .speller = speller,
            .commands = commands,
            .highlighter = highlighter,
            .embeds = embeds,
            .tree = tree,
            .index = index,
            .vault_root = vault_root,
            .player = player };
    }

    /// One frame at `time`; `around` runs in the same pass after the editor.
    gui::FullOutput const& run(Editor& e, std::vector<gui::Event> events = {}, std::optional<double> time = {},
        std::function<void(gui::Context&)> const& around = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        raw.modifiers = modifiers;
        return headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
            output = e.show(ui, rect, env());
            if (around)
                around(ctx);
        });
    }

    /// Clicks the editor at `at` so that it has the keyboard focus, keeping
    /// the selections the test gave it; the clock ends at `time`.
    void focus(Editor& e, gui::Pos2 at, double time)
    {
        std::vector<wendle_core::document::Selection> const kept = e.document.selections();
        std::size_t const primary = e.document.primary();
        run(e, {}, time - 0.03);
        run(e,
            { gui::input::PointerMovedEvent { at },
                gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, true, {} } },
            time - 0.02);
        run(e, { gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, false, {} } }, time - 0.01);
        e.document.set_selections(kept, primary);
        run(e, {}, time);
    }

    gui::Rect rect;
    gui::headless::Headless headless { { 1280, 800 } };
    layout::testing::Frame frame;
    std::string global_macros;
    bool card = false;
    bool read_only = false;
    bool caret_blink = true;
    float scroll_speed = 1.0f;
    bool minimap = false;
    spelling::Speller* speller = nullptr;
    embed::Embeds* embeds = nullptr;
    media::PlayerState const* player = nullptr;
    /// The slash menu's commands (the built-in ones without) and what link completion offers.
    wendle_ui::commands::CommandRegistry const* commands = nullptr;
    highlight::Highlighter* highlighter = nullptr;
    std::vector<wendle_core::vault::Node> const* tree = nullptr;
    wendle_core::vault::NoteIndex const* index = nullptr;
    std::filesystem::path const* vault_root = nullptr;
    /// Where pictures are looked for by name.
    wendle_ui::images::Folder picture_base;
    /// Held through every frame `run` makes.
    gui::Modifiers modifiers;
    EditorOutput output;
};

inline gui::Event moved(gui::Pos2 p)
{
    return gui::input::PointerMovedEvent { p };
}
inline gui::Event press(gui::Pos2 p, bool down = true)
{
    return gui::input::PointerButtonEvent { p, gui::PointerButton::Primary, down, {} };
}
inline gui::Event key(gui::Key k, bool shift = false, bool pressed = true)
{
    gui::Modifiers m;
    m.shift = shift;
    return gui::input::KeyEvent { k, pressed, false, m };
}

} // namespace wendle_editor::testing
