#include "wendle_script/names/zone.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

namespace {

    // A place key is lower-case words, hyphens and at most one slash that
    // sits between two parts: never the "zone/" that marks a plugin's own
    // place, never empty and never ending in the slash.
    constexpr bool place_keys_are_sound()
    {
        for (std::string_view key : ZoneName::MENUS) {
            if (key.empty() || key.ends_with('/') || key.starts_with('/') || key.starts_with("zone/"))
                return false;
            std::size_t slashes = 0;
            for (char c : key) {
                slashes += c == '/';
                if (!rules::is_lower(c) && c != '-' && c != '/')
                    return false;
            }
            if (slashes > 1)
                return false;
        }
        return true;
    }

} // namespace

static_assert(ZoneName::COUNT == 18);
static_assert(rules::distinct(ZoneName::IDS));
static_assert(rules::all_lower_case(ZoneName::IDS));
static_assert(rules::distinct(ZoneName::MENUS));
static_assert(place_keys_are_sound());
static_assert(rules::none_ambiguous(ZoneName::VARIANTS));
static_assert(ZoneName::MENUS[ZoneName::BoardTray] == "tray" && ZoneName::IDS[ZoneName::BoardTray] == "board-tray");
static_assert(ZoneName::MENUS[ZoneName::TitlebarLeft] == "titlebar/left"
    && ZoneName::IDS[ZoneName::TitlebarLeft] == "titlebar-left");

template class NameType<ZoneName>;

} // namespace wendle_script::names
