// Themes from installed plugins in wendle's real window, tried as a user
// would with keys the window system synthesizes (xdotool), through the real
// start-up in a throwaway home whose configuration's plugins folder holds:
// - "acme.tools", a plugin that gives only themes, a dark and a light one;
// - "acme.misspelt", whose manifest says `Themes = []` beside its theme:
//   a key the manifest doesn't have, so the plugin doesn't read and none of
//   its looks are offered.
// The palette's "Change theme" lists "acme.tools/dusk" and
// "acme.tools/dawn" after the built-in themes and nothing of the other;
// the plugin's theme highlighted shows at once, and a name that matches
// nothing shows the look in use again.
//   wendle_app_checks plugin_themes OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_picker.png (the list), OUT_PREFIX_acme.png (the list
// for "Acme"), OUT_PREFIX_plugin.png (the plugin's theme of the look
// previewed) and OUT_PREFIX_misspelt.png (the list for the other plugin's
// theme's name) to look at. Takes a display of
// its own (Xvfb). Exits 77 (a skip for CTest) without a display or
// xdotool, 1 when a check fails.

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace plugin_themes_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_THEMES_CHECK_OWN_DISPLAY";

constexpr char const* MANIFEST_HEAD = "version = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n";

// A theme whose page is a colour no built-in theme has, so that its preview
// shows the file was read.
std::string theme_file(std::string_view name, bool dark)
{
    return "name = \"" + std::string(name) + "\"\nbase = \"" + (dark ? "dark" : "light") + "\"\n\n[colors]\n"
        + (dark ? "bg = \"#2a1a3a\"\nchrome = \"#1f1230\"\naccent = \"#ff9e3d\"\ntext = \"#f4e8ff\"\n"
                : "bg = \"#fff1dc\"\nchrome = \"#f6e2c4\"\naccent = \"#c2410c\"\ntext = \"#3b2410\"\n");
}

void install_plugins(wendle_test::TempDir const& home)
{
    std::string const plugins = ".config/wendle/plugins/";
    (void)home.write(plugins + "acme.tools/plugin.toml",
        std::string("id = \"acme.tools\"\nname = \"Acme Themes\"\n") + MANIFEST_HEAD
            + "\n[contributes]\nthemes = [\"themes/dusk.toml\", \"themes/dawn.toml\"]\n");
    (void)home.write(plugins + "acme.tools/themes/dusk.toml", theme_file("Acme Dusk", true));
    (void)home.write(plugins + "acme.tools/themes/dawn.toml", theme_file("Acme Dawn", false));
    (void)home.write(plugins + "acme.misspelt/plugin.toml",
        std::string("id = \"acme.misspelt\"\nname = \"Misspelt\"\n") + MANIFEST_HEAD
            + "\n[contributes]\nThemes = []\nthemes = [\"noon.toml\"]\n");
    (void)home.write(plugins + "acme.misspelt/noon.toml", theme_file("Acme Noon", true));
}

enum class Stage { Opening, Picker, Listed, Acme, Filtering, Filtered, Previewed, Misspelt, Shown, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, bool dark)
        : Staged(std::move(inner), window, std::move(setup))
        , m_dark(dark)
    {
    }

