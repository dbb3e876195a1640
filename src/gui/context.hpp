#pragma once
// The toolkit's context: runs a frame from raw input to full output. A frame
// is one or two passes of the application's UI code; the second runs when the
// first asks for it (its layout changed in a way it could only see late).

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/input.hpp"
#include "gui/input_state.hpp"
#include "gui/layer.hpp"
#include "gui/output.hpp"
#include "gui/painter.hpp"
#include "gui/repaint_signal.hpp"
#include "gui/shape.hpp"
#include "gui/style.hpp"
#include "gui/texture_manager.hpp"

namespace gui::ui_state {
class UiState;
} // namespace gui::ui_state

namespace gui::context {

class Context;

/// Extends a context: its hooks run on the UI thread in the order below.
class Plugin {
public:
    virtual ~Plugin() = default;
    virtual char const* debug_name() const = 0;
    /// When added to a context.
    virtual void setup(Context&) { }
    virtual void on_begin_pass(Context&) { }
    virtual void on_end_pass(Context&) { }
    /// Before a frame, with its raw input, which the hook may change.
    virtual void input_hook(input::RawInput&) { }
    /// After each pass, with its finished output.
    virtual void output_hook(output::FullOutput&) { }
};

/// Most passes a frame may take.
inline constexpr std::uint32_t MAX_PASSES = 2;
/// Most repaint call sites a frame keeps.
inline constexpr std::size_t REPAINT_CAUSES_MAX = 32;

class Context {
public:
    Context();
    Context(Context const&) = delete;
    Context& operator=(Context const&) = delete;

    /// Runs one frame: the plugins' input hooks, then `ui` once or (when asked
    /// for) twice, filling `out` (cleared first, its storage reused). The raw
    /// input's events are taken; `raw` is left empty with storage to reuse.
    template<typename Ui> void run(input::RawInput& raw, Ui&& ui, output::FullOutput& out)
    {
        begin_frame(raw, out);
        for (std::uint32_t pass = 0; pass < MAX_PASSES; ++pass) {
            begin_pass(raw, pass == 0);
            ui(*this);
            end_pass(out);
            if (!m_discard_requested)
                break;
        }
    }

    /// The same with a fresh output, for tests and one-off frames.
    template<typename Ui> output::FullOutput run(input::RawInput raw, Ui&& ui)
    {
        output::FullOutput out;
        run(raw, std::forward<Ui>(ui), out);
        return out;
    }

    // --- The current frame.
    input_state::InputState const& input() const { return m_input; }
    /// Takes the event at `index` out of this pass, so that no widget after
    /// the caller sees it; marks of consumed events stay with theirs.
    void erase_event(std::size_t index);
    /// Takes every key press and typed text out of this pass, those kept
    /// for the next frame too: what was typed for a place now covered (a
    /// modal that opened in this frame) reaches nothing. Releases stay, so
    /// no key is left held.
    void drop_typing();
    /// Puts `event` first in this pass's events, as if it had arrived first.
    void put_event_first(input::Event event);
    /// The focus moved once a widget took this pass's event `index - 1`:
    /// what was typed after it was typed for wherever the focus went. Those
    /// events leave the rest of this pass and come first in the next frame,
    /// which is asked for at once. Only in a frame's first pass, and only
    /// when nothing but typing and the pointer's motion came after: a
    /// pointer's press or a wheel was acted on as the frame began.
    void keep_events_after_focus_move(std::size_t index);
    float pixels_per_point() const { return m_input.pixels_per_point; }
    math::Rect screen_rect() const { return m_input.screen_rect; }
    /// Passes run so far over the context's life, this one included.
    std::uint64_t cumulative_pass_nr() const { return m_pass_nr; }
    /// Frames run so far.
    std::uint64_t frame_nr() const { return m_frame_nr; }
    /// Which pass of the current frame this is (0 or 1).
    std::uint32_t current_pass_index() const { return m_pass_index; }

    /// Multiplies the screen's pixels per point: the user's zoom (clamped 0.2..5).
    void set_zoom_factor(float zoom);
    float zoom_factor() const { return m_zoom_factor; }

