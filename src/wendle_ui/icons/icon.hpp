#pragma once
// Every icon of the window is named by an Icon: one of the built-in icons
// painted from code, or a name that exists only at run time (a plugin's or a
// script's icon, or a picture an icon pack brings under a new name). Icons are
// stored and exchanged as their id text, so the ids below are part of what
// settings, notes, packs, manifests and scripts say.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The icon names are data that commands and settings hold; painting one
// takes the toolkit only by reference.
namespace gui::color {
struct Color32;
} // namespace gui::color
namespace gui {
using color::Color32;
} // namespace gui
namespace gui::math {
struct Rect;
} // namespace gui::math

namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace wendle_ui::icons {

// The built-in icons in their fixed order: X(variant, id). The variant is the
// id with each hyphen-separated word capitalised and the hyphens dropped;
// icon.cpp checks that at compile time.
#define WENDLE_ICON_BUILTINS(X)                                                                                        \
    X(Plus, "plus")                                                                                                    \
    X(Minus, "minus")                                                                                                  \
    X(ArrowUp, "arrow-up")                                                                                             \
    X(ArrowDown, "arrow-down")                                                                                         \
    X(Sun, "sun")                                                                                                      \
    X(Moon, "moon")                                                                                                    \
    X(Grip, "grip")                                                                                                    \
    X(Pin, "pin")                                                                                                      \
    X(PanelRight, "panel-right")                                                                                       \
    X(Close, "close")                                                                                                  \
    X(ChevronRight, "chevron-right")                                                                                   \
    X(ChevronDown, "chevron-down")                                                                                     \
    X(Sidebar, "sidebar")                                                                                              \
    X(Search, "search")                                                                                                \
    X(NewNote, "new-note")                                                                                             \
    X(Vault, "vault")                                                                                                  \
    X(Lock, "lock")                                                                                                    \
    X(File, "file")                                                                                                    \
    X(Folder, "folder")                                                                                                \
    X(FolderOpen, "folder-open")                                                                                       \
    X(NewFolder, "new-folder")                                                                                         \
    X(Rename, "rename")                                                                                                \
    X(Trash, "trash")                                                                                                  \
    X(Copy, "copy")                                                                                                    \
    X(Link, "link")                                                                                                    \
    X(Image, "image")                                                                                                  \
    X(Attachment, "attachment")                                                                                        \
    X(List, "list")                                                                                                    \
    X(Tag, "tag")                                                                                                      \
    X(Calendar, "calendar")                                                                                            \
    X(Number, "number")                                                                                                \
    X(Check, "check")                                                                                                  \
    X(Clock, "clock")                                                                                                  \
    X(Reveal, "reveal")                                                                                                \
    X(Settings, "settings")                                                                                            \
    X(Reset, "reset")                                                                                                  \
    X(General, "general")                                                                                              \
    X(Appearance, "appearance")                                                                                        \
    X(Keyboard, "keyboard")                                                                                            \
    X(Text, "text")                                                                                                    \
    X(Width, "width")                                                                                                  \
    X(Eye, "eye")                                                                                                      \
    X(EyeOff, "eye-off")                                                                                               \
    X(Caret, "caret")                                                                                                  \
    X(Info, "info")                                                                                                    \
    X(ArrowLeft, "arrow-left")                                                                                         \
    X(ArrowRight, "arrow-right")                                                                                       \
    X(Minimize, "minimize")                                                                                            \
    X(Maximize, "maximize")                                                                                            \
    X(Fit, "fit")                                                                                                      \
    X(FitOut, "fit-out")                                                                                               \
    X(Restore, "restore")                                                                                              \
    X(Alert, "alert")                                                                                                  \
    X(Bell, "bell")                                                                                                    \
    X(BellOff, "bell-off")                                                                                             \
    X(Star, "star")                                                                                                    \
    X(StarOn, "star-on")                                                                                               \
    X(Help, "help")                                                                                                    \
    X(Bulb, "bulb")                                                                                                    \
    X(Quote, "quote")                                                                                                  \
    X(Plugin, "plugin")                                                                                                \
    X(Canvas, "canvas")                                                                                                \
    X(AlignLeft, "align-left")                                                                                         \
    X(AlignCenter, "align-center")                                                                                     \
    X(AlignRight, "align-right")                                                                                       \
    X(Sort, "sort")                                                                                                    \
    X(Pointer, "pointer")                                                                                              \
    X(Pan, "pan")                                                                                                      \
    X(Type, "type")                                                                                                    \
    X(Group, "group")                                                                                                  \
    X(Connector, "connector")                                                                                          \
    X(Replace, "replace")                                                                                              \
    X(ReplaceAll, "replace-all")                                                                                       \
    X(Bold, "bold")                                                                                                    \
    X(Italic, "italic")                                                                                                \
    X(Strikethrough, "strikethrough")                                                                                  \
    X(Highlight, "highlight")                                                                                          \
    X(Code, "code")                                                                                                    \
    X(CodeBlock, "code-block")                                                                                         \
    X(Heading, "heading")                                                                                              \
    X(BulletList, "bullet-list")                                                                                       \
    X(NumberedList, "numbered-list")                                                                                   \
    X(Task, "task")                                                                                                    \
    X(Table, "table")                                                                                                  \
    X(Divider, "divider")                                                                                              \
    X(Undo, "undo")                                                                                                    \
    X(Redo, "redo")                                                                                                    \
    X(Cut, "cut")                                                                                                      \
    X(Paste, "paste")                                                                                                  \
    X(SelectAll, "select-all")                                                                                         \
    X(Print, "print")                                                                                                  \
    X(Graph, "graph")                                                                                                  \
    X(Rectangle, "rectangle")                                                                                          \
    X(Diamond, "diamond")                                                                                              \
    X(Ellipse, "ellipse")                                                                                              \
    X(Pen, "pen")                                                                                                      \
    X(Eraser, "eraser")                                                                                                \
    X(Play, "play")                                                                                                    \
    X(Pause, "pause")                                                                                                  \
    X(Film, "film")                                                                                                    \
    X(Music, "music")                                                                                                  \
    X(Shapes, "shapes")                                                                                                \
    X(TextColor, "text-color")                                                                                         \
    X(Cloud, "cloud")                                                                                                  \
    X(FileCode, "file-code")                                                                                           \
    X(FileShell, "file-shell")                                                                                         \
    X(FileData, "file-data")                                                                                           \
    X(FileText, "file-text")                                                                                           \
    X(FileArchive, "file-archive")

class Icon;

/// An icon known by a name at run time: an index into the process-wide name
/// table. An index, once given out, names the same text for the process's life.
struct Named {
    std::uint32_t index = 0;

    /// The name; the text lives as long as the process.
    std::string_view name() const;
    /// The built-in icon that paints this one when nothing else does.
    Icon fallback() const;

    constexpr bool operator==(Named const&) const = default;
};

class Icon {
public:
    enum class Builtin : std::uint8_t {
#define WENDLE_ICON_ENUM(variant, id) variant,
        WENDLE_ICON_BUILTINS(WENDLE_ICON_ENUM)
#undef WENDLE_ICON_ENUM
    };

    static constexpr std::size_t BUILTIN_COUNT = 109;

    constexpr Icon(Builtin builtin)
        : m_is_named(false)
        , m_index(static_cast<std::uint32_t>(builtin))
    {
    }
    constexpr explicit Icon(Named named)
        : m_is_named(true)
        , m_index(named.index)
    {
    }

#define WENDLE_ICON_CONSTANT(variant, id) static Icon const variant;
    WENDLE_ICON_BUILTINS(WENDLE_ICON_CONSTANT)
#undef WENDLE_ICON_CONSTANT

    /// The built-in icons in declaration order; searches and pickers walk it.
    static std::array<Icon, BUILTIN_COUNT> const ALL;

    constexpr bool is_builtin() const
    {
        return !m_is_named;
    }
    constexpr std::optional<Builtin> builtin() const
    {
        if (m_is_named)
            return std::nullopt;
        return static_cast<Builtin>(m_index);
    }
    constexpr std::optional<Named> as_named() const
    {
        if (!m_is_named)
            return std::nullopt;
        return Named { m_index };
    }

    /// The id text: a built-in's id (no lock, no allocation) or the run-time name.
    std::string_view name() const;
    /// For diagnostics: the variant name ("ArrowUp"), or "Named(Named(3))".
    std::string debug_text() const;

    /// Exact, case-sensitive lookup of a built-in id, then of an existing name.
    /// Built-in ids are found without touching the name table's lock.
    static std::optional<Icon> find(std::string_view text);
    /// Lookup of text people write: trimmed of Unicode white space, then tried
    /// as it is and with ASCII letters lowered and spaces and underscores made
    /// hyphens. Never creates a name.
    static std::optional<Icon> by_name(std::string_view text);
    /// The built-in with this id, else the named icon for it, created when
    /// new. The fallback (a named fallback is replaced by its own fallback) is
    /// stored for the name, replacing an earlier one. The name's characters are
    /// the caller's to check.
    static Icon named(std::string_view name, Icon fallback);

    /// Adds the icon's drawing from code to the painter, centred in `rect`, in
    /// `color`. A named icon paints as its fallback. Keeps no state and never fails.
    void paint_vector(gui::painter::Painter& painter, gui::math::Rect const& rect, gui::Color32 color) const;

    constexpr bool operator==(Icon const&) const = default;

    /// A number unique among icons, for hashing.
    constexpr std::uint64_t key() const
    {
        return (static_cast<std::uint64_t>(m_is_named) << 32) | m_index;
    }

private:
    bool m_is_named;
    std::uint32_t m_index;
};

#define WENDLE_ICON_DEFINE(variant, id) inline constexpr Icon Icon::variant { Icon::Builtin::variant };
WENDLE_ICON_BUILTINS(WENDLE_ICON_DEFINE)
#undef WENDLE_ICON_DEFINE

#define WENDLE_ICON_LISTED(variant, id) Icon::Builtin::variant,
inline constexpr std::array<Icon, Icon::BUILTIN_COUNT> Icon::ALL { WENDLE_ICON_BUILTINS(WENDLE_ICON_LISTED) };
#undef WENDLE_ICON_LISTED

/// Prints the debug text (test failure messages use it).
std::ostream& operator<<(std::ostream& out, Icon icon);

} // namespace wendle_ui::icons

namespace wendle_ui::icons::names {

/// How many names the table holds.
std::size_t count();
/// Holds the table's lock; checks use it to show that built-in lookups never
/// wait on it.
std::unique_lock<std::mutex> lock();

} // namespace wendle_ui::icons::names

template<> struct std::hash<wendle_ui::icons::Icon> {
    std::size_t operator()(wendle_ui::icons::Icon icon) const noexcept
    {
        return std::hash<std::uint64_t> {}(icon.key());
    }
};
