/*
 * Carries out the VM's value operations: operators, integer and float conversion, equality and
 * ordering, type tests, indexing, field access and cloning. Results leave through reference
 * parameters, while the returned Flow tells whether the operation worked; on failure the error is
 * stored in m_error before Flow::Error goes back, so callers pass Flow::Error on without building
 * an error of their own. Operators enter at binary, which hands equality and ordering to the
 * recursive Comparer and does arithmetic itself. Code that touches a heap object's contents first
 * asks heap::can_read or heap::can_write and turns a refusal into an access error.
 */
#include "rune/vm/interpreter.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace rune {

// --- Errors ------------------------------------------------------------------------

Flow Interpreter::fail(VmErrorKind kind, std::string description)
{
    // Stores the error without a source position; raise is the variant that adds one.
    m_error.emplace(kind, std::move(description));
    return Flow::Error;
}

Flow Interpreter::fail(VmError error)
{
    m_error.emplace(std::move(error));
    return Flow::Error;
}

// Stores the error first and then sets the span on the stored copy, pairing the position with the
// source of the current function. With no current function (m_fn null) a default SourceId is used,
// so this may be called before any function runs.
Flow Interpreter::raise(VmError error, Span at)
{
    m_error.emplace(std::move(error));
    m_error->set_span({ m_fn ? m_fn->source : SourceId {}, at });
    return Flow::Error;
}

Flow Interpreter::raise(VmErrorKind kind, std::string description, Span at)
{
    return raise(VmError(kind, std::move(description)), at);
}

// bytes is the size of the request that could not be met; it goes into the error built by
// heap::memory_error.
Flow Interpreter::raise_memory(std::size_t bytes, Span at)
{
    return raise(heap::memory_error(bytes), at);
}

Flow Interpreter::step_failed(Span at)
{
    return raise(VmErrorKind::Budget, "Halted: the instruction budget ran out (limited)", at);
}

std::string user_text(std::string_view text)
{
    return std::string(text);
}

namespace {

    std::string quoted_type(Value const& v)
    {
        return "`" + user_text(v.type_name()) + "`";
    }

    bool is_integer(Tag t)
    {
        return t == Tag::I64 || t == Tag::U64;
    }

    // v must hold an integer: whatever is not tagged I64 is read as unsigned.
    std::string integer_text(Value const& v)
    {
        return v.tag() == Tag::I64 ? std::to_string(v.raw_i64()) : std::to_string(v.raw_u64());
    }

    /// The right operand in the left operand's integer kind, or false.
    bool to_kind(Value const& v, Tag kind, uint64_t& bits)
    {
        // Both v and kind must be integer kinds. The result travels as raw 64-bit data, so an i64
        // of -1 comes out with all bits set and the caller casts it back to int64_t.
        if (v.tag() == kind) {
            bits = v.raw_u64();
            return true;
        }
        // v is an i64 here. A negative one has no u64 equal, so -1 is refused, while 5 passes as
        // 5.
        if (kind == Tag::U64) {
            if (v.raw_i64() < 0)
                return false;
            bits = static_cast<uint64_t>(v.raw_i64());
            return true;
        }
        // v is a u64 wanted as i64. 9223372036854775807 still fits; one more would turn negative
        // when cast, so it is refused.
        if (v.raw_u64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        bits = v.raw_u64();
        return true;
    }

    std::string does_not_fit(Value const& v, Tag kind)
    {
        return "`" + integer_text(v) + "` does not fit in `" + (kind == Tag::I64 ? "i64" : "u64") + "`";
    }

    VmError overflow(ir::BinOp op)
    {
        return VmError(VmErrorKind::Numeric, "integer overflow in `" + std::string(ir::spelling(op)) + "`");
    }

    VmError underflow(ir::BinOp op)
    {
        return VmError(VmErrorKind::Numeric, "integer underflow in `" + std::string(ir::spelling(op)) + "`");
    }

    VmError cannot_combine(ir::BinOp op, Value const& a, Value const& b)
    {
        return VmError(VmErrorKind::Unsupported,
            "`" + std::string(ir::spelling(op)) + "` cannot combine " + quoted_type(a) + " and " + quoted_type(b));
    }

    // Eq and Ne count as comparisons too, but binary has dealt with them before it asks.
    bool is_comparison(ir::BinOp op)
    {
        return op == ir::BinOp::Eq || op == ir::BinOp::Ne || op == ir::BinOp::Lt || op == ir::BinOp::Le
            || op == ir::BinOp::Gt || op == ir::BinOp::Ge;
    }

    // Limits how deep a comparison may recurse on the native stack: depths 0 to 255 are compared,
    // and reaching 256 ends in an error. A value that contained itself would stop here as well
    // instead of recursing without end.
    constexpr uint32_t COMPARE_DEPTH = 256;

} // namespace

// Gives the operator as error messages show it.
std::string_view ir::spelling(BinOp op)
{
    switch (op) {
    case BinOp::Add:
        return "+";
    case BinOp::Sub:
        return "-";
    case BinOp::Mul:
        return "*";
    case BinOp::Div:
        return "/";
    case BinOp::Rem:
        return "%";
    case BinOp::Shl:
        return "<<";
    case BinOp::Shr:
        return ">>";
    case BinOp::BitAnd:
        return "&";
    case BinOp::BitOr:
        return "|";
    case BinOp::BitXor:
        return "^";
    case BinOp::Eq:
        return "==";
    case BinOp::Ne:
        return "!=";
    case BinOp::Lt:
        return "<";
    case BinOp::Le:
        return "<=";
    case BinOp::Gt:
        return ">";
    case BinOp::Ge:
        return ">=";
    }
    // Reached only by a value outside the cases above. Without a default label in the switch, a
    // compiler that checks enum switches can report a newly added operator that has no case.
    return "?";
}

// --- Arithmetic --------------------------------------------------------------------

namespace {

    /// Why an integer operation gave no value; the error itself is made only
    /// then, off the path of every operation that succeeds.
    enum class IntegerFault : uint8_t { None, Overflow, Underflow, DivisionByZero, Unsupported };

