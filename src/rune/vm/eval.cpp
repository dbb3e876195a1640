// The code of expressions and control flow: reading locals and constants,
// operators, fields and indexes, `let`, blocks, conditions, loops, jumps.
#include "rune/vm/interpreter.hpp"

#include <array>
#include <utility>

namespace rune {

using ir::Op;

namespace {

    // Shared by each place that needs a `bool`: both sides of `&&` and `||`, match guards, and the
    // conditions of `if` and `while`.
    std::string expected_bool(Value const& v)
    {
        return "expected `bool`, found `" + user_text(v.type_name()) + "`";
    }

    // Tells `eval_integers` whether the result is a `bool` or an i64, since the two are written to
    // `out` differently.
    bool is_comparison(ir::BinOp op)
    {
        return op == ir::BinOp::Eq || op == ir::BinOp::Ne || op == ir::BinOp::Lt || op == ir::BinOp::Le
            || op == ir::BinOp::Gt || op == ir::BinOp::Ge;
    }

    // Only the six comparisons may be passed in. `Ge` is the default case, so any other operator
    // would quietly be answered as `x >= y`.
    bool compare_i64(ir::BinOp op, int64_t x, int64_t y)
    {
        switch (op) {
        case ir::BinOp::Eq:
            return x == y;
        case ir::BinOp::Ne:
            return x != y;
        case ir::BinOp::Lt:
            return x < y;
        case ir::BinOp::Le:
            return x <= y;
        case ir::BinOp::Gt:
            return x > y;
        default:
            return x >= y;
        }
    }

    /// `x op y` on two i64 when it gives a value; false when the general
    /// path must decide (an overflow, a division by zero to report).
    template<ir::BinOp OP> [[gnu::always_inline]] inline bool fast_i64(int64_t x, int64_t y, Value& out)
    {
        // The operator is a template argument, so just one of the two branches is compiled into
        // each instance. A comparison of two i64 has no failing case and needs no fallback.
        if constexpr (OP == ir::BinOp::Eq || OP == ir::BinOp::Ne || OP == ir::BinOp::Lt || OP == ir::BinOp::Le
            || OP == ir::BinOp::Gt || OP == ir::BinOp::Ge) {
            out = Value::boolean(compare_i64(OP, x, y));
            return true;
        } else {
            // The result goes to a local first, so `out` is left untouched when
            // `integer_arithmetic` refuses and the caller can still take the general path with
            // nothing to undo.
            int64_t z = 0;
            if (!integer_arithmetic(OP, x, y, z))
                return false;
            out = Value::integer(z);
            return true;
        }
    }

    /// A linked operand of a local or a constant, read in place.
    template<ir::Operand S>
    [[gnu::always_inline]] inline Value const& in_place(ir::OperandRef const& o, Value const* frame, Value& scratch)
    {
        // The reference points into the frame itself and `scratch` stays unused. It holds only as
        // long as nothing assigns to that slot, so no other code may run between this read and the
        // use.
        if constexpr (S == ir::Operand::Local) {
            return frame[o.slot];
        } else {
            // A constant is not stored as a `Value`, so one is built in `scratch`. The caller's
            // `scratch` has to outlive the reference returned here.
            scratch = Value::from_immediate(o.value);
            return scratch;
        }
    }

    /// A local or a constant that is an i64, read in place; false for any
    /// other value or operand.
    [[gnu::always_inline]] inline bool integer_in_place(ir::OperandRef const& o, Value const* frame, int64_t& out)
    {
        // The raw bits are copied before the tag is looked at. On false, `out` may therefore hold
        // bits that are no integer, and the caller must ignore it.
        if (o.shape == ir::Operand::Local) {
            out = frame[o.slot].raw_i64();
            return frame[o.slot].tag() == Tag::I64;
        }
        // An operand of shape `Node` also ends here and gives false, because its value is not
        // known without running it.
        out = static_cast<int64_t>(o.value.bits);
        return o.shape == ir::Operand::Const && o.value.tag == Tag::I64;
    }

    /// The value of a tree of integer operators, or false.
    [[gnu::always_inline]] inline bool integers(ir::Binary const* b, Value const* frame, int64_t& out)
    {
        // Calls through the function pointer kept in the node, normally an instance of
        // `integer_node`, which recurses into the operators below. That walk charges no steps, so
        // whoever starts it must account for them, as `eval_integers` and `eval_assign_integers`
        // do with `inner`.
        return b->integer(b, frame, out);
    }

    // The counterpart of `integer_of` for a shape known only at run time. A `Node` operand is cast
    // to `ir::Binary` unchecked, so this may be used only where the child is an integer operator
    // with its `integer` pointer set.
    [[gnu::always_inline]] inline bool integer_operand(
        ir::Node const* node, ir::OperandRef const& o, Value const* frame, int64_t& out)
    {
        if (o.shape == ir::Operand::Node)
            return integers(static_cast<ir::Binary const*>(node), frame, out);
        return integer_in_place(o, frame, out);
    }

