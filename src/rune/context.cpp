/*
 * Holds the native side of name lookup: a Module collects types, functions, methods and constants,
 * and a Context merges installed modules into one table keyed by path text, on top of its core
 * items. A type must be declared in a module before anything can be attached to it. install copies
 * what the module holds at that moment, so later registrations do not reach the context. Building
 * failures come back as ContextError. The table is read by exact path or by direct children, while
 * methods are found by name.
 */
#include "rune/context.hpp"

#include "rune/unit.hpp"

#include <limits>

namespace rune {

// Puts `::` before each component, so `std` and `i64` give `::std::i64`. This form is for messages
// and listings; table keys come from text(), which gives `std::i64`.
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

// A type may bring its own writer for its name. If there is none, or it returns false, whatever it
// wrote is dropped and the path's name is used.
std::string TypeDesc::full_name() const
{
    std::string out;
    TextSink sink(out);
    if (write_full_name && write_full_name(sink))
        return out;
    return path.full_name();
}

// --- Building native types --------------------------------------------------------

namespace testing {
    namespace {
        thread_local std::size_t t_refuse_in = 0;
    }
    void refuse_building_at(std::size_t n)
    {
        t_refuse_in = n;
    }
} // namespace testing

namespace {

    /// Every module-building operation passes here first; in test builds
    /// the refusal seam can make one of them fail as memory refused would.
    Result<void, ContextError> building_step()
    {
#ifdef RUNE_BUILD_SEAMS
        // With 3 set, two steps pass as the count falls to 2 and 1, and the third brings it to 0
        // and fails. The count then stays at zero, so the steps after it pass again.
        if (testing::t_refuse_in > 0 && --testing::t_refuse_in == 0)
            return fail(ContextError { "out of memory while building the module" });
#endif
        return {};
    }

    /// The shared handler of `fn`. A plain function pointer is kept as one,
    /// not behind the `std::function`'s indirection: constructors and variant
    /// tests run at every match.
    Handler handler_of(NativeFunction fn)
    {
        // target gives null for anything but a plain NativeFn. The overloads that wrap a pointer
        // in a NativeFunction thus still end up with the bare pointer here.
        if (NativeFn const* raw = fn.target<NativeFn>())
            return std::make_shared<NativeHandler const>(*raw);
        return std::make_shared<NativeHandler const>(std::move(fn));
    }

