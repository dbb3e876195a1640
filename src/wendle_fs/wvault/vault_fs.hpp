#pragma once

#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_fs/wvault/head.hpp"

#include <tl/expected.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_fs::wvault {

/// Why a passphrase did not unlock a vault.
struct Locked {
    enum class Why {
        /// The passphrase doesn't unwrap the data key.
        WrongPassphrase,
        /// The passphrase unwrapped the key, and the body then failed.
        BadContents,
        /// Anything before the passphrase could be tried.
        Failed,
    };
    Why why = Why::Failed;
    std::string text;

    /// The text shown to the user.
    std::string message() const;

    friend bool operator==(Locked const&, Locked const&) = default;
};

/// A whole vault in one encrypted file. Unlocked, the vault lives decrypted in
/// an in-memory store that serves every storage operation; nothing reaches the
/// disk until `commit` seals the whole store and replaces the file.
///
/// Failures are texts of kind other. A commit never writes over a file that
/// someone else wrote since this instance last read or wrote it: it writes a
/// conflict copy beside it instead, once.
class VaultFs final : public Fs {
public:
    using Shared = std::shared_ptr<VaultFs>;

    /// Makes a new vault file at `path` and opens it; fails with "{path} is
    /// already there" when anything, even a dangling link, is at the path.
    static Result<Shared> create(std::filesystem::path const& path, std::string_view passphrase, Kdf const& kdf);

    /// Opens the vault at `path` with its passphrase.
    static tl::expected<Shared, Locked> unlock(std::filesystem::path const& path, std::string_view passphrase);

    /// Opens the vault at `path` with the key kept on this computer.
    static Result<Shared> unlock_with(std::filesystem::path const& path, Key const& kept);

    /// Opens the body of a file already read, whose head was parsed and whose
    /// data key was unwrapped.
    static Result<Shared> opened(std::filesystem::path const& path, std::string_view file, Head head, Key data_key);

    /// Replaces the file at `path` (following a link there) with `bytes`.
    static Result<void> write_out(std::filesystem::path const& path, std::string_view bytes);

    /// The vault file's identifier, read from its head alone.
    static Result<Id> id_at(std::filesystem::path const& path);
    /// Whether the head of the file at `path` holds a key kept for a
    /// computer; false when it can't be read.
    static bool key_kept_at(std::filesystem::path const& path);

    /// The write generation in a vault file's head; none when it can't be read.
    static std::optional<uint64_t> generation_of(std::filesystem::path const& path);

    /// Wraps the same data key under a new passphrase and writes the file. A
    /// key kept on this computer still opens the vault.
    Result<void> set_passphrase(std::string_view passphrase);

    /// Wraps the data key under a new random key, writes the file and hands
    /// that key over; the caller alone keeps it.
    Result<Key> remember_key();

    /// Clears the kept key's slot and writes the file, when there is one.
    Result<void> forget_key();

    /// Names this computer as the writer of the next writes.
    Result<void> writing_as(Id const& writer);

    /// Seals bytes for a file kept beside the vault file (its notes' typing,
    /// kept there until the next seal): under a key made from the vault's
    /// for that purpose alone, with a fresh nonce written first.
    Result<std::string> seal_beside(std::string_view plain) const;
    /// What `seal_beside` sealed for this vault; a failure for anything
    /// else, or for bytes changed since.
    Result<std::string> open_beside(std::string_view sealed) const;

    /// Sets or clears the plugins flag, writing the file only when it changed.
    Result<void> set_plugins_may(bool may);

    // Head queries; a wedged head answers zeros and false.
    bool key_kept() const;
    Id uuid() const;
    /// The generation this instance last read or wrote.
    uint64_t generation() const;
    bool plugins_may() const;
    bool dirty() const { return m_dirty.load(); }

    std::filesystem::path const& root() const override { return m_store->root(); }
    bool shared() const override { return false; }
    std::optional<Watched> watched() const override;
    Result<std::unique_ptr<FsFile>> open(VPath const& path) const override { return m_store->open(path); }
    Result<std::string> read(VPath const& path) const override { return m_store->read(path); }
    Result<void> write(VPath const& path, std::string_view bytes) override;
    Result<void> create_new(VPath const& path, std::string_view bytes) override;
    Result<void> append(VPath const& path, std::string_view bytes) override;
    Result<std::vector<DirEntry>> read_dir(std::optional<VPath> const& folder) const override
    {
        return m_store->read_dir(folder);
    }
    Result<Metadata> metadata(VPath const& path) const override { return m_store->metadata(path); }
    std::vector<Result<Metadata>> metadata_many(std::span<VPath const> paths) const override
    {
        return m_store->metadata_many(paths);
    }
    Result<void> create_dir(VPath const& path) override;
    Result<void> create_dir_all(VPath const& path) override;
    Result<void> rename(VPath const& from, VPath const& to) override;
    Result<void> remove(VPath const& path) override;
    std::optional<std::filesystem::path> real_path(VPath const&) const override { return std::nullopt; }
    VaultFs* as_vault() override { return this; }
    /// Seals the store and replaces the file when anything changed. Waits for a
    /// commit already under way, so a clean answer means the bytes are down.
    Result<void> commit() override;

    /// Test seams: the store beneath, and a hook called with a step's name while
    /// the head is locked; a hook that throws stands for a failure that leaves
    /// the head wedged.
    mem::MemFs& store_for_testing() { return *m_store; }
    void set_fault_hook_for_testing(std::function<void(std::string_view)> hook) { m_fault_hook = std::move(hook); }

    VaultFs(std::unique_ptr<mem::MemFs> store, Key key, Head head);

private:
    Result<void> commit_changes();
    Result<void> marked(Result<void> result);
    template<typename Step> auto under_head(Step&& step) -> decltype(step());
    void checkpoint(std::string_view step) const;
    std::string shown() const;

    std::unique_ptr<mem::MemFs> m_store;
    Key const m_key;

    mutable std::mutex m_head_lock;
    Head m_head;
    /// The writer in the head this instance last read or wrote; with the uuid
    /// and generation it tells whether the file on disk is still that one.
    Id m_seen_writer {};
    bool m_head_wedged = false;

    /// Held for a whole commit, so commits run one at a time.
    std::mutex m_commit_lock;
    std::atomic<bool> m_dirty { false };
    std::atomic<bool> m_copy_written { false };
    std::function<void(std::string_view)> m_fault_hook;
};

/// Where this instance's conflict copy of the vault file at `path` goes: the
/// first free name of "{stem} (this computer's copy).{extension}", then
/// "... copy 2" up to 999, then one named with the process id.
std::filesystem::path conflict_copy_path(std::filesystem::path const& path);

} // namespace wendle_fs::wvault
