/*
 * Draws the settings page that lists the works the application is built with and the licenses they
 * come under. Each frame `show` runs top to bottom: header, caption, proportion bar, legend,
 * filter field, then the rows, with `details` drawn inside the one open row. The bar and the
 * legend share the entries of `license_breakdown`, which names the families `legend_named` picked
 * and sums the rest as "Other". A chosen legend entry and the typed filter both narrow the rows.
 * Clicks are gathered while drawing and change the page's state afterwards, and opening an address
 * is left to the caller as a pushed action.
 */
#include "wendle_ui/settings_page/open_source.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Color32;
    using gui::Rect;
    using icons::Icon;
    using open_source::Kind;
    using open_source::Work;
    namespace sa = action;

    constexpr std::string_view SPDX_SITE = "https://spdx.org";
    constexpr std::string_view DESCRIPTION
        = "wendle keeps your notes as plain markdown files and edits them in a native application.";
    // Serves as a maximum width for labels that must not be cut or wrapped, and as the open bottom
    // edge of an indented region.
    constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

    float label_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view text, float size, float weight)
    {
        return kit.text_width(ui, text, size, weight);
    }

    // The 42 has to agree with the chips `show` draws: 20 before the name for the dot, 6 between
    // name and count, 10 after the count and 6 kept free between chips. The sizes and weights must
    // match those of the chips too, or `legend_named` judges the fit with wrong widths.
    float legend_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view name, std::size_t count)
    {
        return label_width(ui, kit, name, 12.5f, 520.0f) + 42.0f
            + label_width(ui, kit, fmt::format("{}", count), 11.5f, 500.0f);
    }

    // Close enough to `warning` that a family drawn in it would read as one
    // with conditions.
    bool near(Color32 a, Color32 b)
    {
        // The channels are widened to int before subtracting, so a difference can be negative.
        int const dr = int { a.r } - b.r;
        int const dg = int { a.g } - b.g;
        int const db = int { a.b } - b.b;
        // Compares squared distance, which spares the square root: 3599 means a distance below 60.
        // Differences of 30, 30 and 40 give 3400 and count as near; 40, 40 and 20 give 3600 and
        // don't.
        return dr * dr + dg * dg + db * db <= 3599;
    }

    // The words are lower case because the filter compares them with a lowered query as they are;
    // a capital here would never match.
    std::string_view kind_word(Kind kind)
    {
        switch (kind) {
        case Kind::ThemePalette:
            return "theme";
        case Kind::Font:
            return "font";
        case Kind::Package:
            return "package";
        }
        return "package";
    }

    bool contains(std::span<std::string const> list, std::string_view text)
    {
        return std::find(list.begin(), list.end(), text) != list.end();
    }

    // For display only; the action a click pushes keeps the full address. The loop also removes a
    // doubled prefix, and an address with another scheme stays as it is.
    std::string without_https(std::string_view address)
    {
        while (address.substr(0, 8) == "https://")
            address.remove_prefix(8);
        return std::string(address);
    }

    void header(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view version)
    {
        theme::Theme const& t = kit.theme;
        float const w = ui.available_width();
        auto [band, _] = ui.allocate_exact_size({ w, 74.0f }, gui::Sense::hover());
        // The well is painted first, since the glow, the mark and the texts go on top of it.
        kit.well(ui, band);
        gui::Painter painter = ui.painter();
        widgets::top_glow(painter, Rect::from_min_size(band.min, { w, 56.0f }), t.accent, 10.0f);
        Rect const mark = Rect::from_min_size({ band.min.x + 18.0f, band.center().y - 22.0f }, { 44.0f, 44.0f });
        painter.rect_filled(mark, gui::CornerRadius::same(12.0f), t.accent);
        GalleyRef letter = styled_label(ui, kit.fonts, "w", 24.0f, 720.0f, UNBOUNDED, t.on_accent, false);
        painter.galley(mark.center() - letter->size() / 2.0f, letter, t.on_accent);
        GalleyRef name = styled_label(ui, kit.fonts, "wendle", 18.0f, 700.0f, UNBOUNDED, t.heading, false);
        gui::Pos2 const name_at { band.min.x + 76.0f, band.min.y + 14.0f };
        painter.galley(name_at, name, t.heading);
        kit.pill(ui, fmt::format("v{}", version), std::nullopt, name_at.x + name->size().x + 8.0f,
            name_at.y + name->size().y / 2.0f, widgets::Tone::Accent);
        // The text starts 76 in from the left, so a width of `w - 90` leaves 14 free at the right
        // edge.
        GalleyRef about = styled_paragraph(ui, kit.fonts, DESCRIPTION, 12.5f, 450.0f, w - 90.0f, t.text_muted);
        painter.galley({ name_at.x, band.min.y + 40.0f }, about, t.text_muted);
    }

    // A region `inset` in from the left at the cursor, as wide as the rest;
    // the parent goes on below what it drew.
    template<typename F> void indented(gui::ui::Ui& ui, float inset, F&& content)
    {
        // Snaps the left edge to a multiple of 1/32, so 10.02 becomes 10.03125.
        float const left = std::round((ui.cursor().x + inset) * 32.0f) / 32.0f;
        Rect const area = Rect::from_min_max({ left, ui.cursor().y }, { ui.max_rect().max.x, UNBOUNDED });
        gui::ui::Ui child = ui.child(area, gui::ui::Direction::TopDown);
        content(child);
        // The child has no bottom limit, so its height is known only after `content` has run. The
        // larger of its cursor and its drawn extent is taken, so that neither trailing space nor a
        // drawing below the cursor is overlapped by what follows.
        float const bottom = std::max(child.cursor().y, child.min_rect().max.y);
        // The rectangle has no width: only the vertical extent is meant to move the parent's
        // cursor.
        ui.advance_cursor_after_rect(Rect::from_min_max({ area.min.x, area.min.y }, { area.min.x, bottom }));
    }

} // namespace

