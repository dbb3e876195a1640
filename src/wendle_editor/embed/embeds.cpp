/*
 * Answers lookups for embedded files from three maps keyed by normalized path: parsed documents,
 * boards and file sizes. A lookup first asks whether its entry still stands, by age or by
 * modification stamp, and otherwise reads the file again and stores the result, failures included.
 * Board cards hang off their board's entry, so a board should be looked up before its cards for
 * their parsed texts to be kept. Callers get shared pointers, so a document stays alive after its
 * entry is dropped. Each map has a borrow flag, which is released before a file is read and taken
 * again to store the result.
 */
#include "wendle_editor/embed/embeds.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "wendle_core/board/board.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::embed {

namespace md = wendle_core::markdown;
namespace kinds = wendle_plugin::kinds;

namespace {
    // Used both for the gap between two stamp comparisons of an entry and for the age up to which
    // a measured size is reused.
    constexpr auto FRESH = std::chrono::seconds(1);
    constexpr auto KEPT = std::chrono::seconds(60);
    /// How much of a code file a card can ever show.
    constexpr std::size_t CODE_PREFIX = 65536;
    /// The prefix is read this much longer so a character straddling its end
    /// can be recognised and left out whole.
    constexpr std::size_t CODE_READ = CODE_PREFIX + 3;

    /// Paths that name one file compare equal without asking the disk.
    std::filesystem::path key_of(std::filesystem::path const& path)
    {
        // The work is on the text of the path alone: "/v/a/../b.md" becomes "/v/b.md". Symbolic
        // links are not resolved, so a file reached through a link has an entry of its own.
        return path.lexically_normal();
    }

    // Tries the vault first when the path lies under its root. A path outside it, a null `fs` or a
    // failed vault read goes on to the disk.
    std::optional<std::string> whole_text(wendle_fs::Fs const* fs, std::filesystem::path const& path)
    {
        if (fs) {
            if (auto inside = wendle_fs::path::VPath::from_abs(fs->root(), path)) {
                if (auto text = wendle_core::vault::read_note_in(*fs, *inside))
                    return std::move(*text);
            }
        }
        if (auto text = wendle_core::vault::read_note(path))
            return std::move(*text);
        return std::nullopt;
    }

    std::optional<std::string> prefix_in(wendle_fs::Fs const& fs, wendle_fs::path::VPath const& path)
    {
        auto file = fs.open(path);
        if (!file)
            return std::nullopt;
        std::string out(CODE_READ, '\0');
        std::size_t got = 0;
        // One read may return fewer bytes than asked for, so reading goes on until the buffer is
        // full or a read gives zero, the end of the file. An error midway discards what was
        // already read.
        while (got < out.size()) {
            auto n = (*file)->read(std::span<char>(out.data() + got, out.size() - got));
            if (!n)
                return std::nullopt;
            if (*n == 0)
                break;
            got += *n;
        }
        out.resize(got);
        return out;
    }

    std::optional<std::string> prefix_on_disk(std::filesystem::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string out(CODE_READ, '\0');
        in.read(out.data(), static_cast<std::streamsize>(out.size()));
        // A file shorter than the buffer sets the end and fail bits but not the bad bit, so it
        // passes here and gcount gives its true length.
        if (in.bad())
            return std::nullopt;
        out.resize(static_cast<std::size_t>(in.gcount()));
        return out;
    }

    /// The start of a code file: at most CODE_PREFIX bytes, never ending
    /// inside a character. Archives and other big binaries never get here, so
    /// a card can't make the UI thread read a disk image whole.
    std::optional<std::string> code_text(wendle_fs::Fs const* fs, std::filesystem::path const& path)
    {
        wendle_core::later::wait();
        std::optional<std::string> bytes;
        if (fs) {
            if (auto inside = wendle_fs::path::VPath::from_abs(fs->root(), path))
                bytes = prefix_in(*fs, *inside);
        }
        if (!bytes)
            bytes = prefix_on_disk(path);
        if (!bytes)
            return std::nullopt;
        // A size above CODE_PREFIX shows that the file goes on past the limit. If a three-byte
        // character starts at byte 65535, offset 65536 lies inside it, so the cut steps back to
        // 65535 and drops the character whole. Without this the validity check below would refuse
        // a sound file because of its cut end.
        if (bytes->size() > CODE_PREFIX) {
            std::size_t cut = CODE_PREFIX;
            while (cut > 0 && !wendle_shared::utf8::is_char_boundary(*bytes, cut))
                --cut;
            bytes->resize(cut);
        }
        if (!wendle_shared::utf8::is_valid(*bytes))
            return std::nullopt;
        return bytes;
    }

