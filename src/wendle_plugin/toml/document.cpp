/*
 * Names a parsed value for error messages by its kind, adding the value itself for scalars but
 * leaving out what an array or table holds.
 */
#include "wendle_plugin/toml/document.hpp"

#include "wendle_plugin/toml/write.hpp"

#include <type_traits>

namespace wendle_plugin::toml {

std::string describe(Node const& node)
{
    return std::visit(
        [](auto const& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            std::string out;
            if constexpr (std::is_same_v<T, std::string>) {
                out = "string ";
                append_string(out, value);
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                // The split at 2^63 between signed and unsigned doesn't show here: both read as an
                // integer.
                out = "integer `" + std::to_string(value) + "`";
            } else if constexpr (std::is_same_v<T, double>) {
                out = "floating point `";
                append_float(out, value);
                out += '`';
            } else if constexpr (std::is_same_v<T, bool>) {
                out = value ? "boolean `true`" : "boolean `false`";
            } else if constexpr (std::is_same_v<T, DateTime>) {
                // The two forms that hold both a date and a time share the last wording, with or
                // without an offset.
                out = value.kind == DateKind::LocalDate ? "date `"
                    : value.kind == DateKind::LocalTime ? "time `"
                                                        : "date and time `";
                out += value.text + "`";
            } else if constexpr (std::is_same_v<T, Array>) {
                out = "sequence";
            } else {
                // Table is the one kind left; another alternative added to Node::Kind would also
                // land here and be called a map, without a compile error.
                out = "map";
            }
            return out;
        },
        node.value);
}

} // namespace wendle_plugin::toml
