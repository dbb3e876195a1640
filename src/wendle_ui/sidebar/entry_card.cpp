/*
 * Builds the card that appears beside a hovered sidebar entry, with the colour it is tinted in.
 * `entry_card` runs for a row, hovered or not: it works out the tint, then hands the hover card a
 * callback that draws the content. That callback refills the sidebar's single card slot when it is
 * stale or holds another entry, picks the folder, note or file layout, and adds the hidden notice
 * and plugin views below. Pictures come from the shared image cache, which the tint, the preview
 * and the palette strip all consult. Button presses leave as queued actions.
 */
#include "wendle_ui/sidebar/entry_card.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/words.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sidebar/card_facts.hpp"
#include "wendle_ui/sidebar/facts.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/hover_card.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using gui::Color32;
using gui::Rect;
using wendle_core::vault::Node;
using wendle_core::vault::NoteMeta;

namespace {

    // The slot holds one entry at a time, so moving to another row makes it stale at once; on the
    // same row it is read again after `CARD_FRESH_SECONDS`.
    bool is_fresh(std::optional<CardData> const& card, fs::path const& path, double now)
    {
        return card && card->path == path && now - card->read_at < CARD_FRESH_SECONDS;
    }

    // The hidden path that hides `path`: itself, or the nearest hidden folder
    // above it. Climbs to the top, so a hidden folder far up still counts.
    std::optional<fs::path> hidden_by(wendle_core::vault::PathSet const& hidden, fs::path const& path)
    {
        fs::path at = path;
        while (true) {
            // Tested before climbing, so the nearest one wins: with `/v/a` and `/v/a/b` both
            // hidden, `/v/a/b/n.md` gives `/v/a/b`.
            if (hidden.contains(at))
                return at;
            fs::path up = at.parent_path();
            // The climb ends in one of two ways: a relative path runs out to an empty parent, and
            // a root directory is its own parent. Without the second test an absolute path would
            // loop for ever.
            if (up.empty() || up == at)
                return std::nullopt;
            at = std::move(up);
        }
    }

    // Adds nothing for an entry that is in plain view. Otherwise it says whether the entry itself
    // or a folder above it is hidden, and offers to undo that.
    void hidden_notice(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card)
    {
        wendle_core::vault::PathSet const* hidden = card.context.hidden;
        if (!hidden || hidden->empty())
            return;
        std::optional<fs::path> found = hidden_by(*hidden, card.entry.path);
        if (!found)
            return;
        kit.divider(ui);
        bool itself = *found == card.entry.path;
        kit.note_with(ui,
            itself ? "Hidden from the sidebar. Search still finds it." : "In a hidden folder. Search still finds it.",
            kit.theme.text_muted, icons::Icon::EyeOff);
        std::string_view label = "Show in sidebar";
        float width = kit.text_width(ui, label, 13.0f, 600.0f) + 30.0f;
        gui::Rect rect = gui::Rect::from_min_size(ui.cursor(), { width, 30.0f });
        ui.advance_cursor_after_rect(rect);
        gui::Response r = kit.button_with(
            ui, rect, gui::id::child(card.id, "unhide"), std::nullopt, label, widgets::ButtonStyle::Plain);
        // Unhides the path that was found, which may be a folder above the entry, so everything
        // that folder alone was hiding comes back too.
        if (r.clicked())
            card.actions.push_back(action::Unhide { *found });
    }

    // Each hook that takes this kind adds its view, in list order, so one card may carry several.
    // `kind` is one of the words from `kind_word`.
    void plugin_views(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card, std::string_view kind)
    {
        plugin_view::HubCell* const hub = card.context.views;
        if (!hub)
            return;
        for (plugin_view::CardHook const& hook : card.context.card_kinds) {
            if (hook.takes(kind))
                hub->borrow()->show_built(ui, kit, hook.view_key(card.entry.path));
        }
    }

