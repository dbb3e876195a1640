#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace wendle_script::host {

Built preview_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "preview" });
    WENDLE_REGISTER(module.function("on", Arg::Text, Arg::Function,
        [](rune::NativeCall&, std::string_view name, rune::Value handler) -> rune::Result<void, std::string> {
            // Only what its plugin.toml lists can be asked for, so a name
            // it doesn't list would never be shown: said now, not never.
            bool const declared
                = with([&](Host& host) { return std::ranges::find(host.previews, name) != host.previews.end(); });
            if (!declared)
                return fail(fmt::format("there's no preview “{}” in its plugin.toml ([[previews]])", name));
            put(&Host::previewers, std::string(name), std::move(handler));
            return {};
        }));
    return module;
}

} // namespace wendle_script::host
