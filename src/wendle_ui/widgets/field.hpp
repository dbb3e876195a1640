#pragma once
// The one-line text field: a rounded box with an optional leading icon, a
// hint while empty, a clear button, a reveal eye for secrets and a focus ring
// that fades in; the typing is the toolkit's one-line editor inside it. The
// kit's entry, value and inline fields (kit.hpp) wrap it with a rule for
// when the typed text counts.
//
// Everything a field keeps between frames (the text being typed, whether a
// secret is shown) is in the context's temporary memory, never the saved kind.

#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

struct Field {
    theme::Theme const& theme;
    fonts::FontSet const& fonts;
    /// The editor's id; the field's other state is keyed by it.
    gui::Id id;
    /// Edited in place.
    std::string& text;
    std::optional<icons::Icon> icon;
    /// Shown while the text is empty; may be empty.
    std::string_view hint;
    float height = 30.0f;
    /// A clear button while the text is not empty.
    bool clear = false;
    /// Masked (unless revealed), and marks that a secret is being typed.
    bool secret = false;
    /// A reveal eye, for secrets.
    bool eye = false;

    Field(Kit const& kit, gui::Id editor, std::string& edited)
        : theme(kit.theme)
        , fonts(kit.fonts)
        , id(editor)
        , text(edited)
    {
    }

    /// Takes the region's width at its cursor and `height`, and draws the
    /// field; gives the editor's response (changed, focus gained and lost).
    gui::Response show(gui::ui::Ui& ui) const;
};

/// Marks this pass as one in which a secret is being typed.
void typing_a_secret(gui::Context& ctx);
/// Whether a secret was being typed in this pass or the one before: key
/// events of such passes are kept away from plugins.
bool secret_typed(gui::Context& ctx);

/// Seconds the focus ring takes to fade in or out.
inline constexpr float FOCUS_FADE = 0.12f;

} // namespace wendle_ui::widgets
