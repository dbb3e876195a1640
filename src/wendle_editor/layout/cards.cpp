// Blocks a line carries as cards: the card of an embed line (a note, a
// section, a code file or a board card shown inside this note), a picture
// card, and a math block's picture. A card lays the embedded document out
// with a Layouter of its own that shares none of this note's caches and
// expands no further embeds, so a note embedding itself ends after one level.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "gui/context.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;
namespace board = wendle_core::board;
namespace shown = wendle_ui::images::shown;

namespace {
    // Comes to 18.4 before the layouter's scale is applied.
    constexpr float MATH_SIZE = 16.0f * 1.15f;
    constexpr float TITLE_SIZE = 13.0f;
    constexpr float TITLE_ROOM = 80.0f;
    constexpr float BODY_MARGIN = 32.0f;
    constexpr float HEADER = 36.0f;
    constexpr float FOOTER = 16.0f;
    constexpr float MISSING_HEIGHT = 82.0f;
    /// Content taller than this is cut and faded.
    constexpr float CONTENT_LIMIT = 380.0f;
    constexpr float TALLEST_PICTURE = 520.0f;
    constexpr float PICTURE_PLACEHOLDER = 160.0f;
    constexpr float PICTURE_FAILED = 44.0f;
    // Half of BODY_MARGIN, which is what the inner width leaves over.
    constexpr float PICTURE_SHIFT = 16.0f;
    constexpr float PICTURE_FOOTER = 32.0f;
    constexpr char const* SUBPATH_MARK = "  \u203A  ";

    md::syntax::SyntaxRegistry const& registry_of(Layouter const& lay)
    {
        static md::syntax::SyntaxRegistry const NONE;
        return lay.syntaxes ? *lay.syntaxes : NONE;
    }

    // Target "Plan" and section "Goals" are joined by SUBPATH_MARK, with the target first.
    std::string titled(std::string const& target, std::string_view after)
    {
        std::string out = target;
        out += SUBPATH_MARK;
        out += after;
        return out;
    }

    // Matches only the first line of a block. The loop in Layouter::card jumps past a block's end,
    // so it does not ask about the lines inside.
    md::columns::Columns const* columns_starting(embed::Doc const& doc, std::size_t line)
    {
        for (md::columns::Columns const& block : doc.columns) {
            if (block.start == line)
                return &block;
        }
        return nullptr;
    }

    /// min(inner / w, 520 / h, 1), a quotient that is no number left out.
    gui::Vec2 fitted(gui::Vec2 size, float inner)
    {
        // Starting at 1 means a picture is shrunk but never enlarged. With an inner width of 600,
        // 1200 by 800 gives 0.5 and 0.65 and becomes 600 by 400, while 300 by 200 stays as it is.
        float k = 1.0f;
        for (float q : { inner / size.x, TALLEST_PICTURE / size.y }) {
            if (!std::isnan(q))
                k = std::min(k, q);
        }
        return size * k;
    }

    // Declared ahead because board_card and embed_card call each other. The last argument is true
    // only on the way back from board_card, which ends the exchange after one turn.
    EmbedBlock embed_card(Layouter const& lay, md::EmbedRef const& ref, float offset_y, float indent, bool in_board);

