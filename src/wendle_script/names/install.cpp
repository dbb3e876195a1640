#include "wendle_script/names/install.hpp"

#include "wendle_script/host/modules.hpp"
#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/zone.hpp"

#include <utility>

namespace wendle_script::names {

rune::Result<void, rune::ContextError> install(rune::Module& root)
{
    WENDLE_REGISTER(root.declare_type(IconName::type(), IconName::declare));
    WENDLE_REGISTER(root.declare_type(ColorName::type(), ColorName::declare));
    // Tones and methods have no table of names yet; their types stand in,
    // so a script naming them fails when it runs.
    WENDLE_REGISTER(host::unbuilt_type(root, "Tone"));
    WENDLE_REGISTER(root.declare_type(SideName::type(), SideName::declare));
    WENDLE_REGISTER(host::unbuilt_type(root, "Method"));
    WENDLE_REGISTER(root.declare_type(CommandName::type(), CommandName::declare));
    WENDLE_REGISTER(root.declare_type(ZoneName::type(), ZoneName::declare));
    WENDLE_REGISTER(root.declare_type(KeySourceName::type(), KeySourceName::declare));
    WENDLE_REGISTER(root.declare_type(KeyName::type(), KeyName::declare));
    return {};
}

} // namespace wendle_script::names
