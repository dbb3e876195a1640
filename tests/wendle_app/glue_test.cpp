#include "wendle_app/glue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/headless.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/ime.hpp"
#include "wendle_app/log.hpp"

namespace glue_tests {

using namespace wendle_app;
using gui::input::Event;
using gui::input::ImeEvent;
using gui::input::ImeKind;

// An event as one short text, for comparing lists of them.
std::string describe(Event const& e)
{
    if (auto const* ime = std::get_if<ImeEvent>(&e))
        return (ime->kind == ImeKind::Preedit ? "preedit '" : "ime '") + ime->text + "'";
    if (auto const* text = std::get_if<gui::input::TextEvent>(&e))
        return "text '" + text->text + "'";
    return "other";
}

std::vector<std::string> describe(std::vector<Event> const& events)
{
    std::vector<std::string> out;
    for (Event const& e : events)
        out.push_back(describe(e));
    return out;
}

SDL_Event window_event(SDL_WindowEventID id)
{
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

SDL_Event of_type(SDL_EventType type)
{
    SDL_Event e {};
    e.type = type;
    return e;
}

TEST(Glue, AWindowBackFromMinimisedDrawsAtOnce)
{
    glue::Glue glue;
    app::WendleApp wendle({});
    // The tour a new user sees asks for frames of its own.
    wendle.settings_mut().welcome_seen = true;
    int repaints = 0;
    glue.set_up(glue::Desktop {}, [&] {
        ++repaints;
        wendle.wake();
    });
    std::vector<std::string> lines;
    log::Capture capture([&lines](log::Line const& line) { lines.push_back(line.message); });

    // The frames are far enough apart for the empty window's greeting to
    // have settled, which asks for frames while it moves.
    gui::headless::Headless headless({ 300, 200 });
    double time = 100.0;
    auto frame = [&] {
        wendle.logic(headless.ctx());
        gui::input::RawInput raw;
        raw.time = (time += 6.0);
        return headless.run(std::move(raw), [&](gui::Context& ctx) { wendle.update(ctx); }).repaint_delay;
    };
    // Whatever the start left running reports first and asks for its frame
    // (late on a loaded machine): only a window at rest shows the wake's.
    ASSERT_TRUE(wendle_test::eventually([&] { return frame() == gui::output::NO_REPAINT; }));

    // Restored without having been minimised (unmaximised): nothing to say.
    glue.on_event(window_event(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(repaints, 0);
    glue.on_event(window_event(SDL_WINDOWEVENT_MINIMIZED));
    glue.on_event(window_event(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(lines, std::vector<std::string> { "The window came back from the Dock" });

    // The frame that takes the wake asks for the next one at once, with no
    // input.
    EXPECT_EQ(frame(), 0.0);
    EXPECT_EQ(frame(), gui::output::NO_REPAINT);
}

TEST(Glue, PointerDuringADropIsTheDesktopPointerInTheWindow)
{
    glue::Glue glue;
    EXPECT_EQ(glue.pointer(), std::nullopt); // no window yet

    std::optional<gui::math::Pos2> origin;
    glue.set_up(glue::Desktop {
                    [] {
                        return std::optional<gui::math::Pos2>(gui::math::Pos2 { 500, 300 });
                    },
                    [&origin] { return origin; },
                    [] { return 0.5f; },
                    {},
                },
        {});
    EXPECT_EQ(glue.pointer(), std::nullopt);
    origin = gui::math::Pos2 { 100, 60 };
    EXPECT_EQ(glue.pointer(), std::optional<gui::math::Pos2>(gui::math::Pos2 { 200, 120 }));

    EXPECT_FALSE(glue.dropping());
    glue.on_event(of_type(SDL_DROPBEGIN));
    EXPECT_TRUE(glue.dropping());
    glue.on_event(of_type(SDL_DROPCOMPLETE));
    EXPECT_FALSE(glue.dropping());
    EXPECT_EQ(glue.buttons_center(), std::nullopt);
}

TEST(Glue, OpenedFilesAreTakenOnce)
{
    glue::Glue glue;
    int repaints = 0;
    glue.set_up(glue::Desktop {}, [&repaints] { ++repaints; });
    glue.open({ "/a.md", "/b.md" });
    glue.open({ "/c.md" });
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(glue.take_opened(), (std::vector<std::filesystem::path> { "/a.md", "/b.md", "/c.md" }));
    EXPECT_TRUE(glue.take_opened().empty());
}

TEST(Ime, DropsOnlyIdleEmptyPreedits)
{
    auto pre = [](std::string text) -> Event { return ImeEvent { ImeKind::Preedit, std::move(text) }; };
    Event const commit = ImeEvent { ImeKind::Commit, "日本" };
    Event const key = gui::input::TextEvent { "a" };
    struct Case {
        std::string name;
        bool composing_before;
        std::vector<Event> events;
        std::vector<Event> kept;
        bool composing_after;
    };
    Case const cases[] = {
        { "text, empty, empty", false, { pre("ni"), pre(""), pre("") }, { pre("ni"), pre("") }, false },
        { "a lone empty", false, { pre("") }, {}, false },
        { "an empty that ends last frame's composition", true, { pre("") }, { pre("") }, false },
        { "a commit ends composing", true, { commit, pre("") }, { commit }, false },
        { "still composing", false, { pre("n"), key, pre("ni") }, { pre("n"), key, pre("ni") }, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Event> events = c.events;
        bool composing = c.composing_before;
        ime::drop_idle_preedits(events, composing);
        EXPECT_EQ(describe(events), describe(c.kept));
        EXPECT_EQ(composing, c.composing_after);
    }
}

} // namespace glue_tests
