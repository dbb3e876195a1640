#pragma once

// A keychain holding what a test puts in it. It records the names asked for,
// and may fail to read (`broken`), refuse to keep anything (`refuse`) or
// refuse to let go of anything (`stuck`).
// A remote vault's threads ask it too, beside the application's, so each
// call holds its lock.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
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
        std::lock_guard hold(m_lock);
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

private:
    std::mutex m_lock;
};

} // namespace wendle_test
