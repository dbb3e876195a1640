// Vec, Object, Tuple and Range.

#include "rune/std/support.hpp"

#include "rune/budget.hpp"

#include <vector>

namespace rune::stdlib {

namespace {

    ItemPath const VEC { "std", "vec", "Vec" };
    ItemPath const OBJECT { "std", "object", "Object" };
    ItemPath const TUPLE { "std", "tuple", "Tuple" };
    ItemPath const RANGE { "std", "ops", "Range" };

    // Handlers that change the vector pass `write`; those that only read it leave it false. The
    // object's name is fixed here, so the handlers share one wording for a wrong argument.
    Result<heap::Vec*, VmError> vec_arg(std::span<Value const> args, std::size_t i, bool write = false)
    {
        return object_arg<heap::Vec>(args, i, Tag::Vec, "Vec", write);
    }

    Result<heap::Map*, VmError> map_arg(std::span<Value const> args, std::size_t i, bool write = false)
    {
        return object_arg<heap::Map>(args, i, Tag::Object, "Object", write);
    }

    // Returned wherever `budget::step()` answers false, so that a long loop inside a native
    // function ends with the Budget kind and not as a panic.
    VmError budget_spent()
    {
        return VmError(VmErrorKind::Budget, "Halted: the instruction budget ran out (limited)");
    }

    // Wrapping a value in Some can itself fail, so callers return this status and do not assume
    // that `result` was set.
    Status some_of(Value v, Value& result)
    {
        return made(Value::some(std::move(v)), result);
    }

    /// Whether two values are equal; values of different kinds are not
    /// (where `==` would call it an error).
    Result<bool, VmError> same(NativeCall& cx, Value const& a, Value const& b)
    {
        // The two integer tags are treated as one family, so 3 and 3u64 go on to `equal`, while an
        // integer and a String stop at the kind test with false.
        bool const integers
            = (a.tag() == Tag::I64 || a.tag() == Tag::U64) && (b.tag() == Tag::I64 || b.tag() == Tag::U64);
        if (!integers && a.kind() != b.kind())
            return false;
        if (integers && a.tag() != b.tag()) {
            // `-1 == 1u64` would be out of range; it is just not equal.
            bool const negative = (a.tag() == Tag::I64 && a.raw_i64() < 0) || (b.tag() == Tag::I64 && b.raw_i64() < 0);
            if (negative)
                return false;
        }
        return equal(cx, a, b);
    }

    // --- Vec -----------------------------------------------------------------------

    Status vec_new(NativeCall&, std::span<Value>, Value& result)
    {
        return made(Value::vec(), result);
    }

    Status vec_with_capacity(NativeCall&, std::span<Value> args, Value& result)
    {
        auto n = count_arg(args, 0);
        if (!n)
            return fail(std::move(n).error());
        // `failed` receives the size that could not be had, and the error reports it. It means
        // something only when the pointer is null.
        std::size_t failed = 0;
        heap::Vec* v = heap::new_vec(*n, failed);
        if (!v)
            return fail(heap::memory_error(failed));
        result = Value::adopt(v);
        return {};
    }

    // Reads an index argument. A negative integer becomes SIZE_MAX, which lies past the end of any
    // collection, so `get(-1)` gives None and `remove(-1)` is out of bounds, with no special case
    // in the callers. Other values that are not a count keep their error.
    Result<std::size_t, VmError> index_of(std::span<Value const> args, std::size_t i)
    {
        if (auto n = args[i].as_i64(); n && *n < 0)
            return SIZE_MAX;
        auto n = count_arg(args, i);
        if (!n)
            return fail(std::move(n).error());
        return static_cast<std::size_t>(*n);
    }

    VmError out_of_bounds()
    {
        return VmError(VmErrorKind::Missing, "index out of bounds");
    }

    Status vec_get(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0);
        auto i = index_of(args, 1);
        if (!v)
            return fail(std::move(v).error());
        if (!i)
            return fail(std::move(i).error());
        // An index equal to the size is already past the last item: with 3 items, 2 gives Some and
        // 3 gives None.
        if (*i >= (*v)->size) {
            result = Value::none();
            return {};
        }
        return some_of((*v)->items[*i], result);
    }

