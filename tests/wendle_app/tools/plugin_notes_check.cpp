// A plugin's script opening a file and hiding a folder in wendle's real
// window, through the real start-up in a throwaway home whose configuration
// folder holds one plugin approved to read notes and change the window:
// - `notes::open_as("data/c.json", #{language: "json", read_only: true})`
//   shows the JSON file in a read-only code tab in the language JSON;
// - `hidden::hide("Garden")` takes the folder out of the sidebar, and
//   `hidden::is_hidden` of a note inside it says so.
//   wendle_app_checks plugin_notes OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_open_as.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <filesystem>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/highlight_steps.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace plugin_notes_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* NOTES_OWN_DISPLAY = "WENDLE_PLUGIN_NOTES_CHECK_OWN_DISPLAY";
constexpr char const* NOTES_PLUGIN = "acme.shelf";

constexpr char const* NOTES_SCRIPT = R"(use wendle::{log, notes, hidden};
pub fn load() {
    notes::open_as("data/c.json", #{ language: "json", read_only: true });
    hidden::hide("Garden");
    match hidden::is_hidden("Garden/anything.md") {
        Some(true) => log::info("Garden is hidden"),
        _ => log::info("Garden is shown"),
    }
}
)";

constexpr char const* JSON = R"({
  "name": "shelf",
  "count": 3,
  "tags": ["a", "b"],
  "open": true,
  "left": null
}
)";

enum class NotesStage { Opening, Done };

class NotesDriver final : public Staged<NotesStage> {
public:
    using Staged::Staged;

private:
    static bool logged(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == NOTES_PLUGIN && entry.message == message;
        }) > 0;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case NotesStage::Opening: {
            wendle_app::app::Tab const* front = opened() ? m_app->front_tab() : nullptr;
            bool const json = front && front->path == m_notes / "data/c.json";
            bool const told = logged("Garden is hidden") || logged("Garden is shown");
            bool const hidden = m_app->vault().hidden_paths.contains(m_notes / "Garden");
            // Shot once its colouring is back from the highlighting thread.
            bool const coloured = json && wendle_app::app::HighlightSteps::coloured(*m_app, *front);
            if (waiting_for(steady(json && told && hidden && coloured)))
                return;
            check(json, "the script's open_as puts data/c.json in front");
            check(json && front->read_only, "its tab is only to read");
            check(json && front->editor && front->editor->code_lang == std::optional<std::string>("json"),
                "its tab shows it as JSON code");
            check(coloured, "its JSON is coloured");
            check(logged("Garden is hidden"), "the script learns that a note inside the hidden folder is hidden");
            check(hidden, "the sidebar leaves the hidden folder out");
            screenshot(ctx, "open_as");
            next(NotesStage::Done);
            return;
        }
        case NotesStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_notes_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write("Notes/data/c.json", JSON);
    std::string const folder = std::string(".config/wendle/plugins/") + NOTES_PLUGIN;
    std::string const permissions = "permissions = [\"notes.read\", \"ui\"]\n";
    (void)home.dir.write(folder + "/plugin.toml",
        std::string("id = \"") + NOTES_PLUGIN
            + "\"\nname = \"Shelf\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
            + permissions);
    (void)home.dir.write(folder + "/main.rn", NOTES_SCRIPT);
    // Approved already, so the launch itself starts the script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        std::string("[plugins.\"") + NOTES_PLUGIN + "\"]\nversion = \"1.0.0\"\nenabled = true\n" + permissions);
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<NotesDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_notes_checks

int wendle_check::plugin_notes_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_notes OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_notes_checks::NOTES_OWN_DISPLAY },
        plugin_notes_checks::run_notes_check);
}
