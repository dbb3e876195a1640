#include "gui/fonts.hpp"

#include <ft2build.h>
#include <hb-ot.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <optional>

#include "gui/system_fonts.hpp"

namespace gui::fonts {

using color::Color32;

// --- Faces.

class Face {
public:
    std::string name;
    /// Its place in the loaded faces, which keys its cached glyphs.
    std::uint32_t index = 0;
    FontData data;
    FT_Face ft = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;
    bool has_wght = false;
    bool has_opsz = false;
    bool scalable = true;
    bool color = false;
    int weight = 400;
    bool italic = false;
    FT_MM_Var* mm = nullptr;
    float units_per_em = 1000.0f;
    // What the face is set to now, to skip redundant changes.
    float cur_size = -1.0f, cur_wght = -1.0f, cur_opsz = -1.0f;
    /// Whether the face draws each of the first chars, asked of FreeType once
    /// each (0 not asked yet, 1 yes, 2 no): a layout asks for every char.
    static constexpr char32_t KNOWN_CHARS = 0x250;
    std::array<std::uint8_t, KNOWN_CHARS> draws {};
    bool has_char(char32_t c)
    {
        if (c >= KNOWN_CHARS)
            return FT_Get_Char_Index(ft, c) != 0;
        std::uint8_t& known = draws[c];
        if (known == 0)
            known = FT_Get_Char_Index(ft, c) != 0 ? 1 : 2;
        return known == 1;
    }
    /// Ascent and descent at the sizes and axis values asked for lately.
    struct Extents {
        float size_px, wght, opsz;
        bool operator==(Extents const&) const = default;
    };
    static constexpr std::size_t KEPT_EXTENTS = 16;
    std::vector<std::pair<Extents, std::pair<float, float>>> extents;
    /// Whether the face has tables HarfBuzz applies without telling where a
    /// text shaped in two pieces differs from it shaped whole.
    std::optional<bool> opaque;

    bool words_apart()
    {
        if (!opaque) {
            opaque = false;
            for (hb_tag_t const table : { HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'),
                     HB_TAG('m', 'o', 'r', 't'), HB_TAG('k', 'e', 'r', 'x') }) {
                hb_blob_t* blob = hb_face_reference_table(hb_face, table);
                opaque = *opaque || hb_blob_get_length(blob) > 0;
                hb_blob_destroy(blob);
            }
        }
        return !*opaque;
    }
    ~Face()
    {
        if (hb_font)
            hb_font_destroy(hb_font);
        if (hb_face)
            hb_face_destroy(hb_face);
        if (mm && ft)
            FT_Done_MM_Var(ft->glyph->library, mm);
        if (ft)
            FT_Done_Face(ft);
    }

    void set_style(Fonts::Style const& style)
    {
        float wght = has_wght ? std::clamp(style.weight, 1.0f, 1000.0f) : -1.0f;
        float opsz = has_opsz && style.optical_size ? *style.optical_size : -1.0f;
        if (style.size_px != cur_size) {
            cur_size = style.size_px;
            if (scalable) {
                FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(style.size_px * 64.0f)), 72, 72);
            } else if (ft->num_fixed_sizes > 0) {
                // Bitmap-only (colour emoji): the closest strike, scaled when drawn.
                int best = 0;
                for (int i = 1; i < ft->num_fixed_sizes; ++i) {
                    if (std::abs(ft->available_sizes[i].y_ppem / 64.0f - style.size_px)
                        < std::abs(ft->available_sizes[best].y_ppem / 64.0f - style.size_px))
                        best = i;
                }
                FT_Select_Size(ft, best);
            }
            int scale = static_cast<int>(std::lround(style.size_px * 64.0f));
            hb_font_set_scale(hb_font, scale, scale);
        }
        if ((has_wght || has_opsz) && (wght != cur_wght || opsz != cur_opsz)) {
            cur_wght = wght;
            cur_opsz = opsz;
            std::vector<FT_Fixed> coords(mm->num_axis);
            std::vector<hb_variation_t> vars;
            for (FT_UInt i = 0; i < mm->num_axis; ++i) {
                FT_Var_Axis const& axis = mm->axis[i];
                coords[i] = axis.def;
                float value = -1.0f;
                if (axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't'))
                    value = wght;
                if (axis.tag == FT_MAKE_TAG('o', 'p', 's', 'z'))
                    value = opsz;
                if (value >= 0.0f) {
                    value = std::clamp(value, axis.minimum / 65536.0f, axis.maximum / 65536.0f);
                    coords[i] = static_cast<FT_Fixed>(std::lround(value * 65536.0f));
                    vars.push_back({ static_cast<hb_tag_t>(axis.tag), value });
                }
            }
            FT_Set_Var_Design_Coordinates(ft, mm->num_axis, coords.data());
            hb_font_set_variations(hb_font, vars.data(), static_cast<unsigned>(vars.size()));
        }
    }
};

