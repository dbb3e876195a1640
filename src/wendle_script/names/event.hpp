#pragma once

// `wendle::Event`: the application events and their groups as scripts name
// them, where a script would otherwise write the event's name as text.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace wendle_script::names {

class EventName : public NameType<EventName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_EVENT
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Event";
    static constexpr std::string_view FULL_NAME = "::wendle::Event";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_EVENT
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_EVENT
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr EventName(Variant variant)
        : NameType(variant)
    {
    }

    /// The value whose id is `id` byte for byte; none when no id is.
    static constexpr std::optional<EventName> of(std::string_view id)
    {
        for (std::size_t i = 0; i < COUNT; ++i) {
            if (IDS[i] == id)
                return from_index(i);
        }
        return std::nullopt;
    }
};

static_assert(sizeof(EventName) == 1);
extern template class NameType<EventName>;

} // namespace wendle_script::names

namespace wendle_script::host {
/// The host hears scripts' events by these names; the table is the names'.
using EventName = names::EventName;
} // namespace wendle_script::host
