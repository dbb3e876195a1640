#pragma once

// `wendle::KeySource` and `wendle::Key`: where a key was typed and which
// key it was, as a script's key handler is told.

#include "wendle_plugin/events.hpp"
#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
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

    /// The name of where the keys went, by the source's kind text: every
    /// plugin place is `Plugin`, whatever its own text.
    static KeySourceName of(wendle_plugin::events::KeySource const& source);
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

    /// The key whose id is `id` byte for byte, the lengths compared first;
    /// none when no id is. No trimming and no case folding: "Num0", "A" and
    /// "question-mark" name no key.
    static constexpr std::optional<KeyName> of(std::string_view id)
    {
        for (std::size_t i = 0; i < COUNT; ++i) {
            std::string_view const own = IDS[i];
            if (own.size() == id.size() && std::char_traits<char>::compare(own.data(), id.data(), id.size()) == 0)
                return from_index(i);
        }
        return std::nullopt;
    }

    /// `Num0` to `Num9`: the keys whose id is one digit.
    static constexpr bool is_digit(KeyName key)
    {
        std::string_view const id = name(key);
        return id.size() == 1 && id[0] >= '0' && id[0] <= '9';
    }
    /// `A` to `Z`: the keys whose id is one lower-case letter.
    static constexpr bool is_letter(KeyName key)
    {
        std::string_view const id = name(key);
        return id.size() == 1 && id[0] >= 'a' && id[0] <= 'z';
    }
    /// Shift, Control, Alt and Super themselves, either side.
    static constexpr bool is_modifier(KeyName key)
    {
        return key.index() >= ShiftLeft && key.index() <= SuperRight;
    }
};

static_assert(sizeof(KeyName) == 1);
extern template class NameType<KeyName>;

} // namespace wendle_script::names