    Status vec_push(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        result = Value::unit();
        // The argument is moved into the vector, so its stack slot no longer holds the value
        // afterwards.
        return push_to(**v, std::move(args[1]));
    }

    Status vec_pop(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        heap::Vec& vec = **v;
        if (vec.size == 0) {
            result = Value::none();
            return {};
        }
        // The item is moved out before its slot is destroyed. The slot still needs its destructor
        // call, since a moved-from value is a living object, and the size drops first so that the
        // vector no longer counts it.
        Value last = std::move(vec.items[vec.size - 1]);
        vec.items[--vec.size].~Value();
        return some_of(std::move(last), result);
    }

    Status vec_insert(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        auto i = index_of(args, 1);
        if (!v)
            return fail(std::move(v).error());
        if (!i)
            return fail(std::move(i).error());
        heap::Vec& vec = **v;
        // An index equal to the size is allowed here, unlike in `remove`: it appends.
        if (*i > vec.size)
            return fail(out_of_bounds());
        // A placeholder opens one more slot. Growth is the step that can fail, so it comes before
        // any item moves and a refusal leaves the vector as it was.
        if (Status pushed = push_to(vec, Value()); !pushed)
            return pushed;
        // Shifts from the back, since going forward would overwrite items not yet moved. Inserting
        // x at 1 in [a, b, c] moves c to 3, then b to 2, and x takes slot 1, giving [a, x, b, c].
        for (std::size_t k = vec.size - 1; k > *i; --k)
            vec.items[k] = std::move(vec.items[k - 1]);
        vec.items[*i] = std::move(args[2]);
        result = Value::unit();
        return {};
    }

    Status vec_remove(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        auto i = index_of(args, 1);
        if (!v)
            return fail(std::move(v).error());
        if (!i)
            return fail(std::move(i).error());
        heap::Vec& vec = **v;
        if (*i >= vec.size)
            return fail(out_of_bounds());
        result = std::move(vec.items[*i]);
        // Closes the gap from the front: removing index 0 of [a, b, c] puts b in 0 and c in 1.
        // Slot 2 is then left moved-from, and the line after the loop destroys it and lowers the
        // size to 2.
        for (std::size_t k = *i; k + 1 < vec.size; ++k)
            vec.items[k] = std::move(vec.items[k + 1]);
        vec.items[--vec.size].~Value();
        return {};
    }

    Status vec_clear(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        heap::Vec& vec = **v;
        // Emptied before the values go: releasing one may reach this vector.
        std::size_t const n = vec.size;
        vec.size = 0;
        for (std::size_t k = 0; k < n; ++k)
            vec.items[k].~Value();
        result = Value::unit();
        return {};
    }

    /// The items of a Vec, a Tuple or a bounded integer range, copied.
    Result<std::vector<Value>, VmError> items_of(std::span<Value const> args, std::size_t i)
    {
        Value const& from = args[i];
        std::vector<Value> out;
        switch (from.tag()) {
        case Tag::Vec: {
            auto v = vec_arg(args, i);
            if (!v)
                return fail(std::move(v).error());
            // Copied while the vector is known to be readable. The caller may then change the same
            // vector without disturbing the list it reads from.
            out.assign((*v)->items, (*v)->items + (*v)->size);
            return out;
        }
        case Tag::Tuple: {
            auto const* t = from.as<heap::Inline>();
            if (!heap::can_read(*t))
                return fail(err::bad_argument(i, heap::access_error(*t, "Tuple")));
            out.assign(t->values(), t->values() + t->count);
            return out;
        }
        // Unit stands for the tuple without items, so it gives an empty list and not an error.
        case Tag::Unit:
            return out;
        case Tag::Range: {
            auto const* r = from.as<heap::Range>();
            auto a = r->start.as_i64();
            auto b = r->end.as_i64();
            bool const bounded = r->kind() == heap::RangeKind::HalfOpen || r->kind() == heap::RangeKind::Inclusive;
            // A range that lacks an end, or whose ends `as_i64` cannot give, leaves the switch and
            // gets the "cannot be iterated" error below.
            if (bounded && a && b) {
                int64_t const end = r->kind() == heap::RangeKind::Inclusive ? *b : *b - 1;
                for (int64_t k = *a; k <= end; ++k) {
                    // Each item costs one step. The loop runs inside a native function, so without
                    // this a range such as `0..9000000000000000000` would grow the list with no
                    // instruction being counted.
                    if (!budget::step())
                        return fail(budget_spent());
                    out.push_back(Value::integer(k));
                    // Leaves before `++k`, which would overflow when `end` is the largest i64. For
                    // `0..=2` the loop adds 0, 1 and 2 and stops here.
                    if (k == end)
                        break;
                }
                return out;
            }
            break;
        }
        default:
            break;
        }
        return fail(err::bad_argument(
            i, VmError(VmErrorKind::Unsupported, "`" + user_text(from.type_name()) + "` cannot be iterated")));
    }