    // Works on two operands already brought to the same kind and writes z. Read z only when the
    // result is None. The fault follows the operation and not the direction of the excess:
    // i64::MIN + -1 reports Overflow, and i64::MAX - -1 reports Underflow.
    template<typename T> IntegerFault integer_op(ir::BinOp op, T x, T y, T& z)
    {
        using ir::BinOp;
        switch (op) {
        case BinOp::Add:
            return __builtin_add_overflow(x, y, &z) ? IntegerFault::Overflow : IntegerFault::None;
        case BinOp::Sub:
            return __builtin_sub_overflow(x, y, &z) ? IntegerFault::Underflow : IntegerFault::None;
        case BinOp::Mul:
            return __builtin_mul_overflow(x, y, &z) ? IntegerFault::Overflow : IntegerFault::None;
        // Both operators share the checks because C++ leaves the remainder undefined wherever the
        // quotient is. The signedness test keeps the -1 case away from u64, where T(-1) is just
        // the largest value.
        case BinOp::Div:
        case BinOp::Rem:
            // `i64::MIN / -1` fails as one operation, as division by zero.
            if (y == 0 || (std::is_signed_v<T> && x == std::numeric_limits<T>::min() && y == T(-1)))
                return IntegerFault::DivisionByZero;
            // Rounds toward zero, and the remainder takes the sign of x: -7 / 2 is -3 and -7 % 2
            // is -1.
            z = op == BinOp::Div ? x / y : x % y;
            return IntegerFault::None;
        case BinOp::Shl:
        case BinOp::Shr: {
            // The count must lie in 0..63; bits shifted out are lost.
            if (y < 0 || static_cast<uint64_t>(y) >= 64)
                return op == BinOp::Shl ? IntegerFault::Overflow : IntegerFault::Underflow;
            using U = std::make_unsigned_t<T>;
            // The left shift runs on the unsigned type so that bits may move into or past the sign
            // bit: 1 << 63 gives i64::MIN without a fault. The right shift keeps T, so a negative
            // i64 stays negative: -8 >> 1 is -4.
            if (op == BinOp::Shl)
                z = static_cast<T>(static_cast<U>(x) << y);
            else
                z = x >> y;
            return IntegerFault::None;
        }
        case BinOp::BitAnd:
            z = x & y;
            return IntegerFault::None;
        case BinOp::BitOr:
            z = x | y;
            return IntegerFault::None;
        case BinOp::BitXor:
            z = x ^ y;
            return IntegerFault::None;
        // Comparisons have no integer result; binary takes them out before it calls this.
        default:
            return IntegerFault::Unsupported;
        }
    }

