#pragma once

// What a host offers scripts: modules of native functions, installed into a
// context that the build resolves paths against. A context is built once,
// then shared; native handlers are held by `std::shared_ptr`, so copies of
// a module or a context call the same handlers.

#include "rune/adapter.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace rune {

struct TypeInfo;
struct FnInfo;

struct ContextError {
    std::string message;
};

/// The interpreter's questions a native type may answer.
enum class Protocol : uint8_t { GET, IS_VARIANT, DISPLAY, PARTIAL_EQ, INTO_ITER, NEXT };
std::string_view protocol_name(Protocol p);

enum class VariantKind : uint8_t { Unset, Unit };

using Handler = std::shared_ptr<NativeHandler const>;
using ArgNames = std::vector<std::string>;
/// Documentation lines as doc comments give them, each with its leading
/// blank.
using DocLines = std::vector<std::string>;

class VariantMeta {
public:
    std::string const& name() const { return m_name; }
    Hash hash() const { return m_hash; }
    VariantKind kind() const { return m_kind; }
    Handler const& constructor() const { return m_constructor; }

    /// Sets the function that makes the variant's value when a script
    /// names it; refused when one is set.
    Result<void, ContextError> set_constructor(NativeFn fn);
    Result<void, ContextError> set_constructor(NativeFunction fn);

private:
    friend class VariantList;
    friend class TypeMeta;
    std::string m_name;
    std::string m_type;
    Hash m_hash;
    VariantKind m_kind = VariantKind::Unset;
    Handler m_constructor;
};

class VariantList {
public:
    std::size_t size() const { return m_variants.size(); }
    VariantMeta& operator[](std::size_t i) { return m_variants[i]; }
    VariantMeta const& operator[](std::size_t i) const { return m_variants[i]; }
    Result<void, ContextError> set_kind(std::size_t index, VariantKind kind);

private:
    friend class TypeMeta;
    std::string m_type;
    std::vector<VariantMeta> m_variants;
};

/// What a native type is: an enumeration, a structure of named fields, or
/// not yet specified.
class TypeMeta {
public:
    enum class Spec : uint8_t { None, Enum, Struct };

    TypeDesc const& desc() const { return m_desc; }
    Spec spec() const { return m_spec; }
    VariantList const& variants() const { return m_variants; }
    VariantList& variants() { return m_variants; }
    std::vector<std::string> const& fields() const { return m_fields; }

    /// Makes the type an enumeration of `names`, in order, each variant
    /// without kind or constructor; refused when the type is specified.
    Result<VariantList*, ContextError> make_enum(std::span<std::string_view const> names);

private:
    friend class Module;
    TypeDesc m_desc;
    Spec m_spec = Spec::None;
    VariantList m_variants;
    std::vector<std::string> m_fields;
};

struct InstanceFunction {
    std::string name;
    Handler handler;
    ArgNames args;
    DocLines docs;
};

/// A native type as a module holds it.
struct NativeType {
    TypeMeta meta;
    std::map<Protocol, Handler> protocols;
    std::map<std::string, Handler, std::less<>> getters;
    std::vector<InstanceFunction> functions;

    Handler const* protocol(Protocol p) const
    {
        auto const it = protocols.find(p);
        return it == protocols.end() ? nullptr : &it->second;
    }
    Handler const* getter(std::string_view field) const
    {
        auto const it = getters.find(field);
        return it == getters.end() ? nullptr : &it->second;
    }
    InstanceFunction const* function(std::string_view name) const;
};

/// What a module holds, read back in registration order, for tests and
/// tooling.
struct ModuleMeta {
    struct Type {
        std::string full_name;
        std::vector<std::string> variants;
        /// Per variant: whether it has a constructor.
        std::vector<bool> constructors;
        std::vector<std::string> fields;
        /// The protocols answered, by name, and the fields with getters.
        std::vector<std::string> protocols;
        std::vector<std::string> getters;
    };
    struct Function {
        /// `::wendle::log::info`, or `::wendle::Note::title` for an
        /// instance function.
        std::string full_name;
        ArgNames args;
        DocLines docs;
    };
    std::vector<Type> types;
    std::vector<Function> functions;
};

/// One item of the native tree.
struct NativeEntry {
    enum class Kind : uint8_t { Module, Function, Type, Constant, NativeType, NativeVariant };
    Kind kind = Kind::Module;
    /// For native types and their variants.
    std::shared_ptr<NativeType const> native;
    std::size_t variant = 0;
    std::shared_ptr<NativeHandler const> handler;
    /// For the interpreter's own types (`String`, `Vec`, ...).
    TypeInfo const* type = nullptr;
    /// For the interpreter's own functions (`Some`, `drop`, ...).
    FnInfo const* builtin = nullptr;
    Immediate constant;
};

/// A native method of one of the interpreter's own kinds.
struct NativeMethod {
    Tag receiver = Tag::Unit;
    std::shared_ptr<NativeHandler const> handler;
};

class Module {
public:
    explicit Module(ItemPath path);

    ItemPath const& path() const { return m_path; }

