#pragma once
// A plugin's view as a tree of typed nodes. Plugins never draw: their
// scripts describe what they want shown, the reader below turns that
// description into this tree, and the chrome draws the tree. A node owns its
// children outright, so copying a node copies the whole tree, and a holder
// that needs a tree of its own simply keeps a copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/animation/ease.hpp"
#include "wendle_plugin/store.hpp"

namespace wendle_plugin::view {

struct Node;

/// One owned value on the heap that copies deep, for the single children
/// of a page, an entering node and a suggestion. A shared pointer would let
/// two trees alias one subtree; a tree here is plain data with one owner.
template<typename T> class Box {
public:
    Box(T value)
        : m_value(std::make_unique<T>(std::move(value)))
    {
    }
    Box(Box const& other)
        : m_value(std::make_unique<T>(*other.m_value))
    {
    }
    Box(Box&&) noexcept = default;
    Box& operator=(Box const& other)
    {
        if (this != &other)
            m_value = std::make_unique<T>(*other.m_value);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;

    // A moved-from box is empty; it may only be assigned to or destroyed.
    T const& operator*() const { return *m_value; }
    T const* operator->() const { return m_value.get(); }
    T& operator*() { return *m_value; }
    T* operator->() { return m_value.get(); }

    bool operator==(Box const& other) const { return *m_value == *other.m_value; }

private:
    std::unique_ptr<T> m_value;
};

/// How an entering node comes into view.
enum class Way : std::uint8_t { Fade, Rise, Slide, Pop };

struct Enter {
    Way kind = Way::Rise;
    /// Seconds, 0 to 5, before it starts coming in.
    float delay = 0.0f;
    /// Seconds, 0.05 to 2, that coming in takes.
    float span = 0.3f;
    animation::Ease ease = animation::Ease::Out;
    /// Seconds, 0 to 1, between the starts of a column's children.
    float stagger = 0.0f;
    bool operator==(Enter const&) const = default;
};

/// An option of a select or a segmented choice.
struct Item {
    std::string value;
    std::string label;
    std::optional<std::string> subline;
    std::optional<std::string> detail;
    std::optional<std::string> icon;
    bool operator==(Item const&) const = default;
};

struct Tile {
    std::string label;
    std::optional<std::string> icon;
    std::string value;
    std::optional<std::string> detail;
    std::optional<std::string> color;
    bool operator==(Tile const&) const = default;
};
using Metric = Tile;

struct LaneCard {
    std::string text;
    std::optional<std::string> detail;
    bool done = false;
    bool operator==(LaneCard const&) const = default;
};

struct Lane {
    std::string title;
    std::vector<LaneCard> cards;
    bool operator==(Lane const&) const = default;
};

/// A small icon button on a row, a check or a fold.
struct FoldAction {
    std::string icon;
    std::string target;
    std::optional<std::string> tip;
    bool lit = false;
    bool operator==(FoldAction const&) const = default;
};

using Text = std::optional<std::string>;

namespace node {
    /// Children stacked top to bottom.
    struct Column {
        std::vector<Node> items;
        bool operator==(Column const&) const;
    };
    struct Columns {
        std::vector<Node> items;
        std::vector<float> weights;
        float gap = 12.0f;
        float min = 160.0f;
        std::optional<float> max;
        bool operator==(Columns const&) const;
    };
    /// A small heading, drawn in capitals.
    struct Caption {
        std::string text;
        bool operator==(Caption const&) const = default;
    };
    /// A line of text with an optional colour name and icon name.
    struct Note {
        std::string text;
        Text color;
        Text icon;
        bool operator==(Note const&) const = default;
    };
    struct Header {
        std::string icon;
        std::string title;
        Text subtitle;
        Text tint;
        bool operator==(Header const&) const = default;
    };
    struct Fact {
        Text icon;
        std::string name;
        std::string value;
        bool operator==(Fact const&) const = default;
    };
    struct Stats {
        /// Each a value and its label.
        std::vector<std::pair<std::string, std::string>> items;
        bool operator==(Stats const&) const = default;
    };
    struct Chips {
        std::vector<std::string> chips;
        Text target;
        bool operator==(Chips const&) const = default;
    };
    struct Row {
        std::string icon;
        std::string text;
        Text hint;
        Text target;
        Text command;
        bool faint = false;
        Text color;
        std::vector<FoldAction> actions;
        bool operator==(Row const&) const = default;
    };
    struct Block {
        std::string icon;
        std::string title;
        Text subtitle;
        std::vector<std::string> lines;
        Text target;
        bool operator==(Block const&) const = default;
    };
    struct Progress {
        double value = 0.0;
        Text color;
        bool operator==(Progress const&) const = default;
    };
    struct Button {
        std::string label;
        Text icon;
        Text target;
        Text command;
        std::string tone;
        bool operator==(Button const&) const = default;
    };
    struct Empty {
        std::string icon;
        std::string title;
        Text body;
        Text action;
        Text target;
        bool operator==(Empty const&) const = default;
    };
    struct Divider {
        bool operator==(Divider const&) const = default;
    };
    struct Space {
        float size = 8.0f;
        bool operator==(Space const&) const = default;
    };
    struct Switch {
        std::string label;
        Text hint;
        Text icon;
        bool on = false;
        Text target;
        bool operator==(Switch const&) const = default;
    };
    struct Check {
        std::string text;
        bool done = false;
        Text target;
        std::vector<FoldAction> actions;
        bool operator==(Check const&) const = default;
    };
    struct Input {
        std::string hint;
        Text target;
        /// Never true together with `secret`.
        bool suggest = false;
        bool secret = false;
        bool operator==(Input const&) const = default;
    };
    /// At least one option, and `selected` always names one.
    struct Select {
        std::vector<Item> options;
        std::uint64_t selected = 0;
        Text target;
        bool operator==(Select const&) const = default;
    };
    /// As a select, with 1 to 5 options.
    struct Segmented {
        std::vector<Item> options;
        std::uint64_t selected = 0;
        Text target;
        bool operator==(Segmented const&) const = default;
    };
    struct Pill {
        std::string text;
        std::string tone;
        bool operator==(Pill const&) const = default;
    };
    struct Sparkline {
        std::vector<double> values;
        std::string unit;
        bool operator==(Sparkline const&) const = default;
    };
    struct Tiles {
        std::vector<Tile> items;
        bool operator==(Tiles const&) const = default;
    };
    /// A span on a scale: min <= low <= high <= max, all finite.
    struct Range {
        double low = 0.0;
        double high = 0.0;
        std::string label;
        Text icon;
        Text hint;
        double min = 0.0;
        double max = 0.0;
        std::optional<double> mark;
        std::string unit;
        Text color;
        bool operator==(Range const&) const = default;
    };
    struct Fold {
        std::string title;
        /// Remembers whether the fold is open; the title stands in when absent.
        Text key;
        Text icon;
        Text hint;
        Text color;
        bool open = true;
        std::vector<FoldAction> actions;
        std::vector<Node> items;
        bool operator==(Fold const&) const;
    };
    struct Bars {
        std::vector<double> values;
        std::vector<std::string> labels;
        std::string unit;
        /// The value of a full bar; the largest value when absent.
        std::optional<double> max;
        Text color;
        bool operator==(Bars const&) const = default;
    };
    struct Metrics {
        std::vector<Metric> items;
        bool operator==(Metrics const&) const = default;
    };
    struct Markdown {
        std::string text;
        bool operator==(Markdown const&) const = default;
    };
    struct Code {
        std::string text;
        /// Trimmed and lower-cased, never empty.
        Text language;
        bool numbers = true;
        bool operator==(Code const&) const = default;
    };
    struct Lanes {
        std::vector<Lane> lanes;
        Text adds;
        Text target;
        bool operator==(Lanes const&) const = default;
    };
    struct Page {
        Text icon;
        std::string title;
        Text message;
        bool ready = true;
        /// The plugin's "auto": seconds, 1 to 60.
        std::optional<float> every;
        Box<Node> view;
        bool operator==(Page const&) const;
    };
    struct Entering {
        Box<Node> node;
        Enter enter;
        bool operator==(Entering const&) const;
    };
    /// Drawn in place of a part that could not be read.
    struct Error {
        std::string text;
        bool operator==(Error const&) const = default;
    };
} // namespace node

struct Node {
    /// The order is fixed: a kind's index is its number.
    using Kind = std::variant<node::Column, node::Columns, node::Caption, node::Note, node::Header, node::Fact,
        node::Stats, node::Chips, node::Row, node::Block, node::Progress, node::Button, node::Empty, node::Divider,
        node::Space, node::Switch, node::Check, node::Input, node::Select, node::Segmented, node::Pill, node::Sparkline,
        node::Tiles, node::Range, node::Fold, node::Bars, node::Metrics, node::Markdown, node::Code, node::Lanes,
        node::Page, node::Entering, node::Error>;
    Kind kind;

    static Node column(std::vector<Node> items) { return { node::Column { std::move(items) } }; }
    static Node caption(std::string text) { return { node::Caption { std::move(text) } }; }
    static Node note(std::string text) { return { node::Note { std::move(text), std::nullopt, std::nullopt } }; }
    static Node divider() { return { node::Divider {} }; }
    static Node error(std::string text) { return { node::Error { std::move(text) } }; }

    /// A deep copy; the same as copying the node.
    Node clone() const { return *this; }

    bool operator==(Node const&) const = default;
};

inline bool node::Column::operator==(Column const& other) const
{
    return items == other.items;
}
inline bool node::Columns::operator==(Columns const& other) const
{
    return items == other.items && weights == other.weights && gap == other.gap && min == other.min && max == other.max;
}
inline bool node::Fold::operator==(Fold const& other) const
{
    return title == other.title && key == other.key && icon == other.icon && hint == other.hint && color == other.color
        && open == other.open && actions == other.actions && items == other.items;
}
inline bool node::Page::operator==(Page const& other) const
{
    return icon == other.icon && title == other.title && message == other.message && ready == other.ready
        && every == other.every && view == other.view;
}
inline bool node::Entering::operator==(Entering const& other) const
{
    return node == other.node && enter == other.enter;
}

/// One entry offered under an input field as the user types.
struct Suggestion {
    std::string text;
    Text detail;
    Text icon;
    /// Stands for the entry: its text unless the plugin gives another.
    store::Value value;
    /// Drawn for the entry in place of its text.
    std::optional<Box<Node>> view;
    bool operator==(Suggestion const&) const = default;
};

// Reading a plugin's description. The reader never fails as a whole: what it
// cannot use becomes an error node in its place, and a tree holds at most
// MAX_PARTS nodes and no node lies more than MAX_DEPTH below its root.

inline constexpr std::uint64_t MAX_PARTS = 2000;
inline constexpr std::uint64_t MAX_DEPTH = 16;

/// The node for `value` at `depth` (0 for a root), counting it and every part
/// read below it in `count`, which the whole tree shares and starts at 0.
Node read(store::Value const& value, std::uint64_t depth, std::uint64_t& count);
/// The node of a part of kind `kind` read from its table, or why it can't be.
tl::expected<Node, std::string> table(
    std::string_view kind, store::Value::Table const& part, std::uint64_t depth, std::uint64_t& count);
/// How a part comes into view: none when it simply appears.
tl::expected<std::optional<Enter>, std::string> entrance(store::Value::Table const& part);
/// The entries offered under an input field; their views share one count.
std::vector<Suggestion> suggestions(store::Value const& value);

/// A scalar's display text; none for a list or a table.
std::optional<std::string> shown(store::Value const& value);
/// The integers and finite floats of a list, at most `limit`; none when
/// `value` is missing or not a list.
std::optional<std::vector<double>> numbers(store::Value const* value, std::size_t limit = 400);
/// The display texts of a list's elements; empty when it is not a list.
std::vector<std::string> strings(store::Value const* value);
/// At most four fold actions of a list; empty when it is not a list.
std::vector<FoldAction> actions(store::Value const* value);

std::optional<Item> item(store::Value const& value);
std::optional<Tile> tile(store::Value const& value);
std::optional<Metric> metric(store::Value const& value);
std::optional<std::pair<std::string, std::string>> stat(store::Value const& value);
Lane lane(store::Value const& value);
LaneCard card(store::Value const& value);
std::optional<FoldAction> fold_action(store::Value const& value);

} // namespace wendle_plugin::view
