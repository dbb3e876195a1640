// The Background page and the theme studio in wendle's real window, used as
// a user would with clicks and keys the window system synthesizes
// (xdotool), through the real start-up on the fixture vault, each change read
// back from the settings file, the configuration folder and the window:
// - Background: a picture chosen through the file picker (its path typed)
//   shows behind the whole window ("backdrop"); Picture opacity 50%
//   ("backdrop_opacity"); Tab to the Page slider and the arrows take it to
//   40% ("opacity_page"); See through the window on ("see_through_window");
// - Appearance → Open studio: `accent` typed as "#ff8800" is the window's
//   accent in the next frames; from the theme's name, Shift+Tab to Revert
//   and Enter puts the old one back; typed again, the name "Lake" and Save
//   theme write themes/lake.toml and pick it ("dark_theme" or "light_theme");
// - Icons: "plus" picked, Replace… answered with a test SVG puts the file in
//   the pack of the user's own wendle starts, and the sidebar's plus button
//   paints it; opened again, "Use built-in" on plus takes the file out and
//   the flash says so.
//   wendle_app_checks backdrop_studio OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_background.png (the gradient and the defaults),
// OUT_PREFIX_background_picture.png (the picture at 50%, the page at 40%),
// OUT_PREFIX_studio.png (the mock-up and the Colors tab after one unsaved
// change), OUT_PREFIX_studio_callouts.png (scrolled to CALLOUTS),
// OUT_PREFIX_studio_icons.png ("folder" picked beside the replaced "plus"),
// OUT_PREFIX_sidebar.png and OUT_PREFIX_studio_put_back.png to look at.
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest) without
// a display or xdotool, 1 when a check fails.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/settings.hpp"
#include "window_checks.hpp"

namespace backdrop_studio_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_BACKDROP_STUDIO_CHECK_OWN_DISPLAY";

constexpr gui::Color32 ORANGE = gui::Color32::from_rgb(0xff, 0x88, 0x00);

enum class Stage {
    Opening,
    Open,
    Background,
    Picking,
    PictureKept,
    PictureOpacity,
    PictureOpacityKept,
    ToPageSlider,
    PageKept,
    SeeThroughKept,
    Appearance,
    Studio,
    AccentSet,
    ToName,
    ToRevert,
    Reverted,
    AccentAgain,
    Callouts,
    Naming,
    Named,
    Saved,
    Icons,
    Replacing,
    Picking2,
    Replaced,
    FolderPicked,
    Closing,
    Reopened,
    PutBackPicked,
    PutBack,
    Done
};

gui::Id switch_of(std::string_view title)
{
    return gui::id::child(gui::id::make("switch-row"), title);
}
gui::Id hex(std::string_view key)
{
    return gui::id::child(gui::id::make("studio-hex"), key);
}
gui::Id cell(std::string_view icon)
{
    return gui::id::child(gui::id::make("studio-icon"), icon);
}

// A picture of bands of colour, as a 24-bit BMP.
void write_picture(fs::path const& path)
{
    constexpr std::uint32_t W = 480;
    constexpr std::uint32_t H = 300;
    std::uint32_t const row = W * 3;
    std::uint32_t const size = 54 + row * H;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out << "BM";
    u32(size);
    u32(0);
    u32(54);
    u32(40);
    u32(W);
    u32(H);
    u16(1);
    u16(24);
    u32(0);
    u32(row * H);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            bool const band = ((x + y) / 40) % 2 == 0;
            out.put(static_cast<char>(band ? 40 : 220)); // blue
            out.put(static_cast<char>(120 + y * 100 / H)); // green
            out.put(static_cast<char>(band ? 230 : 60)); // red
        }
}

class Driver final : public OverlayDriver<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, fs::path config, fs::path picture,
        fs::path icon)
        : OverlayDriver(std::move(inner), window, std::move(setup), config / "settings")
        , m_config(std::move(config))
        , m_picture(std::move(picture))
        , m_icon(std::move(icon))
    {
    }

