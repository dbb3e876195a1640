#pragma once
// A settings page drawn headless in a column of the overlay's width, with
// helpers that commit a value field, pick from a dropdown and read what
// a frame painted.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "widgets/kit_screen.hpp"

namespace page_test {

namespace sp = wendle_ui::settings_page;
using Actions = std::vector<sp::Action>;

struct PageScreen {
    gui_test::Frames frames { { 760, 2000 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    sp::SettingsEnv env { .theme = theme, .fonts = fonts };
    Actions actions;
    /// The page column's width.
    float width = 700.0f;
    /// Draws the page's body into the region.
    std::function<void(gui::Ui&, sp::PageContext&)> body;
    double time = 1.0;
    /// What the last frame put on the clipboard.
    std::string copied;

    PageScreen() { gui::set_accessibility(frames.ctx(), true); }

    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        time += 0.05;
        actions.clear();
        gui::FullOutput const& out = frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"),
                    gui::Rect::from_min_size({ 20, 0 }, { width, 2000 }));
                sp::PageContext context {
                    .open = std::nullopt, .settings = settings, .env = env, .actions = actions, .kit = { theme, fonts }
                };
                body(ui, context);
            },
            time);
        copied = out.platform_output.copied_text.value_or(std::string());
        return out;
    }
    gui::Rect bounds(gui::Id id) { return kit_test::node(run(), id).bounds; }
    bool shown(std::string const& prefix) { return kit_test::text_starting(run(), prefix).has_value(); }

    /// Clicks into the field, replaces its text and leaves it with Enter.
    void commit(gui::Id field, std::string const& text)
    {
        gui::Rect const r = bounds(field);
        ASSERT_GT(r.width(), 0.0f) << "no field " << text;
        run(gui_test::click_at(r.center()));
        gui::Modifiers all;
        all.ctrl = true;
        all.command = true;
        run({ gui::input::KeyEvent { gui::Key::A, true, false, all }, gui_test::key(gui::Key::Backspace),
            gui::input::TextEvent { text } });
        run({ gui_test::key(gui::Key::Enter) });
    }
    /// Opens the dropdown and clicks its entry `label`; the actions are the
    /// pick's frame's.
    void pick(gui::Id select, std::string const& label)
    {
        gui::Rect const pill = bounds(select);
        ASSERT_GT(pill.width(), 0.0f);
        run(gui_test::click_at(pill.center()));
        gui::FullOutput const& out = run();
        std::optional<gui::Rect> row;
        if (out.accessibility)
            for (auto const& n : out.accessibility->nodes)
                if (n.label == label && n.id.value != select.value && n.bounds.width() > 0.0f)
                    row = n.bounds;
        ASSERT_TRUE(row) << "no entry " << label;
        run(gui_test::click_at(row->center()));
    }
};

} // namespace page_test