// Builds the address of a license's page from its identifier. "Apache-2.0" passes through
// unchanged, while a space becomes "%20". It works byte by byte, so a character of several UTF-8
// bytes gives one escape for each byte.
std::string spdx_page(std::string_view id)
{
    // Only the characters an identifier may hold go in as they are.
    std::string path;
    for (char c : id) {
        // A plain char may be signed; without the cast a byte above 127 could turn negative and be
        // formatted as a signed number rather than two hex digits.
        auto const u = static_cast<unsigned char>(c);
        bool const plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '.'
            || c == '+' || c == '-';
        path += plain ? std::string(1, c) : fmt::format("%{:02X}", u);
    }
    return fmt::format("{}/licenses/{}.html", SPDX_SITE, path);
}

// Counts the works by kind and joins the kinds that occur into one line. With 210 packages, 1
// theme palette, 2 fonts and 9 families it reads "BUILT WITH 210 PACKAGES, 1 THEME PALETTE AND 2
// FONTS UNDER 9 LICENSES".
std::string built_with(std::span<Work const> table, std::size_t families)
{
    // Indexed by the numeric value of `Kind`, so the enumerators must stay below 3 and in the
    // order of the `add` calls below: package, theme palette, font. A new kind needs a larger
    // array and its own call.
    std::array<std::size_t, 3> counts {};
    for (Work const& work : table)
        ++counts[static_cast<std::size_t>(work.kind)];
    std::vector<std::string> parts;
    auto add = [&](std::size_t count, std::string_view one, std::string_view many) {
        if (count > 0)
            parts.push_back(fmt::format("{} {}", count, count == 1 ? one : many));
    };
    add(counts[0], "PACKAGE", "PACKAGES");
    add(counts[1], "THEME PALETTE", "THEME PALETTES");
    add(counts[2], "FONT", "FONTS");
    std::string kinds;
    if (parts.size() == 1) {
        kinds = parts.front();
    } else if (parts.size() > 1) {
        // Joins all but the last part with commas; the last one follows "AND", so two parts get no
        // comma.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            kinds += (i > 0 ? ", " : "") + parts[i];
        kinds = fmt::format("{} AND {}", kinds, parts.back());
    }
    return fmt::format("BUILT WITH {} UNDER {} {}", kinds, families, families == 1 ? "LICENSE" : "LICENSES");
}

