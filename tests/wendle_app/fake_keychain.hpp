#pragma once

// A keychain holding what a test puts in it. It records the names asked for,
// and may fail to read (`broken`), refuse to keep anything (`refuse`),
// refuse to let go of anything (`stuck`) or hold its readers (`hold_reads`).
// A remote vault's threads ask it too, beside the application's, so each
// call holds its lock.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wendle_app/keychain.hpp"

namespace wendle_test {

class FakeKeychain final : public wendle_app::keychain::Keychain {
public:
    std::map<std::string, std::string, std::less<>> entries;
    bool broken = false;
    bool refuse = false;
    bool stuck = false;
    std::vector<std::string> asked;

    wendle_shared::Result<std::optional<std::string>> get(std::string_view name) override
    {
        std::unique_lock hold(m_lock);
        if (m_held && std::this_thread::get_id() == m_window) {
            ++m_here;
        } else if (m_held) {
            ++m_waiting;
            m_opened.wait(hold, [&] { return !m_held; });
            --m_waiting;
        }
        asked.emplace_back(name);
        if (broken)
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, "keychain locked");
        auto it = entries.find(name);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }
    wendle_shared::Result<void> set(std::string_view name, std::string_view secret) override
    {
        std::lock_guard hold(m_lock);
        if (refuse)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "the keychain is locked");
        entries.insert_or_assign(std::string(name), std::string(secret));
        return wendle_shared::ok();
    }
    wendle_shared::Result<void> remove(std::string_view name) override
    {
        std::lock_guard hold(m_lock);
        if (stuck)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "the keychain is locked");
        entries.erase(std::string(name));
        return wendle_shared::ok();
    }

    /// From now on reads wait until `let_go`, as a locked or slow desktop
    /// keyring keeps its callers waiting. A read on the thread that made the
    /// keychain, the window's in a test, doesn't wait but is counted, so a
    /// read left on the window's thread fails a test rather than hangs it.
    void hold_reads()
    {
        std::lock_guard hold(m_lock);
        m_held = true;
    }
    void let_go()
    {
        std::lock_guard hold(m_lock);
        m_held = false;
        m_opened.notify_all();
    }
    /// A read waits on another thread.
    bool held()
    {
        std::lock_guard hold(m_lock);
        return m_waiting > 0;
    }
    /// The reads made on the window's thread while reads were held.
    int read_here()
    {
        std::lock_guard hold(m_lock);
        return m_here;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    std::thread::id const m_window = std::this_thread::get_id();
    bool m_held = false;
    int m_waiting = 0;
    int m_here = 0;
};

} // namespace wendle_test
