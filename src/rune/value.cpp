/*
 * Implements the parts of a script value that need the heap object layouts: naming its type,
 * viewing its contents and making new shared values. Reading starts from the tag, which decides
 * how the payload may be cast; a wrong tag gives a type mismatch or an empty optional. Views of
 * strings, bytes and collections hold a read borrow on the object for as long as they live. The
 * makers allocate an object, fill it and hand its first reference to a `Value`, or return a memory
 * error if allocation fails.
 */
#include "rune/value.hpp"

#include "rune/heap.hpp"
#include "rune/unit.hpp"

namespace rune {

// Folds tags that differ only in representation into one kind: a closure on the heap and a plain
// function item both read as `Function`, and a struct without fields reads as `Struct`.
Kind Value::kind() const
{
    switch (m_tag) {
    case Tag::Empty:
        return Kind::Empty;
    case Tag::Unit:
        return Kind::Unit;
    case Tag::Bool:
        return Kind::Bool;
    case Tag::Char:
        return Kind::Char;
    case Tag::I64:
        return Kind::I64;
    case Tag::U64:
        return Kind::U64;
    case Tag::F64:
        return Kind::F64;
    case Tag::Type:
        return Kind::Type;
    case Tag::Hash:
        return Kind::Hash;
    case Tag::Ordering:
        return Kind::Ordering;
    case Tag::None:
    case Tag::Some:
        return Kind::Option;
    case Tag::Ok:
    case Tag::Err:
        return Kind::Result;
    case Tag::Function:
    case Tag::Closure:
        return Kind::Function;
    case Tag::UnitStruct:
    case Tag::Struct:
        return Kind::Struct;
    case Tag::String:
        return Kind::String;
    case Tag::Bytes:
        return Kind::Bytes;
    case Tag::Vec:
        return Kind::Vec;
    case Tag::Tuple:
        return Kind::Tuple;
    case Tag::Object:
        return Kind::Object;
    case Tag::Range:
        return Kind::Range;
    case Tag::Native:
        return Kind::Native;
    }
    // Reached only if the tag holds no listed enumerator. With no `default` label above, a
    // compiler can warn when a new tag is left out.
    return Kind::Empty;
}

// Gives the name of the type, not of the case: `Some` and `None` both read as "Option". The text
// ends up in mismatch messages.
std::string Value::type_name() const
{
    switch (m_tag) {
    case Tag::Empty:
        return "empty";
    case Tag::Unit:
        return "()";
    case Tag::Bool:
        return "bool";
    case Tag::Char:
        return "char";
    case Tag::I64:
        return "i64";
    case Tag::U64:
        return "u64";
    case Tag::F64:
        return "f64";
    case Tag::Type:
        return "Type";
    case Tag::Hash:
        return "Hash";
    case Tag::Ordering:
        return "Ordering";
    case Tag::None:
    case Tag::Some:
        return "Option";
    case Tag::Ok:
    case Tag::Err:
        return "Result";
    case Tag::Function:
    case Tag::Closure:
        return "Function";
    case Tag::String:
        return "String";
    case Tag::Bytes:
        return "Bytes";
    case Tag::Vec:
        return "Vec";
    case Tag::Tuple:
        return "Tuple";
    case Tag::Object:
        return "Object";
    case Tag::Range: {
        static constexpr char const* NAMES[]
            = { "Range", "RangeInclusive", "RangeFrom", "RangeTo", "RangeToInclusive", "RangeFull" };
        // A range keeps its kind in the header's `count`, so 4 gives "RangeToInclusive". The
        // remainder keeps the index inside the table, whose order must match the numbering of the
        // kinds.
        return NAMES[m_payload.object->count % 6];
    }
    case Tag::UnitStruct:
        // Here the payload is the `TypeInfo` itself, while a struct with fields reaches it through
        // the heap object's `owner`. In both cases `value_name` reports a variant under its enum's
        // name.
        return static_cast<TypeInfo const*>(m_payload.pointer)->value_name();
    case Tag::Struct:
        return static_cast<TypeInfo const*>(static_cast<heap::Inline const*>(m_payload.object)->owner)->value_name();
    case Tag::Native:
        return static_cast<heap::Native const*>(m_payload.object)->desc->full_name();
    }
    return "empty";
}

// Returns a copy, so a heap payload gains a reference and the `Err` box keeps its own. No borrow
// is taken on the box.
std::optional<Value> Value::err_payload() const
{
    if (m_tag != Tag::Err)
        return std::nullopt;
    return static_cast<heap::Boxed const*>(m_payload.object)->value;
}

namespace {

    VmError mismatch(char const* expected, Value const& found)
    {
        return VmError(
            VmErrorKind::TypeMismatch, std::string("expected `") + expected + "`, found `" + found.type_name() + "`");
    }

