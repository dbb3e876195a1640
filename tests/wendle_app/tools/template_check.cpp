// A new user makes a note from a template in wendle's real window, keys
// synthesized by xdotool: a note holding "{{date}}" waits in Templates; the
// command palette's "New note from template" offers it, Enter picks it, and
// a new note opens holding today's date, written to disk:
//   wendle_app_template_check OUT-PREFIX
// Leaves OUT-PREFIX_picker.png and OUT-PREFIX_made.png to look at.
// Takes a display of its own (xvfb-run). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/templates/template.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_TEMPLATE_CHECK_OWN_DISPLAY";
constexpr char const* COMMAND = "New note from template";

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string out)
        : Wrapped(std::move(inner))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_out(std::move(out))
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
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                check(gui::png::write(m_shot, *shot->image).has_value(), "saved " + m_shot);
                m_shot.clear();
            }
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 60.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || !m_shot.empty())
            return;
        step(ctx);
    }

private:
    enum class Stage { Opening, Typed, Picking, Made, Done };

    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }

    void screenshot(gui::Context& ctx, std::string const& name)
    {
        m_shot = m_out + "_" + name + ".png";
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

    // Where the palette lists the command: its first row when it lists none.
    std::size_t command_row() const
    {
        auto const& palette = m_app->chrome().palette;
        if (!palette || !palette->listed)
            return 0;
        std::vector<wendle_ui::palette::Item> const& rows = palette->listed->rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto const* command = std::get_if<wendle_ui::palette::item::Command>(&rows[i]);
            if (command && command->title == COMMAND)
                return i;
        }
        return 0;
    }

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

    void step(gui::Context& ctx)
    {
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 5)
                return;
            m_hands.run({ "windowfocus --sync " + m_window, "key ctrl+shift+p", "sleep 0.5",
                std::string("type --delay 50 '") + COMMAND + "'", "sleep 0.5" });
            next(Stage::Typed);
            return;
        case Stage::Typed: {
            check(m_app->modals().palette, "the palette's shortcut opens it");
            std::vector<std::string> hands;
            for (std::size_t i = 0; i < command_row(); ++i)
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
            if (!offered && !waited(3.0))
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
            if (!dated && !waited(5.0))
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

    std::string m_window;
    fs::path m_notes;
    std::string m_out;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    std::string m_shot;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: wendle_app_template_check OUT-PREFIX\n", stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    // A settings file of its own: past the tour that greets a first start.
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    (void)home.dir.write("Notes/Welcome.md", "# Welcome\n");
    (void)home.dir.write("Notes/Templates/Day.md", "# Day {{date}}\n");
    fs::path const notes = home.notes;
    std::string const out = argv[1];
    SizedOutside outside(
        [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
            return std::make_unique<Driver>(std::move(app), window, notes, out);
        },
        gui::Pos2 { 0.0f, 0.0f });
    if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
        std::fprintf(stderr, "no window: skipped\n");
        return SKIP;
    }
    return outcome();
}
