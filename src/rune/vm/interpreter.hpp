#pragma once

// The tree walker behind `Vm`: `eval` is one switch over the resolved tree,
// returning how control leaves the node, with the value in an out slot.
// Errors and jumps are flows, never exceptions. Frames live on a value stack
// of chunks that never move, so a frame's slots stay where they are while
// deeper calls push and pop.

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

enum class Flow : uint8_t { Normal, Break, Continue, Return, Error };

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

    // --- Evaluation (vm/eval.cpp) --------------------------------------------
    // `eval` only dispatches; each kind of node has its own function, kept
    // out of line so that `eval` stays small and jumps to them.
    Flow eval(ir::Node const* n, Value* frame, Value& out);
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
    [[gnu::noinline]] Flow eval_unary(ir::Unary const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_binary(ir::Binary const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_binary_local(ir::BinaryLocal const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_logic(ir::Binary const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_is(ir::Is const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_as(ir::As const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_assign_local(ir::AssignLocal const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_field(ir::Field const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_tuple_field(ir::TupleField const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_index(ir::Index const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_let(ir::Let const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_jump(ir::Jump const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_block(ir::Block const* b, Value* frame, Value& out);
    Flow binary_slow(ir::BinaryLocal const* n, Value const& l, Value const& r, Value& out);
    [[gnu::noinline]] Flow eval_if(ir::If const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_match(ir::Match const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_loop(ir::Loop const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_for(ir::For const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_assign(ir::Assign const* n, Value* frame);
    [[gnu::noinline]] Flow eval_template(ir::Template const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_sequence(ir::Sequence const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_object(ir::Object const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_new_struct(ir::NewStruct const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_range(ir::Range const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_closure(ir::Closure const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_macro(ir::Macro const* n, Value* frame, Value& out);
    Flow check_macro(ir::Macro const* n, Value* frame, Value* args, Value& out);
    [[gnu::noinline]] Flow eval_try(ir::Try const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_text(ir::Text const* n, Value& out);
    /// Evaluates `nodes` into `into`, one value each.
    Flow fill(ir::List<ir::Node const*> nodes, Value* frame, Value* into);
    void clear(Value* frame, ir::Slots slots)
    {
        for (uint32_t i = slots.first; i < slots.end; ++i)
            frame[i] = Value();
    }

    // --- Calls (vm/call.cpp) --------------------------------------------------
    [[gnu::noinline]] Flow eval_call_fn(ir::CallFn const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_call(ir::Call const* n, Value* frame, Value& out);
    [[gnu::noinline]] Flow eval_call_method(ir::CallMethod const* n, Value* frame, Value& out);
    /// The call of a method once its receiver is known; inlined into both
    /// of its callers, as it is on the path of every method call.
    [[gnu::always_inline]] inline Flow call_method(ir::CallMethod const* n, Value receiver, Value* frame, Value& out);
    /// `place.take()`: an Option is taken out of its place; any other value
    /// gets its own `take` method.
    [[gnu::noinline]] Flow eval_take_place(ir::CallMethod const* n, Value* frame, Value& out);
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
    Flow step_failed(Span at);
    bool step() { return budget_step(); }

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
    static bool budget_step();
};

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
