/*
 * Turns the names of renderer scripts and modules into paths under the data folder, and into the
 * command that starts Node on them. One table, built in renderers(), says which files a renderer
 * reads; the list for installs, the report of missing renderers and the check before a start all
 * draw on it, so a file added there reaches all three. node_launch only puts the command together
 * and looks at nothing itself: it hands over a callable that looks for the files and then asks
 * Node for its version. The folder paths are resolved on first use and stay the same for the rest
 * of the process.
 */
#include "wendle_ui/helpers/tools.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "wendle_shared/data_folder.hpp"

namespace wendle_ui::helpers {

namespace {

    /// `relative` in the data folder, its links resolved: Node's permission
    /// model grants the real paths its module loader reads. Empty when
    /// there is no data folder.
    std::string in_data(std::string_view relative)
    {
        std::optional<std::filesystem::path> const& data = wendle_shared::data_folder::here();
        if (!data)
            return {};
        std::filesystem::path const path = *data / relative;
        std::error_code error;
        std::filesystem::path const real = std::filesystem::canonical(path, error);
        // canonical fails for a path that doesn't exist; the unresolved path is then returned, so
        // only a lack of the data folder itself gives an empty string.
        return error ? path.string() : real.string();
    }

    /// Where an installed copy's data folder is: beside the program.
    std::filesystem::path beside_program()
    {
        // Stays relative when the link to the program can't be read. For a program at
        // /usr/bin/wendle the join gives /usr/bin/../share/wendle, which lexically_normal shortens
        // to /usr/share/wendle without touching the disk.
        std::filesystem::path where = "../share/wendle";
        std::error_code error;
        std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error)
            where = (self.parent_path() / where).lexically_normal();
        return where;
    }

    /// The data folder, or where it should be when there is none.
    std::filesystem::path data_or_expected()
    {
        std::optional<std::filesystem::path> const& data = wendle_shared::data_folder::here();
        return data ? *data : beside_program();
    }

} // namespace

std::string const& tools_folder()
{
    static std::string const folder = in_data("renderers");
    return folder;
}

std::string const& modules_folder()
{
    static std::string const folder = in_data("renderers/node_modules");
    return folder;
}

std::string const& sealed_world()
{
    static std::string const file = in_data(SEALED_WORLD);
    return file;
}

std::span<Renderer const> renderers()
{
    // The arrays are static because the spans in RENDERERS, and the one returned, only point to
    // them and must outlive the call. Each list starts with its script, so a missing script is
    // reported before a missing module.
    static constexpr std::string_view MATH[] = {
        "renderers/math.js",
        "renderers/node_modules/mathjax-full/js/mathjax.js",
    };
    static constexpr std::string_view TYPST[] = {
        "renderers/typst.js",
        SEALED_WORLD,
        "renderers/node_modules/@myriaddreamin/typst-ts-node-compiler/index.js",
        "renderers/node_modules/@myriaddreamin/typst-ts-node-compiler-linux-x64-gnu/"
        "typst-ts-node-compiler.linux-x64-gnu.node",
    };
    static constexpr std::string_view MERMAID[] = {
        "renderers/mermaid.js",
        "renderers/node_modules/mermaid/dist/mermaid.min.js",
        "renderers/node_modules/puppeteer-core/lib/cjs/puppeteer/puppeteer-core.js",
    };
    static constexpr Renderer RENDERERS[] = {
        { "Formulas", MATH },
        { "Typst blocks", TYPST },
        { "Mermaid diagrams", MERMAID },
    };
    return RENDERERS;
}

std::span<std::string_view const> files_read()
{
    // Built once, on the first call. The views point to string literals, so they stay valid
    // without copies.
    static std::vector<std::string_view> const files = [] {
        std::vector<std::string_view> all;
        for (Renderer const& renderer : renderers())
            all.insert(all.end(), renderer.files.begin(), renderer.files.end());
        return all;
    }();
    return files;
}

std::vector<MissingRenderer> missing_renderers()
{
    std::filesystem::path const data = data_or_expected();
    std::vector<MissingRenderer> found;
    for (Renderer const& renderer : renderers()) {
        for (std::string_view const file : renderer.files) {
            std::error_code error;
            // With the error_code form a lookup that fails counts as a missing file instead of
            // throwing.
            if (!std::filesystem::is_regular_file(data / file, error)) {
                found.push_back({ renderer.draws, data / file });
                // One entry a renderer: the first absent file in table order is enough to name it.
                break;
            }
        }
    }
    return found;
}

std::optional<std::string> missing(std::string const& script, std::string_view blocks)
{
    return missing(script, blocks, wendle_shared::data_folder::here());
}

