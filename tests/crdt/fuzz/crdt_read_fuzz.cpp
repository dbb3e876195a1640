// Reads arbitrary bytes as every form of page bytes: update and snapshot
// bytes behind their envelope, a bare change block, a key-value table, a
// text state, a version and a cursor. These arrive from the service, from
// other editors and from page files, so any of them may be hostile: reading
// gives a value or an error, never a crash or a huge allocation, and what
// was read writes out and reads back as the same value. The bytes are also
// imported into a document holding a little history: a refused import
// leaves it exactly as it was.
#include "crdt/change_block.hpp"
#include "crdt/cursor.hpp"
#include "crdt/document.hpp"
#include "crdt/envelope.hpp"
#include "crdt/snapshot.hpp"
#include "crdt/table.hpp"
#include "crdt/version.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/fuzz_check.hpp"

namespace {

void blocks_round_trip(std::vector<crdt::ChangeBlock> const& blocks)
{
    for (crdt::ChangeBlock const& block : blocks) {
        auto again = crdt::decode_block(crdt::encode_block(block));
        FUZZ_CHECK(again && *again == block);
    }
}

// Two peers' history, with a deletion of the other's characters.
std::string const& base_history()
{
    static std::string const history = [] {
        crdt::Document first(0x1234567890);
        crdt::Document second(77);
        (void)first.insert(0, "h\xC3\xA9llo");
        first.commit();
        (void)second.import(first.export_updates({}));
        (void)second.insert(5, "\xF0\x9F\x98\x80 world");
        (void)second.remove(1, 2);
        second.commit();
        return second.export_updates({});
    }();
    return history;
}

void import_into_history(std::string_view bytes)
{
    crdt::Document document(5);
    FUZZ_CHECK(document.import(base_history()));
    std::string const before = document.export_snapshot().value();
    auto imported = document.import(bytes);
    FUZZ_CHECK(document.check());
    auto after = document.export_snapshot();
    FUZZ_CHECK(after);
    if (!imported)
        FUZZ_CHECK(*after == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    import_into_history(bytes);

    if (auto envelope = crdt::open_envelope(bytes)) {
        if (envelope->mode == crdt::Mode::Updates) {
            if (auto blocks = crdt::decode_updates(envelope->body))
                blocks_round_trip(*blocks);
        } else if (auto snapshot = crdt::decode_snapshot(envelope->body)) {
            blocks_round_trip(snapshot->blocks);
            if (auto written = crdt::encode_snapshot(*snapshot)) {
                auto again = crdt::decode_snapshot(crdt::open_envelope(*written).value().body);
                FUZZ_CHECK(again && *again == *snapshot);
            }
        }
    }
    if (auto block = crdt::decode_block(bytes))
        blocks_round_trip({ *block });
    if (auto updates = crdt::decode_updates(bytes))
        blocks_round_trip(*updates);
    if (auto snapshot = crdt::decode_snapshot(bytes))
        blocks_round_trip(snapshot->blocks);
    if (auto table = crdt::table::read(bytes)) {
        auto written = crdt::table::build(table->entries, crdt::table::Compression::Lz4);
        FUZZ_CHECK(written);
        auto again = crdt::table::read(*written);
        FUZZ_CHECK(again && again->entries == table->entries);
    }
    if (auto state = crdt::decode_text_state(bytes)) {
        auto again = crdt::decode_text_state(crdt::encode_text_state(*state));
        FUZZ_CHECK(again && *again == *state);
    }
    if (auto version = crdt::decode_version(bytes)) {
        auto again = crdt::decode_version(crdt::encode_version(*version));
        FUZZ_CHECK(again && *again == *version);
    }
    if (auto cursor = crdt::decode_cursor(bytes)) {
        auto again = crdt::decode_cursor(crdt::encode_cursor(*cursor));
        FUZZ_CHECK(again && *again == *cursor);
    }
    return 0;
}
