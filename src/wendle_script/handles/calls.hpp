#pragma once

// How the UI modules register what a script calls: a handle type's
// description, its value copied out of `self` or made for the script, and
// functions and methods built from plain C++ bodies through the adapter.

#include "rune/adapter.hpp"
#include "rune/context.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/host/host.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_script::handles {

using Registered = rune::Result<void, rune::ContextError>;

inline rune::TypeDesc make_desc(std::string_view module, std::string_view name, bool (*write)(rune::TextSink&))
{
    rune::ItemPath const path { "wendle", std::string(module), std::string(name) };
    return rune::TypeDesc { rune::hash_of(rune::HashDomain::Type, path), path, write };
}

/// The handle `self` holds, copied out: a handle is a few short texts.
template<typename T> rune::Result<T, std::string> self_of(rune::Value const& self)
{
    auto held = self.borrow_ref<T>(T::type());
    if (!held)
        return rune::fail(held.error().describe());
    return T(**held);
}

template<typename T> rune::Result<rune::Value, std::string> handle(rune::NativeCall& cx, T made)
{
    auto value = cx.make_native(T::type(), std::move(made));
    if (!value)
        return rune::fail(value.error().describe());
    return std::move(*value);
}

/// A function of `kinds` whose body is `f`, taking the script's arguments
/// as the adapter gives them.
template<std::size_t N, typename F>
Registered function(rune::Module& module, std::string_view name, std::array<rune::Arg, N> kinds, F f)
{
    auto raw = rune::adapter::build(kinds, std::move(f));
    if (!raw)
        return rune::fail(rune::ContextError { std::string(name) + ": " + raw.error() });
    return module.function(name, std::move(*raw));
}

/// A method of `type` with its argument names (the receiver's first) and
/// its documentation lines.
template<std::size_t N, typename F>
Registered method(rune::Module& module, rune::TypeDesc const& type, std::string_view name,
    std::array<rune::Arg, N> kinds, F f, rune::ArgNames args, rune::DocLines docs)
{
    auto raw = rune::adapter::build(kinds, std::move(f));
    if (!raw)
        return rune::fail(rune::ContextError { std::string(name) + ": " + raw.error() });
    return module.instance_function(type, name, std::move(*raw), std::move(args), std::move(docs));
}

/// A method that keeps its one function argument in the Host's `list`
/// under the key `key_of` gives for the handle, replacing the one kept
/// there; nothing is sent.
template<typename T, typename Key>
Registered keeping(
    rune::Module& module, std::string_view name, host::Keyed host::Host::*list, Key key_of, rune::DocLines docs)
{
    return method(
        module, T::type(), name, std::array { rune::Arg::Any, rune::Arg::Function },
        [list, key_of](rune::NativeCall&, rune::Value self, rune::Value handler) -> rune::Result<void, std::string> {
            auto held = self_of<T>(self);
            if (!held)
                return rune::fail(std::move(held).error());
            host::put(list, key_of(*held), std::move(handler));
            return {};
        },
        { "self", "handler" }, std::move(docs));
}

/// Why a plugin's call that adds `key` and shows what's in the vault is
/// refused: `refusal` without the `notes.read` permission, whatever else is
/// wrong, then the key rule's text; none when it may go on.
inline std::optional<std::string> reading_notes_refused(std::string_view refusal, std::string_view key)
{
    if (!host::held(wendle_plugin::permission::Permission::NotesRead))
        return std::string(refusal);
    return checked(key);
}

/// A method of the handle alone, whose body `f` is given the handle.
template<typename T, typename F>
Registered acting(rune::Module& module, std::string_view name, F f, rune::DocLines docs)
{
    return method(
        module, T::type(), name, std::array { rune::Arg::Any },
        [f](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
            auto held = self_of<T>(self);
            if (!held)
                return rune::fail(std::move(held).error());
            f(std::move(*held));
            return {};
        },
        { "self" }, std::move(docs));
}

} // namespace wendle_script::handles
