// Where a script's path text leads.

#include "wendle_app/app/script_paths.hpp"

#include <fmt/format.h>

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;

namespace {

    // What sets one kind of file apart: the test a path must pass, the extension added when it
    // doesn't, and the words that end the refusal "isn't ...".
    struct Wanted {
        bool (*is)(fs::path const&);
        std::string_view extension;
        std::string_view wording;
    };

    Wanted wanted_for(ScriptFile kind)
    {
        switch (kind) {
        case ScriptFile::Board:
            return { &wendle_core::vault::is_board, ".canvas", "a board (a .canvas file)" };
        case ScriptFile::Drawing:
            return { &wendle_core::vault::is_drawing, ".excalidraw", "a drawing (an .excalidraw file)" };
        case ScriptFile::Note:
            break;
        }
        return { &wendle_core::vault::is_note, ".md", "a note" };
    }

    /// A name that is plainly some other kind of file gets no extension added.
    bool other_kind(std::string_view name)
    {
        // Asked only after the wanted kind's own test has failed, so a match with any of these
        // three means one of the other two kinds.
        fs::path const as_path(name);
        if (wendle_core::vault::is_note(as_path) || wendle_core::vault::is_board(as_path)
            || wendle_core::vault::is_drawing(as_path))
            return true;
        if (wendle_core::markdown::is_image_path(name) || wendle_core::markdown::media_kind(name))
            return true;
        // Looks for a pdf ending in either case, since setting bit 0x20 lowers an ASCII letter:
        // "Report.PDF" matches, while "plan v1.2" leaves "2", which is too short.
        std::size_t const dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return false;
        std::string_view const after = wendle_shared::utf8::trim(name.substr(dot + 1));
        return after.size() == 3 && (after[0] | 0x20) == 'p' && (after[1] | 0x20) == 'd' && (after[2] | 0x20) == 'f';
    }

} // namespace

wendle_shared::Result<fs::path> script_path(
    std::optional<fs::path> const& vault, std::string_view text, ScriptFile kind)
{
    if (!vault)
        return wendle_shared::fail(ErrorKind::NotFound, "no vault");
    std::string_view name = wendle_shared::utf8::trim(text);
    // Repeated, so "././a" becomes "a" before it is parsed.
    while (name.starts_with("./"))
        name.remove_prefix(2);
    std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::parse(name);
    if (!inside)
        return wendle_shared::fail(
            ErrorKind::InvalidInput, fmt::format("\u201c{}\u201d isn't a path in the vault", name));
    Wanted const wanted = wanted_for(kind);
    fs::path joined = inside->to_abs(*vault);
    if (wanted.is(joined))
        return joined;
    // Comes after the wanted kind's test: "a.md" asked for as a board fails here and never becomes
    // "a.md.canvas".
    if (other_kind(name))
        return wendle_shared::fail(
            ErrorKind::InvalidInput, fmt::format("\u201c{}\u201d isn't {}", name, wanted.wording));
    // Appends to the file name itself. Replacing the extension would turn "plan.v2" into "plan.md"
    // where this gives "plan.v2.md", and "/=" would add a path part.
    joined += wanted.extension;
    return joined;
}

} // namespace wendle_app::app
