// Drives wendle's real loop, which sleeps until input or a wake comes, and
// checks that what finishes while no input arrives is drawn: a picture the
// decoders finish, the vault the folder dialog's Open switches to, and the
// palette's rows for keys that all came in one frame. For each, the first
// frame that shows the result came with no input event after the hand-off
// (how many frames it took is told), and a screenshot of it is kept.
//   wendle_app_checks wake OUT
// The check itself asks for no frames: between its stages a watcher on
// another thread nudges the window once it has rested a second, and while a
// result is awaited it only ends a window that never shows it. Runs on a
// display of its own; exits 77 (a skip for CTest) without one, 1 when a
// check fails.

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/picture_cache.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace wake_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_WAKE_CHECK_OWN_DISPLAY";

enum class Stage { Opening, Picture, Dialog, Up, Folder, Palette, Keys, Done };

char const* name_of(Stage stage)
{
    switch (stage) {
    case Stage::Opening:
        return "opening";
    case Stage::Picture:
        return "the picture's decode";
    case Stage::Dialog:
        return "the folder dialog opening";
    case Stage::Up:
        return "the folder dialog going up";
    case Stage::Folder:
        return "the folder dialog's Open";
    case Stage::Palette:
        return "the palette opening";
    case Stage::Keys:
        return "the palette's rows";
    case Stage::Done:
        return "the end";
    }
    return "";
}

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string out)
        : Wrapped(std::move(inner))
        , m_window(SDL_GetWindowID(window))
        , m_notes(std::move(notes))
        , m_out(std::move(out))
    {
        m_watcher = std::thread([this] { watch(); });
    }
    ~Driver() override
    {
        m_watching = false;
        if (m_watcher.joinable())
            m_watcher.join();
    }
    Driver(Driver const&) = delete;
    Driver& operator=(Driver const&) = delete;

    void update(gui::Context& ctx) override
    {
        gui::set_accessibility(ctx, true);
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        bool const poked = m_poked.exchange(false);
        bool input = false;
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                if (!m_shot.empty())
                    save_screenshot(*shot, std::exchange(m_shot, {}));
                continue;
            }
            input = true;
        }
        if (input)
            m_input_frame = m_frames.load();
        if (!m_app || m_hung) {
            check(false, std::string("the window showed ") + name_of(m_stage) + " with no frame to come");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        step(ctx, input || poked);
    }