    // --- Painting.
    Painter layer_painter(layer::LayerId layer);
    /// A painter over the whole screen on the debug tier, above everything.
    Painter debug_painter();
    /// An empty list of points for a path shape: the storage of one painted
    /// in an earlier frame when there is one, so that steady painting asks
    /// for no memory.
    std::vector<math::Pos2> take_points();
    /// Adds a shape to a layer directly; gives its index within the layer.
    std::size_t add_shape(layer::LayerId layer, shape::ClippedShape shape);
    void set_shape(layer::LayerId layer, std::size_t index, shape::ClippedShape shape);
    /// How many shapes `layer` holds so far in this pass: the mark from which
    /// `keep_shapes` takes what is painted next.
    std::size_t shape_mark(layer::LayerId layer);
    /// Keeps the shapes painted into `layer` since `mark`, to be painted again
    /// in a later frame (`Painter::kept`) while what they show is unchanged;
    /// in this frame they stay where they were, as one shape. Indices of shapes
    /// painted before the mark still hold.
    shape::KeptShapes keep_shapes(layer::LayerId layer, std::size_t mark);
    /// Takes kept shapes that are no longer wanted: when nothing else holds
    /// them, their point lists serve `take_points`.
    void recycle(shape::KeptShapes&& kept);
    /// Takes every shape painted into `layer` so far this pass, leaving it
    /// empty; none when nothing was painted there.
    std::optional<std::vector<shape::ClippedShape>> take_layer_shapes(layer::LayerId layer);
    /// Appends `shapes`, in their order, to what `layer` holds this pass.
    void append_layer_shapes(layer::LayerId layer, std::vector<shape::ClippedShape> shapes);
    /// Puts `layer` above the other layers of its order, from this frame on.
    void move_to_top(layer::LayerId layer);
    /// The layers in painting order, bottom first, as of the last finished pass.
    std::vector<layer::LayerId> const& layer_order() const { return m_layer_order; }

    // --- Requests to the platform.
    /// Run another frame as soon as possible. `where` is kept as one of the
    /// frame's repaint causes, so a frame that keeps waking can be traced.
    void request_repaint(std::source_location where = std::source_location::current())
    {
        request_repaint_after(0.0, where);
    }
    /// Run another frame within `seconds` even if no input arrives.
    void request_repaint_after(double seconds, std::source_location where = std::source_location::current());
    /// The call sites that asked for a repaint since this frame began, in
    /// order, neighbours that repeat kept once; at most REPAINT_CAUSES_MAX.
    std::vector<std::source_location> const& repaint_causes() const { return m_repaint_causes; }
    /// How many repaints were asked for over the context's life: what a part
    /// of a frame asked for shows as this moving while the part ran.
    std::uint64_t repaint_requests() const { return m_repaint_requests; }
    /// Whether another thread asked for this frame through the repaint
    /// signal: something a worker made may be waiting to be shown.
    bool woken() const { return m_woken; }
    /// The handle through which other threads ask for a frame. The next frame
    /// serves the request; one made while a frame runs makes that frame's
    /// output ask for a repaint at once.
    std::shared_ptr<RepaintSignal> repaint_signal() const { return m_repaint_signal; }
    /// Throw away this pass's shapes and run the UI once more within this frame
    /// (at most MAX_PASSES passes a frame).
    void request_discard(char const* reason);
    bool will_discard() const { return m_discard_requested && m_pass_index + 1 < MAX_PASSES; }
    void send_viewport_cmd(output::ViewportCommand command);
    void set_cursor_icon(output::CursorIcon icon) { m_platform.cursor_icon = icon; }
    /// Puts text on the clipboard at the end of the frame.
    void copy_text(std::string text) { m_platform.copied_text = std::move(text); }
    /// Tells the platform where text is being composed; call every frame while
    /// a text field has focus (not calling it turns the input method off).
    void set_ime_output(output::ImeOutput ime) { m_platform.ime = ime; }
    /// Keeps the input method on through a frame in which no text field
    /// asked for it, where it last was (or over the window): the keyboard is
    /// on its way to a field drawn in a later frame. Turned off meanwhile,
    /// the platform would give the keys pressed until then no text.
    void keep_ime_on();

    // --- Textures.
    TextureManager& tex_manager() { return *m_textures; }
    /// A new managed texture (scaled down to the largest side allowed).
    texture::TextureId load_texture(
        std::string name, texture::ColorImage const& image, texture::TextureOptions options = {})
    {
        return m_textures->alloc(std::move(name), image, options);
    }
    /// The same, owned by the handle given back and its copies: the last one
    /// to go frees the texture.
    texture::TextureHandle load_texture_handle(
        std::string name, texture::ColorImage const& image, texture::TextureOptions options = {})
    {
        return texture::TextureHandle(m_textures, m_textures->alloc(std::move(name), image, options));
    }

