#pragma once

// What a host offers scripts: modules of native functions, installed into a
// context that the build resolves paths against. A context is built once,
// then shared; native handlers are held by `std::shared_ptr`, so copies of
// a module or a context call the same handlers.

#include "rune/native.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rune {

struct TypeInfo;
struct FnInfo;

/// An item's path, such as `{"wendle", "log", "info"}`.
class ItemPath {
public:
    ItemPath() = default;
    ItemPath(std::initializer_list<std::string_view> components);
    explicit ItemPath(std::vector<std::string> components)
        : m_components(std::move(components))
    {
    }

    std::vector<std::string> const& components() const { return m_components; }
    bool empty() const { return m_components.empty(); }
    /// `::wendle::log::info`.
    std::string full_name() const;
    /// `wendle::log::info`, as paths are written in scripts.
    std::string text() const;
    ItemPath join(std::string_view component) const;
    bool operator==(ItemPath const&) const = default;

private:
    std::vector<std::string> m_components;
};

struct ContextError {
    std::string message;
};

/// One item of the native tree.
struct NativeEntry {
    enum class Kind : uint8_t { Module, Function, Type, Constant };
    Kind kind = Kind::Module;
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
    /// A method of values tagged `receiver` (the interpreter's own kinds),
    /// also reachable by path as `{type_path}::{name}` with the receiver
    /// first (`Vec::sort(v)`).
    Result<void, ContextError> method(
        std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFn fn);
    Result<void, ContextError> method(
        std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFunction fn);
    /// A constant item.
    Result<void, ContextError> constant(std::string_view name, Value value);

private:
    friend class Context;
    struct Method {
        std::vector<Tag> receivers;
        std::string name;
        std::shared_ptr<NativeHandler const> handler;
    };
    Result<void, ContextError> add(std::string path, NativeEntry entry);

    ItemPath m_path;
    std::vector<std::pair<std::string, NativeEntry>> m_items;
    std::vector<Method> m_methods;
};

/// What a running unit needs of its context; shared and immutable.
class RuntimeContext {
public:
    RuntimeContext() = default;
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
};

/// Installs the standard modules into `context` (std/*.cpp).
Result<void, ContextError> install_std(Context& context);

} // namespace rune
