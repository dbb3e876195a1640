#pragma once
// Fonts for the toolkit: font data grouped into families (fallback lists),
// found among the system's fonts through fontconfig, rasterised by FreeType
// into a glyph atlas (managed texture 0) and shaped by HarfBuzz. Text is laid
// out into shared galleys, cached by the job's content.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/galley.hpp"
#include "gui/texture.hpp"
#include "gui/texture_manager.hpp"
#include "wendle_shared/result.hpp"

namespace gui::fonts {

using galley::FontFamily;

/// A font's bytes: a file mapped from disk, or bytes held in memory (a font
/// changed after it was read). Never changed once made.
class FontBytes {
public:
    virtual ~FontBytes() = default;
    FontBytes(FontBytes const&) = delete;
    FontBytes& operator=(FontBytes const&) = delete;
    std::uint8_t const* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    /// Bytes held in memory for as long as the result or a copy of it lives.
    static std::shared_ptr<const FontBytes> owned(std::vector<std::uint8_t> bytes);

protected:
    FontBytes() = default;
    std::uint8_t const* m_data = nullptr;
    std::size_t m_size = 0;
};

/// A font file's bytes, mapped read-only for the life of the data.
class MappedFile : public FontBytes {
public:
    /// Maps a regular, non-empty file. Opening never blocks (a FIFO or a
    /// device fails with an error instead), and a file mapped already and
    /// still held (the same file on the same device, unchanged in size and
    /// time) gives the mapping it has, so two names of one font share one
    /// face in the toolkit.
    static wendle_shared::Result<std::shared_ptr<const MappedFile>> open(std::filesystem::path const& path);
    ~MappedFile() override;

private:
    MappedFile() = default;
};

struct FontData {
    std::shared_ptr<const FontBytes> bytes;
    /// The face's index within a collection file (a variable font's named
    /// instance in the high 16 bits, as fontconfig gives it).
    unsigned index = 0;
    /// Where it came from, for messages.
    std::string path;
};

/// Which variation axes a font has that the toolkit sets from the text.
struct FaceAxes {
    bool weight = false; ///< "wght"
    bool optical_size = false; ///< "opsz"
    bool operator==(FaceAxes const&) const = default;
};

/// The weight and optical-size axes of a font; none of them when FreeType
/// cannot read the font.
FaceAxes axes(FontData const& font);

/// Font data by name, and families listing names in fallback order.
struct FontDefinitions {
    std::map<std::string, FontData> font_data;
    std::map<FontFamily, std::vector<std::string>> families;

    /// The toolkit's own defaults, found among the system's fonts: a sans-serif
    /// proportional family and a monospace one, each followed by fallbacks for
    /// symbols, CJK, Arabic and Hebrew, ending in a colour emoji font; plus the
    /// named families "bold", "italic" and "bold-italic" where such faces exist.
    static FontDefinitions system_default();
};

/// A face fontconfig found: what it actually is, which may differ from what was asked.
struct FoundFace {
    std::filesystem::path path;
    unsigned index = 0;
    std::string family;
    int weight = 400; ///< 100..900
    bool italic = false;
};

/// Asks fontconfig for the best face of `family` at a weight and slant. Gives
/// none when fontconfig answers with a face of another family.
std::optional<FoundFace> find_face(std::string const& family, int weight = 400, bool italic = false);

/// A glyph's place in the atlas and how to put it on the baseline.
struct GlyphImage {
    galley::Rect uv; ///< in atlas texels (the atlas grows, so not normalised)
    /// Offset of the bitmap's top-left from the pen position, in pixels (y down).
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f; ///< in pixels
    float height = 0.0f;
    bool colored = false;
    bool valid = false; ///< false for blank glyphs and when the atlas was full
};

struct ShapedGlyph {
    std::uint32_t glyph_id;
    std::uint32_t cluster; ///< char index into the shaped code points
    float x_advance, x_offset, y_offset; ///< pixels
};

class Face;
class SystemFallback;

class Fonts {
public:
    /// Loads every face of the definitions; faces that fail to load are left
    /// out of their families (a family with none left draws nothing). Font
    /// data of the same bytes and face index under several names is loaded
    /// once, so it has one glyph cache.
    Fonts(FontDefinitions definitions, float pixels_per_point);
    ~Fonts();
    Fonts(Fonts const&) = delete;
    Fonts& operator=(Fonts const&) = delete;

