// "Insert a picture": the picker over picture files; the picked file waits
// for the frame's attachment step, which links it at the note's caret.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/pictures_steps.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view NO_NOTE = "Open a note to put a picture in it";

} // namespace

/// Offers the picture files to pick one, whose link goes at the caret of
/// the note in front (`picture_picked`); says so without a note.
void WendleApp::pick_a_picture(double now)
{
    if (!front_tab()) {
        cant(NO_NOTE, now);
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

void PicturesSteps::picture_picked(WendleApp& app, fs::path const& picked)
{
    if (!app.front_tab()) {
        app.flash(std::string(NO_NOTE), app.m_now);
        return;
    }
    // The next frame that no overlay blocks brings it in and links it, as a
    // dropped file would be.
    app.m_attaching.to_attach.push_back(picked);
}

} // namespace wendle_app::app
