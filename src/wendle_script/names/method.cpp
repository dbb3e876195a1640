/*
 * Checks the tone, side and method tables at build time and emits their base class instantiations;
 * tone and side ids are lower case, method ids capitals.
 */
#include "wendle_script/names/method.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(ToneName::COUNT == 5);
static_assert(rules::distinct(ToneName::IDS));
// The rule alone would let digits through, pairing `Low2` with "low2"; this check refuses them,
// and empty ids too.
static_assert(rules::all_lower_case(ToneName::IDS));
static_assert(rules::all_follow_rule(ToneName::VARIANTS, ToneName::IDS, '-'));

static_assert(SideName::COUNT == 4);
static_assert(rules::distinct(SideName::IDS));
static_assert(rules::all_lower_case(SideName::IDS));
static_assert(rules::all_follow_rule(SideName::VARIANTS, SideName::IDS, '-'));

static_assert(MethodName::COUNT == 7);
static_assert(rules::distinct(MethodName::IDS));
// `Get` must pair with "GET", letter for letter; a digit or hyphen fails.
static_assert(rules::all_capitals(MethodName::VARIANTS, MethodName::IDS));
static_assert(MethodName::name(MethodName::Get) == "GET" && MethodName::name(MethodName::Options) == "OPTIONS");

template class NameType<ToneName>;
template class NameType<SideName>;
template class NameType<MethodName>;

} // namespace wendle_script::names
