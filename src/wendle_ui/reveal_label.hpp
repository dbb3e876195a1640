#pragma once

// The one wording of the command and menu entry that shows a file in the
// system's file manager.

#include <string_view>

namespace wendle_ui {

#if defined(__APPLE__)
inline constexpr std::string_view REVEAL_LABEL = "Reveal in Finder";
#else
// The macOS file browser's name means nothing elsewhere.
inline constexpr std::string_view REVEAL_LABEL = "Reveal in file manager";
#endif

} // namespace wendle_ui
