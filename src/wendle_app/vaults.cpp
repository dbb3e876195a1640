// Opening and switching vaults: from a path named by the user, the start-up
// or a second launch to the window showing that vault, with the vault left
// saved and sealed first.

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/board_export_steps.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/new_vault_steps.hpp"
#include "wendle_app/app/pictures_steps.hpp"
#include "wendle_app/app/saving_steps.hpp"
#include "wendle_app/app/sealing_steps.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_app/system_trash.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/kept_undo.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/remote.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

uint64_t unix_seconds()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs > 0 ? static_cast<uint64_t>(secs) : 0;
}

bool spawn_detached(std::function<void()> job)
{
    try {
        std::thread(std::move(job)).detach();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

Running::Token::Token(std::shared_ptr<Running> running)
    : m_running(std::move(running))
{
    std::lock_guard lock(m_running->mutex);
    ++m_running->count;
}

Running::Token::~Token()
{
    std::lock_guard lock(m_running->mutex);
    if (--m_running->count == 0)
        m_running->done.notify_all();
}

void Running::wait()
{
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return count == 0; });
}

bool same_parts(fs::path const& a, fs::path const& b)
{
    auto parts = [](fs::path const& path) {
        std::vector<fs::path> out;
        for (auto const& part : path)
            if (!part.empty() && part != ".")
                out.push_back(part);
        return out;
    };
    return a.native() == b.native() || parts(a) == parts(b);
}

bool in_vault(std::string_view text)
{
    return wendle_fs::VPath::parse(text).has_value();
}

std::string vault_relative(fs::path const& abs, fs::path const& root)
{
    if (auto rel = wendle_fs::VPath::from_abs(root, abs))
        return rel->text();
    return wendle_fs::text::lossy(abs.native());
}

bool is_remote_record(fs::path const& path)
{
    fs::path const name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.extension() == ".wremote";
}

std::vector<std::string> remembered(
    std::vector<std::string> const& before, fs::path const& opened, std::function<bool(fs::path const&)> const& holds)
{
    std::vector<std::string> out { opened.string() };
    for (std::string const& entry : before) {
        if (out.size() == MAX_REMEMBERED)
            break;
        fs::path const path(entry);
        if (same_parts(path, opened) || !holds(path))
            continue;
        out.push_back(entry);
    }
    return out;
}

namespace {

