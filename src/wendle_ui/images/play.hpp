#pragma once

// When animated pictures play, as the settings store it.

#include <array>
#include <string_view>

namespace wendle_ui::images {

/// When animated pictures play: always, while pointed at, never.
enum class Play { Always, Hover, Never };

/// The words a Play is stored as, in variant order.
constexpr std::array<std::string_view, 3> words(Play)
{
    return { "always", "hover", "never" };
}

} // namespace wendle_ui::images
