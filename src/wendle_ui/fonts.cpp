/*
 * Turns a font setting into mapped faces and builds the sorted family list. A family name goes
 * through `faces_of`, which tries the remembered slots first and otherwise queries the database
 * and records what it found; a file path goes straight to the mapping cache. The list is built
 * apart from that, on a detached thread that `families_ready` starts. The faces source, the
 * remembered faces and the mapping cache are process-wide, each behind its own mutex, and no
 * function holds two of them at once.
 */
#include "wendle_ui/fonts.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "gui/context.hpp"
#include "gui/system_fonts.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_ui::fonts {

namespace fs = std::filesystem;

// --- The database and the family list.

namespace {

    std::mutex g_faces_source_mutex;
    FacesSource g_faces_source;
    // Set when the first load begins and not cleared afterwards; from then on `set_faces_source`
    // refuses.
    bool g_faces_loading = false;

    std::vector<gui::fonts::SystemFace> first_faces()
    {
        FacesSource source;
        {
            // The lock covers only the handover. The scan runs after its release, so a
            // `set_faces_source` call meanwhile gets its false at once instead of waiting for the
            // scan.
            std::lock_guard const lock(g_faces_source_mutex);
            g_faces_loading = true;
            source = std::move(g_faces_source);
        }
        return source ? source() : gui::fonts::system_faces();
    }

} // namespace

bool set_faces_source(FacesSource source)
{
    std::lock_guard const lock(g_faces_source_mutex);
    if (g_faces_loading)
        return false;
    g_faces_source = std::move(source);
    return true;
}

Database const& database()
{
    // Kept past exit: the lister thread is detached and may still read it.
    static Database const& loaded = *new Database { first_faces() };
    return loaded;
}

std::vector<ListedFamily> families_of(std::span<const gui::fonts::SystemFace> faces)
{
    std::map<std::string, bool> by_name;
    for (auto const& face : faces) {
        if (face.family.empty() || face.family.starts_with('.'))
            continue;
        // A new name starts as false and one monospaced face is enough to turn it true, whatever
        // the order of the faces.
        by_name[face.family] |= face.monospaced;
    }
    std::vector<std::pair<std::string, ListedFamily>> keyed;
    keyed.reserve(by_name.size());
    for (auto& [name, monospaced] : by_name)
        keyed.push_back({ wendle_shared::unicode::to_lower(name), ListedFamily { name, monospaced } });
    // The map hands the names over in byte order and the stable sort keeps that order among equal
    // keys, so "Arial" stays ahead of "arial" on every run.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<ListedFamily> families;
    families.reserve(keyed.size());
    for (auto& [key, family] : keyed)
        families.push_back(std::move(family));
    return families;
}

std::vector<ListedFamily> const& listed()
{
    // Kept past exit, like the database.
    static std::vector<ListedFamily> const& families = *new std::vector<ListedFamily>(families_of(database().faces));
    return families;
}

namespace {

    std::atomic<bool> g_families_done { false };
    std::once_flag g_lister_started;
    std::atomic<std::uint64_t> g_listers { 0 };

} // namespace

bool families_ready(gui::context::Context& ctx)
{
    if (g_families_done.load(std::memory_order_acquire))
        return true;
    // The thread holds the repaint signal and not `ctx`, so it doesn't depend on the context's
    // lifetime. Only the first caller's signal is kept: another context asking meanwhile isn't
    // woken when the list is done.
    std::call_once(g_lister_started, [signal = ctx.repaint_signal()] {
        ++g_listers;
        std::thread([signal] {
            pthread_setname_np(pthread_self(), "wendle fonts");
            listed();
            // The flag must be set before the frame is requested; the other way round, that frame
            // could still read false and nothing would ask for another.
            g_families_done.store(true, std::memory_order_release);
            signal->request();
        }).detach();
    });
    return false;
}

std::uint64_t lister_threads()
{
    return g_listers.load();
}

// --- Remembered faces.

namespace {

    template<typename Number> std::optional<Number> decimal(std::string_view text)
    {
        Number value {};
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be the number: "12x" stops early and is refused, and a value too
        // large for `Number` comes back as an error.
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return value;
    }

    std::mutex g_remembered_mutex;
    std::optional<Remembered> g_remembered;
    std::atomic<std::uint64_t> g_queries { 0 };

} // namespace