    void put_le(wendle_fs::wvault::Id& id, size_t at, uint64_t value)
    {
        for (size_t i = 0; i < 8; ++i)
            id[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    std::string path_label(fs::path const& path)
    {
        fs::path const name = path.filename();
        if (name.empty() || name == "." || name == "..")
            return wendle_fs::text::lossy(path.native());
        return wendle_fs::text::lossy(name.native());
    }

} // namespace

wendle_fs::wvault::Id writer_identity(std::string_view device)
{
    wendle_fs::wvault::Id id {};
    put_le(id, 0, wendle_shared::hash::fnv1a_64(device));
    put_le(id, 8, wendle_shared::hash::fnv1a_64(device, WRITER_BASIS));
    return id;
}

std::optional<std::vector<uint8_t>> key_from_keychain(std::string_view value)
{
    std::string_view const trimmed = wendle_shared::utf8::trim(value);
    if (trimmed.size() != 64)
        return std::nullopt;
    return wendle_shared::hex::decode(trimmed, 32);
}

std::string refused_text(std::vector<fs::path> const& refused)
{
    auto listed = [](std::vector<fs::path> const& paths) {
        std::string names;
        size_t const shown = std::min<size_t>(paths.size(), 3);
        for (size_t i = 0; i < shown; ++i) {
            if (i)
                names += ", ";
            names += path_label(paths[i]);
        }
        if (paths.size() > 3)
            names += fmt::format(", and {} more", paths.size() - 3);
        return names;
    };
    // A walk leaves aside names a vault path can't hold, and folders too
    // deep for it, whose names are fine: each is told what it is.
    std::vector<fs::path> names;
    std::vector<fs::path> deep;
    for (fs::path const& path : refused) {
        std::string const name = path.filename().native();
        bool const nameable = !name.empty() && wendle_fs::VPath::can_hold(name);
        (nameable ? deep : names).push_back(path);
    }
    std::string text;
    if (!names.empty())
        text = listed(names)
            + ": a name with a colon or a backslash in it can't be used in a vault. Rename them to see them here.";
    if (!deep.empty()) {
        if (!text.empty())
            text += ' ';
        text += listed(deep)
            + fmt::format(": folders more than {} deep in the vault aren't read. Move them up to see them here.",
                wendle_core::vault::MAX_DEPTH);
    }
    return text;
}

/// The name an encrypted vault's key is kept under: its id in hex.
std::string WendleApp::vault_key(std::array<uint8_t, 16> const& id)
{
    return wendle_shared::hex::encode(std::span<uint8_t const>(id));
}

/// Switches to the vault at `path` once everything open is saved; a
/// failed save leaves the unsaved-changes dialog pending instead.
void WendleApp::set_vault(fs::path const& path)
{
    trace("set_vault " + path.string());
    std::vector<std::string> failed = save_all();
    if (!failed.empty()) {
        set_pending(pending::SwitchUnsaved { path, std::move(failed) });
        return;
    }
    switch_vault(path);
}

/// Tells what kind of vault the path holds and opens it, or asks for
/// what opening it needs.
void WendleApp::switch_vault(fs::path const& path)
{
    if (is_remote_record(path)) {
        open_remote(path);
        return;
    }
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        VaultsSteps::open_encrypted(*this, path);
        return;
    }
    open_vault(path, std::make_shared<wendle_fs::disk::DiskFs>(path));
}

void WendleApp::open_remote(fs::path const& path)
{
    auto record = wendle_remote::remote::Remote::read(path);
    if (!record) {
        VaultsSteps::post_notice(
            *this, wendle_ui::notices::Kind::Error, "That remote vault couldn't be read", record.error().message());
        return;
    }
    // Whether a sign-in is kept is the keychain's to say, and it may be a
    // desktop service that is slow to answer, or never does: a worker asks
    // it, making the server's client there when none is made yet, and the
    // window goes on meanwhile.
    auto [sender, receiver] = one_shot<remote::Opening>();
    m_remotes.opening.emplace(std::move(receiver));
    auto work = [opening = remote::Opening { path, record->server, m_remotes.servers.known(record->server), false },
                    keychain = server_keychain(), instance = m_launch.multi, repaint = m_repaint,
                    sender = std::make_shared<Sender<remote::Opening>>(std::move(sender))]() mutable {
        if (!opening.client)
            opening.client = remote::Servers::make(opening.server, std::move(keychain), instance);
        opening.signed_in = opening.client->signed_in();
        (void)sender->send(std::move(opening));
        if (repaint)
            repaint->request();
    };
    trace("opening remote " + path.string());
    if (spawn(std::move(work)))
        return;
    m_remotes.opening.reset();
    VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "That remote vault couldn't be opened",
        "no worker could be started to read its sign-in");
}

/// Goes on with the remote vault being opened once the worker has said
/// whether its server's sign-in is kept.
void WendleApp::finish_remote_opening()
{
    if (!m_remotes.opening)
        return;
    auto polled = m_remotes.opening->poll();
    if (std::holds_alternative<Receiver<remote::Opening>::Waiting>(polled))
        return;
    m_remotes.opening.reset();
    // The tabs an older session kept wait for the vault they are in.
    std::optional<wendle_ui::config::Session> older = std::exchange(m_older_session, std::nullopt);
    auto* done = std::get_if<remote::Opening>(&polled);
    if (!done)
        return;
    std::shared_ptr<wendle_remote::client::Client> const server = m_remotes.servers.keep(std::move(done->client));
    if (!done->signed_in) {
        // Signing in comes first; the dialog finds the server at once.
        remote::Connect state;
        state.typed = done->server;
        state.busy = true;
        set_pending(pending::Connect { std::move(state) });
        ask_server(done->server, [](wendle_remote::client::Client& client) { return remote::find(client); });
        return;
    }
    auto opened = wendle_remote::remote::RemoteFs::open(done->record, server);
    if (!opened) {
        // The vault open now stays open.
        VaultsSteps::post_notice(
            *this, wendle_ui::notices::Kind::Error, "That remote vault couldn't be opened", opened.error().message());
        return;
    }
    std::shared_ptr<wendle_remote::remote::RemoteFs> vault = std::move(*opened);
    // Runs under the vault's lock, from its threads: it only asks for a frame.
    vault->on_change([repaint = m_repaint] {
        if (repaint)
            repaint->request();
    });
    // The old vault's tabs close without saving when the new one opens, and
    // what was typed into them meanwhile is written first, or the old vault
    // stays open.
    if (std::vector<std::string> failed = save_all(m_now); !failed.empty()) {
        set_pending(pending::SwitchUnsaved { done->record, std::move(failed) });
        return;
    }
    open_vault(done->record, std::move(vault));
    if (older) {
        m_older_session = std::move(older);
        restore_tabs();
    }
}

