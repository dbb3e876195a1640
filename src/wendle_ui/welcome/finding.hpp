#pragma once
// The "Find anything" slide's stage: a quick-open palette finds three notes
// as "caer" is typed and the second is picked; the note opens, a find bar
// slides in, finds "Wales" three times, steps through them and replaces all
// three with "Cymru".

#include <array>
#include <string_view>

#include "gui/math.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

/// A note the palette finds: its title and folder.
struct Found {
    std::string_view title;
    std::string_view folder;
};

/// The notes the palette finds, in its order; the second is opened.
extern std::array<Found, 3> const FOUND;

/// Where `query` first lies in `title` lower-cased (ASCII letters only),
/// as a byte offset; the title's size when it isn't there.
std::size_t match_in(std::string_view title, std::string_view query);

/// The stage `s` at `t` seconds.
StagePainter finding;

} // namespace wendle_ui::welcome
