/*
 * Drives vaults kept in temporary folders and checks both what the calls return and which bytes
 * then lie in the file. Storage changes collect in the instance and mark it dirty; a commit with
 * changes seals them and raises the generation by one, while the key, passphrase and plugin-flag
 * calls write at once. Many tests therefore compare the instance with the head on disk, or unlock
 * the same path again as a second instance. Files with chosen flags, versions or paths come from
 * forge, which seals them under the vault's own data key. Failed writes are provoked with fault
 * hooks or a folder in the way.
 */
#include "vault_fixture.hpp"

#include "wendle_shared/hash.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vault_fs_tests {

using namespace wendle_test::wvault;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
using wendle_test::TempDir;

// Reads eight bytes, lowest first; at + 8 must not pass the end, as the index isn't checked. The
// cast to uint8_t comes before the widening because char may be signed, and 0xFF would otherwise
// fill all higher bytes with ones. Bytes 20 00 00 00 00 00 00 00 give 32.
uint64_t le64_at(std::string_view bytes, size_t at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// The inverse of le64_at, used to spell out an expected body: 1 becomes the byte 01 followed by
// seven zero bytes.
std::string le64(uint64_t value)
{
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

// Counts the entries one level down, folders included, by walking the iterator to its end; a
// missing folder throws. It shows that no extra copy or temporary file was left behind.
size_t files_in(std::filesystem::path const& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Pins the format at fixed offsets, first for an empty vault and then for one note and one folder.
// A change that moves a field fails here even if writing and reading still agree with each other.
TEST(VaultFs, FileLayoutOfEmptyAndSmallVaults)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);

    std::string file = slurp(path);
    // The head region takes 4096 bytes. An empty body still holds two eight-byte counts, one for
    // notes and one for folders, and sealing adds 16 more: 4096 + 16 + 16 = 4128.
    ASSERT_EQ(file.size(), 4128u) << "head, 16 zero bytes of body, 16 of tag";
    // The length is passed because the magic contains a zero byte, at which a plain C string would
    // end after six characters.
    EXPECT_EQ(file.substr(0, 8), std::string("wendle\0v", 8));
    EXPECT_EQ(file.substr(8, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(file[28], 1) << "kind Argon2id";
    EXPECT_EQ(le64_at(file, 228), 32u) << "body_len";
    EXPECT_EQ(le64_at(file, 236), 1u) << "generation";
    EXPECT_EQ(file.substr(132, 72), std::string(72, '\0')) << "no kept key";
    // Only the padding is checked: the body is ciphertext, whose first byte is zero one time in 256.
    EXPECT_EQ(file.substr(268, 4096 - 268), std::string(4096 - 268, '\0')) << "zero padding up to the body";
    EXPECT_EQ(vault->generation(), 1u);

    ASSERT_THAT(vault->write(vp("a.md"), "hi"), IsOk());
    ASSERT_THAT(vault->create_dir(vp("f")), IsOk());
    Key data_key = data_key_of(*vault); // commits the change, with a kept key
    file = slurp(path);
    // Plain body: note count 8, name 4 + 4, contents 8 + 2, folder count 8, folder name 4 + 1,
    // which is 39. The tag makes it 55, and 4096 + 55 = 4151.
    ASSERT_EQ(file.size(), 4151u);
    // Read only after the key was kept, since that call rewrote the file and the nonce and body
    // length must belong to the body now in it.
    Head head = head_of(path);
    EXPECT_EQ(head.body_len, 55u);
    // The whole 4096-byte head region is passed along with the nonce: it isn't encrypted, but the
    // body is sealed over it and opens only with the same bytes.
    auto plain
        = open(std::string_view(file).substr(4096), data_key, head.nonce, std::string_view(file).substr(0, 4096));
    ASSERT_THAT(plain, IsOk());
    // Names carry a four-byte length and contents an eight-byte one; folders come after the notes,
    // with a count of their own.
    EXPECT_EQ(
        *plain, le64(1) + std::string("\x04\0\0\0a.md", 8) + le64(2) + "hi" + le64(1) + std::string("\x01\0\0\0f", 5));
}

TEST(VaultFs, GenerationCountsWritesAndCleanCommitsWriteNothing)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    // Read from the head on disk without a passphrase, so it can be set against what the instance
    // believes.
    EXPECT_EQ(VaultFs::generation_of(path), 1u);
    EXPECT_FALSE(vault->dirty());

    ASSERT_THAT(vault->write(vp("one.md"), "1"), IsOk());
    EXPECT_TRUE(vault->dirty());
    ASSERT_THAT(vault->commit(), IsOk());
    ASSERT_THAT(vault->append(vp("dir/two.md"), "2"), IsOk());
    ASSERT_THAT(vault->commit(), IsOk());
    // Creation wrote 1 and the two commits with changes wrote 2 and 3.
    EXPECT_EQ(vault->generation(), 3u);
    EXPECT_EQ(VaultFs::generation_of(path), 3u);

    // A failed operation changes nothing and leaves nothing to commit.
    EXPECT_THAT(vault->remove(vp("missing.md")), FailedWithKind(ErrorKind::NotFound));
    EXPECT_FALSE(vault->dirty());
    std::string before = slurp(path);
    // With the file gone, a commit that wrote anything would bring it back, which is easier to see
    // than a rewrite with similar bytes. The saved bytes are put back afterwards for the unlock
    // below.
    std::filesystem::remove(path);
    ASSERT_THAT(vault->commit(), IsOk());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a clean commit touches nothing";
    spill(path, before);

    auto again = unlocked(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->generation(), 3u);
    EXPECT_THAT(again->read(vp("dir/two.md")), HoldsValue(std::string("2")));
    ASSERT_THAT(again->commit(), IsOk());
    EXPECT_EQ(slurp(path), before) << "a commit right after unlocking writes nothing";
}

// Each storage call has to mark the vault dirty, or the next commit would skip its change.
TEST(VaultFs, StorageOperationsGoToTheStoreAndMarkItChanged)
{
    TempDir dir;
    auto vault = make_vault(dir / "V.wvault");
    ASSERT_TRUE(vault);
    struct Case {
        char const* name;
        std::function<wendle_shared::Result<void>()> operation;
    };
    // The order matters, because rows build on earlier ones: append needs the c.md of create_new,
    // rename needs the folder d, and remove takes the folder a that the first write made.
    Case const changes[] = {
        { "write", [&] { return vault->write(vp("a/b.md"), "x"); } },
        { "create_new", [&] { return vault->create_new(vp("c.md"), "y"); } },
        { "append", [&] { return vault->append(vp("c.md"), "z"); } },
        { "create_dir", [&] { return vault->create_dir(vp("d")); } },
        { "create_dir_all", [&] { return vault->create_dir_all(vp("e/f")); } },
        { "rename", [&] { return vault->rename(vp("c.md"), vp("d/c.md")); } },
        { "remove", [&] { return vault->remove(vp("a")); } },
    };
    for (auto const& item : changes) {
        // Stores the previous row's change first, so the dirty mark seen below can only come from
        // this row's operation.
        ASSERT_THAT(vault->commit(), IsOk());
        ASSERT_FALSE(vault->dirty());
        EXPECT_THAT(item.operation(), IsOk()) << item.name;
        EXPECT_TRUE(vault->dirty()) << item.name;
    }
    EXPECT_THAT(vault->create_new(vp("d/c.md"), "again"), FailedWithKind(ErrorKind::AlreadyExists));
    // The y from create_new and the z from append, both carried along by the rename; the refused
    // create_new above added nothing.
    EXPECT_THAT(vault->read(vp("d/c.md")), HoldsValue(std::string("yz")));
    EXPECT_TRUE(vault->taken(vp("e/f")));
    // Removing the folder a took the note inside it too.
    EXPECT_FALSE(vault->taken(vp("a/b.md")));
    // A note lives inside the sealed body, so there is no path on disk to hand out for it.
    EXPECT_EQ(vault->real_path(vp("d/c.md")), std::nullopt);
    EXPECT_FALSE(vault->shared());
    EXPECT_EQ(vault->as_vault(), vault.get());
    EXPECT_EQ(vault->root(), dir / "V.wvault");
    EXPECT_EQ(vault->watched(), (Watched { .folder = dir.path(), .file = "V.wvault", .recursive = false }));
}

// The stage at which unlocking stops decides the reason: a head that can't be used gives Failed, a
// passphrase that doesn't fit gives WrongPassphrase, and a body that is wrong although the
// passphrase fitted gives BadContents.
TEST(VaultFs, UnlockFailuresSayWhatWentWrong)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    ASSERT_THAT(vault->write(vp("n.md"), "note"), IsOk());
    ASSERT_THAT(vault->commit(), IsOk());
    std::string good = slurp(path);
    // One note n.md holding "note" makes 8 + 4 + 4 + 8 + 4 + 8 = 36 plain bytes, 52 with the tag.
    // The row with one byte cut thus expects 52 and finds 51.
    uint64_t body_len = good.size() - 4096;

    // Offset 3000 lies behind the 260 bytes the checksum covers and before the body at 4096. Only
    // the sealing of the body over the head region can notice this change, so the reason is
    // BadContents and not a damaged head.
    std::string padding = good;
    padding[3000] = 1;
    std::string body_changed = good;
    body_changed[4100] ^= 1;
    // Offset 100 is among the 260 checksummed bytes, so this one is caught in the head, before the
    // passphrase plays a part.
    std::string head_changed = good;
    head_changed[100] ^= 1;
    // A head that asks for 4 TiB and fixes its checksum must be refused
    // before the derivation tries to allocate anything.
    std::string greedy = good;
    greedy[32] = greedy[33] = greedy[34] = greedy[35] = char(0xFF);
    // The checksum sits at 260, right behind the bytes it covers. If it weren't worked out again,
    // this row would end with a damaged head and never reach the limit on memory.
    uint64_t sum = wendle_shared::hash::fnv1a_64(std::string_view(greedy).substr(0, 260));
    for (int i = 0; i < 8; ++i)
        greedy[260 + i] = static_cast<char>(sum >> (8 * i));

    using Why = Locked::Why;
    struct Case {
        char const* name;
        std::string file;
        std::string passphrase;
        Locked expected;
        std::string message;
    };
    std::string shown = path.string();
    Case const cases[] = {
        { "wrong passphrase", good, "Pass", { Why::WrongPassphrase, "" }, "the passphrase is wrong" },
        { "one byte cut", good.substr(0, good.size() - 1), "pass",
            { Why::BadContents,
                "its body should be " + std::to_string(body_len) + " bytes and is " + std::to_string(body_len - 1) },
            "" },
        { "padding byte changed", padding, "pass",
            { Why::BadContents, "it wouldn't open: either the passphrase is wrong, or the file has been changed" },
            "the passphrase opened it, and what it opened isn't right: it wouldn't open: either the passphrase is "
            "wrong, or the file has been changed" },
        { "body byte changed", body_changed, "pass",
            { Why::BadContents, "it wouldn't open: either the passphrase is wrong, or the file has been changed" },
            "" },
        { "head byte changed", head_changed, "pass", { Why::Failed, "its head is damaged" }, "its head is damaged" },
        { "no head", good.substr(0, 100), "pass",
            { Why::Failed, "it stops after 100 bytes, before a vault's head is through" }, "" },
        { "not a vault", std::string(5000, 'x'), "pass", { Why::Failed, "it isn't a wendle vault" }, "" },
        { "greedy settings", greedy, "pass",
            { Why::Failed,
                "what it asks for isn't usable: 4294967295 KiB of memory is more than the 1048576 KiB a vault may "
                "ask for" },
            "" },
    };
    auto target = dir / "case.wvault";
    for (auto const& item : cases) {
        spill(target, item.file);
        auto result = VaultFs::unlock(target, item.passphrase);
        ASSERT_FALSE(result) << item.name;
        EXPECT_EQ(result.error(), item.expected) << item.name << ": " << result.error().message();
        // The error's reason and detail are compared for every row, its full wording only where
        // the row gives one.
        if (!item.message.empty()) {
            EXPECT_EQ(result.error().message(), item.message) << item.name;
        }
    }

    auto missing = VaultFs::unlock(dir / "missing.wvault", "pass");
    ASSERT_FALSE(missing);
    EXPECT_EQ(
        missing.error().message(), (dir / "missing.wvault").string() + " couldn't be read: No such file or directory");
}

// Two instances open one file and both change it. The later commit must neither overwrite the
// other's work nor lose its own, and repeating it must not pile up copies.
TEST(VaultFs, ConflictingWritesGoToACopyOnce)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    ASSERT_TRUE(make_vault(path));
    // Both start from generation 1 of the same file. The commit by theirs takes the file to 2,
    // which no longer matches what mine opened.
    auto mine = unlocked(path);
    auto theirs = unlocked(path);
    ASSERT_TRUE(mine && theirs);

    ASSERT_THAT(theirs->write(vp("theirs.md"), "t"), IsOk());
    ASSERT_THAT(theirs->commit(), IsOk());
    std::string their_file = slurp(path);

    ASSERT_THAT(mine->write(vp("mine.md"), "m"), IsOk());
    auto copy = dir / "Notes (this computer's copy).wvault";
    EXPECT_THAT(mine->commit(),
        FailedWith(ErrorKind::Other,
            path.string()
                + " was written by another wendle since this one opened it, so nothing was written over it; what this "
                  "one holds is beside it, as "
                + copy.string()));
    EXPECT_EQ(slurp(path), their_file);
    // The change is safe in the copy but not in the vault, so the instance stays dirty and keeps
    // the generation it opened with, 1.
    EXPECT_TRUE(mine->dirty());
    EXPECT_EQ(mine->generation(), 1u);

    auto rescued = unlocked(copy);
    ASSERT_TRUE(rescued);
    EXPECT_THAT(rescued->read(vp("mine.md")), HoldsValue(std::string("m")));
    // The copy is a full vault that opens with the same passphrase. It carries generation 2, the
    // one this commit would have written, and the same id.
    EXPECT_EQ(rescued->generation(), 2u);
    EXPECT_EQ(rescued->uuid(), mine->uuid());
    rescued.reset();

    std::string copy_bytes = slurp(copy);
    // The instance is still dirty, so this commit tries again. It answers with a different message
    // and leaves the first copy's bytes alone; two files remain, the vault and that copy.
    EXPECT_THAT(mine->commit(),
        FailedWith(ErrorKind::Other,
            path.string() + " was written by another wendle, and this one's copy is already beside it"));
    EXPECT_EQ(files_in(dir.path()), 2u);
    EXPECT_EQ(slurp(copy), copy_bytes);
    EXPECT_EQ(slurp(path), their_file);
}

