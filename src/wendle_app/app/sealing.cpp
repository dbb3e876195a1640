// Encrypted vaults from the application's side: making and unlocking them
// on workers (turning a passphrase into a key is slow on purpose), changing
// the passphrase, keeping the key on this computer, and sealing the contents
// back into the file.

#include <sodium.h>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/sealing_steps.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/later.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/hex.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace wvault = wendle_fs::wvault;
using wendle_ui::notices::Kind;

namespace {

    // A passphrase a worker holds: its bytes are overwritten when it goes,
    // whichever way the worker ends. The string it came from is wiped at
    // once, as a short one keeps its characters when moved from.
    struct Held {
        std::string text;
        explicit Held(std::string& passphrase)
            : text(std::move(passphrase))
        {
            remote::wipe(passphrase);
        }
        ~Held() { remote::wipe(text); }
        Held(Held const&) = delete;
        Held& operator=(Held const&) = delete;
    };

    constexpr std::string_view OPEN_FAILED = "Couldn't open the vault";

} // namespace

std::optional<std::uint64_t> SealingSteps::post_notice_id(
    WendleApp& app, Kind kind, std::string title, std::string text)
{
    app.trace("notice " + title + ": " + text);
    if (!app.m_notices)
        return std::nullopt;
    wendle_ui::notices::Notice notice;
    notice.text = std::move(text);
    notice.title = std::move(title);
    notice.kind = kind;
    return app.m_notices->notifier().notify(std::move(notice));
}

/// Makes a new encrypted vault at `path` on a worker; the working dialog
/// shows meanwhile.
void WendleApp::make_vault(fs::path const& path, std::string passphrase)
{
    auto held = std::make_shared<Held>(passphrase);
    auto measure = m_clocks.kdf;
    SealingSteps::start_opening(*this, path, [path, held, measure]() -> Opening::second_type {
        wvault::Kdf const kdf = measure ? measure() : wvault::Kdf::calibrated();
        auto made = wvault::VaultFs::create(path, held->text, kdf);
        if (!made)
            return tl::unexpected(wvault::Locked { wvault::Locked::Why::Failed, made.error().message() });
        return *made;
    });
}

/// Unlocks the vault file at `path` on a worker; the working dialog
/// shows meanwhile.
void WendleApp::unlock_vault(fs::path const& path, std::string passphrase)
{
    auto held = std::make_shared<Held>(passphrase);
    SealingSteps::start_opening(
        *this, path, [path, held]() -> Opening::second_type { return wvault::VaultFs::unlock(path, held->text); });
}

bool SealingSteps::run_opening(WendleApp& app, fs::path const& path, std::function<Opening::second_type()> work)
{
    // The receiver replaces the one before: an earlier worker's result is
    // dropped when it comes.
    auto [sender, receiver] = one_shot<Opening>();
    app.m_sealing.opening.emplace(std::move(receiver));
    app.m_sealing.kept_for.reset();
    auto job = [path, work = std::move(work), repaint = app.m_repaint,
                   sender = std::make_shared<Sender<Opening>>(std::move(sender))]() {
        (void)sender->send(Opening { path, work() });
        if (repaint)
            repaint->request();
    };
    app.trace("working " + path.string());
    if (app.spawn(std::move(job)))
        return true;
    app.m_sealing.opening.reset();
    return false;
}

void SealingSteps::start_opening(WendleApp& app, fs::path const& path, std::function<Opening::second_type()> work)
{
    app.set_pending(pending::Opening { path });
    if (SealingSteps::run_opening(app, path, std::move(work)))
        return;
    // Nothing will answer: the working dialog mustn't wait for it.
    app.m_sealing.keep_key = false;
    app.m_pending.reset();
    std::string const error = "no worker could be started to turn the passphrase into a key";
    WENDLE_ERROR("wendle::vault", std::string(OPEN_FAILED),
        { logging::text("path", path.string()), logging::text("error", error) });
    app.trace("error " + std::string(OPEN_FAILED) + ": " + error);
    VaultsSteps::post_notice(app, Kind::Error, "That vault couldn't be opened", error);
}

