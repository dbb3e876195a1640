#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built hidden_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "hidden" });
    WENDLE_REGISTER(module.function("hide", Arg::Text, [](rune::NativeCall&, std::string_view path) {
        return done_of(question::SetHidden { std::string(path), true });
    }));
    WENDLE_REGISTER(module.function("show", Arg::Text, [](rune::NativeCall&, std::string_view path) {
        return done_of(question::SetHidden { std::string(path), false });
    }));
    WENDLE_REGISTER(module.function("list", [](rune::NativeCall&) { return list_of(question::ListHidden {}); }));
    WENDLE_REGISTER(module.function("is_hidden", Arg::Text,
        [](rune::NativeCall&, std::string_view path) { return value_of(question::IsHidden { std::string(path) }); }));
    return module;
}

} // namespace wendle_script::host
