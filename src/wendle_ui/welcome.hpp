#pragma once
// The welcome tour's slides, shown inside the wizard, each with the time it
// stays before the next comes by itself; the painter of a slide's stage,
// title and hint row; the timing and colour words the slides' mock-ups are
// written in; and the looks the last slide shows.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/wizard.hpp"

namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::welcome {

/// Seconds each slide stays, in order.
inline constexpr std::array<double, 6> DWELL { 7.4, 8.7, 8.9, 8.5, 11.1, 8.3 };

/// Which mock-up a slide's stage shows.
enum class Mockup : std::uint8_t { Writing, Finding, Boards, Drawing, Together, Looks };

/// What a hint shows above its label: the keys of a command's binding,
/// literal keys, or an icon.
struct SlideHint {
    std::variant<keymap::Command, std::string_view, icons::Icon> visual;
    std::string_view label;
};

struct Slide {
    std::string_view title;
    std::array<SlideHint, 3> hints;
    Mockup mockup;
};

/// The six slides in tour order (the tour's page 1 shows the first).
extern std::array<Slide, 6> const SLIDES;

/// Seconds after which a mock-up no longer moves; none for one that never
/// stops.
std::optional<double> motion_ends(Mockup mockup);

/// The time a mock-up is painted at when shown still.
double settled_at(Mockup mockup);

/// The stage's height within a slide's area.
inline constexpr float STAGE_HEIGHT = 210.0f;

/// The stage of a slide painted into `area`.
gui::Rect stage(gui::Rect const& area);

/// Paints `slide` into `area` at `t` seconds since it appeared (at its
/// settled time when `still`): the stage with its mock-up, the title under
/// it and the row of hints, commands shown by the keys `shortcut` gives.
/// A pure function of its arguments: nothing survives between frames and
/// nothing reacts to the pointer or keys.
void paint_slide(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, gui::Rect const& area,
    Slide const& slide, wizard::ShortcutLabel const& shortcut, double t, bool still);

// The words the mock-ups are written in. Each is a pure function of the
// slide's time.

/// 0 before `a`, 1 after `b`, easing out (cubic) between.
double ease(double t, double a, double b);
/// 1 before `a`, 0 after `b`: (1 - p)^3.
double fall(double t, double a, double b);
/// p^2 (3 - 2p) of a progress already within 0..1.
double smooth(double p);
/// Each of the four channels from `a` to `b` by `f`, rounded half away from
/// zero and kept within 0..255.
gui::Color32 lerp(gui::Color32 a, gui::Color32 b, double f);
/// The colour faded to `f` in premultiplied form.
gui::Color32 scaling(gui::Color32 color, double f);
/// A copy of `painter` whose opacity is multiplied by `f` within 0..1 (left
/// alone when `f` is not finite).
gui::painter::Painter faded(gui::painter::Painter const& painter, double f);
/// Whether a caret shows: for 0.3 s of every half second.
bool caret_visible(double t);
/// The painter a mock-up paints through: clipped to the stage.
gui::painter::Painter stage_clip(gui::painter::Painter const& painter, gui::Rect const& stage);

/// The colours of one look as the last slide paints it.
struct Look {
    gui::Color32 bg;
    gui::Color32 sidebar;
    gui::Color32 tab_bar;
    gui::Color32 raised;
    gui::Color32 hover;
    gui::Color32 active;
    gui::Color32 border;
    gui::Color32 text;
    gui::Color32 text_muted;
    gui::Color32 text_faint;
    gui::Color32 heading;
    gui::Color32 accent;
    gui::Color32 link;
    gui::Color32 highlight_bg;
    /// `bg`, `chrome`, `accent` and `text`.
    std::array<gui::Color32, 4> swatch;
    bool dark = true;
};

namespace looks {
    /// A look and the name its theme gives itself.
    using Named = std::pair<std::string, Look>;

    /// The looks of the last slide, made on first use: the built-in dark
    /// and light themes, "gruvbox-dark" and "rose-pine-dawn".
    struct List {
        std::span<Named const> all() const;
        std::size_t size() const { return all().size(); }
        Named const& operator[](std::size_t i) const { return all()[i]; }
    };
    inline constexpr List LOOKS {};
} // namespace looks

/// The colours of `theme` as a look.
Look look_of(theme::Theme const& theme);

/// The tour's plan on `page`: seven pages, each moving on by itself but the
/// last, "Start writing" to finish and "Skip tour" before it.
wizard::Plan plan(std::size_t page, bool still);

/// The tour's pages: the hello, then the six slides.
struct Welcome final : wizard::Pages {
    /// The user's greeting, which the hello turns into.
    std::string greeting;

    std::size_t count() const override { return SLIDES.size() + 1; }
    void draw(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double elapsed,
        wizard::ShortcutLabel const& shortcut) const override;
    /// Page `page` painted into `rect` at `elapsed` seconds, as it ends when
    /// `still`.
    void paint_page(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double elapsed,
        wizard::ShortcutLabel const& shortcut, bool still) const;

    /// Whether page `page` still moves `elapsed` seconds in.
    static bool moving(std::size_t page, double elapsed);

    /// The tour's frame: its card with the page `state` is on, at input time
    /// `now`. `keys` is false while something drawn above takes the keys.
    wizard::Result show(wizard::Wizard& state, gui::Context& ctx, widgets::Kit const& kit, double now, bool still,
        wizard::ShortcutLabel const& shortcut, bool keys = true) const;

    /// How long page `page` stays; none on the last.
    static std::optional<double> dwell(std::size_t page)
    {
        return page < DWELL.size() ? std::optional(DWELL[page]) : std::nullopt;
    }
};

/// The line under the hello mark.
inline constexpr std::string_view HELLO_LINE = "Your notes, as plain Markdown files, in a folder that's yours.";

} // namespace wendle_ui::welcome