// Chooses how many leading families the legend names, in the order of `counts`. Five is the floor
// and is taken without a test; six to ten are tried in turn until one no longer fits on a single
// row. With eight families without conditions, entries 80 wide and a width of 600, six names plus
// "Other" need 7 * 80 + 6 * 6 = 596 and fit, seven don't, so the answer is six.
std::vector<std::string> legend_named(gui::ui::Ui const& ui, widgets::Kit const& kit,
    std::span<std::pair<std::string, std::size_t> const> counts, float width)
{
    std::vector<float> widths;
    std::vector<bool> conditions;
    // Measured once up front, as `fits` may go through the list up to five times.
    for (auto const& [family, count] : counts) {
        widths.push_back(legend_width(ui, kit, family, count));
        conditions.push_back(open_source::has_conditions(family));
    }
    auto fits = [&](std::size_t n) {
        float sum = 0.0f;
        std::size_t entries = 0;
        std::size_t other = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // A family with conditions is counted as named wherever it stands, so it never
            // disappears into "Other".
            if (i < n || conditions[i]) {
                sum += widths[i];
                ++entries;
            } else {
                other += counts[i].second;
            }
        }
        // "Other" takes room only when something is left over, and its width depends on the summed
        // count it shows.
        if (other > 0) {
            sum += legend_width(ui, kit, "Other", other);
            ++entries;
        }
        if (entries > 1)
            sum += 6.0f * static_cast<float>(entries - 1);
        return sum <= width;
    };
    std::size_t n = 5;
    for (std::size_t tried = 6; tried <= 10 && fits(tried); ++tried)
        n = tried;
    return open_source::named_families(counts, n);
}

// Turns the family counts into the entries of the bar and the legend, keeping their order, with
// "Other" last if any family is unnamed. Families with conditions get the warning colour; the
// others take turns through the theme's colours, which repeat once the cycle is used up.
std::vector<Breakdown> license_breakdown(theme::Theme const& t,
    std::span<std::pair<std::string, std::size_t> const> counts, std::vector<std::string> const& named)
{
    std::array<Color32, 7> const cycle { t.accent, t.link, t.syntax_string, t.syntax_property, t.syntax_keyword,
        t.syntax_type, t.syntax_number };
    // Guards the `while` below, which would never end in a theme where all seven colours are near
    // the warning colour. In that case every family without conditions keeps the accent.
    bool const any_far = std::any_of(cycle.begin(), cycle.end(), [&](Color32 c) { return !near(c, t.warning); });
    std::size_t next = 0;
    std::vector<Breakdown> entries;
    std::size_t other = 0;
    for (auto const& [family, count] : counts) {
        if (!contains(named, family)) {
            other += count;
            continue;
        }
        Color32 color = t.accent;
        if (open_source::has_conditions(family)) {
            color = t.warning;
        } else if (any_far) {
            // Skips colours that look like a warning. If `link` is near it, the first ordinary
            // family gets the accent and the second `syntax_string`. A family with conditions
            // doesn't use up a turn.
            while (near(cycle[next % cycle.size()], t.warning))
                ++next;
            color = cycle[next % cycle.size()];
            ++next;
        }
        entries.push_back({ family, count, color });
    }
    if (other > 0)
        entries.push_back({ "Other", other, t.text_faint });
    return entries;
}

// Draws one line of link text centred on `cy` and returns whether it was clicked this frame;
// acting on the click is up to the caller. `max_width` limits the label alone, so a caller that
// passes an icon has to leave out the 20 it takes. `id` must differ between links shown together.
bool link_line(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, std::optional<icons::Icon> icon,
    float left, float cy, float max_width, gui::Id id)
{
    theme::Theme const& t = kit.theme;
    gui::Painter painter = ui.painter();
    float x = left;
    if (icon) {
        widgets::paint_icon(
            t, painter, *icon, Rect::from_center_size({ left + 7.0f, cy }, { 14.0f, 14.0f }), t.text_faint);
        x += 20.0f;
    }
    GalleyRef label = styled_label(ui, kit.fonts, text, 12.5f, 520.0f, max_width, t.link, false);
    Rect const rect = Rect::from_min_size({ x, cy - label->size().y / 2.0f }, label->size());
    // The clickable area reaches 3 beyond the text on each side, while the underline below keeps
    // to the text's own width.
    gui::Response response = ui.interact(rect.expand(3.0f), id, gui::Sense::click_only());
    painter.galley(rect.min, label, t.link);
    if (response.hovered) {
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        painter.rect_filled(Rect::from_min_max({ rect.min.x, rect.max.y + 1.0f }, { rect.max.x, rect.max.y + 2.0f }),
            gui::CornerRadius {}, t.link.gamma_multiply(0.5f));
    }
    return response.clicked();
}

