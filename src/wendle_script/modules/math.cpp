#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built math_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "math" });
    WENDLE_REGISTER(unbuilt(module, "pi", {}));
    WENDLE_REGISTER(unbuilt(module, "sin", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "cos", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "tan", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "asin", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "acos", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "atan", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "atan2", { Arg::Any, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "hypot", { Arg::Any, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "radians", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "degrees", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "exp", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "ln", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "log10", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "round", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "floor", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "ceil", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "float", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "abs", { Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "min", { Arg::Any, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "max", { Arg::Any, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "clamp", { Arg::Any, Arg::Any, Arg::Any }));
    return module;
}

} // namespace wendle_script::host
