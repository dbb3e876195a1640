#pragma once

// The few steps every handle module takes: a handle type's description, a
// handle copied out of its receiver or made for the script, and a method
// registered with its argument names and documentation.

#include "rune/adapter.hpp"
#include "rune/context.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_script::handles::made {

/// The description of `wendle::{module}::{name}`.
inline rune::TypeDesc desc(std::string_view module, std::string_view name, bool (*write)(rune::TextSink&))
{
    rune::ItemPath const path { "wendle", std::string(module), std::string(name) };
    return rune::TypeDesc { rune::hash_of(rune::HashDomain::Type, path), path, write };
}

/// The handle `self` holds, copied out.
template<typename T> rune::Result<T, std::string> self_of(rune::Value const& self)
{
    auto held = self.borrow_ref<T>(T::type());
    if (!held)
        return rune::fail(held.error().describe());
    return T(**held);
}

/// A new handle for the script, charged to the running call.
template<typename T> rune::Result<rune::Value, std::string> handle(rune::NativeCall& cx, T value)
{
    auto made = cx.make_native(T::type(), std::move(value));
    if (!made)
        return rune::fail(made.error().describe());
    return std::move(*made);
}

/// A method of `type` taking `kinds`, with its argument names (the
/// receiver's first) and documentation lines.
template<std::size_t N, typename F>
rune::Result<void, rune::ContextError> method(rune::Module& module, rune::TypeDesc const& type, std::string_view name,
    std::array<rune::Arg, N> kinds, F f, rune::ArgNames args, rune::DocLines docs)
{
    auto raw = rune::adapter::build(kinds, std::move(f));
    if (!raw)
        return rune::fail(rune::ContextError { std::string(name) + ": " + raw.error() });
    return module.instance_function(type, name, std::move(*raw), std::move(args), std::move(docs));
}

} // namespace wendle_script::handles::made
