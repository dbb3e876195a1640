/*
 * Writes stored values as the text a note receives. `template_text` picks a form by the type the
 * value holds, calls itself for the items of a list, and leaves floating-point numbers to
 * `number_text`, which scripts' number spelling also rests on.
 */
#include "wendle_script/host/templates.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <variant>

namespace wendle_script::host {

std::string number_text(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number < 0 ? "-inf" : "inf";
    // Whole numbers below 10^15 read as integers, their sign kept.
    if (std::fabs(number) < 1e15 && number == std::trunc(number))
        return fmt::format("{:.0f}", number);
    // The shortest text that reads back the same, never with an exponent;
    // past 10^17 that is the double's own integer digits.
    std::array<char, 400> digits {};
    auto const [last, error]
        = std::to_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed);
    // The largest double has 309 integer digits, so 400 characters leave room to spare; the
    // fallback would write six decimals.
    if (error != std::errc())
        return fmt::format("{:f}", number);
    return std::string(digits.data(), last);
}

std::string template_text(wendle_plugin::store::Value const& value)
{
    using Value = wendle_plugin::store::Value;
    return std::visit(
        [](auto const& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return held ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return fmt::format("{}", held);
            } else if constexpr (std::is_same_v<T, double>) {
                return number_text(held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return held;
            } else if constexpr (std::is_same_v<T, Value::List>) {
                std::string out;
                for (Value const& item : held) {
                    // Compares addresses, because equal items may repeat. `front` is reached only
                    // inside the loop, so an empty list is fine. An item without text keeps its
                    // separator: 1, a table and 2 give "1, , 2".
                    if (&item != &held.front())
                        out += ", ";
                    out += template_text(item);
                }
                return out;
            } else {
                return {};
            }
        },
        value.value);
}

} // namespace wendle_script::host
