// Evaluating the nodes that make values, assign into them and walk them:
// literals, templates, containers, ranges, closures, macros, `for` loops.
#include "rune/vm/interpreter.hpp"

#include <limits>

namespace rune {

// Evaluates left to right straight into the slots, so `into` must have room for `nodes.size()`
// values. It stops at the first error or jump; the slots filled by then stay filled and go with
// the container or frame that owns them.
Flow Interpreter::fill(ir::List<ir::Node const*> nodes, Value* frame, Value* into)
{
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Flow const f = eval(nodes[i], frame, into[i]);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow Interpreter::eval_text(Interpreter& vm, ir::Node const* node, Value*, Value& out)
{
    auto const* n = static_cast<ir::Text const*>(node);
    // A new buffer at each evaluation, because `s += t` in `eval_assign` appends in place: a
    // buffer shared between evaluations would change the literal itself.
    heap::Buffer* b = heap::new_buffer(n->op == ir::Op::String ? Tag::String : Tag::Bytes, n->text);
    if (!b)
        return vm.raise_memory(n->text.size(), n->span);
    out = Value::adopt(b);
    return Flow::Normal;
}

Flow Interpreter::eval_template(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Template const*>(node);
    heap::Buffer* b = heap::new_buffer(Tag::String, {}, n->text_size);
    if (!b)
        return vm.raise_memory(n->text_size, n->span);
    // The value takes the buffer over before any part runs, so the early returns below need no
    // cleanup. `out` is written at the end, and an error or a jump inside a part leaves it as it
    // was.
    Value result = Value::adopt(b);
    for (ir::TemplatePart const& part : n->parts) {
        // A part is either fixed text or an expression; a null `expr` marks the text.
        if (!part.expr) {
            std::size_t failed = 0;
            if (!heap::try_append(*b, part.text, failed))
                return vm.raise_memory(failed, n->span);
            continue;
        }
        Value v;
        Flow const f = vm.eval(part.expr, frame, v);
        if (f != Flow::Normal)
            return f;
        // `display` appends straight to the buffer. Its error may have no span yet, so the span of
        // the expression being shown is given, not that of the whole template.
        if (vm.display(v, *b) == Flow::Error)
            return vm.spanned(Flow::Error, part.expr->span);
    }
    out = std::move(result);
    return Flow::Normal;
}

Flow Interpreter::eval_sequence(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Sequence const*>(node);
    std::size_t const count = n->items.size();
    std::size_t failed = 0;
    if (n->op == ir::Op::Tuple) {
        // The empty tuple is the unit value and takes no allocation; `eval_for` has a case for
        // Unit that runs no turns, which matches.
        if (count == 0) {
            out = Value();
            return Flow::Normal;
        }
        heap::Inline* t = heap::new_inline(Tag::Tuple, nullptr, count, failed);
        if (!t)
            return vm.raise_memory(failed, n->span);
        Value result = Value::adopt(t);
        Flow const f = vm.fill(n->items, frame, t->values());
        if (f == Flow::Normal)
            out = std::move(result);
        return f;
    }
    heap::Vec* v = heap::new_vec(count, failed);
    if (!v)
        return vm.raise_memory(failed, n->span);
    Value result = Value::adopt(v);
    // Items are pushed one at a time, so the Vec's size never covers an item that has not been
    // evaluated. If the third of five items jumps out, the Vec holds two and is dropped with
    // `result`.
    for (std::size_t i = 0; i < count; ++i) {
        Value item;
        Flow const f = vm.eval(n->items[i], frame, item);
        if (f != Flow::Normal)
            return f;
        if (!heap::try_push(*v, std::move(item), failed))
            return vm.raise_memory(failed, n->span);
    }
    out = std::move(result);
    return Flow::Normal;
}

Flow Interpreter::eval_object(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Object const*>(node);
    std::size_t failed = 0;
    heap::Map* m = heap::new_map(failed);
    if (!m)
        return vm.raise_memory(failed, n->span);
    Value result = Value::adopt(m);
    // Fields are evaluated and inserted in the order they are written, each before the next one
    // runs. `replaced` is not read afterwards, so a key given twice is not reported here.
    for (ir::ObjectField const& field : n->fields) {
        Value v;
        Flow const f = vm.eval(field.value, frame, v);
        if (f != Flow::Normal)
            return f;
        bool replaced = false;
        if (!heap::try_insert(*m, field.key, std::move(v), nullptr, replaced, failed))
            return vm.raise_memory(failed, n->span);
    }
    out = std::move(result);
    return Flow::Normal;
}

Flow Interpreter::eval_new_struct(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::NewStruct const*>(node);
    std::size_t failed = 0;
    heap::Inline* s = heap::new_inline(Tag::Struct, n->type, n->values.size(), failed);
    if (!s)
        return vm.raise_memory(failed, n->span);
    Value result = Value::adopt(s);
    // Value number i lands in slot i, and `eval_assign` finds a field at the slot `field_index`
    // gives. The node's values must therefore stand in the field order of the type.
    Flow const f = vm.fill(n->values, frame, s->values());
    if (f == Flow::Normal)
        out = std::move(result);
    return f;
}

Flow Interpreter::eval_range(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Range const*>(node);
    Value start;
    Value end;
    // A bound that is not written leaves its value as unit; readers go by the range's kind to know
    // which bounds count.
    if (n->start) {
        Flow const f = vm.eval(n->start, frame, start);
        if (f != Flow::Normal)
            return f;
    }
    if (n->end) {
        Flow const f = vm.eval(n->end, frame, end);
        if (f != Flow::Normal)
            return f;
    }
    // Made after both bounds have run, so an error or a jump in a bound leaves no object behind.
    auto* r = heap::make_object<heap::Range>(Tag::Range, sizeof(heap::Range), static_cast<uint32_t>(n->kind));
    if (!r)
        return vm.raise_memory(sizeof(heap::Range), n->span);
    r->start = std::move(start);
    r->end = std::move(end);
    out = Value::adopt(r);
    return Flow::Normal;
}

Flow Interpreter::eval_closure(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Closure const*>(node);
    std::size_t failed = 0;
    // The function takes the owner's place, where a struct keeps its type, and the captures take
    // the slots, one for each node in `captures`.
    heap::Inline* c = heap::new_inline(Tag::Closure, n->fn, n->captures.size(), failed);
    if (!c)
        return vm.raise_memory(failed, n->span);
    Value result = Value::adopt(c);
    // Captured by copy, now: a later assignment outside does not reach it.
    Flow const f = vm.fill(n->captures, frame, c->values());
    if (f == Flow::Normal)
        out = std::move(result);
    return f;
}

// Object, key and value are evaluated once, in that order, before the place is read or written. In
// `v[f()] += g()`, `f` runs once although the element is both read and written.
Flow Interpreter::eval_assign(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Assign const*>(node);
    out = Value();
    ir::Node const* target = n->target;
    Value object;
    Value key;
    // A target is a field, a tuple position or, failing both, an index. The last cast is
    // unchecked, so a new kind of target must be added here and in `read` and `write` below.
    ir::Node const* object_node = target->op == ir::Op::Field ? static_cast<ir::Field const*>(target)->object
        : target->op == ir::Op::TupleField                    ? static_cast<ir::TupleField const*>(target)->object
                                                              : static_cast<ir::Index const*>(target)->object;
    Flow f = vm.eval(object_node, frame, object);
    if (f != Flow::Normal)
        return f;
    if (target->op == ir::Op::Index) {
        f = vm.eval(static_cast<ir::Index const*>(target)->index, frame, key);
        if (f != Flow::Normal)
            return f;
    }
    Value value;
    f = vm.eval(n->value, frame, value);
    if (f != Flow::Normal)
        return f;

    auto read = [&](Value& into) -> Flow {
        switch (target->op) {
        case ir::Op::Field: {
            auto const* fl = static_cast<ir::Field const*>(target);
            return vm.field(object, fl->symbol, fl->name, into);
        }
        case ir::Op::TupleField:
            return vm.tuple_field(object, static_cast<ir::TupleField const*>(target)->index, into);
        default:
            return vm.index(object, key, into);
        }
    };
    auto write = [&](Value v) -> Flow {
        switch (target->op) {
        case ir::Op::Field: {
            auto const* fl = static_cast<ir::Field const*>(target);
            return vm.set_field(object, fl->symbol, fl->name, std::move(v));
        }
        case ir::Op::TupleField:
            return vm.set_tuple_field(object, static_cast<ir::TupleField const*>(target)->index, std::move(v));
        default:
            return vm.set_index(object, key, std::move(v));
        }
    };
    // A shortcut past `field` and `set_field` for a struct that may be written. When it does not
    // apply, nothing has been changed yet, and the general path below does the work or reports the
    // error.
    if (target->op == ir::Op::Field && object.tag() == Tag::Struct && heap::can_write(*object.raw_object())) {
        // A field of a script struct, written in place.
        auto const* fl = static_cast<ir::Field const*>(target);
        // A negative index means that the type has no such field; `slot` is then null and the
        // general path deals with the name.
        int const i = script_type(object)->field_index(fl->symbol);
        Value* const slot = i >= 0 ? &object.as<heap::Inline>()->values()[i] : nullptr;
        int64_t z = 0;
        if (slot && !n->compound) {
            *slot = std::move(value);
            return Flow::Normal;
        }
        // With 5 in the field, `s.n += 3` computes 8 and writes it here. With the largest i64,
        // adding 1 makes `integer_arithmetic` return false, and `binary` below decides and
        // reports.
        if (slot && slot->tag() == Tag::I64 && value.tag() == Tag::I64
            && integer_arithmetic(n->binop, slot->raw_i64(), value.raw_i64(), z)) {
            *slot = Value::integer(z);
            return Flow::Normal;
        }
    }
    if (!n->compound)
        return vm.spanned(write(std::move(value)), target->span);
    Value current;
    if (read(current) == Flow::Error)
        return vm.spanned(Flow::Error, target->span);
    // `current` refers to the same buffer as the place it was read from, so appending changes the
    // string there and no write back follows. Other values that share this buffer see the longer
    // text as well.
    if (n->binop == ir::BinOp::Add && current.tag() == Tag::String && value.tag() == Tag::String) {
        heap::Buffer& into = *current.as<heap::Buffer>();
        heap::Buffer const& from = *value.as<heap::Buffer>();
        // The error is about the operand that refused: the right one if the left can be written,
        // otherwise the left.
        if (!heap::can_write(into) || !heap::can_read(from))
            return vm.raise(heap::access_error(heap::can_write(into) ? from : into, "String"), n->span);
        std::size_t failed = 0;
        if (!heap::try_append(into, from.view(), failed))
            return vm.raise_memory(failed, n->span);
        return Flow::Normal;
    }
    Value result;
    // Operators fail without a span, so the target's span is given to their error, as it is to
    // that of the write.
    if (vm.binary(n->binop, current, value, result) == Flow::Error)
        return vm.spanned(Flow::Error, target->span);
    return vm.spanned(write(std::move(result)), target->span);
}

namespace {

    /// An operand of the shape `S` as linked: read into `out`, or evaluated.
    template<ir::Operand S>
    [[gnu::always_inline]] inline Flow read_as(
        Interpreter& vm, ir::OperandRef const& o, ir::Node const* n, Value* frame, Value& out)
    {
        // The shape is fixed when the template is instantiated, so no test is left at run time. As
        // in `operand`, a local or a constant takes no step of its own. `S` must agree with the
        // shape stored in `o`, which holds because `code_of` picks the code from those same
        // shapes.
        if constexpr (S == ir::Operand::Local) {
            out = frame[o.slot];
            return Flow::Normal;
        } else if constexpr (S == ir::Operand::Const) {
            out = Value::from_immediate(o.value);
            return Flow::Normal;
        } else {
            return vm.eval(n, frame, out);
        }
    }

} // namespace

template<ir::Operand K, ir::Operand V>
Flow Interpreter::eval_assign_index(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    // Without copies: the Vec is read through its local's slot.
    auto const* n = static_cast<ir::Assign const*>(node);
    auto const* ix = static_cast<ir::Index const*>(n->target);
    out = Value();
    Value key;
    Flow f = read_as<K>(vm, n->key, ix->index, frame, key);
    if (f != Flow::Normal)
        return f;
    Value value;
    f = read_as<V>(vm, n->source, n->value, frame, value);
    if (f != Flow::Normal)
        return f;
    // Looked at after the key and the value have run, since either may have resized the Vec or
    // assigned the local. The tag, the access and the size below must be tested at this point and
    // no earlier.
    Value const& object = frame[n->object_slot];
    if (object.tag() == Tag::Vec && key.tag() == Tag::I64) {
        heap::Vec& v = *object.as<heap::Vec>();
        // In a Vec of three, keys 0 to 2 are written here. A key of -1 or 3 goes on to
        // `set_index`, as does an object that is not a Vec or a key that is not an i64.
        if (heap::can_write(v) && key.raw_i64() >= 0 && static_cast<uint64_t>(key.raw_i64()) < v.size) {
            v.items[key.raw_i64()] = std::move(value);
            return Flow::Normal;
        }
    }
    // `object` is a reference into the frame; the copy holds on to the object during the call,
    // whatever happens to the slot.
    Value const copy = object;
    return vm.spanned(vm.set_index(copy, key, std::move(value)), n->target->span);
}

ir::Run Interpreter::assign_index_code(ir::Operand key, ir::Operand value)
{
    using ir::Operand;
    // Rows are the key's shape and columns the value's, both in the order Node, Local, Const. The
    // enumerators serve as indices, so the table must follow their numbering. `v[i] = 0` has a
    // local key and a constant value and takes row 1, column 2.
    static constexpr ir::Run CODES[3][3] = {
        { &eval_assign_index<Operand::Node, Operand::Node>, &eval_assign_index<Operand::Node, Operand::Local>,
            &eval_assign_index<Operand::Node, Operand::Const> },
        { &eval_assign_index<Operand::Local, Operand::Node>, &eval_assign_index<Operand::Local, Operand::Local>,
            &eval_assign_index<Operand::Local, Operand::Const> },
        { &eval_assign_index<Operand::Const, Operand::Node>, &eval_assign_index<Operand::Const, Operand::Local>,
            &eval_assign_index<Operand::Const, Operand::Const> },
    };
    return CODES[static_cast<std::size_t>(key)][static_cast<std::size_t>(value)];
}

// --- for ---------------------------------------------------------------------------

Flow Interpreter::eval_for(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::For const*>(node);
    Value iterable;
    // Evaluated once and held for the whole loop, so a body that assigns another value to the
    // variable it came from does not change what is walked.
    Flow f = vm.eval(n->iterable, frame, iterable);
    if (f != Flow::Normal)
        return f;
    out = Value();

    // One step of the loop with `item`; Break ends it (false out of `more`).
    bool more = true;
    // Normal means that the caller may go on, also after a `break` of this loop, which is told by
    // `more` turning false. Any other flow must be returned as it is.
    auto run = [&](Value item) -> Flow {
        // Each turn takes a step before the body, so even a loop with an empty body uses up the
        // budget and ends.
        if (!budget::step()) [[unlikely]]
            return vm.step_failed(n->span);
        if (n->pattern->op == ir::PatternOp::Bind) {
            frame[static_cast<ir::BindPattern const*>(n->pattern)->slot] = std::move(item);
        } else {
            bool matched = false;
            if (vm.match(n->pattern, item, frame, matched) == Flow::Error)
                return Flow::Error;
            if (!matched)
                return vm.raise(VmErrorKind::Panic, "Panicked: the `for` pattern did not match", n->pattern->span);
        }
        Value discarded;
        Flow const r = vm.run_body(n->body, frame, discarded);
        // `m_jump` names the loop a jump is aimed at. A `continue` or `break` meant for an outer
        // loop does not match `n->id` and passes through.
        if (r == Flow::Normal || (r == Flow::Continue && vm.m_jump == n->id))
            return Flow::Normal;
        if (r == Flow::Break && vm.m_jump == n->id) {
            more = false;
            // A `for` yields unit, so what the `break` carried is dropped here instead of
            // lingering in the interpreter.
            vm.m_carry = Value();
            return Flow::Normal;
        }
        return r;
    };
    auto unreadable = [&]() {
        return vm.raise(heap::access_error(*iterable.raw_object(), user_text(iterable.type_name())), n->iterable->span);
    };

    switch (iterable.tag()) {
    case Tag::Vec:
        // The length is read afresh at each step: the body may push.
        for (std::size_t i = 0; more; ++i) {
            // Access and size are tested again at every turn because the body can reach the same
            // Vec. The item is copied into `run`'s parameter, so a push that moves the items
            // cannot disturb the current turn.
            heap::Vec const& v = *iterable.as<heap::Vec>();
            if (!heap::can_read(v))
                return unreadable();
            if (i >= v.size)
                break;
            if ((f = run(v.items[i])) != Flow::Normal)
                return f;
        }
        break;
    case Tag::Unit:
        break;
    case Tag::Tuple:
        for (uint32_t i = 0; more && i < iterable.as<heap::Inline>()->count; ++i) {
            if (!heap::can_read(*iterable.raw_object()))
                return unreadable();
            if ((f = run(iterable.as<heap::Inline>()->values()[i])) != Flow::Normal)
                return f;
        }
        break;
    case Tag::Object:
        // Walks the entries by position, with access and size read afresh at each turn. Every
        // entry becomes a new tuple of key and value, and its key a new String, so a body that
        // appends to the key does not touch the map.
        for (uint32_t i = 0; more; ++i) {
            heap::Map const& m = *iterable.as<heap::Map>();
            if (!heap::can_read(m))
                return unreadable();
            if (i >= m.size)
                break;
            std::size_t failed = 0;
            heap::Inline* pair = heap::new_inline(Tag::Tuple, nullptr, 2, failed);
            if (!pair)
                return vm.raise_memory(failed, n->span);
            // The pair is owned before the key is made, so a failure there drops it.
            Value item = Value::adopt(pair);
            heap::Buffer* key = heap::new_buffer(Tag::String, m.entries[i].key_view());
            if (!key)
                return vm.raise_memory(m.entries[i].key_size, n->span);
            pair->values()[0] = Value::adopt(key);
            pair->values()[1] = m.entries[i].value;
            if ((f = run(std::move(item))) != Flow::Normal)
                return f;
        }
        break;
    case Tag::Range: {
        heap::Range const& r = *iterable.as<heap::Range>();
        heap::RangeKind const kind = r.kind();
        // Half-open and inclusive ranges have both ends and a From range has only a start. The
        // remaining kinds give nowhere to begin and are refused.
        bool const bounded = kind == heap::RangeKind::HalfOpen || kind == heap::RangeKind::Inclusive;
        if (!bounded && kind != heap::RangeKind::From)
            return vm.raise(VmErrorKind::Unsupported, "a range without a start cannot be iterated", n->iterable->span);
        Value const start = r.start;
        Value const end = r.end;
        bool const inclusive = kind == heap::RangeKind::Inclusive;
        if (start.tag() == Tag::I64 && end.tag() == Tag::I64 && bounded && n->pattern->op == ir::PatternOp::Bind) {
            // The common loop over a range of i64 into one name, its turns
            // as `run` takes them.
            int64_t const stop = end.raw_i64();
            // Chunks of the value stack never move, so this reference stays good while the body
            // makes calls. The count is kept in `i`, and a body that assigns to the loop's name
            // does not change the next turn.
            Value& slot = frame[static_cast<ir::BindPattern const*>(n->pattern)->slot];
            for (int64_t i = start.raw_i64(); inclusive ? i <= stop : i < stop; ++i) {
                if (!budget::step()) [[unlikely]]
                    return vm.step_failed(n->span);
                slot = Value::integer(i);
                Value discarded;
                Flow const r = vm.run_body(n->body, frame, discarded);
                if (r != Flow::Normal && !(r == Flow::Continue && vm.m_jump == n->id)) {
                    if (r == Flow::Break && vm.m_jump == n->id) {
                        vm.m_carry = Value();
                        break;
                    }
                    return r;
                }
                // Ends an inclusive range before `++i`, which would overflow if `stop` were the
                // largest i64. `1..=3` runs 1, 2, 3 and stops here; `1..3` runs 1, 2 and stops at
                // the loop's condition.
                if (i == stop)
                    break;
            }
            break;
        }
        // Takes the integer loops left over: u64, mixed kinds, no end, or a pattern that is more
        // than a name.
        if (start.tag() == Tag::I64 || start.tag() == Tag::U64) {
            bool const is_signed = start.tag() == Tag::I64;
            uint64_t last = 0;
            if (bounded) {
                if (end.tag() != Tag::I64 && end.tag() != Tag::U64)
                    return vm.raise(VmErrorKind::Unsupported,
                        "`" + user_text(start.type_name()) + "..` cannot run to `" + user_text(end.type_name()) + "`",
                        n->iterable->span);
                Value converted;
                // The end is brought to the start's kind so that both compare alike; an end that
                // does not fit that kind is an error before the first turn.
                if (vm.convert_bound(end, start.tag(), converted) == Flow::Error) {
                    vm.m_error->set_span({ vm.m_fn ? vm.m_fn->source : SourceId {}, n->iterable->span });
                    return Flow::Error;
                }
                last = converted.raw_u64();
            }
            // Both kinds are counted as 64 raw bits. An i64 of -2 is held as 2^64 - 2, `++i` wraps
            // it through -1 to 0, and `below` casts back to compare with the sign. Compared
            // unsigned, `-2..1` would run no turn.
            uint64_t i = start.raw_u64();
            auto below = [&](uint64_t x) {
                if (!bounded)
                    return true;
                if (is_signed)
                    return inclusive ? static_cast<int64_t>(x) <= static_cast<int64_t>(last)
                                     : static_cast<int64_t>(x) < static_cast<int64_t>(last);
                return inclusive ? x <= last : x < last;
            };
            while (more && below(i)) {
                if ((f = run(is_signed ? Value::integer(static_cast<int64_t>(i)) : Value::unsigned_integer(i)))
                    != Flow::Normal)
                    return f;
                bool const at_end = is_signed ? static_cast<int64_t>(i) == std::numeric_limits<int64_t>::max()
                                              : i == std::numeric_limits<uint64_t>::max();
                // At the largest value of the kind there is no next one. A `break` in this turn or
                // an inclusive end finishes the loop quietly. A half-open range never gets this
                // far, as its end would have to be larger still, so the overflow error is left to
                // a range without an end.
                if (at_end) {
                    if (!more || (bounded && inclusive))
                        break;
                    return vm.raise(VmErrorKind::Numeric, "integer overflow in `+`", n->iterable->span);
                }
                ++i;
            }
            break;
        }
        if (start.tag() == Tag::Char && (!bounded || end.tag() == Tag::Char)) {
            uint32_t c = start.raw_char();
            // 0x10FFFF is the last Unicode code point. A char range without an end therefore
            // finishes after it, where an integer one fails with an overflow.
            uint32_t const stop = bounded ? end.raw_char() : 0x10FFFF;
            bool const include = inclusive || !bounded;
            while (more && (include ? c <= stop : c < stop)) {
                if ((f = run(Value::character(c))) != Flow::Normal)
                    return f;
                // Steps over the surrogates 0xD800 to 0xDFFF, which are not characters. After
                // 0x10FFFF, `c` becomes 0x110000, which is past any `stop`, so the loop ends.
                c = c == 0xD7FF ? 0xE000 : c + 1;
            }
            break;
        }
        return vm.raise(VmErrorKind::Unsupported,
            "a range of `" + user_text(start.type_name()) + "` cannot be iterated", n->iterable->span);
    }
    case Tag::Native: {
        // A native value iterates through its type: `INTO_ITER` (when the
        // type has one) gives the iterator, whose `NEXT` gives `Some(item)`
        // until `None`.
        NativeType const* type = vm.native_type(iterable);
        Handler const* into = type ? type->protocol(Protocol::INTO_ITER) : nullptr;
        // Without `INTO_ITER` the value serves as its own iterator, provided that its type has
        // `NEXT`.
        Value iterator = iterable;
        if (into && vm.call_handler(**into, std::span<Value const>(&iterable, 1), iterator) == Flow::Error)
            return vm.spanned(Flow::Error, n->iterable->span);
        // Looked up anew, since `INTO_ITER` may return a value of another type. If that is not a
        // native object, the type is null and the error below reports it.
        NativeType const* iterator_type = vm.native_type(iterator);
        Handler const* next = iterator_type ? iterator_type->protocol(Protocol::NEXT) : nullptr;
        if (!next)
            return vm.raise(VmErrorKind::Unsupported, "`" + user_text(iterator.type_name()) + "` cannot be iterated",
                n->iterable->span);
        while (more) {
            Value item;
            if (vm.call_handler(**next, std::span<Value const>(&iterator, 1), item) == Flow::Error)
                return vm.spanned(Flow::Error, n->iterable->span);
            // `None` is the regular end; anything other than `None` or `Some` is a type error, not
            // an item.
            if (item.tag() == Tag::None)
                break;
            if (item.tag() != Tag::Some)
                return vm.raise(VmErrorKind::TypeMismatch,
                    "expected `Option`, found `" + user_text(item.type_name()) + "`", n->iterable->span);
            if ((f = run(item.as<heap::Boxed>()->value)) != Flow::Normal)
                return f;
        }
        break;
    }
    default:
        return vm.raise(VmErrorKind::Unsupported, "`" + user_text(iterable.type_name()) + "` cannot be iterated",
            n->iterable->span);
    }
    // Reached when the items run out and after the loop's own `break`. Clearing the slots lets go
    // of the last item and of whatever else the loop's scope held.
    vm.clear(frame, n->scope);
    return Flow::Normal;
}

// --- Macros ----------------------------------------------------------------------------

Flow Interpreter::eval_macro(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Macro const*>(node);
    // Taken before the push, so that `pop` releases the arguments and any chunk moved to for them.
    ValueStack::Mark const mark = vm.m_stack.mark();
    std::size_t failed = 0;
    Value* args = vm.m_stack.push(static_cast<uint32_t>(n->args.size()), failed);
    if (!args)
        return vm.raise_memory(failed, n->span);
    // `check_macro` has many ways out, by error, by jump or normally; keeping it apart gives them
    // all the one `pop` that follows.
    Flow const f = vm.check_macro(n, frame, args, out);
    vm.m_stack.pop(mark);
    return f;
}

Flow Interpreter::check_macro(ir::Macro const* n, Value* frame, Value* args, Value& out)
{
    // All arguments run first, the message included, so `assert!(ok, f())` calls `f` even when
    // `ok` is true.
    for (std::size_t i = 0; i < n->args.size(); ++i) {
        Flow const f = eval(n->args[i], frame, args[i]);
        if (f != Flow::Normal)
            return f;
    }
    std::size_t const count = n->args.size();
    // A readable String gives its own text as the message. Any other value, or a String that
    // cannot be read now, is described, which cannot fail.
    auto text_of = [&](Value const& v) {
        if (v.tag() == Tag::String && heap::can_read(*v.raw_object()))
            return user_text(v.as<heap::Buffer>()->view());
        return user_text(describe_value(v));
    };
    out = Value();
    switch (n->op) {
    case ir::Op::Panic:
        return raise(VmErrorKind::Panic, "Panicked: " + (count == 0 ? std::string("explicit panic") : text_of(args[0])),
            n->span);
    case ir::Op::Assert:
        if (args[0].tag() != Tag::Bool)
            return raise(VmErrorKind::TypeMismatch, "expected `bool`, found `" + user_text(args[0].type_name()) + "`",
                n->args[0]->span);
        if (args[0].raw_bool())
            return Flow::Normal;
        return raise(VmErrorKind::Panic,
            "Panicked: " + (count > 1 ? text_of(args[1]) : "assertion failed: " + user_text(n->condition_text)),
            n->span);
    // Left for `AssertEq`, in both its plain and its negated form. The first two arguments are
    // read without a look at the count, so the node must have at least two; a third is the
    // message.
    default: {
        bool same = false;
        if (equal(args[0], args[1], same) == Flow::Error) {
            m_error->set_span({ m_fn ? m_fn->source : SourceId {}, n->span });
            return Flow::Error;
        }
        // With equal operands `same` is true: the plain form has `negated` false and passes, the
        // negated form has it true and goes on to the panic. With unequal operands it is the
        // reverse.
        if (same != n->negated)
            return Flow::Normal;
        std::string const head = count > 2
            ? text_of(args[2])
            : std::string("assertion failed: `left ") + (n->negated ? "!=" : "==") + " right`";
        // Both values are added to the text even when the script gave a message of its own.
        return raise(VmErrorKind::Panic,
            "Panicked: " + head + " (left: " + user_text(describe_value(args[0]))
                + ", right: " + user_text(describe_value(args[1])) + ")",
            n->span);
    }
    }
}

} // namespace rune
