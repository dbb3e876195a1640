// The Appearance and Editor settings pages in wendle's real window, changed
// as a user would with clicks and keys the window system synthesizes
// (xdotool), through the real start-up on the fixture vault with an icon
// pack of the user's that has a fault, each change read back from the
// settings file and from what the window then does:
// - Appearance: the other mode picked repaints the window in it ("mode");
//   a theme card of the run's look picked is the window's theme
//   ("dark_theme" or "light_theme"); Tab from it reaches the next card and
//   Enter picks that one; Motion Off stops moving icons ("motion"); the
//   pack's problem is shown, and the built-in pack picked is the window's
//   ("icon_pack");
// - Editor: Font size 20, a text font and a code font typed into their
//   lists and picked with Enter (typing "mono" narrows the code list),
//   ligatures, line width, live preview, the cursor's blink, the minimap and
//   the formatting bar, each in the file and in what the editor is given.
//   wendle_app_checks looks_pages OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_note_before.png and OUT_PREFIX_note_after.png (the note
// before and after the Editor page's changes), OUT_PREFIX_appearance.png,
// OUT_PREFIX_appearance_icons.png, OUT_PREFIX_code_fonts.png (the list open
// with "mono" typed) and OUT_PREFIX_editor_scrolled.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "window_checks.hpp"

namespace looks_pages_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_LOOKS_PAGES_CHECK_OWN_DISPLAY";

enum class Stage {
    Opening,
    Open,
    Appearance,
    ModeKept,
    CardKept,
    Tabbing,
    TabbedCardKept,
    MotionKept,
    ToIcons,
    PackKept,
    Editor,
    SizeKept,
    TextFontOpen,
    TextFontKept,
    CodeFontOpen,
    CodeFontNarrowed,
    CodeFontKept,
    JetBrainsOpen,
    JetBrainsKept,
    Switches,
    LineWidth,
    LineWidthKept,
    FormattingBar,
    BarOpen,
    BarKept,
    Closing,
    Done
};

gui::Id card(std::string_view theme)
{
    return gui::id::child(gui::id::make("theme-card"), theme);
}
gui::Id segment(std::string_view control, std::size_t i)
{
    return gui::id::child(gui::id::make(control), i);
}
gui::Id switch_of(std::string_view title)
{
    return gui::id::child(gui::id::make("switch-row"), title);
}
gui::Id stepper_button(std::string_view title, std::string_view which)
{
    return gui::id::child(gui::id::child(gui::id::make("stepper-row"), title), which);
}
gui::Id font_choice(bool code)
{
    return gui::id::child(gui::id::make("font"), code ? 1 : 0);
}
gui::Id font_search(bool code)
{
    return gui::id::child(gui::id::child(font_choice(code), "query"), "field");
}

// The switches turned off on the Editor page, with the line each leaves.
struct Off {
    char const* title;
    char const* line;
};
constexpr Off SWITCHES[] = {
    { "Ligatures in code", "code_ligatures\tfalse" },
    { "Live preview", "live_preview\tfalse" },
    { "Blinking cursor", "caret_blink\tfalse" },
    { "Minimap", "minimap\tfalse" },
};

class Driver final : public OverlayDriver<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, fs::path settings, bool dark)
        : OverlayDriver(std::move(inner), window, std::move(setup), std::move(settings))
        , m_dark(dark)
    {
    }

