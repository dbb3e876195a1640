#pragma once
// What the kit's controls tell assistive technology, and the names settings
// rows offer them: a row puts its label and description up for the first
// control described inside its control area in the same pass, so a bare
// switch or dropdown is announced under the row's words.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/interact.hpp"

namespace wendle_ui::widgets {

/// A row's offered name.
struct RowName {
    std::string name;
    /// The row's description; may be empty.
    std::string detail;
    /// The pass it was offered in.
    std::uint64_t pass = 0;
    /// Where the row draws its control.
    gui::Rect area;
};

/// Whether assistive technology reads the window this pass: a screen reader
/// reads it (the platform says so) and the toolkit builds the tree for it. A
/// tree built for any other use (a test's) listens to nobody.
bool listening(gui::Context& ctx);

/// Offers `name` and `detail` to the first widget described in `area` later in
/// this pass, replacing any earlier offer. Stores nothing while no tree is built.
void offer_row_name(gui::Context& ctx, gui::Rect area, std::string_view name, std::string_view detail);

/// The offer waiting in `ctx`, if any (for checks).
std::shared_ptr<const RowName> offered_row_name(gui::Context& ctx);

/// Lets the widget of `response` take the name its row offered: an offer from
/// an earlier pass is dropped, one whose area the widget doesn't meet is left
/// for a later widget. A widget with a label of its own keeps it and gets the
/// row's words as its description, except a combo box, which takes the row's
/// name as label and shows its own as the value.
void named_by_row(gui::Response const& response);

/// The widget's role, label and (for toggles) selected state; then the name
/// its row offers. With assistive output off only the toolkit's widget state
/// is fed.
void describe(
    gui::Response const& response, gui::accessibility::Role role, std::optional<bool> selected, std::string_view label);

using gui::describe_as;
using gui::name;

} // namespace wendle_ui::widgets
