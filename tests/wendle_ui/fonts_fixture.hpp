#pragma once
// fontconfig on a configuration of our own, whose only font folder holds
// copies of a few installed fonts: DejaVu Sans Bold without its regular face,
// the four JetBrains Mono faces, Noto Sans CJK's collection and DejaVu Sans
// Mono. Made once per process, before the fonts module first asks fontconfig.

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace wendle_test {

/// Pango keeps a font map per thread, read from what fontconfig offered when
/// the thread first drew text: this thread's goes, so that what it draws next
/// (an SVG's letters) sees the fonts fontconfig offers now, as a new
/// thread's drawing would. Pango is in the process only through the SVG
/// library, whose headers don't bring its own.
inline void forget_pango_font_map()
{
    using SetDefault = void (*)(void*);
    if (auto* set_default = reinterpret_cast<SetDefault>(dlsym(RTLD_DEFAULT, "pango_cairo_font_map_set_default")))
        set_default(nullptr);
}

class PrivateFonts {
public:
    static constexpr char const* JETBRAINS = "/usr/share/fonts/truetype/jetbrains-mono/";
    static constexpr char const* DEJAVU = "/usr/share/fonts/truetype/dejavu/";
    static constexpr char const* CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

    /// The configuration, or null when a font it copies isn't installed.
    static PrivateFonts const* get()
    {
        static std::unique_ptr<PrivateFonts> const fonts = make();
        return fonts.get();
    }

    std::filesystem::path folder() const { return m_dir / "fonts"; }
    std::filesystem::path file(std::string const& name) const { return folder() / name; }
    std::filesystem::path const& conf() const { return m_conf; }
    TempDir const& dir() const { return m_dir; }

private:
    static std::unique_ptr<PrivateFonts> make()
    {
        auto fonts = std::unique_ptr<PrivateFonts>(new PrivateFonts());
        std::filesystem::path const sources[] = {
            std::string(DEJAVU) + "DejaVuSans-Bold.ttf",
            std::string(JETBRAINS) + "JetBrainsMono-Regular.ttf",
            std::string(JETBRAINS) + "JetBrainsMono-Italic.ttf",
            std::string(JETBRAINS) + "JetBrainsMono-Bold.ttf",
            std::string(JETBRAINS) + "JetBrainsMono-BoldItalic.ttf",
            CJK,
            std::string(DEJAVU) + "DejaVuSansMono.ttf",
        };
        std::filesystem::create_directories(fonts->folder());
        for (auto const& source : sources) {
            std::error_code error;
            std::filesystem::copy_file(source, fonts->folder() / source.filename(), error);
            if (error)
                return nullptr;
        }
        fonts->m_conf = fonts->m_dir / "fonts.conf";
        std::ofstream(fonts->m_conf)
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            << "<fontconfig>\n  <dir>" << fonts->folder().string() << "</dir>\n  <cachedir>"
            << (fonts->m_dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
        // Children (fc-list) read the same configuration; fontconfig reloads it
        // even when something in this process loaded the system's before.
        setenv("FONTCONFIG_FILE", fonts->m_conf.c_str(), 1);
        FcInitReinitialize();
        forget_pango_font_map();
        return fonts;
    }

    PrivateFonts() = default;
    TempDir m_dir;
    std::filesystem::path m_conf;
};

} // namespace wendle_test

/// Skips the test when the fonts the private configuration copies are missing.
#define WENDLE_PRIVATE_FONTS(name)                                                                                     \
    auto const* name = wendle_test::PrivateFonts::get();                                                               \
    if (!name)                                                                                                         \
    WENDLE_MISSING(                                                                                                    \
        "a font the private configuration copies", "the font packages of scripts/packages.txt (scripts/setup)")
