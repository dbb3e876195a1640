/*
 * Runs calls to script functions, natives and the interpreter's own functions on a value stack
 * made of linked chunks. A call expression takes a mark, pushes a frame, evaluates its arguments
 * straight into it, hands it to `invoke` and pops back to the mark on success and failure alike.
 * Entry from C++ goes through `call_checked`, which turns the `Flow` and `m_error` used inside
 * into a `Result`. Nested calls share `m_depth`, `m_fn` and `m_carry`, so a call has to leave the
 * first two as it found them.
 */
#include "rune/budget.hpp"
#include "rune/compile/compiler.hpp"
#include "rune/native.hpp"
#include "rune/vm/interpreter.hpp"

#include <algorithm>
#include <new>
#include <pthread.h>

namespace rune {

// --- The value stack ---------------------------------------------------------------

struct Chunk {
    // Null in the bottom chunk, which ends the destructor's walk.
    Chunk* previous = nullptr;
    std::size_t capacity = 0;
    /// Where the previous chunk's frames ended when this one was taken.
    Value* resume = nullptr;
    // Header and values share one allocation, so the first Value lies directly behind the header.
    Value* values() { return reinterpret_cast<Value*>(this + 1); }
};
// `values()` starts `sizeof(Chunk)` bytes in; a header size that is no multiple of the alignment
// would misalign the Values.
static_assert(sizeof(Chunk) % alignof(Value) == 0);

namespace {

    // Both sizes count Values, not bytes.
    constexpr std::size_t FIRST_CHUNK = 1024;
    constexpr std::size_t CHUNK = 4096;

    std::size_t chunk_bytes(std::size_t capacity)
    {
        return sizeof(Chunk) + capacity * sizeof(Value);
    }

    // Constructs a Value in every slot at once, so a frame can assign to its slots without
    // constructing them first. Returns null when the allocation is refused.
    Chunk* new_chunk(std::size_t capacity)
    {
        void* const at = memory::allocate(chunk_bytes(capacity));
        if (!at)
            return nullptr;
        Chunk* c = new (at) Chunk();
        c->capacity = capacity;
        Value* v = c->values();
        for (std::size_t i = 0; i < capacity; ++i)
            new (&v[i]) Value();
        return c;
    }

    void free_chunk(Chunk* c)
    {
        if (!c)
            return;
        // Read before the header is destroyed, because `release` needs the same byte count that
        // was allocated.
        std::size_t const capacity = c->capacity;
        Value* v = c->values();
        for (std::size_t i = 0; i < capacity; ++i)
            v[i].~Value();
        c->~Chunk();
        memory::release(c, chunk_bytes(capacity));
    }

} // namespace

// A refused allocation is not reported here: `m_chunk` stays null, a state that `push_chunk` and
// `pop` both accept.
ValueStack::ValueStack()
{
    m_chunk = new_chunk(FIRST_CHUNK);
    if (m_chunk) {
        m_top = m_chunk->values();
        m_limit = m_top + m_chunk->capacity;
    }
}

ValueStack::~ValueStack()
{
    free_chunk(m_spare);
    while (m_chunk) {
        Chunk* previous = m_chunk->previous;
        free_chunk(m_chunk);
        m_chunk = previous;
    }
}

// Starts a new chunk for a frame of `count` values. Existing chunks are not moved or resized, so
// pointers into older frames stay valid while arguments are evaluated. On failure it returns null,
// puts the refused byte count in `failed` and leaves the stack unchanged.
Value* ValueStack::push_chunk(uint32_t count, std::size_t& failed)
{
    Chunk* c = nullptr;
    if (m_spare && m_spare->capacity >= count) {
        c = m_spare;
        m_spare = nullptr;
    } else {
        // A frame has to be contiguous, so a large one gets a chunk of its own size: a count of 10
        // takes 4096 slots, a count of 5000 takes 5000.
        std::size_t const capacity = std::max<std::size_t>(count, CHUNK);
        c = new_chunk(capacity);
        if (!c) {
            failed = chunk_bytes(capacity);
            return nullptr;
        }
    }
    c->previous = m_chunk;
    // Saved before `m_top` moves to the new chunk. The free tail of the old chunk is skipped for
    // now, and `pop` resumes at this exact slot.
    c->resume = m_top;
    m_chunk = c;
    Value* const base = c->values();
    m_top = base + count;
    m_limit = base + c->capacity;
    return base;
}

// Unwinds to `mark`, chunk by chunk and then within the marked chunk. Marks must be popped in
// reverse order of taking: a mark whose chunk is no longer linked would walk past the bottom.
void ValueStack::pop(Mark mark)
{
    while (m_chunk != mark.chunk) {
        // Overwriting each slot releases what it held and restores the rule that slots from
        // `m_top` up hold an empty `Value()`, so a reused spare chunk needs no cleaning.
        for (Value* v = m_chunk->values(); v < m_top; ++v)
            *v = Value();
        Chunk* const done = m_chunk;
        m_chunk = done->previous;
        m_top = done->resume;
        // One spare is kept, the chunk emptied last. Without it, a loop whose calls just cross a
        // chunk boundary would allocate and free a chunk on each round.
        free_chunk(m_spare);
        m_spare = done;
        // Null when the first chunk could not be allocated and the chunk just removed was the
        // bottom one.
        m_limit = m_chunk ? m_chunk->values() + m_chunk->capacity : nullptr;
    }
    for (Value* v = mark.top; v < m_top; ++v)
        *v = Value();
    m_top = mark.top;
}

void ValueStack::trim()
{
    free_chunk(m_spare);
    m_spare = nullptr;
}

// --- Calls ----------------------------------------------------------------------------

namespace {

