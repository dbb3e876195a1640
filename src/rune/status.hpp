#pragma once

#include "rune/result.hpp"
#include "rune/vm_error.hpp"

namespace rune {

/// The outcome of an operation that gives nothing back: success, or the
/// error that ended it.
using Status = Result<void, VmError>;

} // namespace rune