std::size_t Fonts::GlyphKeyHash::operator()(GlyphKey const& k) const
{
    std::uint64_t h = k.face;
    for (std::uint64_t v : { std::uint64_t(k.size_64), std::uint64_t(k.weight), std::uint64_t(k.opsz),
             std::uint64_t(k.glyph), std::uint64_t(k.italic), std::uint64_t(k.subpixel) })
        h = (h ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h);
}

Fonts::Fonts(FontDefinitions definitions, float pixels_per_point)
    : m_definitions(std::move(definitions))
    , m_pixels_per_point(pixels_per_point > 0.0f ? pixels_per_point : 1.0f)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    m_library = library;
    for (auto& [name, data] : m_definitions.font_data)
        load_face(name, data);
    clear_atlas();
}

int Fonts::load_face(std::string const& name, FontData const& data)
{
    auto* library = static_cast<FT_Library>(m_library);
    if (!data.bytes || !library)
        return -1;
    // One face per font, however many names it goes by: a second face would
    // cache every glyph twice.
    for (auto const& loaded : m_faces) {
        if (loaded->data.bytes == data.bytes && loaded->data.index == data.index) {
            m_face_by_name.emplace(name, static_cast<int>(loaded->index));
            return static_cast<int>(loaded->index);
        }
    }
    auto face = std::make_unique<Face>();
    face->name = name;
    face->data = data;
    if (FT_New_Memory_Face(library, data.bytes->data(), static_cast<FT_Long>(data.bytes->size()),
            static_cast<FT_Long>(data.index), &face->ft)
        != 0)
        return -1;
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<char const*>(data.bytes->data()),
        static_cast<unsigned>(data.bytes->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hb_face = hb_face_create(blob, data.index);
    hb_blob_destroy(blob);
    face->hb_font = hb_font_create(face->hb_face);
    face->scalable = FT_IS_SCALABLE(face->ft);
    face->color = FT_HAS_COLOR(face->ft);
    face->units_per_em = face->ft->units_per_EM > 0 ? face->ft->units_per_EM : 1000.0f;
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2)))
        face->weight = os2->usWeightClass;
    else if (face->ft->style_flags & FT_STYLE_FLAG_BOLD)
        face->weight = 700;
    if (FT_HAS_MULTIPLE_MASTERS(face->ft) && FT_Get_MM_Var(face->ft, &face->mm) == 0) {
        for (FT_UInt i = 0; i < face->mm->num_axis; ++i) {
            face->has_wght |= face->mm->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't');
            face->has_opsz |= face->mm->axis[i].tag == FT_MAKE_TAG('o', 'p', 's', 'z');
        }
    }
    face->index = static_cast<std::uint32_t>(m_faces.size());
    m_face_by_name.emplace(name, static_cast<int>(face->index));
    m_faces.push_back(std::move(face));
    return static_cast<int>(m_faces.size() - 1);
}

FaceAxes axes(FontData const& font)
{
    FaceAxes found;
    if (!font.bytes)
        return found;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return found;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, font.bytes->data(), static_cast<FT_Long>(font.bytes->size()),
            static_cast<FT_Long>(font.index), &face)
        == 0) {
        FT_MM_Var* mm = nullptr;
        if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
            for (FT_UInt i = 0; i < mm->num_axis; ++i) {
                found.weight |= mm->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't');
                found.optical_size |= mm->axis[i].tag == FT_MAKE_TAG('o', 'p', 's', 'z');
            }
            FT_Done_MM_Var(library, mm);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return found;
}

