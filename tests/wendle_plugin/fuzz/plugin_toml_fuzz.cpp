// Reads arbitrary bytes as a plugin's TOML file and as its store. Neither
// may crash; a store that reads renders to a text that reads again and
// renders to the very same text.
#include "wendle_plugin/store.hpp"
#include "wendle_plugin/toml/document.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_plugin;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const document = toml::parse(text);
    if (!document && document.error().message().empty())
        std::abort();
    auto const store = store::Store::parse(text);
    if (store) {
        std::string const written = store->to_text();
        auto const again = store::Store::parse(written);
        if (!again || again->to_text() != written)
            std::abort();
    }
    return 0;
}
