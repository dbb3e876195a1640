#include "wendle_ui/links_panel.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/span.hpp"

namespace wendle_ui::links_panel {

using gui::Rect;

namespace {

    constexpr std::string_view ELLIPSIS = "\u2026";
    constexpr float TITLE_ROW = 28.0f;
    constexpr float LINE_PAD = 6.0f;
    constexpr float LINE_INDENT = 22.0f;
    constexpr float LINK_BUTTON = 44.0f;
    constexpr float SNIPPET_SIZE = 12.5f;

    bool continuation(std::string_view text, std::size_t at)
    {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    }

    bool blank(char c)
    {
        return c == ' ' || c == '\t';
    }

    std::size_t hash_of(std::filesystem::path const& path)
    {
        return std::hash<std::string> {}(path.native());
    }

    gui::Id row_id(gui::ui::Ui const& ui, std::string_view kind, std::filesystem::path const& path, std::size_t n)
    {
        return gui::id::child(gui::id::child(ui.make_id(kind), hash_of(path)), n);
    }

    // Rows out of sight still take their room and their place in the keyboard
    // order, but lay out and paint nothing: a long list costs a frame little
    // more than the rows that show.
    bool in_sight(gui::ui::Ui const& ui, Rect const& rect)
    {
        return ui.clip_rect().intersects(rect);
    }

    // A snippet's height as last laid out, for the frames it is out of sight.
    struct KeptHeight {
        float room = 0.0f;
        std::size_t key = 0;
        float height = 0.0f;
    };

    std::size_t key_of(Mention const& m)
    {
        std::size_t key = std::hash<std::string> {}(m.snippet);
        key ^= m.mark_start + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
        key ^= m.mark_end + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
        return key;
    }

    void caption(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view title, std::size_t count)
    {
        kit.caption_inset(ui, std::string(title) + "  \u00b7  " + std::to_string(count), 4.0f);
    }

    // A note's title row; true when clicked.
    bool title_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, icons::Icon icon, std::string_view title,
        std::string_view detail, std::optional<gui::Color32> color, bool faint)
    {
        theme::Theme const& theme = kit.theme;
        Rect const rect = ui.allocate_space({ ui.available_width(), TITLE_ROW });
        gui::Response const r = ui.interact(rect, id, gui::Sense::click_only());
        std::string_view const shown = title.empty() ? std::string_view("Untitled") : title;
        widgets::describe(r, gui::accessibility::Role::Link, std::nullopt, shown);
        if (!in_sight(ui, rect))
            return r.clicked() && !faint;
        gui::Painter p = ui.painter();
        Rect const lit { { rect.min.x, rect.min.y + 2.0f }, { rect.max.x, rect.max.y - 2.0f } };
        if (r.hovered && !faint) {
            p.rect_filled(lit, gui::CornerRadius::same(6.0f), theme.hover);
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        }
        if (r.has_focus)
            p.rect_stroke(lit, gui::CornerRadius::same(6.0f), { 1.5f, theme.accent });
        float const mid = rect.center().y;
        widgets::paint_icon(theme, p, icon, Rect::from_center_size({ rect.min.x + 12.0f, mid }, { 14.0f, 14.0f }),
            color.value_or(faint ? theme.text_faint : theme.text_muted));
        float const left = rect.min.x + LINE_INDENT + 4.0f;
        float const room = std::max(0.0f, rect.max.x - left - 8.0f);
        gui::Color32 const ink = faint ? theme.text_faint : theme.heading;
        GalleyRef const name = styled_label(ui, kit.fonts, shown, 13.0f, 560.0f, room, ink, faint);
        p.galley({ left, mid - name->size().y / 2.0f }, name, ink);
        float const used = std::min(name->size().x, room);
        if (!detail.empty() && room - used > 40.0f) {
            GalleyRef const sub
                = styled_label(ui, kit.fonts, detail, 11.5f, 420.0f, room - used - 10.0f, theme.text_faint, false);
            p.galley({ left + used + 10.0f, mid - sub->size().y / 2.0f }, sub, theme.text_faint);
        }
        return r.clicked() && !faint;
    }

