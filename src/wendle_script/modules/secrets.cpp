#include "wendle_script/host/data.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

namespace wendle_script::host {

namespace {

    using wendle_plugin::secrets::Secrets;

    /// Names wendle keeps for secret settings and account tokens.
    rune::Result<void, std::string> not_reserved(std::string_view name)
    {
        if (name.starts_with("setting.") || name.starts_with("account."))
            return fail(fmt::format("“{}”: names starting setting. or account. are wendle's", name));
        return {};
    }

    Secrets secrets_of()
    {
        return with([](Host& host) { return Secrets(host.plugin, host.keychain); });
    }

} // namespace

Built secrets_module(Permissions)
{
    using rune::Arg;
    using wendle_plugin::store::Store;
    rune::Module module({ "wendle", "secrets" });
    WENDLE_REGISTER(module.function("get", Arg::Text,
        [](rune::NativeCall&, std::string_view name) -> rune::Result<std::optional<std::string>, std::string> {
            if (auto reserved = not_reserved(name); !reserved)
                return fail<std::optional<std::string>>(std::move(reserved).error());
            auto kept = secrets_of().get(name);
            if (!kept)
                return fail<std::optional<std::string>>(kept.error().message());
            return std::move(*kept);
        }));
    WENDLE_REGISTER(module.function("set", Arg::Text, Arg::Text,
        [](rune::NativeCall&, std::string_view name, std::string_view value) -> rune::Result<void, std::string> {
            if (auto reserved = not_reserved(name); !reserved)
                return reserved;
            // The name is listed before the keychain holds the value, so
            // removing the plugin with its data finds every entry it made:
            // a keychain that then fails leaves a name without an entry,
            // which removing skips, never an entry without its name.
            auto listed = save([&](Store& store) -> wendle_shared::Result<void> {
                WENDLE_TRY(wendle_plugin::secrets::check_secret_size(value));
                WENDLE_TRY(wendle_plugin::secrets::check_secret_name(name));
                store.secrets.emplace(name);
                return wendle_shared::ok();
            });
            if (!listed)
                return listed;
            if (auto kept = secrets_of().replace(name, value); !kept)
                return fail(kept.error().message());
            return {};
        }));
    WENDLE_REGISTER(module.function(
        "remove", Arg::Text, [](rune::NativeCall&, std::string_view name) -> rune::Result<void, std::string> {
            if (auto reserved = not_reserved(name); !reserved)
                return reserved;
            // The entry goes before its name: a keychain that fails keeps
            // the name listed, and nothing is written.
            Secrets const secrets = secrets_of();
            return save([&](Store& store) { return secrets.remove(store, name); });
        }));
    return module;
}

} // namespace wendle_script::host
