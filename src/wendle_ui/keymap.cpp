/*
 * Turns shortcuts into text and back, compares them with each other and with key presses, and
 * keeps the user's overrides as lines of text. Both directions go through one table of key names
 * indexed by the key's number, so parse reads what format writes back to an equal shortcut. The
 * display, same_press and matches functions share one platform rule and have to change together:
 * outside Apple's platforms Cmd and Ctrl count as one modifier, though == still tells them apart.
 * Override lines enter through apply_line, which leans on parse, and leave through to_lines, which
 * leans on format.
 */
#include "wendle_ui/keymap.hpp"

#include <array>

namespace wendle_ui::keymap {

namespace {

    // In the toolkit's key order; the names are what the settings file keeps.
    constexpr std::array<std::string_view, 117> KEY_NAMES { "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace",
        "Enter", "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", "Colon",
        "Comma", "Backslash", "Slash", "Pipe", "Questionmark", "OpenBracket", "CloseBracket", "Backtick", "Minus",
        "Period", "Plus", "Equals", "Semicolon", "Quote", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B",
        "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
        "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16",
        "F17", "F18", "F19", "F20", "Exclamationmark", "OpenCurlyBracket", "CloseCurlyBracket", "F21", "F22", "F23",
        "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35", "BrowserBack", "ShiftLeft",
        "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "SuperLeft", "SuperRight",
        "IntlBackslash" };

    // Catches a key added without its name, but not two names in the wrong order, which would
    // silently change what stored shortcuts mean.
    static_assert(KEY_NAMES.size() == static_cast<size_t>(gui::input::LAST_KEY) + 1);

    /// Sets the modifier a word names; false for any other word.
    bool set_modifier(Shortcut& shortcut, std::string_view word)
    {
        // Setting a flag twice does no harm, so "Ctrl+Ctrl+A" reads the same as "Ctrl+A".
        if (word == "Cmd")
            shortcut.cmd = true;
        else if (word == "Ctrl")
            shortcut.ctrl = true;
        else if (word == "Alt")
            shortcut.alt = true;
        else if (word == "Shift")
            shortcut.shift = true;
        else
            return false;
        return true;
    }

} // namespace

std::string_view key_name(Key key)
{
    return KEY_NAMES[static_cast<size_t>(key)];
}

std::optional<Key> key_named(std::string_view name)
{
    for (size_t i = 0; i < KEY_NAMES.size(); ++i) {
        if (KEY_NAMES[i] == name)
            return static_cast<Key>(i);
    }
    return std::nullopt;
}

std::optional<Shortcut> parse(std::string_view text)
{
    Shortcut shortcut;
    // The plus key is spelled "Plus", so a "+" can only be a separator: "Ctrl++" leaves an empty
    // key name and is refused.
    auto last_plus = text.rfind('+');
    auto key = key_named(last_plus == std::string_view::npos ? text : text.substr(last_plus + 1));
    if (!key)
        return std::nullopt;
    shortcut.key = *key;
    if (last_plus == std::string_view::npos)
        return shortcut;
    auto modifiers = text.substr(0, last_plus);
    while (true) {
        auto plus = modifiers.find('+');
        // For "Cmd+Shift+P" this takes "Cmd" (plus is 3), then "Shift", where plus is npos and
        // substr gives the whole rest. In "+A" the first word is empty and is refused.
        if (!set_modifier(shortcut, modifiers.substr(0, plus)))
            return std::nullopt;
        if (plus == std::string_view::npos)
            return shortcut;
        modifiers.remove_prefix(plus + 1);
    }
}

std::string format(Shortcut const& shortcut)
{
    std::string text;
    if (shortcut.cmd)
        text += "Cmd+";
    if (shortcut.ctrl)
        text += "Ctrl+";
    if (shortcut.alt)
        text += "Alt+";
    if (shortcut.shift)
        text += "Shift+";
    text += keymap::key_name(shortcut.key);
    return text;
}

std::string display(Shortcut const& shortcut)
{
#if defined(__APPLE__)
    return format(shortcut);
#else
    std::string text;
    if (shortcut.cmd || shortcut.ctrl)
        text += "Ctrl+";
    if (shortcut.alt)
        text += "Alt+";
    if (shortcut.shift)
        text += "Shift+";
    text += keymap::key_name(shortcut.key);
    return text;
#endif
}

bool is_typing(Shortcut const& shortcut)
{
    if (shortcut.cmd || shortcut.ctrl || shortcut.alt)
        return false;
    auto key = shortcut.key;
    // Two ranges, because "Exclamationmark" and the curly brackets stand between F20 and F21 in
    // the key order, and those keys type text.
    bool function_key = (key >= Key::F1 && key <= Key::F20) || (key >= Key::F21 && key <= Key::F35);
    bool modifier_key = (key >= Key::ShiftLeft && key <= Key::SuperRight);
    bool command_key = key == Key::Escape || key == Key::Insert || key == Key::Delete || key == Key::Copy
        || key == Key::Cut || key == Key::Paste || key == Key::BrowserBack;
    return !function_key && !modifier_key && !command_key;
}

bool same_press(Shortcut const& a, Shortcut const& b)
{
    if (a.key != b.key || a.alt != b.alt || a.shift != b.shift)
        return false;
#if defined(__APPLE__)
    return a.cmd == b.cmd && a.ctrl == b.ctrl;
#else
    // Each side is folded to one flag first, so Cmd+S, Ctrl+S and Cmd+Ctrl+S all count as the same
    // press.
    return (a.cmd || a.ctrl) == (b.cmd || b.ctrl);
#endif
}

bool matches(Shortcut const& shortcut, gui::input::KeyEvent const& event)
{
    if (event.key != shortcut.key)
        return false;
    auto const& m = event.modifiers;
    if (shortcut.alt != m.alt || shortcut.shift != m.shift)
        return false;
#if defined(__APPLE__)
    return shortcut.cmd == (m.mac_cmd || m.command) && shortcut.ctrl == m.ctrl;
#else
    return (shortcut.cmd || shortcut.ctrl) == (m.ctrl || m.command || m.mac_cmd);
#endif
}

bool Keymap::storable_id(std::string_view id)
{
    return id.find_first_of("\t\r\n") == std::string_view::npos;
}

bool Keymap::apply_line(std::string_view id, std::string_view text)
{
    if (!storable_id(id))
        return false;
    if (text.empty()) {
        // An entry holding nullopt differs from having no entry: it keeps the command unbound,
        // where a missing entry would let its default apply.
        m_entries.insert_or_assign(std::string(id), std::nullopt);
        return true;
    }
    // Parsed before the map is touched, so unreadable text leaves an earlier entry for the id as
    // it was.
    auto shortcut = parse(text);
    if (!shortcut)
        return false;
    m_entries.insert_or_assign(std::string(id), *shortcut);
    return true;
}

std::vector<std::string> Keymap::to_lines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_entries.size());
    for (auto const& [id, shortcut] : m_entries) {
        std::string line = "bind\t";
        line += id;
        line += '\t';
        // An unbound command's line ends after its second tab; apply_line takes that empty text as
        // unbinding again.
        if (shortcut)
            line += format(*shortcut);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace wendle_ui::keymap
