// Loads an icon pack as a user shares one or a plugin ships it: the input,
// cut at each "<NUL>next<NUL>", gives the folder's pack.toml, two SVG
// pictures and a raster picture. Loading never fails and never crashes, whatever the
// pictures claim about their size, and loading the same folder again gives
// the same pack.
#include "gui/context.hpp"
#include "wendle_ui/icons/pack.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "support/fuzz_check.hpp"
#include "support/fuzz_scratch.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view CUT { "\0next\0", 6 };
constexpr std::string_view FILES[] = { "pack.toml", "file-book.svg", "star.svg", "folder-work.png" };

fs::path const& folder()
{
    static fs::path const made = [] {
        fs::path pack = fuzz_scratch_folder("wendle-pack-fuzz") / "pack";
        std::error_code error;
        fs::create_directories(pack, error);
        return pack;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using wendle_ui::icons::IconPack;
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    for (std::string_view name : FILES) {
        size_t const cut = rest.find(CUT);
        std::string_view const part = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + CUT.size());
        std::error_code error;
        fs::remove(folder() / name, error);
        if (part.empty())
            continue;
        std::ofstream out(folder() / name, std::ios::binary);
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    }
    gui::Context ctx;
    IconPack const pack = IconPack::load(ctx, folder());
    IconPack const again = IconPack::load(ctx, folder());
    FUZZ_CHECK(pack.name == again.name && pack.problems == again.problems && pack.files == again.files);
    FUZZ_CHECK(pack.pictures.size() == again.pictures.size());
    return 0;
}
