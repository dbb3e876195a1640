#pragma once

// YAML texts that more than one test reads.

#include <string>

namespace wendle_script::formats::testing {

/// Ten levels, each a list of ten aliases of the level below: 10^10 values
/// if aliases were free.
inline std::string alias_bomb()
{
    std::string out = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 10; ++level) {
        out += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            out += (i ? ", *l" : "*l") + std::to_string(level - 1);
        out += "]\n";
    }
    return out;
}

} // namespace wendle_script::formats::testing