private:
    // Whether a frame shows what is awaited; the first that does must have
    // come with no input and no nudge of the check's.
    bool await(gui::Context& ctx, bool nudged, bool shown, char const* what, char const* shot)
    {
        if (!shown)
            return false;
        check(!nudged, std::string(what) + ", in a frame no input brought");
        std::fprintf(stderr, "%s %llu frame(s) after the last input\n", what,
            static_cast<unsigned long long>(m_frames.load() - m_input_frame));
        m_shot = m_out + "_" + shot + ".png";
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        return true;
    }

    void click(gui::Rect const& at)
    {
        for (SDL_Event e : { mouse_motion(m_window, at.center()), mouse_button(m_window, at.center(), true),
                 mouse_button(m_window, at.center(), false) })
            SDL_PushEvent(&e);
    }

    void next(Stage stage, bool awaiting)
    {
        m_stage = stage;
        m_awaiting = awaiting;
    }

    void step(gui::Context& ctx, bool nudged)
    {
        // A stage's own step comes once the window has rested, and the
        // screenshot of the one before is saved.
        bool const rested = m_shot.empty() && m_poked_since.exchange(false);
        switch (m_stage) {
        case Stage::Opening:
            if (!rested || m_app->vault_path() != m_notes)
                return;
            if (std::optional<gui::Rect> const row
                = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / "Picture.md"))) {
                click(*row);
                next(Stage::Picture, true);
            }
            return;
        case Stage::Picture: {
            auto const* entry = m_app->images().entry(m_notes / "big.png");
            bool const ready = entry && std::holds_alternative<wendle_ui::images::entry::Ready>(*entry);
            if (await(ctx, nudged, ready, "the decoded picture is drawn", "picture"))
                next(Stage::Dialog, false);
            return;
        }
        case Stage::Dialog:
            if (!rested)
                return;
            m_app->change_vault();
            next(Stage::Up, false);
            return;
        case Stage::Up:
            if (!rested)
                return;
            // Up to the home folder, which Open takes for the vault.
            if (std::optional<gui::Rect> const up = drawn_at(ctx, gui::id::make("folder-picker-up"))) {
                click(*up);
                next(Stage::Folder, false);
            }
            return;
        case Stage::Folder:
            if (m_awaiting) {
                // The dialog gone, and the new vault's tree drawn: its
                // "Notes" folder is a row of it.
                bool const switched = !m_app->asking() && m_app->vault_path() == m_notes.parent_path()
                    && drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes));
                if (await(ctx, nudged, switched, "the vault Open switched to is shown", "folder"))
                    next(Stage::Palette, false);
                return;
            }
            if (!rested)
                return;
            if (std::optional<gui::Rect> const open = drawn_at(ctx, gui::id::make("folder-picker-open"))) {
                click(*open);
                m_awaiting = true;
            }
            return;
        case Stage::Palette:
            if (!rested)
                return;
            if (!m_app->modals().palette) {
                m_app->open_palette("");
                return;
            }
            // Three keys that come while a slow frame is drawn, taken in one.
            for (char const c : { 't', 'a', 'r' })
                push_key(m_window, static_cast<SDL_Keycode>(c), SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(c)), c);
            next(Stage::Keys, true);
            return;
        case Stage::Keys: {
            auto const& palette = m_app->chrome().palette;
            bool const listed
                = palette && palette->query == "tar" && palette->listed && palette->listed->query == "tar";
            if (await(ctx, nudged, listed, "the palette's rows for keys taken at once are drawn", "palette"))
                next(Stage::Done, false);
            return;
        }
        case Stage::Done:
            if (rested)
                ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // Nudges the window once it rested a second between stages; ends one
    // that never shows an awaited result.
    void watch()
    {
        static Uint32 const nudge = SDL_RegisterEvents(1);
        std::uint64_t seen = 0;
        Clock::time_point since = Clock::now();
        while (m_watching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::uint64_t const frames = m_frames.load();
            if (frames != seen) {
                seen = frames;
                since = Clock::now();
                continue;
            }
            double const rest = seconds_since(since);
            bool const hung = m_awaiting && rest > PATIENT;
            if ((!m_awaiting && rest > 1.0) || hung) {
                m_hung = hung;
                m_poked = true;
                m_poked_since = true;
                SDL_Event e {};
                e.type = nudge;
                SDL_PushEvent(&e);
                since = Clock::now();
            }
        }
    }

    Uint32 m_window;
    fs::path m_notes;
    std::string m_out;
    std::string m_shot;
    Stage m_stage = Stage::Opening;
    std::atomic<std::uint64_t> m_frames { 0 };
    std::uint64_t m_input_frame = 0;
    std::atomic<bool> m_awaiting { false };
    std::atomic<bool> m_poked { false };
    std::atomic<bool> m_poked_since { false };
    std::atomic<bool> m_hung { false };
    std::atomic<bool> m_watching { true };
    std::thread m_watcher;
};

int run_check(Arguments const& args)
{
    // No caret to blink and no tour: nothing else asks for frames.
    Home const home(std::nullopt, "welcome_seen\ttrue\ncaret_blink\tfalse\n");
    fs::create_directories(home.notes);
    std::string const picture = wendle_test::png_file(2400, 1600, { 200, 40, 160, 255 });
    for (auto const& [name, text] : std::initializer_list<std::pair<char const*, std::string>> { { "big.png", picture },
             { "Picture.md", "# Picture\n\n![[big.png]]\n" }, { "Tarragon.md", "a\n" }, { "Tea.md", "b\n" },
             { "Toast.md", "c\n" } }) {
        std::ofstream(home.notes / name, std::ios::binary) << text;
    }
    return run_checks(driven_by<Driver>(home.notes, args.get("OUT")));
}

} // namespace wake_checks

int wendle_check::wake_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks wake OUT", .own_display = wake_checks::OWN_DISPLAY, .needs = {} },
        wake_checks::run_check);
}
