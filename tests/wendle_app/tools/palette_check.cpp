// Drives the palette in wendle's real window with keys the window system
// synthesizes (xdotool), through its real start-up in a throwaway home:
// - a word typed into a note and not saved yet is found by the palette's
//   text search ("/"), and Enter opens that note with the caret at the word;
// - the theme picker shows the highlighted theme at once and Escape puts
//   the look from before back;
// - screenshots to look at: OUT_PREFIX_text.png (the text search),
//   OUT_PREFIX_commands.png (the command list) and OUT_PREFIX_theme.png
//   (a theme previewed).
//   wendle_app_checks palette OUT_PREFIX --theme dark|light --vault FIXTURE
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "window_checks.hpp"

namespace palette_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PALETTE_CHECK_OWN_DISPLAY";
constexpr std::string_view WORD = "quetzalfeather";

enum class Stage { Opening, Searching, Found, Commands, Listed, Closed, Previewing, Previewed, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    bool hits() const
    {
        auto const& palette = m_app->chrome().palette;
        return palette && palette->search && !palette->search->hits.empty();
    }

    void step(gui::Context& ctx) override
    {
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening: {
            if (!opened())
                return;
            // The word lives only in the open tab: the file on disk never had
            // it. The text before it is ASCII, so its byte place is its char place.
            m_app->open_looking(ideas, true);
            wendle_app::app::Tab* tab = m_app->front_tab_mut();
            if (!tab || !tab->editor) {
                check(false, "Ideas.md opened");
                next(Stage::Done);
                return;
            }
            std::string const text = tab->editor->document.text().to_string();
            std::size_t const line_end = text.find('\n', text.find("cold frame"));
            std::string const inserted = " Ask about the " + std::string(WORD) + " too.";
            tab->editor->document.set_selections({ wendle_core::document::Selection::caret(line_end) });
            tab->editor->document.insert(inserted);
            m_app->open_looking(m_notes / "Welcome.md", true);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 60 /" + std::string(WORD), "sleep 0.5" });
            next(Stage::Searching);
            return;
        }
        case Stage::Searching:
            if (waiting_for(hits()))
                return;
            check(hits(), "the text search finds the word only the unsaved tab holds");
            screenshot(ctx, "text");
            next(Stage::Found);
            return;
        case Stage::Found: {
            if (m_stage_started_hands) {
                wendle_app::app::Tab const* front = m_app->front_tab();
                bool const there = front && front->path == ideas;
                if (waiting_for(there))
                    return;
                check(there, "Enter opens the note the word is in");
                std::size_t const head = there && front->editor ? front->editor->document.selections().front().head : 0;
                std::string const text = there && front->editor ? front->editor->document.text().to_string() : "";
                // The caret is a char index; the word's place a byte one, ASCII before it.
                check(head <= text.size() && text.substr(head).starts_with(WORD),
                    "the caret is at the word (char " + std::to_string(head) + ")");
                m_stage_started_hands = false;
                m_hands.run({ "key ctrl+p", "await palette", "type --delay 60 '>'", "sleep 0.6" });
                next(Stage::Commands);
                return;
            }
            m_hands.run({ "key Return", "sleep 0.3" });
            m_stage_started_hands = true;
            began();
            return;
        }
        case Stage::Commands:
            check(m_app->modals().palette, "the palette lists the commands after \">\"");
            screenshot(ctx, "commands");
            next(Stage::Listed);
            return;
        case Stage::Listed:
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::Closed);
            return;
        case Stage::Closed: {
            check(!m_app->modals().palette, "Escape closes the palette");
            m_before = m_app->theme().name;
            std::string const current = m_app->theming().theme_name;
            std::vector<wendle_ui::palette::Choice> choices;
            for (auto const& entry : wendle_ui::theme::available(std::nullopt))
                choices.push_back(
                    { entry.id, entry.name, entry.dark ? "Dark" : "Light", entry.swatch, entry.id == current });
            m_app->open_picker("theme", "Themes", "Pick a theme\u2026", wendle_ui::icons::Icon::File, choices);
            m_hands.run({ "sleep 0.4", "key Down", "key Down", "sleep 0.6" });
            next(Stage::Previewing);
            return;
        }
        case Stage::Previewing: {
            bool const shown = m_app->theme().name != m_before && m_app->theming().look_before.holds();
            check(shown, "the highlighted theme shows (" + m_app->theme().name + ")");
            screenshot(ctx, "theme");
            next(Stage::Previewed);
            return;
        }
        case Stage::Previewed:
            m_hands.run({ "key Escape", "sleep 0.4" });
            next(Stage::Done);
            return;
        case Stage::Done:
            check(!m_app->modals().palette && m_app->theme().name == m_before && !m_app->theming().look_before.holds(),
                "Escape puts the look from before back (" + m_app->theme().name + ")");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool m_stage_started_hands = false;
    std::string m_before;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\n");
    return run_checks(driven_by<Driver>(Stepped::Setup {
                          .notes = home.notes,
                          .out = args.get("OUT_PREFIX"),
                      }),
        TOP_LEFT);
}

} // namespace palette_checks

int wendle_check::palette_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks palette OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = palette_checks::OWN_DISPLAY },
        palette_checks::run_check);
}
