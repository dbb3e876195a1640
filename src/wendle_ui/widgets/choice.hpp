#pragma once
// What the kit's pickers are given and what they report: dropdown and
// segment options, chips and their events, the marked pick buttons of a
// context menu's row, and the colour being edited in the colour picker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::widgets {

/// One option of a dropdown or a segmented control, borrowed for one call.
struct Choice {
    std::optional<icons::Icon> icon {};
    std::string_view label {};
    /// A short text at the right end of the option's row.
    std::optional<std::string_view> detail {};
    /// A second, smaller line under the label; makes the row taller.
    std::optional<std::string_view> subline {};
    /// A rule is drawn above the option's row, except above the first row.
    bool new_group = false;
};

/// One chip of a wrapping chip flow, borrowed for one call.
struct Chip {
    std::optional<icons::Icon> icon {};
    std::string_view label {};
    /// A small text after the label (a tag's number of notes).
    std::optional<std::string_view> count {};
    /// Neutral colours instead of the tag colours.
    bool quiet = false;
    /// The chip carries a remove button at its right end.
    bool removable = false;
};

/// What a chip flow reports for a frame; when several chips report one kind
/// of event, the later chip wins.
struct ChipEvents {
    std::optional<std::size_t> clicked {};
    std::optional<std::size_t> removed {};
    /// The chip that asked for its context menu, with the pointer position
    /// (the chip's bottom-left corner when there is no pointer).
    std::optional<std::pair<std::size_t, gui::Pos2>> menu {};
};

/// What a chip flow measured of its chips' texts, kept by the flow's owner
/// from frame to frame so that an unchanged flow measures nothing again.
/// The owner clears it whenever the chips' texts change; the flow measures
/// again by itself when the fonts, the scale or its width change.
struct ChipWidths {
    std::vector<float> labels;
    std::vector<float> counts;
    std::uint64_t fonts = 0;
    float limit = -1.0f;

    void clear()
    {
        labels.clear();
        counts.clear();
        fonts = 0;
    }
};

/// The line shapes a line sample can show.
enum class LinePath : std::uint8_t { Curved = 0, Straight = 1, Elbow = 2 };
enum class LineDash : std::uint8_t { Solid = 0, Dashed = 1, Dotted = 2 };

/// What a pick button shows: a 32-bit kind and four bytes read by kind.
///   kind 0: no colour (a ring with a slash); the bytes are not read.
///   kind 1: a dot of the RGBA colour in the bytes.
///   kind 2: a line sample: start arrow, end arrow, path, dash.
struct ChoiceMark {
    std::uint32_t kind = 0;
    std::array<std::uint8_t, 4> bytes {};

    static constexpr ChoiceMark no_color() { return {}; }
    static constexpr ChoiceMark color(gui::Color32 c) { return { 1, { c.r, c.g, c.b, c.a } }; }
    static constexpr ChoiceMark line(bool start_arrow, bool end_arrow, LinePath path, LineDash dash)
    {
        return { 2,
            { static_cast<std::uint8_t>(start_arrow), static_cast<std::uint8_t>(end_arrow),
                static_cast<std::uint8_t>(path), static_cast<std::uint8_t>(dash) } };
    }
    constexpr gui::Color32 dot_color() const { return { bytes[0], bytes[1], bytes[2], bytes[3] }; }
    constexpr bool start_arrow() const { return bytes[0] != 0; }
    constexpr bool end_arrow() const { return bytes[1] != 0; }
    constexpr bool operator==(ChoiceMark const&) const = default;
};
static_assert(sizeof(ChoiceMark) == 8, "menus store marks as eight bytes");

/// One pick button of a context menu's choice row.
struct MarkedChoice {
    ChoiceMark mark;
    /// Its tooltip and accessible label.
    std::string_view label {};
    bool selected = false;
};

/// A colour being edited: hue as a fraction of the full turn (0 red, 1/3
/// green, 2/3 blue), saturation and value, each 0..1.
struct Hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    constexpr bool operator==(Hsv const&) const = default;
};

/// The HSV of a colour's stored channels (premultiplied ones included: a
/// translucent colour reads darker).
Hsv to_hsv(gui::Color32 color);
/// The opaque colour of `hsv`: channels rounded half away from zero and
/// clamped to 0..255. Hue wraps, so -0.25 is 0.75.
gui::Color32 to_rgb(Hsv hsv);

/// The indices of the choices whose labels contain `query`, trimmed, in any
/// case (full Unicode lower case); all of them for a blank query. In order,
/// unranked.
std::vector<std::size_t> matching_choices(std::span<Choice const> choices, std::string_view query);

} // namespace wendle_ui::widgets
