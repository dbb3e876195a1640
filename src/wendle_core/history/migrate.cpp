#include "wendle_core/history/history.hpp"

namespace wendle_core::history {

void History::migrate(std::string_view) const { }

} // namespace wendle_core::history
