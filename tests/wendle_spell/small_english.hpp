#pragma once

// A small English Hunspell dictionary a test writes into a folder of its own,
// so that what it checks never depends on the dictionaries the machine has
// installed (another language's among them would be picked before it). Its
// rules are the few the tests lean on: the plural suffix "S", the curly
// apostrophe read as the straight one, and the letters suggestions try.

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace small_english {

inline constexpr char const* AFF = "SET UTF-8\n"
                                   "TRY esianrtolcdugmphbyfvkwzqESIANRTOLCDUGMPHBYFVKWZQ'\n"
                                   "WORDCHARS 0123456789'\n"
                                   "ICONV 1\n"
                                   "ICONV \xE2\x80\x99 '\n"
                                   "SFX S Y 1\n"
                                   "SFX S 0 s .\n";

inline constexpr char const* DIC = "8\n"
                                   "hello\n"
                                   "world/S\n"
                                   "word/S\n"
                                   "don't\n"
                                   "e\n"
                                   "mail/S\n"
                                   "this\n"
                                   "is\n";

/// Writes en_US.aff and en_US.dic into `folder` of `dir`; returns that folder.
inline std::filesystem::path write(wendle_test::TempDir const& dir, std::string const& folder = "hunspell")
{
    (void)dir.write(folder + "/en_US.aff", AFF);
    (void)dir.write(folder + "/en_US.dic", DIC);
    return dir / folder;
}

} // namespace small_english
