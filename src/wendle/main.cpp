// The process entry.
#include <span>

#include "wendle/entry.hpp"
#include "wendle/works.hpp"

#ifdef WENDLE_MIMALLOC
#include <mimalloc.h>
#else
#include <malloc.h>
#endif

namespace {

// Hands freed memory back to the system, as hard as the allocator can.
void collect()
{
#ifdef WENDLE_MIMALLOC
    mi_collect(true);
#else
    malloc_trim(0);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    wendle_ui::open_source::use_packages(wendle::works::packages());
    std::span<char const* const> args(argv + (argc > 0 ? 1 : 0), argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    return wendle::main(args, collect, WENDLE_VERSION);
}
