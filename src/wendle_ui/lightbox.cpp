/*
 * Draws the viewer one frame at a time. `show` lets `take_keys` close it or step, then `find` asks
 * the caches for the current item, and the layout follows from `m_zoom` and `m_pan`. `m_index` is
 * a position in the list of pictures or blocks, but a page number for a PDF. Still blocks also get
 * a finer rendering of their visible part from `sharp_part`, laid over the whole texture. A PDF's
 * page count is learnt in `find`, so `count` has no value for it before that.
 */
#include "wendle_ui/lightbox.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "gui/area.hpp"
#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::lightbox {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Room kept free beside and above or below the item.
    constexpr float ROOM_X = 112.0f;
    constexpr float ROOM_Y = 128.0f;
    // Limits for scroll and pinch zoom only; the fitted scale is not clamped to them.
    constexpr float LEAST_ZOOM = 0.05f;
    constexpr float MOST_ZOOM = 12.0f;
    // Seconds the view must stay unchanged before a sharp part is asked for.
    constexpr double STILL = 0.15;
    // Takes clicks and drags, never the keyboard focus.
    constexpr gui::Sense CLICK_DRAG { true, true, false };
    constexpr gui::Sense CLICKS { true, false, false };

    // Names must differ from each other, since all of them are children of the one "lightbox" id.
    gui::Id id_of(std::string_view name)
    {
        return gui::id::child(gui::id::make("lightbox"), name);
    }

    std::uint32_t rounded_pixels(float value)
    {
        double const r = std::round(static_cast<double>(value));
        // Written as a negation so that NaN also gives 0, along with negatives and anything that
        // rounds to 0, such as 0.4.
        if (!(r > 0.0))
            return 0;
        // Casting a double beyond the target's range is undefined, so it is capped first. The
        // comparison is in double because a float can't hold this maximum exactly.
        if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
            return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(r);
    }

    gui::shape::RectShape textured(Rect const& r, float corner, gui::TextureId texture)
    {
        gui::shape::RectShape shape;
        shape.rect = r;
        shape.corner_radius = gui::CornerRadius::same(corner);
        shape.fill = Color32::WHITE;
        shape.brush = gui::shape::Brush { texture };
        return shape;
    }

} // namespace

/// What one frame shows: a texture, "Loading…" or a message, and the title.
struct Lightbox::Item {
    struct Texture {
        gui::TextureId texture;
        // The size at scale 1, which the counter shows as 100%.
        Vec2 natural;
        bool animates = false;
        /// Seconds to the next frame of an animation.
        std::optional<double> next;
    };
    // Stays `monostate` while nothing is ready, and also when there is no item at all; the string
    // is a failure message.
    std::variant<std::monostate, Texture, std::string> what;
    std::string title;
    // Set for a rendered block: it may be fitted up to 200%, gets a backing panel and, when still,
    // a sharp part.
    bool block = false;
};

std::string block_title(std::string_view lang)
{
    if (lang.empty())
        return "Diagram";
    // The first character's length in bytes, so a multi-byte letter is not cut in half: "mermaid"
    // splits into "m" and "ermaid" and gives "Mermaid".
    std::size_t const first = wendle_shared::utf8::decode(lang, 0).length;
    return wendle_shared::unicode::to_upper(lang.substr(0, first)) + std::string(lang.substr(first));
}

// The result points into `reference` and must not outlive it; `find` copies it into the item's
// title. "img/a.png" gives "a.png".
std::string_view picture_title(std::string_view reference)
{
    std::size_t const slash = reference.rfind('/');
    return slash == std::string_view::npos ? reference : reference.substr(slash + 1);
}

Lightbox Lightbox::of_pictures(
    std::vector<std::string> pictures, std::size_t index, std::optional<std::filesystem::path> from)
{
    Lightbox box;
    box.m_pictures = std::move(pictures);
    // The empty case is handled apart because `size() - 1` would wrap around. With three pictures,
    // index 7 becomes 2.
    box.m_index = box.m_pictures.empty() ? 0 : std::min(index, box.m_pictures.size() - 1);
    box.m_from = std::move(from);
    return box;
}

Lightbox Lightbox::of_diagrams(std::vector<DiagramShown> diagrams, std::size_t index)
{
    Lightbox box;
    box.m_diagrams = std::move(diagrams);
    box.m_index = box.m_diagrams.empty() ? 0 : std::min(index, box.m_diagrams.size() - 1);
    return box;
}

