#pragma once
// The Keybindings page: every command's shortcut, to see, record, clear and reset.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class Keybindings final : public Page {
public:
    std::string_view id() const override { return "keybindings"; }
    std::string_view title() const override { return "Keybindings"; }
    icons::Icon icon() const override { return icons::Icon::Keyboard; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
