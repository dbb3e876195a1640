#include "rune/budget.hpp"
#include "rune/vm/interpreter.hpp"

namespace rune {

using ir::Op;

bool Interpreter::budget_step()
{
    return budget::step();
}

namespace {

    std::string expected_bool(Value const& v)
    {
        return "expected `bool`, found `" + user_text(v.type_name()) + "`";
    }

    /// `x op y` on two i64 without a failure; false when the general path
    /// must decide (another operator, an overflow to report).
    [[gnu::always_inline]] inline bool fast_i64(ir::BinOp op, int64_t x, int64_t y, Value& out)
    {
        int64_t z = 0;
        switch (op) {
        case ir::BinOp::Add:
            if (__builtin_add_overflow(x, y, &z))
                return false;
            out = Value::integer(z);
            return true;
        case ir::BinOp::Sub:
            if (__builtin_sub_overflow(x, y, &z))
                return false;
            out = Value::integer(z);
            return true;
        case ir::BinOp::Mul:
            if (__builtin_mul_overflow(x, y, &z))
                return false;
            out = Value::integer(z);
            return true;
        case ir::BinOp::Lt:
            out = Value::boolean(x < y);
            return true;
        case ir::BinOp::Le:
            out = Value::boolean(x <= y);
            return true;
        case ir::BinOp::Gt:
            out = Value::boolean(x > y);
            return true;
        case ir::BinOp::Ge:
            out = Value::boolean(x >= y);
            return true;
        case ir::BinOp::Eq:
            out = Value::boolean(x == y);
            return true;
        case ir::BinOp::Ne:
            out = Value::boolean(x != y);
            return true;
        default:
            return false;
        }
    }

} // namespace

Flow Interpreter::eval(ir::Node const* n, Value* frame, Value& out)
{
    if (!budget::step()) [[unlikely]]
        return step_failed(n->span);
    switch (n->op) {
    case Op::Const:
        out = Value::from_immediate(static_cast<ir::Const const*>(n)->value);
        return Flow::Normal;
    case Op::Local:
        out = frame[static_cast<ir::Local const*>(n)->slot];
        return Flow::Normal;
    case Op::String:
    case Op::Bytes:
        return eval_text(static_cast<ir::Text const*>(n), out);
    case Op::Template:
        return eval_template(static_cast<ir::Template const*>(n), frame, out);
    case Op::Tuple:
    case Op::Vec:
        return eval_sequence(static_cast<ir::Sequence const*>(n), frame, out);
    case Op::Object:
        return eval_object(static_cast<ir::Object const*>(n), frame, out);
    case Op::NewStruct:
        return eval_new_struct(static_cast<ir::NewStruct const*>(n), frame, out);
    case Op::Neg:
    case Op::Not:
        return eval_unary(static_cast<ir::Unary const*>(n), frame, out);
    case Op::Binary:
        return eval_binary(static_cast<ir::Binary const*>(n), frame, out);
    case Op::BinaryLocalConst:
    case Op::BinaryLocals:
        return eval_binary_local(static_cast<ir::BinaryLocal const*>(n), frame, out);
    case Op::And:
    case Op::Or:
        return eval_logic(static_cast<ir::Binary const*>(n), frame, out);
    case Op::Is:
        return eval_is(static_cast<ir::Is const*>(n), frame, out);
    case Op::As:
        return eval_as(static_cast<ir::As const*>(n), frame, out);
    case Op::Range:
        return eval_range(static_cast<ir::Range const*>(n), frame, out);
    case Op::AssignLocal:
        return eval_assign_local(static_cast<ir::AssignLocal const*>(n), frame, out);
    case Op::Assign:
        out = Value();
        return eval_assign(static_cast<ir::Assign const*>(n), frame);
    case Op::Call:
        return eval_call(static_cast<ir::Call const*>(n), frame, out);
    case Op::CallFn:
        return eval_call_fn(static_cast<ir::CallFn const*>(n), frame, out);
    case Op::CallMethod:
        return eval_call_method(static_cast<ir::CallMethod const*>(n), frame, out);
    case Op::Field:
        return eval_field(static_cast<ir::Field const*>(n), frame, out);
    case Op::TupleField:
        return eval_tuple_field(static_cast<ir::TupleField const*>(n), frame, out);
    case Op::Index:
        return eval_index(static_cast<ir::Index const*>(n), frame, out);
    case Op::Try:
        return eval_try(static_cast<ir::Try const*>(n), frame, out);
    case Op::Block:
        return eval_block(static_cast<ir::Block const*>(n), frame, out);
    case Op::Let:
        return eval_let(static_cast<ir::Let const*>(n), frame, out);
    case Op::If:
        return eval_if(static_cast<ir::If const*>(n), frame, out);
    case Op::Match:
        return eval_match(static_cast<ir::Match const*>(n), frame, out);
    case Op::Loop:
    case Op::While:
        return eval_loop(static_cast<ir::Loop const*>(n), frame, out);
    case Op::For:
        return eval_for(static_cast<ir::For const*>(n), frame, out);
    case Op::Break:
    case Op::Return:
        return eval_jump(static_cast<ir::Jump const*>(n), frame, out);
    case Op::Continue:
        m_jump = static_cast<ir::Jump const*>(n)->target;
        return Flow::Continue;
    case Op::Closure:
        return eval_closure(static_cast<ir::Closure const*>(n), frame, out);
    case Op::Panic:
    case Op::Assert:
    case Op::AssertEq:
        return eval_macro(static_cast<ir::Macro const*>(n), frame, out);
    }
    return Flow::Normal;
}

Flow Interpreter::eval_unary(ir::Unary const* u, Value* frame, Value& out)
{
    Value v;
    Flow const f = eval(u->operand, frame, v);
    if (f != Flow::Normal)
        return f;
    return spanned(u->op == Op::Neg ? negate(v, out) : logical_not(v, out), u->span);
}

Flow Interpreter::eval_binary(ir::Binary const* b, Value* frame, Value& out)
{
    Value l;
    Flow f = operand(b->lhs, frame, l);
    if (f != Flow::Normal)
        return f;
    Value r;
    f = operand(b->rhs, frame, r);
    if (f != Flow::Normal)
        return f;
    if (l.tag() == Tag::I64 && r.tag() == Tag::I64 && fast_i64(b->binop, l.raw_i64(), r.raw_i64(), out))
        return Flow::Normal;
    return spanned(binary(b->binop, l, r, out), b->span);
}

Flow Interpreter::eval_binary_local(ir::BinaryLocal const* b, Value* frame, Value& out)
{
    Value const& l = frame[b->slot];
    Value const r = b->op == Op::BinaryLocals ? frame[b->other] : Value::from_immediate(b->constant);
    if (l.tag() == Tag::I64 && r.tag() == Tag::I64 && fast_i64(b->binop, l.raw_i64(), r.raw_i64(), out))
        return Flow::Normal;
    return binary_slow(b, l, r, out);
}

Flow Interpreter::eval_logic(ir::Binary const* b, Value* frame, Value& out)
{
    Value l;
    Flow f = eval(b->lhs, frame, l);
    if (f != Flow::Normal)
        return f;
    if (l.tag() != Tag::Bool)
        return raise(VmErrorKind::TypeMismatch, expected_bool(l), b->lhs->span);
    if (l.raw_bool() == (b->op == Op::Or)) {
        out = std::move(l);
        return Flow::Normal;
    }
    Value r;
    f = eval(b->rhs, frame, r);
    if (f != Flow::Normal)
        return f;
    if (r.tag() != Tag::Bool)
        return raise(VmErrorKind::TypeMismatch, expected_bool(r), b->rhs->span);
    out = std::move(r);
    return Flow::Normal;
}

Flow Interpreter::eval_is(ir::Is const* is, Value* frame, Value& out)
{
    Value v;
    Flow const f = eval(is->value, frame, v);
    if (f != Flow::Normal)
        return f;
    out = Value::boolean(is_type(v, is->type) != is->negated);
    return Flow::Normal;
}

Flow Interpreter::eval_as(ir::As const* as, Value* frame, Value& out)
{
    Value v;
    Flow const f = eval(as->value, frame, v);
    if (f != Flow::Normal)
        return f;
    return spanned(convert(v, as->target, out), as->span);
}

Flow Interpreter::eval_assign_local(ir::AssignLocal const* a, Value* frame, Value& out)
{
    Value v;
    Flow const f = operand(a->value, frame, v);
    if (f != Flow::Normal)
        return f;
    Value& slot = frame[a->slot];
    if (!a->compound) {
        slot = std::move(v);
        out = Value();
        return Flow::Normal;
    }
    // `s += t` appends to the String itself, seen by every reference.
    if (a->binop == ir::BinOp::Add && slot.tag() == Tag::String && v.tag() == Tag::String) {
        heap::Buffer& into = *slot.as<heap::Buffer>();
        heap::Buffer const& from = *v.as<heap::Buffer>();
        if (!heap::can_write(into) || !heap::can_read(from))
            return raise(heap::access_error(heap::can_write(into) ? from : into, "String"), a->span);
        std::size_t failed = 0;
        if (!heap::try_append(into, from.view(), failed))
            return raise_memory(failed, a->span);
        out = Value();
        return Flow::Normal;
    }
    if (slot.tag() == Tag::I64 && v.tag() == Tag::I64) {
        int64_t z = 0;
        if (a->binop == ir::BinOp::Add && !__builtin_add_overflow(slot.raw_i64(), v.raw_i64(), &z)) {
            slot = Value::integer(z);
            out = Value();
            return Flow::Normal;
        }
        if (a->binop == ir::BinOp::Sub && !__builtin_sub_overflow(slot.raw_i64(), v.raw_i64(), &z)) {
            slot = Value::integer(z);
            out = Value();
            return Flow::Normal;
        }
    }
    Value result;
    if (binary(a->binop, slot, v, result) == Flow::Error)
        return spanned(Flow::Error, a->span);
    slot = std::move(result);
    out = Value();
    return Flow::Normal;
}

Flow Interpreter::eval_field(ir::Field const* fl, Value* frame, Value& out)
{
    Value object;
    Flow const f = eval(fl->object, frame, object);
    if (f != Flow::Normal)
        return f;
    return spanned(field(object, fl->symbol, fl->name, out), fl->span);
}

Flow Interpreter::eval_tuple_field(ir::TupleField const* tf, Value* frame, Value& out)
{
    Value object;
    Flow const f = eval(tf->object, frame, object);
    if (f != Flow::Normal)
        return f;
    return spanned(tuple_field(object, tf->index, out), tf->span);
}

Flow Interpreter::eval_index(ir::Index const* ix, Value* frame, Value& out)
{
    if (ix->object->op == Op::Local) {
        // A local's slot stays where it is: read through it, uncopied.
        Value key;
        Flow const f = operand(ix->index, frame, key);
        if (f != Flow::Normal)
            return f;
        Value const& object = frame[static_cast<ir::Local const*>(ix->object)->slot];
        if (object.tag() == Tag::Vec && key.tag() == Tag::I64) {
            heap::Vec const& v = *object.as<heap::Vec>();
            if (heap::can_read(v) && key.raw_i64() >= 0 && static_cast<uint64_t>(key.raw_i64()) < v.size) {
                out = v.items[key.raw_i64()];
                return Flow::Normal;
            }
        }
        Value const copy = object;
        return spanned(index(copy, key, out), ix->span);
    }
    Value object;
    Flow f = eval(ix->object, frame, object);
    if (f != Flow::Normal)
        return f;
    Value key;
    f = eval(ix->index, frame, key);
    if (f != Flow::Normal)
        return f;
    return spanned(index(object, key, out), ix->span);
}

Flow Interpreter::eval_let(ir::Let const* let, Value* frame, Value& out)
{
    Value v;
    Flow const f = eval(let->value, frame, v);
    if (f != Flow::Normal)
        return f;
    out = Value();
    if (let->pattern->op == ir::PatternOp::Bind) {
        frame[static_cast<ir::BindPattern const*>(let->pattern)->slot] = std::move(v);
        return Flow::Normal;
    }
    bool matched = false;
    if (match(let->pattern, v, frame, matched) == Flow::Error)
        return Flow::Error;
    if (!matched)
        return raise(VmErrorKind::Panic, "Panicked: the `let` pattern did not match", let->span);
    return Flow::Normal;
}

Flow Interpreter::eval_jump(ir::Jump const* j, Value* frame, Value& out)
{
    // The value leaves through `m_carry`: the nodes it passes on its way
    // out do not hand their own values on.
    (void)out;
    Value v;
    if (j->value) {
        Flow const f = eval(j->value, frame, v);
        if (f != Flow::Normal)
            return f;
    }
    m_carry = std::move(v);
    m_jump = j->target;
    return j->op == Op::Break ? Flow::Break : Flow::Return;
}

Flow Interpreter::binary_slow(ir::BinaryLocal const* n, Value const& l, Value const& r, Value& out)
{
    // Copies: `out` may be the very slot read.
    Value const a = l;
    Value const b = r;
    return spanned(binary(n->binop, a, b, out), n->span);
}

Flow Interpreter::eval_block(ir::Block const* b, Value* frame, Value& out)
{
    Value discarded;
    for (ir::Node const* s : b->stmts) {
        // Assignments, the usual statements of loop bodies, skip the
        // dispatch but take their step as `eval` would.
        Flow f;
        if (s->op == Op::AssignLocal) {
            f = budget::step() ? eval_assign_local(static_cast<ir::AssignLocal const*>(s), frame, discarded)
                               : step_failed(s->span);
        } else if (s->op == Op::Assign) {
            f = budget::step() ? eval_assign(static_cast<ir::Assign const*>(s), frame) : step_failed(s->span);
        } else {
            f = eval(s, frame, discarded);
        }
        if (f != Flow::Normal) [[unlikely]] {
            if (f == Flow::Break && b->label != 0 && m_jump == b->label) {
                out = std::move(m_carry);
                clear(frame, b->scope);
                return Flow::Normal;
            }
            return f;
        }
    }
    if (b->tail) {
        Flow const f = eval(b->tail, frame, out);
        if (f != Flow::Normal) [[unlikely]] {
            if (f == Flow::Break && b->label != 0 && m_jump == b->label) {
                out = std::move(m_carry);
                clear(frame, b->scope);
                return Flow::Normal;
            }
            return f;
        }
    } else {
        out = Value();
    }
    clear(frame, b->scope);
    return Flow::Normal;
}

Flow Interpreter::eval_if(ir::If const* n, Value* frame, Value& out)
{
    for (ir::Branch const& branch : n->branches) {
        Value c;
        Flow const f = eval(branch.condition, frame, c);
        if (f != Flow::Normal)
            return f;
        bool taken = false;
        if (branch.pattern) {
            if (match(branch.pattern, c, frame, taken) == Flow::Error)
                return Flow::Error;
        } else {
            if (c.tag() != Tag::Bool)
                return raise(VmErrorKind::TypeMismatch, expected_bool(c), branch.condition->span);
            taken = c.raw_bool();
        }
        if (taken) {
            Flow const r = eval(branch.body, frame, out);
            clear(frame, branch.scope);
            return r;
        }
        clear(frame, branch.scope);
    }
    if (n->otherwise)
        return eval(n->otherwise, frame, out);
    out = Value();
    return Flow::Normal;
}

Flow Interpreter::eval_match(ir::Match const* n, Value* frame, Value& out)
{
    Value subject;
    Flow const f = eval(n->subject, frame, subject);
    if (f != Flow::Normal)
        return f;
    for (ir::Arm const& arm : n->arms) {
        bool matched = false;
        if (match(arm.pattern, subject, frame, matched) == Flow::Error)
            return Flow::Error;
        if (matched && arm.guard) {
            Value g;
            Flow const gf = eval(arm.guard, frame, g);
            if (gf != Flow::Normal)
                return gf;
            if (g.tag() != Tag::Bool)
                return raise(VmErrorKind::TypeMismatch, expected_bool(g), arm.guard->span);
            matched = g.raw_bool();
        }
        if (matched) {
            Flow const r = eval(arm.body, frame, out);
            clear(frame, arm.scope);
            return r;
        }
        clear(frame, arm.scope);
    }
    // No arm taken: the match is unit.
    out = Value();
    return Flow::Normal;
}

namespace {

