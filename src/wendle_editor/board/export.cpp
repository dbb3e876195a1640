/*
 * Turns a board into a single SVG string, with its pictures inlined as base64 data URIs, or into
 * board JSON cut down to chosen cards. The drawing helpers append to one growing string, so the
 * order of calls is both the document's order and its paint order. svg must know the bounds before
 * it can write the opening tag, so it first measures the cards and connection paths, then draws
 * groups, then connections, then the remaining cards on top. Picture lookup goes from a reference
 * to a file, then to a media type, then to encoded bytes, and a failure at any step falls back to
 * text. The name index behind that lookup is built at most once per svg call and shared by its
 * cards.
 */
#include "wendle_editor/board/export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "wendle_core/board/board.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/cards.hpp"
#include "wendle_editor/board/geom.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/escape.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_shared/utf8_words.hpp"
#include "wendle_ui/images/png.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::board::export_ {

namespace fs = std::filesystem;
namespace kind = wendle_core::board::kind;
namespace utf8 = wendle_shared::utf8;
using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_core::board::Board;
using wendle_core::board::Edge;
using wendle_core::board::Node;

namespace {

    // Written into an attribute as it stands by line_of_text, so the list must not contain double
    // quotes, ampersands or angle brackets.
    constexpr std::string_view FONTS = "system-ui, -apple-system, Segoe UI, Roboto, sans-serif";
    // The bounds in svg come from card rectangles and connection points only. This strip is what
    // leaves room for group names and file captions, whose baselines lie 6 above the top edge of
    // their card.
    constexpr float MARGIN = 40.0f;
    // A second limit besides the card's height. Body lines are 20.3 apart and start 24 down, so
    // the cap only takes effect on cards taller than about 840.
    constexpr std::size_t MOST_CARD_LINES = 40;

