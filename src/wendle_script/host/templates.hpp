#pragma once

// What a template function's value puts into a note.

#include "wendle_plugin/store.hpp"

#include <string>

namespace wendle_script::host {

/// The text `value` puts into a note: flags and numbers written out, a
/// text as it is, a list's items joined with ", ", a table nothing. Never
/// fails.
std::string template_text(wendle_plugin::store::Value const& value);

/// A number as scripts write it: "NaN", "inf" and "-inf", whole numbers
/// without a fraction, others in the shortest decimal text that reads back
/// the same, never with an exponent.
std::string number_text(double number);

} // namespace wendle_script::host
