#pragma once
// How see-through each surface of the window is drawn: a theme's own values
// and the user's overrides in the settings both take this form.

#include <optional>
#include <string_view>

namespace wendle_ui::theme {

/// Per-surface opacity, each set value within 0.3..1.
struct Opacity {
    std::optional<float> page;
    std::optional<float> sidebar;
    std::optional<float> bars;
    std::optional<float> panel;
    std::optional<float> cards;
    std::optional<float> fields;
    std::optional<float> code;

    /// The value of a surface; nothing when unset or the name is unknown.
    std::optional<float> get(std::string_view surface) const;
    /// Stores a finite value clamped to 0.3..1; nothing or a non-finite value
    /// unsets. An unknown surface changes nothing.
    void set(std::string_view surface, std::optional<float> value);

    bool operator==(Opacity const&) const = default;
};

} // namespace wendle_ui::theme