    /// The lowest address the C++ stack of this thread may reach before a
    /// call refuses to nest deeper: the stack's end plus a margin for the
    /// expression nesting between two calls (at most 256 levels).
    char const* stack_floor()
    {
        // Worked out once per thread, on first use. If the attributes cannot be read the floor is
        // null, no address lies below it, and `depth_limit` is the check that remains.
        thread_local char const* floor = [] {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) != 0)
                return static_cast<char const*>(nullptr);
            void* low = nullptr;
            std::size_t size = 0;
            pthread_attr_getstack(&attr, &low, &size);
            pthread_attr_destroy(&attr);
            // A quarter of the stack, capped at 768 KiB: an 8 MiB stack keeps 768 KiB free, a 1
            // MiB stack 256 KiB. The cap takes over from 3 MiB.
            std::size_t const margin = std::min<std::size_t>(size / 4, 768 * 1024);
            return static_cast<char const*>(low) + margin;
        }();
        return floor;
    }

    std::string count_error(uint32_t given, uint32_t expected)
    {
        return std::to_string(given) + " arguments given where " + std::to_string(expected) + " were expected";
    }

} // namespace

// Runs `fn` on a frame the caller has pushed, with the arguments in `base[0]` to `base[argc - 1]`,
// and leaves popping to the caller. `closure` is null for plain functions, and `at` is the call
// site used in errors. Natives, builtins and constructors return early; script bodies alone count
// towards `m_depth`.
Flow Interpreter::invoke(FnInfo const* fn, Value const* closure, Value* base, uint32_t argc, Value& out, Span at)
{
    if (!budget::step()) [[unlikely]]
        return step_failed(at);
    // Comes before the count check: a native handler is given `argc` and the comparison with
    // `params` is not made for it.
    if (fn->kind == FnKind::Native)
        return spanned(invoke_native(fn, base, argc, out), at);
    if (argc != fn->params) [[unlikely]]
        return raise(VmErrorKind::ArgumentCount, count_error(argc, fn->params), at);
    if (fn->kind != FnKind::Script) [[unlikely]] {
        if (fn->kind == FnKind::Builtin) {
            return spanned(invoke_builtin(fn, base, argc, out), at);
        }
        // What is left is a constructor: its arguments become the fields of a new struct, in
        // order. They are moved after the allocation has succeeded.
        TypeInfo const* type = fn->constructs;
        std::size_t failed = 0;
        heap::Inline* obj = heap::new_inline(Tag::Struct, type, argc, failed);
        if (!obj)
            return raise_memory(failed, at);
        for (uint32_t i = 0; i < argc; ++i)
            obj->values()[i] = std::move(base[i]);
        out = Value::adopt(obj);
        return Flow::Normal;
    }
    // Tested before the increment, so with a limit of 2 the third nested script call is refused.
    if (m_depth >= depth_limit) [[unlikely]]
        return raise(VmErrorKind::Depth, "call depth limit of " + std::to_string(depth_limit) + " reached", at);
    // The frame's own address, not a local's: AddressSanitizer's check of
    // uses after return moves locals to a stack of its own on the heap.
    char const* const here = static_cast<char const*>(__builtin_frame_address(0));
    // Keeps the deepest address seen, which is a low one because the stack grows downwards.
    if (here < m_lowest_stack)
        m_lowest_stack = here;
    // The second guard on nesting: a small thread stack, or a native that calls back into scripts,
    // can use up the stack long before `depth_limit` is reached.
    if (here < m_stack_floor) [[unlikely]]
        return raise(VmErrorKind::Depth, "calls nest too deeply for this thread's stack", at);
    // Captured values are copied, not moved, into the slots from `capture_slot` on, so the closure
    // can be called again.
    if (closure) {
        heap::Inline const* c = closure->as<heap::Inline>();
        Value const* captured = c->values();
        for (uint32_t i = 0; i < fn->captures; ++i)
            base[fn->capture_slot + i] = captured[i];
    }
    // From here to the restore below there must be no early return, or `m_depth` and `m_fn` would
    // stay wrong for the caller. The pattern loop therefore breaks out with `f` set.
    FnInfo const* const caller = m_fn;
    m_fn = fn;
    ++m_depth;
    Flow f = Flow::Normal;
    if (!fn->param_patterns.empty()) [[unlikely]] {
        for (uint32_t i = 0; i < argc; ++i) {
            // A null entry is a parameter that needs no matching; its argument just stays in its
            // slot.
            ir::Pattern const* p = fn->param_patterns[i];
            if (!p)
                continue;
            bool matched = false;
            f = match(p, base[i], base, matched);
            if (f == Flow::Normal && !matched)
                f = raise(VmErrorKind::Panic, "Panicked: the `let` pattern did not match", p->span);
            if (f != Flow::Normal)
                break;
        }
    }
    if (f == Flow::Normal)
        f = eval(fn->body, base, out);
    --m_depth;
    m_fn = caller;
    // A `return` statement ends here: its value travels in `m_carry` past the enclosing
    // expressions and the flow becomes Normal. A body that runs to its end has written `out`
    // itself.
    if (f == Flow::Return) {
        out = std::move(m_carry);
        return Flow::Normal;
    }
    // The call site lies in the caller's source, so the frame is recorded with that. Without a
    // caller, `call_checked` passes the function's own span, and the function's own source matches
    // it.
    if (f == Flow::Error)
        m_error->add_frame({ caller ? caller->source : fn->source, at });
    return f;
}