Fonts::~Fonts()
{
    m_faces.clear();
    if (m_library)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

void Fonts::set_pixels_per_point(float ppp)
{
    if (!(ppp > 0.0f) || ppp == m_pixels_per_point)
        return;
    m_pixels_per_point = ppp;
    clear_atlas();
}

std::vector<int> const& Fonts::family_list(FontFamily const& family)
{
    auto it = m_family_faces.find(family);
    if (it != m_family_faces.end())
        return it->second;
    std::vector<int> list;
    auto def = m_definitions.families.find(family);
    if (def == m_definitions.families.end())
        def = m_definitions.families.find(FontFamily::proportional()); // unknown families draw in the default
    if (def != m_definitions.families.end()) {
        for (std::string const& name : def->second) {
            auto f = m_face_by_name.find(name);
            if (f != m_face_by_name.end() && std::find(list.begin(), list.end(), f->second) == list.end())
                list.push_back(f->second);
        }
    }
    return m_family_faces.emplace(family, std::move(list)).first->second;
}

std::vector<std::string> Fonts::family_faces(FontFamily const& family)
{
    std::vector<std::string> names;
    for (int i : family_list(family))
        names.push_back(m_faces[static_cast<std::size_t>(i)]->name);
    return names;
}

namespace {

    // Chars that belong to the cluster before them and must use its font.
    bool extends_previous(char32_t c)
    {
        if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF)
            || (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3)
            return true;
        return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
            || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
    }

    // Emoji that text fonts also draw in monochrome: the emoji font should win.
    bool prefers_emoji(char32_t c)
    {
        return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F1E6 && c <= 0x1F1FF);
    }

    // Han, kana, hangul and their punctuation: chars whose look depends on the
    // text's language.
    bool is_cjk(char32_t c)
    {
        return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF)
            || (c >= 0x20000 && c <= 0x3FFFF);
    }

} // namespace

int Fonts::face_for(FontFamily const& family, char32_t c, int prev, std::string_view language)
{
    std::vector<int> const& list = family_list(family);
    if (list.empty())
        return -1;
    if (prev >= 0 && extends_previous(c))
        return prev;
    auto has = [&](int global, char32_t ch) { return m_faces[static_cast<std::size_t>(global)]->has_char(ch); };
    // Han and kana are drawn differently in Japan, China, Taiwan and Korea: a
    // text whose language is known gets that language's face unless the
    // family's own first face draws CJK itself.
    if (!language.empty() && is_cjk(c) && !has(list.front(), c)) {
        if (int global = system_face_for(family, c, language); global >= 0)
            return place_in_family(family, global);
    }
    if (prefers_emoji(c)) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (m_faces[static_cast<std::size_t>(list[i])]->color && has(list[i], c))
                return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (has(list[i], c))
            return static_cast<int>(i);
    }
    if (int global = system_face_for(family, c, {}); global >= 0)
        return place_in_family(family, global);
    return prev >= 0 ? prev : 0; // nobody has it: the first font's missing-glyph box
}

int Fonts::place_in_family(FontFamily const& family, int global)
{
    family_list(family);
    std::vector<int>& list = m_family_faces[family];
    auto at = std::find(list.begin(), list.end(), global);
    if (at != list.end())
        return static_cast<int>(at - list.begin());
    list.push_back(global);
    return static_cast<int>(list.size() - 1);
}

