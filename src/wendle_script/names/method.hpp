#pragma once

// `wendle::Tone`, `wendle::Side` and `wendle::Method`: names for choices the
// script interface otherwise takes as short texts. The application never
// holds their values; it reads the ids, so a script may write either.

#include "wendle_script/names/name_type.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wendle_script::names {

/// The look of a button or pill in a plugin's view; a text that is no
/// tone's id looks plain.
class ToneName : public NameType<ToneName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_TONE
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Tone";
    static constexpr std::string_view FULL_NAME = "::wendle::Tone";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_TONE
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_TONE
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr ToneName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(ToneName) == 1);
extern template class NameType<ToneName>;

/// A side of something on the screen, such as where a menu item's card
/// shows.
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

/// The HTTP method of a script's web request, its id as sent.
class MethodName : public NameType<MethodName> {
public:
    enum Variant : std::uint8_t {
#define WENDLE_NAMES_METHOD
#define X(variant, id) variant,
#include "wendle_script/names/names.def"
    };

    static constexpr std::string_view TYPE_NAME = "Method";
    static constexpr std::string_view FULL_NAME = "::wendle::Method";
    static constexpr std::string_view VARIANTS[] = {
#define WENDLE_NAMES_METHOD
#define X(variant, id) #variant,
#include "wendle_script/names/names.def"
    };
    static constexpr std::string_view IDS[] = {
#define WENDLE_NAMES_METHOD
#define X(variant, id) id,
#include "wendle_script/names/names.def"
    };
    static constexpr std::size_t COUNT = std::size(VARIANTS);

    constexpr MethodName(Variant variant)
        : NameType(variant)
    {
    }
};

static_assert(sizeof(MethodName) == 1);
extern template class NameType<MethodName>;

} // namespace wendle_script::names
