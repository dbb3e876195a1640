// Opens a window showing a scene of the widget kit, with the pointer over
// one control and the keyboard focus on another; takes a screenshot and
// saves it.
//   wendle_ui_kit_gallery OUT.png [--scene foundations|pieces|rows|content|pickers|tooltip-below|tooltip-above|
//       card|dialog|panels|panel-picker|containers|settings|titlebar|tabs|tabs-drag|menus|dialogs|dialogs-list|
//       dialogs-form|wizard|notices|notices-empty|
//       notices-empty-muted|bars|palette|palette-commands|palette-text|palette-picker|palette-dropdown|
//       palette-empty-notes|palette-empty-reading|palette-empty-text|palette-empty-nothing|palette-empty-tags|
//       palette-empty-commands|palette-empty-picker]
//       [--theme dark|light] [--scale N]
// Exits 77 (a skip for CTest) when there is no display.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui/app.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/tools/bars_scene.hpp"
#include "wendle_ui/tools/chrome_scene.hpp"
#include "wendle_ui/tools/containers_scene.hpp"
#include "wendle_ui/tools/content_scene.hpp"
#include "wendle_ui/tools/foundations_scene.hpp"
#include "wendle_ui/tools/menus_scene.hpp"
#include "wendle_ui/tools/notices_scene.hpp"
#include "wendle_ui/tools/overlays_scene.hpp"
#include "wendle_ui/tools/palette_scene.hpp"
#include "wendle_ui/tools/panels_scene.hpp"
#include "wendle_ui/tools/pickers_scene.hpp"
#include "wendle_ui/tools/pieces_scene.hpp"
#include "wendle_ui/tools/rows_scene.hpp"

