#pragma once
// The Properties page: the note properties the user declares and the timestamp format.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class PropertiesPage final : public Page {
public:
    std::string_view id() const override { return "properties"; }
    std::string_view title() const override { return "Properties"; }
    icons::Icon icon() const override { return icons::Icon::General; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