TEST(VaultFs, NoticesWritesThatKeepTheGeneration)
{
    // Two computers each go from generation 1 to 2 and a synced folder brings
    // one's file over the other's; or another vault of the same generation is
    // put at the path. Either way the file is not this instance's to overwrite.
    TempDir dir;
    auto path = dir / "Notes.wvault";
    ASSERT_TRUE(make_vault(path));
    std::filesystem::copy_file(path, dir / "elsewhere.wvault");
    auto here = unlocked(path);
    auto there = unlocked(dir / "elsewhere.wvault");
    ASSERT_TRUE(here && there);
    // A commit stores this id in the head as its writer, so two files of equal generation still
    // differ in who wrote them.
    ASSERT_THAT(here->writing_as(Id { 1 }), IsOk());
    ASSERT_THAT(there->writing_as(Id { 2 }), IsOk());
    ASSERT_THAT(here->write(vp("a.md"), "here"), IsOk());
    ASSERT_THAT(here->commit(), IsOk());
    ASSERT_THAT(there->write(vp("a.md"), "there"), IsOk());
    ASSERT_THAT(there->commit(), IsOk());
    EXPECT_EQ(head_of(path).writer, Id { 1 });

    // The file now holds generation 2 from this same instance, so the commit goes through and
    // makes it 3.
    ASSERT_THAT(here->write(vp("b.md"), "more"), IsOk());
    ASSERT_THAT(here->commit(), IsOk()) << "its own earlier write is no conflict";

    // Now the sync brings the other computer's generation-2 file... at generation 3.
    ASSERT_THAT(there->write(vp("c.md"), "c"), IsOk());
    ASSERT_THAT(there->commit(), IsOk());
    // Without overwrite_existing, copy_file reports an error when the target is already there.
    std::filesystem::copy_file(dir / "elsewhere.wvault", path, std::filesystem::copy_options::overwrite_existing);
    // Makes sure the numbers really are equal, 3 on both sides; otherwise the refusal below could
    // come from a plain comparison of generations.
    ASSERT_EQ(head_of(path).generation, here->generation());
    ASSERT_THAT(here->write(vp("d.md"), "d"), IsOk());
    EXPECT_THAT(here->commit(), FailedWithKind(ErrorKind::Other));
    EXPECT_TRUE(std::filesystem::exists(dir / "Notes (this computer's copy).wvault"));
    EXPECT_EQ(slurp(path), slurp(dir / "elsewhere.wvault"));

    // Another vault altogether, at the same generation, is no more ours.
    TempDir other_dir;
    // Both are freshly created at generation 1 and neither was given a writer id, so this case
    // differs from the one above in more than the path.
    auto mine = make_vault(other_dir / "Mine.wvault");
    auto stranger = make_vault(other_dir / "Stranger.wvault");
    ASSERT_TRUE(mine && stranger);
    std::filesystem::copy_file(
        other_dir / "Stranger.wvault", other_dir / "Mine.wvault", std::filesystem::copy_options::overwrite_existing);
    ASSERT_THAT(mine->write(vp("x.md"), "x"), IsOk());
    EXPECT_THAT(mine->commit(), FailedWithKind(ErrorKind::Other));
    EXPECT_TRUE(std::filesystem::exists(other_dir / "Mine (this computer's copy).wvault"));
}

