#pragma once
// Whether SVG text a helper gave is sound by two independent tools: xmllint
// reads it as well-formed XML and rsvg-convert draws it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.hpp"

namespace wendle_test {

/// Whether both tools are installed (librsvg2-bin, libxml2-utils).
inline bool svg_tools_installed()
{
    return std::system("command -v rsvg-convert >/dev/null && command -v xmllint >/dev/null") == 0;
}

inline ::testing::AssertionResult sound_svg(std::string const& svg)
{
    TempDir dir;
    std::string const file = "'" + dir.write("drawn.svg", svg).string() + "'";
    if (std::system(("xmllint --noout " + file + " 2>/dev/null").c_str()) != 0)
        return ::testing::AssertionFailure() << "xmllint refuses it";
    if (std::system(("rsvg-convert -o '" + (dir / "drawn.png").string() + "' " + file + " 2>/dev/null").c_str()) != 0)
        return ::testing::AssertionFailure() << "rsvg-convert can't draw it";
    return ::testing::AssertionSuccess();
}

} // namespace wendle_test