    // A snippet with its marked words; gives whether the line and whether its
    // link button (when `linkable`) was clicked.
    std::pair<bool, bool> mention_line(
        gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id id, Mention const& m, bool linkable)
    {
        theme::Theme const& theme = kit.theme;
        float const width = ui.available_width();
        float const text_room = std::max(1.0f, width - LINE_INDENT - 10.0f - (linkable ? LINK_BUTTON + 6.0f : 0.0f));
        std::string_view const s = m.snippet;
        gui::Id const height_id = gui::id::child(id, "height");
        KeptHeight kept = gui::memory_of(ui.ctx()).get_copy<KeptHeight>(height_id).value_or(KeptHeight {});
        std::size_t const key = key_of(m);
        bool const known = kept.height > 0.0f && kept.room == text_room && kept.key == key;
        GalleyRef laid;
        if (!known || in_sight(ui, Rect::from_min_size(ui.cursor(), { width, kept.height }))) {
            std::size_t const a = std::min(m.mark_start, s.size());
            std::size_t const b = std::clamp(m.mark_end, a, s.size());
            std::vector<widgets::Span> spans;
            spans.push_back({ s.substr(0, a), theme.text_muted });
            spans.push_back({ s.substr(a, b - a), theme.text, 600.0f, theme.highlight_bg });
            spans.push_back({ s.substr(b), theme.text_muted });
            laid = kit.spans(ui, spans, SNIPPET_SIZE, text_room, 3);
            kept = KeptHeight { text_room, key, laid->size().y + 2.0f * LINE_PAD };
            gui::memory_of(ui.ctx()).insert_temp(height_id, kept);
        }
        Rect const rect = ui.allocate_space({ width, kept.height });
        Rect const line { { rect.min.x + LINE_INDENT - 8.0f, rect.min.y },
            { rect.max.x - (linkable ? LINK_BUTTON + 6.0f : 0.0f), rect.max.y } };
        gui::Response const r = ui.interact(line, id, gui::Sense::click_only());
        widgets::describe(r, gui::accessibility::Role::Link, std::nullopt, s);
        Rect const button
            = Rect::from_min_size({ rect.max.x - LINK_BUTTON, rect.min.y + LINE_PAD - 2.0f }, { LINK_BUTTON, 22.0f });
        if (!laid) {
            if (!linkable)
                return { r.clicked(), false };
            gui::Response const link = ui.interact(button, gui::id::child(id, "link"), gui::Sense::click_only());
            widgets::describe(link, gui::accessibility::Role::Button, std::nullopt, "Link");
            return { r.clicked(), link.clicked() };
        }
        gui::Painter p = ui.painter();
        if (r.hovered) {
            p.rect_filled(line, gui::CornerRadius::same(6.0f), theme.hover);
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        }
        if (r.has_focus)
            p.rect_stroke(line, gui::CornerRadius::same(6.0f), { 1.5f, theme.accent });
        p.vline(rect.min.x + 12.0f, rect.min.y + 3.0f, rect.max.y - 3.0f, { 1.0f, theme.border });
        p.galley({ rect.min.x + LINE_INDENT, rect.min.y + LINE_PAD }, laid, theme.text_muted);
        bool linked = false;
        if (linkable)
            linked = kit.soft_button(ui, button, gui::id::child(id, "link"), "Link").clicked();
        return { r.clicked(), linked };
    }

    void note_list(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<Backlink const> notes, bool unlinked,
        std::vector<Action>& actions)
    {
        std::string_view const kind = unlinked ? "links-unlinked" : "links-back";
        for (Backlink const& note : notes) {
            if (title_row(ui, kit, row_id(ui, kind, note.path, 0), icons::Icon::File, note.title, note.folder,
                    note.color, false))
                actions.emplace_back(action::Open { note.path, std::nullopt });
            for (std::size_t i = 0; i < note.mentions.size(); ++i) {
                Mention const& m = note.mentions[i];
                auto const [opened, linked] = mention_line(ui, kit, row_id(ui, kind, note.path, i + 1), m, unlinked);
                if (opened)
                    actions.emplace_back(action::Open { note.path, m.place });
                if (linked)
                    actions.emplace_back(
                        action::LinkMention { m.place, m.place + (m.mark_end - m.mark_start), note.path });
            }
            ui.add_space(4.0f);
        }
    }

