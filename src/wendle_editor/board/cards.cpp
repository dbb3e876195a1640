/*
 * Keeps what the cards of a board show between frames and paints their plainer faces. A text card
 * is keyed by text_hash and a note card by note_hash, which takes the version that note_text_at
 * counts up with each read. card_view compares that key with the one it stored and builds a new
 * editor when they differ. Both lookups stamp their entry with the frame time, and
 * trim_card_caches erases by that stamp, so a reference they return is good only until its entry
 * is trimmed. The painting functions hold no state of their own and work from the rectangle, font
 * size and theme passed in.
 */
#include "wendle_editor/board/cards.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::board {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;

// These are defaulted here and not in the header because unique_ptr needs the complete Editor type
// to destroy it, and the header only declares that type.
CardView::CardView() = default;
CardView::CardView(CardView&&) noexcept = default;
CardView& CardView::operator=(CardView&&) noexcept = default;
CardView::~CardView() = default;

CardHash& CardHash::small(std::uint8_t value)
{
    m_hash.write(std::span<std::uint8_t const>(&value, 1));
    return *this;
}

CardHash& CardHash::number(std::uint64_t value)
{
    m_hash.write_u64(value);
    return *this;
}

CardHash& CardHash::text(std::string_view value)
{
    m_hash.write(value);
    // The closing 0xFF can't occur in UTF-8, so neighbouring texts keep their border: "ab" then
    // "c" feeds other bytes than "a" then "bc".
    return small(0xFF);
}

CardHash& CardHash::maybe(std::optional<std::string_view> value)
{
    // The leading number keeps a missing value apart from an empty one: none feeds just 0, while
    // "" feeds 1 and then 0xFF.
    number(value ? 1 : 0);
    if (value)
        text(*value);
    return *this;
}

std::uint64_t text_hash(std::string_view text)
{
    return CardHash {}.small(0).text(text).finish();
}

std::uint64_t note_hash(std::uint64_t version, std::optional<std::string_view> subpath)
{
    // Hashing the read count keeps the cost the same for long notes. It also means that a fresh
    // read rebuilds the editor even when the text came back unchanged.
    return CardHash {}.small(1).number(version).maybe(subpath).finish();
}

CardView& card_view(
    CardViews& views, gui::Id board, std::string const& card, std::uint64_t hash, std::string_view text, double now)
{
    // A new card gets an empty view here. References into an unordered_map survive later
    // insertions, so the returned view stays valid while other cards are added.
    CardView& view = views[card];
    // The editor is tested as well as the hash, since a new view starts with hash 0 and a computed
    // hash could be 0 too.
    if (!view.editor || view.hash != hash) {
        gui::Id const id = gui::id::child(gui::id::child(board, "card"), card);
        view.editor = std::make_unique<Editor>(wendle_core::document::Document(text), id.value);
        view.hash = hash;
        // Both of these belong to the editor just replaced: its edit count says nothing about the
        // new document, and its kept paint would go on showing the old text.
        view.kept_edits = 0;
        view.painted.forget();
    }
    view.used = now;
    return view;
}

namespace {

    constexpr double NOTE_POLL_SECONDS = 2.0;
    constexpr double CARD_IDLE_SECONDS = 10.0;

    std::string read_note_anyhow(std::filesystem::path const& path, wendle_fs::Fs const* fs)
    {
        // A path under the root of `fs` is read through `fs` first. A path outside it, or a failed
        // read there, falls through to the plain read below, and if that fails too the note is
        // empty.
        if (fs) {
            if (std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(fs->root(), path)) {
                if (auto text = wendle_core::vault::read_note_in(*fs, *inside))
                    return std::move(*text);
            }
        }
        if (auto text = wendle_core::vault::read_note(path))
            return std::move(*text);
        return {};
    }

