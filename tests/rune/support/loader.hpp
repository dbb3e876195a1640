#pragma once

// Source loaders for tests: module `a::b` is `a/b/mod.rn` if there is one,
// else `a/b.rn`, beside the root source, read from a folder or from a table
// of texts.

#include "rune/build.hpp"

#include <map>
#include <string>
#include <vector>

namespace rune::testkit {

/// The files a module's item path may be in, in the order tried.
std::vector<std::string> module_files(ItemPath const& module);

class FolderLoader : public SourceLoader {
public:
    Result<Source, CompileError> load(std::filesystem::path const& root, ItemPath const& module, Span at) override;
    std::vector<std::string> asked;
};

class MemoryLoader : public SourceLoader {
public:
    explicit MemoryLoader(std::map<std::string, std::string> files)
        : m_files(std::move(files))
    {
    }
    Result<Source, CompileError> load(std::filesystem::path const& root, ItemPath const& module, Span at) override;
    std::vector<std::string> asked;

private:
    std::map<std::string, std::string> m_files;
};

} // namespace rune::testkit
