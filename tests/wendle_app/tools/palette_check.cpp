// Drives the palette in wendle's real window with keys the window system
// synthesizes (xdotool), through its real start-up in a throwaway home:
// - a word typed into a note and not saved yet is found by the palette's
//   text search ("/"), and Enter opens that note with the caret at the word;
// - the theme picker shows the highlighted theme at once and Escape puts
//   the look from before back;
// - screenshots to look at: OUT_PREFIX_text.png (the text search),
//   OUT_PREFIX_commands.png (the command list) and OUT_PREFIX_theme.png
//   (a theme previewed).
//   wendle_app_palette_check OUT_PREFIX --theme dark|light --vault FIXTURE
// Takes a display of its own (xvfb-run). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_PALETTE_CHECK_OWN_DISPLAY";
constexpr std::string_view WORD = "quetzalfeather";

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Wrapped(std::move(inner))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
    {
    }

    void update(gui::Context& ctx) override
    {
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        ctx.request_repaint();
        for (gui::Event const& e : ctx.input().events()) {
            auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e);
            if (!shot || !m_shooting)
                continue;
            std::string const name = m_prefix + "_" + *m_shooting + ".png";
            check(gui::png::write(name, *shot->image).has_value(), "saved " + name);
            m_shooting.reset();
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 90.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || m_shooting)
            return;
        step(ctx);
    }

private:
    enum class Stage { Opening, Searching, Found, Commands, Listed, Closed, Previewing, Previewed, Done };

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }
    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }
    void shoot(gui::Context& ctx, std::string name)
    {
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        m_shooting = std::move(name);
    }
    bool hits() const
    {
        auto const& palette = m_app->chrome().palette;
        return palette && palette->search && !palette->search->hits.empty();
    }

    void step(gui::Context& ctx)
    {
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening: {
            if (m_app->vault_path() != m_notes || m_frames < 5)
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
            m_hands.run({ "windowfocus --sync " + m_window, "mousemove --window " + m_window + " 640 400", "key ctrl+p",
                "sleep 0.5", "type --delay 60 /" + std::string(WORD), "sleep 0.5" });
            next(Stage::Searching);
            return;
        }
        case Stage::Searching:
            if (!hits() && !waited(8.0))
                return;
            check(hits(), "the text search finds the word only the unsaved tab holds");
            shoot(ctx, "text");
            next(Stage::Found);
            return;
        case Stage::Found: {
            if (m_stage_started_hands) {
                wendle_app::app::Tab const* front = m_app->front_tab();
                bool const there = front && front->path == ideas;
                if (!there && !waited(5.0))
                    return;
                check(there, "Enter opens the note the word is in");
                std::size_t const head = there && front->editor ? front->editor->document.selections().front().head : 0;
                std::string const text = there && front->editor ? front->editor->document.text().to_string() : "";
                // The caret is a char index; the word's place a byte one, ASCII before it.
                check(head <= text.size() && text.substr(head).starts_with(WORD),
                    "the caret is at the word (char " + std::to_string(head) + ")");
                m_stage_started_hands = false;
                m_hands.run({ "key ctrl+p", "sleep 0.4", "type --delay 60 '>'", "sleep 0.6" });
                next(Stage::Commands);
                return;
            }
            m_hands.run({ "key Return", "sleep 0.3" });
            m_stage_started_hands = true;
            m_since = Clock::now();
            return;
        }
        case Stage::Commands:
            check(m_app->modals().palette, "the palette lists the commands after \">\"");
            shoot(ctx, "commands");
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
            shoot(ctx, "theme");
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

    std::string m_window;
    fs::path m_notes;
    std::string m_prefix;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    bool m_stage_started_hands = false;
    std::string m_before;
    std::optional<std::string> m_shooting;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    std::string const usage = "usage: wendle_app_palette_check OUT_PREFIX --theme dark|light --vault FIXTURE\n";
    if (argc != 6 || std::string_view(argv[2]) != "--theme" || std::string_view(argv[4]) != "--vault") {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    std::string const theme = argv[3];
    if (theme != "dark" && theme != "light") {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    Home const home(argv[5], "mode\t" + theme + "\n");
    fs::path const& notes = home.notes;

    SizedOutside outside(
        [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
            return std::make_unique<Driver>(std::move(app), window, notes, argv[1]);
        },
        gui::Pos2 { 0.0f, 0.0f });
    if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
        std::fprintf(stderr, "no window: skipped\n");
        return SKIP;
    }
    return outcome();
}
