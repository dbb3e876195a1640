#pragma once

#include "wendle_fs/wvault/body.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/hash.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace wendle_test::wvault {

using namespace wendle_fs;
using namespace wendle_fs::wvault;

/// Argon2 settings small enough that every derivation is instant under sanitizers.
inline Kdf const TINY { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };

inline VPath vp(std::string_view text)
{
    return *VPath::parse(text);
}

inline std::string slurp(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spill(std::filesystem::path const& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline Head head_of(std::filesystem::path const& path)
{
    auto head = Head::parse(slurp(path));
    EXPECT_TRUE(head) << head.error().message();
    return head ? *head : Head {};
}

/// The data key of a vault, found through a key kept for the purpose.
inline Key data_key_of(VaultFs& vault)
{
    auto kept = vault.remember_key();
    EXPECT_TRUE(kept);
    auto key = unwrap(head_of(vault.root()).kept_key, *kept);
    EXPECT_TRUE(key);
    return std::move(*key);
}

/// Writes a vault file by hand: `head` with its body sealed under `data_key`.
/// A version-1 head is laid out short, with its checksum at offset 236.
inline void forge(std::filesystem::path const& path, Head head, Key const& data_key, Contents const& contents)
{
    std::string plain = body(contents);
    head.body_len = plain.size() + TAG_SIZE;
    std::string region = head.to_bytes();
    if (head.version < 2) {
        region[8] = static_cast<char>(head.version);
        std::fill(region.begin() + 236, region.end(), '\0');
        uint64_t sum = wendle_shared::hash::fnv1a_64(std::string_view(region).substr(0, 236));
        for (int i = 0; i < 8; ++i)
            region[236 + i] = static_cast<char>(sum >> (8 * i));
    }
    auto sealed = seal(plain, data_key, head.nonce, region);
    ASSERT_TRUE(sealed);
    spill(path, region + *sealed);
}

inline VaultFs::Shared make_vault(std::filesystem::path const& path, std::string_view passphrase = "pass")
{
    auto vault = VaultFs::create(path, passphrase, TINY);
    EXPECT_TRUE(vault) << vault.error().message();
    return vault ? *vault : nullptr;
}

inline VaultFs::Shared unlocked(std::filesystem::path const& path, std::string_view passphrase = "pass")
{
    auto vault = VaultFs::unlock(path, passphrase);
    EXPECT_TRUE(vault) << vault.error().message();
    return vault ? *vault : nullptr;
}

} // namespace wendle_test::wvault
