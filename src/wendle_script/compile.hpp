#pragma once

// Compiling a plugin's Rune scripts from its folder, once, before its script
// thread runs anything: a shared unit and runtime context, or one problem
// text for the author. Every file is read below the plugin's folder only and
// never through a link, checked as it is opened rather than before, so a link
// swapped in after a check is still refused.

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/result.hpp"
#include "rune/source.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/permission.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rune {
class Unit;
}

namespace wendle_script {

/// One problem that stops a plugin's script from compiling, shown as it is.
struct Problem {
    std::string text;
    friend bool operator==(Problem const&, Problem const&) = default;
};

/// A successful compilation.
struct Compiled {
    /// The compiler's warnings, then the lint's, one per line; empty when
    /// there are none.
    std::string warnings;
    std::shared_ptr<rune::Unit const> unit;
    std::shared_ptr<rune::RuntimeContext const> context;
};

/// The refusal when `path` may not be read as a file of the plugin in
/// `root`: outside it ("it isn't in the plugin's folder"), or reached
/// through a link below it (the folder itself may be one, as a linked
/// development plugin is). Parts whose metadata can't be read pass.
rune::Result<void, std::string> inside_plugin(std::filesystem::path const& root, std::filesystem::path const& path);

/// The files of a plugin folder: the build's loader of `mod name;`
/// declarations, and the reader of every script file.
class PluginFiles : public rune::SourceLoader {
public:
    explicit PluginFiles(std::filesystem::path root)
        : root(std::move(root))
    {
    }

    /// `util/mod.rn`, else `util.rn`, beside the root script.
    rune::Result<rune::Source, rune::CompileError> load(
        std::filesystem::path const& root_script, rune::ItemPath const& module, rune::Span at) override;

    /// The UTF-8 text of `path`, opened one part at a time below the folder
    /// without following links; the refusal or the reader's text otherwise.
    virtual rune::Result<std::string, std::string> read(std::filesystem::path const& path);

    std::filesystem::path root;
};

/// The diagnostics as plain text, errors and warnings alike, invalid UTF-8
/// replaced and white space cut from the end.
std::string emitted(rune::Diagnostics const& diagnostics, rune::Sources const& sources);

/// Compiles the scripts of the plugin in `folder` from its manifest's `main`,
/// offering what `permissions` allow; exactly one problem on failure.
rune::Result<Compiled, std::vector<Problem>> compile(std::filesystem::path const& folder,
    wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::permission::Set permissions);
/// The same, reading through `files` (whose root is the folder).
rune::Result<Compiled, std::vector<Problem>> compile(
    PluginFiles& files, wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::permission::Set permissions);

} // namespace wendle_script
