/*
 * Turns a module path into two candidate file names and gives back the first that can be read,
 * from disk or from an in-memory map. Both loaders note the request in `asked` before looking, so
 * lookups that fail are recorded too.
 */
#include "loader.hpp"

#include <fstream>
#include <sstream>

namespace rune::testkit {

std::vector<std::string> module_files(ItemPath const& module)
{
    std::string folder;
    for (std::string const& c : module.components())
        folder += (folder.empty() ? "" : "/") + c;
    // The order matters twice: load tries the files in it, and none_for picks them by index for
    // its message.
    return { folder + "/mod.rn", folder + ".rn" };
}

namespace {

    CompileError none_for(ItemPath const& module)
    {
        std::vector<std::string> const files = module_files(module);
        return CompileError { "there's no " + files[1] + " (or " + files[0] + ") for it" };
    }

} // namespace

Result<Source, CompileError> FolderLoader::load(std::filesystem::path const& root, ItemPath const& module, Span)
{
    asked.push_back(module.text());
    for (std::string const& file : module_files(module)) {
        // Paths start from the root file's folder, so root `src/main.rn` and module `a::b` give
        // `src/a/b/mod.rn` first.
        std::filesystem::path const path = root.parent_path() / file;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        std::ostringstream text;
        text << in.rdbuf();
        return Source { path.string(), text.str(), path };
    }
    return fail(none_for(module));
}

Result<Source, CompileError> MemoryLoader::load(std::filesystem::path const&, ItemPath const& module, Span)
{
    asked.push_back(module.text());
    for (std::string const& file : module_files(module)) {
        // The root plays no part here, so keys must be spelled just as module_files spells them.
        auto const it = m_files.find(file);
        if (it != m_files.end())
            return Source { file, it->second, std::filesystem::path(file) };
    }
    return fail(none_for(module));
}

} // namespace rune::testkit
