#pragma once
// The welcome tour's slides, shown inside the wizard, each with the time it
// stays before the next comes by itself. Until the slides' own drawings come,
// each shows its number.

#include <array>
#include <cstddef>
#include <optional>

#include "wendle_ui/wizard.hpp"

namespace wendle_ui::welcome {

/// Seconds each slide stays, in order.
inline constexpr std::array<double, 6> DWELL { 7.4, 8.7, 8.9, 8.5, 11.1, 8.3 };

struct Welcome final : wizard::Pages {
    std::size_t count() const override { return DWELL.size(); }
    void draw(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double elapsed,
        wizard::ShortcutLabel const& shortcut) const override;

    /// How long slide `page` stays; none past the last.
    static std::optional<double> dwell(std::size_t page)
    {
        return page < DWELL.size() ? std::optional(DWELL[page]) : std::nullopt;
    }
};

} // namespace wendle_ui::welcome