    /// An operand of the shape `S` in a tree of integer operators (a
    /// constant there is an `i64`).
    template<ir::Operand S>
    [[gnu::always_inline]] inline bool integer_of(
        ir::Node const* node, ir::OperandRef const& o, Value const* frame, int64_t& out)
    {
        // The cast is unchecked: inside such a tree, each `Node` child must itself be an
        // `ir::Binary` with its own `integer` code.
        if constexpr (S == ir::Operand::Node) {
            return integers(static_cast<ir::Binary const*>(node), frame, out);
        } else if constexpr (S == ir::Operand::Local) {
            out = frame[o.slot].raw_i64();
            return frame[o.slot].tag() == Tag::I64;
        } else {
            // Unlike `integer_in_place`, no tag is tested. Whoever builds the tree has to keep
            // constants of other types out, or their bits would be taken for a number.
            out = static_cast<int64_t>(o.value.bits);
            return true;
        }
    }

    // Computes one operator of an integer tree: left, then right, then the arithmetic, stopping at
    // the first that fails. For `(a + 1) * b` the `*` instance calls the `+` instance for its left
    // side and reads `b` from the frame. It writes nothing but `out`, so after false the whole
    // tree can be evaluated again by the general path.
    template<ir::BinOp OP, ir::Operand L, ir::Operand R>
    bool integer_node(ir::Binary const* b, Value const* frame, int64_t& out)
    {
        int64_t x = 0;
        int64_t y = 0;
        return integer_of<L>(b->lhs, b->left, frame, x) && integer_of<R>(b->rhs, b->right, frame, y)
            && integer_arithmetic(OP, x, y, out);
    }

    // One entry for each pair of shapes, with the left shape choosing the group of three and the
    // right shape the place within it. The order must agree with the numbering of `ir::Operand`
    // and with the index computed in `integer_code`.
    template<ir::BinOp OP> constexpr std::array<Interpreter::Integer, 9> integer_codes()
    {
        using ir::Operand;
        return { &integer_node<OP, Operand::Node, Operand::Node>, &integer_node<OP, Operand::Node, Operand::Local>,
            &integer_node<OP, Operand::Node, Operand::Const>, &integer_node<OP, Operand::Local, Operand::Node>,
            &integer_node<OP, Operand::Local, Operand::Local>, &integer_node<OP, Operand::Local, Operand::Const>,
            &integer_node<OP, Operand::Const, Operand::Node>, &integer_node<OP, Operand::Const, Operand::Local>,
            &integer_node<OP, Operand::Const, Operand::Const> };
    }

    // The position in the outer array is the numeric value of the operator, so lookups can use the
    // enum value directly as an index.
    template<std::size_t... OPS> constexpr auto all_integer_codes(std::index_sequence<OPS...>)
    {
        return std::array<std::array<Interpreter::Integer, 9>, sizeof...(OPS)> {
            integer_codes<static_cast<ir::BinOp>(OPS)>()...
        };
    }

} // namespace

Flow Interpreter::eval_const(Interpreter&, ir::Node const* n, Value*, Value& out)
{
    out = Value::from_immediate(static_cast<ir::Const const*>(n)->value);
    return Flow::Normal;
}

// The value is copied out and the slot keeps its own, so the same local can be read again.
Flow Interpreter::eval_local(Interpreter&, ir::Node const* n, Value* frame, Value& out)
{
    out = frame[static_cast<ir::Local const*>(n)->slot];
    return Flow::Normal;
}

// The operand is evaluated into `v` rather than `out`, and a jump or error raised inside it is
// handed on before the operator is applied.
Flow Interpreter::eval_unary(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* u = static_cast<ir::Unary const*>(n);
    Value v;
    Flow const f = vm.eval(u->operand, frame, v);
    if (f != Flow::Normal)
        return f;
    return vm.spanned(u->op == Op::Neg ? vm.negate(v, out) : vm.logical_not(v, out), u->span);
}

// One instance exists for each operator and pair of operand shapes, so the tests on shape cost
// nothing at run time. Whatever the shapes, the left value is fixed before the right operand runs.
template<ir::BinOp OP, ir::Operand L, ir::Operand R>
Flow Interpreter::eval_binary(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    using ir::Operand;
    auto const* b = static_cast<ir::Binary const*>(n);
    Value held_left;
    Value held_right;
    // `l` and `r` point either at the held values or straight at a frame slot, so a local is not
    // copied on the fast path.
    Value const* l = &held_left;
    if constexpr (L == Operand::Node) {
        Flow const f = vm.eval(b->lhs, frame, held_left);
        if (f != Flow::Normal)
            return f;
    } else if constexpr (L == Operand::Local && R == Operand::Node) {
        // The right operand may assign to the local: the value read first
        // is the one used.
        held_left = frame[b->left.slot];
    } else {
        // Reading in place is sound here because the right operand is a local or a constant, or
        // the left is a constant: no code that runs later can change what `l` points to.
        l = &in_place<L>(b->left, frame, held_left);
    }
    Value const* r = &held_right;
    if constexpr (R == Operand::Node) {
        Flow const f = vm.eval(b->rhs, frame, held_right);
        if (f != Flow::Normal)
            return f;
    } else {
        r = &in_place<R>(b->right, frame, held_right);
    }
    // `fast_i64` takes both numbers by value, so it does not matter if `out` is one of the slots
    // read. When it returns false, on an overflow for instance, `out` is unchanged and `vm.binary`
    // works from the same operands.
    if (l->tag() == Tag::I64 && r->tag() == Tag::I64 && fast_i64<OP>(l->raw_i64(), r->raw_i64(), out))
        return Flow::Normal;
    if constexpr (L == Operand::Local || R == Operand::Local) {
        // `out` may be the very slot read.
        Value const a = *l;
        Value const c = *r;
        return vm.spanned(vm.binary(OP, a, c, out), b->span);
    } else {
        // Neither operand lives in the frame here. Both are held in this call's own variables,
        // which `out` cannot refer to, so no copies are needed.
        return vm.spanned(vm.binary(OP, *l, *r, out), b->span);
    }
}

namespace {