    /// The text kind of a file that is shown as code; none for notes and for
    /// files a card shows no content of.
    std::optional<kinds::Kind> code_kind(std::filesystem::path const& path)
    {
        std::string const name = path.generic_string();
        auto const ext = kinds::extension(name);
        if (!ext)
            return std::nullopt;
        return kinds::of_extension(*ext);
    }

    // Reduces a heading line to the form that section names are compared in: "## Plan ##" loses
    // its outer hashes, then the spaces inside them, and becomes "plan".
    std::string heading_name(std::string_view line)
    {
        std::string_view name = wendle_shared::utf8::trim(line);
        while (name.starts_with('#'))
            name.remove_prefix(1);
        while (name.ends_with('#'))
            name.remove_suffix(1);
        return wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(name));
    }
} // namespace

// Readers may nest, while a writer needs the flag wholly free. The claim lasts as long as this
// object, so callers must give it a name: an unnamed one would release at the end of its own
// statement.
Borrow::Held::Held(Borrow const& flag, bool writing)
    : m_flag(flag)
    , m_writing(writing)
{
    // A nested use would see a map half changed; it is a bug in the caller.
    if (m_flag.m_state < 0 || (writing && m_flag.m_state > 0)) {
#ifndef NDEBUG
        std::abort();
#endif
    }
    if (writing)
        m_flag.m_state = -1;
    else
        ++m_flag.m_state;
}

Borrow::Held::~Held()
{
    if (m_writing)
        m_flag.m_state = 0;
    else
        --m_flag.m_state;
}

// The block list exists from the start, so code_blocks can hand out a valid pointer even for a
// note, which never fills it.
Doc::Doc()
    : m_code(std::make_shared<std::vector<highlight::CodeBlock>>())
{
}

Doc Doc::note(std::string_view text, md::syntax::SyntaxRegistry const& syntaxes)
{
    Doc out;
    out.lines = md::parse::parse_with(text, syntaxes);
    out.columns = md::columns::columns(out.lines);
    out.text = rope::Rope(text);
    return out;
}

Doc Doc::code(std::string_view text, std::string language)
{
    // The rope has to be filled before code_lines reads it. `columns` stays empty for a code file.
    Doc out;
    out.text = rope::Rope(text);
    out.lines = highlight::code_lines(out.text);
    out.language = std::move(language);
    return out;
}

std::optional<Range> Doc::section(std::optional<std::string_view> name) const
{
    // A missing name and an empty one share the empty key, and both mean the whole body.
    std::string const key(name.value_or(std::string_view()));
    {
        auto const held = m_sections_flag.read();
        if (auto it = m_sections.find(key); it != m_sections.end())
            return it->second;
    }
    // The search runs between the two borrows, since taking the write borrow while the read borrow
    // is held would count as a nested use.
    std::optional<Range> found = find_section(key, !key.empty());
    auto const held = m_sections_flag.write();
    m_sections.emplace(key, found);
    return found;
}

// Skips front matter, then blank lines, and looks for headings from there on. A document with
// nothing else gives the empty range [count, count) when no name is asked for. Of several headings
// with the same name the first wins.
std::optional<Range> Doc::find_section(std::string const& name, bool named) const
{
    std::size_t const count = lines.size();
    std::size_t body = 0;
    while (body < count && lines[body].kind == md::LineKind::FrontMatter)
        ++body;
    while (body < count && wendle_shared::utf8::trim(text.line_text(body)).empty())
        ++body;
    if (!named)
        return Range { body, count };
    std::string const wanted = wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(name));
    for (std::size_t i = body; i < count; ++i) {
        if (lines[i].kind != md::LineKind::Heading || heading_name(text.line_text(i)) != wanted)
            continue;
        std::size_t end = i + 1;
        while (end < count && !(lines[end].kind == md::LineKind::Heading && lines[end].level <= lines[i].level))
            ++end;
        return Range { i, end };
    }
    return std::nullopt;
}

std::shared_ptr<std::vector<highlight::CodeBlock> const> Doc::code_blocks(highlight::Highlighter& highlighter) const
{
    // m_highlighted covers the first call, when the initial revision 0 could happen to equal the
    // highlighter's own. The revision is noted before the work, so a change during it leads to
    // another pass on the next call.
    if (language && (!m_highlighted || m_revision != highlighter.revision())) {
        m_highlighted = true;
        m_revision = highlighter.revision();
        std::vector<highlight::CodeBlock> fresh;
        {
            auto const held = m_code_flag.read();
            fresh = highlight::whole(text, *language, m_code->empty() ? nullptr : &m_code->front(), highlighter);
        }
        // The list is replaced in place, so holders of a pointer returned earlier see the new
        // blocks too, and references to its old elements do not survive this.
        auto const held = m_code_flag.write();
        *m_code = std::move(fresh);
    }
    return m_code;
}

