#pragma once

// The small rules of opening vaults, apart from the application object so
// they can be checked on their own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_fs/wvault/head.hpp"

namespace wendle_app::app {

/// How long a synced vault is given to send what waits before it is let go
/// (a switch, a quit); what is still waiting goes at its next opening.
inline constexpr std::chrono::seconds SYNC_FLUSH_LIMIT { 5 };

/// How many vaults the switcher remembers.
inline constexpr size_t MAX_REMEMBERED = 8;

/// The offset basis of the second half of a writer identity: ours, so the
/// two halves differ; never to change, as vault files record it.
inline constexpr uint64_t WRITER_BASIS = 0x77656e646c652b31ULL;

/// The same path part by part: repeated separators, "." parts and a
/// trailing separator make no difference.
bool same_parts(std::filesystem::path const& a, std::filesystem::path const& b);

/// Whether the text is a usable vault path.
bool in_vault(std::string_view text);

/// The path below the vault root as vault text; outside it (or the root
/// itself) the whole path, bad UTF-8 replaced.
std::string vault_relative(std::filesystem::path const& abs, std::filesystem::path const& root);

/// The last part is a plain name with the extension "wremote" exactly.
bool is_remote_record(std::filesystem::path const& path);

/// The remembered vaults after opening `opened`: it first, then the earlier
/// entries that are other paths (part by part) and still `holds` a vault, at
/// most MAX_REMEMBERED in all.
std::vector<std::string> remembered(std::vector<std::string> const& before, std::filesystem::path const& opened,
    std::function<bool(std::filesystem::path const&)> const& holds);

/// Who writes an encrypted vault from this computer: two FNV-1a-64 hashes of
/// the device id (the standard one, then from WRITER_BASIS), little-endian.
wendle_fs::wvault::Id writer_identity(std::string_view device);

/// The 32-byte key a keychain value holds: exactly 64 hex digits once
/// trimmed, else none.
std::optional<std::vector<uint8_t>> key_from_keychain(std::string_view value);

/// The text of the "Some files aren't shown" notice.
std::string refused_text(std::vector<std::filesystem::path> const& refused);

} // namespace wendle_app::app