// Calls a function already known in the node, so no callee is evaluated. The argument count is
// checked in `invoke`, after the arguments have run and had their effects.
Flow Interpreter::eval_call_fn(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::CallFn const*>(node);
    FnInfo const* fn = n->fn;
    uint32_t const argc = static_cast<uint32_t>(n->args.size());
    ValueStack::Mark const mark = vm.m_stack.mark();
    std::size_t failed = 0;
    Value* base = vm.m_stack.push(frame_size(fn, argc), failed);
    if (!base) [[unlikely]]
        return vm.raise_memory(failed, n->span);
    // Arguments are read in the caller's `frame` and written to the new one. Calls inside an
    // argument push above this frame and pop back to it.
    for (uint32_t i = 0; i < argc; ++i) {
        Flow const f = vm.operand(n->args[i], frame, base[i]);
        if (f != Flow::Normal) [[unlikely]] {
            vm.m_stack.pop(mark);
            return f;
        }
    }
    Flow const f = vm.invoke(fn, nullptr, base, argc, out, n->span);
    vm.m_stack.pop(mark);
    return f;
}

// Splits a callable into its function and, for a closure, a pointer to `callee` itself. That
// pointer is borrowed, so `callee` must outlive the call. The error carries no span; callers that
// know the call site add it.
Flow Interpreter::callee_of(Value const& callee, FnInfo const*& fn, Value const*& closure)
{
    if (callee.tag() == Tag::Function) {
        fn = static_cast<FnInfo const*>(callee.raw_pointer());
        closure = nullptr;
        return Flow::Normal;
    }
    if (callee.tag() == Tag::Closure) {
        fn = static_cast<FnInfo const*>(callee.as<heap::Inline>()->owner);
        closure = &callee;
        return Flow::Normal;
    }
    return fail(VmErrorKind::Unsupported, "`" + user_text(callee.type_name()) + "` cannot be called");
}

