/*
 * Turns a pass's key events into three things: names and sources to report to plugins, app
 * commands to run, and a tab picked by digit. The functions keep no state between calls; take and
 * drop_taken edit the event list they are given, while heard and cut_after_typing just read it.
 * The zero-based place that take finds for a digit is the kind tab_at resolves to a tab id.
 * cut_after_typing recognises shortcuts by the same keymap and digit tests as take, so a change to
 * one belongs in the other.
 */
#include "wendle_app/app/keys.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_app::app::keys {

namespace input = gui::input;

namespace {

    // In the order of the toolkit's keys; plugins are told these names, so
    // they stay what they are when the toolkit renames its own.
    constexpr std::array<std::string_view, static_cast<std::size_t>(input::LAST_KEY) + 1> NAMES { "ArrowDown",
        "ArrowLeft", "ArrowRight", "ArrowUp", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete",
        "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", "Colon", "Comma", "Backslash", "Slash", "Pipe",
        "Questionmark", "OpenBracket", "CloseBracket", "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon",
        "Quote", "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9", "A", "B", "C", "D",
        "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17",
        "F18", "F19", "F20", "Exclamationmark", "OpenCurlyBracket", "CloseCurlyBracket", "F21", "F22", "F23", "F24",
        "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35", "BrowserBack", "ShiftLeft",
        "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "SuperLeft", "SuperRight",
        "IntlBackslash" };

    // The index is the tab's place, so Num1 is 0 and Num9 is 8; Num0 picks no tab.
    constexpr std::array<input::Key, 9> DIGITS { input::Key::Num1, input::Key::Num2, input::Key::Num3, input::Key::Num4,
        input::Key::Num5, input::Key::Num6, input::Key::Num7, input::Key::Num8, input::Key::Num9 };

    bool upper(char c)
    {
        return c >= 'A' && c <= 'Z';
    }
    bool lower(char c)
    {
        return c >= 'a' && c <= 'z';
    }

    // The toolkit's rule for Ctrl+digit: Ctrl and Command count as one; no
    // Alt, no Shift.
    bool command_digit(input::KeyEvent const& key, input::Key digit)
    {
        input::Modifiers const& m = key.modifiers;
        return key.pressed && key.key == digit && (m.ctrl || m.command) && !m.alt && !m.shift;
    }

} // namespace

// Indexes NAMES by the key's enum value, so a name out of step with the toolkit's order would
// mislabel the keys after it. The view points at static text and stays valid.
std::string_view toolkit_name(input::Key key)
{
    return NAMES[static_cast<std::size_t>(key)];
}

// Lower-cases the name and puts a hyphen where a capital follows a small letter: "PageUp" becomes
// "page-up", while "F11" becomes "f11" without one. The digit keys lose their prefix, so "Num7"
// becomes "7".
std::string plugin_name(std::string_view toolkit)
{
    if (toolkit.size() == 4 && toolkit.starts_with("Num"))
        toolkit.remove_prefix(3);
    std::string out;
    out.reserve(toolkit.size() + 4);
    char before = '\0';
    for (char c : toolkit) {
        if (upper(c) && lower(before))
            out += '-';
        out += upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
        // Holds the letter as the toolkit spelled it, since the lower-cased one would make a run
        // of capitals look like word starts.
        before = c;
    }
    return out;
}

bool side_modifier(input::Key key)
{
    switch (key) {
    case input::Key::ShiftLeft:
    case input::Key::ShiftRight:
    case input::Key::ControlLeft:
    case input::Key::ControlRight:
    case input::Key::AltLeft:
    case input::Key::AltRight:
    case input::Key::SuperLeft:
    case input::Key::SuperRight:
        return true;
    default:
        return false;
    }
}

// The first match wins, so an open palette hides an editor that still has focus. The bool can be
// true just for the editor, when its taker is running.
std::pair<KeySource, bool> key_source(Focus const& focus)
{
    if (focus.palette_open)
        return { { SourceKind::Palette, {} }, false };
    if (focus.editor)
        return { { SourceKind::Editor, {} }, focus.taker_running };
    if (focus.board || focus.drawing)
        return { { SourceKind::Board, {} }, false };
    if (focus.plugin_field)
        return { { SourceKind::Plugin, *focus.plugin_field }, false };
    if (focus.sidebar_tree)
        return { { SourceKind::Sidebar, {} }, false };
    // With nothing focused, keys go to the plugin pressed last, as long as no later press landed
    // elsewhere: pressed in pass 7 with the last press also in 7 it still counts, but not once the
    // last press is in 9.
    if (!focus.any && focus.plugin_pressed && focus.plugin_pressed->second >= focus.last_press_pass)
        return { { SourceKind::Plugin, focus.plugin_pressed->first }, false };
    return { { focus.any ? SourceKind::Field : SourceKind::Window, {} }, false };
}

std::vector<Heard> heard(std::span<input::Event const> events, KeySource const& source, bool take)
{
    std::vector<Heard> out;
    for (input::Event const& event : events) {
        auto const* key = std::get_if<input::KeyEvent>(&event);
        // Modifier keys pressed alone are not reported; their state travels in the flags of the
        // other keys.
        if (!key || side_modifier(key->key))
            continue;
        input::Modifiers const& m = key->modifiers;
        out.push_back(Heard {
            .which = Which { .key = plugin_name(toolkit_name(key->key)),
                .shift = m.shift,
                .ctrl = m.ctrl,
                .alt = m.alt,
                .command = m.command,
                .taken = take && !m.command },
            .source = source,
            .pressed = key->pressed,
            .repeat = key->repeat,
        });
    }
    return out;
}

