#pragma once
// The Properties page: the note properties the user declares and the timestamp format.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"

namespace wendle_ui::property_types {
class PropertyType;
} // namespace wendle_ui::property_types

namespace wendle_ui::schema {
struct PropertySpec;
} // namespace wendle_ui::schema

namespace wendle_ui::settings_page {

class PropertiesPage final : public Page {
public:
    std::string_view id() const override { return "properties"; }
    std::string_view title() const override { return "Properties"; }
    icons::Icon icon() const override { return icons::Icon::General; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// The page's body, its timestamp sample written for `now` (seconds since 1970).
void properties(gui::ui::Ui& ui, PageContext& context, std::int64_t now);

/// A type selector's entries, borrowing the types' texts and `current`, and
/// the one selected. An id no type has is offered last, on its own, selected.
struct TypeChoices {
    std::vector<widgets::Choice> choices;
    std::size_t selected = 0;
};
TypeChoices type_choices(property_types::PropertyTypes const& types, std::string_view current);

/// The second line of a declared property's row, when it has one.
std::optional<std::string> type_note(property_types::PropertyType const& type, schema::PropertySpec const& spec);

struct SpecRowPlace {
    gui::Rect rect;
    /// Where the name and the note begin.
    float text_left = 0.0f;
};
/// One 50-point property row under a rule (unless `first`): the type's tile,
/// the name and its note.
SpecRowPlace spec_row(gui::ui::Ui& ui, widgets::Kit const& kit, icons::Icon icon, std::string_view name,
    std::optional<std::string_view> note, bool first);

/// A card's background behind `rows`. It is painted first at the height the
/// card had last time; a card that grew or shrank has the frame laid out
/// again, so its background never lags behind its rows.
void card(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id key, widgets::FnRef<void(gui::ui::Ui&)> rows);

} // namespace wendle_ui::settings_page
