// The vault's own small files (manual order, hidden items, blob store) saved
// through the background writer and read back.
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/order.hpp"
#include "wendle_core/store.hpp"
#include "wendle_fs/disk.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace own_files_tests {

namespace fs = std::filesystem;
namespace later = wendle_core::later;
using Items = std::vector<std::string>;

/// One kept value as the tests drive it: each change adds an item.
class Kept {
public:
    virtual ~Kept() = default;
    virtual std::string_view file() const = 0;
    virtual void add(fs::path const& root, std::string const& item) = 0;
    virtual void save(std::shared_ptr<wendle_fs::Fs> fs) const = 0;
    /// The items a fresh load finds, in the value's own order.
    virtual Items load(wendle_fs::Fs const& fs) const = 0;
};

class KeptOrder final : public Kept {
public:
    std::string_view file() const override { return wendle_core::order::FILE_PATH; }
    void add(fs::path const& root, std::string const& item) override
    {
        // The previous item's rank goes in as one neighbour and nothing as the other, so each new
        // item lands after the last: "one" is placed with no neighbours at all, then "two" behind
        // it. The new rank is read back at once because the next call needs it.
        m_order.place(root, root, item, m_last, std::nullopt);
        m_last = m_order.rank(root, root, item);
    }
    void save(std::shared_ptr<wendle_fs::Fs> fs) const override { m_order.save_in(std::move(fs)); }
    Items load(wendle_fs::Fs const& fs) const override
    {
        // Builds a separate object from the file system, so the items found here don't come from
        // m_order.
        auto order = wendle_core::order::Order::load_in(fs);
        std::vector<std::pair<double, std::string>> ranked;
        // at() throws for a missing key, so this check is what lets a vault with no saved order
        // yield an empty list.
        if (order.folders().contains(""))
            for (auto const& [name, rank] : order.folders().at(""))
                ranked.emplace_back(rank, name);
        // The pairs hold the rank first, so sorting them restores the placed order; the name only
        // decides between equal ranks.
        std::ranges::sort(ranked);
        Items items;
        for (auto& [rank, name] : ranked)
            items.push_back(name);
        return items;
    }

private:
    wendle_core::order::Order m_order;
    std::optional<double> m_last;
};

class KeptHidden final : public Kept {
public:
    std::string_view file() const override { return wendle_core::hidden::FILE_PATH; }
    void add(fs::path const& root, std::string const& item) override
    {
        m_hidden.set(root, root / item, wendle_core::hidden::Hide::Yes);
    }
    void save(std::shared_ptr<wendle_fs::Fs> fs) const override { m_hidden.save_in(std::move(fs)); }
    Items load(wendle_fs::Fs const& fs) const override
    {
        auto hidden = wendle_core::hidden::Hidden::load_in(fs);
        return Items(hidden.entries().begin(), hidden.entries().end());
    }

private:
    wendle_core::hidden::Hidden m_hidden;
};

/// Favourites kept in the store, as the application keeps them.
class KeptStore final : public Kept {
public:
    std::string_view file() const override { return wendle_core::store::FILE_PATH; }
    void add(fs::path const& root, std::string const& item) override
    {
        m_favourites.set(root, root / item, wendle_core::favourites::Favourite::On);
        // The store is what gets saved, not the favourites, so their bytes have to be put into it
        // after each change. Without this a save would still hand over the blob of the change
        // before.
        m_store.blobs().put(wendle_core::favourites::BLOB, m_favourites.to_bytes());
    }
    void save(std::shared_ptr<wendle_fs::Fs> fs) const override { m_store.save_in(std::move(fs)); }
    Items load(wendle_fs::Fs const& fs) const override
    {
        auto store = wendle_core::store::Store::load_in(fs);
        auto blob = store.blobs().get(wendle_core::favourites::BLOB);
        // A store without this blob is parsed as empty bytes, which must give no favourites; that
        // covers the vault with no file yet.
        return wendle_core::favourites::Favourites::parse(blob.value_or(wendle_idx::bytes::View())).entries();
    }

private:
    wendle_core::store::Store m_store;
    wendle_core::favourites::Favourites m_favourites;
};

// Factories rather than objects, so that each round starts with a value that holds no items and a
// check can load through a second, untouched one.
std::vector<std::function<std::unique_ptr<Kept>()>> const KINDS {
    [] { return std::make_unique<KeptOrder>(); },
    [] { return std::make_unique<KeptHidden>(); },
    [] { return std::make_unique<KeptStore>(); },
};

/// A disk or in-memory vault, maybe holding a file.
struct Vault {
    std::unique_ptr<wendle_test::TempDir> dir;
    std::shared_ptr<wendle_fs::Fs> fs;
};

Vault disk_vault(std::vector<std::pair<std::string, std::string>> files = {})
{
    Vault vault { std::make_unique<wendle_test::TempDir>(), nullptr };
    fs::create_directories(*vault.dir / "vault");
    for (auto const& [path, bytes] : files)
        vault.dir->write("vault/" + path, bytes);
    vault.fs = std::make_shared<wendle_fs::disk::DiskFs>(*vault.dir / "vault");
    return vault;
}

Vault memory_vault()
{
    return { nullptr, wendle_test::vault::mem_vault({}) };
}