/// Takes a making or unlocking result, when one came.
void WendleApp::finish_opening()
{
    if (!m_sealing.opening)
        return;
    auto polled = m_sealing.opening->poll();
    if (std::holds_alternative<Receiver<Opening>::Waiting>(polled))
        return;
    m_sealing.opening.reset();
    bool const working = m_pending && std::holds_alternative<pending::Opening>(*m_pending);
    if (working)
        m_pending.reset();
    auto* result = std::get_if<Opening>(&polled);
    if (!result) {
        // The worker ended without a word; nothing more will come.
        m_sealing.keep_key = false;
        return;
    }
    auto& [path, outcome] = *result;
    bool const kept = m_sealing.kept_for == path;
    m_sealing.kept_for.reset();
    if (!outcome && kept) {
        // Whatever failed on the way, the user is simply asked for the passphrase.
        set_pending(pending::Unlock { path, {}, false, false });
        trace("unlock " + path.string());
        return;
    }
    if (outcome) {
        // The old vault's tabs close without saving when the new one opens,
        // and nothing saved them on the way here when the vault was new:
        // what they hold is written first, or the old vault stays open.
        if (std::vector<std::string> failed = save_all(m_now); !failed.empty()) {
            m_sealing.keep_key = false;
            set_pending(pending::SwitchUnsaved { path, std::move(failed) });
            return;
        }
        open_vault(path, std::move(*outcome));
        if (std::exchange(m_sealing.keep_key, false))
            remember_vault_key(true);
        return;
    }
    wvault::Locked const& locked = outcome.error();
    if (locked.why == wvault::Locked::Why::WrongPassphrase) {
        set_pending(pending::Unlock { path, {}, true, m_sealing.keep_key });
        trace("unlock refused " + path.string());
        return;
    }
    m_sealing.keep_key = false;
    std::string const error = locked.message();
    WENDLE_ERROR("wendle::vault", std::string(OPEN_FAILED),
        { logging::text("path", path.string()), logging::text("error", error) });
    trace("error " + std::string(OPEN_FAILED) + ": " + error);
    VaultsSteps::post_notice(*this, Kind::Error, "That vault couldn't be opened", error);
}

/// Changes the open vault's passphrase on a worker; a notice shows meanwhile.
void WendleApp::relock_vault(std::string passphrase)
{
    if (m_sealing.progress && m_notices)
        m_notices->notifier().send(wendle_ui::notices::request::Dismiss { *m_sealing.progress });
    m_sealing.progress = SealingSteps::post_notice_id(*this, Kind::Info, "",
        fmt::format("{}. Turning a passphrase into a key is slow on purpose.", "Changing the passphrase"));
    auto [sender, receiver] = one_shot<Relocked>();
    m_sealing.relock.emplace(std::move(receiver));
    auto held = std::make_shared<Held>(passphrase);
    auto job = [storage = m_fs, held, repaint = m_repaint,
                   sender = std::make_shared<Sender<Relocked>>(std::move(sender))]() {
        Relocked answer = std::string("this vault has no passphrase to change");
        if (wvault::VaultFs* sealed = storage ? storage->as_vault() : nullptr) {
            auto changed = sealed->set_passphrase(held->text);
            answer = changed ? Relocked {} : Relocked { changed.error().message() };
        }
        (void)sender->send(std::move(answer));
        if (repaint)
            repaint->request();
    };
    if (!spawn(std::move(job))) {
        // Answer at once, as a worker would have: the notice mustn't stay.
        auto [failed, heard] = one_shot<Relocked>();
        (void)failed.send(std::string("no worker could be started to change the passphrase"));
        m_sealing.relock.emplace(std::move(heard));
    }
}

/// Asks for the open encrypted vault's new passphrase; nothing for any
/// other kind of vault.
void WendleApp::change_passphrase()
{
    if (m_fs && m_fs->as_vault())
        set_pending(pending::ChangePassphrase {});
}