    /// A board card embed ("Board.canvas#^id"). A file card is shown as that
    /// file's own card; everything else as its text parsed as a note.
    EmbedBlock board_card(
        Layouter const& lay, md::EmbedRef const& ref, std::filesystem::path const& file, float offset_y, float indent)
    {
        // The section must be present and begin with "^"; embed_card checks both before it calls.
        // "^a1" gives the id "a1".
        std::string const id = ref.section->substr(1);
        std::shared_ptr<board::Board const> const found = lay.embeds ? lay.embeds->board(lay.fs, file) : nullptr;
        board::Node const* node = nullptr;
        if (found) {
            auto const it = std::find_if(
                found->nodes.begin(), found->nodes.end(), [&](board::Node const& n) { return n.id == id; });
            node = it == found->nodes.end() ? nullptr : &*it;
        }
        // No embed store, no board and no node with this id all end here, as a card without
        // content.
        if (!node)
            return lay.card(titled(ref.target, id), ref.target, "canvas", offset_y, indent, std::nullopt);

        // These values remain for a node of a kind not named below: an empty text under the
        // board's icon and the node's id.
        std::string text;
        std::string icon = "canvas";
        std::string after = id;
        if (auto const* f = std::get_if<board::kind::File>(&node->kind)) {
            // An image is not opened as a file card; it becomes an embed line further down and
            // goes through the same parsing as a text card.
            if (!md::is_image_path(f->file)) {
                std::optional<std::string> section;
                if (f->subpath) {
                    std::string_view sub = *f->subpath;
                    if (sub.starts_with('#'))
                        sub.remove_prefix(1);
                    // "#Goals" names the section "Goals", while a bare "#" names none, as if there
                    // were no subpath.
                    if (!sub.empty())
                        section = std::string(sub);
                }
                // A file card naming a board card again is shown as a file,
                // so two boards pointing at each other can't recurse.
                EmbedBlock out = embed_card(lay, md::EmbedRef { f->file, section }, offset_y, indent, true);
                // Overrides whatever embed_card chose, so a code file named by a board card loses
                // the "file-code" icon.
                out.icon = "file";
                return out;
            }
            text = "![[" + f->file + "]]";
            icon = "image";
            std::size_t const slash = f->file.rfind('/');
            // The title shows only the last part of the path: "img/cat.png" gives "cat.png".
            after = slash == std::string::npos ? f->file : f->file.substr(slash + 1);
        } else if (auto const* t = std::get_if<board::kind::Text>(&node->kind)) {
            text = t->text;
            icon = "text";
        } else if (auto const* l = std::get_if<board::kind::Link>(&node->kind)) {
            text = l->url;
            icon = "link";
        } else if (auto const* g = std::get_if<board::kind::Group>(&node->kind)) {
            // A group without a label becomes a card with empty text, not a missing one.
            text = g->label.value_or(std::string());
            icon = "folder";
        }
        // The embed store needs no check here, because a node was found and that takes a store.
        std::shared_ptr<embed::Doc const> doc = lay.embeds->card(file, id, text, registry_of(lay));
        // Read before the document is moved into the content below.
        std::size_t const end = doc->lines.size();
        // The whole parsed text is shown. Its folder is the board's, so that pictures in it are
        // looked up from there and not from the embedding note.
        return lay.card(titled(ref.target, after), ref.target, icon, offset_y, indent,
            CardContent { std::move(doc), 0, end, file.parent_path() });
    }

    // Resolves the target, then hands a "^" section of a board to board_card, or lays out the
    // file's own text. A step that fails leaves the content empty, and Layouter::card turns that
    // into a missing card.
    EmbedBlock embed_card(Layouter const& lay, md::EmbedRef const& ref, float offset_y, float indent, bool in_board)
    {
        std::string const title = ref.section ? titled(ref.target, *ref.section) : ref.target;
        // A layouter without a resolver or folder resolves nothing. Layouter::card clears the
        // resolver of its inner layouter, which is what stops embeds within embeds.
        std::filesystem::path const* file
            = lay.resolver && lay.folder ? lay.resolver->resolve_in(*lay.folder, ref.target) : nullptr;
        if (!file)
            return lay.card(title, ref.target, "file", offset_y, indent, std::nullopt);
        if (!in_board && wendle_core::vault::is_board(*file) && ref.section && ref.section->starts_with('^'))
            return board_card(lay, ref, *file, offset_y, indent);

        std::optional<CardContent> content;
        std::string icon = "file";
        // Besides notes, files whose extension is one of the plugin kinds are shown; others keep
        // an empty content.
        bool const shown = wendle_core::vault::is_note(*file) || [&] {
            std::string const name = file->generic_string();
            auto const ext = wendle_plugin::kinds::extension(name);
            return ext && wendle_plugin::kinds::of_extension(*ext);
        }();
        if (shown && lay.embeds) {
            if (std::shared_ptr<embed::Doc const> doc = lay.embeds->get(lay.fs, *file, registry_of(lay))) {
                if (doc->language)
                    icon = "file-code";
                std::optional<std::string_view> const name
                    = ref.section ? std::optional<std::string_view>(*ref.section) : std::nullopt;
                // A section that yields no range leaves the content empty, so the card is marked
                // missing even though the file was read.
                if (std::optional<embed::Range> const range = doc->section(name))
                    content = CardContent { std::move(doc), range->start, range->end, file->parent_path() };
            }
        }
        return lay.card(title, ref.target, std::move(icon), offset_y, indent, content);
    }
} // namespace

