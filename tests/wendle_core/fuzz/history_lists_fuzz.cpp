// Reads a vault's version history as a synced vault brings it from other
// computers: the input, cut at NUL bytes, gives two computers' version lists
// of "a.md", one list of its earlier path "old.md", both computers' moves
// lists, an earlier single-file history of "a.md" and the stored objects
// "o0", "o1"... that the lists may name. Listing the note, rebuilding every
// version's text and thinning this computer's list must end without a crash;
// listing again must give the same versions (a single-file history is
// converted once, not at every read), and thinning twice must give the same
// list as thinning once, of versions listed before.
#include "wendle_core/history/history.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_check.hpp"

namespace {

constexpr std::string_view SLOTS[] = {
    ".wendle/history/notes/a.md.d1.log",
    ".wendle/history/notes/a.md.d2.log",
    ".wendle/history/notes/old.md.d1.log",
    ".wendle/history/moves/d1.log",
    ".wendle/history/moves/d2.log",
    ".wendle/history/a.md.history",
};
constexpr size_t MOST_OBJECTS = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace wendle_core::history;
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    wendle_fs::Contents contents;
    for (size_t slot = 0; slot < std::size(SLOTS) + MOST_OBJECTS && !rest.empty(); ++slot) {
        size_t const cut = rest.find('\0');
        std::string_view const part = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (part.empty())
            continue;
        std::string path;
        if (slot < std::size(SLOTS)) {
            path = SLOTS[slot];
        } else {
            std::string const name = "o" + std::to_string(slot - std::size(SLOTS));
            path = ".wendle/history/objects/" + name + "/" + name;
        }
        contents.files.emplace_back(std::move(path), std::string(part));
    }
    std::ranges::sort(contents.files);
    auto const fs = std::shared_ptr<wendle_fs::Fs>(wendle_fs::mem::MemFs::holding("/vault", std::move(contents)));
    auto const history = History::new_in(fs, "d1");

    auto const listed = history.list("a.md");
    TextCache cache;
    uint64_t newest = 0;
    for (auto const& meta : listed) {
        (void)history.text(meta, cache);
        newest = std::max(newest, meta.time);
    }
    (void)history.stamp("a.md");
    // However many moves the lists hold, a walk looks at a bounded number
    // of earlier paths.
    FUZZ_CHECK(history.lineage("a.md").size() <= 64);
    FUZZ_CHECK(history.list("a.md") == listed);
    FUZZ_CHECK(listed.empty() || history.exists("a.md"));

    auto const list = wendle_fs::VPath::parse(SLOTS[0]);
    uint64_t const now = newest > FOREVER - 86400 ? newest : newest + 86400;
    if (!list || !history.thin("a.md", now))
        return 0;
    auto const once = fs->read(*list);
    FUZZ_CHECK(once && history.thin("a.md", now));
    auto const twice = fs->read(*list);
    FUZZ_CHECK(twice && *twice == *once);
    // Repeats (one time, text and computer) are listed once, whichever
    // of them thinning kept.
    for (auto const& meta : history.list("a.md")) {
        FUZZ_CHECK(std::ranges::any_of(listed, [&](Meta const& was) {
            return was.time == meta.time && was.text == meta.text && was.device == meta.device;
        }));
    }
    return 0;
}
