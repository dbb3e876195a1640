/*
 * Draws a miniature of the window over its backdrop, then the rows that set the picture, the
 * see-through window and the opacity of each surface. The miniature is painted first, from the
 * settings as they stand when the frame begins, so a change made in a row below reaches it in the
 * next frame. Rows write into the settings directly and report whether they did; show() gathers
 * the reports into a single Changed action. Surfaces are known by string keys, which the rows, the
 * miniature, the settings and the theme must spell alike.
 */
#include "wendle_ui/settings_page/background.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "gui/mesh.hpp"
#include "gui/painter.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using icons::Icon;
    namespace sa = action;
    namespace fs = std::filesystem;

    // As a width limit for text, this keeps the mock-up's labels from being cut to fit; the
    // preview's clip rectangle stops what runs over.
    constexpr float UNLIMITED = std::numeric_limits<float>::infinity();
    constexpr float SWITCH_CONTROL = 160.0f;
    constexpr float PICTURE_OPACITY_CONTROL = 240.0f;
    // 32 more than the picture's opacity control: surface_row keeps that much for the reset
    // button, which leaves 272 - 32 = 240 and so sliders of equal length.
    constexpr float SURFACE_CONTROL = 272.0f;

    // `key` looks up the opacity in the settings and in the theme, and also builds the ids of the
    // row's controls, so it has to be unique. The views point at string literals and need no
    // owner.
    struct Surface {
        std::string_view key;
        std::string_view label;
        Icon icon;
        std::string_view help;
    };

    // The order here is the order of the rows. A new entry gets its row from the loop in show(),
    // but the miniature asks for keys by name and has to be taught to use it.
    constexpr std::array<Surface, 7> SURFACES { {
        { "page", "Page", Icon::File,
            "The page's own color, where notes and tabs of their own are. Words stay solid." },
        { "sidebar", "Sidebar", Icon::Sidebar, "The sidebar's color." },
        { "bars", "Bars", Icon::PanelRight, "The window's bar, the tabs' bar, the formatting bar and the status bar." },
        { "panel", "Side panel", Icon::PanelRight, "The panel at the right, while it's open." },
        { "cards", "Cards", Icon::Canvas,
            "Cards on boards, lanes and what's raised over the page, on top of the page's own." },
        { "fields", "Fields", Icon::Text, "Fields to type in, and what the pointer's over." },
        { "code", "Code", Icon::Code, "Code blocks and inline code." },
    } };

    // A setting of nothing but white space counts as no picture. The miniature, the picture row
    // and show() all ask here, so they can't disagree.
    bool blank(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    // Text of the mock-up, placed by its top-left corner.
    void label(gui::Painter& painter, gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view text, Pos2 at,
        float size, Color32 color)
    {
        painter.galley(at, styled_label(ui, kit.fonts, text, size, 500.0f, UNLIMITED, color, false), color);
    }

    // The box's base: the picture cropped to cover it over black, or the gradient.
    void paint_base(gui::Painter& painter, settings::Settings const& settings, SettingsEnv const& env, Rect const& box)
    {
        // Both are needed: the setting can be cleared while the environment still holds the loaded
        // picture, and it can name a picture that isn't loaded. Either way the gradient is painted
        // instead.
        if (env.backdrop_picture && !blank(settings.backdrop)) {
            auto const& [texture, size] = *env.backdrop_picture;
            // The black fill gives a picture under full opacity something definite to fade into.
            painter.rect_filled(box, {}, Color32::BLACK);
            std::uint8_t const alpha = backdrop::tint_alpha(settings.backdrop_opacity);
            // All four channels carry the same value because the tint is premultiplied: an alpha
            // of 128 halves the picture evenly without shifting its colors. The crop lets the
            // picture fill the box whatever its proportions.
            painter.image(texture, box, backdrop::cover(size, box.size()),
                Color32::from_rgba_premultiplied(alpha, alpha, alpha, alpha));
            return;
        }
        // Opposite corners share a color, so the colors change both across and down, and every
        // surface has some contrast behind it to show how far it lets things through.
        Color32 const blue = Color32::from_rgb(64, 96, 200);
        Color32 const pink = Color32::from_rgb(200, 80, 140);
        gui::Mesh mesh;
        mesh.colored_vertex(box.left_top(), blue);
        mesh.colored_vertex(box.right_top(), pink);
        mesh.colored_vertex(box.right_bottom(), blue);
        mesh.colored_vertex(box.left_bottom(), pink);
        // The two triangles share the edge from the top left to the bottom right, both of them
        // blue, and together cover the box once.
        mesh.add_triangle(0, 1, 2);
        mesh.add_triangle(0, 2, 3);
        painter.mesh(std::move(mesh));
    }

    // Masks the box's corners outside a quarter circle of radius 12 in the
    // page colour, so the miniature has the window's rounded corners.
    void mask_corners(gui::Painter& painter, Color32 fill, Rect const& box)
    {
        constexpr float RADIUS = 12.0f;
        constexpr int STEPS = 12;
        // `dx` and `dy` are the signs that lead from the corner into the box, which lets one
        // formula serve all four corners.
        struct Corner {
            Pos2 at;
            float dx;
            float dy;
        };
        Corner const corners[] = { { box.left_top(), 1, 1 }, { box.right_top(), -1, 1 }, { box.right_bottom(), -1, -1 },
            { box.left_bottom(), 1, -1 } };
        gui::Mesh mesh;
        for (Corner const& c : corners) {
            // Taken before the corner's own vertices are added, since all four fans share one mesh
            // and indices count from its start.
            std::uint32_t const hub = mesh.vertex_count();
            mesh.colored_vertex(c.at, fill);
            for (int i = 0; i <= STEPS; ++i) {
                float const angle = static_cast<float>(i) * (std::numbers::pi_v<float> / 2.0f) / STEPS;
                // The arc's center lies 12 in from both edges. For the top-left corner the angle 0
                // gives (0, 12), 45 degrees about (3.5, 3.5) and 90 degrees (12, 0), so the fan
                // fills only the sliver between the corner and the arc.
                mesh.colored_vertex({ c.at.x + RADIUS * c.dx - RADIUS * c.dx * std::cos(angle),
                                        c.at.y + RADIUS * c.dy - RADIUS * c.dy * std::sin(angle) },
                    fill);
                // Point i of the arc is vertex hub + 1 + i, so this joins the hub to points i - 1
                // and i. The first point has none before it; 13 points make 12 triangles.
                if (i > 0)
                    mesh.add_triangle(
                        hub, hub + static_cast<std::uint32_t>(i), hub + static_cast<std::uint32_t>(i) + 1);
            }
        }
        painter.mesh(std::move(mesh));
    }

    // The picture's name for the help: the path's last part when it is a
    // plain file name, else the whole setting.
    std::string picture_name(std::string_view backdrop)
    {
        std::string_view const trimmed = wendle_shared::utf8::trim(backdrop);
        fs::path const name = fs::path(std::string(trimmed)).filename();
        std::string const raw = name.string();
        // A path ending in a separator has an empty last part, and "." or ".." would tell the
        // reader nothing, so the setting is given back as written, untrimmed.
        if (raw.empty() || raw == "." || raw == "..")
            return std::string(backdrop);
        std::string out;
        // Decodes and encodes the name again one code point at a time, so the help is built from
        // the decoder's results and not from the raw bytes. The loop moves on by the decoded
        // length, which must not be 0.
        for (std::size_t at = 0; at < raw.size();) {
            wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(raw, at);
            wendle_shared::utf8::append(out, d.code_point);
            at += d.length;
        }
        return out;
    }

    // True only when the picture was removed. Choosing one merely queues PickBackdrop and leaves
    // the setting as it is, so it isn't a change yet.
    bool picture_row(gui::ui::Ui& ui, widgets::Kit const& kit, PageContext& context)
    {
        settings::Settings& settings = context.settings;
        // Read once, so that the label, the widths, the help and the Remove button agree for the
        // whole frame.
        bool const set = !blank(settings.backdrop);
        std::string_view const choose = set ? "Another\u2026" : "Choose\u2026";
        // Each button is as wide as its text plus 28, with a least width of its own. When both are
        // at their least, the control takes 96 + 8 + 88 = 192.
        float const b = std::max(kit.text_width(ui, choose, 13.0f, 600.0f) + 28.0f, 96.0f);
        float const r = std::max(kit.text_width(ui, "Remove", 13.0f, 600.0f) + 28.0f, 88.0f);
        std::string help;
        if (set) {
            // With an error code given, a path that can't be examined doesn't throw; its status is
            // then not a regular file and the help says the picture is gone. A folder at that path
            // gets the same words.
            std::error_code failed;
            // Asked once a frame, never read: the application loads the picture.
            fs::file_status const status
                = fs::status(fs::path(std::string(wendle_shared::utf8::trim(settings.backdrop))), failed);
            std::string const name = picture_name(settings.backdrop);
            help = fs::is_regular_file(status) ? fmt::format("{}, behind everything, the window covered.", name)
                                               : fmt::format("{} isn't there any more: choose another.", name);
        } else {
            help = "None: the theme's own colors. A picture shows through the page and the bars as far as they let it.";
        }
        Rect const area = kit.row_with(ui, Icon::Image, "Picture", set ? b + 8.0f + r : b, help);
        float const cy = area.center().y;
        // The choosing button is placed from the right edge, and Remove goes to its left, so the
        // first keeps its right edge whether or not a picture is set.
        Rect const button = Rect::from_min_max({ area.max.x - b, cy - 15.0f }, { area.max.x, cy + 15.0f });
        if (kit.button_with(
                   ui, button, gui::id::make("backdrop-choose"), std::nullopt, choose, widgets::ButtonStyle::Plain)
                .clicked())
            context.actions.emplace_back(sa::PickBackdrop {});
        if (!set)
            return false;
        Rect const remove
            = Rect::from_min_max({ area.max.x - b - 8.0f - r, cy - 15.0f }, { area.max.x - b - 8.0f, cy + 15.0f });
        if (!kit.button_with(
                    ui, remove, gui::id::make("backdrop-remove"), std::nullopt, "Remove", widgets::ButtonStyle::Plain)
                 .clicked())
            return false;
        // Only the setting is emptied; the picture's file is left alone.
        settings.backdrop.clear();
        return true;
    }

    bool surface_row(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings& settings, Surface const& surface)
    {
        // Whether the user has set this surface. It is read before the slider runs, so the reset
        // button first appears in the frame after the slider is first moved.
        bool const own = settings.opacity.get(surface.key).has_value();
        std::string help;
        if (own)
            help = fmt::format("{} Yours; the button puts back the theme's.", surface.help);
        else if (kit.theme.opacity.get(surface.key))
            help = fmt::format("{} As the theme has it.", surface.help);
        else
            help = std::string(surface.help);
        Rect const area = kit.row_with(ui, surface.icon, surface.label, SURFACE_CONTROL, help);
        // A local copy for the slider to work on. It is stored only once the slider reports a
        // move, so merely showing the row doesn't turn the theme's opacity into one of the user's
        // own.
        float value = settings.opacity_of(surface.key, kit.theme);
        bool changed = false;
        // The 32 kept free are the button's 26 and a gap of 6. They stay free without the button
        // too, so the slider doesn't change length when it appears.
        Rect const slider = Rect::from_min_max(area.min, { area.max.x - 32.0f, area.max.y });
        if (opacity_slider(ui, kit, slider, fmt::format("opacity-{}", surface.key), value)) {
            settings.opacity.set(surface.key, value);
            changed = true;
        }
        if (own) {
            float const cy = area.center().y;
            Rect const square = Rect::from_min_max({ area.max.x - 26.0f, cy - 13.0f }, { area.max.x, cy + 13.0f });
            gui::Response const back
                = widgets::Tip::tip(icon_button(ui, kit.theme, square,
                                        gui::id::child(gui::id::make("opacity-back"), surface.key), Icon::Reset),
                    kit, "Back to the theme's");
            if (back.clicked()) {
                // Storing no value, rather than a copy of the theme's number, lets the surface
                // follow the theme again, also after another theme is picked. It comes after the
                // slider's write and so has the last word.
                settings.opacity.set(surface.key, std::nullopt);
                changed = true;
            }
        }
        return changed;
    }

} // namespace