std::map<std::string, RememberedSlots> Remembered::parse(std::string_view text)
{
    std::map<std::string, RememberedSlots> faces;
    config::for_each_line(text, config::TrailingCr::One, [&](std::string_view line) {
        std::array<std::string_view, 3> fields;
        // Cuts three fields off the front and leaves the path in `line`, so a TAB inside the path
        // survives. A `return` in here skips this line only, not the rest of the file.
        for (auto& field : fields) {
            auto tab = line.find('\t');
            if (tab == std::string_view::npos)
                return;
            field = line.substr(0, tab);
            line.remove_prefix(tab + 1);
        }
        // Digits only: from_chars would take a sign for the index.
        auto is_digits = [](std::string_view s) {
            return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        auto slot = is_digits(fields[1]) ? decimal<std::uint64_t>(fields[1]) : std::nullopt;
        auto index = is_digits(fields[2]) ? decimal<std::uint32_t>(fields[2]) : std::nullopt;
        // The bound has to be checked before `*slot` indexes the fixed array below; slot 4 is
        // already out of range.
        if (!slot || *slot >= SLOTS || !index)
            return;
        faces[std::string(fields[0])][*slot] = RememberedFace { fs::path(std::string(line)), *index };
    });
    return faces;
}

std::string Remembered::to_text(std::map<std::string, RememberedSlots> const& faces)
{
    std::string text;
    for (auto const& [family, slots] : faces) {
        for (std::size_t slot = 0; slot < SLOTS; ++slot) {
            if (!slots[slot])
                continue;
            text += family;
            text += '\t';
            text += std::to_string(slot);
            text += '\t';
            text += std::to_string(slots[slot]->index);
            text += '\t';
            text += slots[slot]->path.string();
            text += '\n';
        }
    }
    return text;
}

void remember_faces_in(fs::path file)
{
    if (file.empty()) {
        std::lock_guard lock(g_remembered_mutex);
        g_remembered.reset();
        return;
    }
    std::string text;
    // A file that can't be opened leaves the text empty, which parses to no faces; the path is
    // still kept, so later findings are written there.
    if (std::ifstream in { file, std::ios::binary }) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = std::move(bytes).str();
    }
    auto faces = Remembered::parse(text);
    std::lock_guard lock(g_remembered_mutex);
    g_remembered = Remembered { std::move(file), std::move(faces) };
}

std::uint64_t database_queries()
{
    return g_queries.load(std::memory_order_relaxed);
}

// --- Mapping.

namespace {

    std::mutex g_mapped_mutex;
    std::map<fs::path, Bytes>* g_mapped = nullptr; // never freed: mappings live as long as the process

    Bytes open_and_map(fs::path const& path)
    {
        auto mapped = gui::fonts::MappedFile::open(path);
        return mapped ? Bytes(*mapped) : Bytes();
    }

} // namespace

Bytes map_path(fs::path const& path)
{
    // Held while the file is opened too, so two threads asking for the same path can't both map
    // it. A cached path keeps its first mapping even when the file on disk is replaced.
    std::lock_guard lock(g_mapped_mutex);
    if (!g_mapped)
        g_mapped = new std::map<fs::path, Bytes>();
    if (auto known = g_mapped->find(path); known != g_mapped->end())
        return known->second;
    Bytes bytes = open_and_map(path);
    // Failures are not stored, so a file that appears later can still be mapped.
    if (bytes)
        g_mapped->emplace(path, bytes);
    return bytes;
}

Bytes map_bytes(std::span<const fs::path> candidates)
{
    for (auto const& path : candidates) {
        if (Bytes bytes = open_and_map(path))
            return bytes;
    }
    return nullptr;
}

// --- A setting's faces.

bool is_file(std::string_view setting)
{
    if (setting.starts_with('/'))
        return true;
    auto slash = setting.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? setting : setting.substr(slash + 1);
    if (name.empty() || name == "..")
        return false;
    auto dot = name.rfind('.');
    // For "Foo.ttf" the dot is at 3 and 7 - 3 - 1 leaves 3 letters. A bare ".ttf" has its dot at 0
    // and counts as a family name.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 != 3)
        return false;
    std::string_view ext = name.substr(dot + 1);
    using wendle_shared::ascii::equals_ignoring_case;
    return equals_ignoring_case(ext, "ttf") || equals_ignoring_case(ext, "otf") || equals_ignoring_case(ext, "ttc")
        || equals_ignoring_case(ext, "otc");
}

namespace {

