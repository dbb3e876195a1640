#pragma once

// The spelling languages this computer offers and the names people know them
// by. On Linux the system's checker is Hunspell, so its languages are the
// dictionaries installed where Hunspell looks for them.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_spell {

/// A language tag as people read it: "en_US" and "en-us" are "English (US)",
/// "de" is "German", "zh_Hans" is "Chinese". A language the table lacks
/// keeps its tag.
std::string language_name(std::string_view tag);

/// The table `language_name` reads: two-letter codes and their names.
std::span<std::pair<std::string_view, std::string_view> const> language_names();

/// The folders Hunspell's dictionaries are installed in, most particular
/// first: the user's own, then the system's.
std::vector<std::filesystem::path> dictionary_folders();

/// The tags of the dictionaries in `folders`: every "{tag}.dic" with its
/// "{tag}.aff" beside it, folder by folder, each folder's in byte order of
/// the name; a tag found again in a later folder is left out. Folders that
/// can't be read are passed over.
std::vector<std::string> dictionaries_in(std::span<std::filesystem::path const> folders);

/// The language tags the system's spell checker offers; may read the disk
/// for a while, so it is called off the window's thread.
std::vector<std::string> languages();

} // namespace wendle_spell
