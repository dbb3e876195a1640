#pragma once
// A plugin's view as a tree of typed nodes. Plugins never draw: their
// scripts describe what they want shown, and the chrome draws the tree. A
// node owns its children outright, so copying a node copies the whole tree,
// and a holder that needs a tree of its own simply keeps a copy.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wendle_plugin::view {

struct Node;

namespace node {
    /// Children stacked top to bottom.
    struct Column {
        std::vector<Node> items;
        bool operator==(Column const&) const;
    };
    /// A small heading, drawn in capitals.
    struct Caption {
        std::string text;
        bool operator==(Caption const&) const = default;
    };
    /// A line of text with an optional colour name and icon name.
    struct Note {
        std::string text;
        std::optional<std::string> color;
        std::optional<std::string> icon;
        bool operator==(Note const&) const = default;
    };
    struct Divider {
        bool operator==(Divider const&) const = default;
    };
    /// Drawn in place of a part that could not be read.
    struct Error {
        std::string text;
        bool operator==(Error const&) const = default;
    };
} // namespace node

struct Node {
    using Kind = std::variant<node::Column, node::Caption, node::Note, node::Divider, node::Error>;
    Kind kind;

    static Node column(std::vector<Node> items) { return { node::Column { std::move(items) } }; }
    static Node caption(std::string text) { return { node::Caption { std::move(text) } }; }
    static Node note(std::string text) { return { node::Note { std::move(text), std::nullopt, std::nullopt } }; }
    static Node divider() { return { node::Divider {} }; }
    static Node error(std::string text) { return { node::Error { std::move(text) } }; }

    bool operator==(Node const&) const = default;
};

inline bool node::Column::operator==(Column const& other) const
{
    return items == other.items;
}

} // namespace wendle_plugin::view
