// Opens wendle's real window through start-up, in a throwaway home folder,
// checks what the window system got (title, sizes, place, icon, what draws)
// and saves the first frame:
//   wendle_app_checks window OUT.png --case plain|named|small|placed|see-through|late-mark
// Exits 77 (a skip for CTest) without a display, 1 when a check fails.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/run.hpp"
#include "window_checks.hpp"

namespace window_checks {

using namespace wendle_check;

// Asked by the window's own id: windows of checks running beside this one
// may carry the same title.
std::string xprop(SDL_Window* window, std::string const& property)
{
    // A window without an X11 id, and an xprop that can't be run, both give an empty string, so
    // callers see a property that isn't there rather than an error.
    std::string const id = x_window(window);
    if (id.empty())
        return "";
    std::string command = "xprop -id " + id + " " + property + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    // The text is returned as xprop printed it, closing newline included; a caller that puts it in
    // a message has to trim it.
    return out;
}

// The defaults describe the plain case. run_check changes only the fields in which another case
// differs.
struct Expected {
    std::string title = "wendle";
    int width = 1180;
    int height = 760;
    // Left empty, the position isn't checked at all, since the window manager is then free to
    // choose it.
    std::optional<std::pair<int, int>> position;
    bool maximized = false;
    bool see_through = false;
    // Nothing is compared with this one: it makes draw_mark hold its picture back, and the usual
    // checks must then still pass.
    bool late_mark = false;
};

// Checks the window in its first frame, saves the frame and closes.
class Checker final : public Wrapped {
public:
    Checker(
        std::unique_ptr<gui::App> inner, SDL_Window* window, bool can_see_through, Expected expected, std::string out)
        : Wrapped(std::move(inner))
        , m_window(window)
        , m_can_see_through(can_see_through)
        , m_expected(std::move(expected))
        , m_out(std::move(out))
    {
    }

    void update(gui::Context& ctx) override
    {
        // The app draws before anything is looked at, so the checks see the window as it stands
        // after its own first update.
        m_inner->update(ctx);
        // The count is tested before it is raised, so the checks run in the first update and not
        // again.
        if (m_frames++ == 0)
            first_frame(ctx);
        for (gui::Event const& e : ctx.input().events()) {
            // The picture asked for at the end of first_frame comes back as an event in a later
            // update. The window closes whether or not the file could be written.
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                check(gui::png::write(m_out, *shot->image).has_value(), "first frame saved to " + m_out);
                ctx.send_viewport_cmd(gui::output::command::Close {});
            }
        }
        // The count was raised above, so this first holds in the 61st update. Until then each
        // update asks for another, or an idle window might not get round to delivering the
        // picture.
        if (m_frames > 60)
            ctx.send_viewport_cmd(gui::output::command::Close {}); // no screenshot came
        else
            ctx.request_repaint();
    }

private:
    void first_frame(gui::Context& ctx)
    {
        check(SDL_GetWindowTitle(m_window) == m_expected.title,
            std::string("title \"") + SDL_GetWindowTitle(m_window) + "\"");
        int w = 0, h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        check(w == m_expected.width && h == m_expected.height, "size " + std::to_string(w) + " x " + std::to_string(h));
        SDL_GetWindowMinimumSize(m_window, &w, &h);
        // The minimum is the same in every case, and the small case leans on it for the size it
        // expects.
        check(w == 520 && h == 360, "minimum size " + std::to_string(w) + " x " + std::to_string(h));
        if (m_expected.position) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(m_window, &x, &y);
            check(x == m_expected.position->first && y == m_expected.position->second,
                "position " + std::to_string(x) + ", " + std::to_string(y));
        }
        std::string state = xprop(m_window, "_NET_WM_STATE");
        // The shared start of the name matches both the _VERT and the _HORZ state. SDL's own flag
        // is enough by itself, which covers an empty answer from xprop.
        bool maximized = state.find("_NET_WM_STATE_MAXIMIZED") != std::string::npos
            || (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
        check(maximized == m_expected.maximized, "maximised " + std::to_string(maximized));
        std::string icon = xprop(m_window, "_NET_WM_ICON");
        // xprop may show an icon as a picture headed by its size, or as plain numbers that begin
        // with width and height. Either form must give the 64 x 64 of the mark drawn by Checked.
        check(icon.find("64 x 64") != std::string::npos || icon.find("= 64, 64,") != std::string::npos,
            "the mark is the window's icon");
        std::string wm_class = xprop(m_window, "WM_CLASS");
        if (!wm_class.empty() && wm_class.back() == '\n')
            wm_class.pop_back();
        // The quotes are part of the search, so a longer name that merely contains wendle doesn't
        // match.
        check(wm_class.find("\"wendle\"") != std::string::npos, "application id: " + wm_class);
        bool see_through = wendle_app::SEE_THROUGH.get().value_or(false);
        // Asking isn't enough: with the setting on and a desktop that can't do it, the expected
        // value is false. A value that was never set reads as false too.
        check(see_through == (m_expected.see_through && m_can_see_through),
            "see-through " + std::to_string(see_through)
                + " where the desktop allows it: " + std::to_string(m_can_see_through));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    }

