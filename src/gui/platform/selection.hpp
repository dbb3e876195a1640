#pragma once

// The system clipboard read in a form of the owner's choosing (a picture as
// "image/png", a file manager's "text/uri-list"), which the window layer's
// own clipboard, text only, can't ask for. Every call opens a display
// connection of its own, so any thread may call it; it never touches the
// window's connection.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace gui::platform::selection {

/// The texts a failed clipboard read gives, as users see them.
inline constexpr std::string_view UNSUPPORTED
    = "The selected clipboard is not supported with the current system configuration.";
inline constexpr std::string_view HELD = "The native clipboard is not accessible due to being held by another party.";
inline constexpr std::string_view UNCONVERTIBLE = "The image or the text that was about the be transferred to/from "
                                                  "the clipboard could not be converted to the appropriate format.";

/// The bytes the clipboard's owner gives in the form `target`; none when
/// nothing owns the clipboard or its owner doesn't offer that form. Fails
/// with UNSUPPORTED without a display and with HELD when the owner doesn't
/// answer within `limit`.
wendle_shared::Result<std::optional<std::string>> read(std::string_view target, std::chrono::milliseconds limit);

/// Whether the clipboard's owner lists the form `target`; fails as `read`.
wendle_shared::Result<bool> offers(std::string_view target, std::chrono::milliseconds limit);

} // namespace gui::platform::selection
