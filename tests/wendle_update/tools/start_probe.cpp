// Stands for the application in the update tests: each run settles the
// pending update as start-up does, notes what it was told in a report, hands
// over on a roll-back, and never confirms itself (it ends before a frame).
//
//     wendle_update_start_probe CONFIG VERSION REPORT [--after-update PID]
//
// Or it confirms the running build as its first frame would:
//
//     wendle_update_start_probe --confirm CONFIG VERSION
//
// Or it swaps a program folder and is killed between the two renames, as a
// power cut or a crash would stop it:
//
//     wendle_update_start_probe --swap-and-die APP STAGED CONFIG

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include <unistd.h>

#include "wendle_update/install.hpp"

namespace {

template<typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template<typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

int main(int argc, char** argv)
{
    namespace install = wendle_update::install;
    if (argc == 5 && std::string(argv[1]) == "--swap-and-die") {
        install::testing::between_renames([] {
            std::raise(SIGKILL);
            return true;
        });
        (void)install::Install { argv[2] }.swap(argv[3], "0.1.0", "0.2.0", argv[4]);
        return 4;
    }
    if (argc == 4 && std::string(argv[1]) == "--confirm") {
        install::started_well(argv[2], argv[3]);
        return 0;
    }
    if (argc < 4)
        return 2;
    std::filesystem::path const config = argv[1];
    std::string const version = argv[2];
    install::Start const start = install::on_start(config, version);
    std::string line = version + " "
        + std::visit(Overloaded {
                         [](install::Plain const&) { return std::string("plain"); },
                         [](install::Updated const& u) { return "updated from " + u.from; },
                         [](install::Rollback const& r) { return "rollback to " + r.program.string(); },
                         [](install::PutBack const& p) { return "put back " + p.to; },
                     },
            start);
    if (argc >= 6)
        line += std::string(" after ") + argv[4] + " " + argv[5];
    line += "\n";
    if (FILE* report = std::fopen(argv[3], "a")) {
        std::fputs(line.c_str(), report);
        std::fclose(report);
    }
    if (auto const* back = std::get_if<install::Rollback>(&start)) {
        auto const started = install::start_after(back->program, static_cast<std::uint32_t>(::getpid()));
        return started ? 0 : 3;
    }
    return 1;
}