    using BinaryCodes = std::array<std::array<ir::Run, 3>, 3>;

    // Rows go by the left shape and columns by the right, both in the order `Node`, `Local`,
    // `Const`. `binary_code` indexes with the raw enum values and relies on that order.
    template<ir::BinOp OP> constexpr BinaryCodes binary_codes()
    {
        using ir::Operand;
        return { { { &Interpreter::eval_binary<OP, Operand::Node, Operand::Node>,
                       &Interpreter::eval_binary<OP, Operand::Node, Operand::Local>,
                       &Interpreter::eval_binary<OP, Operand::Node, Operand::Const> },
            { &Interpreter::eval_binary<OP, Operand::Local, Operand::Node>,
                &Interpreter::eval_binary<OP, Operand::Local, Operand::Local>,
                &Interpreter::eval_binary<OP, Operand::Local, Operand::Const> },
            { &Interpreter::eval_binary<OP, Operand::Const, Operand::Node>,
                &Interpreter::eval_binary<OP, Operand::Const, Operand::Local>,
                &Interpreter::eval_binary<OP, Operand::Const, Operand::Const> } } };
    }

    template<std::size_t... OPS> constexpr auto all_binary_codes(std::index_sequence<OPS...>)
    {
        return std::array<BinaryCodes, sizeof...(OPS)> { binary_codes<static_cast<ir::BinOp>(OPS)>()... };
    }