namespace {

using gui::Pos2;
using wendle_ui::theme::Theme;

constexpr char const* USAGE = "usage: wendle_ui_kit_gallery OUT.png [--scene "
                              "foundations|pieces|rows|content|pickers|tooltip-below|tooltip-above|card|dialog|"
                              "panels|panel-picker|containers|settings|titlebar|tabs|tabs-drag|menus|dialogs|"
                              "dialogs-list|dialogs-form|wizard|notices|notices-empty|notices-empty-muted|bars|"
                              "palette|palette-commands|palette-text|palette-picker|palette-dropdown|"
                              "palette-empty-notes|palette-empty-reading|palette-empty-text|palette-empty-nothing|"
                              "palette-empty-tags|palette-empty-commands|palette-empty-picker] "
                              "[--theme dark|light] [--scale N]";

// Picks the window size in points for a scene; main also scales it into the expected pixel size.
// Scenes without a case of their own, such as the tooltips, card, dialog and the two panel scenes,
// share the last fallback with foundations.
gui::Vec2 size_of(std::string const& scene)
{
    if (scene == "pieces")
        return pieces_scene::SIZE;
    if (scene == "rows")
        return rows_scene::SIZE;
    if (scene == "containers" || scene == "settings")
        return containers_scene::SIZE;
    if (scene == "titlebar")
        return chrome_scene::TITLEBAR_SIZE;
    if (scene == "tabs")
        return chrome_scene::TABS_SIZE;
    if (scene == "tabs-drag")
        return chrome_scene::DRAG_SIZE;
    if (scene == "pickers")
        return pickers_scene::SIZE;
    if (scene == "menus" || scene == "wizard")
        return menus_scene::MENU_SIZE;
    if (scene == "dialogs" || scene == "dialogs-form")
        return menus_scene::DIALOG_SIZE;
    if (scene == "dialogs-list")
        return menus_scene::LIST_SIZE;
    if (scene == "notices")
        return notices_scene::SIZE;
    if (scene == "notices-empty" || scene == "notices-empty-muted")
        return notices_scene::EMPTY_SIZE;
    if (scene == "bars")
        return bars_scene::SIZE;
    if (palette_scene::is_palette(scene))
        return palette_scene::size_of(scene);
    return scene == "content" ? content_scene::SIZE : kit_scene::SIZE;
}

// Paints one scene, chosen by name, over and over while a frame counter plays a small script.
// raw_input_hook turns the counter into a clock and pointer events, and update turns it into
// setup, focus, the screenshot and the close. Both read the same m_frames, so moving a step in one
// means checking the other. What a scene must remember between frames lives in the members, since
// the kit and the widgets are built again on each update.
class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string scene, std::string out, std::size_t w, std::size_t h)
        : m_theme(std::move(theme))
        , m_scene(std::move(scene))
        , m_out(std::move(out))
        , m_expected { w, h }
    {
    }

    // Becomes 0 only when save_delivered_screenshot reports success, so a run that closes without
    // a picture keeps 1.
    int status = 1;

    // A fixed clock and a resting pointer make every run paint the same frame:
    // the star turns on at 100 s and is shown 0.09 s later, half-way.
    // The overlay scenes' clock runs a tenth of a second a frame, so their
    // cards are open and settled by the screenshot.
    void raw_input_hook(gui::Context&, gui::input::RawInput& raw) override
    {
        // The clock stands still here, so anything timed stays where it was at 100 s.
        if (m_scene == "pickers") {
            raw.time = 100.0;
            raw.events.push_back(gui::input::PointerMovedEvent { pickers_scene::HOVERED });
            return;
        }
        // The clock jumps once, at count 6. The foundations scene gets its changed flag from count
        // 5, while the clock still reads 100.0, so the change starts one frame before the jump and
        // is seen 0.09 s into its course from then on.
        if (m_scene == "foundations" || m_scene == "pieces") {
            raw.time = m_frames < 6 ? 100.0 : 100.09;
            raw.events.push_back(
                gui::input::PointerMovedEvent { m_scene == "pieces" ? pieces_scene::HOVERED : kit_scene::HOVERED });
            return;
        }
        // Reads 100.0 for counts 0 to 5, 101.0 for 6 and 7, then 101.5 for the rest. The two jumps
        // stand in for waiting in real time.
        if (m_scene == "rows") {
            // The cut row label has rested a second and opened fully.
            raw.time = m_frames < 6 ? 100.0 : m_frames < 8 ? 101.0 : 101.5;
            raw.events.push_back(gui::input::PointerMovedEvent { rows_scene::HOVERED });
            return;
        }
        if (m_scene == "notices") {
            // The scene supplies its own clock, because update also hands it the frame count and
            // the two have to agree.
            raw.time = notices_scene::clock(m_frames);
            raw.events.push_back(gui::input::PointerMovedEvent { notices_scene::on_toast() });
            return;
        }
        if (m_scene == "content") {
            // Picks a lane's card up and holds it over another lane.
            raw.time = m_frames < 6 ? 100.0 : 100.09;
            using content_scene::DRAG_FROM;
            // Counts 0 to 2 rest on the card, 3 presses, 4 moves 14 points down and 5 onward sits
            // at the target. No release is ever sent, so the card is still held when the
            // screenshot is taken.
            if (m_frames < 3)
                raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM });
            else if (m_frames == 3)
                raw.events.push_back(
                    gui::input::PointerButtonEvent { DRAG_FROM, gui::input::PointerButton::Primary, true, {} });
            else if (m_frames == 4)
                raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM + gui::Vec2(0, 14) });
            else
                raw.events.push_back(gui::input::PointerMovedEvent { content_scene::DRAG_TO });
            return;
        }
        // The shared clock for the scenes below. The screenshot is asked for at the end of the
        // update that began at count 19, when this reads 101.9. It is set before chrome_input,
        // which adds events but no time.
        raw.time = 100.0 + 0.1 * m_frames;
        if (m_scene == "panels" || m_scene == "panel-picker") {
            raw.events.push_back(gui::input::PointerMovedEvent {
                m_scene == "panels" ? panels_scene::ON_SWITCHER : panels_scene::ON_PICKER_ROW });
            return;
        }
        // True means the scene was a chrome one and its pointer event is already queued; falling
        // through would add a second, conflicting position.
        if (chrome_input(raw))
            return;
        if (m_scene == "bars") {
            raw.events.push_back(gui::input::PointerMovedEvent { bars_scene::ON_TABLE });
            return;
        }
        if (m_scene == "menus") {
            raw.events.push_back(gui::input::PointerMovedEvent { menus_scene::on_submenu() });
            return;
        }
        // Scenes not named here, such as dialog, wizard, settings and the palette ones, get the
        // resting point at 20, 300.
        Pos2 at = m_scene == "tooltip-below" ? overlays_scene::ON_TOOLBAR
            : m_scene == "tooltip-above"     ? overlays_scene::ON_STATUS
            : m_scene == "card"              ? overlays_scene::ON_ENTRY
                                             : Pos2 { 20, 300 };
        raw.events.push_back(gui::input::PointerMovedEvent { at });
    }

    void update(gui::Context& ctx) override
    {
        // Runs on every pass, since the picture comes back some frames after it was requested.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // Has to come before the kit is made below, which is built from the theme and these fonts.
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
            if (m_scene == "pickers")
                pickers_scene::open_all(ctx);
            if (m_scene == "bars")
                bars_scene::open_all(ctx);
        }
        // Focus waits until count 2, when the scene has already been drawn at counts 0 and 1 and
        // its controls have appeared.
        if (m_frames == 2 && m_scene == "foundations")
            gui::request_focus(ctx, kit_scene::focused_id());
        if (m_frames == 2 && m_scene == "pieces")
            gui::request_focus(ctx, pieces_scene::focused_id());
        if (m_frames == 2 && m_scene == "rows")
            gui::request_focus(ctx, rows_scene::focused_id());
        // One root area over the whole window on the background layer; each scene lays itself out
        // inside it.
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("kit-gallery"), ctx.screen_rect());
        wendle_ui::widgets::Kit kit { m_theme, m_fonts };
        // A scene name must match one branch here. A name that parse_arguments accepts but no
        // branch handles ends in the last one and shows the overlay window, without any error.
        if (m_scene == "foundations") {
            kit_scene::foundations(ui, kit, m_frames >= 5);
        } else if (m_scene == "pieces") {
            pieces_scene::pieces(ui, kit, m_pieces);
        } else if (m_scene == "rows") {
            rows_scene::rows(ui, kit, m_texts);
        } else if (m_scene == "content") {
            content_scene::content(ui, kit);
        } else if (m_scene == "panels" || m_scene == "panel-picker") {
            panels_scene::window(ui, kit, m_panels, m_scene == "panel-picker");
        } else if (m_scene == "containers" || m_scene == "settings") {
            containers(ctx, ui, kit);
        } else if (m_scene == "titlebar") {
            chrome_scene::titlebars(ui, kit);
        } else if (m_scene == "tabs") {
            chrome_scene::strips(ui, kit, m_tabs);
        } else if (m_scene == "tabs-drag") {
            chrome_scene::dragged(ui, kit);
        } else if (m_scene == "pickers") {
            pickers_scene::pickers(ui, kit);
        } else if (m_scene == "menus") {
            menus_scene::menus(ui, kit);
        } else if (m_scene == "dialogs") {
            menus_scene::delete_dialog(ui, kit);
        } else if (m_scene == "dialogs-list") {
            menus_scene::list_dialog(ui, kit);
        } else if (m_scene == "dialogs-form") {
            // The form's state is passed in from a member because the dialog itself is rebuilt
            // each time.
            menus_scene::form_dialog(ui, kit, m_form);
        } else if (m_scene == "wizard") {
            menus_scene::wizard(ui, kit);
        } else if (m_scene == "notices") {
            notices_scene::notices(ui, kit, m_notices, m_frames);
        } else if (m_scene == "notices-empty" || m_scene == "notices-empty-muted") {
            notices_scene::empty(ui, kit, m_notices, m_scene == "notices-empty-muted");
        } else if (m_scene == "bars") {
            bars_scene::bars(ui, kit);
        } else if (palette_scene::is_palette(m_scene)) {
            palette_scene::draw(ui, kit, m_palette, m_scene);
        } else {
            // Reached by tooltip-below, tooltip-above, card and dialog. The first three differ
            // only in where raw_input_hook puts the pointer; dialog also draws a dialog over the
            // window.
            overlays_scene::window(ui, kit);
            if (m_scene == "dialog")
                overlays_scene::dialog(ui, kit);
        }
        // Only the first pass of a frame counts. A frame that is laid out again in further passes
        // would otherwise run the script ahead of the clock and pointer events.
        if (ctx.current_pass_index() == 0)
            ++m_frames;
        // Twenty frames let the scripted input play out: the tab drag reaches its target at count
        // 11 and the tab hover starts at 17.
        if (m_frames == 20)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Leaves 40 more counts for the picture to arrive, then closes even if it has not.
        if (m_frames < 60)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    // The rows start scrolled to their middle; the settings overlay shows
    // over the containers with its open page on a sub-page.
    void containers(gui::Context& ctx, gui::Ui& ui, wendle_ui::widgets::Kit const& kit)
    {
        // Done once, at count 1, after the rows have been drawn for the first time. Repeating it
        // would pin the scroll position.
        if (m_frames == 1) {
            // Half the height of all rows together, in points from the top of the list.
            float middle = containers_scene::ROW_HEIGHT * containers_scene::ROWS / 2.0f;
            gui::ScrollArea::scroll_to(ctx, containers_scene::rows_id(), { 0.0f, middle });
        }
        // Drawn for both scenes, and first, so that the settings page has the containers behind
        // it.
        containers_scene::containers(ui, kit, m_vault);
        if (m_scene == "settings") {
            wendle_ui::settings_page::SettingsEnv const env { .theme = kit.theme, .fonts = kit.fonts };
            (void)m_settings_page.show(ctx, m_settings, env);
        }
    }

    Theme m_theme;
    containers_scene::Vault m_vault;
    // Built once and kept, so the open page and sub-page last from frame to frame.
    wendle_ui::settings_page::SettingsPage m_settings_page = containers_scene::settings_pages();
    wendle_ui::settings::Settings m_settings;

    // The chrome scenes: the pointer on the search field or on a tab, or a
    // tab pressed and carried over the next strip.
    bool chrome_input(gui::input::RawInput& raw) const
    {
        if (m_scene == "titlebar") {
            raw.events.push_back(gui::input::PointerMovedEvent { chrome_scene::ON_FIELD });
            return true;
        }
        // Onto the tab just before the screenshot: hovered, its tooltip not yet up.
        if (m_scene == "tabs") {
            // Counts 17, 18 and 19 hover the tab before the screenshot is asked for. At 0.1 s a
            // count the clock moves only from 101.7 to 101.9 in that time.
            raw.events.push_back(
                gui::input::PointerMovedEvent { m_frames < 17 ? Pos2 { 900, 480 } : chrome_scene::ON_TAB });
            return true;
        }
        if (m_scene != "tabs-drag")
            return false;
        using chrome_scene::DRAG_FROM;
        using chrome_scene::DRAG_TO;
        // The move is queued before the press in the same frame, so the button goes down with the
        // pointer already on the tab.
        if (m_frames <= 3) {
            raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM });
            if (m_frames == 3)
                raw.events.push_back(
                    gui::input::PointerButtonEvent { DRAG_FROM, gui::input::PointerButton::Primary, true, {} });
            return true;
        }
        // Carries the tab over in eight equal steps: count 4 gives 0.125, count 7 gives 0.5, and
        // from count 11 it stays at 1. Without the cap the pointer would run past the target. The
        // button is never released, so the drag is still on at the screenshot.
        float f = std::min(1.0f, static_cast<float>(m_frames - 3) / 8.0f);
        raw.events.push_back(gui::input::PointerMovedEvent { DRAG_FROM + (DRAG_TO - DRAG_FROM) * f });
        return true;
    }

    chrome_scene::TabsState m_tabs;
    std::string m_scene;
    pieces_scene::State m_pieces;
    rows_scene::Texts m_texts;
    // The registry is made once here and handed to the panel scenes on each update.
    wendle_ui::side_panel::PanelRegistry m_panels = panels_scene::registry();
    menus_scene::Form m_form;
    notices_scene::State m_notices;
    palette_scene::State m_palette;
    wendle_ui::fonts::FontSet m_fonts;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    // Counts finished first passes; the input script, the setup steps and the close all hang on
    // it.
    int m_frames = 0;
};

} // namespace

