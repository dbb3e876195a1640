// The "New vault" dialog: a folder of notes, made with its missing parents
// and opened, or one encrypted file whose passphrase is asked for next.

#include "wendle_app/app/new_vault.hpp"

#include <array>
#include <system_error>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/new_vault_steps.hpp"
#include "wendle_app/app/sealing_steps.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;

namespace new_vault {

    std::string where_label(std::optional<fs::path> const& place)
    {
        if (!place)
            return "Choose\u2026";
        return wendle_fs::text::lossy(place->filename().empty() ? place->parent_path().filename() : place->filename());
    }

} // namespace new_vault

namespace {

    // Offered in the chooser: "Notes" for a folder, "Vault.wvault" for a
    // file, or the first of "… 2", "… 3" and so on that isn't taken in the
    // folder it starts in, so nothing there is written over.
    std::string free_name(fs::path const& folder, bool encrypted)
    {
        std::string const stem = encrypted ? "Vault" : "Notes";
        std::string const tail = encrypted ? std::string(".") + new_vault::EXTENSION : std::string();
        for (int n = 1; n < 1000; ++n) {
            std::string name = (n == 1 ? stem : fmt::format("{} {}", stem, n)) + tail;
            std::error_code error;
            if (!fs::exists(fs::symlink_status(folder / name, error)))
                return name;
        }
        return stem + tail;
    }

} // namespace

/// Opens the new-vault dialog with no place and the folder kind.
void WendleApp::new_vault()
{
    m_modals.new_vault = NewVaultDialog {};
}

/// Asks where the new vault goes: the folder to make, or the encrypted
/// file. With `create`, the vault is made once a place is chosen; a
/// cancel leaves the dialog as it was.
void WendleApp::choose_vault_place(bool encrypted, bool create)
{
    // Beside the open vault: in its folder, or in the folder that holds its
    // file. With none open, the home folder.
    std::optional<fs::path> start = m_vault_path;
    if (m_vault_path) {
        std::error_code error;
        if (fs::is_regular_file(*m_vault_path, error) && m_vault_path->has_parent_path())
            start = m_vault_path->parent_path();
    }
    // A folder is chosen by its name in the folder it goes in, so a new one
    // can be named there, as a system folder dialog's "New folder" does.
    m_asking = FolderAsk::open(encrypted ? "Where the vault goes" : "The folder the notes live in", start,
        FolderAsk::Mode::Save, encrypted ? std::optional<std::string>(new_vault::EXTENSION) : std::nullopt);
    m_asking->purpose = create ? FolderAsk::For::NewVaultCreate : FolderAsk::For::NewVaultPlace;
    m_asking->name = free_name(m_asking->folder, encrypted);
    if (encrypted)
        m_asking->filter = "Encrypted vault";
}

void NewVaultSteps::vault_place_chosen(WendleApp& app, bool create, std::optional<fs::path> picked)
{
    // A cancel leaves the dialog as it was.
    if (!app.m_modals.new_vault || !picked)
        return;
    NewVaultDialog& dialog = *app.m_modals.new_vault;
    if (dialog.encrypted && picked->extension() != fmt::format(".{}", new_vault::EXTENSION))
        *picked += fmt::format(".{}", new_vault::EXTENSION);
    dialog.place = std::move(*picked);
    if (create)
        NewVaultSteps::create_vault(app);
}

void NewVaultSteps::create_vault(WendleApp& app)
{
    if (!app.m_modals.new_vault || !app.m_modals.new_vault->place)
        return;
    NewVaultDialog const dialog = *std::exchange(app.m_modals.new_vault, std::nullopt);
    fs::path const& place = *dialog.place;
    if (dialog.encrypted) {
        SealingSteps::new_encrypted_vault(app, place);
        return;
    }
    std::error_code error;
    (void)fs::create_directories(place, error);
    if (!error && !fs::is_directory(place, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        app.flash(fmt::format("Couldn't make {}: {}", place.string(), error.message()), app.m_now);
        return;
    }
    app.set_vault(place);
}

void NewVaultSteps::show_new_vault(WendleApp& app, gui::Context& ctx)
{
    // While the chooser is up it has the window; the dialog waits under it.
    if (!app.m_modals.new_vault || app.m_asking)
        return;
    NewVaultDialog dialog = *app.m_modals.new_vault;
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    bool closed = false;
    bool where = false;
    bool create = false;
    gui::Vec2 const size { new_vault::WIDTH, new_vault::height(dialog.encrypted) };
    bool const dismissed = kit.modal(ctx, "new-vault", size, [&](gui::ui::Ui& ui, Rect const& card) {
        Rect const inner = Rect::from_min_max(
            { card.min.x + 26.0f, card.min.y + 20.0f }, { card.max.x - 26.0f, card.max.y - 20.0f });
        kit.heading(ui, "New vault", inner.min, inner.width() - 40.0f, "Where your notes are kept, and how.");
        closed = kit.modal_close(ui, inner, gui::id::make("nv-close"));

        float const kind_top = inner.min.y + 64.0f;
        Rect const kind = kit.modal_row(ui, inner, "Kind", kind_top, inner.width() - 92.0f);
        std::array<std::string_view, 2> const kinds { "A folder of notes", "One encrypted file" };
        if (auto picked = kit.segmented(ui, kind, gui::id::make("nv-kind"), kinds, dialog.encrypted ? 1 : 0)) {
            // A folder and a file are chosen differently: a place chosen
            // for the other kind is forgotten.
            dialog.encrypted = *picked == 1;
            dialog.place.reset();
        }

        float const where_top = kind_top + 42.0f;
        Rect const button = kit.modal_row(ui, inner, "Where", where_top, 190.0f);
        std::string const label = new_vault::where_label(dialog.place);
        where = kit.button_with(ui, button, gui::id::make("nv-where"),
                       dialog.encrypted ? wendle_ui::icons::Icon::Lock : wendle_ui::icons::Icon::FolderOpen, label,
                       wendle_ui::widgets::ButtonStyle::Plain)
                    .clicked();
        if (dialog.encrypted) {
            wendle_ui::GalleyRef const note = wendle_ui::styled_label(ui, app.m_fonts,
                "Its passphrase is asked for next.", 12.5f, 450.0f, inner.width(), app.m_theme.text_faint, false);
            ui.painter().galley({ inner.min.x, where_top + 36.0f + 4.0f }, note, app.m_theme.text_faint);
        }
        create = kit.modal_action(ui, inner, gui::id::make("nv-create"), wendle_ui::icons::Icon::Plus, "Create");
    });
    app.m_modals.new_vault = dialog;
    if (create) {
        if (dialog.place)
            NewVaultSteps::create_vault(app);
        else
            app.choose_vault_place(dialog.encrypted, true);
        return;
    }
    if (where) {
        app.choose_vault_place(dialog.encrypted, false);
        return;
    }
    if (dismissed || closed || ctx.input().key_pressed(gui::Key::Escape))
        app.m_modals.new_vault.reset();
}

} // namespace wendle_app::app