    SDL_Window* m_window;
    bool m_can_see_through;
    Expected m_expected;
    std::string m_out;
    int m_frames = 0;
};

// The real start-up, with a mark of its own and the checker around the app.
class Checked final : public wendle_app::Outside {
public:
    Checked(Expected expected, std::string out)
        : m_expected(std::move(expected))
        , m_out(std::move(out))
    {
    }

    std::function<std::optional<gui::platform::sdl::NativeOptions::Icon>()> draw_mark() override
    {
        // The returned function keeps a pointer to this object, which has to outlive the call. A
        // late mark waits at most 1000 times 10 ms, about ten seconds, so an application that is
        // never built can't hang it.
        return [this] {
            // A late mark is still being drawn once the application exists:
            // the window must wait for it before its first frame.
            for (int i = 0; m_expected.late_mark && !m_built.load() && i < 1000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gui::platform::sdl::NativeOptions::Icon icon { 64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 0) };
            // Four bytes make a pixel, so the loop steps by 4 through 16384 bytes. The buffer
            // starts as zeros, and the 255 in the fourth byte makes each pixel opaque.
            for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
                icon.rgba[i] = 124;
                icon.rgba[i + 1] = 92;
                icon.rgba[i + 2] = 255;
                icon.rgba[i + 3] = 255;
            }
            return std::optional(std::move(icon));
        };
    }

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override
    {
        return gui::platform::sdl::run(options, [&](gui::platform::sdl::CreationContext& creation) {
            auto app = create(creation);
            // Set only once create has returned, because this is the moment a late mark waits for.
            m_built = true;
            // See-through counts as possible only if the window has alpha bits and the desktop is
            // composited; one without the other isn't enough.
            return std::make_unique<Checker>(
                std::move(app), creation.window, creation.alpha_bits > 0 && creation.composited, m_expected, m_out);
        });
    }

private:
    Expected m_expected;
    std::string m_out;
    // Atomic, so that the mark may be drawn on another thread than the one that builds the
    // application.
    std::atomic<bool> m_built { false };
};

// Each case prepares the launch or the stored files and notes what should come of it. "plain"
// matches no branch and runs on the defaults.
int run_check(Arguments const& args)
{
    std::string const& which = args.get("--case");
    // Has to come before the start-up, since it points HOME at the throwaway folder into which the
    // cases below write.
    Home const home(std::nullopt);
    wendle_app::Launch launch;
    Expected expected;
    if (which == "named") {
        launch.multi = "work";
        expected.title = "wendle (work)";
    } else if (which == "small") {
        (void)home.dir.write(".config/wendle/session", "window\t300\t200\t-\t-\tfalse\n");
        // The stored 300 x 200 lies under the minimum of 520 x 360, so the window should come up
        // at the minimum. The dashes store no position, and none is expected.
        expected.width = 520;
        expected.height = 360;
    } else if (which == "placed") {
        (void)home.dir.write(".config/wendle/session", "window\t900\t640\t40\t60\ttrue\n");
        // The stored line holds width, height, x, y and maximised in that order, and the
        // expectations repeat those numbers.
        expected.width = 900;
        expected.height = 640;
        expected.position = { 40, 60 };
        expected.maximized = true;
    } else if (which == "late-mark") {
        expected.late_mark = true;
    } else if (which == "see-through") {
        (void)home.dir.write(".config/wendle/settings", "see_through_window\ttrue\n");
        expected.see_through = true;
    }

    // Declared before the capture that writes into it by reference, so it is destroyed after it.
    std::map<std::string, std::string> drawing;
    wendle_app::log::Capture capture([&drawing](wendle_app::log::Line const& line) {
        std::fprintf(stderr, "log: %s\n", wendle_app::log::format(line).c_str());
        if (line.message.starts_with("Drawing with "))
            for (auto const& f : line.fields)
                drawing[f.name] = f.value;
    });
    Checked outside(expected, args.get("OUT.png"));
    // The log fields are read only after this returns. Without a window there would be none, so
    // the run is skipped before they are checked.
    if (!run_window(outside, std::move(launch)))
        return SKIP;
    // Looking up a field that was never logged gives an empty string, so a missing log line fails
    // the check instead of stopping the program.
    check(!drawing["adapter"].empty() && drawing["backend"] == "OpenGL"
            && (drawing["kind"] == "cpu" || drawing["kind"] == "gpu") && !drawing["driver"].empty(),
        "drawing with " + drawing["adapter"] + " (" + drawing["kind"] + ", " + drawing["driver"] + ")");
    auto with = wendle_ui::settings::DRAWING_WITH.get();
    // An unset value never equals the text, so it fails here and is printed as "unset".
    check(with == drawing["adapter"] + " (OpenGL)", "DRAWING_WITH " + with.value_or("unset"));
    return outcome();
}

} // namespace window_checks

int wendle_check::window_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks window OUT.png --case plain|named|small|placed|see-through|late-mark" },
        window_checks::run_check);
}