    std::optional<Color32> colour_named(std::optional<std::string> const& text)
    {
        if (!text)
            return std::nullopt;
        // Theme names are tried first, so a name wins over whatever `parse_color` would make of
        // the same text.
        if (auto named = theme::named_color(*text))
            return named;
        return theme::parse_color(*text);
    }

    // Null without an index, so callers have to test the result before reading from it.
    NoteMeta const* meta_of(SidebarContext const& context, fs::path const& path)
    {
        return context.index ? context.index->meta(path) : nullptr;
    }

    icons::Icon icon_or(NoteMeta const* meta, icons::Icon fallback)
    {
        // A note may name an icon that doesn't exist; that falls back just like having none.
        if (meta && meta->icon) {
            if (auto named = icons::Icon::by_name(*meta->icon))
                return *named;
        }
        return fallback;
    }

    // An empty title counts as none. The result is a view into `meta` or `fallback`, so whichever
    // it came from must outlive its use.
    std::string_view title_or(NoteMeta const* meta, std::string_view fallback)
    {
        return meta && meta->title && !meta->title->empty() ? std::string_view(*meta->title) : fallback;
    }

    // Judged by the path alone, without opening the file. A folder whose name ends like a
    // picture's is not one.
    bool is_picture(Node const& entry)
    {
        return !entry.is_folder() && wendle_core::markdown::is_image_path(entry.path.native());
    }

    std::string file_name(Node const& entry)
    {
        return wendle_fs::text::lossy(entry.path.filename());
    }

    // The calls into the image cache here all pass this same folder, so that a lookup and a load
    // of one picture agree on what the reference means.
    images::Folder root_of(SidebarContext const& context)
    {
        return context.vault;
    }