// The copy's mark goes between stem and extension. The first copy has no number, later ones count
// from 2, and the first free name is taken.
TEST(VaultFs, ConflictCopyNames)
{
    TempDir dir;
    struct Case {
        char const* name;
        char const* vault;
        std::vector<char const*> present;
        char const* copy;
    };
    // In a.b.vault only the last dot starts an extension. A name with none, or with just a leading
    // dot, counts as all stem and gets .wvault at the end.
    Case const cases[] = {
        { "first", "Notes.wvault", {}, "Notes (this computer's copy).wvault" },
        { "fourth", "Notes.wvault",
            { "Notes (this computer's copy).wvault", "Notes (this computer's copy 2).wvault",
                "Notes (this computer's copy 3).wvault" },
            "Notes (this computer's copy 4).wvault" },
        { "gap is used", "Notes.wvault", { "Notes (this computer's copy).wvault" },
            "Notes (this computer's copy 2).wvault" },
        { "no extension", "Notes", {}, "Notes (this computer's copy).wvault" },
        { "only a leading dot", ".wvault", {}, ".wvault (this computer's copy).wvault" },
        { "two dots", "a.b.vault", {}, "a.b (this computer's copy).vault" },
    };
    for (auto const& item : cases) {
        // A new folder for each row keeps one row's files from taking names in the next.
        TempDir folder;
        for (auto const* name : item.present)
            folder.write(name, "");
        EXPECT_EQ(conflict_copy_path(folder / item.vault), folder / item.copy) << item.name;
    }
    // A dangling link is something there.
    std::filesystem::create_symlink(dir / "nowhere", dir / "N (this computer's copy).wvault");
    // An existence check that follows links would call the dangling one absent and return its
    // name; the number 2 shows that the link itself is looked at.
    EXPECT_EQ(conflict_copy_path(dir / "N.wvault"), dir / "N (this computer's copy 2).wvault");
}