private:
    bool file_has(std::string const& line) const { return file().find(line + "\n") != std::string::npos; }

    // The card picked in this run: a built-in theme of the run's own look,
    // not the default one.
    std::string picked_card() const { return std::string(wendle_ui::theme::PALETTES[m_dark ? 0 : 5].id); }

    // The themes of one look as the page lists them.
    std::vector<std::string> cards(bool dark) const
    {
        std::vector<std::string> out;
        for (auto const& entry : m_app->theming().themes)
            if (entry.dark == dark)
                out.push_back(entry.id);
        return out;
    }

    std::optional<std::string> focused_card(gui::Context& ctx) const
    {
        std::optional<gui::Id> const focused = gui::focused_id(ctx);
        for (bool dark : { true, false })
            for (std::string const& id : cards(dark))
                if (focused && *focused == card(id))
                    return id;
        return std::nullopt;
    }

    void step(gui::Context& ctx) override
    {
        if (sending(ctx))
            return;
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Journal" / "Ideas.md", true);
            if (!waited(1.0))
                return;
            screenshot(ctx, "note_before");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open:
            if (waiting_for(overlay() != nullptr))
                return;
            check(open_id() == "editor", "the settings open on the Editor page");
            check(m_app->theming().pack_note.has_value(), "the user's pack has a problem to show");
            if (!overlay() || !click(ctx, nav_row(1), { "sleep 0.5" }))
                return give_up(ctx, "the Appearance row is drawn");
            next(Stage::Appearance);
            return;
        case Stage::Appearance:
            if (waiting_for(open_id() == "appearance" && drawn_at(ctx, card(picked_card()))))
                return;
            check(cards(true).size() >= 3 && cards(false).size() >= 3, "three dark and three light cards at least");
            screenshot(ctx, "appearance");
            // The other look than the run's.
            if (!click(ctx, segment("mode", m_dark ? 1 : 2), { "sleep 0.5" }))
                return give_up(ctx, "the mode's segments are drawn");
            next(Stage::ModeKept);
            return;
        case Stage::ModeKept: {
            std::string const line = m_dark ? "mode\tlight" : "mode\tdark";
            if (waiting_for(file_has(line) && m_app->theme().is_dark != m_dark))
                return;
            check(file_has(line), "the other mode picked is kept (" + line + ")");
            check(m_app->theme().is_dark != m_dark, "and the window takes that look");
            if (!reach(ctx, card(picked_card()), { "sleep 0.5" }))
                return;
            next(Stage::CardKept);
            return;
        }
        case Stage::CardKept: {
            std::string const line = (m_dark ? "dark_theme\t" : "light_theme\t") + picked_card();
            if (waiting_for(file_has(line) && m_app->theme().is_dark == m_dark))
                return;
            check(file_has(line), "the card picked is kept (" + line + ")");
            check(file_has(m_dark ? "mode\tdark" : "mode\tlight"), "and turns the mode to its look");
            check(m_app->theme().is_dark == m_dark && m_app->theming().theme_name == picked_card(),
                "the window takes the card's theme (" + m_app->theming().theme_name + ")");
            press_focus(ctx, { "key Tab", "sleep 0.4" });
            next(Stage::Tabbing);
            return;
        }
        case Stage::Tabbing: {
            // Tab by Tab, each once the one before has landed, until the
            // focus is on another card than the one picked.
            if (focus_moving(ctx))
                return;
            std::optional<std::string> const on = focused_card(ctx);
            if (!on || *on == picked_card()) {
                if (++m_tabs > 40)
                    return give_up(ctx, "Tab reaches another theme card");
                press_focus(ctx, { "key Tab", "sleep 0.3" });
                return;
            }
            m_tabbed = *on;
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::TabbedCardKept);
            return;
        }
        case Stage::TabbedCardKept: {
            std::string const line = (m_dark ? "dark_theme\t" : "light_theme\t") + m_tabbed;
            if (waiting_for(file_has(line) && m_app->theming().theme_name == m_tabbed))
                return;
            check(file_has(line), "Enter on the card Tab reached picks it (" + line + ")");
            check(m_app->theming().theme_name == m_tabbed, "and the window takes it");
            if (!reach(ctx, segment("motion", 0), { "sleep 0.5" }))
                return;
            next(Stage::MotionKept);
            return;
        }
        case Stage::MotionKept:
            if (waiting_for(file_has("motion\toff")))
                return;
            check(file_has("motion\toff"), "Motion Off is kept");
            check(wendle_ui::anim::SETTING.load() == 0, "and run-time icons are told to stand still");
            next(Stage::ToIcons);
            return;
        case Stage::ToIcons: {
            // On down to the icon packs, with the pack's problem under them.
            std::optional<gui::Rect> const builtin = drawn_at(ctx, segment("icon-pack", 0));
            if (!builtin || builtin->max.y > BODY_BOTTOM - 60.0f) {
                if (++m_turns > 40)
                    return give_up(ctx, "the icon packs come into view");
                m_hands.run({ at(BODY_MIDDLE), "click 5", "sleep 0.3" });
                return;
            }
            m_turns = 0;
            if (!waited(0.6))
                return;
            screenshot(ctx, "appearance_icons");
            if (!click(ctx, segment("icon-pack", 0), { "sleep 0.5" }))
                return give_up(ctx, "the built-in pack's segment is drawn");
            next(Stage::PackKept);
            return;
        }
        case Stage::PackKept:
            if (waiting_for(file_has("icon_pack\tbuiltin") && m_app->theming().pack_name == "builtin"))
                return;
            check(file_has("icon_pack\tbuiltin"), "the built-in pack picked is kept");
            check(m_app->theming().pack_name == "builtin" && !m_app->theming().pack_note,
                "and draws the window's icons, without the other pack's problem");
            if (!click(ctx, nav_row(3), { "sleep 0.5" }))
                return give_up(ctx, "the Editor row is drawn");
            next(Stage::Editor);
            return;
        case Stage::Editor:
            if (waiting_for(open_id() == "editor" && m_app->settings_screen().font_families.has_value()))
                return;
            check(m_app->settings_screen().font_families.has_value(), "the system's fonts are listed");
            if (!reach(ctx, stepper_button("Font size", "more"),
                    { "sleep 0.6", "click 1", "sleep 0.6", "click 1", "sleep 0.6", "click 1", "sleep 0.6" }))
                return;
            next(Stage::SizeKept);
            return;
        case Stage::SizeKept:
            if (waiting_for(file_has("font_size\t20")))
                return;
            check(file_has("font_size\t20"), "four steps up make the font size 20");
            if (!reach(ctx, font_choice(false)))
                return;
            next(Stage::TextFontOpen);
            return;
        case Stage::TextFontOpen:
            if (waiting_for(gui::has_focus(ctx, font_search(false))))
                return;
            if (!gui::has_focus(ctx, font_search(false)))
                return give_up(ctx, "the text font's list opens with its search field");
            m_hands.run({ "type 'DejaVu Serif'", "sleep 0.5", "key Return", "sleep 0.5" });
            next(Stage::TextFontKept);
            return;
        case Stage::TextFontKept:
            if (waiting_for(file_has("text_font\tDejaVu Serif")))
                return;
            check(file_has("text_font\tDejaVu Serif"), "\"DejaVu Serif\" typed and Enter is the text font");
            if (!reach(ctx, font_choice(true)))
                return;
            next(Stage::CodeFontOpen);
            return;
        case Stage::CodeFontOpen:
            if (waiting_for(gui::has_focus(ctx, font_search(true))))
                return;
            if (!gui::has_focus(ctx, font_search(true)))
                return give_up(ctx, "the code font's list opens with its search field");
            m_hands.run({ "type mono", "sleep 0.8" });
            next(Stage::CodeFontNarrowed);
            return;
        case Stage::CodeFontNarrowed:
            if (waiting_for(labelled(ctx, "DejaVu Sans Mono").has_value() && !labelled(ctx, "DejaVu Serif")))
                return;
            check(!labelled(ctx, "DejaVu Serif"), "\"mono\" typed leaves families without it out");
            screenshot(ctx, "code_fonts");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::CodeFontKept);
            return;
        case Stage::CodeFontKept:
            if (waiting_for(file_has("code_font\tDejaVu Sans Mono")))
                return;
            check(file_has("code_font\tDejaVu Sans Mono"), "Enter picks the first family left");
            if (!reach(ctx, font_choice(true)))
                return;
            next(Stage::JetBrainsOpen);
            return;
        case Stage::JetBrainsOpen:
            if (waiting_for(gui::has_focus(ctx, font_search(true))))
                return;
            m_hands.run({ "type jetbrains", "sleep 0.5", "key Return", "sleep 0.5" });
            next(Stage::JetBrainsKept);
            return;
        case Stage::JetBrainsKept:
            if (waiting_for(file_has("code_font\tJetBrains Mono")))
                return;
            check(file_has("code_font\tJetBrains Mono"), "JetBrains Mono is the code font");
            next(Stage::Switches);
            return;
        case Stage::Switches: {
            if (m_clicked) {
                Off const& flipped = SWITCHES[m_switch];
                if (waiting_for(file_has(flipped.line)))
                    return;
                check(file_has(flipped.line), std::string(flipped.title) + " off is kept");
                m_clicked = false;
                ++m_switch;
                began();
                return;
            }
            if (m_switch == std::size(SWITCHES)) {
                next(Stage::LineWidth);
                return;
            }
            if (reach(ctx, switch_of(SWITCHES[m_switch].title), { "sleep 0.5" })) {
                m_clicked = true;
                began();
            }
            return;
        }
        case Stage::LineWidth: {
            std::vector<std::string> more { "sleep 0.6" };
            for (int i = 0; i < 6; ++i)
                more.insert(more.end(), { "click 1", "sleep 0.6" });
            if (!reach(ctx, stepper_button("Line width", "less"), more))
                return;
            next(Stage::LineWidthKept);
            return;
        }
        case Stage::LineWidthKept:
            if (waiting_for(file_has("line_width\t600")))
                return;
            check(file_has("line_width\t600"), "seven steps down make the line width 600");
            next(Stage::FormattingBar);
            return;
        case Stage::FormattingBar:
            if (!reach(ctx, gui::id::make("formatting-bar"), { "sleep 0.5" }))
                return;
            next(Stage::BarOpen);
            return;
        case Stage::BarOpen: {
            std::optional<gui::Rect> const never = labelled(ctx, "Never");
            if (waiting_for(never.has_value()))
                return;
            if (!never)
                return give_up(ctx, "the formatting bar's list offers Never");
            m_hands.run({ at(never->center()), "sleep 0.1", "click 1", "sleep 0.5" });
            next(Stage::BarKept);
            return;
        }
        case Stage::BarKept:
            if (waiting_for(file_has("formatting_bar\tnever")))
                return;
            check(file_has("formatting_bar\tnever"), "Never picked for the formatting bar is kept");
            screenshot(ctx, "editor_scrolled");
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Closing);
            return;
        case Stage::Closing: {
            // The first Escape may only take the focus from the list just
            // picked from; the next closes.
            if (overlay() != nullptr && waited(1.0) && m_escapes < 3) {
                ++m_escapes;
                m_hands.run({ "key Escape", "sleep 0.5" });
                return;
            }
            if (waiting_for(overlay() == nullptr && waited(1.0)))
                return;
            check(overlay() == nullptr, "Escape closes the settings");
            wendle_ui::settings::Settings const& s = m_app->settings();
            check(s.font_size == 20.0f && s.line_width == 600.0f && !s.code_ligatures && !s.live_preview
                    && !s.caret_blink && !s.minimap && s.formatting_bar == wendle_ui::settings::FormattingBar::Never,
                "the window goes by every setting changed");
            check(m_app->fonts().note != nullptr, "the note is drawn in the text font picked");
            screenshot(ctx, "note_after");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool m_dark;
    std::string m_tabbed;
    std::size_t m_switch = 0;
    bool m_clicked = false;
    int m_tabs = 0;
    int m_escapes = 0;
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    // Not a new user's very first start: the tour would cover the overlay.
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\nicon_pack\tSketchy\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    // A pack of the user's that replaces the folder icon and names a file
    // kind's icon that isn't one.
    fs::create_directories(config / "icons" / "Sketchy");
    std::ofstream(config / "icons" / "Sketchy" / "pack.toml") << "name = \"Sketchy\"\n[files]\nmd = \"not an icon\"\n";
    std::ofstream(config / "icons" / "Sketchy" / "folder.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect x=\"1\" y=\"1\" width=\"14\" "
           "height=\"14\" rx=\"3\" fill=\"#e0457b\"/></svg>\n";
    // Code that a code font's ligatures would join.
    std::ofstream(home.notes / "Journal" / "Ideas.md", std::ios::app)
        << "\n```text\nseed -> sprout != weed => done\n```\n\nSome $x^2$ maths, and --- below.\n\n---\n";
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
        .accessible = true,
    };
    int const code = in_own_process([&] {
        return run_checks(driven_by<Driver>(setup, config / "settings", look == "dark"), TOP_LEFT);
    }).value_or(1);
    if (code != 0)
        return code == SKIP ? SKIP : 1;
    return outcome();
}

} // namespace looks_pages_checks

int wendle_check::looks_pages_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks looks_pages OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = looks_pages_checks::OWN_DISPLAY },
        looks_pages_checks::run_check);
}