    // `f` must lie within 0 to 1, or a channel could leave the range of a byte. From 100 to 200 at
    // 0.25 gives 125. Alpha is mixed like the colours, as the channels are premultiplied.
    Color32 blended(Color32 from, Color32 to, float f)
    {
        auto mix = [f](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * f));
        };
        return Color32::from_rgba_premultiplied(
            mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a));
    }

    void hint(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
    {
        kit.note_with(ui, text, kit.theme.text_faint, std::nullopt);
    }

    // `counts` may be shorter than `labels`, or empty as on a note's card; labels past its end get
    // no count.
    void chip_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, std::vector<std::string> const& labels,
        std::vector<std::string> const& counts)
    {
        std::vector<widgets::Chip> chips;
        chips.reserve(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            widgets::Chip chip;
            chip.label = labels[i];
            if (i < counts.size())
                chip.count = counts[i];
            chips.push_back(chip);
        }
        (void)kit.chips(ui, gui::id::child(id, "tags"), chips, 0.0f);
    }

    // The picture as the cache has it: a placeholder while it decodes, the
    // picture fitted to the width, or the cache's message.
    void preview(gui::ui::Ui& ui, widgets::Kit const& kit, CardHead const& head, SidebarContext const& context)
    {
        if (!context.images)
            return;
        theme::Theme const& t = kit.theme;
        float const width = ui.available_width();
        std::string_view const reference = head.entry.path.native();
        images::Shown const shown = context.images->get_with(reference, std::nullopt, root_of(context), true);
        if (auto const* ready = std::get_if<images::shown::Ready>(&shown)) {
            // Stands in when the picture reports no size, which would otherwise mean dividing by
            // zero below.
            gui::Vec2 size { width, 120.0f };
            if (ready->size.x > 0.0f && ready->size.y > 0.0f) {
                // Fits both the card's width and a height of 170. At width 300, a 600 by 600
                // picture shrinks to 170 by 170, and one of 100 by 50 grows to 300 by 150.
                float const scale = std::min(width / ready->size.x, 170.0f / ready->size.y);
                size = ready->size * scale;
            }
            // Takes the full width even for a narrow picture, which is then centred in it.
            Rect const line = ui.allocate_space({ width, size.y });
            Rect const picture = Rect::from_center_size(line.center(), size);
            gui::shape::RectShape shape;
            shape.rect = picture;
            shape.corner_radius = gui::CornerRadius::same(8);
            shape.fill = Color32::WHITE;
            shape.brush = gui::shape::Brush { ready->texture };
            ui.painter().add(std::move(shape));
            // An animated picture has to ask for its next frame, or it would stand still until
            // something else caused a repaint.
            if (ready->animating)
                images::schedule_frame(ui.ctx(), ready->next_in);
            return;
        }
        if (auto const* failed = std::get_if<images::shown::Failed>(&shown)) {
            hint(ui, kit, failed->message);
            return;
        }
        // Neither ready nor failed means it is still on its way, so a plain box holds its place.
        Rect const box = ui.allocate_space({ width, 120.0f });
        ui.painter().rect_filled(box, gui::CornerRadius::same(9), t.hover);
    }

    // One swatch per palette colour, each 8 points and its share of the rest.
    void palette_strip(gui::ui::Ui& ui, CardHead const& head, SidebarContext const& context)
    {
        if (!context.images)
            return;
        std::optional<std::filesystem::path> const key
            = context.images->find(head.entry.path.native(), std::nullopt, root_of(context));
        std::optional<swatches::Palette> const palette = key ? context.images->palette(*key) : std::nullopt;
        // Until the palette is known the strip takes no space at all, not even the gap above it.
        if (!palette || palette->colors.empty())
            return;
        ui.add_space(8.0f);
        float const width = ui.available_width();
        Rect const strip = ui.allocate_space({ width, 10.0f });
        auto const n = static_cast<float>(palette->colors.size());
        // What is left after the gaps of 3 and the 8 points each swatch is sure of. Five colours
        // across 300 leave 300 - 12 - 40 = 248, so a share of 0.5 is 8 + 124 = 132 wide. Shares
        // that add up to 1 fill the strip exactly.
        float const rest = std::max(width - 3.0f * (n - 1.0f) - 8.0f * n, 0.0f);
        float x = strip.min.x;
        gui::Painter p = ui.painter();
        for (std::size_t i = 0; i < palette->colors.size(); ++i) {
            auto const& [colour, share] = palette->colors[i];
            float const w = 8.0f + std::max(share, 0.0f) * rest;
            bool const first = i == 0;
            bool const last = i + 1 == palette->colors.size();
            // The strip's outer ends are rounder than the joints between swatches; a lone swatch
            // is both ends at once.
            gui::CornerRadius radius = gui::CornerRadius::same(2);
            if (first && last)
                radius = gui::CornerRadius::same(5);
            else if (first)
                radius = { 5, 2, 5, 2 };
            else if (last)
                radius = { 2, 5, 2, 5 };
            p.rect_filled(Rect::from_min_max({ x, strip.min.y }, { x + w, strip.max.y }), radius, colour);
            x += w + 3.0f;
        }
    }

    void size_fact(gui::ui::Ui& ui, widgets::Kit const& kit, std::uint64_t bytes)
    {
        kit.fact(ui, icons::Icon::Info, "Size", size_text(bytes));
    }

} // namespace

