// The process entry.
#include <cstdio>
#include <cstring>

namespace {

void print_usage()
{
    std::printf("wendle %s\n\n"
                "Usage: wendle [VAULT] [--dev] [--multi]\n"
                "       wendle preview [SCREEN]\n"
                "       wendle plugin <new|check|pack|keygen|signers|dev|install|uninstall> ...\n"
                "       wendle icon <folder>\n",
        WENDLE_VERSION);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("wendle %s\n", WENDLE_VERSION);
            return 0;
        }
    }
    print_usage();
    return 0;
}
