#pragma once

// Property types: how values of one kind start, whether the application
// fills them by itself, and how they are named and shown. The fourteen
// built-in types are one implementation of the interface; the registry
// keeps the types in force in registration order.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::property_types {

/// When the application writes a value of the type by itself.
enum class Fill : std::uint8_t {
    None = 0,
    /// When it makes the note.
    OnCreate = 1,
    /// On every save.
    OnSave = 2,
};

/// What the application fills a value from: the user's timestamp pattern
/// and the note's current text (empty for a note being made).
struct FillContext {
    std::string_view pattern;
    std::string_view text;
};

/// What an editor asks of its caller, carried out after drawing.
struct Request {
    enum class Kind : std::uint8_t {
        /// Open the note the text names.
        OpenLink,
        /// Open the web address.
        OpenUrl,
    };
    Kind kind = Kind::OpenLink;
    std::string target;

    static Request open_link(std::string target) { return { Kind::OpenLink, std::move(target) }; }
    static Request open_url(std::string target) { return { Kind::OpenUrl, std::move(target) }; }
    friend bool operator==(Request const&, Request const&) = default;
};

/// What an editor is given besides its region and the value; made afresh
/// for each row and frame.
struct EditContext {
    widgets::Kit const& kit;
    /// The row's identity: editors derive every widget id and remembered
    /// state from it, so two rows never share state.
    gui::Id id;
    std::string_view name;
    /// The timestamp pattern.
    std::string_view pattern;
    /// Editors append here; the caller acts on them in order.
    std::vector<Request>& requests;
    /// The spec that decided the property's type, if one did.
    schema::PropertySpec const* spec = nullptr;
};

/// One kind of property value.
class PropertyType {
public:
    virtual ~PropertyType() = default;
    virtual std::string_view id() const = 0;
    virtual std::string_view label() const = 0;
    virtual icons::Icon icon() const = 0;
    virtual bool is_list() const = 0;
    virtual std::string_view group() const = 0;
    /// The value a new property of the type starts with; `pattern` is the
    /// user's timestamp pattern.
    virtual wendle_core::markdown::properties::Value empty(
        schema::PropertySpec const* spec, std::string_view pattern) const = 0;
    virtual Fill fill() const = 0;
    /// The text the application writes now; none for types it never fills.
    virtual std::optional<std::string> fill_value(FillContext const& context) const = 0;
    /// Draws the value's editor across the region's width at its cursor;
    /// gives a new value only in the frame the user changed it.
    virtual std::optional<wendle_core::markdown::properties::Value> edit(
        gui::ui::Ui& ui, EditContext& context, wendle_core::markdown::properties::Value const& value) const = 0;
};

/// The built-in types, in the order the registry lists them.
enum class Builtin : std::uint8_t {
    Text,
    Number,
    Checkbox,
    Date,
    DateTime,
    List,
    Tags,
    Link,
    Url,
    Color,
    Icon,
    Choice,
    Created,
    Updated,
};

inline constexpr std::size_t BUILTIN_COUNT = 14;

/// A built-in type as a `PropertyType`. Times are taken from `now`, in
/// seconds since 1970, when given (tests), else from the system clock.
class BuiltinType final : public PropertyType {
public:
    explicit BuiltinType(Builtin which, std::optional<std::int64_t> now = std::nullopt)
        : m_which(which)
        , m_now(now)
    {
    }
    Builtin which() const { return m_which; }
    std::string_view id() const override;
    std::string_view label() const override;
    icons::Icon icon() const override;
    bool is_list() const override;
    std::string_view group() const override;
    wendle_core::markdown::properties::Value empty(
        schema::PropertySpec const* spec, std::string_view pattern) const override;
    Fill fill() const override;
    std::optional<std::string> fill_value(FillContext const& context) const override;
    std::optional<wendle_core::markdown::properties::Value> edit(
        gui::ui::Ui& ui, EditContext& context, wendle_core::markdown::properties::Value const& value) const override;

private:
    std::string now_text(std::string_view pattern) const;

    Builtin m_which;
    std::optional<std::int64_t> m_now;
};

/// The types in force. The default holds the fourteen built-ins, owned by
/// nobody.
class PropertyTypes {
public:
    PropertyTypes();
    /// Only `types`; for tests that want their own set.
    explicit PropertyTypes(std::vector<std::unique_ptr<PropertyType>> types);

