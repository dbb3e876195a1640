// Opens arbitrary bytes as an index container written for the key "k" and
// reads every section in its table, handing the whole input in as the side
// file of each spilled one.
#include "wendle_idx/container.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    wendle_idx::bytes::View file(data, size);
    auto reading = wendle_idx::Reading::open(file, "k");
    if (!reading)
        return 0;
    for (auto const& where : reading->table()) {
        if (where.spilled)
            reading->supply(where.id, file);
    }
    for (auto const& where : reading->table()) {
        auto section = reading->section(where.id);
        if (!section)
            continue;
        while (section->reader.uint()) { }
    }
    return 0;
}
