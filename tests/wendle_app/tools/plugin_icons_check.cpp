// A plugin's script-made icons in wendle's real window, through the real
// start-up in a throwaway home whose configuration folder holds one approved
// plugin: its `load` draws a turning gear with `icons::draw` and sets a
// coloured badge from SVG with `icons::set`, and a pulse from SVG that animates
// its colour, all names its manifest leaves to its script, then puts a
// title-bar button of its own painted with each. Once all three buttons are
// drawn the check saves two screenshots a quarter of a second apart: the icons
// painted, the gear turned and the pulse's colour moved between them. A busy
// machine spaces the two by whatever its frames take, which may be a whole
// cycle of the pulse: the second is then taken again, a few times at most.
//   wendle_app_checks plugin_icons OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_icons.png and OUT-PREFIX_turned.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace plugin_icons_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* ICONS_OWN_DISPLAY = "WENDLE_PLUGIN_ICONS_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.icons";

constexpr char const* ICONS_MANIFEST = "id = \"acme.icons\"\nname = \"Icons\"\nversion = \"1.0.0\"\n"
                                       "author = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
                                       "permissions = [\"ui\"]\n"
                                       "[[icons]]\nname = \"gear\"\n"
                                       "[[icons]]\nname = \"badge\"\ntint = false\n"
                                       "[[icons]]\nname = \"pulse\"\ntint = false\n";

// A ring with a gap, a pointer and a hub, turning once every 1.5 seconds
// about the middle: no turn short of a whole one looks the same.
constexpr char const* ICONS_SCRIPT
    = "use wendle::canvas;\nuse wendle::icons;\nuse wendle::zones;\nuse wendle::Zone;\n"
      "pub fn load() {\n"
      "    let turning = canvas::spin([8, 8], 1.5);\n"
      "    icons::draw(\"gear\", canvas::moving([canvas::arc([8, 8], 6, 0, 4.6), canvas::line([8, 8], [14, 8]),\n"
      "        canvas::dot([8, 8], 2)], turning));\n"
      "    icons::set(\"badge\", \"<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
      "<rect x='1' y='1' width='14' height='14' rx='3' fill='#d9822b'/>"
      "<path d='M4 8.5l2.5 2.5 5.5-6' stroke='#ffffff' stroke-width='2' fill='none'/></svg>\");\n"
      "    icons::set(\"pulse\", \"<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
      "<circle cx='8' cy='8' r='6' fill='#2b6cd9'><animate attributeName='fill' values='#2b6cd9;#d92b6c' "
      "dur='1s' repeatCount='indefinite'/></circle></svg>\");\n"
      "    zones::add(Zone::TitlebarLeft, \"gear\", #{ title: \"Gear\", icon: \"gear\" }, pressed);\n"
      "    zones::add(Zone::TitlebarRight, \"badge\", #{ title: \"Badge\", icon: \"badge\" }, pressed);\n"
      "    zones::add(Zone::TitlebarRight, \"pulse\", #{ title: \"Pulse\", icon: \"pulse\" }, pressed);\n"
      "}\n"
      "fn pressed() {}\n";

enum class IconsStage { Opening, Placing, Shown, Turning, Turned, Done };

class IconsDriver final : public Staged<IconsStage> {
public:
    IconsDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
        , m_out(setup.out)
    {
    }

private:
    bool registered() const
    {
        auto const& icons = m_app->plugins_mut().icons;
        return std::ranges::count(icons, std::string(PLUGIN) + ".gear") == 1
            && std::ranges::count(icons, std::string(PLUGIN) + ".badge") == 1
            && std::ranges::count(icons, std::string(PLUGIN) + ".pulse") == 1;
    }