gui::Vec2 backdrop_preview_size(float width)
{
    // Half as high as wide, within limits: a width of 600 gives 600 by 300, 1000 gives 720 by 340
    // and 400 gives 400 by 220. A negative width becomes 0.
    float const w = std::max(std::min(width, 720.0f), 0.0f);
    return { w, std::clamp(w / 2.0f, 220.0f, 340.0f) };
}

void paint_backdrop_preview(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings const& settings,
    SettingsEnv const& env, Rect const& box)
{
    theme::Theme const& t = kit.theme;
    // Labels are laid out without a width limit, so clipping to the box is what keeps long ones
    // from running out of a narrow miniature.
    gui::Painter painter = ui.painter().with_clip_rect(ui.clip_rect().intersect(box));
    paint_base(painter, settings, env, box);

    float const x0 = box.min.x;
    float const y0 = box.min.y;
    float const x1 = box.max.x;
    float const y1 = box.max.y;
    float const w = box.width();
    // 720 is the full-size width. Bars shrink by `s` and text by `u`, each with a floor so that
    // they stay legible: at a width of 360, k is 0.5 but s is 0.7 and u is 0.8.
    float const k = w / 720.0f;
    float const s = std::max(k, 0.7f);
    float const u = std::max(k, 0.8f);
    float const yb = y0 + 22.0f * s;
    // The side columns take a fifth of the width each and the page the rest: 144, 432 and 144 at
    // full size.
    float const px0 = x0 + 0.2f * w;
    float const px1 = x1 - 0.2f * w;
    float const py0 = yb + 22.0f * s;
    float const py1 = y1 - 17.6f * s;
    float const pw = px1 - px0;
    float const ph = py1 - py0;
    auto at = [&](std::string_view key) { return settings.opacity_of(key, t); };
    auto rect = [](float ax, float ay, float bx, float by) { return Rect::from_min_max({ ax, ay }, { bx, by }); };
    // The see-through look scales these three; the miniature shows them as
    // the theme has them, at the surfaces' own opacities.
    Color32 const raised = t.see_through_state ? t.see_through_state->raised : t.raised;
    Color32 const hover = t.see_through_state ? t.see_through_state->hover : t.hover;
    Color32 const code_bg = t.see_through_state ? t.see_through_state->code_bg : t.code_bg;

    Color32 const page = theme::scaled(t.bg, at("page"));
    Color32 const bars = theme::scaled(t.tab_bar, at("bars"));
    // These six rectangles meet without overlapping and cover the whole box. An overlap would lay
    // one translucent color over another and show a surface as more solid than its setting.
    painter.rect_filled(rect(px0, py0, px1, py1), {}, page);
    painter.rect_filled(rect(x0, yb, px0, y1), {}, theme::scaled(t.sidebar, at("sidebar")));
    painter.rect_filled(rect(px1, yb, x1, y1), {}, theme::scaled(t.chrome, at("panel")));
    painter.rect_filled(rect(x0, y0, x1, yb), {}, bars);
    painter.rect_filled(rect(px0, yb, px1, py0), {}, bars);
    painter.rect_filled(rect(px0, py1, px1, y1), {}, bars);

    std::string_view const rows[] = { "Inbox", "Projects", "Launch plan", "Reading" };
    // The third row has the heading color as the note that is open: the tab and the page's title
    // bear the same name.
    for (std::size_t i = 0; i < 4; ++i)
        label(painter, ui, kit, rows[i], { x0 + 12.0f, yb + 12.0f + 20.0f * u * static_cast<float>(i) }, 11.5f * u,
            i == 2 ? t.heading : t.text_muted);
    label(painter, ui, kit, "PROPERTIES", { px1 + 10.0f, yb + 12.0f }, 10.0f * u, t.text_faint);
    label(painter, ui, kit, "status  draft", { px1 + 10.0f, yb + 30.0f }, 11.0f * u, t.text_muted);

    // The tab has the page's color and ends exactly where the page begins, so the two join; it
    // lies on the bar, whose color adds to its own.
    painter.rect_filled(rect(px0 + 8.0f, yb + 3.0f, px0 + 8.0f + 90.0f * u, py0), CornerRadius { 6, 6, 0, 0 }, page);
    label(painter, ui, kit, "Launch plan", { px0 + 24.0f, yb + 8.0f }, 11.0f * u, t.text);
    label(painter, ui, kit, "Launch plan", { px0 + 18.0f, py0 + 14.0f }, 17.0f * u, t.heading);
    label(painter, ui, kit, "Words stay solid, whatever's under them.", { px0 + 18.0f, py0 + 40.0f * u }, 12.0f * u,
        t.text);

    Rect const card = rect(px0 + 18.0f, py0 + 66.0f * u, px0 + 18.0f + 0.42f * pw, py0 + 66.0f * u + ph / 2.0f);
    painter.rect_filled(card, CornerRadius::same(9), theme::scaled(t.chrome, at("cards")));
    label(painter, ui, kit, "To do", card.min + gui::Vec2 { 10.0f, 8.0f }, 11.5f * u, t.heading);
    // The item lies on the card and takes its opacity from the same "cards" key, so one slider
    // moves both layers.
    Rect const item = rect(px0 + 26.0f, py0 + 96.0f * u, card.max.x - 8.0f, py0 + 126.0f * u);
    painter.rect(item, CornerRadius::same(6), theme::scaled(raised, at("cards")), Stroke { 1.0f, t.border },
        gui::StrokeKind::Inside);
    label(painter, ui, kit, "Call Ana", item.min + gui::Vec2 { 10.0f, 7.0f }, 11.5f * u, t.text);

    // The field and the code block share the column between the card and the page's right margin,
    // the code 12 below the field.
    Rect const field = rect(card.max.x + 16.0f, py0 + 66.0f * u, px1 - 18.0f, py0 + 92.0f * u);
    painter.rect_filled(field, CornerRadius::same(6), theme::scaled(hover, at("fields")));
    label(painter, ui, kit, "Search notes", field.min + gui::Vec2 { 10.0f, 6.0f }, 11.0f * u, t.text_faint);
    Rect const code = rect(card.max.x + 16.0f, field.max.y + 12.0f, px1 - 18.0f, field.max.y + 12.0f + 44.0f * u);
    painter.rect_filled(code, CornerRadius::same(6), theme::scaled(code_bg, at("code")));
    label(painter, ui, kit, "let ok = true;", code.min + gui::Vec2 { 10.0f, 8.0f }, 11.0f * u, t.code_text);

    Pos2 const menu_at { code.min.x + 20.0f, code.max.y + 10.0f };
    Rect const menu = Rect::from_min_size(menu_at, { std::max(0.6f * code.width(), 110.0f), 58.0f * u });
    // The menu is left out where it would reach the status bar. In a box of 720 by 340 it ends at
    // 260, well above 322.4; in one of 400 by 220 it would end at 208, just past 207.68.
    if (menu.max.y < py1) {
        t.paint_card(painter, menu, 9, t.raised, 1);
        label(painter, ui, kit, "Rename", menu.min + gui::Vec2 { 10.0f, 8.0f }, 11.0f * u, t.text);
        label(painter, ui, kit, "Delete", menu.min + gui::Vec2 { 10.0f, 28.0f * u }, 11.0f * u, t.danger);
    }

    // Has to follow all the fills, since it cuts the corners by painting over them. The color is
    // made opaque because a translucent one would let the square corners show through. The outline
    // then covers the edge of the mask with the same radius.
    mask_corners(painter, theme::opaque(t.bg), box);
    painter.rect_stroke(box, CornerRadius::same(12), Stroke { 1.0f, t.border }, gui::StrokeKind::Inside);
}

