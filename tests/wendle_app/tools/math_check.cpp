// Starts wendle through its real start-up in a throwaway home folder set to
// the light look, on a vault whose note holds inline formulas, a display
// formula, a math fence, a formula using the note's macro and a broken one.
// Checks that the formulas come back from the math helper as pictures and
// the broken one with its message, then that the dark look draws them
// again, and saves screenshots:
// - "light": the note once its formulas are in;
// - "dark": after the command theme.toggle_mode, drawn in the dark colours.
//   wendle_app_checks math OUT_PREFIX --vault FIXTURE
// Writes OUT_PREFIX_<name>.png. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"
#include "window_checks.hpp"

namespace math_checks {

using namespace wendle_check;
namespace dia = wendle_ui::diagrams;

namespace fs = std::filesystem;

// Two inline formulas, the macro one, the display formula and the fence.
constexpr std::size_t DRAWN = 5;
constexpr char const* BROKEN = "Undefined control sequence \\undefinedthing";

class Shooter final : public Wrapped {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window*, fs::path notes, std::string prefix)
        : Wrapped(std::move(inner))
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
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                save_screenshot(*shot, m_prefix + "_" + m_names[shot->user_data] + ".png");
                m_shooting = false;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK, "the check got stuck"))
            return;
        if (m_shooting || m_frames < m_wait)
            return;
        switch (m_stage++) {
        case 0:
            if (m_app->vault_path() != m_notes) {
                --m_stage;
                return;
            }
            m_app->open_looking(m_notes / "Formulas.md", true);
            m_wait = m_frames + 3;
            return;
        case 1:
            if (!settled({})) {
                --m_stage;
                return;
            }
            check_formulas("light");
            m_light = drawn_keys();
            m_wait = m_frames + 4;
            return;
        case 2:
            shoot(ctx, "light");
            return;
        case 3:
            check(m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time), "theme.toggle_mode ran");
            m_wait = m_frames + 3;
            return;
        case 4:
            if (!m_app->theme().is_dark || !settled(m_light)) {
                --m_stage;
                return;
            }
            check(m_app->theme().is_dark, "the dark look is on");
            check_formulas("dark");
            m_wait = m_frames + 4;
            return;
        case 5:
            shoot(ctx, "dark");
            return;
        default:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

private:
    /// The keys of the drawn formulas in the cache, less those of `before`.
    std::set<std::uint64_t> drawn_keys(std::set<std::uint64_t> const& before = {}) const
    {
        std::set<std::uint64_t> keys;
        for (auto const& [key, entry] : m_app->diagrams().cache())
            if (std::holds_alternative<dia::entry::Drawn>(entry) && !before.contains(key))
                keys.insert(key);
        return keys;
    }

    // The broken formula, laid out as the note does (its macros in front),
    // fails with its message, which the note shows in place of a picture.
    bool has_broken() const
    {
        auto const laid
            = wendle_ui::math::layout(wendle_ui::math::source("\\def\\RR{\\mathbb{R}}", "\\undefinedthing x"), false,
                { 0, 0, 0, 1 }, wendle_ui::math::Output::MetricsOnly);
        return !laid && laid.error() == BROKEN;
    }

    // Every formula of the note has come back (drawn anew since `before`).
    bool settled(std::set<std::uint64_t> const& before)
    {
        bool const done = drawn_keys(before).size() >= DRAWN;
        if (!done && m_frames % 300 == 0) {
            std::size_t queued = 0;
            std::size_t failed = 0;
            for (auto const& [key, entry] : m_app->diagrams().cache()) {
                queued += std::holds_alternative<dia::entry::Queued>(entry);
                if (auto const* f = std::get_if<dia::entry::Failed>(&entry)) {
                    ++failed;
                    std::fprintf(stderr, "failed: %s\n", f->message ? f->message->c_str() : "(no text)");
                }
            }
            std::fprintf(
                stderr, "waiting: %zu drawn, %zu queued, %zu failed\n", drawn_keys(before).size(), queued, failed);
        }
        return done;
    }

    void check_formulas(std::string const& look)
    {
        check(m_app->diagrams().registered("math") && m_app->diagrams().registered("math-inline"),
            "both math renderers are registered (" + look + ")");
        check(drawn_keys().size() >= DRAWN, "the formulas are drawn as pictures (" + look + ")");
        check(has_broken(), std::string("the broken formula says \"") + BROKEN + "\" (" + look + ")");
    }

    void shoot(gui::Context& ctx, std::string name)
    {
        m_names.push_back(std::move(name));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { m_names.size() - 1 });
        m_shooting = true;
        m_wait = m_frames + 2;
    }

    fs::path m_notes;
    std::string m_prefix;
    std::vector<std::string> m_names;
    std::set<std::uint64_t> m_light;
    int m_stage = 0;
    int m_frames = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 3;
    bool m_shooting = false;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\tlight\n");
    return run_checks(driven_by<Shooter>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace math_checks

int wendle_check::math_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks math OUT_PREFIX --vault FIXTURE",
            .own_display = "WENDLE_MATH_CHECK_OWN_DISPLAY",
            .needs = {} },
        math_checks::run_check);
}
