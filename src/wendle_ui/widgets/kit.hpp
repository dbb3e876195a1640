#pragma once
// The widget kit: the current theme and font set, built afresh by each
// screen every frame and handed to every control. Controls take the layout
// region they draw in and a place the caller chose (they allocate nothing),
// report themselves to assistive technology, paint, and give back the
// widget's response.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/span.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::lanes {
struct Lane;
struct Move;
struct Tick;
struct Click;
struct Add;
} // namespace wendle_ui::lanes

namespace wendle_core::markdown {
struct LineInfo;
namespace columns {
    struct Columns;
} // namespace columns
} // namespace wendle_core::markdown

namespace wendle_ui::widgets {

struct LogLine;

/// A unit as it reads after `value`: one given in the plural, a word ending
/// in "s" ("letters", "entries", "boxes"), reads in the singular after a one
/// ("1 letter"). Short units ("ms") and words whose "s" is their own
/// ("class", "radius") are kept, and so are the spaces before it.
std::string unit_after(double value, std::string_view unit);

/// The styles of `Kit::button_with`; stored as one byte.
enum class ButtonStyle : std::uint8_t { Plain, Soft, Primary, Danger, Tag };

/// Measured text widths of a context, emptied with the laid-out text cache.
struct TextWidths {
    std::unordered_map<std::uint64_t, float> entries;
    GalleyRef probe;
};

/// The colours of a pill: a fill and a text-and-icon colour from the theme;
/// stored as one byte.
enum class Tone : std::uint8_t { Plain, Accent, Strong, Danger, Tag };

/// The fill and the text colour of `tone` in `theme`.
struct ToneColors {
    gui::Color32 fill;
    gui::Color32 text;
};
ToneColors tone_colors(theme::Theme const& theme, Tone tone);

/// A pill in a row of pills; the text is borrowed.
struct Pill {
    std::optional<icons::Icon> icon;
    std::string_view text;
    Tone tone = Tone::Plain;
};

/// The button of a `file_card`.
struct FileAction {
    icons::Icon icon;
    std::string_view label;
};

struct GroupLine;
struct OpenRow;
struct PillFlow;
struct RowPill;

/// What the audio player shows, borrowed for the call.
struct PlayerView {
    /// The file's total length in seconds, when known.
    std::optional<float> duration;
    std::string_view title;
    /// Shown in place of the time ("Not found", a playback error).
    std::optional<std::string_view> message;
    /// The playing position in seconds.
    float position = 0.0f;
    bool playing = false;
    /// The media player holds this file (it has a position).
    bool started = false;
    /// The embedded file exists.
    bool found = true;
};

/// The listener's request from the audio player in a frame.
struct PlayerEvent {
    enum class Kind : std::uint8_t { Toggle, Seek, Restart };
    Kind kind = Kind::Toggle;
    /// Where to seek to, in seconds (`Seek` only).
    float seconds = 0.0f;
    bool operator==(PlayerEvent const&) const = default;
};

/// A wizard's automatic advance, as the page dots show it.
enum class AutoplayState : std::uint8_t { Playing, Paused, Off };

struct DotsAutoplay {
    /// The key that toggles the advance, for the current dot's tooltip.
    std::optional<std::string_view> hint;
    /// How far the current page's time has run, 0 to 1.
    float progress = 0.0f;
    AutoplayState state = AutoplayState::Off;
};

/// What the user did on the page dots in a frame.
struct DotsEvent {
    enum class Kind : std::uint8_t { Go, Toggle };
    Kind kind = Kind::Go;
    /// The page to go to (`Go` only).
    std::size_t page = 0;
    bool operator==(DotsEvent const&) const = default;
};

/// A context menu's choice row: the row's response and the button clicked
/// this frame, current or not.
struct ChoiceRow {
    gui::Response response;
    std::optional<std::size_t> picked;
};

struct Kit {
    theme::Theme const& theme;
    fonts::FontSet const& fonts;

    /// The width of `text` as `styled_label` lays it out at `size` and
    /// `weight` with no limit, not italic.
    float text_width(gui::ui::Ui const& ui, std::string_view text, float size, float weight) const;