// Takes --theme out of the arguments itself and gives the remainder to parse_arguments, whose
// scene slot is already used for the scene's name.
int main(int argc, char** argv)
{
    std::vector<char*> rest;
    bool light = false;
    // Starts at 0 so the program name is kept as the first entry of rest, where an argument parser
    // expects it.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--theme") == 0) {
            // The bounds check comes first, so a trailing --theme with no value is refused instead
            // of being read past the end.
            if (i + 1 >= argc || (std::strcmp(argv[i + 1], "light") != 0 && std::strcmp(argv[i + 1], "dark") != 0)) {
                std::fprintf(stderr, "wendle_ui_kit_gallery: the theme is dark or light\n%s\n", USAGE);
                return gui_tools::USAGE;
            }
            // Steps over the value as well, so it does not land in rest as a stray argument. If
            // --theme is given twice, the last one counts.
            light = std::strcmp(argv[++i], "light") == 0;
            continue;
        }
        rest.push_back(argv[i]);
    }
    // A new scene needs its name in this list and in the usage text, a branch in update, and,
    // where the defaults do not suit it, a case in size_of and in raw_input_hook.
    auto args = gui_tools::parse_arguments(static_cast<int>(rest.size()), rest.data(), USAGE,
        { "foundations", "pieces", "rows", "content", "pickers", "tooltip-below", "tooltip-above", "card", "dialog",
            "panels", "panel-picker", "containers", "settings", "titlebar", "tabs", "tabs-drag", "menus", "dialogs",
            "dialogs-list", "dialogs-form", "wizard", "notices", "notices-empty", "notices-empty-muted", "bars",
            "palette", "palette-commands", "palette-text", "palette-picker", "palette-dropdown", "palette-empty-notes",
            "palette-empty-reading", "palette-empty-text", "palette-empty-nothing", "palette-empty-tags",
            "palette-empty-commands", "palette-empty-picker" });
    if (!args)
        return gui_tools::USAGE;
    gui::Vec2 size = size_of(args->scene);
    // The pixel sizes are cut to whole numbers, not rounded, so a scale that gives a fraction
    // loses it.
    Gallery app(light ? Theme::light() : Theme::dark(), args->scene, args->out,
        static_cast<std::size_t>(size.x * args->scale), static_cast<std::size_t>(size.y * args->scale));
    return gui_tools::run_in_window("wendle kit gallery", size, args->scale, app);
}