    /// `a < b` and the like on two integer locals, or a local and an
    /// integer constant: the usual loop condition, decided in place. False
    /// when the condition has another shape or kind.
    [[gnu::always_inline]] inline bool integer_condition(ir::Node const* c, Value const* frame, bool& result)
    {
        if (c->op != Op::BinaryLocals && c->op != Op::BinaryLocalConst)
            return false;
        auto const* b = static_cast<ir::BinaryLocal const*>(c);
        Value const& l = frame[b->slot];
        if (l.tag() != Tag::I64)
            return false;
        int64_t r = 0;
        if (c->op == Op::BinaryLocals) {
            if (frame[b->other].tag() != Tag::I64)
                return false;
            r = frame[b->other].raw_i64();
        } else {
            if (b->constant.tag != Tag::I64)
                return false;
            r = static_cast<int64_t>(b->constant.bits);
        }
        int64_t const x = l.raw_i64();
        switch (b->binop) {
        case ir::BinOp::Lt:
            result = x < r;
            return true;
        case ir::BinOp::Le:
            result = x <= r;
            return true;
        case ir::BinOp::Gt:
            result = x > r;
            return true;
        case ir::BinOp::Ge:
            result = x >= r;
            return true;
        default:
            return false;
        }
    }

} // namespace

Flow Interpreter::eval_loop(ir::Loop const* n, Value* frame, Value& out)
{
    for (;;) {
        if (!budget::step()) [[unlikely]]
            return step_failed(n->span);
        bool holds = false;
        if (n->condition && !n->pattern && integer_condition(n->condition, frame, holds)) {
            // The step the condition's node would have taken.
            if (!budget::step()) [[unlikely]]
                return step_failed(n->condition->span);
            if (!holds)
                break;
        } else if (n->condition) {
            Value c;
            Flow const f = eval(n->condition, frame, c);
            if (f != Flow::Normal)
                return f;
            if (n->pattern) {
                bool matched = false;
                if (match(n->pattern, c, frame, matched) == Flow::Error)
                    return Flow::Error;
                if (!matched)
                    break;
            } else {
                if (c.tag() != Tag::Bool)
                    return raise(VmErrorKind::TypeMismatch, expected_bool(c), n->condition->span);
                if (!c.raw_bool())
                    break;
            }
        }
        Value discarded;
        // The iteration took its step; its body block need not take one.
        Flow const f = n->body->op == Op::Block ? eval_block(static_cast<ir::Block const*>(n->body), frame, discarded)
                                                : eval(n->body, frame, discarded);
        if (f == Flow::Normal)
            continue;
        if (f == Flow::Break && m_jump == n->id) {
            out = std::move(m_carry);
            clear(frame, n->scope);
            return Flow::Normal;
        }
        if (f == Flow::Continue && m_jump == n->id)
            continue;
        return f;
    }
    clear(frame, n->scope);
    out = Value();
    return Flow::Normal;
}

Flow Interpreter::eval_try(ir::Try const* n, Value* frame, Value& out)
{
    Value v;
    Flow const f = eval(n->operand, frame, v);
    if (f != Flow::Normal)
        return f;
    switch (v.tag()) {
    case Tag::Some:
    case Tag::Ok:
        if (!heap::can_read(*v.raw_object()))
            return raise(heap::access_error(*v.raw_object(), user_text(v.type_name())), n->span);
        out = v.as<heap::Boxed>()->value;
        return Flow::Normal;
    case Tag::None:
    case Tag::Err:
        // The enclosing function gives back the `None` or the same `Err`.
        m_carry = std::move(v);
        return Flow::Return;
    default:
        return raise(VmErrorKind::Unsupported,
            "`?` needs an Option or a Result, found `" + user_text(v.type_name()) + "`", n->span);
    }
}

} // namespace rune
