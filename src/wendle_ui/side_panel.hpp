#pragma once

// The side panels the window's right edge can show, one at a time: the
// built-in ones the application draws itself, then those that plugins and
// scripts registered with bodies of their own, in the order the user sees.
// Also the panel's frame, the picker that switches and pins panels, and the
// handle that resizes it. The drawing functions report what the user asked
// for and change nothing else: the application carries it out.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/views.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_core::vault {
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_ui::side_panel {

/// What a panel's body is given each frame.
struct PanelContext {
    widgets::Kit const& kit;
    /// The requests the body makes, carried out after the frame.
    std::vector<views::ViewAction>& actions;
    wendle_core::vault::NoteIndex const* index = nullptr;
    /// The active note's edit count, absolute path and text; none without an
    /// active note.
    std::optional<std::uint64_t> edits;
    std::optional<std::string> note_path;
    rope::Rope const* note_text = nullptr;
    /// None without an open vault.
    std::optional<std::string> vault_root;
    /// Below the header, across the panel.
    gui::Rect area {};
};

/// A registered panel's body, drawn below the panel's header.
class Panel {
public:
    virtual ~Panel() = default;
    /// Draws the body into `ui`, which covers the area below the header.
    virtual void show(gui::ui::Ui& ui, PanelContext& context)
    {
        (void)ui;
        (void)context;
    }
    /// Whether the body lays itself out over the whole area, scrolling as it
    /// needs; any other is given a column that scrolls, at its own width.
    virtual bool fills_area() const { return false; }
};

struct PanelEntry {
    /// A count on the panel's button; 0 is kept as none.
    std::optional<std::uint32_t> badge;
    std::string id;
    std::string title;
    /// The command that shows or hides the panel.
    std::string toggle;
    /// The plugin or script that registered it; none for the built-in ones.
    std::optional<std::string> owner;
    icons::Icon icon = icons::Icon::General;
    /// What draws the panel: a registered panel's own, or the one the
    /// application gives a built-in panel (none until it does).
    std::shared_ptr<Panel> body;
};

class PanelRegistry {
public:
    /// Properties, links, outline, history and notifications.
    PanelRegistry();

    /// Takes a panel, toggled by "panel.toggle." and its id: the first entry
    /// with that id is replaced where it stands and keeps its badge, else the
    /// panel is appended. A reserved id changes nothing, drops `body` and gives
    /// false.
    bool register_panel(std::string id, std::string title, std::optional<std::string> owner, icons::Icon icon,
        std::shared_ptr<Panel> body);
    /// Gives the built-in panel `id` the body the application draws it with,
    /// kept for it when it comes back; false for an id that names none.
    bool set_built_in_body(std::string_view id, std::shared_ptr<Panel> body);
    /// Sets the first entry's badge (none or 0 clears it); false when no entry
    /// has the id.
    bool set_badge(std::string_view id, std::optional<std::uint32_t> count);
    /// Removes every entry with the id unless it is reserved. When a registered
    /// panel had taken the notifications panel's place, the built-in one comes
    /// back there: its toggle command and the title bar's badge still name it.
    void unregister(std::string_view id);

    PanelEntry const* get(std::string_view id) const;
    std::vector<PanelEntry> const& entries() const { return m_entries; }

    /// The built-in panels nothing may replace or remove.
    static bool reserved(std::string_view id);

private:
    std::vector<PanelEntry> m_entries;
    /// The built-in panels' bodies, in their order.
    std::array<std::shared_ptr<Panel>, 5> m_built_in_bodies;
};

inline constexpr float HEADER_HEIGHT = 44.0f;
inline constexpr float MIN_WIDTH = 240.0f;
inline constexpr float MAX_WIDTH = 560.0f;
/// The picker's content width; it is 12 points wider with its margins.
inline constexpr float PICKER_WIDTH = 268.0f;

/// What the frame's header reported this frame.
struct Framed {
    bool switch_clicked = false;
    /// Where the picker hangs from.
    gui::Rect switcher;
    /// Below the header, across the panel.
    gui::Rect body;
    bool close_clicked = false;
};

/// Draws the panel's background and header for `shown` over `panel`.
Framed frame(
    gui::ui::Ui& ui, gui::Rect const& panel, PanelEntry const& shown, bool picker_open, widgets::Kit const& kit);

/// The picker's outcome for one frame.
struct Picked {
    enum class Kind : std::uint8_t { Nothing, Show, Pin, Close };
    Kind kind = Kind::Nothing;
    std::string id;
    /// For Pin: whether the panel is pinned to the tab bar from now on.
    bool pinned = false;

    static Picked nothing() { return {}; }
    static Picked show(std::string id) { return { Kind::Show, std::move(id), false }; }
    static Picked pin(std::string id, bool pinned) { return { Kind::Pin, std::move(id), pinned }; }
    static Picked close() { return { Kind::Close, {}, false }; }
    bool operator==(Picked const&) const = default;
};

/// Shows the picker below `anchor` listing `entries`, each with its toggle's
/// shortcut text at the same index of `shortcuts` (none past its end), `pinned`
/// the ids pinned to the tab bar and `shown` the panel on screen.
Picked picker(gui::Context& ctx, gui::Rect const& anchor, std::span<PanelEntry const> entries,
    std::span<std::optional<std::string> const> shortcuts, std::span<std::string const> pinned, std::string_view shown,
    widgets::Kit const& kit);

/// Where the picker's left edge goes for a switcher starting at `left`: kept
/// 8 points inside `content` on both sides where it fits.
float picker_left(float left, gui::Rect const& content);

/// Lets the user drag the panel's left edge, changing `width` within 240 to
/// 560 points; true in the frame a drag ended.
bool resize_handle(gui::ui::Ui& ui, gui::Rect const& panel, float& width, theme::Theme const& theme);

} // namespace wendle_ui::side_panel
