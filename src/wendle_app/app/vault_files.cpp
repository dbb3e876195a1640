// The seven ways the application touches a file by its absolute path. A
// path inside the open vault is handed to the vault's storage (a folder, an
// encrypted file, a synced mirror or memory), any other to the disk. Reads
// and writes wait for the background writer first, so they never see a file
// older than a write already asked for; on the writer's own thread they
// don't wait.

#include <system_error>

#include "wendle_app/app.hpp"
#include "wendle_app/app/vault_files_steps.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_shared::Result;

namespace {

    std::optional<wendle_fs::VPath> inside_of(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
    {
        if (!storage)
            return std::nullopt;
        return wendle_fs::VPath::from_abs(storage->root(), path);
    }

    // The vault's root always exists for its storage, whatever stands at
    // that path on the disk (an encrypted vault's root is its file).
    bool is_root(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
    {
        return storage && path.lexically_normal() == storage->root().lexically_normal();
    }

    Result<void> make_disk_dirs(fs::path const& path)
    {
        std::error_code error;
        fs::create_directories(path, error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
        return wendle_shared::ok();
    }

} // namespace

/// The file's text; bytes that aren't UTF-8 fail as invalid data.
Result<std::string> WendleApp::read_in_vault(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
{
    // Both reads wait for the background writer before reading.
    if (auto inside = inside_of(storage, path))
        return wendle_core::vault::read_note_in(*storage, *inside);
    return wendle_core::vault::read_note(path);
}

/// Replaces the file atomically; inside the vault missing folders are
/// made, outside they aren't.
Result<void> WendleApp::write_in_vault(
    std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path, std::string_view bytes)
{
    auto const inside = inside_of(storage, path);
    // After what is queued, so an older write can't land over this one.
    {
        auto waiting = wendle_perf::span("write: the writer's queue");
        (void)wendle_core::later::wait();
    }
    if (inside)
        return storage->write(*inside, bytes);
    return wendle_fs::atomic::write(path, bytes);
}

/// The file's stamp; none when it can't be had.
std::optional<wendle_fs::atomic::Stamp> WendleApp::stamp_in_vault(
    std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
{
    if (auto inside = inside_of(storage, path)) {
        // Where there is a real file, the same clock our own writes are
        // stamped with; the storage's facts otherwise.
        if (auto real = storage->real_path(*inside))
            return wendle_fs::atomic::stamp(*real);
        auto facts = storage->metadata(*inside);
        if (!facts)
            return std::nullopt;
        return wendle_core::vault::stamp_of(*facts);
    }
    return wendle_fs::atomic::stamp(path);
}

/// Whether anything is there; a dangling link outside counts.
bool WendleApp::taken_in_vault(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
{
    if (auto inside = inside_of(storage, path))
        return storage->taken(*inside);
    // A link is an entry of its own, even when what it names is gone.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

/// Through the storage when both paths are inside, on the disk otherwise.
Result<void> WendleApp::rename_in_vault(
    std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& from, fs::path const& to)
{
    auto const old_inside = inside_of(storage, from);
    auto const new_inside = inside_of(storage, to);
    if (old_inside && new_inside) {
        // A name that isn't UTF-8 has a vault path only of its replaced
        // text, which names no file: in an ordinary folder it moves by its
        // own bytes.
        bool const replaced = old_inside->to_abs(storage->root()) != from || new_inside->to_abs(storage->root()) != to;
        if (!replaced || !storage->shared())
            return storage->rename(*old_inside, *new_inside);
    }
    // The disk can't reach into a vault kept in one file.
    if ((old_inside || new_inside) && !storage->shared())
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidInput, "Files can't be moved into or out of a vault kept in one file.");
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    return wendle_shared::ok();
}

/// Makes the folder and its missing parents; an existing folder is fine.
Result<void> WendleApp::make_dirs_in_vault(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
{
    if (auto inside = inside_of(storage, path))
        return storage->create_dir_all(*inside);
    if (is_root(storage, path))
        return wendle_shared::ok();
    return make_disk_dirs(path);
}

/// Makes the file's folder, then writes it; nothing is written when the
/// folder can't be made.
Result<void> WendleApp::create_in_vault(
    std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path, std::string_view bytes)
{
    if (path.has_relative_path() && path.has_parent_path()) {
        fs::path const parent = path.parent_path();
        if (parent != path.root_path())
            WENDLE_TRY(make_dirs_in_vault(storage, parent));
    }
    return write_in_vault(storage, path, bytes);
}

// --- The same over the open vault.

std::shared_ptr<wendle_fs::Fs> VaultFilesSteps::vault_files(WendleApp const& app)
{
    return app.m_vault_path ? app.m_fs : nullptr;
}

/// The seven over the open vault.
Result<std::string> WendleApp::read_in_vault(fs::path const& path) const
{
    return read_in_vault(VaultFilesSteps::vault_files(*this), path);
}

/// Writes after the background writer's queue, through the vault's
/// storage inside it, on disk outside it.
Result<void> WendleApp::write_in_vault(fs::path const& path, std::string_view bytes)
{
    return write_in_vault(VaultFilesSteps::vault_files(*this), path, bytes);
}

/// The file's stamp through the vault's storage inside it, from the disk
/// otherwise; none when it can't be taken.
std::optional<wendle_fs::atomic::Stamp> WendleApp::stamp_in_vault(fs::path const& path) const
{
    return stamp_in_vault(VaultFilesSteps::vault_files(*this), path);
}

/// Inside the vault: whether its storage has something at the path;
/// outside: whether the disk has (a link counts as itself).
bool WendleApp::taken_in_vault(fs::path const& path) const
{
    return taken_in_vault(VaultFilesSteps::vault_files(*this), path);
}

/// Renames through the vault's storage inside it, on disk outside it.
Result<void> WendleApp::rename_in_vault(fs::path const& from, fs::path const& to)
{
    return rename_in_vault(VaultFilesSteps::vault_files(*this), from, to);
}

Result<void> WendleApp::make_dirs_in_vault(fs::path const& path) const
{
    return make_dirs_in_vault(VaultFilesSteps::vault_files(*this), path);
}

Result<void> WendleApp::create_in_vault(fs::path const& path, std::string_view bytes) const
{
    return create_in_vault(VaultFilesSteps::vault_files(*this), path, bytes);
}

} // namespace wendle_app::app
