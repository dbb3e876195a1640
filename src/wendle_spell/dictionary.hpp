#pragma once

// One spelling dictionary as the speller sees it. The system's checker and
// the Hunspell dictionaries plugins bring both stand behind it, so the
// speller never knows which kind it asks.

#include <string>
#include <string_view>
#include <vector>

namespace wendle_spell {

class Dictionary {
public:
    virtual ~Dictionary() = default;
    /// The language tag it checks, like "en_US".
    virtual std::string language() const = 0;
    /// Where it comes from: a folder for files, a name for the system's.
    virtual std::string source() const = 0;
    /// One answer per word, in order; true is spelt right.
    virtual std::vector<bool> check(std::vector<std::string> const& words) = 0;
    /// Better spellings of the word, best first.
    virtual std::vector<std::string> suggest(std::string_view word) = 0;
    /// Takes the word as right from now on; true when the dictionary itself
    /// keeps it across runs, so nobody else needs to.
    virtual bool learn(std::string_view word) = 0;
};

} // namespace wendle_spell
