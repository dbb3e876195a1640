/*
 * Builds one scrolling column out of the ViewEnv handed to show(), and keeps no state of its own
 * between draws but the hub pointer. Clicks on the button and the note rows aren't carried out
 * here: they are pushed to env.asks as ViewActions. The index in the environment may be null, in
 * which case no tags are listed and note names come from stem_of. The sample view at the end swaps
 * code colouring with the hub in two steps, before and after its draw.
 */
#include "wendle_app/demo/dashboard.hpp"

#include <vector>

#include "gui/scroll.hpp"
#include "wendle_app/demo/panels.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugin_view/gallery.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_app::demo {

using wendle_ui::icons::Icon;

// Recurses into each folder and adds up what it finds: two notes beside a folder of three give 5.
// An empty span gives 0.
std::size_t notes_in(std::span<wendle_core::vault::Node const> tree)
{
    std::size_t count = 0;
    for (auto const& node : tree) {
        // A node with children is a folder, even an empty one, and is never counted itself. Only
        // nodes without children are tested with is_note, so other kinds of file are left out.
        if (node.children)
            count += notes_in(*node.children);
        else if (wendle_core::vault::is_note(node.path))
            ++count;
    }
    return count;
}

Icon Dashboard::icon() const
{
    // The lookup happens on each call, so the tab picks up the chart once register_chart_icon has
    // run and shows List until then.
    return Icon::find("demo.chart").value_or(Icon::List);
}

void Dashboard::show(gui::ui::Ui& ui, wendle_ui::views::ViewEnv& env)
{
    auto const& kit = env.kit;
    gui::Rect const whole = gui::Rect::from_min_size(ui.cursor(), ui.available_size());
    float const w = whole.width();
    // The body starts 40 below the top of the tab and keeps its full width, so `w`, taken from the
    // whole, is also right for the column inside.
    gui::Rect const body { { whole.min.x, whole.min.y + 40.0f }, whole.max };
    kit.inside(ui, body, [&](gui::ui::Ui& outer) {
        gui::scroll::ScrollArea(gui::id::make("dashboard-scroll")).vertical(true).show(outer, [&](gui::ui::Ui& column) {
            column.set_item_spacing({ 0.0f, 6.0f });

            auto [header, _] = column.allocate_exact_size({ w, 40.0f }, gui::Sense::hover());
            // The title may take the width less 130: the button's 110 and a gap of 20. A change to
            // the button's width has to be made here too.
            auto const title = wendle_ui::styled_label(
                column, kit.fonts, "Dashboard", 26.0f, 700.0f, w - 130.0f, kit.theme.heading, false);
            column.painter().galley(
                { header.min.x, header.center().y - title->size().y / 2.0f }, title, kit.theme.heading);
            // Set against the header's right edge and centred on its height: 15 above the middle,
            // 30 tall.
            gui::Rect const button
                = gui::Rect::from_min_size({ header.max.x - 110.0f, header.center().y - 15.0f }, { 110.0f, 30.0f });
            if (kit.button_with(column, button, gui::id::make("dashboard-new"), std::nullopt, "New note",
                       wendle_ui::widgets::ButtonStyle::Primary)
                    .clicked())
                env.asks.push_back(wendle_ui::views::ViewAction::run(
                    std::string(wendle_ui::keymap::id(wendle_ui::keymap::Command::NewNote))));
            column.add_space(10.0f);

            // Without an index this is an empty vector, so the tile reads 0 and the chip loop
            // below runs no times.
            auto const tags = env.index ? env.index->all() : std::vector<std::pair<std::string, std::size_t>> {};
            std::string const notes = std::to_string(notes_in(env.tree));
            std::string const tag_count = std::to_string(tags.size());
            std::string const lately = std::to_string(env.recent.size());
            // The tiles hold only views, so the strings they point to are named locals that live
            // past the stats call. Temporaries here would leave the views dangling.
            std::pair<std::string_view, std::string_view> const tiles[] {
                { notes, "notes" },
                { tag_count, "tags" },
                { lately, "opened lately" },
            };
            kit.stats(column, tiles);

            column.add_space(12.0f);
            kit.caption_inset(column, "OPENED LATELY", 0.0f);
            if (env.recent.empty())
                kit.note_with(column, "Notes you open show up here.", kit.theme.text_faint, std::nullopt);
            // At most ROWS notes are listed, in the order given, while the tile above shows the
            // full number: 12 recent notes read "12" over 8 rows.
            for (std::size_t i = 0; i < std::min(ROWS, env.recent.size()); ++i) {
                auto const& path = env.recent[i];
                auto const* meta = env.index ? env.index->meta(path) : nullptr;
                // Three things can be absent: the index, the note's entry in it and the entry's
                // title. Any of them leads to the file name without its extension.
                std::string const name = meta && meta->title ? *meta->title : stem_of(path);
                wendle_ui::widgets::Row row(kit, name);
                row.lead = wendle_ui::widgets::Lead::of(Icon::File);
                if (row.show_with_trailing(column).response.clicked())
                    env.asks.push_back(wendle_ui::views::ViewAction::open(path.string()));
            }

            column.add_space(12.0f);
            kit.caption_inset(column, "TAGS", 0.0f);
            std::vector<std::string> labels;
            for (std::size_t i = 0; i < std::min(CHIPS, tags.size()); ++i)
                labels.push_back("#" + tags[i].first);
            text_chips(kit, column, gui::id::make("dashboard-tags"), labels);

            // A plugin's view, the way the renderer draws every plugin view. No
            // script listens here, so what the user does in it goes nowhere.
            column.add_space(16.0f);
            kit.divider(column);
            column.add_space(8.0f);
            // Static, so the gallery is parsed once, on the first draw, and every later frame and
            // every other Dashboard draws the same node.
            static wendle_plugin::view::Node const sample = [] {
                std::uint64_t count = 0;
                return wendle_plugin::view::read(wendle_ui::plugin_view::gallery(), 0, count);
            }();
            wendle_ui::plugin_view::Out out;
            out.base = gui::id::child(gui::id::make("plugin-view"), "demo.gallery/dashboard");
            // The borrow is held only inside this block and ends before the draw starts. Without a
            // hub these fields keep their defaults.
            if (m_hub) {
                // The hub's code maps are shared with the draw; its queue is
                // filled only once the draw is over.
                auto hub = m_hub->borrow();
                out.highlighted = hub->highlighted;
                out.pending = hub->pending;
                out.code_wanted = true;
            }
            wendle_ui::plugin_view::draw(column, kit, wendle_ui::plugin_view::GALLERY_PLUGIN, sample, out);
            // Borrowed a second time, for this one statement. The requests are moved out, so `out`
            // shouldn't be read for them afterwards.
            if (m_hub && !out.code_requests.empty())
                m_hub->borrow()->want_code(std::move(out.code_requests));
            column.add_space(24.0f);
        });
    });
}

} // namespace wendle_app::demo