EmbedBlock Layouter::embed(md::EmbedRef const& ref, float offset_y, float indent) const
{
    return embed_card(*this, ref, offset_y, indent, false);
}

// Builds the frame for each kind of card: title, icon, width and height. With content it also lays
// out the lines, and without it returns early, which picture_card relies on to get a bare frame.
EmbedBlock Layouter::card(std::string title, std::string target, std::string icon, float offset_y, float indent,
    std::optional<CardContent> const& content, std::optional<std::string> message) const
{
    float const card_width = width - indent;
    // The room beside the title can exceed a narrow card's width, so the wrap width is held at
    // zero or more.
    gui::LayoutJob job = gui::LayoutJob::simple(std::move(title), gui::FontId { TITLE_SIZE * scale, {} },
        theme.text_muted, std::max(card_width - TITLE_ROOM, 0.0f));
    // A title of one row keeps the header at the fixed height that the sums below assume.
    job.wrap.max_rows = 1;
    EmbedBlock out;
    out.target = std::move(target);
    out.icon = std::move(icon);
    out.title = ctx.layout_job(std::move(job));
    out.message = std::move(message);
    out.width = card_width;
    out.offset_y = offset_y;
    if (!content || !content->doc) {
        out.missing = true;
        out.height = MISSING_HEIGHT;
        return out;
    }

    embed::Doc const& doc = *content->doc;
    bool const code_file = doc.language && highlighter;
    // A copy carries over the settings, such as scale and theme. The members set below are those
    // that must differ for the embedded document.
    Layouter inner = *this;
    inner.width = card_width - BODY_MARGIN;
    inner.folder = content->folder;
    // The copy holds the same cache pointers as this layouter; new ones keep the card's tables and
    // blocks from mixing with the note's.
    inner.tables = std::make_shared<TableCache>();
    inner.blocks = std::make_shared<std::vector<DiagramBlock>>();
    // Only a code file gets code blocks and a highlighter. A note in a card gets an empty list and
    // no highlighter, even if this layouter has one.
    inner.code
        = code_file ? doc.code_blocks(*highlighter) : std::make_shared<std::vector<highlight::CodeBlock> const>();
    inner.highlighter = code_file ? highlighter : nullptr;
    // Without these three, embeds inside the card come out as missing cards and math_picture gives
    // a size but no texture.
    inner.resolver = nullptr;
    inner.embeds = nullptr;
    inner.diagrams = nullptr;
    // The card's header already stands above the first line; the room kept
    // above a note's first line in the editor would leave a hole in the card.
    inner.top_inset = 0.0f;

    // The range is held to the lines there are. If nothing is left of it, the card has no lines
    // and is 36 + 16 = 52 high.
    std::size_t const end = std::min(content->end, doc.lines.size());
    float total = 0.0f;
    for (std::size_t line = content->start; line < end;) {
        LineLayout laid;
        std::size_t next = line + 1;
        if (md::columns::Columns const* block = columns_starting(doc, line)) {
            laid = inner.columns(doc.text, doc.lines, *block);
            next = block->end + 1;
        } else {
            laid = inner.line_hiding(doc.text, doc.lines, line, true, {});
        }
        float const h = laid.height();
        // The total before this line is added is the line's own top within the body.
        out.lines.push_back(EmbedLine { total, std::move(laid) });
        total += h;
        line = next;
        // Checked after adding, so the line that crosses the limit is kept. The rest is not laid
        // out at all, which bounds the work for a long note.
        if (total > CONTENT_LIMIT && line < end) {
            out.faded = true;
            break;
        }
    }
    // A total of 100 gives 152; a total of 500 counts as 380 and gives 432.
    out.height = HEADER + std::min(total, CONTENT_LIMIT) + FOOTER;
    return out;
}