int Fonts::system_face_for(FontFamily const& family, char32_t c, std::string_view language)
{
    bool const mono = family.kind == galley::FamilyKind::Monospace;
    auto language_at = std::find(m_languages.begin(), m_languages.end(), language);
    if (language_at == m_languages.end())
        language_at = m_languages.insert(m_languages.end(), std::string(language));
    auto const language_id = static_cast<std::uint64_t>(language_at - m_languages.begin());
    std::uint64_t const key = (language_id << 33) | (std::uint64_t(mono) << 32) | c;
    if (auto known = m_system_face_of.find(key); known != m_system_face_of.end())
        return known->second;
    int found = -1;
    if (SystemFallback::worth_asking_for(c)) {
        if (!m_fallback)
            m_fallback = std::make_unique<SystemFallback>();
        m_fallback->each_face_with(c, mono, language, [&](FoundFace const& face) {
            auto [loaded, fresh]
                = m_face_by_file.try_emplace(face.path.string() + "#" + std::to_string(face.index), -1);
            if (fresh) {
                // Loaded once and kept; a file FreeType refuses is not tried again.
                if (auto bytes = MappedFile::open(face.path))
                    loaded->second = load_face(face.family, FontData { *bytes, face.index, face.path.string() });
            }
            int const global = loaded->second;
            if (global < 0 || FT_Get_Char_Index(m_faces[static_cast<std::size_t>(global)]->ft, c) == 0)
                return false;
            found = global;
            return true;
        });
    }
    m_system_face_of.emplace(key, found);
    return found;
}

Face& Fonts::face(FontFamily const& family, int which)
{
    std::vector<int> const& list = family_list(family);
    assert(which >= 0 && static_cast<std::size_t>(which) < list.size());
    return *m_faces[static_cast<std::size_t>(list[static_cast<std::size_t>(which)])];
}

bool Fonts::has_glyph(FontFamily const& family, char32_t c)
{
    for (int i : family_list(family)) {
        if (m_faces[static_cast<std::size_t>(i)]->has_char(c))
            return true;
    }
    return false;
}

namespace {

    /// The script HarfBuzz would guess for chars [begin, end): that of the
    /// first char of a script of its own; none when every char is common.
    hb_script_t script_of(std::u32string const& text, std::size_t begin, std::size_t end)
    {
        hb_unicode_funcs_t* const unicode = hb_unicode_funcs_get_default();
        for (std::size_t i = begin; i < end; ++i) {
            hb_script_t const script = hb_unicode_script(unicode, text[i]);
            if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
                return script;
        }
        return HB_SCRIPT_INVALID;
    }

    /// Scripts HarfBuzz shapes with its default shaper, which reads nothing
    /// around the chars it is given: a word of them shapes alike alone.
    bool words_shape_alone(hb_script_t script)
    {
        return script == HB_SCRIPT_LATIN || script == HB_SCRIPT_CYRILLIC || script == HB_SCRIPT_GREEK
            || script == HB_SCRIPT_INVALID;
    }

    /// Leads the key of a meeting of two words among the kept words: no
    /// text holds it, as it is past the last code point.
    constexpr char32_t MEETING = 0x110000;

    /// A word may be shaped on its own from here: a printable ASCII char
    /// after a space, never a mark or a joiner that belongs to what is before.
    bool word_starts(std::u32string const& text, std::size_t at)
    {
        return text[at - 1] == U' ' && text[at] > U' ' && text[at] < 0x7F;
    }

    void append_glyphs(hb_buffer_t* buffer, std::vector<ShapedGlyph>& out)
    {
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            out.push_back({ infos[i].codepoint, infos[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                pos[i].y_offset / 64.0f });
        }
    }

} // namespace