    // Covers the operators numbered from 0 up to and including `Ge`. An operator added after `Ge`
    // in the enum would lie outside the table until this bound is moved.
    constexpr auto BINARY_CODES
        = all_binary_codes(std::make_index_sequence<static_cast<std::size_t>(ir::BinOp::Ge) + 1>());

} // namespace

// Looks up the code that `integers` calls through a node. With `Node`, `Local`, `Const` numbered
// 0, 1, 2, as the table's layout requires, a local on the left and a constant on the right give 1
// * 3 + 2 = 5, the `Local`, `Const` entry. The operator must not be numbered above `BitXor`, as
// the table ends there and nothing checks the index.
Interpreter::Integer Interpreter::integer_code(ir::BinOp op, ir::Operand left, ir::Operand right)
{
    static constexpr auto CODES
        = all_integer_codes(std::make_index_sequence<static_cast<std::size_t>(ir::BinOp::BitXor) + 1>());
    return CODES[static_cast<std::size_t>(op)][static_cast<std::size_t>(left) * 3 + static_cast<std::size_t>(right)];
}

// Gives the `eval_binary` instance for an operator and its two shapes. The indexes are not
// checked, so the operator may not be numbered above `Ge`.
ir::Run Interpreter::binary_code(ir::BinOp op, ir::Operand left, ir::Operand right)
{
    return BINARY_CODES[static_cast<std::size_t>(op)][static_cast<std::size_t>(left)][static_cast<std::size_t>(right)];
}

// Tries to compute a whole tree of integer operators in one go, and otherwise hands the node to
// `by_node`. The attempt changes neither the frame nor the budget until it has succeeded, so
// `by_node` can start again from the beginning without doing anything twice.
Flow Interpreter::eval_integers(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* b = static_cast<ir::Binary const*>(n);
    // The node's own step is taken; those of the operators below it are
    // taken here, together, only when all of them are there.
    uint64_t& left = budget::detail::t_left;
    int64_t x = 0;
    int64_t y = 0;
    // The budget is tested first. With `inner` at 3 and only 2 steps left, the tree goes to
    // `by_node`, so the steps run out at the operator where they really end and not for the tree
    // as a whole.
    if (left >= b->inner && integer_operand(b->lhs, b->left, frame, x) && integer_operand(b->rhs, b->right, frame, y)) {
        int64_t z = 0;
        // A comparison gives a `bool`, which the int64 result of `integer_arithmetic` cannot
        // carry, so it is decided apart.
        if (is_comparison(b->binop)) {
            // Charged only once the result is certain. Taking the steps earlier would charge them
            // twice whenever the node fell back to `by_node`.
            left -= b->inner;
            out = Value::boolean(compare_i64(b->binop, x, y));
            return Flow::Normal;
        }
        if (integer_arithmetic(b->binop, x, y, z)) {
            left -= b->inner;
            out = Value::integer(z);
            return Flow::Normal;
        }
    }
    // Reached when steps are short, an operand is not an i64, or the arithmetic refuses.
    return b->by_node(vm, n, frame, out);
}

// Evaluates `&&` and `||`. The right side runs only when the left does not settle the answer, and
// its type is checked only then: `false && 1` is `false`, while `true && 1` is a type error.
Flow Interpreter::eval_logic(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* b = static_cast<ir::Binary const*>(n);
    Value l;
    Flow f = vm.eval(b->lhs, frame, l);
    if (f != Flow::Normal)
        return f;
    if (l.tag() != Tag::Bool)
        return vm.raise(VmErrorKind::TypeMismatch, expected_bool(l), b->lhs->span);
    // True when the left value already decides. For `||` the comparison is with true, so a left
    // `true` ends it; for `&&` it is with false, so a left `false` does.
    if (l.raw_bool() == (b->op == Op::Or)) {
        out = std::move(l);
        return Flow::Normal;
    }
    // From here the left side has no more say: `true && r` and `false || r` are both just `r`,
    // which becomes the result as it is.
    Value r;
    f = vm.eval(b->rhs, frame, r);
    if (f != Flow::Normal)
        return f;
    if (r.tag() != Tag::Bool)
        return vm.raise(VmErrorKind::TypeMismatch, expected_bool(r), b->rhs->span);
    out = std::move(r);
    return Flow::Normal;
}

Flow Interpreter::eval_is(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* is = static_cast<ir::Is const*>(n);
    Value v;
    Flow const f = vm.eval(is->value, frame, v);
    if (f != Flow::Normal)
        return f;
    // `!=` between two bools flips the answer when `negated` is set: a value that is of the type
    // gives `true != true`, which is false.
    out = Value::boolean(vm.is_type(v, is->type) != is->negated);
    return Flow::Normal;
}

Flow Interpreter::eval_as(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* as = static_cast<ir::As const*>(n);
    Value v;
    Flow const f = vm.eval(as->value, frame, v);
    if (f != Flow::Normal)
        return f;
    return vm.spanned(vm.convert(v, as->target, out), as->span);
}

// Assigns to a local, plain or compound; the assignment itself has the value unit. The cheap
// integer case comes first, then strings, then whatever `vm.binary` supports. On an error from
// evaluating the value or from the operator, the slot is not assigned.
Flow Interpreter::eval_assign_local(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* a = static_cast<ir::AssignLocal const*>(n);
    Value& slot = frame[a->slot];
    if (a->compound && slot.tag() == Tag::I64) {
        // `i += 1` and the like, on integers read in place.
        int64_t y = 0;
        int64_t z = 0;
        // Only a source that is a local or a constant passes. If the arithmetic refuses, nothing
        // has been written yet and the code below repeats the work in full.
        if (integer_in_place(a->source, frame, y) && integer_arithmetic(a->binop, slot.raw_i64(), y, z)) {
            slot = Value::integer(z);
            out = Value();
            return Flow::Normal;
        }
    }
    // The new value is complete before the slot is written, so the right side of `x = x + 1` still
    // sees the old `x`.
    Value v;
    Flow const f = vm.read(a->source, a->value, frame, v);
    if (f != Flow::Normal)
        return f;
    if (!a->compound) {
        slot = std::move(v);
        out = Value();
        return Flow::Normal;
    }
    // `s += t` appends to the String itself, seen by every reference.
    if (a->binop == ir::BinOp::Add && slot.tag() == Tag::String && v.tag() == Tag::String) {
        heap::Buffer& into = *slot.as<heap::Buffer>();
        heap::Buffer const& from = *v.as<heap::Buffer>();
        // Both buffers are checked before either is touched. If both are barred, the error speaks
        // of the one being written to.
        if (!heap::can_write(into) || !heap::can_read(from))
            return vm.raise(heap::access_error(heap::can_write(into) ? from : into, "String"), a->span);
        std::size_t failed = 0;
        if (!heap::try_append(into, from.view(), failed))
            return vm.raise_memory(failed, a->span);
        out = Value();
        return Flow::Normal;
    }
    int64_t z = 0;
    // Serves sources that had to be evaluated, which the first fast path turns down. The slot is
    // read after the source has run: if that code sets the local to 5 and gives 1, `+=` stores 6.
    if (slot.tag() == Tag::I64 && v.tag() == Tag::I64 && integer_arithmetic(a->binop, slot.raw_i64(), v.raw_i64(), z)) {
        slot = Value::integer(z);
        out = Value();
        return Flow::Normal;
    }
    // The slot is an operand of `vm.binary`, so the result is built apart and moved in only on
    // success.
    Value result;
    if (vm.binary(a->binop, slot, v, result) == Flow::Error)
        return vm.spanned(Flow::Error, a->span);
    slot = std::move(result);
    out = Value();
    return Flow::Normal;
}

// Assigns an integer tree to a local without running the value as a node of its own. It writes the
// slot outright and never looks at `compound`, so it fits only plain assignments whose value is an
// `ir::Binary` with `integer` set.
Flow Interpreter::eval_assign_integers(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* a = static_cast<ir::AssignLocal const*>(n);
    auto const* b = static_cast<ir::Binary const*>(a->value);
    // The value's step, and those of the operators below it.
    uint64_t& left = budget::detail::t_left;
    int64_t z = 0;
    // Strictly greater, because the value's own step is needed besides the `inner` ones. With
    // `inner` at 2, three steps must be left and three are taken.
    if (left > b->inner && integers(b, frame, z)) {
        left -= b->inner + 1;
        frame[a->slot] = Value::integer(z);
        out = Value();
        return Flow::Normal;
    }
    // Neither budget nor slot has changed, so the ordinary path evaluates the value from the start
    // and charges its steps itself.
    return eval_assign_local(vm, n, frame, out);
}

// The integer path of `eval_assign_local` with the operator fixed at compile time. `compound` is
// not tested, so this must be installed only on compound assignments.
template<ir::BinOp OP>
Flow Interpreter::eval_compound_local(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* a = static_cast<ir::AssignLocal const*>(n);
    Value& slot = frame[a->slot];
    int64_t y = 0;
    int64_t z = 0;
    if (slot.tag() == Tag::I64 && integer_in_place(a->source, frame, y)
        && integer_arithmetic(OP, slot.raw_i64(), y, z)) {
        slot = Value::integer(z);
        out = Value();
        return Flow::Normal;
    }
    // Any other case is done again in full there: a source to be evaluated, a value that is not an
    // i64, or arithmetic that was refused.
    return eval_assign_local(vm, n, frame, out);
}

// Comparisons and anything else outside the ten arithmetic and bit operators give null, which the
// caller has to test before using the result as code.
ir::Run Interpreter::compound_local_code(ir::BinOp op)
{
    using ir::BinOp;
    switch (op) {
    case BinOp::Add:
        return &eval_compound_local<BinOp::Add>;
    case BinOp::Sub:
        return &eval_compound_local<BinOp::Sub>;
    case BinOp::Mul:
        return &eval_compound_local<BinOp::Mul>;
    case BinOp::Div:
        return &eval_compound_local<BinOp::Div>;
    case BinOp::Rem:
        return &eval_compound_local<BinOp::Rem>;
    case BinOp::Shl:
        return &eval_compound_local<BinOp::Shl>;
    case BinOp::Shr:
        return &eval_compound_local<BinOp::Shr>;
    case BinOp::BitAnd:
        return &eval_compound_local<BinOp::BitAnd>;
    case BinOp::BitOr:
        return &eval_compound_local<BinOp::BitOr>;
    case BinOp::BitXor:
        return &eval_compound_local<BinOp::BitXor>;
    default:
        return nullptr;
    }
}

// `object` holds the evaluated value for the whole call, so it is still there while the field is
// read out of it.
Flow Interpreter::eval_field(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* fl = static_cast<ir::Field const*>(n);
    Value object;
    Flow const f = vm.eval(fl->object, frame, object);
    if (f != Flow::Normal)
        return f;
    return vm.spanned(vm.field(object, fl->symbol, fl->name, out), fl->span);
}

Flow Interpreter::eval_tuple_field(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* tf = static_cast<ir::TupleField const*>(n);
    Value object;
    Flow const f = vm.eval(tf->object, frame, object);
    if (f != Flow::Normal)
        return f;
    return vm.spanned(vm.tuple_field(object, tf->index, out), tf->span);
}

// Indexing a local avoids copying the container for a plain read of a Vec. Any other object is
// evaluated to a value first, then the key.
Flow Interpreter::eval_index(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* ix = static_cast<ir::Index const*>(n);
    if (ix->object->op == Op::Local) {
        // A local's slot stays where it is: read through it, uncopied.
        Value key;
        Flow const f = vm.operand(ix->index, frame, key);
        if (f != Flow::Normal)
            return f;
        Value const& object = frame[static_cast<ir::Local const*>(ix->object)->slot];
        if (object.tag() == Tag::Vec && key.tag() == Tag::I64) {
            heap::Vec const& v = *object.as<heap::Vec>();
            // Only an index from 0 to `size - 1` is read here. In a Vec of three items, 2 is
            // answered directly, while 3 and -1 go on to `vm.index`, as does a Vec that cannot be
            // read.
            if (heap::can_read(v) && key.raw_i64() >= 0 && static_cast<uint64_t>(key.raw_i64()) < v.size) {
                out = v.items[key.raw_i64()];
                return Flow::Normal;
            }
        }
        // `out` may be the local's own slot, so the general path works on a copy that stays intact
        // while `out` is written.
        Value const copy = object;
        return vm.spanned(vm.index(copy, key, out), ix->span);
    }
    Value object;
    Flow f = vm.eval(ix->object, frame, object);
    if (f != Flow::Normal)
        return f;
    Value key;
    f = vm.eval(ix->index, frame, key);
    if (f != Flow::Normal)
        return f;
    return vm.spanned(vm.index(object, key, out), ix->span);
}

// Runs the value first and binds afterwards, so the value's code still sees the slots as they
// were. The `let` itself gives unit.
Flow Interpreter::eval_let(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* let = static_cast<ir::Let const*>(n);
    Value v;
    Flow const f = vm.eval(let->value, frame, v);
    if (f != Flow::Normal)
        return f;
    out = Value();
    // A plain name cannot fail to match, so the value is moved straight into its slot without
    // going through `vm.match`.
    if (let->pattern->op == ir::PatternOp::Bind) {
        frame[static_cast<ir::BindPattern const*>(let->pattern)->slot] = std::move(v);
        return Flow::Normal;
    }
    bool matched = false;
    if (vm.match(let->pattern, v, frame, matched) == Flow::Error)
        return Flow::Error;
    if (!matched)
        return vm.raise(VmErrorKind::Panic, "Panicked: the `let` pattern did not match", let->span);
    return Flow::Normal;
}

// Serves `break` and `return`, with or without a value. `m_jump` names the target and the returned
// flow says which kind of jump it is; the loop or labelled block whose id equals `m_jump` takes a
// `break`.
Flow Interpreter::eval_jump(Interpreter& vm, ir::Node const* n, Value* frame, Value&)
{
    // The value leaves through `m_carry`: the nodes it passes on its way
    // out do not hand their own values on.
    auto const* j = static_cast<ir::Jump const*>(n);
    Value v;
    if (j->value) {
        Flow const f = vm.eval(j->value, frame, v);
        if (f != Flow::Normal)
            return f;
    }
    // Set only after the value has been evaluated, because that code may contain jumps of its own
    // that use `m_carry` and `m_jump`.
    vm.m_carry = std::move(v);
    vm.m_jump = j->target;
    return j->op == Op::Break ? Flow::Break : Flow::Return;
}

// A `continue` brings no value, so `m_carry` is left alone.
Flow Interpreter::eval_continue(Interpreter& vm, ir::Node const* n, Value*, Value&)
{
    vm.m_jump = static_cast<ir::Jump const*>(n)->target;
    return Flow::Continue;
}

// Runs the statements in order and gives the value of the tail, or unit without one. The first
// statement that does not end normally stops the block.
Flow Interpreter::eval_block(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* b = static_cast<ir::Block const*>(n);
    // Decides what an early exit means for this block. A `break` aimed at its label ends it
    // normally with the carried value; label 0 stands for no label. Any other flow is passed on
    // unchanged for an enclosing node to take.
    auto left = [&](Flow f) {
        if (f == Flow::Break && b->label != 0 && vm.m_jump == b->label) {
            out = std::move(vm.m_carry);
            vm.clear(frame, b->scope);
            return Flow::Normal;
        }
        return f;
    };
    Value discarded;
    for (ir::Node const* s : b->stmts) {
        Flow const f = vm.eval(s, frame, discarded);
        if (f != Flow::Normal) [[unlikely]]
            return left(f);
    }
    if (b->tail) {
        Flow const f = vm.eval(b->tail, frame, out);
        if (f != Flow::Normal) [[unlikely]]
            return left(f);
    } else {
        out = Value();
    }
    // Comes after the tail has been evaluated, since the tail may still read the block's locals.
    vm.clear(frame, b->scope);
    return Flow::Normal;
}

namespace {

