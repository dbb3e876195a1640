// Animated pictures in wendle's real window, through the real start-up in a
// throwaway home, on a vault whose note embeds a short GIF (held in memory),
// a GIF of 301 frames (streamed from its file) and an animated WebP:
// - two screenshots half a second apart show other frames of all three;
// - with the animation setting at "never" they stand still, and so do the
//   screenshots;
// - minimized, the pictures ask for no repaint over ten frames.
//   wendle_app_checks animation OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_playing.png, OUT-PREFIX_later.png and OUT-PREFIX_never.png
// to look at. Takes a display of its own (Xvfb) with openbox on it. Exits
// 77 (a skip for CTest) without a display or openbox, 1 when a check fails.

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/images.hpp"
#include "window_checks.hpp"

namespace animation_checks {

using namespace wendle_check;
using namespace wendle_ui::images;

constexpr char const* ANIMATION_OWN_DISPLAY = "WENDLE_ANIMATION_CHECK_OWN_DISPLAY";
constexpr std::array<char const*, 3> FILES = { "held.gif", "long.gif", "moving.webp" };

enum class AnimationStage { Opening, Loading, Playing, Later, Compared, Never, Minimizing, Minimized, Done };

// What one picture shows at a moment: its texture and, for a streamed one,
// when its next frame is due (a frame taken moves it).
struct Look {
    gui::TextureId texture;
    double next = 0.0;
    bool operator==(Look const&) const = default;
};

class AnimationDriver final : public Staged<AnimationStage> {
public:
    AnimationDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
        , m_out(setup.out)
    {
    }

private:
    Shown shown(char const* file) { return m_app->images_mut().get_with(file, m_notes, m_notes); }

    bool all_ready()
    {
        return std::ranges::all_of(
            FILES, [&](char const* file) { return std::holds_alternative<shown::Ready>(shown(file)); });
    }

    std::array<Look, 3> looks()
    {
        std::array<Look, 3> out {};
        for (std::size_t i = 0; i < FILES.size(); ++i) {
            Shown const answer = shown(FILES[i]);
            if (auto const* ready = std::get_if<shown::Ready>(&answer))
                out[i].texture = ready->texture;
            if (auto const* entry = m_app->images_mut().entry(m_notes / FILES[i])) {
                if (auto const* ready = std::get_if<entry::Ready>(entry))
                    out[i].next = ready->next;
            }
        }
        return out;
    }

