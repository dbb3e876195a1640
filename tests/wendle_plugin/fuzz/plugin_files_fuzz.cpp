// Reads arbitrary text the ways a plugin's own words reach the app: as the
// plugin.toml of a downloaded package, as the file of which plugins each
// vault allows (shared with the configuration folder), and as a web address
// a plugin asks to fetch. None may throw or crash; a manifest is read the
// same every time, the vaults file reads back as it was written, and an
// address reads back from the form it is requested in as the same target.
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/vaults.hpp"
#include "wendle_shared/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_plugin;
    std::string_view const text(reinterpret_cast<char const*>(data), size);

    // The app hands only UTF-8 to the manifest reader.
    if (wendle_shared::utf8::is_valid(text)) {
        auto const manifest = manifest::Manifest::parse(text);
        if (manifest != manifest::Manifest::parse(text))
            std::abort();
        if (manifest) {
            if (manifest->name.empty() || !manifest::PluginId::parse(manifest->id.text()))
                std::abort();
        } else if (manifest.error().empty()) {
            std::abort();
        }
    }

    auto const allowed = vaults::VaultPlugins::parse(text);
    std::string const written = allowed.to_text();
    auto const again = vaults::VaultPlugins::parse(written);
    if (again != allowed || again.to_text() != written)
        std::abort();

    if (auto target = net::Target::parse(text)) {
        auto back = net::Target::parse(target->address());
        if (!back || *back != *target)
            std::abort();
    }
    return 0;
}
