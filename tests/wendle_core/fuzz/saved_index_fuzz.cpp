// Opens arbitrary bytes as a saved index written for the key "k" and takes
// in its notes, picture sizes and search sieves, as opening a vault does.
// The file is outside input: a synced vault carries its own, written on
// another computer. Whatever notes were taken must come back unchanged when
// written out and read again, or a damaged file would change the index a
// little more at every start.
//
// An input starting with 'S' is one section's side file instead: the next
// byte picks the section (notes, pictures or sieves), the rest is its blob,
// handed in behind a well-formed container so that every input reaches the
// section's own reader.
#include "wendle_core/derived.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_idx/container.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "support/fuzz_check.hpp"

namespace {

using Facts = std::map<std::string, wendle_core::vault::NoteMeta>;

Facts facts_of(wendle_core::vault::NoteIndex const& index)
{
    Facts facts;
    for (auto const& [id, note] : index.notes())
        facts.emplace(note.path->native(), note.meta);
    return facts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    wendle_idx::bytes::View file(data, size);
    wendle_idx::bytes::Bytes front;
    if (size >= 2 && data[0] == 'S') {
        uint64_t const ids[] = { wendle_core::derived::NOTES_SECTION, wendle_core::derived::PICTURES_SECTION,
            wendle_core::search::SIEVES_SECTION };
        uint64_t const versions[] = { wendle_core::derived::NOTES_VERSION, wendle_core::derived::PICTURES_VERSION,
            wendle_core::search::SIEVES_VERSION };
        wendle_idx::Section section;
        section.id = ids[data[1] % 3];
        section.version = versions[data[1] % 3];
        section.may_spill = true;
        wendle_idx::Container container;
        container.key = "k";
        container.threshold = 0;
        container.sections.push_back(std::move(section));
        front = std::move(container).finish().file;
        file = wendle_idx::bytes::View(data + 2, size - 2);
    }
    auto reading = wendle_idx::Reading::open(front.empty() ? file : wendle_idx::bytes::View(front), "k");
    if (!reading)
        return 0;
    // A spilled section's side file is the same bytes again: what a side
    // file holds is as much outside input as the main file.
    for (auto const& where : reading->table()) {
        if (where.spilled)
            reading->supply(where.id, file);
    }
    std::filesystem::path const root = "/vault";
    wendle_core::vault::NoteIndex index;
    index.take_from(*reading);
    (void)wendle_core::derived::read_pictures(*reading, root);
    (void)wendle_core::search::sieves_from(*reading, root);

    wendle_idx::Container again;
    again.key = "k";
    again.sections.push_back(index.notes_section());
    auto const written = std::move(again).finish();
    auto reread = wendle_idx::Reading::open(written.file, "k");
    FUZZ_CHECK(reread);
    wendle_core::vault::NoteIndex round;
    round.take_from(*reread);
    FUZZ_CHECK(facts_of(round) == facts_of(index));
    return 0;
}
