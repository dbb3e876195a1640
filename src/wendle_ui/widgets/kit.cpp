/*
 * Measures unwrapped text and keeps the widths in the context's memory, so that a repeated
 * question needs no new layout. The first call in a pass checks whether the kept widths still
 * hold, and later calls in that pass go straight to the lookup. Calls from any Kit on the same
 * context share one cache.
 */
#include "wendle_ui/widgets/kit.hpp"

#include <algorithm>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/fonts.hpp"

namespace wendle_ui::widgets {

namespace {

    gui::Id widths_id()
    {
        static gui::Id const id = gui::id::make("kit-text-widths");
        return id;
    }

    gui::Id widths_pass_id()
    {
        static gui::Id const id = gui::id::child(widths_id(), "pass");
        return id;
    }

    constexpr float NO_LIMIT = std::numeric_limits<float>::infinity();

} // namespace

float Kit::text_width(gui::ui::Ui const& ui, std::string_view text, float size, float weight) const
{
    gui::Context& ctx = ui.ctx();
    gui::Memory& memory = gui::memory_of(ctx);
    std::uint64_t pass = ctx.cumulative_pass_nr();
    std::uint64_t const* last = memory.get<std::uint64_t>(widths_pass_id());
    if (!last || *last != pass) {
        // The probe comes through the laid-out text cache, so this one is
        // emptied whenever that one was.
        GalleyRef probe = styled_label(ui, fonts, "Wy", 13.0f, 500.0f, NO_LIMIT, gui::galley::PLACEHOLDER_COLOR, false);
        memory.insert_temp<std::uint64_t>(widths_pass_id(), pass);
        TextWidths& cache = memory.get_temp_or_insert<TextWidths>(widths_id());
        // The size limit is tested only here, once per pass, so the cache may grow beyond it until
        // the next pass that measures text.
        if (cache.probe != probe || cache.entries.size() > TEXT_CACHE_LIMIT)
            cache.entries.clear();
        cache.probe = std::move(probe);
    }
    KeyHasher h;
    h.text(text);
    h.add(size);
    h.add(weight);
    // Widths measured at one display scale must not answer for another.
    h.add(ctx.pixels_per_point());
    std::uint64_t key = h.digest();
    TextWidths& cache = memory.get_temp_or_insert<TextWidths>(widths_id());
    if (auto it = cache.entries.find(key); it != cache.entries.end())
        return it->second;
    float width
        = styled_label(ui, fonts, text, size, weight, NO_LIMIT, gui::galley::PLACEHOLDER_COLOR, false)->rect.width();
    cache.entries.insert_or_assign(key, width);
    return width;
}

// Looks the cache up without creating it, so asking leaves the memory as it was.
TextWidths const* text_widths(gui::Context& ctx)
{
    return gui::memory_of(ctx).get<TextWidths>(widths_id());
}

} // namespace wendle_ui::widgets
