#pragma once

// The block renderers (diagrams, formulas, typeset blocks) as the note
// editor's layout sees them: which fence languages are drawn, and what a
// block's picture looks like this frame.
//
// For now the pictures come from a table the owner fills in (`script`), so
// layouts and tests can put a block in any state; the renderers and their
// worker come in behind the same calls.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::diagrams {

/// A colour without its alpha, as renderers take it.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(Rgb const&) const = default;
};

/// The colours a block is drawn with, taken from a theme.
struct DiagramColors {
    bool dark = true;
    Rgb bg;
    Rgb raised;
    Rgb heading;
    Rgb text_faint;
    Rgb text_muted;
    Rgb text;
    Rgb math;
    Rgb code_bg;
    /// `bg` moved 16 % of the way towards `accent`.
    Rgb tint;
    Rgb accent;

    static DiagramColors of(theme::Theme const& theme);
    bool operator==(DiagramColors const&) const = default;
};

namespace diagram_state {
    /// The texture of the frame to show now and the picture's size in points.
    struct Ready {
        gui::TextureId texture;
        /// Another frame comes: keep repainting every `frame_interval` seconds.
        bool animating = false;
        double frame_interval = 1.0 / 24.0;
        gui::Vec2 size;
        bool operator==(Ready const&) const = default;
    };
    /// Still rendering; a repaint is asked for when it is done.
    struct Pending {
        bool operator==(Pending const&) const = default;
    };
    /// The renderer's message, when it gave one.
    struct Failed {
        std::shared_ptr<std::string const> message;
        bool operator==(Failed const& other) const
        {
            return message == other.message || (message && other.message && *message == *other.message);
        }
    };
} // namespace diagram_state

using DiagramState = std::variant<diagram_state::Ready, diagram_state::Pending, diagram_state::Failed>;

/// One `get_in` call, as it was asked.
struct Asked {
    std::string lang;
    std::string source;
    float scale = 1.0f;
    std::optional<float> width;
    DiagramColors colors;
    bool operator==(Asked const&) const = default;
};

/// The window's block renderers and their pictures. Used on the UI thread only.
class Diagrams {
public:
    Diagrams() = default;
    /// The window's renderers with the built-in ones.
    explicit Diagrams(gui::context::Context& ctx);

    /// Changes whenever a renderer comes or goes: blocks are found anew.
    std::uint64_t revision() const { return m_revision; }
    /// Whether some renderer draws fence language `lang` (ASCII case ignored).
    bool draws(std::string_view lang) const;
    /// The picture of a block of `lang` with `source`, at `scale` (renderer
    /// units to points) and an optional layout width in points. A language no
    /// renderer draws fails without a message; a block nobody put in the
    /// table is still rendering.
    DiagramState get_in(std::string_view lang, std::string_view source, float scale, std::optional<float> width,
        DiagramColors const& colors);

    /// Registers the renderer named `id` (such as "math"); raises the
    /// revision. Until renderers draw here, a registered one draws only the
    /// languages the table holds.
    void register_renderer(std::string id);
    /// Takes the renderer named `id` out, with the table's language of that
    /// name: its blocks are drawn as text again. Raises the revision when
    /// anything went.
    void unregister(std::string_view id);
    bool registered(std::string_view id) const;
    /// Once per frame: takes in what the renderers finished.
    void poll() { }

    // --- The table the answers come from.
    /// A renderer for `lang` comes; raises the revision.
    void script_language(std::string lang);
    void script(std::string lang, std::string source, DiagramState state);
    /// Every `get_in` call, in call order.
    std::vector<Asked> const& asked() const { return m_asked; }

private:
    std::vector<std::string> m_languages;
    std::vector<std::string> m_renderers;
    std::map<std::pair<std::string, std::string>, DiagramState> m_states;
    std::vector<Asked> m_asked;
    std::uint64_t m_revision = 1;
};

/// Set while this thread runs a block renderer; the crash hook treats a failure
/// then as one the renderer's caller recovers from.
inline thread_local bool IN_RENDERER = false;

} // namespace wendle_ui::diagrams
