#pragma once

// A script value: 16 bytes, a payload and a tag. Copy kinds live in the
// payload; shared kinds point to a reference-counted heap object with a
// borrow state. Values belong to the thread that made them.

#include "rune/result.hpp"
#include "rune/vm_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace rune {

struct TypeInfo;
struct FnInfo;
struct TypeDesc;
template<typename T> class NativeRef;
template<typename T> class NativeMut;

namespace heap {
    struct Object;
    void destroy(Object* object);
}

/// The value kinds a host can tell apart.
enum class Kind : uint8_t {
    Empty,
    Unit,
    Bool,
    Char,
    I64,
    U64,
    F64,
    Type,
    Hash,
    Ordering,
    String,
    Bytes,
    Vec,
    Tuple,
    Object,
    Range,
    Option,
    Result,
    Function,
    Struct,
    Native,
};

/// The tag a value carries. Tags from `String` on point to heap objects.
enum class Tag : uint8_t {
    Empty,
    Unit,
    Bool,
    Char,
    I64,
    U64,
    F64,
    Type,
    Hash,
    Ordering,
    None,
    /// A function item or constructor: the payload is its `FnInfo`.
    Function,
    /// A struct or variant without fields: the payload is its `TypeInfo`.
    UnitStruct,

    String,
    Bytes,
    Vec,
    Tuple,
    Object,
    Range,
    Some,
    Ok,
    Err,
    Struct,
    Closure,
    /// A native object made by host code (`heap::Native`).
    Native,
};

inline constexpr Tag FIRST_HEAP = Tag::String;

namespace heap {

    /// The header of every heap object. A dead object awaiting release
    /// reuses `refs` and `borrow` as its link in the release list.
    struct Object {
        uint32_t refs = 1;
        /// 0 free, > 0 that many shared borrows, `EXCLUSIVE`, or `TAKEN`.
        int32_t borrow = 0;
        Tag tag = Tag::Unit;
        uint8_t flags = 0;
        uint16_t spare = 0;
        /// Elements held inline after the object (tuples, structs, closures)
        /// or the kind of a range.
        uint32_t count = 0;
    };
    inline constexpr int32_t EXCLUSIVE = -1;
    inline constexpr int32_t TAKEN = -2;

} // namespace heap

namespace heap {
    struct Entry;

    /// A shared borrow for a guard's lifetime; `ok()` false when the object
    /// is exclusively borrowed or taken.
    class ReadBorrow {
    public:
        explicit ReadBorrow(Object* o)
            : m_object(o && o->borrow >= 0 ? o : nullptr)
        {
            if (m_object)
                ++m_object->borrow;
        }
        ~ReadBorrow()
        {
            if (m_object)
                --m_object->borrow;
        }
        ReadBorrow(ReadBorrow&& other) noexcept
            : m_object(std::exchange(other.m_object, nullptr))
        {
        }
        ReadBorrow(ReadBorrow const&) = delete;
        ReadBorrow& operator=(ReadBorrow const&) = delete;
        ReadBorrow& operator=(ReadBorrow&&) = delete;
        bool ok() const { return m_object != nullptr; }

    private:
        Object* m_object;
    };
} // namespace heap

/// A view into a shared value, held under a read borrow: while it lives,
/// script code that tries to change the value gets the access error.
template<typename View> class Borrowed {
public:
    Borrowed(heap::ReadBorrow borrow, View view)
        : m_borrow(std::move(borrow))
        , m_view(view)
    {
    }
    View const& operator*() const { return m_view; }
    View const* operator->() const { return &m_view; }

private:
    heap::ReadBorrow m_borrow;
    View m_view;
};

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1 };

class Value;

/// A copy-kind value without a destructor, for the shared compiled unit.
struct Immediate {
    Tag tag = Tag::Unit;
    uint64_t bits = 0;
    Value value() const;
};

