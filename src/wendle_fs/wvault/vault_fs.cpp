/*
 * Keeps an unlocked vault's notes in an in-memory store and writes them back as one sealed file.
 * Creating or unlocking yields a `VaultFs` holding the store, the data key and the head; edits
 * change the store and set `m_dirty`, and `commit` seals a snapshot of everything under a new
 * nonce. Before writing, it compares the head on disk with the one last seen, and puts a copy
 * beside the vault if another writer got there first. `m_commit_lock` lets one commit run at a
 * time and `m_head_lock` guards `m_head`. `commit` takes both itself, so callers release the head
 * lock before calling it.
 */
#include "wendle_fs/wvault/vault_fs.hpp"

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/platform.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/body.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace wendle_fs::wvault {

using wendle_shared::Error;
using wendle_shared::ErrorKind;

namespace {

    constexpr char const* WEDGED = "the vault is wedged";

    std::string display(std::filesystem::path const& path)
    {
        return text::lossy(path);
    }

    /// Reads the whole file, or only its first `limit` bytes (failing when it is shorter).
    Result<std::string> read_file(std::filesystem::path const& path, std::optional<size_t> limit = std::nullopt)
    {
        // `c_str()` would end at the first NUL, and `open` would then look at a different, shorter
        // path.
        if (text::has_nul(path.native()))
            return wendle_shared::fail(io::nul_in_path());
        int fd;
        do
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return wendle_shared::fail(Error::last_os_error());
        io::Descriptor file(fd);
        std::string bytes;
        size_t wanted = limit.value_or(SIZE_MAX);
        char buffer[65536];
        while (bytes.size() < wanted) {
            // Never asks for more than is still wanted: with a limit of 4096 and a first read of
            // 1000 bytes, the next asks for 3096.
            size_t chunk = std::min(sizeof buffer, wanted - bytes.size());
            ssize_t got = ::read(file.get(), buffer, chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return wendle_shared::fail(Error::last_os_error());
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        if (limit && bytes.size() < *limit)
            return wendle_shared::fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        return bytes;
    }

    Result<std::string> read_or_say(std::filesystem::path const& path, std::optional<size_t> limit = std::nullopt)
    {
        auto bytes = read_file(path, limit);
        if (!bytes)
            return failure(display(path) + " couldn't be read: " + bytes.error().message());
        return bytes;
    }

    // Reads 4096 bytes and not the whole file, so looking at the id or generation stays cheap for
    // a vault of many megabytes.
    Result<Head> head_at(std::filesystem::path const& path)
    {
        auto bytes = WENDLE_TRY(read_or_say(path, HEAD_SIZE));
        return Head::parse(bytes);
    }

    /// Anything at the path as the system reports it without following links;
    /// a look that fails counts as nothing there.
    bool anything_at(std::filesystem::path const& path)
    {
        if (text::has_nul(path.native()))
            return false;
        return platform::status(path.c_str(), platform::Follow::NoLinks).has_value();
    }

    /// A body is sealed, so it can only hold other paths than a clean vault's
    /// if someone with the key wrote them: a file at "f//x" or a folder "."
    /// would make the store list a folder inside itself.
    Result<void> check_paths(Contents const& contents)
    {
        auto refuse = [](std::string_view what, std::string const& path) {
            return failure("a " + std::string(what) + " in it isn't a vault path: \"" + path + "\"");
        };
        for (auto const& [path, bytes] : contents.files) {
            if (!VPath::exact(path))
                return refuse("note's name", path);
        }
        for (auto const& folder : contents.folders) {
            if (!VPath::exact(folder))
                return refuse("folder's name", folder);
        }
        return wendle_shared::ok();
    }

    template<size_t N> Result<std::array<uint8_t, N>> random_array()
    {
        std::array<uint8_t, N> out {};
        WENDLE_TRY(random_bytes(out));
        return out;
    }

} // namespace

std::string Locked::message() const
{
    switch (why) {
    case Why::WrongPassphrase:
        return "the passphrase is wrong";
    case Why::BadContents:
        return "the passphrase opened it, and what it opened isn't right: " + text;
    case Why::Failed:
        break;
    }
    return text;
}

// `m_seen_writer` is the writer named in the file on disk. It is kept apart from `m_head.writer`,
// which `writing_as` may change before the next commit.
VaultFs::VaultFs(std::unique_ptr<mem::MemFs> store, Key key, Head head)
    : m_store(std::move(store))
    , m_key(std::move(key))
    , m_head(head)
    , m_seen_writer(head.writer)
{
}

// The file exists by the time this returns: a failed first commit fails the creation too. The new
// head has generation 0 and the commit raises it, so the first file on disk carries generation 1.
Result<VaultFs::Shared> VaultFs::create(std::filesystem::path const& path, std::string_view passphrase, Kdf const& kdf)
{
    if (anything_at(path))
        return failure(display(path) + " is already there");
    Head head;
    head.uuid = WENDLE_TRY(random_array<16>());
    head.salt = WENDLE_TRY(random_array<16>());
    // Notes are sealed under this random key, and the passphrase merely wraps it. That is why the
    // passphrase can change while the data key stays.
    Key data_key;
    WENDLE_TRY(random_bytes(data_key.bytes()));
    {
        // The inner scope ends the passphrase key's life, and so wipes it, as soon as the slot is
        // made.
        Key passphrase_key = WENDLE_TRY(key_from(passphrase, head.salt, kdf));
        head.wrapped_key = WENDLE_TRY(wrap(data_key, passphrase_key));
    }
    head.kdf = kdf;
    head.version = HEAD_VERSION;
    auto vault = std::make_shared<VaultFs>(mem::MemFs::holding(path, {}), std::move(data_key), head);
    // Without this, `commit` would see nothing to do and no file would be written.
    vault->m_dirty = true;
    WENDLE_TRY(vault->commit());
    return vault;
}

// The stage that fails picks the reason: reading the file, its head or the derivation gives
// `Failed`, a slot that doesn't unwrap gives `WrongPassphrase`, and anything after that gives
// `BadContents`, since by then the passphrase has proved right.
tl::expected<VaultFs::Shared, Locked> VaultFs::unlock(std::filesystem::path const& path, std::string_view passphrase)
{
    auto failed = [](Error const& error) { return tl::unexpected(Locked { Locked::Why::Failed, error.message() }); };
    auto file = read_or_say(path);
    if (!file)
        return failed(file.error());
    auto head = Head::parse(*file);
    if (!head)
        return failed(head.error());
    auto passphrase_key = key_from(passphrase, head->salt, head->kdf);
    if (!passphrase_key)
        return failed(passphrase_key.error());
    auto data_key = unwrap(head->wrapped_key, *passphrase_key);
    if (!data_key)
        return tl::unexpected(Locked { Locked::Why::WrongPassphrase, {} });
    auto vault = opened(path, *file, *head, std::move(*data_key));
    if (!vault)
        return tl::unexpected(Locked { Locked::Why::BadContents, vault.error().message() });
    return *vault;
}

// Skips the slow passphrase derivation: `kept` is the key `remember_key` returned, and it unwraps
// the head's second slot. An empty slot, after `forget_key`, ends in the same failure as a wrong
// key.
Result<VaultFs::Shared> VaultFs::unlock_with(std::filesystem::path const& path, Key const& kept)
{
    auto file = WENDLE_TRY(read_or_say(path));
    auto head = WENDLE_TRY(Head::parse(file));
    auto data_key = unwrap(head.kept_key, kept);
    if (!data_key)
        return failure("the key kept for this vault doesn't open it");
    return opened(path, file, head, std::move(*data_key));
}

Result<VaultFs::Shared> VaultFs::opened(
    std::filesystem::path const& path, std::string_view file, Head head, Key data_key)
{
    // Keeps the unsigned subtraction below from wrapping round to a huge length.
    if (file.size() < HEAD_SIZE)
        return failure("it stops before its body");
    uint64_t actual = file.size() - HEAD_SIZE;
    // The length must match exactly: with `body_len` 1016 the file has to be 5112 bytes, and bytes
    // added at the end are refused like missing ones.
    if (actual != head.body_len)
        return failure(
            "its body should be " + std::to_string(head.body_len) + " bytes and is " + std::to_string(actual));
    // The head region as read is what was sealed, whatever layout it has.
    auto plain = WENDLE_TRY(wvault::open(file.substr(HEAD_SIZE), data_key, head.nonce, file.substr(0, HEAD_SIZE)));
    auto contents = read_body(plain);
    // Done before the result is looked at, so the plaintext is erased also when the body can't be
    // parsed.
    wipe(plain);
    if (!contents)
        return wendle_shared::fail(contents.error());
    WENDLE_TRY(check_paths(*contents));
    return std::make_shared<VaultFs>(mem::MemFs::holding(path, std::move(*contents)), std::move(data_key), head);
}

Result<void> VaultFs::write_out(std::filesystem::path const& path, std::string_view bytes)
{
    auto written = atomic::write(path, bytes);
    if (!written)
        return failure("the vault couldn't be written: " + written.error().message());
    return wendle_shared::ok();
}

Result<Id> VaultFs::id_at(std::filesystem::path const& path)
{
    auto head = WENDLE_TRY(head_at(path));
    return head.uuid;
}

// A file that can't be read, or isn't a vault, counts as having no key kept.
bool VaultFs::key_kept_at(std::filesystem::path const& path)
{
    auto head = head_at(path);
    return head && head->key_kept();
}

// Needs no key. None means the head couldn't be read; 0 comes from a head too old to carry a
// generation.
std::optional<uint64_t> VaultFs::generation_of(std::filesystem::path const& path)
{
    auto head = head_at(path);
    if (!head)
        return std::nullopt;
    return head->generation;
}

// "commit head" and "commit sealed" are reported with the head lock held and inside `under_head`,
// so a hook that throws there wedges the head.
void VaultFs::checkpoint(std::string_view step) const
{
    if (m_fault_hook)
        m_fault_hook(step);
}

// A failure the step returns passes through and leaves the head usable; an exception is what
// wedges it. The step must return a `Result`, since the wedged failure has to convert to the same
// type.
template<typename Step> auto VaultFs::under_head(Step&& step) -> decltype(step())
{
    // Called with the head lock held. A failure that cuts a step off partway
    // (running out of memory) may leave the head half changed: from then on it
    // is wedged and nothing more is written from it.
    if (m_head_wedged)
        return failure(WEDGED);
    try {
        return step();
    } catch (...) {
        m_head_wedged = true;
        return failure(WEDGED);
    }
}

std::string VaultFs::shown() const
{
    return display(m_store->root());
}

Result<void> VaultFs::commit()
{
    // Tries first so that having to wait can be reported through `checkpoint`; the outcome is the
    // same as locking outright.
    std::unique_lock one_at_a_time(m_commit_lock, std::try_to_lock);
    if (!one_at_a_time.owns_lock()) {
        checkpoint("commit waits");
        one_at_a_time.lock();
    }
    // The flag is cleared before the snapshot is taken. An edit made while sealing sets it again
    // and is written by the next commit; clearing it afterwards would lose that edit. A commit
    // that waited behind another may find the flag clear and has nothing left to write.
    if (!m_dirty.exchange(false))
        return wendle_shared::ok();
    auto result = commit_changes();
    // The changes aren't in the vault file yet, so the next commit has to try again.
    if (!result)
        m_dirty = true;
    return result;
}

Result<void> VaultFs::commit_changes()
{
    // The store's snapshot is taken before the head lock, so the two locks are
    // never held together.
    auto contents = m_store->entries();
    if (!contents)
        return failure(WEDGED);
    size_t plain_size = body_size(*contents);

    std::lock_guard lock(m_head_lock);
    return under_head([&]() -> Result<void> {
        std::filesystem::path const path = m_store->root();
        // Someone else wrote the file when its head is no longer the one this
        // instance last read or wrote: another generation, another writer, or
        // another vault altogether. A head that can't be read is nobody's.
        auto on_disk = head_at(path);
        // If this instance last saw generation 7, finding 8 means another write. The writer
        // settles the case the number can't: two instances that both went from 7 to 8. The
        // comparison uses `m_seen_writer`, as `m_head.writer` may already name a new writer not
        // yet on disk. A missing file gives false, which lets `create` write its first one.
        bool someone_else = on_disk
            && (on_disk->uuid != m_head.uuid || on_disk->generation != m_head.generation
                || on_disk->writer != m_seen_writer);

        // Changes go into a copy. `m_head` must keep describing the file on disk until the write
        // succeeds, or the next commit would take its own vault for someone else's.
        Head next = m_head;
        // The data key is the same at every commit, so each needs its own nonce: two bodies sealed
        // under one key and nonce would reveal each other's contents.
        next.nonce = WENDLE_TRY(random_array<NONCE_SIZE>());
        // Every head field has to be final before `to_bytes`, since the head region is sealed in
        // as associated data. A body of 1000 bytes gives a `body_len` of 1016.
        next.body_len = plain_size + TAG_SIZE;
        next.generation = m_head.generation + 1;
        next.version = HEAD_VERSION;
        checkpoint("commit head");

        // The whole file is made in one buffer: the head region, the body
        // behind it, then the body sealed in place. A vault runs to megabytes,
        // and every extra copy of it costs more than the sealing does.
        std::string file;
        // Reserving the full size also keeps the string from growing by moving, which would leave
        // plaintext behind in freed memory.
        file.reserve(HEAD_SIZE + plain_size + TAG_SIZE);
        file.append(next.to_bytes());
        append_body(file, *contents);
        // The notes are in `file` by now, so the snapshot's copy is let go before the sealing.
        contents->files.clear();
        // Makes room for the tag, and must come before the views below, which a later growth could
        // leave dangling. `body_size` and `append_body` have to agree to the byte: this would cut
        // a longer body, or pad a shorter one with zeros.
        file.resize(HEAD_SIZE + plain_size + TAG_SIZE);
        std::span<char> sealed_part = std::span(file).subspan(HEAD_SIZE);
        std::string_view plain(sealed_part.data(), plain_size);
        std::string_view region = std::string_view(file).substr(0, HEAD_SIZE);
        size_t sealed = WENDLE_TRY(seal_into(plain, m_key, next.nonce, region, sealed_part));
        if (sealed != next.body_len)
            return failure("it sealed to " + std::to_string(sealed) + " bytes where " + std::to_string(next.body_len)
                + " were looked for");
        checkpoint("commit sealed");

        if (!someone_else) {
            // The head is taken over after the write, so a failed write leaves generation and
            // nonce as they were.
            WENDLE_TRY(write_out(path, file));
            m_head = next;
            m_seen_writer = next.writer;
            return wendle_shared::ok();
        }
        // `m_head` stays as it was after a conflict, so later commits find the same mismatch and
        // end here instead of adding another copy each time.
        if (m_copy_written)
            return failure(shown() + " was written by another wendle, and this one's copy is already beside it");
        auto copy = conflict_copy_path(path);
        WENDLE_TRY(write_out(copy, file));
        m_copy_written = true;
        // Writing the copy still counts as a failure: `commit` keeps the changes marked as
        // unsaved, and callers such as `set_passphrase` undo their change to the head.
        return failure(shown()
            + " was written by another wendle since this one opened it, so nothing was written over it; what this "
              "one holds is beside it, as "
            + display(copy));
    });
}

// Wraps the unchanged data key under a key from the new passphrase and a new salt, puts both in
// the head, then commits. A key kept on a computer goes on working, as its slot isn't touched.
Result<void> VaultFs::set_passphrase(std::string_view passphrase)
{
    auto salt = WENDLE_TRY(random_array<16>());
    Kdf kdf;
    {
        std::lock_guard lock(m_head_lock);
        if (m_head_wedged)
            return failure(WEDGED);
        kdf = m_head.kdf;
    }
    // The derivation takes about a second, so it runs without the head lock;
    // the settings it uses never change after a vault is made.
    Key passphrase_key = WENDLE_TRY(key_from(passphrase, salt, kdf));
    auto wrapped = WENDLE_TRY(wrap(m_key, passphrase_key));
    std::array<std::uint8_t, 16> salt_before {};
    Slot wrapped_before;
    {
        std::lock_guard lock(m_head_lock);
        WENDLE_TRY(under_head([&]() -> Result<void> {
            // Read here and not in the first locked part, since another call may have changed the
            // slot while the derivation ran without the lock.
            salt_before = m_head.salt;
            wrapped_before = m_head.wrapped_key;
            m_head.salt = salt;
            m_head.wrapped_key = wrapped;
            return wendle_shared::ok();
        }));
    }
    m_dirty = true;
    auto committed = commit();
    if (!committed) {
        // The file still opens with the old passphrase, so the head goes back
        // to it: a later seal mustn't write a passphrase the user was told
        // didn't take.
        std::lock_guard lock(m_head_lock);
        // Goes back only if the slot is still the one put in above. `wrap` uses a fresh nonce, so
        // the slot another call put in differs even for the same passphrase, and isn't undone
        // here.
        if (!m_head_wedged && m_head.wrapped_key == wrapped) {
            m_head.salt = salt_before;
            m_head.wrapped_key = wrapped_before;
        }
        return wendle_shared::fail(committed.error());
    }
    return committed;
}

// Makes a random key, wraps the data key under it in the head's second slot, and returns it once
// the file holds that slot. There is one such slot, so a key returned earlier stops opening the
// vault.
Result<Key> VaultFs::remember_key()
{
    Key kept;
    WENDLE_TRY(random_bytes(kept.bytes()));
    auto wrapped = WENDLE_TRY(wrap(m_key, kept));
    Slot before;
    {
        std::lock_guard lock(m_head_lock);
        WENDLE_TRY(under_head([&]() -> Result<void> {
            before = m_head.kept_key;
            m_head.kept_key = wrapped;
            return wendle_shared::ok();
        }));
    }
    m_dirty = true;
    auto committed = commit();
    if (!committed) {
        // The caller never gets this key, so the slot for it goes again; a
        // head that says a key is kept while no one holds it would mislead.
        std::lock_guard lock(m_head_lock);
        if (!m_head_wedged && m_head.kept_key == wrapped)
            m_head.kept_key = before;
        return wendle_shared::fail(committed.error());
    }
    return kept;
}

// Clears the second slot; when it is already empty, nothing is written. If the commit fails, the
// slot stays cleared in memory and the vault stays dirty, so a later commit still removes it from
// the file.
Result<void> VaultFs::forget_key()
{
    {
        std::lock_guard lock(m_head_lock);
        bool changed = WENDLE_TRY(under_head([&]() -> Result<bool> {
            if (!m_head.key_kept())
                return false;
            m_head.kept_key = {};
            return true;
        }));
        if (!changed)
            return wendle_shared::ok();
    }
    m_dirty = true;
    return commit();
}

// Doesn't mark the vault dirty: the new writer goes out with the next commit that has something to
// save. `m_seen_writer` is left alone, so that commit still recognises the file as its own.
Result<void> VaultFs::writing_as(Id const& writer)
{
    std::lock_guard lock(m_head_lock);
    return under_head([&]() -> Result<void> {
        m_head.writer = writer;
        return wendle_shared::ok();
    });
}

Result<void> VaultFs::set_plugins_may(bool may)
{
    {
        std::lock_guard lock(m_head_lock);
        bool changed = WENDLE_TRY(under_head([&]() -> Result<bool> {
            // Already as asked, so the file isn't rewritten and its generation doesn't rise.
            if (((m_head.flags & PLUGINS_MAY) != 0) == may)
                return false;
            // Touches bit 0 alone: flags of 6 become 7 when plugins may run, and 6 again when they
            // may not.
            m_head.flags = may ? (m_head.flags | PLUGINS_MAY) : (m_head.flags & ~PLUGINS_MAY);
            return true;
        }));
        if (!changed)
            return wendle_shared::ok();
    }
    m_dirty = true;
    auto committed = commit();
    if (!committed) {
        // Told that the vault wasn't changed, so a later seal mustn't change it.
        std::lock_guard lock(m_head_lock);
        // Flipping the bit restores the old value, because getting past the early return means it
        // was the opposite of `may`.
        if (!m_head_wedged && ((m_head.flags & PLUGINS_MAY) != 0) == may)
            m_head.flags = may ? (m_head.flags & ~PLUGINS_MAY) : (m_head.flags | PLUGINS_MAY);
    }
    return committed;
}

namespace {

    // Goes into the derived key, so changing a single character would leave everything sealed
    // earlier unopenable.
    constexpr std::string_view BESIDE = "wendle: kept beside the vault";

} // namespace

// Gives the nonce, the ciphertext and the tag in one string: 100 bytes of plaintext become 24 +
// 100 + 16 = 140. The key comes from the data key, so a new passphrase doesn't affect these files,
// and the vault's id as associated data keeps them from opening for another vault. Neither the
// store nor `m_dirty` changes.
Result<std::string> VaultFs::seal_beside(std::string_view plain) const
{
    Key const key = WENDLE_TRY(derived(m_key, BESIDE));
    Nonce nonce;
    WENDLE_TRY(random_bytes(nonce));
    Id const id = uuid();
    std::string out(reinterpret_cast<char const*>(nonce.data()), nonce.size());
    out += WENDLE_TRY(seal(plain, key, nonce, std::string_view(reinterpret_cast<char const*>(id.data()), id.size())));
    return out;
}

Result<std::string> VaultFs::open_beside(std::string_view sealed) const
{
    // The copy of the nonce below needs these 24 bytes to be there.
    if (sealed.size() < NONCE_SIZE)
        return failure("it wouldn't open: it was cut short");
    Key const key = WENDLE_TRY(derived(m_key, BESIDE));
    Nonce nonce;
    std::memcpy(nonce.data(), sealed.data(), NONCE_SIZE);
    Id const id = uuid();
    return wvault::open(
        sealed.substr(NONCE_SIZE), key, nonce, std::string_view(reinterpret_cast<char const*>(id.data()), id.size()));
}

// This and the next three getters answer with a neutral value once the head is wedged: false, an
// all-zero id or 0.
bool VaultFs::key_kept() const
{
    std::lock_guard lock(m_head_lock);
    return !m_head_wedged && m_head.key_kept();
}

Id VaultFs::uuid() const
{
    std::lock_guard lock(m_head_lock);
    return m_head_wedged ? Id {} : m_head.uuid;
}

uint64_t VaultFs::generation() const
{
    std::lock_guard lock(m_head_lock);
    return m_head_wedged ? 0 : m_head.generation;
}

bool VaultFs::plugins_may() const
{
    std::lock_guard lock(m_head_lock);
    return !m_head_wedged && (m_head.flags & PLUGINS_MAY) != 0;
}

std::optional<Watched> VaultFs::watched() const
{
    auto path = m_store->root();
    // The watch is set on the folder and needs both parts. "/v/a.wvault" gives folder "/v" and
    // file "a.wvault"; a bare "a.wvault" has no folder part and gives none.
    if (!path.has_filename() || !path.has_parent_path())
        return std::nullopt;
    return Watched { .folder = path.parent_path(), .file = text::lossy(path.filename()), .recursive = false };
}

// The store has changed by the time the flag is set. The other way round, a commit in between
// could clear the flag with a snapshot that lacks the edit, which would then never be saved. A
// failed change leaves the flag as it is.
Result<void> VaultFs::marked(Result<void> result)
{
    if (result)
        m_dirty = true;
    return result;
}

// As with the other edits below, success means the store has the change; the file gets it at the
// next commit.
Result<void> VaultFs::write(VPath const& path, std::string_view bytes)
{
    return marked(m_store->write(path, bytes));
}

Result<void> VaultFs::create_new(VPath const& path, std::string_view bytes)
{
    return marked(m_store->create_new(path, bytes));
}

Result<void> VaultFs::append(VPath const& path, std::string_view bytes)
{
    return marked(m_store->append(path, bytes));
}

Result<void> VaultFs::create_dir(VPath const& path)
{
    return marked(m_store->create_dir(path));
}

Result<void> VaultFs::create_dir_all(VPath const& path)
{
    return marked(m_store->create_dir_all(path));
}

Result<void> VaultFs::rename(VPath const& from, VPath const& to)
{
    return marked(m_store->rename(from, to));
}

Result<void> VaultFs::remove(VPath const& path)
{
    return marked(m_store->remove(path));
}

// Finds a free name in the vault's folder. "notes.wvault" gives "notes (this computer's
// copy).wvault", and if that is taken "notes (this computer's copy 2).wvault", counting on up to
// 999.
std::filesystem::path conflict_copy_path(std::filesystem::path const& path)
{
    std::string name = path.has_filename() ? path.filename().native() : std::string();
    std::string stem = name;
    std::string extension;
    // The last dot splits stem and extension, unless it is the name's first
    // character: ".wvault" is all stem.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot != 0) {
        // "a.b.wvault" splits into "a.b" and "wvault". "notes." leaves the extension empty, and
        // the fallback below fills it in.
        stem = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    stem = text::lossy(std::string_view(stem));
    extension = text::lossy(std::string_view(extension));
    if (stem.empty())
        stem = "vault";
    if (extension.empty())
        extension = "wvault";

    std::filesystem::path folder = path.parent_path();
    auto candidate = [&](std::string_view separator, std::string const& number) {
        std::string name = stem;
        name.append(" (this computer's copy").append(separator).append(number).append(").").append(extension);
        return folder / name;
    };
    // `anything_at` doesn't follow links, so a link that points nowhere counts as taken too.
    if (auto first = candidate("", ""); !anything_at(first))
        return first;
    for (int n = 2; n <= 999; ++n) {
        if (auto numbered = candidate(" ", std::to_string(n)); !anything_at(numbered))
            return numbered;
    }
    return candidate(", ", std::to_string(::getpid()));
}

} // namespace wendle_fs::wvault
