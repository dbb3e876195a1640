// The cards above the groups and connections: each card's frame, then what
// it shows by its kind; text and note cards through note editors that only
// show, pictures from the picture cache, files, links and unknown kinds as
// icon cards, and plugin cards on a layer of their own in board units.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/kept.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "gui/ui_state.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/card_env.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

#include <xxhash.h>

namespace wendle_editor::board {

using gui::Color32;
using wendle_core::board::Node;
namespace kind = wendle_core::board::kind;

namespace {

    // Below this card font size text is not laid out: bars stand in for it.
    constexpr float READABLE_FONT = 7.0f;
    // A card's caption sits above it: culling keeps room for it.
    constexpr float CAPTION_ROOM = 24.0f;
    // How near the pointer may come before a card's editor is shown anew
    // rather than its kept picture painted (it reacts to hovering).
    constexpr float KEPT_CARD_REACH = 8.0f;

    // Blends each channel, alpha included, as nine parts of the card's ground to one part of its
    // colour: raised 40 and colour 240 give 36 + 24 = 60.
    Color32 card_mix(Color32 raised, Color32 colour)
    {
        // The weights add up to 1, so the rounded result stays within 0 to 255 and the narrowing
        // cast loses nothing.
        auto const mix = [](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a * 0.9f + b * 0.1f));
        };
        return Color32 { mix(raised.r, colour.r), mix(raised.g, colour.g), mix(raised.b, colour.b),
            mix(raised.a, colour.a) };
    }

    // True for empty text as well. Only these six ASCII characters count as white space, so a
    // no-break space makes a text written.
    bool blank(std::string_view text)
    {
        return std::ranges::all_of(
            text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
    }

    // Lines that hold more than white space, at most four.
    std::size_t written_lines(std::string_view text)
    {
        std::size_t count = 0;
        std::size_t at = 0;
        while (at <= text.size() && count < 4) {
            // Without a further line feed `find` gives npos, which `min` turns into the text's
            // end. `at` then becomes size + 1 and ends the loop. "a\n\nb" counts 2: the empty
            // middle line is passed over and the last line needs no feed.
            std::size_t const end = std::min(text.find('\n', at), text.size());
            if (!blank(text.substr(at, end - at)))
                ++count;
            at = end + 1;
        }
        return count;
    }

    // Tries the text line by line and stops at the first one `image_ref` accepts; nothing when no
    // line holds a picture.
    std::optional<std::string> first_picture(std::string_view text)
    {
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t const end = std::min(text.find('\n', at), text.size());
            if (auto picture = wendle_core::markdown::image_ref(text.substr(at, end - at)))
                return std::move(picture->target);
            at = end + 1;
        }
        return std::nullopt;
    }

    // The result is a view into `path` and lives no longer than its characters. "a/b.md" gives
    // "b.md", a path without a slash is returned whole, and one ending in a slash gives an empty
    // name.
    std::string_view name_of(std::string_view path)
    {
        std::size_t const slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }

    /// Where a file card's file would lie in the vault, and whether a file
    /// is there. The vault's storage knows what lies inside it, also where
    /// nothing is on the disk (an encrypted or in-memory vault); without one
    /// the vault folder is asked directly.
    struct CardFile {
        std::filesystem::path path;
        /// A file (not a folder) is there.
        bool there = false;
    };
    // Nothing without a vault folder or when `card_file_place` finds no place for the file. That
    // differs from a `CardFile` whose `there` is false: a picture card needs only the place, a
    // note card needs the file as well.
    std::optional<CardFile> card_file(BoardContext const& context, std::string_view file)
    {
        if (!context.vault_folder)
            return std::nullopt;
        // A named local, because `storage` refers to it until the function returns. It is filled
        // exactly when the context lends no storage, which is the case in which it is dereferenced
        // below.
        std::optional<wendle_fs::disk::DiskFs> const disk
            = context.fs ? std::nullopt : std::optional<wendle_fs::disk::DiskFs>(*context.vault_folder);
        wendle_fs::Fs const& storage = context.fs ? static_cast<wendle_fs::Fs const&>(*context.fs) : *disk;
        std::optional<std::filesystem::path> path = card_file_place(storage, *context.vault_folder, file);
        if (!path)
            return std::nullopt;
        // Asked before the return, which moves the path away.
        bool const there = wendle_core::vault::is_file_at(storage, *path);
        return CardFile { std::move(*path), there };
    }

} // namespace

