#pragma once
// The Daily notes page: folders, name formats and templates of periodic notes.

#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/daily.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class DailyNotes final : public Page {
public:
    std::string_view id() const override { return "daily-notes"; }
    std::string_view title() const override { return "Daily notes"; }
    icons::Icon icon() const override { return icons::Icon::Calendar; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// Weeks or months, as their rows show them.
struct Period {
    std::string_view name;
    std::string_view this_one;
    keymap::Command command;
    /// The week's Monday or the month's first.
    wendle_core::daily::Date date;
};

/// The weekly and monthly periods around `today`.
Period week_of(wendle_core::daily::Date today);
Period month_of(wendle_core::daily::Date today);

/// The page's body for the day `today`: the page takes it once a frame, so
/// every row of a frame shows the same day.
void daily_notes(gui::ui::Ui& ui, PageContext& context, wendle_core::daily::Date today);

/// A period's four rows over its folder, format and template; true when one
/// of them changed a setting.
bool period_rows(gui::ui::Ui& ui, widgets::Kit const& kit, Period const& period, std::string& folder,
    std::string& format, std::string& template_note, std::vector<Action>& actions);

} // namespace wendle_ui::settings_page
