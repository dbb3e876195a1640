// Lays a LayoutJob out into a Galley: chars are split into runs of one
// section, font and direction, each run is shaped once, rows are broken at
// line-break opportunities (or anywhere, between graphemes), and then placed
// in visual order on pixel-snapped baselines. Each of those steps is a pass of
// its own below; they share the per-char arrays of a TextLayout.

#include "gui/text_layout.hpp"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <tuple>

#include "wendle_shared/utf8.hpp"

namespace gui::fonts {

using galley::Decoration;
using galley::Galley;
using galley::LayoutJob;
using galley::Row;
using math::Rect;

namespace text_layout {

    namespace {

        constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

        bool is_rtl_char(char32_t c)
        {
            return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
                || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
        }

        // The end of the paragraph (the next line break, or the text's end) from `begin`.
        std::size_t paragraph_end(std::u32string const& chars, std::size_t begin)
        {
            std::size_t end = begin;
            while (end < chars.size() && chars[end] != U'\n')
                ++end;
            return end;
        }

        /// One line and one character break iterator per thread, given each
        /// text in turn: opening one builds its rules anew, which costs more
        /// than breaking a line of text.
        class BreakIterators {
        public:
            BreakIterators() = default;
            BreakIterators(BreakIterators const&) = delete;
            BreakIterators& operator=(BreakIterators const&) = delete;
            ~BreakIterators()
            {
                for (UBreakIterator* it : m_open) {
                    if (it != nullptr)
                        ubrk_close(it);
                }
            }

            /// The iterator of the kind over `units`, or none when ICU fails.
            UBreakIterator* over(bool line, std::vector<UChar> const& units)
            {
                UBreakIterator*& it = m_open[line ? 1 : 0];
                UErrorCode err = U_ZERO_ERROR;
                if (it == nullptr) {
                    it = ubrk_open(line ? UBRK_LINE : UBRK_CHARACTER, "", nullptr, 0, &err);
                    if (U_FAILURE(err)) {
                        it = nullptr;
                        return nullptr;
                    }
                }
                ubrk_setText(it, units.data(), static_cast<int32_t>(units.size()), &err);
                return U_FAILURE(err) ? nullptr : it;
            }

        private:
            std::array<UBreakIterator*, 2> m_open {};
        };

        /// Below the first combining mark every char starts a grapheme of its
        /// own, but for a line feed after a carriage return.
        constexpr char32_t FIRST_MARK = 0x0300;

        /// Whether the graphemes of `chars` are found without ICU (nor the
        /// text as UTF-16).
        bool plain_graphemes(std::u32string const& chars)
        {
            return std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c < FIRST_MARK; });
        }

        /// The graphemes of chars for which plain_graphemes holds.
        void walk_plain_graphemes(std::u32string const& chars, std::vector<char>& out)
        {
            std::size_t const n = chars.size();
            out.assign(n + 1, 1);
            for (std::size_t i = 1; i < n; ++i)
                out[i] = chars[i - 1] == U'\r' && chars[i] == U'\n' ? 0 : 1;
        }

