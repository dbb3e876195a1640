#pragma once

// The keyboard's road before any widget sees it: which part of the window
// has the keys (for plugins that listen to them), the names keys are told by,
// and the application's shortcuts and Ctrl+1…9 taken out of the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/input.hpp"
#include "wendle_plugin/events.hpp"

namespace wendle_ui::commands {
class CommandRegistry;
} // namespace wendle_ui::commands
namespace wendle_ui::keymap {
class Keymap;
} // namespace wendle_ui::keymap

namespace wendle_app::app::keys {

// Where the keys went and which key it was are what plugins are told, so
// the plugins' events own them.
using wendle_plugin::events::KeySource;
using wendle_plugin::events::SourceKind;
using wendle_plugin::events::Which;
using wendle_plugin::events::wire_name;

/// One key event handed to plugins: "key.down" when `pressed`, else "key.up".
struct Heard {
    Which which;
    KeySource source;
    bool pressed = true;
    bool repeat = false;
};

/// The toolkit's own name of the key ("ArrowDown", "Num1", "OpenCurlyBracket").
std::string_view toolkit_name(gui::input::Key key);
/// A key name in the form plugins see: "Num" dropped from a four-letter
/// "Num…", lower case, a hyphen where a capital follows a small letter.
std::string plugin_name(std::string_view toolkit);
/// The eight keys that name one side's Shift, Control, Alt or Super.
bool side_modifier(gui::input::Key key);

/// What the frame knows about the focus, for `key_source`.
struct Focus {
    bool palette_open = false;
    /// The focused group shows the active note tab and its editor has the keys.
    bool editor = false;
    /// The plugin that took the editor's keys has a running script.
    bool taker_running = false;
    /// The focused group shows a board whose view or one of its cards has the keys.
    bool board = false;
    /// A drawing's view has the keys, in any group.
    bool drawing = false;
    /// A plugin view's field had the text focus last frame: its place.
    std::optional<std::string> plugin_field;
    bool sidebar_tree = false;
    /// The plugin view pressed last: its place and the pass of that press.
    std::optional<std::pair<std::string, std::uint64_t>> plugin_pressed;
    std::uint64_t last_press_pass = 0;
    /// Some widget has the keyboard focus.
    bool any = false;
};

/// Where the keys are, first match wins, and whether a plugin takes the
/// editor's keys.
std::pair<KeySource, bool> key_source(Focus const& focus);

/// The events plugins are told of this frame, in order: every key press and
/// release but the side modifiers.
std::vector<Heard> heard(std::span<gui::input::Event const> events, KeySource const& source, bool take);

/// Removes the text and the key events without Command that a plugin took
/// from the editor: Command shortcuts stay.
void drop_taken(std::vector<gui::input::Event>& events);

/// What the shortcuts took out of a frame's input.
struct Taken {
    /// Application commands in event order, one a press.
    std::vector<std::string> ids;
    /// From Ctrl+1…9: the tab's place in the focused group, 0 to 8.
    std::optional<std::size_t> tab;
};

/// Removes the presses of application-scope shortcuts and the first
/// Ctrl+digit (1 first) from `events`, each with the text it typed, in one
/// pass over them.
Taken take(wendle_ui::keymap::Keymap const& keymap, wendle_ui::commands::CommandRegistry const& registry,
    std::vector<gui::input::Event>& events);

/// Where a frame's input is cut so that what was typed reaches the place
/// it was typed into: at the first application-scope shortcut, Ctrl+digit or
/// pointer press that follows typing (text, an edit of the clipboard, or a
/// key press other than a bare modifier), and at the first typing that
/// follows such a shortcut. Shortcuts run, and a press moves the keyboard
/// focus, before the editors take the frame's typing: keys typed just before
/// Ctrl+Tab would follow the switch into another note, and keys typed just
/// before a click on another tab would reach no note at all. What a shortcut
/// opens takes the keyboard only from the next frame on: keys typed just
/// after Ctrl+P in the same frame would go to the note behind the palette
/// (Ctrl+A and a name typed would replace the note's text). None when
/// nothing needs cutting.
std::optional<std::size_t> cut_after_typing(wendle_ui::keymap::Keymap const& keymap,
    wendle_ui::commands::CommandRegistry const& registry, std::span<gui::input::Event const> events);

/// The tab Ctrl+(place + 1) picks among a group's open tabs; the last
/// place (Ctrl+9) means the last tab.
std::optional<std::uint64_t> tab_at(std::span<std::uint64_t const> tabs, std::size_t place);

} // namespace wendle_app::app::keys
