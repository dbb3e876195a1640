/*
 * Declares the items of a script before any body is compiled, then drives the whole compilation.
 * compile() parses the root source and declare_module() walks its items, filling scopes and noting
 * bodies, `impl` blocks, imports and constants in lists for later. Modules with files of their own
 * are loaded and parsed on the way, and blocks that hold items get their own scope. Once the names
 * are in place, imports are resolved, `impl` functions go to their types and bodies are compiled.
 * Errors are filed under m_source, so code that moves to another source has to set it first.
 */
#include "rune/compile/compiler.hpp"

#include "rune/build.hpp"
#include "rune/syntax/parser.hpp"

#include <algorithm>

namespace rune {

namespace {

    // Indexed by the numeric value of Method, so the order has to follow the enum. Index 0 is no
    // method: compile() starts interning at 1.
    constexpr std::string_view METHOD_NAMES[] = { "", "push", "pop", "len", "is_empty", "clone" };
    // A method added to the enum without a name here would make method_name() read past the end.
    // This checks the count, not the order.
    static_assert(std::size(METHOD_NAMES) == static_cast<std::size_t>(Method::Count));

} // namespace

std::string_view method_name(Method m)
{
    return METHOD_NAMES[static_cast<std::size_t>(m)];
}

// Ids run from 1 in order of first sight, which leaves 0 free for find() to mean unknown. The id
// is computed before the insertion, so with 5 names stored a new one gets 6. A known name keeps
// its id because emplace() leaves an existing entry alone.
uint32_t Symbols::intern(std::string_view name)
{
    auto const [it, added] = m_ids.emplace(std::string(name), static_cast<uint32_t>(m_ids.size() + 1));
    return it->second;
}

uint32_t Symbols::find(std::string_view name) const
{
    auto const it = m_ids.find(std::string(name));
    return it == m_ids.end() ? 0 : it->second;
}

FnInfo const* TypeInfo::method(uint32_t symbol) const
{
    // An `impl` attaches to the enum and not to its variants, so a variant borrows the methods of
    // its parent.
    TypeInfo const* owner = kind == TypeKind::Variant && parent ? parent : this;
    // The search needs the list sorted by symbol, which attach_impls() sees to. With symbols 3, 7
    // and 9, asking for 8 lands on 9, and the equality check below turns that into null.
    auto const it = std::lower_bound(owner->methods.begin(), owner->methods.end(), symbol,
        [](MethodEntry const& e, uint32_t s) { return e.symbol < s; });
    return it != owner->methods.end() && it->symbol == symbol ? it->fn : nullptr;
}

FnInfo const* Unit::function(std::string_view name) const
{
    auto const it = m_top_level.find(std::string(name));
    return it == m_top_level.end() ? nullptr : it->second;
}

std::vector<std::string_view> Unit::function_names() const
{
    // The views point into the map's keys, so they must not outlive the unit. Sorting makes the
    // result independent of the map's own order.
    std::vector<std::string_view> names;
    names.reserve(m_top_level.size());
    for (auto const& [name, fn] : m_top_level)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

Compiler::Compiler(Sources& sources, Diagnostics& diagnostics, Context const* context, SourceLoader* loader)
    : m_sources(sources)
    , m_diagnostics(diagnostics)
    , m_context(context)
    , m_loader(loader)
{
    // A missing context is replaced by the compiler's own m_core, so later code uses m_context
    // without a null check.
    if (!m_context)
        m_context = &m_core;
}

// The span has to belong to m_source. The twentieth error is still reported before Stop is thrown;
// compile() catches it and returns null.
void Compiler::error(Span span, std::string message)
{
    m_diagnostics.error(m_source, span, std::move(message));
    // Past this many the rest are more likely noise than news.
    if (++m_errors >= 20)
        throw Stop {};
}

void Compiler::warning(Span span, std::string message)
{
    m_diagnostics.warning(m_source, span, std::move(message));
}

// --- Declaring items ---------------------------------------------------------------

TypeInfo* Compiler::new_type(TypeKind kind, std::string name, syntax::Fields const& fields)
{
    // Scopes, variants and constructors keep pointers to this element, so m_types has to be a
    // container whose elements stay put while it grows.
    TypeInfo& t = m_unit->m_types.emplace_back();
    t.kind = kind;
    t.name = std::move(name);
    t.shape = fields.shape == syntax::Shape::Unit ? FieldShape::Unit
        : fields.shape == syntax::Shape::Tuple    ? FieldShape::Tuple
                                                  : FieldShape::Named;
    t.field_count = fields.count;
    for (syntax::Ident const& n : fields.names) {
        t.field_names.push_back(keep(n.name));
        t.field_symbols.push_back(m_unit->m_symbols.intern(n.name));
    }
    return &t;
}

// The frame of a constructor is just its arguments, one per field, hence slots equal to params. A
// variant needs its parent set before this call, because the parent's name goes in: `Circle` of
// `geo::Shape` becomes `geo::Shape::Circle`.
FnInfo* Compiler::new_constructor(TypeInfo* type)
{
    FnInfo& fn = m_unit->m_functions.emplace_back();
    fn.kind = FnKind::Constructor;
    fn.params = type->field_count;
    fn.slots = type->field_count;
    fn.name = type->kind == TypeKind::Variant ? type->parent->name + "::" + type->name : type->name;
    fn.source = m_source;
    fn.constructs = type;
    type->constructor = &fn;
    return &fn;
}

void Compiler::declare_module(syntax::Module const& module, ModuleNode& node, bool top_level)
{
    // A module from a file has a source of its own. Without restoring the outer one, errors in
    // items after a `mod` would be reported against the wrong text.
    SourceId const outer = m_source;
    m_source = node.source;
    // The root has an empty path and adds nothing; module `a::b` gives `a::b::`, so its function
    // `f` is named `a::b::f`.
    std::string const prefix = node.path.empty() ? "" : node.path + "::";
    for (syntax::Item const* item : module.items)
        declare_item(*item, node.scope, top_level, prefix);
    m_source = outer;
}

void Compiler::declare_item(syntax::Item const& item, ItemScope& scope, bool top_level, std::string const& prefix)
{
    // Items and imports share one set of names per scope. On a clash the first entry stays and the
    // second is reported, yet a second function is still queued and its body checked.
    auto add = [&](ItemRef ref) {
        if (scope.imports.contains(item.name.name)
            || !scope.items.emplace(item.name.name, Entry { ref, item.visibility }).second)
            error(item.name.span, "`" + std::string(item.name.name) + "` is defined twice in this scope");
    };
    switch (item.kind) {
    case syntax::ItemKind::Fn: {
        auto const& f = static_cast<syntax::FnItem const&>(item);
        FnInfo& fn = m_unit->m_functions.emplace_back();
        fn.name = prefix + std::string(f.name.name);
        fn.params = static_cast<uint32_t>(f.params.size());
        fn.is_method = f.is_method;
        fn.source = m_source;
        fn.span = f.name.span;
        if (f.is_method)
            error(f.params[0]->span, "`self` is only a parameter of a function in an `impl` block");
        ItemRef ref;
        ref.kind = ItemRef::Kind::Fn;
        ref.fn = &fn;
        add(ref);
        if (top_level)
            m_unit->m_top_level.emplace(std::string(f.name.name), &fn);
        if (f.attributes.test)
            m_unit->m_tests.emplace_back(fn.name, &fn);
        // The body waits until imports and `impl` blocks are settled, so it can use items that
        // stand later in the source.
        m_pending.push_back(PendingFn { &fn, &f, &scope, nullptr });
        // Functions nested in the body are queued from here, which is why m_pending is complete
        // before compile() goes through it.
        declare_in_block(*f.body, scope);
        return;
    }
    case syntax::ItemKind::Struct: {
        auto const& s = static_cast<syntax::StructItem const&>(item);
        TypeInfo* t = new_type(TypeKind::Struct, prefix + std::string(s.name.name), s.fields);
        if (t->shape == FieldShape::Tuple)
            new_constructor(t);
        ItemRef ref;
        ref.kind = ItemRef::Kind::Type;
        ref.type = t;
        add(ref);
        return;
    }
    case syntax::ItemKind::Enum: {
        auto const& e = static_cast<syntax::EnumItem const&>(item);
        TypeInfo* t = new_type(TypeKind::Enum, prefix + std::string(e.name.name), syntax::Fields {});
        for (syntax::Variant const& v : e.variants) {
            TypeInfo* variant = new_type(TypeKind::Variant, std::string(v.name.name), v.fields);
            // The parent goes in first because new_constructor() reads its name. The index is
            // taken before the push, so variants count from 0 in source order.
            variant->parent = t;
            variant->variant_index = static_cast<uint32_t>(t->variants.size());
            t->variants.push_back(variant);
            if (variant->shape == FieldShape::Tuple)
                new_constructor(variant);
        }
        ItemRef ref;
        ref.kind = ItemRef::Kind::Type;
        ref.type = t;
        add(ref);
        return;
    }
    case syntax::ItemKind::Impl:
        // The target may be declared further down or be an imported name, so attaching waits for
        // attach_impls(). Only blocks inside the bodies are searched now.
        m_impls.push_back(PendingImpl { static_cast<syntax::ImplItem const*>(&item), &scope, m_source });
        for (syntax::FnItem const* f : static_cast<syntax::ImplItem const&>(item).functions)
            declare_in_block(*f->body, scope);
        return;
    case syntax::ItemKind::Mod:
        return declare_mod(static_cast<syntax::ModItem const&>(item), scope);
    case syntax::ItemKind::Use:
        return declare_use(static_cast<syntax::UseItem const&>(item), scope);
    case syntax::ItemKind::Const: {
        ConstInfo& c = m_consts.emplace_back();
        c.item = static_cast<syntax::ConstItem const*>(&item);
        c.source = m_source;
        c.scope = &scope;
        ItemRef ref;
        ref.kind = ItemRef::Kind::Const;
        ref.konst = &c;
        add(ref);
        return;
    }
    }
}

/// Declares the items standing in `block` and, through its statements, in
/// every block nested inside it, each in a scope of its own.
void Compiler::declare_in_block(syntax::Block const& block, ItemScope const& parent)
{
    ItemScope const* scope = &parent;
    bool const has_items = std::any_of(block.stmts.begin(), block.stmts.end(),
        [](syntax::Stmt const* s) { return s->kind == syntax::StmtKind::Item; });
    // A block without items gets no scope and no entry in m_block_scopes; what it contains hangs
    // directly on the parent scope.
    if (has_items) {
        ModuleNode& node = m_modules.emplace_back();
        node.is_block = true;
        node.parent = parent.module;
        node.path = parent.module->path;
        node.source = m_source;
        node.scope.parent = &parent;
        node.scope.module = &node;
        ItemScope* inner = &node.scope;
        // Keyed by the block's address in the syntax tree. block() looks the scope up by the same
        // address, so the trees must stay alive until the bodies are compiled.
        m_block_scopes.emplace(&block, inner);
        for (syntax::Stmt const* s : block.stmts) {
            if (s->kind == syntax::StmtKind::Item)
                declare_item(*static_cast<syntax::ItemStmt const*>(s)->item, *inner, false, "");
        }
        scope = inner;
    }
    for (syntax::Stmt const* s : block.stmts) {
        if (s->kind == syntax::StmtKind::Let)
            declare_in_expr(static_cast<syntax::LetStmt const*>(s)->value, *scope);
        else if (s->kind == syntax::StmtKind::Expr)
            declare_in_expr(static_cast<syntax::ExprStmt const*>(s)->expr, *scope);
    }
    declare_in_expr(block.tail, *scope);
}

/// Looks through an expression for blocks that hold items.
void Compiler::declare_in_expr(syntax::Expr const* e, ItemScope const& scope)
{
    using namespace syntax;
    // Optional parts such as an absent guard, a bare `return` or a shorthand field arrive as null,
    // so the cases below need not test for them.
    if (!e)
        return;
    auto all = [&](List<Expr const*> list) {
        for (Expr const* item : list)
            declare_in_expr(item, scope);
    };
    switch (e->kind) {
    case ExprKind::Literal:
    case ExprKind::Path:
    case ExprKind::Continue:
        return;
    case ExprKind::Template:
        for (TemplatePart const& p : static_cast<TemplateExpr const*>(e)->parts)
            declare_in_expr(p.expr, scope);
        return;
    case ExprKind::Tuple:
    case ExprKind::Vec:
        return all(static_cast<SequenceExpr const*>(e)->items);
    case ExprKind::Object:
        for (FieldInit const& f : static_cast<ObjectExpr const*>(e)->fields)
            declare_in_expr(f.value, scope);
        return;
    case ExprKind::Struct:
        for (FieldInit const& f : static_cast<StructExpr const*>(e)->fields)
            declare_in_expr(f.value, scope);
        return;
    case ExprKind::Unary:
        return declare_in_expr(static_cast<UnaryExpr const*>(e)->operand, scope);
    case ExprKind::Binary:
        declare_in_expr(static_cast<BinaryExpr const*>(e)->lhs, scope);
        return declare_in_expr(static_cast<BinaryExpr const*>(e)->rhs, scope);
    case ExprKind::Assign:
        declare_in_expr(static_cast<AssignExpr const*>(e)->target, scope);
        return declare_in_expr(static_cast<AssignExpr const*>(e)->value, scope);
    case ExprKind::Is:
        return declare_in_expr(static_cast<IsExpr const*>(e)->value, scope);
    case ExprKind::As:
        return declare_in_expr(static_cast<AsExpr const*>(e)->value, scope);
    case ExprKind::Range:
        declare_in_expr(static_cast<RangeExpr const*>(e)->start, scope);
        return declare_in_expr(static_cast<RangeExpr const*>(e)->end, scope);
    case ExprKind::Call:
        declare_in_expr(static_cast<CallExpr const*>(e)->callee, scope);
        return all(static_cast<CallExpr const*>(e)->args);
    case ExprKind::MethodCall:
        declare_in_expr(static_cast<MethodCallExpr const*>(e)->receiver, scope);
        return all(static_cast<MethodCallExpr const*>(e)->args);
    case ExprKind::Field:
        return declare_in_expr(static_cast<FieldExpr const*>(e)->object, scope);
    case ExprKind::Index:
        declare_in_expr(static_cast<IndexExpr const*>(e)->object, scope);
        return declare_in_expr(static_cast<IndexExpr const*>(e)->index, scope);
    case ExprKind::Try:
        return declare_in_expr(static_cast<TryExpr const*>(e)->operand, scope);
    case ExprKind::Block:
        return declare_in_block(*static_cast<BlockExpr const*>(e)->block, scope);
    case ExprKind::If: {
        auto const* i = static_cast<IfExpr const*>(e);
        for (IfBranch const& b : i->branches) {
            declare_in_expr(b.condition.expr, scope);
            declare_in_block(*b.body, scope);
        }
        if (i->otherwise)
            declare_in_block(*i->otherwise, scope);
        return;
    }
    case ExprKind::Match: {
        auto const* m = static_cast<MatchExpr const*>(e);
        declare_in_expr(m->subject, scope);
        for (MatchArm const& arm : m->arms) {
            declare_in_expr(arm.guard, scope);
            declare_in_expr(arm.body, scope);
        }
        return;
    }
    case ExprKind::Loop:
        return declare_in_block(*static_cast<LoopExpr const*>(e)->body, scope);
    case ExprKind::While:
        declare_in_expr(static_cast<WhileExpr const*>(e)->condition.expr, scope);
        return declare_in_block(*static_cast<WhileExpr const*>(e)->body, scope);
    case ExprKind::For:
        declare_in_expr(static_cast<ForExpr const*>(e)->iterable, scope);
        return declare_in_block(*static_cast<ForExpr const*>(e)->body, scope);
    case ExprKind::Break:
    case ExprKind::Return:
        return declare_in_expr(static_cast<JumpExpr const*>(e)->value, scope);
    case ExprKind::Closure:
        return declare_in_expr(static_cast<ClosureExpr const*>(e)->body, scope);
    case ExprKind::Macro:
        return all(static_cast<MacroExpr const*>(e)->args);
    }
}

Compiler::ItemRef Compiler::find_item(ItemScope const* scope, std::string_view name)
{
    PathSite site;
    // Failures stay silent here. The walk goes outwards and also ends on site.failed, so a failed
    // lookup in an inner scope is not covered up by an item of the same name further out.
    site.report = false;
    for (; scope; scope = scope->parent) {
        ItemRef const r = lookup_in(scope, name, nullptr, site);
        if (r.kind != ItemRef::Kind::None || site.failed)
            return r;
    }
    return {};
}

// --- Modules and imports ------------------------------------------------------------

void Compiler::declare_mod(syntax::ModItem const& item, ItemScope& scope)
{
    std::string_view const name = item.name.name;
    // Checked before the node is made, so a repeated module is neither loaded nor walked.
    if (scope.items.contains(name) || scope.imports.contains(name)) {
        error(item.name.span, "`" + std::string(name) + "` is defined twice in this scope");
        return;
    }
    ModuleNode* parent = scope.module;
    ModuleNode& node = m_modules.emplace_back();
    node.parent = parent;
    node.path = parent->path.empty() ? std::string(name) : parent->path + "::" + std::string(name);
    node.scope.module = &node;
    node.source = m_source;
    ItemRef ref;
    ref.kind = ItemRef::Kind::Module;
    ref.module = &node;
    scope.items.emplace(name, Entry { ref, item.visibility });
    if (item.is_inline) {
        declare_module(item.body, node, false);
        return;
    }
    if (!m_loader) {
        error(item.span, "there is no loader for the file of module `" + node.path + "`");
        return;
    }
    // Splits the path at `::`. For `a::b::c` the separators are found at 1 and 4, giving `a` and
    // `b`; then nothing more is found and substr() cuts the oversized length down to the rest,
    // `c`.
    std::vector<std::string> components;
    for (std::size_t at = 0;;) {
        std::size_t const next = node.path.find("::", at);
        components.push_back(node.path.substr(at, next - at));
        if (next == std::string::npos)
            break;
        at = next + 2;
    }
    auto loaded = m_loader->load(m_root_path, ItemPath(std::move(components)), item.span);
    if (!loaded) {
        error(item.span, std::move(loaded).error().message);
        return;
    }
    // Replaces the declaring file's source set above. The errors before this point belong to the
    // file that holds the `mod` item, the ones after it to the loaded file.
    node.source = m_sources.insert(std::move(*loaded));
    Source const* source = m_sources.get(node.source);
    auto tree = syntax::parse(source->text, node.source, m_diagnostics);
    if (!tree) {
        // The parser reports to m_diagnostics itself, so only this compiler's count goes up.
        // Returning normally lets the remaining items be declared and checked.
        ++m_errors;
        return;
    }
    // Scopes and pending entries point into the tree, so m_trees keeps it for the rest of the
    // compilation.
    m_trees.push_back(std::move(*tree));
    declare_module(m_trees.back().root->module, node, false);
}

void Compiler::declare_use(syntax::UseItem const& item, ItemScope& scope)
{
    flatten_use(*item.tree, {}, item.tree->global, item, scope);
}

// The prefix is passed by value so that siblings in a group start from the same path: `use a::{b,
// c::d}` yields `a::b` and `a::c::d`. Whether the path is global is settled by the outermost tree
// and handed down.
void Compiler::flatten_use(syntax::UseTree const& tree, std::vector<syntax::PathSegment> prefix, bool global,
    syntax::UseItem const& item, ItemScope& scope)
{
    prefix.insert(prefix.end(), tree.prefix.begin(), tree.prefix.end());
    if (tree.kind == syntax::UseKind::Group) {
        for (syntax::UseTree const* child : tree.children)
            flatten_use(*child, prefix, global, item, scope);
        return;
    }
    UseEntry& use = m_uses.emplace_back();
    use.global = global;
    use.vis = item.visibility;
    use.span = tree.span;
    use.source = m_source;
    use.scope = &scope;
    if (tree.kind == syntax::UseKind::Glob) {
        use.glob = true;
        use.path = std::move(prefix);
        scope.globs.push_back(&use);
        return;
    }
    // `use a::{self}` brings in `a` itself.
    if (!prefix.empty() && prefix.back().kind == syntax::SegmentKind::SelfValue && prefix.size() > 1)
        prefix.pop_back();
    use.path = std::move(prefix);
    if (use.path.empty())
        return;
    // `use a::b as c` binds `c` and `use a::b` binds `b`. The span is chosen the same way, so a
    // clash is shown at the name that causes it.
    use.name = !tree.alias.name.empty() ? tree.alias.name : use.path.back().name;
    Span const at = !tree.alias.name.empty() ? tree.alias.span : use.path.back().span;
    if (use.name.empty() || scope.items.contains(use.name) || !scope.imports.emplace(use.name, &use).second)
        error(at, "`" + std::string(use.name) + "` is defined twice in this scope");
}

/// Every import is resolved once, so one naming nothing fails even when
/// nothing uses it.
void Compiler::resolve_all_uses()
{
    for (UseEntry& use : m_uses)
        resolve_use(use);
}

/// Gives each `impl` function to its type: methods by symbol for `.m()`,
/// every function by name for `Type::f`.
void Compiler::attach_impls()
{
    for (PendingImpl const& pending : m_impls) {
        syntax::ImplItem const& im = *pending.item;
        // resolve_type() takes no scope and error() no source, so both have to be set to where
        // this `impl` stands.
        m_item_scope = pending.scope;
        m_source = pending.source;
        TypeInfo const* target = resolve_type(im.target);
        if (!target)
            continue;
        if (target->kind != TypeKind::Struct && target->kind != TypeKind::Enum) {
            error(im.target.span, "`impl` needs a struct or an enum of this script, found `" + target->name + "`");
            continue;
        }
        // new_type() makes structs and enums as non-const objects, so writing to them through this
        // cast is legal.
        TypeInfo* type = const_cast<TypeInfo*>(target);
        for (syntax::FnItem const* f : im.functions) {
            FnInfo& fn = m_unit->m_functions.emplace_back();
            fn.name = type->name + "::" + std::string(f->name.name);
            fn.params = static_cast<uint32_t>(f->params.size());
            fn.is_method = f->is_method;
            fn.source = pending.source;
            fn.span = f->name.span;
            // The map spans all `impl` blocks of the type, so a repeat in a second block is caught
            // too. It is skipped before being queued, so its body is not compiled.
            if (!type->associated.emplace(keep(f->name.name), &fn).second) {
                error(f->name.span, "`" + type->name + "` already has a function `" + std::string(f->name.name) + "`");
                continue;
            }
            if (f->is_method)
                type->methods.push_back(MethodEntry { m_unit->m_symbols.intern(f->name.name), &fn });
            if (f->attributes.test)
                m_unit->m_tests.emplace_back(fn.name, &fn);
            m_pending.push_back(PendingFn { &fn, f, pending.scope, type });
        }
        // Sorted again after each `impl`, since a type may have several and TypeInfo::method()
        // relies on the order.
        std::sort(type->methods.begin(), type->methods.end(),
            [](MethodEntry const& a, MethodEntry const& b) { return a.symbol < b.symbol; });
    }
    m_item_scope = nullptr;
}

std::shared_ptr<Unit> Compiler::compile(SourceId root)
{
    m_unit = std::make_shared<Unit>();
    m_source = root;
    // Done before anything else is interned, so that symbol and Method value coincide: `push`
    // becomes 1, `pop` 2 and so on. An earlier intern() would shift them.
    for (uint32_t m = 1; m < static_cast<uint32_t>(Method::Count); ++m)
        m_unit->m_symbols.intern(method_name(static_cast<Method>(m)));
    Source const* source = m_sources.get(root);
    if (!source) {
        m_diagnostics.error(root, {}, "no such source");
        return nullptr;
    }
    m_root_path = source->path.value_or(std::filesystem::path(source->name));
    Diagnostics& d = m_diagnostics;
    // The diagnostics may already hold errors when this is called, so success is judged by the
    // difference.
    std::size_t const errors_before = d.error_count();
    auto tree = syntax::parse(source->text, root, d);
    if (!tree)
        return nullptr;
    m_trees.push_back(std::move(*tree));
    try {
        m_root = &m_modules.emplace_back();
        m_root->scope.module = m_root;
        m_root->source = root;
        // The order matters: imports can name items declared anywhere, `impl` targets can be
        // imported names, and bodies need both.
        declare_module(m_trees.front().root->module, *m_root, true);
        resolve_all_uses();
        attach_impls();
        // Compiling a body can add none: functions in blocks were declared
        // with their blocks.
        for (std::size_t i = 0; i < m_pending.size(); ++i)
            compile_function(m_pending[i]);
        for (ConstInfo& c : m_consts)
            const_node(c);
    } catch (Stop const&) {
        return nullptr;
    }
    if (d.error_count() > errors_before)
        return nullptr;
    // Runs last, once closure() has filled in the slots of captured variables, and only without
    // new errors, so a unit with placeholders left by errors does not get here.
    for (ir::Node* n : m_nodes)
        ir::link(*n);
    return std::move(m_unit);
}

} // namespace rune
