#pragma once
// The editor preview's overlay scenes: what the editor draws over its text
// when the pointer rests on a link or footnote, over the scrollbar strip, and
// over media lines while the media player holds a file.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_editor/media.hpp"

namespace editor_preview {

/// A note with a link into the sample vault, two footnote references (one
/// without a definition), a formula that can't be drawn, a picture, three
/// audio files and a video, and enough text after them for the minimap to draw.
inline std::string overlay_note()
{
    std::string text = "# Garden notes\n\n"
                       "See [[Seeds]] for what goes where, the plan[^plan] for the beds, and the spares[^spares].\n\n"
                       "Each bed gives $\\yield{beds}$ a season.\n\n"
                       "![[garden.png]]\n\n"
                       "![[/music/birdsong.mp3]]\n\n"
                       "![[/music/rain.mp3]]\n\n"
                       "![[/music/wind.ogg]]\n\n"
                       "![[/clip.mp4]]\n\n";
    for (int week = 1; week <= 12; ++week) {
        text += "## Week " + std::to_string(week) + "\n";
        text += "Water the beds early, before the sun is on them, and check the netting.\n";
        text += "- Sow a short row of " + std::string(week % 2 ? "radishes" : "lettuce") + "\n";
        text += "    - thin them once the true leaves show\n";
        if (week % 4 == 0)
            text += "```\nrotate(beds, " + std::to_string(week) + ")\n```\n";
        text += "> The soil was " + std::string(week % 3 ? "dry" : "heavy") + " this week.\n\n";
    }
    text += "[^plan]: Drawn up in March, on squared paper.\n"
            "    The beds move one place round each year.\n\n"
            "    Compost goes on in the autumn.\n\n"
            "The end.";
    return text;
}

/// The video the sample vault holds: 2.5 MB of zeros.
inline constexpr std::size_t OVERLAY_VIDEO_BYTES = 2621440;

/// The media player as the overlay scene `scene` lends it: playing the first
/// audio file, or failed on the second; none for the other scenes.
inline std::optional<wendle_editor::media::PlayerState> overlay_player(std::string_view scene)
{
    using wendle_editor::media::PlayState;
    wendle_editor::media::PlayerState player;
    if (scene == "media") {
        player.path = "/music/birdsong.mp3";
        player.state = PlayState::Playing;
        player.position = std::chrono::seconds(42);
        player.length = std::chrono::seconds(190);
        return player;
    }
    if (scene == "media-failed") {
        player.path = "/music/rain.mp3";
        player.state = PlayState::Failed;
        player.message = "This file's sound can't be decoded";
        return player;
    }
    return std::nullopt;
}

/// Where the pointer rests in scene `scene`: before the text of `what` in
/// the note, or the scrollbar strip (none for the media scenes). The
/// "math-error" scene rests on the formula that can't be drawn.
inline std::optional<std::string_view> overlay_target(std::string_view scene)
{
    if (scene == "peek")
        return "Seeds]]";
    if (scene == "footnote")
        return "^plan]";
    if (scene == "missing")
        return "^spares]";
    if (scene == "math-error")
        return "yield{";
    return std::nullopt;
}

inline bool overlay_scene(std::string_view scene)
{
    return scene == "peek" || scene == "footnote" || scene == "missing" || scene == "minimap" || scene == "media"
        || scene == "media-failed" || scene == "math-error" || scene == "enlarge";
}

} // namespace editor_preview