void VaultsSteps::open_encrypted(WendleApp& app, fs::path const& path)
{
    auto const ask = [&] {
        // Whatever failed on the way, the user is simply asked for the passphrase.
        app.set_pending(pending::Unlock { path, {}, false, false });
        app.trace("unlock " + path.string());
    };
    // Without a kept key in the file's head there is nothing to ask for.
    auto id = wendle_fs::wvault::VaultFs::id_at(path);
    if (!id || !app.m_keychain || !wendle_fs::wvault::VaultFs::key_kept_at(path)) {
        ask();
        return;
    }
    // The keychain may be a desktop service that is slow to answer, or never
    // does: a worker asks it, and the window goes on meanwhile.
    auto work = [path, account = "vault/" + app.vault_key(*id), keychain = app.m_keychain]() -> Opening::second_type {
        auto const refused = [] { return tl::unexpected(wendle_fs::wvault::Locked {}); };
        auto value = keychain->get(account);
        if (!value || !*value)
            return refused();
        auto bytes = key_from_keychain(**value);
        if (!bytes || bytes->size() != wendle_fs::wvault::KEY_SIZE)
            return refused();
        wendle_fs::wvault::Key key(std::span<uint8_t const, wendle_fs::wvault::KEY_SIZE>(bytes->data(), bytes->size()));
        auto vault = wendle_fs::wvault::VaultFs::unlock_with(path, key);
        if (!vault)
            return refused();
        return *vault;
    };
    if (!SealingSteps::run_opening(app, path, std::move(work))) {
        ask();
        return;
    }
    app.m_sealing.kept_for = path;
}