// Lays the text out before any space is taken, because the band's height comes from the wrapped
// result: its height plus 14 of padding above and below.
void license_text(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
{
    theme::Theme const& t = kit.theme;
    float const w = ui.available_width();
    // Besides the text itself, the layout depends on the colour and the width, so both belong in
    // the tuple. Anything else that comes to vary inside the lambda should be added to it.
    GalleyRef laid = laid_out(
        ui, text, std::tuple { std::string_view("license-text"), t.text_muted, w }, [&](gui::fonts::Fonts& f) {
            gui::LayoutJob job = gui::LayoutJob::simple(
                std::string(text), gui::FontId { 11.5f, gui::FontFamily::monospace() }, t.text_muted, w - 28.0f);
            return f.layout(std::move(job));
        });
    auto [band, _] = ui.allocate_exact_size({ w, laid->size().y + 28.0f }, gui::Sense::hover());
    kit.well(ui, band);
    ui.painter().galley({ band.min.x + 14.0f, band.min.y + 14.0f }, laid, t.text_muted);
}

void OpenSource::show(gui::ui::Ui& ui, PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    theme::Theme const& t = kit.theme;
    std::span<Work const> const table = m_table ? *m_table : open_source::works();
    std::span<std::string_view const> const texts = m_table ? m_texts : open_source::license_texts();
    // Works out the families of a table set on the page when their number doesn't match it. The
    // row loop reads `families[i]` for `table[i]`, so the two must stay parallel.
    if (m_table && m_own_families.size() != table.size())
        m_own_families = open_source::families_of(table);
    std::span<std::string const> const families = m_table ? m_own_families : open_source::families();
    auto const counts = open_source::counts_of(families);
    float const w = ui.available_width();

    header(ui, kit, WENDLE_VERSION);
    ui.add_space(24.0f);

    // A sample in the legend's own size and weight: if its width changes, the text metrics have
    // changed, and the names chosen for the old ones may no longer fit. Together with the page
    // width it decides when `legend_named` runs again.
    float const measure = kit.text_width(ui, "Apache-2.0", 12.5f, 520.0f);
    if (!m_named || m_cached_width != w || m_cached_measure != measure) {
        m_named = std::make_shared<std::vector<std::string> const>(legend_named(ui, kit, counts, w));
        m_cached_width = w;
        m_cached_measure = measure;
    }
    std::vector<std::string> const& named = *m_named;

    kit.caption_inset(ui, built_with(table, counts.size()), 0.0f);
    ui.add_space(8.0f);

    std::vector<Breakdown> const entries = license_breakdown(t, counts, named);
    // With nothing selected no entry is dimmed; otherwise all but the selected one are.
    auto dimmed = [&](std::string const& family) { return m_selected && *m_selected != family; };
    {
        auto [band, _] = ui.allocate_exact_size({ w, 8.0f }, gui::Sense::hover());
        std::size_t total = 0;
        for (auto const& c : counts)
            total += c.second;
        // At least 1, so an empty table doesn't divide by zero.
        float const whole = static_cast<float>(std::max<std::size_t>(total, 1));
        float const k = static_cast<float>(entries.size());
        float x = band.min.x;
        gui::Painter painter = ui.painter();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The gaps of 3 are taken off before the width is shared out. With a width of 400 and
            // three entries, 394 is left, and a family with 50 of 200 works gets 98.5. The minimum
            // of 4 keeps a tiny share visible.
            float const seg = std::max(4.0f, static_cast<float>(entries[i].count) * (w - 3.0f * (k - 1.0f)) / whole);
            gui::CornerRadius radius = gui::CornerRadius::same(1.0f);
            // Only the outer ends of the bar are strongly rounded, so a lone segment gets the
            // large radius on all corners.
            if (entries.size() == 1)
                radius = gui::CornerRadius::same(4.0f);
            else if (i == 0)
                radius = { 4.0f, 1.0f, 4.0f, 1.0f };
            else if (i + 1 == entries.size())
                radius = { 1.0f, 4.0f, 1.0f, 4.0f };
            Color32 const color = dimmed(entries[i].family) ? entries[i].color.gamma_multiply(0.25f) : entries[i].color;
            painter.rect_filled(Rect::from_min_size({ x, band.min.y }, { seg, 8.0f }), radius, color);
            x += seg + 3.0f;
        }
    }
    ui.add_space(10.0f);

    // The legend: chips packed greedily into rows of the page's width.
    {
        // Keeps the laid-out texts, so that measuring and painting use the same galleys. `entry`
        // points into `entries`, which must not change while the chips are in use.
        struct Chip {
            Breakdown const* entry;
            GalleyRef name;
            GalleyRef count;
            float width;
        };
        // Starts with one empty row so that `rows.back()` is always valid; without entries that
        // row stays empty and is skipped when drawing.
        std::vector<std::vector<Chip>> rows(1);
        float used = 0.0f;
        for (Breakdown const& entry : entries) {
            Color32 const name_color = dimmed(entry.family) ? t.text_faint : t.text;
            GalleyRef name = styled_label(ui, kit.fonts, entry.family, 12.5f, 520.0f, 280.0f, name_color, false);
            GalleyRef count = styled_label(
                ui, kit.fonts, fmt::format("{}", entry.count), 11.5f, 500.0f, 60.0f, t.text_faint, false);
            float const width = name->size().x + 42.0f + count->size().x;
            float const needed = rows.back().empty() ? width : used + 6.0f + width;
            // A chip goes on a new row only if the current one already holds something, so one
            // wider than the page still gets a place. With a width of 300, chips of 120, 120 and
            // 90 reach 120, then 246, then 342, and the third starts a new row.
            if (!rows.back().empty() && needed > w) {
                rows.emplace_back();
                used = width;
            } else {
                used = needed;
            }
            rows.back().push_back({ &entry, name, count, width });
        }
        // Applied after all chips are drawn, so the whole legend shows one selection within a
        // frame.
        std::optional<std::string> clicked;
        for (std::vector<Chip> const& row : rows) {
            if (row.empty())
                continue;
            auto [band, _] = ui.allocate_exact_size({ w, 26.0f }, gui::Sense::hover());
            float x = band.min.x;
            for (Chip const& chip : row) {
                Rect const r = Rect::from_min_size({ x, band.min.y + 1.0f }, { chip.width - 6.0f, 24.0f });
                // Made from the family rather than the position, so a chip keeps its identity when
                // a new width packs the rows differently.
                gui::Id const id = gui::id::child(gui::id::make("license-legend"), chip.entry->family);
                gui::Response response = ui.interact(r, id, gui::Sense::click_only());
                gui::Painter painter = ui.painter();
                bool const chosen = m_selected == chip.entry->family;
                if (chosen)
                    painter.rect_filled(r, gui::CornerRadius::same(6.0f), t.active);
                else if (response.hovered)
                    painter.rect_filled(r, gui::CornerRadius::same(6.0f), t.hover);
                bool const dim = dimmed(chip.entry->family);
                painter.circle_filled({ r.min.x + 10.0f, r.center().y }, 3.5f,
                    dim ? chip.entry->color.gamma_multiply(0.35f) : chip.entry->color);
                painter.galley({ r.min.x + 20.0f, r.center().y - chip.name->size().y / 2.0f }, chip.name,
                    dim ? t.text_faint : t.text);
                painter.galley({ r.min.x + 26.0f + chip.name->size().x, r.center().y - chip.count->size().y / 2.0f },
                    chip.count, t.text_faint);
                if (response.hovered)
                    ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
                if (response.clicked())
                    clicked = chip.entry->family;
                x += chip.width;
            }
        }
        if (clicked) {
            // A click on the chosen entry clears the selection. The open row is closed as well,
            // since the new selection may hide it.
            m_selected = m_selected == clicked ? std::nullopt : clicked;
            m_open.reset();
        }
    }
    ui.add_space(14.0f);

    {
        widgets::Field field(kit, gui::id::make("open-source-filter"), m_filter);
        field.icon = Icon::Search;
        field.hint = "Filter by name or license";
        if (field.show(ui).changed())
            m_open.reset();
    }
    ui.add_space(8.0f);
    std::string const query = wendle_shared::unicode::to_lower(wendle_shared::utf8::trim(m_filter));

    std::size_t shown = 0;
    std::optional<std::size_t> toggled;
    Rect const clip = ui.clip_rect();
    for (std::size_t i = 0; i < table.size(); ++i) {
        Work const& work = table[i];
        std::string const& family = families[i];
        if (m_selected) {
            // "Other" is no family of its own: it stands for those missing from `named`, the same
            // test by which `license_breakdown` sums them.
            bool const passes = *m_selected == "Other" ? !contains(named, family) : *m_selected == family;
            if (!passes)
                continue;
        }
        if (!query.empty()) {
            // Any one match is enough. Both the license as offered and the family it's used under
            // are searched, and the word for the kind too, so "font" finds every font.
            bool const found = wendle_shared::unicode::to_lower(work.name).find(query) != std::string::npos
                || wendle_shared::unicode::to_lower(work.license).find(query) != std::string::npos
                || wendle_shared::unicode::to_lower(family).find(query) != std::string::npos
                || kind_word(work.kind).find(query) != std::string::npos;
            if (!found)
                continue;
        }
        ++shown;
        // `m_open` holds an index into the table, not a position among the rows shown, so
        // filtering doesn't shift it to another work.
        bool const open = m_open == i;
        // Space is taken for every matching row, in view or not, so the content's height stays
        // right for scrolling. Only the painting below is skipped outside the clip rectangle.
        Rect const band = ui.allocate_space({ w, 36.0f });
        gui::Response const response
            = ui.interact(band, gui::id::child(gui::id::make("open-source-row"), i), gui::Sense::click_only());
        if (band.intersects(clip)) {
            gui::Painter painter = ui.painter();
            if (open)
                painter.rect_filled(band, gui::CornerRadius::same(6.0f), t.active);
            else if (response.hovered)
                painter.rect_filled(band, gui::CornerRadius::same(6.0f), t.hover);
            widgets::paint_icon(t, painter, open ? Icon::ChevronDown : Icon::ChevronRight,
                Rect::from_center_size({ band.min.x + 14.0f, band.center().y }, { 12.0f, 12.0f }), t.text_faint);
            // The pill is measured first because it's set against the right edge and the name gets
            // what remains. With a band of 600 and a family text 60 wide, the pill is 76 wide and
            // starts at 514; the name may take 404 from 28 on, which leaves 82 for the version or
            // kind tag.
            float const pill_w = std::min(kit.text_width(ui, family, 11.5f, 560.0f), 300.0f) + 16.0f;
            float const pill_x = band.max.x - 10.0f - pill_w;
            kit.pill(ui, family, std::nullopt, pill_x, band.center().y, widgets::Tone::Tag);
            GalleyRef name = styled_label(ui, kit.fonts, work.name, 13.5f, 560.0f,
                std::max(0.0f, pill_x - band.min.x - 110.0f), t.heading, false);
            float const name_x = band.min.x + 28.0f;
            painter.galley({ name_x, band.center().y - name->size().y / 2.0f }, name, t.heading);
            float const after = name_x + name->size().x + 8.0f;
            if (work.kind == Kind::ThemePalette) {
                kit.pill(ui, "Theme", Icon::Appearance, after, band.center().y, widgets::Tone::Accent);
            } else if (work.kind == Kind::Font) {
                kit.pill(ui, "Font", Icon::Text, after, band.center().y, widgets::Tone::Accent);
            } else {
                GalleyRef version
                    = styled_label(ui, kit.fonts, work.version, 12.0f, 450.0f, 100.0f, t.text_faint, false);
                painter.galley({ after, band.center().y - version->size().y / 2.0f }, version, t.text_faint);
            }
            if (response.hovered)
                ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        }
        if (response.clicked())
            toggled = i;
        // Drawn even when the row itself is scrolled out of view, because the details below it may
        // still be visible and their height counts.
        if (open)
            indented(ui, 28.0f, [&](gui::ui::Ui& inner) { details(inner, context, work, family); });
    }
    // Changed only after the loop, so every row was drawn from the same state. One index is kept,
    // so opening a row closes the one before, and a click on the open row closes it.
    if (toggled)
        m_open = m_open == toggled ? std::nullopt : toggled;
    if (shown == 0)
        widgets::EmptyState { .kit = kit,
            .icon = Icon::Search,
            .title = "Nothing matches that",
            .message = "Try another name or license, or clear the filter." }
            .show(ui);
    ui.add_space(16.0f);
}

