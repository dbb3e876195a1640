#pragma once

// A process-wide value written at most once and read from any thread: the
// first write wins and later ones are ignored.

#include <mutex>
#include <optional>
#include <utility>

namespace wendle_shared {

template<typename T> class SetOnce {
public:
    /// Stores `value` unless a value is there already; gives whether it was stored.
    bool set(T value)
    {
        std::lock_guard guard(m_lock);
        if (m_value)
            return false;
        m_value = std::move(value);
        return true;
    }

    /// A copy of the value, none while unset.
    std::optional<T> get() const
    {
        std::lock_guard guard(m_lock);
        return m_value;
    }

    bool is_set() const { return get().has_value(); }

private:
    mutable std::mutex m_lock;
    std::optional<T> m_value;
};

} // namespace wendle_shared