// Cards are painted in the order of the board's nodes, so a later one covers an earlier one where
// they overlap. Plugin cards only get their frame in this pass; their ids are gathered and drawn
// after it.
void BoardView::paint_cards(gui::ui::Ui& ui, BoardContext const& context, CardDrawer& drawer)
{
    std::vector<std::string> plugin_cards;
    for (Node const& node : m_doc->board.nodes) {
        if (std::holds_alternative<kind::Group>(node.kind))
            continue;
        Rect const screen = camera.card_rect(rect, node.x, node.y, node.width, node.height);
        // With the view's bottom edge at 600, a card whose top is at 610 reaches up to 586 and is
        // still painted, since its caption may show.
        Rect const reach = Rect::from_min_max(
            { screen.min.x, screen.min.y - CAPTION_ROOM }, { screen.max.x, screen.max.y + CAPTION_ROOM });
        // Extreme positions or sizes can give infinite or NaN corners; such a card is left out
        // before any layout or painting works with them.
        if (!reach.intersects(rect) || !(screen.min.is_finite() && screen.max.is_finite()))
            continue;
        paint_card(ui, context, node, screen, plugin_cards);
    }
    paint_plugin_cards(ui, drawer, plugin_cards);
}

// Paints the frame, then the first kind that matches, each branch returning once it has painted.
// Groups never get here, as `paint_cards` skips them.
void BoardView::paint_card(gui::ui::Ui& ui, BoardContext const& context, Node const& node, Rect const& screen,
    std::vector<std::string>& plugin_cards)
{
    wendle_ui::theme::Theme const& theme = context.theme;
    float const z = camera.zoom;
    // This size, not the zoom alone, decides between bars and laid-out text: a zoom factor of 0.4
    // on a 16 point font gives 6.4, which is below `READABLE_FONT`.
    float const font = card_text_zoom(z) * context.font_size;
    float const radius = card_radius(z);
    double const now = ui.ctx().input().time;
    gui::Painter painter = ui.painter();

    std::optional<Color32> const colour = board_color(node.color);
    float const outline = colour ? 1.5f : 1.0f;
    painter.rect(screen, gui::CornerRadius::same(radius), colour ? card_mix(theme.raised, *colour) : theme.raised,
        gui::Stroke { outline, colour.value_or(theme.border) }, gui::StrokeKind::Inside);
    // The outline is drawn inside the card's edge, so the content is drawn in by its width to keep
    // from painting over it.
    Rect const content = screen.shrink(outline);
    // The card being written gets its frame alone here, whatever its kind, so its text is not
    // shown a second time beneath the writing editor.
    if (writing && *writing == node.id)
        return;

    if (auto const* text = std::get_if<kind::Text>(&node.kind)) {
        // Checked before the text is looked at, so a claimed card shows neither its picture nor
        // the hint for empty cards. When too small to read it gets three bars and is not queued,
        // so the plugin is not asked to draw it.
        if (is_claimed(node.id)) {
            if (font < READABLE_FONT)
                paint_lines(painter, content, 3, theme);
            else
                plugin_cards.push_back(node.id);
            return;
        }
        // One picture line is enough for the picture to stand for the whole card; otherwise there
        // are as many bars as written lines, up to four.
        if (font < READABLE_FONT) {
            if (std::optional<std::string> const picture = first_picture(text->text)) {
                std::optional<std::filesystem::path> const base
                    = context.board_folder ? std::optional(*context.board_folder) : std::nullopt;
                paint_image(ui, content, context, *picture, base, radius, font);
            } else {
                paint_lines(painter, content, written_lines(text->text), theme);
            }
            return;
        }
        if (blank(text->text)) {
            float const width = content.width();
            // The text is centred within a galley as wide as the content, so the galley's left
            // edge goes half that width from the centre. Only its height has to be measured to
            // centre it vertically.
            wendle_ui::GalleyRef const hint = wendle_ui::styled_centred(
                ui, context.fonts, "Double-click to write", 0.85f * font, 400.0f, width, theme.text_faint);
            if (hint)
                painter.galley({ content.center().x - width / 2.0f, content.center().y - hint->size().y / 2.0f }, hint,
                    theme.text_faint);
            return;
        }
        CardView& view = card_view(cards, m_id, node.id, text_hash(text->text), text->text, now);
        std::optional<std::filesystem::path> const folder
            = context.board_folder ? std::optional(*context.board_folder) : std::nullopt;
        show_card_editor(ui, context, view, content, folder);
        return;
    }

    if (auto const* file = std::get_if<kind::File>(&node.kind)) {
        if (z >= 0.3f) {
            // Follows the zoom only between 0.8 and 1.4 and in whole points: zoom 0.5 gives 9.6,
            // rounded to 10, and zoom 2 gives 16.8, rounded to 17.
            float const size = std::round(12.0f * std::clamp(z, 0.8f, 1.4f));
            wendle_ui::GalleyRef const caption = wendle_ui::styled_paragraph(
                ui, context.fonts, file_caption(file->file), size, 500.0f, screen.width(), theme.text_muted);
            if (caption && !caption->rows.empty())
                painter.galley(
                    { screen.min.x + 2.0f, screen.min.y - 4.0f - caption->size().y }, caption, theme.text_muted);
        }
        std::optional<CardFile> const placed = card_file(context, file->file);
        // The picture cache tells a missing or unreadable picture itself.
        if (placed && wendle_core::markdown::is_image_path(file->file)) {
            paint_image(ui, content, context, picture_reference(file->file), std::nullopt, radius, font);
            return;
        }
        // False both for a file that has no place in the vault and for one whose place is empty;
        // both end at the icon card saying it was not found.
        bool const there = placed && placed->there;
        if (there && wendle_core::vault::is_note(placed->path)) {
            std::filesystem::path const* path = &placed->path;
            // Four bars whatever the note's length: its text is not asked for until the card is
            // large enough to read, which spares a zoomed-out board that work.
            if (font < READABLE_FONT) {
                paint_lines(painter, content, 4, theme);
                return;
            }
            NoteText const& note = note_text_at(notes, *path, context.fs, now);
            std::optional<std::string_view> const subpath
                = file->subpath ? std::optional<std::string_view>(*file->subpath) : std::nullopt;
            std::string_view const shown = note_section(note.text, subpath);
            // The hash is made from the note's version and the subpath, so unlike a text card's it
            // does not go over the text. Two cards showing different sections of one note pass
            // different subpaths.
            CardView& view = card_view(cards, m_id, node.id, note_hash(note.version, subpath), shown, now);
            // The editor is given the note's own folder, where a text card's editor gets the
            // board's.
            show_card_editor(ui, context, view, content, path->parent_path());
            return;
        }
        // Judged by the name alone, so a board that is not there still gets the board icon. Notes
        // that were not found and files of other types come here too.
        bool const board = wendle_core::vault::is_board(std::filesystem::path(file->file));
        paint_icon_card(ui, content, board ? wendle_ui::icons::Icon::Canvas : wendle_ui::icons::Icon::File,
            name_of(file->file), font, there ? "Double-click to open" : "Not found in this vault", theme,
            context.fonts);
        return;
    }

    if (auto const* link = std::get_if<kind::Link>(&node.kind)) {
        paint_icon_card(
            ui, content, wendle_ui::icons::Icon::Link, link_host(link->url), font, link->url, theme, context.fonts);
        return;
    }

    if (auto const* other = std::get_if<kind::Other>(&node.kind)) {
        std::string const title = "A \u201c" + other->type + "\u201d card";
        paint_icon_card(
            ui, content, wendle_ui::icons::Icon::Help, title, font, "wendle doesn't draw these", theme, context.fonts);
    }
}

