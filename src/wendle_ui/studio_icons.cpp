// The studio's Icons tab: every icon the window paints in a grid, the picked
// one's details, and the ways to replace it from a picture file, chosen or
// dropped onto the window.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/painter.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/looks.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::studio {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Rect;
    using gui::Stroke;
    using icons::Icon;
    namespace sa = settings_page::action;

    // Passed as both limits where the picked icon is painted large. The other paint_up_to calls
    // pass PICTURE_LIMIT and DRAWING_LIMIT.
    constexpr float UNCAPPED = std::numeric_limits<float>::infinity();
    constexpr float CELL_HEIGHT = 66.0f;
    // A cell's 66 and 8 below it. Grid rows are tested and claimed at this height, while the cells
    // fill only its top 66.
    constexpr float GRID_ROW = 74.0f;
    constexpr float GAP = 8.0f;

    // Icons that aren't built in are left out, so the number fits the count of built-in icons it
    // is shown against.
    std::size_t replaced_builtins(icons::IconPack const& pack)
    {
        return static_cast<std::size_t>(
            std::ranges::count_if(pack.pictures, [](auto const& entry) { return entry.first.is_builtin(); }));
    }

} // namespace

// A column takes a cell of at least 80 and a gap of 8. The last one needs no gap after it, so one
// gap is added to the width first. A width of 600 gives 608 / 88 = 6.9, so 6 columns. Under 80 the
// quotient falls below 1 and a single narrower column is used.
std::size_t icon_columns(float width)
{
    float const fit = std::floor((width + GAP) / 88.0f);
    return fit >= 1.0f ? static_cast<std::size_t>(fit) : 1;
}

