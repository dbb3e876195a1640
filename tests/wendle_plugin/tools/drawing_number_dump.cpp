// Reads one hex float a line, narrows it to 32 bits and prints it the way
// drawing messages write numbers.

#include <cstdlib>
#include <iostream>
#include <string>

#include "wendle_plugin/drawing.hpp"

int main()
{
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        out.clear();
        wendle_plugin::drawing::append_number(out, static_cast<float>(std::strtod(line.c_str(), nullptr)));
        std::cout << out << '\n';
    }
}