    /// A comparison of two i64 locals or constants, decided in place; false
    /// when either is not an i64.
    template<ir::BinOp OP, ir::Operand L, ir::Operand R>
    bool decide(ir::Binary const* b, Value const* frame, bool& holds)
    {
        // The shape is passed as a type, so `if constexpr` can pick the branch. As in
        // `integer_in_place`, the bits are copied before the tag is tested and mean nothing when
        // the answer is false.
        auto read = [&](auto shape, ir::OperandRef const& o, int64_t& into) {
            if constexpr (decltype(shape)::value == ir::Operand::Local) {
                into = frame[o.slot].raw_i64();
                return frame[o.slot].tag() == Tag::I64;
            } else {
                into = static_cast<int64_t>(o.value.bits);
                return o.value.tag == Tag::I64;
            }
        };
        int64_t x = 0;
        int64_t y = 0;
        if (!read(std::integral_constant<ir::Operand, L> {}, b->left, x)
            || !read(std::integral_constant<ir::Operand, R> {}, b->right, y))
            return false;
        holds = compare_i64(OP, x, y);
        return true;
    }

    // The left shape counts 2 and the right 1 when it is a constant, which gives the order that
    // `decide_code` computes.
    template<ir::BinOp OP> constexpr std::array<Interpreter::Decide, 4> decide_codes()
    {
        using ir::Operand;
        return { &decide<OP, Operand::Local, Operand::Local>, &decide<OP, Operand::Local, Operand::Const>,
            &decide<OP, Operand::Const, Operand::Local>, &decide<OP, Operand::Const, Operand::Const> };
    }

