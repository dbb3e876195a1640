/*
 * Turns a text and its style into a laid-out block, reusing blocks kept in the context's temporary
 * memory. The styled functions and `paragraph` clean the width, gather the style into a tuple and
 * pass it with a build lambda to the header's `laid_out` template. That hashes text, scale and
 * tuple, then calls `detail::laid_out`, which sweeps the cache once per pass, looks the key up and
 * runs the lambda only on a miss. A process-wide forced key can replace every digest.
 */
#include "wendle_ui/text.hpp"

#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/fonts.hpp"

namespace wendle_ui {

namespace {

    std::optional<std::uint64_t> g_forced_key;

    gui::Id cache_id()
    {
        static gui::Id const id = gui::id::make("wendle-laid-out-text");
        return id;
    }

    gui::Id cache_pass_id()
    {
        static gui::Id const id = gui::id::child(cache_id(), "pass");
        return id;
    }

    // The fonts' generation changes with the fonts, the scale and an emptied
    // atlas, whichever font set the context holds: a block laid out under
    // another is stale.
    void check_once_per_pass(gui::Context& ctx)
    {
        gui::Memory& memory = gui::memory_of(ctx);
        std::uint64_t pass = ctx.cumulative_pass_nr();
        // Null on the context's first text, so the sweep runs then too.
        if (std::uint64_t const* last = memory.get<std::uint64_t>(cache_pass_id()); last && *last == pass)
            return;
        std::uint64_t const now = ctx.fonts().generation();
        memory.insert_temp<std::uint64_t>(cache_pass_id(), pass);
        Galleys& cache = memory.get_temp_or_insert<Galleys>(cache_id());
        // The limit is tested only here, so entries may exceed it within a pass and are dropped at
        // the next sweep; blocks already handed out live on through their shared pointers.
        // Otherwise, at pass 10 an entry last used in pass 9 stays and one from pass 8 goes.
        // Adding 1 to the entry's pass, not subtracting from the current one, avoids unsigned
        // wraparound at pass 0.
        if (cache.generation != now || cache.entries.size() > TEXT_CACHE_LIMIT)
            cache.entries.clear();
        else
            std::erase_if(cache.entries, [&](auto const& entry) { return entry.second.pass + 1 < pass; });
        cache.generation = now;
    }

    float width_limit(float width)
    {
        // NaN needs its own test because it compares false with everything. Infinity passes
        // through, and -5 and 0 end up sharing one key.
        return std::isnan(width) || width < 0.0f ? 0.0f : width;
    }

    gui::TextFormat format_in(gui::FontFamily family, float size, gui::Color32 color)
    {
        gui::TextFormat format;
        format.font_id = gui::FontId { size, std::move(family) };
        format.color = color;
        return format;
    }

} // namespace

void KeyHasher::text(std::string_view text)
{
    bytes(text.data(), text.size());
    byte(0xFF);
}

void KeyHasher::add(gui::Color32 color)
{
    add(std::uint64_t { 4 });
    // Copied channel by channel, so the key doesn't depend on how `Color32` is laid out in memory.
    std::uint8_t const channels[4] = { color.r, color.g, color.b, color.a };
    bytes(channels, 4);
}

std::uint64_t KeyHasher::digest() const
{
    if (g_forced_key)
        return *g_forced_key;
    return m_hash.finish();
}

Galleys const* galleys(gui::Context& ctx)
{
    return gui::memory_of(ctx).get<Galleys>(cache_id());
}

namespace detail {

    void begin_key(KeyHasher& h, gui::Context& ctx, std::string_view text)
    {
        h.text(text);
        h.add(ctx.pixels_per_point());
    }