    /// A button over `rect` in one of five styles, with an optional leading icon.
    gui::Response button_with(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::optional<icons::Icon> icon,
        std::string_view label, ButtonStyle style) const;
    /// A pill with an accent label.
    gui::Response soft_button(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::string_view label) const;
    /// A text button without a background; `at` is the middle of its left edge
    /// and it is as wide as its label (cut at 300) and 16 points more.
    gui::Response quiet_button(gui::ui::Ui& ui, gui::Pos2 at, gui::Id id, std::string_view label) const;
    /// A 34-point round icon button that shows an on state.
    gui::Response round_button(gui::ui::Ui& ui, gui::Pos2 centre, gui::Id id, icons::Icon icon, bool on) const;
    /// A square icon button that shows an on state.
    gui::Response icon_toggle(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, icons::Icon icon, bool on) const;
    /// The favourite star, swelling briefly as it turns on or off.
    gui::Response star_toggle(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, bool on) const;
    /// A small text button that shows an on state.
    gui::Response text_toggle(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::string_view label, bool on) const;

    // Display pieces. Those that take a row take the region's full available
    // width at the cursor; `heading`, `pill`, `badge`, `well`, `icon_tile` and
    // `file_card` paint where they are told and take no space.

    /// A page title at `pos` (top-left), cut at `width`, with an optional faint sub-line.
    void heading(gui::ui::Ui& ui, std::string_view title, gui::Pos2 pos, float width,
        std::optional<std::string_view> sub = std::nullopt) const;
    /// A small faint caption in a 28-point row, `inset` from its left.
    void caption_inset(gui::ui::Ui& ui, std::string_view text, float inset) const;
    /// A 20-point pill from `x`, centred on `cy`; gives its rectangle.
    gui::Rect pill(
        gui::ui::Ui& ui, std::string_view text, std::optional<icons::Icon> icon, float x, float cy, Tone tone) const;
    /// An outlined badge ending at `right`; gives its left edge.
    float badge(gui::ui::Ui& ui, std::string_view text, float right, float cy, float height) const;
    /// A tinted box with an alert icon and a wrapped text.
    void callout(gui::ui::Ui& ui, std::string_view text, gui::Color32 tint) const;
    /// A label on the left and its value on the right of a 24-point row.
    void fact(gui::ui::Ui& ui, std::optional<icons::Icon> icon, std::string_view label, std::string_view value) const;
    /// One row of equal cells, each a value over its caption; nothing for no items.
    void stats(gui::ui::Ui& ui, std::span<std::pair<std::string_view, std::string_view> const> items) const;
    /// A page header: an accent tile, a wrapped text and a line of pills. Gives
    /// the rectangle of `reserved` width at its top right for the caller's controls.
    gui::Rect hero(
        gui::ui::Ui& ui, icons::Icon icon, std::string_view text, std::span<Pill const> pills, float reserved) const;
    /// A recessed background over `rect`, as translucent as the window's
    /// cards when drawn on the window's own background.
    void well(gui::ui::Ui& ui, gui::Rect const& rect) const;
    /// The fill of wells and groups: `chrome`, scaled down to the window
    /// backdrop's card opacity when painted on the window's own background.
    gui::Color32 well_fill(gui::ui::Ui const& ui) const;
    /// A thin line across a 9-point row, `inset` from both ends.
    void rule(gui::ui::Ui& ui, float inset) const;
    /// A thin line across a 13-point row.
    void divider(gui::ui::Ui& ui) const;
    /// A wrapped note in `color`, with an optional leading icon.
    void note_with(gui::ui::Ui& ui, std::string_view text, gui::Color32 color, std::optional<icons::Icon> icon) const;
    /// A rounded tile with `icon` in its middle, tinted or plain.
    void icon_tile(gui::ui::Ui& ui, gui::Rect const& rect, icons::Icon icon, std::optional<gui::Color32> tint) const;
    /// A card for an attached file with an optional button; true when the
    /// button was clicked this frame.
    bool file_card(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, icons::Icon icon, std::string_view name,
        std::string_view detail, std::optional<FileAction> action) const;
    /// A read-only value in a 28-point row; gives the row's response.
    gui::Response static_value(gui::ui::Ui& ui, std::string_view text) const;
    /// A tinted tile beside a title and an optional sub-line.
    void card_header(gui::ui::Ui& ui, icons::Icon icon, gui::Color32 tint, std::string_view title,
        std::optional<std::string_view> sub = std::nullopt) const;
    /// A caption in a menu, indented, with a wavy underline when `misspelt`;
    /// read out as a label.
    void menu_caption(gui::ui::Ui& ui, std::string_view text, float indent, bool misspelt) const;