Flow Interpreter::eval_call(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::Call const*>(node);
    // Held in a local until `invoke` returns, because `closure` points at it and the arguments may
    // overwrite the variable it was read from.
    Value callee;
    Flow f = vm.eval(n->callee, frame, callee);
    if (f != Flow::Normal)
        return f;
    FnInfo const* fn = nullptr;
    Value const* closure = nullptr;
    if (vm.callee_of(callee, fn, closure) == Flow::Error) {
        vm.m_error->set_span({ vm.m_fn ? vm.m_fn->source : SourceId {}, n->span });
        return Flow::Error;
    }
    uint32_t const argc = static_cast<uint32_t>(n->args.size());
    ValueStack::Mark const mark = vm.m_stack.mark();
    std::size_t failed = 0;
    Value* base = vm.m_stack.push(frame_size(fn, argc), failed);
    if (!base)
        return vm.raise_memory(failed, n->span);
    for (uint32_t i = 0; i < argc; ++i) {
        f = vm.eval(n->args[i], frame, base[i]);
        if (f != Flow::Normal) {
            vm.m_stack.pop(mark);
            return f;
        }
    }
    f = vm.invoke(fn, closure, base, argc, out, n->span);
    vm.m_stack.pop(mark);
    return f;
}

// Looks for the method in order: a script method of the struct's type, an instance function of the
// native type, a function listed in `natives` for the receiver's tag, and last the interpreter's
// own methods. The first hit wins, so a script method hides the later ones of the same name.
inline Flow Interpreter::call_method(ir::CallMethod const* n, Value receiver, Value* frame, Value& out)
{
    Flow f = Flow::Normal;
    FnInfo const* fn = nullptr;
    if (receiver.tag() == Tag::Struct || receiver.tag() == Tag::UnitStruct) {
        fn = script_type(receiver)->method(n->symbol);
    }
    NativeHandler const* native = nullptr;
    if (receiver.tag() == Tag::Native) {
        if (NativeType const* t = native_type(receiver)) {
            if (InstanceFunction const* f = t->function(n->name))
                native = f->handler.get();
        }
    }
    if (!fn && !native) {
        for (ir::NativeMethod const& m : n->natives) {
            if (m.receiver == receiver.tag()) {
                fn = m.fn;
                break;
            }
        }
    }
    // The receiver counts as argument 0, so `v.push(x)` has an `argc` of 2.
    uint32_t const argc = static_cast<uint32_t>(n->args.size()) + 1;
    if (!fn && !native && argc <= 3) {
        // The interpreter's own methods need no frame: their arguments wait
        // in place here.
        Value args[3];
        Tag const tag = receiver.tag();
        args[0] = std::move(receiver);
        for (uint32_t i = 1; i < argc; ++i) {
            f = operand(n->args[i - 1], frame, args[i]);
            if (f != Flow::Normal)
                return f;
        }
        // `invoke` takes a budget step itself. The paths that go round it, here and below, take
        // their own.
        if (!budget::step())
            return step_failed(n->span);
        return spanned(invoke_method(tag, n->symbol, n->name, args, argc, out), n->span);
    }
    // A native handler gets one slot more than its arguments, where `run_native` has it put the
    // result.
    uint32_t const slots = native ? argc + 1 : fn ? frame_size(fn, argc) : argc;
    ValueStack::Mark const mark = m_stack.mark();
    std::size_t failed = 0;
    Value* base = m_stack.push(slots, failed);
    if (!base)
        return raise_memory(failed, n->span);
    // Read before the receiver is moved into the frame.
    Tag const tag = receiver.tag();
    base[0] = std::move(receiver);
    for (uint32_t i = 1; i < argc; ++i) {
        f = eval(n->args[i - 1], frame, base[i]);
        if (f != Flow::Normal) {
            m_stack.pop(mark);
            return f;
        }
    }
    if (fn) {
        f = invoke(fn, nullptr, base, argc, out, n->span);
    } else if (native) {
        f = budget::step() ? spanned(run_native(*native, base, argc, out), n->span) : step_failed(n->span);
    } else {
        if (!budget::step()) {
            m_stack.pop(mark);
            return step_failed(n->span);
        }
        f = spanned(invoke_method(tag, n->symbol, n->name, base, argc, out), n->span);
    }
    m_stack.pop(mark);
    return f;
}