std::optional<RawTime> Clocks::disk_modified(std::filesystem::path const& path)
{
    struct stat st { };
    // stat follows symbolic links, so a linked file reports the time of its target.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return RawTime { static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec) };
}

Embeds::Embeds()
    : Embeds(Clocks {})
{
}

Embeds::Embeds(Clocks clocks)
    : m_clocks(std::move(clocks))
{
}

Embeds::~Embeds() = default;

std::optional<Embeds::Stamp> Embeds::stamp_of(wendle_fs::Fs const* fs, std::filesystem::path const& path) const
{
    // An in-memory or encrypted vault changes only through this window, which
    // invalidates what it writes; asking its files for times would be wasted.
    if (fs && !fs->shared())
        return std::nullopt;
    // A time that can't be read or has nanoseconds outside 0 to 999,999,999 counts as no stamp at
    // all.
    std::optional<RawTime> const raw = m_clocks.modified(path);
    if (!raw || raw->nanoseconds < 0 || raw->nanoseconds > 999'999'999)
        return std::nullopt;
    return Stamp { raw->seconds, raw->nanoseconds };
}

// Decides whether a cached entry stands. Needs the map's write borrow, because it updates the
// entry's times.
template<typename E>
Embeds::Compared Embeds::compare(E& entry, wendle_fs::Fs const* fs, std::filesystem::path const& path) const
{
    Clock::time_point const now = m_clocks.now();
    // Set before the early return, so that an entry in steady use is not dropped by trim.
    entry.used = now;
    // An entry compared at 10.0 s is taken as it is at 10.4 s, and its file is asked again from
    // 11.0 s on.
    if (now - entry.compared < FRESH)
        return { true, std::nullopt };
    entry.compared = now;
    std::optional<Stamp> const stamp = stamp_of(fs, path);
    // Any difference counts as a change, an older time included, as when a file is restored from a
    // copy. Without a stamp now, the entry stands only if it had none before: a missing file stays
    // cached as missing until it appears, and a vault that gives no stamps relies on invalidate.
    bool const keep = stamp ? stamp == entry.stamp : !entry.stamp;
    return { keep, stamp };
}

std::shared_ptr<Doc const> Embeds::get(
    wendle_fs::Fs const* fs, std::filesystem::path const& path, md::syntax::SyntaxRegistry const& syntaxes)
{
    std::filesystem::path const key = key_of(path);
    // The time is taken before the read: a write landing while the file is
    // read then shows as a change on the next comparison instead of hiding
    // behind a stamp of the new time.
    std::optional<Stamp> stamp;
    {
        auto const held = m_notes_flag.write();
        if (auto it = m_notes.find(key); it != m_notes.end()) {
            Compared const seen = compare(it->second, fs, key);
            if (seen.keep)
                return it->second.doc;
            stamp = seen.stamp;
        } else {
            stamp = stamp_of(fs, key);
        }
    }
    Clock::time_point const now = m_clocks.now();
    Entry entry { .stamp = stamp, .doc = {}, .compared = now, .used = now };
    // Three outcomes: a text kind is read as code up to the prefix limit, a path without a kind is
    // read whole as a note, and any other kind keeps an empty document without its content being
    // read.
    std::optional<kinds::Kind> const kind = wendle_core::vault::is_note(key) ? std::nullopt : code_kind(key);
    if (kind && kind->is_text()) {
        if (auto text = code_text(fs, key))
            entry.doc = std::make_shared<Doc const>(Doc::code(*text, kinds::language(key.generic_string())));
    } else if (!kind) {
        if (auto text = whole_text(fs, key))
            entry.doc = std::make_shared<Doc const>(Doc::note(wendle_shared::utf8::without_mark(*text), syntaxes));
    }
    auto const held = m_notes_flag.write();
    // An empty document is stored as well, so a file that can't be read is not tried again on
    // every frame.
    Entry& stored = m_notes[key] = std::move(entry);
    return stored.doc;
}

