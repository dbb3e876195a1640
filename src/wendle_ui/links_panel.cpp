#include "wendle_ui/links_panel.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include <utf8proc.h>

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::links_panel {

namespace {

    constexpr std::string_view LINKS_ELLIPSIS = "\u2026";
    constexpr std::size_t LINKS_WINDOW = 160;
    constexpr std::size_t LINKS_BEFORE = 53;

    bool links_continuation(std::string_view text, std::size_t at)
    {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    }

    bool links_white(utf8proc_int32_t c)
    {
        if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
            return true;
        utf8proc_category_t const category = utf8proc_category(c);
        return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
    }

    // The character at `at` and its length in bytes; a byte that starts no
    // valid character counts as one byte of no white space.
    std::pair<utf8proc_int32_t, std::size_t> links_char_at(std::string_view text, std::size_t at)
    {
        utf8proc_int32_t c = -1;
        auto const* bytes = reinterpret_cast<utf8proc_uint8_t const*>(text.data() + at);
        utf8proc_ssize_t const n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &c);
        return n > 0 ? std::pair { c, static_cast<std::size_t>(n) }
                     : std::pair { utf8proc_int32_t { -1 }, std::size_t { 1 } };
    }

    // The end of [from, to) without its trailing white space.
    std::size_t links_trim_end(std::string_view text, std::size_t from, std::size_t to)
    {
        std::size_t kept = from;
        for (std::size_t at = from; at < to;) {
            auto const [c, n] = links_char_at(text, at);
            at += n;
            if (!links_white(c))
                kept = std::min(at, to);
        }
        return kept;
    }

    // Past the leading run of white space and list, heading and quote marks.
    std::size_t links_content_start(std::string_view text, std::size_t from, std::size_t to)
    {
        std::size_t at = from;
        while (at < to) {
            char const b = text[at];
            if (b == '#' || b == '*' || b == '+' || b == '-' || b == '>') {
                ++at;
                continue;
            }
            auto const [c, n] = links_char_at(text, at);
            if (!links_white(c) || at + n > to)
                break;
            at += n;
        }
        return at;
    }

    std::string links_count_caption(std::string_view title, std::size_t count)
    {
        return std::string(title) + "  \u00b7  " + std::to_string(count);
    }

    gui::Id links_card_id(std::string_view kind, std::filesystem::path const& path)
    {
        return gui::id::child(gui::id::make(kind), std::hash<std::string> {}(path.native()));
    }

    // A card's height as last drawn, so that cards out of sight only take
    // their room: a list of hundreds costs a frame little more than the
    // cards that show.
    struct LinksCardHeight {
        std::size_t lines = 0;
        float width = 0.0f;
        float height = 0.0f;
    };

    // Draws the card for `note`, or only takes its room when it is out of
    // sight; gives what was clicked.
    widgets::BlockEvents links_card(
        gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note, bool linked)
    {
        widgets::Kit const kit { theme, fonts };
        gui::Id const id = links_card_id(linked ? "backlink" : "unlinked", note.path);
        gui::Id const kept_id = gui::id::child(id, "height");
        float const width = ui.available_width();
        std::optional<LinksCardHeight> const kept = gui::memory_of(ui.ctx()).get_copy<LinksCardHeight>(kept_id);
        if (kept && kept->lines == note.mentions.size() && kept->width == width && kit.out_of_sight(ui, kept->height))
            return {};
        widgets::Block block { kit, id, note.title, icons::Icon::File };
        block.icon_color = note.color.value_or(theme.text_muted);
        if (!note.folder.empty())
            block.subtitle = note.folder;
        gui::Color32 const lit = linked ? theme.accent : theme.text;
        for (Mention const& m : note.mentions) {
            std::string_view const line = m.line;
            std::size_t const from = std::min(m.from, line.size());
            std::size_t const to = std::clamp(m.to, from, line.size());
            std::vector<widgets::Span> spans;
            spans.push_back({ line.substr(0, from), theme.text_muted, 420.0f });
            spans.push_back({ line.substr(from, to - from), lit, 600.0f });
            spans.push_back({ line.substr(to), theme.text_muted, 420.0f });
            block.lines.emplace_back(std::move(spans), linked ? theme.accent : theme.text_faint);
        }
        block.clickable_lines = true;
        if (!linked)
            block.action = std::pair { icons::Icon::Link, std::string_view("Link it") };
        float const top = ui.cursor().y;
        widgets::BlockEvents const events = std::move(block).show(ui);
        gui::memory_of(ui.ctx()).insert_temp(
            kept_id, LinksCardHeight { note.mentions.size(), width, ui.cursor().y - top });
        return events;
    }

} // namespace