Flow Interpreter::eval_call_method(Interpreter& vm, ir::Node const* node, Value* frame, Value& out)
{
    auto const* n = static_cast<ir::CallMethod const*>(node);
    if (n->takes_place) [[unlikely]]
        return vm.take_place(n, frame, out);
    Value receiver;
    Flow const f = vm.operand(n->receiver, frame, receiver);
    if (f != Flow::Normal)
        return f;
    return vm.call_method(n, std::move(receiver), frame, out);
}

// Calls a method that may empty the place it is called on, such as a local, field or element
// holding an Option. It reads the place, and for a Some writes None back and returns the Some.
// `object` and `key` are evaluated once and used for both, so side effects in an index expression
// do not happen twice.
Flow Interpreter::take_place(ir::CallMethod const* n, Value* frame, Value& out)
{
    ir::Node const* place = n->receiver;
    Value object;
    Value key;
    Value current;
    Flow f = Flow::Normal;
    switch (place->op) {
    case ir::Op::Local:
        current = frame[static_cast<ir::Local const*>(place)->slot];
        break;
    case ir::Op::Field: {
        auto const* fl = static_cast<ir::Field const*>(place);
        f = eval(fl->object, frame, object);
        if (f == Flow::Normal)
            f = spanned(field(object, fl->symbol, fl->name, current), fl->span);
        break;
    }
    case ir::Op::TupleField: {
        auto const* t = static_cast<ir::TupleField const*>(place);
        f = eval(t->object, frame, object);
        if (f == Flow::Normal)
            f = spanned(tuple_field(object, t->index, current), t->span);
        break;
    }
    default: {
        auto const* ix = static_cast<ir::Index const*>(place);
        f = eval(ix->object, frame, object);
        if (f == Flow::Normal)
            f = eval(ix->index, frame, key);
        if (f == Flow::Normal)
            f = spanned(index(object, key, current), ix->span);
        break;
    }
    }
    if (f != Flow::Normal)
        return f;
    // Not an Option, so this is an ordinary method call. The value already read is passed on
    // rather than evaluating the receiver again.
    if (current.tag() != Tag::Some && current.tag() != Tag::None)
        return call_method(n, std::move(current), frame, out);
    if (!budget::step())
        return step_failed(n->span);
    if (current.tag() == Tag::None) {
        out = std::move(current);
        return Flow::Normal;
    }
    heap::Object& some = *current.raw_object();
    if (!heap::can_write(some))
        return raise(heap::access_error(some, "Option"), n->span);
    // The place and `current` hold it. Anyone else holding it cannot be
    // given `None`: they get a Some of their own emptied, and meet "was
    // moved", never a value that is still there.
    Value handed;
    // With 2 references nobody else is watching and the object itself can be returned. With 3,
    // another holder exists, so a second Some is made for the result. This precedes the write to
    // the place, so a refused allocation leaves the place as it was.
    if (some.refs > 2) {
        auto made = Value::some(current.as<heap::Boxed>()->value);
        if (!made)
            return raise(std::move(made).error(), n->span);
        handed = std::move(*made);
    }
    switch (place->op) {
    case ir::Op::Local:
        frame[static_cast<ir::Local const*>(place)->slot] = Value::none();
        break;
    case ir::Op::Field: {
        auto const* fl = static_cast<ir::Field const*>(place);
        f = spanned(set_field(object, fl->symbol, fl->name, Value::none()), fl->span);
        break;
    }
    case ir::Op::TupleField: {
        auto const* t = static_cast<ir::TupleField const*>(place);
        f = spanned(set_tuple_field(object, t->index, Value::none()), t->span);
        break;
    }
    default:
        f = spanned(set_index(object, key, Value::none()), place->span);
        break;
    }
    if (f != Flow::Normal)
        return f;
    // `handed` is still unit when no second Some was made. Otherwise the shared one is emptied,
    // after the place was written, so a failed write does not take the value from the other
    // holders.
    if (handed.is_unit()) {
        out = std::move(current);
    } else {
        heap::empty(some);
        out = std::move(handed);
    }
    return Flow::Normal;
}

