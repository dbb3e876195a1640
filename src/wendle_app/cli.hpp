#pragma once

// The process's command line: a launch on a vault, an extra named instance,
// the hand-over after an update, the "preview" subcommand that shows one
// screen on sample content, "icon" and "plugin". Unknown options and extra
// words are refused before anything runs, so a mistyped option is never
// taken for a vault. Runs before logging and the configuration folder exist:
// nothing here logs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_app/cli/plugin.hpp"
#include "wendle_app/launch.hpp"

namespace wendle_app::cli {

/// The exit status of a command line wendle doesn't understand.
inline constexpr int USAGE_ERROR = 2;

/// Either the status the process exits with at once, or how to start.
using Start = std::variant<int, Launch>;

/// Decides what the process is for from its command line `args` (without
/// the program path) and WENDLE_DEV (`dev_env`, raw bytes, none when unset).
/// Help, the version, the screen listing and the icon paths go to `out`
/// (status 0); a refused line says why on `err` (status 2), and so does a
/// failed subcommand (its own status). Anything else is a Launch, with `dev`
/// from --dev or WENDLE_DEV.
Start decide(
    std::span<char const* const> args, std::optional<std::string_view> dev_env, std::ostream& out, std::ostream& err);

/// The command a "wendle plugin …" line names, not run; or the status
/// `decide` would give for the line (a help, a refusal: said on `out` or
/// `err`), USAGE_ERROR for a line of no plugin command.
std::variant<int, PluginCommand> plugin_line(std::span<char const* const> args, std::ostream& out, std::ostream& err);

/// `decide` on the process's own environment and standard streams.
Start start(std::span<char const* const> args);

/// The vault a forwarded command line names: its VAULT, or none when it names
/// none, asks for a preview or a subcommand, or does not parse. Prints nothing.
std::optional<std::filesystem::path> vault_named(std::vector<std::string> const& args);

/// One argument a screen takes after its name, and where its value goes in
/// the Preview.
struct ScreenArg {
    enum class Form : std::uint8_t {
        /// An optional positional word.
        Text,
        /// A positional word that must be there.
        Required,
        /// An optional positional unsigned number.
        Number,
        /// A switch.
        Switch,
    };
    enum class Into : std::uint8_t { Text, Slide, Compare, Now, Flag };
    std::string_view name;
    std::string_view help;
    Form form = Form::Text;
    Into into = Into::Text;
    /// The only values it takes; any when empty.
    std::span<std::string_view const> choices {};
};

/// The screens of "preview" in listing order: what each shows, the kind of
/// preview it starts and what it takes. The one table the grammar, the
/// listing and the older --preview spelling are all built from.
struct Screen {
    std::string_view name;
    std::string_view about;
    Preview::Kind kind = Preview::Kind::Empty;
    std::span<ScreenArg const> args {};
    /// A second name, hidden from the listing ("hello").
    std::string_view alias {};
    /// The Preview's flag when it is named (connect-vaults).
    bool flag = false;
    /// Whether --preview NAME names it too.
    bool older_form = true;
};
std::span<Screen const> screens();

/// Writes the screen listing, read from the built grammar, then the previews
/// of the installed plugins and of the `plugins` (--plugin values); a value
/// that fails is said on `err` and left out.
void list(std::vector<std::string> const& plugins, std::ostream& out, std::ostream& err);

} // namespace wendle_app::cli