EditorEnv card_env(
    BoardContext const& context, std::optional<std::filesystem::path> folder, float font, bool written, bool keys_free)
{
    // The optional indent fills two fields: an indent of 2 gives spaces with width 2, and none
    // gives `indent_spaces` false with width 4.
    return EditorEnv {
        .theme = context.theme,
        .fonts = context.fonts,
        .images = context.images,
        .fs = context.fs,
        .resolver = context.resolver,
        .syntaxes = context.syntaxes,
        .folder = std::move(folder),
        .picture_base = context.vault_folder ? wendle_ui::images::Folder(*context.vault_folder) : std::nullopt,
        .global_macros = std::string(context.math_macros),
        .font_size = font,
        // The card's width decides where lines wrap.
        .line_width = std::numeric_limits<float>::infinity(),
        .rule_width = context.rule_width,
        .scroll_speed = context.scroll_speed,
        .indent_spaces = context.indent.has_value(),
        .indent_width = context.indent.value_or(4),
        .minimap = false,
        .live_preview = context.live_preview,
        .caret_blink = context.caret_blink,
        .wheel = context.wheel,
        .show_front_matter = context.show_front_matter,
        .keys_free = keys_free,
        .card = true,
        .read_only = !written,
        .speller = context.speller,
        .keymap = context.keymap,
        .commands = context.commands,
        .highlighter = context.highlighter,
        .diagrams = context.diagrams,
        .embeds = context.embeds,
        .tree = context.tree,
        .index = context.index,
        .vault_root = context.vault_folder,
        .player = context.player,
    };
}