// --- The interpreter's own functions and methods --------------------------------------

Flow Interpreter::invoke_builtin(FnInfo const* fn, Value* args, uint32_t argc, Value& out)
{
    (void)argc;
    // `args[0]` is read without a check: `invoke` has compared `argc` with the function's `params`
    // before coming here.
    switch (fn->builtin) {
    case Builtin::Some:
    case Builtin::Ok:
    case Builtin::Err: {
        auto made = fn->builtin == Builtin::Some ? Value::some(std::move(args[0]))
            : fn->builtin == Builtin::Ok         ? Value::ok(std::move(args[0]))
                                                 : Value::err(std::move(args[0]));
        if (!made)
            return fail(std::move(made).error());
        out = std::move(*made);
        return Flow::Normal;
    }
    case Builtin::Drop: {
        Value& v = args[0];
        // Emptying the object affects everyone who holds it, not just this argument. A value that
        // is not on the heap has nothing to empty, and dropping it succeeds.
        if (v.is_heap()) {
            heap::Object& o = *v.raw_object();
            if (!heap::can_write(o))
                return fail(heap::access_error(o, user_text(v.type_name())));
            heap::empty(o);
        }
        out = Value();
        return Flow::Normal;
    }
    case Builtin::Clone:
        return invoke_method(args[0].tag(), static_cast<uint32_t>(Method::Clone), "clone", args, 1, out);
    case Builtin::Panic: {
        // Readable text is shown bare; anything else, including a String that is in use, goes
        // through `describe_value`.
        if (args[0].tag() == Tag::String && heap::can_read(*args[0].raw_object()))
            return fail(VmErrorKind::Panic, "Panicked: " + user_text(args[0].as<heap::Buffer>()->view()));
        return fail(VmErrorKind::Panic, "Panicked: " + user_text(describe_value(args[0])));
    }
    case Builtin::None:
        break;
    }
    out = Value();
    return Flow::Normal;
}

Flow Interpreter::invoke_native(FnInfo const* fn, Value* base, uint32_t argc, Value& out)
{
    return run_native(*fn->native, base, argc, out);
}

// `base` must have `argc + 1` slots: the handler reads the first `argc` and writes its result to
// the last, index `argc`. The result is moved out here because the caller clears the frame
// afterwards.
Flow Interpreter::run_native(NativeHandler const& handler, Value* base, uint32_t argc, Value& out)
{
    NativeCall cx(std::span<Value>(base, argc + 1), this);
    Status status = handler(cx, 0, argc, Output::at(argc));
    if (!status)
        return fail(std::move(status).error());
    out = std::move(base[argc]);
    return Flow::Normal;
}

