/*
 * Translates between easing curves and the names plugins write for them, both ways through one
 * table of names.
 */
#include "wendle_plugin/animation/ease.hpp"

#include <array>

namespace wendle_plugin::animation {

namespace {
    // The order must match Ease::Member: named casts a position here to a Member, and name uses
    // the Member as the position.
    constexpr std::array<std::string_view, 8> NAMES { "linear", "in", "out", "in_out", "smooth", "back", "spring",
        "step" };
}

std::optional<Ease> Ease::named(std::string_view name)
{
    for (std::size_t i = 0; i < NAMES.size(); ++i)
        if (NAMES[i] == name)
            return Ease(static_cast<Member>(i));
    return std::nullopt;
}

std::string const& Ease::names()
{
    static std::string const joined = [] {
        std::string out;
        for (std::string_view name : NAMES) {
            if (!out.empty())
                out += ", ";
            out += name;
        }
        return out;
    }();
    return joined;
}

std::string_view Ease::name(Ease ease)
{
    return NAMES[ease.member()];
}

} // namespace wendle_plugin::animation
