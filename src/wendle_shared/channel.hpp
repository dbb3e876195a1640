#pragma once
// An unbounded queue between threads whose ends notice when the other end is
// gone: the receiver sees the queue closed once every sender has been
// dropped, a sender fails once the receiver has been dropped. A sender can be
// cloned, so several threads may send to one receiver.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace wendle_shared::channel {

template<typename T> struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> items;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

template<typename T> class Sender {
public:
    explicit Sender(std::shared_ptr<State<T>> state)
        : m_state(std::move(state))
    {
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept
    {
        close();
        m_state = std::move(other.m_state);
        return *this;
    }
    Sender(Sender const&) = delete;
    Sender& operator=(Sender const&) = delete;
    ~Sender() { close(); }

    /// Another sender to the same receiver; the queue stays open while any
    /// sender lives.
    Sender clone() const
    {
        if (m_state) {
            std::lock_guard lock(m_state->mutex);
            ++m_state->senders;
        }
        return Sender(m_state, Cloned {});
    }

    /// False when the receiver is gone; the item is dropped then.
    bool send(T item)
    {
        if (!m_state)
            return false;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->receiver_alive)
                return false;
            m_state->items.push_back(std::move(item));
        }
        m_state->arrived.notify_one();
        return true;
    }

private:
    struct Cloned { };
    Sender(std::shared_ptr<State<T>> state, Cloned)
        : m_state(std::move(state))
    {
    }

    void close()
    {
        if (!m_state)
            return;
        bool last = false;
        {
            std::lock_guard lock(m_state->mutex);
            last = --m_state->senders == 0;
        }
        if (last)
            m_state->arrived.notify_all();
        m_state.reset();
    }

    std::shared_ptr<State<T>> m_state;
};

template<typename T> class Receiver {
public:
    explicit Receiver(std::shared_ptr<State<T>> state)
        : m_state(std::move(state))
    {
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        close();
        m_state = std::move(other.m_state);
        return *this;
    }
    Receiver(Receiver const&) = delete;
    Receiver& operator=(Receiver const&) = delete;
    ~Receiver() { close(); }

    /// Waits for the next item; none once the queue is empty and every
    /// sender is gone.
    std::optional<T> receive()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->arrived.wait(lock, [&] { return !m_state->items.empty() || m_state->senders == 0; });
        return take(lock);
    }

    /// Waits at most `limit` for the next item; none when nothing came in
    /// that time or nothing more can come.
    template<typename Rep, typename Period> std::optional<T> receive_for(std::chrono::duration<Rep, Period> limit)
    {
        if (!m_state)
            return std::nullopt;
        std::unique_lock lock(m_state->mutex);
        m_state->arrived.wait_for(lock, limit, [&] { return !m_state->items.empty() || m_state->senders == 0; });
        return take(lock);
    }

    /// The next item if one is waiting; never blocks.
    std::optional<T> try_receive()
    {
        if (!m_state)
            return std::nullopt;
        std::unique_lock lock(m_state->mutex);
        return take(lock);
    }

    /// How many items wait now; more may come at any time.
    std::size_t waiting() const
    {
        if (!m_state)
            return 0;
        std::lock_guard lock(m_state->mutex);
        return m_state->items.size();
    }

    /// Nothing is left to take and nothing more can come: every sender is
    /// gone.
    bool closed() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return m_state->items.empty() && m_state->senders == 0;
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>&)
    {
        if (m_state->items.empty())
            return std::nullopt;
        std::optional<T> item(std::move(m_state->items.front()));
        m_state->items.pop_front();
        return item;
    }

    void close()
    {
        if (!m_state)
            return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            dropped.swap(m_state->items);
        }
        m_state.reset();
    }

    std::shared_ptr<State<T>> m_state;
};

template<typename T> std::pair<Sender<T>, Receiver<T>> make()
{
    auto state = std::make_shared<State<T>>();
    return { Sender<T>(state), Receiver<T>(state) };
}

} // namespace wendle_shared::channel