// Shortens a path inside `root` to the part below it: `/home/v/a/b.md` under `/home/v` becomes
// `a/b.md`. The root itself and paths outside it stay whole. The result is for showing, not for
// opening files.
std::string card_path_text(fs::path const& path, std::optional<fs::path> const& root)
{
    fs::path shown = path;
    if (root) {
        // Compares whole path parts, not characters, so `/home/v2/x.md` isn't taken to be inside
        // `/home/v`.
        auto [root_end, path_at] = std::mismatch(root->begin(), root->end(), path.begin(), path.end());
        // Under the root: every root part matched and something is left.
        bool under = root_end == root->end() && path_at != path.end();
        if (under && !root->empty()) {
            fs::path rest;
            for (; path_at != path.end(); ++path_at)
                rest /= *path_at;
            shown = rest;
        }
    }
    std::string text = wendle_fs::text::lossy(shown.string());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The folder test comes first, so a folder named like a note is still a folder. `card_content`
// compares against these exact words and passes them to the plugin hooks, so a change here must be
// made there too.
std::string_view kind_word(Node const& entry)
{
    if (entry.is_folder())
        return "folder";
    if (wendle_core::vault::is_note(entry.path))
        return "note";
    return "file";
}

// Keeps a picture's hue but makes it strong enough to read as a tint. A brightness of 0.2 is
// raised to 0.65 on a dark theme and 0.35 on a light one; 0.95 stays on dark and drops to 0.8 on
// light.
Color32 picture_tint(Color32 main, bool dark)
{
    theme::Straight const straight = theme::to_straight(main);
    // The alpha is set aside so that the adjustment sees the plain colour, and is put back at the
    // end.
    widgets::Hsv hsv = widgets::to_hsv(theme::from_straight(straight.red, straight.green, straight.blue));
    hsv.s = std::max(hsv.s, 0.35f);
    hsv.v = dark ? std::max(hsv.v, 0.65f) : std::clamp(hsv.v, 0.35f, 0.8f);
    Color32 const strong = widgets::to_rgb(hsv);
    return theme::from_straight(strong.r, strong.g, strong.b, straight.alpha);
}

// Has to run for rows that aren't hovered as well, since that is when a picture's rest timer is
// reset. The colour is the theme's accent unless the entry gives a better one, and a picture then
// fades on to its own.
Color32 card_tint(gui::ui::Ui& ui, Node const& entry, gui::Id id, bool hovered, SidebarContext const& context)
{
    theme::Theme const& t = context.theme;
    if (!hovered) {
        // The rest must start again the next time the row is hovered.
        if (context.images && is_picture(entry))
            (void)widgets::rested(ui.ctx(), gui::id::child(id, "decode"), false, DECODE_REST);
        return t.accent;
    }
    Color32 tint = t.accent;
    std::optional<Color32> named;
    if (entry.is_folder()) {
        // A folder has no colour of its own; it borrows the one set in its folder note.
        if (Node const* note = folder_note(entry)) {
            if (NoteMeta const* meta = meta_of(context, note->path))
                named = colour_named(meta->color);
        }
    } else if (wendle_core::vault::is_note(entry.path)) {
        if (NoteMeta const* meta = meta_of(context, entry.path))
            named = colour_named(meta->color);
    } else {
        // Other files take their category's colour, read the same way as a colour written in a
        // note.
        named = colour_named(std::string(category(entry.path.native()).colour));
    }
    if (named)
        tint = *named;
    if (!is_picture(entry) || !context.images)
        return tint;

    gui::Context& ctx = ui.ctx();
    std::string_view const reference = entry.path.native();
    // Sweeping the pointer over a column of pictures decodes none of them.
    if (widgets::rested(ctx, gui::id::child(id, "decode"), hovered, DECODE_REST))
        (void)context.images->get_with(reference, std::nullopt, root_of(context));
    // Asked for even before the rest is over, so a palette the cache already has can be used
    // without the wait.
    std::optional<std::filesystem::path> const key = context.images->find(reference, std::nullopt, root_of(context));
    std::optional<swatches::Palette> const palette = key ? context.images->palette(*key) : std::nullopt;
    // The accent stands for the picture; without one, its largest colour.
    std::optional<gui::Color32> main = palette ? palette->accent : std::nullopt;
    if (!main && palette && !palette->colors.empty())
        main = palette->colors.front().first;
    bool const known = main.has_value();
    // Runs before the early return so that it also sees `known` as false; the fade then has a 0 to
    // start from when the palette arrives.
    float const f = gui::animate_bool(ctx, gui::id::child(id, "tint"), known, TINT_SECONDS, gui::Easing::Linear);
    if (!known)
        return tint;
    return blended(tint, picture_tint(*main, t.is_dark), f);
}

void note_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context)
{
    widgets::Kit const kit { context.theme, context.fonts };
    NoteMeta const* meta = meta_of(context, head.entry.path);
    kit.card_header(ui, icon_or(meta, icons::Icon::File), head.tint, title_or(meta, head.entry.name), head.path);
    // The header needs only the index and the entry, so a note that can't be read still shows its
    // title and path. Tags, counts and dates are left out.
    if (!data.facts) {
        hint(ui, kit, "Couldn't read this note.");
        return;
    }
    wendle_core::vault::FileInfo const& facts = *data.facts;
    if (meta && !meta->tags.empty()) {
        ui.add_space(4.0f);
        std::vector<std::string> labels;
        labels.reserve(meta->tags.size());
        for (std::string const& tag : meta->tags)
            labels.push_back("#" + tag);
        chip_row(ui, kit, head.id, labels, {});
    }
    if (facts.words) {
        ui.add_space(6.0f);
        // Named locals because the items below hold views into them; temporaries would be gone
        // before `stats` draws.
        std::string const count = wendle_core::words::grouped(*facts.words);
        std::string const minutes = reading_time(*facts.words);
        std::pair<std::string_view, std::string_view> const items[] {
            { count, counted(*facts.words, "word", "words") },
            { minutes, "to read" },
        };
        kit.stats(ui, items);
    }
    kit.divider(ui);
    dates(ui, kit, facts);
    size_fact(ui, kit, facts.size);
}