// Runs from top to bottom: the head row, a note, the well with the picked icon's details, then the
// grid. The well is drawn before the grid handles clicks, so a newly picked icon shows its details
// on the next frame.
void Studio::icons(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings& settings,
    settings_page::SettingsEnv const& env, std::vector<settings_page::Action>& actions)
{
    theme::Theme const& t = kit.theme;
    icons::IconPack const& pack = t.icon_pack;
    float const width = ui.available_width();
    // Read before the pack list can change the setting, so the note and the Reload button go by
    // the pack that was set when the call began.
    bool const own = theme::is_own_pack(settings.icon_pack);
    gui::InputState const& input = ui.ctx().input();
    bool const hovering = !input.hovered_files().empty();
    std::optional<std::filesystem::path> dropped;
    // Only the first dropped file counts, and only when it has a path.
    if (!input.dropped_files().empty() && !input.dropped_files().front().path.empty())
        dropped = input.dropped_files().front().path;

    // The head row: the pack list, then buttons from the right end.
    Rect const head = ui.allocate_space({ width, 32.0f });
    auto const [labels, current] = settings.icon_pack_choices({ env.packs.begin(), env.packs.end() });
    std::vector<std::string_view> const options(labels.begin(), labels.end());
    // With no current choice the largest index is passed, which matches no option. The pick
    // indexes the packs in env, so it is checked against their number, and picking the pack
    // already set sends nothing.
    if (std::optional<std::size_t> const pick
        = kit.select(ui, Rect::from_min_max(head.min, { head.min.x + 180.0f, head.max.y }),
            gui::id::make("studio-pack"), options, current.value_or(std::numeric_limits<std::size_t>::max()));
        pick && *pick < env.packs.size() && env.packs[*pick].first != settings.icon_pack) {
        settings.icon_pack = env.packs[*pick].first;
        // Cleared before the drop is looked at further down, so a file landing in the same frame
        // doesn't go to an icon picked under the former pack.
        picked.reset();
        actions.emplace_back(sa::Changed {});
    }
    float right = head.max.x;
    // Places a button that ends at the running right edge, then moves that edge past it. The order
    // of calls is therefore the order from the right end: New pack, Folder, Reload.
    auto head_button = [&](std::string_view caption, std::string_view id) {
        float const w = button_width(ui, kit, caption);
        Rect const button = Rect::from_min_max({ right - w, head.min.y + 1.0f }, { right, head.max.y - 1.0f });
        right -= w + GAP;
        return kit.button_with(ui, button, gui::id::make(id), std::nullopt, caption, widgets::ButtonStyle::Plain);
    };
    if (head_button("New pack", "studio-new-pack").clicked()) {
        actions.emplace_back(sa::NewIconPack {});
        picked.reset();
    }
    if (head_button("Folder", "studio-icons-folder").clicked())
        actions.emplace_back(sa::OpenIconsFolder {});
    // The pack is tested first, so without a pack of the user's own the button is neither drawn
    // nor given room.
    if (own && widgets::Tip::tip(head_button("Reload", "studio-reload"), kit, "Read the pack's files again").clicked())
        actions.emplace_back(sa::ReloadIcons {});

    ui.add_space(8.0f);
    if (own)
        kit.note_with(ui,
            fmt::format("{} of {} replaced. Pick an icon, then choose a file or drop an .svg or .png onto the window. "
                        "Files named like file-pdf, folder-daily or a plugin's icon give those their own.",
                replaced_builtins(pack), Icon::BUILTIN_COUNT),
            t.text_faint, std::nullopt);
    else
        kit.note_with(ui, "The built-in icons. Pick one to replace it, and wendle starts a pack of your own for it.",
            t.text_faint, std::nullopt);
    // A drop while no icon is picked does nothing.
    if (picked && dropped)
        actions.emplace_back(sa::SetIcon { *picked, *dropped });
    ui.add_space(10.0f);

    std::string const pack_label = current ? std::string(labels[*current]) : std::string("the pack");
    Rect const well = ui.allocate_space({ width, 112.0f });
    kit.well(ui, well);
    gui::Painter painter = ui.painter();
    float const x0 = well.min.x;
    float const y0 = well.min.y;
    float const x1 = well.max.x;
    float const y1 = well.max.y;
    float const m = well.center().y;
    Rect const big = Rect::from_min_size({ x0 + 16.0f, y0 + 16.0f }, { 80.0f, 80.0f });
    float const tx = x0 + 114.0f;
    // Both buttons get the wider caption's width, so they line up when stacked, and the text
    // beside them has the same room whether or not the second one shows.
    float const bw = std::max(button_width(ui, kit, "Replace\u2026"), button_width(ui, kit, "Use built-in"));
    // The room for text left of the buttons, with 16 kept on either side of them. A well 600 wide
    // with buttons of 110 leaves 600 - 32 - 110 - 114 = 344. It doesn't go under 60, however
    // narrow the well.
    float const tw = std::max(x1 - 32.0f - bw - tx, 60.0f);
    // The outline shows only when a drop would have an icon to go to.
    if (picked && hovering)
        painter.rect_stroke(well, CornerRadius::same(9), Stroke { 1.5f, t.accent }, gui::StrokeKind::Inside);
    painter.rect(big, CornerRadius::same(9), t.bg, Stroke { 1.0f, t.border }, gui::StrokeKind::Inside);
    if (picked) {
        Icon const p = *picked;
        bool const replaced = pack.pictures.contains(p);
        pack.paint_up_to(
            painter, p, Rect::from_center_size(big.center(), { 40.0f, 40.0f }), t.text, UNCAPPED, UNCAPPED);
        GalleyRef const name = styled_label(ui, kit.fonts, p.name(), 15.0f, 650.0f, tw, t.heading, false);
        painter.galley({ tx, y0 + 16.0f }, name, t.heading);
        float const name_middle = y0 + 16.0f + name->size().y / 2.0f;
        if (replaced)
            kit.pill(ui, fmt::format("From {}", pack_label), std::nullopt, tx + name->size().x + 8.0f, name_middle,
                widgets::Tone::Accent);
        else
            kit.pill(ui, "Built in", std::nullopt, tx + name->size().x + 8.0f, name_middle, widgets::Tone::Plain);
        std::string const file_line = hovering ? fmt::format("Drop to use it for {}", p.name())
                                               : fmt::format("{}.svg or {}.png", p.name(), p.name());
        Color32 const file_color = hovering ? t.accent : t.text_faint;
        painter.galley({ tx, y0 + 42.0f }, styled_label(ui, kit.fonts, file_line, 12.0f, 450.0f, tw, file_color, false),
            file_color);

        struct Sample {
            Color32 fill;
            Color32 ink;
            std::string_view tip;
        };
        Sample const samples[] = { { t.bg, t.text_muted, "At rest" }, { t.hover, t.text, "Pointed at" },
            { t.accent_soft, t.accent, "Picked" } };
        // The squares' 28 and a margin of 16 at the bottom, the same margin the large picture has
        // at its top.
        float const top = y1 - 44.0f;
        for (std::size_t i = 0; i < 3; ++i) {
            Rect const square = Rect::from_min_size({ tx + 34.0f * static_cast<float>(i), top }, { 28.0f, 28.0f });
            gui::Response const r
                = ui.interact(square, gui::id::child(gui::id::make("studio-state"), i), gui::Sense::hover());
            widgets::Tip::tip(r, kit, samples[i].tip);
            painter.rect_filled(square, CornerRadius::same(6), samples[i].fill);
            pack.paint_up_to(painter, p, Rect::from_center_size(square.center(), { 16.0f, 16.0f }), samples[i].ink,
                icons::PICTURE_LIMIT, icons::DRAWING_LIMIT);
        }
        if (replaced) {
            // The third square ends at tx + 96, so the dividing line stands at tx + 106 and the
            // fourth square starts at tx + 112.
            float const third_right = tx + 2.0f * 34.0f + 28.0f;
            painter.vline(third_right + 10.0f, top + 4.0f, top + 24.0f, Stroke { 1.0f, t.border });
            Rect const square = Rect::from_min_size({ third_right + 16.0f, top }, { 28.0f, 28.0f });
            gui::Response const r = ui.interact(square, gui::id::make("studio-state-builtin"), gui::Sense::hover());
            widgets::Tip::tip(r, kit, "The built-in");
            // Painted by the icon itself, because going through the pack would draw the
            // replacement again.
            p.paint_vector(painter, Rect::from_center_size(square.center(), { 16.0f, 16.0f }), t.text_faint);
        }

        // Centres what will be shown: a single button of 30 starts 15 above the middle, and two
        // with 8 between them make 68, so the first starts 34 above it.
        float const cy = replaced ? m - 34.0f : m - 15.0f;
        Rect const choose = Rect::from_min_max({ x1 - 16.0f - bw, cy }, { x1 - 16.0f, cy + 30.0f });
        if (widgets::Tip::tip(kit.button_with(ui, choose, gui::id::make("studio-choose-icon"), std::nullopt,
                                  "Replace\u2026", widgets::ButtonStyle::Primary),
                kit, "Choose an .svg or .png, or drop one onto the window")
                .clicked())
            actions.emplace_back(sa::PickIcon { p });
        if (replaced) {
            Rect const reset = Rect::from_min_max({ x1 - 16.0f - bw, cy + 38.0f }, { x1 - 16.0f, cy + 68.0f });
            if (kit.button_with(ui, reset, gui::id::make("studio-reset-icon"), std::nullopt, "Use built-in",
                       widgets::ButtonStyle::Plain)
                    .clicked())
                actions.emplace_back(sa::RemoveIcon { p });
        }
    } else {
        pack.paint_up_to(painter, Icon::Image, Rect::from_center_size(big.center(), { 20.0f, 20.0f }), t.text_faint,
            icons::PICTURE_LIMIT, icons::DRAWING_LIMIT);
        // There are no buttons in this state, so the texts may run 140 further to the right.
        GalleyRef const title
            = styled_label(ui, kit.fonts, "Pick an icon", 15.0f, 650.0f, tw + 140.0f, t.heading, false);
        painter.galley({ tx, m - 2.0f - title->size().y }, title, t.heading);
        painter.galley({ tx, m + 2.0f },
            paragraph(ui, "Its file, how it sits in the app, and a way to replace it show here.", 12.5f, tw + 140.0f,
                t.text_muted),
            t.text_muted);
    }
    ui.add_space(12.0f);

    // The grid: the built-in icons in their order, then those of run time.
    std::vector<Icon> all(Icon::ALL.begin(), Icon::ALL.end());
    std::vector<Icon> const extra = pack.extra();
    all.insert(all.end(), extra.begin(), extra.end());
    std::size_t const columns = icon_columns(width);
    // The cells share what the gaps leave, so a full row spans the whole width: 600 with 6 columns
    // gives (600 - 40) / 6, about 93.3 each.
    float const cell_width = (width - GAP * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    // Steps by whole rows, and ends because there is at least one column. A row out of sight has
    // its height claimed by the test, so skipping it doesn't shift the rows below.
    for (std::size_t first = 0; first < all.size(); first += columns) {
        if (kit.out_of_sight(ui, GRID_ROW))
            continue;
        Rect const row = ui.allocate_space({ width, GRID_ROW });
        // The last row may be short: 20 icons in 6 columns leave 18 and 19 for it.
        std::size_t const end = std::min(all.size(), first + columns);
        for (std::size_t k = first; k < end; ++k) {
            Icon const icon = all[k];
            std::string_view const name = icon.name();
            Rect const cell
                = Rect::from_min_size({ row.min.x + static_cast<float>(k - first) * (cell_width + GAP), row.min.y },
                    { cell_width, CELL_HEIGHT });
            // The id comes from the icon's name and not its position, so it stays the same when
            // the number of columns changes.
            gui::Response const r
                = ui.interact(cell, gui::id::child(gui::id::make("studio-icon"), name), gui::Sense::click_only());
            bool const is_picked = picked == icon;
            widgets::describe(r, gui::accessibility::Role::Button, is_picked, name);
            if (is_picked)
                painter.rect(
                    cell, CornerRadius::same(9), t.accent_soft, Stroke { 1.0f, t.accent }, gui::StrokeKind::Inside);
            else if (r.hovered)
                painter.rect_filled(cell, CornerRadius::same(9), t.hover);
            pack.paint_up_to(painter, icon,
                Rect::from_center_size({ cell.center().x, row.min.y + 24.0f }, { 20.0f, 20.0f }),
                is_picked ? t.accent : t.text, icons::PICTURE_LIMIT, icons::DRAWING_LIMIT);
            GalleyRef const caption
                = styled_label(ui, kit.fonts, name, 10.5f, 480.0f, cell_width - 8.0f, t.text_faint, false);
            painter.galley({ cell.center().x - caption->size().x / 2.0f, row.min.y + 42.0f }, caption, t.text_faint);
            std::string_view tip = icon.is_builtin() ? "Built in" : "From a plugin";
            // This also holds for icons that aren't built in, so a picture in the pack decides the
            // tip over where the icon came from.
            if (pack.pictures.contains(icon)) {
                painter.circle_filled({ cell.max.x - 9.0f, row.min.y + 9.0f }, 3.0f, t.accent);
                tip = "From the pack";
            }
            widgets::Tip::tip(r, kit, tip);
            // A click on the icon already picked clears the choice, and the well goes back to its
            // invitation.
            if (r.clicked())
                picked = is_picked ? std::nullopt : std::optional(icon);
        }
    }
}

} // namespace wendle_ui::studio