    // Value controls: each draws into the caller's rectangle, changes the
    // caller's value in the frame the user acts, and says whether it did.

    /// An on/off switch with a gliding knob; true when toggled.
    bool switch_(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, bool& on) const;
    /// A horizontal slider snapping to `step`; true when `value` changed. A
    /// reversed range is read the right way round, a step that is not a
    /// positive number leaves the value unsnapped, and a range with an end that
    /// is not a number is shown empty and left alone: the stored value always
    /// stays a number within the range.
    bool slider(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, float& value, float min, float max, float step) const;
    /// A number between Less and More buttons, stepping within the range;
    /// true when `value` changed. Guarded like `slider`; a step that is not a
    /// positive number makes the buttons do nothing.
    bool stepper(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, float& value, float min, float max, float step,
        std::string_view suffix) const;
    /// A 16-point checkbox whose tick glides in; true when toggled.
    bool checkbox(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, bool& checked) const;

    // Keycaps.

    /// The width of the keycap row `keycap` draws for `text`.
    float keycap_width(gui::ui::Ui const& ui, std::string_view text) const;
    /// A shortcut as a row of raised keys ending at `x`, centred on `y`: in the
    /// accent colours when `active`, as faint outlines while `dim` and not
    /// hovered. Read out as a button labelled with the whole shortcut text.
    gui::Response keycap(
        gui::ui::Ui& ui, gui::Id id, std::string_view text, float x, float y, bool active, bool dim) const;
    /// A shortcut as faint outlined keys ending at `x`, centred on `y`, that
    /// take no input: for a row that is itself the control. Gives the left edge.
    float quiet_keycaps(gui::ui::Ui& ui, std::string_view text, float x, float y) const;
    /// A flat 20-point key hint ending at `x`, centred on `y`; gives its left edge.
    float key_hint(gui::ui::Ui& ui, std::string_view text, float x, float y) const;

    // Dialogs and layout helpers.

    /// A dialog card of `size` centred in the window over a scrim, named `id`
    /// (its scrim "<id>-backdrop"); `content` places everything by coordinates
    /// inside the card's rectangle. True when the user clicked outside the card.
    /// Keyboard focus is not held inside the card: the dialog reads no keys,
    /// and closing on Escape is up to its owner or content.
    bool modal(gui::Context& ctx, std::string_view id, gui::Vec2 size,
        FnRef<void(gui::ui::Ui&, gui::Rect const&)> content) const;
    /// A dialog's 28-point close button at the top-right of its inner rectangle.
    bool modal_close(gui::ui::Ui& ui, gui::Rect const& inner, gui::Id id) const;
    /// A 30-point dialog row from `top` with its label on the left (wrapping
    /// onto further lines when long); gives the box where the caller draws
    /// the row's control of `control_width`, which the label names.
    gui::Rect modal_row(
        gui::ui::Ui& ui, gui::Rect const& inner, std::string_view label, float top, float control_width) const;
    /// A dialog's main action at the bottom-right of its inner rectangle,
    /// growing leftwards with its label.
    bool modal_action(
        gui::ui::Ui& ui, gui::Rect const& inner, gui::Id id, icons::Icon icon, std::string_view label) const;

    /// The chip following the pointer at (`x`, `y`) while a tab or an entry is
    /// dragged, painted on the tooltip layer `layer` above everything.
    void drag_ghost(gui::ui::Ui& ui, gui::Id layer, icons::Icon icon, gui::Color32 tint, float x, float y,
        std::string_view label) const;
    /// Whether the next row of `height` is out of view (or the region is not
    /// shown, or this pass will be thrown away); its room is then taken and
    /// the caller draws nothing. False when the caller draws the row.
    bool out_of_sight(gui::ui::Ui& ui, float height) const;

