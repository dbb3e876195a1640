// Choosing each node's code: by its kind, and for an operator by the shape
// of its operands, so that what is known when the unit is built is not
// asked again at every evaluation.
#include "rune/vm/interpreter.hpp"

namespace rune::ir {

namespace {

    // Tells a reader of an operand whether it can skip `eval`: a local gives its slot, a constant
    // its value, and any other node leaves the `OperandRef` as it was made.
    OperandRef operand_of(Node const* n)
    {
        OperandRef o;
        if (n->op == Op::Local) {
            o.shape = Operand::Local;
            o.slot = static_cast<Local const*>(n)->slot;
        } else if (n->op == Op::Const) {
            o.shape = Operand::Const;
            o.value = static_cast<Const const*>(n)->value;
        }
        return o;
    }

    // Shifts and bit operators count as arithmetic too. The test names the six comparisons, so a
    // comparison added to `BinOp` has to be added here, or integer trees would take it for an
    // operator that yields an integer.
    bool is_arithmetic(BinOp op)
    {
        return op != BinOp::Eq && op != BinOp::Ne && op != BinOp::Lt && op != BinOp::Le && op != BinOp::Gt
            && op != BinOp::Ge;
    }

    /// Whether `n` is an operand of an integer tree: a local, an `i64`
    /// constant, or an arithmetic operator over such; `inner` counts the
    /// operators.
    bool integer_leaf_or_tree(Node const* n, uint32_t& inner)
    {
        // A local passes whatever it will hold, since its tag is known only at run time; the code
        // that computes the tree has to test it then.
        if (n->op == Op::Local)
            return true;
        if (n->op == Op::Const)
            return static_cast<Const const*>(n)->value.tag == Tag::I64;
        if (n->op != Op::Binary || !is_arithmetic(static_cast<Binary const*>(n)->binop))
            return false;
        // Counted before the operands are looked at, so after a false result `inner` may hold a
        // partial count; callers read it only when the answer is true.
        ++inner;
        auto const* b = static_cast<Binary const*>(n);
        return integer_leaf_or_tree(b->lhs, inner) && integer_leaf_or_tree(b->rhs, inner);
    }

    // Fills in the node's derived fields along with choosing its code. Of the nodes below, it
    // reads what they were built with and nothing that linking writes, so parent and child can be
    // linked in either order.
    Run code_of(Node& n)
    {
        using I = Interpreter;
        switch (n.op) {
        case Op::Const:
            return &I::eval_const;
        case Op::Local:
            return &I::eval_local;
        case Op::String:
        case Op::Bytes:
            return &I::eval_text;
        case Op::Template:
            return &I::eval_template;
        case Op::Tuple:
        case Op::Vec:
            return &I::eval_sequence;
        case Op::Object:
            return &I::eval_object;
        case Op::NewStruct:
            return &I::eval_new_struct;
        case Op::Neg:
        case Op::Not:
            return &I::eval_unary;
        case Op::Binary: {
            auto& b = static_cast<Binary&>(n);
            b.left = operand_of(b.lhs);
            b.right = operand_of(b.rhs);
            Run const by_node = I::binary_code(b.binop, b.left.shape, b.right.shape);
            if (!is_arithmetic(b.binop) && b.left.shape != Operand::Node && b.right.shape != Operand::Node)
                b.decide = I::decide_code(b.binop, b.left.shape, b.right.shape);
            uint32_t inner = 0;
            // The root's own operator is not counted and may be a comparison: `a + 1 < b` is a
            // tree with `inner` 1, while `a + b` is one with `inner` 0.
            bool const tree = integer_leaf_or_tree(b.lhs, inner) && integer_leaf_or_tree(b.rhs, inner);
            if (tree && is_arithmetic(b.binop))
                b.integer = I::integer_code(b.binop, b.left.shape, b.right.shape);
            // A single operator over leaves keeps the code for its operand shapes. From two
            // operators up the tree is computed at once, and `by_node` is kept for when that
            // cannot be done.
            if (tree && inner > 0) {
                b.inner = inner;
                b.by_node = by_node;
                return &I::eval_integers;
            }
            return by_node;
        }
        case Op::And:
        case Op::Or:
            return &I::eval_logic;
        case Op::Is:
            return &I::eval_is;
        case Op::As:
            return &I::eval_as;
        case Op::Range:
            return &I::eval_range;
        case Op::AssignLocal: {
            auto& a = static_cast<AssignLocal&>(n);
            a.source = operand_of(a.value);
            // `x += 1` or `x += y` can take code made for the operator; when there is none, the
            // null result falls through to the general assignment.
            if (a.compound && a.source.shape != Operand::Node) {
                if (Run const compound = I::compound_local_code(a.binop))
                    return compound;
            }
            uint32_t inner = 0;
            // One operator is enough here, so the count goes unused. The root must be arithmetic:
            // `x = a + 1` qualifies, `x = a < b` does not.
            if (!a.compound && a.value->op == Op::Binary && integer_leaf_or_tree(a.value, inner))
                return &I::eval_assign_integers;
            return &I::eval_assign_local;
        }
        case Op::Assign: {
            auto& a = static_cast<Assign&>(n);
            // Only plain `v[i] = x` on a local gets this code; a compound assignment must read the
            // element first and stays with `eval_assign`.
            if (!a.compound && a.target->op == Op::Index) {
                auto const& ix = static_cast<Index const&>(*a.target);
                if (ix.object->op == Op::Local) {
                    a.object_slot = static_cast<Local const*>(ix.object)->slot;
                    a.key = operand_of(ix.index);
                    a.source = operand_of(a.value);
                    return I::assign_index_code(a.key.shape, a.source.shape);
                }
            }
            return &I::eval_assign;
        }
        case Op::Call:
            return &I::eval_call;
        case Op::CallFn:
            return &I::eval_call_fn;
        case Op::CallMethod:
            return &I::eval_call_method;
        case Op::Field:
            return &I::eval_field;
        case Op::TupleField:
            return &I::eval_tuple_field;
        case Op::Index: {
            auto& ix = static_cast<Index&>(n);
            ix.key = operand_of(ix.index);
            return &I::eval_index;
        }
        case Op::Try:
            return &I::eval_try;
        case Op::Block: {
            auto& b = static_cast<Block&>(n);
            // `run_body` runs a plain block's statements in place, which neither catches a jump to
            // a label nor clears slots, so a block with either must not be marked plain.
            b.plain = b.label == 0 && b.scope.first == b.scope.end;
            return &I::eval_block;
        }
        case Op::Let:
            return &I::eval_let;
        case Op::If:
            return &I::eval_if;
        case Op::Match:
            return &I::eval_match;
        case Op::Loop:
        case Op::While:
            return &I::eval_loop;
        case Op::For:
            return &I::eval_for;
        case Op::Break:
        case Op::Return:
            return &I::eval_jump;
        case Op::Continue:
            return &I::eval_continue;
        case Op::Closure:
            return &I::eval_closure;
        case Op::Panic:
        case Op::Assert:
        case Op::AssertEq:
            return &I::eval_macro;
        }
        return &I::eval_const;
    }

} // namespace

// Links this node alone and does not descend, so the nodes below need calls of their own before
// they are evaluated.
void link(Node& node)
{
    node.run = code_of(node);
}

} // namespace rune::ir
