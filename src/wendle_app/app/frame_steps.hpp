#pragma once

// The frame's upkeep steps that belong to no other area (app/frame.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

/// The `decode_threads` setting as the picture cache takes it: cut to a
/// whole number and kept between 1 and 8.
std::size_t decode_threads(float setting);

struct Steps::FrameSteps {
    /// What the frame draws from, in brief: the vault's tree, the tabs and
    /// groups, the panel, the sidebar, the message, the overlays. When it
    /// changes while the frame draws (an answer taken after the parts that
    /// show it), the frame asks for another, which no input may bring.
    struct Drawn {
        std::uint64_t tree = 0;
        std::size_t notes = 0;
        std::size_t boards = 0;
        std::size_t drawings = 0;
        std::size_t views = 0;
        std::size_t groups = 0;
        std::optional<std::uint64_t> active;
        std::size_t panel = 0;
        bool sidebar = false;
        double message = 0.0;
        std::uint32_t overlays = 0;
        bool operator==(Drawn const&) const = default;
    };
    static Drawn drawn(WendleApp const& app);
    static void window_glue(WendleApp& app, gui::Context& ctx);
    static void held_input(WendleApp& app, gui::Context& ctx);
    static void developer_upkeep(WendleApp& app);
    /// Builds the accessibility tree while a screen reader is `reading`
    /// the window and the `screen_reader` setting is on, and only then.
    static void screen_reader(WendleApp& app, gui::Context& ctx, bool reading);
    /// F6 takes the keyboard from the note to its tab strip, on to the
    /// sidebar and back to the note (Shift+F6 the other way round), taking
    /// the key out of `events`; under a dialog or the settings it's left be.
    static void focus_regions(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events);
    static void updates_upkeep(WendleApp& app);
    /// Whether the frame's input holds what the sidebar's tree doesn't take
    /// and a note would: typed text, or a key moving the caret far.
    static bool typed_for_the_note(std::span<gui::input::Event const> events);
    /// Whether what is typed now is for a place that takes typed text in a
    /// later frame: the note asked to take the keyboard next or shown beside
    /// the tree holding it, or the palette's field before it is first drawn
    /// with it.
    static bool keys_on_their_way(WendleApp const& app, gui::Context& ctx);
    /// Takes the frame's Escape presses out while something is open over
    /// the palette or the settings screen, for it to get them once they
    /// are drawn; in their order.
    static std::vector<gui::input::Event> park_escapes(WendleApp const& app, gui::Context& ctx);
    /// Opens the restored tabs whose kind of view is registered now, each
    /// in its old group and place, at the front only if it was; the session
    /// is saved once when any opened.
    static void open_pending_views(WendleApp& app);
    /// The frame's script pump alone, for the benchmarks.
    static void pump(WendleApp& app, gui::Context& ctx);
    /// Lets the blocks a plugin's busy script turned away be drawn again.
    static void retry_script_blocks(WendleApp& app);
    static void permissions_changed(WendleApp& app);
    static void worker_results(WendleApp& app, gui::Context& ctx);
    static void math_upkeep(WendleApp& app);
    static void poll_caches(WendleApp& app);
};
using FrameSteps = Steps::FrameSteps;

} // namespace wendle_app::app
