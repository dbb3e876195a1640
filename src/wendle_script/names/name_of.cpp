#include "wendle_script/names/name_of.hpp"

#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/zone.hpp"

namespace wendle_script::names {

namespace {

    template<typename T> std::optional<std::string_view> id_if(rune::Value const& value, std::uint64_t hash)
    {
        if (hash != T::type().hash.value)
            return std::nullopt;
        auto held = value.borrow_ref<T>(T::type());
        if (!held)
            return std::nullopt;
        return T::name(**held);
    }

} // namespace

std::optional<std::string_view> name_of(rune::Value const& value)
{
    // The type hash first: a value of another kind is told apart without
    // building the interpreter's mismatch error.
    std::optional<std::uint64_t> const hash = value.native_type_hash();
    if (!hash)
        return std::nullopt;
    if (auto id = id_if<IconName>(value, *hash))
        return id;
    if (auto id = id_if<ColorName>(value, *hash))
        return id;
    if (auto id = id_if<CommandName>(value, *hash))
        return id;
    if (auto id = id_if<EventName>(value, *hash))
        return id;
    if (auto id = id_if<KeySourceName>(value, *hash))
        return id;
    if (auto id = id_if<ZoneName>(value, *hash))
        return id;
    if (auto id = id_if<SideName>(value, *hash))
        return id;
    return id_if<KeyName>(value, *hash);
}

} // namespace wendle_script::names