std::size_t Fonts::WordHash::operator()(std::u32string_view key) const
{
    // A char at a time rather than a byte at a time: a word's key is looked
    // up for every word of every line laid out.
    std::uint64_t h = 0xcbf29ce484222325ull ^ key.size();
    for (char32_t const c : key)
        h = (h ^ c) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

void Fonts::shape(Face& face, Style const& style, std::u32string const& text, std::size_t begin, std::size_t end,
    bool rtl, std::vector<ShapedGlyph>& out, std::string_view language)
{
    face.set_style(style);
    hb_script_t const script = rtl ? HB_SCRIPT_INVALID : script_of(text, begin, end);
    if (rtl || !words_shape_alone(script) || !face.words_apart()) {
        shape_whole(face, style, text, begin, end, rtl, out, language);
        return;
    }
    // Word by word, each with the spaces after it, through the cache: a line
    // typed into or scrolled to shapes only the words it hasn't shaped yet.
    // HarfBuzz tells, shaping a word alone, whether some lookup wanted to
    // see past its ends (a kerning pair with the space after it, a form
    // chosen by the word before).
    hb_language_t const hb_language = language.empty()
        ? hb_language_get_default()
        : hb_language_from_string(language.data(), static_cast<int>(language.size()));
    auto language_at = std::find(m_languages.begin(), m_languages.end(), language);
    if (language_at == m_languages.end())
        language_at = m_languages.insert(m_languages.end(), std::string(language));
    std::u32string& key = m_word_key;
    key.clear();
    key.push_back(face.index);
    key.push_back(static_cast<char32_t>(std::lround(style.size_px * 64.0f)));
    key.push_back(static_cast<char32_t>(std::lround(style.weight * 16.0f)));
    key.push_back(style.optical_size ? static_cast<char32_t>(std::lround(*style.optical_size * 16.0f)) + 1 : 0);
    key.push_back(style.italic ? 1 : 0);
    key.push_back(static_cast<char32_t>(script));
    key.push_back(static_cast<char32_t>(language_at - m_languages.begin()));
    std::size_t const prefix = key.size();
    hb_buffer_t* buffer = nullptr;
    // The word of chars [first, last), shaped alone and kept.
    auto const word_of = [&](std::size_t first, std::size_t last) -> ShapedWord const& {
        key.resize(prefix);
        key.append(text, first, last - first);
        if (auto found = m_words.find(std::u32string_view(key)); found != m_words.end())
            return found->second;
        // Met a second time: kept for as long as the cache holds.
        if (auto found = m_once.find(std::u32string_view(key)); found != m_once.end()) {
            auto node = m_once.extract(found);
            if (m_words.size() >= MAX_CACHED_WORDS
                || m_word_glyphs + node.mapped().glyphs.size() > MAX_CACHED_WORD_GLYPHS) {
                m_words.clear();
                m_word_glyphs = 0;
            }
            m_word_glyphs += node.mapped().glyphs.size();
            return m_words.insert(std::move(node)).position->second;
        }
        if (buffer == nullptr)
            buffer = hb_buffer_create();
        hb_buffer_clear_contents(buffer);
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT);
        hb_buffer_add_utf32(buffer, reinterpret_cast<std::uint32_t const*>(text.data() + first),
            static_cast<int>(last - first), 0, static_cast<int>(last - first));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_buffer_set_language(buffer, hb_language);
        hb_shape(face.hb_font, buffer, nullptr, 0);
        ShapedWord word;
        append_glyphs(buffer, word.glyphs);
        // A run no word starts in (a link, or a line of a script written
        // without ASCII spaces) is typed into far more often than it is
        // met again: each edit would keep a copy as long as the run, and
        // a paragraph typed would hold the square of its length.
        if (last - first > MAX_CACHED_WORD_CHARS) {
            m_long_word = std::move(word);
            return m_long_word;
        }
        if (m_once.size() >= MAX_ONCE_WORDS)
            m_once.clear();
        return m_once.emplace(key, std::move(word)).first->second;
    };
    // Whether the words either side of a word start at `at` shape apart as
    // they do together. A word's own flags can't tell: its last glyph is
    // marked wherever a lookup looked from its last letter at the space
    // after it, in nearly every word of a kerned face. So the meeting is
    // shaped on its own, from the last letter before the spaces to the
    // next word's first, and HarfBuzz's mark on the glyph that starts the
    // next word answers; a lookup reaching past that short text marks it
    // too. Kept like words, under a key no text can make, the answer in
    // the entry's `alone_at_end`.
    auto const meets_apart = [&](std::size_t at) {
        std::size_t from = at - 1;
        while (from > begin && text[from] == U' ' && at - from < MAX_CACHED_WORD_CHARS)
            --from;
        key.resize(prefix);
        key.push_back(MEETING);
        key.append(text, from, at + 1 - from);
        if (auto found = m_words.find(std::u32string_view(key)); found != m_words.end())
            return found->second.alone_at_end;
        if (buffer == nullptr)
            buffer = hb_buffer_create();
        hb_buffer_clear_contents(buffer);
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT);
        hb_buffer_add_utf32(buffer, reinterpret_cast<std::uint32_t const*>(text.data() + from),
            static_cast<int>(at + 1 - from), 0, static_cast<int>(at + 1 - from));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_buffer_set_language(buffer, hb_language);
        hb_shape(face.hb_font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        auto const next = static_cast<std::uint32_t>(at - from);
        unsigned i = 0;
        while (i < count && infos[i].cluster < next)
            ++i;
        ShapedWord meeting;
        meeting.alone_at_end = i < count && infos[i].cluster == next
            && (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_CONCAT) == 0;
        if (m_words.size() >= MAX_CACHED_WORDS) {
            m_words.clear();
            m_word_glyphs = 0;
        }
        return m_words.emplace(key, meeting).first->second.alone_at_end;
    };
    auto const word_end = [&](std::size_t from) {
        std::size_t last = from + 1;
        while (last < end && !word_starts(text, last))
            ++last;
        return last;
    };
    // Words that don't shape apart where they meet are shaped together; the
    // run's own ends are no meetings, as the whole run is shaped alone too.
    // Where words stay joined past a few, the run is shaped whole.
    std::size_t const first_out = out.size();
    out.reserve(first_out + (end - begin)); // a glyph a char, in these scripts, but for ligatures
    bool whole = false;
    for (std::size_t first = begin; first < end && !whole;) {
        std::size_t last = word_end(first);
        for (std::size_t joins = 0;; ++joins) {
            if (last >= end || meets_apart(last)) {
                for (ShapedGlyph glyph : word_of(first, last).glyphs) {
                    glyph.cluster += static_cast<std::uint32_t>(first);
                    out.push_back(glyph);
                }
                break;
            }
            if (joins == MAX_WORD_JOINS) {
                whole = true;
                break;
            }
            last = word_end(last);
        }
        first = last;
    }
    if (buffer != nullptr)
        hb_buffer_destroy(buffer);
    if (whole) {
        out.resize(first_out);
        shape_whole(face, style, text, begin, end, rtl, out, language);
    }
}

