// "Insert a picture": the picker over picture files, and the picked file's
// link put at the caret of the note in front.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view NO_NOTE = "Open a note to put a picture in it";

} // namespace

void WendleApp::pick_a_picture(double now)
{
    if (!front_tab()) {
        flash(std::string(NO_NOTE), now);
        return;
    }
    // A vault on the disk is where its pictures are looked for first.
    std::optional<fs::path> start;
    if (std::error_code error; m_vault_path && fs::is_directory(*m_vault_path, error))
        start = *m_vault_path;
    FolderAsk ask = FolderAsk::open("Insert a picture", start, FolderAsk::Mode::File, "png");
    ask.also_extensions = { "jpg", "jpeg", "gif", "webp", "avif", "bmp", "svg" };
    ask.filter = "Pictures";
    ask.purpose = FolderAsk::For::InsertPicture;
    ask.go_to(ask.folder);
    m_asking = std::move(ask);
    trace("ask " + m_asking->title);
}

void WendleApp::picture_picked(fs::path const& picked)
{
    Tab* tab = front_tab_mut();
    if (!tab || !tab->editor) {
        flash(std::string(NO_NOTE), m_now);
        return;
    }
    if (kept_to_read(tab->path, m_now))
        return;
    if (!m_vault_path || !within(picked, *m_vault_path)) {
        flash("Bringing in a picture from outside the vault isn't available yet", m_now);
        return;
    }
    tab->editor->document.insert_block(fmt::format("![[{}]]", vault_relative(picked, *m_vault_path)));
    m_typing.focus_editor = true;
}

} // namespace wendle_app::app
