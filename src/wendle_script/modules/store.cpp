/*
 * Gives scripts a store of values by key, kept for the plugin. Values are converted on the way in
 * and out, between rune values and the store's own type. Reading looks in the host's copy, while
 * set and remove hand a change to save, which passes them the store to work on.
 */
#include "wendle_script/host/data.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

Built store_module(Permissions)
{
    using rune::Arg;
    using wendle_plugin::store::Store;
    using wendle_plugin::store::Value;
    rune::Module module({ "wendle", "store" });
    // Reads are served from the host's copy, which every write replaces
    // with the file as written.
    WENDLE_REGISTER(module.function("get", Arg::Text,
        [](rune::NativeCall&, std::string_view key) -> rune::Result<std::optional<rune::Value>, std::string> {
            // The value is copied out inside with, so nothing points into the host's map once the
            // call is over; turning it into a rune value happens afterwards.
            std::optional<Value> kept = with([&](Host& host) -> std::optional<Value> {
                auto const found = host.store.data.find(std::string(key));
                if (found == host.store.data.end())
                    return std::nullopt;
                return found->second;
            });
            // A key that was never set is none, not an error.
            if (!kept)
                return std::optional<rune::Value>();
            return some_of(*kept);
        }));
    WENDLE_REGISTER(module.function("set", Arg::Text, Arg::Any,
        [](rune::NativeCall&, std::string_view key, rune::Value value) -> rune::Result<void, std::string> {
            // A value that has no stored form fails here, before save is called, so the store
            // isn't touched.
            auto plain = values::from_rune_at(value, 0);
            if (!plain)
                return fail(std::move(plain).error());
            return save([&](Store& store) { return store.set(std::string(key), std::move(*plain)); });
        }));
    WENDLE_REGISTER(module.function(
        "remove", Arg::Text, [](rune::NativeCall&, std::string_view key) -> rune::Result<void, std::string> {
            // Written even when the key isn't there, so the file always
            // holds the store as last read.
            return save([&](Store& store) -> wendle_shared::Result<void> {
                // Removing a key that isn't there succeeds, so scripts needn't look first.
                if (auto const found = store.data.find(std::string(key)); found != store.data.end())
                    store.data.erase(found);
                return wendle_shared::ok();
            });
        }));
    return module;
}

} // namespace wendle_script::host