    // The caller must have checked that the tag is a heap one, because the payload is used as an
    // object pointer here.
    template<typename View> Result<Borrowed<View>, VmError> borrowed(Value const& v, View view)
    {
        heap::ReadBorrow borrow(v.raw_object());
        // Fails when the object's borrow state is negative, that is, exclusively borrowed or
        // taken.
        if (!borrow.ok())
            return fail(heap::access_error(*v.raw_object(), v.type_name()));
        // Moving the guard clears the local one, so its destructor leaves the count alone. A count
        // raised from 0 to 1 stays at 1 until the returned `Borrowed` is destroyed.
        return Borrowed<View>(std::move(borrow), view);
    }

} // namespace

std::optional<uint64_t> Value::native_type_hash() const
{
    if (m_tag != Tag::Native)
        return std::nullopt;
    return as<heap::Native>()->desc->hash.value;
}

Result<Borrowed<std::string_view>, VmError> Value::string_view() const
{
    if (m_tag != Tag::String)
        return fail(mismatch("String", *this));
    return borrowed(*this, as<heap::Buffer>()->view());
}

Result<Borrowed<std::string_view>, VmError> Value::bytes_view() const
{
    if (m_tag != Tag::Bytes)
        return fail(mismatch("Bytes", *this));
    return borrowed(*this, as<heap::Buffer>()->view());
}

Result<Borrowed<std::span<Value const>>, VmError> Value::vec_items() const
{
    if (m_tag != Tag::Vec)
        return fail(mismatch("Vec", *this));
    heap::Vec const* v = as<heap::Vec>();
    return borrowed(*this, std::span<Value const>(v->items, v->size));
}

Result<Borrowed<std::span<Value const>>, VmError> Value::tuple_items() const
{
    // Unit has no heap object to borrow, so the guard is built on null and the span is empty. This
    // must come before the tag check, which would report unit as a mismatch.
    if (m_tag == Tag::Unit)
        return Borrowed<std::span<Value const>>(heap::ReadBorrow(nullptr), {});
    if (m_tag != Tag::Tuple)
        return fail(mismatch("Tuple", *this));
    heap::Inline const* t = as<heap::Inline>();
    return borrowed(*this, std::span<Value const>(t->values(), t->count));
}

Result<Borrowed<std::span<heap::Entry const>>, VmError> Value::object_entries() const
{
    if (m_tag != Tag::Object)
        return fail(mismatch("Object", *this));
    heap::Map const* m = as<heap::Map>();
    return borrowed(*this, std::span<heap::Entry const>(m->entries, m->size));
}

// Entries go in one at a time, in the order given. The values are passed as const, so the caller
// keeps its own references.
Result<Value, VmError> Value::object(std::span<std::pair<std::string_view, Value> const> entries)
{
    auto made = object();
    if (!made)
        return made;
    heap::Map& m = *made->as<heap::Map>();
    for (auto const& [key, value] : entries) {
        // `try_insert` reports through this whether the key was already present; the result is the
        // same to this caller, so it goes unread.
        bool replaced = false;
        std::size_t failed = 0;
        // On failure `made` goes out of scope holding the only reference, which releases the
        // partly filled map.
        if (!heap::try_insert(m, key, value, nullptr, replaced, failed))
            return fail(heap::memory_error(failed));
    }
    return made;
}

// `None` carries no payload and gives nothing, like any unrelated value. Otherwise the result is a
// copy that shares a heap payload with the box.
std::optional<Value> Value::inner() const
{
    if (m_tag != Tag::Some && m_tag != Tag::Ok && m_tag != Tag::Err)
        return std::nullopt;
    return static_cast<heap::Boxed const*>(m_payload.object)->value;
}

Result<Value, VmError> Value::string(std::string_view text)
{
    heap::Buffer* b = heap::new_buffer(Tag::String, text);
    if (!b)
        return fail(heap::memory_error(text.size()));
    // A new object's header starts with `refs` at 1 and `adopt` does not raise it, so the returned
    // value becomes the sole owner.
    return adopt(b);
}

Result<Value, VmError> Value::bytes(std::string_view data)
{
    heap::Buffer* b = heap::new_buffer(Tag::Bytes, data);
    if (!b)
        return fail(heap::memory_error(data.size()));
    return adopt(b);
}

Result<Value, VmError> Value::vec(std::span<Value const> items)
{
    std::size_t failed = 0;
    // `failed` is an out parameter that supplies the size for the memory error.
    heap::Vec* v = heap::new_vec(items.size(), failed);
    if (!v)
        return fail(heap::memory_error(failed));
    // Builds each element in place. Assignment would first release whatever value the slot seemed
    // to hold, which needs a live `Value` there.
    for (std::size_t i = 0; i < items.size(); ++i)
        new (&v->items[i]) Value(items[i]);
    // Set once the elements exist, since `vec_items` takes its span length from `size`.
    v->size = items.size();
    return adopt(v);
}

Result<Value, VmError> Value::tuple(std::span<Value const> items)
{
    // The empty tuple is the unit value and allocates nothing, which `tuple_items` mirrors when
    // reading. An empty `vec` still gets its own heap object.
    if (items.empty())
        return Value();
    std::size_t failed = 0;
    heap::Inline* t = heap::new_inline(Tag::Tuple, nullptr, items.size(), failed);
    if (!t)
        return fail(heap::memory_error(failed));
    // Plain assignment here relies on the slots already holding live values, since it releases the
    // old one before storing the copy.
    for (std::size_t i = 0; i < items.size(); ++i)
        t->values()[i] = items[i];
    return adopt(t);
}

Result<Value, VmError> Value::object()
{
    std::size_t failed = 0;
    heap::Map* m = heap::new_map(failed);
    if (!m)
        return fail(heap::memory_error(failed));
    return adopt(m);
}

namespace {

    // Shared by `some`, `ok` and `err`, whose boxes differ only in tag. `inner` is taken by value,
    // so if allocation fails its reference is dropped on return.
    Result<Value, VmError> boxed(Tag tag, Value inner)
    {
        auto* b = heap::make_object<heap::Boxed>(tag);
        if (!b)
            return fail(heap::memory_error(sizeof(heap::Boxed)));
        // The move hands over the payload's reference without touching its count and leaves
        // `inner` as unit.
        b->value = std::move(inner);
        return Value::adopt(b);
    }

} // namespace

Result<Value, VmError> Value::some(Value inner)
{
    return boxed(Tag::Some, std::move(inner));
}

Result<Value, VmError> Value::ok(Value inner)
{
    return boxed(Tag::Ok, std::move(inner));
}

Result<Value, VmError> Value::err(Value inner)
{
    return boxed(Tag::Err, std::move(inner));
}

} // namespace rune
