#pragma once

// Attachments: files and pictures brought into the vault from outside.

namespace wendle_app::app {
class WendleApp;
} // namespace wendle_app::app

namespace wendle_app::attach {

/// Pastes a picture from the clipboard into the note in front, as an
/// attachment of the vault. Nothing is pasted yet.
void paste_image(app::WendleApp& app);

} // namespace wendle_app::attach