    // Builds the error for a fault other than None. The operands are needed only for the last
    // case, whose message names their types.
    [[gnu::cold]] VmError integer_error(IntegerFault fault, ir::BinOp op, Value const& a, Value const& b)
    {
        switch (fault) {
        case IntegerFault::Overflow:
            return overflow(op);
        case IntegerFault::Underflow:
            return underflow(op);
        case IntegerFault::DivisionByZero:
            return VmError(VmErrorKind::Numeric, "division by zero");
        default:
            return cannot_combine(op, a, b);
        }
    }

} // namespace

// Tries the operand pairings in turn; a pairing that has no meaning for op falls through to the
// final cannot_combine error. For integers the left operand decides the kind of the result: i64 5
// + u64 3 is i64 8, whereas u64 5 + i64 -3 fails because -3 does not fit in u64.
Flow Interpreter::binary(ir::BinOp op, Value const& a, Value const& b, Value& out)
{
    using ir::BinOp;
    // Equality is settled before the numeric branches since it has its own rules for mixed kinds
    // and also accepts types that have no arithmetic.
    if (op == BinOp::Eq || op == BinOp::Ne) {
        bool same = false;
        if (equal(a, b, same) == Flow::Error)
            return Flow::Error;
        // Flips the answer for Ne: equal operands give true == false, which is false.
        out = Value::boolean(same == (op == BinOp::Eq));
        return Flow::Normal;
    }
    if (is_comparison(op)) {
        bool result = false;
        if (compare(a, b, op, result) == Flow::Error)
            return Flow::Error;
        out = Value::boolean(result);
        return Flow::Normal;
    }
    Tag const ta = a.tag();
    Tag const tb = b.tag();
    // The right operand is converted before op is looked at, and this includes shift counts. So
    // u64 1 << i64 -1 fails as out of range, while i64 1 << i64 -1 gets as far as integer_op and
    // reports overflow.
    if (is_integer(ta) && is_integer(tb)) {
        uint64_t rhs = 0;
        if (!to_kind(b, ta, rhs))
            return fail(VmErrorKind::OutOfRange, does_not_fit(b, ta));
        if (ta == Tag::I64) {
            int64_t z = 0;
            IntegerFault const fault = integer_op<int64_t>(op, a.raw_i64(), static_cast<int64_t>(rhs), z);
            if (fault != IntegerFault::None) [[unlikely]]
                return fail(integer_error(fault, op, a, b));
            out = Value::integer(z);
        } else {
            uint64_t z = 0;
            // C++ leaves a shift by 64 or more undefined, so the count is tested first: 1 << 63
            // works, 1 << 64 reports overflow and 1 >> 64 underflow. rhs is unsigned, so no test
            // for a negative count is needed.
            if (op == BinOp::Shl || op == BinOp::Shr) {
                if (rhs >= 64)
                    return fail(op == BinOp::Shl ? overflow(op) : underflow(op));
                z = op == BinOp::Shl ? a.raw_u64() << rhs : a.raw_u64() >> rhs;
            } else if (IntegerFault const fault = integer_op<uint64_t>(op, a.raw_u64(), rhs, z);
                       fault != IntegerFault::None) [[unlikely]] {
                return fail(integer_error(fault, op, a, b));
            }
            out = Value::unsigned_integer(z);
        }
        return Flow::Normal;
    }
    // Both sides must be floats; an integer paired with a float is not converted and ends in
    // cannot_combine. Dividing by 0.0 is no error here: it gives an infinity or NaN, unlike
    // integer division.
    if (ta == Tag::F64 && tb == Tag::F64) {
        double const x = a.raw_f64();
        double const y = b.raw_f64();
        switch (op) {
        case BinOp::Add:
            out = Value::real(x + y);
            return Flow::Normal;
        case BinOp::Sub:
            out = Value::real(x - y);
            return Flow::Normal;
        case BinOp::Mul:
            out = Value::real(x * y);
            return Flow::Normal;
        case BinOp::Div:
            out = Value::real(x / y);
            return Flow::Normal;
        // The result takes the sign of x, as with integers: -7.5 % 2.0 is -1.5.
        case BinOp::Rem:
            out = Value::real(std::fmod(x, y));
            return Flow::Normal;
        // Shifts and bit operators have no float meaning; leaving the switch leads to the
        // cannot_combine error at the end.
        default:
            break;
        }
    }
    // Both operands are already values, so nothing is short-circuited here; the result depends on
    // the two bools alone.
    if (ta == Tag::Bool && tb == Tag::Bool) {
        bool const x = a.raw_bool();
        bool const y = b.raw_bool();
        switch (op) {
        case BinOp::BitAnd:
            out = Value::boolean(x && y);
            return Flow::Normal;
        case BinOp::BitOr:
            out = Value::boolean(x || y);
            return Flow::Normal;
        case BinOp::BitXor:
            out = Value::boolean(x != y);
            return Flow::Normal;
        default:
            break;
        }
    }
    // Joining builds a new String and leaves both operands as they were. For "ab" + "cde" total is
    // 5, the buffer starts out with "ab", and three bytes are copied in at offset 2.
    if (ta == Tag::String && tb == Tag::String && op == BinOp::Add) {
        heap::Buffer const& x = *a.as<heap::Buffer>();
        heap::Buffer const& y = *b.as<heap::Buffer>();
        // If x is readable then y must be the one that is not, so the error describes the operand
        // that blocked the read.
        if (!heap::can_read(x) || !heap::can_read(y))
            return fail(heap::access_error(heap::can_read(x) ? y : x, "String"));
        std::size_t total = 0;
        // The sum of the sizes may wrap around. A wrapped total would request too small a buffer
        // for the copy below, so this is reported as a memory error of the largest size.
        if (__builtin_add_overflow(x.size, y.size, &total))
            return fail(heap::memory_error(SIZE_MAX));
        heap::Buffer* joined = heap::new_buffer(Tag::String, x.view(), total);
        if (!joined)
            return fail(heap::memory_error(total));
        // An empty y is skipped because memcpy must not be given a null pointer, even for zero
        // bytes.
        if (y.size > 0)
            std::memcpy(joined->data + x.size, y.data, y.size);
        // The size is raised to the full length only once the second part is in place; the Value
        // then takes over the buffer.
        joined->size = total;
        out = Value::adopt(joined);
        return Flow::Normal;
    }
    return fail(cannot_combine(op, a, b));
}

// Accepts i64 and f64. A u64 is refused whatever its value, zero included.
Flow Interpreter::negate(Value const& v, Value& out)
{
    switch (v.tag()) {
    case Tag::I64:
        // i64::MIN has no positive counterpart in 64 bits, and negating it in C++ would be
        // undefined.
        if (v.raw_i64() == std::numeric_limits<int64_t>::min())
            return fail(VmErrorKind::Numeric, "integer overflow in `-`");
        out = Value::integer(-v.raw_i64());
        return Flow::Normal;
    case Tag::F64:
        out = Value::real(-v.raw_f64());
        return Flow::Normal;
    default:
        return fail(VmErrorKind::Unsupported, "`-` cannot apply to " + quoted_type(v));
    }
}

// Logical for a bool, bitwise for integers, which keep their kind: i64 0 becomes -1 and u64 0
// becomes 18446744073709551615.
Flow Interpreter::logical_not(Value const& v, Value& out)
{
    switch (v.tag()) {
    case Tag::Bool:
        out = Value::boolean(!v.raw_bool());
        return Flow::Normal;
    case Tag::I64:
        out = Value::integer(~v.raw_i64());
        return Flow::Normal;
    case Tag::U64:
        out = Value::unsigned_integer(~v.raw_u64());
        return Flow::Normal;
    default:
        return fail(VmErrorKind::Unsupported, "`!` cannot apply to " + quoted_type(v));
    }
}

// Numeric conversion that does not fail once v is a number: floats saturate and integers keep
// their bits, so i64 -1 becomes u64 18446744073709551615. A target that is neither F64 nor I64 is
// treated as U64, so callers must pass one of these three. convert_bound is the checked
// counterpart for integers.
Flow Interpreter::convert(Value const& v, Tag target, Value& out)
{
    Tag const from = v.tag();
    if (from != Tag::I64 && from != Tag::U64 && from != Tag::F64)
        return fail(VmErrorKind::Unsupported, quoted_type(v) + " cannot be converted with `as`");
    // A double holds integers exactly only up to 2^53; larger ones may be rounded to a neighbour.
    if (target == Tag::F64) {
        out = from == Tag::F64 ? v
            : from == Tag::I64 ? Value::real(static_cast<double>(v.raw_i64()))
                               : Value::real(static_cast<double>(v.raw_u64()));
        return Flow::Normal;
    }
    if (from == Tag::F64) {
        // Truncating and saturating, NaN giving 0.
        double const f = v.raw_f64();
        // The limits are -2^63 and 2^63, which a double holds exactly, whereas i64::MAX would
        // round up to 2^63. NaN and out-of-range values must be sorted out before the cast, which
        // is undefined for them. So 2.9 gives 2, -2.9 gives -2 and 1e30 gives i64::MAX.
        if (target == Tag::I64) {
            int64_t i = 0;
            if (std::isnan(f))
                i = 0;
            else if (f <= -9223372036854775808.0)
                i = std::numeric_limits<int64_t>::min();
            else if (f >= 9223372036854775808.0)
                i = std::numeric_limits<int64_t>::max();
            else
                i = static_cast<int64_t>(f);
            out = Value::integer(i);
        } else {
            // The same scheme with 0 and 2^64 as limits: -3.5 and NaN give 0, 1e30 gives u64::MAX.
            // NaN needs its own test because it compares false with both limits and would
            // otherwise reach the cast.
            uint64_t u = 0;
            if (std::isnan(f) || f <= 0)
                u = 0;
            else if (f >= 18446744073709551616.0)
                u = std::numeric_limits<uint64_t>::max();
            else
                u = static_cast<uint64_t>(f);
            out = Value::unsigned_integer(u);
        }
        return Flow::Normal;
    }
    // Between the integer kinds: the same bits.
    out = target == Tag::I64 ? Value::integer(static_cast<int64_t>(v.raw_u64())) : Value::unsigned_integer(v.raw_u64());
    return Flow::Normal;
}

// Changes the integer kind only if the number stays the same: i64 -1 to U64 is an error here,
// where convert would reinterpret the bits. v must already hold an integer, since its tag is not
// checked for that.
Flow Interpreter::convert_bound(Value const& v, Tag kind, Value& out)
{
    uint64_t bits = 0;
    if (!to_kind(v, kind, bits))
        return fail(VmErrorKind::OutOfRange, does_not_fit(v, kind));
    out = kind == Tag::I64 ? Value::integer(static_cast<int64_t>(bits)) : Value::unsigned_integer(bits);
    return Flow::Normal;
}

// --- Equality and ordering ----------------------------------------------------------

namespace {

