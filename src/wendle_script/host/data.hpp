#pragma once

// What a plugin keeps of its own, as its script thread reaches it: the
// store file it shares with its settings page, and the files the user
// picked for it. Failures are the texts the script's call fails with.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_shared/result.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::host {

/// The most names `files::list_picked` gives.
inline constexpr std::size_t PICKED_NAMES = 20'000;
/// The largest picked file read whole: 64 MiB.
inline constexpr std::uint64_t PICKED_FILE_LIMIT = 67'108'864;

/// The store at `path`; a missing file is the empty store. "its store
/// can't be read: {reason}" for a file that can't be read or isn't a store.
rune::Result<wendle_plugin::store::Store, std::string> read_store(std::filesystem::path const& path);

/// `Some` of a kept value as the script sees it, or the conversion's text.
rune::Result<std::optional<rune::Value>, std::string> some_of(wendle_plugin::store::Value const& value);

/// One change to a plugin's store.
using Change = std::function<wendle_shared::Result<void>(wendle_plugin::store::Store&)>;
/// Reads the host's store file afresh, applies `change` and writes it back,
/// all under the lock the settings page's writer takes too, so neither
/// loses the other's change; then the store written becomes the host's
/// copy. A read failure says the store can't be read; a refused change
/// writes nothing; the copy stays as it was after any failure.
rune::Result<void, std::string> save(Change const& change);

/// A picker's options as a table of at most the three `keys`: a text is
/// the title; "a picker's options are its title, or #{ title, … }" for
/// anything but a table, "a picker has no option “{}”" for the first other
/// key in sorted order.
rune::Result<wendle_plugin::store::Value::Table, std::string> picker_options(
    rune::Value const& options, std::array<std::string_view, 3> const& keys);
/// The text items of a `filters` value, leading dots gone, empty ones
/// dropped; none for anything but a list.
std::vector<std::string> filters_of(wendle_plugin::store::Value const* filters);
/// The path picked as `id`; "nothing was picked as {id}".
rune::Result<std::filesystem::path, std::string> picked_at(std::int64_t id);
/// The paths below `picked`, relative, `/` between their parts, sorted by
/// their bytes: the empty text for a picked file itself, files only, links
/// never followed, at most 20,000.
std::vector<std::string> list_below(std::filesystem::path const& picked);
/// The bytes of `relative` inside `picked` (the empty text: `picked`
/// itself); none when nothing readable is there or it isn't a file.
/// "“{}” isn't a path in what was picked" for a path that could lead out by
/// its parts, "“{}” leads out of what was picked" for one whose links do,
/// "“{}” is bigger than 64 MB", or the system's text.
rune::Result<std::optional<std::string>, std::string> read_below(
    std::filesystem::path const& picked, std::string_view relative);

} // namespace wendle_script::host
