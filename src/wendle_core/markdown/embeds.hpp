#pragma once

// What a note line that holds nothing but an embed shows: an embedded note, a
// picture, a PDF page, an audio or video player, or a video card; and the
// file kinds of paths by extension, for the whole application.
//
// A line is an embed in the wiki form "![[inner]]" or the markdown form
// "![alt](destination)"; white space around the line is ignored, anything
// else on it makes it none of these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_core::markdown {

/// An embedded note (or part of a board): the name before "#" and the part after it.
struct EmbedRef {
    std::string target;
    std::optional<std::string> section;
    bool operator==(EmbedRef const&) const = default;
};

/// A picture, or a board or drawing shown as one, with an optional display width.
struct ImageRef {
    std::string target;
    std::optional<float> width;
    bool operator==(ImageRef const&) const = default;
};

/// A page of a PDF file; `page` counts from 1.
struct PdfRef {
    std::string path;
    std::optional<float> width;
    size_t page = 1;
    bool operator==(PdfRef const&) const = default;
};

enum class MediaKind : uint8_t { Audio, Video };

/// An audio or video file.
struct MediaRef {
    std::string target;
    MediaKind kind = MediaKind::Audio;
    bool operator==(MediaRef const&) const = default;
};

/// A video of the video service, by its 11-character id.
struct VideoRef {
    std::string id;
    std::string url;
    std::optional<std::string> title;
    bool operator==(VideoRef const&) const = default;
};

/// A wiki embed of a note; pictures, PDFs, media files and whole boards are not notes.
std::optional<EmbedRef> embed_ref(std::string_view line);

/// A picture: a wiki embed of a picture, drawing or whole board, or a
/// markdown image of anything but a PDF (web addresses included).
std::optional<ImageRef> image_ref(std::string_view line);

/// A PDF page, from "#page=N" of the target (0 and bad numbers give page 1).
std::optional<PdfRef> pdf_ref(std::string_view line);

/// An embed of an audio or video file.
std::optional<MediaRef> media_ref(std::string_view line);

/// A line that is only a video address, bare, in angle brackets, or as a
/// markdown link whose label becomes the title.
std::optional<VideoRef> video_ref(std::string_view line);

/// The 11-character id of a video address of the service; none for any
/// other address.
std::optional<std::string> youtube_id(std::string_view address);

/// Reads a trimmed markdown image line: the destination (title and angle
/// brackets removed) and the width written after the last "|" of the
/// alternative text. None for two links on one line.
std::optional<std::pair<std::string, std::optional<float>>> bang_link(std::string_view line);

/// The media kind of a path by its extension; none for other files.
std::optional<MediaKind> media_kind(std::string_view path);

bool is_image_path(std::string_view path);
/// False for a path that holds "#" (a part of a board).
bool is_board_path(std::string_view path);
bool is_drawing_path(std::string_view path);
bool is_pdf_path(std::string_view path);

} // namespace wendle_core::markdown