void file_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context)
{
    widgets::Kit const kit { context.theme, context.fonts };
    bool const picture = is_picture(head.entry);
    std::string const name = file_name(head.entry);
    if (picture) {
        kit.card_header(ui, icons::Icon::Image, head.tint, name, head.path);
        ui.add_space(4.0f);
        preview(ui, kit, head, context);
        palette_strip(ui, head, context);
    } else {
        kit.card_header(ui, context.theme.icon_pack.file(name), head.tint, name, head.path);
    }
    // Tested after the preview, which comes from the image cache and not from these facts, so a
    // picture may still show above this message.
    if (!data.facts) {
        hint(ui, kit, "Couldn't read this file.");
        return;
    }
    wendle_core::vault::FileInfo const& facts = *data.facts;
    kit.divider(ui);
    kit.fact(ui, icons::Icon::File, "Kind", category(head.entry.path.native()).label);
    if (data.dimensions) {
        std::string const sides
            = std::to_string(data.dimensions->first) + " \u00d7 " + std::to_string(data.dimensions->second);
        kit.fact(ui, icons::Icon::Width, "Dimensions", sides);
    }
    size_fact(ui, kit, facts.size);
    dates(ui, kit, facts);
    // One closing hint at most: viewing larger for a picture, else the opener chosen for this kind
    // of file, else the file's own app.
    if (picture) {
        hint(ui, kit, "Click to view it larger.");
        return;
    }
    if (context.openers) {
        auto const found = context.openers->find(wendle_plugin::kinds::choice_key(head.entry.path.native()));
        if (found != context.openers->end()) {
            hint(ui, kit, "Click to open it here, in " + found->second + ".");
            return;
        }
    }
    hint(ui, kit, "Click to open it in its own app.");
}

