#pragma once
// Animated SVG (SMIL `animate`, `animateTransform` and `set`) turned into a
// short list of still SVG texts that are rasterised like any other drawing.
// Everything works on the text: it is parsed once to find the animations,
// and each frame is the same text with the animated values spliced in and
// the animation elements cut out. No state is kept between calls.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_ui::svg_motion {

/// A half-open range of byte offsets into the SVG text.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(Range const&) const = default;
};

// --- Reading, writing and blending attribute values.

/// The text of a number: a whole number when within 1e-6 of one, else three
/// decimals with trailing zeros (and a bare point) removed.
std::string number(double x);

/// A text cut around the numbers in it: pieces and values alternate, and
/// there is one piece more than values.
struct NumberList {
    std::vector<std::string> pieces;
    std::vector<double> values;
    bool operator==(NumberList const&) const = default;
};
NumberList numbers(std::string_view text);
/// The pieces with each value written after the piece of the same index.
std::string render(std::span<std::string const> pieces, std::span<double const> values);
/// The numbers of `by` added to those of `value`, in `value`'s text; none
/// unless both hold the same count of numbers, at least one.
std::optional<std::string> add(std::string_view value, std::string_view by);

/// Red, green and blue from 0 to 255 and alpha from 0 to 1.
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    bool operator==(Color const&) const = default;
};
/// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(…)" or "rgba(…)" with three
/// or four numbers, or one of a few colour names; none for anything else.
std::optional<Color> color(std::string_view text);

/// The text between `from` and `to` at `fraction` (0 to 1): colours and
/// texts with the same numbers in the same places blend, anything else
/// switches halfway.
std::string between(std::string_view from, std::string_view to, double fraction);

/// A decimal number written with an optional sign, digits with an optional
/// point and an optional exponent, read whatever the locale; none otherwise.
std::optional<double> decimal(std::string_view text);

/// A clock value ("2s", "150ms", "1.5min", "1h", "3") in seconds; none for
/// negative, infinite or other texts.
std::optional<double> clock(std::string_view text);

// --- The document as the frames need it.

struct Attribute {
    /// As written, prefix included ("xlink:href").
    std::string name;
    /// With entities resolved.
    std::string value;
    /// Where the raw value stands between its quotes.
    Range raw;
};

struct Element {
    /// As written, prefix included.
    std::string name;
    std::optional<std::size_t> parent;
    std::vector<Attribute> attributes;
    /// From its `<` to the end of its end tag or empty-element tag.
    Range span;

    /// The name without a namespace prefix.
    std::string_view local_name() const;
    /// The attribute of that local name, whatever its prefix.
    Attribute const* attribute(std::string_view local) const;
};

/// Every element of a document in document order.
struct Document {
    std::vector<Element> elements;
};

/// The document, or none when it isn't well-formed XML or declares a
/// document type (refused, so entities can't be made to expand).
std::optional<Document> parse(std::string_view text);

// --- Animations and frames.

enum class Kind { Animate, Transform, Set };

/// One animation element as read; offsets are into the SVG text.
struct Anim {
    Kind kind = Kind::Animate;
    std::string attribute;
    /// Used by `Transform` only.
    std::string transform_type = "translate";
    /// Never empty.
    std::vector<std::string> value_texts;
    /// One a value, non-decreasing.
    std::optional<std::vector<double>> key_times;
    struct Base {
        Range range;
        std::string value;
    };
    /// The animated attribute where the target already has it.
    std::optional<Base> base;
    Range span;
    std::size_t target_at = 0;
    /// Just after the target's tag name: where a missing attribute goes.
    std::size_t insert_at = 0;
    double start = 0.0;
    /// One cycle in seconds; infinite for a `set` without a duration.
    double simple_dur = 0.0;
    /// None: repeats for ever.
    std::optional<double> repeats = 1.0;
    bool discrete = false;
    bool frozen = false;
    bool adds = false;
};

/// The element `index` of `document` as an animation of `text`; none when it
/// isn't one that can be played.
std::optional<Anim> anim(Document const& document, std::string_view text, std::size_t index);
/// The playable animations of the document in document order: the first 64,
/// without those nested in another one.
std::vector<Anim> animations(Document const& document, std::string_view text);
/// The text at `seconds` with the animated values written in and the
/// animation elements cut out.
std::string frame(std::string_view text, std::span<Anim const> anims, double seconds);

/// How a list of animations becomes frames.
struct Timing {
    /// Seconds, from 0.05 to 8.
    double duration = 0.05;
    /// At least one animation repeats for ever.
    bool loops = false;
    /// At least 2.
    std::size_t count = 2;
    /// When frame `index` stands.
    double time_of(std::size_t index) const;
};
/// At most `max_frames` (but at least 2) at `fps` frames a second over what
/// the animations cover; none without animations.
std::optional<Timing> timing(std::span<Anim const> anims, std::size_t max_frames, double fps);

/// The animations of an SVG text and how they are played, without making
/// any frame text yet, so a caller can make one at a time.
struct Motion {
    std::vector<Anim> anims;
    Timing timing;
};
std::optional<Motion> motion(std::string_view svg, std::size_t max_frames, double fps);

/// An animated SVG as still texts in playing order.
struct Frames {
    /// At least 2.
    std::vector<std::string> texts;
    /// Seconds the texts cover.
    double duration = 0.05;
    /// Played again from the first text once over.
    bool loops = false;
};

/// The frames of `svg`; none for a drawing that doesn't move, or that
/// can't be read.
std::optional<Frames> frames(std::string_view svg, std::size_t max_frames, double fps);

} // namespace wendle_ui::svg_motion
