// Reads arbitrary bytes as a picture file of a vault, under each name the
// decoder treats differently: whatever the bytes, the answer is a picture
// whose frames fit in the longest side, or one of its short messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "support/fuzz_check.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/images/decode.hpp"

// Fontconfig and GLib, set up by the first drawing, keep allocations for
// the process's life; they are not ours.
extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n";
}

namespace {

using namespace wendle_ui::images;

void check_frame(Frame const& frame)
{
    FUZZ_CHECK(frame.image.width() >= 1 && frame.image.height() >= 1);
    FUZZ_CHECK(frame.image.width() <= LONGEST_SIDE && frame.image.height() <= LONGEST_SIDE);
    FUZZ_CHECK(frame.image.pixels.size() == frame.image.width() * frame.image.height());
    FUZZ_CHECK(frame.delay >= 0.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    auto fs = wendle_fs::mem::MemFs::holding(
        "/in-memory", { { { "picture", bytes }, { "picture.avif", bytes }, { "picture.excalidraw", bytes } }, {} });
    for (std::string_view name : { "picture", "picture.avif", "picture.excalidraw" }) {
        wendle_fs::VPath const path = *wendle_fs::VPath::parse(name);
        // A header may claim a picture of half a gigabyte, which the decoder
        // rightly takes; runs are kept to what finds faults quickly.
        std::optional<std::pair<float, float>> const size = dimensions(*fs, path);
        if (size)
            FUZZ_CHECK(size->first >= 1.0f && size->second >= 1.0f);
        if (size && size->first * size->second > 4'194'304.0f)
            continue;
        Decoded const decoded = decode(*fs, path);
        if (!decoded) {
            FUZZ_CHECK(!decoded.error().empty());
            continue;
        }
        if (auto const* frames = std::get_if<picture::Frames>(&*decoded)) {
            FUZZ_CHECK(!frames->frames.empty());
            for (Frame const& frame : frames->frames)
                check_frame(frame);
        } else {
            check_frame(std::get<picture::Streamed>(*decoded).first);
        }
    }
    return 0;
}
