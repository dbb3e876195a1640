/*
 * Lets scripts read and change the plugin's own settings and offer suggestions for them. Both get
 * and set look the key up in the host's specs first, and the spec decides the way: ordinary
 * settings go through the store, secret ones are read from the keychain and can't be set from a
 * script.
 */
#include "wendle_script/handles/surfaces.hpp"
#include "wendle_script/host/data.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wendle_script::host {

namespace {

    using wendle_plugin::secrets::Secrets;
    using wendle_plugin::settings::SettingSpec;

    // Returns a copy of the spec, so callers can go on using it after with has returned. None
    // means the plugin has no setting of that key.
    std::optional<SettingSpec> spec_of(std::string_view key)
    {
        return with([&](Host& host) -> std::optional<SettingSpec> {
            auto const found = std::ranges::find(host.settings, key, &SettingSpec::key);
            if (found == host.settings.end())
                return std::nullopt;
            return *found;
        });
    }

} // namespace

Built settings_module(Permissions)
{
    using rune::Arg;
    using wendle_plugin::store::Store;
    using wendle_plugin::store::Value;
    rune::Module module({ "wendle", "settings" });
    WENDLE_REGISTER(module.function("get", Arg::Text,
        [](rune::NativeCall&, std::string_view key) -> rune::Result<std::optional<rune::Value>, std::string> {
            std::optional<SettingSpec> const spec = spec_of(key);
            // Reading an unknown key gives none, while setting one is an error.
            if (!spec)
                return std::optional<rune::Value>();
            if (!spec->is_secret_text())
                return some_of(with([&](Host& host) { return host.store.setting(*spec); }));
            // A secret setting is asked of the keychain every time: the
            // settings page changes it there without a word to the store.
            Secrets const secrets = with([](Host& host) { return Secrets(host.plugin, host.keychain); });
            return some_of(secrets.setting(*spec));
        }));
    WENDLE_REGISTER(module.function("set", Arg::Text, Arg::Any,
        [](rune::NativeCall&, std::string_view key, rune::Value value) -> rune::Result<void, std::string> {
            // Converted before the key is looked up, so a value that can't be stored is reported
            // first, even for an unknown key.
            auto plain = values::from_rune_at(value, 0);
            if (!plain)
                return fail(std::move(plain).error());
            // Decided by the specs alone, before the store is read.
            std::optional<SettingSpec> const spec = spec_of(key);
            if (!spec)
                return fail(fmt::format("it has no setting “{}”", key));
            if (spec->is_secret_text())
                return fail(fmt::format("“{}” is a secret setting: the user types it", key));
            // The lambda borrows spec, key and plain, so save has to run it before this function
            // returns. The span of length 1 shows the store just the setting being changed.
            return save([&](Store& store) {
                return store.set_setting(std::span<SettingSpec const>(&*spec, 1), key, std::move(*plain));
            });
        }));
    WENDLE_REGISTER(module.function(
        "on_suggest", Arg::Function, [](rune::NativeCall&, rune::Value handler) -> rune::Result<void, std::string> {
            // The handler is kept under the same "@settings" name that suggest sends its answers
            // with; the two must stay equal.
            put(&Host::suggesters, "@settings", std::move(handler));
            return {};
        }));
    WENDLE_REGISTER(module.function("suggest", Arg::Text, Arg::Text, Arg::Any,
        [](rune::NativeCall&, std::string_view key, std::string_view query,
            rune::Value suggestions) -> rune::Result<void, std::string> {
            return handles::send_suggestions("@settings", key, query, suggestions);
        }));
    return module;
}

} // namespace wendle_script::host
