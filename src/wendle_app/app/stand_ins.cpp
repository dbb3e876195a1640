// The least of the palette's pickers that templates need, until their own
// code replaces it.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_core/vault/tree.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

void WendleApp::open_picker(std::string kind, std::string title, std::string placeholder, wendle_ui::icons::Icon icon,
    std::vector<wendle_ui::palette::Choice> choices)
{
    wendle_ui::palette::Picker picker {
        .kind = std::move(kind),
        .title = std::move(title),
        .placeholder = std::move(placeholder),
        .choices = std::move(choices),
        .icon = icon,
    };
    m_modals.palette = true;
    m_chrome.palette = wendle_ui::palette::Palette::pick(std::move(picker));
}

} // namespace wendle_app::app
