#pragma once

// `wendle::Zone` and `wendle::Side`: the window's places a script puts menu
// items and buttons in, and the sides a menu item's card may show at.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace wendle_script::names {

class ZoneName : public NameType<ZoneName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_ZONE
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Zone";
    static constexpr std::string_view FULL_NAME = "::wendle::Zone";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_ZONE
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_ZONE
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    /// The place keys, by number: the application files items by these.
    static constexpr std::string_view MENUS[] = { "note", "file", "folder", "tab", "editor", "board", "board-card",
        "board-arrow", "new-note", "tag", "titlebar/left", "titlebar/right", "tray", "drawing-tray", "header/notes",
        "header/tags", "heading/notes", "heading/tags" };

    constexpr ZoneName(Variant variant)
        : NameType(variant)
    {
    }

    /// The zone's place key.
    static std::string menu(ZoneName zone)
    {
        return std::string(MENUS[zone.index()]);
    }
};

static_assert(sizeof(ZoneName) == 1);
static_assert(std::size(ZoneName::MENUS) == ZoneName::COUNT);
extern template class NameType<ZoneName>;

class SideName : public NameType<SideName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_SIDE
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Side";
    static constexpr std::string_view FULL_NAME = "::wendle::Side";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_SIDE
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_SIDE
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr SideName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(SideName) == 1);
extern template class NameType<SideName>;

} // namespace wendle_script::names