    float pixels_per_point() const { return m_pixels_per_point; }
    /// Changes the scale: cached glyphs and galleys are dropped.
    void set_pixels_per_point(float ppp);
    /// Bumped whenever the fonts or the scale change, or the atlas was emptied:
    /// galleys of an older generation must be laid out again. Never the same
    /// for two font sets of one process.
    std::uint64_t generation() const { return m_generation; }

    /// The cached galley for this job, or a new one (then cached). The cache
    /// holds at most `MAX_CACHED_GALLEYS` and drops galleys unused for a frame
    /// that no one else holds.
    std::shared_ptr<const galley::Galley> layout(galley::LayoutJob job);
    /// Lays out without the cache.
    std::shared_ptr<galley::Galley> layout_uncached(galley::LayoutJob job);
    std::size_t cached_galleys() const { return m_galleys.size(); }
    /// The atlas's size in pixels, as uploaded at the last end_frame.
    std::array<std::size_t, 2> atlas_size() const { return m_atlas.size; }
    static constexpr std::size_t MAX_CACHED_GALLEYS = 8192;

    /// Once per frame: drops galleys not used since the last call and held by
    /// no one else, empties a full atlas (bumping the generation), and hands
    /// the atlas changes to `textures`.
    void end_frame(TextureManager& textures);

    /// Row height of a font, in points.
    float row_height(galley::FontId const& font);
    /// Whether some face of the family has a glyph for `c`.
    bool has_glyph(FontFamily const& family, char32_t c);
    /// Names of the faces a family tries, in order (after load failures).
    std::vector<std::string> family_faces(FontFamily const& family);

    // Used by the layout.
    struct Style {
        float size_px;
        float weight;
        std::optional<float> optical_size;
        bool italic;
    };
    /// The face index (in the family's list order) to draw `c` with; `prev`
    /// keeps combining marks and joiners with the char they extend. A char no
    /// face of the family has is looked for among the system's fonts, and a
    /// face found that way joins the end of the family's list for the rest of
    /// the session. With a `language` (BCP 47), CJK chars take the face made
    /// for that language where one is installed. Gives -1 only for a family
    /// with no faces at all.
    int face_for(FontFamily const& family, char32_t c, int prev, std::string_view language = {});
    Face& face(FontFamily const& family, int which);
    /// Shapes chars [begin, end) of `text` into `out`, clusters indexing
    /// `text`. Left-to-right text of the scripts the default shaper serves
    /// is shaped a word at a time through a cache where HarfBuzz vouches
    /// that this gives the glyphs of shaping it whole.
    void shape(Face& face, Style const& style, std::u32string const& text, std::size_t begin, std::size_t end, bool rtl,
        std::vector<ShapedGlyph>& out, std::string_view language = {});
    /// As shape, in one go with the text around as context and never through
    /// the cache: what shaping word by word must agree with.
    void shape_whole(Face& face, Style const& style, std::u32string const& text, std::size_t begin, std::size_t end,
        bool rtl, std::vector<ShapedGlyph>& out, std::string_view language = {});
    /// Words kept shaped, those met once so far included.
    std::size_t cached_words() const { return m_words.size() + m_once.size(); }
    /// `subpixel` (0..SUBPIXEL_BINS-1) shifts the outline right by that many
    /// thirds of a pixel, so glyphs sit where the advances put them.
    GlyphImage glyph(Face& face, Style const& style, std::uint32_t glyph_id, std::uint32_t subpixel = 0);
    static constexpr std::uint32_t SUBPIXEL_BINS = 3;
    /// Ascent and descent (positive, pixels) of a face at a style.
    std::pair<float, float> metrics(Face& face, Style const& style);

private:
    struct GlyphKey {
        std::uint32_t face;
        std::uint32_t size_64;
        std::uint32_t weight;
        std::uint32_t opsz;
        std::uint32_t glyph;
        bool italic;
        std::uint32_t subpixel;
        bool operator==(GlyphKey const&) const = default;
    };
    struct GlyphKeyHash {
        std::size_t operator()(GlyphKey const& k) const;
    };
    struct CachedGalley {
        std::shared_ptr<galley::Galley> galley;
        bool used = true;
    };
    /// Shaped words are found by the text a key of their face and style
    /// leads, without making a string to look one up.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::u32string_view key) const;
    };
    struct WordEqual {
        using is_transparent = void;
        bool operator()(std::u32string_view a, std::u32string_view b) const { return a == b; }
    };
    static constexpr std::size_t MAX_CACHED_WORDS = 16384;
    /// Words met in one layout only so far, kept at most.
    static constexpr std::size_t MAX_ONCE_WORDS = 512;
    /// Glyphs the kept words hold at most, whatever their count.
    static constexpr std::size_t MAX_CACHED_WORD_GLYPHS = std::size_t(1) << 19;
    /// Chars of the longest word kept.
    static constexpr std::size_t MAX_CACHED_WORD_CHARS = 64;
    /// Words shaped together, at most, before a run is shaped whole.
    static constexpr std::size_t MAX_WORD_JOINS = 8;
    struct ShapedWord {
        /// Clusters counted from the word's first char.
        std::vector<ShapedGlyph> glyphs;
        /// Shaped alone it is what it is after any other word, and before.
        bool alone_at_start = true;
        bool alone_at_end = true;
    };

