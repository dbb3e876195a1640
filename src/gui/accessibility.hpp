#pragma once
// What assistive technology is told about a frame: a tree of nodes, one per
// widget that described itself, as plain data. A platform bridge turns it into
// the system's accessibility API; tests read it directly. Requests coming back
// (a screen reader clicking a button, moving a caret) arrive as input events.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/math.hpp"

namespace gui::accessibility {

using math::Rect;

/// A node's id: the widget id's value, so it stays the same across frames.
struct NodeId {
    std::uint64_t value = 0;
    constexpr bool operator==(NodeId const&) const = default;
};

enum class Role : std::uint8_t {
    Unknown,
    Window,
    Group,
    Label,
    Button,
    CheckBox,
    Switch,
    RadioButton,
    ComboBox,
    Slider,
    SpinButton,
    TextInput,
    MultilineTextInput,
    Link,
    Image,
    List,
    ListItem,
    Tab,
    TabList,
    Tree,
    TreeItem,
    Menu,
    MenuItem,
    Dialog,
    Tooltip,
    ScrollView,
    ProgressIndicator,
    Heading,
    Document,
    /// A handle that resizes what lies on either side of it.
    Splitter,
    /// One entry of a list the user picks from while the keyboard stays in
    /// a text field (a palette's rows).
    ListBoxOption,
    /// A piece of a row of text, a node of its own below the text's node.
    TextRun,
};

/// Which way a text run reads.
enum class TextDirection : std::uint8_t {
    LeftToRight,
    RightToLeft,
};

/// The role's name as logs and tests show it ("button", "combo box").
char const* role_name(Role role);

/// What a node offers to do.
enum Action : std::uint8_t {
    ACTION_CLICK = 1,
    ACTION_FOCUS = 2,
    ACTION_SET_SELECTION = 4,
};

/// A place in a node's text: which run, and which character of it (counted
/// in characters, not bytes). The run is an index into the node's own
/// `text_runs`, unless `node` names a text-run node below it; `run` is then 0
/// and unused.
struct TextPosition {
    std::size_t run = 0;
    std::size_t character = 0;
    std::optional<NodeId> node;

    constexpr TextPosition() = default;
    constexpr TextPosition(std::size_t run_, std::size_t character_)
        : run(run_)
        , character(character_)
    {
    }
    static constexpr TextPosition in_node(NodeId run_node, std::size_t character)
    {
        TextPosition p { 0, character };
        p.node = run_node;
        return p;
    }
    constexpr bool operator==(TextPosition const&) const = default;
};

struct TextSelection {
    TextPosition anchor;
    TextPosition focus;
    constexpr bool operator==(TextSelection const&) const = default;
};

/// A selection as characters of a node's whole text (its `value`), for a
/// node that tells its places in run nodes below it but holds more text
/// than they show (an editor's note, of which only the lines on screen have
/// runs): a reader counts offsets in the whole text.
struct TextOffsets {
    std::size_t anchor = 0;
    std::size_t focus = 0;
    constexpr bool operator==(TextOffsets const&) const = default;
};

/// The numbers a value control moves between, and by how much a step.
struct ValueRange {
    double min = 0.0;
    double max = 0.0;
    /// 0 when it moves freely.
    double step = 0.0;
    constexpr bool operator==(ValueRange const&) const = default;
};

/// One line (or piece of a line) of a node's text, with where each character
/// sits, so a screen reader can follow the caret and a magnifier can find it.
struct TextRun {
    std::string text;
    /// The run's box on screen, in points.
    Rect bounds;
    /// Per character: its left edge, from the run's left edge, in points.
    std::vector<float> character_positions;
    /// Per character: its advance, in points.
    std::vector<float> character_widths;
    /// Per character: its length in bytes of `text`.
    std::vector<std::uint8_t> character_lengths;
    /// Indices of the characters that begin a word.
    std::vector<std::uint32_t> word_starts;
    bool operator==(TextRun const&) const = default;
};

/// A run of `text` at `bounds` whose characters' left edges are `positions`
/// (one per character; the last character's width comes from the run's right
/// edge). Fills lengths, widths and word starts.
TextRun make_text_run(std::string_view text, Rect bounds, std::vector<float> positions);

/// Where words begin: a letter or digit after anything else (characters counted).
std::vector<std::uint32_t> word_starts(std::string_view text);

struct Node {
    NodeId id;
    Role role = Role::Unknown;
    std::string label;
    std::string value;
    std::string description;
    std::optional<bool> selected;
    /// A tree item's nesting, from 1 for the top level.
    std::optional<std::uint32_t> level;
    bool disabled = false;
    bool focusable = false;
    /// On screen, in points, after the layer's transform.
    Rect bounds;
    std::vector<NodeId> children;
    /// Runs kept inside the node (a text field's rows); a node whose runs are
    /// nodes of their own leaves it empty.
    std::vector<TextRun> text_runs;
    /// For a text-run node, whose `value` is the run's text: per character,
    /// its length in bytes of `value`, its left edge from the node's left
    /// edge and its advance, in points; and the characters that begin a word.
    std::vector<std::uint8_t> character_lengths;
    std::vector<float> character_positions;
    std::vector<float> character_widths;
    std::vector<std::uint32_t> word_starts;
    /// The runs before and after this one on the same row of text.
    std::optional<NodeId> previous_on_line;
    std::optional<NodeId> next_on_line;
    std::optional<TextDirection> direction;
    std::optional<TextSelection> text_selection;
    /// The same selection in characters of the whole text, when the runs
    /// don't hold all of it.
    std::optional<TextOffsets> text_offsets;
    /// For a slider or stepper: the range its number (`value`) lies in.
    std::optional<ValueRange> range;
    /// ACTION_* bits.
    std::uint8_t actions = 0;
    /// The node that the keyboard acts on while this one keeps the focus (the
    /// highlighted row under a search field).
    std::optional<NodeId> active_descendant;
    bool operator==(Node const&) const = default;
};

/// The whole tree of one frame; nodes[0] is the root (the window).
struct Tree {
    std::vector<Node> nodes;
    std::optional<NodeId> focus;

    Node const* find(NodeId id) const;
    Node const* root() const { return nodes.empty() ? nullptr : &nodes.front(); }
    bool operator==(Tree const&) const = default;
};

/// A request from assistive technology, delivered as an input event.
struct ActionRequest {
    enum class Kind : std::uint8_t { Click, Focus, SetSelection };
    Kind kind = Kind::Click;
    NodeId target;
    /// For SetSelection.
    std::optional<TextSelection> selection;
};

} // namespace gui::accessibility