    Status vec_extend(NativeCall&, std::span<Value> args, Value& result)
    {
        // The items are read before the vector is borrowed: `v.extend(v)`.
        auto items = items_of(args, 1);
        if (!items)
            return fail(std::move(items).error());
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        std::size_t failed = 0;
        // Room for all the items is taken at once, so a refusal comes before the first one is
        // added and the vector keeps its old contents. Extending [1, 2] with itself reserves 2
        // more and gives [1, 2, 1, 2].
        if (!heap::try_reserve(**v, items->size(), failed))
            return fail(heap::memory_error(failed));
        for (Value& item : *items) {
            if (Status pushed = push_to(**v, std::move(item)); !pushed)
                return pushed;
        }
        result = Value::unit();
        return {};
    }

    Status vec_resize(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        auto n = count_arg(args, 1);
        if (!v)
            return fail(std::move(v).error());
        if (!n)
            return fail(std::move(n).error());
        heap::Vec& vec = **v;
        if (*n < vec.size) {
            std::size_t const old = vec.size;
            // The size is lowered before the values are destroyed, for the reason given in
            // `vec_clear`: code reached by a release must not find slots that are already dead.
            vec.size = *n;
            for (std::size_t k = *n; k < old; ++k)
                vec.items[k].~Value();
        } else {
            std::size_t failed = 0;
            // The reserve takes the number of extra items, not the new total: going from 2 to 5
            // asks for 3. An unchanged size asks for 0 and the loop does nothing.
            if (!heap::try_reserve(vec, *n - vec.size, failed))
                return fail(heap::memory_error(failed));
            while (vec.size < *n) {
                // Slots past the size hold no value yet, so each is constructed in place;
                // assigning would first release whatever bytes lie there. The size grows after
                // each construction and so counts only living values.
                new (&vec.items[vec.size]) Value(args[2]);
                ++vec.size;
            }
        }
        result = Value::unit();
        return {};
    }

    /// Values charged to the allowance while they live: the sort's own
    /// buffers.
    class Scratch {
    public:
        Scratch() = default;
        // Not copyable, since a copy would refund the same charge a second time.
        Scratch(Scratch const&) = delete;
        Scratch& operator=(Scratch const&) = delete;
        ~Scratch()
        {
            // The values are released first, so the allowance grows only once they are gone.
            m_values.clear();
            memory::refund(m_charged);
        }
        Status reserve(std::size_t n)
        {
            std::size_t bytes = 0;
            if (!memory::multiply(n, sizeof(Value), bytes) || !memory::charge(bytes))
                return fail(heap::memory_error(bytes ? bytes : SIZE_MAX));
            // Only a charge that was granted is added, so the destructor gives back exactly what
            // was taken. The vector's storage does not come from `memory::allocate`, which is why
            // it is charged by hand.
            m_charged += bytes;
            m_values.reserve(m_values.size() + n);
            return {};
        }
        std::vector<Value>& values() { return m_values; }

    private:
        std::vector<Value> m_values;
        std::size_t m_charged = 0;
    };

