/*
 * Draws the sidebar's list from top to bottom, moving one cursor past each section in turn. The
 * favourites, the notes and the plugins' sections each reserve a place in the paint order, draw
 * their header and rows, then fill that place with the drop highlight, which is known only once
 * the rows are laid out. begin_drops has to run before the first of them, and item_section clears
 * the drop state in Sidebar that its rows then write. The tags take no drops here; their last size
 * is kept in Sidebar so that they can be stepped over while out of view.
 */
#include "wendle_ui/sidebar/list.hpp"

#include <cmath>
#include <string>

#include "wendle_perf/record.hpp"
#include "wendle_ui/sidebar/drop.hpp"
#include "wendle_ui/sidebar/section.hpp"
#include "wendle_ui/sidebar/tags.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

namespace {

    using gui::Rect;

    /// How far in the rows' backgrounds sit from the list's sides.
    constexpr float ROW_INSET = 8.0f;

    /// A shape painted beneath what is drawn after it, once it is known.
    class Slot {
    public:
        // The empty shape holds a place in the paint order. Shapes added later paint over it,
        // whatever fill puts there.
        explicit Slot(gui::ui::Ui& ui)
            : m_painter(ui.painter())
            , m_index(m_painter.add(gui::Shape {}))
        {
        }
        // Without a shape the empty one stays and nothing is painted.
        void fill(std::optional<gui::Shape> shape)
        {
            if (shape)
                m_painter.set(m_index, std::move(*shape));
        }

    private:
        gui::Painter m_painter;
        std::size_t m_index;
    };

    void item_section(gui::ui::Ui& ui, Rect const& visible, sections::Section const& section,
        std::optional<std::string_view> count, wendle_perf::Name timing, Sidebar& sidebar,
        SidebarContext const& context, Actions& actions)
    {
        Slot slot(ui);
        // Both are written again by the rows below. A target left by the section before would
        // otherwise still stand when this one asks for its highlight.
        sidebar.section_target.reset();
        sidebar.over_section = false;
        // Taken before the header, so the stretch handed to section_drop covers the header as well
        // as the rows. The call is made for a folded section too.
        float const top = ui.cursor().y;
        if (section_header(ui, section.id, section.title, count, {}, sidebar, context, actions)) {
            auto timed = wendle_perf::span(timing);
            items(ui, section, section.items, 0, false, sidebar, context, actions);
        }
        slot.fill(section_drop(ui, visible, section, sidebar, context, top, actions));
    }

    void tag_section(gui::ui::Ui& ui, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
    {
        std::string const count = std::to_string(context.tags.size());
        if (!section_header(ui, "tags", "Tags", count, {}, sidebar, context, actions))
            return;
        auto timed = wendle_perf::span("sidebar: tags");
        std::uint64_t const tag_count = context.tags.size();
        float const top = ui.cursor().y;
        // The chips start where the rows' backgrounds do.
        Rect const max = ui.max_rect();
        Rect const area = Rect::from_min_max({ max.min.x + ROW_INSET, top }, { max.max.x - ROW_INSET, max.max.y });
        float const width = area.width();
        // Out of sight the chips are not laid out at all: the block they took
        // last time is stepped over, whole 32nds so what follows stays put.
        if (sidebar.tags_size && sidebar.tags_size->width == width && sidebar.tags_size->count == tag_count) {
            // For example, a height of 100.37 becomes 3212 / 32 = 100.375.
            float const height = std::round(sidebar.tags_size->height * 32.0f) / 32.0f;
            Rect const block = Rect::from_min_size(area.min, { width, height });
            if (!ui.is_visible() || ui.ctx().will_discard() || !ui.clip_rect().intersects(block)) {
                ui.add_space(height);
                return;
            }
        }
        gui::ui::Ui inner = ui.child(area);
        inner.set_item_spacing({ 0.0f, 0.0f });
        tags(inner, widgets::Kit { context.theme, context.fonts }, sidebar, context, actions);
        float const height = inner.cursor().y - top;
        // The chips moved the child's cursor, not the list's, so the list is advanced by hand,
        // over its full width.
        ui.advance_cursor_after_rect(Rect::from_min_size({ max.min.x, top }, { max.width(), height }));
        sidebar.tags_size = TagsSize { height, width, tag_count };
    }

} // namespace

void list_body(gui::ui::Ui& ui, Rect const& visible, Sidebar& sidebar, SidebarContext const& context, Actions& actions)
{
    // Rows touch each other, and the gaps between sections are just the explicit 10 points.
    ui.set_item_spacing({ 0.0f, 0.0f });
    begin_drops(ui, visible, sidebar, context);
    if (sections::Section const* favourites = context.favourites) {
        std::string const count = std::to_string(favourites->items.size());
        item_section(ui, visible, *favourites, count, "sidebar: favourites", sidebar, context, actions);
        ui.add_space(10.0f);
    }
    {
        Slot slot(ui);
        float const top = ui.cursor().y;
        if (section_header(ui, "notes", "Notes", std::nullopt, NOTES_BUTTONS, sidebar, context, actions)) {
            auto timed = wendle_perf::span("sidebar: notes");
            tree(ui, context.roots, 0, nullptr, false, sidebar, context, actions);
        }
        slot.fill(drop_zone(ui, visible, sidebar, context, actions, top));
    }
    if (!context.tags.empty()) {
        ui.add_space(10.0f);
        tag_section(ui, sidebar, context, actions);
    }
    for (sections::Section const& section : context.sections) {
        ui.add_space(10.0f);
        item_section(ui, visible, section, std::nullopt, "sidebar: plugins' sections", sidebar, context, actions);
    }
    // Allocated, not only stepped over: the list's size ends below it.
    (void)ui.allocate_space({ 0.0f, 12.0f });
}

} // namespace wendle_ui::sidebar
