#pragma once

// The surfaces a script puts up that carry callbacks (panels, tabs and
// sections), and the dialogs it has waiting on the user, as its Host keeps
// them. Each step borrows the Host on its own: never while a script value is
// converted or a message is sent.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_script/handles.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendle_script::handles {

/// The most dialogs and wizards of one script waiting on the user at once.
inline constexpr std::size_t WAITING_LIMIT = 3;

/// Puts up a panel or a tab (`kind`) under `key` with its `options` and its
/// `render` function: the key, the options, the title, the icon and (for a
/// tab) `wide` are checked in that order, then a clash with the other kind
/// under the same key; only then is the function kept, the surface noted and
/// `AddSurface` sent. A failed call keeps and sends nothing.
rune::Result<void, std::string> add_built(
    Surface kind, std::string_view key, rune::Value const& options, rune::Value render);

/// Takes a panel, tab or section away with the callbacks it owns and tells
/// the application, whether or not it was up.
void take_away(Surface kind, std::string const& key);

/// Sends the script's suggestions for `text` in the field `target` of the
/// view `name` (a view key, or "@settings"): `items` as plain data, neither
/// shape nor length checked, for the application's reader keeps what it
/// can. Fails with the conversion's text, sending nothing.
rune::Result<void, std::string> send_suggestions(
    std::string_view name, std::string_view target, std::string_view text, rune::Value const& items);

/// Notes a dialog waiting on the user and gives its new id; with
/// `WAITING_LIMIT` waiting, "it has 3 dialogs waiting on the user already"
/// and nothing is kept. Ids are never given twice in one run.
rune::Result<std::uint64_t, std::string> ask(Waiting waiting);

} // namespace wendle_script::handles
