#pragma once

// Where plugin secrets, server sign-ins and kept vault keys are stored. The
// store is shared by every thread that needs a secret, so implementations
// guard their own state.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_plugin/manifest.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::settings {
struct SettingSpec;
}
namespace wendle_plugin::store {
struct Store;
struct Value;
}

namespace wendle_plugin::secrets {

/// A store of secret texts by account name.
class Keychain {
public:
    virtual ~Keychain() = default;
    /// The secret kept under `account`; none when there is no entry; an error
    /// in the store's own words when it can't be read.
    virtual wendle_shared::Result<std::optional<std::string>> get(std::string_view account) = 0;
    /// Keeps `secret` under `account`, replacing what was there.
    virtual wendle_shared::Result<void> set(std::string_view account, std::string_view secret) = 0;
    /// Drops the entry of `account`; an account with no entry is no failure.
    virtual wendle_shared::Result<void> remove(std::string_view account) = 0;
};

/// Keeps its entries in this process's memory only; for previews and tests.
class MemoryKeychain final : public Keychain {
public:
    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override;
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override;
    wendle_shared::Result<void> remove(std::string_view account) override;

private:
    std::mutex m_lock;
    std::map<std::string, std::string, std::less<>> m_entries;
};

/// The longest secret name, in bytes.
inline constexpr std::size_t MAX_SECRET_NAME = 128;
/// The largest secret value, in bytes.
inline constexpr std::size_t MAX_SECRET_BYTES = 16 * 1024;

/// One plugin's secrets: each lives in the keychain as "{plugin id}/{name}",
/// and the plugin's store lists only their names, so they can be found and
/// removed with the plugin. The keychain and the list change one after the
/// other: a keychain failure leaves the list as it was. Changes to the store
/// are in memory; its owner writes the file. Failures never hold a value.
class Secrets {
public:
    Secrets(manifest::PluginId plugin, std::shared_ptr<Keychain> keychain);

    /// The secret's value; none when it has no entry. The keychain's failure
    /// comes back unchanged; the store's list isn't asked.
    wendle_shared::Result<std::optional<std::string>> get(std::string_view name) const;
    /// Keeps the value and lists the name in `store` once.
    wendle_shared::Result<void> set(store::Store& store, std::string_view name, std::string_view value) const;
    /// Drops the secret, then its name; a failure keeps the name listed.
    wendle_shared::Result<void> remove(store::Store& store, std::string_view name) const;
    /// Overwrites the secret without any store, for threads that hold none.
    /// The name isn't listed, so whoever owns the store must list it.
    wendle_shared::Result<void> replace(std::string_view name, std::string_view value) const;
    /// The secret setting's value as its check gives it; its default when
    /// nothing is kept, the keychain fails or the spec now refuses the value.
    store::Value setting(settings::SettingSpec const& spec) const;
    /// Keeps `text` as the secret setting's value after its check; an empty
    /// text removes it, so it reads as its default again.
    wendle_shared::Result<void> set_setting(
        store::Store& store, settings::SettingSpec const& spec, std::string_view text) const;
    /// Removes every secret `store` lists, in order; stops at the first
    /// failure, with the names before it gone from the list.
    wendle_shared::Result<void> delete_all(store::Store& store) const;

    manifest::PluginId const& plugin() const { return m_plugin; }

private:
    std::string entry(std::string_view name) const;

    manifest::PluginId m_plugin;
    std::shared_ptr<Keychain> m_keychain;
};

/// "“{name}” can't name a secret: use letters, digits, _, - and ." unless
/// the name is 1 to 128 of those.
wendle_shared::Result<void> check_secret_name(std::string_view name);
/// "a secret holds up to 16 KB" for a longer value.
wendle_shared::Result<void> check_secret_size(std::string_view value);

/// The secret name that holds a secret setting's value: "setting.{key}".
std::string setting_secret(std::string_view key);

/// An installed plugin's store file, read for the secrets it lists: the one
/// list of them. An empty store when there's no file; fails with "its store
/// can't be read: {}", of kind InvalidData when the file isn't a store.
wendle_shared::Result<store::Store> kept_list(std::filesystem::path const& config, manifest::PluginId const& plugin);

/// Removes every secret an installed plugin's store file lists from
/// `keychain`; the file is left as it was. A plugin with no store file has
/// nothing to remove. Fails with "its store can't be read: {}" when the file
/// can't be read or isn't a store, else with the keychain's first failure.
wendle_shared::Result<void> delete_kept(
    std::shared_ptr<Keychain> keychain, std::filesystem::path const& config, manifest::PluginId const& plugin);

} // namespace wendle_plugin::secrets
