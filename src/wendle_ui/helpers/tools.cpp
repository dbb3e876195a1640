#include "wendle_ui/helpers/tools.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>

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

Launch node_launch(std::string const& script, Rights const& rights)
{
    std::vector<std::string> args {
        "--experimental-permission",
        "--allow-fs-read=" + tools_folder() + "/",
        "--allow-fs-read=" + modules_folder() + "/",
        "--no-warnings",
    };
    for (std::string const& path : rights.reads)
        args.push_back("--allow-fs-read=" + path);
    for (std::string const& path : rights.writes)
        args.push_back("--allow-fs-write=" + path);
    args.emplace_back(rights.addons ? "--allow-addons" : "--no-addons");
    if (rights.child_processes)
        args.emplace_back("--allow-child-process");
    args.push_back(tools_folder() + "/" + script);
    args.push_back(modules_folder());
    args.insert(args.end(), rights.args.begin(), rights.args.end());
    return Launch { "node", std::move(args), [] { return node_unavailable("node"); } };
}

std::optional<std::string> private_folder(std::string const& prefix)
{
    char const* base = std::getenv("TMPDIR");
    std::string folder = (base && *base == '/') ? base : "/tmp";
    folder += "/" + prefix + "XXXXXX";
    // mkdtemp makes it 0700 and never reuses a folder that exists.
    if (::mkdtemp(folder.data()) == nullptr)
        return std::nullopt;
    return folder;
}

Helper& math_helper()
{
    // Never destroyed: a detached render worker may still be asking when the
    // process ends; the helper sees its stdin close and exits.
    static Helper* const helper = new Helper(node_launch("math.js"), std::chrono::milliseconds(2000));
    return *helper;
}

} // namespace wendle_ui::helpers