// Removes the keys that heard marks as taken when its take is true, both presses and releases, so
// the two must agree on leaving Command keys alone. Text goes whatever the modifiers; paste, copy,
// cut and pointer events stay.
void drop_taken(std::vector<input::Event>& events)
{
    std::erase_if(events, [](input::Event const& event) {
        if (std::holds_alternative<input::TextEvent>(event))
            return true;
        auto const* key = std::get_if<input::KeyEvent>(&event);
        return key && !key->modifiers.command;
    });
}

Taken take(wendle_ui::keymap::Keymap const& keymap, wendle_ui::commands::CommandRegistry const& registry,
    std::vector<input::Event>& events)
{
    Taken taken;
    using wendle_ui::keymap::Scope;
    std::vector<wendle_ui::commands::CommandSpec> const& specs = registry.specs();
    // One pass: shortcuts leave the input as they are met, with the text
    // their keys typed; of the Ctrl+digit presses kept, the lowest digit's
    // first one is taken afterwards.
    std::optional<std::pair<std::size_t, std::size_t>> digit; // (n, place among the kept)
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (auto const* key = std::get_if<input::KeyEvent>(&events[i]); key && key->pressed) {
            // The keymap is asked first, so a command bound to Ctrl+1 wins over picking the first
            // tab.
            if (auto const* spec = keymap.command_for(specs, *key, Scope::App)) {
                taken.ids.push_back(spec->id);
                if (input::press_typed(events, i))
                    ++i;
                continue;
            }
            // Looks just for digits lower than the one held: Ctrl+3 then Ctrl+1 ends with place 0,
            // and the Ctrl+3 press stays in the input. An equal digit doesn't replace the first.
            for (std::size_t n = 0; n < DIGITS.size() && (!digit || n < digit->first); ++n) {
                if (command_digit(*key, DIGITS[n])) {
                    digit = std::pair(n, kept);
                    break;
                }
            }
        }
        if (kept != i)
            events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    if (digit) {
        // The stored place is still right, because later events were written behind it. The text
        // is looked for in the compacted list, where the two now lie side by side.
        auto const at = events.begin() + static_cast<std::ptrdiff_t>(digit->second);
        events.erase(at, at + (input::press_typed(events, digit->second) ? 2 : 1));
        taken.tab = digit->first;
    }
    return taken;
}

// Gives the index where the input should be split so typing and shortcuts keep their order: a
// shortcut or pointer press after typing, or typing after a shortcut. For a letter, its text, then
// a shortcut, that is 2. Nothing is given when no such change occurs; an index is at least 1, so
// the first part is not empty.
std::optional<std::size_t> cut_after_typing(wendle_ui::keymap::Keymap const& keymap,
    wendle_ui::commands::CommandRegistry const& registry, std::span<input::Event const> events)
{
    std::vector<wendle_ui::commands::CommandSpec> const& specs = registry.specs();
    auto const shortcut = [&](input::KeyEvent const& key) {
        if (keymap.command_for(specs, key, wendle_ui::keymap::Scope::App))
            return true;
        return std::ranges::any_of(DIGITS, [&](input::Key digit) { return command_digit(key, digit); });
    };
    // Relies on the toolkit's side modifiers being consecutive. Holding Ctrl on the way to a
    // shortcut must not count as typing, or it would force a cut.
    auto const bare_modifier
        = [](input::Key key) { return key >= input::Key::ShiftLeft && key <= input::Key::SuperRight; };
    bool typed = false;
    bool ran = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        input::Event const& event = events[i];
        if (auto const* key = std::get_if<input::KeyEvent>(&event)) {
            if (!key->pressed)
                continue;
            if (shortcut(*key)) {
                if (typed)
                    return i;
                // The shortcut takes what its key typed: that is no typing.
                if (input::press_typed(events, i))
                    ++i;
                ran = true;
                continue;
            }
            if (bare_modifier(key->key))
                continue;
            if (ran)
                return i;
            typed = true;
        } else if (auto const* button = std::get_if<input::PointerButtonEvent>(&event)) {
            if (!button->pressed)
                continue;
            if (typed)
                return i;
        } else if (std::holds_alternative<input::TextEvent>(event) || std::holds_alternative<input::PasteEvent>(event)
            || std::holds_alternative<input::CutEvent>(event) || std::holds_alternative<input::CopyEvent>(event)) {
            if (ran)
                return i;
            typed = true;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> tab_at(std::span<std::uint64_t const> tabs, std::size_t place)
{
    // Place 8 means the last tab, however many there are: with 12 tabs it gives the twelfth, with
    // 3 the third, whereas place 5 of 3 gives none. No tabs gives none too.
    if (place == 8)
        place = tabs.empty() ? 0 : tabs.size() - 1;
    if (place >= tabs.size())
        return std::nullopt;
    return tabs[place];
}

} // namespace wendle_app::app::keys