    // --- Style.
    /// The style in effect: the dark or the light one, as `theme` picks.
    style::Style const& style() const { return theme() == style::Theme::Dark ? m_dark_style : m_light_style; }
    /// The style kept for one appearance, to read or change.
    style::Style& style_of(style::Theme theme) { return theme == style::Theme::Dark ? m_dark_style : m_light_style; }
    style::Style const& style_of(style::Theme theme) const
    {
        return theme == style::Theme::Dark ? m_dark_style : m_light_style;
    }
    style::ThemePreference theme_preference() const { return m_theme_preference; }
    void set_theme_preference(style::ThemePreference preference) { m_theme_preference = preference; }
    /// The system's appearance as the platform last reported it; none when it can't tell.
    std::optional<style::Theme> system_theme() const { return m_system_theme; }
    /// The appearance in effect: the preference, or when that follows the
    /// system, the system's (dark when it can't tell).
    style::Theme theme() const
    {
        switch (m_theme_preference) {
        case style::ThemePreference::Dark:
            return style::Theme::Dark;
        case style::ThemePreference::Light:
            return style::Theme::Light;
        case style::ThemePreference::System:
            break;
        }
        return m_system_theme.value_or(style::Theme::Dark);
    }

    // --- Text.
    /// The fonts, loaded from the system's defaults on first use.
    fonts::Fonts& fonts();
    /// Replaces the font definitions from the next pass on; every galley is laid out anew.
    void set_fonts(fonts::FontDefinitions definitions);
    /// Lays out (or takes from the cache) a job at the current scale.
    std::shared_ptr<const galley::Galley> layout_job(galley::LayoutJob job) { return fonts().layout(std::move(job)); }

    // --- Plugins.
    void add_plugin(std::shared_ptr<Plugin> plugin);

    /// Ids, responses, focus, layers, memory and accessibility (gui/interact.hpp).
    ui_state::UiState& ui_state() { return *m_ui; }

private:
    struct LayerShapes {
        layer::LayerId layer;
        std::vector<shape::ClippedShape> shapes;
    };

    void begin_frame(input::RawInput& raw, output::FullOutput& out);
    void begin_pass(input::RawInput& raw, bool first);
    void end_pass(output::FullOutput& out);
    LayerShapes& layer_shapes(layer::LayerId layer);
    /// Keeps the point lists of the path shapes among `shapes` for `take_points`.
    void keep_points(std::vector<shape::ClippedShape>& shapes);

    input_state::InputState m_input;
    // Shared so that texture handles can tell whether the context is still there.
    std::shared_ptr<TextureManager> m_textures;
    std::vector<std::shared_ptr<Plugin>> m_plugins;
    std::unique_ptr<fonts::Fonts> m_fonts;
    std::vector<std::vector<math::Pos2>> m_spare_points;
    std::optional<fonts::FontDefinitions> m_pending_fonts;
    std::vector<LayerShapes> m_graphics;
    std::vector<layer::LayerId> m_layer_order;
    output::PlatformOutput m_platform;
    std::optional<output::ImeOutput> m_last_ime; // where a text field last asked for it
    std::vector<output::ViewportCommand> m_commands;
    std::vector<input::Event> m_carried; // kept from the last frame, for the next
    double m_repaint_delay = output::NO_REPAINT;
    std::vector<std::source_location> m_repaint_causes;
    std::uint64_t m_repaint_requests = 0;
    bool m_woken = false;
    float m_zoom_factor = 1.0f;
    float m_native_pixels_per_point = 1.0f;
    std::uint64_t m_pass_nr = 0;
    std::uint64_t m_frame_nr = 0;
    std::uint32_t m_pass_index = 0;
    bool m_discard_requested = false;
    bool m_atlas_created = false;
    style::Style m_dark_style = style::Style::dark();
    style::Style m_light_style = style::Style::light();
    style::ThemePreference m_theme_preference = style::ThemePreference::System;
    std::optional<style::Theme> m_system_theme;
    std::shared_ptr<ui_state::UiState> m_ui;
    std::vector<layer::LayerId> m_paint_order;
    std::shared_ptr<RepaintSignal> m_repaint_signal = std::make_shared<RepaintSignal>();
};

} // namespace gui::context

namespace gui {
using context::Context;
using context::Plugin;
} // namespace gui
