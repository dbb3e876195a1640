#pragma once

// One result handed from a worker thread to the UI thread, which polls for it
// once a frame without blocking. Dropping the receiver closes the channel: a
// worker finishing later drops its result.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "wendle_core/vault/rescan.hpp"

namespace wendle_app::app {

template<typename T> struct OneShot {
    std::mutex mutex;
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_gone = false;
};

template<typename T> class Sender {
public:
    explicit Sender(std::shared_ptr<OneShot<T>> shot)
        : m_shot(std::move(shot))
    {
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    Sender(Sender const&) = delete;
    ~Sender()
    {
        if (!m_shot)
            return;
        std::lock_guard lock(m_shot->mutex);
        m_shot->sender_gone = true;
    }

    /// False when nobody listens any more (the value is dropped).
    bool send(T value)
    {
        std::lock_guard lock(m_shot->mutex);
        if (m_shot->receiver_gone)
            return false;
        m_shot->value = std::move(value);
        return true;
    }

private:
    std::shared_ptr<OneShot<T>> m_shot;
};

template<typename T> class Receiver {
public:
    explicit Receiver(std::shared_ptr<OneShot<T>> shot)
        : m_shot(std::move(shot))
    {
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        close();
        m_shot = std::move(other.m_shot);
        return *this;
    }
    Receiver(Receiver const&) = delete;
    ~Receiver() { close(); }

    struct Waiting { };
    struct Closed { };
    using Polled = std::variant<Waiting, Closed, T>;

    /// The value when it came, Closed when the worker ended without one.
    Polled poll()
    {
        std::lock_guard lock(m_shot->mutex);
        if (m_shot->value) {
            T out = std::move(*m_shot->value);
            m_shot->value.reset();
            return out;
        }
        if (m_shot->sender_gone)
            return Closed {};
        return Waiting {};
    }

private:
    void close()
    {
        if (!m_shot)
            return;
        std::lock_guard lock(m_shot->mutex);
        m_shot->receiver_gone = true;
        m_shot->value.reset();
    }

    std::shared_ptr<OneShot<T>> m_shot;
};

/// A sender and its receiver.
template<typename T> std::pair<Sender<T>, Receiver<T>> one_shot()
{
    auto shot = std::make_shared<OneShot<T>>();
    return { Sender<T>(shot), Receiver<T>(shot) };
}

/// What a background rescan hands back.
using RescanResult = wendle_shared::Result<wendle_core::vault::Rescan>;

} // namespace wendle_app::app
