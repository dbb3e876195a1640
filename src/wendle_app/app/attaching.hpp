#pragma once

// What the frame's attachment step keeps between frames: the one picture
// paste in flight, the paste keys seen, and the files waiting to be
// attached.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_app/attach.hpp"
#include "wendle_shared/channel.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace gui {
class RepaintSignal;
} // namespace gui

namespace wendle_app::app {

/// Saves the clipboard's picture into a folder; run on a worker.
using PastePicture = std::function<wendle_shared::Result<std::optional<std::filesystem::path>>(
    wendle_fs::Fs&, std::filesystem::path const&, attach::WebP)>;

/// One picture paste in flight.
struct PastingImage {
    using Answer = wendle_shared::Result<std::optional<std::filesystem::path>>;

    /// The worker's single answer.
    wendle_shared::channel::Receiver<Answer> result;
    /// The note or board that was the paste target when the paste began.
    std::optional<std::filesystem::path> target;
    /// Pasted text to hand back to the editor when the clipboard turns out
    /// to hold no picture.
    std::optional<std::string> fallback;

    /// Runs `routine` once on a worker `spawn` starts, which sends its answer
    /// and asks for a frame; none when no worker could start.
    static std::optional<PastingImage> start(std::function<bool(std::function<void()>)> const& spawn,
        std::shared_ptr<gui::RepaintSignal> repaint, PastePicture routine, std::shared_ptr<wendle_fs::Fs> fs,
        std::filesystem::path folder, attach::WebP webp, std::optional<std::filesystem::path> target,
        std::optional<std::string> fallback);
};

struct Attaching {
    std::optional<PastingImage> pasting_image;
    /// Set at start to `attach::paste_image`.
    PastePicture paste_picture;
    /// Whether the clipboard offers a form ("text/uri-list"); asked only of
    /// a pasted text that names file addresses.
    std::function<bool(std::string_view)> clipboard_offers;
    /// Whether the window layer still delivers a paste it was asked for.
    /// The SDL layer reads the clipboard at the key press, so it never is.
    std::function<bool()> delivering_paste;
    /// A press of V was seen since the last release.
    bool paste_key_down = false;
    /// A paste event was seen since the last release of V.
    bool paste_seen = false;
    /// A picture paste waits for the window layer to finish its own paste.
    bool picture_paste_due = false;
    /// A fallback text put back into the input, let through once.
    std::optional<std::string> reinjected_paste;
    /// Files waiting to be attached ("Insert a picture").
    std::vector<std::filesystem::path> to_attach;
};

} // namespace wendle_app::app