// Either repaints the card's kept picture or runs its editor and decides whether the new picture
// may be kept. `start`, `show` and then `keep` or `forget` must stay in this order, as the picture
// is what the editor paints in between.
void BoardView::show_card_editor(gui::ui::Ui& ui, BoardContext const& context, CardView& view, Rect const& content,
    std::optional<std::filesystem::path> folder)
{
    float const font = card_text_zoom(camera.zoom) * context.font_size;
    gui::Context& ctx = ui.ctx();
    gui::ui::Ui area = ui.child(content);
    area.set_clip_rect(ui.clip_rect().intersect(content));
    gui::Painter painter = area.painter();

    // Shown as it was, the card paints what it painted last time without
    // being asked again. The pointer near it (hover, tips, clicks), a reader
    // of the accessibility tree, or a worker's result coming in (a picture,
    // a diagram, spelling, the vault's names) has the editor shown anew.
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    // With the content's left edge at 100, a pointer at 93 is near enough to rule the kept picture
    // out. The answer is used again after the editor has run, so a picture is only kept in a frame
    // that worked out its key.
    bool const may_keep = !(pointer && content.expand(KEPT_CARD_REACH).contains(*pointer))
        && !ctx.ui_state().accessibility_on() && !ctx.woken();
    std::uint64_t key = 0;
    if (may_keep) {
        // Read before `folder` is moved into the editor's environment below. Its length varies, so
        // it is hashed apart and enters the key as the seed.
        std::string const place = folder ? folder->string() : std::string();
        struct Shown {
            std::uint64_t text, edits, editor, theme, fonts, note_fonts, images, diagrams, drawn, spelling;
            float x0, y0, x1, y1, font;
            std::uint32_t flags;
        } const shown { view.hash, view.editor->document.edits(), reinterpret_cast<std::uintptr_t>(view.editor.get()),
            m_theme_key, reinterpret_cast<std::uintptr_t>(&context.fonts),
            reinterpret_cast<std::uintptr_t>(context.fonts.note.get()), context.images.generation(),
            context.diagrams ? context.diagrams->generation() : 0, context.diagrams ? context.diagrams->drawn() : 0,
            context.speller ? context.speller->revision() : 0, content.min.x, content.min.y, content.max.x,
            content.max.y, font, (context.live_preview ? 1u : 0u) | (context.show_front_matter ? 2u : 0u) };
        // The bytes are hashed as they lie, and padding would hold arbitrary values that make
        // equal states differ. Ten 8-byte and six 4-byte members make 104 bytes, a multiple of 8;
        // a single further 4-byte member would leave a gap at the end and fail here.
        static_assert(sizeof(Shown) == 10 * sizeof(std::uint64_t) + 6 * sizeof(float), "no padding to hash");
        // The content's corners are part of the key, so panning or zooming the board makes a new
        // picture. Whatever else changes what the editor paints has to be in `Shown` too, or an
        // outdated picture would be repainted.
        key = XXH3_64bits_withSeed(&shown, sizeof shown, XXH3_64bits(place.data(), place.size()));
        if (view.painted.paint_again(painter, key))
            return;
    }
    // Counted before the editor runs, so that a higher count afterwards shows that a new frame was
    // asked for meanwhile.
    std::uint64_t const asked = ctx.repaint_requests();
    view.painted.start(painter);
    EditorEnv const env = card_env(context, std::move(folder), font, false, false);
    (void)view.editor->show(area, content, env);
    // An editor that wants another frame (a picture playing, spelling
    // loading) is shown every frame until it is done.
    if (may_keep && ctx.repaint_requests() == asked)
        view.painted.keep(painter, key);
    else
        view.painted.forget();
}

