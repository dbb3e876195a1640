// What our package code makes of what the oracle gives it, for a second
// Ed25519 and zip implementation to hold it to:
//   read FILE               "signer KEY" or "unsigned", "log N", or "problem TEXT" lines
//   sign SEED MESSAGE       "PUBLIC SIGNATURE" (message in hex)
//   verify KEY MESSAGE SIG  "yes" or "no"
//   log ID SEED SEED        a signer log's file: the first key founds it and
//                           adds the second, which then removes the first
//   pack FOLDER OUT [SEED]  packs the folder into the file OUT, signed with
//                           the seed's key when given; "name NAME" or problems

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"
#include "wendle_shared/hex.hpp"

namespace {

using namespace wendle_plugin::package;

int read_package(char const* file)
{
    std::ifstream in(file, std::ios::binary);
    Bytes const bytes { std::istreambuf_iterator<char>(in), {} };
    auto const read = read_trusting(bytes, {});
    if (!read) {
        for (std::string const& problem : read.error())
            std::printf("problem %s\n", problem.c_str());
        return 0;
    }
    std::printf(read->signer ? "signer %s\n" : "unsigned\n", read->signer.value_or("").c_str());
    if (read->log)
        std::printf("log %zu\n", read->log->change.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string_view const command = argc > 1 ? argv[1] : "";
    if (command == "read" && argc == 3)
        return read_package(argv[2]);
    if (command == "sign" && argc == 4) {
        auto const key = Key::from_hex(argv[2]);
        auto const message = wendle_shared::hex::decode(argv[3]);
        if (!key || !message)
            return 2;
        std::printf("%s %s\n", key->public_hex().c_str(), wendle_shared::hex::encode(key->sign(*message)).c_str());
        return 0;
    }
    if (command == "verify" && argc == 5) {
        auto const message = wendle_shared::hex::decode(argv[3]);
        if (!message)
            return 2;
        std::printf("%s\n", verify_with(argv[2], *message, argv[4]) ? "yes" : "no");
        return 0;
    }
    if (command == "log" && argc == 5) {
        auto const first = Key::from_hex(argv[3]);
        auto const second = Key::from_hex(argv[4]);
        if (!first || !second)
            return 2;
        wendle_plugin::signers::Log log;
        using wendle_plugin::signers::Kind;
        if (!log.append(argv[2], Kind::Add, second->public_hex(), *first)
            || !log.append(argv[2], Kind::Remove, first->public_hex(), *second))
            return 3;
        std::fputs(log.to_text().c_str(), stdout);
        return 0;
    }
    if (command == "pack" && (argc == 4 || argc == 5)) {
        std::optional<Key> key;
        if (argc == 5) {
            auto read = Key::from_hex(argv[4]);
            if (!read)
                return 2;
            key = *read;
        }
        auto const packed = pack(argv[2], key ? &*key : nullptr);
        if (!packed) {
            for (std::string const& problem : packed.error())
                std::printf("problem %s\n", problem.c_str());
            return 0;
        }
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<char const*>(packed->bytes.data()),
                static_cast<std::streamsize>(packed->bytes.size()));
        std::printf("name %s\n", packed->name.c_str());
        return 0;
    }
    std::fputs("usage: package_dump read FILE | sign SEED MESSAGE | verify KEY MESSAGE SIG | log ID SEED SEED | pack "
               "FOLDER OUT [SEED]\n",
        stderr);
    return 2;
}
