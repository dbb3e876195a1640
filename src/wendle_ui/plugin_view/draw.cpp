/*
 * Turns a tree of view nodes into widgets. `draw` bundles its arguments into a `Here` and visits
 * the node with `Arms`, which calls the kit directly or hands over to a drawing function for that
 * kind. Nodes with children come back to `draw` with the same `Out`, so the id counter, the depth
 * and the recorded actions run through the whole tree. Cards take the same path with a private,
 * read-only `Out` that is thrown away afterwards. The remaining functions turn the words a plugin
 * writes into colours, icons, styles and hash keys.
 */
#include "wendle_ui/plugin_view.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gui/interact.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/plugin_view/parts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::plugin_view {

using wendle_plugin::view::Node;

// The id depends on how many were handed out before it, so a node that takes one in some frames
// and not in others shifts the ids of everything after it, and with them state such as scroll
// offsets.
gui::Id Out::id()
{
    ++count;
    return gui::id::child(base, count);
}

// Leaves `count` alone, so using it never shifts the counted ids. Kind and key are mixed in as two
// steps, which keeps equal keys of different kinds apart.
gui::Id Out::keyed(std::string_view kind, std::string_view key) const
{
    return gui::id::child(gui::id::child(base, kind), key);
}

void Out::click(std::string target)
{
    // Read-only mode is enforced here and in the two methods below, so controls that record
    // through them need no check of their own.
    if (!read_only)
        clicks.push_back(std::move(target));
}

void Out::change(std::string target, wendle_plugin::store::Value value)
{
    if (!read_only)
        changes.emplace_back(std::move(target), std::move(value));
}

void Out::command(std::string id)
{
    if (!read_only)
        commands.push_back(std::move(id));
}

// Requests for code colours count as something recorded, but `focused`, the id counter and the
// depth don't.
bool Out::empty() const
{
    return changes.empty() && clicks.empty() && commands.empty() && typed.empty() && put_away.empty()
        && code_requests.empty();
}

// Claims new space on every call, so a node should take its row once and keep the rectangle.
gui::Rect Here::row(float height) const
{
    return ui.allocate_space({ ui.available_width(), height });
}

std::optional<gui::Color32> color(
    theme::Theme const& theme, std::string_view plugin, std::optional<std::string> const& text)
{
    if (!text)
        return std::nullopt;
    auto look_up = [&](std::string_view name) -> std::optional<gui::Color32> {
        if (name.starts_with('#'))
            return theme::parse_color(name);
        return theme.color_at(name);
    };
    if (auto found = look_up(*text))
        return found;
    if (plugin.empty())
        return std::nullopt;
    std::string qualified(plugin);
    qualified += '/';
    qualified += *text;
    return look_up(qualified);
}

icons::Icon plugin_icon(std::string_view plugin, std::string_view text)
{
    // A dotted name is taken as complete and never gets the plugin's prefix.
    if (text.find('.') != std::string_view::npos)
        return icons::Icon::find(text).value_or(icons::Icon::Plugin);
    if (!plugin.empty() && !text.empty()) {
        std::string own(plugin);
        own += '.';
        own += text;
        if (auto found = icons::Icon::find(own); found && !found->is_builtin())
            return *found;
    }
    return icons::Icon::find(text).value_or(icons::Icon::Plugin);
}

widgets::ButtonStyle button_tone(std::string_view tone)
{
    using widgets::ButtonStyle;
    if (tone == "primary")
        return ButtonStyle::Primary;
    if (tone == "soft")
        return ButtonStyle::Soft;
    if (tone == "danger")
        return ButtonStyle::Danger;
    if (tone == "tag")
        return ButtonStyle::Tag;
    // Empty, unknown or differently cased words, such as "Primary", end up here.
    return ButtonStyle::Plain;
}

// The cast compiles whatever the two enums hold, so inserting or reordering a value in just one of
// them silently changes the tones.
widgets::Tone pill_tone(std::string_view tone)
{
    // The same words in the same order: the kit's pill tones line up with
    // its button styles.
    return static_cast<widgets::Tone>(button_tone(tone));
}

std::uint64_t code_key(std::string_view language, std::string_view text)
{
    // The byte 0xFF never occurs in UTF-8, so it marks where each part ends. Without it, language
    // "c" with text "pp" and language "cp" with text "p" would feed the hash the same bytes.
    std::uint8_t const end[] = { 0xFF };
    wendle_shared::hash::SipHash13 hash;
    hash.write(language).write(end).write(text).write(end);
    return hash.finish();
}

namespace {

    // Deeper than any tree the reader makes; a tree built by hand stops here
    // rather than running the stack out.
    constexpr std::uint32_t DEEPEST_DRAW = 64;

