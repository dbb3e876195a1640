// Carrying out what the sidebar asked for, after its pass, in the order it
// was asked. What isn't built yet is logged, so a request never vanishes
// without a trace.

#include <algorithm>

#include "wendle_app/app.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace action = wendle_ui::sidebar::action;

namespace {

    bool same_path(fs::path const& a, fs::path const& b)
    {
        return wendle_core::vault::PathEqual {}(a, b);
    }

} // namespace

void WendleApp::sidebar_action(wendle_ui::sidebar::Action const& request)
{
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, action::Open>) {
                open_looking(a.path, a.new_tab || m_command_held);
            } else if constexpr (std::is_same_v<A, action::OpenFile>) {
                open_file(a.path);
            } else if constexpr (std::is_same_v<A, action::NewNote>) {
                (void)new_note(a.folder);
            } else if constexpr (std::is_same_v<A, action::HideSidebar>) {
                m_sidebar.shown = false;
                save_session();
            } else if constexpr (std::is_same_v<A, action::SaveSession>) {
                save_session();
            } else if constexpr (std::is_same_v<A, action::SwitchVault>) {
                if (!m_vault_path || !same_path(*m_vault_path, a.path))
                    set_vault(a.path);
            } else if constexpr (std::is_same_v<A, action::ChangeVault>) {
                change_vault();
            } else if constexpr (std::is_same_v<A, action::OpenEncryptedVault>) {
                open_encrypted_vault();
            } else if constexpr (std::is_same_v<A, action::ConnectServer>) {
                connect();
            } else if constexpr (std::is_same_v<A, action::SignOut>) {
                sign_out_remote();
            } else if constexpr (std::is_same_v<A, action::RevealVault>) {
                if (m_vault_path)
                    reveal(*m_vault_path);
            } else if constexpr (std::is_same_v<A, action::NewVault>) {
                new_vault();
            } else if constexpr (std::is_same_v<A, action::MoveInto>) {
                (void)move_into(a.path, a.folder);
            } else if constexpr (std::is_same_v<A, action::DropInto>) {
                reorder(a.path, fs::path(a.neighbour), a.after);
            } else if constexpr (std::is_same_v<A, action::StartRename>) {
                std::string const name = wendle_core::vault::shown_as(a.path, a.path.filename().string());
                m_sidebar.rename = wendle_ui::sidebar::Rename { a.path, name, false };
            } else {
                (void)a;
                WENDLE_DEBUG("wendle::sidebar",
                    "The sidebar asked for " + std::string(wendle_ui::sidebar::name_of(request))
                        + ", which isn't carried out yet");
            }
        },
        request);
}

} // namespace wendle_app::app
