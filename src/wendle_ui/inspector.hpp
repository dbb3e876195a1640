#pragma once

// The properties inspector: a note's front-matter properties as rows of a
// name and a value the user can change or remove, suggestions of declared
// properties the note lacks, and a field to add one by name. It never
// writes the note: it answers actions the application carries out.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::inspector {

namespace action {
    /// A property was taken out; it stood at `index` among the properties.
    struct Removed {
        wendle_core::markdown::properties::Property property;
        std::size_t index = 0;
        friend bool operator==(Removed const&, Removed const&) = default;
    };
    /// Replace the bytes `range` of the note's text with `text`.
    struct Write {
        std::string text;
        wendle_core::markdown::properties::Range range;
        friend bool operator==(Write const&, Write const&) = default;
    };
    /// Properties of the name take values of the type `kind` from now on.
    struct SetType {
        std::string name;
        std::string kind;
        friend bool operator==(SetType const&, SetType const&) = default;
    };
    /// Follow a link value.
    struct OpenLink {
        std::string target;
        friend bool operator==(OpenLink const&, OpenLink const&) = default;
    };
    /// Open a web address value.
    struct OpenUrl {
        std::string url;
        friend bool operator==(OpenUrl const&, OpenUrl const&) = default;
    };
} // namespace action
using Action = std::variant<action::Removed, action::Write, action::SetType, action::OpenLink, action::OpenUrl>;

/// Whether `name` may name a property: not empty, no colon, and not
/// beginning with a double quote, "#", an apostrophe or "-", nor with or
/// after white space, nor holding a line break (a name the note's front
/// matter would not read back).
bool acceptable(std::string_view name);

/// The type id a property of `name` with `value` takes (`schema::resolve`),
/// owned.
std::string type_of(std::string_view name, wendle_core::markdown::properties::Value const& value,
    std::span<schema::PropertySpec const> specs, schema::PropertySpec const** spec_out = nullptr);

/// A value as one line of text: a list's items joined by ", ".
std::string shown(wendle_core::markdown::properties::Value const& value);

/// What survives between frames; the application keeps one.
struct Inspector {
    /// The timestamp pattern new automatic values are written in; the frame
    /// sets it before every `show`.
    std::string pattern;
    /// The widget that takes the keyboard at the start of the next body.
    std::optional<gui::Id> focus_next;

    /// Draws the panel over `panel` and gives what the user asked, in the
    /// order removals, at most one write, then links and addresses.
    std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& panel,
        wendle_core::markdown::properties::FrontMatter const& front, std::span<schema::PropertySpec const> specs,
        property_types::PropertyTypes const& types, widgets::Kit const& kit);

    /// Adds the property `spec` describes to `copy` with its type's empty
    /// value; gives the widget to focus next.
    gui::Id add(wendle_core::markdown::properties::FrontMatter& copy, schema::PropertySpec const& spec,
        property_types::PropertyTypes const& types) const;
};

/// A row's id; its parts add "field", "add" or "remove".
gui::Id row_id(std::string_view name);

} // namespace wendle_ui::inspector