std::optional<std::string> missing(
    std::string const& script, std::string_view blocks, std::optional<std::filesystem::path> const& data)
{
    // A helper loads its modules beside itself: a script whose modules are
    // gone starts, fails to load them and dies, which would read as a block
    // the renderer can't draw. So every file of the renderer that reads the
    // script must be there.
    std::string const own = "renderers/" + script;
    // Found through the script: "math.js" becomes "renderers/math.js", which is in MATH, so the
    // MathJax module is looked for too. For a script in no list this stays empty, all_of over
    // nothing is true, and only the script itself is checked.
    std::span<std::string_view const> files;
    for (Renderer const& renderer : renderers())
        if (std::find(renderer.files.begin(), renderer.files.end(), own) != renderer.files.end())
            files = renderer.files;
    std::error_code error;
    auto there = [&](std::filesystem::path const& relative) {
        return std::filesystem::is_regular_file(*data / relative, error);
    };
    // `data` must be tested first, as `there` dereferences it.
    if (data && there(own)
        && std::all_of(files.begin(), files.end(), [&](std::string_view file) { return there(file); }))
        return std::nullopt;
    std::filesystem::path const where = data ? *data : beside_program();
    return std::string(blocks) + " need wendle's renderers, and they aren't installed beside it ("
        + (where / "renderers").string() + ")";
}

std::optional<std::string> node_unavailable(std::string const& program, std::string_view blocks)
{
    std::optional<std::string> const version = first_line(Launch { program, { "--version" }, {}, {} }, Helper::STARTUP);
    // No first line from `--version` is taken to mean that Node isn't installed.
    if (!version)
        return std::string(blocks) + " need Node.js " + std::to_string(NODE_MAJOR)
            + " or later, and it isn't installed";
    // "v20.11.1"
    std::string_view text = *version;
    if (!text.starts_with('v'))
        return std::nullopt;
    text.remove_prefix(1);
    int major = 0;
    // from_chars stops at the first character that isn't a digit, so "20.11.1" gives 20 without an
    // error. No digits at all, or a number too large for an int, is an error and counts as a
    // version that can't be read.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), major);
    if (error != std::errc {} || end == text.data())
        return std::nullopt;
    if (major >= NODE_MAJOR)
        return std::nullopt;
    return std::string(blocks) + " need Node.js " + std::to_string(NODE_MAJOR)
        + " or later, for its permission model; this is " + *version;
}

Launch node_launch(std::string const& script, std::string_view blocks, Rights const& rights)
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
    // Add-ons get a flag either way; child processes are named only when granted, since the
    // permission model denies them otherwise.
    args.emplace_back(rights.addons ? "--allow-addons" : "--no-addons");
    if (rights.child_processes)
        args.emplace_back("--allow-child-process");
    // Order matters from here: Node takes the options before the script's path as its own and
    // hands what follows to the script, which so gets the modules folder first and then
    // `rights.args`.
    args.push_back(tools_folder() + "/" + script);
    args.push_back(modules_folder());
    args.insert(args.end(), rights.args.begin(), rights.args.end());
    // The callable keeps its own copies of `script` and `blocks`, because it can run after this
    // call's arguments are gone.
    return Launch { "node", std::move(args),
        [script, blocks = std::string(blocks)] {
            // The files come first: looking for them is cheap, while asking for the version starts
            // a process. The first reason found is the one told.
            if (std::optional<std::string> why = missing(script, blocks))
                return why;
            return node_unavailable("node", blocks);
        },
        rights.env };
}

std::optional<std::string> private_folder(std::string const& prefix)
{
    char const* base = std::getenv("TMPDIR");
    // Only an absolute TMPDIR counts. Unset, empty or relative, it gives way to /tmp, so the
    // result never depends on the working directory.
    std::string folder = (base && *base == '/') ? base : "/tmp";
    // mkdtemp needs the name to end in six X and writes the random tail over them in place, so
    // `folder` holds the real name afterwards. Nothing here removes the folder again.
    folder += "/" + prefix + "XXXXXX";
    // mkdtemp makes it 0700 and never reuses a folder that exists.
    if (::mkdtemp(folder.data()) == nullptr)
        return std::nullopt;
    return folder;
}

// The first call builds the helper and later ones return the same one; the language lets only one
// of several threads calling at once build it.
Helper& math_helper()
{
    // Never destroyed: a detached render worker may still be asking when the
    // process ends; the helper sees its stdin close and exits.
    static Helper* const helper = new Helper(node_launch("math.js", "Formulas"), std::chrono::milliseconds(2000));
    return *helper;
}

} // namespace wendle_ui::helpers
