/*
 * Checks the key and key source tables at build time, maps an event's key source to its script
 * name, and emits both base class instantiations. The key checks guard more than spelling, since
 * the header's key tests read ids and number ranges.
 */
#include "wendle_script/names/key.hpp"

#include "wendle_script/names/rules.hpp"

namespace wendle_script::names {

static_assert(KeySourceName::COUNT == 7);
static_assert(rules::distinct(KeySourceName::IDS));
static_assert(rules::all_lower_case(KeySourceName::IDS));
static_assert(rules::all_follow_rule(KeySourceName::VARIANTS, KeySourceName::IDS, '-'));

namespace {

    constexpr std::size_t longest(std::string_view const (&ids)[KeyName::COUNT])
    {
        std::size_t most = 0;
        for (std::string_view id : ids)
            most = id.size() > most ? id.size() : most;
        return most;
    }

    // The icon rule with digits kept, but the digit keys are their digits.
    constexpr bool keys_follow_rule()
    {
        for (std::size_t i = 0; i < KeyName::COUNT; ++i) {
            std::string_view const variant = KeyName::VARIANTS[i];
            std::string_view const id = KeyName::IDS[i];
            // `Num7` must have the id "7"; any other variant goes through the rule with digits
            // kept in their word, so `F35` gives "f35".
            if (variant.size() == 4 && variant.starts_with("Num")) {
                if (id != variant.substr(3) || !rules::is_digit(id[0]))
                    return false;
            } else if (!rules::follows_rule(variant, id, '-', rules::Digits::InWord)) {
                return false;
            }
        }
        return true;
    }

} // namespace

static_assert(KeyName::COUNT == 117);
static_assert(rules::distinct(KeyName::IDS));
static_assert(keys_follow_rule());
static_assert(longest(KeyName::IDS) == 19 && KeyName::name(KeyName::CloseCurlyBracket) == "close-curly-bracket");
// Pins row positions: `is_modifier` is a range test on these numbers, so a row moved into or out
// of that range would change its answer.
static_assert(KeyName::Num0 == 36 && KeyName::A == 46 && KeyName::F35 == 106 && KeyName::ShiftLeft == 108
    && KeyName::IntlBackslash == 116);

KeySourceName KeySourceName::of(wendle_plugin::events::KeySource const& source)
{
    // The match is by text, not by number, so the two lists need not share an order.
    std::string_view const kind = wendle_plugin::events::wire_name(source.kind);
    for (std::size_t i = 0; i < COUNT; ++i) {
        // The loop keeps `i` below `COUNT`, so `from_index` has a value to dereference.
        if (IDS[i] == kind)
            return *from_index(i);
    }
    // Every kind text is an id; a kind added without its name reads as the
    // window, which claims nothing.
    return Window;
}

template class NameType<KeySourceName>;
template class NameType<KeyName>;

} // namespace wendle_script::names
