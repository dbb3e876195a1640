// The works wendle carries itself: the palettes of its built-in themes and
// the math font of Typst blocks. Each licence file is the work's own licence
// as its makers publish it. The build puts the rows of the packages the
// program is made from before them.

#include "wendle_ui/open_source.hpp"

#include <array>
#include <mutex>
#include <vector>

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

    // The font isn't a Debian package: the Typst compiler's module carries it
    // inside its binary, and Typst sets formulas in it. Each of its three
    // faces names its licence in its own copyright notice, quoted word for
    // word; the licence itself is on no file here, so its published text
    // follows.
    constexpr std::string_view FONT_TEXT
        = "The fonts NewComputerModernMath-Regular, NewComputerModernMath-Book and NewComputerModernMath-Bold,\n"
          "built into the Typst compiler module @myriaddreamin/typst-ts-node-compiler-linux-x64-gnu 0.7.0 that\n"
          "draws Typst blocks, are New Computer Modern Math. Each font's own notice reads:\n"
          "\n"
          "(C) 2019-2021 Antonis Tsolomitis. \n"
          "This work is released under the GUST Font License -- see "
          "http://tug.org/fonts/licenses/GUST-FONT-LICENSE.txt for details.\n"
          "\n"
          "The GUST Font License 1.0, which the notice names:\n"
          "\n"
          "This is version 1.0, dated 22 June 2009, of the GUST Font License.\n"
          "(GUST is the Polish TeX Users Group, http://www.gust.org.pl)\n"
          "\n"
          "For the most recent version of this license see\n"
          "http://www.gust.org.pl/fonts/licenses/GUST-FONT-LICENSE.txt\n"
          "or\n"
          "http://tug.org/fonts/licenses/GUST-FONT-LICENSE.txt\n"
          "\n"
          "This work may be distributed and/or modified under the conditions\n"
          "of the LaTeX Project Public License, either version 1.3c of this\n"
          "license or (at your option) any later version.\n"
          "\n"
          "Please also observe the following clause:\n"
          "1) it is requested, but not legally required, that derived works be\n"
          "   distributed only after changing the names of the fonts comprising this\n"
          "   work and given in an accompanying \"manifest\", and that the\n"
          "   files comprising the Work, as listed in the manifest, also be given\n"
          "   new names. Any exceptions to this request are also given in the\n"
          "   manifest.\n"
          "\n"
          "   We recommend the manifest be given in a separate file named\n"
          "   MANIFEST-<fontid>.txt, where <fontid> is some unique identification\n"
          "   of the font family. If a separate \"readme\" file accompanies the Work,\n"
          "   we recommend a name of the form README-<fontid>.txt.\n"
          "\n"
          "The latest version of the LaTeX Project Public License is in\n"
          "http://www.latex-project.org/lppl.txt and version 1.3c or later\n"
          "is part of all distributions of LaTeX version 2006/05/20 or later.\n";

    // A text's position here is its address: `FILES` names it by number, so moving an entry
    // without its row there shows a work under someone else's notice. The array's size matters
    // too, since `works_table` shifts the package rows' text places by it.
    constexpr std::array<std::string_view, 9> TEXTS {
        "MIT License\n\nCopyright (c) 2021 Catppuccin\n\n" WENDLE_MIT_BODY,
        "The MIT License (MIT)\n\nCopyright (c) 2016 Dracula Theme\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2019 Sainnhe Park\n\n" WENDLE_MIT_BODY,
        "MIT/X11 License\n\nCopyright (c) 2012 Pavel Pertsev\n\n" WENDLE_MIT_BODY,
        "MIT License (MIT)\n\nCopyright (c) 2016-present Sven Greb\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2023 Rosé Pine\n\n" WENDLE_MIT_BODY,
        "The MIT License (MIT)\n\nCopyright (c) 2011 Ethan Schoonover\n\n" WENDLE_MIT_BODY,
        "MIT License\n\nCopyright (c) 2018-present Enkia\n\n" WENDLE_MIT_BODY,
        FONT_TEXT,
    };

