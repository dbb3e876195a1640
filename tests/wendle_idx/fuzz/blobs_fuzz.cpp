// Parses arbitrary bytes as a blob store, then checks that writing the store
// and parsing that again gives the same entries.
#include "wendle_idx/blobs.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto store = wendle_idx::blobs::Blobs::parse(wendle_idx::bytes::View(data, size));
    auto again = wendle_idx::blobs::Blobs::parse(store.to_bytes());
    if (again.entries() != store.entries())
        std::abort();
    return 0;
}
