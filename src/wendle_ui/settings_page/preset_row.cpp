/*
 * Draws one settings row for a value that may come from a preset list or be typed, and cleans
 * typed text for storage. Each frame the current value is matched against the presets, a flag kept
 * in gui memory under the row's id decides whether the text field shows, and a picked or typed
 * value is returned. The caller has to store that value, since nothing here writes the setting.
 */
#include "wendle_ui/settings_page/preset_row.hpp"

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_ui::settings_page {

std::optional<std::string> preset_row(
    gui::ui::Ui& ui, widgets::Kit const& kit, PresetRow const& row, std::string_view current)
{
    gui::Memory& memory = gui::memory_of(ui.ctx());
    gui::Id const flag_id = gui::id::child(row.id, "custom");
    bool const flagged = memory.get_copy<bool>(flag_id).value_or(false);
    std::optional<std::size_t> matched;
    for (std::size_t i = 0; i < row.presets.size(); ++i) {
        if (row.presets[i].second == current) {
            matched = i;
            break;
        }
    }
    // The flag is needed because picking "Custom" leaves the value as it was: "%Y-%m-%d" would
    // still match its preset and the field would not open.
    bool const custom = flagged || !matched;
    std::string const help = custom ? fmt::format("{} {}", row.help, row.hint) : std::string(row.help);
    gui::Rect const slot = kit.row_with(ui, row.icon, row.label, custom ? 340.0f : 160.0f, help);

    std::vector<std::string_view> labels;
    labels.reserve(row.presets.size() + 1);
    for (auto const& preset : row.presets)
        labels.push_back(preset.first);
    labels.push_back("Custom");
    float const mid = slot.center().y;
    gui::Rect const select = gui::Rect::from_min_max({ slot.max.x - 150.0f, mid - 14.0f }, { slot.max.x, mid + 14.0f });
    // "Custom" follows the presets, so with three presets its index is 3. When custom is false a
    // match exists, which makes the dereference valid.
    std::size_t const selected = custom ? row.presets.size() : *matched;
    std::optional<std::string> result;
    bool next = custom;
    if (std::optional<std::size_t> const picked = kit.select(ui, select, row.id, labels, selected)) {
        if (*picked < row.presets.size()) {
            result = std::string(row.presets[*picked].second);
            next = false;
        } else {
            next = true;
        }
    }
    // An unmatched value also sets the flag, so typing a format that happens to equal a preset
    // does not close the field.
    memory.insert_temp<bool>(flag_id, next);

    if (custom) {
        gui::Rect const box
            = gui::Rect::from_min_max({ slot.min.x, mid - 15.0f }, { slot.max.x - 158.0f, mid + 15.0f });
        gui::ui::Ui field = ui.child(box);
        if (std::optional<std::string> typed
            = kit.value_field(field, gui::id::child(row.id, "text"), current, row.example))
            result = one_line(*typed);
    }
    return result;
}

std::string one_line(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would hold as negatives and
    // drop. "a\tb" becomes "ab".
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    return std::string(wendle_shared::utf8::trim(out));
}

} // namespace wendle_ui::settings_page
