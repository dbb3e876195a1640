#pragma once

// The handles a script's UI calls give it, and the one routine that puts a
// menu item or a button at a place. A handle names what it put up by key
// only: its methods act by key and never ask whether the object is still up.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <string>
#include <string_view>

namespace wendle_script::handles {

/// `wendle::views::Panel`: a side panel, by its key.
struct Panel {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::views::Tab`: a view shown in a tab, by its key.
struct Tab {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::views::Card`: content for the sidebar's hover cards, by its key.
struct Card {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::sections::Section`: a section of the sidebar, by its key.
struct Section {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::status::Status`: a status bar item, by its key.
struct Status {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::tools::Tool`: a formatting bar button, by its key.
struct Tool {
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::zones::Entry`: a menu item or button, by its place and key.
struct Entry {
    std::string place;
    std::string key;
    static rune::TypeDesc const& type();
};

/// `wendle::zones::OwnZone`: a place the script opened for other plugins.
struct OwnZone {
    std::string key;
    static rune::TypeDesc const& type();
};

/// Whether items at `place` are buttons, which may have menus of their own:
/// the headers' and the title bar's places and the two trays.
bool holds_buttons(std::string_view place);

/// The place key a `zones::add` zone names: a `Zone`'s own, or "zone/" and a
/// plugin's "{id}/{key}" text; the script's error text otherwise.
rune::Result<std::string, std::string> place_of(rune::Value const& zone);

/// Puts a menu item with `options` at `place` (trusted: every caller builds
/// it) under `key`: the key, the options, `card_at`, the title, `icon`,
/// `icon_color` and `card` are read in that order, then `run` is kept under
/// "{place}/{key}" and `AddMenuItem` sent. Gives the item's entry; a failed
/// call keeps and sends nothing.
rune::Result<Entry, std::string> add_menu_item(
    std::string place, std::string_view key, rune::Value const& options, rune::Value run);

} // namespace wendle_script::handles