    // Writes a value with a set number of decimals. std::to_chars ignores the locale, so the
    // decimal separator is always a dot; a comma would break number lists such as points and
    // viewBox.
    void fixed(std::string& out, float value, int digits)
    {
        // Board numbers come from files; a value past float's range must
        // not turn into "inf" and make the document unreadable.
        if (!std::isfinite(value))
            value = 0.0f;
        // The largest float has 39 digits before the dot. With a sign, the dot and the three
        // decimals used at most here, that is 44 characters, so the conversion cannot run out of
        // room and its error code is not looked at.
        std::array<char, 64> buffer {};
        auto const written
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
        std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
        // Rounding can leave a bare minus zero: -0.04 with one decimal gives "-0.0", which holds
        // nothing but minus, zeros and dot, so the sign is dropped. "-0.1" contains a 1 and keeps
        // its sign.
        if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string_view::npos)
            text.remove_prefix(1);
        out.append(text);
    }

    // Leaves the value's opening quote unclosed; the caller appends the value and then the closing
    // quote.
    void attribute(std::string& out, std::string_view name)
    {
        out += ' ';
        out += name;
        out += "=\"";
    }

    // The value is written without escaping, so it must be a literal or generated text free of
    // quotes, ampersands and angle brackets. Text from a board belongs in line_of_text, which
    // escapes it.
    void text_attr(std::string& out, std::string_view name, std::string_view value)
    {
        attribute(out, name);
        out += value;
        out += '"';
    }

    void one_attr(std::string& out, std::string_view name, float value)
    {
        attribute(out, name);
        one_decimal(out, value);
        out += '"';
    }

    void colour_attr(std::string& out, std::string_view name, Color32 colour)
    {
        attribute(out, name);
        colour_text(out, colour);
        out += '"';
    }

    // SVG takes colour and opacity as separate attributes. colour_attr leaves the alpha out, so a
    // colour that may be translucent needs this call beside it.
    void opacity_attr(std::string& out, std::string_view name, Color32 colour)
    {
        attribute(out, name);
        opacity_text(out, colour);
        out += '"';
    }

    void point(std::string& out, Pos2 p)
    {
        one_decimal(out, p.x);
        out += ',';
        one_decimal(out, p.y);
    }

    void points_attr(std::string& out, std::span<Pos2 const> points)
    {
        attribute(out, "points");
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                out += ' ';
            point(out, points[i]);
        }
        out += '"';
    }

    void box_attrs(std::string& out, float x, float y, float w, float h)
    {
        one_attr(out, "x", x);
        one_attr(out, "y", y);
        one_attr(out, "width", w);
        one_attr(out, "height", h);
    }

    Rect card_rect(Node const& node)
    {
        return Rect::from_min_max({ node.x, node.y }, { node.x + node.width, node.y + node.height });
    }

    /// The ids `only` names; an empty list stands for every card.
    struct Listed {
        // The set holds views into the strings of the list it was given, so those strings must
        // outlive this object. Duplicate ids collapse into one.
        explicit Listed(std::span<std::string const> only)
            : ids(only.begin(), only.end())
        {
        }
        bool operator()(std::string_view id) const { return ids.empty() || ids.contains(id); }
        std::unordered_set<std::string_view> ids;
    };

    // ------------------------------------------------------------------
    // Groups, connections and cards.

    void group(std::string& out, Node const& node, kind::Group const& group, wendle_ui::theme::Theme const& theme)
    {
        // A group without a colour of its own is tinted with the theme's text colour at a fainter
        // 0.035 instead of 0.09. Its outline then uses the theme's border colour, with that
        // colour's own alpha.
        std::optional<Color32> const colour = board_color(node.color);
        Color32 const fill = colour.value_or(theme.text);
        Color32 const outline = colour.value_or(theme.border);
        out += "<rect";
        box_attrs(out, node.x, node.y, node.width, node.height);
        text_attr(out, "rx", "12");
        colour_attr(out, "fill", fill);
        text_attr(out, "fill-opacity", colour ? "0.09" : "0.035");
        colour_attr(out, "stroke", outline);
        opacity_attr(out, "stroke-opacity", outline);
        text_attr(out, "stroke-width", "1");
        out += "/>\n";
        // A missing label and an empty one are treated alike: the word "Group" is drawn in the
        // faintest text colour, as a placeholder rather than a name.
        bool const named = group.label && !group.label->empty();
        TextStyle const style { "start", 15.0f, 600, named ? colour.value_or(theme.text_muted) : theme.text_faint };
        line_of_text(out, named ? std::string_view(*group.label) : std::string_view("Group"), style,
            { node.x + 2.0f, node.y - 6.0f });
    }

    // Working storage that svg lends to one connection after another so the vectors can keep their
    // capacity. The contents belong to the latest path only and are overwritten by the next one.
    struct Route {
        geom::EdgePath path;
        std::vector<Pos2> trimmed;
    };

    void connection(std::string& out, Edge const& edge, Node const& from, Node const& to,
        wendle_ui::theme::Theme const& theme, Route& route)
    {
        geom::PathMethod const method = geom::path_method(edge);
        geom::edge_path_into(card_rect(from), edge.from_side, card_rect(to), edge.to_side, method, 1.0f, route.path);
        std::vector<Pos2> const& points = route.path.points;
        // The calls to front and back below need at least one point.
        if (points.empty())
            return;
        float const total = geom::path_length(points);
        // Taken from the whole path before the ends are trimmed, so the label stays in the middle
        // even when only one end has an arrow.
        Pos2 const label_at = geom::halfway_along(points, total);
        // How much line to remove under an arrow head. A path 100 long loses 8.4 and one 20 long
        // loses 5; the quarter limit means two arrows together never take more than half of a
        // short path.
        float const arrow = std::min(0.25f * total, 8.4f);
        Pos2 const first = points.front();
        Pos2 const last = points.back();
        // Trimming works on a copy because the tips of the arrows still need the untrimmed first
        // and last points. The head is 12 long and at most 8.4 is cut, so the stroke runs on under
        // the head and leaves no gap at its base, while its blunt end stays behind the tip.
        route.trimmed.assign(points.begin(), points.end());
        if (edge.to_arrow)
            geom::trim_end(route.trimmed, arrow);
        if (edge.from_arrow)
            geom::trim_start(route.trimmed, arrow);
        // The normals are negated so that the heads point into the cards. A straight connection
        // can meet a side at any angle, so the Direct case below replaces both directions with the
        // line's own.
        Vec2 to_direction = -geom::normal(route.path.to_side);
        Vec2 from_direction = -geom::normal(route.path.from_side);
        if (method == geom::PathMethod::Direct) {
            Vec2 const along = last - first;
            float const length = along.length();
            // When both ends coincide the zero vector is kept instead of being divided by zero;
            // arrow_head accepts it.
            to_direction = length > 0.0f ? along / length : along;
            from_direction = -to_direction;
        }
        Color32 const colour = board_color(edge.color).value_or(theme.text_faint);

        out += "<polyline";
        points_attr(out, route.trimmed);
        text_attr(out, "fill", "none");
        colour_attr(out, "stroke", colour);
        opacity_attr(out, "stroke-opacity", colour);
        text_attr(out, "stroke-width", "2");
        text_attr(out, "stroke-linejoin", "round");
        // A connection without this style, or with a value not named below, compares unequal to
        // each literal and stays a solid line.
        std::optional<std::string> const dash = edge.style("path");
        if (dash == "dotted") {
            // Round caps add 1 at each end of a stroke 2 wide, so 1.2 on and 5.2 off appear as
            // marks 3.2 long with gaps of 3.2. Changing the stroke width or the caps changes that
            // balance.
            text_attr(out, "stroke-dasharray", "1.2 5.2");
            text_attr(out, "stroke-linecap", "round");
        } else if (dash == "short-dashed" || dash == "long-dashed") {
            text_attr(out, "stroke-dasharray", "7.0 5.0");
        }
        out += "/>\n";

        if (edge.to_arrow)
            arrow_head(out, colour, last, to_direction);
        if (edge.from_arrow)
            arrow_head(out, colour, first, from_direction);

        if (!edge.label || edge.label->empty())
            return;
        // There is no font measuring here, so the width is estimated at 0.52 of the 13 unit font
        // size per character, plus 7 of padding on both sides. Ten characters give 67.6 + 14 =
        // 81.6. Characters are counted rather than bytes, or accented text would get too wide a
        // box.
        float const w = static_cast<float>(utf8::count_chars(*edge.label)) * 13.0f * 0.52f + 14.0f;
        out += "<rect";
        box_attrs(out, label_at.x - w / 2.0f, label_at.y - 9.5f, w, 19.0f);
        text_attr(out, "rx", "9.5");
        // The box is filled with the page colour and drawn after the line, so it hides the stretch
        // of line behind the label.
        colour_attr(out, "fill", theme.bg);
        colour_attr(out, "stroke", colour);
        text_attr(out, "stroke-opacity", "0.6");
        text_attr(out, "stroke-width", "1");
        out += "/>\n";
        // SVG places text by its baseline, so the text is moved down by 0.35 of its size, 4.55, to
        // look centred in the box.
        line_of_text(out, *edge.label, { "middle", 13.0f, 500, theme.text }, { label_at.x, label_at.y + 4.55f });
    }

    // Blends nine parts of the theme's card colour with one part of the card's own; adding 0.5
    // turns the cut of the cast into rounding. For 40 and 200 the sum is 36 + 20 + 0.5 = 56.5,
    // stored as 56. The caller blends premultiplied channels and the alpha in the same proportion,
    // so the result is still a premultiplied colour.
    std::uint8_t mixed(std::uint8_t raised, std::uint8_t colour)
    {
        float const value = 0.9f * static_cast<float>(raised) + 0.1f * static_cast<float>(colour) + 0.5f;
        return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
    }

    void picture(std::string& out, Node const& node, std::string_view data)
    {
        out += "<image";
        // Set in by 1 on each side so that the picture does not cover the card's outline.
        box_attrs(out, node.x + 1.0f, node.y + 1.0f, node.width - 2.0f, node.height - 2.0f);
        text_attr(out, "preserveAspectRatio", "xMidYMid meet");
        text_attr(out, "xlink:href", data);
        out += "/>\n";
    }

    // Removes doubled asterisks and underscores wherever they occur and leaves single ones:
    // "**bold** a_b" becomes "bold a_b", and "***x***" becomes "*x*". Pairs are not matched up, so
    // an unclosed marker disappears as well.
    std::string without_emphasis(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i + 1 < text.size() && (text[i] == '*' || text[i] == '_') && text[i + 1] == text[i]) {
                ++i;
                continue;
            }
            out += text[i];
        }
        return out;
    }

    // Draws source lines with simple wrapping until the text, the card's height or MOST_CARD_LINES
    // runs out; what is left over is dropped. A card 60 high has its lowest baseline at 54, so
    // body lines at 24 and 44.3 fit and the one at 64.6 does not.
    void text_lines(std::string& out, Node const& node, std::string_view text, wendle_ui::theme::Theme const& theme)
    {
        // Estimated characters per line: 7.28 is 0.52 of the 14 unit body size, and 24 is the
        // padding on both sides. A card 250 wide gives 226 / 7.28, so 31 characters. Narrow cards
        // still get 8, which also keeps a width under 24 from turning into a negative count.
        auto const longest = static_cast<std::size_t>(std::max((node.width - 24.0f) / 7.28f, 8.0f));
        float baseline = node.y + 24.0f;
        float const left = node.x + 12.0f;
        float const bottom = node.y + node.height - 6.0f;
        std::size_t drawn = 0;
        std::string wrapped;
        while (true) {
            std::size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            // Checked for each source line, blank ones included, so a long note is not scanned to
            // its end once the card is full.
            if (baseline > bottom)
                return;
            // The number of leading # signs, where 0 means body text. On an empty line or one made
            // only of # signs the search finds nothing, and the minimum turns that into the line's
            // length, so substr stays in range and the line counts as blank.
            std::size_t const level = std::min(line.find_first_not_of('#'), line.size());
            std::string_view const rest = utf8::trim(line.substr(level));
            if (rest.empty()) {
                // A blank line moves the text down by less than a full line and does not count
                // towards MOST_CARD_LINES.
                baseline += 8.4f;
            } else {
                TextStyle const style = level > 0
                    ? TextStyle { "start", std::max(20.0f - static_cast<float>(level), 14.0f), 700, theme.heading }
                    : TextStyle { "start", 14.0f, 400, theme.text };
                std::string plain = without_emphasis(rest);
                // Runs after the emphasis is removed, so a line that opens with a bold marker is
                // not taken for a list item. The two ASCII bytes are replaced by a bullet and a
                // space; the bullet is three bytes in UTF-8 but counts as one character below.
                if (utf8::count_chars(plain) >= 2 && (plain.starts_with("- ") || plain.starts_with("* ")))
                    plain.replace(0, 2, "\xE2\x80\xA2 ");
                std::vector<std::string_view> const words = utf8::words(plain);
                std::size_t at = 0;
                while (at < words.size()) {
                    // The first word is taken without a length check, so each pass uses up at
                    // least one word and a word longer than the limit gets a line to itself. With
                    // a limit of 10, "one two three" makes "one two" (7), because adding "three"
                    // would make 13.
                    wrapped.assign(words[at]);
                    std::size_t count = utf8::count_chars(words[at]);
                    for (++at; at < words.size(); ++at) {
                        std::size_t const more = utf8::count_chars(words[at]);
                        if (count + 1 + more > longest)
                            break;
                        wrapped += ' ';
                        wrapped += words[at];
                        count += 1 + more;
                    }
                    // Checked again here because a single source line can wrap into many drawn
                    // ones.
                    if (drawn == MOST_CARD_LINES || baseline > bottom)
                        return;
                    line_of_text(out, wrapped, style, { left, baseline });
                    ++drawn;
                    baseline += style.size * 1.45f;
                }
            }
            // The last line has no newline after it. Leaving here matters, because npos + 1 wraps
            // to 0 and the loop would read the same line forever.
            if (end == std::string_view::npos)
                return;
            text.remove_prefix(end + 1);
        }
    }

    /// The picture of the first embed line of a text card, when it can be
    /// read; nothing when the card has none or its first one can't be shown.
    std::optional<std::string> card_picture(std::string_view text, wendle_fs::Fs const& fs,
        std::optional<fs::path> const& vault, std::optional<fs::path> const& folder, LazyNames& names)
    {
        while (true) {
            std::size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (std::optional<wendle_core::markdown::ImageRef> const image = wendle_core::markdown::image_ref(line))
                return picture_data(image->target, fs, vault, folder, names);
            if (end == std::string_view::npos)
                return std::nullopt;
            text.remove_prefix(end + 1);
        }
    }

    /// The kind a plugin gave a text card it draws, from the card's own keys.
    std::optional<std::string> plugin_kind(Node const& node)
    {
        // The kind is read from the string "card" inside the object "wendle". A missing key or
        // another type at any step gives nothing, and the card is then drawn as ordinary text.
        if (!node.extra.is_object())
            return std::nullopt;
        auto const own = node.extra.find("wendle");
        if (own == node.extra.end() || !own->is_object())
            return std::nullopt;
        auto const named = own->find("card");
        if (named == own->end() || !named->is_string())
            return std::nullopt;
        return named->get<std::string>();
    }

    // What stays the same for all cards of one picture. Apart from the name index it holds only
    // references, so it must not outlive the arguments of svg. The index is a member so that one
    // card's lookup serves the next.
    struct Painting {
        wendle_ui::theme::Theme const& theme;
        wendle_fs::Fs const& fs;
        std::optional<fs::path> const& vault;
        std::optional<fs::path> const& folder;
        LazyNames names;
    };

    void card(std::string& out, Node const& node, Painting& painting)
    {
        wendle_ui::theme::Theme const& theme = painting.theme;
        std::optional<Color32> const colour = board_color(node.color);
        Color32 fill = theme.raised;
        // The tint is blended into the fill instead of being laid over it, so a coloured card is
        // no more see-through than the blend of the two alphas.
        if (colour) {
            fill = Color32::from_rgba_premultiplied(mixed(theme.raised.r, colour->r), mixed(theme.raised.g, colour->g),
                mixed(theme.raised.b, colour->b), mixed(theme.raised.a, colour->a));
        }
        Color32 const outline = colour.value_or(theme.border);
        out += "<rect";
        box_attrs(out, node.x, node.y, node.width, node.height);
        text_attr(out, "rx", "10");
        colour_attr(out, "fill", fill);
        opacity_attr(out, "fill-opacity", fill);
        colour_attr(out, "stroke", outline);
        opacity_attr(out, "stroke-opacity", outline);
        text_attr(out, "stroke-width", colour ? "1.5" : "1");
        out += "/>\n";

        Pos2 const inside { node.x + 12.0f, node.y + 22.0f };
        if (auto const* text = std::get_if<kind::Text>(&node.kind)) {
            // A plugin's card shows only the name of its kind; its text is neither drawn nor
            // searched for pictures.
            if (std::optional<std::string> const plugin = plugin_kind(node)) {
                line_of_text(out, *plugin, { "start", 13.0f, 500, theme.text_faint }, inside);
                return;
            }
            std::optional<std::string> const data
                = card_picture(text->text, painting.fs, painting.vault, painting.folder, painting.names);
            // A picture takes the place of the card's whole text. If the first embed cannot be
            // loaded, the text lines are drawn, the embed's own line among them.
            if (data)
                picture(out, node, *data);
            else
                text_lines(out, node, text->text, theme);
        } else if (auto const* file = std::get_if<kind::File>(&node.kind)) {
            line_of_text(out, file_caption(file->file), { "start", 12.0f, 500, theme.text_muted },
                { node.x + 2.0f, node.y - 6.0f });
            std::optional<std::string> data;
            // Only a picture the vault holds goes into the picture: a card's
            // path came with the board, from whoever wrote it.
            std::optional<fs::path> const place
                = painting.vault ? card_file_place(painting.fs, *painting.vault, file->file) : std::nullopt;
            // No folder is passed, so a file card's path is looked up from the vault and not from
            // beside the board, unlike an embed in a text card.
            if (place && wendle_core::markdown::is_image_path(file->file))
                data = picture_data(
                    picture_reference(file->file), painting.fs, painting.vault, std::nullopt, painting.names);
            // A note's card shows the note, as the board does: its text (or
            // the part the card names) with the board's own text lines.
            std::optional<std::string> note;
            if (!data && place && wendle_core::vault::is_note(fs::path(file->file)))
                note = wendle_core::vault::bytes_at(painting.fs, *place);
            if (data) {
                // The fallback runs from picture to note to bare file name. Bytes that are not
                // valid UTF-8 count as no note, since they would make the SVG unreadable. Without
                // a vault there is no place, so only the name is shown.
                picture(out, node, *data);
            } else if (note && wendle_shared::utf8::is_valid(*note)) {
                std::string_view const body
                    = std::string_view(*note).substr(wendle_core::markdown::links::body_start(*note));
                std::optional<std::string_view> const part
                    = file->subpath ? std::optional<std::string_view>(*file->subpath) : std::nullopt;
                text_lines(out, node, note_section(body, part), theme);
            } else {
                std::size_t const slash = file->file.rfind('/');
                std::string_view const name
                    = std::string_view(file->file).substr(slash == std::string::npos ? 0 : slash + 1);
                line_of_text(out, name, { "start", 14.0f, 400, theme.text }, inside);
            }
        } else if (auto const* link = std::get_if<kind::Link>(&node.kind)) {
            line_of_text(out, link->url, { "start", 13.0f, 400, theme.link }, inside);
        } else if (auto const* other = std::get_if<kind::Other>(&node.kind)) {
            line_of_text(out, other->type, { "start", 13.0f, 400, theme.text_faint }, inside);
        }
    }

    // ------------------------------------------------------------------
    // Pictures.

    struct MediaType {
        std::string_view extension;
        std::string_view type;
        /// Read through the PNG writer rather than inlined as they are:
        /// not every reader of the document can show the format.
        bool converted = false;
    };

    constexpr std::array<MediaType, 8> MEDIA_TYPES { {
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "svg", "image/svg+xml" },
        { "avif", "image/png", true },
        { "bmp", "image/png", true },
    } };

    // Goes by the name alone and never looks at the contents. "photo.JPG" matches jpg, while a
    // name without a dot, or whose only dot comes first as in ".png", has no type. The pointer
    // refers to the constant table, so it stays valid.
    MediaType const* media_type(fs::path const& file)
    {
        std::string const name = file.filename().string();
        std::size_t const dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            return nullptr;
        std::string const extension = wendle_shared::ascii::lower(std::string_view(name).substr(dot + 1));
        auto const found = std::ranges::find(MEDIA_TYPES, extension, &MediaType::extension);
        return found == MEDIA_TYPES.end() ? nullptr : &*found;
    }

    std::optional<fs::path> picture_file(std::string_view target, wendle_fs::Fs const& fs,
        std::optional<fs::path> const& vault, std::optional<fs::path> const& folder, LazyNames& names)
    {
        if (target.starts_with('/')) {
            fs::path absolute(target);
            if (wendle_core::vault::is_file_at(fs, absolute))
                return absolute;
            return std::nullopt;
        }
        // The board's own folder comes before the vault's root, so a picture beside the board wins
        // over one with the same relative path at the root. A base that is absent is skipped.
        for (std::optional<fs::path> const* base : { &folder, &vault }) {
            if (!*base)
                continue;
            fs::path joined = **base / target;
            if (wendle_core::vault::is_file_at(fs, joined))
                return joined;
        }
        // Listing the files by name is put off until a direct lookup has failed, then kept in
        // names for later calls. Only the last part of the target is searched for, so "img/a.png"
        // can find an "a.png" in another folder.
        if (!names.names)
            names.names = wendle_core::vault::files_by_name_in(fs);
        std::size_t const slash = target.rfind('/');
        std::string_view const name = slash == std::string_view::npos ? target : target.substr(slash + 1);
        auto const found = names.names->find(name);
        if (found == names.names->end())
            return std::nullopt;
        return found->second;
    }

    // The standard base64 order, where a character's position is the 6 bit value it stands for.
    // The order must not change.
    constexpr std::array<char, 64> ALPHABET {
        'A',
        'B',
        'C',
        'D',
        'E',
        'F',
        'G',
        'H',
        'I',
        'J',
        'K',
        'L',
        'M',
        'N',
        'O',
        'P',
        'Q',
        'R',
        'S',
        'T',
        'U',
        'V',
        'W',
        'X',
        'Y',
        'Z',
        'a',
        'b',
        'c',
        'd',
        'e',
        'f',
        'g',
        'h',
        'i',
        'j',
        'k',
        'l',
        'm',
        'n',
        'o',
        'p',
        'q',
        'r',
        's',
        't',
        'u',
        'v',
        'w',
        'x',
        'y',
        'z',
        '0',
        '1',
        '2',
        '3',
        '4',
        '5',
        '6',
        '7',
        '8',
        '9',
        '+',
        '/',
    };

} // namespace

