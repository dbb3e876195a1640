/*
 * Guards what a plugin may keep as a secret and moves it between a keychain and the plugin's list
 * of names. A name is checked, prefixed with the plugin's id and handed to the keychain; once that
 * succeeds, the name list in the caller's store follows. Secret settings take the same path under
 * a derived name. Cleaning up after an installed plugin reads its store file from disk and removes
 * the listed names one at a time.
 */
#include "wendle_plugin/secrets.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "wendle_fs/io.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/store.hpp"

namespace wendle_plugin::secrets {

wendle_shared::Result<std::optional<std::string>> MemoryKeychain::get(std::string_view account)
{
    std::lock_guard lock(m_lock);
    auto it = m_entries.find(account);
    if (it == m_entries.end())
        return std::optional<std::string>();
    // The text is copied while the lock is held, so the result stays valid if another thread
    // replaces or erases the entry.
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

namespace wendle_plugin::secrets {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    // Plain byte ranges keep the locale out of it and refuse every byte of a non-ASCII letter. A
    // slash is refused too, so in "{plugin id}/{name}" the last slash is where the name starts.
    bool secret_name_byte(unsigned char byte)
    {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '_' || byte == '-' || byte == '.';
    }

} // namespace

Result<void> check_secret_name(std::string_view name)
{
    if (name.empty() || name.size() > MAX_SECRET_NAME
        || !std::ranges::all_of(name, [](char c) { return secret_name_byte(static_cast<unsigned char>(c)); }))
        return wendle_shared::fail(ErrorKind::InvalidInput,
            fmt::format("\u201c{}\u201d can't name a secret: use letters, digits, _, - and .", name));
    return wendle_shared::ok();
}

Result<void> check_secret_size(std::string_view value)
{
    if (value.size() > MAX_SECRET_BYTES)
        return wendle_shared::fail(
            ErrorKind::InvalidInput, fmt::format("a secret holds up to {} KB", MAX_SECRET_BYTES / 1024));
    return wendle_shared::ok();
}

Secrets::Secrets(manifest::PluginId plugin, std::shared_ptr<Keychain> keychain)
    : m_plugin(std::move(plugin))
    , m_keychain(std::move(keychain))
{
}

std::string Secrets::entry(std::string_view name) const
{
    return fmt::format("{}/{}", m_plugin.text(), name);
}

std::string setting_secret(std::string_view key)
{
    return fmt::format("setting.{}", key);
}

Result<std::optional<std::string>> Secrets::get(std::string_view name) const
{
    WENDLE_TRY(check_secret_name(name));
    return m_keychain->get(entry(name));
}

Result<void> Secrets::replace(std::string_view name, std::string_view value) const
{
    // The size first: a value too large is refused whatever it is named.
    WENDLE_TRY(check_secret_size(value));
    WENDLE_TRY(check_secret_name(name));
    return m_keychain->set(entry(name), value);
}

Result<void> Secrets::set(store::Store& store, std::string_view name, std::string_view value) const
{
    WENDLE_TRY(replace(name, value));
    store.secrets.emplace(name);
    return wendle_shared::ok();
}

Result<void> Secrets::remove(store::Store& store, std::string_view name) const
{
    WENDLE_TRY(check_secret_name(name));
    WENDLE_TRY(m_keychain->remove(entry(name)));
    if (auto it = store.secrets.find(std::string(name)); it != store.secrets.end())
        store.secrets.erase(it);
    return wendle_shared::ok();
}

store::Value Secrets::setting(settings::SettingSpec const& spec) const
{
    // Two separate tests follow: whether the keychain answered, then whether it had an entry.
    auto kept = get(setting_secret(spec.key));
    if (kept && *kept) {
        // Checked again on reading, because the spec may have become stricter since the text was
        // kept, say with a shorter max_length.
        if (auto checked = spec.check(store::Value(std::move(**kept))))
            return std::move(*checked);
    }
    return spec.default_value;
}

Result<void> Secrets::set_setting(store::Store& store, settings::SettingSpec const& spec, std::string_view text) const
{
    if (!spec.is_secret_text())
        return wendle_shared::fail(
            ErrorKind::InvalidInput, fmt::format("\u201c{}\u201d isn't a secret setting", spec.key));
    std::string const name = setting_secret(spec.key);
    // Comes before the spec's check, so clearing works whatever the spec accepts.
    if (text.empty())
        return remove(store, name);
    // Just the verdict is used here; the text is stored as given.
    WENDLE_TRY(spec.check(store::Value(std::string(text))));
    return set(store, name, text);
}

Result<void> Secrets::delete_all(store::Store& store) const
{
    // A copy, since remove() erases from store.secrets and would invalidate an iterator walking
    // it.
    std::vector<std::string> const names(store.secrets.begin(), store.secrets.end());
    for (std::string const& name : names)
        WENDLE_TRY(remove(store, name));
    return wendle_shared::ok();
}

Result<store::Store> kept_list(std::filesystem::path const& config, manifest::PluginId const& plugin)
{
    auto text = wendle_fs::io::read_file(installed::store_path(config, plugin));
    if (!text) {
        // Only a file that isn't there lists nothing: one that can't be read
        // may still list secrets.
        if (text.error().os_error() == ENOENT)
            return store::Store {};
        // The error keeps its kind, so a caller can still tell one read failure from another.
        return wendle_shared::fail(
            text.error().kind(), fmt::format("its store can't be read: {}", text.error().message()));
    }
    auto kept = store::Store::parse(*text);
    if (!kept)
        return wendle_shared::fail(
            ErrorKind::InvalidData, fmt::format("its store can't be read: {}", kept.error().message()));
    return std::move(*kept);
}

Result<void> delete_kept(
    std::shared_ptr<Keychain> keychain, std::filesystem::path const& config, manifest::PluginId const& plugin)
{
    store::Store kept = WENDLE_TRY(kept_list(config, plugin));
    // Names are erased from the local copy alone. A second run after a failure meets names whose
    // entries are already gone, and the keychain counts those as removed.
    return Secrets(plugin, std::move(keychain)).delete_all(kept);
}

} // namespace wendle_plugin::secrets
