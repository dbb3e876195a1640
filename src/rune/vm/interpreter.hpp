#pragma once

// The interpreter behind `Vm`. Each node of the resolved tree holds its own
// code (`ir::Node::run`, chosen by `ir::link`): `eval` takes the node's step
// and calls it, and it returns how control leaves the node, with the value
// in an out slot. Errors and jumps are flows, never exceptions. Frames live
// on a value stack of chunks that never move, so a frame's slots stay where
// they are while deeper calls push and pop.

#include "rune/budget.hpp"
#include "rune/context.hpp"
#include "rune/heap.hpp"
#include "rune/ir.hpp"
#include "rune/unit.hpp"
#include "rune/value.hpp"
#include "rune/vm_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rune {

/// Frames: a stack of chunks, each charged to the allowance as it is made.
class ValueStack {
public:
    ValueStack();
    ~ValueStack();
    ValueStack(ValueStack const&) = delete;
    ValueStack& operator=(ValueStack const&) = delete;

    struct Mark {
        struct Chunk* chunk;
        Value* top;
    };
    Mark mark() const { return { m_chunk, m_top }; }
    /// `count` unit slots, contiguous; null when the allowance refuses a
    /// new chunk (`failed` holds its size).
    Value* push(uint32_t count, std::size_t& failed)
    {
        // A frame of no slots still needs an address.
        count = count == 0 ? 1 : count;
        if (static_cast<std::size_t>(m_limit - m_top) >= count) [[likely]] {
            Value* const base = m_top;
            m_top += count;
            return base;
        }
        return push_chunk(count, failed);
    }
    /// Releases the slots above `mark` and goes back to it.
    void pop(Mark mark);
    /// Frees chunks beyond the first, once no call is running.
    void trim();

private:
    Value* push_chunk(uint32_t count, std::size_t& failed);

    struct Chunk* m_chunk = nullptr;
    struct Chunk* m_spare = nullptr;
    Value* m_top = nullptr;
    Value* m_limit = nullptr;
};

class Interpreter {
public:
    explicit Interpreter(std::shared_ptr<Unit const> unit);

    Result<Value, VmError> call(Value const& fn, std::span<Value> args);
    /// A call from native code back into the script, inside a running call.
    Result<Value, VmError> call_back(Value const& fn, std::span<Value> args);
    std::size_t depth_limit = 1024;

    // --- Evaluation ------------------------------------------------------------
    /// Takes the node's step, then runs its code; a local, the commonest
    /// node, is read here.
    [[gnu::always_inline]] Flow eval(ir::Node const* n, Value* frame, Value& out)
    {
        if (!budget::step()) [[unlikely]]
            return step_failed(n->span);
        if (n->op == ir::Op::Local) {
            out = frame[static_cast<ir::Local const*>(n)->slot];
            return Flow::Normal;
        }
        return n->run(*this, n, frame, out);
    }
    /// `eval` for an operand: a local or a constant is read in place, with
    /// no call (and no step of its own: the node using it takes one).
    [[gnu::always_inline]] Flow operand(ir::Node const* n, Value* frame, Value& out)
    {
        if (n->op == ir::Op::Local) {
            out = frame[static_cast<ir::Local const*>(n)->slot];
            return Flow::Normal;
        }
        if (n->op == ir::Op::Const) {
            out = Value::from_immediate(static_cast<ir::Const const*>(n)->value);
            return Flow::Normal;
        }
        return eval(n, frame, out);
    }
    /// An operand as linked: a local or a constant read into `out`, any
    /// other node (`n`) evaluated.
    [[gnu::always_inline]] Flow read(ir::OperandRef const& o, ir::Node const* n, Value* frame, Value& out)
    {
        if (o.shape == ir::Operand::Local) {
            out = frame[o.slot];
            return Flow::Normal;
        }
        if (o.shape == ir::Operand::Const) {
            out = Value::from_immediate(o.value);
            return Flow::Normal;
        }
        return eval(n, frame, out);
    }
    /// Runs a loop's body, whose value is dropped: a block without a step of
    /// its own (the turn took one), its statements in place when it holds
    /// nothing else; any other node evaluated.
    [[gnu::always_inline]] Flow run_body(ir::Node const* body, Value* frame, Value& discarded)
    {
        if (body->op != ir::Op::Block)
            return eval(body, frame, discarded);
        auto const* block = static_cast<ir::Block const*>(body);
        if (!block->plain)
            return body->run(*this, body, frame, discarded);
        for (ir::Node const* s : block->stmts) {
            Flow const f = eval(s, frame, discarded);
            if (f != Flow::Normal) [[unlikely]]
                return f;
        }
        return block->tail ? eval(block->tail, frame, discarded) : Flow::Normal;
    }
    /// Evaluates `nodes` into `into`, one value each.
    Flow fill(ir::List<ir::Node const*> nodes, Value* frame, Value* into);
    void clear(Value* frame, ir::Slots slots)
    {
        for (uint32_t i = slots.first; i < slots.end; ++i)
            frame[i] = Value();
    }