    // --- Containers (containers.cpp). Each runs its content once per call;
    // the owner calls it every frame. Scroll offsets live in the toolkit's
    // memory under the ids given.

    /// The body of a side panel: a scrolling column 16 points in from either
    /// side of `panel` and its full height, which may paint 8 points past its
    /// sides. Takes no room in `ui`: the caller placed the panel.
    void panel_body(
        gui::ui::Ui& ui, gui::Rect const& panel, gui::Id id, FnRef<void(gui::ui::Ui&)> content, float gap) const;
    /// A scrolling column over `column`, painting within `clip`, `gap` points
    /// between items; it fills the column however short its content. Takes no
    /// room in `ui`.
    void scroll_column(gui::ui::Ui& ui, gui::Rect const& column, gui::Rect const& clip, gui::Id id,
        FnRef<void(gui::ui::Ui&)> content, float gap) const;
    /// A scrolling list of `count` rows of `row_height` over `rect` that draws
    /// only the rows in view (and one more below): `rows` gets a region at the
    /// first row's top and the index range [first, end) to draw one below the
    /// other. A row keeps its widget ids whichever rows show. Takes no room in
    /// `ui`; a row height that is not a positive number draws no rows.
    void scroll_rows(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::size_t count, float row_height,
        FnRef<void(gui::ui::Ui&, std::size_t, std::size_t)> rows) const;
    /// Runs `content` in a top-down region over `rect`, in `ui`'s layer and
    /// clip, and gives its result. Takes no room in `ui`.
    template<typename F> auto inside(gui::ui::Ui& ui, gui::Rect const& rect, F&& content) const
    {
        gui::ui::Ui area = ui.child(rect, gui::ui::Direction::TopDown);
        return std::forward<F>(content)(area);
    }
    /// A rounded card behind lines the content draws (with `group_line`),
    /// across the available width; as high as `group_height` gives for them.
    void group(gui::ui::Ui& ui, FnRef<void(gui::ui::Ui&)> content) const;
    /// The height `group` takes for `lines` at `width`, without drawing.
    float group_height(gui::ui::Ui const& ui, std::span<GroupLine const> lines, float width) const;
    /// A group line that reads as a link; true when it was clicked.
    bool group_link(gui::ui::Ui& ui, icons::Icon icon, std::string_view label) const;
    /// Two contents side by side in equal halves `gap` apart when each gets
    /// at least `least` width, else the left above the right.
    void split(
        gui::ui::Ui& ui, FnRef<void(gui::ui::Ui&)> left, FnRef<void(gui::ui::Ui&)> right, float gap, float least) const;

    // --- Content: styled runs, code, small markdown and log rows.

    /// The toolkit's text format of `span` at `size` points. An italic span
    /// without an italic face stays upright; a struck span whose text is only
    /// blanks gets no line.
    static gui::TextFormat format(fonts::FontSet const& fonts, Span const& span, float size);
    /// `spans` laid out one after the other, wrapped at `width` (at least 1),
    /// at most `rows` rows (cut with "…"; one row breaks anywhere). Lays out
    /// only, through the toolkit's own cache.
    GalleyRef spans(gui::ui::Ui const& ui, std::vector<Span> const& spans, float size, float width,
        std::uint32_t rows = UINT32_MAX) const;
    /// A block of monospace code on the code background, with syntax colours
    /// from `highlight` and line numbers when asked; a block wider than the
    /// region scrolls sideways under the wheel (Shift too) or a drag.
    void code(gui::ui::Ui& ui, std::string_view text, theme::SharedLineSpans const& highlight, bool numbered) const;
    /// `lines` as one monospace block wrapped to the region's width.
    void code_well(gui::ui::Ui& ui, std::vector<std::string_view> const& lines) const;
    /// A short markdown text drawn into the region; parsed once and kept.
    void markdown(gui::ui::Ui& ui, std::string_view text) const;
    /// Lines [first, end) of a parsed text; `lines` is the text split at LF.
    void markdown_lines(gui::ui::Ui& ui, std::vector<wendle_core::markdown::LineInfo> const& infos,
        std::vector<std::string_view> const& lines, std::vector<wendle_core::markdown::columns::Columns> const& columns,
        std::size_t first, std::size_t end) const;
    /// One journal line as a row; gives the row's response and whether its
    /// copy button was clicked.
    std::pair<gui::Response, bool> log_row(gui::ui::Ui& ui, LogLine const& line, bool expanded) const;