    // Walks two values side by side for equality and ordering. It holds no state but the VM, which
    // receives the errors; the nesting depth is passed along and grows by one with each step into
    // an element.
    struct Comparer {
        Interpreter& vm;

        Flow too_deep() { return vm.fail(VmErrorKind::Unsupported, "values nested too deeply to compare"); }

        // v must be a heap value, as its object is read to describe the refusal.
        Flow unreadable(Value const& v)
        {
            return vm.fail(heap::access_error(*v.raw_object(), user_text(v.type_name())));
        }

        Flow cross(Value const& a, Value const& b)
        {
            return vm.fail(
                VmErrorKind::Unsupported, "`==` cannot compare " + quoted_type(a) + " and " + quoted_type(b));
        }

        // Writes the answer to out and returns Normal, or returns Error when the two types have no
        // equality. Different types are thus mostly an error and not false: i64 1 against f64 1.0
        // fails. Out means nothing after an Error.
        Flow equal(Value const& a, Value const& b, bool& out, uint32_t depth)
        {
            if (depth >= COMPARE_DEPTH)
                return too_deep();
            Tag const ta = a.tag();
            Tag const tb = b.tag();
            if (is_integer(ta) && is_integer(tb)) {
                uint64_t rhs = 0;
                // Mixed integer kinds compare by number and not by bits. i64 -1 and u64
                // 18446744073709551615 share their bits, yet to_kind refuses the conversion and
                // the answer is false.
                out = to_kind(b, ta, rhs) && a.raw_u64() == rhs;
                return Flow::Normal;
            }
            // Four families in which two different tags may still be compared. Outside them, and
            // outside the integers handled above, differing tags end in an error.
            bool const option = (ta == Tag::None || ta == Tag::Some) && (tb == Tag::None || tb == Tag::Some);
            bool const result = (ta == Tag::Ok || ta == Tag::Err) && (tb == Tag::Ok || tb == Tag::Err);
            bool const tuple = (ta == Tag::Tuple || ta == Tag::Unit) && (tb == Tag::Tuple || tb == Tag::Unit);
            bool const scripted
                = (ta == Tag::Struct || ta == Tag::UnitStruct) && (tb == Tag::Struct || tb == Tag::UnitStruct);
            if (ta != tb && !option && !result && !tuple && !scripted)
                return cross(a, b);
            // These checks come before anything below follows a pointer into either object.
            // is_heap must be asked first, since other values have no object.
            if (a.is_heap() && !heap::can_read(*a.raw_object()))
                return unreadable(a);
            if (b.is_heap() && !heap::can_read(*b.raw_object()))
                return unreadable(b);
            // Only a pair of natives gets here with this tag, because the test above has turned
            // away a native beside another kind.
            if (ta == Tag::Native)
                return native_equal(a, b, out);
            if (scripted) {
                TypeInfo const* x = script_type(a);
                TypeInfo const* y = script_type(b);
                // A variant is represented by its enum, so two variants of one enum are comparable
                // and merely unequal, while values of unrelated types are an error.
                TypeInfo const* xe = x->kind == TypeKind::Variant ? x->parent : x;
                TypeInfo const* ye = y->kind == TypeKind::Variant ? y->parent : y;
                if (xe != ye)
                    return cross(a, b);
                // Same enum but another variant: false, without looking at the fields.
                if (x != y || ta != tb) {
                    out = false;
                    return Flow::Normal;
                }
                if (ta == Tag::UnitStruct) {
                    out = true;
                    return Flow::Normal;
                }
                // Both sides have the same type now, so their fields are compared in storage
                // order.
                return values(a.as<heap::Inline>()->values(), b.as<heap::Inline>()->values(),
                    a.as<heap::Inline>()->count, b.as<heap::Inline>()->count, out, depth);
            }
            // The tags differ but belong to one family. Unit equals a tuple without elements, and
            // a tuple with elements is unequal to it.
            if (ta != tb) {
                // `None` against `Some`, `Ok` against `Err`, unit against a
                // tuple with elements.
                if (tuple) {
                    Value const& t = ta == Tag::Tuple ? a : b;
                    out = t.as<heap::Inline>()->count == 0;
                } else {
                    out = false;
                }
                return Flow::Normal;
            }
            switch (ta) {
            case Tag::Unit:
            case Tag::None:
            case Tag::Empty:
                out = true;
                return Flow::Normal;
            case Tag::Bool:
            case Tag::Char:
            case Tag::Hash:
            case Tag::Ordering:
            case Tag::Type:
            case Tag::Function:
                out = a.raw_u64() == b.raw_u64();
                return Flow::Normal;
            // Compared as doubles and not as bits, so NaN is unequal to itself and 0.0 equals
            // -0.0.
            case Tag::F64:
                out = a.raw_f64() == b.raw_f64();
                return Flow::Normal;
            case Tag::String:
            case Tag::Bytes:
                out = a.as<heap::Buffer>()->view() == b.as<heap::Buffer>()->view();
                return Flow::Normal;
            case Tag::Vec: {
                auto const* x = a.as<heap::Vec>();
                auto const* y = b.as<heap::Vec>();
                return values(x->items, y->items, x->size, y->size, out, depth);
            }
            case Tag::Tuple:
                return values(a.as<heap::Inline>()->values(), b.as<heap::Inline>()->values(),
                    a.as<heap::Inline>()->count, b.as<heap::Inline>()->count, out, depth);
            // The wrappers carry the same tag by now, so only their contents are left to decide.
            case Tag::Some:
            case Tag::Ok:
            case Tag::Err:
                return equal(a.as<heap::Boxed>()->value, b.as<heap::Boxed>()->value, out, depth + 1);
            // The kind of range counts as well as its bounds: 0..3 and 0..=3 are unequal even
            // though the stored bounds agree.
            case Tag::Range: {
                auto const* x = a.as<heap::Range>();
                auto const* y = b.as<heap::Range>();
                if (x->kind() != y->kind()) {
                    out = false;
                    return Flow::Normal;
                }
                if (equal(x->start, y->start, out, depth + 1) == Flow::Error)
                    return Flow::Error;
                // A difference in the start settles it; comparing the end would overwrite the
                // false in out.
                if (!out)
                    return Flow::Normal;
                return equal(x->end, y->end, out, depth + 1);
            }
            // The order of the entries does not matter, as each key of x is looked up in y. Equal
            // sizes make a second pass from y to x unnecessary: a key found only in y would leave
            // some key of x without a partner.
            case Tag::Object: {
                auto const* x = a.as<heap::Map>();
                auto const* y = b.as<heap::Map>();
                if (x->size != y->size) {
                    out = false;
                    return Flow::Normal;
                }
                for (uint32_t i = 0; i < x->size; ++i) {
                    heap::Entry const* other = heap::find(*y, x->entries[i].key_view());
                    if (!other) {
                        out = false;
                        return Flow::Normal;
                    }
                    if (equal(x->entries[i].value, other->value, out, depth + 1) == Flow::Error)
                        return Flow::Error;
                    if (!out)
                        return Flow::Normal;
                }
                // Needed for two empty maps, where the loop never sets out.
                out = true;
                return Flow::Normal;
            }
            // Closures are equal only if they are the same object. clone_value hands back the
            // closure itself, so a clone still equals its source.
            case Tag::Closure:
                out = a.raw_object() == b.raw_object();
                return Flow::Normal;
            default:
                return cross(a, b);
            }
        }