    /// Sorts `vec` stably by `before_or_same(a, b)` (false: b goes first).
    /// A merge sort between two buffers of our own: whatever the comparator
    /// answers, every read stays inside them, and the vector (borrowed
    /// exclusively meanwhile, so the comparator cannot change it) takes the
    /// result only when every comparison succeeded.
    template<typename Compare> Status merge_sort(heap::Vec& vec, Compare&& before_or_same)
    {
        std::size_t const n = vec.size;
        if (n < 2)
            return {};
        Scratch a;
        Scratch b;
        // Both buffers are charged before anything is copied. If the second is refused, `a` gives
        // back its own charge on the way out and the vector has not been touched.
        if (Status s = a.reserve(n); !s)
            return s;
        if (Status s = b.reserve(n); !s)
            return s;
        std::vector<Value>& from = a.values();
        std::vector<Value>& to = b.values();
        from.assign(vec.items, vec.items + n);
        // The merge writes by index, so the second buffer must already hold `n` values to be
        // overwritten.
        to.resize(n);
        std::vector<Value>* src = &from;
        std::vector<Value>* dst = &to;
        // Each pass merges neighbouring sorted runs of `width` items into runs twice as long. Five
        // items take three passes, with widths 1, 2 and 4.
        for (std::size_t width = 1; width < n; width *= 2) {
            for (std::size_t lo = 0; lo < n; lo += 2 * width) {
                // Clamped because the last run may be short or missing. With n = 5, width = 2 and
                // lo = 4, both `mid` and `hi` are 5, so the second run is empty and the last item
                // is copied across as it is.
                std::size_t const mid = std::min(lo + width, n);
                std::size_t const hi = std::min(lo + 2 * width, n);
                std::size_t i = lo;
                std::size_t j = mid;
                std::size_t k = lo;
                // The left run's item is passed first and wins when the answer is true, so equal
                // items keep their order. Items are copied, not moved, so `src` stays whole during
                // the pass. A comparison that fails returns from here with only the buffers
                // written.
                while (i < mid && j < hi) {
                    auto keep = before_or_same((*src)[i], (*src)[j]);
                    if (!keep)
                        return fail(std::move(keep).error());
                    (*dst)[k++] = *keep ? (*src)[i++] : (*src)[j++];
                }
                // At most one of these two loops has work: the run that was not used up is already
                // sorted and follows as it stands.
                while (i < mid)
                    (*dst)[k++] = (*src)[i++];
                while (j < hi)
                    (*dst)[k++] = (*src)[j++];
            }
            // After the swap `src` is the buffer just written, so it holds the result when the
            // loop ends. With five items the three swaps leave it pointing at `b`.
            std::swap(src, dst);
        }
        for (std::size_t k = 0; k < n; ++k)
            vec.items[k] = std::move((*src)[k]);
        return {};
    }

    Status vec_sort(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        // Held until the sort has returned. Ordering two values gets `cx` and may run code, which
        // must not change the vector whose items are replaced at the end.
        heap::WriteBorrow const hold(*v);
        result = Value::unit();
        return merge_sort(**v, [&](Value const& x, Value const& y) -> Result<bool, VmError> {
            // One step per comparison keeps the cost of a large sort within the script's budget.
            if (!budget::step())
                return fail(budget_spent());
            auto order = total_order(cx, x, y);
            if (!order)
                return fail(std::move(order).error());
            // Zero counts as in order, which is what makes the sort stable: for equal items the
            // left one is kept.
            return *order <= 0;
        });
    }