Mention mention(std::string_view text, std::size_t start, std::size_t end)
{
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    // The line holding the range.
    std::size_t ls = start == 0 ? std::string_view::npos : text.find_last_of("\r\n", start - 1);
    ls = ls == std::string_view::npos ? 0 : ls + 1;
    std::size_t le = text.find_first_of("\r\n", end);
    if (le == std::string_view::npos)
        le = text.size();

    // A wikilink's brackets, and an embed's "!", belong to what is lit.
    std::size_t hs = start;
    std::size_t he = end;
    std::size_t const before = links_trim_end(text, ls, start);
    if (before >= ls + 2 && text.substr(before - 2, 2) == "[[") {
        hs = before - 2;
        if (hs > ls && text[hs - 1] == '!')
            --hs;
        std::size_t const close = text.substr(end, le - end).find("]]");
        if (close != std::string_view::npos)
            he = end + close + 2;
    }

    std::size_t const cs = std::min(hs, links_content_start(text, ls, le));
    std::size_t const ce = std::max(links_trim_end(text, ls, le), he);
    std::size_t ws = cs;
    std::size_t we = ce;
    bool lead = false;
    bool trail = false;
    if (ce - cs > LINKS_WINDOW) {
        ws = std::max(cs, hs < LINKS_BEFORE ? std::size_t { 0 } : hs - LINKS_BEFORE);
        we = std::min(ce, std::max(ws + LINKS_WINDOW, he));
        while (ws > 0 && links_continuation(text, ws))
            --ws;
        while (we < text.size() && links_continuation(text, we))
            ++we;
        lead = ws > cs;
        trail = we < ce;
    }
    std::size_t const mark = lead ? LINKS_ELLIPSIS.size() : 0;
    Mention m;
    if (lead)
        m.line = LINKS_ELLIPSIS;
    m.line.append(text.substr(ws, we - ws));
    if (trail)
        m.line.append(LINKS_ELLIPSIS);
    m.from = hs - ws + mark;
    m.to = he - ws + mark;
    m.at = start;
    return m;
}

void backlink(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note,
    std::vector<Action>& actions)
{
    widgets::BlockEvents const events = links_card(ui, theme, fonts, note, true);
    if (events.line && *events.line < note.mentions.size())
        actions.emplace_back(action::Open { note.path, note.mentions[*events.line].at });
    else if (events.clicked)
        actions.emplace_back(action::Open { note.path, std::nullopt });
}

void unlinked(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note,
    std::vector<Action>& actions)
{
    widgets::BlockEvents const events = links_card(ui, theme, fonts, note, false);
    if (events.action && *events.action < note.mentions.size()) {
        Mention const& m = note.mentions[*events.action];
        std::size_t const length = m.to > m.from ? m.to - m.from : 0;
        actions.emplace_back(action::Link { { m.at, m.at + length }, note.path });
    } else if (events.line && *events.line < note.mentions.size()) {
        actions.emplace_back(action::Open { note.path, note.mentions[*events.line].at });
    } else if (events.clicked) {
        actions.emplace_back(action::Open { note.path, std::nullopt });
    }
}

void outgoing(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Outgoing const& link,
    std::vector<Action>& actions)
{
    widgets::Kit const kit { theme, fonts };
    icons::Icon icon = icons::Icon::File;
    if (link.file)
        icon = wendle_core::markdown::is_image_path(link.target) ? icons::Icon::Image : icons::Icon::Attachment;
    else if (!link.path)
        icon = icons::Icon::NewNote;
    widgets::Row row { kit, link.label };
    row.lead = widgets::Lead::of(icon);
    row.icon_color = link.color;
    if (!link.path) {
        if (link.file)
            row.detail = widgets::RowDetail { "Not found", theme.text_faint };
        else
            row.detail = widgets::RowDetail { "Not created", theme.text_faint, "Create", theme.accent };
    }
    gui::Response const r = row.show_with_trailing(ui).response;
    if (!r.clicked())
        return;
    if (link.path)
        actions.emplace_back(action::Open { *link.path, std::nullopt });
    else if (!link.file)
        actions.emplace_back(action::Create { link.target });
}

void show(gui::ui::Ui& ui, widgets::Kit const& kit, Links const& links, std::vector<Action>& actions)
{
    // Keeps the cards from collapsing to their text in a narrow panel.
    ui.advance_cursor_after_rect(
        gui::Rect::from_min_size(ui.cursor(), { std::max(40.0f, ui.available_width() - 12.0f), 0.0f }));
    theme::Theme const& theme = kit.theme;

    kit.caption_inset(ui, links_count_caption("LINKED MENTIONS", links.backlinks.size()), 4.0f);
    if (links.backlinks.empty())
        kit.note_with(ui, "No notes link here yet. Link to this note with [[its name]] and it shows up here.",
            theme.text_faint, std::nullopt);
    for (Backlink const& note : links.backlinks)
        backlink(ui, theme, kit.fonts, note, actions);
    ui.add_space(12.0f);

    kit.caption_inset(ui, links_count_caption("UNLINKED MENTIONS", links.unlinked.size()), 4.0f);
    if (links.unlinked.empty())
        kit.note_with(ui,
            links.reading ? "Reading your notes\u2026" : "No other note names this one without linking to it.",
            theme.text_faint, std::nullopt);
    for (Backlink const& note : links.unlinked)
        unlinked(ui, theme, kit.fonts, note, actions);
    ui.add_space(12.0f);

    kit.caption_inset(ui, links_count_caption("OUTGOING LINKS", links.outgoing.size()), 4.0f);
    if (links.outgoing.empty())
        kit.note_with(ui, "This note doesn't link anywhere yet.", theme.text_faint, std::nullopt);
    for (Outgoing const& link : links.outgoing)
        outgoing(ui, theme, kit.fonts, link, actions);
    ui.add_space(16.0f);
}

} // namespace wendle_ui::links_panel