    /// Adds a type at the end; `owner` is who contributed it.
    void add(std::unique_ptr<PropertyType> type, std::optional<std::string> owner);

    std::vector<PropertyType const*> all() const;
    std::size_t size() const { return m_types.size(); }
    PropertyType const& at(std::size_t index) const { return *m_types[index]; }
    /// The first type with the id; none when no type has it.
    PropertyType const* find(std::string_view id) const;
    /// The distinct owners in order of first appearance.
    std::vector<std::string> owners() const;
    /// A chip of each type `owner` contributed (label and icon), in
    /// registration order; owners compare byte for byte.
    std::vector<widgets::Chip> owned_by(std::string_view owner) const;
    /// (id, label) of every type in registration order, for the settings page.
    std::vector<std::pair<std::string, std::string>> choices() const;

private:
    std::vector<std::unique_ptr<PropertyType>> m_types;
    std::vector<std::optional<std::string>> m_owners;
};

// --- What the editors share (property_editors.cpp, property_pickers.cpp).

/// A value as one text: a text itself, a list's items joined by ", ",
/// nothing for a nested block.
std::string value_text(wendle_core::markdown::properties::Value const& value);

/// A value as items: a list's items, a text that is not blank as one item
/// (untrimmed), else none.
std::vector<std::string> value_items(wendle_core::markdown::properties::Value const& value);

/// `items` with the pieces of `typed` split at "," appended: each trimmed
/// and, for tags, stripped of leading "#"; empty pieces and ones already
/// present (exactly, earlier pieces included) are skipped.
std::vector<std::string> with_added(std::vector<std::string> items, std::string_view typed, bool tags);

/// A link value's note: the text trimmed of blanks, every leading "[[" and
/// every trailing "]]"; none when nothing is left.
std::optional<std::string> link_target(std::string_view text);

/// What a committed link text is stored as: empty and "[["-led texts as
/// they are, anything else wrapped in "[[" and "]]".
std::string link_value(std::string_view typed);

/// The inline field with an open button at its right end when there is a
/// `target`; a press appends it to the requests. Gives the committed text.
std::optional<std::string> opening_field(gui::ui::Ui& ui, EditContext& context, std::string_view text,
    std::string_view hint, gui::Color32 colour, std::optional<Request> target);

/// The colour a colour value shows: a colour name, else hexadecimal text.
std::optional<gui::Color32> color_of(std::string_view text);

/// "#rrggbb" of a premultiplied colour's straight channels; alpha dropped.
std::string unpremultiplied_hex(gui::Color32 color);

/// The swatches the colour picker offers, in grid order.
inline constexpr std::array<std::string_view, 9> SWATCHES { "red", "orange", "yellow", "green", "teal", "blue",
    "purple", "pink", "gray" };

/// What a picker row reports.
struct PickerRow {
    /// The picker's id; its open flag and state derive from it.
    gui::Id picker;
    gui::Rect rect;
    /// Whether the picker was open as this frame began.
    bool open = false;
};

/// What a picker row shows before its label.
struct PickerLead {
    std::optional<gui::Color32> swatch;
    std::optional<icons::Icon> icon;
};

/// The 28-point row of a colour or icon picker: the lead, then the value as
/// text or "None"; a click opens or closes the picker `which` names
/// ("swatches" or "icons").
PickerRow picker_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id row, std::string_view which,
    std::string_view text, PickerLead lead, bool empty);

/// A run-time icon group of the icon picker: its source and its icons.
struct IconGroup {
    std::string source;
    std::vector<icons::Icon> icons;
};

/// The icon picker's matches for `search` (already trimmed and lowered):
/// built-ins whose id holds it, in set order, and run-time icons `extra`
/// grouped by their source (else `pack`), groups in order of first icon.
std::pair<std::vector<icons::Icon>, std::vector<IconGroup>> icon_matches(
    std::string_view search, std::span<icons::Icon const> extra, std::string_view pack);

/// Eight icons to a 240-point row of 30-point cells; `current` is marked.
/// A click puts the icon's id into `picked`.
void icon_grid(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<icons::Icon const> icons,
    std::optional<icons::Icon> current, gui::Id id, std::optional<std::string>& picked);

/// The colour and icon editors.
std::optional<std::string> color_editor(gui::ui::Ui& ui, EditContext& context, std::string_view text);
std::optional<std::string> icon_editor(gui::ui::Ui& ui, EditContext& context, std::string_view text);

} // namespace wendle_ui::property_types
