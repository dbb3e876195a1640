/*
 * Turns the paths written in a program into items, and those into something an expression can use.
 * resolve_path hands a path to resolve_item, which finds the first segment in the scopes, the
 * prelude or the native items and steps through the rest with member. Scopes are read by
 * lookup_in, which settles imports through resolve_use, and that calls resolve_item again; import
 * states and m_looking keep this from running forever. A PathSite travels along: once its failed
 * flag is set, the search ends. Work done for another place in the source swaps m_source and
 * restores it afterwards.
 */
#include "rune/compile/compiler.hpp"

namespace rune {

namespace {

    using syntax::SegmentKind;
    using syntax::Visibility;

    /// Names usable without `use`, and the item each stands for.
    struct PreludeName {
        std::string_view name;
        std::string_view path;
    };
    constexpr PreludeName PRELUDE[] = {
        { "bool", "std::bool" },
        { "char", "std::char" },
        { "i64", "std::i64" },
        { "u64", "std::u64" },
        { "f64", "std::f64" },
        { "String", "std::string::String" },
        { "Bytes", "std::bytes::Bytes" },
        { "Vec", "std::vec::Vec" },
        { "Object", "std::object::Object" },
        { "Tuple", "std::tuple::Tuple" },
        { "Option", "std::option::Option" },
        { "Result", "std::result::Result" },
        { "Some", "std::option::Option::Some" },
        { "None", "std::option::Option::None" },
        { "Ok", "std::result::Result::Ok" },
        { "Err", "std::result::Result::Err" },
        { "drop", "std::mem::drop" },
        { "clone", "std::clone::clone" },
        { "panic", "std::panic" },
        { "is_readable", "std::mem::is_readable" },
        { "is_writable", "std::mem::is_writable" },
    };

} // namespace

// Walks from the asking module up through its parents until it meets the module the item is
// confined to, so a private item is open to its own module and those nested in it. For an item
// private to `a`, a request from `a::b` passes `b`, then `a`, and succeeds; one from a sibling `c`
// passes `c`, then the root, and fails.
bool Compiler::visible(Visibility vis, ModuleNode const* owner, ModuleNode const* from) const
{
    // A null from skips the check: resolve_item passes it for a path's first name, which is looked
    // up in the scopes around the path itself.
    if (!from || vis == Visibility::Public || vis == Visibility::Crate)
        return true;
    ModuleNode const* scope = owner;
    if (vis == Visibility::Super && above(owner))
        scope = above(owner);
    for (ModuleNode const* m = from; m; m = m->parent) {
        if (m == scope)
            return true;
    }
    return false;
}

std::string Compiler::item_text(ItemRef const& ref) const
{
    switch (ref.kind) {
    case ItemRef::Kind::Fn:
        return ref.fn->name;
    case ItemRef::Kind::Type:
        return ref.type->kind == TypeKind::Variant ? ref.type->parent->name + "::" + ref.type->name : ref.type->name;
    case ItemRef::Kind::Module:
        return ref.module->path.empty() ? "crate" : ref.module->path;
    case ItemRef::Kind::Native:
        return std::string(ref.native_path);
    case ItemRef::Kind::Const:
        return std::string(ref.konst->item->name.name);
    case ItemRef::Kind::None:
        break;
    }
    return {};
}

Compiler::ItemRef Compiler::native(std::string path)
{
    NativeEntry const* e = m_context->find(path);
    if (!e)
        return {};
    ItemRef r;
    r.kind = ItemRef::Kind::Native;
    r.native = e;
    // path ends with this call, so the ref must carry the text that keep returns, not a view of
    // the parameter; member later extends native_path to find what lies below.
    r.native_path = keep(path);
    return r;
}

// Yields nothing both for a name outside the table and for one whose item the context lacks.
// `is_readable`, for one, resolves only if something has installed `std::mem::is_readable`.
Compiler::ItemRef Compiler::prelude(std::string_view name)
{
    for (PreludeName const& p : PRELUDE) {
        if (p.name == name)
            return native(std::string(p.path));
    }
    return {};
}

// Resolves an import at most once and remembers the answer, an empty one included, so a failed
// import is not reported again by its next user.
Compiler::ItemRef Compiler::resolve_use(UseEntry& use)
{
    if (use.state == UseEntry::State::Done)
        return use.result;
    SourceId const outer = m_source;
    m_source = use.source;
    PathSite site;
    site.span = use.span;
    for (std::size_t i = 0; i < use.path.size(); ++i)
        site.text += (i > 0 ? "::" : "") + std::string(use.path[i].name);
    if (use.state == UseEntry::State::Resolving) {
        // Done with nothing, so the cycle is reported once.
        use.state = UseEntry::State::Done;
        error(use.span, "`" + site.text + "` is imported through a cycle of imports");
        m_source = outer;
        return {};
    }
    use.state = UseEntry::State::Resolving;
    ItemRef r = resolve_item(use.path, use.global, use.scope, site);
    // If resolving the path came back to this same import, the inner call has already reported the
    // cycle and set Done. The state is then no longer Resolving, and the empty result must stay as
    // it is.
    if (use.state == UseEntry::State::Resolving) {
        if (use.glob && r.kind != ItemRef::Kind::None && r.kind != ItemRef::Kind::Module
            && !(r.kind == ItemRef::Kind::Native && r.native->kind == NativeEntry::Kind::Module)
            && !(r.kind == ItemRef::Kind::Type && r.type->kind == TypeKind::Enum)) {
            error(use.span, "`" + site.text + "` is not a module: `*` imports the items of a module or an enum");
            r = {};
        }
        use.state = UseEntry::State::Done;
        use.result = r;
    }
    m_source = outer;
    return use.result;
}

// Searches one scope in a fixed order: its own items, then named imports, then globs, so an
// explicit declaration hides what a glob would bring in. An empty answer with site.failed unset
// leaves the caller free to look further out; with it set, the name was found but cannot be used,
// and the search must stop.
Compiler::ItemRef Compiler::lookup_in(
    ItemScope const* scope, std::string_view name, ModuleNode const* from, PathSite& site)
{
    auto refuse = [&](ItemRef const& r) {
        if (site.report && !site.failed)
            error(site.span, "`" + item_text(r) + "` is private");
        site.failed = true;
        return ItemRef {};
    };
    if (auto const it = scope->items.find(name); it != scope->items.end()) {
        if (!visible(it->second.vis, scope->module, from))
            return refuse(it->second.ref);
        return it->second.ref;
    }
    if (auto const it = scope->imports.find(name); it != scope->imports.end()) {
        UseEntry& use = *it->second;
        if (!visible(use.vis, scope->module, from)) {
            // Resolved even though it is hidden, so that the message can name the item behind the
            // import.
            ItemRef const r = resolve_use(use);
            return r.kind == ItemRef::Kind::None ? r : refuse(r);
        }
        ItemRef const r = resolve_use(use);
        // The import's own failure stops the search here; falling through to an outer scope could
        // silently pick another item of the same name.
        if (r.kind == ItemRef::Kind::None)
            site.failed = true;
        return r;
    }
    if (scope->globs.empty())
        return {};
    auto const key = std::make_pair(scope, name);
    // Two modules may glob-import each other. Looking for `x` in `a` asks `b`, whose glob asks `a`
    // again; the pair of scope and name is then already present, and the inner search gives up.
    // Both later exits must erase the pair, or the next search for `x` here would find nothing.
    if (!m_looking.insert(key).second)
        return {};
    ItemRef found;
    for (UseEntry* glob : scope->globs) {
        // A glob being resolved is not asked about its own path's names:
        // `use test::*;` finds `test` elsewhere.
        if (!visible(glob->vis, scope->module, from) || glob->state == UseEntry::State::Resolving)
            continue;
        ItemRef const target = resolve_use(*glob);
        if (target.kind == ItemRef::Kind::None)
            continue;
        // Names private to the target are simply not brought in, so the inner search neither
        // reports nor marks the caller's site as failed. Visibility is judged from the module that
        // holds the glob, not from the one asking.
        PathSite quiet;
        quiet.report = false;
        ItemRef const r = member(target, name, scope->module, quiet);
        if (r.kind == ItemRef::Kind::None || r.same(found))
            continue;
        if (found.kind != ItemRef::Kind::None) {
            m_looking.erase(key);
            if (site.report && !site.failed)
                error(site.span,
                    "`" + std::string(name) + "` is ambiguous: `" + item_text(found) + "` or `" + item_text(r) + "`");
            site.failed = true;
            return {};
        }
        found = r;
    }
    m_looking.erase(key);
    return found;
}

Compiler::ItemRef Compiler::member(ItemRef const& of, std::string_view name, ModuleNode const* from, PathSite& site)
{
    switch (of.kind) {
    case ItemRef::Kind::Module:
        if (of.module->is_block) {
            // A block's names, then those of the blocks and the module
            // around it.
            for (ItemScope const* s = &of.module->scope; s; s = s->parent) {
                ItemRef const r = lookup_in(s, name, from, site);
                if (r.kind != ItemRef::Kind::None || site.failed)
                    return r;
            }
            return {};
        }
        return lookup_in(&of.module->scope, name, from, site);
    case ItemRef::Kind::Native:
        // Native items are keyed by full path, so a member is one lookup of the joined text,
        // whether the parent is a module or a type: `std::i64` and `MAX` give `std::i64::MAX`.
        return native(std::string(of.native_path) + "::" + std::string(name));
    case ItemRef::Kind::Type: {
        TypeInfo* type = of.type;
        if (type->kind == TypeKind::Enum) {
            for (TypeInfo const* v : type->variants) {
                if (v->name == name) {
                    ItemRef r;
                    r.kind = ItemRef::Kind::Type;
                    r.type = const_cast<TypeInfo*>(v);
                    return r;
                }
            }
        }
        auto const it = type->associated.find(name);
        if (it != type->associated.end()) {
            ItemRef r;
            r.kind = ItemRef::Kind::Fn;
            r.fn = const_cast<FnInfo*>(it->second);
            return r;
        }
        return {};
    }
    default:
        return {};
    }
}

Compiler::ItemRef Compiler::resolve_item(
    std::span<syntax::PathSegment const> segments, bool global, ItemScope const* scope, PathSite& site)
{
    auto missing = [&]() {
        if (site.report && !site.failed)
            error(site.span, "no item named `" + site.text + "`");
        site.failed = true;
        return ItemRef {};
    };
    if (segments.empty())
        return missing();
    ModuleNode* here = scope ? scope->module : m_root;
    ItemRef cur;
    std::size_t next = 1;
    syntax::PathSegment const& first = segments[0];
    if (global) {
        cur = native(std::string(first.name));
    } else {
        switch (first.kind) {
        case SegmentKind::SelfType:
            if (!m_ctx || !m_ctx->self_type) {
                if (site.report)
                    error(first.span, "`Self` names a type only inside an `impl` block");
                site.failed = true;
                return {};
            }
            cur.kind = ItemRef::Kind::Type;
            cur.type = const_cast<TypeInfo*>(m_ctx->self_type);
            break;
        case SegmentKind::SelfValue:
            cur.kind = ItemRef::Kind::Module;
            cur.module = enclosing(here);
            break;
        case SegmentKind::Crate:
            cur.kind = ItemRef::Kind::Module;
            cur.module = m_root;
            break;
        case SegmentKind::Super:
            if (!above(here)) {
                if (site.report)
                    error(first.span, "`super` has no module above the crate's root");
                site.failed = true;
                return {};
            }
            cur.kind = ItemRef::Kind::Module;
            cur.module = above(here);
            break;
        case SegmentKind::Name:
            // The innermost scope wins, then the prelude, then a top-level native item such as
            // `std`; a program's own `Option` therefore hides the prelude's.
            for (ItemScope const* s = scope; s && cur.kind == ItemRef::Kind::None; s = s->parent) {
                cur = lookup_in(s, first.name, nullptr, site);
                if (site.failed)
                    return {};
            }
            if (cur.kind == ItemRef::Kind::None)
                cur = prelude(first.name);
            if (cur.kind == ItemRef::Kind::None)
                cur = native(std::string(first.name));
            break;
        }
    }
    for (; next < segments.size() && cur.kind != ItemRef::Kind::None; ++next) {
        syntax::PathSegment const& seg = segments[next];
        // A run of `super` climbs one module per segment, so `super::super::x` looks for `x` two
        // levels up. After anything but a module it is an error.
        if (seg.kind == SegmentKind::Super && cur.kind == ItemRef::Kind::Module) {
            if (!above(cur.module)) {
                if (site.report)
                    error(seg.span, "`super` has no module above the crate's root");
                site.failed = true;
                return {};
            }
            cur.module = above(cur.module);
            continue;
        }
        if (seg.kind != SegmentKind::Name)
            return missing();
        cur = member(cur, seg.name, here, site);
        if (site.failed)
            return {};
    }
    if (cur.kind == ItemRef::Kind::None)
        return missing();
    return cur;
}

FnInfo const* Compiler::native_function(NativeEntry const* entry, std::string_view path)
{
    if (entry->builtin)
        return entry->builtin;
    return handler_function(entry->handler, std::string(path));
}

// Fits an item to its use in an expression: a function, a type, a finished value or a node. With
// report off, a path that names nothing usable gives an empty Resolved without a message of its
// own.
Compiler::Resolved Compiler::resolve_path(syntax::Path const& path, bool report)
{
    PathSite site;
    site.span = path.span;
    site.text = path_text(path);
    site.report = report;
    ItemRef const r = resolve_item(path.segments, path.global, m_item_scope, site);
    auto not_value = [&](std::string const& what) {
        if (report)
            error(path.span, "`" + site.text + "` is " + what + ", not a value");
        return Resolved {};
    };
    switch (r.kind) {
    case ItemRef::Kind::None:
        return {};
    case ItemRef::Kind::Fn:
        return Resolved { Resolved::Kind::Fn, r.fn, nullptr, {}, nullptr };
    case ItemRef::Kind::Type:
        return Resolved { Resolved::Kind::Type, nullptr, r.type, {}, nullptr };
    case ItemRef::Kind::Module:
        return not_value("a module");
    case ItemRef::Kind::Const: {
        ir::Node const* node = const_node(*r.konst);
        if (!node)
            return {};
        if (node->op == ir::Op::Const)
            return Resolved { Resolved::Kind::Value, nullptr, nullptr, static_cast<ir::Const const*>(node)->value,
                nullptr };
        return Resolved { Resolved::Kind::Node, nullptr, nullptr, {}, node };
    }
    case ItemRef::Kind::Native:
        switch (r.native->kind) {
        case NativeEntry::Kind::Module:
            return not_value("a module");
        case NativeEntry::Kind::Function:
            return Resolved { Resolved::Kind::Fn, native_function(r.native, r.native_path), nullptr, {}, nullptr };
        case NativeEntry::Kind::Type:
            return Resolved { Resolved::Kind::Type, nullptr, r.native->type, {}, nullptr };
        case NativeEntry::Kind::Constant:
            return Resolved { Resolved::Kind::Value, nullptr, nullptr, r.native->constant, nullptr };
        case NativeEntry::Kind::NativeType:
        case NativeEntry::Kind::NativeVariant:
            return Resolved { Resolved::Kind::Type, nullptr, native_type_info(r.native), {}, nullptr };
        }
    }
    return {};
}

// Keeps one FnInfo per handler, keyed by the handler's address, so a function reached by two paths
// is one function and bears the name it was first met by. The map stores the address of the new
// element, so m_functions must not move its elements as it grows.
FnInfo const* Compiler::handler_function(Handler const& handler, std::string name)
{
    auto const it = m_natives.find(handler.get());
    if (it != m_natives.end())
        return it->second;
    FnInfo& fn = m_unit->m_functions.emplace_back();
    fn.kind = FnKind::Native;
    fn.native = handler;
    fn.name = std::move(name);
    fn.source = m_source;
    m_natives.emplace(handler.get(), &fn);
    return &fn;
}

TypeInfo const* Compiler::native_type_info(NativeEntry const* entry)
{
    NativeType const* native = entry->native.get();
    bool const variant = entry->kind == NativeEntry::Kind::NativeVariant;
    // The type itself takes SIZE_MAX, which no variant index reaches, and each variant takes its
    // own index. For an enum with two variants the keys end in SIZE_MAX, 0 and 1.
    auto const key = std::make_pair(native, variant ? entry->variant : SIZE_MAX);
    if (auto const it = m_native_types.find(key); it != m_native_types.end())
        return it->second;
    TypeInfo& t = m_unit->m_types.emplace_back();
    t.name = native->meta.desc().full_name();
    t.native_hash = native->meta.desc().hash.value;
    t.shape = FieldShape::Unit;
    if (!variant) {
        t.kind = TypeKind::Native;
    } else {
        VariantMeta const& v = native->meta.variants()[entry->variant];
        t.kind = TypeKind::NativeVariant;
        t.name += "::" + v.name();
        t.variant_hash = v.hash().value;
        t.variant_index = static_cast<uint32_t>(entry->variant);
        if (v.constructor())
            t.constructor = handler_function(v.constructor(), t.name);
        // The variant test belongs to the whole type, so its name leaves out the variant, and
        // handler_function returns the same FnInfo for each variant.
        if (Handler const* test = native->protocol(Protocol::IS_VARIANT))
            t.is_variant = handler_function(*test, native->meta.desc().full_name() + "::is_variant");
    }
    m_native_types.emplace(key, &t);
    return &t;
}

namespace {

