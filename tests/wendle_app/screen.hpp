#pragma once

// An opened vault drawn frame by frame at a clock the test sets, with the
// frame's accessibility tree on, so controls are found where a screen reader
// finds them and clicked there.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "gui/png.hpp"
#include "opened.hpp"

namespace wendle_test {

struct Screen : Opened {
    double clock = 1.0;

    explicit Screen(Files const& files, std::function<void(Opened&)> const& prepare = {})
        : Opened(files, prepare)
    {
        gui::set_accessibility(headless.ctx(), true);
    }

    /// One frame at `clock` + `step`, with `events`.
    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {}, double step = 0.1)
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += step;
        raw.time = clock;
        app->raw_input_hook(headless.ctx(), raw);
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    /// A dialog or picker just opened, drawn once it has faded in: its first
    /// frame starts the fade, and a shot taken before it ends lets the window
    /// behind show through.
    gui::FullOutput const& settled()
    {
        frame();
        frame();
        return frame();
    }

    /// Where the frame before put the control named `id`.
    std::optional<gui::Rect> control(gui::Id id) const
    {
        auto const& tree = headless.output().accessibility;
        auto const* node = tree ? tree->find({ id.value }) : nullptr;
        return node ? std::optional(node->bounds) : std::nullopt;
    }
    std::optional<gui::Rect> control(std::string_view id) const { return control(gui::id::make(id)); }

    /// Moves there, presses and lets go, a frame each.
    gui::FullOutput const& click(gui::Pos2 at)
    {
        using gui::input::PointerButton;
        frame({ gui::input::PointerMovedEvent { at } });
        frame({ gui::input::PointerButtonEvent { at, PointerButton::Primary, true, {} } });
        return frame({ gui::input::PointerButtonEvent { at, PointerButton::Primary, false, {} } });
    }
    /// Clicks the control's middle; false when the last frame had no such control.
    bool click(gui::Id id)
    {
        auto rect = control(id);
        if (!rect)
            return false;
        click(rect->center());
        return true;
    }
    bool click(std::string_view id) { return click(gui::id::make(id)); }

    std::optional<std::string> toast() const
    {
        return app->toast() ? std::optional(app->toast()->first) : std::nullopt;
    }

    /// Keeps the last frame as "{name}_{dark|light}.png" in the folder
    /// WENDLE_SHOTS names, when it is set.
    void shot(std::string_view name) const
    {
        char const* folder = std::getenv("WENDLE_SHOTS");
        if (!folder)
            return;
        std::string const look = app->theme().is_dark ? "dark" : "light";
        (void)gui::png::write(
            std::filesystem::path(folder) / fmt::format("{}_{}.png", name, look), headless.render(app->theme().bg));
    }
};

/// Whether the frame painted a text holding `words`.
inline bool painted(gui::FullOutput const& out, std::string_view words)
{
    for (auto const& s : out.shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
            t && t->galley->job.text.find(words) != std::string::npos)
            return true;
    }
    return false;
}

/// The painted texts that are exactly `words`, in order.
inline std::vector<gui::shape::TextShape> texts(gui::FullOutput const& out, std::string_view words)
{
    std::vector<gui::shape::TextShape> found;
    for (auto const& s : out.shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value); t && t->galley->job.text == words)
            found.push_back(*t);
    }
    return found;
}

} // namespace wendle_test
