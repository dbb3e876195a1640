#pragma once

// `wendle::Command`: the application's commands as scripts name them. The
// application takes a command by its id alone: this list's order is not the
// keymap's, so a number here is never a `wendle_ui::keymap::Command`.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wendle_script::names {

class CommandName : public NameType<CommandName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_COMMAND
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Command";
    static constexpr std::string_view FULL_NAME = "::wendle::Command";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_COMMAND
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_COMMAND
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr CommandName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(CommandName) == 1);
extern template class NameType<CommandName>;

} // namespace wendle_script::names