        // Leaves equality to the handler the native type registered. Both values must carry the
        // same type hash, and both a missing type and a missing handler count as not comparable.
        Flow native_equal(Value const& a, Value const& b, bool& out)
        {
            if (a.as<heap::Native>()->desc->hash != b.as<heap::Native>()->desc->hash)
                return cross(a, b);
            NativeType const* t = vm.native_type(a);
            Handler const* eq = t ? t->protocol(Protocol::PARTIAL_EQ) : nullptr;
            if (!eq)
                return vm.fail(
                    VmErrorKind::Unsupported, "`" + user_text(a.type_name()) + "` cannot be compared with `==`");
            Value const args[] = { a, b };
            Value answer;
            if (vm.call_handler(**eq, args, answer) == Flow::Error)
                return Flow::Error;
            // The handler may return a value of another type; raw_bool is read only after the tag
            // has been confirmed.
            if (answer.tag() != Tag::Bool)
                return vm.fail(
                    VmErrorKind::TypeMismatch, "expected `bool`, found `" + user_text(answer.type_name()) + "`");
            out = answer.raw_bool();
            return Flow::Normal;
        }

        // Compares two runs of values in order. Different lengths give false before any element is
        // looked at, so elements that could not be compared raise no error in that case.
        Flow values(Value const* x, Value const* y, std::size_t nx, std::size_t ny, bool& out, uint32_t depth)
        {
            if (nx != ny) {
                out = false;
                return Flow::Normal;
            }
            for (std::size_t i = 0; i < nx; ++i) {
                if (equal(x[i], y[i], out, depth + 1) == Flow::Error)
                    return Flow::Error;
                // Stops at the first difference, so later pairs are not examined: [1, 2.0] against
                // [2, "a"] is false and not an error.
                if (!out)
                    return Flow::Normal;
            }
            // Covers empty runs, for which the loop sets nothing.
            out = true;
            return Flow::Normal;
        }

        // The operator serves only for this message; it has no influence on the ordering itself.
        Flow cannot_order(Value const& a, Value const& b, ir::BinOp op)
        {
            return vm.fail(VmErrorKind::Unsupported,
                "`" + std::string(ir::spelling(op)) + "` cannot compare " + quoted_type(a) + " and " + quoted_type(b));
        }

        /// Orders two values; `unordered` when a NaN decides.
        Flow order(Value const& a, Value const& b, ir::BinOp op, int& out, bool& unordered, uint32_t depth)
        {
            // out becomes -1, 0 or 1 for less, equal or greater. unordered is set to true on NaN
            // but not cleared here, so the outermost caller must start it as false.
            if (depth >= COMPARE_DEPTH)
                return too_deep();
            Tag const ta = a.tag();
            Tag const tb = b.tag();
            if (is_integer(ta) && is_integer(tb)) {
                uint64_t rhs = 0;
                // Stricter than equality: a right operand that does not fit the left kind is an
                // error. u64 5 against i64 -1 fails here, whereas equal answers false.
                if (!to_kind(b, ta, rhs))
                    return vm.fail(VmErrorKind::OutOfRange, does_not_fit(b, ta));
                // The comparison after the colon is a bool that turns into 0 or 1, which completes
                // the three results: 2 against 3 gives -1, 3 against 3 gives 0, 4 against 3 gives
                // 1.
                if (ta == Tag::I64)
                    out = a.raw_i64() < static_cast<int64_t>(rhs) ? -1 : a.raw_i64() > static_cast<int64_t>(rhs);
                else
                    out = a.raw_u64() < rhs ? -1 : a.raw_u64() > rhs;
                return Flow::Normal;
            }
            // Unit and tuples are the only different tags that can be ordered against each other.
            // None against Some can be tested for equality but not ordered.
            bool const tuple = (ta == Tag::Tuple || ta == Tag::Unit) && (tb == Tag::Tuple || tb == Tag::Unit);
            if (ta != tb && !tuple)
                return cannot_order(a, b, op);
            if (a.is_heap() && !heap::can_read(*a.raw_object()))
                return unreadable(a);
            if (b.is_heap() && !heap::can_read(*b.raw_object()))
                return unreadable(b);
            switch (ta) {
            case Tag::F64: {
                double const x = a.raw_f64();
                double const y = b.raw_f64();
                // NaN is neither less, equal nor greater. out is set to 0 only to have a value;
                // the flag is what callers must look at first.
                if (std::isnan(x) || std::isnan(y)) {
                    unordered = true;
                    out = 0;
                    return Flow::Normal;
                }
                out = x < y ? -1 : x > y;
                return Flow::Normal;
            }
            case Tag::Char:
                out = a.raw_char() < b.raw_char() ? -1 : a.raw_char() > b.raw_char();
                return Flow::Normal;
            case Tag::String:
            case Tag::Bytes: {
                // compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
                // Bytes are compared as unsigned, which puts UTF-8 text in code point order.
                int const c = a.as<heap::Buffer>()->view().compare(b.as<heap::Buffer>()->view());
                out = c < 0 ? -1 : c > 0;
                return Flow::Normal;
            }
            case Tag::Vec: {
                auto const* x = a.as<heap::Vec>();
                auto const* y = b.as<heap::Vec>();
                return sequence(x->items, y->items, x->size, y->size, op, out, unordered, depth);
            }
            case Tag::Tuple:
            case Tag::Unit: {
                // Unit is treated as a tuple of zero elements. Its null pointer is not followed,
                // because sequence reads only as many elements as the shorter side has.
                auto count = [](Value const& v) { return v.tag() == Tag::Unit ? 0u : v.as<heap::Inline>()->count; };
                auto items = [](Value const& v) {
                    return v.tag() == Tag::Unit ? static_cast<Value const*>(nullptr) : v.as<heap::Inline>()->values();
                };
                return sequence(items(a), items(b), count(a), count(b), op, out, unordered, depth);
            }
            default:
                return cannot_order(a, b, op);
            }
        }

