#pragma once

// `wendle::Zone`: the window's places a script puts menu items and buttons
// in.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wendle_script::names {

class ZoneName : public NameType<ZoneName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_ZONE
#define X(variant, id, menu) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Zone";
    static constexpr std::string_view FULL_NAME = "::wendle::Zone";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_ZONE
#define X(variant, id, menu) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_ZONE
#define X(variant, id, menu) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    /// The place keys, by number: the application files items by these.
    static constexpr std::string_view MENUS[] = {
#define WENDLE_NAMES_ZONE
#define X(variant, id, menu) menu,
#include "wendle_script/names/names.def"
    };

    constexpr ZoneName(Variant variant)
        : NameType(variant)
    {
    }

    /// The zone's place key, under which the application files and looks
    /// for the items of that place. Constant text: a caller keeping it
    /// copies it. It differs from the zone's id for the title bar, the
    /// board tray and the headings, so the two must never stand in for
    /// each other. Defined with the script handles, whose `zones::add` is
    /// its reader on the script side.
    static std::string_view menu(ZoneName zone);
};

static_assert(sizeof(ZoneName) == 1);
static_assert(std::size(ZoneName::MENUS) == ZoneName::COUNT);
extern template class NameType<ZoneName>;

} // namespace wendle_script::names
