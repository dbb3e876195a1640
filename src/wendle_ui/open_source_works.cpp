// The works wendle carries itself: the palettes of its built-in themes.
// Each licence file is the palette's own MIT licence as its makers publish it.

#include "wendle_ui/open_source.hpp"

#include <array>

namespace wendle_ui::open_source {

namespace {

#define WENDLE_MIT_BODY                                                                                                \
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"                                   \
    "of this software and associated documentation files (the \"Software\"), to deal\n"                                \
    "in the Software without restriction, including without limitation the rights\n"                                   \
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"                                      \
    "copies of the Software, and to permit persons to whom the Software is\n"                                          \
    "furnished to do so, subject to the following conditions:\n"                                                       \
    "\n"                                                                                                               \
    "The above copyright notice and this permission notice shall be included in all\n"                                 \
    "copies or substantial portions of the Software.\n"                                                                \
    "\n"                                                                                                               \
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"                                   \
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"                                       \
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"                                    \
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"                                         \
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"                                  \
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"                                  \
    "SOFTWARE.\n"

    constexpr std::array<std::string_view, 8> TEXTS {
        "MIT License\n\nCopyright (c) 2021 Catppuccin\n\n" WENDLE_MIT_BODY,
        "The MIT License (MIT)\n\nCopyright (c) 2016 Dracula Theme\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2019 Sainnhe Park\n\n" WENDLE_MIT_BODY,
        "MIT/X11 License\n\nCopyright (c) 2012 Pavel Pertsev\n\n" WENDLE_MIT_BODY,
        "MIT License (MIT)\n\nCopyright (c) 2016-present Sven Greb\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2023 Rosé Pine\n\n" WENDLE_MIT_BODY,
        "The MIT License (MIT)\n\nCopyright (c) 2011 Ethan Schoonover\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2018-present Enkia\n\n" WENDLE_MIT_BODY,
    };

#undef WENDLE_MIT_BODY

    constexpr std::array<std::array<LicenseFile, 1>, 8> FILES { {
        { { { "LICENSE", 0 } } },
        { { { "LICENSE", 1 } } },
        { { { "LICENSE", 2 } } },
        { { { "LICENSE", 3 } } },
        { { { "LICENSE", 4 } } },
        { { { "LICENSE", 5 } } },
        { { { "LICENSE", 6 } } },
        { { { "LICENSE", 7 } } },
    } };

    constexpr Work palette(std::string_view name, std::string_view repository, std::string_view description,
        std::string_view holder, std::size_t at)
    {
        return { name, {}, "MIT", repository, description, holder, FILES[at], Kind::ThemePalette };
    }

    constexpr std::array<Work, 8> WORKS {
        palette("Catppuccin", "https://github.com/catppuccin/catppuccin",
            "The colors of the Catppuccin Latte and Catppuccin Mocha themes.", "Catppuccin", 0),
        palette("Dracula", "https://github.com/dracula/dracula-theme", "The colors of the Dracula theme.",
            "Dracula Theme", 1),
        palette("Everforest", "https://github.com/sainnhe/everforest", "The colors of the Everforest Light theme.",
            "Sainnhe Park", 2),
        palette("Gruvbox", "https://github.com/morhetz/gruvbox",
            "The colors of the Gruvbox Dark and Gruvbox Light themes.", "Pavel Pertsev", 3),
        palette("Nord", "https://github.com/nordtheme/nord", "The colors of the Nord theme.", "Sven Greb", 4),
        palette("Rosé Pine", "https://github.com/rose-pine/rose-pine-theme", "The colors of the Rosé Pine Dawn theme.",
            "Rosé Pine", 5),
        palette("Solarized", "https://github.com/altercation/solarized", "The colors of the Solarized Light theme.",
            "Ethan Schoonover", 6),
        palette("Tokyo Night", "https://github.com/enkia/tokyo-night-vscode-theme",
            "The colors of the Tokyo Night theme.", "Enkia", 7),
    };

} // namespace

std::span<Work const> works()
{
    return WORKS;
}

std::span<std::string_view const> license_texts()
{
    return TEXTS;
}

} // namespace wendle_ui::open_source
