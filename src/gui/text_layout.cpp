// Lays a LayoutJob out into a Galley: chars are split into runs of one
// section, font and direction, each run is shaped once, rows are broken at
// line-break opportunities (or anywhere, between graphemes), and then placed
// in visual order on pixel-snapped baselines.

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/fonts.hpp"
#include "wendle_shared/utf8.hpp"

namespace gui::fonts {

using galley::Decoration;
using galley::Galley;
using galley::LayoutJob;
using galley::Row;
using math::Rect;

namespace {

    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    bool is_rtl_char(char32_t c)
    {
        return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
            || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
    }

    struct Run {
        std::size_t begin, end;
        std::uint32_t section;
        int face;
        std::uint8_t level;
        std::vector<ShapedGlyph> glyphs;
    };

    struct Plan {
        std::size_t begin, end;
        bool newline;
    };

    // The text as ICU reads it, with the maps between chars and UTF-16 units.
    struct Utf16 {
        std::vector<UChar> units;
        std::vector<std::size_t> unit_of_char; ///< one per char, plus the end
        std::vector<std::size_t> char_of_unit; ///< one per unit, plus the end

        explicit Utf16(std::u32string const& chars)
        {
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
    };

    // Break opportunities over the whole text, by char index (0..n).
    void find_breaks(Utf16 const& text, bool line, std::vector<char>& out)
    {
        std::size_t n = text.unit_of_char.size() - 1;
        out.assign(n + 1, 0);
        out[0] = 1;
        out[n] = 1;
        if (n == 0)
            return;
        UErrorCode err = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(
            line ? UBRK_LINE : UBRK_CHARACTER, "", text.units.data(), static_cast<int32_t>(text.units.size()), &err);
        if (U_FAILURE(err)) {
            std::fill(out.begin(), out.end(), 1);
            return;
        }
        for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
            out[text.char_of_unit[static_cast<std::size_t>(p)]] = 1;
        ubrk_close(it);
    }

    // Bidi levels of the paragraph of chars [begin, end).
    void find_levels(std::u32string const& chars, Utf16 const& text, std::size_t begin, std::size_t end,
        std::vector<std::uint8_t>& levels)
    {
        bool any_rtl = false;
        for (std::size_t i = begin; i < end && !any_rtl; ++i)
            any_rtl = is_rtl_char(chars[i]);
        if (!any_rtl)
            return; // all zero already
        std::size_t first = text.unit_of_char[begin];
        auto length = static_cast<int32_t>(text.unit_of_char[end] - first);
        UErrorCode err = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(length, 0, &err);
        ubidi_setPara(bidi, text.units.data() + first, length, UBIDI_DEFAULT_LTR, nullptr, &err);
        if (U_SUCCESS(err)) {
            for (std::size_t i = begin; i < end; ++i)
                levels[i] = ubidi_getLevelAt(bidi, static_cast<int32_t>(text.unit_of_char[i] - first));
        }
        ubidi_close(bidi);
    }

} // namespace

std::shared_ptr<Galley> Fonts::layout_uncached(LayoutJob job)
{
    auto galley = std::make_shared<Galley>();
    float const ppp = m_pixels_per_point;
    galley->pixels_per_point = ppp;
    if (job.sections.empty()) {
        galley::LayoutSection all;
        all.byte_end = job.text.size();
        job.sections.push_back(all);
    }
    std::string const& text = job.text;

    // Chars, their bytes and sections.
    std::u32string chars;
    std::vector<std::uint32_t> byte_of;
    std::vector<std::uint32_t> section_of;
    std::size_t sec = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto d = wendle_shared::utf8::decode(text, at);
        while (sec + 1 < job.sections.size() && at >= job.sections[sec].byte_end)
            ++sec;
        chars.push_back(d.code_point);
        byte_of.push_back(static_cast<std::uint32_t>(at));
        section_of.push_back(static_cast<std::uint32_t>(sec));
        at += d.length;
    }
    byte_of.push_back(static_cast<std::uint32_t>(text.size()));
    const std::size_t n = chars.size();
    std::u32string shaped = chars;
    if (!job.break_on_newline) {
        for (char32_t& c : shaped) {
            if (c == U'\n' || c == U'\r')
                c = U' ';
        }
    }
    auto style_of = [&](std::uint32_t s) {
        const galley::TextFormat& f = job.sections[s].format;
        return Style { std::clamp(std::isfinite(f.font_id.size) ? f.font_id.size : 14.0f, 0.1f, 1000.0f) * ppp,
            f.weight, f.optical_size, f.italic };
    };
    auto family_of = [&](std::uint32_t s) -> FontFamily const& { return job.sections[s].format.font_id.family; };

