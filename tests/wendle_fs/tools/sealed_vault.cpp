// Makes an encrypted vault for the checks in the real window, which type its
// passphrase into the unlock dialog: the passphrase is read from the input
// (never a command-line word, which any process may read), and the key is
// derived with little work, so a sanitized start unlocks it in a moment.
#include "wendle_fs/wvault/vault_fs.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sealed_vault PATH <PASSPHRASE\n");
        return 2;
    }
    std::string passphrase;
    if (!std::getline(std::cin, passphrase) || passphrase.empty()) {
        std::fprintf(stderr, "no passphrase on the input\n");
        return 2;
    }
    wendle_fs::wvault::Kdf const light { .memory = 256, .passes = 1, .lanes = 1, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(argv[1], passphrase, light);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().message().c_str());
        return 1;
    }
    if (auto sealed = (*made)->commit(); !sealed) {
        std::fprintf(stderr, "%s\n", sealed.error().message().c_str());
        return 1;
    }
    return 0;
}