// A vault can be opened by its passphrase or by a kept key, and changing one must leave the other
// working. The generation shows which calls write.
TEST(VaultFs, PassphraseAndKeptKey)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path, "old");
    ASSERT_TRUE(vault);
    ASSERT_THAT(vault->write(vp("n.md"), "kept"), IsOk());
    EXPECT_FALSE(vault->key_kept());
    // Writes at once and takes the pending note along, which is why the generation is 2 without a
    // commit.
    auto kept = vault->remember_key();
    ASSERT_THAT(kept, IsOk());
    EXPECT_TRUE(vault->key_kept());
    EXPECT_EQ(vault->generation(), 2u);

    ASSERT_THAT(vault->set_passphrase("new"), IsOk());
    EXPECT_EQ(vault->generation(), 3u);
    auto old = VaultFs::unlock(path, "old");
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().why, Locked::Why::WrongPassphrase);
    auto fresh = unlocked(path, "new");
    ASSERT_TRUE(fresh);
    EXPECT_THAT(fresh->read(vp("n.md")), HoldsValue(std::string("kept")));
    // The key was handed out before the passphrase changed and still opens the vault, since the
    // change replaces only the way in by passphrase.
    auto by_key = VaultFs::unlock_with(path, *kept);
    ASSERT_THAT(by_key, IsOk());
    EXPECT_THAT((*by_key)->read(vp("n.md")), HoldsValue(std::string("kept")));
    EXPECT_THAT(VaultFs::id_at(path), HoldsValue(vault->uuid()));

    ASSERT_THAT(vault->forget_key(), IsOk());
    EXPECT_FALSE(vault->key_kept());
    EXPECT_EQ(vault->generation(), 4u);
    // Forgetting takes the kept key out of the head, so the key the caller still holds has nothing
    // left to open.
    EXPECT_THAT(
        VaultFs::unlock_with(path, *kept), FailedWith(ErrorKind::Other, "the key kept for this vault doesn't open it"));
    ASSERT_THAT(vault->forget_key(), IsOk());
    EXPECT_EQ(VaultFs::generation_of(path), 4u) << "nothing to forget, nothing written";
}

