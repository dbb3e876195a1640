/*
 * Gives scripts four functions that each send a notice to the application, differing only in the
 * kind number sent along.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <cstdint>

namespace wendle_script::host {

Built notices_module(Permissions)
{
    rune::Module module({ "wendle", "notices" });
    // The kind is the notice's place here: info, success, warn, error.
    std::uint8_t kind = 0;
    for (char const* name : { "info", "success", "warn", "error" }) {
        // kind is captured by value, so each function keeps the number of its own turn: "warn"
        // sends 2 however far the loop counts on.
        WENDLE_REGISTER(module.function(
            name, rune::Arg::Text, [kind](rune::NativeCall&, std::string_view text) -> rune::Result<void, std::string> {
                send(from_script::Notice { std::string(text), kind });
                return {};
            }));
        ++kind;
    }
    return module;
}

} // namespace wendle_script::host
