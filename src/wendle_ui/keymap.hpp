#pragma once

// The user's shortcut overrides and the text form of keyboard shortcuts, as
// the settings file keeps them in its "bind" lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_ui::keymap {

/// Every key a shortcut can name, in the order of their names' table.
enum class Key : std::uint8_t {
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    Escape,
    Tab,
    Backspace,
    Enter,
    Space,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Copy,
    Cut,
    Paste,
    Colon,
    Comma,
    Backslash,
    Slash,
    Pipe,
    Questionmark,
    Exclamationmark,
    OpenBracket,
    CloseBracket,
    OpenCurlyBracket,
    CloseCurlyBracket,
    Backtick,
    Minus,
    Period,
    Plus,
    Equals,
    Semicolon,
    Quote,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    F21,
    F22,
    F23,
    F24,
    F25,
    F26,
    F27,
    F28,
    F29,
    F30,
    F31,
    F32,
    F33,
    F34,
    F35,
    BrowserBack,
    ShiftLeft,
    ShiftRight,
    ControlLeft,
    ControlRight,
    AltLeft,
    AltRight,
    SuperLeft,
    SuperRight,
    IntlBackslash,
};

/// The canonical name of a key ("Down", "OpenBracket", "7", "F12").
std::string_view key_name(Key key);

/// The key of a canonical name (case matters); none for any other text.
std::optional<Key> key_named(std::string_view name);

/// A key with the four modifiers a shortcut may hold. Cmd is the platform's
/// command modifier.
struct Shortcut {
    Key key = Key::A;
    bool cmd = false;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    friend bool operator==(Shortcut const&, Shortcut const&) = default;
};

/// Reads shortcut text: parts split at every "+" (nothing trimmed); the last
/// is a key name, every other one exactly "Cmd", "Ctrl", "Alt" or "Shift" in
/// any order. None when any part is something else, an empty one included.
std::optional<Shortcut> parse(std::string_view text);

/// The text form parse reads back: the modifiers present in the order Cmd,
/// Ctrl, Alt, Shift, then the key's name, joined by "+" ("Cmd+Shift+P").
std::string format(Shortcut const& shortcut);

/// The user's overrides of the default shortcuts, by command id in byte
/// order. An entry without a shortcut unbinds its command. Ids are not checked
/// against the commands that exist: an entry for a command that is not loaded
/// is carried along and written back.
class Keymap {
public:
    using Entries = std::map<std::string, std::optional<Shortcut>, std::less<>>;

    /// Takes one "bind" line's id and shortcut text, both as written. An empty
    /// text unbinds the command; a text that reads as a shortcut binds it
    /// (replacing an earlier entry); any other text changes nothing.
    void apply_line(std::string_view id, std::string_view text);

    /// One line per entry in id order: "bind", a tab, the id, a tab and the
    /// shortcut's text (empty for an unbound command). No line ends.
    std::vector<std::string> to_lines() const;

    Entries const& entries() const { return m_entries; }

    friend bool operator==(Keymap const&, Keymap const&) = default;

private:
    Entries m_entries;
};

} // namespace wendle_ui::keymap
