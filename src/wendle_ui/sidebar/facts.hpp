#pragma once
// Words about a file for hover cards: what kind of file it is, and when it
// was changed and made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::widgets {
struct Kit;
} // namespace wendle_ui::widgets

namespace wendle_ui::sidebar {

/// A file's kind in words ("JPG image", "PDF document", "File") and the
/// theme colour name it is shown in.
struct Category {
    std::string label;
    std::string_view colour;
    bool operator==(Category const&) const = default;
};

/// The kind of the file at `path`, from its last part.
Category category(std::string_view path);

/// One line of date facts.
struct DateLine {
    icons::Icon icon;
    std::string_view label;
    std::string value;
    bool operator==(DateLine const&) const = default;
};

/// "Updated" and "Created", as far as known at `now` (seconds since 1970):
/// the front matter's date as a relative time when it reads as one, else as
/// written; without it, the file's own time.
std::vector<DateLine> date_lines(wendle_core::vault::FileInfo const& info, std::uint64_t now);

/// Draws `date_lines` for the current time as fact lines.
void dates(gui::ui::Ui& ui, widgets::Kit const& kit, wendle_core::vault::FileInfo const& info);

} // namespace wendle_ui::sidebar
