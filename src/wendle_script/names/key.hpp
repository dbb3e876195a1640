#pragma once

// `wendle::KeySource` and `wendle::Key`: where a key was typed and which
// key it was, as a script's key handler is told.

#include "wendle_plugin/events.hpp"
#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace wendle_script::names {

class KeySourceName : public NameType<KeySourceName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_KEY_SOURCE
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "KeySource";
    static constexpr std::string_view FULL_NAME = "::wendle::KeySource";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_KEY_SOURCE
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_KEY_SOURCE
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr KeySourceName(Variant variant)
        : NameType(variant)
    {
    }

    /// The name of the place kind `kind`; a plugin's own place is `Plugin`
    /// whatever its text.
    static constexpr KeySourceName of(wendle_plugin::events::SourceKind kind)
    {
        return KeySourceName(static_cast<Variant>(static_cast<std::uint8_t>(kind)));
    }
};

static_assert(sizeof(KeySourceName) == 1);
extern template class NameType<KeySourceName>;

class KeyName : public NameType<KeyName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_KEY
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Key";
    static constexpr std::string_view FULL_NAME = "::wendle::Key";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_KEY
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_KEY
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr KeyName(Variant variant)
        : NameType(variant)
    {
    }

    /// The value whose id is `id` byte for byte; none when no id is.
    static constexpr std::optional<KeyName> of(std::string_view id)
    {
        for (std::size_t i = 0; i < COUNT; ++i) {
            if (IDS[i] == id)
                return from_index(i);
        }
        return std::nullopt;
    }
};

static_assert(sizeof(KeyName) == 1);
extern template class NameType<KeyName>;

} // namespace wendle_script::names
