#pragma once
// Per-context memory: small values kept between frames, keyed by widget id
// and value type (an open header's bool, a scroll offset, an area's size).
// Entries put in as persisted are written by `save` and read back by
// `restore`, so chosen state survives a restart; temporary ones are not.

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "gui/layer.hpp"
#include "gui/math.hpp"
#include "wendle_shared/result.hpp"

namespace gui::memory {

using layer::Id;

/// How a value type is saved: specialise with a stable `name` (it is written
/// next to every value), `save` and `load` (none for text it cannot read).
template<typename T> struct Persist;

template<> struct Persist<bool> {
    static constexpr std::string_view name = "bool";
    static std::string save(bool v) { return v ? "true" : "false"; }
    static std::optional<bool> load(std::string_view text);
};
template<> struct Persist<float> {
    static constexpr std::string_view name = "f32";
    static std::string save(float v);
    static std::optional<float> load(std::string_view text);
};
template<> struct Persist<double> {
    static constexpr std::string_view name = "f64";
    static std::string save(double v);
    static std::optional<double> load(std::string_view text);
};
template<> struct Persist<std::int64_t> {
    static constexpr std::string_view name = "i64";
    static std::string save(std::int64_t v);
    static std::optional<std::int64_t> load(std::string_view text);
};
template<> struct Persist<std::uint64_t> {
    static constexpr std::string_view name = "u64";
    static std::string save(std::uint64_t v);
    static std::optional<std::uint64_t> load(std::string_view text);
};
template<> struct Persist<std::string> {
    static constexpr std::string_view name = "str";
    static std::string save(std::string const& v) { return v; }
    static std::optional<std::string> load(std::string_view text) { return std::string(text); }
};
template<> struct Persist<math::Vec2> {
    static constexpr std::string_view name = "vec2";
    static std::string save(math::Vec2 v);
    static std::optional<math::Vec2> load(std::string_view text);
};
template<> struct Persist<math::Rect> {
    static constexpr std::string_view name = "rect";
    static std::string save(math::Rect const& v);
    static std::optional<math::Rect> load(std::string_view text);
};

class Memory {
public:
    /// The value of type T under `id`, or null.
    template<typename T> T* get(Id id)
    {
        if (Entry* e = find(id, typeid(T)))
            return std::any_cast<T>(&e->value);
        return nullptr;
    }
    template<typename T> std::optional<T> get_copy(Id id)
    {
        if (T* v = get<T>(id))
            return *v;
        return std::nullopt;
    }
    /// Kept for the context's life only.
    template<typename T> void insert_temp(Id id, T value) { put<T>(id, std::move(value), nullptr, {}); }
    /// The temporary value under `id`, inserted as `init` when absent.
    template<typename T> T& get_temp_or_insert(Id id, T init = T {})
    {
        if (T* v = get<T>(id))
            return *v;
        return put<T>(id, std::move(init), nullptr, {});
    }
    /// Kept, and written by `save`.
    template<typename T> void insert_persisted(Id id, T value)
    {
        put<T>(id, std::move(value), &save_any<T>, Persist<T>::name);
    }
    /// The persisted value under `id`: this context's, or else the one read by
    /// `restore`, or else `init`.
    template<typename T> T& get_persisted_or_insert(Id id, T init = T {})
    {
        if (T* v = get<T>(id))
            return *v;
        if (auto text = take_saved(id, Persist<T>::name)) {
            if (std::optional<T> loaded = Persist<T>::load(*text))
                init = std::move(*loaded);
        }
        return put<T>(id, std::move(init), &save_any<T>, Persist<T>::name);
    }
    template<typename T> void remove(Id id) { m_entries.erase(Key { id.value, typeid(T) }); }
    /// Forgets everything, saved texts not yet read included.
    void clear();
    std::size_t size() const { return m_entries.size(); }

    /// The persisted entries as text, and the restored ones no widget asked for
    /// yet (so state of a screen not shown this run is not lost).
    std::string save() const;
    /// Reads text written by `save`. Damaged text is an error and changes nothing.
    wendle_shared::Result<void> restore(std::string_view text);

private:
    struct Key {
        std::uint64_t id;
        std::type_index type;
        bool operator==(Key const&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(Key const& k) const { return k.id ^ (k.type.hash_code() * 0x9e3779b97f4a7c15ull); }
    };
    using SaveFn = std::string (*)(std::any const&);
    struct Entry {
        std::any value;
        /// Set for persisted entries.
        SaveFn save = nullptr;
        std::string_view type_name;
    };

    template<typename T> static std::string save_any(std::any const& v)
    {
        return Persist<T>::save(*std::any_cast<T>(&v));
    }
    template<typename T> T& put(Id id, T value, SaveFn save, std::string_view type_name)
    {
        Entry& e = m_entries[Key { id.value, typeid(T) }];
        // Assigned in place when the entry holds one already: a value too big
        // for std::any's own room would otherwise be allocated anew each time.
        if constexpr (std::is_move_assignable_v<T>) {
            if (T* held = std::any_cast<T>(&e.value)) {
                *held = std::move(value);
                e.save = save;
                e.type_name = type_name;
                return *held;
            }
        }
        e.value = std::move(value);
        e.save = save;
        e.type_name = type_name;
        return *std::any_cast<T>(&e.value);
    }
    Entry* find(Id id, std::type_info const& type);
    std::optional<std::string> take_saved(Id id, std::string_view type_name);

    std::unordered_map<Key, Entry, KeyHash> m_entries;
    std::map<std::pair<std::uint64_t, std::string>, std::string, std::less<>> m_saved;
};

} // namespace gui::memory

namespace gui {
using memory::Memory;
} // namespace gui
