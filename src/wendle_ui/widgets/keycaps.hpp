#pragma once
// How a shortcut text is shown as keys: split into one key per modifier and
// one for the key itself, each key name shown as its glyph where it has one.

#include <string_view>
#include <vector>

namespace wendle_ui::widgets {

/// The keys of a shortcut text, as slices of it, in order: the pieces between
/// "+" signs when it holds one (empty pieces dropped), else each leading
/// modifier glyph (⌃ ⌥ ⇧ ⌘) and then the rest when there is any.
std::vector<std::string_view> shortcut_keys(std::string_view text);

/// What a key shows: a glyph or a shorter text for the names that have one
/// ("Slash" shows "/", "Escape" "Esc"), else the name unchanged.
std::string_view key_glyph(std::string_view key);

} // namespace wendle_ui::widgets