// Calls a handler from C++ code with copies of `args`, in a frame of its own. Errors have no span
// yet; the caller adds it.
Flow Interpreter::call_handler(NativeHandler const& handler, std::span<Value const> args, Value& out)
{
    uint32_t const argc = static_cast<uint32_t>(args.size());
    ValueStack::Mark const mark = m_stack.mark();
    std::size_t failed = 0;
    Value* base = m_stack.push(argc + 1, failed);
    if (!base)
        return fail(heap::memory_error(failed));
    for (uint32_t i = 0; i < argc; ++i)
        base[i] = args[i];
    Flow const f = run_native(handler, base, argc, out);
    m_stack.pop(mark);
    return f;
}

NativeType const* Interpreter::native_type(Value const& v) const
{
    if (v.tag() != Tag::Native || !m_runtime)
        return nullptr;
    return m_runtime->type(v.as<heap::Native>()->desc->hash.value);
}

// Runs the methods built into the interpreter, with the receiver in `args[0]`. `symbol` is
// compared with the `Method` values, and a symbol that matches none, or a receiver of the wrong
// type, ends in the Missing error.
Flow Interpreter::invoke_method(Tag tag, uint32_t symbol, std::string_view name, Value* args, uint32_t argc, Value& out)
{
    Value& self = args[0];
    auto arity = [&](uint32_t expected) {
        return argc == expected ? Flow::Normal : fail(VmErrorKind::ArgumentCount, count_error(argc, expected));
    };
    auto readable = [&]() {
        return !self.is_heap() || heap::can_read(*self.raw_object())
            ? Flow::Normal
            : fail(heap::access_error(*self.raw_object(), user_text(self.type_name())));
    };
    switch (static_cast<Method>(symbol)) {
    case Method::Clone:
        if (arity(1) == Flow::Error || readable() == Flow::Error)
            return Flow::Error;
        return clone_value(self, out);
    case Method::Len:
    case Method::IsEmpty: {
        if (arity(1) == Flow::Error || readable() == Flow::Error)
            return Flow::Error;
        std::size_t size = 0;
        switch (tag) {
        case Tag::String:
        case Tag::Bytes:
            // The size of the buffer as stored; no characters are decoded or counted.
            size = self.as<heap::Buffer>()->size;
            break;
        case Tag::Vec:
            size = self.as<heap::Vec>()->size;
            break;
        case Tag::Tuple:
            size = self.as<heap::Inline>()->count;
            break;
        case Tag::Unit:
            size = 0;
            break;
        case Tag::Object:
            size = self.as<heap::Map>()->size;
            break;
        default:
            // A `break` would leave just the inner switch and go on to report a size of 0.
            goto missing;
        }
        out = static_cast<Method>(symbol) == Method::Len ? Value::unsigned_integer(size) : Value::boolean(size == 0);
        return Flow::Normal;
    }
    case Method::Push:
        if (tag != Tag::Vec)
            break;
        if (arity(2) == Flow::Error)
            return Flow::Error;
        {
            heap::Vec& v = *self.as<heap::Vec>();
            if (!heap::can_write(v))
                return fail(heap::access_error(v, "Vec"));
            std::size_t failed = 0;
            if (!heap::try_push(v, std::move(args[1]), failed))
                return fail(heap::memory_error(failed));
        }
        out = Value();
        return Flow::Normal;
    case Method::Pop:
        if (tag != Tag::Vec)
            break;
        if (arity(1) == Flow::Error)
            return Flow::Error;
        {
            heap::Vec& v = *self.as<heap::Vec>();
            if (!heap::can_write(v))
                return fail(heap::access_error(v, "Vec"));
            if (v.size == 0) {
                out = Value::none();
                return Flow::Normal;
            }
            Value last = std::move(v.items[v.size - 1]);
            // Slots from `size` on hold no live Value, so the moved-from item is destroyed as the
            // size shrinks.
            v.items[v.size - 1].~Value();
            --v.size;
            auto made = Value::some(std::move(last));
            if (!made)
                return fail(std::move(made).error());
            out = std::move(*made);
        }
        return Flow::Normal;
    default:
        break;
    }
missing:
    return fail(VmErrorKind::Missing, "no method `" + user_text(name) + "` on `" + user_text(self.type_name()) + "`");
}

