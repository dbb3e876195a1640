#pragma once
// The fonts the window draws with. The user picks a text font and a code font
// by family name or by a font file's path; this turns those picks into faces
// found among the system's fonts, installs them with the system's own body,
// italic and monospace fonts into the toolkit, and gives screens the `FontSet`
// that says which family draws which weight and style.
//
// Finding a family's faces needs the system font database (fontconfig), whose
// first load is slow; so the faces of every picked family are remembered in
// the configuration folder's "fonts" file and found there at the next start,
// and the list of all families for the font pickers is built on a thread of
// its own. Font files are mapped, never read into buffers, and found files
// stay mapped for the rest of the process.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/system_fonts.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::fonts {

using gui::fonts::FaceAxes;
using gui::fonts::FontData;

/// A font file's bytes, shared; null stands for none.
using Bytes = std::shared_ptr<const gui::fonts::FontBytes>;

// --- The system's families and a family's faces.

/// One family of the font pickers' list.
struct ListedFamily {
    std::string name;
    /// Some face of the family is monospaced.
    bool monospaced = false;
    bool operator==(ListedFamily const&) const = default;
};

/// The system's font database: every face it knows, as the list shows it.
struct Database {
    std::vector<gui::fonts::SystemFace> faces;
};

/// Where the database's faces come from: the system's whole scan unless
/// another source was set first (a test's slow or fixed one). False, and
/// nothing set, once the database has started loading.
using FacesSource = std::function<std::vector<gui::fonts::SystemFace>()>;
bool set_faces_source(FacesSource source);

/// The shared database, loaded by the first call (which blocks for the whole
/// scan; a second caller meanwhile waits for it).
Database const& database();

/// The families of these faces: each face's first family name (faces
/// without one, or whose name starts with "." for the system's hidden fonts,
/// left out), one entry per name, sorted stably by the name's full Unicode
/// lower-casing compared byte by byte.
std::vector<ListedFamily> families_of(std::span<const gui::fonts::SystemFace> faces);

/// The families of the database's faces, built by the first call.
std::vector<ListedFamily> const& listed();

/// Whether `listed` is ready to take without waiting. Until it is, the first
/// call starts the thread "wendle fonts", which builds the list and asks the
/// window for a frame; every call until then gives false.
bool families_ready(gui::context::Context& ctx);
/// How many lister threads `families_ready` has started in this process.
std::uint64_t lister_threads();

/// The four faces of a family, in slot order.
enum class Slot : std::uint8_t { Regular, Italic, Bold, BoldItalic };
inline constexpr std::size_t SLOTS = 4;

/// A family's faces by slot: regular (weight up to 599, upright), italic (up
/// to 599, italic or oblique), bold (600 and more, upright), bold italic.
using Faces = std::array<std::optional<FontData>, SLOTS>;

/// A face the "fonts" file remembers: its file and its index within the file.
struct RememberedFace {
    std::filesystem::path path;
    std::uint32_t index = 0;
    bool operator==(RememberedFace const&) const = default;
};
using RememberedSlots = std::array<std::optional<RememberedFace>, SLOTS>;

/// The faces found for families, as kept in the "fonts" file: a line per face
/// of family, TAB, slot (0 to 3), TAB, face index, TAB and the file's path
/// (the rest of the line, TABs and all).
struct Remembered {
    std::filesystem::path file;
    std::map<std::string, RememberedSlots> faces;

    /// Reads the file's text; never fails. A line with fewer than four
    /// fields, a slot that is not a decimal below 4 or an index that is not a
    /// decimal within 32 bits is skipped; a later line for the same family and
    /// slot replaces the earlier one.
    static std::map<std::string, RememberedSlots> parse(std::string_view text);
    /// The whole file: every family's present slots in slot order.
    static std::string to_text(std::map<std::string, RememberedSlots> const& faces);
};

/// Reads the "fonts" file at `file` (missing or unreadable: nothing
/// remembered) and makes it the one `faces_of` reads and rewrites, in place
/// of any earlier one. Without a call, or after one with an empty path,
/// nothing is remembered.
void remember_faces_in(std::filesystem::path file);

/// The faces of a font setting: a font file's path gives its first face as
/// the regular one; a family name gives its remembered faces when the
/// regular one's file is still there, else what the database finds (then
/// remembered, and the "fonts" file rewritten). None without a regular face
/// or when its file can't be mapped; other slots whose files can't be mapped
/// are empty. Holds no lock while it queries or maps.
std::optional<Faces> faces_of(std::string const& setting);

/// How many family queries `faces_of` has put to the database in this
/// process: a start-up whose picks are remembered adds none.
std::uint64_t database_queries();

