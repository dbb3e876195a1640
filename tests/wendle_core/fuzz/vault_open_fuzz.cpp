// Opens encrypted vaults the input makes, then walks and resolves what
// opened. The first byte picks how: a body sealed with the right key (so
// only its contents can be wrong: paths, counts, lengths), a good vault file
// with bytes of the input patched over it (a damaged head or body), or the
// input as the whole file. Opening either fails with an error or gives a
// store that every walk gets through, listing only clean vault paths.
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/wvault/body.hpp"
#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_fs/wvault/head.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_check.hpp"

namespace {

using namespace wendle_fs;
using namespace wendle_fs::wvault;
using namespace wendle_core::vault;

std::filesystem::path const ROOT = "/vaults/Fuzz.wvault";

Key const& data_key()
{
    static Key const key = [] {
        std::array<uint8_t, KEY_SIZE> bytes {};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        return Key(bytes);
    }();
    return key;
}

Head head_template()
{
    Head head;
    head.kdf = Kdf { .memory = 32, .passes = 1, .lanes = 1, .kind = 1 };
    for (size_t i = 0; i < head.nonce.size(); ++i)
        head.nonce[i] = static_cast<uint8_t>(i + 3);
    return head;
}

/// A vault file holding `plain` as its body, sealed as the vault seals it.
std::string sealed_file(std::string_view plain)
{
    Head head = head_template();
    head.body_len = plain.size() + TAG_SIZE;
    std::string region = head.to_bytes();
    auto sealed = seal(plain, data_key(), head.nonce, region);
    FUZZ_CHECK(sealed.has_value());
    return region + *sealed;
}

/// A small good vault file, for damage to be patched over.
std::string const& good_file()
{
    static std::string const file = sealed_file(body(Contents {
        .files = { { "a.md", "# A\n[[b]]" }, { "f/b.md", "b" }, { "f/g/c.png", "" } },
        .folders = { "f", "e" },
    }));
    return file;
}

/// Every name listed in the folder and the folders of `nodes` below it can
/// be a part of a vault path.
void check_listings(VaultFs const& fs, std::optional<VPath> const& folder, std::vector<Node> const& nodes)
{
    if (auto listed = fs.read_dir(folder)) {
        for (auto const& entry : *listed)
            FUZZ_CHECK(wendle_fs::path::part_ok(entry.name));
    }
    for (auto const& node : nodes) {
        if (node.is_folder())
            check_listings(fs, VPath::from_abs(fs.root(), node.path), *node.children);
    }
}

void walk(VaultFs const& fs)
{
    auto const scanned = scan_in(fs);
    check_listings(fs, std::nullopt, scanned.tree);
    for (auto const* note : notes(scanned.tree)) {
        auto inside = VPath::from_abs(fs.root(), note->path);
        FUZZ_CHECK(inside.has_value());
        FUZZ_CHECK(VPath::exact(inside->text()).has_value());
        (void)fs.read(*inside);
    }
    auto const by_name = files_by_name_in(fs);
    for (auto const& [name, path] : by_name)
        FUZZ_CHECK(VPath::from_abs(fs.root(), path).has_value());
    Resolver const resolver(fs.root(), scanned.tree);
    for (auto const* note : notes(scanned.tree))
        (void)resolver.resolve_in(fs.root(), note->name);
    for (auto const& node : scanned.tree) {
        if (!node.is_folder())
            continue;
        auto folder = VPath::from_abs(fs.root(), node.path);
        FUZZ_CHECK(folder.has_value());
        if (auto files = files_under_in(fs, *folder)) {
            for (auto const& file : *files)
                FUZZ_CHECK(VPath::exact(file.text()).has_value());
        }
    }
}

void open_and_walk(std::string_view file)
{
    auto head = Head::parse(file);
    if (!head)
        return;
    auto opened = VaultFs::opened(ROOT, file, *head, data_key().duplicate());
    if (opened)
        walk(**opened);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view const rest(reinterpret_cast<char const*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        open_and_walk(sealed_file(rest));
        break;
    case 1: {
        // Pairs of (two-byte offset, byte) written over a good file; a last
        // odd byte cuts the file to that many sixteenths.
        std::string file = good_file();
        size_t at = 0;
        for (; at + 3 <= rest.size(); at += 3) {
            size_t const offset
                = (static_cast<uint8_t>(rest[at]) | static_cast<uint8_t>(rest[at + 1]) << 8) % file.size();
            file[offset] = rest[at + 2];
        }
        if (at < rest.size())
            file.resize(file.size() * (static_cast<uint8_t>(rest[at]) % 16) / 16);
        open_and_walk(file);
        break;
    }
    default:
        open_and_walk(rest);
        break;
    }
    return 0;
}
