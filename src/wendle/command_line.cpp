#include "wendle/command_line.hpp"

namespace wendle::command_line {

std::string usage()
{
    return "Usage: wendle [--help | --version]\n"
           "\n"
           "Options:\n"
           "  -h, --help    show this help and exit\n"
           "  --version     show the version and exit\n";
}

int run(std::span<char const* const> args, std::string_view version, std::ostream& out, std::ostream& err)
{
    bool help = args.empty(); // nothing opens a window yet: say what there is
    bool show_version = false;
    for (std::string_view arg : args) {
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            show_version = true;
        } else {
            // Everything else is refused before anything runs: a mistyped option
            // must not be taken for a vault or a command.
            bool option = arg.size() > 1 && arg.front() == '-';
            err << "wendle: " << (option ? "unknown option " : "unknown command ") << arg << '\n' << usage();
            return USAGE_ERROR;
        }
    }
    if (help) {
        out << usage();
        return 0;
    }
    if (show_version)
        out << "wendle " << version << '\n';
    return 0;
}

} // namespace wendle::command_line