private:
    bool file_has(std::string const& line) const { return file().find(line + "\n") != std::string::npos; }

    std::optional<std::size_t> page_index(std::string_view id) const
    {
        if (wendle_ui::settings_page::SettingsPage const* shown = overlay())
            for (std::size_t i = 0; i < shown->pages.size(); ++i)
                if (shown->pages[i]->id() == id)
                    return i;
        return std::nullopt;
    }

    bool focused(gui::Context& ctx, gui::Id id) const
    {
        std::optional<gui::Id> const on = gui::focused_id(ctx);
        return on && *on == id;
    }

    // Where `id` lies once it is within the page's body; turns the wheel
    // towards it meanwhile.
    std::optional<gui::Rect> in_view(gui::Context& ctx, gui::Id id)
    {
        std::optional<gui::Rect> const place = drawn_at(ctx, id);
        if (place && place->min.y >= BODY_TOP && place->max.y <= BODY_BOTTOM) {
            m_turns = 0;
            return place;
        }
        if (++m_turns > 80) {
            give_up(ctx, "the control comes into the page's view");
            return std::nullopt;
        }
        bool const down = !place || place->max.y > BODY_BOTTOM;
        m_hands.run({ at(BODY_MIDDLE), down ? "click 5" : "click 4", "sleep 0.3" });
        return std::nullopt;
    }

    // The field `id` once in view, clicked, emptied and typed into, then Enter.
    bool type_text(gui::Context& ctx, gui::Id id, std::string const& text)
    {
        std::optional<gui::Rect> const place = drawn_at(ctx, id);
        if (!place || place->min.y < BODY_TOP || place->max.y > BODY_BOTTOM) {
            reach(ctx, id);
            return false;
        }
        m_turns = 0;
        return type_into(
            ctx, id, { "key ctrl+a", "type --delay 40 '" + text + "'", "sleep 0.3", "key Return", "sleep 0.5" });
    }

    // Presses `key` until `id` has the focus; then Enter.
    bool tab_to(gui::Context& ctx, gui::Id id, std::string const& key, std::string const& what)
    {
        if (focus_moving(ctx))
            return false;
        if (focused(ctx, id)) {
            m_tabs = 0;
            m_walk.clear();
            m_hands.run({ "key Return", "sleep 0.5" });
            return true;
        }
        if (++m_tabs > 80) {
            give_up(ctx, what + " (the last stops, by the top of their place: " + m_walk + ")");
            return false;
        }
        if (m_tabs > 70) {
            std::optional<gui::Id> const on = gui::focused_id(ctx);
            std::optional<gui::Rect> const place = on ? drawn_at(ctx, *on) : std::nullopt;
            m_walk += place ? std::to_string(static_cast<int>(place->min.y)) + " " : "none ";
        }
        press_focus(ctx, { "key " + key, "sleep 0.25" });
        return false;
    }

    // In the file picker, the path typed whole picks the file.
    bool answer_picker(gui::Context& ctx, std::string const& title, fs::path const& path)
    {
        bool const asked = m_app->asking() && m_app->asking()->title == title;
        if (waiting_for(asked && waited(0.5)))
            return false;
        check(asked, "the file picker opens: " + title);
        if (!asked) {
            give_up(ctx, "the picker opens");
            return false;
        }
        return type_into(ctx, gui::id::make("folder-picker-line"),
            { "key ctrl+a", "type --delay 20 '" + path.string() + "'", "sleep 0.3", "key Return", "sleep 0.5" });
    }

    void step(gui::Context& ctx) override
    {
        if (sending(ctx))
            return;
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Journal" / "Ideas.md", true);
            if (!waited(1.0))
                return;
            m_accent = m_app->theme().accent;
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.5" });
            next(Stage::Open);
            return;
        case Stage::Open: {
            if (waiting_for(overlay() != nullptr))
                return;
            std::optional<std::size_t> const index = page_index("background");
            if (!index || !click(ctx, nav_row(*index), { "sleep 0.5" }))
                return give_up(ctx, "the Background row is drawn");
            next(Stage::Background);
            return;
        }
        case Stage::Background:
            if (waiting_for(
                    open_id() == "background" && drawn_at(ctx, gui::id::make("backdrop-choose")) && waited(0.8)))
                return;
            screenshot(ctx, "background");
            if (!click(ctx, gui::id::make("backdrop-choose"), { "sleep 0.5" }))
                return give_up(ctx, "Choose… is drawn");
            next(Stage::Picking);
            return;
        case Stage::Picking:
            if (answer_picker(ctx, "A picture behind the window", m_picture))
                next(Stage::PictureKept);
            return;
        case Stage::PictureKept: {
            std::string const line = "backdrop\t" + m_picture.string();
            if (waiting_for(file_has(line) && m_app->backdrop_painted()))
                return;
            check(file_has(line), "the picture chosen is kept (" + line + ")");
            check(m_app->backdrop_painted(), "and shows behind the whole window");
            next(Stage::PictureOpacity);
            return;
        }
        case Stage::PictureOpacity: {
            std::optional<gui::Rect> const track = in_view(ctx, gui::id::make("backdrop-opacity"));
            if (!track)
                return;
            // Its slider ends 52 points short of the control; 8 points in at each end.
            float const length = track->width() - 16.0f;
            gui::Pos2 const half { track->min.x + 8.0f + length * (0.2f / 0.7f), track->center().y };
            m_hands.run({ at(half), "sleep 0.2", "click 1", "sleep 0.5" });
            next(Stage::PictureOpacityKept);
            return;
        }
        case Stage::PictureOpacityKept:
            if (waiting_for(file_has("backdrop_opacity\t0.5")))
                return;
            check(file_has("backdrop_opacity\t0.5"), "Picture opacity 50% is kept as 0.5");
            next(Stage::ToPageSlider);
            return;
        case Stage::ToPageSlider: {
            // From the picture's slider, Tab by Tab to the Page's, then the
            // arrows, 5% a press.
            if (focus_moving(ctx))
                return;
            if (!focused(ctx, gui::id::make("opacity-page"))) {
                if (++m_tabs > 20)
                    return give_up(ctx, "Tab reaches the Page slider");
                press_focus(ctx, { "key Tab", "sleep 0.3" });
                return;
            }
            m_tabs = 0;
            std::vector<std::string> presses;
            for (int i = 0; i < 7; ++i)
                presses.insert(presses.end(), { "key Left", "sleep 0.2" });
            m_hands.run(std::move(presses));
            next(Stage::PageKept);
            return;
        }
        case Stage::PageKept:
            if (waiting_for(file_has("opacity_page\t0.4") && waited(1.0)))
                return;
            check(file_has("opacity_page\t0.4"), "seven Left presses take the page to 40%");
            check(m_app->settings().opacity_of("page", m_app->theme()) == 0.4f, "and the window's page goes by it");
            screenshot(ctx, "background_picture");
            if (!reach(ctx, switch_of("See through the window"), { "sleep 0.5" }))
                return;
            next(Stage::SeeThroughKept);
            return;
        case Stage::SeeThroughKept: {
            if (waiting_for(file_has("see_through_window\ttrue")))
                return;
            check(file_has("see_through_window\ttrue"), "See through the window on is kept");
            std::optional<std::size_t> const index = page_index("appearance");
            if (!index || !click(ctx, nav_row(*index), { "sleep 0.5" }))
                return give_up(ctx, "the Appearance row is drawn");
            next(Stage::Appearance);
            return;
        }
        case Stage::Appearance:
            if (waiting_for(open_id() == "appearance"))
                return;
            if (!reach(ctx, gui::id::child(gui::id::make("button-row"), "Theme studio"), { "sleep 0.5" }))
                return;
            next(Stage::Studio);
            return;
        case Stage::Studio:
            if (waiting_for(open_id() == "studio" && drawn_at(ctx, hex("accent"))))
                return;
            check(open_id() == "studio", "Open studio opens the studio");
            if (type_text(ctx, hex("accent"), "#ff8800"))
                next(Stage::AccentSet);
            return;
        case Stage::AccentSet:
            if (waiting_for(m_app->theme().accent == ORANGE && m_app->theming().colors_edited && waited(0.8)))
                return;
            check(m_app->theme().accent == ORANGE, "the accent typed is the window's accent");
            check(m_app->theming().colors_edited, "and counts as unsaved");
            screenshot(ctx, "studio");
            next(Stage::ToName);
            return;
        case Stage::ToName: {
            // From the theme's name field at the studio's head, beside
            // Revert: the walk back from the accent through every colour
            // above it is long, and on a loaded machine, where the page
            // scrolls behind the presses, it can step back and forth. The
            // field is clicked once the page stands still (a click while the
            // wheel's turns still move it lands on a colour further down,
            // and the walk would start from there), and again until it has
            // the focus.
            gui::Id const name = gui::id::make("studio-name");
            if (focused(ctx, name)) {
                m_clicks = 0;
                next(Stage::ToRevert);
                return;
            }
            std::optional<gui::Rect> const place = in_view(ctx, name);
            bool const still = place && place == m_name_at;
            m_name_at = place;
            if (!still)
                return;
            if (++m_clicks > 6)
                return give_up(ctx, "a click on the theme's name gives it the focus");
            click(ctx, name, { "sleep 0.5" });
            return;
        }
        case Stage::ToRevert:
            if (tab_to(ctx, gui::id::make("studio-revert"), "shift+Tab", "Shift+Tab reaches Revert"))
                next(Stage::Reverted);
            return;
        case Stage::Reverted:
            if (waiting_for(m_app->theme().accent == m_accent && !m_app->theming().colors_edited))
                return;
            check(m_app->theme().accent == m_accent, "Revert puts the old accent back");
            check(!m_app->theming().colors_edited, "and leaves nothing unsaved");
            next(Stage::AccentAgain);
            return;
        case Stage::AccentAgain:
            if (type_text(ctx, hex("accent"), "#ff8800"))
                next(Stage::Callouts);
            return;
        case Stage::Callouts: {
            if (waiting_for(m_app->theme().accent == ORANGE))
                return;
            std::optional<gui::Rect> const note = drawn_at(ctx, hex("callout_note"));
            if (!note || note->min.y > BODY_TOP + 80.0f) {
                if (++m_turns > 60)
                    return give_up(ctx, "the callouts come into view");
                m_hands.run({ at(BODY_MIDDLE), "click 5", "sleep 0.3" });
                return;
            }
            m_turns = 0;
            if (!waited(0.8))
                return;
            screenshot(ctx, "studio_callouts");
            next(Stage::Naming);
            return;
        }
        case Stage::Naming:
            if (type_text(ctx, gui::id::make("studio-name"), "Lake"))
                next(Stage::Named);
            return;
        case Stage::Named: {
            auto const& page = m_app->settings_screen().page;
            if (!page)
                return give_up(ctx, "the settings stay open");
            if (!reach(ctx, gui::id::make("studio-save"), { "sleep 0.5" }))
                return;
            next(Stage::Saved);
            return;
        }
        case Stage::Saved: {
            fs::path const saved = m_config / "themes" / "lake.toml";
            bool const picked = file_has("dark_theme\tlake") || file_has("light_theme\tlake");
            if (waiting_for(fs::exists(saved) && picked && !m_app->theming().colors_edited))
                return;
            check(fs::exists(saved), "Save theme writes themes/lake.toml");
            check(picked, "and picks it");
            check(m_app->theme().accent == ORANGE, "the saved theme keeps the accent");
            if (!reach(ctx, gui::id::child(gui::id::make("studio-tab"), std::size_t { 1 }), { "sleep 0.5" }))
                return;
            next(Stage::Icons);
            return;
        }
        case Stage::Icons:
            pick(ctx, "plus", Stage::Replacing);
            return;
        case Stage::Replacing:
            if (waiting_for(drawn_at(ctx, gui::id::make("studio-choose-icon")).has_value()))
                return;
            if (!reach(ctx, gui::id::make("studio-choose-icon"), { "sleep 0.5" }))
                return;
            next(Stage::Picking2);
            return;
        case Stage::Picking2:
            if (answer_picker(ctx, "Replace the plus icon", m_icon))
                next(Stage::Replaced);
            return;
        case Stage::Replaced: {
            std::string const pack = m_app->settings().icon_pack;
            bool const kept = fs::exists(m_config / "icons" / pack / "plus.svg");
            bool const shown = m_app->theme().icon_pack.pictures.contains(wendle_ui::icons::Icon::Plus);
            if (waiting_for(kept && shown))
                return;
            check(kept, "the SVG is copied into the pack's folder (" + pack + ")");
            check(shown, "and the window's pack paints plus with it");
            if (!reach(ctx, cell("folder"), { "sleep 0.5" }))
                return;
            next(Stage::FolderPicked);
            return;
        }
        case Stage::FolderPicked:
            if (waiting_for(drawn_at(ctx, gui::id::make("studio-choose-icon")).has_value() && waited(0.8)))
                return;
            screenshot(ctx, "studio_icons");
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Closing);
            return;
        case Stage::Closing:
            if (overlay() != nullptr && waited(1.0) && m_escapes < 3) {
                ++m_escapes;
                m_hands.run({ "key Escape", "sleep 0.5" });
                return;
            }
            if (waiting_for(overlay() == nullptr && waited(1.0)))
                return;
            check(overlay() == nullptr, "Escape closes the settings");
            screenshot(ctx, "sidebar");
            m_app->open_page("studio");
            next(Stage::Reopened);
            return;
        case Stage::Reopened:
            // Opened afresh, the studio shows its Colors tab again.
            if (waiting_for(open_id() == "studio"))
                return;
            if (!reach(ctx, gui::id::child(gui::id::make("studio-tab"), std::size_t { 1 }), { "sleep 0.5" }))
                return;
            next(Stage::PutBackPicked);
            return;
        case Stage::PutBackPicked:
            pick(ctx, "plus", Stage::PutBack);
            return;
        case Stage::PutBack: {
            // "Use built-in" on the pack's plus: its file goes and the flash says so.
            gui::Id const reset = gui::id::make("studio-reset-icon");
            if (!m_reset_clicked) {
                if (waiting_for(drawn_at(ctx, reset).has_value()))
                    return;
                if (!reach(ctx, reset, { "sleep 0.5" }))
                    return;
                m_reset_clicked = true;
                return;
            }
            std::string const pack = m_app->settings().icon_pack;
            bool const gone = !fs::exists(m_config / "icons" / pack / "plus.svg");
            bool const painted = m_app->theme().icon_pack.pictures.contains(wendle_ui::icons::Icon::Plus);
            bool const said = m_app->toast() && m_app->toast()->first == "Put back the built-in plus icon";
            if (waiting_for(gone && !painted && said && waited(0.5)))
                return;
            check(gone, "Use built-in takes plus.svg out of the pack's folder");
            check(!painted, "and the window paints plus with its own drawing again");
            check(said, "the flash says \"Put back the built-in plus icon\"");
            screenshot(ctx, "studio_put_back");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // Picks the icon's cell in the grid once it is drawn, then goes on.
    void pick(gui::Context& ctx, std::string_view icon, Stage then)
    {
        if (waiting_for(drawn_at(ctx, cell(icon)).has_value()))
            return;
        if (!reach(ctx, cell(icon), { "sleep 0.5" }))
            return;
        next(then);
    }

    fs::path m_config;
    fs::path m_picture;
    fs::path m_icon;
    gui::Color32 m_accent {};
    int m_tabs = 0;
    /// Clicks on the theme's name so far, and where it was drawn the step
    /// before.
    int m_clicks = 0;
    std::optional<gui::Rect> m_name_at;
    /// Where the last presses of a walk by Tab left the focus.
    std::string m_walk;
    int m_escapes = 0;
    bool m_reset_clicked = false;
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    // Not a new user's very first start: the tour would cover the overlay.
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    fs::path const picture = home.dir.path() / "bands.bmp";
    write_picture(picture);
    fs::path const icon = home.dir.path() / "plus.svg";
    std::ofstream(icon) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><circle cx=\"8\" "
                           "cy=\"8\" r=\"7\" fill=\"#e0457b\"/><rect x=\"7\" y=\"3\" width=\"2\" height=\"10\" "
                           "fill=\"#ffffff\"/></svg>\n";
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
        .accessible = true,
    };
    int const code = in_own_process([&] {
        return run_checks(driven_by<Driver>(setup, config, picture, icon), TOP_LEFT);
    }).value_or(1);
    if (code != 0)
        return code == SKIP ? SKIP : 1;
    return outcome();
}

} // namespace backdrop_studio_checks

namespace wendle_check {
int backdrop_studio_main(int argc, char** argv);
} // namespace wendle_check

int wendle_check::backdrop_studio_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks backdrop_studio OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = backdrop_studio_checks::OWN_DISPLAY },
        backdrop_studio_checks::run_check);
}
