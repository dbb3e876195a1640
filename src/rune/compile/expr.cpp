/*
 * Compiles function bodies from syntax trees to ir nodes, turning names into frame slots,
 * constants or known functions. compile_function() and closure() set up a FnCtx in m_ctx and the
 * other methods work on it: expr() dispatches on the kind of expression, while blocks, branches
 * and loops open scopes. Locals take slots like a stack, so sibling scopes reuse them. A variable
 * of an enclosing function becomes a capture whose slot is known only when the closure's body is
 * done. Most errors leave a placeholder node and the walk goes on, since compile() drops the unit
 * in the end.
 */
#include "rune/compile/compiler.hpp"

#include <algorithm>
#include <limits>

namespace rune {

namespace {

    // Stands in the slot of a captured variable until closure() knows how many slots the body
    // needs and writes the real number.
    constexpr uint32_t UNPATCHED = std::numeric_limits<uint32_t>::max();

    ir::BinOp binop(syntax::BinaryOp op)
    {
        using syntax::BinaryOp;
        switch (op) {
        case BinaryOp::Add:
            return ir::BinOp::Add;
        case BinaryOp::Sub:
            return ir::BinOp::Sub;
        case BinaryOp::Mul:
            return ir::BinOp::Mul;
        case BinaryOp::Div:
            return ir::BinOp::Div;
        case BinaryOp::Rem:
            return ir::BinOp::Rem;
        case BinaryOp::Shl:
            return ir::BinOp::Shl;
        case BinaryOp::Shr:
            return ir::BinOp::Shr;
        case BinaryOp::BitAnd:
            return ir::BinOp::BitAnd;
        case BinaryOp::BitOr:
            return ir::BinOp::BitOr;
        case BinaryOp::BitXor:
            return ir::BinOp::BitXor;
        case BinaryOp::Eq:
            return ir::BinOp::Eq;
        case BinaryOp::Ne:
            return ir::BinOp::Ne;
        case BinaryOp::Lt:
            return ir::BinOp::Lt;
        case BinaryOp::Le:
            return ir::BinOp::Le;
        case BinaryOp::Gt:
            return ir::BinOp::Gt;
        case BinaryOp::Ge:
            return ir::BinOp::Ge;
        case BinaryOp::And:
        case BinaryOp::Or:
            // These two have no BinOp. The Add returned for them is filler: expr() gives such
            // nodes Op::And or Op::Or, which tell them apart.
            break;
        }
        return ir::BinOp::Add;
    }

