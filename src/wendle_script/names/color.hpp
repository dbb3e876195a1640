#pragma once

// `wendle::Color`: the theme's colour slots as scripts name them, all but
// "math". From `Accent` on, a theme slot's position is one past the number
// here: a colour reaches the theme by its key alone.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wendle_script::names {

class ColorName : public NameType<ColorName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_COLOR
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Color";
    static constexpr std::string_view FULL_NAME = "::wendle::Color";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_COLOR
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_COLOR
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr ColorName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(ColorName) == 1);
extern template class NameType<ColorName>;

} // namespace wendle_script::names
