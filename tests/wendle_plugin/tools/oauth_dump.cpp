// Prints what the sign-in's codecs make of random input, one case a line,
// every text as hex so that any byte survives: "pkce VERIFIER CHALLENGE",
// "b64 BYTES TEXT", "enc BYTES TEXT" and "dec TEXT BYTES" ("-" for none).

#include <cstdio>
#include <random>
#include <string>

#include "wendle_plugin/oauth.hpp"
#include "wendle_shared/hex.hpp"

namespace {

void line(char const* kind, std::string const& a, std::string const& b)
{
    std::printf("%s %s %s\n", kind, wendle_shared::hex::encode(a).c_str(), b.c_str());
}

} // namespace

int main()
{
    using namespace wendle_plugin::oauth;
    for (int n = 0; n < 100; ++n) {
        auto const verifier = random_token(32);
        if (!verifier)
            return 1;
        line("pkce", *verifier, wendle_shared::hex::encode(challenge(*verifier)));
    }
    std::mt19937 random(179);
    auto const bytes_of = [&](std::size_t size, std::string_view alphabet) {
        std::string bytes;
        for (std::size_t at = 0; at < size; ++at) {
            if (alphabet.empty())
                bytes += static_cast<char>(random() & 0xff);
            else
                bytes += alphabet[random() % alphabet.size()];
        }
        return bytes;
    };
    for (int n = 0; n < 300; ++n) {
        std::string const bytes = bytes_of(random() % 40, "");
        line("b64", bytes, wendle_shared::hex::encode(base64url(bytes)));
        line("enc", bytes, wendle_shared::hex::encode(encode(bytes)));
    }
    // Texts a query may hold: valid and broken escapes, pluses, and UTF-8
    // that escapes may complete or break.
    for (int n = 0; n < 400; ++n) {
        std::string const text = bytes_of(random() % 12, "a+%2fFC3A9e0z\xc3\xa9 ");
        auto const decoded = decode(text);
        line("dec", text, decoded ? wendle_shared::hex::encode(*decoded) : "-");
    }
}
