#pragma once

// The "New vault" dialog's state and measures: a folder of notes, or one
// encrypted file whose passphrase is asked for next.

#include <filesystem>
#include <optional>
#include <string>

namespace wendle_app::app {

struct NewVaultDialog {
    /// The folder or file chosen under "Where".
    std::optional<std::filesystem::path> place;
    /// "One encrypted file" rather than "A folder of notes".
    bool encrypted = false;
    friend bool operator==(NewVaultDialog const&, NewVaultDialog const&) = default;
};

namespace new_vault {

    inline constexpr float WIDTH = 470.0f;
    /// The dialog's height: the encrypted kind has a line more.
    inline constexpr float height(bool encrypted)
    {
        return encrypted ? 258.0f : 232.0f;
    }

    /// What "Where" shows: the place's last part (bytes that aren't UTF-8
    /// replaced), or "Choose…" without one.
    std::string where_label(std::optional<std::filesystem::path> const& place);

    /// The extension of an encrypted vault's file, without its dot.
    inline constexpr char const* EXTENSION = "wvault";

} // namespace new_vault

} // namespace wendle_app::app