    void empty_note(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
    {
        kit.note_with(ui, text, kit.theme.text_faint, std::nullopt);
        ui.add_space(8.0f);
    }

} // namespace

Mention mention(std::string_view text, std::size_t start, std::size_t end)
{
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    std::size_t line_start = start == 0 ? 0 : text.rfind('\n', start - 1);
    line_start = line_start == std::string_view::npos || start == 0 ? 0 : line_start + 1;
    std::size_t line_end = text.find('\n', end);
    if (line_end == std::string_view::npos)
        line_end = text.size();
    if (line_end > end && text[line_end - 1] == '\r')
        --line_end;
    while (line_start < start && blank(text[line_start]))
        ++line_start;

    std::size_t from = line_start;
    std::size_t to = line_end;
    if (to - from > SNIPPET_BYTES) {
        // The room left beside the words, shared out; a side with less to
        // show gives the rest to the other.
        std::size_t const room = SNIPPET_BYTES > end - start ? SNIPPET_BYTES - (end - start) : 0;
        std::size_t before = std::min(room / 2, start - line_start);
        std::size_t const after = std::min(room - before, line_end - end);
        before = std::min(room - after, start - line_start);
        from = start - before;
        to = end + after;
        while (from < start && continuation(text, from))
            ++from;
        while (to > end && continuation(text, to))
            --to;
    }
    Mention m;
    bool const cut_front = from > line_start;
    if (cut_front)
        m.snippet = ELLIPSIS;
    m.snippet.append(text.substr(from, to - from));
    if (to < line_end)
        m.snippet.append(ELLIPSIS);
    m.mark_start = (cut_front ? ELLIPSIS.size() : 0) + (start - from);
    m.mark_end = m.mark_start + (end - start);
    m.place = start;
    return m;
}

void show(gui::ui::Ui& ui, widgets::Kit const& kit, Links const& links, std::vector<Action>& actions)
{
    // Keeps the lists from collapsing to their text in a narrow panel.
    ui.advance_cursor_after_rect(
        Rect::from_min_size(ui.cursor(), { std::max(40.0f, ui.available_width() - 12.0f), 0.0f }));

    caption(ui, kit, "LINKED MENTIONS", links.backlinks.size());
    if (links.backlinks.empty())
        empty_note(ui, kit, "No other note links here yet.");
    note_list(ui, kit, links.backlinks, false, actions);

    caption(ui, kit, "UNLINKED MENTIONS", links.unlinked.size());
    if (links.unlinked.empty())
        empty_note(ui, kit,
            links.reading ? "Still reading your notes\u2026" : "No other note names this one without linking it.");
    note_list(ui, kit, links.unlinked, true, actions);

    caption(ui, kit, "OUTGOING LINKS", links.outgoing.size());
    if (links.outgoing.empty())
        empty_note(ui, kit, "This note links nowhere yet.");
    for (std::size_t i = 0; i < links.outgoing.size(); ++i) {
        Outgoing const& out = links.outgoing[i];
        bool const missing = !out.path;
        // A missing note can be made by following it; a missing file can't.
        bool const dead = missing && out.is_file;
        icons::Icon const icon = out.is_file ? icons::Icon::Attachment : icons::Icon::Link;
        std::string_view const detail = missing ? (dead ? "not found" : "not made yet") : std::string_view();
        if (!title_row(ui, kit, gui::id::child(ui.make_id("links-out"), i), icon, out.label, detail, out.color, dead))
            continue;
        if (out.path)
            actions.emplace_back(action::Open { *out.path, std::nullopt });
        else
            actions.emplace_back(action::Follow { out.target });
    }
    ui.add_space(16.0f);
}

} // namespace wendle_ui::links_panel
