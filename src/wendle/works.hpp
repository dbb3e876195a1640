#pragma once
// The package rows of the Open source page, written by tools/licenses.py when
// the program is built, from the libraries it really loads and compiles in.

#include "wendle_ui/open_source.hpp"

namespace wendle::works {

/// The rows of the packages this build is made from; none in the first link
/// the table is read from.
wendle_ui::open_source::Packages packages();

} // namespace wendle::works
