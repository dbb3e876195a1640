/*
 * Tests one value against a pattern tree, writing captured values into the frame as it descends.
 * The outcome travels on two channels: the returned Flow says whether an error was raised, while
 * `matched` says whether the pattern fits, so a plain mismatch is Flow::Normal with `matched`
 * false. Compound patterns recurse on their parts from left to right and stop at the first part
 * that errors or does not match. Callers should read `matched` only after ruling out Flow::Error.
 */
#include "rune/vm/interpreter.hpp"

namespace rune {

namespace {

} // namespace

Flow Interpreter::match(ir::Pattern const* p, Value const& v, Value* frame, bool& matched)
{
    using ir::PatternOp;
    matched = false;
    // Ignore and Bind never look inside the value, so they work even on an object that cannot be
    // read now. Nested values get the same check through recursion.
    if (v.is_heap() && !heap::can_read(*v.raw_object()) && p->op != PatternOp::Ignore && p->op != PatternOp::Bind)
        return raise(heap::access_error(*v.raw_object(), user_text(v.type_name())), p->span);
    switch (p->op) {
    case PatternOp::Ignore:
        matched = true;
        return Flow::Normal;
    case PatternOp::Bind:
        // The slot is written at once and not restored if a later part fails: matching (a, 1)
        // against (5, 2) leaves 5 in the slot of `a` with `matched` false.
        frame[static_cast<ir::BindPattern const*>(p)->slot] = v;
        matched = true;
        return Flow::Normal;
    case PatternOp::Literal: {
        // A literal of another kind does not match, and raises nothing.
        Immediate const lit = static_cast<ir::LiteralPattern const*>(p)->value;
        if (lit.tag != v.tag())
            return Flow::Normal;
        // Floats compare as numbers, not bits, so 0.0 matches -0.0 and a NaN matches nothing.
        matched = lit.tag == Tag::F64 ? Value::from_immediate(lit).raw_f64() == v.raw_f64() : lit.bits == v.raw_u64();
        return Flow::Normal;
    }
    case PatternOp::Text: {
        auto const* t = static_cast<ir::TextPattern const*>(p);
        // The tag test must come first, since it guards the cast to Buffer.
        matched = v.tag() == t->tag && v.as<heap::Buffer>()->view() == t->text;
        return Flow::Normal;
    }
    case PatternOp::UnitType: {
        auto const* t = static_cast<ir::TypePattern const*>(p);
        // With a type set, the value must point to that very type; a null type stands for the None
        // value.
        matched = t->type ? v.tag() == Tag::UnitStruct && v.raw_pointer() == t->type : v.tag() == Tag::None;
        return Flow::Normal;
    }
    case PatternOp::NativeVariant: {
        // Only an object of exactly this type is asked; any other value
        // just does not match.
        TypeInfo const* variant = static_cast<ir::TypePattern const*>(p)->type;
        if (v.tag() != Tag::Native || v.as<heap::Native>()->desc->hash.value != variant->native_hash
            || !variant->is_variant)
            return Flow::Normal;
        // The handler's window is three values of this frame, as the
        // interpreter's own methods take theirs: a test at every arm that
        // names a native variant costs no push onto the value stack.
        Value args[3];
        args[0] = v;
        args[1] = Value::hash(variant->variant_hash);
        Value answer;
        Flow const asked = run_native(*variant->is_variant->native, args, 2, answer);
        if (asked == Flow::Error)
            return Flow::Error;
        // A handler that answers with something other than a bool raises an error instead of
        // counting as a mismatch.
        if (answer.tag() != Tag::Bool)
            return fail(VmErrorKind::TypeMismatch, "expected `bool`, found `" + user_text(answer.type_name()) + "`");
        matched = answer.raw_bool();
        return Flow::Normal;
    }
    case PatternOp::Boxed: {
        auto const* t = static_cast<ir::TypePattern const*>(p);
        if (v.tag() != t->tag)
            return Flow::Normal;
        // Without an inner pattern the tag alone decides.
        if (t->items.empty()) {
            matched = true;
            return Flow::Normal;
        }
        return match(t->items[0], v.as<heap::Boxed>()->value, frame, matched);
    }
    case PatternOp::Vec:
    case PatternOp::Tuple:
    case PatternOp::TupleType: {
        auto const* t = static_cast<ir::TypePattern const*>(p);
        Value const* items = nullptr;
        std::size_t size = 0;
        if (p->op == PatternOp::Vec) {
            if (v.tag() != Tag::Vec)
                return Flow::Normal;
            items = v.as<heap::Vec>()->items;
            size = v.as<heap::Vec>()->size;
        } else if (p->op == PatternOp::Tuple) {
            // Unit passes as a tuple of size 0 and leaves `items` null, which is never read
            // because the loop below then has no items.
            if (v.tag() == Tag::Tuple) {
                items = v.as<heap::Inline>()->values();
                size = v.as<heap::Inline>()->count;
            } else if (v.tag() != Tag::Unit) {
                return Flow::Normal;
            }
        } else {
            if (v.tag() != Tag::Struct || script_type(v) != t->type)
                return Flow::Normal;
            items = v.as<heap::Inline>()->values();
            size = v.as<heap::Inline>()->count;
        }
        // With `rest`, two item patterns accept a sequence of five and test its first two; without
        // it the size must be exactly two.
        if (t->rest ? size < t->items.size() : size != t->items.size())
            return Flow::Normal;
        for (std::size_t i = 0; i < t->items.size(); ++i) {
            // The value may change under a guard's feet: read it afresh.
            Value const item = items[i];
            if (match(t->items[i], item, frame, matched) == Flow::Error)
                return Flow::Error;
            if (!matched)
                return Flow::Normal;
        }
        // Needed for an empty item list, where the loop never sets `matched`.
        matched = true;
        return Flow::Normal;
    }
    case PatternOp::Object: {
        auto const* f = static_cast<ir::FieldsPattern const*>(p);
        if (v.tag() != Tag::Object)
            return Flow::Normal;
        heap::Map const& m = *v.as<heap::Map>();
        // Without `rest`, extra keys rule out a match: two field patterns reject an object of
        // three entries.
        if (!f->rest && m.size != f->fields.size())
            return Flow::Normal;
        for (ir::KeyPattern const& k : f->fields) {
            heap::Entry const* e = heap::find(m, k.key);
            // An absent key is a mismatch, not an error.
            if (!e)
                return Flow::Normal;
            Value const item = e->value;
            if (match(k.pattern, item, frame, matched) == Flow::Error)
                return Flow::Error;
            if (!matched)
                return Flow::Normal;
        }
        matched = true;
        return Flow::Normal;
    }
    case PatternOp::FieldsType: {
        auto const* f = static_cast<ir::FieldsPattern const*>(p);
        if (v.tag() != Tag::Struct || script_type(v) != f->type)
            return Flow::Normal;
        heap::Inline const& s = *v.as<heap::Inline>();
        for (ir::KeyPattern const& k : f->fields) {
            // The index is only meaningful because the type was checked above. Fields the pattern
            // leaves out are not examined, whatever `rest` says.
            Value const item = s.values()[k.index];
            if (match(k.pattern, item, frame, matched) == Flow::Error)
                return Flow::Error;
            if (!matched)
                return Flow::Normal;
        }
        matched = true;
        return Flow::Normal;
    }
    }
    return Flow::Normal;
}

} // namespace rune