    std::vector<int> const& family_list(FontFamily const& family);
    bool allocate(std::size_t w, std::size_t h, std::array<std::size_t, 2>& pos);
    void clear_atlas();
    /// Loads a face; its index among the loaded faces, or -1 when FreeType refuses it.
    int load_face(std::string const& name, FontData const& data);
    /// The loaded face (global index) that fontconfig offers for `c`, or -1.
    int system_face_for(FontFamily const& family, char32_t c, std::string_view language);
    /// The place of a loaded face in the family's list, appending it when new.
    int place_in_family(FontFamily const& family, int global);

    FontDefinitions m_definitions;
    float m_pixels_per_point;
    std::uint64_t m_generation = 1;
    void* m_library = nullptr; // FT_Library
    std::vector<std::unique_ptr<Face>> m_faces;
    std::map<std::string, int> m_face_by_name;
    std::map<FontFamily, std::vector<int>> m_family_faces;
    std::vector<int> m_empty_family;
    // Fallback through fontconfig: every answer for a code point is kept, "no
    // face" included, so only the first char of its kind costs a query.
    std::unique_ptr<SystemFallback> m_fallback;
    std::vector<std::string> m_languages; ///< interned, for the keys below
    std::unordered_map<std::uint64_t, int> m_system_face_of;
    std::map<std::string, int> m_face_by_file; ///< "path#index" of faces loaded as fallbacks
    std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> m_glyphs;
    std::unordered_map<std::uint64_t, CachedGalley> m_galleys;
    /// Words shaped alone, keyed by face, style, script and language
    /// followed by the word.
    std::unordered_map<std::u32string, ShapedWord, WordHash, WordEqual> m_words;
    /// Words shaped once and not asked for since, keyed alike. A text that
    /// changes with every edit (a column, a count, the word being typed)
    /// brings a word never seen again each time: kept with the others, they
    /// would fill the cache with thousands of them.
    std::unordered_map<std::u32string, ShapedWord, WordHash, WordEqual> m_once;
    std::u32string m_word_key; ///< the key being looked up, its room kept
    std::size_t m_word_glyphs = 0; ///< glyphs of the kept words
    ShapedWord m_long_word; ///< the last word too long to keep

    // The atlas: shelves of glyphs, white texel block at the top-left.
    texture::ColorImage m_atlas;
    std::size_t m_shelf_x = 0, m_shelf_y = 0, m_shelf_h = 0;
    bool m_atlas_whole_dirty = true;
    bool m_atlas_full = false;
    std::size_t m_dirty_min_y = 0, m_dirty_max_y = 0;
};

/// The atlas is this wide; it starts ATLAS_MIN_HEIGHT high and doubles up to
/// ATLAS_MAX_HEIGHT before it is emptied.
inline constexpr std::size_t ATLAS_WIDTH = 1024;
inline constexpr std::size_t ATLAS_MIN_HEIGHT = 256;
inline constexpr std::size_t ATLAS_MAX_HEIGHT = 1024;

} // namespace gui::fonts

namespace gui {
using fonts::FontDefinitions;
using fonts::Fonts;
} // namespace gui