    void draw_columns(Here const& here, vn::Columns const& columns)
    {
        gui::ui::Ui& ui = here.ui;
        float const available = ui.available_width();
        float const width = columns_width(columns.max, available);
        auto const rows
            = column_rows(columns.items.size(), columns.weights, columns.gap, columns.min, columns.max, available);
        // The gap between rows: negative, infinite or NaN values become 0.
        float const gap = std::isfinite(columns.gap) ? std::max(columns.gap, 0.0f) : 0.0f;
        // Runs on across the rows: with rows of 3 and 2 cells, the second row draws items 3 and 4.
        // The rows must therefore never hold more cells than there are items.
        std::size_t item = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r > 0)
                ui.add_space(snap_32(gap));
            gui::Pos2 const top = ui.cursor();
            float bottom = top.y;
            for (Cell const& cell : rows[r]) {
                // Tall enough that no item is ever cut by its cell; nothing
                // paints the cell itself, and the region's clip still holds.
                gui::Rect const place = gui::Rect::from_min_max(
                    { top.x + cell.x, top.y }, { top.x + cell.x + cell.width, top.y + 100000.0f });
                gui::ui::Ui cell_ui = ui.child(place);
                draw(cell_ui, here.kit, here.plugin, columns.items[item++], here.out);
                float const reached = cell_ui.min_rect().max.y;
                // `bottom` follows the tallest cell of the row. A reach that isn't finite is
                // ignored, as it would otherwise upset the position of everything below.
                if (std::isfinite(reached))
                    bottom = std::max(bottom, reached);
            }
            // The cells are child regions, so the row's height is claimed here. Cells reaching 40
            // and 65 below `top` put the cursor after 65.
            ui.advance_cursor_after_rect(gui::Rect::from_min_max(top, { top.x + width, bottom }));
        }
    }

    void draw_page(Here const& here, vn::Page const& page)
    {
        gui::ui::Ui& ui = here.ui;
        theme::Theme const& t = here.kit.theme;
        float const width = ui.available_width();
        if (auto icon = here.icon_if(page.icon)) {
            gui::Rect const strip = ui.allocate_space({ width, 52.0f });
            here.kit.icon_tile(ui, gui::Rect::from_center_size(strip.center(), { 52.0f, 52.0f }), *icon, t.accent);
            ui.add_space(14.0f);
        }
        GalleyRef const title = styled_centred(ui, here.kit.fonts, page.title, 20.0f, 650.0f, width, t.heading);
        gui::Rect const title_row = ui.allocate_space({ width, title->size().y });
        ui.painter().galley({ title_row.min.x, title_row.min.y }, title, t.heading);
        if (page.message) {
            ui.add_space(6.0f);
            float const wrap = width * 0.9f;
            GalleyRef const message
                = styled_centred(ui, here.kit.fonts, *page.message, 14.0f, 400.0f, wrap, t.text_muted);
            gui::Rect const message_row = ui.allocate_space({ width, message->size().y });
            // The lines are centred within the wrap width, so the galley is placed by the left
            // edge of that box: a width of 400 gives a wrap of 360 and a start 20 in.
            ui.painter().galley({ message_row.center().x - wrap / 2.0f, message_row.min.y }, message, t.text_muted);
        }
        ui.add_space(18.0f);
        // Every page must carry a view, since the pointer is followed here without a check.
        draw(ui, here.kit, here.plugin, *page.view, here.out);
    }

    // Draws with colours when they are at hand; otherwise draws the text plain and, if allowed,
    // asks for them. The view's owner supplies `highlighted` and `pending`, and either may be
    // null.
    void draw_code(Here const& here, vn::Code const& code)
    {
        if (!code.language) {
            here.kit.code(here.ui, code.text, nullptr, code.numbers);
            return;
        }
        std::uint64_t const key = code_key(*code.language, code.text);
        Out& out = here.out;
        if (out.highlighted) {
            // An entry holding null counts as not ready, so the block falls through to the plain
            // drawing.
            if (auto found = out.highlighted->find(key); found != out.highlighted->end() && found->second) {
                here.kit.code(here.ui, code.text, found->second, code.numbers);
                return;
            }
        }
        here.kit.code(here.ui, code.text, nullptr, code.numbers);
        if (!out.code_wanted || out.read_only || (out.pending && out.pending->contains(key)))
            return;
        // The same code shown twice in one view has one key, and one request serves both.
        bool const asked
            = std::ranges::any_of(out.code_requests, [&](CodeWanted const& w) { return w.request == key; });
        // The text is copied, so the request stays valid after the node tree is gone.
        if (!asked)
            out.code_requests.push_back({ key, *code.language, std::make_shared<std::string const>(code.text) });
    }

    // `std::visit` needs a call that fits every alternative, so a new node kind without one fails
    // to compile. It holds only a reference to `here` and must not outlive the visit.
    struct Arms {
        Here const& here;

        void operator()(vn::Column const& column) const
        {
            // Children go through `draw` rather than straight to the visitor, so that each level
            // counts towards DEEPEST_DRAW.
            for (Node const& item : column.items)
                draw(here.ui, here.kit, here.plugin, item, here.out);
        }
        void operator()(vn::Columns const& columns) const { draw_columns(here, columns); }
        void operator()(vn::Space const& space) const { here.ui.add_space(snap_32(space.size)); }
        void operator()(vn::Divider const&) const { here.kit.divider(here.ui); }
        void operator()(vn::Page const& page) const { draw_page(here, page); }
        void operator()(vn::Caption const& caption) const
        {
            here.kit.caption_inset(here.ui, wendle_shared::unicode::to_upper(caption.text), 0.0f);
        }
        void operator()(vn::Note const& note) const
        {
            // A missing or unknown colour falls back to the faint text colour.
            here.kit.note_with(
                here.ui, note.text, here.tint(note.color).value_or(here.kit.theme.text_faint), here.icon_if(note.icon));
        }
        void operator()(vn::Header const& header) const
        {
            std::optional<std::string_view> sub;
            if (header.subtitle)
                sub = *header.subtitle;
            here.kit.card_header(here.ui, here.icon(header.icon.empty() ? std::string_view("plugin") : header.icon),
                here.tint(header.tint).value_or(here.kit.theme.accent), header.title, sub);
        }
        void operator()(vn::Fact const& fact) const
        {
            here.kit.fact(here.ui, here.icon_if(fact.icon), fact.name, fact.value);
        }
        void operator()(vn::Markdown const& markdown) const { here.kit.markdown(here.ui, markdown.text); }
        void operator()(vn::Code const& code) const { draw_code(here, code); }
        void operator()(vn::Error const& error) const
        {
            here.kit.note_with(here.ui, error.text, here.kit.theme.danger, icons::Icon::Alert);
        }
        void operator()(vn::Entering const& entering) const { draw_entering(here, entering); }

        void operator()(vn::Button const& n) const { draw_button(here, n); }
        void operator()(vn::Switch const& n) const { draw_switch(here, n); }
        void operator()(vn::Check const& n) const { draw_check(here, n); }
        void operator()(vn::Input const& n) const { draw_input(here, n); }
        void operator()(vn::Select const& n) const { draw_select(here, n); }
        void operator()(vn::Segmented const& n) const { draw_segmented(here, n); }
        void operator()(vn::Chips const& n) const { draw_chips(here, n); }
        void operator()(vn::Lanes const& n) const { draw_lanes(here, n); }

        void operator()(vn::Stats const& n) const { draw_stats(here, n); }
        void operator()(vn::Metrics const& n) const { draw_metrics(here, n); }
        void operator()(vn::Tiles const& n) const { draw_tiles(here, n); }
        void operator()(vn::Bars const& n) const { draw_bars(here, n); }
        void operator()(vn::Sparkline const& n) const { here.kit.sparkline(here.ui, n.values, n.unit, 84.0f); }
        void operator()(vn::Progress const& n) const
        {
            here.kit.progress(here.ui, finite_or(n.value, 0.0f), here.tint(n.color).value_or(here.kit.theme.accent));
        }
        void operator()(vn::Range const& n) const { draw_range(here, n); }
        void operator()(vn::Pill const& n) const { draw_pill(here, n); }

        void operator()(vn::Row const& n) const { draw_row(here, n); }
        void operator()(vn::Block const& n) const { draw_block(here, n); }
        void operator()(vn::Empty const& n) const { draw_empty(here, n); }
        void operator()(vn::Fold const& n) const { draw_fold(here, n); }
    };

} // namespace