Lightbox Lightbox::of_pdf(std::string reference, std::size_t page, std::optional<std::filesystem::path> from)
{
    Lightbox box;
    // The PDF is the only entry in `m_pictures`, so its reference is read at 0 and never at
    // `m_index`. The page is not limited here, as the page count is still unknown; `find` does
    // that.
    box.m_pictures.push_back(std::move(reference));
    box.m_index = page;
    box.m_from = std::move(from);
    box.m_pdf = true;
    return box;
}

Lightbox Lightbox::of(std::filesystem::path const& picture)
{
    return of_pictures({ picture.string() }, 0, picture.parent_path());
}

// Only a PDF can give no value; `step` relies on this when it dereferences the result for the
// other kinds.
std::optional<std::size_t> Lightbox::count() const
{
    if (m_pdf)
        return m_pages;
    return m_diagrams.empty() ? m_pictures.size() : m_diagrams.size();
}

// Besides zoom and pan, this forgets the sharp part's asks: they describe the item being left, and
// a kept one would be looked up for the next block.
void Lightbox::reset_view()
{
    m_zoom.reset();
    m_want.reset();
    m_asked.reset();
    m_shown.reset();
    m_since = 0.0;
    m_pan = Vec2 {};
}

void Lightbox::step(int by)
{
    // Pages stop at both ends instead of wrapping: in a PDF of 5 pages, index 4 stays 4 going
    // forward. The sharp part's state needs no reset, since only blocks use it.
    if (m_pdf) {
        std::size_t next = by < 0 ? (m_index == 0 ? 0 : m_index - 1) : m_index + 1;
        m_index = m_pages ? std::min(next, *m_pages - 1) : 0;
        m_zoom.reset();
        m_pan = Vec2 {};
        return;
    }
    std::size_t const n = *count();
    // Keeps the zoom and pan when there is nowhere to go, and avoids a remainder by zero when the
    // list is empty.
    if (n <= 1)
        return;
    // Adding `n` before taking 1 away keeps the unsigned value from wrapping: at index 0 of 3,
    // back gives (0 + 3 - 1) % 3 = 2.
    m_index = by < 0 ? (m_index + n - 1) % n : (m_index + 1) % n;
    reset_view();
}

Lightbox::Item Lightbox::find(gui::context::Context& ctx, Surroundings const& around)
{
    Rect const c = ctx.screen_rect();
    float const ppp = ctx.pixels_per_point();
    Item item;
    // Both the bounds check and the choice of kind: with pictures or a PDF `m_diagrams` is empty,
    // so this is false.
    if (m_index < m_diagrams.size()) {
        DiagramShown const& block = m_diagrams[m_index];
        std::string_view const lang = block.lang ? std::string_view(*block.lang) : std::string_view();
        std::string_view const source = block.source ? std::string_view(*block.source) : std::string_view();
        item.block = true;
        item.title = block_title(lang);
        diagrams::DiagramState const state
            = around.diagrams.get_in(lang, source, block.scale, block.width, diagrams::DiagramColors::of(around.theme));
        if (auto const* ready = std::get_if<diagrams::diagram_state::Ready>(&state)) {
            item.what = Item::Texture { ready->texture, ready->size, ready->animating,
                ready->animating ? std::optional(ready->frame_interval) : std::nullopt };
        } else if (auto const* failed = std::get_if<diagrams::diagram_state::Failed>(&state)) {
            item.what = failed->message ? *failed->message : std::string("This diagram couldn't be drawn");
        }
        return item;
    }
    if (m_pictures.empty())
        return item;
    std::string const& reference = m_pictures[m_pdf ? 0 : m_index];
    item.title = std::string(picture_title(reference));
    if (m_pdf) {
        namespace shown = images::pdf::page_shown;
        // The first ask, at the widest the window allows, serves to learn the page count and the
        // page's shape; the fitting width depends on that shape.
        images::pdf::PageShown const first
            = around.images.pdf_page(reference, m_index, (c.width() - ROOM_X) * ppp, m_from, around.root);
        if (auto const* failed = std::get_if<shown::Failed>(&first)) {
            item.what = failed->message;
            return item;
        }
        if (std::holds_alternative<shown::Loading>(first))
            return item;
        // Loading and Failed have already returned. The zeros are for alternatives without an
        // `aspect`, because the visitor has to compile for each one.
        auto const [pages, aspect] = std::visit(
            [](auto const& s) -> std::pair<std::size_t, float> {
                if constexpr (requires { s.aspect; })
                    return { s.pages, s.aspect };
                else
                    return { 0, 0.0f };
            },
            first);
        // Kept across frames for `count` and `step`. The index is limited before the second ask,
        // so that ask is for a page that exists.
        m_pages = pages;
        if (pages > 0)
            m_index = std::min(m_index, pages - 1);
        // `aspect` is height over width, and its floor avoids dividing by zero. A window of 1112
        // by 928 leaves 1000 by 800; at aspect 1.25 the width is min(1000, 640) = 640, which makes
        // the page 800 high.
        float const w = std::min(c.width() - ROOM_X, (c.height() - ROOM_Y) / std::max(aspect, 0.001f));
        images::pdf::PageShown const fitted = around.images.pdf_page(reference, m_index, w * ppp, m_from, around.root);
        if (auto const* ready = std::get_if<shown::Ready>(&fitted)) {
            // The page's own size is its 100%: the scale shown is the one drawn.
            float const natural = ready->width > 0.0f ? ready->width : w;
            item.what
                = Item::Texture { ready->texture, Vec2 { natural, ready->aspect * natural }, false, std::nullopt };
        } else if (auto const* failed = std::get_if<shown::Failed>(&fitted))
            item.what = failed->message;
        return item;
    }
    images::Shown const shown = around.images.get_with(reference, m_from, around.root, true);
    if (auto const* ready = std::get_if<images::shown::Ready>(&shown)) {
        item.what = Item::Texture { ready->texture, ready->size, ready->animating,
            ready->animating ? std::optional(ready->next_in) : std::nullopt };
    } else if (auto const* failed = std::get_if<images::shown::Failed>(&shown)) {
        item.what = failed->message;
    }
    return item;
}

