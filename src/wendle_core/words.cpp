/*
 * Formats a count for display by copying its digits and placing separators by how many digits
 * remain.
 */
#include "wendle_core/words.hpp"

namespace wendle_core::words {

std::string grouped(uint64_t count)
{
    std::string const digits = std::to_string(count);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567, six digits remain at index 1, so a comma precedes the 2.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace wendle_core::words