// ----------------------------------------------------------------------
// Numbers and colours.

void one_decimal(std::string& out, float value)
{
    fixed(out, value, 1);
}

void three_decimals(std::string& out, float value)
{
    fixed(out, value, 3);
}

void no_decimals(std::string& out, float value)
{
    fixed(out, value, 0);
}

// Writes the fewest digits that read back as the same float, never with an exponent: 2 gives "2"
// and 0.1f gives "0.1". The smallest float needs 47 characters, which the buffer holds. No nonzero
// value is rounded to zero here, so "-0" is the only negative zero to catch.
void shortest(std::string& out, float value)
{
    if (!std::isfinite(value))
        value = 0.0f;
    std::array<char, 64> buffer {};
    auto const written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    if (text == "-0")
        text = "0";
    out.append(text);
}

void colour_text(std::string& out, Color32 colour)
{
    static constexpr std::string_view DIGITS = "0123456789abcdef";
    // Theme colours are premultiplied, but SVG multiplies fill and opacity itself. Writing the
    // stored channels would darken translucent colours twice.
    wendle_ui::theme::Straight const straight = wendle_ui::theme::to_straight(colour);
    out += '#';
    for (std::uint8_t const channel : { straight.red, straight.green, straight.blue }) {
        out += DIGITS[channel >> 4];
        out += DIGITS[channel & 0xF];
    }
}

