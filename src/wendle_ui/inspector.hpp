#pragma once

// The properties inspector: a note's front-matter properties as rows of a
// name and a value the user can change or remove, suggestions of declared
// properties the note lacks, and a field to add one by name. It never
// writes the note: it answers actions the application carries out.

#include <cstddef>
#include <cstdint>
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

/// The working copy of one `show`: the passed front matter until the first
/// change of the frame, then a copy of it that takes every later change. It
/// also knows where each of the passed properties stands in the copy, so a
/// row addresses its own property even when a name is written twice.
class Edits {
public:
    explicit Edits(wendle_core::markdown::properties::FrontMatter const& front)
        : m_front(&front)
    {
    }
    wendle_core::markdown::properties::FrontMatter const& read() const { return m_owned ? *m_owned : *m_front; }
    /// The copy, made now when this is the frame's first change.
    wendle_core::markdown::properties::FrontMatter& write();
    bool owned() const { return m_owned.has_value(); }
    /// Where the passed property `index` stands in the copy; none once it
    /// was taken out.
    std::optional<std::size_t> place(std::size_t index) const;
    /// Takes the copy's property at `at` out, keeping the places right.
    wendle_core::markdown::properties::Property take(std::size_t at);

private:
    wendle_core::markdown::properties::FrontMatter const* m_front;
    std::optional<wendle_core::markdown::properties::FrontMatter> m_owned;
    /// Per passed property, its index in the copy (made with the copy).
    std::vector<std::optional<std::size_t>> m_places;
};

/// What one row saw the user do in a frame.
struct RowOutcome {
    /// An accepted new name.
    std::optional<std::string> rename;
    /// The handle's response: its drag start and end.
    gui::Response response;
    /// Where the property menu hangs from, when the name was clicked.
    std::optional<gui::Pos2> menu_at;
    /// The property's value in the working copy differs from the row's.
    bool changed = false;
    /// The rename field is no longer edited and gave no accepted name.
    bool rename_ended = false;
    bool remove = false;
};

/// One property as a row: a handle that shows its type and drags the row,
/// its name (a click opens its menu) or a rename field, a remove button on
/// hover, and its type's value editor below.
struct Row {
    /// As read from the note, not the working copy.
    wendle_core::markdown::properties::Property const& property;
    /// Its position among the passed properties.
    std::size_t index = 0;
    /// The row's widget id; its parts add "grip", "name", "rename", "remove".
    gui::Id id;
    std::span<schema::PropertySpec const> specs;
    property_types::PropertyTypes const& types;
    bool dragging = false;
    bool renaming = false;

    /// Draws the row at the region's cursor across its available width; a
    /// new value from the editor goes into `edits`.
    RowOutcome show(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view pattern,
        std::vector<property_types::Request>& requests, Edits& edits) const;
};

/// What the property menu chose in a frame.
struct MenuChoice {
    enum class Kind : std::uint8_t { Nothing, Close, SetType, Rename, Remove };
    Kind kind = Kind::Nothing;
    /// The chosen type's id (`SetType`).
    std::string type;
    friend bool operator==(MenuChoice const&, MenuChoice const&) = default;
};

/// The types whose lower-cased label or whose id holds `query` (trimmed and
/// lower-cased by the caller), in registry order; all of them for "".
std::vector<property_types::PropertyType const*> matching_types(
    property_types::PropertyTypes const& types, std::string_view query);

/// Where the property menu opens for an anchor at `ay` in a window whose
/// content ends at `content_bottom`: its top and its type list's height.
struct MenuPlace {
    float top = 0.0f;
    float list_height = 0.0f;
};
MenuPlace menu_place(float ay, float content_bottom);

/// What survives between frames; the application keeps one.
struct Inspector {
    /// The shown row whose handle is being dragged.
    std::optional<std::size_t> dragging;
    /// The timestamp pattern new automatic values are written in; the frame
    /// sets it before every `show`.
    std::string pattern;
    /// The property whose menu is open, and where the menu hangs from.
    std::optional<std::string> menu;
    gui::Pos2 menu_at {};
    /// The property whose row shows a rename field.
    std::optional<std::string> renaming;
    /// The widget that takes the keyboard at the start of the next body.
    std::optional<gui::Id> focus_next;
    /// Frames that copied the front matter, so far: a frame where the user
    /// only looks copies nothing.
    std::uint64_t copies = 0;

    /// Draws the panel over `panel` and gives what the user asked, in the
    /// order removals, at most one write, then links and addresses.
    std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& panel,
        wendle_core::markdown::properties::FrontMatter const& front, std::span<schema::PropertySpec const> specs,
        property_types::PropertyTypes const& types, widgets::Kit const& kit);

    /// Adds the property `spec` describes to the working copy with its
    /// type's empty value; gives the widget to focus next.
    gui::Id add(Edits& edits, schema::PropertySpec const& spec, property_types::PropertyTypes const& types) const;

    /// The field that adds a property by name; true when it changed `edits`.
    bool add_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<schema::PropertySpec const> specs,
        property_types::PropertyTypes const& types, Edits& edits);
    /// Chips of the declared properties the note lacks; true when one was
    /// added to `edits`.
    bool suggestions(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<schema::PropertySpec const> specs,
        property_types::PropertyTypes const& types, Edits& edits);
    /// The open menu of `name` over the panel: rename, remove, and the
    /// searchable list of types. Applies its choice; true when it changed
    /// `edits`.
    bool property_menu(gui::ui::Ui& ui, widgets::Kit const& kit, std::string const& name, Edits& edits,
        std::span<schema::PropertySpec const> specs, property_types::PropertyTypes const& types,
        std::vector<Action>& actions);
};

/// A row's id; its parts add "field", "add", "grip", "name", "rename" or
/// "remove".
gui::Id row_id(std::string_view name);

/// The gui memory id of the property menu's search text; its focus marker,
/// field and list add "focused", "field" and "list".
gui::Id menu_search_id();

} // namespace wendle_ui::inspector
