#pragma once

// What the frame's attachment step keeps between frames: the one picture
// paste in flight, the files being copied in, the paste keys seen, and the
// files waiting to be attached.

#include <atomic>
#include <cstdint>
#include <deque>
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

/// Brings one file into the vault; run on a worker.
using ImportFile = std::function<wendle_shared::Result<std::filesystem::path>(wendle_fs::Fs&,
    std::filesystem::path const& source, std::filesystem::path const& root, std::filesystem::path const& folder,
    attach::Link, attach::WebP, attach::Copying*)>;

/// Files brought into the vault on a worker, one after another, and where
/// they are linked once they are all there.
struct Importing {
    struct File {
        std::filesystem::path source;
        /// The folder it goes into.
        std::filesystem::path into;
        attach::Link link = attach::Link::Copy;
        attach::WebP webp = attach::WebP::Keep;
        bool note = false;
    };
    using Answer = std::vector<wendle_shared::Result<std::filesystem::path>>;

    std::vector<File> files;
    /// The vault folder they go into.
    std::filesystem::path vault;
    /// Dropped on this folder of the sidebar: added there, linked nowhere.
    std::optional<std::filesystem::path> sidebar_folder;
    /// The board tab that takes them as cards, by id, and the board point
    /// the first card is centred on.
    std::optional<std::uint64_t> board;
    std::optional<std::pair<float, float>> board_point;
    /// Into the text card that board had in writing.
    bool writing = false;
    /// The note tab that takes their links at its caret, by id.
    std::optional<std::uint64_t> note;

    /// Shared with the worker once it started.
    std::shared_ptr<attach::Copying> copying = std::make_shared<attach::Copying>();
    /// The bytes of all the files, as the worker found them.
    std::shared_ptr<std::atomic<std::uint64_t>> total = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::optional<wendle_shared::channel::Receiver<Answer>> result;
    /// The frame time the worker started at.
    double started = 0.0;
    /// The progress text last shown.
    std::string shown;
};

struct Attaching {
    std::optional<PastingImage> pasting_image;
    /// Set at start to `attach::paste_image`.
    PastePicture paste_picture;
    /// Dropped and picked files on their way in, the first one copying and
    /// the rest waiting their turn: two at once would pick the same free
    /// names.
    std::deque<Importing> importing;
    /// Set at start to `attach::import`.
    ImportFile import_file;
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

/// Tells every copy in flight to stop, as the window closes: each ends at
/// its next piece and leaves nothing of itself in the vault.
void stop_importing(Attaching& attaching);

} // namespace wendle_app::app
