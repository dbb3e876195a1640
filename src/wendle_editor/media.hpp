#pragma once
// Audio strips and video cards over the media lines in view. The editor
// plays nothing: what the user does on a strip or card becomes one request
// in the frame's output, and the application lends its player's state back
// for the next frame.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "wendle_ui/widgets/kit.hpp"

namespace wendle_editor::layout {
struct MediaBlock;
} // namespace wendle_editor::layout

namespace wendle_editor::media {

using Seconds = std::chrono::duration<double>;

/// Play the file from where the player holds it, or from its start.
struct Play {
    std::string path;
    bool operator==(Play const&) const = default;
};
/// Pause the file that is playing.
struct Pause {
    bool operator==(Pause const&) const = default;
};
struct Seek {
    std::string path;
    /// Never negative.
    Seconds position { 0.0 };
    bool operator==(Seek const&) const = default;
};
/// Play the file from its start.
struct Restart {
    std::string path;
    bool operator==(Restart const&) const = default;
};
/// Open the video in the user's video player; the player is not involved.
struct Open {
    std::string path;
    bool operator==(Open const&) const = default;
};

/// One request of a frame, in the order the variants are listed.
using MediaAsk = std::variant<Play, Pause, Seek, Restart, Open>;

/// What the application's media player is doing.
enum class PlayState : std::uint8_t { Opening, Playing, Paused, Finished, Other, Failed };

/// The media player's state as the application lends it to a frame, while
/// the player holds a file.
struct PlayerState {
    std::filesystem::path path;
    PlayState state = PlayState::Other;
    /// Why playback failed (`Failed` only).
    std::string message;
    std::chrono::nanoseconds position { 0 };
    std::optional<std::chrono::nanoseconds> length;
};

/// A size in bytes as a card's subtitle: "n bytes", whole kilobytes, then
/// megabytes with one decimal and gigabytes with two, binary units.
std::string file_size(std::uint64_t bytes);

/// Whether a block's `path` names the player's file: the same text, or the
/// same path component by component. Never asks the disk.
bool same_file(std::string_view path, std::filesystem::path const& player);

/// What an audio strip shows: its view (borrowing `block` and `player`), and
/// whether it is the player's file while that plays.
struct Strip {
    wendle_ui::widgets::PlayerView view;
    bool playing = false;
};
Strip strip_of(layout::MediaBlock const& block, PlayerState const* player);

/// The request a strip's answer makes; none for a block without a file.
std::optional<MediaAsk> ask_of(
    wendle_ui::widgets::PlayerEvent const& event, layout::MediaBlock const& block, bool playing);

/// A video card's subtitle: "Not found", "Video, " and its size, or "Video".
std::string video_subtitle(layout::MediaBlock const& block);

} // namespace wendle_editor::media