bool opacity_slider(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, std::string_view id, float& value)
{
    float const cy = rect.center().y;
    // Formatted before the slider runs, so the number shows the value from the start of the frame
    // and catches up in the next.
    GalleyRef const percent = styled_label(ui, kit.fonts, fmt::format("{}%", std::lround(value * 100.0f)), 12.5f,
        520.0f, 70.0f, kit.theme.text_muted, false);
    ui.painter().galley(
        { rect.max.x - percent->size().x, cy - percent->size().y / 2.0f }, percent, kit.theme.text_muted);
    // The track stops 52 short of the right edge, which is the room for the percentage.
    Rect const track = Rect::from_min_max({ rect.min.x, cy - 12.0f }, { rect.max.x - 52.0f, cy + 12.0f });
    if (!kit.slider(ui, track, gui::id::make(id), value, 0.3f, 1.0f, 0.05f))
        return false;
    // 0.3 + 8 × 0.05 in floats is 0.70000005; the settings file should say 0.7.
    long const steps = std::lround((value - 0.3f) / 0.05f);
    // Counting whole steps and dividing once gives the float nearest to the decimal: 0.70000005 is
    // 8 steps, then 70 / 100. The ends stay exact as well, with 0 steps for 0.3 and 14 for 1.
    value = static_cast<float>(30 + 5 * steps) / 100.0f;
    return true;
}

