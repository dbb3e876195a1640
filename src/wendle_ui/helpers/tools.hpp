#pragma once
// Where the renderer helpers and their modules are: in the running program's
// data folder (wendle_shared::data_folder), never taken from a note.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/helpers/helper.hpp"

namespace wendle_ui::helpers {

/// The folder of the helper scripts ("renderers" in the data folder); empty
/// when there is no data folder.
std::string const& tools_folder();
/// The folder of their modules ("renderers/node_modules", the set-up's
/// node_modules as it installed them).
std::string const& modules_folder();
/// The library loaded into the Typst helper that takes the date and the
/// network from it, in the data folder.
inline constexpr std::string_view SEALED_WORLD = "renderers/sealed-world.so";
/// Its path; empty when there is no data folder.
std::string const& sealed_world();
/// Every file of the data folder the renderers read (beside the rest of the
/// modules' files), relative to it: what an install must hold.
std::span<std::string_view const> files_read();

/// A block renderer and the files of the data folder it reads.
struct Renderer {
    /// What it draws, as a user names it: "Formulas".
    std::string_view draws;
    std::span<std::string_view const> files;
};
std::span<Renderer const> renderers();

/// A renderer that can't draw because a file it reads isn't there.
struct MissingRenderer {
    std::string_view draws;
    /// The first of its files that is missing, where it should be.
    std::filesystem::path file;
};
/// The renderers a file of which is missing from the data folder (or all
/// when there is no data folder): what an install made without the
/// renderers' modules lacks.
std::vector<MissingRenderer> missing_renderers();

/// Why helper `script` can't start, told as what `blocks` ("Diagrams",
/// "Formulas") need: it, or a module it loads, isn't in the data folder.
/// None when all are there.
std::optional<std::string> missing(std::string const& script, std::string_view blocks);
/// The same in the data folder `data` (none: there is no data folder).
std::optional<std::string> missing(
    std::string const& script, std::string_view blocks, std::optional<std::filesystem::path> const& data);

/// The oldest Node.js major version with the permission model the helpers
/// are started under.
inline constexpr int NODE_MAJOR = 20;

/// Why `program` (Node.js) can't run the helpers of `blocks`: it isn't
/// installed, or its `--version` names a release older than NODE_MAJOR. None
/// when it can, or when its version can't be read (starting it then says more).
std::optional<std::string> node_unavailable(std::string const& program, std::string_view blocks);

/// What a helper may do beyond reading the tools and modules folders.
struct Rights {
    /// Load native add-ons (the Typst compiler is one).
    bool addons = false;
    /// Start programs (the browser).
    bool child_processes = false;
    /// Further files or folders (a folder's path ends with "/") it may read
    /// and write.
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    /// Arguments after the modules folder.
    std::vector<std::string> args;
    /// Environment variables ("NAME=value") set over the inherited ones.
    std::vector<std::string> env;
};

/// How a helper script of the tools folder is started: Node with its
/// permission model, reading only the two folders, with no child processes,
/// workers or add-ons unless `rights` says so. Its check is
/// `missing(script, blocks)`, then `node_unavailable("node", blocks)`.
Launch node_launch(std::string const& script, std::string_view blocks, Rights const& rights = {});

/// A new folder of this user's only (mode 0700) in the temporary folder,
/// named `prefix` and a random tail; none when it can't be made.
std::optional<std::string> private_folder(std::string const& prefix);

/// The process's math helper (started on first use), with a time-out of two
/// seconds a formula.
Helper& math_helper();

} // namespace wendle_ui::helpers
