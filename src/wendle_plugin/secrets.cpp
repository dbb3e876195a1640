#include "wendle_plugin/secrets.hpp"

namespace wendle_plugin::secrets {

wendle_shared::Result<std::optional<std::string>> MemoryKeychain::get(std::string_view account)
{
    std::lock_guard lock(m_lock);
    auto it = m_entries.find(account);
    if (it == m_entries.end())
        return std::optional<std::string>();
    return std::optional<std::string>(it->second);
}

wendle_shared::Result<void> MemoryKeychain::set(std::string_view account, std::string_view secret)
{
    std::lock_guard lock(m_lock);
    m_entries.insert_or_assign(std::string(account), std::string(secret));
    return wendle_shared::ok();
}

wendle_shared::Result<void> MemoryKeychain::remove(std::string_view account)
{
    std::lock_guard lock(m_lock);
    if (auto it = m_entries.find(account); it != m_entries.end())
        m_entries.erase(it);
    return wendle_shared::ok();
}

} // namespace wendle_plugin::secrets