// --- Entry ----------------------------------------------------------------------------

Interpreter::Interpreter(std::shared_ptr<Unit const> unit)
    : m_unit(std::move(unit))
{
}

// Wraps `call_checked` and turns a `std::bad_alloc` into a Memory error. The exception skips the
// clean-up in the frames between, so the stack mark, depth and current function are noted first
// and put back by hand.
Result<Value, VmError> Interpreter::call(Value const& fn_value, std::span<Value> args)
{
    // Values are charged and never throw; what can still throw is the
    // interpreter's own bookkeeping (error texts), when the system itself is
    // out of memory. That ends the call like any refused allocation.
    ValueStack::Mark const mark = m_stack.mark();
    std::size_t const depth = m_depth;
    FnInfo const* const fn = m_fn;
    try {
        return call_checked(fn_value, args);
    } catch (std::bad_alloc const&) {
        m_stack.pop(mark);
        m_depth = depth;
        m_fn = fn;
        // A nested call leaves the spare chunk and `m_carry` alone, since the outer call is still
        // running.
        if (depth == 0) {
            m_stack.trim();
            m_carry = Value();
        }
        m_error.reset();
        // Qualified because the member functions named `fail` would hide the free one that builds
        // a `Result`.
        return rune::fail(
            VmError(VmErrorKind::Memory, "out of memory: the interpreter's own records could not be allocated"));
    }
}

// Enters the interpreter again and puts back `m_fn` afterwards. It catches nothing: a
// `std::bad_alloc` passes through, and the handler in `call` is what rewinds the state.
Result<Value, VmError> Interpreter::call_back(Value const& fn, std::span<Value> args)
{
    FnInfo const* const caller = m_fn;
    auto result = call_checked(fn, args);
    m_fn = caller;
    return result;
}

Result<Value, VmError> Interpreter::call_checked(Value const& fn_value, std::span<Value> args)
{
    bool const outermost = m_depth == 0;
    // Taken anew for each outermost call, so the floor belongs to the thread that is running it.
    if (outermost)
        m_stack_floor = stack_floor();
    m_error.reset();
    FnInfo const* fn = nullptr;
    Value const* closure = nullptr;
    // A copy, so that the closure stays alive even if the caller's value is overwritten during the
    // call.
    Value callee = fn_value;
    if (callee_of(callee, fn, closure) == Flow::Error) {
        VmError e = std::move(*m_error);
        m_error.reset();
        return rune::fail(std::move(e));
    }
    uint32_t const argc = static_cast<uint32_t>(args.size());
    ValueStack::Mark const mark = m_stack.mark();
    std::size_t failed = 0;
    Value* base = m_stack.push(frame_size(fn, argc), failed);
    if (!base)
        return rune::fail(heap::memory_error(failed));
    // Arguments are moved once the frame exists. After an uncallable value or a refused frame, the
    // caller still has them.
    for (uint32_t i = 0; i < argc; ++i)
        base[i] = std::move(args[i]);
    Value out;
    Flow const f = invoke(fn, closure, base, argc, out, fn->span);
    m_stack.pop(mark);
    // Between calls the interpreter gives back the spare chunk and lets go of any value left in
    // `m_carry`.
    if (outermost) {
        m_stack.trim();
        m_carry = Value();
    }
    if (f == Flow::Error) {
        VmError e = std::move(*m_error);
        m_error.reset();
        return rune::fail(std::move(e));
    }
    return out;
}

} // namespace rune