        // Orders like words in a dictionary: the first differing element decides, and if one side
        // runs out it is the smaller. [1, 2] against [1, 2, 0] gives -1.
        Flow sequence(Value const* x, Value const* y, std::size_t nx, std::size_t ny, ir::BinOp op, int& out,
            bool& unordered, uint32_t depth)
        {
            std::size_t const n = nx < ny ? nx : ny;
            for (std::size_t i = 0; i < n; ++i) {
                if (order(x[i], y[i], op, out, unordered, depth + 1) == Flow::Error)
                    return Flow::Error;
                // NaN ends the walk only if no earlier element has decided: [1.0, NaN] against
                // [2.0, 0.0] is less, against [1.0, 0.0] it is unordered.
                if (unordered || out != 0)
                    return Flow::Normal;
            }
            out = nx < ny ? -1 : nx > ny;
            return Flow::Normal;
        }
    };

} // namespace

Flow Interpreter::equal(Value const& a, Value const& b, bool& result)
{
    return Comparer { *this }.equal(a, b, result, 0);
}

// Turns the three-way order into the bool for one operator. op must be Lt, Le, Gt or Ge.
Flow Interpreter::compare(Value const& a, Value const& b, ir::BinOp op, bool& result)
{
    int order = 0;
    bool unordered = false;
    if (Comparer { *this }.order(a, b, op, order, unordered, 0) == Flow::Error)
        return Flow::Error;
    // Must come before the switch: a NaN leaves order at 0, which would make <= and >= true. With
    // it, the four operators all give false.
    if (unordered) {
        result = false;
        return Flow::Normal;
    }
    switch (op) {
    case ir::BinOp::Lt:
        result = order < 0;
        break;
    case ir::BinOp::Le:
        result = order <= 0;
        break;
    case ir::BinOp::Gt:
        result = order > 0;
        break;
    // Stands for Ge.
    default:
        result = order >= 0;
        break;
    }
    return Flow::Normal;
}

// Three-way form for callers that need the order itself. result has meaning only while unordered
// is false. Lt is passed merely to give error messages an operator.
Flow Interpreter::order(Value const& a, Value const& b, int& result, bool& unordered)
{
    // The comparer sets this flag but does not reset it, so a true left over from an earlier call
    // would spoil the answer.
    unordered = false;
    return Comparer { *this }.order(a, b, ir::BinOp::Lt, result, unordered, 0);
}

// Tests v against a built-in, native or script type. Built-ins match through a list of tags, so
// one type may cover several of them.
bool Interpreter::is_type(Value const& v, TypeInfo const* type) const
{
    if (type->kind == TypeKind::Builtin) {
        for (Tag t : type->tags) {
            if (t != v.tag())
                continue;
            // Range types share one tag and are told apart by the count stored in the object,
            // which has to match the type's variant_index.
            if (t == Tag::Range)
                return v.as<heap::Range>()->count == type->variant_index;
            return true;
        }
        return false;
    }
    if (type->kind == TypeKind::Native)
        return v.tag() == Tag::Native && v.as<heap::Native>()->desc->hash.value == type->native_hash;
    // Null for values without a script type, which then match no script type.
    TypeInfo const* own = script_type(v);
    if (!own)
        return false;
    // A value made from an enum's variant matches both the variant and the enum.
    return own == type || (type->kind == TypeKind::Enum && own->parent == type);
}

// --- Fields and indexes ------------------------------------------------------------

namespace {

