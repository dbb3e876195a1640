/*
 * Hands out one client per server, ties each to a keychain entry for its sign-in, and works out
 * this computer's device record. Servers::client looks the address up and, on a miss, runs make
 * and then keep. A worker can run make alone, since it doesn't touch the map; keep then decides
 * which client stays. Map and keychain account both go by the tidied address, so spellings that
 * tidy alike share a client. The map has no lock, so calls that reach it belong on one thread.
 */
#include "wendle_app/remote/servers.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "wendle_app/logging.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::remote {

namespace client = wendle_remote::client;

// An empty instance counts as none. The result is the key sign-ins are stored under, so changing
// its form would leave the existing ones unfound.
std::string account_for(std::string_view address, std::optional<std::string> const& instance)
{
    if (instance && !instance->empty())
        return fmt::format("multi/{}/server/{}", *instance, address);
    return fmt::format("server/{}", address);
}

KeychainKeep::KeychainKeep(std::string account, std::shared_ptr<Keychain> keychain)
    : m_account(std::move(account))
    , m_keychain(std::move(keychain))
{
}

std::optional<std::string> KeychainKeep::load()
{
    if (!m_keychain)
        return std::nullopt;
    auto value = m_keychain->get(m_account);
    if (!value)
        return std::nullopt;
    return *value;
}

void KeychainKeep::store(std::optional<std::string> text)
{
    if (!m_keychain)
        return;
    // No text means signing out, which removes the entry. The wipe has to follow set(), which
    // still reads the text, and it clears this function's own copy.
    auto done = text ? m_keychain->set(m_account, *text) : m_keychain->remove(m_account);
    if (text)
        wipe(*text);
    if (!done)
        WENDLE_WARN(
            "wendle::remote", fmt::format("Couldn't keep the way back in to a server: {}", done.error().message()));
}

std::shared_ptr<client::Client> Servers::client(
    std::string_view address, std::shared_ptr<Keychain> const& keychain, std::optional<std::string> const& instance)
{
    if (auto found = known(address))
        return found;
    return keep(make(address, keychain, instance));
}

std::shared_ptr<client::Client> Servers::known(std::string_view address) const
{
    auto it = m_clients.find(client::tidy_address(address));
    return it == m_clients.end() ? nullptr : it->second;
}

std::shared_ptr<client::Client> Servers::make(
    std::string_view address, std::shared_ptr<Keychain> keychain, std::optional<std::string> const& instance)
{
    std::string const tidy = client::tidy_address(address);
    auto keep = std::make_shared<KeychainKeep>(account_for(tidy, instance), std::move(keychain));
    return std::make_shared<client::Client>(tidy, std::move(keep));
}

std::shared_ptr<client::Client> Servers::keep(std::shared_ptr<client::Client> made)
{
    // try_emplace leaves an existing entry alone, so callers must go on with the client returned,
    // not with `made`.
    return m_clients.try_emplace(made->address(), made).first->second;
}

wendle_remote::proto::Device device(std::string_view id, DeviceSources const& sources)
{
    auto env = sources.env ? sources.env : [](char const* name) -> std::optional<std::string> {
        char const* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto usable = [](std::optional<std::string> const& value) {
        return value && wendle_shared::utf8::is_valid(*value) && !wendle_shared::utf8::trim(*value).empty();
    };
    std::string name;
    if (auto host = env("HOSTNAME"); usable(host)) {
        name = *host;
    } else if (auto computer = env("COMPUTERNAME"); usable(computer)) {
        name = *computer;
    } else if (auto file = wendle_fs::io::read_file(sources.hostname);
               file && usable(std::string(wendle_shared::utf8::trim(*file)))) {
        // Trimmed because the file usually ends in a newline; names from the environment are kept
        // as they are.
        name = std::string(wendle_shared::utf8::trim(*file));
    } else {
        name = "wendle on linux";
    }
    std::string device_id = id.empty() ? name : std::string(id);
    return { std::move(device_id), std::move(name) };
}

} // namespace wendle_app::remote