void Fonts::shape_whole(Face& face, Style const& style, std::u32string const& text, std::size_t begin, std::size_t end,
    bool rtl, std::vector<ShapedGlyph>& out, std::string_view language)
{
    face.set_style(style);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<std::uint32_t const*>(text.data()), static_cast<int>(text.size()),
        static_cast<unsigned>(begin), static_cast<int>(end - begin));
    if (!language.empty())
        hb_buffer_set_language(buffer, hb_language_from_string(language.data(), static_cast<int>(language.size())));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(face.hb_font, buffer, nullptr, 0);
    append_glyphs(buffer, out);
    hb_buffer_destroy(buffer);
}

std::pair<float, float> Fonts::metrics(Face& face, Style const& style)
{
    // Asked for every run of every row laid out, with a handful of sizes:
    // kept per face for what set_style reads of the style.
    Face::Extents const key { style.size_px, face.has_wght ? std::clamp(style.weight, 1.0f, 1000.0f) : -1.0f,
        face.has_opsz && style.optical_size ? *style.optical_size : -1.0f };
    for (auto const& [known, found] : face.extents) {
        if (known == key)
            return found;
    }
    face.set_style(style);
    hb_font_extents_t extents {};
    hb_font_get_h_extents(face.hb_font, &extents);
    float ascent = extents.ascender / 64.0f;
    float descent = -extents.descender / 64.0f;
    if (!(ascent > 0.0f)) {
        ascent = style.size_px * 0.8f;
        descent = style.size_px * 0.2f;
    }
    if (face.extents.size() >= Face::KEPT_EXTENTS)
        face.extents.erase(face.extents.begin());
    face.extents.push_back({ key, { ascent, descent } });
    return { ascent, descent };
}

float Fonts::row_height(galley::FontId const& font)
{
    std::vector<int> const& list = family_list(font.family);
    if (list.empty())
        return font.size;
    Style style { font.size * m_pixels_per_point, 400.0f, std::nullopt, false };
    auto [a, d] = metrics(*m_faces[static_cast<std::size_t>(list[0])], style);
    return (std::ceil(a) + std::ceil(d)) / m_pixels_per_point;
}

// --- The atlas.

namespace {

    // Unique across every font set of the process, so a generation also tells
    // a replaced font set from the one it replaced.
    std::atomic<std::uint64_t> g_generations { 0 };

} // namespace

