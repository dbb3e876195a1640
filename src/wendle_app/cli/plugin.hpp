#pragma once

// The plugin author commands of "wendle plugin": their grammar, the values an
// accepted line becomes, and the commands themselves. They run on the main
// thread before any window or other thread exists, and log nothing: what
// they have to say goes to the process's standard streams.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace CLI {
class App;
}

#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/signers.hpp"

namespace wendle_plugin::package {
class Key;
}

namespace wendle_app::cli {

/// The command chosen under "plugin signers".
struct SignersCommand {
    struct List {
        std::optional<std::filesystem::path> folder;
        bool operator==(List const&) const = default;
    };
    struct Add {
        std::string key;
        std::optional<std::filesystem::path> folder;
        bool operator==(Add const&) const = default;
    };
    struct Remove {
        std::string key;
        std::optional<std::filesystem::path> folder;
        bool operator==(Remove const&) const = default;
    };
    struct Rotate {
        std::optional<std::filesystem::path> folder;
        bool operator==(Rotate const&) const = default;
    };
    std::variant<List, Add, Remove, Rotate> command;
    bool operator==(SignersCommand const&) const = default;
};

/// The command chosen under "plugin". Texts are UTF-8 and may be empty;
/// paths hold the operating system's bytes and are never empty.
struct PluginCommand {
    struct New {
        std::string id;
        std::optional<std::filesystem::path> folder;
        bool operator==(New const&) const = default;
    };
    struct Check {
        std::optional<std::filesystem::path> folder;
        bool operator==(Check const&) const = default;
    };
    struct Pack {
        std::optional<std::filesystem::path> folder;
        std::filesystem::path out { "." };
        /// --unsigned (a keyword in C++).
        bool unsigned_ = false;
        bool operator==(Pack const&) const = default;
    };
    struct Keygen {
        bool rotate = false;
        bool force = false;
        bool operator==(Keygen const&) const = default;
    };
    struct Dev {
        std::optional<std::filesystem::path> folder;
        bool operator==(Dev const&) const = default;
    };
    struct Install {
        std::filesystem::path file;
        bool downgrade = false;
        bool operator==(Install const&) const = default;
    };
    struct Uninstall {
        std::string id;
        bool keep_data = false;
        bool operator==(Uninstall const&) const = default;
    };
    std::variant<New, Check, Pack, Keygen, SignersCommand, Dev, Install, Uninstall> command;
    bool operator==(PluginCommand const&) const = default;
};

/// What the parser fills in for the plugin commands while it parses; read
/// back with `converted` once it has accepted the line.
struct PluginArgs {
    std::string id;
    std::string key;
    std::optional<std::string> folder;
    std::string out { "." };
    std::string file;
    bool unsigned_ = false;
    bool rotate = false;
    bool force = false;
    bool downgrade = false;
    bool keep_data = false;
    std::vector<std::string> help_words;
};

/// Adds the plugin subcommands (and "signers" with its own) to `plugin`,
/// their values going into `args`, which must outlive the parse. `add_dev`
/// gives each the global switch; "plugin" and "signers" get the parser's
/// "help" subcommand, its words going into `args.help_words`.
void declare_plugin(CLI::App& plugin, PluginArgs& args, std::function<void(CLI::App&)> const& add_dev);

/// The command an accepted line under `plugin` names; none when it names no
/// subcommand (or "signers" none of its own), and for a "help" subcommand.
std::optional<PluginCommand> converted(CLI::App const& plugin, PluginArgs const& args);

/// The parser takes "--unsigned=true" for "--unsigned"; the plugin commands'
/// flags take no value at all. The refusal for the first such word before
/// any "--", if one is there.
std::optional<std::string> flag_given_a_value(std::span<std::string const> words);

/// The word a command's failures are reported under: "new", "signers", ...
std::string_view word_of(PluginCommand const& command);

/// Runs the one command, writing what it has to say to `out` and `err`; 0
/// when it worked, else 1 with "wendle plugin {word}: {message}" on `err`.
int run_plugin(PluginCommand const& command, std::ostream& out, std::ostream& err);

/// The key to sign with: WENDLE_SIGNING_KEY when set (the file is then not
/// read), else the configuration folder's "signing.key"; or why there's none.
tl::expected<wendle_plugin::package::Key, std::string> signing_key();

/// The previous key of a hand-over, "signing.key.old"; none whatever the
/// reason, and nothing is reported.
std::optional<wendle_plugin::package::Key> old_key();

/// Writes `text` as the whole of the file at `path`, readable by its owner
/// alone: into a new file beside it, synced, then renamed over it, so a
/// crash leaves the old file or the new one whole. A link at the path is
/// refused rather than followed. The system error on failure.
tl::expected<void, std::string> write_private(std::filesystem::path const& path, std::string_view text);

/// "there's no config folder to use (HOME isn't set)"
inline constexpr std::string_view NO_CONFIG = "there's no config folder to use (HOME isn't set)";

/// `heading` with "\n  - {problem}" for each problem.
std::string with_problems(std::string heading, std::span<std::string const> problems);

/// The commands, each giving nothing or its message; what they print on
/// success goes to `out`, warnings to `err`.
tl::expected<void, std::string> new_plugin(PluginCommand::New const& command, std::ostream& out);
tl::expected<void, std::string> check(std::filesystem::path const& folder, std::ostream& out, std::ostream& err);
tl::expected<void, std::string> pack(PluginCommand::Pack const& command, std::ostream& out, std::ostream& err);
tl::expected<void, std::string> keygen(PluginCommand::Keygen const& command, std::ostream& out);
tl::expected<void, std::string> signers(SignersCommand const& command, std::ostream& out);
tl::expected<void, std::string> install(PluginCommand::Install const& command, std::ostream& out);
tl::expected<void, std::string> dev(std::filesystem::path const& folder, std::ostream& out);
/// Keychain trouble is a warning on `err`; the plugin is removed all the same.
tl::expected<void, std::string> uninstall(
    PluginCommand::Uninstall const& command, std::ostream& out, std::ostream& err);

/// The folder of a plugin named by `text`: an existing folder, else the
/// installed plugin of that id (its development folder when it is linked);
/// made canonical when it can be. Fails when there is none, or when its
/// plugin has problems.
tl::expected<std::filesystem::path, std::string> plugin_folder(std::string const& text);

/// A plugin folder's manifest and signer log (none without signers.toml).
struct SignerState {
    wendle_plugin::manifest::Manifest manifest;
    std::optional<wendle_plugin::signers::Log> log;
};

/// Reads a plugin folder's manifest and its log, which must pass its checks.
tl::expected<SignerState, std::string> signers_of(std::filesystem::path const& folder);
/// The current signer whose fingerprint, without its spaces, is `fingerprint`.
std::optional<std::string> key_named(wendle_plugin::signers::Log const& log, std::string_view fingerprint);
/// Replaces the folder's signers.toml whole with the log's text.
tl::expected<void, std::string> write_log(std::filesystem::path const& folder, wendle_plugin::signers::Log const& log);
/// The signer commands. Each writes the log only once every change it makes was accepted.
tl::expected<void, std::string> signers_list(std::filesystem::path const& folder, std::ostream& out);
tl::expected<void, std::string> signers_change(
    std::filesystem::path const& folder, bool remove, std::string_view key, std::ostream& out);
tl::expected<void, std::string> signers_rotate(std::filesystem::path const& folder, std::ostream& out);

} // namespace wendle_app::cli