// Maps alpha 0 to 255 onto 0 to 1; 128 gives 0.502.
void opacity_text(std::string& out, Color32 colour)
{
    three_decimals(out, static_cast<float>(colour.a) / 255.0f);
}

// ----------------------------------------------------------------------
// The document's pieces.

void head(std::string& out, std::optional<Color32> background, float x, float y, float w, float h)
{
    out += "<svg";
    text_attr(out, "xmlns", "http://www.w3.org/2000/svg");
    // The picture elements use xlink:href, and an undeclared prefix would make strict XML readers
    // reject the document.
    text_attr(out, "xmlns:xlink", "http://www.w3.org/1999/xlink");
    attribute(out, "width");
    no_decimals(out, w);
    out += '"';
    attribute(out, "height");
    no_decimals(out, h);
    out += '"';
    attribute(out, "viewBox");
    one_decimal(out, x);
    out += ' ';
    one_decimal(out, y);
    out += ' ';
    one_decimal(out, w);
    out += ' ';
    one_decimal(out, h);
    out += "\">\n";
    if (!background)
        return;
    out += "<rect";
    // The background takes the same corner as the viewBox, since boards can lie at negative
    // coordinates and a rectangle starting at 0,0 would miss part of them.
    box_attrs(out, x, y, w, h);
    colour_attr(out, "fill", *background);
    out += "/>\n";
}

