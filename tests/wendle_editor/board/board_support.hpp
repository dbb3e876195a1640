#pragma once
// A board view run frame by frame on a headless screen, with the shapes of
// the latest frame at hand.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../paint_support.hpp"
#include "gui/headless.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::board::testing {

/// Claims the text cards whose ids it lists, counting the questions, and
/// notes where it was asked to draw each; `paint`, when set, draws into
/// each card as a plugin's would.
struct Drawer final : CardDrawer {
    std::vector<std::string> claiming;
    std::function<void(gui::ui::Ui&, wendle_core::board::Node const&, gui::Response const&)> paint;
    int asked = 0;
    struct Drawn {
        std::string id;
        gui::Rect area;
        gui::Rect clip;
        gui::LayerId layer;
    };
    std::vector<Drawn> drawn;
    bool claims(wendle_core::board::Node const& card) override
    {
        ++asked;
        return std::ranges::find(claiming, card.id) != claiming.end();
    }
    void draw(gui::ui::Ui& ui, wendle_core::board::Node const& card, gui::Response const& drag) override
    {
        drawn.push_back({ card.id, ui.max_rect(), ui.clip_rect(), ui.layer_id() });
        if (paint)
            paint(ui, card, drag);
    }
};

inline std::shared_ptr<wendle_core::board::BoardDoc> doc_of(std::string_view json)
{
    auto doc = std::make_shared<wendle_core::board::BoardDoc>();
    auto board = wendle_core::board::Board::parse(json);
    EXPECT_TRUE(board) << json;
    if (board)
        doc->board = std::move(*board);
    return doc;
}

struct BoardFrames {
    explicit BoardFrames(bool dark = false)
        : theme(dark ? wendle_ui::theme::Theme::dark() : wendle_ui::theme::Theme::light())
    {
        fonts.has_weight_axis = true;
    }

    BoardContext context()
    {
        BoardContext context { .theme = theme, .fonts = fonts, .images = images };
        if (vault)
            context.vault_folder = &*vault;
        return context;
    }

    /// One frame of `view` in `rect`; `before` runs first in the same pass
    /// (to set the backdrop, say).
    BoardOutput run(BoardView& view, gui::Rect rect, std::vector<gui::Event> events = {},
        std::function<void(gui::Context&)> const& before = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = time;
        raw.modifiers = modifiers;
        BoardOutput out;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, screen);
            out = view.show(ui, rect, context(), drawer);
        });
        return out;
    }

    std::vector<wendle_editor::testing::Painted> shapes() const
    {
        return wendle_editor::testing::flatten(headless.output().shapes);
    }

    /// The shapes but those of the tool bar and the bottom bar (without
    /// tray buttons) of a view in `rect`: the board itself.
    std::vector<wendle_editor::testing::Painted> board_shapes(gui::Rect rect) const
    {
        std::vector<wendle_editor::testing::Painted> all = shapes();
        gui::Rect const bars[] = { toolbar_rect(rect), bottom_bar_rect(rect, 0) };
        std::erase_if(all, [&](wendle_editor::testing::Painted const& p) {
            gui::Rect const r = p.shape.visual_bounding_rect();
            return std::ranges::any_of(bars, [&](gui::Rect const& bar) {
                return bar.expand(1.0f).contains(r.min) && bar.expand(1.0f).contains(r.max);
            });
        });
        return all;
    }

    /// The frame clock, moved by the test alone.
    double time = 0.0;
    gui::Modifiers modifiers;
    gui::Rect screen = gui::Rect::from_min_size({ 0, 0 }, { 1280, 800 });
    gui::headless::Headless headless { { 1280, 800 } };
    wendle_ui::theme::Theme theme;
    wendle_ui::fonts::FontSet fonts;
    /// The vault's folder, where pictures are looked for; none by default.
    std::optional<std::filesystem::path> vault;
    /// Uploads what it decodes into the headless screen.
    wendle_ui::images::Images images { headless.ctx() };
    Drawer drawer;
};

} // namespace wendle_editor::board::testing
