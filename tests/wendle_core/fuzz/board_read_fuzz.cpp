// Reads arbitrary text as a board file, as opening a board tab does. Boards
// come from anywhere a vault is synced from, and reading is lenient, so most
// damage reads as a board: what was read must write out in the fixed layout
// and read back as the same board, and writing it again must give the same
// text, or every save of a damaged board would change it a little more.
#include "wendle_core/board/board.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto board = wendle_core::board::Board::parse(text);
    if (!board)
        return 0;
    std::string const written = board->to_json();
    auto again = wendle_core::board::Board::parse(written);
    FUZZ_CHECK(again && again->to_json() == written);
    return 0;
}
