#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built toml_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "toml" });
    WENDLE_REGISTER(unbuilt(module, "parse", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "text", { Arg::Any }));
    return module;
}

} // namespace wendle_script::host
