#pragma once

// The process's command line: a launch on a vault, an extra named instance,
// the hand-over after an update, and the "preview" subcommand that shows one
// screen on sample content. Unknown options and extra words are refused
// before anything runs, so a mistyped option is never taken for a vault.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_app/launch.hpp"

namespace wendle_app::cli {

/// The exit status of a command line wendle doesn't understand.
inline constexpr int USAGE_ERROR = 2;

/// Either the status the process exits with at once, or how to start.
using Start = std::variant<int, Launch>;

/// What the process is given to read besides its arguments.
struct Given {
    std::string_view version;
    /// WENDLE_DEV as raw bytes, none when unset.
    std::optional<std::string_view> dev_env;
    std::ostream& out;
    std::ostream& err;
};

/// Reads the command line `args` (without the program path). Help and the
/// version go to `out` with status 0; a refused line gets one line saying why
/// and the usage on `err`, status 2; a preview that only lists screens gives 0,
/// one that fails "wendle preview: " and why, status 2. Anything else is a
/// Launch, with `dev` from --dev or WENDLE_DEV.
Start start(std::span<char const* const> args, Given const& given);

/// The vault a forwarded command line names: its VAULT, or none when it names
/// none, asks for a preview or a subcommand, or does not parse. Prints nothing.
std::optional<std::filesystem::path> vault_named(std::vector<std::string> const& args);

/// The screens of "preview" in listing order, with what each shows and the
/// kind of preview it starts: the one table both spellings read.
struct Screen {
    std::string_view name;
    std::string_view about;
    Preview::Kind kind = Preview::Kind::Empty;
};
std::span<Screen const> screens();

} // namespace wendle_app::cli
