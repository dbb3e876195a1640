#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_script::values {

rune::Result<rune::Value, std::string> to_rune_at(wendle_plugin::store::Value const& value, std::size_t depth)
{
    using wendle_plugin::store::Value;
    if (depth > DEPTH_LIMIT)
        return rune::fail(
            fmt::format("it nests more than {} deep: lists and objects go at most {} deep", DEPTH_LIMIT, DEPTH_LIMIT));
    auto made = [](rune::Result<rune::Value, rune::VmError> result) -> rune::Result<rune::Value, std::string> {
        if (!result)
            return rune::fail(result.error().describe());
        return std::move(*result);
    };
    return std::visit(
        [&](auto const& held) -> rune::Result<rune::Value, std::string> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return rune::Value::boolean(held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return rune::Value::integer(held);
            } else if constexpr (std::is_same_v<T, double>) {
                return rune::Value::real(held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return made(rune::Value::string(held));
            } else if constexpr (std::is_same_v<T, Value::List>) {
                std::vector<rune::Value> items;
                items.reserve(held.size());
                for (Value const& item : held) {
                    auto converted = to_rune_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    items.push_back(std::move(*converted));
                }
                return made(rune::Value::vec(items));
            } else {
                std::vector<std::pair<std::string_view, rune::Value>> entries;
                entries.reserve(held.size());
                for (auto const& [key, item] : held) {
                    auto converted = to_rune_at(item, depth + 1);
                    if (!converted)
                        return converted;
                    entries.emplace_back(key, std::move(*converted));
                }
                return made(rune::Value::object(entries));
            }
        },
        value.value);
}

} // namespace wendle_script::values