// A new passphrase or plugin flag whose write fails doesn't stay in the head:
// the next seal writes the file as the user was told it still is.
TEST(VaultFs, AFailedHeadChangeLeavesTheHeadAsItWas)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    auto path = dir / "in" / "Notes.wvault";
    auto vault = make_vault(path, "old");
    ASSERT_TRUE(vault);
    // Moves the folder away once the new bytes are sealed but before they are down, so the write
    // has no place to go. The folder is moved back afterwards with the old file in it.
    vault->set_fault_hook_for_testing([&](std::string_view step) {
        if (step == "commit sealed")
            std::filesystem::rename(dir / "in", dir / "away");
    });
    EXPECT_FALSE(vault->set_passphrase("new"));
    // Left in place, the hook would move the folder away again at the next commit.
    vault->set_fault_hook_for_testing(nullptr);
    std::filesystem::rename(dir / "away", dir / "in");

    // Likewise the flag that lets plugins have the vault.
    vault->set_fault_hook_for_testing([&](std::string_view step) {
        if (step == "commit sealed")
            std::filesystem::rename(dir / "in", dir / "away");
    });
    EXPECT_FALSE(vault->set_plugins_may(true));
    vault->set_fault_hook_for_testing(nullptr);
    std::filesystem::rename(dir / "away", dir / "in");

    // Gives the commit something to write. A clean one would leave the file alone, and the old
    // head in it would prove nothing about the head in memory.
    ASSERT_THAT(vault->write(vp("n.md"), "later"), IsOk());
    ASSERT_THAT(vault->commit(), IsOk());
    EXPECT_EQ(head_of(path).flags & PLUGINS_MAY, 0u) << "the flag stays as it was";
    EXPECT_FALSE(VaultFs::unlock(path, "new"));
    auto reopened = unlocked(path, "old");
    ASSERT_TRUE(reopened);
    EXPECT_THAT(reopened->read(vp("n.md")), HoldsValue(std::string("later")));
}