std::shared_ptr<wendle_core::board::Board const> Embeds::board(
    wendle_fs::Fs const* fs, std::filesystem::path const& path)
{
    std::filesystem::path const key = key_of(path);
    std::optional<Stamp> stamp;
    {
        auto const held = m_boards_flag.write();
        if (auto it = m_boards.find(key); it != m_boards.end()) {
            Compared const seen = compare(it->second, fs, key);
            if (seen.keep)
                return it->second.board;
            stamp = seen.stamp;
        } else {
            stamp = stamp_of(fs, key);
        }
    }
    Clock::time_point const now = m_clocks.now();
    std::shared_ptr<wendle_core::board::Board const> parsed;
    // A failed read or parse leaves `parsed` null, which replaces any earlier board.
    if (auto text = whole_text(fs, key)) {
        if (auto board = wendle_core::board::Board::parse(*text))
            parsed = std::make_shared<wendle_core::board::Board const>(std::move(*board));
    }
    auto const held = m_boards_flag.write();
    BoardEntry& stored = m_boards[key];
    stored.stamp = stamp;
    stored.board = std::move(parsed);
    stored.compared = now;
    stored.used = now;
    auto const cards = stored.cards_flag.write();
    // Cards are kept by id alone, so the texts parsed for the previous board must go, or card
    // would keep returning them.
    stored.cards.clear();
    return stored.board;
}

std::shared_ptr<Doc const> Embeds::card(std::filesystem::path const& board, std::string const& id,
    std::string_view text, md::syntax::SyntaxRegistry const& syntaxes)
{
    auto const held = m_boards_flag.read();
    auto const it = m_boards.find(key_of(board));
    // Without a board entry there is nowhere to keep the result, so the text is parsed anew on
    // each such call.
    if (it == m_boards.end())
        return std::make_shared<Doc const>(Doc::note(text, syntaxes));
    BoardEntry& entry = it->second;
    auto const cards = entry.cards_flag.write();
    auto& slot = entry.cards[id];
    // `text` counts only the first time an id is seen. Later calls return the kept document even
    // if they pass other text, until the board is read again or its entry goes.
    if (!slot)
        slot = std::make_shared<Doc const>(Doc::note(text, syntaxes));
    return slot;
}

std::optional<std::uint64_t> Embeds::size(wendle_fs::Fs const* fs, std::filesystem::path const& path)
{
    std::filesystem::path const key = key_of(path);
    Clock::time_point const now = m_clocks.now();
    {
        auto const held = m_sizes_flag.read();
        auto const it = m_sizes.find(key);
        // A failed measurement is held for the same second as a good one. Hits do not renew `at`,
        // so a size is measured again however often it is asked for.
        if (it != m_sizes.end() && now - it->second.at < FRESH)
            return it->second.size;
    }
    std::optional<std::uint64_t> size;
    std::optional<wendle_fs::path::VPath> const inside
        = fs ? wendle_fs::path::VPath::from_abs(fs->root(), key) : std::nullopt;
    // Inside the vault a failure is final: the size stays empty and the disk is not asked.
    if (inside) {
        if (auto meta = fs->metadata(*inside))
            size = meta->size;
    } else {
        std::error_code ec;
        std::uintmax_t const bytes = std::filesystem::file_size(key, ec);
        if (!ec)
            size = static_cast<std::uint64_t>(bytes);
    }
    auto const held = m_sizes_flag.write();
    m_sizes[key] = { size, now };
    return size;
}

// Sizes are left alone here, since they expire by age within a second.
void Embeds::invalidate(std::filesystem::path const& path)
{
    std::filesystem::path const key = key_of(path);
    {
        auto const held = m_notes_flag.write();
        m_notes.erase(key);
    }
    auto const held = m_boards_flag.write();
    m_boards.erase(key);
}

void Embeds::trim()
{
    Clock::time_point const now = m_clocks.now();
    {
        auto const held = m_notes_flag.write();
        // An entry last used at 5 s goes at the first trim from 65 s on. Cards that still hold its
        // document keep it alive, but the next lookup parses the file again.
        std::erase_if(m_notes, [&](auto const& entry) { return now - entry.second.used >= KEPT; });
    }
    {
        auto const held = m_boards_flag.write();
        std::erase_if(m_boards, [&](auto const& entry) { return now - entry.second.used >= KEPT; });
    }
    auto const held = m_sizes_flag.write();
    std::erase_if(m_sizes, [&](auto const& entry) { return now - entry.second.at >= KEPT; });
}

// Entries with an empty document or board count too, while sizes and the cards inside boards do
// not.
std::size_t Embeds::kept() const
{
    auto const notes = m_notes_flag.read();
    auto const boards = m_boards_flag.read();
    return m_notes.size() + m_boards.size();
}

} // namespace wendle_editor::embed
