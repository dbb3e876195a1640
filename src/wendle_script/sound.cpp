#include "wendle_script/sound.hpp"

#include "wendle_script/host/modules.hpp"

namespace wendle_script::sound {

rune::Result<rune::Module, rune::ContextError> module()
{
    using rune::Arg;
    rune::Module sound({ "wendle", "sound" });
    WENDLE_REGISTER(host::unbuilt(sound, "play", { Arg::Text }));
    WENDLE_REGISTER(host::unbuilt(sound, "play_with", { Arg::Text, Arg::Any }));
    WENDLE_REGISTER(host::unbuilt(sound, "play_bytes", { Arg::Any }));
    WENDLE_REGISTER(host::unbuilt(sound, "tone", { Arg::Any, Arg::Integer }));
    WENDLE_REGISTER(host::unbuilt(sound, "synth", { Arg::Any }));
    WENDLE_REGISTER(host::unbuilt(sound, "samples", { Arg::Any, Arg::Integer, Arg::Integer }));
    WENDLE_REGISTER(host::unbuilt(sound, "stream", { Arg::Integer, Arg::Integer }));
    WENDLE_REGISTER(host::unbuilt(sound, "push", { Arg::Integer, Arg::Any }));
    WENDLE_REGISTER(host::unbuilt(sound, "stop", { Arg::Integer }));
    WENDLE_REGISTER(host::unbuilt(sound, "stop_all", {}));
    WENDLE_REGISTER(host::unbuilt(sound, "wav", { Arg::Any, Arg::Integer, Arg::Integer }));
    return sound;
}

} // namespace wendle_script::sound