    /// An index value as a position, or -1 when it is negative or too big.
    int64_t position(Value const& key)
    {
        // key must hold an integer. A negative i64 passes through unchanged, so callers test for
        // below zero and not for exactly -1.
        if (key.tag() == Tag::I64)
            return key.raw_i64();
        if (key.raw_u64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return -1;
        return static_cast<int64_t>(key.raw_u64());
    }

    std::string missing_field(std::string_view name, Value const& v)
    {
        return "missing field `" + user_text(name) + "` on " + quoted_type(v);
    }

    // The form for Object entries, which names the key but not the type of the value.
    std::string missing_key(std::string_view key)
    {
        return "missing field `" + user_text(key) + "`";
    }

} // namespace

// Reads an Object by String key, a sequence by integer position, or a String by range. A missing
// key and a bad position are both Missing errors. Negative positions do not count from the end.
Flow Interpreter::index(Value const& object, Value const& key, Value& out)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_read(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    if (tag == Tag::Object) {
        if (key.tag() != Tag::String)
            return fail(VmErrorKind::TypeMismatch, "expected `String`, found " + quoted_type(key));
        std::string_view const name = key.as<heap::Buffer>()->view();
        heap::Entry const* e = heap::find(*object.as<heap::Map>(), name);
        if (!e)
            return fail(VmErrorKind::Missing, missing_key(name));
        out = e->value;
        return Flow::Normal;
    }
    // A struct takes numeric indexes only if it was declared in tuple shape. script_type is asked
    // only after the tag is known to be Struct.
    bool const tuple_struct = tag == Tag::Struct && script_type(object)->shape == FieldShape::Tuple;
    if (tag == Tag::Vec || tag == Tag::Tuple || tag == Tag::Bytes || tuple_struct) {
        if (!is_integer(key.tag()))
            return fail(VmErrorKind::TypeMismatch, "expected `i64`, found " + quoted_type(key));
        int64_t const at = position(key);
        std::size_t size = 0;
        // Stays null for Bytes, whose elements are plain bytes and not Values; the read below
        // therefore branches on the tag.
        Value const* items = nullptr;
        if (tag == Tag::Vec) {
            size = object.as<heap::Vec>()->size;
            items = object.as<heap::Vec>()->items;
        } else if (tag == Tag::Bytes) {
            size = object.as<heap::Buffer>()->size;
        } else {
            size = object.as<heap::Inline>()->count;
            items = object.as<heap::Inline>()->values();
        }
        // The sign is tested first, because a negative number cast to unsigned would become a huge
        // one. In an empty sequence even 0 is out of bounds.
        if (at < 0 || static_cast<uint64_t>(at) >= size)
            return fail(VmErrorKind::Missing, "index out of bounds");
        // Going through unsigned char keeps a byte such as 0xFF at 255; a signed char would be
        // extended to a huge u64.
        if (tag == Tag::Bytes)
            out = Value::unsigned_integer(static_cast<unsigned char>(object.as<heap::Buffer>()->data[at]));
        else
            out = items[at];
        return Flow::Normal;
    }
    // Cuts bytes from up to but not including to. The starting values 0 and s.size stand in for a
    // bound that the range kind lacks.
    if (tag == Tag::String && key.tag() == Tag::Range) {
        heap::Buffer const& s = *object.as<heap::Buffer>();
        heap::Range const& r = *key.as<heap::Range>();
        std::size_t from = 0;
        std::size_t to = s.size;
        heap::RangeKind const kind = r.kind();
        // Writes a bound into from or to, with an inclusive end moved one further: "hello" with
        // 1..=3 gives from 1 and to 4, hence "ell". A negative or non-integer bound returns false
        // and is reported as out of bounds.
        auto bound = [&](Value const& v, std::size_t& into, bool inclusive) {
            if (!is_integer(v.tag()))
                return false;
            int64_t const p = position(v);
            if (p < 0)
                return false;
            into = static_cast<std::size_t>(p) + (inclusive ? 1 : 0);
            return true;
        };
        bool ok = true;
        if (kind == heap::RangeKind::HalfOpen || kind == heap::RangeKind::Inclusive || kind == heap::RangeKind::From)
            ok = bound(r.start, from, false);
        if (ok && kind != heap::RangeKind::From && kind != heap::RangeKind::Full)
            ok = bound(r.end, to, kind == heap::RangeKind::Inclusive || kind == heap::RangeKind::ToInclusive);
        // Catches reversed ranges as well as ends past the text. from needs no test of its own, as
        // from <= to and to <= size already limit it.
        if (!ok || from > to || to > s.size)
            return fail(VmErrorKind::Missing, "index out of bounds");
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so a cut before it would
        // split one. A character stored as C3 A9 cannot be cut at 1, since A9 & C0 is 80. The end
        // of the text is accepted first, so no byte past it is read.
        auto boundary
            = [&](std::size_t at) { return at == s.size || (static_cast<unsigned char>(s.data[at]) & 0xC0) != 0x80; };
        if (!boundary(from) || !boundary(to))
            return fail(VmErrorKind::OutOfRange, "the range is not on a character boundary of the String");
        heap::Buffer* slice = heap::new_buffer(Tag::String, s.view().substr(from, to - from));
        if (!slice)
            return fail(heap::memory_error(to - from));
        out = Value::adopt(slice);
        return Flow::Normal;
    }
    return fail(VmErrorKind::Unsupported, quoted_type(object) + " cannot be indexed");
}

// Replaces an element in place and needs write access to the object. Strings and Bytes can be read
// by index but not assigned, so they end in the final error.
Flow Interpreter::set_index(Value const& object, Value const& key, Value value)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_write(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    if (tag == Tag::Object) {
        if (key.tag() != Tag::String)
            return fail(VmErrorKind::TypeMismatch, "expected `String`, found " + quoted_type(key));
        bool replaced = false;
        std::size_t failed = 0;
        // Inserts a missing key and overwrites an existing one, so assigning creates entries where
        // index would fail. If memory runs out, failed supplies the size for the error.
        if (!heap::try_insert(
                *object.as<heap::Map>(), key.as<heap::Buffer>()->view(), std::move(value), nullptr, replaced, failed))
            return fail(heap::memory_error(failed));
        return Flow::Normal;
    }
    bool const tuple_struct = tag == Tag::Struct && script_type(object)->shape == FieldShape::Tuple;
    if (tag == Tag::Vec || tag == Tag::Tuple || tuple_struct) {
        if (!is_integer(key.tag()))
            return fail(VmErrorKind::TypeMismatch, "expected `i64`, found " + quoted_type(key));
        int64_t const at = position(key);
        std::size_t const size = tag == Tag::Vec ? object.as<heap::Vec>()->size : object.as<heap::Inline>()->count;
        // Assignment does not make a Vec longer: an index equal to the size is already out of
        // bounds.
        if (at < 0 || static_cast<uint64_t>(at) >= size)
            return fail(VmErrorKind::Missing, "index out of bounds");
        Value* items = tag == Tag::Vec ? object.as<heap::Vec>()->items : object.as<heap::Inline>()->values();
        items[at] = std::move(value);
        return Flow::Normal;
    }
    return fail(VmErrorKind::Unsupported, quoted_type(object) + " cannot be indexed");
}

// Structs are searched by symbol; natives, Objects and ranges by name. A lookup that finds nothing
// falls through to the shared error at the end, except for Objects, which report just the key.
Flow Interpreter::field(Value const& object, uint32_t symbol, std::string_view name, Value& out)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_read(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    if (tag == Tag::Struct) {
        int const i = script_type(object)->field_index(symbol);
        if (i >= 0) {
            out = object.as<heap::Inline>()->values()[i];
            return Flow::Normal;
        }
    } else if (tag == Tag::Native) {
        if (NativeType const* t = native_type(object)) {
            // The getter is called with the object as its single argument and writes straight to
            // out. Its Flow is returned as it is, so an error from the getter reaches the caller.
            if (Handler const* get = t->getter(name))
                return call_handler(**get, std::span<Value const>(&object, 1), out);
        }
    } else if (tag == Tag::Object) {
        heap::Entry const* e = heap::find(*object.as<heap::Map>(), name);
        if (!e)
            return fail(VmErrorKind::Missing, missing_key(name));
        out = e->value;
        return Flow::Normal;
    } else if (tag == Tag::Range) {
        heap::Range const& r = *object.as<heap::Range>();
        heap::RangeKind const k = r.kind();
        // Only bounds that the kind really has can be read; asking for start on a range without
        // one is a missing field.
        bool const has_start
            = k == heap::RangeKind::HalfOpen || k == heap::RangeKind::Inclusive || k == heap::RangeKind::From;
        bool const has_end = k != heap::RangeKind::From && k != heap::RangeKind::Full;
        if (name == "start" && has_start) {
            out = r.start;
            return Flow::Normal;
        }
        if (name == "end" && has_end) {
            out = r.end;
            return Flow::Normal;
        }
    }
    return fail(VmErrorKind::Missing, missing_field(name, object));
}

// Assigns an existing struct field or an Object entry. A struct gains no new fields this way,
// whereas an Object takes a name it did not have before.
Flow Interpreter::set_field(Value const& object, uint32_t symbol, std::string_view name, Value value)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_write(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    if (tag == Tag::Native) {
        // Native fields are read through their getters only.
        NativeType const* t = native_type(object);
        // Separates a field that exists but is read-only from one that does not exist; the latter
        // drops to the missing-field error below.
        if (t && t->getter(name))
            return fail(VmErrorKind::Unsupported,
                "field `" + user_text(name) + "` of `" + user_text(object.type_name()) + "` cannot be assigned");
    }
    if (tag == Tag::Struct) {
        int const i = script_type(object)->field_index(symbol);
        if (i >= 0) {
            object.as<heap::Inline>()->values()[i] = std::move(value);
            return Flow::Normal;
        }
    } else if (tag == Tag::Object) {
        bool replaced = false;
        std::size_t failed = 0;
        if (!heap::try_insert(*object.as<heap::Map>(), name, std::move(value), nullptr, replaced, failed))
            return fail(heap::memory_error(failed));
        return Flow::Normal;
    }
    return fail(VmErrorKind::Missing, missing_field(name, object));
}

// Reads a field by number from a tuple or tuple-shaped struct. On a tuple of two, index 2 is
// reported as a missing field named 2, not as an index out of bounds.
Flow Interpreter::tuple_field(Value const& object, uint32_t index, Value& out)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_read(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    bool const tuple_struct = tag == Tag::Struct && script_type(object)->shape == FieldShape::Tuple;
    // The tag test must come first, because count may be read only from an object that really is
    // an Inline.
    if ((tag == Tag::Tuple || tuple_struct) && index < object.as<heap::Inline>()->count) {
        out = object.as<heap::Inline>()->values()[index];
        return Flow::Normal;
    }
    return fail(VmErrorKind::Missing, missing_field(std::to_string(index), object));
}

// Same lookup as tuple_field, but it asks for write access and moves the value into the slot.
Flow Interpreter::set_tuple_field(Value const& object, uint32_t index, Value value)
{
    Tag const tag = object.tag();
    if (object.is_heap() && !heap::can_write(*object.raw_object()))
        return fail(heap::access_error(*object.raw_object(), user_text(object.type_name())));
    bool const tuple_struct = tag == Tag::Struct && script_type(object)->shape == FieldShape::Tuple;
    if ((tag == Tag::Tuple || tuple_struct) && index < object.as<heap::Inline>()->count) {
        object.as<heap::Inline>()->values()[index] = std::move(value);
        return Flow::Normal;
    }
    return fail(VmErrorKind::Missing, missing_field(std::to_string(index), object));
}

// Copies one level: the container is new, but its elements are copied as plain Values and not
// passed through clone_value again. Values outside the heap and closures are simply assigned.
Flow Interpreter::clone_value(Value const& v, Value& out)
{
    if (!v.is_heap() || v.tag() == Tag::Closure) {
        out = v;
        return Flow::Normal;
    }
    heap::Object& o = *v.raw_object();
    if (!heap::can_read(o))
        return fail(heap::access_error(o, user_text(v.type_name())));
    // Must start at zero, since a zero left after copy_native is how a type without cloning is
    // told from a failed allocation.
    std::size_t failed = 0;
    if (v.tag() == Tag::Native) {
        heap::Native* copy = heap::copy_native(*v.as<heap::Native>(), failed);
        if (!copy) {
            if (failed == 0)
                return fail(VmErrorKind::Unsupported, "`" + user_text(v.type_name()) + "` cannot be cloned");
            return fail(heap::memory_error(failed));
        }
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    switch (v.tag()) {
    case Tag::String:
    case Tag::Bytes: {
        heap::Buffer const& b = static_cast<heap::Buffer const&>(o);
        heap::Buffer* copy = heap::new_buffer(v.tag(), b.view());
        if (!copy)
            return fail(heap::memory_error(b.size));
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    case Tag::Vec: {
        heap::Vec const& src = static_cast<heap::Vec const&>(o);
        // The storage is requested for the exact number of elements and holds no Values yet, so
        // they are constructed in place instead of assigned. The size is set once they exist.
        heap::Vec* copy = heap::new_vec(src.size, failed);
        if (!copy)
            return fail(heap::memory_error(failed));
        for (std::size_t i = 0; i < src.size; ++i)
            new (&copy->items[i]) Value(src.items[i]);
        copy->size = src.size;
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    case Tag::Tuple:
    case Tag::Struct: {
        heap::Inline const& src = static_cast<heap::Inline const&>(o);
        // Passing on src.owner keeps a cloned struct tied to the same type as its source. The
        // slots are assigned to here, unlike in the Vec case, where they are constructed.
        heap::Inline* copy = heap::new_inline(v.tag(), src.owner, src.count, failed);
        if (!copy)
            return fail(heap::memory_error(failed));
        for (uint32_t i = 0; i < src.count; ++i)
            copy->values()[i] = src.values()[i];
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    case Tag::Some:
    case Tag::Ok:
    case Tag::Err: {
        auto* copy = heap::make_object<heap::Boxed>(v.tag());
        if (!copy)
            return fail(heap::memory_error(sizeof(heap::Boxed)));
        copy->value = static_cast<heap::Boxed const&>(o).value;
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    case Tag::Range: {
        auto const& src = static_cast<heap::Range const&>(o);
        // count has to be carried over because is_type uses it to tell one range type from
        // another.
        auto* copy = heap::make_object<heap::Range>(Tag::Range, sizeof(heap::Range), src.count);
        if (!copy)
            return fail(heap::memory_error(sizeof(heap::Range)));
        copy->start = src.start;
        copy->end = src.end;
        out = Value::adopt(copy);
        return Flow::Normal;
    }
    case Tag::Object: {
        auto const& src = static_cast<heap::Map const&>(o);
        heap::Map* copy = heap::new_map(failed);
        if (!copy)
            return fail(heap::memory_error(failed));
        // Filling a map can fail halfway, so a Value takes over the copy before the first insert
        // and an early return does not leave it without an owner. The other cases allocate once
        // and have nothing left to fail after that.
        Value holder = Value::adopt(copy);
        for (uint32_t i = 0; i < src.size; ++i) {
            bool replaced = false;
            if (!heap::try_insert(*copy, src.entries[i].key_view(), src.entries[i].value, nullptr, replaced, failed))
                return fail(heap::memory_error(failed));
        }
        // out receives the map only when it is complete, so a failed insert leaves out untouched.
        out = std::move(holder);
        return Flow::Normal;
    }
    // The remaining heap kinds are handed back as they are, like closures.
    default:
        out = v;
        return Flow::Normal;
    }
}

} // namespace rune
