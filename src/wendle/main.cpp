// The process entry.
#include <iostream>
#include <span>

#include "wendle/command_line.hpp"

int main(int argc, char** argv)
{
    std::span<char const* const> args(argv + (argc > 0 ? 1 : 0), argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    return wendle::command_line::run(args, WENDLE_VERSION, std::cout, std::cerr);
}
