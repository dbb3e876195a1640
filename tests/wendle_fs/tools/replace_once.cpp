// Replaces one file and exits: the subject of the system-call order check.
#include "wendle_fs/atomic.hpp"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: replace_once TARGET BYTES\n");
        return 2;
    }
    auto replaced = wendle_fs::atomic::replace(argv[1], argv[2]);
    if (!replaced) {
        std::fprintf(stderr, "%s\n", replaced.error().message().c_str());
        return 1;
    }
    return 0;
}
