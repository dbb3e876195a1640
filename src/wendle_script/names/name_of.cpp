#include "wendle_script/names/name_of.hpp"

#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/method.hpp"
#include "wendle_script/names/zone.hpp"

namespace wendle_script::names {

namespace {

    /// Whether `hash` is `T`'s; if so, `id` is the value's id, or stays
    /// none when the value is held for writing.
    template<typename T>
    bool try_type(rune::Value const& value, std::uint64_t hash, std::optional<std::string_view>& id)
    {
        if (hash != detail::TYPE_HASH<T>.value)
            return false;
        if (auto held = value.borrow_ref<T>(T::type()))
            id = T::name(**held);
        return true;
    }

    /// The first of `T...` whose type `hash` is decides; the rest can't be.
    template<typename... T> std::optional<std::string_view> first_of(rune::Value const& value, std::uint64_t hash)
    {
        std::optional<std::string_view> id;
        (try_type<T>(value, hash, id) || ...);
        return id;
    }

} // namespace

std::optional<std::string_view> name_of(rune::Value const& value)
{
    // The kind first: a plain value is told apart without looking further,
    // and another type's object without building a mismatch error.
    std::optional<std::uint64_t> const hash = value.native_type_hash();
    if (!hash)
        return std::nullopt;
    return first_of<IconName, ColorName, ToneName, SideName, MethodName, CommandName, ZoneName, KeySourceName, KeyName,
        EventName>(value, *hash);
}

} // namespace wendle_script::names