    ContextError missing_type(std::string const& full_name = {})
    {
        return ContextError { full_name.empty() ? "missing type" : "missing type `" + full_name + "`" };
    }

} // namespace

std::string_view protocol_name(Protocol p)
{
    switch (p) {
    case Protocol::GET:
        return "GET";
    case Protocol::IS_VARIANT:
        return "IS_VARIANT";
    case Protocol::DISPLAY:
        return "DISPLAY";
    case Protocol::PARTIAL_EQ:
        return "PARTIAL_EQ";
    case Protocol::INTO_ITER:
        return "INTO_ITER";
    case Protocol::NEXT:
        return "NEXT";
    }
    return "?";
}

Result<void, ContextError> VariantMeta::set_constructor(NativeFn fn)
{
    return set_constructor(NativeFunction(fn));
}

// A variant's constructor can be set once; a second call fails and keeps the first. The building
// step comes before any change, so a refused call leaves the variant as it was.
Result<void, ContextError> VariantMeta::set_constructor(NativeFunction fn)
{
    if (auto step = building_step(); !step)
        return step;
    if (m_constructor)
        return fail(ContextError { "constructor of `" + m_name + "` of " + m_type + " already exists" });
    m_constructor = handler_of(std::move(fn));
    return {};
}

Result<void, ContextError> VariantList::set_kind(std::size_t index, VariantKind kind)
{
    if (auto step = building_step(); !step)
        return step;
    if (index >= m_variants.size())
        return fail(ContextError { "missing variant " + std::to_string(index) + " of " + m_type });
    VariantMeta& v = m_variants[index];
    if (v.m_kind != VariantKind::Unset)
        return fail(ContextError { "variant `" + v.m_name + "` of " + m_type + " is already described" });
    v.m_kind = kind;
    return {};
}

// Lists the variants in the order given; their positions are the indices that set_kind,
// variant_meta and the installed variant entries use. A type is described once, as an enum or as a
// struct, so a second description of either sort fails. The pointer returned leads to the list
// inside this TypeMeta and is good only while that object stays in place.
Result<VariantList*, ContextError> TypeMeta::make_enum(std::span<std::string_view const> names)
{
    if (auto step = building_step(); !step)
        return fail(std::move(step).error());
    if (m_spec != Spec::None)
        return fail(ContextError { "type " + m_desc.full_name() + " is already specified" });
    m_spec = Spec::Enum;
    m_variants.m_type = m_desc.full_name();
    for (std::string_view name : names) {
        VariantMeta& v = m_variants.m_variants.emplace_back();
        v.m_name = name;
        v.m_type = m_variants.m_type;
        v.m_hash = variant_hash_of(m_desc.path, name);
    }
    return &m_variants;
}

InstanceFunction const* NativeType::function(std::string_view name) const
{
    for (InstanceFunction const& f : functions) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

NativeType* Module::type_of(Hash hash)
{
    for (NativeType& t : m_types) {
        if (t.meta.m_desc.hash == hash)
            return &t;
    }
    return nullptr;
}

// The common start of the operations that attach something to a type. It takes the building step
// for them, so they must not take another, or one call would count twice.
Result<NativeType*, ContextError> Module::declared(TypeDesc const& type)
{
    if (auto step = building_step(); !step)
        return fail(std::move(step).error());
    NativeType* t = type_of(type.hash);
    if (!t)
        return fail(missing_type(type.full_name()));
    return t;
}

// Refuses a type whose hash is known, whose path another type has, or whose path is already an
// item's key. The path matters as well as the hash because types and items share one table of
// paths in the context.
Result<void, ContextError> Module::declare_type(TypeDesc const& type, Hook const& hook)
{
    if (auto step = building_step(); !step)
        return step;
    std::string const path = type.path.text();
    bool present = type_of(type.hash) != nullptr;
    for (NativeType const& t : m_types)
        present = present || t.meta.m_desc.path == type.path;
    for (auto const& [existing, entry] : m_items)
        present = present || existing == path;
    if (present)
        return fail(ContextError { "conflicting type `" + type.full_name() + "`" });
    // The type is in place before the hook runs, because the hook is given this module and may
    // look the type up to describe it. A failing hook's error is returned with the type still
    // declared.
    NativeType& t = m_types.emplace_back();
    t.meta.m_desc = type;
    if (hook)
        return hook(*this);
    return {};
}

Result<void, ContextError> Module::associated_function(Protocol protocol, TypeDesc const& type, NativeFn fn)
{
    return associated_function(protocol, type, NativeFunction(fn));
}

Result<void, ContextError> Module::associated_function(Protocol protocol, TypeDesc const& type, NativeFunction fn)
{
    auto t = declared(type);
    if (!t)
        return fail(std::move(t).error());
    // `GET` answers for one field at a time, so it lives in getters under the field's name, not in
    // protocols.
    if (protocol == Protocol::GET)
        return fail(ContextError { "`GET` of " + type.full_name() + " is registered per field" });
    if ((*t)->protocols.contains(protocol))
        return fail(ContextError {
            "`" + std::string(protocol_name(protocol)) + "` of " + type.full_name() + " already exists" });
    (*t)->protocols.emplace(protocol, handler_of(std::move(fn)));
    return {};
}

Result<void, ContextError> Module::field_function(
    Protocol protocol, TypeDesc const& type, std::string_view name, NativeFn fn)
{
    auto t = declared(type);
    if (!t)
        return fail(std::move(t).error());
    if (protocol != Protocol::GET)
        return fail(ContextError { "a field function answers `GET` only" });
    if ((*t)->getters.contains(name))
        return fail(
            ContextError { "`GET` of field `" + std::string(name) + "` of " + type.full_name() + " already exists" });
    (*t)->getters.emplace(std::string(name), std::make_shared<NativeHandler const>(fn));
    return {};
}

// Finds a type by hash alone, so its error cannot name the type. The pointer leads into the
// module, and changes made through it must come before install to be picked up.
Result<TypeMeta*, ContextError> Module::type_meta(Hash type)
{
    if (auto step = building_step(); !step)
        return fail(std::move(step).error());
    NativeType* t = type_of(type);
    if (!t)
        return fail(missing_type());
    return &t->meta;
}

// Works only after make_enum has listed the variants; before that, or for a struct, the type is
// not an enumeration. With two variants, indices 0 and 1 pass and 2 fails.
Result<VariantMeta*, ContextError> Module::variant_meta(Hash type, std::size_t index)
{
    if (auto step = building_step(); !step)
        return fail(std::move(step).error());
    NativeType* t = type_of(type);
    if (!t)
        return fail(missing_type());
    std::string const name = t->meta.m_desc.full_name();
    if (t->meta.m_spec != TypeMeta::Spec::Enum)
        return fail(ContextError { "type " + name + " is not an enumeration" });
    if (index >= t->meta.m_variants.size())
        return fail(ContextError { "missing variant " + std::to_string(index) + " of " + name });
    return &t->meta.m_variants[index];
}

Result<void, ContextError> Module::instance_function(
    TypeDesc const& type, std::string_view name, NativeFn fn, ArgNames args, DocLines docs)
{
    return instance_function(type, name, NativeFunction(fn), std::move(args), std::move(docs));
}

// Registers one handler for both call forms: in the type's own list, and as an item under its
// path. Sharing it matters to the compiler, which keeps one FnInfo per handler address.
Result<void, ContextError> Module::instance_function(
    TypeDesc const& type, std::string_view name, NativeFunction fn, ArgNames args, DocLines docs)
{
    auto t = declared(type);
    if (!t)
        return fail(std::move(t).error());
    if ((*t)->function(name))
        return fail(ContextError { type.full_name() + " already has a function `" + std::string(name) + "`" });
    Handler handler = handler_of(std::move(fn));
    // Also an item under the type's path, the receiver first, as the
    // interpreter's own methods are: `Key::is_digit(k)` is `k.is_digit()`.
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = handler;
    // Added as an item first, since that can still fail on a taken path; the lists below change
    // only once it has succeeded.
    if (auto added = add(type.path.join(name).text(), std::move(e)); !added)
        return added;
    (*t)->functions.push_back(InstanceFunction { std::string(name), std::move(handler), args, docs });
    m_functions.push_back(
        ModuleMeta::Function { type.full_name() + "::" + std::string(name), std::move(args), std::move(docs) });
    return {};
}

Result<void, ContextError> Module::struct_fields(TypeDesc const& type, std::span<std::string_view const> names)
{
    auto t = declared(type);
    if (!t)
        return fail(std::move(t).error());
    TypeMeta& meta = (*t)->meta;
    if (meta.m_spec != TypeMeta::Spec::None)
        return fail(ContextError { "type " + type.full_name() + " is already specified" });
    meta.m_spec = TypeMeta::Spec::Struct;
    for (std::string_view n : names)
        meta.m_fields.emplace_back(n);
    return {};
}

ModuleMeta Module::meta() const
{
    ModuleMeta out;
    for (NativeType const& t : m_types) {
        ModuleMeta::Type& type = out.types.emplace_back();
        type.full_name = t.meta.desc().full_name();
        // variants and constructors run in parallel: entry i of one tells whether variant i of the
        // other has a constructor.
        for (std::size_t i = 0; i < t.meta.variants().size(); ++i) {
            type.variants.push_back(t.meta.variants()[i].name());
            type.constructors.push_back(t.meta.variants()[i].constructor() != nullptr);
        }
        type.fields = t.meta.fields();
        for (auto const& [protocol, handler] : t.protocols)
            type.protocols.emplace_back(protocol_name(protocol));
        for (auto const& [field, handler] : t.getters)
            type.getters.push_back(field);
    }
    out.functions = m_functions;
    return out;
}

// --- Modules -------------------------------------------------------------------------

Module::Module(ItemPath path)
    : m_path(std::move(path))
{
}

// Takes the whole key, so callers join path and name themselves, and refuses one already present
// in this module. Clashes with other modules show up only at install.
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
    return function(name, NativeFunction(fn));
}

Result<void, ContextError> Module::function(std::string_view name, NativeFunction fn)
{
    if (auto step = building_step(); !step)
        return step;
    m_functions.push_back(ModuleMeta::Function { m_path.join(name).full_name(), {}, {} });
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = handler_of(std::move(fn));
    return add(m_path.join(name).text(), std::move(e));
}

Result<void, ContextError> Module::method(
    std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFn fn)
{
    return method(receivers, type_path, name, NativeFunction(fn));
}

// Registers a method for values with the given tags rather than for a declared type. It is
// reachable as an item under type_path and by name and receiver tag, both through one handler.
Result<void, ContextError> Module::method(
    std::span<Tag const> receivers, ItemPath const& type_path, std::string_view name, NativeFunction fn)
{
    NativeEntry e;
    e.kind = NativeEntry::Kind::Function;
    e.handler = handler_of(std::move(fn));
    auto const handler = e.handler;
    if (auto added = add(type_path.join(name).text(), std::move(e)); !added)
        return added;
    m_methods.push_back(Method { std::vector<Tag>(receivers.begin(), receivers.end()), std::string(name), handler });
    return {};
}

// Heap values are refused because the entry keeps only an immediate, which can be handed out again
// for each use.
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
    // lowest, not min: for a double, min is the smallest positive normal number, about 2.2e-308,
    // while the lowest value is minus the largest.
    constant("std::f64::MIN", Value::real(D::lowest()));
    constant("std::f64::EPSILON", Value::real(D::epsilon()));
    // The compiler follows a path one segment at a time and needs an entry at each step:
    // `std::mem::drop` asks for `std`, then `std::mem`. A default entry is a module. `std::i64` is
    // not listed because it already stands as a type.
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

// Checks the module's items against the table before writing any of them, so such a clash leaves
// the context untouched. Two module entries may share a path without conflict.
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
        // `a::b::c` is cut at each `::` to give `a` and `a::b`; the last part is left to the
        // caller. try_emplace keeps an entry that is already there, so a type on the way, such as
        // `std::option::Option`, is not turned into a module.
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
    for (NativeType const& t : module.m_types) {
        // One copy is shared by the type's entry, its variants and the table by hash. The compiler
        // keys its cache on this address, so separate copies would give one type several
        // descriptions.
        auto shared = std::make_shared<NativeType const>(t);
        std::string const path = t.meta.desc().path.text();
        modules(path);
        NativeEntry type;
        type.kind = NativeEntry::Kind::NativeType;
        type.native = shared;
        m_items[path] = type;
        for (std::size_t i = 0; i < t.meta.variants().size(); ++i) {
            NativeEntry v;
            v.kind = NativeEntry::Kind::NativeVariant;
            v.native = shared;
            v.variant = i;
            m_items[path + "::" + t.meta.variants()[i].name()] = v;
        }
        // The move must follow the loop above, which still hands shared to each variant. emplace
        // keeps the earlier type if the hash is already known.
        m_types.emplace(t.meta.desc().hash.value, std::move(shared));
    }
    // A method with two receiver tags becomes two entries under its name with the same handler.
    // They are added after those of earlier modules, which stay.
    for (Module::Method const& m : module.m_methods) {
        for (Tag t : m.receivers)
            m_methods[m.name].push_back(NativeMethod { t, m.handler });
    }
    return {};
}

Result<std::shared_ptr<RuntimeContext const>, ContextError> Context::runtime() const
{
    return std::make_shared<RuntimeContext const>(m_types);
}

// Matches the whole key and gives null if it is absent. The pointer leads into the context's own
// table, so the context must outlive whoever keeps it, such as the compiler's native refs.
NativeEntry const* Context::find(std::string_view path) const
{
    auto const it = m_items.find(path);
    return it == m_items.end() ? nullptr : &it->second;
}

// The keys are ordered, so those starting with the prefix are adjacent, and lower_bound finds the
// first. Under `std::option`, `Option` is listed, while `Option::Some` still holds a `::` and is
// skipped. The names returned are views into the table's keys.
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

// An unknown name gives an empty span. The span looks into the stored list, which a later install
// may grow and move, so it should not be kept across one.
std::span<NativeMethod const> Context::methods(std::string_view name) const
{
    auto const it = m_methods.find(std::string(name));
    return it == m_methods.end() ? std::span<NativeMethod const> {} : std::span<NativeMethod const>(it->second);
}

} // namespace rune