    // Repaints the pictures asked for this frame: schedule_frame's requests
    // come from the picture cache's own file.
    static int picture_repaints(gui::Context& ctx)
    {
        return static_cast<int>(std::ranges::count_if(ctx.repaint_causes(), [](std::source_location const& where) {
            return std::string_view(where.file_name()).ends_with("wendle_ui/images.cpp");
        }));
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case AnimationStage::Opening:
            if (waiting_for(opened()))
                return;
            m_app->open_looking(m_notes / "Moving.md", true);
            next(AnimationStage::Loading);
            return;
        case AnimationStage::Loading:
            if (waiting_for(all_ready() && waited(0.5)))
                return;
            check(all_ready(), "the three animations are decoded");
            if (auto const* entry = m_app->images_mut().entry(m_notes / "long.gif")) {
                auto const* ready = std::get_if<entry::Ready>(entry);
                check(ready && ready->stream && ready->textures.size() == 1, "the long GIF streams into one texture");
            }
            if (auto const* entry = m_app->images_mut().entry(m_notes / "held.gif")) {
                auto const* ready = std::get_if<entry::Ready>(entry);
                check(ready && !ready->stream && ready->textures.size() == 4, "the short GIF's four frames are held");
            }
            check(seen(ctx), "the window is seen");
            m_before = looks();
            m_clock = m_app->images_mut().clock();
            screenshot(ctx, "playing");
            next(AnimationStage::Playing);
            return;
        case AnimationStage::Playing: {
            // Half a second on, and then until each has moved on and so has
            // the clock: a clock that moved a whole loop shows the frame it
            // began with, and on a loaded machine, where frames come slowly,
            // the clock takes no more than a quarter second from each.
            std::array<Look, 3> const now = looks();
            bool const moved = std::ranges::equal(now, m_before, std::not_equal_to<>())
                && m_app->images_mut().clock() > m_clock + 0.3;
            if (!waited(0.5) || waiting_for(moved))
                return;
            for (std::size_t i = 0; i < FILES.size(); ++i)
                check(now[i] != m_before[i], std::string(FILES[i]) + " shows another frame half a second later");
            check(m_app->images_mut().clock() > m_clock + 0.3, "the shared clock moved");
            screenshot(ctx, "later");
            next(AnimationStage::Later);
            return;
        }
        case AnimationStage::Later:
            // A bar, a colour and a dot moved: thousands of pixels.
            check(differing("playing", "later") > 2000, "the two screenshots differ in the pictures");
            m_app->settings_mut().animate_pictures = Play::Never;
            next(AnimationStage::Compared);
            return;
        case AnimationStage::Compared:
            // The setting reaches the cache in the next frame's upkeep.
            if (waiting_for(m_app->images_mut().play() == Play::Never && waited(0.2)))
                return;
            m_before = looks();
            m_clock = m_app->images_mut().clock();
            screenshot(ctx, "never");
            next(AnimationStage::Never);
            return;
        case AnimationStage::Never:
            if (!waited(0.5))
                return;
            check(looks() == m_before, "with \"never\" every picture keeps its frame");
            check(m_app->images_mut().clock() == m_clock, "with \"never\" the clock stands still");
            screenshot(ctx, "never_later");
            m_app->settings_mut().animate_pictures = Play::Always;
            next(AnimationStage::Minimizing);
            return;
        case AnimationStage::Minimizing: {
            bool const minimized = ctx.input().viewport.minimized.value_or(false);
            if (m_minimize_sent == 0) {
                // The caret may blink meanwhile: a few dozen pixels.
                check(differing("never", "never_later") < 200, "with \"never\" the screenshots show the same frames");
            }
            // A busy window manager may act on an iconify request late or
            // lose it: asked again every few seconds until the window's own
            // flag says it is minimized.
            if (!minimized && (m_minimize_sent == 0 || seconds_since(m_minimize_asked) >= ASK_AGAIN)) {
                if (m_minimize_sent > 0) {
                    if (WindowManager* manager = running_window_manager())
                        m_manager_said = manager->revive();
                }
                ctx.send_viewport_cmd(gui::output::command::Minimized { true });
                ++m_minimize_sent;
                m_minimize_asked = Clock::now();
            }
            if (waiting_for(minimized))
                return;
            check(minimized,
                "the window is minimized (asked " + std::to_string(m_minimize_sent) + " times; " + map_state() + "; "
                    + m_manager_said + ")");
            next(AnimationStage::Minimized);
            return;
        }
        case AnimationStage::Minimized:
            m_repaints += picture_repaints(ctx);
            if (++m_minimized_frames < 10)
                return;
            check(ctx.input().viewport.minimized.value_or(false), "the window stays minimized");
            check(!seen(ctx), "a minimized window isn't seen");
            check(m_repaints == 0,
                "minimized, the pictures ask for no repaint over ten frames (" + std::to_string(m_repaints) + ")");
            ctx.send_viewport_cmd(gui::output::command::Minimized { false });
            next(AnimationStage::Done);
            return;
        case AnimationStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // The X server's word on the window for a failure: "Map State: IsViewable"
    // while the manager hasn't iconified it.
    std::string map_state() const
    {
        std::string out = "X knows no map state";
        if (FILE* pipe = popen(("xwininfo -id " + m_window + " 2>/dev/null").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, pipe)) {
                std::string_view const said(line);
                if (std::size_t const at = said.find("Map State:"); at != std::string_view::npos)
                    out = "X: " + std::string(said.substr(at, said.find('\n') - at));
            }
            pclose(pipe);
        }
        return out;
    }

    // How many pixels differ between two screenshots (all, when one is missing).
    std::size_t differing(std::string const& a, std::string const& b) const
    {
        auto const first = gui::png::read(m_out + "_" + a + ".png");
        auto const second = gui::png::read(m_out + "_" + b + ".png");
        if (!first || !second || first->pixels.size() != second->pixels.size())
            return std::size_t(-1);
        std::size_t n = 0;
        for (std::size_t i = 0; i < first->pixels.size(); ++i)
            n += first->pixels[i] != second->pixels[i];
        return n;
    }

    std::string const m_out;
    std::array<Look, 3> m_before {};
    double m_clock = 0.0;
    static constexpr double ASK_AGAIN = 5.0;
    int m_minimize_sent = 0;
    std::string m_manager_said = "the window manager wasn't looked at";
    Clock::time_point m_minimize_asked {};
    int m_minimized_frames = 0;
    int m_repaints = 0;
};

int run_animation_check(Arguments const& args)
{
    // Minimizing is the window manager's.
    WindowManager window_manager;
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<AnimationDriver>(setup));
    return code != 0 ? code : outcome();
}

} // namespace animation_checks

int wendle_check::animation_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks animation OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = animation_checks::ANIMATION_OWN_DISPLAY,
            .needs = { "openbox" } },
        animation_checks::run_animation_check);
}