    Status vec_sort_by(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0, true);
        if (!v)
            return fail(std::move(v).error());
        // The handler keeps its own copy of the function value for the whole sort and does not
        // depend on the argument slot while scripts run.
        Value const comparator = args[1];
        heap::WriteBorrow const hold(*v);
        result = Value::unit();
        return merge_sort(**v, [&](Value const& x, Value const& y) -> Result<bool, VmError> {
            // `call` moves its arguments in, so it is given copies; the originals must stay in the
            // merge buffers.
            Value pair[] = { x, y };
            auto answer = cx.call(comparator, pair);
            if (!answer)
                return fail(std::move(answer).error());
            // The comparator is script code and may return anything. Another type ends the sort
            // with an error, and the vector keeps its old order.
            if (answer->tag() != Tag::Ordering)
                return fail(VmError(
                    VmErrorKind::TypeMismatch, "expected `Ordering`, found `" + user_text(answer->type_name()) + "`"));
            // Read as signed, so that a payload with all bits set is -1 and not a huge number.
            // Negative and zero answers keep the left item first, and a positive one puts the
            // right item first.
            return static_cast<int64_t>(answer->raw_u64()) <= 0;
        });
    }

    Status vec_contains(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0);
        if (!v)
            return fail(std::move(v).error());
        // Compared over a copy: equality of native values may run code.
        std::vector<Value> const items((*v)->items, (*v)->items + (*v)->size);
        // Stops at the first match. Because `same` answers false for values of different kinds,
        // searching [1, "a"] for "a" passes over the 1 without an error.
        for (Value const& item : items) {
            auto hit = same(cx, item, args[1]);
            if (!hit)
                return fail(std::move(hit).error());
            if (*hit) {
                result = Value::boolean(true);
                return {};
            }
        }
        result = Value::boolean(false);
        return {};
    }

    Status vec_join(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0);
        auto sep = text_arg(args, 1);
        if (!v)
            return fail(std::move(v).error());
        if (!sep)
            return fail(std::move(sep).error());
        heap::Buffer* out = heap::new_buffer(Tag::String, "");
        if (!out)
            return fail(heap::memory_error(sizeof(heap::Buffer)));
        // Adopted before it is filled, so that the early returns below do not leak the buffer.
        // After a failure `result` may therefore hold part of the text, and the returned status is
        // what counts.
        result = Value::adopt(out);
        for (std::size_t k = 0; k < (*v)->size; ++k) {
            Value const& item = (*v)->items[k];
            auto piece = item.string_view();
            // The position is 0 because the bad item sits inside the vector, which is the first
            // argument.
            if (!piece)
                return fail(err::bad_argument(0, std::move(piece).error()));
            std::size_t failed = 0;
            // The separator goes before each item except the first: ["a", "b", "c"] with "-" gives
            // "a-b-c", a single item gets no separator, and an empty vector gives an empty String.
            if ((k > 0 && !heap::try_append(*out, **sep, failed)) || !heap::try_append(*out, **piece, failed))
                return fail(heap::memory_error(failed));
        }
        return {};
    }

    Status vec_clone(NativeCall&, std::span<Value> args, Value& result)
    {
        auto v = vec_arg(args, 0);
        if (!v)
            return fail(std::move(v).error());
        return made(Value::vec(std::span<Value const>((*v)->items, (*v)->size)), result);
    }

    // --- Object --------------------------------------------------------------------

    Status object_new(NativeCall&, std::span<Value>, Value& result)
    {
        return made(Value::object(), result);
    }

    Status object_insert(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0, true);
        auto key = text_arg(args, 1);
        if (!m)
            return fail(std::move(m).error());
        if (!key)
            return fail(std::move(key).error());
        Value old;
        bool replaced = false;
        std::size_t failed = 0;
        if (!heap::try_insert(**m, **key, std::move(args[2]), &old, replaced, failed))
            return fail(heap::memory_error(failed));
        // `replaced` decides the answer, not the contents of `old`: a new key gives None, and a
        // key already present gives Some with the value it held before.
        if (!replaced) {
            result = Value::none();
            return {};
        }
        return some_of(std::move(old), result);
    }

    Status object_remove(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0, true);
        auto key = text_arg(args, 1);
        if (!m)
            return fail(std::move(m).error());
        if (!key)
            return fail(std::move(key).error());
        Value removed;
        // A missing key is not an error; the script gets None and can tell it from a removed
        // value, which comes back in Some.
        if (!heap::remove(**m, **key, removed)) {
            result = Value::none();
            return {};
        }
        return some_of(std::move(removed), result);
    }

    Status object_contains_key(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0);
        auto key = text_arg(args, 1);
        if (!m)
            return fail(std::move(m).error());
        if (!key)
            return fail(std::move(key).error());
        result = Value::boolean(heap::find(static_cast<heap::Map const&>(**m), **key) != nullptr);
        return {};
    }

    Status object_get(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0);
        auto key = text_arg(args, 1);
        if (!m)
            return fail(std::move(m).error());
        if (!key)
            return fail(std::move(key).error());
        heap::Entry const* e = heap::find(static_cast<heap::Map const&>(**m), **key);
        // None means that the key is absent. A key whose stored value is itself None comes back as
        // Some(None), so the two cases stay apart.
        if (!e) {
            result = Value::none();
            return {};
        }
        return some_of(e->value, result);
    }

    Status object_clear(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0, true);
        if (!m)
            return fail(std::move(m).error());
        // The keys are copied into strings of their own first, because removing an entry changes
        // the map they would otherwise be read from.
        std::vector<std::string> keys;
        for (uint32_t k = 0; k < (*m)->size; ++k)
            keys.emplace_back((*m)->entries[k].key_view());
        for (std::string const& key : keys) {
            // Declared inside the loop so that each value is released after its entry has left the
            // map and before the next removal.
            Value removed;
            (void)heap::remove(**m, key, removed);
        }
        result = Value::unit();
        return {};
    }

    // One body serves `keys` and `values`. Both walk the entries in the same order, so as long as
    // the map is unchanged the item at index k of one list belongs to the item at index k of the
    // other.
    template<bool keys> Status object_list(NativeCall&, std::span<Value> args, Value& result)
    {
        auto m = map_arg(args, 0);
        if (!m)
            return fail(std::move(m).error());
        heap::Map const& map = **m;
        std::size_t failed = 0;
        // Made with room for every entry, which is why the loop below can write slots directly
        // without growing the vector.
        heap::Vec* v = heap::new_vec(map.size, failed);
        if (!v)
            return fail(heap::memory_error(failed));
        // From here `result` owns the vector, so a key that cannot be allocated halfway leaves a
        // list that is still released properly.
        result = Value::adopt(v);
        for (uint32_t k = 0; k < map.size; ++k) {
            Value item = map.entries[k].value;
            if constexpr (keys) {
                auto key = Value::string(map.entries[k].key_view());
                if (!key)
                    return fail(std::move(key).error());
                item = std::move(*key);
            }
            // Constructed in place, as the slot holds no value yet, and counted only afterwards,
            // so the size covers finished items alone.
            new (&v->items[v->size]) Value(std::move(item));
            ++v->size;
        }
        return {};
    }

    // --- Tuple and Range -----------------------------------------------------------

    Status tuple_get(NativeCall&, std::span<Value> args, Value& result)
    {
        auto i = index_of(args, 1);
        if (!i)
            return fail(std::move(i).error());
        // Unit has no heap object to read, so it is answered before `object_arg` asks for a Tuple.
        // The index is checked earlier, so a bad one is an error here too.
        if (args[0].tag() == Tag::Unit) {
            result = Value::none();
            return {};
        }
        auto t = object_arg<heap::Inline>(args, 0, Tag::Tuple, "Tuple", false);
        if (!t)
            return fail(std::move(t).error());
        if (*i >= (*t)->count) {
            result = Value::none();
            return {};
        }
        return some_of((*t)->values()[*i], result);
    }

    Status range_contains(NativeCall& cx, std::span<Value> args, Value& result)
    {
        auto r = object_arg<heap::Range>(args, 0, Tag::Range, "Range", false);
        if (!r)
            return fail(std::move(r).error());
        heap::Range const& range = **r;
        Value const& x = args[1];
        bool inside = true;
        heap::RangeKind const kind = range.kind();
        // Only these three kinds have a start to compare with. The others skip this test and
        // `inside` stays true.
        if (kind == heap::RangeKind::HalfOpen || kind == heap::RangeKind::Inclusive || kind == heap::RangeKind::From) {
            auto order = total_order(cx, range.start, x);
            if (!order)
                return fail(std::move(order).error());
            inside = *order <= 0;
        }
        // Skipped when the start has already ruled the value out, and for the two kinds without an
        // end. A full range runs neither test and so contains every value, of whatever type.
        if (inside && kind != heap::RangeKind::From && kind != heap::RangeKind::Full) {
            auto order = total_order(cx, x, range.end);
            if (!order)
                return fail(std::move(order).error());
            bool const closed = kind == heap::RangeKind::Inclusive || kind == heap::RangeKind::ToInclusive;
            // Inclusive kinds accept a value equal to the end: for 3, `1..=3` compares 0 <= 0 and
            // gives true, while `1..3` compares 0 < 0 and gives false.
            inside = closed ? *order <= 0 : *order < 0;
        }
        result = Value::boolean(inside);
        return {};
    }

    /// `is_readable(x)` and `is_writable(x)`: whether a shared value may be
    /// read or changed now; copy values always may.
    template<bool write> Status access_test(NativeCall&, std::span<Value> args, Value& result)
    {
        Value const& v = args[0];
        bool ok = true;
        // The answer describes this moment only and takes no borrow, so a later call may find the
        // value in another state.
        if (v.is_heap())
            ok = write ? heap::can_write(*v.raw_object()) : heap::can_read(*v.raw_object());
        result = Value::boolean(ok);
        return {};
    }

} // namespace