/// Takes a passphrase change's answer, when one came.
void WendleApp::finish_relock()
{
    if (!m_sealing.relock)
        return;
    auto polled = m_sealing.relock->poll();
    if (std::holds_alternative<Receiver<Relocked>::Waiting>(polled))
        return;
    m_sealing.relock.reset();
    if (auto progress = std::exchange(m_sealing.progress, std::nullopt); progress && m_notices)
        m_notices->notifier().send(wendle_ui::notices::request::Dismiss { *progress });
    trace("relock answered");
    auto* answer = std::get_if<Relocked>(&polled);
    if (!answer)
        return;
    if (!*answer) {
        VaultsSteps::post_notice(
            *this, Kind::Success, "Passphrase changed", "It opens with the new passphrase from now on.");
        return;
    }
    WENDLE_ERROR("wendle::vault", "Couldn't change the passphrase", { logging::text("error", **answer) });
    trace("error Couldn't change the passphrase: " + **answer);
    VaultsSteps::post_notice(*this, Kind::Error, "Passphrase not changed", **answer);
}

/// Keeps the open encrypted vault's key on this computer, or forgets it.
void WendleApp::remember_vault_key(bool keep)
{
    wvault::VaultFs* const sealed = m_fs ? m_fs->as_vault() : nullptr;
    if (!sealed)
        return;
    std::string const account = "vault/" + vault_key(sealed->uuid());
    auto changed = [&]() -> wendle_shared::Result<void> {
        if (!m_keychain)
            return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, "there's no keychain on this computer");
        if (!keep) {
            WENDLE_TRY(sealed->forget_key());
            return m_keychain->remove(account);
        }
        wvault::Key const key = WENDLE_TRY(sealed->remember_key());
        std::string hex = wendle_shared::hex::encode(std::span<uint8_t const>(key.bytes()));
        auto stored = m_keychain->set(account, hex);
        remote::wipe(hex);
        if (!stored) {
            // File and keychain stay in step: no slot the keychain can't open.
            (void)sealed->forget_key();
            return stored;
        }
        return wendle_shared::ok();
    }();
    if (changed) {
        trace(keep ? "kept the vault's key" : "forgot the vault's key");
        return;
    }
    std::string const error = changed.error().message();
    WENDLE_ERROR(
        "wendle::vault", "Couldn't change what this computer keeps for the vault", { logging::text("error", error) });
    trace("error Couldn't change what this computer keeps for the vault: " + error);
    VaultsSteps::post_notice(*this, Kind::Error, "Nothing was changed", error);
}

/// Seals an open encrypted vault; the problem, also told in a notice,
/// when it couldn't be written.
std::optional<std::string> WendleApp::commit_vault()
{
    if (!m_fs)
        return std::nullopt;
    wvault::VaultFs* const sealed = m_fs->as_vault();
    if (!sealed)
        return std::nullopt;
    wendle_core::later::wait();
    auto done = sealed->commit();
    if (done) {
        KeptTypingSteps::sealed(*this);
        return std::nullopt;
    }
    std::string const error = done.error().message();
    WENDLE_ERROR("wendle::vault", "Couldn't seal the vault", { logging::text("error", error) });
    trace("error Couldn't seal the vault: " + error);
    std::string problem = fmt::format("This vault couldn't be written: {}", error);
    VaultsSteps::post_notice(*this, Kind::Error, "Vault not saved", problem);
    return problem;
}

/// Asks for an encrypted vault file, then switches to it.
void WendleApp::open_encrypted_vault()
{
    std::optional<fs::path> start;
    if (m_vault_path) {
        std::error_code error;
        if (!fs::is_regular_file(*m_vault_path, error))
            start = *m_vault_path;
        else if (m_vault_path->has_parent_path())
            start = m_vault_path->parent_path();
    }
    m_asking = FolderAsk::open("Open an encrypted vault", start, FolderAsk::Mode::File, "wvault");
    m_asking->purpose = FolderAsk::For::EncryptedVault;
    m_asking->filter = "Encrypted vault";
    trace("ask " + m_asking->title + " in " + m_asking->folder.string());
}

void SealingSteps::new_encrypted_vault(WendleApp& app, fs::path const& path)
{
    app.set_pending(pending::NewVault { path, {}, {}, false, std::nullopt });
}

} // namespace wendle_app::app
