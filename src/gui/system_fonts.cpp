/*
 * Finds fonts through fontconfig and maps their files into memory for the text code. find_face
 * turns a family, weight and slant into a file and face index, and FontDefinitions::system_default
 * feeds such results to MappedFile::open to build the default font families and their fallback
 * order. SystemFallback serves chars the loaded faces lack, offering candidate faces one by one
 * from lists it keeps per Unicode block. Mappings are shared across the process through a
 * mutex-guarded table of weak pointers, and fontconfig is started on first use.
 */
#include "gui/system_fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>

#include "wendle_shared/ascii.hpp"

namespace gui::fonts {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

// --- Mapped files.

namespace {

    // Font bytes held in memory. m_data points into the vector's buffer, so m_bytes must not be
    // resized once the constructor has run.
    class OwnedBytes : public FontBytes {
    public:
        explicit OwnedBytes(std::vector<std::uint8_t> bytes)
            : m_bytes(std::move(bytes))
        {
            // Read from the member, since the parameter has been moved from by now.
            m_data = m_bytes.data();
            m_size = m_bytes.size();
        }

    private:
        std::vector<std::uint8_t> m_bytes;
    };

    // A file as it is now: another file at the same path, or the same file
    // written since, is another key.
    struct FileKey {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t modified_s;
        long modified_ns;
        auto operator<=>(FileKey const&) const = default;
    };

    // Guards g_mapped. The entries are weak, so the table never keeps a file mapped: the last
    // outside owner releases it, and its expired entry stays until a later open clears it.
    std::mutex g_mapped_mutex;
    std::map<FileKey, std::weak_ptr<const MappedFile>> g_mapped;

    // Closes the descriptor on every way out of the scope. One per descriptor, as a copy would
    // close it twice.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    };

} // namespace

std::shared_ptr<const FontBytes> FontBytes::owned(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const OwnedBytes>(std::move(bytes));
}

// Returns the live mapping of the same unchanged file if there is one, else maps it. The file is
// opened and examined first, because the key is made from what fstat reports.
wendle_shared::Result<std::shared_ptr<const MappedFile>> MappedFile::open(std::filesystem::path const& path)
{
    // Non-blocking, so a FIFO someone typed as a font file can't hang the UI.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(wendle_shared::Error::from_errno(errno, "Couldn't open the font " + path.string()));
    FdCloser closer { fd };
    // Asked of the descriptor, not the path, so the checks and the key describe the very file that
    // gets mapped even if the path is replaced meanwhile.
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return fail(wendle_shared::Error::from_errno(errno, "Couldn't open the font " + path.string()));
    if (!S_ISREG(st.st_mode))
        return fail(ErrorKind::InvalidData, "The font " + path.string() + " is not a file");
    // mmap refuses a length of zero, so an empty file gets its own message here.
    if (st.st_size <= 0)
        return fail(ErrorKind::InvalidData, "The font " + path.string() + " is empty");
    FileKey const key { st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec),
        st.st_mtim.tv_nsec };
    // Held until the return, so two threads opening the same file can't both miss the table and
    // map it twice.
    std::lock_guard lock(g_mapped_mutex);
    if (auto known = g_mapped.find(key); known != g_mapped.end()) {
        if (auto mapped = known->second.lock())
            return mapped;
        // emplace leaves an existing entry as it is, so a dead one has to go before its key is
        // used again.
        g_mapped.erase(known);
    }
    // The mapping outlives the descriptor, which closer closes on return.
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return fail(wendle_shared::Error::from_errno(errno, "Couldn't map the font " + path.string()));
    std::shared_ptr<MappedFile> file(new MappedFile());
    // Once these two are set the destructor unmaps the file, even if storing the entry below
    // throws. m_size has to stay the mapped length, which munmap needs.
    file->m_data = static_cast<std::uint8_t const*>(p);
    file->m_size = static_cast<std::size_t>(st.st_size);
    std::erase_if(g_mapped, [](auto const& entry) { return entry.second.expired(); });
    g_mapped.emplace(key, file);
    return std::shared_ptr<const MappedFile>(std::move(file));
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

// --- fontconfig.

namespace {

    // Fontconfig has a weight scale of its own: its regular, 80, becomes 400 and its bold, 200,
    // becomes 700.
    int weight_from_fc(int fc_weight)
    {
        return static_cast<int>(std::lround(FcWeightToOpenTypeDouble(fc_weight)));
    }

