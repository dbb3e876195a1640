#pragma once

// What every script name type shares. A name type is a unit enumeration of
// the script module `wendle` standing for a fixed set of application ids: a
// script writes `Command::NewNote`, the application only ever sees
// "new_note". A value is one byte, its variant's position in the type's list
// in names.def; that one row gives the variant's name, number, stored byte,
// variant hash and id, so they cannot drift apart.
//
// A type is a class `T : NameType<T>` holding the enumeration `Variant`, its
// `COUNT`, its `TYPE_NAME` (`Command`), its `FULL_NAME` (`::wendle::Command`)
// and the `VARIANTS` and `IDS` tables read from names.def.

#include "rune/context.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "rune/status.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace wendle_script::names {

template<typename T> class NameType {
public:
    constexpr std::size_t index() const { return m_index; }
    constexpr bool operator==(NameType const&) const = default;

    /// The value numbered `index`, or none past the last variant.
    static constexpr std::optional<T> from_index(std::size_t index)
    {
        if (index >= T::COUNT)
            return std::nullopt;
        return T(static_cast<typename T::Variant>(index));
    }

    /// The id of `value`: constant text of the program, never empty and
    /// never allocated.
    static constexpr std::string_view name(T value) { return T::IDS[value.index()]; }

    /// Writes the type's full name, as the interpreter names it in its
    /// registration and run-time errors.
    static bool write_full_name(rune::TextSink& sink) { return sink.write(T::FULL_NAME); }

    /// The type as the interpreter knows it: its hash, item path and full
    /// name writer. Lives for the whole run, as native objects point to it.
    static rune::TypeDesc const& type();

    /// The interpreter's hash of the variant of `value`: the type's path
    /// extended by the variant's name.
    static constexpr rune::Hash variant_hash(T value);

    /// The registration hook that the interpreter runs once when the type is
    /// declared in a module: the variant test, the enumeration, every
    /// variant's unit kind, then the constructors in order. The first
    /// refusal is returned unchanged and nothing before it is undone.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);

    /// The native function a script's `Type::Variant` calls: no arguments,
    /// a new 32-byte object holding variant `I`.
    template<std::size_t I>
    static rune::Status construct(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out);

    /// The variant test the interpreter asks when matching: (value, hash)
    /// to a boolean, one table lookup and one compare.
    static rune::Status is_variant(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out);

protected:
    constexpr explicit NameType(std::uint8_t index)
        : m_index(index)
    {
    }

private:
    std::uint8_t m_index;
};

namespace detail {
    /// The variant hashes of `T`, indexed by number, fixed at build time.
    template<typename T> constexpr std::array<rune::Hash, T::COUNT> variant_hashes()
    {
        std::array<rune::Hash, T::COUNT> hashes {};
        rune::ItemPath const path { "wendle", T::TYPE_NAME };
        for (std::size_t i = 0; i < T::COUNT; ++i)
            hashes[i] = rune::variant_hash_of(path, T::VARIANTS[i]);
        return hashes;
    }
    template<typename T> inline constexpr std::array<rune::Hash, T::COUNT> VARIANT_HASHES = variant_hashes<T>();
    template<typename T>
    inline constexpr rune::Hash TYPE_HASH = rune::type_hash(rune::ItemPath { "wendle", T::TYPE_NAME });
} // namespace detail

template<typename T> constexpr rune::Hash NameType<T>::variant_hash(T value)
{
    return detail::VARIANT_HASHES<T>[value.index()];
}

template<typename T> rune::TypeDesc const& NameType<T>::type()
{
    static rune::TypeDesc const desc { detail::TYPE_HASH<T>, rune::ItemPath { "wendle", T::TYPE_NAME },
        &NameType::write_full_name };
    return desc;
}

template<typename T>
template<std::size_t I>
rune::Status NameType<T>::construct(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
{
    static_assert(I < T::COUNT);
    if (argc != 0)
        return rune::fail(rune::err::argument_count(argc, 0));
    if (auto window = cx.window(first, 0); !window)
        return rune::fail(std::move(window).error());
    auto made = cx.make_native(type(), T(static_cast<typename T::Variant>(I)));
    if (!made)
        return rune::fail(std::move(made).error());
    // A discarded result or a refused slot releases the object, and its
    // charge, with the value.
    return out.put(cx, std::move(*made));
}

template<typename T>
rune::Status NameType<T>::is_variant(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
{
    if (argc != 2)
        return rune::fail(rune::err::argument_count(argc, 2));
    auto window = cx.window(first, 2);
    if (!window)
        return rune::fail(std::move(window).error());
    // Both arguments are moved out of the stack here, not through `take`,
    // whose list would cost an allocation per match: their references go
    // when the call returns, whatever its outcome.
    rune::Value const value = std::exchange((*window)[0], rune::Value::empty());
    rune::Value const hash = std::exchange((*window)[1], rune::Value::empty());
    bool same = false;
    {
        auto self = value.template borrow_ref<T>(type());
        if (!self)
            return rune::fail(rune::err::bad_argument(0, std::move(self).error()));
        if (hash.tag() != rune::Tag::Hash)
            return rune::fail(rune::err::bad_argument(1, rune::err::expected("Hash", hash.type_name())));
        same = detail::VARIANT_HASHES<T>[(*self)->index()].value == hash.raw_u64();
    }
    return out.put(cx, rune::Value::boolean(same));
}

namespace detail {
    template<typename T, std::size_t... I>
    constexpr std::array<rune::NativeFn, sizeof...(I)> constructors(std::index_sequence<I...>)
    {
        return { &NameType<T>::template construct<I>... };
    }
} // namespace detail

template<typename T> rune::Result<void, rune::ContextError> NameType<T>::declare(rune::Module& module)
{
    rune::TypeDesc const& desc = type();
    if (auto r = module.associated_function(rune::Protocol::IS_VARIANT, desc, &NameType::is_variant); !r)
        return r;
    auto meta = module.type_meta(desc.hash);
    if (!meta)
        return rune::fail(std::move(meta).error());
    auto variants = (*meta)->make_enum(T::VARIANTS);
    if (!variants)
        return rune::fail(std::move(variants).error());
    // Every kind before any constructor: a variant is complete only once
    // the whole list is described.
    for (std::size_t i = 0; i < T::COUNT; ++i) {
        if (auto r = (*variants)->set_kind(i, rune::VariantKind::Unit); !r)
            return r;
    }
    static constexpr std::array<rune::NativeFn, T::COUNT> CONSTRUCTORS
        = detail::constructors<T>(std::make_index_sequence<T::COUNT> {});
    for (std::size_t i = 0; i < T::COUNT; ++i) {
        auto variant = module.variant_meta(desc.hash, i);
        if (!variant)
            return rune::fail(std::move(variant).error());
        if (auto r = (*variant)->set_constructor(CONSTRUCTORS[i]); !r)
            return r;
    }
    return {};
}

} // namespace wendle_script::names