// The flag is a single bit in a field whose other bits must survive, so setting and clearing it
// may not replace the whole field.
TEST(VaultFs, PluginsFlagWritesOnlyOnChangeAndKeepsUnknownBits)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    // Keeping a key commits, so the head is read after it and forge starts from the current one.
    Key data_key = data_key_of(*vault);
    Head head = head_of(path);
    // A bit other than PLUGINS_MAY. Setting the flag must turn 0x8000 into 0x8001, and clearing it
    // must give 0x8000 back.
    head.flags = 0x8000;
    forge(path, head, data_key, { .files = { { "x.md", "x" } }, .folders = {} });
    vault.reset();

    auto reopened = unlocked(path);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->plugins_may());
    uint64_t before = reopened->generation();
    ASSERT_THAT(reopened->set_plugins_may(true), IsOk());
    ASSERT_THAT(reopened->set_plugins_may(true), IsOk());
    EXPECT_EQ(VaultFs::generation_of(path), before + 1) << "the second call writes nothing";
    EXPECT_TRUE(reopened->plugins_may());
    EXPECT_EQ(head_of(path).flags, 0x8001);
    ASSERT_THAT(reopened->set_plugins_may(false), IsOk());
    EXPECT_EQ(head_of(path).flags, 0x8000);
}

// An old file must open as it lies and move to the new layout with its first commit, keeping its
// notes.
TEST(VaultFs, OpensAVersionOneFileAndRewritesItInTheNewLayout)
{
    TempDir dir;
    auto path = dir / "Old.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    Key data_key = data_key_of(*vault);
    Head head = head_of(path);
    vault.reset();
    head.version = 1;
    // The short head has its checksum at 236, where the new layout keeps the generation. An old
    // file therefore has none, reads as 0, and becomes 1 when it is rewritten.
    head.generation = 0;
    forge(path, head, data_key, { .files = { { "old.md", "from long ago" } }, .folders = { "f" } });

    auto old = unlocked(path);
    ASSERT_TRUE(old) << "the body is sealed over the short head as it lies in the file";
    EXPECT_EQ(old->generation(), 0u);
    EXPECT_THAT(old->read(vp("old.md")), HoldsValue(std::string("from long ago")));
    ASSERT_THAT(old->write(vp("new.md"), "now"), IsOk());
    ASSERT_THAT(old->commit(), IsOk()) << "a version-1 file is this instance's own, not a conflict";
    Head rewritten = head_of(path);
    EXPECT_EQ(rewritten.version, 2);
    EXPECT_EQ(rewritten.generation, 1u);
    auto again = unlocked(path);
    ASSERT_TRUE(again);
    EXPECT_THAT(again->read(vp("old.md")), HoldsValue(std::string("from long ago")));
}