std::vector<std::pair<char const*, std::function<Vault()>>> const VAULTS {
    { "disk", [] { return disk_vault(); } },
    { "memory", [] { return memory_vault(); } },
};

/// Keeps the writer busy until released, so that everything handed over
/// meanwhile waits in its queue.
class HeldWriter {
public:
    HeldWriter()
    {
        // The job blocks until release() sets the promise. A shared future can be copied along
        // with the closure, and it keeps the shared state alive by itself.
        later::write("/held/writer", [done = m_release.get_future().share()] { done.wait(); });
    }
    ~HeldWriter() { release(); }
    void release()
    {
        // Setting a promise twice throws, which from the destructor would end the program, so a
        // second release must do nothing. The flag is a plain bool: a thread that calls release()
        // has to be joined before the object goes.
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

TEST(OwnFiles, ALoadWaitsForTheSaveBeforeIt)
{
    for (auto const& [vault_name, make_vault] : VAULTS) {
        for (auto const& make : KINDS) {
            auto vault = make_vault();
            auto root = vault.fs->root();
            auto kept = make();
            SCOPED_TRACE(std::string(vault_name) + " " + std::string(kept->file()));
            EXPECT_EQ(kept->load(*vault.fs), Items {}) << "no file yet";

            HeldWriter held;
            kept->add(root, "one");
            kept->save(vault.fs);
            // Changed after the save: the queued write keeps what was there
            // at the call.
            kept->add(root, "two");
            // The release has to come from another thread, because the load below blocks this one
            // until the queued save is done. The 20 ms give that load time to start while the
            // writer is still held; one that didn't wait would find no file and return nothing.
            std::thread releaser([&held] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                held.release();
            });
            // An EXPECT and not an ASSERT: leaving the function here with the thread unjoined
            // would terminate the program.
            EXPECT_EQ(kept->load(*vault.fs), Items { "one" });
            releaser.join();

            kept->save(vault.fs);
            EXPECT_EQ(make()->load(*vault.fs), (Items { "one", "two" }));
        }
    }
}

/// Counts writes, and fails them while `refuse` is set.
class CountingFs final : public wendle_test::vault::ScriptedFs {
public:
    using ScriptedFs::ScriptedFs;
    // Both members are atomic because the background writer calls write() while the test's own
    // thread sets and reads them.
    std::atomic<int> writes { 0 };
    std::atomic<bool> refuse { false };
    wendle_shared::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        ++writes;
        if (refuse)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "refused");
        return ScriptedFs::write(path, bytes);
    }
};

TEST(OwnFiles, ANewerSaveReplacesAWaitingOne)
{
    for (auto const& make : KINDS) {
        auto counting = std::make_shared<CountingFs>(wendle_test::vault::mem_vault({}));
        auto root = counting->root();
        auto kept = make();
        SCOPED_TRACE(kept->file());
        {
            // The inner block ends the hold before the wait below. Waiting inside it would not
            // return, as the writer would still be blocked by the held job.
            HeldWriter held;
            kept->add(root, "one");
            kept->save(counting);
            kept->add(root, "two");
            kept->save(counting);
        }
        EXPECT_TRUE(later::wait());
        // Both saves were queued while the writer was held, and the second took the place of the
        // first, so one write brings both items. The held job doesn't go through this file system
        // and isn't counted.
        EXPECT_EQ(counting->writes, 1);
        EXPECT_EQ(kept->load(*counting), (Items { "one", "two" }));
    }
}

TEST(OwnFiles, AFailedWriteIsDroppedAndTheNextSaveWritesEverything)
{
    for (auto const& make : KINDS) {
        // On disk a file where the metadata folder belongs makes the write fail.
        auto disk = disk_vault({ { ".wendle", "in the way" } });
        auto memory = std::make_shared<CountingFs>(wendle_test::vault::mem_vault({}));
        memory->refuse = true;
        struct Blocked {
            char const* name;
            std::shared_ptr<wendle_fs::Fs> fs;
            std::function<void()> unblock;
        };
        // The two vaults fail for different reasons but are driven alike, with unblock taking away
        // the cause. The lambdas capture by reference, so disk and memory have to outlive this
        // array.
        Blocked const vaults[] {
            { "disk", disk.fs,
                [&] {
                    ASSERT_EQ(disk.dir->read("vault/.wendle"), "in the way") << "the failed write harmed nothing";
                    fs::remove(*disk.dir / "vault/.wendle");
                } },
            { "memory", memory, [&] { memory->refuse = false; } },
        };
        for (auto const& vault : vaults) {
            auto root = vault.fs->root();
            auto kept = make();
            SCOPED_TRACE(std::string(vault.name) + " " + std::string(kept->file()));
            kept->add(root, "one");
            kept->save(vault.fs);
            EXPECT_EQ(kept->load(*vault.fs), Items {});

            vault.unblock();
            kept->add(root, "two");
            kept->save(vault.fs);
            // The value still holds "one", and a save hands over all of it, so the item of the
            // failed write arrives together with "two".
            EXPECT_EQ(make()->load(*vault.fs), (Items { "one", "two" }));
        }
    }
}

} // namespace own_files_tests
