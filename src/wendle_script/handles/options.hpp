#pragma once

// The options of one UI call of a script: a title text, or a table of named
// options read once against the keys the call knows, then taken option by
// option. Every error is worded around the noun the call names ("a panel",
// "a menu item", …), and the first one ends the call.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::handles {

/// Why a key can't name what a call adds, as the script is told; none when
/// it can: 1 to 40 bytes, a lowercase ASCII letter first, then lowercase
/// ASCII letters, digits, "-", "_" and ".". A key never holds a slash, so
/// the place keys built from it never clash with another key.
std::optional<std::string> checked(std::string_view key);

class Options {
public:
    using Table = wendle_plugin::store::Value::Table;

    /// The options `value` gives a call that knows the keys `known`: a text
    /// stands for its title, a table for itself. Fails with the converter's
    /// text, "{noun} is given its title, or an object of options" for
    /// another kind, or "{noun} has no option “{key}”" for the first key,
    /// in byte order, that the call doesn't know.
    static rune::Result<Options, std::string> read(
        std::string_view noun, rune::Value const& value, std::initializer_list<std::string_view> known);
    /// The same for a value already plain.
    static rune::Result<Options, std::string> read_plain(
        std::string_view noun, wendle_plugin::store::Value value, std::initializer_list<std::string_view> known);

    /// The title, untrimmed: "{noun} needs a title" when absent or blank
    /// (Unicode white space), "its title is text" for another kind.
    rune::Result<std::string, std::string> title(std::string_view noun) const;
    /// A text option, none when absent; "its {key} is text" otherwise.
    rune::Result<std::optional<std::string>, std::string> text(std::string_view key) const;
    /// A yes-or-no option, false when absent; "its {key} is true or false"
    /// otherwise.
    rune::Result<bool, std::string> flag(std::string_view key) const;
    /// A list of texts, empty when absent; "its {key} is a list of text"
    /// when it isn't a list or an item isn't a text.
    rune::Result<std::vector<std::string>, std::string> texts(std::string_view key = "lines") const;
    /// The option's value as given; none when absent.
    wendle_plugin::store::Value const* get(std::string_view key) const;

    Table const& table() const { return m_table; }

private:
    Table m_table;
};

/// The size measure of a plain value: a text weighs its bytes, a list 8 and
/// its items, a table 8 and each key's bytes and value, anything else 8.
std::uint64_t weight(wendle_plugin::store::Value const& value);

} // namespace wendle_script::handles
