#pragma once
// A sample plugin view holding every kind of part, as a plugin's script
// would send it: what the preview's dashboard shows, and what the renderer's
// checks drive.

#include "wendle_plugin/store.hpp"

namespace wendle_ui::plugin_view {

/// The plugin the gallery belongs to; its colour "brand" and icon "logo"
/// are its own.
inline constexpr char const* GALLERY_PLUGIN = "demo.gallery";

/// The gallery as a script's value, read with `wendle_plugin::view::read`.
wendle_plugin::store::Value gallery();

} // namespace wendle_ui::plugin_view