    /// A condition decided in place: `a < b` and the like on integer locals
    /// and constants, and `flags[i]` on a local Vec holding a `bool` there;
    /// false when the condition has another shape or kind.
    [[gnu::always_inline]] inline bool decided(ir::Node const* c, Value const* frame, bool& holds)
    {
        if (c->op == Op::Binary) {
            // `decide` may be null, for a binary node with no such shortcut; the condition is then
            // evaluated in the usual way.
            auto const* b = static_cast<ir::Binary const*>(c);
            return b->decide && b->decide(b, frame, holds);
        }
        if (c->op != Op::Index)
            return false;
        auto const* ix = static_cast<ir::Index const*>(c);
        int64_t at = 0;
        if (ix->object->op != Op::Local || !integer_in_place(ix->key, frame, at))
            return false;
        Value const& object = frame[static_cast<ir::Local const*>(ix->object)->slot];
        if (object.tag() != Tag::Vec)
            return false;
        heap::Vec const& v = *object.as<heap::Vec>();
        // `can_read` comes before the size and the items are looked at, and the range before the
        // item's tag. An index out of range or an item that is not a `bool` gives false here, so
        // the error is left to the full evaluation.
        if (!heap::can_read(v) || at < 0 || static_cast<uint64_t>(at) >= v.size || v.items[at].tag() != Tag::Bool)
            return false;
        holds = v.items[at].raw_bool();
        return true;
    }