void Fonts::clear_atlas()
{
    m_atlas = texture::ColorImage(ATLAS_WIDTH, ATLAS_MIN_HEIGHT);
    // The white block untextured shapes sample (at uv 0,0).
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 2; ++x)
            m_atlas.at(x, y) = Color32::WHITE;
    m_shelf_x = 3;
    m_shelf_y = 0;
    m_shelf_h = 2;
    m_atlas_whole_dirty = true;
    m_atlas_full = false;
    m_glyphs.clear();
    m_galleys.clear();
    m_generation = g_generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool Fonts::allocate(std::size_t w, std::size_t h, std::array<std::size_t, 2>& pos)
{
    // Shelves with a pixel of padding so bilinear sampling never bleeds.
    std::size_t pw = w + 1, ph = h + 1;
    if (pw > ATLAS_WIDTH || ph > ATLAS_MAX_HEIGHT)
        return false;
    if (m_shelf_x + pw > ATLAS_WIDTH) {
        m_shelf_y += m_shelf_h + 1;
        m_shelf_x = 0;
        m_shelf_h = 0;
    }
    while (m_shelf_y + ph > m_atlas.height()) {
        if (m_atlas.height() >= ATLAS_MAX_HEIGHT) {
            m_atlas_full = true;
            return false;
        }
        // Grow downwards: glyphs keep their texel places, the texture is sent whole.
        texture::ColorImage taller(ATLAS_WIDTH, m_atlas.height() * 2);
        std::copy(m_atlas.pixels.begin(), m_atlas.pixels.end(), taller.pixels.begin());
        m_atlas = std::move(taller);
        m_atlas_whole_dirty = true;
    }
    pos = { m_shelf_x, m_shelf_y };
    m_shelf_x += pw;
    m_shelf_h = std::max(m_shelf_h, h);
    if (!m_atlas_whole_dirty) {
        if (m_dirty_max_y <= m_dirty_min_y) {
            m_dirty_min_y = pos[1];
            m_dirty_max_y = pos[1] + h;
        } else {
            m_dirty_min_y = std::min(m_dirty_min_y, pos[1]);
            m_dirty_max_y = std::max(m_dirty_max_y, pos[1] + h);
        }
    }
    return true;
}