    // The code of each kind of node, as `ir::link` gives it: expressions and
    // control flow (vm/eval.cpp), values made and assigned (vm/make.cpp),
    // calls (vm/call.cpp).
    static Flow eval_const(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_local(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_unary(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// `Binary` of the operator `OP` with operands of the shapes `L` and `R`.
    template<ir::BinOp OP, ir::Operand L, ir::Operand R>
    static Flow eval_binary(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// A tree of integer operators on locals and constants, computed at
    /// once when every value is an `i64`, no operation fails and its steps
    /// are all there (it takes them together); otherwise it runs node by
    /// node, which counts and fails exactly as each node does.
    static Flow eval_integers(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_logic(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_is(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_as(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_assign_local(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// `x = v` with `v` a tree of integer operators, computed as
    /// `eval_integers` computes it.
    static Flow eval_assign_integers(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// `x op= v` of the operator `OP` with `v` a local or a constant.
    template<ir::BinOp OP>
    static Flow eval_compound_local(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// The code of `x op= v` for `op` with `v` a local or a constant, or
    /// null (vm/eval.cpp).
    static ir::Run compound_local_code(ir::BinOp op);
    /// The in-place decision of a comparison of locals and constants
    /// (vm/eval.cpp).
    using Decide = bool (*)(ir::Binary const* b, Value const* frame, bool& holds);
    static Decide decide_code(ir::BinOp op, ir::Operand left, ir::Operand right);
    /// The integer value of an arithmetic operator in a tree of them
    /// (vm/eval.cpp).
    using Integer = bool (*)(ir::Binary const* b, Value const* frame, int64_t& out);
    static Integer integer_code(ir::BinOp op, ir::Operand left, ir::Operand right);
    static Flow eval_field(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_tuple_field(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_index(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_let(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_jump(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_continue(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_block(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_if(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_match(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_loop(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_try(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_text(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_template(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_sequence(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_object(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_new_struct(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_range(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_closure(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_assign(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// `local[i] = v`, the common assignment into a Vec, with `i` and `v`
    /// of the shapes `K` and `V`.
    template<ir::Operand K, ir::Operand V>
    static Flow eval_assign_index(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static ir::Run assign_index_code(ir::Operand key, ir::Operand value);
    static Flow eval_for(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_macro(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_call(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_call_fn(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    static Flow eval_call_method(Interpreter& vm, ir::Node const* n, Value* frame, Value& out);
    /// The code of `Binary` for `op` and its operands' shapes (vm/eval.cpp).
    static ir::Run binary_code(ir::BinOp op, ir::Operand left, ir::Operand right);

    Flow check_macro(ir::Macro const* n, Value* frame, Value* args, Value& out);

    // --- Calls (vm/call.cpp) --------------------------------------------------
    /// The call of a method once its receiver is known; inlined into both
    /// of its callers, as it is on the path of every method call.
    [[gnu::always_inline]] inline Flow call_method(ir::CallMethod const* n, Value receiver, Value* frame, Value& out);
    /// `place.take()`: an Option is taken out of its place; any other value
    /// gets its own `take` method.
    Flow take_place(ir::CallMethod const* n, Value* frame, Value& out);
    /// Calls `fn` whose `argc` arguments stand at `base`, in a frame of
    /// `fn->slots` reserved there.
    Flow invoke(FnInfo const* fn, Value const* closure, Value* base, uint32_t argc, Value& out, Span at);
    Flow invoke_builtin(FnInfo const* fn, Value* args, uint32_t argc, Value& out);
    /// A native function: its arguments at `base`, its output slot after
    /// them.
    Flow invoke_native(FnInfo const* fn, Value* base, uint32_t argc, Value& out);
    Flow run_native(NativeHandler const& handler, Value* base, uint32_t argc, Value& out);
    /// Calls a native handler with copies of `args` in a frame of its own.
    Flow call_handler(NativeHandler const& handler, std::span<Value const> args, Value& out);
    /// The registered type of a native object, or null.
    NativeType const* native_type(Value const& v) const;
    /// The slots a call of `fn` with `argc` arguments needs.
    static uint32_t frame_size(FnInfo const* fn, uint32_t argc)
    {
        return fn->kind == FnKind::Native ? argc + 1 : std::max(argc, fn->slots);
    }
    Flow invoke_method(Tag tag, uint32_t symbol, std::string_view name, Value* args, uint32_t argc, Value& out);
    /// A value called as a function: its FnInfo and closure, or the error.
    Flow callee_of(Value const& callee, FnInfo const*& fn, Value const*& closure);

    // --- Operators (vm/ops.cpp) -----------------------------------------------
    // These fail without a span; the node evaluating them adds its own.
    Flow binary(ir::BinOp op, Value const& a, Value const& b, Value& out);
    Flow negate(Value const& v, Value& out);
    Flow logical_not(Value const& v, Value& out);
    Flow convert(Value const& v, Tag target, Value& out);
    /// An integer in the integer kind `kind`, or the error that it does not fit.
    Flow convert_bound(Value const& v, Tag kind, Value& out);
    Flow equal(Value const& a, Value const& b, bool& result);
    Flow compare(Value const& a, Value const& b, ir::BinOp op, bool& result);
    /// -1, 0 or 1; `unordered` when a NaN decides.
    Flow order(Value const& a, Value const& b, int& result, bool& unordered);
    bool is_type(Value const& v, TypeInfo const* type) const;
    /// Reads a Vec index, a tuple position, an Object key.
    Flow index(Value const& object, Value const& key, Value& out);
    Flow set_index(Value const& object, Value const& key, Value value);
    Flow field(Value const& object, uint32_t symbol, std::string_view name, Value& out);
    Flow set_field(Value const& object, uint32_t symbol, std::string_view name, Value value);
    Flow tuple_field(Value const& object, uint32_t index, Value& out);
    /// A shallow copy: a new container holding the same elements.
    Flow clone_value(Value const& v, Value& out);
    Flow set_tuple_field(Value const& object, uint32_t index, Value value);

    // --- Display (vm/display.cpp) ---------------------------------------------
    Flow display(Value const& v, heap::Buffer& into);
    /// A short text of any value, for `assert_eq!`; never fails, bounded in
    /// depth and length.
    std::string describe_value(Value const& v) const;

    // --- Patterns (vm/pattern.cpp) --------------------------------------------
    /// Whether `v` matches; bindings go to their slots. Errors only from
    /// running out of memory or budget.
    Flow match(ir::Pattern const* p, Value const& v, Value* frame, bool& matched);

    // --- Errors -----------------------------------------------------------------
    /// Ends with an error whose span the node that meets it fills in.
    Flow fail(VmErrorKind kind, std::string description);
    Flow fail(VmError error);
    Flow raise(VmError error, Span at);
    /// Gives an error that has no span yet the span `at`; passes `f` on.
    Flow spanned(Flow f, Span at)
    {
        if (f == Flow::Error && !m_error->has_span())
            m_error->set_span({ m_fn ? m_fn->source : SourceId {}, at });
        return f;
    }
    Flow raise(VmErrorKind kind, std::string description, Span at);
    Flow raise_memory(std::size_t bytes, Span at);
    [[gnu::cold]] Flow step_failed(Span at);

    std::shared_ptr<Unit const> m_unit;
    RuntimeContext const* m_runtime = nullptr;
    ValueStack m_stack;
    std::optional<VmError> m_error;
    /// The value a `break` or `return` carries out of the nodes it leaves.
    Value m_carry;
    uint32_t m_jump = 0;
    std::size_t m_depth = 0;
    FnInfo const* m_fn = nullptr;
    char const* m_stack_floor = nullptr;
    /// The deepest C++ stack address a script call reached, for measuring.
    char const* m_lowest_stack = reinterpret_cast<char const*>(UINTPTR_MAX);

private:
    Result<Value, VmError> call_checked(Value const& fn, std::span<Value> args);
};

/// `x op y` for an arithmetic operator on two i64; false when the operation
/// fails (overflow, division by zero, a shift out of 0..63) or `op` is a
/// comparison: the general path then decides, and reports.
[[gnu::always_inline]] inline bool integer_arithmetic(ir::BinOp op, int64_t x, int64_t y, int64_t& z)
{
    using ir::BinOp;
    switch (op) {
    case BinOp::Add:
        return !__builtin_add_overflow(x, y, &z);
    case BinOp::Sub:
        return !__builtin_sub_overflow(x, y, &z);
    case BinOp::Mul:
        return !__builtin_mul_overflow(x, y, &z);
    case BinOp::Div:
    case BinOp::Rem:
        if (y == 0 || (x == INT64_MIN && y == -1))
            return false;
        z = op == BinOp::Div ? x / y : x % y;
        return true;
    case BinOp::Shl:
    case BinOp::Shr:
        if (y < 0 || y >= 64)
            return false;
        z = op == BinOp::Shl ? static_cast<int64_t>(static_cast<uint64_t>(x) << y) : x >> y;
        return true;
    case BinOp::BitAnd:
        z = x & y;
        return true;
    case BinOp::BitOr:
        z = x | y;
        return true;
    case BinOp::BitXor:
        z = x ^ y;
        return true;
    default:
        return false;
    }
}

/// The script type of a struct or variant value, or null.
inline TypeInfo const* script_type(Value const& v)
{
    if (v.tag() == Tag::Struct)
        return static_cast<TypeInfo const*>(v.as<heap::Inline>()->owner);
    if (v.tag() == Tag::UnitStruct)
        return static_cast<TypeInfo const*>(v.raw_pointer());
    return nullptr;
}

/// Text for a name the user chose, as a description holds it: as it is,
/// since why a call ended is told by the error's kind, never by its words.
std::string user_text(std::string_view text);

} // namespace rune