    // The static runs FcInit once, even with several threads arriving together. A failure is
    // remembered too, and every lookup then comes back empty.
    bool fontconfig_ready()
    {
        static bool const initialised = FcInit() == FcTrue;
        return initialised;
    }

} // namespace

// Asks fontconfig for its best match, then accepts it only if the family is right. Weight and
// slant may still differ from the request, so a caller that cares must compare them.
std::optional<FoundFace> find_face(std::string const& family, int weight, bool italic)
{
    if (!fontconfig_ready())
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, static_cast<int>(FcWeightFromOpenTypeDouble(weight)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to come before the match: the first applies the user's configuration
    // rules, the second fills in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FoundFace> found;
    FcChar8* file = nullptr;
    FcChar8* got_family = nullptr;
    // These values stand where the matched face doesn't state the property.
    int index = 0, got_weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && FcPatternGetString(match, FC_FAMILY, 0, &got_family) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &got_weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Fontconfig falls back to any font rather than fail; only the family
        // asked for (or a generic alias) counts as found.
        bool generic = family == "sans-serif" || family == "serif" || family == "monospace" || family == "emoji";
        bool same = false;
        // A face can carry several family names, for instance in different languages, and any of
        // them may be the one asked for.
        for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &got_family) == FcResultMatch; ++i)
            same = wendle_shared::ascii::equals_ignoring_case(reinterpret_cast<char const*>(got_family), family);
        // The loop moved got_family along the names, so it is set back to the first, which is the
        // one reported.
        FcPatternGetString(match, FC_FAMILY, 0, &got_family);
        if (same || generic) {
            // Weight and slant come from the face fontconfig gave, not the request.
            found = FoundFace { reinterpret_cast<char const*>(file), static_cast<unsigned>(index),
                reinterpret_cast<char const*>(got_family), weight_from_fc(got_weight), slant != FC_SLANT_ROMAN };
        }
    }
    // file and got_family point into match, so it is destroyed only after found has been filled.
    FcPatternDestroy(match);
    return found;
}

