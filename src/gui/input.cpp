#include "gui/input.hpp"

namespace gui::input {

char const* key_name(Key key)
{
    static constexpr char const* NAMES[] = { "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter",
        "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", ":", ",", "\\", "/",
        "|", "?", "[", "]", "`", "-", ".", "+", "=", ";", "'", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A",
        "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
        "X", "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
        "F16", "F17", "F18", "F19", "F20" };
    static_assert(std::size(NAMES) == static_cast<std::size_t>(Key::F20) + 1);
    return NAMES[static_cast<std::size_t>(key)];
}

} // namespace gui::input
