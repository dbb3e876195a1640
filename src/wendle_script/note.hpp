#pragma once

// `wendle::Note`: a note of the vault as a script holds it, its path
// relative to the vault and its whole text, each kept as a script text so
// its size is charged to the call that made it.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <string>
#include <string_view>

namespace wendle_script::note {

struct Note {
    rune::Value path;
    rune::Value text;

    static rune::TypeDesc const& type();
    /// The type and its `path` and `text` methods, for the module `wendle`.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);
};

/// Adds the type `wendle::Note` and its instance functions to `root`.
rune::Result<void, rune::ContextError> install(rune::Module& root);

/// A new note value; fails with the interpreter's text when the running
/// call can't hold it.
rune::Result<rune::Value, std::string> make(std::string_view path, std::string_view text);

} // namespace wendle_script::note