// Lists installed families with whether they are monospaced. Fontconfig merges fonts that agree on
// the properties asked for, so a family's regular and bold usually give one entry, but a name can
// still appear more than once.
std::vector<SystemFace> system_faces()
{
    std::vector<SystemFace> faces;
    if (!fontconfig_ready())
        return faces;
    // An empty pattern matches every font.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, wanted);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    if (!set)
        return faces;
    faces.reserve(static_cast<std::size_t>(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
        SystemFace face;
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            face.family = reinterpret_cast<char const*>(family);
        int spacing = FC_PROPORTIONAL;
        // Dual-width, mono and char-cell spacing count as monospaced; a font that states no
        // spacing doesn't.
        face.monospaced
            = FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
        faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
    return faces;
}

// The fallbacks are gathered first because family_with appends them to every family built after
// it. Fonts that aren't installed or can't be opened are skipped, so a list may be short or even
// empty.
FontDefinitions FontDefinitions::system_default()
{
    FontDefinitions defs;
    // True means font_data holds `name` afterwards. A name already there keeps its first face.
    auto add = [&](std::string const& name, std::optional<FoundFace> face) -> bool {
        if (!face)
            return false;
        if (defs.font_data.count(name))
            return true;
        auto bytes = MappedFile::open(face->path);
        if (!bytes)
            return false;
        defs.font_data[name] = FontData { *bytes, face->index, face->path.string() };
        return true;
    };
    std::vector<std::string> fallbacks;
    auto fallback = [&](char const* family, char const* name) {
        if (add(name, find_face(family)))
            fallbacks.push_back(name);
    };
    // The order is the order of preference after a family's own face.
    fallback("Noto Sans", "noto-sans");
    fallback("DejaVu Sans", "dejavu-sans");
    fallback("Noto Sans Symbols", "noto-symbols");
    fallback("Noto Sans Symbols2", "noto-symbols2");
    fallback("Noto Sans Math", "noto-math");
    fallback("Noto Sans CJK SC", "noto-cjk");
    fallback("Noto Naskh Arabic", "noto-arabic");
    fallback("Noto Sans Hebrew", "noto-hebrew");
    fallback("Noto Sans Devanagari", "noto-devanagari");
    fallback("Noto Color Emoji", "emoji");

    // Takes its list by value and skips names already in it: "sans" with fallbacks "noto-sans" and
    // "emoji" gives "sans", "noto-sans", "emoji".
    auto family_with = [&](std::vector<std::string> first) {
        for (const std::string& f : fallbacks) {
            if (std::find(first.begin(), first.end(), f) == first.end())
                first.push_back(f);
        }
        return first;
    };
    // The face that became "sans" decides the family its bold and italic come from.
    std::optional<FoundFace> sans;
    std::vector<std::string> proportional;
    // The generic name comes last, as find_face accepts whatever font it resolves to. A face whose
    // file can't be opened moves the search on to the next family.
    for (char const* family : { "Inter", "Noto Sans", "DejaVu Sans", "sans-serif" }) {
        auto face = find_face(family);
        if (add("sans", face)) {
            sans = face;
            proportional.push_back("sans");
            break;
        }
    }
    defs.families[FontFamily::proportional()] = family_with(proportional);
    std::vector<std::string> mono;
    for (char const* family : { "JetBrains Mono", "DejaVu Sans Mono", "monospace" }) {
        if (add("mono", find_face(family))) {
            mono.push_back("mono");
            break;
        }
    }
    defs.families[FontFamily::monospace()] = family_with(mono);

    // Real faces for bold and italic where the proportional font has them.
    if (sans) {
        std::string const& family = sans->family;
        struct Variant {
            char const* name;
            int weight;
            bool italic;
        };
        for (Variant v :
            { Variant { "bold", 700, false }, Variant { "italic", 400, true }, Variant { "bold-italic", 700, true } }) {
            auto face = find_face(family, v.weight, v.italic);
            // Fontconfig gives the nearest face, which may be the regular one again. With 600 as
            // the dividing line, a 400 face is refused for "bold" while a 600 one passes. add
            // comes last so that refused faces are never loaded.
            if (face && face->italic == v.italic && (face->weight >= 600) == (v.weight >= 600) && add(v.name, face))
                defs.families[FontFamily::named(v.name)] = family_with({ v.name });
        }
    }
    return defs;
}

// --- Fallback for chars no loaded face has.

namespace {

    // Fontconfig's spelling of a BCP 47 tag: lower case, and the Chinese
    // scripts as the regions whose fonts draw them.
    std::string fontconfig_language(std::string_view tag)
    {
        std::string lang;
        for (char ch : tag)
            lang += ch == '_' ? '-' : wendle_shared::ascii::lower(ch);
        if (lang.starts_with("zh-hant"))
            return lang.find("-hk") != std::string::npos ? "zh-hk" : "zh-tw";
        if (lang.starts_with("zh-hans"))
            return "zh-cn";
        return lang;
    }

} // namespace

// Owns one sorted font list. A null set records that sorting failed, so it isn't tried again.
struct SystemFallback::Sorted {
    FcFontSet* set = nullptr;
    ~Sorted()
    {
        if (set)
            FcFontSetDestroy(set);
    }
};

// Defaulted here, where Sorted is complete, since destroying the lists needs its destructor.
SystemFallback::SystemFallback() = default;
SystemFallback::~SystemFallback() = default;

// Turns away what no font is expected to draw: control chars, surrogates, values past Unicode's
// end, noncharacters and invisible chars such as the zero-width joiner.
bool SystemFallback::worth_asking_for(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    // The mask catches the last two code points of every plane, such as 0x1FFFE and 0x1FFFF.
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return false;
    return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Offers faces that have `c`, best first, until `take` returns true.
void SystemFallback::each_face_with(
    char32_t c, bool monospace, std::string_view language, std::function<bool(FoundFace const&)> const& take)
{
    if (!fontconfig_ready())
        return;
    std::string const fc_language = fontconfig_language(language);
    // One list serves a whole block, so U+4E00 and U+4E8C share theirs. The first char asked for
    // in a block shapes the order for the rest.
    std::string const key = (monospace ? "m|" : "s|") + fc_language + "|" + std::to_string(ublock_getCode(c));
    std::unique_ptr<Sorted>& sorted = m_by_block[key];
    if (!sorted) {
        // Sorted by how well each font covers the char and suits the family and
        // language; trimmed of fonts that add nothing to those before them.
        sorted = std::make_unique<Sorted>();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(
            pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(monospace ? "monospace" : "sans-serif"));
        if (!fc_language.empty())
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<FcChar8 const*>(fc_language.c_str()));
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        // The pattern holds its own reference to the set by now.
        FcCharSetDestroy(wanted);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        sorted->set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    if (!sorted->set)
        return;
    for (int i = 0; i < sorted->set->nfont; ++i) {
        FcPattern* font = sorted->set->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* file = nullptr;
        // Needed for each char, because the list may have been sorted for another char of the
        // block and also holds fonts without this one.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, c)
            || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FoundFace face;
        face.path = reinterpret_cast<char const*>(file);
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcChar8* family = nullptr;
        // A font without a family name goes by its path.
        face.family = FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch
            ? reinterpret_cast<char const*>(family)
            : face.path.string();
        face.index = static_cast<unsigned>(index);
        face.weight = weight_from_fc(weight);
        face.italic = slant != FC_SLANT_ROMAN;
        if (take(face))
            return;
    }
}

} // namespace gui::fonts
