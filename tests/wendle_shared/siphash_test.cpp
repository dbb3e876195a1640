#include "wendle_shared/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wendle_shared::siphash {
namespace {

    // Python 3.11 hashes bytes with SipHash-1-3; under PYTHONHASHSEED=0 both
    // keys are zero and hash(b) is the result read as a signed number.
    TEST(SipHash13, AgreesWithPythonBytesHash)
    {
        std::string all;
        for (int byte = 0; byte < 64; ++byte)
            all += static_cast<char>(byte);
        struct Case {
            std::string bytes;
            int64_t python;
        };
        Case const cases[] = {
            { "a", 4644417185603328019 },
            { "abc", -4594863902769663758 },
            { "abcdefgh", 4574395652268504554 },
            { "hello world, 0123456789", -1033166531215100220 },
            { all, 8493894268803903686 },
            { std::string(7, '\0'), -8539203582074308692 },
            { std::string(15, '\xff'), 6209295172102161711 },
            { "\xc3\xa9\xe4\xb8\xad", 1839674869602842878 },
        };
        for (Case const& c : cases) {
            EXPECT_EQ(static_cast<int64_t>(siphash13(c.bytes)), c.python) << c.bytes;
            // Fed in uneven pieces, the value is the same.
            for (size_t cut : { size_t { 1 }, size_t { 3 }, size_t { 9 } }) {
                SipHasher13 hasher;
                for (size_t at = 0; at < c.bytes.size(); at += cut)
                    hasher.write(std::string_view(c.bytes).substr(at, cut));
                EXPECT_EQ(static_cast<int64_t>(hasher.finish()), c.python) << c.bytes << " in pieces of " << cut;
            }
        }
        EXPECT_NE(siphash13("a", 1, 0), siphash13("a"));
    }

} // namespace
} // namespace wendle_shared::siphash