    // "## Goals" → (2, "Goals"); none for anything that is not a heading of
    // one to six "#" and a space.
    std::optional<std::pair<std::size_t, std::string_view>> heading_of(std::string_view line)
    {
        // Dropping '\r' lets notes with CRLF line ends match. It also turns "## " into "##", which
        // the size test below then refuses, so a heading always has some text.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        std::size_t level = 0;
        while (level < line.size() && line[level] == '#')
            ++level;
        if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ')
            return std::nullopt;
        std::string_view rest = line.substr(level + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        return std::pair { level, rest };
    }

    bool same_ignoring_case(std::string_view a, std::string_view b)
    {
        // Only A to Z are folded, byte by byte and without the locale, so "É" and "é" stay
        // different.
        auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
    }

    std::string_view trim_spaces(std::string_view s)
    {
        auto const space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (!s.empty() && space(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && space(s.back()))
            s.remove_suffix(1);
        return s;
    }

    Color32 faint_bar(wendle_ui::theme::Theme const& theme)
    {
        return wendle_ui::theme::scaled(theme.text_faint, 0.35f);
    }

} // namespace

NoteText const& note_text_at(NoteTexts& notes, std::filesystem::path const& path, wendle_fs::Fs const* fs, double now)
{
    NoteText& note = notes[path];
    note.used = now;
    // Version 0 marks an entry never read. A failed read raises the version as well, so an
    // unreadable note isn't tried again on every frame.
    bool read = note.version == 0;
    // `polled` starts at minus infinity, so the first call always gets in here and, on shared
    // storage, takes a stamp before the text is read. A write that lands between the two then
    // shows as a changed stamp at a later poll.
    if (now - note.polled >= NOTE_POLL_SECONDS) {
        note.polled = now;
        if (fs && fs->shared()) {
            std::optional<wendle_fs::atomic::Stamp> const stamp = wendle_fs::atomic::stamp(path);
            if (stamp != note.stamp) {
                note.stamp = stamp;
                read = true;
            }
        }
    }
    if (read) {
        note.text = read_note_anyhow(path, fs);
        ++note.version;
    }
    return note;
}

std::string_view note_section(std::string_view text, std::optional<std::string_view> subpath)
{
    // The result is a view into `text`, here and below, so the caller must keep that string alive
    // while using it.
    if (!subpath || !subpath->starts_with('#') || subpath->starts_with("#^"))
        return text;
    std::string_view const wanted = trim_spaces(subpath->substr(1));
    std::optional<std::size_t> start;
    std::size_t level = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t const end = std::min(text.find('\n', at), text.size());
        auto const heading = heading_of(text.substr(at, end - at));
        if (heading) {
            // This test stands before the one that sets `start`, so the wanted heading can't end
            // its own section. For "#goals" in "# A\n## Goals\nx\n# B", start is 4 and level 2; "#
            // B" at 15 has level 1, so 11 bytes are returned, heading line included.
            if (start && heading->first <= level)
                return text.substr(*start, at - *start);
            if (!start && same_ignoring_case(heading->second, wanted)) {
                start = at;
                level = heading->first;
            }
        }
        // After a last line without a newline this goes one past the size, which ends the loop as
        // well.
        at = end + 1;
    }
    return start ? text.substr(*start) : text;
}

void trim_card_caches(CardViews& views, NoteTexts& notes, double now)
{
    std::erase_if(views, [&](auto const& entry) { return now - entry.second.used >= CARD_IDLE_SECONDS; });
    if (views.size() > CARD_VIEWS_KEPT) {
        std::vector<double> times;
        times.reserve(views.size());
        for (auto const& [id, view] : views)
            times.push_back(view.used);
        // Sorting the latest times first puts the 96th latest at index 95. With 100 views at
        // distinct times the four oldest are erased; views that share the 96th time all stay, as
        // the test is strict.
        std::ranges::nth_element(times, times.begin() + (CARD_VIEWS_KEPT - 1), std::greater<> {});
        double const least = times[CARD_VIEWS_KEPT - 1];
        std::erase_if(views, [&](auto const& entry) { return entry.second.used < least; });
    }
    std::erase_if(notes, [&](auto const& entry) { return now - entry.second.used >= CARD_IDLE_SECONDS; });
}

float card_text_zoom(float zoom)
{
    // For example 0.87 gives round(8.7) / 10 = 0.9, and 1.3 gives round(5.2) / 4 = 1.25.
    return zoom < 1.0f ? std::round(10.0f * zoom) / 10.0f : std::round(4.0f * zoom) / 4.0f;
}

float card_radius(float zoom)
{
    // The radius follows the zoom from 2 at zoom 0.2 to 12 at zoom 1.2 and stays at those ends
    // beyond them.
    return std::round(std::clamp(10.0f * zoom, 2.0f, 12.0f));
}

std::string_view file_caption(std::string_view file)
{
    std::size_t const slash = file.rfind('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    // The match is exact, so "notes/Plan.md" becomes "Plan" while "Plan.MD" and "photo.png" keep
    // their endings.
    if (name.ends_with(".md"))
        name.remove_suffix(3);
    return name;
}

std::optional<std::filesystem::path> card_file_place(
    wendle_fs::Fs const& fs, std::filesystem::path const& vault, std::string_view file)
{
    // An absolute `file` replaces the vault folder in this join, and ".." parts stay in it, so the
    // path counts as the vault's only once vault_place has accepted it.
    std::filesystem::path path = vault / file;
    if (!wendle_fs::vault_place(fs, path))
        return std::nullopt;
    return path;
}

std::string picture_reference(std::string_view file)
{
    std::string reference;
    // "a%20b.png" becomes "a%2520b.png", which decodes to the name it started as. The
    // one-character view points at `c` and is copied into the string before `c` goes away.
    for (char const c : file)
        reference += c == '%' ? std::string_view("%25") : std::string_view(&c, 1);
    return reference;
}

std::string_view link_host(std::string_view url)
{
    std::size_t const scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // Without a '/' the find gives npos and the whole rest is returned. A port stays part of the
    // result.
    return rest.substr(0, rest.find('/'));
}

void paint_lines(
    gui::painter::Painter& painter, Rect const& rect, std::size_t count, wendle_ui::theme::Theme const& theme)
{
    constexpr float SHARES[] = { 0.9f, 0.7f, 0.8f, 0.5f };
    float const w = rect.width();
    float const h = rect.height();
    // The inset comes from the width but is used at the top and bottom too. In a 200 by 40
    // rectangle it is 12 and a bar 3.2 high, so the third bar would end at 29.28, past the limit
    // of 28, and two are painted.
    float const inset = std::min(0.08f * w, 12.0f);
    float const bar = std::clamp(0.08f * h, 1.0f, 6.0f);
    gui::CornerRadius const round = gui::CornerRadius::same(std::round(bar / 2.0f));
    Color32 const colour = faint_bar(theme);
    std::size_t const bars = std::max<std::size_t>(count, 1);
    for (std::size_t k = 0; k < bars && k < std::size(SHARES); ++k) {
        float const top = rect.min.y + inset + static_cast<float>(k) * 2.2f * bar;
        if (top + bar > rect.max.y - inset)
            break;
        Rect const r = Rect::from_min_size({ rect.min.x + inset, top }, { (w - 2.0f * inset) * SHARES[k], bar });
        painter.rect_filled(r, round, colour);
    }
}

void paint_icon_card(gui::ui::Ui const& ui, Rect const& rect, wendle_ui::icons::Icon const& icon,
    std::string_view title, float font, std::string_view subtitle, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts)
{
    gui::Painter painter = ui.painter();
    if (font < 7.0f) {
        paint_lines(painter, rect, 2, theme);
        return;
    }
    float const s = font / 16.0f;
    // The icon stops shrinking at 12.8, while the margins around it go on scaling with the font.
    float const side = 16.0f * std::max(s, 0.8f);
    Rect const box = Rect::from_min_size(rect.min + Vec2 { 14.0f * s, 14.0f * s }, { side, side });
    theme.icon_pack.paint_up_to(painter, icon, box, theme.accent, side, side);

    float const title_x = box.max.x + 10.0f * s;
    float const title_width = std::max(rect.max.x - 14.0f * s - title_x, 10.0f);
    // The subtitle hangs below whichever was painted last: the icon, or the title when there is
    // one to lay out.
    float title_bottom = box.max.y;
    wendle_ui::GalleyRef const head = wendle_ui::styled_paragraph(
        ui, fonts, title, std::max(std::round(15.0f * s), 8.0f), 600.0f, title_width, theme.heading);
    if (head && !head->rows.empty() && head->size().y > 0.0f) {
        Pos2 const at { title_x, box.center().y - head->size().y / 2.0f };
        painter.galley(at, head, theme.heading);
        title_bottom = at.y + head->size().y;
    }
    wendle_ui::GalleyRef const sub = wendle_ui::styled_paragraph(
        ui, fonts, subtitle, std::max(std::round(12.0f * s), 7.0f), 400.0f, rect.width() - 28.0f * s, theme.text_faint);
    if (!sub || sub->rows.empty() || sub->size().y <= 0.0f)
        return;
    Pos2 const at { rect.min.x + 14.0f * s, title_bottom + 6.0f * s };
    // A subtitle that would come within 4 of the card's lower edge is left out whole, not cut.
    if (at.y + sub->size().y < rect.max.y - 4.0f)
        painter.galley(at, sub, theme.text_faint);
}

void paint_image(gui::ui::Ui const& ui, Rect const& rect, BoardContext const& context, std::string_view reference,
    std::optional<std::filesystem::path> const& base, float radius, float font)
{
    wendle_ui::images::Folder const root
        = context.vault_folder ? wendle_ui::images::Folder(*context.vault_folder) : std::nullopt;
    wendle_ui::images::Shown const shown = context.images.get_with(reference, base, root);
    gui::Painter painter = ui.painter();
    if (std::holds_alternative<wendle_ui::images::shown::Loading>(shown)
        || std::holds_alternative<wendle_ui::images::shown::Coming>(shown)) {
        painter.rect_filled(rect, gui::CornerRadius::same(radius), context.theme.hover);
        return;
    }
    if (auto const* failed = std::get_if<wendle_ui::images::shown::Failed>(&shown)) {
        std::size_t const slash = reference.rfind('/');
        std::string_view const name = slash == std::string_view::npos ? reference : reference.substr(slash + 1);
        paint_icon_card(
            ui, rect, wendle_ui::icons::Icon::Image, name, font, failed->message, context.theme, context.fonts);
        return;
    }
    // Ready is the one case left by the tests above. Another alternative not handled before this
    // line would make std::get throw.
    auto const& ready = std::get<wendle_ui::images::shown::Ready>(shown);
    // The smaller ratio keeps the whole picture inside: 400 by 200 in a 200 by 200 rectangle
    // scales by 0.5 to 200 by 100, centred. Pictures smaller than the rectangle are enlarged, and
    // the floor of 1 avoids dividing by zero.
    float const scale
        = std::min(rect.width() / std::max(ready.size.x, 1.0f), rect.height() / std::max(ready.size.y, 1.0f));
    Rect const placed = Rect::from_center_size(rect.center(), ready.size * scale);
    painter.image(ready.texture, placed, Rect::from_min_max({ 0, 0 }, { 1, 1 }), gui::Color32::WHITE);
    // Only the part inside the clip rectangle counts as hovered. The next frame of an animation is
    // asked for here alone, so this function drives it just while the pointer is over the picture.
    if (std::optional<Pos2> const at = ui.ctx().input().pointer.latest_pos;
        at && placed.intersect(ui.clip_rect()).contains(*at)) {
        context.images.hovering(reference, base, root);
        if (ready.animating)
            wendle_ui::images::schedule_frame(ui.ctx(), ready.next_in);
    }
}

} // namespace wendle_editor::board
