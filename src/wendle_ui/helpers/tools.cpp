#include "wendle_ui/helpers/tools.hpp"

#include <charconv>
#include <chrono>

#ifndef WENDLE_RENDERER_TOOLS
#error "the build defines WENDLE_RENDERER_TOOLS"
#endif
#ifndef WENDLE_RENDERER_MODULES
#error "the build defines WENDLE_RENDERER_MODULES"
#endif

namespace wendle_ui::helpers {

std::string const& tools_folder()
{
    static std::string const folder = WENDLE_RENDERER_TOOLS;
    return folder;
}

std::string const& modules_folder()
{
    static std::string const folder = WENDLE_RENDERER_MODULES;
    return folder;
}

std::optional<std::string> node_unavailable(std::string const& program)
{
    std::optional<std::string> const version = first_line(Launch { program, { "--version" }, {} }, Helper::STARTUP);
    if (!version)
        return "Typesetting needs Node.js " + std::to_string(NODE_MAJOR) + " or later, and it isn't installed";
    // "v20.11.1"
    std::string_view text = *version;
    if (!text.starts_with('v'))
        return std::nullopt;
    text.remove_prefix(1);
    int major = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), major);
    if (error != std::errc {} || end == text.data())
        return std::nullopt;
    if (major >= NODE_MAJOR)
        return std::nullopt;
    return "Typesetting needs Node.js " + std::to_string(NODE_MAJOR) + " or later, for its permission model; this is "
        + *version;
}

Launch node_launch(std::string const& script)
{
    return Launch {
        "node",
        {
            "--experimental-permission",
            "--allow-fs-read=" + tools_folder() + "/",
            "--allow-fs-read=" + modules_folder() + "/",
            "--no-warnings",
            "--no-addons",
            tools_folder() + "/" + script,
            modules_folder(),
        },
        [] { return node_unavailable("node"); },
    };
}

Helper& math_helper()
{
    // Never destroyed: a detached render worker may still be asking when the
    // process ends; the helper sees its stdin close and exits.
    static Helper* const helper = new Helper(node_launch("math.js"), std::chrono::milliseconds(2000));
    return *helper;
}

} // namespace wendle_ui::helpers