/// Makes `storage` the open vault, saving and sealing the one left.
void WendleApp::open_vault(fs::path const& path, std::shared_ptr<wendle_fs::Fs> storage)
{
    auto step = [&](std::string_view what) { trace("open: " + std::string(what)); };

    step("drop the watch");
    m_noticing.watched.reset();
    m_noticing.watching = false;
    m_outside.last_vault_look.reset();
    m_outside.told = false;

    step("log");
    WENDLE_INFO(
        "wendle::vault", fmt::format("Opened vault {}", path_label(path)), { logging::text("path", path.string()) });

    step("save the session");
    save_session();

    // The old index is saved while the picture cache and corpus still hold
    // its vault's pictures and sieves: cleared first, the next opening of
    // that vault would have to rebuild them.
    step("save the old index and seal");
    save_index();
    (void)commit_vault();

    step("send what waits");
    if (wendle_fs::Synced* synced = m_fs ? m_fs->as_synced() : nullptr; synced && !synced->flush(SYNC_FLUSH_LIMIT))
        WENDLE_INFO("wendle::vault", "Some changes weren't sent yet: they go when the vault is next opened.");

    step("close the tabs");
    // Board and drawing tabs go too: saved later, they would land in the new
    // vault.
    m_tabs.clear();
    KeptTypingSteps::leave(*this);
    KeptTypingSteps::left(*this);
    m_modals.menu.reset();
    m_images.clear();

    step("reset the corpus");
    m_refresh.reset();
    m_search.corpus = {};
    m_search.stale = true;
    m_search.wanted = false;
    m_search.ready = false;

    step("remember");
    m_recent_vaults
        = remembered(m_recent_vaults, path, [](fs::path const& entry) { return wendle_fs::vault_at(entry); });

    step("swap the storage");
    m_vault_path = path;
    m_fs = std::move(storage);
    m_rescan.reset();
    wendle_fs::wvault::VaultFs* const sealed = m_fs->as_vault();
    m_vault.key_name = sealed ? std::optional(vault_key(sealed->uuid())) : std::nullopt;
    m_vault.plugins_follow = m_plugins.started;
    if (sealed && !m_device_id.empty())
        (void)sealed->writing_as(writer_identity(m_device_id));
    m_images.set_vault(m_fs);

    step("read the saved index");
    std::optional<ahead::Read> read;
    bool const shared = m_fs->shared();
    Derived derived;
    if (shared) {
        read = ahead::take(path);
        if (read) {
            derived.index = std::move(read->index);
            derived.pictures = std::move(read->pictures);
        } else if (m_config_dir) {
            derived = derived_from(read_index(index_file_in(*m_config_dir, path)), path_text(path), path);
        }
    } else {
        wendle_core::later::wait();
        auto bytes = m_fs->read(*wendle_fs::VPath::parse(INSIDE_INDEX));
        derived = derived_from(bytes ? *bytes : std::string(), THIS_VAULT, path);
    }
    m_vault.index = std::move(derived.index);
    std::vector<std::pair<std::string, gui::Vec2>> sizes;
    sizes.reserve(derived.pictures.size());
    for (auto const& [picture, size] : derived.pictures)
        sizes.emplace_back(picture.string(), gui::Vec2 { size.width, size.height });
    m_images.know_sizes(std::move(sizes));
    m_vault.picture_count = m_images.size_count();

    step("read hidden, order, store and favourites");
    m_vault.hidden = wendle_core::hidden::Hidden::load_in(*m_fs);
    hidden_paths_again();
    m_vault.order = wendle_core::order::Order::load_in(*m_fs);
    m_vault.store = wendle_core::store::Store::load_in(*m_fs);
    auto blob = m_vault.store.blobs().get(wendle_core::favourites::BLOB);
    m_vault.favourites = wendle_core::favourites::Favourites::parse(blob ? *blob : wendle_idx::bytes::View {});

    step("walk");
    if (read)
        rescan_from(std::move(read->walk), std::move(read->resolver));
    else
        rescan_from(std::nullopt, std::nullopt);

    bool const preview = m_harness.preview;
    if (!m_vault.order.folders().empty() && m_vault.order.prune(path, m_vault.tree) && !preview) {
        step("prune the order");
        m_vault.order.save_in(m_fs);
    }

    step("workspace");
    auto workspace = wendle_ui::config::load_workspace_in(m_fs);
    if (workspace && !preview)
        restore_workspace(*workspace);
    else
        save_session();
    KeptTypingSteps::enter(*this);

    if (!preview) {
        step("tidy history");
        auto history
            = std::make_shared<wendle_core::history::History>(wendle_core::history::History::new_in(m_fs, m_device_id));
        uint64_t const now = VaultsSteps::unix_now(*this);
        (void)spawn([history, now] {
            auto gone = history->tidy(now);
            if (gone && *gone > 0)
                WENDLE_INFO("wendle::vault", "Let go of old versions nothing needs", { logging::plain("gone", *gone) });
        });

        step("clean the trash");
        clean_trash(now);

        step("forget old undo");
        wendle_core::kept_undo::forget_old(*m_fs, wendle_fs::Time(std::chrono::seconds(static_cast<int64_t>(now))));
    }

    step("publish");
    publish(wendle_plugin::events::VaultOpened { path });
}

/// Deletes trash entries past their time; `now` in seconds since 1970.
void WendleApp::clean_trash(uint64_t now)
{
    namespace trash = wendle_core::trash;
    for (trash::Deleted const& entry : trash::expired(trash::list(*m_fs), now)) {
        std::optional<std::string> failure;
        if (auto inside = entry.inside()) {
            if (auto real = m_fs->real_path(*inside)) {
                auto moved = m_clocks.to_trash ? m_clocks.to_trash(*real) : system_trash::move_to_trash(*real);
                if (!moved)
                    failure = "Error during a `trash` operation: " + moved.error().message();
            }
        }
        if (!failure) {
            auto forgot = trash::forget(*m_fs, entry.name);
            if (!forgot)
                failure = forgot.error().message();
        }
        if (failure) {
            std::string const text
                = fmt::format("Couldn't let go of {} from Recently deleted: {}", entry.path.text(), *failure);
            trace("warn " + text);
            WENDLE_WARN("wendle::vault", text);
            continue;
        }
        (void)wendle_core::history::History::new_in(m_fs, m_device_id).forget(entry.path.text(), now);
        trace("let go " + entry.path.text());
    }
}

