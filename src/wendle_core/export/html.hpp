#pragma once

// A note as one self-contained web page, with its style sheet embedded and
// pictures, math and media supplied through `Parts`.

#include "wendle_core/export/parts.hpp"

#include <string>
#include <string_view>

namespace wendle_core::export_ {

enum class Print : bool {
    No,
    Yes,
};

/// The embedded style sheet: a line feed, then 45 lines each ended by one.
extern std::string_view const STYLE_SHEET;
/// Inserted right after "</style>" on a page that prints itself on load.
extern std::string_view const PRINT_SCRIPT;
/// The page's content security policy line. Notes may carry raw HTML from
/// shared or synced vaults, and the printable page is opened in a browser:
/// only the print script may run, and nothing is loaded but pictures and
/// media.
extern std::string_view const SECURITY_POLICY;

/// The page for a note. Never fails: whatever `parts` cannot supply is shown
/// as text or code.
std::string html(std::string_view title, std::string_view note, Parts& parts, Print print);

/// The note's markdown with column and alignment fences made into HTML
/// blocks and the front matter left out, as the page's parser reads it.
std::string rebuilt_source(std::string_view note);

} // namespace wendle_core::export_
