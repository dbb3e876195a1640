#include "rune/context.hpp"

#include "rune/unit.hpp"

#include <limits>

namespace rune {

ItemPath::ItemPath(std::initializer_list<std::string_view> components)
{
    for (std::string_view c : components)
        m_components.emplace_back(c);
}

std::string ItemPath::full_name() const
{
    std::string out;
    for (std::string const& c : m_components)
        out += "::" + c;
    return out;
}

std::string ItemPath::text() const
{
    std::string out;
    for (std::string const& c : m_components) {
        if (!out.empty())
            out += "::";
        out += c;
    }
    return out;
}

ItemPath ItemPath::join(std::string_view component) const
{
    ItemPath p = *this;
    p.m_components.emplace_back(component);
    return p;
}

// --- Modules -------------------------------------------------------------------------

Module::Module(ItemPath path)
    : m_path(std::move(path))
{
}

Result<void, ContextError> Module::add(std::string path, NativeEntry entry)
{
    for (auto const& [existing, e] : m_items) {
        if (existing == path)
            return fail(ContextError { "`" + path + "` is defined twice" });
    }
    m_items.emplace_back(std::move(path), std::move(entry));
    return {};
}

Result<void, ContextError> Module::function(std::string_view name, NativeFn fn)
{
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = std::make_shared<NativeHandler const>(fn);
    return add(m_path.join(name).text(), std::move(e));
}

Result<void, ContextError> Module::function(std::string_view name, NativeFunction fn)
{
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = std::make_shared<NativeHandler const>(std::move(fn));
    return add(m_path.join(name).text(), std::move(e));
}

Result<void, ContextError> Module::method(
    std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFn fn)
{
    return method(receivers, type_path, name, NativeFunction(fn));
}

Result<void, ContextError> Module::method(
    std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFunction fn)
{
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = std::make_shared<NativeHandler const>(std::move(fn));
    auto const handler = e.handler;
    if (auto added = add(type_path.join(name).text(), std::move(e)); !added)
        return added;
    m_methods.push_back(Method { std::vector<Tag>(receivers.begin(), receivers.end()), std::string(name), handler });
    return {};
}

Result<void, ContextError> Module::constant(std::string_view name, Value value)
{
    if (value.is_heap())
        return fail(ContextError { "constant `" + std::string(name) + "` must be a copy value" });
    NativeEntry e;
    e.kind = NativeEntry::Kind::Constant;
    e.constant = value.to_immediate();
    return add(m_path.join(name).text(), std::move(e));
}

// --- The context ---------------------------------------------------------------------------

Context::Context()
{
    add_core();
}

void Context::add_core()
{
    auto type = [&](std::string const& path, std::string_view builtin) {
        NativeEntry e;
        e.kind = NativeEntry::Kind::Type;
        e.type = builtin_type(builtin);
        m_items[path] = e;
    };
    auto function = [&](std::string const& path, std::string_view builtin) {
        NativeEntry e;
        e.kind = NativeEntry::Kind::Function;
        e.builtin = builtin_function(builtin);
        m_items[path] = e;
    };
    auto constant = [&](std::string const& path, Value v) {
        NativeEntry e;
        e.kind = NativeEntry::Kind::Constant;
        e.constant = v.to_immediate();
        m_items[path] = e;
    };
    type("std::bool", "bool");
    type("std::char", "char");
    type("std::i64", "i64");
    type("std::u64", "u64");
    type("std::f64", "f64");
    type("std::string::String", "String");
    type("std::bytes::Bytes", "Bytes");
    type("std::vec::Vec", "Vec");
    type("std::tuple::Tuple", "Tuple");
    type("std::object::Object", "Object");
    type("std::option::Option", "Option");
    type("std::result::Result", "Result");
    type("std::cmp::Ordering", "std::cmp::Ordering");
    for (char const* range : { "Range", "RangeInclusive", "RangeFrom", "RangeTo", "RangeToInclusive", "RangeFull" })
        type(std::string("std::ops::") + range, std::string("std::ops::") + range);
    function("std::option::Option::Some", "Some");
    constant("std::option::Option::None", Value::none());
    function("std::result::Result::Ok", "Ok");
    function("std::result::Result::Err", "Err");
    function("std::mem::drop", "drop");
    function("std::clone::clone", "clone");
    function("std::panic", "panic");
    constant("std::cmp::Ordering::Less", Value::ordering(Ordering::Less));
    constant("std::cmp::Ordering::Equal", Value::ordering(Ordering::Equal));
    constant("std::cmp::Ordering::Greater", Value::ordering(Ordering::Greater));
    using I = std::numeric_limits<int64_t>;
    using D = std::numeric_limits<double>;
    constant("std::i64::MIN", Value::integer(I::min()));
    constant("std::i64::MAX", Value::integer(I::max()));
    constant("std::u64::MIN", Value::unsigned_integer(0));
    constant("std::u64::MAX", Value::unsigned_integer(std::numeric_limits<uint64_t>::max()));
    constant("std::f64::NAN", Value::real(D::quiet_NaN()));
    constant("std::f64::INFINITY", Value::real(D::infinity()));
    constant("std::f64::NEG_INFINITY", Value::real(-D::infinity()));
    constant("std::f64::MAX", Value::real(D::max()));
    constant("std::f64::MIN", Value::real(D::lowest()));
    constant("std::f64::EPSILON", Value::real(D::epsilon()));
    for (char const* module : { "std", "std::string", "std::bytes", "std::vec", "std::tuple", "std::object",
             "std::option", "std::result", "std::cmp", "std::ops", "std::mem", "std::clone" })
        m_items[module] = NativeEntry {};
}

Context Context::with_std()
{
    Context c;
    // The standard modules are ours and their names distinct.
    (void)install_std(c);
    return c;
}

Result<void, ContextError> Context::install(Module const& module)
{
    for (auto const& [path, entry] : module.m_items) {
        auto const it = m_items.find(path);
        if (it != m_items.end()
            && !(it->second.kind == NativeEntry::Kind::Module && entry.kind == NativeEntry::Kind::Module))
            return fail(ContextError { "`" + path + "` is already installed" });
    }
    // The modules on the way to each item exist as modules.
    auto modules = [&](std::string const& path) {
        for (std::size_t at = path.find("::"); at != std::string::npos; at = path.find("::", at + 2)) {
            auto const [it, added] = m_items.try_emplace(path.substr(0, at));
            (void)added;
            (void)it;
        }
    };
    modules(module.m_path.text() + "::");
    if (!module.m_path.empty())
        m_items.try_emplace(module.m_path.text());
    for (auto const& [path, entry] : module.m_items) {
        modules(path);
        m_items[path] = entry;
    }
    for (Module::Method const& m : module.m_methods) {
        for (Tag t : m.receivers)
            m_methods[m.name].push_back(NativeMethod { t, m.handler });
    }
    return {};
}

Result<std::shared_ptr<RuntimeContext const>, ContextError> Context::runtime() const
{
    return std::make_shared<RuntimeContext const>();
}

NativeEntry const* Context::find(std::string_view path) const
{
    auto const it = m_items.find(path);
    return it == m_items.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string_view, NativeEntry const*>> Context::children(std::string_view path) const
{
    std::vector<std::pair<std::string_view, NativeEntry const*>> out;
    std::string const prefix = std::string(path) + "::";
    for (auto it = m_items.lower_bound(prefix); it != m_items.end() && it->first.starts_with(prefix); ++it) {
        std::string_view const rest = std::string_view(it->first).substr(prefix.size());
        if (rest.find("::") == std::string_view::npos)
            out.emplace_back(rest, &it->second);
    }
    return out;
}

std::span<NativeMethod const> Context::methods(std::string_view name) const
{
    auto const it = m_methods.find(std::string(name));
    return it == m_methods.end() ? std::span<NativeMethod const> {} : std::span<NativeMethod const>(it->second);
}

} // namespace rune
