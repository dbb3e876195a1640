#pragma once

// The boards, drawings and notes scripts name by a path text: one rule for
// the three kinds, from the vault's top, never asking whether the file is
// there.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace wendle_app::app {

enum class ScriptFile : std::uint8_t { Board, Drawing, Note };

/// The file of `kind` that `text` names in the vault at `vault`: the path as
/// given when it already has the kind's extension, else with the extension
/// added, unless the name plainly is another kind of file. Fails with the
/// text a script is answered.
wendle_shared::Result<std::filesystem::path> script_path(
    std::optional<std::filesystem::path> const& vault, std::string_view text, ScriptFile kind);

} // namespace wendle_app::app