    bool regular_file_at(fs::path const& path)
    {
        std::error_code error;
        return fs::is_regular_file(path, error);
    }

    std::optional<FontData> mapped_face(RememberedFace const& face)
    {
        // Looks at the disk first, because `map_path` would go on answering from its cache for a
        // file that has since been deleted.
        if (!regular_file_at(face.path))
            return std::nullopt;
        Bytes bytes = map_path(face.path);
        if (!bytes)
            return std::nullopt;
        return FontData { std::move(bytes), face.index, face.path.string() };
    }

    std::optional<Faces> remembered_faces(std::string const& family)
    {
        RememberedSlots slots;
        {
            std::lock_guard lock(g_remembered_mutex);
            if (!g_remembered)
                return std::nullopt;
            auto entry = g_remembered->faces.find(family);
            if (entry == g_remembered->faces.end())
                return std::nullopt;
            // Copied so that the file access below runs without the lock.
            slots = entry->second;
        }
        if (!slots[0])
            return std::nullopt;
        Faces faces;
        faces[0] = mapped_face(*slots[0]);
        if (!faces[0])
            return std::nullopt;
        // A slot that is absent or no longer maps stays empty without a new query: the remembered
        // answer stands as long as the regular face maps.
        for (std::size_t slot = 1; slot < SLOTS; ++slot) {
            if (slots[slot])
                faces[slot] = mapped_face(*slots[slot]);
        }
        return faces;
    }

    // The database's best face of the family for a slot, when it really is
    // of that slot's weight and style: fontconfig answers with the nearest
    // face it has, a bold one for a regular query included.
    std::optional<RememberedFace> query(std::string const& family, Slot slot)
    {
        bool const bold = slot == Slot::Bold || slot == Slot::BoldItalic;
        bool const italic = slot == Slot::Italic || slot == Slot::BoldItalic;
        g_queries.fetch_add(1, std::memory_order_relaxed);
        auto found = gui::fonts::find_face(family, bold ? 700 : 400, italic);
        // A regular query accepts weights up to 599. When a bold query is answered with a 400
        // face, 400 >= 600 is false while `bold` is true, so the slot stays empty.
        if (!found || (found->weight >= 600) != bold || found->italic != italic)
            return std::nullopt;
        return RememberedFace { found->path, found->index };
    }

    void remember(std::string const& family, RememberedSlots const& slots)
    {
        std::string text;
        fs::path file;
        {
            std::lock_guard lock(g_remembered_mutex);
            if (!g_remembered)
                return;
            auto& known = g_remembered->faces[family];
            // An unchanged finding returns before the file is rewritten.
            if (known == slots)
                return;
            known = slots;
            // Built under the lock, so the text is one consistent state of the map; only the write
            // happens outside.
            text = Remembered::to_text(g_remembered->faces);
            file = g_remembered->file;
        }
        // A later finding may overtake this write; it writes the whole map too.
        (void)wendle_fs::atomic::write(file, text);
    }

} // namespace

std::optional<Faces> faces_of(std::string const& setting)
{
    if (is_file(setting)) {
        Bytes bytes = map_path(setting);
        if (!bytes)
            return std::nullopt;
        Faces faces;
        // The path may name a collection; index 0 takes its first face, and the other slots stay
        // empty.
        faces[0] = FontData { std::move(bytes), 0, setting };
        return faces;
    }
    if (auto faces = remembered_faces(setting))
        return faces;

    // Called for its wait alone: it blocks until the shared scan is done, whether this thread or
    // the lister runs it.
    database();
    RememberedSlots found;
    // Regular goes first so that an unknown family costs one query instead of four. Nothing is
    // remembered for it, so the next call asks again.
    found[0] = query(setting, Slot::Regular);
    if (!found[0])
        return std::nullopt;
    // The cast relies on `Slot` listing its values in the order of the array's indices, 0 to 3.
    for (std::size_t slot = 1; slot < SLOTS; ++slot)
        found[slot] = query(setting, static_cast<Slot>(slot));
    Faces faces;
    faces[0] = mapped_face(*found[0]);
    if (!faces[0])
        return std::nullopt;
    for (std::size_t slot = 1; slot < SLOTS; ++slot) {
        if (found[slot])
            faces[slot] = mapped_face(*found[slot]);
    }
    // Reached only once the regular face has mapped. Other slots are recorded as found even if
    // their files didn't map, so a later call tries those files again.
    remember(setting, found);
    return faces;
}

} // namespace wendle_ui::fonts
