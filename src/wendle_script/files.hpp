#pragma once

// The plugin's own files folder as its script thread keeps it; the folder
// and its room limits come with the files module.

namespace wendle_script::files {

struct Sandbox { };

} // namespace wendle_script::files
