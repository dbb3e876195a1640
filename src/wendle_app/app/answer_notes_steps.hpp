#pragma once

// The search a script asks for, which builds the corpus first when nothing
// has filled it yet, and a note's property types as the properties panel
// gives them (app/answer_notes.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_app::app {

struct Steps::AnswerNotesSteps {
    /// The best `most` hits of `query` over the vault's notes, the corpus
    /// read in once, here and now, when it is still empty.
    static std::vector<wendle_core::search::Hit> search(WendleApp& app, std::string_view query, std::size_t most);
    /// Each property of the note text's front matter with its type id: the
    /// settings' specs first, then the plugins' of other names.
    static std::vector<std::pair<std::string, std::string>> property_types(WendleApp const& app, std::string_view text);
};
using AnswerNotesSteps = Steps::AnswerNotesSteps;

} // namespace wendle_app::app