/// Whether a font setting names a font file rather than a family: it starts
/// with "/", or its last path part has a name before a final "." and then
/// "ttf", "otf", "ttc" or "otc" in any letter case.
bool is_file(std::string_view setting);

/// The weight and optical-size axes of a font; neither when it can't be read.
using gui::fonts::axes;

/// A font file's bytes, mapped once per path and kept for the process; null
/// when it can't be opened and mapped (tried again at the next call), or is
/// not a regular non-empty file.
Bytes map_path(std::filesystem::path const& path);

/// The bytes of the first candidate that can be opened and mapped (not kept
/// by `map_path`'s cache); null when none can.
Bytes map_bytes(std::span<const std::filesystem::path> candidates);

// --- Installation and the font set.

/// The fonts the settings ask for.
struct Picked {
    /// The text font: a family name or a font file's path; empty for none.
    std::string text;
    /// The code font, in the same form.
    std::string code;
    /// The code and monospace fonts draw without their ligatures.
    bool no_ligatures = false;
    bool operator==(Picked const&) const = default;
};

/// Whether the system's fonts and the picked ones are installed, or only the
/// toolkit's own defaults.
enum class SystemFonts : bool { Unused, Used };

/// The font files of the system's own roles, each the first of its list that
/// maps.
struct SystemFiles {
    std::vector<std::filesystem::path> body;
    std::vector<std::filesystem::path> italic;
    std::vector<std::filesystem::path> mono;

    /// This system's files: Inter (the variable one first) for body and
    /// italic, JetBrains Mono and then DejaVu Sans Mono for mono.
    static SystemFiles const& platform();
};

/// The families a screen draws with, and which to take for a weight and style.
class FontSet {
public:
    /// Upright text of normal weight; always there.
    gui::FontFamily regular = gui::FontFamily::proportional();
    std::optional<gui::FontFamily> italic;
    std::optional<gui::FontFamily> bold;
    std::optional<gui::FontFamily> bold_italic;
    /// The picked text font's own set, for note text; none when no text font
    /// was picked or found. Never changed once made.
    std::shared_ptr<const FontSet> note;
    /// The regular font draws any weight through its "wght" axis.
    bool has_weight_axis = false;
    /// The regular font follows the text size through its "opsz" axis.
    bool has_size_axis = false;

    struct Pick {
        gui::FontFamily const& family;
        /// The family has no italic face for this: slant the glyphs.
        bool synthetic_italic;
    };

    /// The family for italic or upright text at a weight (100 to 900; 600 and
    /// more is bold, a NaN never). Bold comes from the weight axis when the set
    /// has one, else from a bold family; the caller sets the "wght" and
    /// "opsz" axes where the set has them.
    Pick family(bool italic, float weight) const;
};

/// The toolkit's font definitions and the set that goes with them.
struct Installation {
    gui::FontDefinitions definitions;
    FontSet set;
};

/// Builds the definitions for the picks on top of the toolkit's defaults:
/// "body" in front of the proportional family, "code" and "mono" in front of
/// the monospace one, the families "italic" and "note" (with "note-italic",
/// "note-bold" and "note-bold-italic" where the text font has those faces)
/// each followed by the proportional family. Fonts that aren't there are
/// left out without a message.
Installation prepare(SystemFonts use, Picked const& picked, SystemFiles const& files = SystemFiles::platform());

/// The toolkit's own fonts, as this process first found them: what every
/// installation starts from. Kept, because what fontconfig offers doesn't
/// change while the application runs.
gui::FontDefinitions const& toolkit_defaults();

/// Installs `prepare`'s definitions into the context (in place of all earlier
/// ones, from the next pass on) and gives the interface's font set.
FontSet install_picked(gui::context::Context& ctx, SystemFonts use, Picked const& picked);

/// A copy of the font whose contextual and standard ligatures ("calt",
/// "clig", "liga") are renamed so shapers leave them out; the font itself
/// when it has none, or when its tables can't be read.
FontData unligatured(FontData const& font);

/// The fonts the typesetter draws with.
struct TextFonts {
    /// Every face of the text font in slot order; else the body and italic files.
    std::vector<Bytes> text;
    /// The code font's regular face; else the first mono file; else null.
    Bytes code;
};

TextFonts text_fonts_for(Picked const& picked, SystemFiles const& files = SystemFiles::platform());

/// The first body file that is a regular file (links followed); none
/// otherwise.
std::optional<std::filesystem::path> body_font_path(SystemFiles const& files = SystemFiles::platform());

} // namespace wendle_ui::fonts