    // Players, pages and charts.

    /// The strip of an audio embed in `rect`: play button, title, times and a
    /// seek slider. Plays nothing itself; gives the listener's request, the
    /// later one when there were two (a seek or restart over a toggle).
    std::optional<PlayerEvent> player(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, PlayerView const& view) const;
    /// A wizard's page dots centred on (`cx`, `cy`), the current one long;
    /// takes no space. Nothing for no pages.
    std::optional<DotsEvent> page_dots(gui::ui::Ui& ui, gui::Id id, std::size_t count, std::size_t current,
        DotsAutoplay const& autoplay, float cx, float cy) const;
    /// A thin full-width bar filled to `fraction` (clamped; not a number shows
    /// the empty track), at least 6 points when above 0.
    void progress(gui::ui::Ui& ui, float fraction, gui::Color32 color) const;
    /// A small line chart of `values` (oldest first) `height` high, captioned
    /// with its largest value and `unit`. Values that are not numbers are
    /// passed over; more values than points are reduced to bucket maxima.
    void sparkline(gui::ui::Ui& ui, std::span<double const> values, std::string_view unit, float height) const;

    // --- Pickers. Each gives an index only in the frame in which the user
    // picks another option than `current`; `current` may be out of range.

    /// A segmented control over `rect`: equal segments, `current` raised.
    std::optional<std::size_t> segmented(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id,
        std::span<std::string_view const> options, std::size_t current) const;
    std::optional<std::size_t> segmented_with(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::span<Choice const> choices, std::size_t current) const;
    /// A menu row of `label` and small pick buttons (colour dots, line
    /// samples), 34 points high across the available width.
    ChoiceRow choices(gui::ui::Ui& ui, std::string_view label, float inset, float label_width,
        std::span<MarkedChoice const> items) const;
    /// Chips flowing in lines of 28 points across the available width less
    /// `inset` on each side.
    ChipEvents chips(gui::ui::Ui& ui, gui::Id id, std::span<Chip const> chips, float inset) const;
    /// The same, measuring the chips' texts only when `kept` does not hold
    /// their widths already.
    ChipEvents chips(gui::ui::Ui& ui, gui::Id id, std::span<Chip const> chips, float inset, ChipWidths& kept) const;

    /// A dropdown over `rect`: a pill showing the current option that opens
    /// the list of `options` in a popover.
    std::optional<std::size_t> select(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id,
        std::span<std::string_view const> options, std::size_t current) const;
    /// A dropdown of choices with icons, details, second lines and groups.
    std::optional<std::size_t> select_with(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::span<Choice const> choices, std::size_t current) const;
    /// A dropdown for long lists: its list starts with a search field (`hint`
    /// its placeholder) that narrows the rows as the user types.
    std::optional<std::size_t> select_search(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id,
        std::span<Choice const> choices, std::size_t current, std::string_view hint) const;
    /// Paints a dropdown's closed pill with `choice` in it (none: no label).
    void select_pill(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Response const& response, Choice const* choice, bool open) const;

    /// A round 24-point swatch centred on `centre` that opens a colour
    /// picker; gives the colour the user commits, opaque, when it differs
    /// from `value` (none: no colour chosen yet, any commit counts).
    std::optional<gui::Color32> color_picker(
        gui::ui::Ui& ui, gui::Id id, std::optional<gui::Color32> value, gui::Pos2 centre) const;
    /// The picker's popover content: the saturation and value square, the
    /// hue strip and the hex field, editing `colour` in place.
    void picker_body(gui::ui::Ui& ui, gui::Id id, Hsv& colour) const;

    // Settings rows and group lines (settings_row.hpp). Each takes the
    // region's full available width at its cursor.