    GalleyRef laid_out(gui::Context& ctx, std::string_view text, std::uint64_t key, void* build, Build run)
    {
        // Must come before the lookup, since it may erase the entry about to be found.
        check_once_per_pass(ctx);
        Galleys& cache = gui::memory_of(ctx).get_temp_or_insert<Galleys>(cache_id());
        std::uint64_t const pass = ctx.cumulative_pass_nr();
        // A key match with a different text counts as a miss. Only the text is compared, so
        // whatever style the build uses has to be told apart by the key.
        if (auto it = cache.entries.find(key); it != cache.entries.end() && it->second.text == text) {
            it->second.pass = pass;
            return it->second.galley;
        }
        GalleyRef made = run(build, ctx.fonts());
        // Assigns rather than merely inserts: when two texts share a key the newer takes the slot,
        // where a plain insert would leave the old text there.
        cache.entries.insert_or_assign(key, Galleys::Entry { std::string(text), made, pass });
        return made;
    }

} // namespace detail

namespace {

    // One row cut with an ellipsis, or wrapped between words onto many.
    GalleyRef styled(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
        float weight, float max_width, gui::Color32 color, bool italic, bool wrap,
        gui::galley::Align align = gui::galley::Align::Left)
    {
        fonts::FontSet::Pick pick = fonts.family(italic, weight);
        float limit = width_limit(max_width);
        // Keeps the layouts apart in the cache: the same text, size and width as a label and as a
        // wrapped block give 'l' and 'w'. Centring wins over `wrap`.
        char const kind = align == gui::galley::Align::Center ? 'c' : wrap ? 'w' : 'l';
        auto key
            = std::tuple { static_cast<std::uint8_t>(kind), size, weight, color, limit, italic, pick.synthetic_italic };
        return laid_out(ui, text, key, [&](gui::fonts::Fonts& f) {
            gui::TextFormat format = format_in(pick.family, size, color);
            // The weight is the "wght" coordinate where the font has that axis;
            // elsewhere the toolkit only emboldens a face lighter than asked for,
            // which a picked bold face is not.
            format.weight = weight;
            if (fonts.has_size_axis)
                format.optical_size = size;
            format.italic = pick.synthetic_italic;
            gui::LayoutJob job;
            job.append(text, 0.0f, format);
            job.wrap.max_width = limit;
            if (!wrap) {
                job.wrap.max_rows = 1;
                job.wrap.break_anywhere = true;
                job.wrap.overflow_character = U'\u2026';
            }
            job.halign = align;
            return f.layout(std::move(job));
        });
    }

} // namespace

GalleyRef styled_label(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float max_width, gui::Color32 color, bool italic)
{
    return styled(ui, fonts, text, size, weight, max_width, color, italic, false);
}

GalleyRef styled_paragraph(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float width, gui::Color32 color)
{
    return styled(ui, fonts, text, size, weight, width, color, false, true);
}

GalleyRef styled_centred(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, float size,
    float weight, float width, gui::Color32 color)
{
    return styled(ui, fonts, text, size, weight, width, color, false, true, gui::galley::Align::Center);
}

GalleyRef paragraph(gui::ui::Ui const& ui, std::string_view text, float size, float width, gui::Color32 color)
{
    float limit = width_limit(width);
    // The zero fills the place of the weight in the key of `styled`. A weight of 0.0f has the same
    // four zero bytes, so the 'p' is what separates the two.
    auto key = std::tuple { std::uint8_t { 'p' }, size, std::int32_t { 0 }, color, limit, false, false };
    return laid_out(ui, text, key, [&](gui::fonts::Fonts& f) {
        gui::LayoutJob job;
        job.append(text, 0.0f, format_in(gui::FontFamily::proportional(), size, color));
        job.wrap.max_width = limit;
        job.halign = gui::galley::Align::Left;
        return f.layout(std::move(job));
    });
}

namespace testing {

    ForceKey::ForceKey(std::uint64_t key)
    {
        g_forced_key = key;
    }

    ForceKey::~ForceKey()
    {
        // Clears the key instead of restoring an earlier one, so only one ForceKey should live at
        // a time.
        g_forced_key.reset();
    }

} // namespace testing

} // namespace wendle_ui