// The y of at is the text's baseline, and style.anchor decides whether x is its start or its
// middle. The text itself may come from a board, so it goes through xml_chars and the XML escape.
void line_of_text(std::string& out, std::string_view text, TextStyle const& style, Pos2 at)
{
    out += "<text";
    one_attr(out, "x", at.x);
    one_attr(out, "y", at.y);
    text_attr(out, "font-family", FONTS);
    one_attr(out, "font-size", style.size);
    attribute(out, "font-weight");
    out += std::to_string(style.weight);
    out += '"';
    colour_attr(out, "fill", style.colour);
    opacity_attr(out, "fill-opacity", style.colour);
    text_attr(out, "text-anchor", style.anchor);
    out += '>';
    wendle_shared::escape::append(out, wendle_shared::escape::xml_chars(text), wendle_shared::escape::Form::Xml);
    out += "</text>\n";
}

// Draws a triangle 12 long and 10.08 wide, and scales the direction to length 1 first. With the
// tip at 100,50 and direction 1,0, the base centre is 88,50 and the other corners are 88,44.96 and
// 88,55.04. A zero direction puts all three corners on the tip, so nothing visible is drawn.
void arrow_head(std::string& out, Color32 colour, Pos2 tip, Vec2 direction)
{
    float const length = direction.length();
    if (length > 0.0f)
        direction = direction / length;
    Pos2 const base = tip - direction * 12.0f;
    Vec2 const side { 5.04f * direction.y, -5.04f * direction.x };
    std::array<Pos2, 3> const corners { tip, base + side, base - side };
    out += "<polygon";
    points_attr(out, corners);
    colour_attr(out, "fill", colour);
    opacity_attr(out, "fill-opacity", colour);
    out += "/>\n";
}

