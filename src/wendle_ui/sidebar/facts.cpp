/*
 * Turns a path into a kind label with a colour name, and a file's dates into lines of words. The
 * label comes from the extension of the last path part, lower-cased for the table lookup and
 * upper-cased again for display, with pictures settled before the table is read. Each date prefers
 * what the note itself says over the file's own time. Nothing is kept between calls, and the clock
 * is read just where the lines are drawn.
 */
#include "wendle_ui/sidebar/facts.hpp"

#include <algorithm>
#include <array>

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/time.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

namespace {

    struct Kind {
        // Written in lower case without the dot, the form extension_of returns; an upper-case
        // entry would not be found.
        std::array<std::string_view, 8> extensions;
        /// A word follows the upper-cased extension; otherwise the label stands alone.
        bool word;
        std::string_view text;
        std::string_view colour;
    };

    constexpr std::array<Kind, 8> KINDS { {
        { { "7z", "gz", "xz", "zip", "tar", "tgz", "rar", "zst" }, true, "archive", "yellow" },
        { { "mp3", "wav", "ogg", "m4a", "flac", "opus" }, true, "audio", "purple" },
        { { "mp4", "mov", "mkv", "avi", "webm" }, true, "video", "pink" },
        { { "txt", "yml", "xml", "log", "json", "toml", "yaml" }, true, "text file", "gray" },
        { { "pdf" }, false, "PDF document", "red" },
        { { "doc", "odt", "rtf", "docx" }, false, "Document", "blue" },
        { { "xls", "ods", "csv", "xlsx" }, false, "Spreadsheet", "green" },
        { { "ppt", "odp", "key", "pptx" }, false, "Presentation", "orange" },
    } };

    std::string_view last_part(std::string_view path)
    {
        std::size_t const slash = path.find_last_of('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }

    std::optional<std::string> extension_of(std::string_view name)
    {
        std::size_t const dot = name.rfind('.');
        // A dot in first place names a hidden file, so ".profile" has no extension, while
        // "notes.tar.gz" gives "gz". The name ".." needs its own test because its last dot is at
        // index 1.
        if (name == ".." || dot == std::string_view::npos || dot == 0)
            return std::nullopt;
        std::string ext(name.substr(dot + 1));
        // Only A to Z change, whatever the locale; the bytes of other UTF-8 letters pass through
        // untouched.
        std::ranges::transform(ext, ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return ext;
    }

    std::string upper(std::string text)
    {
        std::ranges::transform(
            text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        return text;
    }

    std::optional<std::string> date_value(
        std::optional<std::string> const& written, std::optional<std::uint64_t> file_time, std::uint64_t now)
    {
        if (written) {
            // A time before 1970 is negative and would wrap to a huge number in the unsigned cast,
            // so it is shown as written, like text that does not parse. Either way the file's own
            // time is not consulted.
            if (auto secs = wendle_core::time::parse(*written); secs && *secs >= 0)
                return wendle_core::time::ago(static_cast<std::uint64_t>(*secs), now);
            return *written;
        }
        if (file_time)
            return wendle_core::time::ago(*file_time, now);
        return std::nullopt;
    }

} // namespace

Category category(std::string_view path)
{
    std::optional<std::string> const ext = extension_of(last_part(path));
    if (wendle_core::markdown::is_image_path(path))
        return { upper(ext.value_or("")) + (ext ? " image" : "image"), "blue" };
    if (!ext)
        return { "File", "teal" };
    for (Kind const& kind : KINDS) {
        if (std::ranges::find(kind.extensions, *ext) == kind.extensions.end())
            continue;
        if (!kind.word)
            return { std::string(kind.text), kind.colour };
        // For "a/Song.MP3" the extension is "mp3", found in the audio row, which gives "MP3 audio"
        // in purple.
        return { upper(*ext) + " " + std::string(kind.text), kind.colour };
    }
    return { upper(*ext) + " file", "teal" };
}

std::vector<DateLine> date_lines(wendle_core::vault::FileInfo const& info, std::uint64_t now)
{
    std::vector<DateLine> lines;
    if (auto updated = date_value(info.updated_text, info.modified, now))
        lines.push_back({ icons::Icon::Clock, "Updated", std::move(*updated) });
    if (auto created = date_value(info.created_text, info.created, now))
        lines.push_back({ icons::Icon::Calendar, "Created", std::move(*created) });
    return lines;
}

void dates(gui::ui::Ui& ui, widgets::Kit const& kit, wendle_core::vault::FileInfo const& info)
{
    for (DateLine const& line : date_lines(info, wendle_core::time::now_secs()))
        kit.fact(ui, line.icon, line.label, line.value);
}

} // namespace wendle_ui::sidebar
