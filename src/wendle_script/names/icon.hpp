/*
 * Expands the icon rows of names.def three times, into enumerators, variant texts and ids, so one
 * position selects the same row in all three. A value holds just that position, and the base class
 * looks up the rest.
 */
#pragma once

// `wendle::Icon`: the built-in icons as scripts name them, in the icon set's
// order and with its ids.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wendle_script::names {

class IconName : public NameType<IconName> {
public:
    // Enumerators count up from 0 in row order, so moving a row renumbers icons; one byte leaves
    // room for 256.
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_ICON
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Icon";
    static constexpr std::string_view FULL_NAME = "::wendle::Icon";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_ICON
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_ICON
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr IconName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(IconName) == 1);
extern template class NameType<IconName>;

} // namespace wendle_script::names