// Gives nothing when the file is not found, its extension is not in MEDIA_TYPES, or it cannot be
// read or converted; callers then draw text instead. The target is percent-decoded first, so
// "a%20b.png" looks for "a b.png".
std::optional<std::string> picture_data(std::string_view target, wendle_fs::Fs const& fs,
    std::optional<fs::path> const& vault, std::optional<fs::path> const& folder, LazyNames& names)
{
    std::string const decoded = wendle_core::markdown::links::percent_decode(target);
    std::optional<fs::path> const file = picture_file(decoded, fs, vault, folder, names);
    if (!file)
        return std::nullopt;
    MediaType const* type = media_type(*file);
    if (!type)
        return std::nullopt;
    std::string out = "data:";
    out += type->type;
    out += ";base64,";
    if (type->converted) {
        std::optional<std::vector<std::uint8_t>> const png = wendle_ui::images::png_bytes(fs, *file);
        if (!png)
            return std::nullopt;
        append_base64(out, *png);
        return out;
    }
    std::optional<std::string> const bytes = wendle_core::vault::bytes_at(fs, *file);
    if (!bytes)
        return std::nullopt;
    append_base64(
        out, std::span<std::uint8_t const>(reinterpret_cast<std::uint8_t const*>(bytes->data()), bytes->size()));
    return out;
}

