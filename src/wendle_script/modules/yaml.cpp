#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built yaml_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "yaml" });
    WENDLE_REGISTER(unbuilt(module, "parse", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "text", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "front_matter", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