// Works through three remembered asks: `m_want` is what the view needs now, `m_asked` the last one
// that stayed still long enough, `m_shown` the last one that gave a texture. The ask is returned
// with its texture so that the caller can place an older part correctly in a view that has since
// moved.
std::optional<std::pair<SharpAsk, gui::TextureId>> Lightbox::sharp_part(gui::context::Context& ctx, float scale,
    Rect const& drawn, Rect const& window, std::function<std::optional<gui::TextureId>(SharpAsk const&)> const& get)
{
    Rect const v = Rect::from_min_max({ std::max(drawn.min.x, window.min.x), std::max(drawn.min.y, window.min.y) },
        { std::min(drawn.max.x, window.max.x), std::min(drawn.max.y, window.max.y) });
    // The item has been panned out of the window, so nothing is asked and the remembered asks stay
    // as they are.
    if (!(v.width() > 0.0f) || !(v.height() > 0.0f))
        return std::nullopt;
    float const ppp = ctx.pixels_per_point();
    double const now = ctx.input().time;
    // The part is in the block's points, its size in screen pixels. With `drawn` from x -200 to
    // 1400 at scale 2 and a window from 0 to 1000, the part spans 100 to 600; at 2 pixels per
    // point it is 2000 pixels wide.
    SharpAsk const ask { { (v.min.x - drawn.min.x) / scale, (v.min.y - drawn.min.y) / scale,
                             (v.max.x - drawn.min.x) / scale, (v.max.y - drawn.min.y) / scale },
        { rounded_pixels(v.width() * ppp), rounded_pixels(v.height() * ppp) } };
    // Any change of pan, zoom or window restarts the wait. On the first frame `m_want` is empty,
    // which counts as a change.
    if (ask != m_want) {
        m_want = ask;
        m_since = now;
    }
    // Without the repaint request no frame might follow once input stops, and the wait would never
    // be seen to end.
    if (now - m_since >= STILL)
        m_asked = m_want;
    else
        ctx.request_repaint_after(STILL);
    if (m_asked) {
        if (std::optional<gui::TextureId> const part = get(*m_asked)) {
            m_shown = m_asked;
            return std::pair { *m_asked, *part };
        }
    }
    // The new part isn't ready, so the earlier one is fetched again by its ask; no texture is kept
    // here, and `get` may no longer have it.
    if (m_shown) {
        if (std::optional<gui::TextureId> const part = get(*m_shown))
            return std::pair { *m_shown, *part };
    }
    return std::nullopt;
}

// Pressed keys are consumed, so a second call in the same frame doesn't step twice.
bool Lightbox::take_keys(gui::context::Context& ctx)
{
    if (gui::consume_key(ctx, {}, gui::Key::Escape))
        return false;
    if (gui::consume_key(ctx, {}, gui::Key::ArrowLeft))
        step(-1);
    if (gui::consume_key(ctx, {}, gui::Key::ArrowRight))
        step(1);
    return true;
}