// Appends after whatever out already holds, such as the data URI's prefix. The bytes must not lie
// inside out, because the resize can move its storage.
void append_base64(std::string& out, std::span<std::uint8_t const> bytes)
{
    std::size_t const start = out.size();
    // Each started group of 3 bytes takes 4 characters, so 4 bytes give (4 + 2) / 3 * 4 = 8. The
    // pointer is taken after the resize and would dangle if out grew again before the end.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t const group = (std::uint32_t { bytes[i] } << 16) | (std::uint32_t { bytes[i + 1] } << 8)
            | std::uint32_t { bytes[i + 2] };
        to[0] = ALPHABET[(group >> 18) & 63];
        to[1] = ALPHABET[(group >> 12) & 63];
        to[2] = ALPHABET[(group >> 6) & 63];
        to[3] = ALPHABET[group & 63];
        to += 4;
    }
    std::size_t const left = bytes.size() - i;
    if (left == 0)
        return;
    // One or two bytes remain, and the missing ones count as zero bits. The single byte "M" gives
    // "TQ==" and the two bytes "Ma" give "TWE=": padding fills the places that carry no data.
    std::uint32_t group = std::uint32_t { bytes[i] } << 16;
    if (left == 2)
        group |= std::uint32_t { bytes[i + 1] } << 8;
    to[0] = ALPHABET[(group >> 18) & 63];
    to[1] = ALPHABET[(group >> 12) & 63];
    to[2] = left == 2 ? ALPHABET[(group >> 6) & 63] : '=';
    to[3] = '=';
}

std::string base64(std::span<std::uint8_t const> bytes)
{
    std::string out;
    append_base64(out, bytes);
    return out;
}

// ----------------------------------------------------------------------
// Whole documents.

