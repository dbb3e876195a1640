// Reads arbitrary bytes as the two things a remote vault leaves on this
// computer: the sign-in kept between runs and the record file opened as the
// vault. Both come back from disk, and a record travels with a synced
// folder, so either may be damaged: reading gives none or an error, and what
// was read must write out and read back as the same, or every start would
// change the kept sign-in or record a little more.
#include "wendle_remote/client.hpp"
#include "wendle_remote/remote.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/fuzz_scratch.hpp"

namespace {

namespace fs = std::filesystem;

fs::path const& scratch()
{
    static fs::path const folder = fuzz_scratch_folder("wendle-remote-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using wendle_remote::client::Kept;
    using wendle_remote::remote::Remote;
    std::string_view const text(reinterpret_cast<char const*>(data), size);

    if (auto kept = Kept::read(text)) {
        auto again = Kept::read(kept->write());
        if (!again || *again != *kept)
            std::abort();
    }

    fs::path const file = scratch() / "vault.wremote";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    auto record = Remote::read(file);
    if (!record)
        return 0;
    fs::path const written = scratch() / "again" / "vault.wremote";
    if (!record->write(written))
        std::abort();
    auto back = Remote::read(written);
    if (!back || *back != *record)
        std::abort();
    return 0;
}