    const Utf16 utf16(shaped);

    // Levels, runs and shaping.
    std::vector<std::uint8_t> levels(n, 0);
    std::vector<Run> runs;
    std::vector<std::size_t> run_of(n, NONE);
    std::vector<float> adv(n, 0.0f);
    std::vector<std::size_t> cluster_start(n, 0);
    std::vector<std::size_t> cluster_len(n, 1);
    {
        std::size_t p0 = 0;
        while (p0 <= n) {
            std::size_t p1 = p0;
            while (p1 < n && shaped[p1] != U'\n')
                ++p1;
            find_levels(shaped, utf16, p0, p1, levels);
            int prev_face = -1;
            std::uint32_t prev_section = std::numeric_limits<std::uint32_t>::max();
            for (std::size_t i = p0; i < p1; ++i) {
                if (section_of[i] != prev_section)
                    prev_face = -1;
                int face = face_for(family_of(section_of[i]), shaped[i], prev_face);
                prev_face = face;
                prev_section = section_of[i];
                if (!runs.empty() && runs.back().end == i && runs.back().section == section_of[i]
                    && runs.back().face == face && runs.back().level == levels[i]) {
                    runs.back().end = i + 1;
                } else {
                    runs.push_back({ i, i + 1, section_of[i], face, levels[i], {} });
                }
                run_of[i] = runs.size() - 1;
            }
            if (p1 >= n)
                break;
            p0 = p1 + 1;
        }
    }
    for (Run& run : runs) {
        if (run.face < 0)
            continue;
        Style style = style_of(run.section);
        shape(
            face(family_of(run.section), run.face), style, shaped, run.begin, run.end, run.level % 2 == 1, run.glyphs);
        // Clusters: each glyph's cluster is the first char it stands for; chars
        // up to the next cluster belong to it and share its advance.
        std::vector<std::size_t> starts;
        for (ShapedGlyph const& g : run.glyphs)
            starts.push_back(g.cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (starts.empty() || starts.front() != run.begin)
            starts.insert(starts.begin(), run.begin);
        std::vector<float> cluster_adv(starts.size(), 0.0f);
        for (ShapedGlyph const& g : run.glyphs) {
            auto at = std::upper_bound(starts.begin(), starts.end(), static_cast<std::size_t>(g.cluster))
                - starts.begin() - 1;
            cluster_adv[static_cast<std::size_t>(at)] += g.x_advance;
        }
        float spacing = job.sections[run.section].format.extra_letter_spacing * ppp;
        for (std::size_t c = 0; c < starts.size(); ++c) {
            std::size_t b = starts[c];
            std::size_t e = c + 1 < starts.size() ? starts[c + 1] : run.end;
            for (std::size_t i = b; i < e; ++i) {
                cluster_start[i] = b;
                cluster_len[i] = e - b;
                adv[i] = (cluster_adv[c] + spacing) / static_cast<float>(e - b);
            }
        }
    }
    // Leading space before a section belongs to its first char.
    std::vector<float> leading(n, 0.0f);
    for (galley::LayoutSection const& s : job.sections) {
        if (s.leading_space == 0.0f)
            continue;
        std::size_t first = static_cast<std::size_t>(
            std::lower_bound(byte_of.begin(), byte_of.end() - 1, s.byte_begin) - byte_of.begin());
        if (first < n)
            leading[first] = s.leading_space * ppp;
    }

    // Row breaking.
    std::vector<char> graphemes, breaks;
    find_breaks(utf16, false, graphemes);
    if (job.wrap.break_anywhere)
        breaks = graphemes;
    else
        find_breaks(utf16, true, breaks);
    float const max_w = job.wrap.max_width > 0.0f ? job.wrap.max_width * ppp : 0.0f;
    std::vector<Plan> plans;
    {
        std::size_t p0 = 0;
        while (p0 <= n) {
            std::size_t p1 = p0;
            while (p1 < n && shaped[p1] != U'\n')
                ++p1;
            std::size_t row_start = p0;
            std::size_t last_break = NONE;
            float x = 0.0f;
            for (std::size_t i = p0; i < p1; ++i) {
                if (i > row_start && breaks[i] && graphemes[i])
                    last_break = i;
                float w = adv[i] + leading[i];
                bool space = wendle_shared::utf8::is_white_space(shaped[i]);
                if (x + w > max_w + 0.01f && i > row_start && !space) {
                    std::size_t b = last_break != NONE && last_break > row_start ? last_break : i;
                    while (b > row_start + 1 && !graphemes[b])
                        --b;
                    if (b <= row_start) {
                        b = row_start + 1;
                        while (b < p1 && !graphemes[b])
                            ++b;
                    }
                    plans.push_back({ row_start, b, false });
                    row_start = b;
                    last_break = NONE;
                    x = 0.0f;
                    for (std::size_t k = b; k < i; ++k)
                        x += adv[k] + leading[k];
                }
                x += w;
            }
            plans.push_back({ row_start, p1, p1 < n });
            if (p1 >= n)
                break;
            p0 = p1 + 1;
        }
    }

    // Elision.
    std::uint32_t max_rows = std::max<std::uint32_t>(job.wrap.max_rows, 1);
    std::vector<ShapedGlyph> ellipsis;
    Style ellipsis_style {};
    int ellipsis_face = -1;
    std::uint32_t ellipsis_section = 0;
    float ellipsis_w = 0.0f;
    if (plans.size() > max_rows) {
        plans.resize(max_rows);
        galley->elided = true;
    }
    if (galley->elided && job.wrap.overflow_character) {
        Plan& last = plans.back();
        ellipsis_section = n == 0 ? 0 : section_of[std::min(last.end, n) == 0 ? 0 : std::min(last.end, n) - 1];
        ellipsis_face = face_for(family_of(ellipsis_section), *job.wrap.overflow_character, -1);
        if (ellipsis_face >= 0) {
            ellipsis_style = style_of(ellipsis_section);
            std::u32string mark(1, *job.wrap.overflow_character);
            shape(face(family_of(ellipsis_section), ellipsis_face), ellipsis_style, mark, 0, 1, false, ellipsis);
            for (ShapedGlyph const& g : ellipsis)
                ellipsis_w += g.x_advance;
        }
        auto row_width = [&](std::size_t b, std::size_t e) {
            float w = 0.0f;
            for (std::size_t i = b; i < e; ++i)
                w += adv[i] + leading[i];
            return w;
        };
        while (last.end > last.begin && row_width(last.begin, last.end) + ellipsis_w > max_w + 0.01f) {
            --last.end;
            while (last.end > last.begin && !graphemes[last.end])
                --last.end;
        }
        while (last.end > last.begin && wendle_shared::utf8::is_white_space(shaped[last.end - 1]))
            --last.end;
        last.newline = false;
    }

    // Placement.
    float y_px = 0.0f;
    float widest = 0.0f;
    for (std::size_t r = 0; r < plans.size(); ++r) {
        Plan const& plan = plans[r];
        Row row;
        row.char_begin = static_cast<std::uint32_t>(plan.begin);
        row.char_end = static_cast<std::uint32_t>(plan.end);
        row.ends_with_newline = plan.newline;

        // Sub-runs of this row in visual order.
        struct Sub {
            std::size_t run;
            std::size_t begin, end;
        };
        std::vector<Sub> subs;
        for (std::size_t i = plan.begin; i < plan.end;) {
            std::size_t ri = run_of[i];
            std::size_t e = std::min(plan.end, runs[ri].end);
            subs.push_back({ ri, i, e });
            i = e;
        }
        bool mixed = std::any_of(subs.begin(), subs.end(), [&](Sub const& s) { return runs[s.run].level % 2 == 1; });
        if (mixed && subs.size() > 1) {
            std::vector<UBiDiLevel> sub_levels;
            for (Sub const& s : subs)
                sub_levels.push_back(runs[s.run].level);
            std::vector<int32_t> visual(subs.size());
            ubidi_reorderVisual(sub_levels.data(), static_cast<int32_t>(subs.size()), visual.data());
            std::vector<Sub> ordered;
            for (int32_t v : visual)
                ordered.push_back(subs[static_cast<std::size_t>(v)]);
            subs.swap(ordered);
        }

        // Vertical metrics.
        float ascent = 0.0f, descent = 0.0f, forced = 0.0f;
        auto take_metrics = [&](std::uint32_t section, int face_index) {
            const galley::TextFormat& f = job.sections[section].format;
            if (face_index >= 0) {
                auto [a, d] = metrics(face(f.font_id.family, face_index), style_of(section));
                ascent = std::max(ascent, a);
                descent = std::max(descent, d);
            }
            if (f.line_height)
                forced = std::max(forced, *f.line_height * ppp);
        };
        for (Sub const& s : subs)
            take_metrics(runs[s.run].section, runs[s.run].face);
        if (subs.empty()) {
            std::uint32_t section = n == 0 ? 0 : section_of[std::min(plan.begin, n - 1)];
            take_metrics(section, face_for(family_of(section), U' ', -1));
        }
        if (ellipsis_face >= 0 && r + 1 == plans.size() && galley->elided)
            take_metrics(ellipsis_section, ellipsis_face);
        float natural = std::ceil(ascent) + std::ceil(descent);
        float height = forced > 0.0f ? forced : natural;
        float baseline = y_px + std::ceil(ascent) + std::round((height - natural) * 0.5f);

        // Glyphs and carets.
        std::vector<float> char_left(plan.end - plan.begin, NAN);
        float pen = 0.0f;
        auto add_glyph = [&](Face& f, Style const& style, ShapedGlyph const& g, Color32 color, std::uint32_t section,
                             float shift_px) {
            // Whole pixels plus a third-of-a-pixel bin: crisp glyphs whose spacing
            // still follows the fractional advances.
            float at = pen + g.x_offset;
            float whole = std::floor(at);
            auto bin = static_cast<std::uint32_t>(std::lround((at - whole) * SUBPIXEL_BINS));
            if (bin == SUBPIXEL_BINS) {
                whole += 1.0f;
                bin = 0;
            }
            GlyphImage img = glyph(f, style, g.glyph_id, bin);
            if (img.valid) {
                float x = whole + img.left;
                float y = baseline - std::round(g.y_offset + shift_px) + img.top;
                galley::Glyph out;
                out.rect = Rect::from_min_size({ x / ppp, y / ppp }, { img.width / ppp, img.height / ppp });
                out.uv = img.uv;
                out.color = color;
                out.colored = img.colored;
                out.section = section;
                row.glyphs.push_back(out);
            }
            pen += g.x_advance;
        };
        for (Sub const& s : subs) {
            Run const& run = runs[s.run];
            galley::TextFormat const& format = job.sections[run.section].format;
            Style style = style_of(run.section);
            Face& f = face(format.font_id.family, run.face);
            std::size_t current = NONE;
            for (ShapedGlyph const& g : run.glyphs) {
                std::size_t cluster = cluster_start[g.cluster];
                if (cluster < s.begin || cluster >= s.end)
                    continue;
                if (cluster != current) {
                    current = cluster;
                    pen += leading[cluster];
                    char_left[cluster - plan.begin] = pen;
                }
                add_glyph(f, style, g, format.color, run.section, format.baseline_shift * ppp);
                if (format.extra_letter_spacing != 0.0f
                    && (&g == &run.glyphs.back() || cluster_start[(&g + 1)->cluster] != cluster))
                    pen += format.extra_letter_spacing * ppp;
            }
            // Clusters without glyphs (rare) still get a place.
            // A cluster cut by the row's start counts from the row's start.
            for (std::size_t i = s.begin; i < s.end; ++i) {
                std::size_t cs = std::max(cluster_start[i], s.begin);
                if (std::isnan(char_left[cs - plan.begin]))
                    char_left[cs - plan.begin] = pen;
            }
        }
        float row_advance = pen;
        if (galley->elided && r + 1 == plans.size() && ellipsis_face >= 0) {
            galley::TextFormat const& format = job.sections[ellipsis_section].format;
            Face& f = face(format.font_id.family, ellipsis_face);
            for (ShapedGlyph const& g : ellipsis)
                add_glyph(f, ellipsis_style, g, format.color, ellipsis_section, 0.0f);
        }

        // Carets: a char's share of its cluster, from the cluster's logical start.
        row.caret_x.resize(plan.end - plan.begin + 1);
        float end_x = 0.0f;
        for (std::size_t i = plan.begin; i < plan.end; ++i) {
            std::size_t cs = std::max(cluster_start[i], plan.begin);
            float x0 = char_left[cs - plan.begin];
            float cluster_w = 0.0f;
            for (std::size_t k = cs; k < std::min(cs + cluster_len[i], plan.end); ++k)
                cluster_w += adv[k];
            float share = cluster_w / static_cast<float>(cluster_len[i]);
            std::size_t j = i - cs;
            bool rtl = levels[i] % 2 == 1;
            float caret = rtl ? x0 + cluster_w - static_cast<float>(j) * share : x0 + static_cast<float>(j) * share;
            row.caret_x[i - plan.begin] = caret / ppp;
            end_x = (rtl ? caret - share : caret + share) / ppp;
        }
        row.caret_x.back() = plan.end > plan.begin ? end_x : 0.0f;

        // Backgrounds, underlines and strike-throughs.
        for (std::size_t i = plan.begin; i < plan.end; ++i) {
            galley::TextFormat const& f = job.sections[section_of[i]].format;
            float a = row.caret_x[i - plan.begin] * ppp;
            float share = adv[i];
            float left = levels[i] % 2 == 1 ? a - share : a;
            auto add = [&](float top, float bottom, Color32 color, bool behind) {
                Rect rect { { left / ppp, top / ppp }, { (left + share) / ppp, bottom / ppp } };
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
            if (!f.background.is_transparent())
                add(y_px, y_px + height, f.background, true);
            if (!f.underline.is_empty()) {
                float top = baseline + std::max(1.0f, std::round(descent * 0.3f));
                add(top, top + std::max(1.0f, std::round(f.underline.width * ppp)), f.underline.color, false);
            }
            if (!f.strikethrough.is_empty()) {
                float top = baseline - std::round(ascent * 0.3f);
                add(top, top + std::max(1.0f, std::round(f.strikethrough.width * ppp)), f.strikethrough.color, false);
            }
        }

        float visible = 0.0f;
        for (std::size_t i = plan.begin; i < plan.end; ++i) {
            if (!wendle_shared::utf8::is_white_space(shaped[i]))
                visible = std::max(visible,
                    (levels[i] % 2 == 1 ? row.caret_x[i - plan.begin] * ppp
                                        : row.caret_x[i - plan.begin] * ppp + adv[i]));
        }
        if (galley->elided && r + 1 == plans.size())
            visible = pen;
        row.advance_width = row_advance / ppp;
        row.rect = { { 0.0f, y_px / ppp }, { visible / ppp, (y_px + height) / ppp } };
        widest = std::max(widest, row.rect.max.x);
        y_px += height;
        galley->rows.push_back(std::move(row));
    }

    // Alignment.
    float target = std::isfinite(job.wrap.max_width) ? job.wrap.max_width : widest;
    float factor = job.halign == galley::Align::Center ? 0.5f : job.halign == galley::Align::Right ? 1.0f : 0.0f;
    Rect bounds = Rect::nothing();
    for (Row& row : galley->rows) {
        float dx = factor > 0.0f ? std::round((target - row.rect.width()) * factor * ppp) / ppp : 0.0f;
        if (dx != 0.0f) {
            row.rect = row.rect.translate({ dx, 0 });
            for (auto& g : row.glyphs)
                g.rect = g.rect.translate({ dx, 0 });
            for (auto& d : row.decorations)
                d.rect = d.rect.translate({ dx, 0 });
            for (float& x : row.caret_x)
                x += dx;
        }
        bounds = bounds.union_with(row.rect);
    }
    if (galley->rows.empty())
        bounds = {};
    bounds.min.x = std::min(bounds.min.x, 0.0f);
    galley->rect = bounds;
    galley->set_char_bytes(std::move(byte_of));
    galley->job = std::move(job);
    return galley;
}

} // namespace gui::fonts