std::string svg(Board const& board, wendle_ui::theme::Theme const& theme, wendle_fs::Fs const& fs,
    std::optional<fs::path> const& vault, std::optional<fs::path> const& folder, Options const& options)
{
    Listed const listed(options.only);
    std::vector<Node const*> cards;
    cards.reserve(options.only.empty() ? board.nodes.size() : options.only.size());
    for (Node const& node : board.nodes)
        if (listed(node.id))
            cards.push_back(&node);
    std::optional<Color32> const page = options.background ? std::optional<Color32>(theme.bg) : std::nullopt;
    std::string out;
    // With no cards there is nothing to measure, and front below needs one, so the result is a
    // valid document of size zero.
    if (cards.empty()) {
        head(out, page, 0.0f, 0.0f, 0.0f, 0.0f);
        out += "</svg>\n";
        return out;
    }
    float left = cards.front()->x;
    float top = cards.front()->y;
    float right = cards.front()->x + cards.front()->width;
    float bottom = cards.front()->y + cards.front()->height;
    for (Node const* node : cards) {
        left = std::min(left, node->x);
        top = std::min(top, node->y);
        right = std::max(right, node->x + node->width);
        bottom = std::max(bottom, node->y + node->height);
    }
    // Ends are looked up among all the board's cards: a connection between
    // two listed cards never runs to one left out, and the first card of an
    // id is the one it names, as everywhere else.
    std::unordered_map<std::string_view, Node const*> by_id;
    by_id.reserve(board.nodes.size());
    // try_emplace keeps the entry already there, which is what makes the first card of a repeated
    // id win.
    for (Node const& node : board.nodes)
        by_id.try_emplace(node.id, &node);
    std::vector<std::pair<Edge const*, std::pair<Node const*, Node const*>>> drawn;
    // Shared by the measuring pass here and the drawing pass below. Each path is worked out twice,
    // so both passes must use the same path settings or a connection could leave the measured
    // bounds.
    Route route;
    for (Edge const& edge : board.edges) {
        if (!listed(edge.from_node) || !listed(edge.to_node))
            continue;
        auto const from = by_id.find(edge.from_node);
        auto const to = by_id.find(edge.to_node);
        // A connection whose end names no card on the board is skipped. With an empty list every
        // id counts as listed, so the check above does not catch it.
        if (from == by_id.end() || to == by_id.end())
            continue;
        drawn.push_back({ &edge, { from->second, to->second } });
        // A connection may leave its card's side away from the other card
        // and loop round outside every card: the picture holds it whole.
        geom::edge_path_into(card_rect(*from->second), edge.from_side, card_rect(*to->second), edge.to_side,
            geom::path_method(edge), 1.0f, route.path);
        for (Pos2 const point : route.path.points) {
            left = std::min(left, point.x);
            top = std::min(top, point.y);
            right = std::max(right, point.x);
            bottom = std::max(bottom, point.y);
        }
    }
    out.reserve(256 + cards.size() * 600 + board.edges.size() * 400);
    head(out, page, left - MARGIN, top - MARGIN, right - left + 2.0f * MARGIN, bottom - top + 2.0f * MARGIN);

    // SVG paints in document order, so groups go first as a backdrop, connections cross over them,
    // and the other cards cover the ends of the lines.
    for (Node const* node : cards)
        if (auto const* group_kind = std::get_if<kind::Group>(&node->kind))
            group(out, *node, *group_kind, theme);

    for (auto const& [edge, ends] : drawn)
        connection(out, *edge, *ends.first, *ends.second, theme, route);

    Painting painting { theme, fs, vault, folder, {} };
    for (Node const* node : cards)
        if (!geom::is_group(*node))
            card(out, *node, painting);
    out += "</svg>\n";
    return out;
}

// Reads, parses and draws a board file with the whole vault root as its vault. Gives nothing when
// the file cannot be read, is not valid UTF-8, does not parse or has no cards.
std::optional<std::string> embedded(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark)
{
    wendle_shared::Result<std::string> const bytes = fs.read(path);
    if (!bytes || !utf8::is_valid(*bytes))
        return std::nullopt;
    wendle_shared::Result<Board> const board = Board::parse(*bytes);
    if (!board || board->nodes.empty())
        return std::nullopt;
    wendle_ui::theme::Theme const theme = dark ? wendle_ui::theme::Theme::dark() : wendle_ui::theme::Theme::light();
    fs::path const root = fs.root();
    fs::path const parent = path.to_abs(root).parent_path();
    // An empty parent becomes no folder at all; joined to a target it would give a path relative
    // to the process's working directory.
    std::optional<fs::path> const folder = parent.empty() ? std::nullopt : std::optional<fs::path>(parent);
    Options options;
    options.background = true;
    return svg(*board, theme, fs, root, folder, options);
}

std::string json(Board const& board, std::span<std::string const> only)
{
    // An empty list means the whole board, which can be written directly without copying its
    // cards.
    if (only.empty())
        return board.to_json();
    Listed const listed(only);
    Board kept;
    // The board's own extra keys are kept even when cards are left out.
    kept.extra = board.extra;
    for (Node const& node : board.nodes) {
        if (listed(node.id))
            kept.nodes.push_back(node);
    }
    // A connection to a card left out would point at nothing.
    for (Edge const& edge : board.edges) {
        // Both ends must be listed: with a and b chosen, a connection from a to b stays and one
        // from a to c goes. Cards and connections keep the board's order, whatever the order of
        // the list.
        if (listed(edge.from_node) && listed(edge.to_node))
            kept.edges.push_back(edge);
    }
    return kept.to_json();
}

} // namespace wendle_editor::board::export_
