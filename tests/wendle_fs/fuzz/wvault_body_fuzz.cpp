// Reads arbitrary bytes as a vault body; a body that reads must serialise back
// to exactly the same bytes.
#include "wendle_fs/wvault/body.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<char const*>(data), size);
    auto contents = wendle_fs::wvault::read_body(bytes);
    if (contents && wendle_fs::wvault::body(*contents) != bytes)
        std::abort();
    return 0;
}
