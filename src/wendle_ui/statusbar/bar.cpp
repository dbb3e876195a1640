#include "wendle_ui/statusbar/bar.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::statusbar {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using icons::Icon;
    using Role = gui::accessibility::Role;

    constexpr float TEXT_SIZE = 12.0f;
    constexpr float TEXT_WEIGHT = 500.0f;
    /// The most an item's text takes of the bar: past it, it is cut with
    /// "…" and told whole by its tooltip.
    constexpr float TEXT_ROOM = 420.0f;
    /// An item's text laid out in the bar is at most so many bytes: what
    /// lies past them is past any room the bar has, and is never laid out.
    constexpr std::size_t TEXT_BYTES = 600;
    /// So much of it its tooltip tells at most.
    constexpr std::size_t TIP_BYTES = 4000;
    constexpr float MARK = 15.0f;
    constexpr float PIECE_PAD = 18.0f;
    constexpr float HALF_HEIGHT = 11.0f;
    constexpr float PIECE_GAP = 10.0f;
    constexpr float RIGHT_INSET = 20.0f;
    constexpr float LEFT_GAP = 16.0f;
    /// Right-side items stop once they reach this share of the bar.
    constexpr float RIGHT_SHARE = 0.4f;
    constexpr float CRUMB_START = 31.0f;
    constexpr float CRUMB_GAP = 14.0f;
    /// A crumb starting closer than this to the limit is not written.
    constexpr float CRUMB_ROOM = 24.0f;
    constexpr std::size_t MINUTE_WORDS = 220;

    // A piece is one line of the bar: a text of several lines (a plugin's)
    // is written with its lines apart by spaces.
    std::string one_line(std::string_view text)
    {
        std::string line(text);
        std::ranges::replace_if(
            line, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        return line;
    }

    // The start of `text` of at most `bytes`, cut between characters.
    std::string_view laid_part(std::string_view text, std::size_t bytes = TEXT_BYTES)
    {
        if (text.size() <= bytes)
            return text;
        std::size_t end = bytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        return text.substr(0, end);
    }

    GalleyRef piece_text(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view text)
    {
        std::string_view const part = laid_part(text);
        GalleyRef laid = part.find_first_of("\n\r\t") == std::string_view::npos
            ? styled_label(
                ui, kit.fonts, part, TEXT_SIZE, TEXT_WEIGHT, TEXT_ROOM, gui::galley::PLACEHOLDER_COLOR, false)
            : styled_label(ui, kit.fonts, one_line(part), TEXT_SIZE, TEXT_WEIGHT, TEXT_ROOM,
                gui::galley::PLACEHOLDER_COLOR, false);
        // Cut short of the room, it still lost its end: it shows it.
        if (part.size() < text.size() && !laid->elided)
            laid = styled_label(ui, kit.fonts, one_line(part) + "\u2026", TEXT_SIZE, TEXT_WEIGHT, TEXT_ROOM,
                gui::galley::PLACEHOLDER_COLOR, false);
        return laid;
    }

    // Whether the piece's text shows only in part.
    bool cut(GalleyRef const& laid, std::string_view text)
    {
        return laid->elided || laid_part(text).size() < text.size();
    }

    float mark_width(Mark const& mark)
    {
        return std::holds_alternative<Blank>(mark) ? 0.0f : MARK;
    }

    std::optional<Color32> color_text(theme::Theme const& theme, std::optional<std::string> const& text)
    {
        if (!text)
            return std::nullopt;
        if (text->starts_with('#'))
            return theme::parse_color(*text);
        return theme.color_at(*text);
    }

    std::string_view without_ending(std::string_view path)
    {
        for (std::string_view ext :
            { std::string_view(".md"), std::string_view(".canvas"), std::string_view(".excalidraw") }) {
            if (path.ends_with(ext))
                return path.substr(0, path.size() - ext.size());
        }
        return path;
    }

    /// The next part of `rest` between slashes or backslashes, taken off it;
    /// empty once no part is left.
    std::string_view next_part(std::string_view& rest)
    {
        auto separator = [](char c) { return c == '/' || c == '\\'; };
        while (!rest.empty() && separator(rest.front()))
            rest.remove_prefix(1);
        std::size_t n = 0;
        while (n < rest.size() && !separator(rest[n]))
            ++n;
        std::string_view const part = rest.substr(0, n);
        rest.remove_prefix(n);
        return part;
    }

    /// A text the bar writes, kept with what it was written from: a steady
    /// frame writes none of them anew.
    struct Said {
        std::optional<std::array<std::uint64_t, 3>> from;
        std::string text;

        template<typename Make> std::string_view of(std::array<std::uint64_t, 3> const& key, Make&& make)
        {
            if (from != key) {
                text = make();
                from = key;
            }
            return text;
        }
    };

    struct Texts {
        Said badge;
        Said badge_hint;
        Said count;
        Said reading;
        Said caret;
        Said cursors;
        Said zoom;
        Said more;
        Said more_hint;
        Said offline;
    };

    std::string plural(std::size_t n, std::string_view one, std::string_view many)
    {
        return std::to_string(n) + " " + std::string(n == 1 ? one : many);
    }

    /// Lays the bar out right to left, then left to right.
    class Layout {
    public:
        Layout(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect)
            : m_bar { ui, kit, rect.center().y }
            , m_rect(rect)
            , m_x(rect.max.x - RIGHT_INSET)
        {
        }

        // The pieces come most wanted first: once one would reach past the
        // bar's left edge (a pane narrowed by the panels, or a large zoom),
        // it and every piece after it are left out rather than drawn over
        // the sidebar and the path.
        bool right_piece(Piece const& piece, std::optional<Color32> under = std::nullopt)
        {
            float const w = m_bar.width(piece);
            if (m_out || m_x - w < m_rect.min.x) {
                m_out = true;
                return false;
            }
            if (under) {
                Rect r({ m_x - w, m_bar.center - HALF_HEIGHT }, { m_x, m_bar.center + HALF_HEIGHT });
                m_bar.ui.painter().rect_filled(r, gui::CornerRadius::same(6), *under);
            }
            auto [clicked, next] = m_bar.item(m_x, piece);
            m_clicked = m_clicked || clicked;
            m_x = next - PIECE_GAP;
            return true;
        }

        /// Whether the right side reached its share of the bar, or a piece
        /// was left out for want of room.
        bool right_full() const { return m_out || m_x < m_rect.min.x + m_rect.width() * RIGHT_SHARE; }

        float x() const { return m_x; }
        Bar const& bar() const { return m_bar; }
        bool take_click() { return std::exchange(m_clicked, false); }

    private:
        Bar m_bar;
        Rect m_rect;
        float m_x;
        bool m_clicked = false;
        bool m_out = false;
    };

    Piece item_piece(gui::ui::Ui& ui, theme::Theme const& theme, StatusItem const& item)
    {
        Piece p;
        p.icon_color = color_text(theme, item.icon_color);
        p.color = color_text(theme, item.color);
        if (item.icon)
            p.mark = *item.icon;
        p.text = item.text;
        p.hint = item.hint;
        p.id = gui::id::child(ui.make_id("status-item"), item.id);
        if (item.card)
            p.card.emplace(item.plugin ? std::string_view(*item.plugin) : std::string_view(), &*item.card);
        p.clickable = item.command.has_value();
        return p;
    }

    // The path's parts from the bar's left edge; gives where the last ends.
    float breadcrumb(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, TabInfo const& tab, float limit)
    {
        float x = rect.min.x + CRUMB_START;
        // The icon goes with the path's first part: where that has no room,
        // neither has the icon, which would lie over the counts.
        if (x > limit - CRUMB_ROOM)
            return x;
        theme::Theme const& theme = kit.theme;
        gui::Painter p = ui.painter();
        float const cy = rect.center().y;
        Icon const icon = tab.board ? Icon::Canvas : tab.drawing ? Icon::Pen : Icon::File;
        widgets::paint_icon(theme, p, icon, Rect::from_center_size({ rect.min.x + 18.0f, cy }, { 14.0f, 14.0f }),
            tab.color.value_or(theme.text_faint));
        float end = x;
        std::string_view rest = without_ending(tab.path);
        std::string_view part = next_part(rest);
        while (!part.empty()) {
            if (x > limit - CRUMB_ROOM)
                break;
            std::string_view const following = next_part(rest);
            bool const last = following.empty();
            Color32 const ink = last ? theme.text : theme.text_faint;
            float const weight = last ? 560.0f : 460.0f;
            // The room left moves with the caret's text at every key: a part
            // that fits whole keeps the one layout it has, and only one cut
            // short is laid out for the room there is.
            GalleyRef text = styled_label(
                ui, kit.fonts, part, TEXT_SIZE, weight, std::numeric_limits<float>::infinity(), ink, false);
            if (text->size().x > limit - x)
                text = styled_label(ui, kit.fonts, part, TEXT_SIZE, weight, limit - x, ink, false);
            p.galley({ x, cy - text->size().y / 2.0f }, text, ink);
            end = x + text->size().x;
            if (!last)
                widgets::paint_icon(theme, p, Icon::ChevronRight,
                    Rect::from_center_size({ end + 7.0f, cy }, { 10.0f, 10.0f }), theme.text_faint);
            x = end + CRUMB_GAP;
            part = following;
        }
        return end;
    }

    constexpr float MESSAGE_SIZE = 11.5f;
    constexpr float MESSAGE_WEIGHT = 520.0f;
    constexpr float MESSAGE_ICON = 18.0f;
    /// The least room the message is given: narrower, the path and the
    /// left items give theirs up for it.
    constexpr float MESSAGE_ROOM = 160.0f;

    // The message's one line, from `x` up to `right`: a bar has room for no
    // more, so a long one is cut with "…" and told whole by its tooltip.
    void message(gui::ui::Ui& ui, widgets::Kit const& kit, float x, Rect const& bar, float right, std::string_view text)
    {
        theme::Theme const& theme = kit.theme;
        gui::Painter p = ui.painter();
        float const cy = bar.center().y;
        float const left = x + LEFT_GAP;
        widgets::paint_icon(
            theme, p, Icon::Info, Rect::from_min_size({ left, cy - 6.0f }, { 12.0f, 12.0f }), theme.accent);
        float const start = left + MESSAGE_ICON;
        float const room = std::max(right - start, 0.0f);
        // A message of several lines (the files that couldn't be read) is
        // one line here, its lines apart by spaces, as in its tooltip.
        std::string line(text);
        std::ranges::replace_if(
            line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
        GalleyRef laid = styled_label(ui, kit.fonts, line, MESSAGE_SIZE, MESSAGE_WEIGHT, room, theme.accent, false);
        p.galley({ start, cy - laid->size().y / 2.0f }, laid, theme.accent);
        gui::Id const id = ui.make_id("status-message");
        gui::Response const r
            = ui.interact(Rect::from_min_max({ left, cy - HALF_HEIGHT }, { start + laid->size().x, cy + HALF_HEIGHT }),
                id, gui::Sense::hover());
        widgets::describe(r, Role::Label, std::nullopt, text);
        if (laid->size().x + 0.5f < styled_label(ui, kit.fonts, line, MESSAGE_SIZE, MESSAGE_WEIGHT,
                std::numeric_limits<float>::infinity(), theme.accent, false)
                                        ->size()
                                        .x)
            widgets::Tip::tip(r, kit, line);
    }

} // namespace

float Bar::width(Piece const& piece) const
{
    return piece_text(ui, kit, piece.text)->size().x + mark_width(piece.mark) + PIECE_PAD;
}

std::pair<bool, float> Bar::item(float right, Piece const& piece) const
{
    theme::Theme const& theme = kit.theme;
    gui::Context& ctx = ui.ctx();
    GalleyRef text = piece_text(ui, kit, piece.text);
    float const mark = mark_width(piece.mark);
    float const w = text->size().x + mark + PIECE_PAD;
    Rect const rect({ right - w, center - HALF_HEIGHT }, { right, center + HALF_HEIGHT });

    gui::Response r = ui.interact(rect, piece.id, piece.clickable ? gui::Sense::click_only() : gui::Sense::hover());
    std::string_view const told = piece.spoken.empty() ? piece.text : piece.spoken;
    widgets::describe(r, piece.clickable ? Role::Button : Role::Label, std::nullopt, told);
    if (!piece.hint.empty())
        gui::name(ctx, piece.id, told, piece.hint);

    gui::Painter p = ui.painter();
    if (r.hovered)
        p.rect_filled(rect, gui::CornerRadius::same(6), theme.hover);
    Color32 const ink = piece.color.value_or(r.hovered ? theme.text : theme.text_muted);
    if (auto const* icon = std::get_if<Icon>(&piece.mark))
        widgets::paint_icon(theme, p, *icon, Rect::from_center_size({ rect.min.x + 14.0f, center }, { 12.0f, 12.0f }),
            piece.icon_color.value_or(ink));
    else if (auto const* dot = std::get_if<Dot>(&piece.mark))
        p.circle_filled({ rect.min.x + 13.0f, center }, 3.5f, dot->color);
    p.galley({ rect.min.x + 9.0f + mark, center - text->size().y / 2.0f }, text, ink);

    if (piece.clickable && r.hovered)
        ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
    if (piece.card) {
        widgets::HoverCard card {
            .glow = std::nullopt, .kit = kit, .id = gui::id::child(piece.id, "card"), .target = r.interact_rect
        };
        card.width = 324.0f;
        card.margin = 12.0f;
        card.side = widgets::CardSide::Above;
        auto [plugin, node] = *piece.card;
        card.show_in(ctx, r.hovered, [&](gui::ui::Ui& body) { plugin_view::draw_card(body, kit, plugin, *node); });
    } else if (cut(text, piece.text)) {
        // Cut short, it is told whole by its tooltip, before its hint.
        widgets::Tip::tip_lazy(r, kit, [&] {
            std::string_view const told = laid_part(piece.text, TIP_BYTES);
            std::string whole = one_line(told);
            if (told.size() < piece.text.size())
                whole += "\u2026";
            if (!piece.hint.empty())
                whole += "\n\n" + std::string(piece.hint);
            return whole;
        });
    } else if (!piece.hint.empty()) {
        widgets::Tip::tip(r, kit, piece.hint);
    }
    return { piece.clickable && r.clicked(), rect.min.x - 2.0f };
}

std::optional<std::string> show(gui::ui::Ui& ui, Rect const& rect, TabInfo const* tab, widgets::Kit const& kit)
{
    theme::Theme const& theme = kit.theme;
    ui.painter().rect_filled(
        rect, gui::CornerRadius::same(0), backdrop::fill(ui.ctx(), backdrop::Surface::Bars, theme.status_bar));
    if (!tab)
        return std::nullopt;

    std::optional<std::string> result;
    Layout l(ui, kit, rect);
    auto took = [&](std::string_view command) {
        if (l.take_click())
            result = std::string(command);
    };

    Texts& said = gui::memory_of(ui.ctx()).get_temp_or_insert<Texts>(ui.make_id("status-texts"));
    words::SaveState const state = words::save_state(*tab);
    bool const busy = tab->edited || tab->saving;
    Piece save;
    save.mark = Dot { tab->read_only || !busy ? theme.text_faint : theme.accent };
    save.text = state.text;
    save.hint = state.hint;
    save.id = ui.make_id("status-save");
    if (busy)
        save.color = theme.accent;
    l.right_piece(save, busy ? std::optional<Color32>(theme.accent_soft) : std::nullopt);

    // "Saved" is only this computer's side of it while the server is away.
    if (tab->offline) {
        std::array<std::uint64_t, 3> const key { *tab->offline, 0, 0 };
        Piece p;
        p.mark = Dot { theme.warning };
        p.text = said.offline.of(key, [&] { return words::offline(*tab->offline); });
        p.hint = "The server can't be reached. What you change is kept on this computer and sent when it's back.";
        p.color = theme.warning;
        p.id = ui.make_id("status-offline");
        l.right_piece(p, theme::scaled(theme.warning, 0.16f));
    }

    if (tab->notices) {
        NoticeBadge const& badge = *tab->notices;
        std::array<std::uint64_t, 3> const key { badge.count, 0, 0 };
        Piece p;
        p.mark = Icon::Bell;
        p.text = said.badge.of(key, [&] { return words::badge(badge.count); });
        p.hint = said.badge_hint.of(key, [&] { return words::badge_hint(badge.count); });
        p.spoken = "Notifications";
        p.color = badge.color;
        p.id = ui.make_id("status-notices");
        p.clickable = true;
        l.right_piece(p, theme::scaled(badge.color, 0.16f));
        took(badge.command);
    }

    auto plain = [&](std::string_view text, std::string_view hint, char const* id, Mark mark = Blank {}) {
        Piece p;
        p.mark = mark;
        p.text = text;
        p.hint = hint;
        p.id = ui.make_id(id);
        l.right_piece(p);
    };
    // The first of the keys tells which count the text is of.
    if (tab->board) {
        BoardInfo const& board = *tab->board;
        plain(said.count.of({ 2, board.cards, board.arrows }, [&] { return words::board(board); }),
            "What's on the board", "status-board");
        plain(said.zoom.of({ std::bit_cast<std::uint32_t>(board.zoom), 0, 0 }, [&] { return words::zoom(board.zoom); }),
            "How far in it's zoomed", "status-zoom");
    } else if (tab->drawing) {
        DrawingInfo const& drawing = *tab->drawing;
        plain(said.count.of({ 3, drawing.shapes, 0 }, [&] { return words::drawing(drawing); }), "What's in the drawing",
            "status-drawing");
        plain(said.zoom.of(
                  { std::bit_cast<std::uint32_t>(drawing.zoom), 0, 0 }, [&] { return words::zoom(drawing.zoom); }),
            "How far in it's zoomed", "status-zoom");
    } else {
        if (tab->code)
            plain(said.count.of({ 1, tab->lines, 0 }, [&] { return words::lines(tab->lines); }), "Lines in the file",
                "status-lines");
        else
            plain(said.count.of({ 0, tab->words, 0 }, [&] { return words::count(tab->words); }),
                said.reading.of({ tab->words, 0, 0 }, [&] { return words::reading(tab->words); }), "status-words");
        plain(said.caret.of({ tab->line, tab->column, tab->selected },
                  [&] { return words::caret(tab->line, tab->column, tab->selected); }),
            "Where the caret is", "status-caret");
        if (tab->cursors > 1)
            plain(said.cursors.of({ tab->cursors, 0, 0 }, [&] { return words::cursors(tab->cursors); }),
                "Typing goes to every cursor", "status-cursors", Icon::Caret);
    }

    std::size_t hidden = 0;
    for (auto it = tab->items.rbegin(); it != tab->items.rend(); ++it) {
        if (it->side != Side::Right)
            continue;
        if (l.right_full() || !l.right_piece(item_piece(ui, theme, *it))) {
            ++hidden;
            continue;
        }
        if (it->command)
            took(*it->command);
    }
    // A plugin with many items may push others out of sight: the bar says
    // that some are there.
    if (hidden > 0) {
        Piece p;
        p.text = said.more.of({ hidden, 0, 0 }, [&] { return words::more(hidden); });
        p.hint = said.more_hint.of({ hidden, 0, 0 }, [&] { return words::more_hint(hidden); });
        p.id = ui.make_id("status-more");
        l.right_piece(p);
    }

    float const right_end = l.x() - LEFT_GAP;
    float limit = right_end;
    if (tab->message)
        limit = std::max(rect.min.x + 120.0f, right_end - 200.0f);
    // A bar narrowed by the panels keeps the message readable: the path
    // and the left items make way for it.
    if (tab->message && right_end - limit < MESSAGE_ROOM) {
        message(ui, kit, rect.min.x - LEFT_GAP + 10.0f, rect, right_end, *tab->message);
        return result;
    }
    float x = breadcrumb(ui, kit, rect, *tab, limit);

    Bar const& bar = l.bar();
    for (StatusItem const& item : tab->items) {
        if (item.side != Side::Left)
            continue;
        Piece const piece = item_piece(ui, theme, item);
        float const w = bar.width(piece);
        if (x + LEFT_GAP + w > limit)
            break;
        if (bar.item(x + LEFT_GAP + w, piece).first && item.command)
            result = *item.command;
        x += w + LEFT_GAP;
    }

    if (tab->message)
        message(ui, kit, x, rect, right_end, *tab->message);
    return result;
}

namespace words {

    SaveState save_state(TabInfo const& tab)
    {
        if (tab.read_only)
            return { "Only to read", "This isn't a note of yours: nothing in it changes" };
        if (tab.saving)
            return { "Saving", "Being written to disk" };
        if (tab.edited)
            return { "Edited", "Unsaved changes; they save on their own in a moment" };
        return { "Saved", "Everything is saved" };
    }

    std::string offline(std::size_t waiting)
    {
        if (waiting == 0)
            return "Offline";
        return "Offline  \u00b7  " + plural(waiting, "change", "changes") + " waiting";
    }

    std::string count(std::size_t words)
    {
        return plural(words, "word", "words");
    }

    std::string reading(std::size_t words)
    {
        if (words == 0)
            return "Nothing to read yet";
        std::size_t const minutes = (words + MINUTE_WORDS - 1) / MINUTE_WORDS;
        if (minutes == 1)
            return "About a minute to read";
        return "About " + std::to_string(minutes) + " minutes to read";
    }

    std::string lines(std::size_t lines)
    {
        return plural(lines, "line", "lines");
    }

    std::string caret(std::size_t line, std::size_t column, std::size_t selected)
    {
        std::string text = "Ln " + std::to_string(line) + ", Col " + std::to_string(column);
        if (selected > 0)
            text += "  (" + std::to_string(selected) + " selected)";
        return text;
    }

    std::string cursors(std::size_t cursors)
    {
        return std::to_string(cursors) + " cursors";
    }

    std::string badge(std::size_t count)
    {
        return count >= 100 ? std::string("99+") : std::to_string(count);
    }

    std::string more(std::size_t hidden)
    {
        return "+" + std::to_string(hidden);
    }

    std::string more_hint(std::size_t hidden)
    {
        return hidden == 1 ? std::string("One more item doesn't fit in the status bar")
                           : std::to_string(hidden) + " more items don't fit in the status bar";
    }

    std::string badge_hint(std::size_t count)
    {
        return count == 1 ? std::string("One notice waiting") : std::to_string(count) + " notices waiting";
    }

    std::string board(BoardInfo const& board)
    {
        return plural(board.cards, "card", "cards") + ", " + plural(board.arrows, "arrow", "arrows");
    }

    std::string drawing(DrawingInfo const& drawing)
    {
        return plural(drawing.shapes, "shape", "shapes");
    }

    std::string zoom(float zoom)
    {
        double const percent = std::isfinite(zoom) ? std::round(static_cast<double>(zoom) * 100.0) : 100.0;
        return std::to_string(static_cast<long long>(percent)) + "%";
    }

    std::vector<std::string_view> crumbs(std::string_view path)
    {
        std::vector<std::string_view> parts;
        std::string_view rest = without_ending(path);
        for (std::string_view part = next_part(rest); !part.empty(); part = next_part(rest))
            parts.push_back(part);
        return parts;
    }

} // namespace words

} // namespace wendle_ui::statusbar
