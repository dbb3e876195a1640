// A plugin's script acting on what the user writes, in wendle's real window,
// through the real start-up in a throwaway home whose configuration folder
// holds an approved plugin: its script defines the math macro \RR, which an
// inline formula of the note uses, and its command types "[[" into the note
// in front with editor::insert_snippet, which opens the link menu.
//   wendle_app_checks front_note OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_macro.png and OUT-PREFIX_links.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/diagrams.hpp"
#include "window_checks.hpp"

namespace front_note_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace dia = wendle_ui::diagrams;
constexpr char const* FRONT_OWN_DISPLAY = "WENDLE_FRONT_NOTE_CHECK_OWN_DISPLAY";
// Four other places spell this id out: the manifest's id, the grants table's name, the plugin's
// folder and the command id "plugin.acme.front.link". Change them together.
constexpr char const* FRONT_PLUGIN = "acme.front";
constexpr char const* FRONT_NOTE = "Reals.md";

// Version and permissions stand again in FRONT_GRANTS and are kept the same there.
constexpr char const* FRONT_MANIFEST = R"(id = "acme.front"
name = "Front"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
permissions = ["commands", "editor"]
)";

// A raw literal, so the script file gets both backslashes of "\\mathbb{R}" and the script's own
// string escape makes them one.
constexpr char const* FRONT_SCRIPT = R"(use wendle::{commands, editor, tex};

pub fn load() {
    tex::define("RR", "\\mathbb{R}");
    commands::add("link", #{ title: "Link a note" }, |command| editor::insert_snippet("[["));
}
)";

constexpr char const* FRONT_GRANTS = R"([plugins."acme.front"]
version = "1.0.0"
enabled = true
permissions = ["commands", "editor"]
)";

enum class FrontStage { Opening, Macro, Linking, Menu, Done };

// Each stage waits for its condition, checks it and moves on with next(), so what one stage sets
// off is judged in a later call of step(). A failed check doesn't stop the walk: it still runs on
// to Done, which closes the window.
class FrontDriver final : public Staged<FrontStage> {
public:
    FrontDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
    {
    }

private:
    // The text looked for is \def\RR, once the C++ escapes are taken out.
    bool macro_in() const { return m_app->plugins().looks.math_macros.find("\\def\\RR") != std::string::npos; }

    // Counts the cache's drawn entries, or its failed ones when `drawn` is false. An entry that
    // holds neither adds to neither count.
    std::size_t cached(bool drawn) const
    {
        std::size_t count = 0;
        for (auto const& [key, entry] : m_app->diagrams().cache()) {
            count += drawn ? std::holds_alternative<dia::entry::Drawn>(entry)
                           : std::holds_alternative<dia::entry::Failed>(entry);
        }
        return count;
    }

    // Null when no tab is in front or the tab has no editor. Looked up anew at each use, so no
    // pointer is kept from one stage to the next.
    wendle_editor::Editor* editor() const
    {
        wendle_app::app::Tab* const tab = m_app->front_tab_mut();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case FrontStage::Opening:
            // The note is opened only after this wait, so its formula is first met with the macro
            // known. waiting_for can also stop waiting with the condition unmet, which is why the
            // stages check it again afterwards.
            if (waiting_for(opened() && macro_in()))
                return;
            check(macro_in(), "the script's \\RR joins the formulas' macros");
            m_app->open_looking(m_notes / FRONT_NOTE, true);
            next(FrontStage::Macro);
            return;
        case FrontStage::Macro:
            if (waiting_for(steady(cached(true) >= 1 && rested(ctx, 0.5))))
                return;
            check(cached(true) >= 1, "the formula using the script's \\RR is drawn");
            // The note has two formulas: one drawn and one failed would pass the check above and
            // be caught here.
            check(cached(false) == 0, "no formula failed");
            screenshot(ctx, "macro");
            next(FrontStage::Linking);
            return;
        case FrontStage::Linking:
            if (wendle_editor::Editor* const e = editor()) {
                // The snippet goes in at the caret. The note ends in "See ", so it becomes "See
                // [[", which the Menu stage looks for at the end of the text.
                e->document.set_selection(wendle_core::document::Selection::caret(e->document.len_chars()));
                check(m_app->run_id(ctx, std::string("plugin.") + FRONT_PLUGIN + ".link", ctx.input().time),
                    "the script's command runs");
            } else {
                check(false, "the note is in front");
            }
            next(FrontStage::Menu);
            return;
        case FrontStage::Menu: {
            bool const open = editor() && editor()->link_menu.has_value();
            if (waiting_for(steady(open)))
                return;
            check(open, "insert_snippet(\"[[\") opens the link menu");
            check(editor() && editor()->document.text().to_string().ends_with("[["), "the note ends with \"[[\"");
            screenshot(ctx, "links");
            next(FrontStage::Done);
            return;
        }
        case FrontStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

// The plugin, its grant and the note are all written before run_checks starts the app. `home` has
// to outlive that call, as the app works in its folders.
int run_front_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    std::string const folder = std::string(".config/wendle/plugins/") + FRONT_PLUGIN + "/";
    (void)home.dir.write(folder + "plugin.toml", FRONT_MANIFEST);
    (void)home.dir.write(folder + "main.rn", FRONT_SCRIPT);
    // Approved already, so the launch itself starts its script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml", FRONT_GRANTS);
    {
        // The inner scope closes the stream, so the whole note is on disk before the app opens it.
        std::ofstream note(home.notes / FRONT_NOTE, std::ios::binary);
        note << "# Reals\n\nEvery $x \\in \\RR$ has a square $x^2 \\ge 0$.\n\nSee ";
    }
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<FrontDriver>(setup), TOP_LEFT);
    // A code other than 0 from the run itself is passed on unchanged; only after a run that ended
    // with 0 do the checks decide.
    return code != 0 ? code : outcome();
}

} // namespace front_note_checks

int wendle_check::front_note_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks front_note OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = front_note_checks::FRONT_OWN_DISPLAY,
            .needs = {} },
        front_note_checks::run_front_check);
}
