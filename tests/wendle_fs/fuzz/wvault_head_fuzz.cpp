// Parses arbitrary bytes as a vault file's head; a head that reads must write
// back to a region that reads as the same head.
#include "wendle_fs/wvault/head.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using wendle_fs::wvault::Head;
    auto head = Head::parse({ reinterpret_cast<char const*>(data), size });
    if (!head)
        return 0;
    Head rewritten = *head;
    rewritten.version = 2;
    auto again = Head::parse(rewritten.to_bytes());
    if (!again || !(*again == rewritten))
        std::abort();
    return 0;
}
