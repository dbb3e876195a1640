// Starts wendle through its real start-up in a throwaway home folder, the way
// `scripts/run` does, opens two notes of the fixture vault in tabs and types
// into the one in front: 200 key presses with their text are pushed into the
// window system's queue before one frame and must all reach the note in
// order. Closing the window must leave the typing in the file. Saves a
// screenshot of the window with its two tabs:
//   wendle_app_checks edit OUT.png --theme dark|light --vault FIXTURE
// Exits 77 (a skip for CTest) without a display, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace edit_checks {

using namespace wendle_check;

namespace fs = std::filesystem;

std::string typed_text()
{
    std::string text;
    for (int i = 0; text.size() < 200; ++i)
        text += (i % 9 == 8) ? ' ' : static_cast<char>('a' + (i * 5) % 26);
    return text;
}

class Typist final : public Wrapped {
public:
    Typist(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string shot)
        : Wrapped(std::move(inner))
        , m_window(SDL_GetWindowID(window))
        , m_notes(std::move(notes))
        , m_shot(std::move(shot))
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
                std::string const name = m_stage == Stage::Shooting ? m_shot : card_shot();
                save_screenshot(*shot, name);
                m_stage = m_stage == Stage::Shooting ? Stage::Developer : Stage::Done;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK, "the check got stuck"))
            return;
        fs::path const welcome = m_notes / "Welcome.md";
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 3)
                return;
            m_app->open_looking(welcome, true);
            m_app->open_looking(ideas, true);
            check(m_app->tab_paths() == std::vector<fs::path> { welcome, ideas }, "two notes open in tabs");
            m_before = m_app->front_text().value_or("");
            m_stage = Stage::Typing;
            m_wait = m_frames + 4;
            return;
        case Stage::Typing:
            if (m_frames < m_wait)
                return;
            push_typing();
            m_stage = Stage::Typed;
            m_wait = m_frames + 2;
            m_typed_at = Clock::now();
            return;
        case Stage::Typed:
            // As long as it takes on a loaded machine (a pointer press from
            // the display holds back what follows it for a frame): what
            // counts is that every key arrives, in order.
            if (m_frames < m_wait
                || (m_app->front_text() != typed_text() + m_before && seconds_since(m_typed_at) < PATIENT))
                return;
            check(m_app->front_text() == typed_text() + m_before, "all 200 key presses reached the note in order");
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            m_stage = Stage::Shooting;
            return;
        case Stage::Shooting:
        case Stage::ShootingCard:
            return;
        case Stage::Developer:
            // A second picture with a toast and the developer's timings card
            // over the same window.
            m_app->set_developer(true);
            if (!m_app->harness().frame_timings)
                m_app->toggle_frame_timings();
            m_app->flash("Copied the link to Ideas", ctx.input().time);
            m_stage = Stage::Card;
            m_wait = m_frames + 6;
            return;
        case Stage::Card:
            if (m_frames < m_wait)
                return;
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            m_stage = Stage::ShootingCard;
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string const& before() const { return m_before; }

private:
    // Every press, its text and its release go into the queue at once.
    void push_typing()
    {
        for (char c : typed_text()) {
            if (c == ' ')
                push_key(m_window, SDLK_SPACE, SDL_SCANCODE_SPACE, c);
            else
                push_key(m_window, static_cast<SDL_Keycode>(SDLK_a + (c - 'a')),
                    static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c);
        }
    }

    std::string card_shot() const { return fs::path(m_shot).replace_extension().string() + "_card.png"; }

    enum class Stage { Opening, Typing, Typed, Shooting, Developer, Card, ShootingCard, Done };
    Uint32 m_window;
    fs::path m_notes;
    std::string m_shot;
    std::string m_before;
    Stage m_stage = Stage::Opening;
    int m_frames = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 0;
    Clock::time_point m_typed_at {};
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\n");
    fs::path const& notes = home.notes;
    fs::path const ideas = notes / "Journal" / "Ideas.md";
    std::string const before = read_file(ideas);

    SizedOutside outside(driven_by<Typist>(notes, args.get("OUT.png")));
    if (!run_window(outside))
        return SKIP;
    // The default schema stamps every save with an "updated" time in a
    // front matter of its own, ahead of what was typed.
    std::string const saved = read_file(ideas);
    check(saved.ends_with(typed_text() + before), "closing the window saved the typing");
    check(saved.starts_with("---\nupdated: "), "the save filled in its time");
    return outcome();
}

} // namespace edit_checks

int wendle_check::edit_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks edit OUT.png --theme dark|light --vault FIXTURE",
            .own_display = "WENDLE_EDIT_CHECK_OWN_DISPLAY",
            .needs = {} },
        edit_checks::run_check);
}
