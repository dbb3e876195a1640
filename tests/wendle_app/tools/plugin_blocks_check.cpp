// The fixture plugin acme.tasks drawing a note's ```chart block and hearing a
// save, in wendle's real window, through the real start-up in a throwaway
// home whose configuration folder holds the plugin, approved:
// - a note with a chart block shows the script's drawing, made with the
//   colours of the look the window is in;
// - a ```gauge block, a language its manifest declares here but its script
//   never said how to draw, shows why it isn't drawn;
// - Ctrl+S (xdotool) on that note reaches the script's "note.saved" handler,
//   whose line "Saved Chart.md" is in the plugin's log on its page in
//   Settings → Plugins.
//   wendle_app_checks plugin_blocks OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_chart.png, _unhandled.png and _log.png to look at. Takes a display of
// its own (Xvfb). Exits 77 (a skip for CTest) without a display or
// xdotool, 1 when a check fails.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/diagrams.hpp"
#include "window_checks.hpp"

namespace plugin_blocks_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* BLOCKS_OWN_DISPLAY = "WENDLE_PLUGIN_BLOCKS_CHECK_OWN_DISPLAY";
constexpr char const* CHARTS = "acme.tasks";
constexpr std::size_t PLUGINS_ROW = 8;
constexpr char const* CHART_NOTE = "# Chart\n\nThis week:\n\n```chart\ndone: 3\n```\n\nThe end.\n";
constexpr char const* SAVED_LINE = "Saved Chart.md";
constexpr char const* GAUGE_NOTE = "# Gauge\n\nThis month:\n\n```gauge\nfull: 70\n```\n\nThe end.\n";
constexpr char const* UNHANDLED = "its script hasn't said how to draw ```gauge blocks";

enum class Stage { Opening, Drawn, Saved, Unhandled, Open, List, Page, Done };

class BlocksDriver final : public OverlayDriver<Stage> {
public:
    using OverlayDriver::OverlayDriver;

private:
    fs::path chart() const { return m_notes / "Chart.md"; }
    fs::path gauge() const { return m_notes / "Gauge.md"; }

    bool drawn_once() const
    {
        return std::ranges::any_of(m_app->diagrams().cache(),
            [](auto const& entry) { return std::holds_alternative<wendle_ui::diagrams::entry::Drawn>(entry.second); });
    }
    bool failed_unhandled() const
    {
        return std::ranges::any_of(m_app->diagrams().cache(), [](auto const& entry) {
            auto const* failed = std::get_if<wendle_ui::diagrams::entry::Failed>(&entry.second);
            return failed && failed->message && *failed->message == UNHANDLED;
        });
    }
    static bool logged(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == CHARTS && entry.message == message;
        }) > 0;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            bool const ready = m_app->diagrams().registered("acme.tasks/chart");
            if (waiting_for(opened() && ready))
                return;
            check(ready, "the plugin's chart blocks have their renderer");
            m_app->open_looking(chart(), true);
            next(Stage::Drawn);
            return;
        }
        case Stage::Drawn: {
            if (waiting_for(steady(drawn_once() && m_frames > 10)))
                return;
            check(drawn_once(), "the chart block comes back as a picture");
            // The script's drawing, asked again here, is in this look's colours.
            wendle_ui::diagrams::DiagramColors const colors = wendle_ui::diagrams::DiagramColors::of(m_app->theme());
            auto const svg = m_app->diagrams().render_now("Chart", "done: 3", 1.0f, colors);
            auto const hex
                = [](wendle_ui::diagrams::Rgb const& c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); };
            bool const coloured = svg && svg->has_value() && (*svg)->find(hex(colors.accent)) != std::string::npos
                && (*svg)->find(hex(colors.raised)) != std::string::npos;
            check(coloured, "the script draws it with the theme's accent and card colours");
            screenshot(ctx, "chart");
            m_hands.run({ focus(), at({ 700.0f, 200.0f }), "sleep 0.2", "click 1", "sleep 0.2", "key ctrl+End",
                "type ok", "sleep 0.2", "key ctrl+s", "sleep 0.5" });
            next(Stage::Saved);
            return;
        }
        case Stage::Saved:
            if (waiting_for(!m_hands.busy() && logged(SAVED_LINE)))
                return;
            check(logged(SAVED_LINE), "saving the note reaches the script, which logs it");
            m_app->open_looking(gauge(), true);
            next(Stage::Unhandled);
            return;
        case Stage::Unhandled:
            if (waiting_for(steady(failed_unhandled() && m_frames > 10)))
                return;
            check(failed_unhandled(), "the gauge block, which the script doesn't draw, says so");
            screenshot(ctx, "unhandled");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open:
            if (open_listed(ctx, PLUGINS_ROW, "the settings open on the Plugins row"))
                next(Stage::List);
            return;
        case Stage::List:
            if (open_plugin_page(ctx, CHARTS))
                next(Stage::Page);
            return;
        case Stage::Page: {
            // The recent activity is the page's last part: the wheel brings it
            // into view. Its lines carry no label of their own; the row under
            // them does, and they are the journal's newest lines.
            std::optional<gui::Rect> const end = labelled(ctx, "Show all in Logs");
            // The card's lower edge, 690 in the 800 high window, bounds it.
            bool const shown = end && end->min.y >= BODY_TOP && end->max.y <= 690.0f;
            if (!shown && !m_hands.busy() && m_turns < 40) {
                ++m_turns;
                m_hands.run({ at(BODY_MIDDLE), "click 5", "sleep 0.3" });
                return;
            }
            if (waiting_for(steady(shown && !m_hands.busy())))
                return;
            check(shown && logged(SAVED_LINE), "the plugin's page shows its recent activity, the saved note's line");
            screenshot(ctx, "log");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_blocks_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    (void)home.dir.write("Notes/Chart.md", CHART_NOTE);
    (void)home.dir.write("Notes/Gauge.md", GAUGE_NOTE);
    // The fixture's plugin and the grants that approve it, so the launch
    // itself starts its script.
    if (!install_fixture_plugin(vault, config, CHARTS))
        return 1;
    // Its copy here declares a second language, one the script leaves undrawn.
    fs::path const manifest = config / "plugins" / CHARTS / "plugin.toml";
    std::string toml = read_file(manifest);
    constexpr std::string_view BLOCKS = "blocks = [\"chart\"]";
    std::size_t const at = toml.find(BLOCKS);
    if (at == std::string::npos) {
        std::fprintf(stderr, "the fixture plugin's manifest declares no chart blocks\n");
        return 1;
    }
    toml.replace(at, BLOCKS.size(), "blocks = [\"chart\", \"gauge\"]");
    if (!(std::ofstream(manifest) << toml)) {
        std::fprintf(stderr, "couldn't write %s\n", manifest.c_str());
        return 1;
    }
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<BlocksDriver>(setup, config / "settings"), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_blocks_checks

int wendle_check::plugin_blocks_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_blocks OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_blocks_checks::BLOCKS_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_blocks_checks::run_blocks_check);
}