    // Looks only at the statement itself. `return 1;` counts, but an `if` whose branches all
    // return does not, so the unreachable code warning can miss cases but does not fire after a
    // statement that may fall through.
    bool diverges(syntax::Stmt const& s)
    {
        if (s.kind != syntax::StmtKind::Expr)
            return false;
        syntax::Expr const* e = static_cast<syntax::ExprStmt const&>(s).expr;
        if (e->kind == syntax::ExprKind::Return || e->kind == syntax::ExprKind::Break
            || e->kind == syntax::ExprKind::Continue)
            return true;
        return e->kind == syntax::ExprKind::Macro
            && static_cast<syntax::MacroExpr const*>(e)->macro == syntax::MacroKind::Panic;
    }

} // namespace

// --- Scopes and locals ------------------------------------------------------------

uint32_t Compiler::new_slot()
{
    // Three marks move together: next_slot is the next free slot, max_slot the size the whole
    // frame needs, and highs.back() the end of what the innermost scope has used. With next_slot
    // at 2 this returns 2 and raises the other two to at least 3.
    FnCtx& ctx = *m_ctx;
    uint32_t const slot = ctx.next_slot++;
    ctx.max_slot = std::max(ctx.max_slot, ctx.next_slot);
    if (!ctx.highs.empty())
        ctx.highs.back() = std::max(ctx.highs.back(), ctx.next_slot);
    return slot;
}

void Compiler::push_scope()
{
    m_ctx->scopes.emplace_back();
    // Starting the mark at next_slot makes a scope without locals come out as an empty range,
    // which block() tests for.
    m_ctx->highs.push_back(m_ctx->next_slot);
}

// `first_slot` has to be next_slot as it was before the matching push_scope(). If it was 2 and two
// locals were declared, the result is the range from 2 up to but not including 4, and slot 2 is
// free again for the next sibling scope.
ir::Slots Compiler::pop_scope(uint32_t first_slot)
{
    FnCtx& ctx = *m_ctx;
    for (Binding const& b : ctx.scopes.back()) {
        if (!b.used && b.warn_unused && !b.name.starts_with('_'))
            warning(b.span, "unused variable `" + std::string(b.name) + "`");
    }
    ctx.scopes.pop_back();
    uint32_t const high = ctx.highs.back();
    ctx.highs.pop_back();
    // The outer scope's range has to cover slots used by scopes nested in it, even though
    // next_slot falls back.
    if (!ctx.highs.empty())
        ctx.highs.back() = std::max(ctx.highs.back(), high);
    ctx.next_slot = first_slot;
    return ir::Slots { first_slot, high };
}

// A second binding of a name gets a new slot and does not disturb the first, so an initializer can
// still read the variable it shadows. The id comes from a counter shared by all functions, which
// lets captures compare bindings across contexts.
uint32_t Compiler::declare_binding(std::string_view name, Span span, bool warn_unused)
{
    uint32_t const slot = new_slot();
    Binding b;
    b.name = name;
    b.slot = slot;
    b.id = m_next_binding++;
    b.span = span;
    b.warn_unused = warn_unused;
    m_ctx->scopes.back().push_back(b);
    return slot;
}

Compiler::LocalRef Compiler::find_local_in(FnCtx& ctx, std::string_view name)
{
    // Both loops run backwards, so the innermost scope wins and, within one scope, the latest
    // binding of a name.
    for (auto scope = ctx.scopes.rbegin(); scope != ctx.scopes.rend(); ++scope) {
        for (auto b = scope->rbegin(); b != scope->rend(); ++b) {
            if (b->name == name)
                return LocalRef { true, b->slot, -1, &*b };
        }
    }
    if (!ctx.parent)
        return {};
    // The search goes up through the enclosing functions, and each closure on the way back records
    // a capture of its own. If `x` belongs to a function and is used two closures deep, the outer
    // closure captures it from the function and the inner one from the outer closure.
    LocalRef const outer = find_local_in(*ctx.parent, name);
    if (!outer.found)
        return {};
    // Compared by binding id and not by name, so repeated uses share one capture while two
    // variables that shadow each other stay apart.
    for (std::size_t i = 0; i < ctx.captures.size(); ++i) {
        if (ctx.captures[i].binding_id == outer.binding->id)
            return LocalRef { true, UNPATCHED, static_cast<int>(i), outer.binding };
    }
    Capture c;
    c.binding_id = outer.binding->id;
    // This node is read in the enclosing function when the closure is made. If the variable is
    // itself a capture there, local_node() registers the node so that its slot is patched too.
    c.source = local_node(*ctx.parent, outer.binding->span, outer);
    ctx.captures.push_back(std::move(c));
    return LocalRef { true, UNPATCHED, static_cast<int>(ctx.captures.size() - 1), outer.binding };
}

Compiler::LocalRef Compiler::find_local(std::string_view name)
{
    return m_ctx ? find_local_in(*m_ctx, name) : LocalRef {};
}

// Remembers the address of a slot field for patching. The node must therefore stay where it is
// until closure() has finished; plain locals have capture -1 and need nothing.
void Compiler::note_capture_use(FnCtx& ctx, LocalRef const& ref, uint32_t* slot)
{
    if (ref.capture >= 0)
        ctx.captures[static_cast<std::size_t>(ref.capture)].uses.push_back(slot);
}

// `ref` must have been looked up in `ctx`, because a capture index means something only within the
// function that owns the list.
ir::Node const* Compiler::local_node(FnCtx& ctx, Span span, LocalRef const& ref)
{
    ir::Local* n = make<ir::Local>();
    n->span = span;
    n->slot = ref.slot;
    note_capture_use(ctx, ref, &n->slot);
    return n;
}

// Returned in place of a node that cannot be built, so callers do not have to handle null. After
// an error the value does not matter, as compile() returns no unit.
ir::Node const* Compiler::placeholder(Span span)
{
    return constant(span, Value::unit());
}

ir::Node const* Compiler::constant(Span span, Value v)
{
    ir::Const* c = make<ir::Const>();
    c->span = span;
    c->value = v.to_immediate();
    return c;
}

// --- Functions ------------------------------------------------------------------------

/// Opens the function's scope with its parameters in slots 0..n: a plain
/// name (or `self`) is bound in its own slot, any other pattern is matched
/// against the slot's value when the function is called.
void Compiler::bind_params(FnInfo& fn, syntax::List<syntax::Pattern const*> params)
{
    FnCtx& ctx = *m_ctx;
    push_scope();
    // Arguments occupy the first slots, so anything a pattern binds has to come after them. For
    // `f(a, (b, c))` the arguments take slots 0 and 1, and new slots start at 2.
    ctx.next_slot = fn.params;
    ctx.max_slot = fn.params;
    ctx.highs.back() = fn.params;
    fn.param_patterns.assign(fn.params, nullptr);
    for (uint32_t i = 0; i < fn.params; ++i) {
        syntax::Pattern const& p = *params[i];
        // An ignored parameter still takes its slot, so the ones after it keep their positions.
        // Its pattern stays null, meaning there is nothing to match.
        if (p.kind == syntax::PatternKind::Ignore)
            continue;
        if (p.kind == syntax::PatternKind::Path) {
            std::string_view name = static_cast<syntax::PathPattern const&>(p).path.single_name();
            // The path of a method's first parameter need not yield a single name, so `self` is
            // put in by hand. Lookups for it then work as for any other local, captures included.
            if (i == 0 && fn.is_method)
                name = "self";
            // A lone name can also refer to something existing, which is for binds_name() to
            // decide. In that case it is left to pattern() like the other forms.
            if (!name.empty() && (name == "self" || binds_name(name))) {
                ctx.scopes.back().push_back(Binding { name, i, m_next_binding++, p.span, true, false, false });
                continue;
            }
        }
        fn.param_patterns[i] = pattern(p, false);
    }
}

// The context lives on this stack frame and m_ctx points to it only for the duration of the call.
// Scope and source are set from the pending entry because bodies are compiled long after their
// items were declared.
void Compiler::compile_function(PendingFn const& pending)
{
    FnCtx ctx;
    ctx.fn = pending.fn;
    ctx.self_type = pending.self_type;
    m_ctx = &ctx;
    m_item_scope = pending.scope;
    m_source = pending.fn->source;
    FnInfo& fn = *pending.fn;
    syntax::FnItem const& item = *pending.item;

    bind_params(fn, item.params);
    fn.body = block(*item.body);
    pop_scope(0);
    // Slots are reused between scopes, so the frame size is the highest mark reached and not the
    // number of variables.
    fn.slots = ctx.max_slot;
    m_ctx = nullptr;
}

// The body is compiled in a context of its own whose parent link lets find_local_in() reach outer
// variables. Its list of loops starts empty, so a `break` in the closure cannot target a loop
// around it.
ir::Node const* Compiler::closure(syntax::ClosureExpr const& e)
{
    // The enclosing function's FnInfo is still in use by reference while this one is added, so
    // m_functions must not move its elements when it grows.
    FnInfo& fn = m_unit->m_functions.emplace_back();
    fn.is_closure = true;
    fn.params = static_cast<uint32_t>(e.params.size());
    fn.source = m_source;
    fn.span = e.span;
    fn.name = m_ctx->fn->name + "::{closure}";

    FnCtx ctx;
    ctx.fn = &fn;
    ctx.parent = m_ctx;
    ctx.self_type = m_ctx->self_type;
    FnCtx* const outer = m_ctx;
    m_ctx = &ctx;
    bind_params(fn, e.params);
    fn.body = expr(*e.body);
    pop_scope(0);
    m_ctx = outer;

    // Captures go behind the locals, whose number is known only now. With a highest mark of 3 and
    // two captures, the captures get slots 3 and 4 and the frame has 5 slots.
    fn.capture_slot = ctx.max_slot;
    fn.captures = static_cast<uint32_t>(ctx.captures.size());
    fn.slots = ctx.max_slot + fn.captures;
    std::vector<ir::Node const*> sources;
    for (std::size_t i = 0; i < ctx.captures.size(); ++i) {
        // Each use was noted with its capture's index, and `sources` follows the same order, so
        // source i belongs to slot capture_slot + i.
        for (uint32_t* slot : ctx.captures[i].uses)
            *slot = fn.capture_slot + static_cast<uint32_t>(i);
        sources.push_back(ctx.captures[i].source);
    }
    // Marks the bindings only after the closure's own uses were compiled, so those are allowed
    // while later uses by name in the enclosing function are reported. Matching by id leaves a
    // shadowing variable of the same name alone.
    if (e.is_move) {
        for (Capture const& c : ctx.captures) {
            for (auto& scope : m_ctx->scopes) {
                for (Binding& b : scope) {
                    if (b.id == c.binding_id)
                        b.moved = true;
                }
            }
        }
    }
    // Without captures nothing differs between evaluations, so a plain function value is enough.
    if (sources.empty())
        return constant(e.span, Value::function(&fn));
    ir::Closure* c = make<ir::Closure>();
    c->span = e.span;
    c->fn = &fn;
    c->captures = copy(sources);
    return c;
}

// --- Expressions ------------------------------------------------------------------------

ir::List<ir::Node const*> Compiler::exprs(syntax::List<syntax::Expr const*> list)
{
    std::vector<ir::Node const*> out;
    out.reserve(list.size());
    for (syntax::Expr const* e : list)
        out.push_back(expr(*e));
    return copy(out);
}

ir::Node const* Compiler::literal(syntax::LiteralExpr const& e)
{
    using syntax::LiteralKind;
    switch (e.literal) {
    case LiteralKind::Unit:
        return constant(e.span, Value::unit());
    case LiteralKind::Bool:
        return constant(e.span, Value::boolean(e.boolean));
    case LiteralKind::Integer:
        return constant(e.span, e.is_unsigned ? Value::unsigned_integer(e.bits) : Value::integer(e.as_i64()));
    case LiteralKind::Float:
        return constant(e.span, Value::real(e.real));
    case LiteralKind::Char:
        return constant(e.span, Value::character(e.scalar));
    case LiteralKind::Byte:
        return constant(e.span, Value::unsigned_integer(e.bits));
    case LiteralKind::String:
    case LiteralKind::ByteString: {
        // Both kinds of string share one node type, and the op tells which value is meant.
        ir::Text* t = make<ir::Text>(e.literal == LiteralKind::String ? ir::Op::String : ir::Op::Bytes);
        t->span = e.span;
        t->text = keep(e.text);
        return t;
    }
    }
    return placeholder(e.span);
}

ir::Node const* Compiler::template_expr(syntax::TemplateExpr const& e)
{
    ir::Template* t = make<ir::Template>();
    t->span = e.span;
    std::vector<ir::TemplatePart> parts;
    for (syntax::TemplatePart const& p : e.parts) {
        if (p.expr) {
            parts.push_back(ir::TemplatePart { {}, expr(*p.expr) });
        } else {
            parts.push_back(ir::TemplatePart { keep(p.text), nullptr });
            // Adds up the literal text only. A template with the texts `ab` and `c` around one
            // expression gives 3, whatever the expression yields.
            t->text_size += p.text.size();
        }
    }
    t->parts = copy(parts);
    return t;
}

ir::Node const* Compiler::expr(syntax::Expr const& e)
{
    using namespace syntax;
    switch (e.kind) {
    case ExprKind::Literal:
        return literal(static_cast<LiteralExpr const&>(e));
    case ExprKind::Template:
        return template_expr(static_cast<TemplateExpr const&>(e));
    case ExprKind::Path:
        return path_expr(static_cast<PathExpr const&>(e));
    case ExprKind::Tuple:
    case ExprKind::Vec: {
        ir::Sequence* s = make<ir::Sequence>(e.kind == ExprKind::Tuple ? ir::Op::Tuple : ir::Op::Vec);
        s->span = e.span;
        s->items = exprs(static_cast<SequenceExpr const&>(e).items);
        return s;
    }
    case ExprKind::Object: {
        ir::Object* o = make<ir::Object>();
        o->span = e.span;
        std::vector<ir::ObjectField> fields;
        // A field without a value is shorthand: `x` alone means the variable or item named `x`.
        for (FieldInit const& f : static_cast<ObjectExpr const&>(e).fields)
            fields.push_back(ir::ObjectField { keep(f.key), f.value ? expr(*f.value) : name_expr(f.key, f.key_span) });
        o->fields = copy(fields);
        return o;
    }
    case ExprKind::Struct:
        return struct_literal(static_cast<StructExpr const&>(e));
    case ExprKind::Unary: {
        auto const& u = static_cast<UnaryExpr const&>(e);
        ir::Unary* n = make<ir::Unary>(u.op == UnaryOp::Neg ? ir::Op::Neg : ir::Op::Not);
        n->span = e.span;
        n->operand = expr(*u.operand);
        return n;
    }
    case ExprKind::Binary: {
        auto const& b = static_cast<BinaryExpr const&>(e);
        ir::Op const op = b.op == BinaryOp::And ? ir::Op::And : b.op == BinaryOp::Or ? ir::Op::Or : ir::Op::Binary;
        // Compiled in separate statements because the order of the two calls would otherwise be
        // open, and with it the order of diagnostics and captures.
        ir::Node const* lhs = expr(*b.lhs);
        ir::Node const* rhs = expr(*b.rhs);
        ir::Binary* n = make<ir::Binary>(op);
        n->span = b.op_span;
        n->binop = binop(b.op);
        n->lhs = lhs;
        n->rhs = rhs;
        return n;
    }
    case ExprKind::Assign:
        return assignment(static_cast<AssignExpr const&>(e));
    case ExprKind::Is: {
        auto const& is = static_cast<IsExpr const&>(e);
        ir::Is* n = make<ir::Is>();
        n->span = e.span;
        n->negated = is.negated;
        n->value = expr(*is.value);
        n->type = resolve_type(is.type);
        // resolve_type() has reported the problem. The value was compiled first, so errors in it
        // show up as well and its variables count as used.
        if (!n->type)
            return placeholder(e.span);
        return n;
    }
    case ExprKind::As: {
        auto const& as = static_cast<AsExpr const&>(e);
        // The target is compared as written and not resolved, so another name for one of these
        // types is not accepted.
        std::string const target = path_text(as.type);
        ir::As* n = make<ir::As>();
        n->span = e.span;
        n->value = expr(*as.value);
        if (target == "i64" || target == "std::i64")
            n->target = Tag::I64;
        else if (target == "u64" || target == "std::u64")
            n->target = Tag::U64;
        else if (target == "f64" || target == "std::f64")
            n->target = Tag::F64;
        else
            error(as.type.span, "`as` converts only to `i64`, `u64` or `f64`, not `" + target + "`");
        return n;
    }
    case ExprKind::Range: {
        auto const& r = static_cast<RangeExpr const&>(e);
        ir::Range* n = make<ir::Range>();
        n->span = e.span;
        n->start = r.start ? expr(*r.start) : nullptr;
        n->end = r.end ? expr(*r.end) : nullptr;
        using heap::RangeKind;
        // `a..b` is half open and `a..=b` inclusive; `..b` and `..=b` differ in the same way.
        // Without an end the inclusive flag plays no part.
        if (r.start && r.end)
            n->kind = r.inclusive ? RangeKind::Inclusive : RangeKind::HalfOpen;
        else if (r.start)
            n->kind = RangeKind::From;
        else if (r.end)
            n->kind = r.inclusive ? RangeKind::ToInclusive : RangeKind::To;
        else
            n->kind = RangeKind::Full;
        return n;
    }
    case ExprKind::Call:
        return call(static_cast<CallExpr const&>(e));
    case ExprKind::MethodCall: {
        auto const& m = static_cast<MethodCallExpr const&>(e);
        ir::CallMethod* n = make<ir::CallMethod>();
        n->span = m.method.span;
        n->receiver = expr(*m.receiver);
        n->name = keep(m.method.name);
        n->symbol = m_unit->m_symbols.intern(m.method.name);
        n->args = exprs(m.args);
        std::vector<ir::NativeMethod> natives;
        // The receiver's type is not known here, so the native methods of this name are attached
        // for whatever receivers the context lists, each with its receiver type beside it.
        for (NativeMethod const& nm : m_context->methods(m.method.name)) {
            NativeEntry entry;
            entry.kind = NativeEntry::Kind::Function;
            entry.handler = nm.handler;
            natives.push_back(ir::NativeMethod { nm.receiver, native_function(&entry, m.method.name) });
        }
        n->natives = copy(natives);
        // Decided on the compiled node, so a name that turned out to be a constant is not a place.
        // `x.take()` and `a.b.take()` qualify for a variable `x`, while `f().take()` and a `take`
        // with arguments do not.
        ir::Op const place = n->receiver->op;
        n->takes_place = m.method.name == "take" && m.args.empty()
            && (place == ir::Op::Local || place == ir::Op::Field || place == ir::Op::TupleField
                || place == ir::Op::Index);
        return n;
    }
    case ExprKind::Field: {
        auto const& f = static_cast<FieldExpr const&>(e);
        if (f.is_index()) {
            ir::TupleField* n = make<ir::TupleField>();
            n->span = f.name.span;
            n->object = expr(*f.object);
            n->index = f.index;
            return n;
        }
        ir::Field* n = make<ir::Field>();
        n->span = f.name.span;
        n->object = expr(*f.object);
        n->name = keep(f.name.name);
        n->symbol = m_unit->m_symbols.intern(f.name.name);
        return n;
    }
    case ExprKind::Index: {
        auto const& i = static_cast<IndexExpr const&>(e);
        ir::Index* n = make<ir::Index>();
        n->span = e.span;
        n->object = expr(*i.object);
        n->index = expr(*i.index);
        return n;
    }
    case ExprKind::Try: {
        ir::Try* n = make<ir::Try>();
        n->span = e.span;
        n->operand = expr(*static_cast<TryExpr const&>(e).operand);
        return n;
    }
    case ExprKind::Block: {
        auto const& b = static_cast<BlockExpr const&>(e);
        if (!b.label.present())
            return block(*b.block);
        uint32_t const id = m_ctx->next_loop++;
        // A labelled block shares the id counter and the list with loops, so one search serves
        // both. The flag keeps a plain `break` from stopping at it and lets jump() reject
        // `continue`.
        m_ctx->loops.push_back(LoopLabel { b.label.name, id, true });
        ir::Node const* n = block(*b.block, id);
        m_ctx->loops.pop_back();
        return n;
    }
    case ExprKind::If:
        return if_expr(static_cast<IfExpr const&>(e));
    case ExprKind::Match:
        return match_expr(static_cast<MatchExpr const&>(e));
    case ExprKind::Loop:
    case ExprKind::While:
    case ExprKind::For:
        return loop_expr(e);
    case ExprKind::Break:
    case ExprKind::Continue:
    case ExprKind::Return:
        return jump(static_cast<JumpExpr const&>(e));
    case ExprKind::Closure:
        return closure(static_cast<ClosureExpr const&>(e));
    case ExprKind::Macro:
        return macro(static_cast<MacroExpr const&>(e));
    }
    return placeholder(e.span);
}

// Locals come before items, so a variable hides a function or constant of the same name.
ir::Node const* Compiler::name_expr(std::string_view name, Span span)
{
    LocalRef const local = find_local(name);
    if (local.found) {
        if (local.binding->moved) {
            error(span, "`" + std::string(name) + "` was moved into a closure");
            return placeholder(span);
        }
        // Through a capture this is still the original variable's binding, so use inside a closure
        // also silences the unused warning.
        local.binding->used = true;
        return local_node(*m_ctx, span, local);
    }
    syntax::PathSegment const segment { syntax::SegmentKind::Name, name, span };
    syntax::Path path;
    path.segments = syntax::List<syntax::PathSegment>(&segment, 1);
    path.span = span;
    Resolved const r = resolve_path(path, true);
    return resolved_value(r, span, std::string(name));
}

ir::Node const* Compiler::resolved_value(Resolved const& r, Span span, std::string const& text)
{
    switch (r.kind) {
    case Resolved::Kind::None:
        // An unresolved name is taken as reported already, so no second error is added.
        return placeholder(span);
    case Resolved::Kind::Fn:
        return constant(span, Value::function(r.fn));
    case Resolved::Kind::Value:
        return constant(span, r.value.value());
    case Resolved::Kind::Node:
        return r.node;
    case Resolved::Kind::Type:
        if (r.type->kind == TypeKind::NativeVariant) {
            // Naming a native variant makes its value: a call of its
            // constructor, afresh at each evaluation.
            if (!r.type->constructor) {
                error(span, "`" + text + "` has no constructor");
                return placeholder(span);
            }
            ir::CallFn* call = make<ir::CallFn>();
            call->span = span;
            call->fn = r.type->constructor;
            return call;
        }
        if (r.type->kind == TypeKind::Variant || r.type->kind == TypeKind::Struct) {
            // The shape decides what a bare name means: a unit struct is its own value and a tuple
            // struct is its constructor as a function, so `Point` can be passed where a function
            // is expected. Named fields have no such form.
            if (r.type->shape == FieldShape::Unit)
                return constant(span, Value::unit_struct(r.type));
            if (r.type->shape == FieldShape::Tuple)
                return constant(span, Value::function(r.type->constructor));
            error(span, "`" + text + "` has named fields: write `" + text + " { .. }`");
            return placeholder(span);
        }
        return constant(span, Value::type(r.type));
    }
    return placeholder(span);
}

ir::Node const* Compiler::path_expr(syntax::PathExpr const& e)
{
    std::string_view const single = e.path.single_name();
    if (!single.empty())
        return name_expr(single, e.span);
    if (e.path.segments.size() == 1 && e.path.segments[0].kind == syntax::SegmentKind::SelfValue && !e.path.global) {
        // single_name() gives nothing for `self`, so it is looked up here under the name
        // bind_params() gave it. Inside a closure the lookup captures it like any variable.
        LocalRef const self = find_local("self");
        if (!self.found) {
            error(e.span, "`self` is only a value inside a method");
            return placeholder(e.span);
        }
        self.binding->used = true;
        return local_node(*m_ctx, e.span, self);
    }
    return resolved_value(resolve_path(e.path, true), e.span, path_text(e.path));
}

ir::Node const* Compiler::call(syntax::CallExpr const& e)
{
    if (e.callee->kind == syntax::ExprKind::Path) {
        auto const& path = static_cast<syntax::PathExpr const*>(e.callee)->path;
        std::string_view const single = path.single_name();
        // A local hides an item of the same name, so a direct call is tried only if no local is
        // found. After `let f = g;` the call `f(1)` goes through the value in `f`, even if a
        // function `f` exists.
        if (single.empty() || !find_local(single).found) {
            Resolved const r = resolve_path(path, true);
            FnInfo const* fn = r.kind == Resolved::Kind::Fn ? r.fn
                : r.kind == Resolved::Kind::Type && r.type->shape == FieldShape::Tuple
                    && (r.type->kind == TypeKind::Struct || r.type->kind == TypeKind::Variant)
                ? r.type->constructor
                : nullptr;
            if (fn) {
                ir::CallFn* n = make<ir::CallFn>();
                n->span = e.span;
                n->fn = fn;
                n->args = exprs(e.args);
                return n;
            }
            if (r.kind == Resolved::Kind::None) {
                // The nodes are thrown away. Compiling the arguments still reports errors in them
                // and marks their variables as used, which avoids misleading unused warnings.
                exprs(e.args);
                return placeholder(e.span);
            }
        }
    }
    ir::Call* n = make<ir::Call>();
    n->span = e.span;
    n->callee = expr(*e.callee);
    n->args = exprs(e.args);
    return n;
}

ir::Node const* Compiler::struct_literal(syntax::StructExpr const& e)
{
    std::string const text = path_text(e.path);
    Resolved const r = resolve_path(e.path, true);
    if (r.kind == Resolved::Kind::None)
        return placeholder(e.span);
    if (r.kind != Resolved::Kind::Type || r.type->shape != FieldShape::Named
        || (r.type->kind != TypeKind::Struct && r.type->kind != TypeKind::Variant)) {
        error(e.path.span, "`" + text + "` is not a struct or variant with named fields");
        return placeholder(e.span);
    }
    TypeInfo const* type = r.type;
    // Values are placed by field index and not as written: for fields `x`, `y` the literal `P { y:
    // 1, x: 2 }` gives 2, 1. Null marks a field that has not been given.
    std::vector<ir::Node const*> values(type->field_count, nullptr);
    for (syntax::FieldInit const& f : e.fields) {
        // find() adds no symbol for a misspelled field. It returns 0 for an unknown name, and no
        // field has symbol 0 because ids start at 1.
        int const index = type->field_index(m_unit->m_symbols.find(f.key));
        if (index < 0) {
            error(f.key_span, "`" + text + "` has no field `" + std::string(f.key) + "`");
            continue;
        }
        values[static_cast<std::size_t>(index)] = f.value ? expr(*f.value) : name_expr(f.key, f.key_span);
    }
    for (uint32_t i = 0; i < type->field_count; ++i) {
        if (!values[i])
            error(e.span, "`" + text + " { .. }` is missing the field `" + std::string(type->field_names[i]) + "`");
    }
    ir::NewStruct* n = make<ir::NewStruct>();
    n->span = e.span;
    n->type = type;
    // Fields reported as missing get a placeholder, so the node has no null values.
    for (ir::Node const*& v : values) {
        if (!v)
            v = placeholder(e.span);
    }
    n->values = copy(values);
    return n;
}

ir::Node const* Compiler::assignment(syntax::AssignExpr const& e)
{
    ir::BinOp const op = binop(e.op);
    if (e.target->kind == syntax::ExprKind::Path) {
        auto const& path = static_cast<syntax::PathExpr const*>(e.target)->path;
        std::string_view name = path.single_name();
        if (name.empty() && path.segments.size() == 1 && path.segments[0].kind == syntax::SegmentKind::SelfValue)
            name = "self";
        LocalRef const local = name.empty() ? LocalRef {} : find_local(name);
        if (!local.found) {
            error(e.target->span, "only a local variable, a field or an index can be assigned to");
            return placeholder(e.span);
        }
        // Reported without returning, so the assigned value is still compiled and checked.
        if (local.binding->moved)
            error(e.target->span, "`" + std::string(name) + "` was moved into a closure");
        // `x += 1` reads the variable and counts as a use. Plain `x = 1` does not, so a variable
        // that is only written to is still reported as unused.
        if (e.compound)
            local.binding->used = true;
        ir::AssignLocal* n = make<ir::AssignLocal>();
        n->span = e.op_span;
        n->compound = e.compound;
        n->binop = op;
        n->value = expr(*e.value);
        // For a captured variable this is UNPATCHED, and the next call registers the field so that
        // closure() can fill it in.
        n->slot = local.slot;
        note_capture_use(*m_ctx, local, &n->slot);
        return n;
    }
    if (e.target->kind != syntax::ExprKind::Field && e.target->kind != syntax::ExprKind::Index) {
        error(e.target->span, "only a local variable, a field or an index can be assigned to");
        return placeholder(e.span);
    }
    ir::Assign* n = make<ir::Assign>();
    n->span = e.op_span;
    n->compound = e.compound;
    n->binop = op;
    // The target is compiled like a value and yields a field, tuple field or index node.
    n->target = expr(*e.target);
    n->value = expr(*e.value);
    return n;
}

// --- Blocks and control flow --------------------------------------------------------------

ir::Node const* Compiler::block(syntax::Block const& b, uint32_t label)
{
    ItemScope const* const saved_items = m_item_scope;
    // Switches to the scope that declare_in_block() made for this block. Blocks without items have
    // none and keep the current one; the old scope is restored before returning.
    if (auto const it = m_block_scopes.find(&b); it != m_block_scopes.end())
        m_item_scope = it->second;
    uint32_t const first = m_ctx->next_slot;
    push_scope();
    std::vector<ir::Node const*> stmts;
    bool warned = false;
    bool after_jump = false;
    for (syntax::Stmt const* s : b.stmts) {
        // Items are declarations that do not run, so they may follow a jump without a warning.
        // Only the first unreachable statement is reported.
        if (after_jump && !warned && s->kind != syntax::StmtKind::Item) {
            warning(s->span, "unreachable code");
            warned = true;
        }
        bool jumps = false;
        if (ir::Node const* n = statement(*s, jumps))
            stmts.push_back(n);
        after_jump = after_jump || jumps;
    }
    ir::Block* n = make<ir::Block>();
    n->span = b.span;
    n->label = label;
    if (b.tail) {
        if (after_jump && !warned)
            warning(b.tail->span, "unreachable code");
        // Compiled before pop_scope(), since the tail can use the block's variables.
        n->tail = expr(*b.tail);
    }
    n->stmts = copy(stmts);
    n->scope = pop_scope(first);
    m_item_scope = saved_items;
    // A block that only holds its value is that value.
    if (stmts.empty() && label == 0 && n->scope.first == n->scope.end)
        return n->tail ? n->tail : constant(b.span, Value::unit());
    return n;
}

ir::Node const* Compiler::statement(syntax::Stmt const& s, bool& jumps)
{
    switch (s.kind) {
    case syntax::StmtKind::Item:
        // Nothing to do at run time: declare_in_block() has entered the item and queued its body.
        return nullptr;
    case syntax::StmtKind::Let: {
        auto const& let = static_cast<syntax::LetStmt const&>(s);
        ir::Let* n = make<ir::Let>();
        n->span = let.pattern->span;
        // Compiled before the pattern binds anything, so in `let x = x + 1` the right side reads
        // the earlier `x`.
        n->value = expr(*let.value);
        if (!irrefutable(*let.pattern))
            warning(let.pattern->span, "this pattern might not match");
        n->pattern = pattern(*let.pattern);
        return n;
    }
    case syntax::StmtKind::Expr:
        jumps = diverges(s);
        return expr(*static_cast<syntax::ExprStmt const&>(s).expr);
    }
    return nullptr;
}

ir::Node const* Compiler::if_expr(syntax::IfExpr const& e)
{
    ir::If* n = make<ir::If>();
    n->span = e.span;
    std::vector<ir::Branch> branches;
    for (syntax::IfBranch const& b : e.branches) {
        ir::Branch branch;
        uint32_t const first = m_ctx->next_slot;
        // One scope spans condition, pattern and body, so names bound by the pattern reach the
        // body but not the later branches. Branches start from the same slot because only one of
        // them runs.
        push_scope();
        branch.condition = expr(*b.condition.expr);
        if (b.condition.pattern)
            branch.pattern = pattern(*b.condition.pattern);
        branch.body = block(*b.body);
        branch.scope = pop_scope(first);
        branches.push_back(branch);
    }
    n->branches = copy(branches);
    if (e.otherwise)
        n->otherwise = block(*e.otherwise);
    return n;
}

ir::Node const* Compiler::match_expr(syntax::MatchExpr const& e)
{
    ir::Match* n = make<ir::Match>();
    n->span = e.span;
    n->subject = expr(*e.subject);
    std::vector<ir::Arm> arms;
    for (syntax::MatchArm const& a : e.arms) {
        ir::Arm arm;
        uint32_t const first = m_ctx->next_slot;
        push_scope();
        // Comes before guard and body so that both see the names it binds. The subject was
        // compiled outside the arm's scope and cannot see them.
        arm.pattern = pattern(*a.pattern);
        if (a.guard)
            arm.guard = expr(*a.guard);
        arm.body = expr(*a.body);
        arm.scope = pop_scope(first);
        arms.push_back(arm);
    }
    n->arms = copy(arms);
    return n;
}

ir::Node const* Compiler::loop_expr(syntax::Expr const& e)
{
    // Drawn from the function's counter, so loops and labelled blocks of one function have
    // distinct ids and a jump can name its target by number.
    uint32_t const id = m_ctx->next_loop++;
    auto enter = [&](syntax::Label const& label) { m_ctx->loops.push_back(LoopLabel { label.name, id, false }); };
    if (e.kind == syntax::ExprKind::Loop) {
        auto const& l = static_cast<syntax::LoopExpr const&>(e);
        enter(l.label);
        ir::Loop* n = make<ir::Loop>(ir::Op::Loop);
        n->span = e.span;
        n->id = id;
        n->body = block(*l.body);
        m_ctx->loops.pop_back();
        return n;
    }
    if (e.kind == syntax::ExprKind::While) {
        auto const& w = static_cast<syntax::WhileExpr const&>(e);
        ir::Loop* n = make<ir::Loop>(ir::Op::While);
        n->span = e.span;
        n->id = id;
        uint32_t const first = m_ctx->next_slot;
        push_scope();
        n->condition = expr(*w.condition.expr);
        if (w.condition.pattern)
            n->pattern = pattern(*w.condition.pattern);
        // Entered only after the condition is compiled, so a `break` within the condition refers
        // to a loop further out and not to this one.
        enter(w.label);
        n->body = block(*w.body);
        m_ctx->loops.pop_back();
        n->scope = pop_scope(first);
        return n;
    }
    auto const& f = static_cast<syntax::ForExpr const&>(e);
    ir::For* n = make<ir::For>();
    n->span = e.span;
    n->id = id;
    // Compiled before the scope opens, so `for x in x` iterates over the outer `x`.
    n->iterable = expr(*f.iterable);
    uint32_t const first = m_ctx->next_slot;
    push_scope();
    n->pattern = pattern(*f.pattern);
    enter(f.label);
    n->body = block(*f.body);
    m_ctx->loops.pop_back();
    n->scope = pop_scope(first);
    return n;
}

ir::Node const* Compiler::jump(syntax::JumpExpr const& e)
{
    ir::Op const op = e.kind == syntax::ExprKind::Break ? ir::Op::Break
        : e.kind == syntax::ExprKind::Continue          ? ir::Op::Continue
                                                        : ir::Op::Return;
    ir::Jump* n = make<ir::Jump>(op);
    n->span = e.span;
    if (e.value)
        n->value = expr(*e.value);
    // A `return` leaves the function and needs no target.
    if (op == ir::Op::Return)
        return n;
    auto& loops = m_ctx->loops;
    char const* const word = op == ir::Op::Break ? "`break`" : "`continue`";
    if (e.label.present()) {
        // Searched from the end, so if nested loops use the same label the innermost one is meant.
        auto const it
            = std::find_if(loops.rbegin(), loops.rend(), [&](LoopLabel const& l) { return l.name == e.label.name; });
        if (it == loops.rend()) {
            error(e.label.span, "no loop or block labelled `'" + std::string(e.label.name) + "` encloses this");
            return n;
        }
        if (it->is_block && op == ir::Op::Continue) {
            error(e.label.span, "`continue` cannot go to a labelled block");
            return n;
        }
        n->target = it->id;
        return n;
    }
    // A jump without a label passes over labelled blocks: in `loop { 'b: { break; } }` the `break`
    // ends the loop.
    auto const it = std::find_if(loops.rbegin(), loops.rend(), [](LoopLabel const& l) { return !l.is_block; });
    if (it == loops.rend()) {
        error(e.span, std::string(word) + " outside of a loop");
        return n;
    }
    n->target = it->id;
    return n;
}

ir::Node const* Compiler::macro(syntax::MacroExpr const& e)
{
    using syntax::MacroKind;
    ir::Op const op = e.macro == MacroKind::Panic ? ir::Op::Panic
        : e.macro == MacroKind::Assert            ? ir::Op::Assert
                                                  : ir::Op::AssertEq;
    ir::Macro* n = make<ir::Macro>(op);
    n->span = e.span;
    // There is no op for AssertNe: it becomes AssertEq with this flag set.
    n->negated = e.macro == MacroKind::AssertNe;
    n->args = exprs(e.args);
    n->condition_text = keep(e.condition_text);
    return n;
}

// --- Paths -----------------------------------------------------------------------------------

std::string Compiler::path_text(syntax::Path const& path) const
{
    // Rebuilds the path as written for messages and for the `as` target, so a global path keeps
    // its leading `::`, as in `::a::b`.
    std::string out = path.global ? "::" : "";
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        if (i > 0)
            out += "::";
        out += path.segments[i].name;
    }
    return out;
}

TypeInfo const* Compiler::resolve_type(syntax::Path const& path)
{
    Resolved const r = resolve_path(path, true);
    if (r.kind == Resolved::Kind::Type)
        return r.type;
    // Null means the error is already out, so callers just give up. Only a path that resolved to
    // something other than a type is reported here; an unresolved one would otherwise be reported
    // twice.
    if (r.kind != Resolved::Kind::None)
        error(path.span, "`" + path_text(path) + "` is not a type");
    return nullptr;
}

} // namespace rune
