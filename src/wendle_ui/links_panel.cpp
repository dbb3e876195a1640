#include "wendle_ui/links_panel.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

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

    // Items out of sight only take their room, and a run of them takes it at
    // once when the next item in sight or the list's end comes: a list of
    // hundreds costs a frame little more than the items that show. The room
    // skipped takes the auto ids its items would have taken, so what follows
    // keeps its ids whichever items are in sight.
    class LinksSkip {
    public:
        explicit LinksSkip(gui::ui::Ui& ui)
            : m_ui(ui)
            , m_spacing(ui.item_spacing().y)
            , m_shown(ui.is_visible() && !ui.ctx().will_discard())
        {
        }
        LinksSkip(LinksSkip const&) = delete;
        LinksSkip& operator=(LinksSkip const&) = delete;
        ~LinksSkip() { flush(); }

        /// Whether an item taking `room` (the spacing after it included) and
        /// `ids` auto ids is out of sight; its room then joins the run. An
        /// item in sight is drawn where the run ends.
        bool skips(float room, std::uint64_t ids = 0)
        {
            gui::Pos2 const at { m_ui.cursor().x, m_ui.cursor().y + m_room };
            gui::Rect const item = gui::Rect::from_min_size(at, { m_ui.available_width(), room - m_spacing });
            if (m_shown && m_ui.clip_rect().intersects(item)) {
                flush();
                return false;
            }
            m_room += room;
            m_ids += ids;
            return true;
        }
        /// Takes the run's room.
        void flush()
        {
            if (m_room > 0.0f)
                m_ui.allocate_space({ m_ui.available_width(), m_room - m_spacing });
            m_ui.skip_auto_ids(m_ids);
            m_room = 0.0f;
            m_ids = 0;
        }

    private:
        gui::ui::Ui& m_ui;
        float m_spacing;
        bool m_shown;
        float m_room = 0.0f;
        std::uint64_t m_ids = 0;
    };

    // A card's room as last drawn, the spacing after it included.
    struct LinksCardRoom {
        std::size_t lines = 0;
        float room = 0.0f;
    };
    // The rooms of the cards of one kind by their ids, at the width they
    // were drawn at, kept across lists: the notes a note switched to lists
    // were met before. A card whose line count differs is drawn again.
    struct LinksRooms {
        float width = 0.0f;
        std::unordered_map<std::uint64_t, LinksCardRoom> cards;
    };
    // Rooms kept of one kind at most; past it they are measured again.
    constexpr std::size_t LINKS_ROOMS_MAX = 4096;

    // Draws the card for `note` at the cursor; gives what was clicked.
    widgets::BlockEvents links_card(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts,
        Backlink const& note, gui::Id id, bool linked)
    {
        widgets::Kit const kit { theme, fonts };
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
        return std::move(block).show(ui);
    }

    void links_answer_backlink(Backlink const& note, widgets::BlockEvents const& events, std::vector<Action>& actions)
    {
        if (events.line && *events.line < note.mentions.size())
            actions.emplace_back(action::Open { note.path, note.mentions[*events.line].at });
        else if (events.clicked)
            actions.emplace_back(action::Open { note.path, std::nullopt });
    }

    void links_answer_unlinked(Backlink const& note, widgets::BlockEvents const& events, std::vector<Action>& actions)
    {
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

    // One list of cards: those out of sight whose room is known only take it.
    void links_cards(gui::ui::Ui& ui, widgets::Kit const& kit, std::vector<Backlink> const& notes, bool linked,
        std::vector<Action>& actions)
    {
        std::string_view const kind = linked ? "backlink" : "unlinked";
        gui::Id const rooms_id = gui::id::child(gui::id::make(kind), "rooms");
        // Moved out while the cards draw, so nothing they keep can move it.
        LinksRooms kept = std::move(gui::memory_of(ui.ctx()).get_temp_or_insert<LinksRooms>(rooms_id));
        float const width = ui.available_width();
        if (kept.width != width) {
            kept.width = width;
            kept.cards.clear();
        }
        if (kept.cards.size() > LINKS_ROOMS_MAX)
            kept.cards.clear();
        {
            LinksSkip skip(ui);
            for (Backlink const& note : notes) {
                gui::Id const id = links_card_id(kind, note.path);
                auto const found = kept.cards.find(id.value);
                if (found != kept.cards.end() && found->second.lines == note.mentions.size()
                    && skip.skips(found->second.room))
                    continue;
                skip.flush();
                float const top = ui.cursor().y;
                widgets::BlockEvents const events = links_card(ui, kit.theme, kit.fonts, note, id, linked);
                kept.cards[id.value] = { note.mentions.size(), ui.cursor().y - top };
                if (linked)
                    links_answer_backlink(note, events, actions);
                else
                    links_answer_unlinked(note, events, actions);
            }
        }
        gui::memory_of(ui.ctx()).get_temp_or_insert<LinksRooms>(rooms_id) = std::move(kept);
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
    links_answer_backlink(
        note, links_card(ui, theme, fonts, note, links_card_id("backlink", note.path), true), actions);
}

void unlinked(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Backlink const& note,
    std::vector<Action>& actions)
{
    links_answer_unlinked(
        note, links_card(ui, theme, fonts, note, links_card_id("unlinked", note.path), false), actions);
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
    links_cards(ui, kit, links.backlinks, true, actions);
    ui.add_space(12.0f);

    kit.caption_inset(ui, links_count_caption("UNLINKED MENTIONS", links.unlinked.size()), 4.0f);
    if (links.unlinked.empty())
        kit.note_with(ui,
            links.reading ? "Reading your notes\u2026" : "No other note names this one without linking to it.",
            theme.text_faint, std::nullopt);
    links_cards(ui, kit, links.unlinked, false, actions);
    ui.add_space(12.0f);

    kit.caption_inset(ui, links_count_caption("OUTGOING LINKS", links.outgoing.size()), 4.0f);
    if (links.outgoing.empty())
        kit.note_with(ui, "This note doesn't link anywhere yet.", theme.text_faint, std::nullopt);
    {
        // An outgoing row has no sub-line, and takes one auto id.
        LinksSkip skip(ui);
        for (Outgoing const& link : links.outgoing) {
            if (!skip.skips(widgets::ROW_HEIGHT + ui.item_spacing().y, 1))
                outgoing(ui, theme, kit.fonts, link, actions);
        }
    }
    ui.add_space(16.0f);
}

} // namespace wendle_ui::links_panel
