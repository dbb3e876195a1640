/*
 * Answers questions about single input values without keeping any state: what a key is called,
 * whether an event came from the keyboard, and whether a press is directly followed by its own
 * text. The results depend only on the arguments and a constant table.
 */
#include "gui/input.hpp"

namespace gui::input {

char const* key_name(Key key)
{
    // Indexed by the key's numeric value, so the entries must follow the order of the enumerators.
    // The assertion below checks only the count: two swapped names would still compile.
    static constexpr char const* NAMES[] = { "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter",
        "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", ":", ",", "\\", "/",
        "|", "?", "[", "]", "`", "-", ".", "+", "=", ";", "'", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A",
        "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
        "X", "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
        "F16", "F17", "F18", "F19", "F20", "!", "{", "}", "F21", "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29",
        "F30", "F31", "F32", "F33", "F34", "F35", "BrowserBack", "Shift", "Right Shift", "Ctrl", "Right Ctrl", "Alt",
        "Right Alt", "Super", "Right Super", "IntlBackslash" };
    static_assert(std::size(NAMES) == static_cast<std::size_t>(LAST_KEY) + 1);
    return NAMES[static_cast<std::size_t>(key)];
}

bool from_keyboard(Event const& event)
{
    return std::holds_alternative<KeyEvent>(event) || std::holds_alternative<TextEvent>(event)
        || std::holds_alternative<ImeEvent>(event) || std::holds_alternative<PasteEvent>(event)
        || std::holds_alternative<CopyEvent>(event) || std::holds_alternative<CutEvent>(event);
}

bool press_typed(std::span<Event const> events, std::size_t press)
{
    // A press in the last slot has no successor: with 3 events, press 2 gives 3 >= 3 and returns
    // before either index is read.
    if (press + 1 >= events.size())
        return false;
    auto const* key = std::get_if<KeyEvent>(&events[press]);
    auto const* text = std::get_if<TextEvent>(&events[press + 1]);
    return key && key->pressed && text && text->from_press;
}

} // namespace gui::input