void BackgroundPage::show(gui::ui::Ui& ui, PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    settings::Settings& settings = context.settings;
    // Kept from the start of the frame, so the opacity row below doesn't vanish halfway through
    // the frame in which Remove is clicked.
    bool const picture = !blank(settings.backdrop);

    gui::Vec2 const size = backdrop_preview_size(ui.available_width());
    Rect const box = ui.allocate_space(size);
    paint_backdrop_preview(ui, kit, settings, context.env, box);
    ui.add_space(6.0f);
    kit.note_with(ui,
        picture || settings.see_through_window
            ? "As it'll look: words and icons stay solid, and so do menus and dialogs."
            : "Nothing's behind the window yet: pick a picture, or make it see-through, for these to change it. Shown "
              "here over colors.",
        kit.theme.text_faint, std::nullopt);

    // Gathered with |= and not with ||, which would skip the call on its right once something had
    // changed, leaving the remaining rows undrawn for that frame.
    bool changed = false;
    kit.caption_inset(ui, "PICTURE", 0.0f);
    changed |= picture_row(ui, kit, context);
    {
        std::string_view const title = "See through the window";
        Rect const area = kit.row_with(ui, Icon::Eye, title, SWITCH_CONTROL,
            "What's behind wendle shows where the page lets it through, where the system allows it (most desktops "
            "do). Takes effect when wendle starts again.");
        float const cy = area.center().y;
        // The switch is 44 by 28, at the right end of the control's area and centered on it; it is
        // handed the setting itself to change.
        Rect const knob = Rect::from_min_max({ area.max.x - 44.0f, cy - 14.0f }, { area.max.x, cy + 14.0f });
        changed
            |= kit.switch_(ui, knob, gui::id::child(gui::id::make("switch-row"), title), settings.see_through_window);
    }
    if (picture) {
        Rect const area = kit.row_with(ui, Icon::Image, "Picture opacity", PICTURE_OPACITY_CONTROL,
            "How solid the picture is. Under full, what's behind it shows through it too: the desktop, in a "
            "see-through window.");
        changed |= opacity_slider(ui, kit, area, "backdrop-opacity", settings.backdrop_opacity);
    }

    kit.caption_inset(ui, "HOW SOLID", 0.0f);
    for (Surface const& surface : SURFACES)
        changed |= surface_row(ui, kit, settings, surface);
    // One action is enough however many rows changed, as their values are already in the settings.
    if (changed)
        context.actions.emplace_back(sa::Changed {});
}

} // namespace wendle_ui::settings_page
