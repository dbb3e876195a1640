#include "wendle_ui/helpers/tools.hpp"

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