void draw(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, Node const& tree, Out& out)
{
    // Nodes at depths 0 to 63 are drawn; anything deeper is left out together with its children,
    // without a sign.
    if (out.depth >= DEEPEST_DRAW)
        return;
    ++out.depth;
    Here const here { ui, kit, plugin, out };
    std::visit(Arms { here }, tree.kind);
    --out.depth;
}

void draw_card(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view plugin, Node const& tree)
{
    Out out;
    // Derived from the plugin's name alone, so a card gets the same ids in each frame although its
    // `Out` is new every time.
    out.base = gui::id::child(gui::id::make("plugin-card"), plugin);
    out.read_only = true;
    // From where `ui` has got to: a card below other rows starts under them.
    gui::ui::Ui area = ui.child(gui::Rect::from_min_max(ui.cursor(), ui.max_rect().max), gui::ui::Direction::TopDown);
    draw(area, kit, plugin, tree, out);
    ui.advance_cursor_after_rect(area.min_rect());
}

widgets::CardContent held_card(std::string plugin, std::shared_ptr<Node const> const& node, widgets::CardSide side)
{
    // The card holds the tree weakly, both as its source and in the closure, so it never keeps a
    // tree alive that its owner has dropped.
    std::weak_ptr<Node const> held = node;
    widgets::CardContent card;
    card.side = side;
    card.source = held;
    card.draw = [plugin = std::move(plugin), held](gui::ui::Ui& ui, widgets::Kit const& kit) {
        // The lock keeps the tree alive while it is drawn; once the tree is gone, the card draws
        // nothing.
        if (std::shared_ptr<Node const> const tree = held.lock())
            draw_card(ui, kit, plugin, *tree);
    };
    return card;
}

} // namespace wendle_ui::plugin_view
