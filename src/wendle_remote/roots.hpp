#pragma once

// The public web's root certificate authorities, taken from the build
// machine's ca-certificates bundle when the program is built.

#include <cstddef>
#include <string_view>

namespace wendle_remote::client {

/// The roots as one PEM text.
std::string_view public_roots();
/// How many certificates it holds.
size_t public_root_count();

} // namespace wendle_remote::client