class Value {
public:
    Value() noexcept
        : m_tag(Tag::Unit)
    {
        m_payload.u = 0;
    }
    [[gnu::always_inline]] Value(Value const& other) noexcept
        : m_payload(other.m_payload)
        , m_tag(other.m_tag)
    {
        if (is_heap())
            ++m_payload.object->refs;
    }
    [[gnu::always_inline]] Value(Value&& other) noexcept
        : m_payload(other.m_payload)
        , m_tag(other.m_tag)
    {
        other.m_tag = Tag::Unit;
    }
    [[gnu::always_inline]] Value& operator=(Value const& other) noexcept
    {
        if (other.is_heap())
            ++other.m_payload.object->refs;
        release();
        m_payload = other.m_payload;
        m_tag = other.m_tag;
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            release();
            m_payload = other.m_payload;
            m_tag = other.m_tag;
            other.m_tag = Tag::Unit;
        }
        return *this;
    }
    [[gnu::always_inline]] ~Value() { release(); }

    // --- Copy kinds -------------------------------------------------------
    static Value unit() { return Value(); }
    static Value empty() { return immediate(Tag::Empty, 0); }
    static Value boolean(bool b) { return immediate(Tag::Bool, b ? 1 : 0); }
    static Value character(char32_t c) { return immediate(Tag::Char, c); }
    static Value integer(int64_t i) { return immediate(Tag::I64, static_cast<uint64_t>(i)); }
    static Value unsigned_integer(uint64_t u) { return immediate(Tag::U64, u); }
    static Value real(double f)
    {
        Value v;
        v.m_tag = Tag::F64;
        v.m_payload.f = f;
        return v;
    }
    static Value none() { return immediate(Tag::None, 0); }
    static Value ordering(Ordering o)
    {
        return immediate(Tag::Ordering, static_cast<uint64_t>(static_cast<int64_t>(o)));
    }
    static Value hash(uint64_t h) { return immediate(Tag::Hash, h); }
    static Value type(TypeInfo const* t) { return pointer(Tag::Type, t); }
    static Value function(FnInfo const* f) { return pointer(Tag::Function, f); }
    static Value unit_struct(TypeInfo const* t) { return pointer(Tag::UnitStruct, t); }

    // --- Charged makers: the allocation error when the allowance refuses --
    static Result<Value, VmError> string(std::string_view text);
    static Result<Value, VmError> bytes(std::string_view data);
    static Result<Value, VmError> vec(std::span<Value const> items = {});
    static Result<Value, VmError> tuple(std::span<Value const> items);
    /// An empty object.
    static Result<Value, VmError> object();
    static Result<Value, VmError> some(Value inner);
    static Result<Value, VmError> ok(Value inner);
    static Result<Value, VmError> err(Value inner);

    static Value from_immediate(Immediate i) { return immediate(i.tag, i.bits); }
    /// The copy-kind value as an `Immediate`; only for non-heap values.
    Immediate to_immediate() const { return { m_tag, m_payload.u }; }

    /// Adopts a heap object whose one reference the caller made.
    static Value adopt(heap::Object* object)
    {
        Value v;
        v.m_tag = object->tag;
        v.m_payload.object = object;
        return v;
    }

    // --- Reading ------------------------------------------------------------
    Tag tag() const { return m_tag; }
    Kind kind() const;
    bool is_heap() const { return m_tag >= FIRST_HEAP; }
    bool is_unit() const { return m_tag == Tag::Unit; }
    bool is_none() const { return m_tag == Tag::None; }
    bool is_empty() const { return m_tag == Tag::Empty; }
    bool is_err_variant() const { return m_tag == Tag::Err; }
    /// The value inside an `Err`, or nothing for any other value.
    std::optional<Value> err_payload() const;
    /// The value inside a `Some`, `Ok` or `Err`, or nothing.
    std::optional<Value> inner() const;

    std::optional<bool> as_bool() const
    {
        return m_tag == Tag::Bool ? std::optional<bool>(m_payload.u != 0) : std::nullopt;
    }
    std::optional<int64_t> as_i64() const
    {
        return m_tag == Tag::I64 ? std::optional<int64_t>(m_payload.i) : std::nullopt;
    }
    std::optional<uint64_t> as_u64() const
    {
        return m_tag == Tag::U64 ? std::optional<uint64_t>(m_payload.u) : std::nullopt;
    }
    std::optional<double> as_f64() const
    {
        return m_tag == Tag::F64 ? std::optional<double>(m_payload.f) : std::nullopt;
    }
    std::optional<char32_t> as_char() const
    {
        return m_tag == Tag::Char ? std::optional<char32_t>(static_cast<char32_t>(m_payload.u)) : std::nullopt;
    }

    /// The name of the value's type in messages: `i64`, `String`, `()`,
    /// a script type's path.
    std::string type_name() const;

    // Views under a read borrow: the type mismatch for another kind, the
    // access error while the value is borrowed for writing or was moved.
    Result<Borrowed<std::string_view>, VmError> string_view() const;
    Result<Borrowed<std::string_view>, VmError> bytes_view() const;
    Result<Borrowed<std::span<Value const>>, VmError> vec_items() const;
    /// Unit reads as the empty tuple.
    Result<Borrowed<std::span<Value const>>, VmError> tuple_items() const;
    /// In insertion order; each entry has `key_view()` and `value`.
    Result<Borrowed<std::span<heap::Entry const>>, VmError> object_entries() const;

    // Native objects (defined in native.hpp): the payload of an object of
    // `type`, shared or exclusive for the guard's lifetime; the type
    // mismatch naming the type's full name for any other value, the access
    // error when the object is exclusively borrowed or was taken.
    template<typename T> Result<NativeRef<T>, VmError> borrow_ref(TypeDesc const& type) const;
    template<typename T> Result<NativeMut<T>, VmError> borrow_mut(TypeDesc const& type) const;
    /// Moves the payload out; the object stays, marked taken, until its
    /// last reference goes (and with it the charge).
    template<typename T> Result<T, VmError> take_native(TypeDesc const& type) const;

    /// The type hash of a native object; nothing for any other value.
    std::optional<uint64_t> native_type_hash() const;

    /// A new object holding `entries` (a later key replaces an earlier one).
    static Result<Value, VmError> object(std::span<std::pair<std::string_view, Value> const> entries);

    // Raw access for the interpreter.
    int64_t raw_i64() const { return m_payload.i; }
    uint64_t raw_u64() const { return m_payload.u; }
    double raw_f64() const { return m_payload.f; }
    bool raw_bool() const { return m_payload.u != 0; }
    char32_t raw_char() const { return static_cast<char32_t>(m_payload.u); }
    heap::Object* raw_object() const { return m_payload.object; }
    void const* raw_pointer() const { return m_payload.pointer; }
    template<typename T> T* as() const { return static_cast<T*>(m_payload.object); }

private:
    static Value immediate(Tag tag, uint64_t bits)
    {
        Value v;
        v.m_tag = tag;
        v.m_payload.u = bits;
        return v;
    }
    static Value pointer(Tag tag, void const* p)
    {
        Value v;
        v.m_tag = tag;
        v.m_payload.pointer = p;
        return v;
    }
    [[gnu::always_inline]] void release()
    {
        if (is_heap() && --m_payload.object->refs == 0)
            heap::destroy(m_payload.object);
    }

    union Payload {
        int64_t i;
        uint64_t u;
        double f;
        heap::Object* object;
        void const* pointer;
    } m_payload;
    Tag m_tag;
};

static_assert(sizeof(Value) == 16);

inline Value Immediate::value() const
{
    return Value::from_immediate(*this);
}

} // namespace rune
