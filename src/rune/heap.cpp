/*
 * Creates, grows, empties and frees the heap objects behind script values, with storage taken from
 * and given back to `memory`. A release names the size that was allocated, so objects of varying
 * size keep the capacity, count or charge they were made with. Operations that can be refused
 * return null or false and leave existing contents alone; those with a `failed` parameter report
 * the bytes refused there, or SIZE_MAX when a size or count limit is passed. `destroy` frees
 * through a per-thread list, so objects that die during a release are queued instead of freed
 * recursively. Maps keep entries in insertion order and use a hash index once they outgrow a short
 * linear scan.
 */
#include "rune/heap.hpp"

#include <algorithm>
#include <new>

namespace rune::heap {

VmError memory_error(std::size_t bytes)
{
    return VmError(VmErrorKind::Memory, "out of memory: " + std::to_string(bytes) + " bytes could not be allocated");
}

// --- Release ---------------------------------------------------------------------

namespace {

    // Objects whose last reference went, waiting to release their own
    // values. A list through the dead objects themselves (their reference
    // count and borrow state are no longer needed), so releasing a chain a
    // million deep neither recurses nor allocates.
    thread_local Object* t_dead = nullptr;
    thread_local bool t_releasing = false;

    // The link overwrites the first bytes of the object, so `refs` and `borrow` must stay its
    // first members: `free_object` still reads `tag` afterwards.
    void set_next(Object* o, Object* next)
    {
        static_assert(sizeof(Object*) <= sizeof(o->refs) + sizeof(o->borrow));
        std::memcpy(static_cast<void*>(o), &next, sizeof next);
    }

    Object* next_of(Object* o)
    {
        Object* next = nullptr;
        std::memcpy(&next, static_cast<void const*>(o), sizeof next);
        return next;
    }

    std::size_t inline_size(std::size_t count)
    {
        return sizeof(Inline) + count * sizeof(Value);
    }

    // Destroys the values held, then the object, then returns the storage. Destroying a value may
    // call `destroy` again, which only queues while the loop there is running, so the stack stays
    // flat. Call it only from that loop.
    void free_object(Object* o)
    {
        switch (o->tag) {
        case Tag::String:
        case Tag::Bytes: {
            Buffer* b = static_cast<Buffer*>(o);
            memory::release(b->data, b->capacity);
            b->~Buffer();
            memory::release(b, sizeof(Buffer));
            return;
        }
        case Tag::Vec: {
            Vec* v = static_cast<Vec*>(o);
            for (std::size_t i = 0; i < v->size; ++i)
                v->items[i].~Value();
            memory::release(v->items, v->capacity * sizeof(Value));
            v->~Vec();
            memory::release(v, sizeof(Vec));
            return;
        }
        case Tag::Tuple:
        case Tag::Struct:
        case Tag::Closure: {
            Inline* in = static_cast<Inline*>(o);
            // Copied out because the count gives the size to release after the object holding it
            // has ended.
            std::size_t const count = in->count;
            Value* values = in->values();
            for (std::size_t i = 0; i < count; ++i)
                values[i].~Value();
            in->~Inline();
            memory::release(in, inline_size(count));
            return;
        }
        case Tag::Some:
        case Tag::Ok:
        case Tag::Err: {
            Boxed* b = static_cast<Boxed*>(o);
            b->~Boxed();
            memory::release(b, sizeof(Boxed));
            return;
        }
        case Tag::Range: {
            Range* r = static_cast<Range*>(o);
            r->~Range();
            memory::release(r, sizeof(Range));
            return;
        }
        case Tag::Native: {
            Native* n = static_cast<Native*>(o);
            // The payload goes first, through the type's own operations, while the header that
            // points to them is still alive.
            n->ops->destroy(n->payload());
            std::size_t const charged = n->charged;
            n->~Native();
            memory::release_charged(n, charged);
            return;
        }
        case Tag::Object: {
            Map* m = static_cast<Map*>(o);
            // Key bytes are separate allocations released by hand; the entry's destructor takes
            // care of the value.
            for (uint32_t i = 0; i < m->size; ++i) {
                memory::release(m->entries[i].key, m->entries[i].key_size);
                m->entries[i].~Entry();
            }
            memory::release(m->entries, std::size_t { m->capacity } * sizeof(Entry));
            memory::release(m->index, std::size_t { m->index_capacity } * sizeof(uint32_t));
            m->~Map();
            memory::release(m, sizeof(Map));
            return;
        }
        default:
            return;
        }
    }

} // namespace

// Queues the object and, unless a release is already under way on this thread, frees until the
// list is empty. For a vector holding the last reference to a string, the outer call frees the
// vector, the nested call queues the string and returns, and the loop's next turn frees it.
void destroy(Object* object)
{
    set_next(object, t_dead);
    t_dead = object;
    if (t_releasing)
        return;
    t_releasing = true;
    while (t_dead) {
        // The link is read and the head moved on before the free, which ends the memory holding
        // the link and may push new objects onto the list.
        Object* const o = t_dead;
        t_dead = next_of(o);
        free_object(o);
    }
    t_releasing = false;
}

// --- Native objects ------------------------------------------------------------

namespace {

