// A new user makes a note from a template in wendle's real window, keys
// synthesized by xdotool: a note holding "{{date}}" waits in Templates; the
// command palette's "New note from template" offers it, Enter picks it, and
// a new note opens holding today's date, written to disk:
//   wendle_app_checks template OUT-PREFIX
// Leaves OUT-PREFIX_picker.png and OUT-PREFIX_made.png to look at.
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/templates/template.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace template_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_TEMPLATE_CHECK_OWN_DISPLAY";
constexpr char const* COMMAND = "New note from template";

enum class Stage { Opening, Typed, Picking, Made, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    // The new note the focused group shows, and its text there.
    std::optional<std::pair<fs::path, std::string>> made() const
    {
        std::optional<fs::path> const shown = m_app->shown_path();
        if (!shown || !shown->filename().string().starts_with("Untitled"))
            return std::nullopt;
        for (auto const& tab : m_app->tabs().notes)
            if (tab.path == *shown && tab.editor)
                return std::pair { *shown, tab.editor->document.text().to_string() };
        return std::nullopt;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_hands.run({ focus(), "key ctrl+shift+p", "await palette",
                std::string("type --delay 50 '") + COMMAND + "'", "sleep 0.5" });
            next(Stage::Typed);
            return;
        case Stage::Typed: {
            // What was typed may still be on its way to the palette.
            std::optional<std::size_t> const row = palette_row(*m_app, COMMAND);
            if (waiting_for(row.has_value()))
                return;
            check(m_app->modals().palette, "the palette's shortcut opens it");
            std::vector<std::string> hands;
            for (std::size_t i = 0; i < row.value_or(0); ++i)
                hands.push_back("key Down");
            hands.insert(hands.end(), { "sleep 0.2", "key Return", "sleep 0.6" });
            m_hands.run(std::move(hands));
            next(Stage::Picking);
            return;
        }
        case Stage::Picking: {
            auto const& palette = m_app->chrome().palette;
            bool const offered = palette && palette->picker && palette->picker->choices.size() == 1
                && palette->picker->choices[0].label == "Day";
            if (waiting_for(offered))
                return;
            check(offered, "the template picker offers the one template, \"Day\"");
            screenshot(ctx, "picker");
            m_hands.run({ "sleep 0.3", "key Return", "sleep 0.6" });
            next(Stage::Made);
            return;
        }
        case Stage::Made: {
            wendle_core::templates::Context today;
            today.date = wendle_core::daily::today();
            std::string const heading = wendle_core::templates::parse("# Day {{date}}").fill(today, {}).text;
            std::optional<std::pair<fs::path, std::string>> const note = made();
            bool const dated = note && note->second.find(heading + "\n") != std::string::npos;
            if (waiting_for(dated))
                return;
            check(dated, "a new note opens with today's date: " + (note ? note->second : std::string("(none)")));
            check(note && note->first.parent_path() == m_notes, "made at the vault's top, beside Templates");
            check(note && fs::exists(note->first) && read_file(note->first).find(heading) != std::string::npos,
                "written to disk with the date");
            screenshot(ctx, "made");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    // A settings file of its own: past the tour that greets a first start.
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    (void)home.dir.write("Notes/Welcome.md", "# Welcome\n");
    (void)home.dir.write("Notes/Templates/Day.md", "# Day {{date}}\n");
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX") }), TOP_LEFT);
}

} // namespace template_checks

int wendle_check::template_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks template OUT-PREFIX", .own_display = template_checks::OWN_DISPLAY },
        template_checks::run_check);
}
