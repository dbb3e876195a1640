#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built log_module(Permissions)
{
    rune::Module module({ "wendle", "log" });
    for (auto [name, line] : { std::pair { "debug", &log_debug }, std::pair { "info", &log_info },
             std::pair { "warn", &log_warn }, std::pair { "error", &log_error } }) {
        WENDLE_REGISTER(module.function(
            name, rune::Arg::Text, [line](rune::NativeCall&, std::string_view text) -> rune::Result<void, std::string> {
                line(text);
                return {};
            }));
    }
    return module;
}

} // namespace wendle_script::host