// Asks the image store afresh on each layout and sizes the card by the answer: ready, failed, or
// not there yet.
EmbedBlock Layouter::picture_card(std::string const& path, float offset_y, float indent) const
{
    float const inner = (width - indent) - BODY_MARGIN;
    wendle_ui::images::Shown const answer = images.get_with(path, folder, picture_base);
    ImageBlock picture;
    picture.shift_x = PICTURE_SHIFT;
    // Both sides must be above zero, as a known size may still be an empty one.
    auto const sized = [](gui::Vec2 size) { return size.x > 0.0f && size.y > 0.0f; };
    if (auto const* ready = std::get_if<shown::Ready>(&answer)) {
        picture.texture = ready->texture;
        picture.size = fitted(ready->size, inner);
        // A still picture leaves the next frame unset.
        if (ready->animating)
            picture.next_frame = ready->next_in;
    } else if (auto const* failed = std::get_if<shown::Failed>(&answer)) {
        picture.size = { inner, PICTURE_FAILED };
        picture.label = failed->message;
    } else {
        std::optional<gui::Vec2> size;
        if (auto const* coming = std::get_if<shown::Coming>(&answer))
            size = coming->size;
        else if (auto look = images.known_look(path, folder, picture_base))
            size = look->size;
        if (size && sized(*size)) {
            // The same fitting as for a ready picture, so the card already has its final height if
            // the size holds, and the lines below need not move when it arrives.
            picture.size = fitted(*size, inner);
            picture.label = "A picture, on its way\u2026";
        } else {
            picture.size = { inner, PICTURE_PLACEHOLDER };
        }
    }
    char const* icon = md::is_board_path(path) ? "canvas" : md::is_drawing_path(path) ? "pen" : "image";
    // Passing no content takes the early return in card, whose missing mark and height are both
    // replaced below.
    EmbedBlock out = card(path, path, icon, offset_y, indent, std::nullopt);
    // There is something to show: the painter draws the picture, not "Not found".
    out.missing = false;
    // A picture 400 high gives 36 + 400 + 32 = 468.
    out.height = HEADER + picture.size.y + PICTURE_FOOTER;
    out.image = std::move(picture);
    return out;
}

// The size comes from the formula's metrics, not from the texture, so the line has its height
// before the picture is drawn.
ImageBlock Layouter::math_picture(
    std::shared_ptr<std::string const> const& source, wendle_ui::math::Metrics const& extent, float offset_y) const
{
    float const s = MATH_SIZE * scale;
    float const r = s / 16.0f;
    ImageBlock out;
    if (diagrams && source) {
        // The macros become part of the text asked for, so changing them asks for a different
        // picture.
        std::string const text = macros && !macros->empty() ? wendle_ui::math::source(*macros, *source) : *source;
        // Any state but Ready leaves the texture empty, and the space is kept all the same.
        auto const state
            = diagrams->get_in("math", text, s / 16.0f, std::nullopt, wendle_ui::diagrams::DiagramColors::of(theme));
        if (auto const* ready = std::get_if<wendle_ui::diagrams::diagram_state::Ready>(&state))
            out.texture = ready->texture;
    }
    // One sixteenth of the font size is added on every side. At scale 1, a width of 10 and a
    // height and depth of 2 give 184 + 2.3 by 36.8 + 2.3.
    gui::Vec2 const full { s * extent.width + 2.0f * r, s * (extent.height + extent.depth) + 2.0f * r };
    // Only shrinks a formula wider than the line; the test avoids dividing by a zero width.
    float const k = full.x > 0.0f ? std::min(width / full.x, 1.0f) : 1.0f;
    out.size = full * k;
    out.offset_y = offset_y;
    // Centres the formula: 186.3 in a width of 600 is shifted by 206.85.
    out.shift_x = std::max((width - out.size.x) / 2.0f, 0.0f);
    out.formula = true;
    return out;
}

} // namespace wendle_editor::layout