// Names are checked after the body has opened, so these bodies are properly sealed and fail with
// BadContents, not with a wrong passphrase.
TEST(VaultFs, RefusesASealedBodyHoldingPathsNoVaultHolds)
{
    // Sealed with the right key, so only the paths can be wrong: each would
    // make the store list a folder inside itself or one above it.
    TempDir dir;
    auto path = dir / "Crafted.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    Key data_key = data_key_of(*vault);
    Head head = head_of(path);
    vault.reset();

    struct Case {
        Contents contents;
        char const* wrong;
    };
    // The first row also holds a good name, to show that one bad name refuses the whole vault
    // instead of being left out. The others cover dot segments, leading and trailing slashes, an
    // empty name and a backslash, for notes or folders.
    Case const cases[] = {
        { { .files = { { "ok.md", "x" }, { "f//x.md", "x" } }, .folders = {} },
            "a note's name in it isn't a vault path: \"f//x.md\"" },
        { { .files = { { "f/./x.md", "" } }, .folders = {} }, "a note's name in it isn't a vault path: \"f/./x.md\"" },
        { { .files = { { "../x.md", "" } }, .folders = {} }, "a note's name in it isn't a vault path: \"../x.md\"" },
        { { .files = { { "/x.md", "" } }, .folders = {} }, "a note's name in it isn't a vault path: \"/x.md\"" },
        { { .files = { { "", "" } }, .folders = {} }, "a note's name in it isn't a vault path: \"\"" },
        { { .files = {}, .folders = { "f", "f/." } }, "a folder's name in it isn't a vault path: \"f/.\"" },
        { { .files = {}, .folders = { "f/" } }, "a folder's name in it isn't a vault path: \"f/\"" },
        { { .files = {}, .folders = { "a\\b" } }, "a folder's name in it isn't a vault path: \"a\\b\"" },
    };
    for (auto const& c : cases) {
        forge(path, head, data_key, c.contents);
        std::string const before = slurp(path);
        auto opened = VaultFs::unlock(path, "pass");
        ASSERT_FALSE(opened) << c.wrong;
        EXPECT_EQ(opened.error(), (Locked { Locked::Why::BadContents, c.wrong }));
        EXPECT_EQ(opened.error().message(),
            std::string("the passphrase opened it, and what it opened isn't right: ") + c.wrong);
        EXPECT_EQ(slurp(path), before) << "a refused vault is left as it was";
    }

    // Names a clean vault may hold open as before.
    forge(
        path, head, data_key, { .files = { { " a /b c.md", "x" }, { ".hidden/é\x01.md", "y" } }, .folders = { "e" } });
    auto fine = unlocked(path);
    ASSERT_TRUE(fine);
    // Taken with exact because the name has a space in front and another before the slash, and
    // both belong to it.
    EXPECT_THAT(fine->read(*VPath::exact(" a /b c.md")), HoldsValue(std::string("x")));
}

// A failed commit must change neither the file nor the instance, so that the same commit can
// simply be tried again.
TEST(VaultFs, AFailedCommitKeepsEverythingForTheNext)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    std::string before = slurp(path);
    ASSERT_THAT(vault->write(vp("a.md"), "change"), IsOk());

    // A folder where the temporary file must go stops the write, as a
    // read-only folder or a full disk would.
    std::filesystem::create_directory(dir / ".Notes.wvault.wendle-tmp");
    auto failed = vault->commit();
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error().message(), testing::StartsWith("the vault couldn't be written: "));
    EXPECT_EQ(slurp(path), before);
    EXPECT_TRUE(vault->dirty());
    // Had the generation gone up here, it would no longer match the file, and the next commit
    // would look like a conflict.
    EXPECT_EQ(vault->generation(), 1u);

    // remove deletes a folder only if it is empty, so this also shows that the failed commit put
    // nothing in it.
    std::filesystem::remove(dir / ".Notes.wvault.wendle-tmp");
    ASSERT_THAT(vault->commit(), IsOk()) << "the failure was not taken for someone else's write";
    EXPECT_EQ(vault->generation(), 2u);
    // Just the vault itself: the temporary file is gone and no conflict copy was made.
    EXPECT_EQ(files_in(dir.path()), 1u);
    EXPECT_THAT(unlocked(path)->read(vp("a.md")), HoldsValue(std::string("change")));
}

