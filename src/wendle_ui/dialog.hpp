#pragma once
// The application's modal question: a card centred over a dimmed window,
// with an icon tile, a title, a text, optional rows, the caller's own
// controls, a warning and a footnote, and a row of buttons. It keeps no state
// of its own: the caller shows it every frame until it answers with the
// index of the button the user chose.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts

namespace wendle_ui::dialog {

/// The look of a button; stored as one byte.
enum class ButtonKind : std::uint8_t { Primary = 0, Danger = 1, Plain = 2 };

/// One line of the dialog's list.
struct Row {
    icons::Icon icon = icons::Icon::Builtin::File;
    std::string label;
    /// May be empty; a row with one makes the card wider.
    std::string detail;
    /// Drawn in the danger colour instead of the muted text colour.
    bool danger = false;
    /// Pills after the label; their texts are borrowed for the frame.
    std::vector<widgets::RowPill> pills {};
};

/// One dialog, described anew by the caller every frame.
struct Dialog {
    /// The icon of the tile at the top left.
    icons::Icon icon = icons::Icon::Builtin::Alert;
    std::string title;
    std::string text;
    /// The first is the default (Enter) and drawn rightmost; the last is the
    /// cancel button (Escape, a click beside the card).
    std::vector<std::pair<std::string, ButtonKind>> buttons;
    std::vector<Row> rows;
    /// A small caption above the rows.
    std::optional<std::string> list_caption;
    /// A warning shown in a box in the danger colour.
    std::optional<std::string> callout;
    /// A small faint text at the end of the body.
    std::optional<std::string> footnote;
    /// The caller's own controls (form fields, switches), drawn in the body.
    std::function<void(gui::ui::Ui&)> body;
    /// Whether Enter chooses the first button.
    bool enter = false;
    /// Whether the first button can be chosen; when not, it is drawn faint
    /// and takes no click (and Enter never chooses it).
    bool first_enabled = true;
};

/// Draws `dialog` for this frame and gives the index of the button chosen,
/// if any: a button clicked, Enter (when `enter` is set; never within the
/// card's opening when the first button is dangerous), or Escape and a
/// click beside the card for the last button. Enter and Escape are taken
/// from the frame's input, so they never reach the page behind, and a
/// widget behind that had the keyboard focus loses it, and gets it back when
/// the dialog answers. It opens with no button holding the keyboard (Tab
/// reaches them), with the keyboard in its first text field when it has
/// one; what was typed in the frame it opened in reaches nothing. A dialog
/// without buttons draws nothing and gives nothing.
std::optional<std::size_t> show(
    gui::Context& ctx, theme::Theme const& theme, fonts::FontSet const& fonts, Dialog const& dialog);

/// How the card is laid out in a window whose content is so high.
struct Layout {
    float width = 0.0f;
    /// The header: icon tile, title and text.
    float header = 0.0f;
    /// The body between the header and the buttons.
    float body = 0.0f;
    float height = 0.0f;
    /// The rows' allotted height: their full height unless they scroll alone.
    float rows = 0.0f;
    /// The whole body scrolls (too little room for the rows to scroll alone).
    bool scroll_all = false;
};

/// The card's width: 400, 460 with rows, 520 with a row that has a detail;
/// no wider than the window's content less 48, never under 280.
float card_width(Dialog const& dialog, float content_width);

/// Lays the card out from its measured parts: the header's height, the
/// fixed body parts `fixed` (rows' top space, callout, footnote and the
/// caller's body) and the rows' full height. When they do not fit, the body
/// takes the room left and the rows scroll alone when at least 120 points
/// remain for them; otherwise the whole body scrolls.
Layout arrange(float width, float header, float fixed, float rows, float content_height);

/// Seconds the card takes to open; a dangerous default ignores Enter until then.
inline constexpr float OPENING_SECONDS = 0.16f;

} // namespace wendle_ui::dialog
