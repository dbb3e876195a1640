// Reads one hex float a line and prints the display text a view gives it.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "wendle_plugin/view.hpp"

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        double const x = std::strtod(line.c_str(), nullptr);
        std::cout << *wendle_plugin::view::shown(wendle_plugin::store::Value(x)) << '\n';
    }
}