    /// Whether a `const` initializer is made of literals only.
    bool literal_only(syntax::Expr const* e)
    {
        using namespace syntax;
        switch (e->kind) {
        case ExprKind::Literal:
            return true;
        case ExprKind::Unary:
            return literal_only(static_cast<UnaryExpr const*>(e)->operand);
        case ExprKind::Binary:
            return literal_only(static_cast<BinaryExpr const*>(e)->lhs)
                && literal_only(static_cast<BinaryExpr const*>(e)->rhs);
        case ExprKind::Tuple:
        case ExprKind::Vec:
            for (Expr const* item : static_cast<SequenceExpr const*>(e)->items) {
                if (!literal_only(item))
                    return false;
            }
            return true;
        case ExprKind::Object:
            for (FieldInit const& f : static_cast<ObjectExpr const*>(e)->fields) {
                // A field given without a value has no literal to show, so it fails.
                if (!f.value || !literal_only(f.value))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

} // namespace

// Compiles a constant on first demand, which may come in the middle of a function. The source,
// scope and function context are therefore set to the constant's own, with no `Self` in reach, and
// then restored.
ir::Node const* Compiler::const_node(ConstInfo& c)
{
    // compiling is never cleared, so a constant that failed is not tried or reported again, and
    // one reached while it is being compiled gives null instead of recursing.
    if (c.node || c.compiling)
        return c.node;
    c.compiling = true;
    SourceId const outer_source = m_source;
    ItemScope const* const outer_scope = m_item_scope;
    FnCtx* const outer_ctx = m_ctx;
    m_source = c.source;
    m_item_scope = c.scope;
    m_ctx = nullptr;
    if (!literal_only(c.item->value)) {
        error(c.item->value->span, "a `const` item's value is made of literals only");
    } else {
        c.node = expr(*c.item->value);
    }
    m_source = outer_source;
    m_item_scope = outer_scope;
    m_ctx = outer_ctx;
    return c.node;
}

} // namespace rune