    /// A settings row with an icon tile, `label` and a wrapped `description`;
    /// gives the area, `control_width` wide at its right end, where the caller
    /// draws the control, which takes the row's words as its accessible name.
    gui::Rect row_with(gui::ui::Ui& ui, icons::Icon icon, std::string_view label, float control_width,
        std::string_view description) const;
    /// A settings row whose control is a plain button; true when it was clicked.
    bool button_row(gui::ui::Ui& ui, icons::Icon icon, std::string_view label, std::string_view description,
        std::string_view button_text) const;
    /// A settings row that is itself a button, ending in a chevron.
    OpenRow open_row(gui::ui::Ui& ui, gui::Id id, icons::Icon icon, std::string_view label, float control_width,
        std::string_view description) const;
    /// A line of a grouped information panel; gives its response (clicks only
    /// when it opens something).
    gui::Response group_line(gui::ui::Ui& ui, GroupLine const& line) const;
    /// Where pills go in lines at most `max_width` wide.
    PillFlow pill_flow(gui::ui::Ui const& ui, std::span<RowPill const> pills, float max_width) const;

    // The text field's wrappers (field.hpp).

    /// A field for adding entries: gives the text, trimmed, once Enter is
    /// pressed with something in it; the field then empties and keeps the focus.
    std::optional<std::string> entry_field(
        gui::ui::Ui& ui, gui::Id id, std::string_view hint, std::optional<icons::Icon> icon) const;
    /// A field bound to `value`: gives the trimmed text when the field is left
    /// (Enter, Tab or a click elsewhere) with a change; Escape gives nothing.
    std::optional<std::string> value_field(
        gui::ui::Ui& ui, gui::Id id, std::string_view value, std::string_view hint) const;
    /// `value` as a label in `colour` (the hint, faint, when empty) that turns
    /// into a value field when clicked.
    std::optional<std::string> inline_field(
        gui::ui::Ui& ui, gui::Id id, std::string_view value, std::string_view hint, gui::Color32 colour) const;
    /// Whether the inline field `id` is being edited: it has the focus, or was
    /// clicked at most two passes ago.
    bool is_editing(gui::ui::Ui const& ui, gui::Id id) const;

    // Card lanes (lanes.hpp).

    /// A board of card lanes under `id`, scrolling sideways when wider than
    /// the region; with `add`, every lane has an add field with that hint.
    /// Gives what the user did this frame: each lane's ticks and clicks in
    /// card order and its added card, then a drop.
    std::vector<std::variant<lanes::Move, lanes::Tick, lanes::Click, lanes::Add>> lanes(
        gui::ui::Ui& ui, gui::Id id, std::vector<lanes::Lane> const& board, std::optional<std::string_view> add) const;
    /// The board's body inside its scroll area, `lane_width` per lane and
    /// `total_width` in all; appends to `events`.
    void lanes_in(gui::ui::Ui& ui, gui::Id id, std::vector<lanes::Lane> const& board,
        std::optional<std::string_view> add, float lane_width, float total_width,
        std::vector<std::variant<lanes::Move, lanes::Tick, lanes::Click, lanes::Add>>& events) const;
};

/// A time as the player shows it: M:SS, or H:MM:SS from an hour on; negative
/// and not-a-number as 0:00.
std::string player_time(float seconds);

/// A part of an embedded document's page bar.
enum class PagePart : std::uint8_t { Previous, Next, Open };

/// The page bar under an embedded paged document; built for each paint and
/// each hit test.
struct PageBar {
    /// The document is paged: show the page text and, with two pages or
    /// more, the previous and next buttons.
    bool navigation = false;
    std::uint64_t pages = 0;
    gui::Rect rect;
    /// The page shown, from 0.
    std::uint64_t page = 0;

    /// Paints the bar; no part is hovered without a pointer.
    void paint(gui::Painter& painter, theme::Theme const& theme, std::optional<gui::Pos2> pointer) const;
    /// The enabled part under (`x`, `y`), edges included.
    std::optional<PagePart> part_at(float x, float y) const;
};

/// The button over an embedded picture that shows it enlarged.
struct EnlargeButton {
    gui::Rect rect;
    void paint(gui::Painter& painter, theme::Theme const& theme, std::optional<gui::Pos2> pointer) const;
};

/// The width cache of `ctx`, or null before the first measurement.
TextWidths const* text_widths(gui::Context& ctx);

} // namespace wendle_ui::widgets
