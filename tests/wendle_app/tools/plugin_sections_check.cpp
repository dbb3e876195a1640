// A plugin's own sidebar section in wendle's real window, tried as a new
// user writing a first plugin would, through the real start-up in a
// throwaway home whose configuration folder holds the fixture plugin
// acme.reading (fixtures/plugins), approved: its script puts up "Tasks" with
// two items; a note dragged from the tree and
// let go on the section's heading reaches the script's drop handler, which
// adds the note as a third item, shown at once.
//   wendle_app_checks plugin_sections OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_section.png and OUT-PREFIX_dropped.png to look at.
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace plugin_sections_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_PLUGIN_SECTIONS_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.reading";
constexpr char const* SECTION = "acme.reading/tasks";

enum class Stage { Opening, Dragging, Dropped, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    std::size_t items() const
    {
        wendle_ui::sections::Section const* section = m_app->registries().sections.get(SECTION);
        return section ? section->items.size() : 0;
    }
    static std::optional<gui::Rect> item(gui::Context& ctx, std::string const& id)
    {
        return drawn_at(ctx, gui::id::child(gui::id::child(gui::id::make("section-item"), SECTION), id));
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            std::optional<gui::Rect> const note = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / "Welcome.md"));
            std::optional<gui::Rect> const heading = drawn_at(ctx, gui::id::child(gui::id::make("section"), SECTION));
            bool const shown = opened() && note && heading && item(ctx, "a") && item(ctx, "b");
            if (waiting_for(steady(shown)))
                return;
            check(shown, "the launch runs the script, whose section shows with its two items");
            if (!shown)
                return next(Stage::Done);
            screenshot(ctx, "section");
            // Pressed, carried down in small steps and let go on the heading.
            gui::Pos2 const from = note->center();
            gui::Pos2 const to = heading->center();
            std::vector<std::string> hands { focus(), at(from), "sleep 0.3", "mousedown 1", "sleep 0.2" };
            int const steps = 30;
            for (int i = 1; i <= steps; ++i) {
                float const t = static_cast<float>(i) / steps;
                hands.push_back(at({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }));
                hands.push_back("sleep 0.03");
            }
            hands.push_back("sleep 0.4");
            hands.push_back("mouseup 1");
            m_hands.run(std::move(hands));
            next(Stage::Dragging);
            return;
        }
        case Stage::Dragging: {
            bool const added = items() == 3 && item(ctx, "Welcome.md");
            if (waiting_for(steady(added && !m_hands.busy())))
                return;
            check(added, "the note let go on the heading reaches the script's handler, which adds it");
            wendle_ui::sections::Section const* section = m_app->registries().sections.get(SECTION);
            if (section && section->items.size() == 3)
                check(section->items.back().name == "Read Welcome.md", "named as the script said");
            screenshot(ctx, "dropped");
            next(Stage::Done);
            return;
        }
        case Stage::Dropped:
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const fixture = wendle_test::source_path("tests/wendle_app/fixtures/plugins") / PLUGIN;
    for (char const* file : { "plugin.toml", "main.rn" })
        (void)home.dir.write(std::string(".config/wendle/plugins/") + PLUGIN + "/" + file, read_file(fixture / file));
    // Approved already, so the launch itself starts the script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        std::string("[plugins.\"") + PLUGIN
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"ui\", \"notes.read\"]\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_sections_checks

int wendle_check::plugin_sections_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_sections OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_sections_checks::OWN_DISPLAY },
        plugin_sections_checks::run_check);
}
