// The note index saved into and filled from the derived index file.

#include "wendle_core/derived.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::vault {

namespace {

    namespace bytes = wendle_idx::bytes;

    // The bits of a record's flags.
    constexpr uint64_t COLOR = 1;
    constexpr uint64_t ICON = 2;
    constexpr uint64_t TITLE = 4;
    constexpr uint64_t WAYPOINT = 8;
    constexpr uint64_t FRONT_MATTER = 16;

    /// Path, time, size, flags and the two counts take a byte each at least.
    constexpr uint64_t SMALLEST_RECORD = 6;

    bool saved(NoteMeta const& meta)
    {
        return meta.stamp && !meta.edited;
    }

    /// Texts that are not UTF-8 would stop the reader at their record (or,
    /// pooled, lose the whole section), so they are written repaired.
    void put_text(bytes::Bytes& out, std::string_view text)
    {
        if (wendle_shared::utf8::is_valid(text))
            bytes::put_str(out, text);
        else
            bytes::put_str(out, wendle_fs::text::lossy(text));
    }

    void put_pooled(bytes::Bytes& out, bytes::Pool& pool, std::string_view text)
    {
        if (wendle_shared::utf8::is_valid(text))
            bytes::put_uint(out, pool.intern(text));
        else
            bytes::put_uint(out, pool.intern(wendle_fs::text::lossy(text)));
    }

    uint64_t flags_of(NoteMeta const& meta)
    {
        return (meta.color ? COLOR : 0) | (meta.icon ? ICON : 0) | (meta.title ? TITLE : 0)
            | (meta.waypoint ? WAYPOINT : 0) | (meta.front_matter ? FRONT_MATTER : 0);
    }

    void put_record(bytes::Bytes& out, bytes::Pool& pool, std::filesystem::path const& path, NoteMeta const& meta)
    {
        put_text(out, path.native());
        bytes::put_uint(out, meta.stamp->modified);
        bytes::put_uint(out, meta.stamp->size);
        bytes::put_uint(out, flags_of(meta));
        bytes::put_uint(out, meta.tags.size());
        for (auto const& tag : meta.tags)
            put_pooled(out, pool, tag);
        bytes::put_uint(out, meta.links.size());
        for (auto const& link : meta.links)
            put_text(out, link);
        if (meta.color)
            put_pooled(out, pool, *meta.color);
        if (meta.icon)
            put_pooled(out, pool, *meta.icon);
        if (meta.title)
            put_text(out, *meta.title);
        if (meta.front_matter)
            put_text(out, *meta.front_matter);
    }

    /// Reads records off a section, each failure ending the reading.
    class RecordReader {
    public:
        explicit RecordReader(wendle_idx::SectionReader& section)
            : m_reader(section.reader)
            , m_pool(section.pool)
        {
        }

        /// The next record's path and facts; none when it is damaged.
        std::optional<std::pair<std::string_view, NoteMeta>> next()
        {
            auto path = m_reader.str();
            auto time = path ? m_reader.uint() : std::nullopt;
            auto size = time ? m_reader.uint() : std::nullopt;
            auto flags = size ? m_reader.uint() : std::nullopt;
            if (!flags)
                return std::nullopt;
            NoteMeta meta;
            meta.stamp = wendle_fs::atomic::Stamp { *time, *size };
            meta.waypoint = (*flags & WAYPOINT) != 0;
            if (!pooled_list(meta.tags) || !text_list(meta.links))
                return std::nullopt;
            if ((*flags & COLOR) && !pooled(meta.color))
                return std::nullopt;
            if ((*flags & ICON) && !pooled(meta.icon))
                return std::nullopt;
            if ((*flags & TITLE) && !text(meta.title))
                return std::nullopt;
            if ((*flags & FRONT_MATTER) && !text(meta.front_matter))
                return std::nullopt;
            return std::pair { *path, std::move(meta) };
        }

    private:
        bool pooled(std::optional<std::string>& out)
        {
            auto index = m_reader.uint();
            if (!index || *index >= m_pool.size())
                return false;
            out = std::string(m_pool[*index]);
            return true;
        }

        bool text(std::optional<std::string>& out)
        {
            auto read = m_reader.str();
            if (!read)
                return false;
            out = std::string(*read);
            return true;
        }

        // The counts come from the file, so they reserve no more than a
        // note's usual handful: a damaged count runs out of bytes long before
        // it runs out of memory.
        static constexpr uint64_t USUAL_ITEMS = 16;

        bool pooled_list(std::vector<std::string>& out)
        {
            auto count = m_reader.uint();
            if (!count)
                return false;
            out.reserve(std::min(*count, USUAL_ITEMS));
            for (uint64_t item = 0; item < *count; ++item) {
                std::optional<std::string> read;
                if (!pooled(read))
                    return false;
                out.push_back(std::move(*read));
            }
            return true;
        }

        bool text_list(std::vector<std::string>& out)
        {
            auto count = m_reader.uint();
            if (!count)
                return false;
            out.reserve(std::min(*count, USUAL_ITEMS));
            for (uint64_t item = 0; item < *count; ++item) {
                auto read = m_reader.str();
                if (!read)
                    return false;
                out.emplace_back(*read);
            }
            return true;
        }

        bytes::Reader& m_reader;
        std::vector<std::string_view> const& m_pool;
    };

} // namespace

wendle_idx::Section NoteIndex::notes_section() const
{
    wendle_idx::Section section;
    section.id = derived::NOTES_SECTION;
    section.version = derived::NOTES_VERSION;
    size_t count = 0;
    for (auto const& [id, note] : m_notes)
        count += saved(note.meta) ? 1 : 0;
    bytes::put_uint(section.bytes, count);
    for (auto const& [id, note] : m_notes) {
        if (saved(note.meta))
            put_record(section.bytes, section.pool, *note.path, note.meta);
    }
    return section;
}

void NoteIndex::take_from(wendle_idx::Reading const& reading)
{
    *this = NoteIndex {};
    auto section = reading.section(derived::NOTES_SECTION);
    if (!section || derived::version_of(reading, derived::NOTES_SECTION) != derived::NOTES_VERSION)
        return;
    auto count = section->reader.uint();
    if (!count)
        return;
    // Room for the notes is reserved by what the bytes can hold, never by
    // the count, which a damaged file may give as anything.
    auto const fit = std::min<uint64_t>(*count, section->reader.remaining() / SMALLEST_RECORD);
    m_ids.reserve(fit);
    m_notes.reserve(fit);
    RecordReader records(*section);
    for (uint64_t record = 0; record < *count; ++record) {
        auto read = records.next();
        if (!read)
            break;
        // The path is built in its shared place: building a path splits it
        // into its parts, and moving one in clears (and splits again) the
        // one left behind, costs paid per note on every start.
        // One hash lookup enters it: a saved path is normally new here.
        auto [slot, fresh] = m_ids.emplace(std::make_shared<std::filesystem::path const>(read->first), m_next_id);
        if (fresh) {
            notes_changed();
            ++m_next_id;
        }
        auto const id = slot->second;
        auto shared = slot->first;
        // Tags are filed once at the end, when every note is in.
        m_notes.insert_or_assign(id, Note { std::move(read->second), std::move(shared) });
        ++m_changes;
    }
    // In the order the notes were read, as filing them one by one would
    // (the first note with a tag key gives the spelling shown), and with
    // each tag's ids filed in ascending order, next to each other.
    for (NoteId id = 0; id < m_next_id; ++id) {
        if (auto found = m_notes.find(id); found != m_notes.end())
            m_tags.add(id, found->second.meta.tags);
    }
}

} // namespace wendle_core::vault