/// The steps after every walk, given the names it couldn't show.
void WendleApp::vault_walked(std::vector<fs::path> const& refused)
{
    if (m_vault_path && !m_vault.order.folders().empty())
        m_vault.order.apply_to(*m_vault_path, *m_vault_path, m_vault.tree);
    ++m_vault.tree_generation;
    // The links panel's unlinked mentions come from the corpus.
    if (m_last_read.links)
        m_search.wanted = true;
    m_last_read.links_all_stale();
    refresh_favourites();
    show_refused(refused);
    {
        wendle_perf::Span span("rescan: waypoints");
        refresh_waypoints();
    }
    {
        wendle_perf::Span span("rescan: index file");
        save_index();
    }
}

/// Warns the asking plugin that a zone it named is not there.
void WendleApp::zone_missing(std::string_view plugin, std::string_view key)
{
    std::optional<std::string> const text = m_plugins.zone_missing(key);
    if (!text)
        return;
    trace("plugin warn " + std::string(plugin) + ": " + *text);
    logging::plugin(plugin, 1, *text);
}

/// Asks for a folder, then switches to it.
void WendleApp::change_vault()
{
    std::optional<fs::path> start;
    if (m_vault_path) {
        std::error_code error;
        if (!fs::is_regular_file(*m_vault_path, error))
            start = *m_vault_path;
        else if (m_vault_path->has_parent_path())
            start = m_vault_path->parent_path();
    }
    m_asking = FolderAsk::open("Open a folder of notes", start);
    trace("ask " + m_asking->title + " in " + m_asking->folder.string());
}

/// Answers the open folder picker (none: cancelled).
void WendleApp::answer_folder(std::optional<fs::path> picked)
{
    if (!m_asking)
        return;
    FolderAsk::For const purpose = m_asking->purpose;
    auto then = std::move(m_asking->then);
    m_asking.reset();
    if (then) {
        then(std::move(picked));
        return;
    }
    if (purpose == FolderAsk::For::NewVaultPlace || purpose == FolderAsk::For::NewVaultCreate) {
        NewVaultSteps::vault_place_chosen(*this, purpose == FolderAsk::For::NewVaultCreate, std::move(picked));
        return;
    }
    if (purpose == FolderAsk::For::BoardExport) {
        BoardExportSteps::export_chosen(*this, std::move(picked));
        return;
    }
    std::optional<std::string> const copy = std::exchange(m_copy.bytes, std::nullopt);
    if (!picked)
        return;
    if (purpose == FolderAsk::For::SaveCopy) {
        if (copy)
            SavingSteps::write_copy(*this, *picked, *copy);
        return;
    }
    if (purpose == FolderAsk::For::CodeFont || purpose == FolderAsk::For::TextFont
        || purpose == FolderAsk::For::Backdrop) {
        SettingsActionsSteps::file_chosen(*this, purpose, *picked);
        return;
    }
    if (purpose == FolderAsk::For::PluginFolder) {
        SettingsActionsSteps::plugin_folder_chosen(*this, *picked);
        return;
    }
    if (purpose == FolderAsk::For::PluginPackage) {
        offer_package(*picked);
        return;
    }
    if (purpose == FolderAsk::For::InsertPicture) {
        PicturesSteps::picture_picked(*this, *picked);
        return;
    }
    if (purpose == FolderAsk::For::ChangeVault || purpose == FolderAsk::For::EncryptedVault)
        set_vault(*picked);
}

uint64_t VaultsSteps::unix_now(WendleApp const& app)
{
    return app.m_clocks.unix_now ? app.m_clocks.unix_now() : unix_seconds();
}

bool WendleApp::spawn(std::function<void()> job) const
{
    auto token = std::make_shared<Running::Token>(m_running);
    std::function<void()> held = [token, job = std::move(job)] { job(); };
    return m_clocks.spawn ? m_clocks.spawn(std::move(held)) : spawn_detached(std::move(held));
}

// --- Seams: parts built elsewhere do the real work here later.

void WendleApp::hidden_paths_again()
{
    if (!m_vault_path)
        return;
    // An entry whose item is gone stays in the list but isn't counted or
    // left out of anything.
    m_vault.hidden_paths.clear();
    for (fs::path const& path : m_vault.hidden.absolute(*m_vault_path)) {
        if (taken_in_vault(path))
            m_vault.hidden_paths.insert(path);
    }
}

void VaultsSteps::post_notice(WendleApp& app, wendle_ui::notices::Kind kind, std::string title, std::string text)
{
    (void)SealingSteps::post_notice_id(app, kind, std::move(title), std::move(text));
}

} // namespace wendle_app::app