        // Bidi levels of the paragraph of chars [begin, end); true when the
        // paragraph runs right to left (its first strong char is). The text
        // as UTF-16 is asked of `utf16` only for a paragraph with such chars.
        template<class Utf16Of>
        bool find_levels(std::u32string const& chars, Utf16Of const& utf16, std::size_t begin, std::size_t end,
            std::vector<std::uint8_t>& levels)
        {
            bool any_rtl = false;
            for (std::size_t i = begin; i < end && !any_rtl; ++i)
                any_rtl = is_rtl_char(chars[i]);
            if (!any_rtl)
                return false; // all zero already
            Utf16 const& text = utf16();
            std::size_t first = text.unit_of_char[begin];
            auto length = static_cast<int32_t>(text.unit_of_char[end] - first);
            UErrorCode err = U_ZERO_ERROR;
            UBiDi* bidi = ubidi_openSized(length, 0, &err);
            ubidi_setPara(bidi, text.units.data() + first, length, UBIDI_DEFAULT_LTR, nullptr, &err);
            bool rtl = false;
            if (U_SUCCESS(err)) {
                for (std::size_t i = begin; i < end; ++i)
                    levels[i] = ubidi_getLevelAt(bidi, static_cast<int32_t>(text.unit_of_char[i] - first));
                rtl = ubidi_getParaLevel(bidi) % 2 == 1;
            }
            ubidi_close(bidi);
            return rtl;
        }

    } // namespace

    Utf16::Utf16(std::u32string const& chars)
    {
        assign(chars);
    }

    void Utf16::assign(std::u32string const& chars)
    {
        units.clear();
        unit_of_char.clear();
        char_of_unit.clear();
        units.reserve(chars.size());
        unit_of_char.reserve(chars.size() + 1);
        char_of_unit.reserve(chars.size() + 1);
        for (std::size_t i = 0; i < chars.size(); ++i) {
            char32_t c = chars[i];
            unit_of_char.push_back(units.size());
            if (c < 0x10000) {
                units.push_back(static_cast<UChar>(c));
                char_of_unit.push_back(i);
            } else {
                units.push_back(static_cast<UChar>(U16_LEAD(c)));
                units.push_back(static_cast<UChar>(U16_TRAIL(c)));
                char_of_unit.push_back(i);
                char_of_unit.push_back(i);
            }
        }
        unit_of_char.push_back(units.size());
        char_of_unit.push_back(chars.size());
    }

    void find_breaks(Utf16 const& text, std::u32string const& chars, bool line, std::vector<char>& out)
    {
        std::size_t n = chars.size();
        out.assign(n + 1, 0);
        out[0] = 1;
        out[n] = 1;
        if (n == 0)
            return;
        if (!line && plain_graphemes(chars)) {
            walk_plain_graphemes(chars, out);
            return;
        }
        thread_local BreakIterators iterators;
        UBreakIterator* it = iterators.over(line, text.units);
        if (it == nullptr) {
            std::fill(out.begin(), out.end(), 1);
            return;
        }
        for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
            out[text.char_of_unit[static_cast<std::size_t>(p)]] = 1;
    }

    Chars decode(LayoutJob const& job)
    {
        Chars chars;
        decode(job, chars);
        return chars;
    }

    void decode(LayoutJob const& job, Chars& chars)
    {
        std::string const& text = job.text;
        chars.text.clear();
        chars.section_of.clear();
        // The char offsets stay with the galley: room for just them, counted
        // as the bytes that start a char (exact for sound UTF-8).
        std::size_t const starts = static_cast<std::size_t>(
            std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        chars.byte_of = {};
        chars.text.reserve(starts);
        chars.byte_of.reserve(starts + 1);
        chars.section_of.reserve(starts);
        std::size_t sec = 0;
        for (std::size_t at = 0; at < text.size();) {
            // ASCII, most of what is laid out, needs no decoder.
            auto const byte = static_cast<unsigned char>(text[at]);
            auto const d
                = byte < 0x80 ? wendle_shared::utf8::Decoded { byte, 1 } : wendle_shared::utf8::decode(text, at);
            while (sec + 1 < job.sections.size() && at >= job.sections[sec].byte_end)
                ++sec;
            chars.text.push_back(d.code_point);
            chars.byte_of.push_back(static_cast<std::uint32_t>(at));
            chars.section_of.push_back(static_cast<std::uint32_t>(sec));
            at += d.length;
        }
        chars.byte_of.push_back(static_cast<std::uint32_t>(text.size()));
        if (!job.break_on_newline) {
            for (char32_t& c : chars.text) {
                if (c == U'\n' || c == U'\r')
                    c = U' ';
            }
        }
    }

    float next_tab_stop(float x, float interval)
    {
        if (!(interval > 0.0f) || !std::isfinite(x))
            return x;
        // A hair's breadth short of a stop counts as on it, so float error never
        // leaves a tab almost no width.
        return (std::floor(x / interval + 1e-3f) + 1.0f) * interval;
    }

    float BreakInput::width_at(std::size_t i, float x) const
    {
        if (tab_interval[i] > 0.0f)
            return leading[i] + next_tab_stop(x + leading[i], tab_interval[i]) - (x + leading[i]);
        return advance[i] + leading[i];
    }

    namespace {

        /// Whether break_rows would end a row anywhere but at a line break:
        /// the test it makes before it ends one, on each paragraph's first
        /// row.
        bool wraps(BreakInput const& in)
        {
            std::u32string const& shaped = in.text;
            std::size_t const n = shaped.size();
            for (std::size_t p0 = 0; p0 < n;) {
                std::size_t const p1 = paragraph_end(shaped, p0);
                float x = 0.0f;
                for (std::size_t i = p0; i < p1; ++i) {
                    float const w = in.width_at(i, x);
                    if (x + w > in.max_width + 0.01f && i > p0 && !wendle_shared::utf8::is_white_space(shaped[i]))
                        return true;
                    x += w;
                }
                p0 = p1 + 1;
            }
            return false;
        }

    } // namespace

    std::vector<Plan> break_rows(BreakInput const& in)
    {
        std::u32string const& shaped = in.text;
        std::size_t const n = shaped.size();
        std::vector<Plan> plans;
        for (std::size_t p0 = 0; p0 <= n;) {
            std::size_t p1 = paragraph_end(shaped, p0);
            std::size_t row_start = p0;
            std::size_t last_break = NONE;
            float x = 0.0f;
            for (std::size_t i = p0; i < p1; ++i) {
                if (i > row_start && in.breaks[i] && in.graphemes[i])
                    last_break = i;
                float w = in.width_at(i, x);
                bool space = wendle_shared::utf8::is_white_space(shaped[i]);
                if (x + w > in.max_width + 0.01f && i > row_start && !space) {
                    std::size_t b = last_break != NONE && last_break > row_start ? last_break : i;
                    while (b > row_start + 1 && !in.graphemes[b])
                        --b;
                    if (b <= row_start) {
                        b = row_start + 1;
                        while (b < p1 && !in.graphemes[b])
                            ++b;
                    }
                    plans.push_back({ row_start, b, false });
                    row_start = b;
                    last_break = NONE;
                    x = 0.0f;
                    for (std::size_t k = b; k < i; ++k)
                        x += in.width_at(k, x);
                    w = in.width_at(i, x);
                }
                x += w;
            }
            plans.push_back({ row_start, p1, p1 < n });
            if (p1 >= n)
                break;
            p0 = p1 + 1;
        }
        return plans;
    }

    namespace {

        // Sub-runs of a row in visual order.
        struct Sub {
            std::size_t run;
            std::size_t begin, end;
        };

        // Where the pen ends on a row: after its chars, and after the ellipsis too.
        struct PenEnd {
            float chars = 0.0f;
            float all = 0.0f;
        };

        // Ascent, descent and height of a row, in pixels.
        struct RowMetrics {
            float ascent = 0.0f, descent = 0.0f, forced = 0.0f;
            /// Ascent and descent of the run whose line height sets the row's.
            float forced_ascent = -1.0f, forced_descent = 0.0f;
            float height = 0.0f, baseline = 0.0f;
        };

        // The overflow character that ends an elided text.
        struct Ellipsis {
            std::vector<ShapedGlyph> glyphs;
            Fonts::Style style {};
            int face = -1;
            std::uint32_t section = 0;
            float width = 0.0f;
        };

        constexpr char32_t ASCII = 0x80;
        constexpr std::int16_t UNKNOWN = -2;

        /// The face of each ASCII char in a family, as face_for finds it
        /// (UNKNOWN until asked). An ASCII char takes the family's first face
        /// that draws it whatever comes before it, and faces only ever join
        /// the end of a family's list, so the answer holds for as long as
        /// the font set does: kept per thread for the set of one generation
        /// (which no other set, or the same one after a change, ever has).
        std::array<std::int16_t, ASCII>& ascii_faces(Fonts const& fonts, FontFamily const& family)
        {
            struct Kept {
                std::uint64_t generation = 0;
                std::vector<std::pair<FontFamily, std::array<std::int16_t, ASCII>>> families;
            };
            thread_local Kept kept;
            if (kept.generation != fonts.generation()) {
                kept.generation = fonts.generation();
                kept.families.clear();
            }
            for (auto& [known, faces] : kept.families) {
                if (known == family)
                    return faces;
            }
            constexpr std::size_t MAX_FAMILIES = 16;
            if (kept.families.size() >= MAX_FAMILIES)
                kept.families.erase(kept.families.begin());
            auto& added = kept.families.emplace_back(family, std::array<std::int16_t, ASCII> {});
            added.second.fill(UNKNOWN);
            return added.second;
        }

        /// The per-char arrays of a layout, kept from one to the next on a
        /// thread so that laying out a line asks for no room but what its
        /// galley keeps. Given back after a text long enough that keeping
        /// its room would hold memory for nothing.
        struct Scratch {
            Chars chars;
            Utf16 utf16 { std::u32string {} };
            std::vector<std::uint8_t> levels;
            std::vector<Run> runs;
            std::vector<std::size_t> run_of;
            std::vector<float> advance;
            std::vector<std::size_t> cluster_start;
            std::vector<std::size_t> cluster_len;
            std::vector<float> leading;
            std::vector<float> tab_interval;
            std::vector<char> graphemes;
            std::vector<char> breaks;
            std::vector<std::pair<std::size_t, bool>> paragraphs;
            std::vector<float> tab_interval_of_section;
            std::vector<float> char_left;
            std::vector<Sub> subs;
            /// Glyph lists of runs laid out before, emptied, for new runs.
            std::vector<std::vector<ShapedGlyph>> spare_glyphs;
            bool busy = false;

            static constexpr std::size_t KEPT_CHARS = 1u << 11;

            /// Everything empty, as a fresh one is.
            void reset()
            {
                for (Run& run : runs) {
                    run.glyphs.clear();
                    spare_glyphs.push_back(std::move(run.glyphs));
                }
                runs.clear();
                paragraphs.clear();
                tab_interval_of_section.clear();
            }
        };

        /// The glyph images a layout asked the font set for lately, found
        /// again without its map: a row asks for every glyph it draws, and
        /// nearly all of them were drawn on the rows before. An image stays
        /// where it is in the atlas until the atlas is emptied, which gives
        /// the font set a new generation (as every other set has its own),
        /// so the generation and the face keep an entry true. Blank glyphs,
        /// and those the atlas had no room for, are asked for each time.
        class GlyphImages {
        public:
            GlyphImage const& find(
                Fonts& fonts, Face& face, Fonts::Style const& style, std::uint32_t glyph, std::uint32_t bin)
            {
                Key const key { fonts.generation(), &face, style.size_px, style.weight,
                    style.optical_size.value_or(-1.0f), style.optical_size.has_value(), style.italic, glyph, bin };
                Entry& entry = m_entries[key.hash() % SIZE];
                if (entry.image.valid && entry.key == key)
                    return entry.image;
                GlyphImage const image = fonts.glyph(face, style, glyph, bin);
                if (!image.valid) {
                    m_blank = image;
                    return m_blank;
                }
                entry = { key, image };
                return entry.image;
            }

        private:
            struct Key {
                std::uint64_t generation;
                Face const* face;
                float size_px, weight, optical_size;
                bool has_optical_size, italic;
                std::uint32_t glyph, bin;
                bool operator==(Key const&) const = default;
                std::size_t hash() const
                {
                    std::uint64_t h = reinterpret_cast<std::uintptr_t>(face) ^ generation;
                    for (std::uint64_t v : { std::uint64_t(std::bit_cast<std::uint32_t>(size_px)),
                             std::uint64_t(std::bit_cast<std::uint32_t>(weight)), std::uint64_t(glyph) << 2 | bin })
                        h = (h ^ v) * 0x100000001b3ull;
                    return static_cast<std::size_t>(h ^ (h >> 29));
                }
            };
            struct Entry {
                Key key {};
                GlyphImage image;
            };
            static constexpr std::size_t SIZE = 2048;
            std::array<Entry, SIZE> m_entries {};
            GlyphImage m_blank;
        };

        GlyphImages& glyph_images()
        {
            thread_local std::unique_ptr<GlyphImages> kept = std::make_unique<GlyphImages>();
            return *kept;
        }

        /// The thread's scratch, or one of its own while that is in use.
        class ScratchLease {
        public:
            ScratchLease()
            {
                thread_local Scratch kept;
                if (kept.busy) {
                    m_own = std::make_unique<Scratch>();
                    m_scratch = m_own.get();
                } else {
                    m_scratch = &kept;
                }
                m_scratch->busy = true;
                m_scratch->reset();
            }
            ScratchLease(ScratchLease const&) = delete;
            ScratchLease& operator=(ScratchLease const&) = delete;
            ~ScratchLease()
            {
                if (m_scratch->chars.text.capacity() > Scratch::KEPT_CHARS)
                    *m_scratch = Scratch {};
                m_scratch->busy = false;
            }
            Scratch& operator*() const { return *m_scratch; }

        private:
            std::unique_ptr<Scratch> m_own;
            Scratch* m_scratch = nullptr;
        };

        class TextLayout {
        public:
            TextLayout(Fonts& fonts, LayoutJob& job, Scratch& scratch)
                : m_fonts(fonts)
                , m_job(job)
                , m_ppp(fonts.pixels_per_point())
                , m_s(scratch)
                , m_chars((decode(job, scratch.chars), scratch.chars))
                , m_n(m_chars.text.size())
            {
            }

            std::shared_ptr<Galley> run();

        private:
            Fonts::Style style_of(std::uint32_t s) const;
            FontFamily const& family_of(std::uint32_t s) const { return m_job.sections[s].format.font_id.family; }
            std::string const& language_of(std::uint32_t s) const { return m_job.sections[s].format.language; }

            void itemize();
            void shape_runs();
            void measure_clusters(Run const& run);
            float tab_interval_of(std::uint32_t section);
            void find_leading_space();
            BreakInput break_input(std::vector<char> const& breaks) const;
            std::vector<Plan> break_rows();
            bool paragraph_rtl(std::size_t begin) const;
            void elide(std::vector<Plan>& plans);
            void hang_trailing_space(std::vector<Plan> const& plans);
            void split_run(std::size_t run, std::size_t begin, std::size_t end, std::uint8_t level);

            Row place_row(Plan const& plan, bool first, bool last, float& y_px);
            /// The row's sub-runs, in the scratch's room.
            std::vector<Sub> const& visual_order(Plan const& plan);
            RowMetrics row_metrics(
                Plan const& plan, std::vector<Sub> const& subs, bool ellipsis, float min_height_px, float y_px);
            PenEnd place_glyphs(Plan const& plan, std::vector<Sub> const& subs, bool ellipsis, float baseline, Row& row,
                std::vector<float>& char_left);
            void place_carets(Plan const& plan, std::vector<float> const& char_left, Row& row) const;
            void decorate(Plan const& plan, RowMetrics const& m, float y_px, Row& row) const;
            /// Ascent and descent (whole pixels) of the font char `i` is drawn in.
            std::pair<float, float> run_extent(std::size_t i) const;
            std::pair<float, float> visible_extent(Plan const& plan, Row const& row, float pen_end) const;
            void align(Galley& galley, std::vector<bool> const& rtl_rows, float widest) const;

            /// The text as UTF-16, made the first time ICU needs it.
            Utf16 const& utf16()
            {
                if (!m_utf16_made) {
                    m_s.utf16.assign(m_chars.text);
                    m_utf16_made = true;
                }
                return m_s.utf16;
            }

            Fonts& m_fonts;
            LayoutJob& m_job;
            float const m_ppp;
            Scratch& m_s;
            Chars& m_chars;
            std::size_t const m_n;
            bool m_utf16_made = false;

            // Per char: bidi level, run, advance (pixels), cluster and leading space.
            std::vector<std::uint8_t>& m_levels = m_s.levels;
            std::vector<Run>& m_runs = m_s.runs;
            std::vector<std::size_t>& m_run_of = m_s.run_of;
            std::vector<float>& m_advance = m_s.advance;
            std::vector<std::size_t>& m_cluster_start = m_s.cluster_start;
            std::vector<std::size_t>& m_cluster_len = m_s.cluster_len;
            std::vector<float>& m_leading = m_s.leading;
            std::vector<float>& m_tab_interval = m_s.tab_interval;
            std::vector<char>& m_graphemes = m_s.graphemes;
            // Where each paragraph begins, and whether it runs right to left.
            std::vector<std::pair<std::size_t, bool>>& m_paragraphs = m_s.paragraphs;
            std::vector<float>& m_tab_interval_of_section = m_s.tab_interval_of_section;
            bool m_elided = false;
            Ellipsis m_ellipsis;
        };

        Fonts::Style TextLayout::style_of(std::uint32_t s) const
        {
            galley::TextFormat const& f = m_job.sections[s].format;
            return Fonts::Style { std::clamp(std::isfinite(f.font_id.size) ? f.font_id.size : 14.0f, 0.1f, 1000.0f)
                    * m_ppp,
                f.weight, f.optical_size, f.italic };
        }

        // Levels per paragraph, then runs of one section, face and level.
        void TextLayout::itemize()
        {
            std::u32string const& shaped = m_chars.text;
            std::vector<std::uint32_t> const& section_of = m_chars.section_of;
            m_levels.assign(m_n, 0);
            m_run_of.assign(m_n, NONE);
            std::array<std::int16_t, ASCII>* ascii_face = nullptr;
            FontFamily const* ascii_family = nullptr;
            for (std::size_t p0 = 0; p0 <= m_n;) {
                std::size_t p1 = paragraph_end(shaped, p0);
                m_paragraphs.emplace_back(p0,
                    find_levels(
                        shaped, [this]() -> Utf16 const& { return utf16(); }, p0, p1, m_levels));
                int prev_face = -1;
                std::uint32_t prev_section = std::numeric_limits<std::uint32_t>::max();
                for (std::size_t i = p0; i < p1; ++i) {
                    FontFamily const& family = family_of(section_of[i]);
                    if (section_of[i] != prev_section) {
                        prev_face = -1;
                        if (ascii_family == nullptr || !(*ascii_family == family)) {
                            ascii_family = &family;
                            ascii_face = &ascii_faces(m_fonts, family);
                        }
                    }
                    bool const tab = shaped[i] == U'\t';
                    // A tab is blank space: it takes the face of a space, not of
                    // whichever font happens to map the control char (whose
                    // ascent would stretch the row).
                    char32_t const c = tab ? U' ' : shaped[i];
                    int face = c < ASCII ? (*ascii_face)[c] : UNKNOWN;
                    if (face == UNKNOWN) {
                        face = m_fonts.face_for(family, c, tab ? -1 : prev_face, language_of(section_of[i]));
                        // A char no face draws takes the face before it.
                        if (c < ASCII && m_fonts.has_glyph(family, c))
                            (*ascii_face)[c] = static_cast<std::int16_t>(face);
                    }
                    prev_face = face;
                    prev_section = section_of[i];
                    if (!tab && !m_runs.empty() && !m_runs.back().tab && m_runs.back().end == i
                        && m_runs.back().section == section_of[i] && m_runs.back().face == face
                        && m_runs.back().level == m_levels[i]) {
                        m_runs.back().end = i + 1;
                    } else {
                        m_runs.push_back({ i, i + 1, section_of[i], face, m_levels[i], {}, tab });
                        if (!m_s.spare_glyphs.empty()) {
                            m_runs.back().glyphs = std::move(m_s.spare_glyphs.back());
                            m_s.spare_glyphs.pop_back();
                        }
                    }
                    m_run_of[i] = m_runs.size() - 1;
                }
                if (p1 >= m_n)
                    break;
                p0 = p1 + 1;
            }
        }

        void TextLayout::shape_runs()
        {
            m_advance.assign(m_n, 0.0f);
            m_cluster_start.assign(m_n, 0);
            m_cluster_len.assign(m_n, 1);
            m_tab_interval.assign(m_n, 0.0f);
            for (Run& run : m_runs) {
                if (run.face < 0)
                    continue;
                if (run.tab) {
                    // Its width comes when the row is known; a cluster of its own.
                    for (std::size_t i = run.begin; i < run.end; ++i) {
                        m_cluster_start[i] = i;
                        m_tab_interval[i] = tab_interval_of(run.section);
                    }
                    continue;
                }
                m_fonts.shape(m_fonts.face(family_of(run.section), run.face), style_of(run.section), m_chars.text,
                    run.begin, run.end, run.level % 2 == 1, run.glyphs, language_of(run.section));
                measure_clusters(run);
            }
        }

        // Clusters: each glyph's cluster is the first char it stands for; chars
        // up to the next cluster belong to it and share its advance.
        void TextLayout::measure_clusters(Run const& run)
        {
            // Done in the per-char arrays themselves, with no sort and no
            // room of its own, as it is for every run laid out: a char
            // some glyph names is marked (length 0) and gathers the
            // advances of its glyphs in their order.
            for (ShapedGlyph const& g : run.glyphs) {
                if (g.cluster < run.begin || g.cluster >= run.end)
                    continue;
                m_cluster_len[g.cluster] = 0;
                m_advance[g.cluster] += g.x_advance;
            }
            m_cluster_len[run.begin] = 0;
            float spacing = m_job.sections[run.section].format.extra_letter_spacing * m_ppp;
            for (std::size_t b = run.begin; b < run.end;) {
                std::size_t e = b + 1;
                while (e < run.end && m_cluster_len[e] != 0)
                    ++e;
                float const advance = (m_advance[b] + spacing) / static_cast<float>(e - b);
                for (std::size_t i = b; i < e; ++i) {
                    m_cluster_start[i] = b;
                    m_cluster_len[i] = e - b;
                    m_advance[i] = advance;
                }
                b = e;
            }
        }

        float TextLayout::tab_interval_of(std::uint32_t section)
        {
            if (m_tab_interval_of_section.empty())
                m_tab_interval_of_section.assign(m_job.sections.size(), -1.0f);
            float& interval = m_tab_interval_of_section[section];
            if (interval >= 0.0f)
                return interval;
            Fonts::Style const style = style_of(section);
            if (m_job.tab_width && std::isfinite(*m_job.tab_width) && *m_job.tab_width > 0.0f) {
                interval = *m_job.tab_width * m_ppp;
                return interval;
            }
            float space = 0.0f;
            int const face = m_fonts.face_for(family_of(section), U' ', -1, language_of(section));
            if (face >= 0) {
                std::vector<ShapedGlyph> glyphs;
                m_fonts.shape(m_fonts.face(family_of(section), face), style, U" ", 0, 1, false, glyphs);
                for (ShapedGlyph const& g : glyphs)
                    space += g.x_advance;
            }
            // A font without a usable space still gets stops an em apart.
            interval = space > 0.0f ? 4.0f * space : style.size_px;
            return interval;
        }

        // Leading space before a section belongs to its first char.
        void TextLayout::find_leading_space()
        {
            m_leading.assign(m_n, 0.0f);
            std::vector<std::uint32_t> const& byte_of = m_chars.byte_of;
            for (galley::LayoutSection const& s : m_job.sections) {
                if (s.leading_space == 0.0f)
                    continue;
                auto first = static_cast<std::size_t>(
                    std::lower_bound(byte_of.begin(), byte_of.end() - 1, s.byte_begin) - byte_of.begin());
                if (first < m_n)
                    m_leading[first] = s.leading_space * m_ppp;
            }
        }

        BreakInput TextLayout::break_input(std::vector<char> const& breaks) const
        {
            float const max_w = m_job.wrap.max_width > 0.0f ? m_job.wrap.max_width * m_ppp : 0.0f;
            return { m_chars.text, m_advance, m_leading, m_tab_interval, m_graphemes, breaks, max_w };
        }

        std::vector<Plan> TextLayout::break_rows()
        {
            // Where rows may break is read only once a row is too wide: a text
            // whose every paragraph fits on its row spares asking ICU.
            if (m_job.wrap.break_anywhere || !wraps(break_input(m_graphemes)))
                return text_layout::break_rows(break_input(m_graphemes));
            find_breaks(utf16(), m_chars.text, true, m_s.breaks);
            return text_layout::break_rows(break_input(m_s.breaks));
        }

        bool TextLayout::paragraph_rtl(std::size_t begin) const
        {
            auto after = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), begin,
                [](std::size_t b, std::pair<std::size_t, bool> const& p) { return b < p.first; });
            return after != m_paragraphs.begin() && std::prev(after)->second;
        }

        // Cuts the rows beyond max_rows; the last row kept makes room for the
        // overflow character and loses its trailing spaces.
        void TextLayout::elide(std::vector<Plan>& plans)
        {
            std::uint32_t max_rows = std::max<std::uint32_t>(m_job.wrap.max_rows, 1);
            if (plans.size() > max_rows) {
                plans.resize(max_rows);
                m_elided = true;
            }
            if (!m_elided || !m_job.wrap.overflow_character)
                return;
            float const max_w = m_job.wrap.max_width > 0.0f ? m_job.wrap.max_width * m_ppp : 0.0f;
            Plan& last = plans.back();
            Ellipsis& e = m_ellipsis;
            std::size_t const end = std::min(last.end, m_n);
            e.section = m_n == 0 ? 0 : m_chars.section_of[end == 0 ? 0 : end - 1];
            e.face = m_fonts.face_for(family_of(e.section), *m_job.wrap.overflow_character, -1, language_of(e.section));
            if (e.face >= 0) {
                e.style = style_of(e.section);
                std::u32string mark(1, *m_job.wrap.overflow_character);
                m_fonts.shape(m_fonts.face(family_of(e.section), e.face), e.style, mark, 0, 1, false, e.glyphs);
                for (ShapedGlyph const& g : e.glyphs)
                    e.width += g.x_advance;
            }
            BreakInput const widths = break_input(m_graphemes);
            auto row_width = [&](std::size_t b, std::size_t end) {
                float w = 0.0f;
                for (std::size_t i = b; i < end; ++i)
                    w += widths.width_at(i, w);
                return w;
            };
            while (last.end > last.begin && row_width(last.begin, last.end) + e.width > max_w + 0.01f) {
                --last.end;
                while (last.end > last.begin && !m_graphemes[last.end])
                    --last.end;
            }
            while (last.end > last.begin && wendle_shared::utf8::is_white_space(m_chars.text[last.end - 1]))
                --last.end;
            last.newline = false;
        }

        // The white space that ends a row takes its paragraph's direction, as at
        // the end of any line of bidirectional text: levels found over the whole
        // paragraph leave a space between two words of the other direction
        // inside their run, so the space at a wrap point would sit beside the
        // word before it, inside the row, instead of at the row's visual end.
        void TextLayout::hang_trailing_space(std::vector<Plan> const& plans)
        {
            for (Plan const& plan : plans) {
                std::size_t const end = plan.end;
                // A cluster running on past the row keeps its run whole.
                if (end < m_n && end > plan.begin && m_run_of[end] != NONE && m_run_of[end] == m_run_of[end - 1]
                    && m_cluster_start[end] != end)
                    continue;
                std::size_t begin = end;
                while (begin > plan.begin && wendle_shared::utf8::is_white_space(m_chars.text[begin - 1]))
                    --begin;
                while (begin < end && m_cluster_start[begin] != begin)
                    ++begin;
                auto const level = static_cast<std::uint8_t>(paragraph_rtl(plan.begin) ? 1 : 0);
                for (std::size_t i = begin; i < end;) {
                    std::size_t const ri = m_run_of[i];
                    std::size_t const e = std::min(end, m_runs[ri].end);
                    if (m_runs[ri].level != level)
                        split_run(ri, i, e, level);
                    i = e;
                }
            }
        }

        // Gives chars [begin, end) of a run a run of their own at `level`; the
        // glyphs already shaped are kept, in the order of their new direction.
        void TextLayout::split_run(std::size_t run, std::size_t begin, std::size_t end, std::uint8_t level)
        {
            Run whole = std::move(m_runs[run]);
            auto piece = [&](std::size_t b, std::size_t e, std::uint8_t lv) {
                Run p { b, e, whole.section, whole.face, lv, {}, whole.tab };
                for (ShapedGlyph const& g : whole.glyphs) {
                    if (g.cluster >= b && g.cluster < e)
                        p.glyphs.push_back(g);
                }
                if (lv % 2 != whole.level % 2) {
                    bool const rtl = lv % 2 == 1;
                    std::stable_sort(
                        p.glyphs.begin(), p.glyphs.end(), [rtl](ShapedGlyph const& x, ShapedGlyph const& y) {
                            return rtl ? x.cluster > y.cluster : x.cluster < y.cluster;
                        });
                }
                return p;
            };
            std::vector<Run> pieces;
            if (whole.begin < begin)
                pieces.push_back(piece(whole.begin, begin, whole.level));
            pieces.push_back(piece(begin, end, level));
            if (end < whole.end)
                pieces.push_back(piece(end, whole.end, whole.level));
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                std::size_t const index = k == 0 ? run : m_runs.size();
                for (std::size_t i = pieces[k].begin; i < pieces[k].end; ++i)
                    m_run_of[i] = index;
                if (k == 0)
                    m_runs[run] = std::move(pieces[k]);
                else
                    m_runs.push_back(std::move(pieces[k]));
            }
            for (std::size_t i = begin; i < end; ++i)
                m_levels[i] = level;
        }

        std::vector<Sub> const& TextLayout::visual_order(Plan const& plan)
        {
            std::vector<Sub>& subs = m_s.subs;
            subs.clear();
            for (std::size_t i = plan.begin; i < plan.end;) {
                std::size_t ri = m_run_of[i];
                std::size_t e = std::min(plan.end, m_runs[ri].end);
                subs.push_back({ ri, i, e });
                i = e;
            }
            bool mixed
                = std::any_of(subs.begin(), subs.end(), [&](Sub const& s) { return m_runs[s.run].level % 2 == 1; });
            if (!mixed || subs.size() <= 1)
                return subs;
            std::vector<UBiDiLevel> sub_levels;
            for (Sub const& s : subs)
                sub_levels.push_back(m_runs[s.run].level);
            std::vector<int32_t> visual(subs.size());
            ubidi_reorderVisual(sub_levels.data(), static_cast<int32_t>(subs.size()), visual.data());
            std::vector<Sub> ordered;
            for (int32_t v : visual)
                ordered.push_back(subs[static_cast<std::size_t>(v)]);
            subs = std::move(ordered);
            return subs;
        }

        RowMetrics TextLayout::row_metrics(
            Plan const& plan, std::vector<Sub> const& subs, bool ellipsis, float min_height_px, float y_px)
        {
            RowMetrics m;
            auto take = [&](std::uint32_t section, int face_index) {
                galley::TextFormat const& f = m_job.sections[section].format;
                float a = -1.0f, d = 0.0f;
                if (face_index >= 0) {
                    std::tie(a, d) = m_fonts.metrics(m_fonts.face(f.font_id.family, face_index), style_of(section));
                    m.ascent = std::max(m.ascent, a);
                    m.descent = std::max(m.descent, d);
                }
                if (f.line_height && *f.line_height * m_ppp > m.forced) {
                    m.forced = *f.line_height * m_ppp;
                    m.forced_ascent = a;
                    m.forced_descent = d;
                }
            };
            for (Sub const& s : subs)
                take(m_runs[s.run].section, m_runs[s.run].face);
            if (subs.empty()) {
                std::uint32_t section = m_n == 0 ? 0 : m_chars.section_of[std::min(plan.begin, m_n - 1)];
                take(section, m_fonts.face_for(family_of(section), U' ', -1));
            }
            if (ellipsis)
                take(m_ellipsis.section, m_ellipsis.face);
            float natural = std::ceil(m.ascent) + std::ceil(m.descent);
            m.height = std::max(m.forced > 0.0f ? m.forced : natural, min_height_px);
            // A row whose height a run's line height sets is that run's row:
            // the run is centred in it and smaller fonts share its baseline,
            // so a code span or a footnote does not move the text around it.
            bool const led = m.forced > 0.0f && m.forced_ascent >= 0.0f;
            float const lead_ascent = led ? std::ceil(m.forced_ascent) : std::ceil(m.ascent);
            float const lead_natural = led ? lead_ascent + std::ceil(m.forced_descent) : natural;
            m.baseline = y_px + lead_ascent + std::round((m.height - lead_natural) * 0.5f);
            return m;
        }

        // The glyphs of a run's chars [begin, end). A run's glyphs follow their
        // clusters, ascending or, right to left, descending, so the row's share
        // is found by halving: a long line wrapped into many rows must not walk
        // all of its glyphs once per row.
        std::span<ShapedGlyph const> glyphs_of(Run const& run, std::size_t begin, std::size_t end)
        {
            bool const rtl = run.level % 2 == 1;
            auto const before = [&](ShapedGlyph const& g) { return rtl ? g.cluster >= end : g.cluster < begin; };
            auto const inside = [&](ShapedGlyph const& g) { return rtl ? g.cluster >= begin : g.cluster < end; };
            auto const first = std::partition_point(run.glyphs.begin(), run.glyphs.end(), before);
            auto const last = std::partition_point(first, run.glyphs.end(), inside);
            return { first, last };
        }

        // Glyphs of the row in visual order, with the left edge of each cluster.
        PenEnd TextLayout::place_glyphs(Plan const& plan, std::vector<Sub> const& subs, bool ellipsis, float baseline,
            Row& row, std::vector<float>& char_left)
        {
            // A row's glyphs stay as long as its galley: room for just them,
            // not what growing one at a time leaves spare.
            std::size_t shaped = ellipsis ? 1 : 0;
            for (Sub const& s : subs) {
                if (!m_runs[s.run].tab)
                    shaped += glyphs_of(m_runs[s.run], s.begin, s.end).size();
            }
            row.glyphs.reserve(row.glyphs.size() + shaped);
            float pen = 0.0f;
            auto add_glyph
                = [&](Face& f, Fonts::Style const& style, ShapedGlyph const& g, Color32 color, float shift_px) {
                      // Whole pixels plus a third-of-a-pixel bin: crisp glyphs whose spacing
                      // still follows the fractional advances.
                      float at = pen + g.x_offset;
                      float whole = std::floor(at);
                      // The bin rounded half up, as lround would, without a
                      // call into the maths library for every glyph.
                      float third = (at - whole) * static_cast<float>(Fonts::SUBPIXEL_BINS);
                      if (!(third >= 0.0f))
                          third = 0.0f;
                      auto bin = static_cast<std::uint32_t>(third);
                      if (third - static_cast<float>(bin) >= 0.5f)
                          ++bin;
                      if (bin == Fonts::SUBPIXEL_BINS) {
                          whole += 1.0f;
                          bin = 0;
                      }
                      GlyphImage const& img = glyph_images().find(m_fonts, f, style, g.glyph_id, bin);
                      if (img.valid) {
                          float x = whole + img.left;
                          float y = baseline - std::round(g.y_offset + shift_px) + img.top;
                          static_assert(ATLAS_WIDTH <= (1u << 15) && ATLAS_MAX_HEIGHT <= (1u << 15),
                              "a glyph keeps its atlas corner in 15 bits and its size in 16");
                          galley::Glyph out;
                          out.min = { x / m_ppp, y / m_ppp };
                          out.color = color;
                          out.atlas_x = static_cast<std::uint32_t>(img.uv.min.x);
                          out.atlas_y = static_cast<std::uint32_t>(img.uv.min.y);
                          out.colored = img.colored ? 1 : 0;
                          out.width = static_cast<std::uint16_t>(img.width);
                          out.height = static_cast<std::uint16_t>(img.height);
                          row.glyphs.push_back(out);
                      }
                      pen += g.x_advance;
                  };
            for (Sub const& s : subs) {
                Run const& run = m_runs[s.run];
                if (run.tab) {
                    for (std::size_t i = s.begin; i < s.end; ++i) {
                        pen += m_leading[i];
                        char_left[i - plan.begin] = pen;
                        float const stop = next_tab_stop(pen, m_tab_interval[i]);
                        m_advance[i] = stop - pen;
                        pen = stop;
                    }
                    continue;
                }
                galley::TextFormat const& format = m_job.sections[run.section].format;
                Fonts::Style style = style_of(run.section);
                Face& f = m_fonts.face(format.font_id.family, run.face);
                std::size_t current = NONE;
                for (ShapedGlyph const& g : glyphs_of(run, s.begin, s.end)) {
                    std::size_t cluster = m_cluster_start[g.cluster];
                    if (cluster < s.begin || cluster >= s.end)
                        continue;
                    if (cluster != current) {
                        current = cluster;
                        pen += m_leading[cluster];
                        char_left[cluster - plan.begin] = pen;
                    }
                    add_glyph(f, style, g, format.color, format.baseline_shift * m_ppp);
                    if (format.extra_letter_spacing != 0.0f
                        && (&g == &run.glyphs.back() || m_cluster_start[(&g + 1)->cluster] != cluster))
                        pen += format.extra_letter_spacing * m_ppp;
                }
                // Clusters without glyphs (rare) still get a place.
                // A cluster cut by the row's start counts from the row's start.
                for (std::size_t i = s.begin; i < s.end; ++i) {
                    std::size_t cs = std::max(m_cluster_start[i], s.begin);
                    if (std::isnan(char_left[cs - plan.begin]))
                        char_left[cs - plan.begin] = pen;
                }
            }
            float const chars_end = pen;
            if (ellipsis) {
                galley::TextFormat const& format = m_job.sections[m_ellipsis.section].format;
                Face& f = m_fonts.face(format.font_id.family, m_ellipsis.face);
                for (ShapedGlyph const& g : m_ellipsis.glyphs)
                    add_glyph(f, m_ellipsis.style, g, format.color, 0.0f);
            }
            // Blanks (spaces above all) were given room but draw nothing.
            if (row.glyphs.capacity() - row.glyphs.size() > row.glyphs.size() / 16)
                row.glyphs.shrink_to_fit();
            return { chars_end, pen };
        }

        // Carets: a char's share of its cluster, from the cluster's logical start.
        void TextLayout::place_carets(Plan const& plan, std::vector<float> const& char_left, Row& row) const
        {
            row.caret_x.resize(plan.end - plan.begin + 1);
            float end_x = 0.0f;
            for (std::size_t i = plan.begin; i < plan.end; ++i) {
                std::size_t cs = std::max(m_cluster_start[i], plan.begin);
                float x0 = char_left[cs - plan.begin];
                float cluster_w = 0.0f;
                for (std::size_t k = cs; k < std::min(cs + m_cluster_len[i], plan.end); ++k)
                    cluster_w += m_advance[k];
                float share = cluster_w / static_cast<float>(m_cluster_len[i]);
                std::size_t j = i - cs;
                bool rtl = m_levels[i] % 2 == 1;
                float caret = rtl ? x0 + cluster_w - static_cast<float>(j) * share : x0 + static_cast<float>(j) * share;
                row.caret_x[i - plan.begin] = caret / m_ppp;
                end_x = (rtl ? caret - share : caret + share) / m_ppp;
            }
            row.caret_x.back() = plan.end > plan.begin ? end_x : 0.0f;
        }

        // Backgrounds, underlines and strike-throughs, merged where they touch.
        // Lines stop at the last visible char of a row that wraps: the spaces
        // left hanging at the break are not part of what they mark.
        void TextLayout::decorate(Plan const& plan, RowMetrics const& m, float y_px, Row& row) const
        {
            std::size_t lines_end = plan.end;
            if (!plan.newline && plan.end < m_n) {
                while (lines_end > plan.begin && wendle_shared::utf8::is_white_space(m_chars.text[lines_end - 1]))
                    --lines_end;
            }
            std::size_t extent_run = NONE;
            std::pair<float, float> extent;
            for (std::size_t i = plan.begin; i < plan.end; ++i) {
                galley::TextFormat const& f = m_job.sections[m_chars.section_of[i]].format;
                float a = row.caret_x[i - plan.begin] * m_ppp;
                float share = m_advance[i];
                float left = m_levels[i] % 2 == 1 ? a - share : a;
                auto add = [&](float top, float bottom, Color32 color, bool behind) {
                    Rect rect { { left / m_ppp, top / m_ppp }, { (left + share) / m_ppp, bottom / m_ppp } };
                    if (!row.decorations.empty()) {
                        Decoration& prev = row.decorations.back();
                        if (prev.color == color && prev.behind_text == behind && prev.rect.min.y == rect.min.y
                            && std::abs(prev.rect.max.x - rect.min.x) < 0.01f) {
                            prev.rect.max.x = rect.max.x;
                            return;
                        }
                    }
                    row.decorations.push_back({ rect, color, behind });
                };
                if (!f.background.is_transparent() && f.background_expansion) {
                    if (m_run_of[i] != extent_run) {
                        extent_run = m_run_of[i];
                        extent = run_extent(i);
                    }
                    auto [ascent, descent] = extent;
                    float grow = *f.background_expansion * m_ppp;
                    add(m.baseline - ascent - grow, m.baseline + descent + grow, f.background, true);
                } else if (!f.background.is_transparent()) {
                    add(y_px, y_px + m.height, f.background, true);
                }
                if (i >= lines_end)
                    continue;
                if (!f.underline.is_empty()) {
                    float top = m.baseline + std::max(1.0f, std::round(m.descent * 0.3f));
                    add(top, top + std::max(1.0f, std::round(f.underline.width * m_ppp)), f.underline.color, false);
                }
                if (!f.strikethrough.is_empty()) {
                    float top = m.baseline - std::round(m.ascent * 0.3f);
                    add(top, top + std::max(1.0f, std::round(f.strikethrough.width * m_ppp)), f.strikethrough.color,
                        false);
                }
            }
        }

        // The part of the row that shows, in pixels: from its start to its
        // last visible (non-space) char, so the spaces that end a row hang past
        // its visual end, on the right of a left-to-right row and on the left
        // of a right-to-left one.
        std::pair<float, float> TextLayout::visible_extent(Plan const& plan, Row const& row, float pen_end) const
        {
            bool const rtl = paragraph_rtl(plan.begin);
            float left = pen_end;
            float right = 0.0f;
            for (std::size_t i = plan.begin; i < plan.end; ++i) {
                if (wendle_shared::utf8::is_white_space(m_chars.text[i]))
                    continue;
                float caret = row.caret_x[i - plan.begin] * m_ppp;
                bool const char_rtl = m_levels[i] % 2 == 1;
                left = std::min(left, char_rtl ? caret - m_advance[i] : caret);
                right = std::max(right, char_rtl ? caret : caret + m_advance[i]);
            }
            if (rtl)
                return { std::max(0.0f, left), pen_end };
            return { 0.0f, right };
        }

        std::pair<float, float> TextLayout::run_extent(std::size_t i) const
        {
            Run const& run = m_runs[m_run_of[i]];
            int face = run.face >= 0 ? run.face : m_fonts.face_for(family_of(run.section), U' ', -1);
            if (face < 0)
                return { 0.0f, 0.0f };
            auto [a, d] = m_fonts.metrics(m_fonts.face(family_of(run.section), face), style_of(run.section));
            return { std::ceil(a), std::ceil(d) };
        }

        Row TextLayout::place_row(Plan const& plan, bool first, bool last, float& y_px)
        {
            Row row;
            row.char_begin = static_cast<std::uint32_t>(plan.begin);
            row.char_end = static_cast<std::uint32_t>(plan.end);
            row.ends_with_newline = plan.newline;
            bool const ellipsis = m_elided && last && m_ellipsis.face >= 0;

            std::vector<Sub> const& subs = visual_order(plan);
            float const min_height = first ? std::max(0.0f, m_job.first_row_min_height) * m_ppp : 0.0f;
            RowMetrics const m = row_metrics(plan, subs, ellipsis, std::isfinite(min_height) ? min_height : 0.0f, y_px);
            std::vector<float>& char_left = m_s.char_left;
            char_left.assign(plan.end - plan.begin, NAN);
            PenEnd const pen = place_glyphs(plan, subs, ellipsis, m.baseline, row, char_left);
            place_carets(plan, char_left, row);
            decorate(plan, m, y_px, row);

            // An elided row shows its chars and the ellipsis whole.
            auto const [left, right]
                = m_elided && last ? std::pair(0.0f, pen.all) : visible_extent(plan, row, pen.chars);
            row.advance_width = pen.chars / m_ppp;
            row.rect = { { left / m_ppp, y_px / m_ppp }, { right / m_ppp, (y_px + m.height) / m_ppp } };
            row.baseline = m.baseline / m_ppp;
            row.ink_top = row.rect.min.y;
            row.ink_bottom = row.rect.max.y;
            for (galley::Glyph const& g : row.glyphs) {
                Rect const quad = g.rect(m_ppp);
                row.ink_top = std::min(row.ink_top, quad.min.y);
                row.ink_bottom = std::max(row.ink_bottom, quad.max.y);
            }
            for (Decoration const& d : row.decorations) {
                row.ink_top = std::min(row.ink_top, d.rect.min.y);
                row.ink_bottom = std::max(row.ink_bottom, d.rect.max.y);
            }
            y_px += m.height;
            return row;
        }

        void TextLayout::align(Galley& galley, std::vector<bool> const& rtl_rows, float widest) const
        {
            float target = std::isfinite(m_job.wrap.max_width) ? m_job.wrap.max_width : widest;
            Rect bounds = Rect::nothing();
            for (std::size_t r = 0; r < galley.rows.size(); ++r) {
                Row& row = galley.rows[r];
                float factor = 0.0f;
                switch (m_job.halign) {
                case galley::Align::Natural:
                    factor = rtl_rows[r] ? 1.0f : 0.0f;
                    break;
                case galley::Align::Left:
                    break;
                case galley::Align::Center:
                    factor = 0.5f;
                    break;
                case galley::Align::Right:
                    factor = 1.0f;
                    break;
                }
                float dx = std::round(((target - row.rect.width()) * factor - row.rect.min.x) * m_ppp) / m_ppp;
                if (dx != 0.0f) {
                    row.rect = row.rect.translate({ dx, 0 });
                    for (auto& g : row.glyphs)
                        g.min.x += dx;
                    for (auto& d : row.decorations)
                        d.rect = d.rect.translate({ dx, 0 });
                    for (float& x : row.caret_x)
                        x += dx;
                }
                bounds = bounds.union_with(row.rect);
            }
            if (galley.rows.empty())
                bounds = {};
            bounds.min.x = std::min(bounds.min.x, 0.0f);
            galley.rect = bounds;
        }

        std::shared_ptr<Galley> TextLayout::run()
        {
            auto galley = std::make_shared<Galley>();
            galley->pixels_per_point = m_ppp;
            itemize();
            shape_runs();
            find_leading_space();
            if (plain_graphemes(m_chars.text))
                walk_plain_graphemes(m_chars.text, m_graphemes);
            else
                find_breaks(utf16(), m_chars.text, false, m_graphemes);
            std::vector<Plan> plans = break_rows();
            elide(plans);
            hang_trailing_space(plans);
            galley->elided = m_elided;

            float y_px = 0.0f;
            float widest = 0.0f;
            std::vector<bool> rtl_rows;
            galley->rows.reserve(plans.size());
            for (std::size_t r = 0; r < plans.size(); ++r) {
                galley->rows.push_back(place_row(plans[r], r == 0, r + 1 == plans.size(), y_px));
                rtl_rows.push_back(paragraph_rtl(plans[r].begin));
                widest = std::max(widest, galley->rows.back().rect.width());
            }
            align(*galley, rtl_rows, widest);
            galley->set_char_bytes(std::move(m_chars.byte_of));
            return galley;
        }

    } // namespace

} // namespace text_layout

std::shared_ptr<Galley> Fonts::layout_uncached(LayoutJob job)
{
    if (job.sections.empty()) {
        galley::LayoutSection all;
        all.byte_end = job.text.size();
        job.sections.push_back(all);
    }
    text_layout::ScratchLease const scratch;
    std::shared_ptr<Galley> galley = text_layout::TextLayout(*this, job, *scratch).run();
    galley->job = std::move(job);
    return galley;
}

} // namespace gui::fonts