    /// A condition of `if` or `while`: evaluated, and a `bool` or the error;
    /// one decided in place takes the step its node takes.
    [[gnu::always_inline]] inline Flow condition(Interpreter& vm, ir::Node const* c, Value* frame, bool& holds)
    {
        // This route skips `vm.eval`, so the step is charged by hand. `holds` is already set if
        // the step fails, so callers must look at the flow first.
        if (decided(c, frame, holds))
            return budget::step() ? Flow::Normal : vm.step_failed(c->span);
        Value v;
        Flow const f = vm.eval(c, frame, v);
        if (f != Flow::Normal)
            return f;
        if (v.tag() != Tag::Bool)
            return vm.raise(VmErrorKind::TypeMismatch, expected_bool(v), c->span);
        holds = v.raw_bool();
        return Flow::Normal;
    }

} // namespace

// Picks the `decide` instance for a comparison of locals and constants. `Gt` with a local and a
// constant gives row 4 and column 0 + 1 = 1. The rows need the six comparisons to be numbered in a
// run from `Eq` in this order. A `Node` operand would be counted as a local, so it must not be
// passed.
Interpreter::Decide Interpreter::decide_code(ir::BinOp op, ir::Operand left, ir::Operand right)
{
    static constexpr std::array<std::array<Decide, 4>, 6> CODES
        = { decide_codes<ir::BinOp::Eq>(), decide_codes<ir::BinOp::Ne>(), decide_codes<ir::BinOp::Lt>(),
              decide_codes<ir::BinOp::Le>(), decide_codes<ir::BinOp::Gt>(), decide_codes<ir::BinOp::Ge>() };
    std::size_t const shapes = (left == ir::Operand::Const ? 2 : 0) + (right == ir::Operand::Const ? 1 : 0);
    return CODES[static_cast<std::size_t>(op) - static_cast<std::size_t>(ir::BinOp::Eq)][shapes];
}

// Tries the branches in order, so a later condition is not evaluated once an earlier one is taken.
// A branch with a pattern is decided by the match, the others by a `bool`.
Flow Interpreter::eval_if(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* i = static_cast<ir::If const*>(n);
    for (ir::Branch const& branch : i->branches) {
        bool taken = false;
        if (branch.pattern) {
            Value c;
            Flow const f = vm.eval(branch.condition, frame, c);
            if (f != Flow::Normal)
                return f;
            if (vm.match(branch.pattern, c, frame, taken) == Flow::Error)
                return Flow::Error;
        } else if (Flow const f = condition(vm, branch.condition, frame, taken); f != Flow::Normal) {
            return f;
        }
        if (taken) {
            Flow const r = vm.eval(branch.body, frame, out);
            // Done whatever flow the body ended with, so the branch's slots are cleared even when
            // a `break` or `return` passes through.
            vm.clear(frame, branch.scope);
            return r;
        }
        // The match was given the frame and may have filled slots before it failed, so they are
        // cleared before the next branch is tried.
        vm.clear(frame, branch.scope);
    }
    if (i->otherwise)
        return vm.eval(i->otherwise, frame, out);
    out = Value();
    return Flow::Normal;
}

// The subject is evaluated once and tested against the arms in order; the first whose pattern
// matches and whose guard holds gives the value.
Flow Interpreter::eval_match(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* m = static_cast<ir::Match const*>(n);
    Value subject;
    Flow const f = vm.eval(m->subject, frame, subject);
    if (f != Flow::Normal)
        return f;
    for (ir::Arm const& arm : m->arms) {
        bool matched = false;
        if (vm.match(arm.pattern, subject, frame, matched) == Flow::Error)
            return Flow::Error;
        // The guard runs after the match, so it can use the names the pattern has just bound.
        if (matched && arm.guard) {
            Value g;
            Flow const gf = vm.eval(arm.guard, frame, g);
            if (gf != Flow::Normal)
                return gf;
            if (g.tag() != Tag::Bool)
                return vm.raise(VmErrorKind::TypeMismatch, expected_bool(g), arm.guard->span);
            matched = g.raw_bool();
        }
        if (matched) {
            Flow const r = vm.eval(arm.body, frame, out);
            vm.clear(frame, arm.scope);
            return r;
        }
        // Also reached when the pattern matched but the guard said no, so the next arm does not
        // start with this one's bindings.
        vm.clear(frame, arm.scope);
    }
    // No arm taken: the match is unit.
    out = Value();
    return Flow::Normal;
}

// Runs all three kinds of loop: with a pattern, with a condition, and with neither, which ends
// only through a jump or an error.
Flow Interpreter::eval_loop(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* l = static_cast<ir::Loop const*>(n);
    for (;;) {
        // Each round costs a step of its own, so even a loop with an empty body and no condition
        // uses up the budget and stops.
        if (!budget::step()) [[unlikely]]
            return vm.step_failed(l->span);
        if (l->pattern) {
            Value c;
            Flow const f = vm.eval(l->condition, frame, c);
            if (f != Flow::Normal)
                return f;
            bool matched = false;
            if (vm.match(l->pattern, c, frame, matched) == Flow::Error)
                return Flow::Error;
            if (!matched)
                break;
        } else if (l->condition) {
            bool holds = false;
            if (Flow const f = condition(vm, l->condition, frame, holds); f != Flow::Normal)
                return f;
            if (!holds)
                break;
        }
        Value discarded;
        // The value of a body that ends normally is dropped; only a `break` can give the loop a
        // value.
        Flow const f = vm.run_body(l->body, frame, discarded);
        if (f == Flow::Normal)
            continue;
        // The id tells whose jump it is. A `break` in an inner loop that names the outer one fails
        // this test in the inner loop, is returned below, and is taken when it reaches the outer.
        if (f == Flow::Break && vm.m_jump == l->id) {
            out = std::move(vm.m_carry);
            vm.clear(frame, l->scope);
            return Flow::Normal;
        }
        if (f == Flow::Continue && vm.m_jump == l->id)
            continue;
        return f;
    }
    // Reached when the condition no longer holds or the pattern no longer matches; the loop is
    // then unit.
    vm.clear(frame, l->scope);
    out = Value();
    return Flow::Normal;
}

// Evaluates `?`: unwraps a `Some` or an `Ok`, and makes a `None` or an `Err` the result of the
// enclosing function.
Flow Interpreter::eval_try(Interpreter& vm, ir::Node const* n, Value* frame, Value& out)
{
    auto const* t = static_cast<ir::Try const*>(n);
    Value v;
    Flow const f = vm.eval(t->operand, frame, v);
    if (f != Flow::Normal)
        return f;
    switch (v.tag()) {
    case Tag::Some:
    case Tag::Ok:
        // The access check has to come before the boxed value is read on the way out.
        if (!heap::can_read(*v.raw_object()))
            return vm.raise(heap::access_error(*v.raw_object(), user_text(v.type_name())), t->span);
        out = v.as<heap::Boxed>()->value;
        return Flow::Normal;
    case Tag::None:
    case Tag::Err:
        // The enclosing function gives back the `None` or the same `Err`.
        vm.m_carry = std::move(v);
        // Leaves the way `return` does, with the value in `m_carry`. `m_jump` need not be set,
        // since blocks and loops compare it only for `Break` and `Continue` and let a `Return`
        // pass.
        return Flow::Return;
    default:
        return vm.raise(VmErrorKind::Unsupported,
            "`?` needs an Option or a Result, found `" + user_text(v.type_name()) + "`", t->span);
    }
}

} // namespace rune
