// Writes random byte strings and what `net::encode` makes of them, a pair of
// lines each (the bytes in hex, then the encoded text), for
// encode_oracle.py, which holds them to python3's urllib.parse.quote.

#include "wendle_plugin/oauth.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    int const count = argc > 1 ? std::stoi(argv[1]) : 10000;
    std::mt19937 random(193);
    for (int i = 0; i < count; ++i) {
        std::string text(random() % 40, '\0');
        for (char& c : text) {
            // Mostly printable ASCII, where the kept and encoded characters
            // meet, with any byte now and then.
            c = random() % 4 == 0 ? static_cast<char>(random() % 256) : static_cast<char>(32 + random() % 95);
        }
        std::string hex;
        for (char const c : text)
            hex += fmt::format("{:02x}", static_cast<std::uint8_t>(c));
        std::cout << hex << '\n' << wendle_plugin::oauth::encode(text) << '\n';
    }
}