// Uses the folder note for the icon and title when there is one, and never looks at `data.facts`.
// The description and the summary are separate, so either can be missing.
void folder_card(gui::ui::Ui& ui, CardHead const& head, CardData const& data, SidebarContext const& context)
{
    widgets::Kit const kit { context.theme, context.fonts };
    Node const* note = folder_note(head.entry);
    NoteMeta const* meta = note ? meta_of(context, note->path) : nullptr;
    kit.card_header(ui, icon_or(meta, icons::Icon::FolderOpen), head.tint, title_or(meta, head.entry.name), head.path);
    if (data.about) {
        ui.add_space(4.0f);
        hint(ui, kit, *data.about);
    }
    if (!data.summary)
        return;
    FolderSummary const& summary = *data.summary;
    ui.add_space(6.0f);
    std::string const notes = wendle_core::words::grouped(summary.notes);
    std::string const folders = wendle_core::words::grouped(summary.folders);
    std::string const files = wendle_core::words::grouped(summary.files);
    std::pair<std::string_view, std::string_view> const items[] {
        { notes, counted(summary.notes, "note", "notes") },
        { folders, counted(summary.folders, "folder", "folders") },
        { files, counted(summary.files, "file", "files") },
    };
    kit.stats(ui, items);
    // Read once, so that every age on the card is counted from the same moment.
    std::uint64_t const now = wendle_core::time::now_secs();
    if (!summary.recent.empty()) {
        kit.caption_inset(ui, "RECENTLY EDITED", 0.0f);
        for (auto const& [path, changed] : summary.recent) {
            NoteMeta const* recent = meta_of(context, path);
            // Kept in a local because `title_or` may return a view into it.
            std::string const stem = wendle_fs::text::lossy(path.stem());
            kit.fact(ui, icons::Icon::File, title_or(recent, stem), wendle_core::time::ago(changed, now));
        }
    }
    if (!summary.tags.empty()) {
        ui.add_space(6.0f);
        std::vector<std::string> labels;
        std::vector<std::string> counts;
        for (auto const& [tag, count] : summary.tags) {
            // Both lists grow together, as `chip_row` pairs a label with its count by position.
            labels.push_back("#" + tag);
            counts.push_back(std::to_string(count));
        }
        chip_row(ui, kit, head.id, labels, counts);
    }
    kit.divider(ui);
    size_fact(ui, kit, summary.size);
    // Takes the first entry as the latest change, so it relies on `recent` running from newest to
    // oldest.
    if (!summary.recent.empty())
        kit.fact(ui, icons::Icon::Clock, "Updated", wendle_core::time::ago(summary.recent.front().second, now));
}

// Fills the slot before anything reads it. The notice and plugin views come after the layout, so
// they appear even when a layout stops early for want of facts.
void card_content(gui::ui::Ui& ui, widgets::Kit const& kit, EntryCard const& card)
{
    SidebarContext const& context = card.context;
    double const now = ui.ctx().input().time;
    if (!is_fresh(card.card, card.entry.path, now)) {
        if (context.fs) {
            card.card = read_card(*context.fs, card.entry, context.index, now);
        } else {
            // Without a file system the slot still gets an entry, with nothing in it, so reading
            // it below is valid. Notes and files then show their message, and a folder only its
            // header.
            card.card = CardData { card.entry.path, now, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
        }
    }
    // Refers straight into the sidebar's slot, so nothing may refill or clear it while the card is
    // being drawn.
    CardData const& data = *card.card;
    std::string const path = card_path_text(card.entry.path, context.vault);
    CardHead const head { card.entry, path, card.tint, card.id };
    std::string_view const kind = kind_word(card.entry);
    if (kind == "folder")
        folder_card(ui, head, data, context);
    else if (kind == "note")
        note_card(ui, head, data, context);
    else
        file_card(ui, head, data, context);
    hidden_notice(ui, kit, card);
    plugin_views(ui, kit, card, kind);
}

void entry_card(gui::ui::Ui& ui, Node const& entry, gui::Id id, Rect const& row, bool hovered, Sidebar& sidebar,
    SidebarContext const& context, Actions& actions)
{
    widgets::Kit const kit { context.theme, context.fonts };
    // Called outside the callback on purpose: it must see the frames without a hover too.
    gui::Color32 const tint = card_tint(ui, entry, id, hovered, context);
    widgets::HoverCard const hover { tint, kit, id, row, CARD_WIDTH, CARD_MARGIN, true, context.no_overlay,
        widgets::CardSide::Right };
    EntryCard const card { entry, id, tint, sidebar.card, context, actions };
    // Reading the entry happens inside the callback, so a row costs no file access unless its card
    // is drawn. It captures locals by reference and must not be kept past this call.
    hover.show_in(ui.ctx(), hovered, [&](gui::ui::Ui& inner) { card_content(inner, kit, card); });
}

} // namespace wendle_ui::sidebar