    /// The script's three buttons, each with its own icon, the gear on the
    /// left.
    bool placed() const
    {
        using wendle_app::app::PluginItem;
        auto const& items = m_app->plugins_mut().items;
        return std::ranges::count(items, PluginItem { PLUGIN, "titlebar/left", "gear", "Gear", "acme.icons.gear" }) == 1
            && std::ranges::count(items, PluginItem { PLUGIN, "titlebar/right", "badge", "Badge", "acme.icons.badge" })
            == 1
            && std::ranges::count(items, PluginItem { PLUGIN, "titlebar/right", "pulse", "Pulse", "acme.icons.pulse" })
            == 1;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case IconsStage::Opening:
            if (waiting_for(opened() && registered()))
                return;
            check(registered(), "the script's gear, badge and pulse are registered under the plugin's id");
            next(IconsStage::Placing);
            return;
        case IconsStage::Placing:
            m_width = ctx.screen_rect().width();
            m_gear = labelled(ctx, "Gear");
            m_badge = labelled(ctx, "Badge");
            m_pulse = labelled(ctx, "Pulse");
            if (waiting_for(m_gear && m_badge && m_pulse && placed() && waited(0.5)))
                return;
            check(m_gear && m_badge && m_pulse, "the three buttons are in the title bar");
            check(placed(), "the script placed them, each with its own icon");
            screenshot(ctx, "icons");
            next(IconsStage::Shown);
            return;
        case IconsStage::Shown:
            next(IconsStage::Turning);
            return;
        case IconsStage::Turning:
            ctx.request_repaint();
            if (!waited(0.25))
                return;
            screenshot(ctx, "turned");
            next(IconsStage::Turned);
            return;
        case IconsStage::Turned:
            if (!compare())
                next(IconsStage::Turning);
            else
                next(IconsStage::Done);
            return;
        case IconsStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    /// Checks the two screenshots; false when the second is to be taken
    /// again: the pulse looks as it did, as it does a whole cycle on, and
    /// tries are left.
    bool compare()
    {
        auto const first = gui::png::read(m_out + "_icons.png");
        auto const second = gui::png::read(m_out + "_turned.png");
        if (!first || !second || !m_gear || !m_badge || !m_pulse) {
            check(first && second, "both screenshots were saved");
            return true;
        }
        float const scale = static_cast<float>(first->width()) / m_width;
        auto count = [&](gui::Rect area, auto&& counted) {
            std::size_t n = 0;
            auto const x0 = static_cast<std::size_t>(std::max(0.0f, area.min.x * scale));
            auto const y0 = static_cast<std::size_t>(std::max(0.0f, area.min.y * scale));
            auto const x1 = std::min(first->width(), static_cast<std::size_t>(area.max.x * scale));
            auto const y1 = std::min(first->height(), static_cast<std::size_t>(area.max.y * scale));
            for (std::size_t y = y0; y < y1; ++y)
                for (std::size_t x = x0; x < x1; ++x)
                    n += counted(first->at(x, y), second->at(x, y), first->at(x0, y0));
            return n;
        };
        auto const differ = [](gui::Color32 a, gui::Color32 b, gui::Color32) { return a != b; };
        auto const inked = [](gui::Color32 a, gui::Color32, gui::Color32 corner) { return a != corner; };
        auto const orange = [](gui::Color32 a, gui::Color32, gui::Color32) { return a.r > a.g + 40 && a.g > a.b + 20; };
        // The pulse is SVG with an animation, made into frames of its own.
        bool const pulsed = count(*m_pulse, differ) > 4;
        if (!pulsed && ++m_tries < TRIES)
            return false;
        check(true, "both screenshots were saved");
        check(count(*m_gear, inked) > 10, "the gear is painted on its button");
        check(count(*m_badge, orange) > 10, "the badge is painted in its own colours");
        check(count(*m_gear, differ) > 4, "the gear turned between frames a quarter of a second apart");
        check(count(*m_badge, differ) == 0, "the badge stands still");
        check(pulsed, "the pulse's animated SVG changed colour a quarter of a second later");
        return true;
    }

    static constexpr int TRIES = 4;
    int m_tries = 0;

    std::string const m_out;
    float m_width = 1280.0f;
    std::optional<gui::Rect> m_gear;
    std::optional<gui::Rect> m_badge;
    std::optional<gui::Rect> m_pulse;
};

int run_icons_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write(".config/wendle/plugins/acme.icons/plugin.toml", ICONS_MANIFEST);
    (void)home.dir.write(".config/wendle/plugins/acme.icons/main.rn", ICONS_SCRIPT);
    // Approved already, so the launch itself starts its script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        "[plugins.\"acme.icons\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"ui\"]\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<IconsDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_icons_checks

int wendle_check::plugin_icons_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_icons OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_icons_checks::ICONS_OWN_DISPLAY },
        plugin_icons_checks::run_icons_check);
}