private:
    wendle_ui::palette::Picker const* picker() const
    {
        auto const& palette = m_app->chrome().palette;
        if (!m_app->modals().palette || !palette || !palette->picker || palette->picker->kind != "theme")
            return nullptr;
        return &*palette->picker;
    }

    std::vector<std::string> offered() const
    {
        std::vector<std::string> values;
        if (wendle_ui::palette::Picker const* shown = picker())
            for (wendle_ui::palette::Choice const& choice : shown->choices)
                values.push_back(choice.value);
        return values;
    }

    std::string plugin_theme() const { return m_dark ? "acme.tools/dusk" : "acme.tools/dawn"; }
    std::string plugin_theme_name() const { return m_dark ? "Acme Dusk" : "Acme Dawn"; }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            check(m_app->theme().is_dark == m_dark, std::string("it starts ") + (m_dark ? "dark" : "light"));
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 60 '>Change theme'", "await listed >Change theme", "key Return", "sleep 0.8" });
            next(Stage::Picker);
            return;
        case Stage::Picker: {
            if (waiting_for(picker()))
                return;
            check(picker() != nullptr, "\"Change theme\" opens the theme picker");
            std::vector<std::string> const values = offered();
            auto const has = [&](std::string const& value) {
                return std::find(values.begin(), values.end(), value) != values.end();
            };
            check(has("acme.tools/dusk") && has("acme.tools/dawn"), "the theme-only plugin's two themes are offered");
            check(values.size() >= 2 && values[values.size() - 2] == "acme.tools/dusk"
                    && values.back() == "acme.tools/dawn",
                "after every other theme, in the manifest's order");
            check(std::none_of(values.begin(), values.end(),
                      [](std::string const& value) { return value.starts_with("acme.misspelt"); }),
                "nothing of the plugin whose manifest says Themes is offered");
            screenshot(ctx, "picker");
            next(Stage::Listed);
            return;
        }
        case Stage::Listed:
            m_before = m_app->theme().name;
            m_hands.run({ "type --delay 60 'Acme'", "sleep 0.8" });
            next(Stage::Acme);
            return;
        case Stage::Acme: {
            std::vector<std::string> values;
            if (wendle_ui::palette::Picker const* shown = picker())
                for (wendle_ui::palette::Item const& row : wendle_ui::palette::choice_items("Acme", *shown))
                    if (auto const* choice = std::get_if<wendle_ui::palette::item::Choice>(&row))
                        values.push_back(choice->value);
            check(values == std::vector<std::string> { "acme.tools/dusk", "acme.tools/dawn" },
                "\"Acme\" lists the two themes of the plugin that read, not the other's \"Acme Noon\"");
            screenshot(ctx, "acme");
            next(Stage::Filtering);
            return;
        }
        case Stage::Filtering:
            m_hands.run({ "type --delay 60 '" + plugin_theme_name().substr(4) + "'", "sleep 0.8" });
            next(Stage::Filtered);
            return;
        case Stage::Filtered: {
            bool const shown = m_app->theme().name == plugin_theme_name();
            if (waiting_for(shown))
                return;
            check(shown, "the plugin's theme highlighted shows at once (" + m_app->theme().name + ")");
            check(m_app->theme().is_dark == m_dark, "in the look it was made for");
            screenshot(ctx, "plugin");
            next(Stage::Previewed);
            return;
        }
        case Stage::Previewed:
            m_hands.run({ "key ctrl+a", "type --delay 60 'Acme Noon'", "sleep 0.8" });
            next(Stage::Misspelt);
            return;
        case Stage::Misspelt: {
            auto const& palette = m_app->chrome().palette;
            bool const typed = palette && palette->query == "Acme Noon";
            if (waiting_for(typed))
                return;
            check(typed, "the picker's field holds the other plugin's theme's name");
            check(picker() && wendle_ui::palette::choice_items(palette->query, *picker()).empty(),
                "and lists nothing for it");
            check(m_app->theme().name == m_before,
                "with nothing highlighted the look in use shows (" + m_app->theme().name + ")");
            screenshot(ctx, "misspelt");
            next(Stage::Shown);
            return;
        }
        case Stage::Shown:
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Done);
            return;
        case Stage::Done:
            check(!m_app->modals().palette && m_app->theme().name == m_before,
                "Escape puts the look from before back (" + m_app->theme().name + ")");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool m_dark;
    std::string m_before;
};

int run_check(Arguments const& args)
{
    bool const dark = args.get("--theme") == "dark";
    // Not a new user's very first start: the tour would cover the palette.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    install_plugins(home.dir);
    return run_checks(driven_by<Driver>(
                          Stepped::Setup {
                              .notes = home.notes,
                              .out = args.get("OUT_PREFIX"),
                          },
                          dark),
        TOP_LEFT);
}

} // namespace plugin_themes_checks

int wendle_check::plugin_themes_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_themes OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = plugin_themes_checks::OWN_DISPLAY },
        plugin_themes_checks::run_check);
}