    Native* allocate_native(TypeDesc const& desc, NativeOps const& ops, std::size_t& failed)
    {
        // The charge, not the bytes allocated, is what a refusal reports, and it is stored in the
        // object so that the release gives back the same amount.
        std::size_t const charge = native_charge(ops.size);
        void* const at = memory::allocate_charged(sizeof(Native) + ops.size, charge);
        if (!at) {
            failed = charge;
            return nullptr;
        }
        // The payload is still raw memory here. The caller must fill it before the object can be
        // released, because `free_object` destroys it unconditionally. `desc` and `ops` are kept
        // as pointers and must outlive the object.
        Native* const n = new (at) Native();
        n->tag = Tag::Native;
        n->desc = &desc;
        n->ops = &ops;
        n->charged = charge;
        return n;
    }

} // namespace

// Moves the payload in through `relocate`, which runs only once memory is granted; on a refusal
// the payload has not been touched and remains the caller's.
Native* new_native(TypeDesc const& desc, NativeOps const& ops, void* payload, std::size_t& failed)
{
    Native* const n = allocate_native(desc, ops, failed);
    if (n)
        ops.relocate(payload, n->payload());
    return n;
}

// Null has two meanings, told apart by `failed`: 0 when the type has no copy operation, otherwise
// the size that was refused.
Native* copy_native(Native const& from, std::size_t& failed)
{
    failed = 0;
    if (!from.ops->copy)
        return nullptr;
    Native* const n = allocate_native(*from.desc, *from.ops, failed);
    if (n)
        from.ops->copy(from.payload(), n->payload());
    return n;
}

// --- Buffers ---------------------------------------------------------------------

Buffer* new_buffer(Tag tag, std::string_view text, std::size_t capacity)
{
    // The capacity is at least the text's size. When both are zero nothing is allocated and `data`
    // stays null.
    capacity = std::max(capacity, text.size());
    char* data = nullptr;
    if (capacity > 0) {
        data = static_cast<char*>(memory::allocate(capacity));
        if (!data)
            return nullptr;
        if (!text.empty())
            std::memcpy(data, text.data(), text.size());
    }
    // The characters are allocated before the object, so a refusal here has to give them back.
    Buffer* b = make_object<Buffer>(tag);
    if (!b) {
        memory::release(data, capacity);
        return nullptr;
    }
    b->data = data;
    b->size = text.size();
    b->capacity = capacity;
    return b;
}

bool try_reserve(Buffer& buffer, std::size_t extra, std::size_t& failed)
{
    // The subtraction cannot wrap because `size` never exceeds `capacity`; adding `extra` to
    // `size` could, hence the checked addition below.
    if (extra <= buffer.capacity - buffer.size)
        return true;
    std::size_t needed = 0;
    if (__builtin_add_overflow(buffer.size, extra, &needed)) {
        failed = SIZE_MAX;
        return false;
    }
    // Doubling keeps repeated appends cheap, with a floor of 8 and `needed` as the minimum. At
    // capacity 8 and size 6, 5 more bytes need 11 and get 16; 20 more need 26 and get 26.
    std::size_t capacity = buffer.capacity > SIZE_MAX / 2 ? SIZE_MAX : std::max<std::size_t>(buffer.capacity * 2, 8);
    capacity = std::max(capacity, needed);
    char* const data = static_cast<char*>(memory::allocate(capacity));
    if (!data) {
        failed = capacity;
        return false;
    }
    if (buffer.size > 0)
        std::memcpy(data, buffer.data, buffer.size);
    memory::release(buffer.data, buffer.capacity);
    buffer.data = data;
    buffer.capacity = capacity;
    return true;
}

bool try_append(Buffer& buffer, std::string_view text, std::size_t& failed)
{
    if (text.empty())
        return true;
    // The text may lie inside the buffer itself (`s += s`).
    std::size_t const offset = static_cast<std::size_t>(text.data() - buffer.data);
    bool const inside = text.data() >= buffer.data && text.data() < buffer.data + buffer.size;
    if (!try_reserve(buffer, text.size(), failed))
        return false;
    // Growing releases the old storage, so text from inside the buffer is found again by its
    // offset in the new one. For `s += s` the offset is 0 and the original size is appended once,
    // since `size` changes only afterwards.
    char const* const from = inside ? buffer.data + offset : text.data();
    std::memmove(buffer.data + buffer.size, from, text.size());
    buffer.size += text.size();
    return true;
}

// --- Vec -------------------------------------------------------------------------

Vec* new_vec(std::size_t capacity, std::size_t& failed)
{
    Value* items = nullptr;
    if (capacity > 0) {
        std::size_t bytes = 0;
        // Checked here so that the plain product in the release below, and in later releases of
        // this vector, cannot overflow.
        if (!memory::multiply(capacity, sizeof(Value), bytes)) {
            failed = SIZE_MAX;
            return nullptr;
        }
        items = static_cast<Value*>(memory::allocate(bytes));
        if (!items) {
            failed = bytes;
            return nullptr;
        }
    }
    Vec* v = make_object<Vec>(Tag::Vec);
    if (!v) {
        memory::release(items, capacity * sizeof(Value));
        failed = sizeof(Vec);
        return nullptr;
    }
    v->items = items;
    v->capacity = capacity;
    return v;
}

bool try_reserve(Vec& vec, std::size_t extra, std::size_t& failed)
{
    if (extra <= vec.capacity - vec.size)
        return true;
    std::size_t needed = 0;
    if (__builtin_add_overflow(vec.size, extra, &needed)) {
        failed = SIZE_MAX;
        return false;
    }
    // Growth goes 0, 4, 8, 16 and so on, or straight to `needed` when that is larger. Near the top
    // of the range doubling is skipped because it could wrap.
    std::size_t capacity = vec.capacity > SIZE_MAX / 4 ? needed : std::max<std::size_t>(vec.capacity * 2, 4);
    capacity = std::max(capacity, needed);
    std::size_t bytes = 0;
    if (!memory::multiply(capacity, sizeof(Value), bytes)) {
        failed = SIZE_MAX;
        return false;
    }
    Value* const items = static_cast<Value*>(memory::allocate(bytes));
    if (!items) {
        failed = bytes;
        return false;
    }
    // Values are moved one at a time and each moved-from slot is destroyed, so the old storage
    // holds no live values when it is released.
    for (std::size_t i = 0; i < vec.size; ++i) {
        new (&items[i]) Value(std::move(vec.items[i]));
        vec.items[i].~Value();
    }
    memory::release(vec.items, vec.capacity * sizeof(Value));
    vec.items = items;
    vec.capacity = capacity;
    return true;
}

// The value is taken by value, so pushing a copy of one of the vector's own elements stays valid
// when the storage moves. On a refusal it is dropped with the parameter.
bool try_push(Vec& vec, Value value, std::size_t& failed)
{
    if (!try_reserve(vec, 1, failed))
        return false;
    new (&vec.items[vec.size]) Value(std::move(value));
    ++vec.size;
    return true;
}

// --- Inline objects ------------------------------------------------------------

Inline* new_inline(Tag tag, void const* owner, std::size_t count, std::size_t& failed)
{
    std::size_t bytes = 0;
    // The count has to fit the 32-bit field, and the header must still fit on top of the values'
    // bytes.
    if (count > UINT32_MAX || !memory::multiply(count, sizeof(Value), bytes) || bytes > SIZE_MAX - sizeof(Inline)) {
        failed = SIZE_MAX;
        return nullptr;
    }
    bytes += sizeof(Inline);
    Inline* in = make_object<Inline>(tag, bytes, static_cast<uint32_t>(count));
    if (!in) {
        failed = bytes;
        return nullptr;
    }
    in->owner = owner;
    Value* values = in->values();
    // Every slot starts as a live default value, so callers can assign to it and `free_object` can
    // destroy all `count` of them even if some were never set.
    for (std::size_t i = 0; i < count; ++i)
        new (&values[i]) Value();
    return in;
}

// --- Object ----------------------------------------------------------------------

uint32_t hash_key(std::string_view key)
{
    // FNV-1a: keys are short and this only spreads them over the slots.
    uint32_t h = 2166136261u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

namespace {

    constexpr uint32_t LINEAR_LIMIT = 8;

    Entry const* find_entry(Map const& map, std::string_view key, uint32_t hash)
    {
        // A map without an index is scanned in order. The hash is compared first, so the key bytes
        // are read only when it matches.
        if (!map.index) {
            for (uint32_t i = 0; i < map.size; ++i) {
                Entry const& e = map.entries[i];
                if (e.hash == hash && e.key_view() == key)
                    return &e;
            }
            return nullptr;
        }
        uint32_t const mask = map.index_capacity - 1;
        // Linear probing: a slot holds the entry's position plus one, and 0 means empty and ends
        // the search. It ends because growth keeps at least half the slots empty. The capacity is
        // a power of two, which lets the mask wrap the slot number.
        for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
            uint32_t const at = map.index[slot];
            if (at == 0)
                return nullptr;
            Entry const& e = map.entries[at - 1];
            if (e.hash == hash && e.key_view() == key)
                return &e;
        }
    }

    // Takes the first empty slot from the hash onwards. The key must not be in the index yet and a
    // slot must be free, as neither is checked.
    void place(Map& map, uint32_t entry)
    {
        uint32_t const mask = map.index_capacity - 1;
        uint32_t slot = map.entries[entry].hash & mask;
        while (map.index[slot] != 0)
            slot = (slot + 1) & mask;
        map.index[slot] = entry + 1;
    }

    /// Builds the index for `entries` entries (done after growth or a
    /// removal); false when refused.
    bool rebuild_index(Map& map, uint32_t entries, std::size_t& failed)
    {
        if (entries <= LINEAR_LIMIT) {
            memory::release(map.index, std::size_t { map.index_capacity } * sizeof(uint32_t));
            map.index = nullptr;
            map.index_capacity = 0;
            return true;
        }
        // The smallest power of two from 16 up that leaves half the slots empty: 9 entries need 18
        // and get 32, which lasts up to 16 entries; the 17th asks for 64.
        uint32_t capacity = 16;
        while (capacity < entries * 2)
            capacity *= 2;
        if (capacity != map.index_capacity) {
            auto* index = static_cast<uint32_t*>(memory::allocate(std::size_t { capacity } * sizeof(uint32_t)));
            if (!index) {
                failed = std::size_t { capacity } * sizeof(uint32_t);
                return false;
            }
            memory::release(map.index, std::size_t { map.index_capacity } * sizeof(uint32_t));
            map.index = index;
            map.index_capacity = capacity;
        }
        std::memset(map.index, 0, std::size_t { capacity } * sizeof(uint32_t));
        // Places the entries present now, while `entries` may already count one that the caller is
        // about to add and place itself.
        for (uint32_t i = 0; i < map.size; ++i)
            place(map, i);
        return true;
    }

} // namespace

// Starts without entries or index; the first insertion allocates room for four entries.
Map* new_map(std::size_t& failed)
{
    Map* m = make_object<Map>(Tag::Object);
    if (!m)
        failed = sizeof(Map);
    return m;
}

Entry* find(Map& map, std::string_view key)
{
    return const_cast<Entry*>(find_entry(map, key, hash_key(key)));
}

Entry const* find(Map const& map, std::string_view key)
{
    return find_entry(map, key, hash_key(key));
}

bool try_insert(Map& map, std::string_view key, Value value, Value* old, bool& replaced, std::size_t& failed)
{
    uint32_t const hash = hash_key(key);
    replaced = false;
    // An existing key keeps its position and its key bytes; only the value changes. The old value
    // goes to `old` when given and is otherwise dropped by the assignment.
    if (Entry* e = const_cast<Entry*>(find_entry(map, key, hash))) {
        if (old)
            *old = std::move(e->value);
        e->value = std::move(value);
        replaced = true;
        return true;
    }
    if (map.size == UINT32_MAX || key.size() > UINT32_MAX) {
        failed = SIZE_MAX;
        return false;
    }
    // The map owns a copy of the key, so the caller's text need not outlive the call. Each refusal
    // after this point must release the copy.
    char* const key_copy = static_cast<char*>(memory::allocate(key.size()));
    if (!key_copy) {
        failed = key.size();
        return false;
    }
    if (!key.empty())
        std::memcpy(key_copy, key.data(), key.size());
    if (map.size == map.capacity) {
        uint32_t const capacity
            = map.capacity == 0 ? 4 : (map.capacity > UINT32_MAX / 2 ? UINT32_MAX : map.capacity * 2);
        auto* entries = static_cast<Entry*>(memory::allocate(std::size_t { capacity } * sizeof(Entry)));
        if (!entries) {
            memory::release(key_copy, key.size());
            failed = std::size_t { capacity } * sizeof(Entry);
            return false;
        }
        // The moved entry carries its key pointer along, so the key bytes are not released here,
        // only the emptied entry is ended.
        for (uint32_t i = 0; i < map.size; ++i) {
            new (&entries[i]) Entry(std::move(map.entries[i]));
            map.entries[i].~Entry();
        }
        memory::release(map.entries, std::size_t { map.capacity } * sizeof(Entry));
        map.entries = entries;
        map.capacity = capacity;
    }
    // With 8 entries the ninth builds the first index; after that it is rebuilt whenever the new
    // entry would fill more than half the slots.
    if (map.size + 1 > LINEAR_LIMIT && (map.index_capacity == 0 || (map.size + 1) * 2 > map.index_capacity)) {
        // The index first, so a refusal leaves the map as it was.
        uint32_t const saved = map.size;
        if (!rebuild_index(map, saved + 1, failed)) {
            memory::release(key_copy, key.size());
            return false;
        }
    }
    // Nothing from here on can be refused. The entry is complete before `place` reads its hash,
    // and `size` goes up last.
    Entry* e = new (&map.entries[map.size]) Entry();
    e->key = key_copy;
    e->key_size = static_cast<uint32_t>(key.size());
    e->hash = hash;
    e->value = std::move(value);
    if (map.index)
        place(map, map.size);
    ++map.size;
    return true;
}

// The value is handed out through `removed`. `key` may be the entry's own key, because it is last
// read by the lookup, before the key bytes are released.
bool remove(Map& map, std::string_view key, Value& removed)
{
    Entry* e = const_cast<Entry*>(find_entry(map, key, hash_key(key)));
    if (!e)
        return false;
    uint32_t const at = static_cast<uint32_t>(e - map.entries);
    removed = std::move(e->value);
    memory::release(e->key, e->key_size);
    e->~Entry();
    // Closing the gap one entry at a time keeps insertion order. Removing B from A, B, C moves C
    // from position 2 to 1.
    for (uint32_t i = at; i + 1 < map.size; ++i) {
        new (&map.entries[i]) Entry(std::move(map.entries[i + 1]));
        map.entries[i + 1].~Entry();
    }
    --map.size;
    if (map.index) {
        // The index never grows here: the slots already exist.
        std::memset(map.index, 0, std::size_t { map.index_capacity } * sizeof(uint32_t));
        // The index stores positions, and those after the gap have changed, so all entries are
        // placed again.
        for (uint32_t i = 0; i < map.size; ++i)
            place(map, i);
    }
    return true;
}

// Words a refusal that the caller has already decided on: a borrow state other than TAKEN is
// reported as a write borrow without being checked.
VmError access_error(Object const& object, std::string_view type_name)
{
    if (object.borrow == TAKEN)
        return VmError(VmErrorKind::Access, "`" + std::string(type_name) + "` was moved");
    return VmError(VmErrorKind::Access, "`" + std::string(type_name) + "` is borrowed for writing");
}

// Drops what an object holds while the object itself stays allocated, then marks it as moved. What
// remains must still suit `free_object`, which runs later when the last reference goes, and the
// caller must keep the object alive until this returns.
void empty(Object& o)
{
    switch (o.tag) {
    case Tag::String:
    case Tag::Bytes: {
        auto& b = static_cast<Buffer&>(o);
        memory::release(b.data, b.capacity);
        b.data = nullptr;
        b.size = b.capacity = 0;
        break;
    }
    case Tag::Vec: {
        auto& v = static_cast<Vec&>(o);
        Value* items = v.items;
        std::size_t const size = v.size;
        std::size_t const capacity = v.capacity;
        // The fields are cleared before the values are destroyed, so code reached by their release
        // finds an empty vector, not half-destroyed items.
        v.items = nullptr;
        v.size = v.capacity = 0;
        for (std::size_t i = 0; i < size; ++i)
            items[i].~Value();
        memory::release(items, capacity * sizeof(Value));
        break;
    }
    case Tag::Tuple:
    case Tag::Struct:
    case Tag::Closure: {
        auto& in = static_cast<Inline&>(o);
        // `count` stays, since it gives the size to release later; the slots get default values
        // that can be destroyed again.
        for (uint32_t i = 0; i < in.count; ++i)
            in.values()[i] = Value();
        break;
    }
    case Tag::Some:
    case Tag::Ok:
    case Tag::Err:
        static_cast<Boxed&>(o).value = Value();
        break;
    case Tag::Range:
        static_cast<Range&>(o).start = Value();
        static_cast<Range&>(o).end = Value();
        break;
    case Tag::Object: {
        auto& m = static_cast<Map&>(o);
        // Taking the last entry each time means none has to shift. The entry array, and the index
        // if there is one, stay until the map is freed.
        while (m.size > 0) {
            Value removed;
            remove(m, m.entries[m.size - 1].key_view(), removed);
        }
        break;
    }
    default:
        break;
    }
    // Set for every tag, including native objects, whose payload is left in place until
    // `free_object` destroys it.
    o.borrow = TAKEN;
}

} // namespace rune::heap
