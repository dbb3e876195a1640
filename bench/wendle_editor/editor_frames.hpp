#pragma once

// One editor filling a headless window, as the editor benchmarks drive it:
// the dark look, 1280 × 800 points, each frame a sixtieth of a second after
// the one before.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_bench::editor {

struct Frames {
    explicit Frames(std::string text)
        : theme(wendle_ui::theme::Theme::dark())
        , editor(wendle_core::document::Document(std::move(text)), 7)
    {
    }

    void frame(std::vector<gui::Event> events = {})
    {
        gui::RawInput raw;
        raw.time = time += 1.0 / 60.0;
        raw.events = std::move(events);
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            gui::Rect const rect = ctx.screen_rect();
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
            wendle_editor::EditorEnv const env {
                .theme = theme, .fonts = fonts, .images = images, .highlighter = highlighter, .diagrams = diagrams
            };
            benchmark::DoNotOptimize(editor.show(ui, rect, env));
        });
    }

    /// A first frame, then a click at `at` over two more, so the editor has
    /// the keyboard.
    void focus_at(gui::Pos2 at)
    {
        frame();
        frame({ gui::input::PointerMovedEvent { at },
            gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, true, {} } });
        frame({ gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, false, {} } });
    }

    /// Scrolls the caret into view and lets the view settle.
    void reveal_caret()
    {
        editor.reveal_caret = true;
        for (int i = 0; i < 5; ++i)
            frame();
    }

    gui::headless::Headless headless { { 1280, 800 } };
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::images::Images images;
    wendle_editor::Editor editor;
    /// Colours the note's code listings when set.
    wendle_editor::highlight::Highlighter* highlighter = nullptr;
    /// Draws the note's diagram listings when set.
    wendle_ui::diagrams::Diagrams* diagrams = nullptr;
    double time = 0.0;
};

} // namespace wendle_bench::editor