#undef WENDLE_MIT_BODY

    // `Work::files` is a span that owns nothing, so these one-element arrays give it storage that
    // lasts for the whole program. Row i holds text i, which lets one number pick both the row and
    // its text.
    constexpr std::array<std::array<LicenseFile, 1>, 9> FILES { {
        { { { "LICENSE", 0 } } },
        { { { "LICENSE", 1 } } },
        { { { "LICENSE", 2 } } },
        { { { "LICENSE", 3 } } },
        { { { "LICENSE", 4 } } },
        { { { "LICENSE", 5 } } },
        { { { "LICENSE", 6 } } },
        { { { "LICENSE", 7 } } },
        { { { "LICENSE", 8 } } },
    } };

    // `at` is the row in `FILES` and through it the text in `TEXTS`. The calls below run while a
    // `constexpr` array is initialised, so an `at` of 9 or more stops the build instead of reading
    // past the end.
    constexpr Work palette(std::string_view name, std::string_view repository, std::string_view description,
        std::string_view holder, std::size_t at)
    {
        // The values go by position, in the order `Work` declares its members. Several neighbours
        // are `string_view`s, so swapping two of them in the struct would still compile and mix up
        // the columns. The `{}` is the empty version.
        return { name, {}, "MIT", repository, description, holder, FILES[at], Kind::ThemePalette };
    }

    // The order here is the order these rows take at the end of the table. The font is written out
    // in full because `palette` fixes both the licence and the kind.
    constexpr std::array<Work, 9> FIXED {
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
        Work { "New Computer Modern Math", {}, "LPPL-1.3c", "https://ctan.org/pkg/newcomputermodern",
            "The math font of Typst blocks, under the GUST Font License (the LaTeX Project Public License, with a "
            "request to rename changed fonts).",
            "Antonis Tsolomitis", FILES[8], Kind::Font },
    };

    /// The package rows and their texts, then the fixed rows; the package
    /// rows' text places moved past the fixed texts.
    struct WorksTable {
        // The package rows' `files` spans point into the `files` member below. Moving a table
        // keeps them valid, as the vectors hand over their buffers, but a copy's rows would still
        // point into the table it was copied from.
        std::vector<Work> works;
        std::vector<std::string_view> texts;
        // One inner list per package row, in the same order. The fixed rows have none here, since
        // they point at `FILES`.
        std::vector<std::vector<LicenseFile>> files;
    };

    // Guards the two variables below, which have to change together.
    std::mutex PACKAGES_LOCK;
    // Holds spans, not copies. Building the table copies the rows, the file entries and the views,
    // but not the characters, so the strings behind them must outlive every use of the table.
    Packages PACKAGES_PENDING;
    // Goes from false to true once and is never reset.
    bool TABLE_READ = false;

    WorksTable const& works_table()
    {
        // A function-local static is built by the first caller while other threads wait for it, so
        // later reads need no lock.
        static WorksTable const made = [] {
            std::lock_guard const lock(PACKAGES_LOCK);
            // Set under the same lock that covers the copying below: a `use_packages` call either
            // finishes first and is in the table, or finds this set and gives false.
            TABLE_READ = true;
            WorksTable t;
            // The fixed texts come first although the fixed rows come last. Their places 0 to 8
            // then hold in the joined list, and only the package rows need new numbers.
            t.texts.assign(TEXTS.begin(), TEXTS.end());
            t.texts.insert(t.texts.end(), PACKAGES_PENDING.texts.begin(), PACKAGES_PENDING.texts.end());
            t.files.reserve(PACKAGES_PENDING.works.size());
            for (Work const& work : PACKAGES_PENDING.works) {
                std::vector<LicenseFile>& files = t.files.emplace_back();
                // With 9 fixed texts, a package file that addressed text 2 now addresses text 11.
                // The shift goes into a new list because the caller's entries are const.
                for (LicenseFile const& file : work.files)
                    files.push_back({ file.name, file.text + TEXTS.size() });
            }
            t.works.reserve(PACKAGES_PENDING.works.size() + FIXED.size());
            // A second pass, so that a span is taken only from a finished list; one taken while
            // its list still grew could be left pointing at a freed buffer.
            for (std::size_t i = 0; i < PACKAGES_PENDING.works.size(); ++i) {
                Work work = PACKAGES_PENDING.works[i];
                work.files = t.files[i];
                t.works.push_back(work);
            }
            // These rows go in unchanged, as their text places were never shifted.
            t.works.insert(t.works.end(), FIXED.begin(), FIXED.end());
            return t;
        }();
        return made;
    }

} // namespace

// A later call before the first read replaces the earlier rows; it doesn't add to them.
bool use_packages(Packages packages)
{
    std::lock_guard const lock(PACKAGES_LOCK);
    // `works()` and `license_texts()` both build the table and so close this door; `fixed_works()`
    // and `fixed_texts()` leave it open.
    if (TABLE_READ)
        return false;
    PACKAGES_PENDING = packages;
    return true;
}

std::span<Work const> fixed_works()
{
    return FIXED;
}

// A fixed row's text place is the same in this list and in `license_texts()`.
std::span<std::string_view const> fixed_texts()
{
    return TEXTS;
}

// The first call builds the table, so `use_packages` has to come before it. Later calls give a
// view of the same rows.
std::span<Work const> works()
{
    return works_table().works;
}

// Look up places taken from `works()` here, not those in the rows handed to `use_packages`: the
// latter's text 0 is at 9 in this list.
std::span<std::string_view const> license_texts()
{
    return works_table().texts;
}

} // namespace wendle_ui::open_source
