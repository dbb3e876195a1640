#pragma once
// The Editor page: the editor's fonts, sizes, widths, switches and spelling language.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class EditorPage final : public Page {
public:
    std::string_view id() const override { return "editor"; }
    std::string_view title() const override { return "Editor"; }
    icons::Icon icon() const override { return icons::Icon::Text; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