    Result<void, ContextError> function(std::string_view name, NativeFn fn);
    Result<void, ContextError> function(std::string_view name, NativeFunction fn);
    /// A typed function of no arguments (adapter.hpp).
    template<typename F>
    requires std::is_invocable_v<F const&, NativeCall&> Result<void, ContextError> function(
        std::string_view name, F adapter)
    {
        return typed(name, std::array<Arg, 0> {}, std::move(adapter));
    }
    /// A typed function (adapter.hpp): one kind per argument.
    template<typename F> Result<void, ContextError> function(std::string_view name, Arg a, F adapter)
    {
        return typed(name, std::array<Arg, 1> { a }, std::move(adapter));
    }
    template<typename F> Result<void, ContextError> function(std::string_view name, Arg a, Arg b, F adapter)
    {
        return typed(name, std::array<Arg, 2> { a, b }, std::move(adapter));
    }
    template<typename F> Result<void, ContextError> function(std::string_view name, Arg a, Arg b, Arg c, F adapter)
    {
        return typed(name, std::array<Arg, 3> { a, b, c }, std::move(adapter));
    }
    template<typename F>
    Result<void, ContextError> function(std::string_view name, Arg a, Arg b, Arg c, Arg d, F adapter)
    {
        return typed(name, std::array<Arg, 4> { a, b, c, d }, std::move(adapter));
    }
    /// A method of values tagged `receiver` (the interpreter's own kinds),
    /// also reachable by path as `{type_path}::{name}` with the receiver
    /// first (`Vec::sort(v)`).
    Result<void, ContextError> method(
        std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFn fn);
    Result<void, ContextError> method(
        std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFunction fn);
    /// A constant item.
    Result<void, ContextError> constant(std::string_view name, Value value);

    // --- Native types -----------------------------------------------------------
    using Hook = std::function<Result<void, ContextError>(Module&)>;
    /// Records the type under its path, then runs `hook` once; "conflicting
    /// type `{full name}`" (before the hook) when the path or the hash is
    /// present.
    Result<void, ContextError> declare_type(TypeDesc const& type, Hook const& hook = {});
    Result<void, ContextError> associated_function(Protocol protocol, TypeDesc const& type, NativeFn fn);
    Result<void, ContextError> associated_function(Protocol protocol, TypeDesc const& type, NativeFunction fn);
    /// The `GET` handler of field `name`: `value.name` in scripts.
    Result<void, ContextError> field_function(
        Protocol protocol, TypeDesc const& type, std::string_view name, NativeFn fn);
    Result<TypeMeta*, ContextError> type_meta(Hash type);
    Result<VariantMeta*, ContextError> variant_meta(Hash type, std::size_t index);
    /// A method of the type's values: `value.name(..)`, the receiver first.
    Result<void, ContextError> instance_function(
        TypeDesc const& type, std::string_view name, NativeFn fn, ArgNames args = {}, DocLines docs = {});
    Result<void, ContextError> instance_function(
        TypeDesc const& type, std::string_view name, NativeFunction fn, ArgNames args = {}, DocLines docs = {});
    /// Makes the type a structure of named fields, without constructor or
    /// readers.
    Result<void, ContextError> struct_fields(TypeDesc const& type, std::span<std::string_view const> names);

    ModuleMeta meta() const;

private:
    friend class Context;
    struct Method {
        std::vector<Tag> receivers;
        std::string name;
        std::shared_ptr<NativeHandler const> handler;
    };
    Result<void, ContextError> add(std::string path, NativeEntry entry);

    template<typename F, std::size_t N>
    Result<void, ContextError> typed(std::string_view name, std::array<Arg, N> kinds, F adapter)
    {
        auto raw = adapter::build(kinds, std::move(adapter));
        if (!raw)
            return fail(ContextError { "`" + m_path.join(name).text() + "`: " + raw.error() });
        return function(name, std::move(*raw));
    }
    NativeType* type_of(Hash hash);
    Result<NativeType*, ContextError> declared(TypeDesc const& type);

    ItemPath m_path;
    std::vector<std::pair<std::string, NativeEntry>> m_items;
    std::vector<Method> m_methods;
    std::deque<NativeType> m_types;
    std::vector<ModuleMeta::Function> m_functions;
};

namespace testing {
    /// Test builds only: the `n`-th module-building operation from now on
    /// (1 the next) is refused as memory refused; 0 refuses none.
    void refuse_building_at(std::size_t n);
} // namespace testing

/// What a running unit needs of its context; shared and immutable.
class RuntimeContext {
public:
    RuntimeContext() = default;
    explicit RuntimeContext(std::unordered_map<uint64_t, std::shared_ptr<NativeType const>> types)
        : m_types(std::move(types))
    {
    }
    /// The native type of `hash`, or null.
    NativeType const* type(uint64_t hash) const
    {
        auto const it = m_types.find(hash);
        return it == m_types.end() ? nullptr : it->second.get();
    }

private:
    std::unordered_map<uint64_t, std::shared_ptr<NativeType const>> m_types;
};

class Context {
public:
    /// The interpreter's own items only (`Option`, `Some`, `i64::MAX`...).
    Context();
    /// With the standard modules, which print nothing.
    static Context with_std();

    /// Adds a module's items; fails, adding nothing, when one of them is
    /// already present.
    Result<void, ContextError> install(Module const& module);
    Result<std::shared_ptr<RuntimeContext const>, ContextError> runtime() const;

    /// The item at a path written without a leading `::`, or null.
    NativeEntry const* find(std::string_view path) const;
    /// The direct children of the module at `path`, by name.
    std::vector<std::pair<std::string_view, NativeEntry const*>> children(std::string_view path) const;
    /// The native methods named `name`.
    std::span<NativeMethod const> methods(std::string_view name) const;

private:
    void add_core();

    std::map<std::string, NativeEntry, std::less<>> m_items;
    std::unordered_map<std::string, std::vector<NativeMethod>> m_methods;
    std::unordered_map<uint64_t, std::shared_ptr<NativeType const>> m_types;
};

/// Installs the standard modules into `context` (std/*.cpp).
Result<void, ContextError> install_std(Context& context);

} // namespace rune
