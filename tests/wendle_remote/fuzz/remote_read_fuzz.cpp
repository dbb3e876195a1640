// Reads arbitrary bytes as what the live socket brings (a text message and
// an edit frame: never trusted) and as the two things a remote vault leaves
// on this computer: the sign-in kept between runs and the record file opened
// as the vault. Both come back from disk, and a record travels with a synced
// folder, so either may be damaged: reading gives none or an error, and what
// was read must write out and read back as the same, or every start would
// change the kept sign-in or record a little more.
#include "wendle_remote/client.hpp"
#include "wendle_remote/proto.hpp"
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

    namespace proto = wendle_remote::proto;
    if (auto down = proto::read_down(text)) {
        if (auto const* caret = std::get_if<proto::down::Caret>(&*down);
            caret && (caret->anchor.size() > proto::LIVE_HEX_LIMIT || caret->head.size() > proto::LIVE_HEX_LIMIT))
            std::abort();
        if (auto const* joined = std::get_if<proto::down::Joined>(&*down);
            joined && joined->version.size() > proto::LIVE_HEX_LIMIT)
            std::abort();
    }
    if (auto frame = proto::split_frame(text)) {
        // What was taken apart goes together again as it came.
        auto again = proto::edit_frame(frame->first, frame->second);
        if (frame->first.empty() || frame->first.size() > 64 || !again || *again != text)
            std::abort();
    }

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
