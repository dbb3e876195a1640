#pragma once
// The General page: the vault, files, start-up, developer and update settings.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class General final : public Page {
public:
    std::string_view id() const override { return "general"; }
    std::string_view title() const override { return "General"; }
    icons::Icon icon() const override { return icons::Icon::General; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
