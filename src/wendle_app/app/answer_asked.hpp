#pragma once

// What the rows of the answer table share in reading a script's question
// (app/answer_<module>.cpp).

#include "wendle_app/app/answer.hpp"
#include "wendle_script/question.hpp"

#include <string_view>
#include <variant>

namespace wendle_app::app::answers {

/// The question's fields as kind `T`; none for another kind, or for a
/// question asked by name alone.
template<typename T> T const* asked_as(Question const& question)
{
    return question.asked ? std::get_if<T>(&question.asked->kind()) : nullptr;
}

/// A script's path with white space, then "/", taken off both ends.
std::string_view without_slashes(std::string_view path);

} // namespace wendle_app::app::answers
