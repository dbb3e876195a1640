/*
 * Checks the command name table while compiling. Each id is counted as following the naming rule
 * or as dotted, and the totals must match the fixed numbers below, so adding or renaming a command
 * means updating them too.
 */
#include "wendle_script/names/command.hpp"

#include "wendle_script/names/rules.hpp"

#include <array>
#include <string_view>

namespace wendle_script::names {

namespace {

    /// How many ids follow the snake-case rule, with digits as words.
    constexpr std::size_t by_rule()
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < CommandName::COUNT; ++i)
            n += rules::follows_rule(CommandName::VARIANTS[i], CommandName::IDS[i], '_', rules::Digits::AreWords);
        return n;
    }

    /// How many ids are dotted with `prefix` as their first word.
    constexpr std::size_t dotted(std::string_view prefix = {})
    {
        std::size_t n = 0;
        for (std::string_view id : CommandName::IDS) {
            std::size_t const dot = id.find('.');
            // An empty prefix counts every dotted id. Otherwise the whole first word must match,
            // so "note" doesn't count an id starting "notes.".
            n += dot != std::string_view::npos && (prefix.empty() || id.substr(0, dot) == prefix);
        }
        return n;
    }

    struct Prefix {
        std::string_view name;
        std::size_t count;
    };
    // The counts add up to 66, the number of dotted ids asserted below.
    constexpr std::array<Prefix, 9> PREFIXES { {
        { "note", 21 },
        { "table", 14 },
        { "vault", 6 },
        { "board", 6 },
        { "view", 6 },
        { "app", 5 },
        { "tabs", 3 },
        { "theme", 3 },
        { "template", 2 },
    } };

    // Comparing the sum with dotted() also catches an id whose first word isn't in the list, which
    // no single count would show.
    constexpr bool prefixes_counted()
    {
        std::size_t total = 0;
        for (Prefix const& p : PREFIXES) {
            if (dotted(p.name) != p.count)
                return false;
            total += p.count;
        }
        return total == dotted();
    }

} // namespace

static_assert(CommandName::COUNT == 145);
static_assert(rules::distinct(CommandName::IDS));
static_assert(by_rule() == 79);
// 79 by rule and 66 dotted make 145, the full count.
static_assert(dotted() == 66 && by_rule() + dotted() == CommandName::COUNT);
static_assert(prefixes_counted());
// Pins the digit rule by example: the 1 is a word of its own, hence the underscore before it.
static_assert(CommandName::name(CommandName::Heading1) == "heading_1");

template class NameType<CommandName>;

} // namespace wendle_script::names
