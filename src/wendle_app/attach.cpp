#include "wendle_app/attach.hpp"

namespace wendle_app::attach {

void paste_image(app::WendleApp&) { }

} // namespace wendle_app::attach
