/*
 * Checks the colour name table while compiling, so an edit that breaks its count, its spelling
 * rule or a pinned position stops the build, and instantiates NameType<ColorName> once for
 * everyone.
 */
#include "wendle_script/names/color.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(ColorName::COUNT == 55);
static_assert(rules::distinct(ColorName::IDS));
static_assert(rules::all_follow_rule(ColorName::VARIANTS, ColorName::IDS, '_'));
static_assert(rules::none_ambiguous(ColorName::VARIANTS));
static_assert(ColorName::Bg == 21 && ColorName::Accent == 34 && ColorName::LightboxButton == 54);

template class NameType<ColorName>;

} // namespace wendle_script::names