GlyphImage Fonts::glyph(Face& face, Style const& style, std::uint32_t glyph_id, std::uint32_t subpixel)
{
    bool embolden = !face.has_wght && style.weight >= 600.0f && face.weight < 600 && face.scalable;
    bool shear = style.italic && !face.italic && face.scalable;
    if (!face.scalable || subpixel >= SUBPIXEL_BINS)
        subpixel = 0; // bitmaps cannot be shifted
    // Asked for every glyph laid out: the key's sizes round without a call
    // into the maths library (none is negative; nothing else reads the key).
    auto const whole = [](float v) { return v > 0.0f ? static_cast<std::uint32_t>(std::min(v, 1e9f) + 0.5f) : 0u; };
    GlyphKey key { face.index, whole(style.size_px * 64.0f), face.has_wght ? whole(style.weight) : (embolden ? 1u : 0u),
        face.has_opsz && style.optical_size ? whole(*style.optical_size * 64.0f) : 0u, glyph_id, shear, subpixel };
    if (auto it = m_glyphs.find(key); it != m_glyphs.end())
        return it->second;

    GlyphImage image;
    face.set_style(style);
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
    if (face.color)
        flags |= FT_LOAD_COLOR;
    if (embolden || shear)
        flags |= FT_LOAD_NO_BITMAP;
    FT_GlyphSlot slot = face.ft->glyph;
    if (FT_Load_Glyph(face.ft, glyph_id, flags) != 0) {
        m_glyphs[key] = image;
        return image;
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (shear) {
            FT_Matrix m { 0x10000, 0x3800, 0, 0x10000 }; // about 12.5 degrees
            FT_Outline_Transform(&slot->outline, &m);
        }
        // A regular face's stems are about 0.08 em and its bold's about 0.15 em:
        // widening by a fifteenth of the size makes the bold a family lacks as
        // heavy as the bold it would have had. Advances stay the face's own.
        if (embolden)
            FT_Outline_EmboldenXY(&slot->outline, static_cast<FT_Pos>(style.size_px * 64.0f / 15.0f), 0);
        if (subpixel != 0)
            FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(subpixel * 64 / SUBPIXEL_BINS), 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            m_glyphs[key] = image;
            return image;
        }
    }
    FT_Bitmap const& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) {
        m_glyphs[key] = image; // a space
        return image;
    }
    texture::ColorImage pixels(bitmap.width, bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        unsigned char const* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (unsigned x = 0; x < bitmap.width; ++x) {
            Color32 c;
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_BGRA: // premultiplied already
                c = { row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3] };
                break;
            case FT_PIXEL_MODE_MONO: {
                std::uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                c = { v, v, v, v };
                break;
            }
            default: {
                std::uint8_t v = row[x];
                c = { v, v, v, v }; // coverage as premultiplied white
                break;
            }
            }
            pixels.at(x, y) = c;
        }
    }
    float left = static_cast<float>(slot->bitmap_left);
    float top = -static_cast<float>(slot->bitmap_top);
    image.colored = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (!face.scalable) {
        // A bitmap strike of another size: scale to the size asked for.
        float strike
            = face.ft->size->metrics.y_ppem > 0 ? static_cast<float>(face.ft->size->metrics.y_ppem) : style.size_px;
        float scale = style.size_px / strike;
        if (scale < 1.0f) {
            auto side = static_cast<std::size_t>(
                std::lround(static_cast<float>(std::max(pixels.width(), pixels.height())) * scale));
            pixels = pixels.fit_to_max_side(std::max<std::size_t>(side, 1));
            left *= scale;
            top *= scale;
        }
    }
    std::array<std::size_t, 2> pos {};
    if (!allocate(pixels.width(), pixels.height(), pos))
        return image; // not cached: retried after the atlas is emptied
    for (std::size_t y = 0; y < pixels.height(); ++y)
        std::copy_n(&pixels.at(0, y), pixels.width(), &m_atlas.at(pos[0], pos[1] + y));
    image.uv = { { static_cast<float>(pos[0]), static_cast<float>(pos[1]) },
        { static_cast<float>(pos[0] + pixels.width()), static_cast<float>(pos[1] + pixels.height()) } };
    image.left = left;
    image.top = top;
    image.width = static_cast<float>(pixels.width());
    image.height = static_cast<float>(pixels.height());
    image.valid = true;
    m_glyphs[key] = image;
    return image;
}

void Fonts::end_frame(TextureManager& textures)
{
    // A galley someone still holds (the lines a view keeps from frame to
    // frame without laying them out again) costs the cache nothing to keep,
    // and is what that view asks for again once its text moves.
    std::erase_if(m_galleys, [](auto& entry) { return !entry.second.used && entry.second.galley.use_count() == 1; });
    for (auto& [k, entry] : m_galleys)
        entry.used = false;
    if (m_atlas_full)
        clear_atlas();
    texture::TextureOptions options { texture::TextureFilter::Linear, texture::TextureFilter::Linear,
        texture::TextureWrap::ClampToEdge };
    if (m_atlas_whole_dirty) {
        textures.set_whole(texture::DEFAULT_TEXTURE, "font atlas", m_atlas, options);
        m_atlas_whole_dirty = false;
        m_dirty_min_y = m_dirty_max_y = 0;
        return;
    }
    if (m_dirty_max_y > m_dirty_min_y) {
        textures.set_part(texture::DEFAULT_TEXTURE, { 0, m_dirty_min_y },
            m_atlas.region(0, m_dirty_min_y, ATLAS_WIDTH, m_dirty_max_y - m_dirty_min_y));
        m_dirty_min_y = m_dirty_max_y = 0;
    }
}

std::shared_ptr<const galley::Galley> Fonts::layout(galley::LayoutJob job)
{
    std::uint64_t key = job.hash();
    if (auto it = m_galleys.find(key); it != m_galleys.end() && it->second.galley->job == job) {
        it->second.used = true;
        return it->second.galley;
    }
    auto galley = layout_uncached(std::move(job));
    if (m_galleys.size() >= MAX_CACHED_GALLEYS)
        m_galleys.clear();
    m_galleys[key] = CachedGalley { galley, true };
    return galley;
}

} // namespace gui::fonts