// Draws the claimed cards in board units on one layer whose transform does the zooming, so a
// drawer lays its card out at the same size at every zoom.
void BoardView::paint_plugin_cards(gui::ui::Ui& ui, CardDrawer& drawer, std::vector<std::string> const& ids)
{
    if (ids.empty())
        return;
    gui::Context& ctx = ui.ctx();
    float const z = camera.zoom;
    gui::LayerId const layer { ui.layer_id().order, gui::id::child(m_id, "plugin-cards") };
    gui::set_sublayer(ctx, ui.layer_id(), layer);
    // Takes a board point p to p * z plus the offset, which puts the camera's centre in the middle
    // of the view. With zoom 2, centre (100, 0) and the middle at (400, 300), the offset is (200,
    // 300) and board point (110, 0) lands at (420, 300).
    gui::TSTransform const transform { z, rect.center() - camera.centre * z };
    gui::set_layer_transform(ctx, layer, transform);
    // The clip is in screen units while everything on the layer is in board units, so it is taken
    // back through the transform before it is intersected with a card's place.
    Rect const visible = transform.inverse().apply(ui.clip_rect().intersect(rect));
    for (std::string const& id : ids) {
        Node const* node = card(id);
        if (!node)
            continue;
        // A copy, so that this card is placed and drawn with one set of values even if `move_to`
        // changes the board's node in between.
        Node const shown = *node;
        Rect const place = Rect::from_min_size({ shown.x, shown.y }, { shown.width, shown.height });
        gui::ui::Ui area = ui.child_in_layer(layer, place.shrink(12.0f), place.shrink(1.0f).intersect(visible));
        // The whole card takes the drag, also the margin of 12 units around the drawn content. The
        // card's id is part of the widget's id, which keeps the drags of several cards apart.
        gui::Response const drag
            = area.interact(place, gui::id::child(gui::id::child(m_id, "plugin-move"), id), gui::Sense::drag_only());
        if (drag.drag_started()) {
            // Dragging a card outside the selection makes it the only one selected; dragging a
            // selected card keeps the selection. This comes before `moving()` is asked which cards
            // go along.
            if (std::ranges::find(selected, id) == selected.end())
                selected = { id };
            if (std::optional<Pos2> const press = ctx.input().pointer.press_origin) {
                // The grab point is where the button went down, not where the pointer is once the
                // drag is recognised, so the distance covered until then is not lost.
                gesture::Move move { {}, camera.to_board(rect, *press), false };
                for (std::string& moved : moving()) {
                    // Each card's starting position is stored with its id; ids without a card are
                    // passed over. The lookup has to come before the id is moved into the list.
                    if (Node const* card_node = card(moved))
                        move.items.push_back({ std::move(moved), card_node->x, card_node->y });
                }
                gesture = std::move(move);
            }
        }
        if (drag.dragged()) {
            // The pointer is converted with the current camera in each dragged frame, which gives
            // a board position comparable with the stored grab point.
            if (std::optional<Pos2> const at = ctx.input().pointer.latest_pos)
                move_to(camera.to_board(rect, *at));
        }
        if (drag.drag_stopped())
            gesture.reset();
        // Drawn after the drag is handled, and given the drag response so that the drawer can
        // react to it.
        drawer.draw(area, shown, drag);
    }
}

} // namespace wendle_editor::board
