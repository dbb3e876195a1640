#pragma once
// The Editor page: the editor's fonts, sizes, widths, switches and spelling language.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class EditorPage final : public Page {
public:
    std::string_view id() const override { return "editor"; }
    std::string_view title() const override { return "Editor"; }
    icons::Icon icon() const override { return icons::Icon::Text; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// The key held to turn the wheel's way round on a canvas, as the help names it.
std::string_view wheel_key();

/// How a font setting is shown: a font file by the last part of its path
/// (invalid UTF-8 replaced), a family by its name.
std::string font_display_name(std::string_view setting);

/// What a font row offers for a setting: "Automatic", "Font file…", the
/// setting itself when the families can't show it, then the families (for
/// code the monospaced ones first); the entry selected; and the warning when
/// the setting names nothing on this computer.
struct FontChoices {
    struct Entry {
        std::string label {};
        bool monospaced = false;
        /// The family stored when the entry is picked; none for the first
        /// three kinds.
        std::optional<std::string> family {};
    };
    std::vector<Entry> entries;
    std::size_t selected = 0;
    /// The stored font isn't here: the row says so in place of its help.
    bool missing = false;
};
FontChoices font_choices(std::span<fonts::ListedFamily const> families, std::string_view setting, bool code);

/// A settings row choosing a text or code font from the system's families
/// or a font file; true when `setting` changed. "Font file…" pushes
/// `PickFont` and changes nothing itself.
bool font_row(gui::ui::Ui& ui, widgets::Kit const& kit, icons::Icon icon, std::string_view title, std::string_view help,
    std::span<fonts::ListedFamily const> families, std::string& setting, bool code, std::vector<Action>& actions);

} // namespace wendle_ui::settings_page
