/*
 * Checks the names and options a script hands over and measures how heavy a value is. Options are
 * read in two stages: read and read_plain settle the shape and refuse unknown keys, then the
 * getters check the type of one option as it is asked for. An option that is left out gives an
 * empty result, except the title, which must be there. Errors come back as text worded for the
 * script's author.
 */
#include "wendle_script/handles/options.hpp"

#include "wendle_script/values.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace wendle_script::handles {

using wendle_plugin::store::Value;

// Returns the refusal, or nothing when the key is good. "a.b-1" passes; "1a", "Add" and an empty
// key don't. The empty test comes first because front() needs a character, and since each allowed
// character is one byte, 40 bytes are also 40 characters.
std::optional<std::string> checked(std::string_view key)
{
    auto const lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto const allowed = [&](char c) { return lower(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'; };
    // A byte test of the first byte is the whole test of the first
    // character: a character outside ASCII never starts with a letter's byte.
    bool const fits = !key.empty() && key.size() <= 40 && lower(key.front()) && std::ranges::all_of(key, allowed);
    if (fits)
        return std::nullopt;
    return fmt::format(
        "\u201c{}\u201d can't name what it adds: use lowercase letters, digits, - _ and ., starting with a letter",
        key);
}

rune::Result<Options, std::string> Options::read(
    std::string_view noun, rune::Value const& value, std::initializer_list<std::string_view> known)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return rune::fail(std::move(plain).error());
    return read_plain(noun, std::move(*plain), known);
}

// A bare text is short for an object with just a title: "Save" becomes { title: "Save" }. It then
// goes through the same key test, so it is accepted only where `known` lists "title".
rune::Result<Options, std::string> Options::read_plain(
    std::string_view noun, Value value, std::initializer_list<std::string_view> known)
{
    Options out;
    if (auto* text = std::get_if<std::string>(&value.value))
        out.m_table.emplace("title", std::move(*text));
    else if (auto* table = std::get_if<Table>(&value.value))
        out.m_table = std::move(*table);
    else
        return rune::fail(fmt::format("{} is given its title, or an object of options", noun));
    // The table's own order is byte order, so the first unknown key is the
    // one a reader of the sorted keys meets first.
    for (auto const& [key, held] : out.m_table) {
        // Only keys are tested here. A known key with a value of the wrong type passes and is
        // refused by the getter that reads it.
        if (std::ranges::find(known, std::string_view(key)) == known.end())
            return rune::fail(fmt::format("{} has no option \u201c{}\u201d", noun, key));
    }
    return out;
}

// The pointer leads into m_table, so it is good only as long as this Options lives unchanged. Null
// means the option wasn't given.
Value const* Options::get(std::string_view key) const
{
    auto const found = m_table.find(std::string(key));
    return found == m_table.end() ? nullptr : &found->second;
}

rune::Result<std::string, std::string> Options::title(std::string_view noun) const
{
    Value const* held = get("title");
    if (held && !held->as_str())
        return rune::fail(std::string("its title is text"));
    // Reached only with no title or with a text one, so as_str can be dereferenced. Trimming
    // serves the test alone: " Hi " comes back with its spaces.
    if (!held || wendle_shared::utf8::trim(*held->as_str()).empty())
        return rune::fail(fmt::format("{} needs a title", noun));
    return std::string(*held->as_str());
}

rune::Result<std::optional<std::string>, std::string> Options::text(std::string_view key) const
{
    Value const* held = get(key);
    if (!held)
        return std::optional<std::string>();
    if (!held->as_str())
        return rune::fail(fmt::format("its {} is text", key));
    return std::optional<std::string>(std::string(*held->as_str()));
}

// Left out means false. Nothing is converted: the text "true" is an error.
rune::Result<bool, std::string> Options::flag(std::string_view key) const
{
    Value const* held = get(key);
    if (!held)
        return false;
    if (auto const* flag = std::get_if<bool>(&held->value))
        return *flag;
    return rune::fail(fmt::format("its {} is true or false", key));
}

// All or nothing: one item that isn't text fails the whole list. An option left out and an empty
// list both give an empty result.
rune::Result<std::vector<std::string>, std::string> Options::texts(std::string_view key) const
{
    std::vector<std::string> out;
    Value const* held = get(key);
    if (!held)
        return out;
    auto const* list = std::get_if<Value::List>(&held->value);
    if (!list)
        return rune::fail(fmt::format("its {} is a list of text", key));
    for (Value const& item : *list) {
        if (!item.as_str())
            return rune::fail(fmt::format("its {} is a list of text", key));
        out.emplace_back(*item.as_str());
    }
    return out;
}

// An estimate, not an encoded size: texts and keys count their bytes, and each list, table or
// other value counts 8. { "a": [1, "bcd"] } weighs 8 + 1 for the table and its key, 8 for the
// list, 8 for the number and 3 for the text: 28.
std::uint64_t weight(Value const& value)
{
    // A stack of its own: a value from outside a script may nest deeper
    // than the thread's stack would take.
    std::uint64_t total = 0;
    // Holds pointers into `value`, so nothing is copied. Items come off last first, which doesn't
    // matter to a sum.
    std::vector<Value const*> left { &value };
    while (!left.empty()) {
        Value const* next = left.back();
        left.pop_back();
        if (auto const* text = std::get_if<std::string>(&next->value)) {
            total += text->size();
        } else if (auto const* list = std::get_if<Value::List>(&next->value)) {
            total += 8;
            for (Value const& item : *list)
                left.push_back(&item);
        } else if (auto const* table = std::get_if<Value::Table>(&next->value)) {
            total += 8;
            for (auto const& [key, item] : *table) {
                total += key.size();
                left.push_back(&item);
            }
        } else {
            total += 8;
        }
    }
    return total;
}

} // namespace wendle_script::handles
