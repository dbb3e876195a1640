#pragma once
// A one-line text editor over a caller's std::string. It keeps its caret and
// selection (in chars, never bytes) in the context's temporary memory under
// its id, takes the keyboard while it has the focus (typing, the input
// method's compositions, clipboard events, caret and word moves), selects with
// the pointer, scrolls its text sideways to keep the caret in view, and paints
// only the text, the selection and the caret: whoever places it draws the box.
//
// Enter and Escape give the focus up and say which; Tab moves it on. Masked
// (password) text shows one bullet per char and never leaves the editor: not
// to the clipboard and not to assistive technology.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/galley.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"

namespace gui::text_edit {

/// A caret with its selection, as char indices of the text. `anchor` stays
/// where the selection began; `caret` moves.
struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;

    static Selection at(std::size_t index) { return { index, index }; }
    bool empty() const { return anchor == caret; }
    std::size_t begin() const { return anchor < caret ? anchor : caret; }
    std::size_t end() const { return anchor < caret ? caret : anchor; }
    bool operator==(Selection const&) const = default;
};

/// What an editor keeps between frames (temporary: never saved).
struct State {
    Selection selection;
    /// How far the text is scrolled left, in points.
    float scroll = 0.0f;
    /// The input method's composition, shown at the caret until committed.
    std::string preedit;
    /// The last pointer press was a double click: dragging extends by words.
    bool by_words = false;
    /// The word the double click selected, as a char range.
    Selection word;

    /// The state of the editor `id`, if it has been shown.
    static std::optional<State> load(Context& ctx, Id id);
    void store(Context& ctx, Id id) const;
};

/// How the editor gave the focus up in this pass.
enum class Exit : std::uint8_t { None, Enter, Escape, Tab };

struct Output {
    /// The editor's widget; `changed()` when the text changed in this pass,
    /// `lost_focus` when it gave the focus up.
    Response response;
    Exit exit = Exit::None;
    /// The text as shown (masked, with any composition), and where.
    std::shared_ptr<const galley::Galley> galley;
    Pos2 galley_pos;
    Selection selection;
};

/// Bullet shown for each char of masked text.
inline constexpr std::string_view MASK = "\u2022";

class TextEdit {
public:
    TextEdit(std::string& text, Id id)
        : m_text(text)
        , m_id(id)
    {
    }

    /// Font, weight and colour of the text (its `color` paints it).
    TextEdit& format(galley::TextFormat format)
    {
        m_format = std::move(format);
        return *this;
    }
    /// Keeps line breaks: Enter and pasted or typed breaks start a new line,
    /// the arrows up and down move between lines, and the text is laid out
    /// from the rectangle's top without scrolling sideways. Escape still
    /// gives the focus up.
    TextEdit& multiline(bool on)
    {
        m_multiline = on;
        return *this;
    }
    /// Masks the text with bullets.
    TextEdit& password(bool on)
    {
        m_password = on;
        return *this;
    }

    /// Runs the editor over `rect` in `ui`: input first (while focused), then
    /// painting and the accessibility node (role text input, the shown text as
    /// value, its runs and selection).
    Output show(ui::Ui& ui, Rect rect);

private:
    std::string& m_text;
    Id m_id;
    galley::TextFormat m_format;
    bool m_password = false;
    bool m_multiline = false;
};

// The text operations the editor is made of, in chars; exposed for tests.

/// Number of chars of `text` (a malformed UTF-8 sequence counts as one, as in layout).
std::size_t char_count(std::string_view text);
/// Byte offset of char `index` (the text's size past the end).
std::size_t byte_of_char(std::string_view text, std::size_t index);
/// The next and previous extended grapheme cluster boundary from `at`.
std::size_t next_grapheme(std::string_view text, std::size_t at);
std::size_t prev_grapheme(std::string_view text, std::size_t at);
/// The end of the next word after `at`, and the start of the word before it.
std::size_t next_word_end(std::string_view text, std::size_t at);
std::size_t prev_word_start(std::string_view text, std::size_t at);
/// The word (or the run of spaces or punctuation) holding char `at`.
Selection word_at(std::string_view text, std::size_t at);
/// What typed or pasted text becomes in one line: line breaks and tabs turn
/// into spaces, other control chars go.
std::string one_line(std::string_view text);
/// What typed or pasted text becomes in a multi-line editor: "\r\n" and "\r"
/// turn into "\n", tabs into spaces, other control chars go.
std::string many_lines(std::string_view text);

} // namespace gui::text_edit

namespace gui {
using text_edit::TextEdit;
} // namespace gui
