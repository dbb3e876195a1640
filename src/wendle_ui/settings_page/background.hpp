#pragma once
// The Background page: the picture behind the window and how see-through each surface is.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class BackgroundPage final : public Page {
public:
    std::string_view id() const override { return "background"; }
    std::string_view title() const override { return "Background"; }
    icons::Icon icon() const override { return icons::Icon::Image; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