bool Lightbox::show(gui::context::Context& ctx, Surroundings const& around)
{
    // Keys first, out of the input, so nothing beneath sees them.
    if (!take_keys(ctx))
        return false;

    // Found after the keys, so an arrow press already shows its new item in this frame.
    Item const item = find(ctx, around);
    theme::Theme const& theme = around.theme;
    Rect const c = ctx.screen_rect();
    gui::input_state::InputState const& input = ctx.input();
    bool open = true;
    // Left empty while there is only text to show, which makes any click on the backdrop close the
    // viewer.
    m_drawn_rect.reset();
    gui::LayerId const layer { gui::Order::Foreground, gui::id::make("lightbox") };

    gui::Area(gui::id::make("lightbox"))
        .order(gui::Order::Foreground)
        .fixed_pos(c.min)
        .size(c.size())
        .constrain(false)
        .show(ctx, [&](gui::Painter& painter, Rect) {
            gui::ui::Ui ui(ctx, layer, id_of("content"), c);
            gui::Response const backdrop = ui.interact(c, id_of("backdrop"), CLICK_DRAG);
            painter.rect_filled(c, gui::CornerRadius {}, theme.lightbox_bg);
            Color32 const faint = theme::scaled(theme.lightbox_text, 0.6f);

            if (auto const* texture = std::get_if<Item::Texture>(&item.what)) {
                if (!m_pdf && !item.block && !m_pictures.empty())
                    around.images.hovering(m_pictures[m_index], m_from, around.root);
                if (texture->animates)
                    images::schedule_frame(ctx, texture->next);
                // Keeps the divisions below away from zero for an empty size.
                Vec2 const natural { std::max(texture->natural.x, 1.0f), std::max(texture->natural.y, 1.0f) };
                float const fit = std::min((c.width() - ROOM_X) / natural.x, (c.height() - ROOM_Y) / natural.y);
                // Blocks may be enlarged to 200% to fill the window, other items never beyond
                // their own size. For a 400 by 300 item in a 1112 by 928 window `fit` is 2.5, so a
                // picture gets 1 and a block 2.
                float const most = item.block ? 2.0f : 1.0f;
                float const fitted = std::min(fit, most);
                // An empty `m_zoom` means fitted, so the scale keeps following the window's size
                // until the user zooms.
                float scale = m_zoom.value_or(fitted);

                // The exponential makes opposite scrolls cancel out: 100 gives about 1.16, -100
                // about 0.86, and their product is 1.
                float const factor = std::exp(0.0015f * input.smooth_scroll_delta.y) * input.zoom_delta;
                if (factor != 1.0f) {
                    float const old = scale;
                    float const next = std::clamp(factor * scale, LEAST_ZOOM, MOST_ZOOM);
                    if (std::optional<Pos2> const pointer = input.pointer.latest_pos) {
                        Vec2 const p = *pointer - c.center();
                        // Keeps the point under the pointer in place. With the pointer 100 right
                        // of the centre, no pan and zoom going from 1 to 2, the pan becomes 100 -
                        // 100 * 2 = -100, and that point is drawn at -100 + 200 = 100 again. Using
                        // the clamped `next` stops the item drifting at the zoom limits.
                        m_pan = p - (p - m_pan) * (next / old);
                    }
                    m_zoom = next;
                    scale = next;
                }
                if (backdrop.dragged()) {
                    m_pan += backdrop.drag_delta;
                    ctx.set_cursor_icon(gui::output::CursorIcon::Grabbing);
                }
                if (backdrop.double_clicked()) {
                    // From the fitted view this goes to 100%, or to 200% when fitted already is
                    // 100%; from any other zoom it goes back to fitted.
                    if (!m_zoom || std::abs(*m_zoom - fitted) <= 0.001f)
                        m_zoom = std::abs(fitted - 1.0f) <= 0.001f ? 2.0f : 1.0f;
                    else
                        m_zoom.reset();
                    m_pan = Vec2 {};
                    // Worked out again because the layout below uses `scale` in this same frame.
                    scale = m_zoom.value_or(fitted);
                }

                Rect const drawn = Rect::from_center_size(c.center() + m_pan, natural * scale);
                m_drawn_rect = drawn;
                m_drawn_scale = scale;
                // The panel reaches 16 points past the item, but `m_drawn_rect` does not include
                // that margin.
                if (item.block) {
                    diagrams::Rgb const bg = diagrams::DiagramColors::of(theme).bg;
                    painter.rect_filled(
                        drawn.expand(16.0f), gui::CornerRadius::same(9.0f), Color32::from_rgb(bg.r, bg.g, bg.b));
                }
                painter.add(textured(drawn, 4.0f, texture->texture));
                if (item.block && !texture->animates) {
                    DiagramShown const& block = m_diagrams[m_index];
                    std::string_view const lang = block.lang ? std::string_view(*block.lang) : std::string_view();
                    std::string_view const source = block.source ? std::string_view(*block.source) : std::string_view();
                    diagrams::DiagramColors const colors = diagrams::DiagramColors::of(theme);
                    auto const part = sharp_part(ctx, scale, drawn, c, [&](SharpAsk const& ask) {
                        diagrams::DiagramState const state = around.diagrams.get_part(
                            lang, source, block.scale, block.width, colors, ask.rect, ask.pixels);
                        auto const* ready = std::get_if<diagrams::diagram_state::Ready>(&state);
                        // A part still loading or failed gives no value, so `sharp_part` falls
                        // back to the last one shown.
                        return ready ? std::optional(ready->texture) : std::nullopt;
                    });
                    if (part) {
                        auto const& r = part->first.rect;
                        // Placed by the part's own ask at the current scale, so an older part
                        // stays aligned while the view moves. A part from 100 to 600 at scale 2,
                        // with `drawn` starting at -200, covers 0 to 1000.
                        Pos2 const min = drawn.min + Vec2 { r[0], r[1] } * scale;
                        Pos2 const max = min + Vec2 { r[2] - r[0], r[3] - r[1] } * scale;
                        painter.add(textured(Rect::from_min_max(min, max), 0.0f, part->second));
                    }
                }
                auto const percent = styled_label(
                    ui, around.fonts, fmt::format("{:.0f}%", scale * 100.0f), 12.5f, 500.0f, 100.0f, faint, false);
                // Ends 64 points from the right edge, clear of the close button, which takes up 17
                // to 47 points from it.
                painter.galley(Pos2 { c.max.x - 64.0f - percent->size().x, c.min.y + 24.0f - percent->size().y / 2.0f },
                    percent, faint);
            } else {
                auto const* message = std::get_if<std::string>(&item.what);
                std::string_view const text = message ? std::string_view(*message) : std::string_view("Loading…");
                float const width = std::max(c.width() - ROOM_X, 1.0f);
                auto const said = styled_centred(ui, around.fonts, text, 14.0f, 450.0f, width, faint);
                // Rows centred in `width` are painted from the centre line
                // less half of it; the galley's own box starts at its left.
                painter.galley({ c.center().x - width / 2.0f, c.center().y - said->size().y / 2.0f }, said, faint);
            }

            // Read after `find`, so a PDF's page count learnt in this frame is already used.
            std::optional<std::size_t> const n = count();
            bool const several = n && *n > 1;
            std::string title = item.title;
            if (several)
                title += fmt::format("   {} / {}", m_index + 1, *n);
            auto const heading
                = styled_label(ui, around.fonts, title, 13.5f, 500.0f, c.width() * 0.6f, theme.lightbox_text, false);
            painter.galley(
                Pos2 { c.min.x + 24.0f, c.min.y + 24.0f - heading->size().y / 2.0f }, heading, theme.lightbox_text);

            // Paints a round button and tells whether it was clicked; `name` also makes its id, so
            // each button needs its own.
            auto const button = [&](std::string_view name, icons::Icon icon, Pos2 centre, float side) {
                Rect const r = Rect::from_center_size(centre, Vec2 { side, side });
                gui::Response const response = ui.interact(r, id_of(name), CLICKS);
                Color32 const fill
                    = response.hovered ? theme::scaled(theme.lightbox_button, 2.5f) : theme.lightbox_button;
                painter.rect_filled(r, gui::CornerRadius::same(side / 2.0f), fill);
                Color32 const ink = response.hovered ? theme.lightbox_text : theme::scaled(theme.lightbox_text, 0.82f);
                theme.icon_pack.paint_up_to(painter, icon, r, ink, 18.0f, 18.0f);
                return response.clicked();
            };
            if (button("close", icons::Icon::Close, Pos2 { c.max.x - 32.0f, c.min.y + 24.0f }, 30.0f))
                open = false;
            // The item is already painted by now, so a step from these buttons shows in the next
            // frame.
            if (several) {
                if (button("prev", icons::Icon::ArrowLeft, Pos2 { c.min.x + 30.0f, c.center().y }, 38.0f))
                    step(-1);
                if (button("next", icons::Icon::ArrowRight, Pos2 { c.max.x - 30.0f, c.center().y }, 38.0f))
                    step(1);
            }
            if (backdrop.clicked()) {
                std::optional<Pos2> const at
                    = input.pointer.latest_pos ? input.pointer.latest_pos : backdrop.interact_pointer_pos;
                // Only a click beside the item closes; one on it is left for dragging and
                // double-clicking.
                if (!m_drawn_rect || !at || !m_drawn_rect->contains(*at))
                    open = false;
            }
            return c.size();
        });
    return open;
}

} // namespace wendle_ui::lightbox
