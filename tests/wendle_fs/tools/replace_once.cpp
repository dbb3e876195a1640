// Replaces one file and exits: the subject of the system-call order check.
// With several targets, replaces them all in one batch of folder flushes.
#include "wendle_fs/atomic.hpp"

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: replace_once TARGET BYTES [TARGET BYTES...]\n");
        return 2;
    }
    std::optional<wendle_fs::atomic::FolderFlushes> batch;
    if (argc > 3)
        batch.emplace();
    for (int at = 1; at + 1 < argc; at += 2) {
        auto replaced = wendle_fs::atomic::replace(argv[at], argv[at + 1]);
        if (!replaced) {
            std::fprintf(stderr, "%s\n", replaced.error().message().c_str());
            return 1;
        }
    }
    return 0;
}