void install_collections(Module& m)
{
    ItemPath const mem { "std", "mem" };
    function(m, mem, "is_readable", 1, access_test<false>);
    function(m, mem, "is_writable", 1, access_test<true>);

    // A named list keeps its tags alive through all the calls below that use it.
    std::initializer_list<Tag> const vec = { Tag::Vec };
    function(m, VEC, "new", 0, vec_new);
    function(m, VEC, "with_capacity", 1, vec_with_capacity);
    for (ItemPath const* type : { &VEC, &OBJECT, &TUPLE }) {
        function(m, *type, "len", 1, length);
        function(m, *type, "is_empty", 1, is_empty);
    }
    // The number counts the receiver as well: `push` reads args[0] and args[1], so it is 2.
    // Handlers index their arguments without testing how many there are, so this number must
    // change together with the handler.
    function(m, VEC, "push", 2, vec_push);
    function(m, VEC, "pop", 1, vec_pop);
    function(m, VEC, "clone", 1, vec_clone);
    method(m, vec, VEC, "get", 2, vec_get);
    method(m, vec, VEC, "insert", 3, vec_insert);
    method(m, vec, VEC, "remove", 2, vec_remove);
    method(m, vec, VEC, "clear", 1, vec_clear);
    method(m, vec, VEC, "extend", 2, vec_extend);
    method(m, vec, VEC, "resize", 3, vec_resize);
    method(m, vec, VEC, "sort", 1, vec_sort);
    method(m, vec, VEC, "sort_by", 2, vec_sort_by);
    method(m, vec, VEC, "contains", 2, vec_contains);
    method(m, vec, VEC, "join", 2, vec_join);

    std::initializer_list<Tag> const object = { Tag::Object };
    function(m, OBJECT, "new", 0, object_new);
    method(m, object, OBJECT, "insert", 3, object_insert);
    method(m, object, OBJECT, "remove", 2, object_remove);
    method(m, object, OBJECT, "contains_key", 2, object_contains_key);
    method(m, object, OBJECT, "get", 2, object_get);
    method(m, object, OBJECT, "clear", 1, object_clear);
    method(m, object, OBJECT, "keys", 1, object_list<true>);
    method(m, object, OBJECT, "values", 1, object_list<false>);

    // Registered for Unit as well, so that `get` on the tuple without items reaches `tuple_get`
    // and gives None.
    method(m, { Tag::Tuple, Tag::Unit }, TUPLE, "get", 2, tuple_get);
    method(m, { Tag::Range }, RANGE, "contains", 2, range_contains);
}

} // namespace rune::stdlib