// Draws what an open row holds, into the indented region `show` made for it: the description, the
// terms, the repository link and the license texts. Clicked links are pushed to `context.actions`
// and not opened here.
void OpenSource::details(gui::ui::Ui& ui, PageContext& context, Work const& work, std::string const& family)
{
    widgets::Kit const& kit = context.kit;
    theme::Theme const& t = kit.theme;
    // Picked by the same condition as the table in `show`, so the texts belong to the works being
    // listed.
    std::span<std::string_view const> const texts = m_table ? m_texts : open_source::license_texts();
    float const w = ui.available_width();
    ui.add_space(4.0f);
    if (!work.description.empty())
        kit.note_with(ui, work.description, t.text_muted, std::nullopt);
    // Shown when the offer and the use differ: a work offered under "MIT OR Apache-2.0" whose
    // family is "MIT" gets the line, one offered under plain "MIT" doesn't.
    if (!work.license.empty() && work.license != family)
        kit.note_with(ui, fmt::format("Offered under {}; wendle uses it under {}.", work.license, family), t.text_faint,
            std::nullopt);
    if (!work.repository.empty()) {
        auto [band, _] = ui.allocate_exact_size({ w, 26.0f }, gui::Sense::hover());
        gui::Id const id
            = gui::id::child(gui::id::child(gui::id::make("open-source-repository"), work.name), work.version);
        if (link_line(ui, kit, without_https(work.repository), Icon::Link, band.min.x, band.center().y, w - 24.0f, id))
            context.actions.push_back(sa::OpenUrl { std::string(work.repository) });
    }
    if (work.files.empty()) {
        // Without a stated license there is nothing to name, so the sentence points to the
        // repository instead.
        std::string const under = work.license.empty() ? std::string("the license its repository names") : family;
        std::string const holder
            = work.holder.empty() ? std::string() : fmt::format(" Copyright its authors: {}.", work.holder);
        kit.note_with(ui, fmt::format("Its package ships no license file. It's released under {}.{}", under, holder),
            t.text_muted, std::nullopt);
        // A family can yield several identifiers, and each gets its own link. "Unknown" is skipped
        // because it's no identifier a license page could be built from.
        for (std::string_view id : open_source::license_ids(family)) {
            if (id == "Unknown")
                continue;
            auto [band, _] = ui.allocate_exact_size({ w, 24.0f }, gui::Sense::hover());
            gui::Id const link = gui::id::child(gui::id::child(gui::id::make("spdx"), work.name), id);
            if (link_line(ui, kit, fmt::format("{} license text", id), Icon::File, band.min.x, band.center().y,
                    w - 24.0f, link))
                context.actions.push_back(sa::OpenUrl { spdx_page(id) });
        }
    }
    // Runs whether or not the work ships files, so texts found for it also follow the links above.
    for (auto const& [name, text] : open_source::texts_for(work, family, texts)) {
        kit.caption_inset(ui, name, 0.0f);
        license_text(ui, kit, text);
    }
    ui.add_space(10.0f);
}

} // namespace wendle_ui::settings_page