// Creation refuses whatever already has the name, even an empty file, a folder or a link that
// leads nowhere, and leaves nothing behind when the settings are refused.
TEST(VaultFs, CreateRefusesATakenPath)
{
    TempDir dir;
    dir.write("file.wvault", "");
    std::filesystem::create_symlink(dir / "nowhere", dir / "link.wvault");
    std::filesystem::create_directory(dir / "folder.wvault");
    for (char const* name : { "file.wvault", "link.wvault", "folder.wvault" }) {
        EXPECT_THAT(VaultFs::create(dir / name, "pass", TINY),
            FailedWith(ErrorKind::Other, (dir / name).string() + " is already there"));
    }
    // Argon2 needs at least 8 KiB for each lane, so four lanes need 32, which is exactly what TINY
    // gives. Here 16 is too little, and the check comes before any file is made.
    EXPECT_THAT(VaultFs::create(dir / "new.wvault", "pass", { .memory = 16, .passes = 1, .lanes = 4, .kind = 1 }),
        FailedWith(ErrorKind::Other, "what it asks for isn't usable: Memory cost is too small"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.wvault"));
}

// The id and the generation can be read without a passphrase. On a file too short for a head,
// id_at reports an error, while generation_of gives no value, just as it does for a missing file.
TEST(VaultFs, HeadOnlyQueries)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    EXPECT_THAT(VaultFs::id_at(path), HoldsValue(vault->uuid()));
    EXPECT_NE(vault->uuid(), Id {});
    dir.write("short.wvault", "wendle");
    EXPECT_THAT(VaultFs::id_at(dir / "short.wvault"),
        FailedWith(
            ErrorKind::Other, (dir / "short.wvault").string() + " couldn't be read: failed to fill whole buffer"));
    EXPECT_EQ(VaultFs::generation_of(dir / "short.wvault"), std::nullopt);
    EXPECT_EQ(VaultFs::generation_of(dir / "missing.wvault"), std::nullopt);
}

// An exception in the middle of a change leaves state that can't be relied on. From then on
// commits and head changes are refused, and the file stays as it was.
TEST(VaultFs, WedgedStoreOrHeadWritesNothing)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    ASSERT_THAT(vault->write(vp("a.md"), "a"), IsOk());
    std::string before = slurp(path);

    // A change of the store cut off partway wedges it; the commit then fails.
    auto store_vault = unlocked(path);
    ASSERT_TRUE(store_vault);
    // This write succeeds, so there is a real change waiting and the commit below is refused
    // because of the wedge, not skipped as clean.
    ASSERT_THAT(store_vault->write(vp("b.md"), "b"), IsOk());
    // The exception doesn't reach the caller: the write returns a failure, and the store stays
    // wedged.
    store_vault->store_for_testing().set_fault_hook_for_testing([](std::string_view) { throw std::bad_alloc(); });
    EXPECT_FALSE(store_vault->write(vp("c.md"), "c"));
    EXPECT_THAT(store_vault->commit(), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_EQ(slurp(path), before);

    // A failure while the head is locked wedges the head.
    vault->set_fault_hook_for_testing([](std::string_view step) {
        if (step == "commit sealed")
            throw std::bad_alloc();
    });
    EXPECT_THAT(vault->commit(), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_EQ(slurp(path), before);
    EXPECT_TRUE(vault->dirty());
    // The vault had generation 1 and a real id. Once the head is wedged the getters return empty
    // values, while dirty still says that a change is waiting.
    EXPECT_EQ(vault->generation(), 0u);
    EXPECT_EQ(vault->uuid(), Id {});
    EXPECT_FALSE(vault->plugins_may());
    EXPECT_FALSE(vault->key_kept());
    // Removing the cause doesn't help: the wedge stays with the instance, and every later attempt
    // to write gives the same error.
    vault->set_fault_hook_for_testing(nullptr);
    EXPECT_THAT(vault->commit(), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_THAT(vault->writing_as(Id { 1 }), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_THAT(vault->set_plugins_may(true), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_THAT(vault->set_passphrase("x"), FailedWith(ErrorKind::Other, "the vault is wedged"));
    EXPECT_EQ(slurp(path), before);
}

// A commit that returns success tells its caller that the changes are in the file. A second commit
// with nothing of its own to write must therefore wait until the first has finished.
TEST(VaultFs, ACleanCommitWaitsForOneUnderWay)
{
    TempDir dir;
    auto path = dir / "Notes.wvault";
    auto vault = make_vault(path);
    ASSERT_TRUE(vault);
    ASSERT_THAT(vault->write(vp("a.md"), "a"), IsOk());

    // Shared between the test and both committing threads, so they are atomic: the hook runs on
    // whichever thread is committing.
    std::atomic<bool> sealing { false };
    std::atomic<bool> go_on { false };
    std::atomic<bool> second_waits { false };
    // Holds the first commit after sealing and before its bytes are in the file, until go_on is
    // set. The "commit waits" step tells that the second has come to its wait.
    vault->set_fault_hook_for_testing([&](std::string_view step) {
        if (step == "commit waits")
            second_waits = true;
        if (step != "commit sealed")
            return;
        sealing = true;
        while (!go_on)
            std::this_thread::yield();
    });
    std::thread first([&] { EXPECT_THAT(vault->commit(), IsOk()); });
    // The second thread may start only when the first is held inside its commit; otherwise it
    // could get there first and do the writing itself.
    while (!sealing)
        std::this_thread::yield();

    std::atomic<bool> second_done { false };
    std::optional<uint64_t> generation_seen;
    std::thread second([&] {
        EXPECT_THAT(vault->commit(), IsOk());
        // Taken straight after the commit returns, so it shows what the file held at that moment.
        // The plain optional is read by the test only after the join.
        generation_seen = VaultFs::generation_of(path);
        second_done = true;
    });
    // The second commit either waits for the first or returns: whichever it
    // does first is what it does while the first still holds its bytes.
    while (!second_waits && !second_done)
        std::this_thread::yield();
    // An EXPECT, because an ASSERT would leave the function with both threads still joinable, and
    // that ends the program.
    EXPECT_FALSE(second_done) << "the clean commit returned while the bytes were still on their way";
    // Has to come before the joins: the first thread spins in the hook until this is set, and the
    // second waits for the first.
    go_on = true;
    first.join();
    second.join();
    EXPECT_EQ(generation_seen, 2u) << "when the clean commit returned, the file was down";
}

} // namespace vault_fs_tests
