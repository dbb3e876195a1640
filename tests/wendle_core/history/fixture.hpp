#pragma once

// Vaults for the history tests: each test body runs once on an in-memory
// vault and once on a folder on disk, since the history must behave alike
// on both.

#include "wendle_core/history/history.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_test::history {

inline wendle_fs::VPath vpath(std::string_view text)
{
    auto path = wendle_fs::VPath::parse(text);
    EXPECT_TRUE(path.has_value()) << text;
    return *path;
}

/// One vault of either kind, empty at the start.
struct Vault {
    std::string kind;
    std::shared_ptr<wendle_fs::Fs> fs;
    /// Set for the disk vault.
    std::shared_ptr<TempDir> dir;

    wendle_core::history::History history(std::string device = "d1") const
    {
        return wendle_core::history::History::new_in(fs, std::move(device));
    }

    void put(std::string_view path, std::string_view bytes) const
    {
        ASSERT_TRUE(fs->write(vpath(path), bytes).has_value()) << path;
    }

    /// A file's bytes; none when it can't be read.
    std::optional<std::string> get(std::string_view path) const
    {
        auto bytes = fs->read(vpath(path));
        if (!bytes)
            return std::nullopt;
        return *bytes;
    }

    bool has(std::string_view path) const { return fs->metadata(vpath(path)).has_value(); }
};

inline Vault mem_vault()
{
    return Vault { "memory", wendle_fs::mem::MemFs::holding("/vault", {}), nullptr };
}

inline Vault disk_vault()
{
    auto dir = std::make_shared<TempDir>();
    std::filesystem::create_directories(dir->path() / "vault");
    return Vault { "disk", std::make_shared<wendle_fs::disk::DiskFs>(dir->path() / "vault"), dir };
}

/// Runs `body` on a fresh vault of each kind.
inline void each_vault(std::function<void(Vault const&)> const& body)
{
    for (auto make : { &mem_vault, &disk_vault }) {
        Vault vault = make();
        SCOPED_TRACE(vault.kind);
        body(vault);
    }
}

} // namespace wendle_test::history
