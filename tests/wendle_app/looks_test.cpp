// Putting a look on the window: the see-through strengths and their
// rounding, switching themes by name, light and dark, the fonts following
// the settings, and the appearance actions of the settings screen.

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "opened.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/file.hpp"

namespace looks_tests {

using wendle_app::app::Appearance;
using wendle_app::app::Strengths;
using wendle_test::read_file;
using wendle_test::write_file;
namespace appearance = wendle_app::app::appearance;
namespace fs = std::filesystem;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;

// Runs the app's appearance code in frames without a real window, then checks what the user would
// see and what is left on disk. A frame steps the clock, may run a callback inside the gui
// context, and then runs the app's update, which puts a changed look on; a test that changes a
// setting therefore runs a frame before it checks the look. Results are read from the theme, the
// toast, the settings loaded again and the files under config(). The lines in heard tell how often
// a piece of work ran, so tests clear it just before the step they measure.
struct Looks : wendle_test::Opened {
    // The time given to the frames, moved on by frame(). Tests also read it to run a command at
    // the current time, or push it forward to let movement settle; it must not go back.
    double clock = 10.0;
    // Folders the app asked to have opened, oldest first. Nothing clears it between steps, so a
    // test of several steps looks at back().
    std::vector<fs::path> opened;

    // The base is built first, so app is there for the body to use. The opener holds this, so the
    // fixture has to stay where it was built for as long as the app may call it.
    Looks()
        : Opened(wendle_test::Files { { "Note.md", "# Note\n" } })
    {
        app->set_folder_opener([this](fs::path const& folder) { opened.push_back(folder); });
        // Drops lines traced before the test's own steps, which would otherwise be counted with
        // them.
        heard.clear();
    }

    // during runs before update, so the same frame's upkeep already sees what it did. system is
    // what the platform reports for this frame alone: leaving it out reports no theme rather than
    // the last one, so a test that depends on it passes it each time.
    void frame(
        std::function<void(gui::Context&)> const& during = {}, std::optional<gui::style::Theme> system = std::nullopt)
    {
        gui::input::RawInput raw;
        // Moves the clock first and then uses it, so a callback that reads clock gets this frame's
        // own time. The first frame runs at about 10.1.
        raw.time = (clock += 0.1);
        raw.viewport.system_theme = system;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            // The default is an empty function, and calling one throws.
            if (during)
                during(ctx);
            app->update(ctx);
        });
    }

    // Takes the action and then the upkeep in a single frame, so what is read afterwards shows
    // both, and text copied by the action is still in that frame's output.
    void act(Appearance const& action)
    {
        frame([&](gui::Context& ctx) { app->appearance_action(ctx, action); });
    }

    // An empty string stands both for no toast and for a blank one, which lets tests wipe the last
    // message with flash("", 0.0).
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
    // Matches whole lines: a traced line with more words after the name isn't counted.
    int count(std::string_view line) const { return static_cast<int>(std::ranges::count(heard, line)); }
    fs::path config() const { return home.config(); }
};

TEST(Looks, StrengthsRoundToHundredthsInSinglePrecision)
{
    // 0.835f is stored a little low, near 0.83499998. Times 100 in single precision it lands on
    // 83.5, which rounds up to 84 and so to 0.84; in double precision it would stay near 83.499998
    // and come out as 0.83. The comparison below is exact, so the last bit counts.
    std::vector<std::pair<float, float>> const rounded { { 0.856f, 0.86f }, { 0.845f, 0.85f }, { 0.835f, 0.84f },
        { 0.85f, 0.85f }, { 0.3f, 0.3f }, { 1.0f, 1.0f } };
    for (auto const& [value, expected] : rounded)
        EXPECT_EQ(wendle_app::app::hundredths(value), expected) << value;

    wendle_ui::settings::Settings settings;
    Theme theme = Theme::dark();
    // With no strength set by the test, the third and the last place are 0.9 and the others 0.85.
    EXPECT_EQ(wendle_app::app::strengths(settings, theme), (Strengths { 0.85f, 0.85f, 0.9f, 0.85f, 0.85f, 0.9f }));
    // The user's value before the theme's, each surface on its own.
    theme.opacity.set("page", 0.6f);
    theme.opacity.set("code", 0.72f);
    // "page" is now set on both sides: the user's 0.856 beats the theme's 0.6 and is rounded to
    // 0.86. "code" has the theme's 0.72 alone, so that one is used.
    settings.opacity.set("page", 0.856f);
    // Rounds to 0.85, the same as the default, so this one checks the rounding and not the order
    // of preference.
    settings.opacity.set("cards", 0.845f);
    EXPECT_EQ(wendle_app::app::strengths(settings, theme), (Strengths { 0.86f, 0.85f, 0.9f, 0.85f, 0.85f, 0.72f }));
}

// look_shown() is empty while the window is opaque and holds the strengths in use while it is
// see-through, so it tells the two states apart without comparing colours.
TEST(Looks, ShowThemeIsSeeThroughOnlyWhileSomethingShowsThrough)
{
    Looks l;
    // A separate copy to compare with, since the app's own theme may hold scaled colours.
    Theme const dark = Theme::dark();
    l.frame([&](gui::Context& ctx) { (void)l.app->show_theme(ctx, Theme::dark()); });
    EXPECT_FALSE(l.app->look_shown());
    EXPECT_EQ(l.app->theme().raised, dark.raised);

    l.app->set_see_through(true);
    l.frame([&](gui::Context& ctx) { (void)l.app->show_theme(ctx, Theme::dark()); });
    // Stops here if empty, because the next line dereferences it.
    ASSERT_TRUE(l.app->look_shown());
    EXPECT_EQ(*l.app->look_shown(), (Strengths { 0.85f, 0.85f, 0.9f, 0.85f, 0.85f, 0.9f }));
    // The field holds the colour to draw with, already scaled by 0.85, while color_at gives the
    // one that was picked. Code that needs the picked colour must not read the field while the
    // window is see-through.
    EXPECT_EQ(l.app->theme().raised, wendle_ui::theme::scaled(dark.raised, 0.85f));
    EXPECT_EQ(l.app->theme().color_at("raised"), dark.raised) << "the picked colour is kept";

    // Back to an opaque window: the next frame shows the look opaque again.
    l.app->set_see_through(false);
    // Nothing calls show_theme this time: update alone has to notice that the look shown no longer
    // fits the window.
    l.frame();
    EXPECT_FALSE(l.app->look_shown());
    EXPECT_EQ(l.app->theme().raised, dark.raised);
}

TEST(Looks, SwapColorsKeepsThePackAndToggleTurnsTheMode)
{
    Looks l;
    Theme mine = Theme::dark();
    // A name no theme brings along, so the pack can be followed through the swap.
    mine.icon_pack.name = "kept";
    l.app->set_theme(std::move(mine));
    std::optional<std::pair<Theme, std::optional<std::string>>> swapped;
    // update runs after the swap in this same frame, so the checks below also show that upkeep
    // leaves the swapped colours in place.
    l.frame([&](gui::Context& ctx) { swapped = l.app->swap_colors(ctx, "light"); });
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(l.app->theme().is_dark);
    EXPECT_EQ(l.app->theme().icon_pack.name, "kept");
    // The theme handed back has no pack name left, while the app's theme has "kept": the pack goes
    // with the app and not with the returned colours.
    EXPECT_EQ(swapped->first.icon_pack.name, "");
    EXPECT_FALSE(swapped->second);
    EXPECT_FALSE(l.app->images().dark()) << "the picture cache follows the look";

    using wendle_ui::settings::Mode;
    struct Case {
        Mode from;
        gui::style::Theme system;
        Mode to;
    };
    // In the first two cases the system disagrees with a pinned mode and must be ignored. In the
    // last two the mode follows the system, and the toggle pins the opposite of what it shows:
    // System on a dark system becomes Light.
    std::vector<Case> const cases { { Mode::Light, gui::style::Theme::Dark, Mode::Dark },
        { Mode::Dark, gui::style::Theme::Light, Mode::Light }, { Mode::System, gui::style::Theme::Dark, Mode::Light },
        { Mode::System, gui::style::Theme::Light, Mode::Dark } };
    for (Case const& c : cases) {
        l.app->settings_mut().mode = c.from;
        // The command's own frame below reports no system theme, so this frame has to deliver it
        // beforehand.
        l.frame({}, c.system);
        // A failed ASSERT inside a lambda leaves the lambda alone; the checks after it still run.
        l.frame([&](gui::Context& ctx) { ASSERT_TRUE(l.app->run_id(ctx, "theme.toggle_mode", l.clock)); });
        EXPECT_EQ(l.app->settings().mode, c.to);
        // Loads the settings again, so a change made in memory alone would fail.
        EXPECT_EQ(wendle_ui::settings::Settings::load().mode, c.to) << "saved";
    }
    // The look itself follows in the frame's upkeep.
    l.frame({}, gui::style::Theme::Light);
    // The last case left the mode at Dark, so a dark look under a light system shows that the
    // pinned mode wins.
    EXPECT_TRUE(l.app->theme().is_dark);
}

// Has to begin from a window that asks for no frame; otherwise a repaint asked for by something
// still moving could pass for the one the switch must ask for.
TEST(Looks, ASwitchOfLightAndDarkRepaintsAtOnce)
{
    // The window at rest asks for no frame; the switch is made by a command
    // late in a frame, and the look is put on by the next one, which the
    // window must draw without waiting for input (or a resize).
    Looks l;
    // Pins the mode, so the toggle below goes from dark to light whatever the system shows.
    l.app->settings_mut().mode = wendle_ui::settings::Mode::Dark;
    // The tour a new user sees asks for frames of its own; frames far apart
    // let what the start left moving settle.
    l.app->settings_mut().welcome_seen = true;
    l.frame();
    // Stops at the first frame that asks for nothing. The limit of 50 keeps a window that won't
    // settle from hanging the test; the assertion after the loop reports it. Each round moves time
    // on by 6.1: 6.0 here and 0.1 in frame().
    for (int i = 0; i < 50 && l.headless.output().repaint_delay != gui::output::NO_REPAINT; ++i) {
        l.clock += 6.0;
        l.frame();
    }
    ASSERT_TRUE(l.app->theme().is_dark);
    ASSERT_EQ(l.headless.output().repaint_delay, gui::output::NO_REPAINT) << "the window is not at rest";
    // Built by hand because frame() runs its callback before update, and the upkeep would then put
    // the new look on in the same frame. This case needs the command to come last.
    gui::input::RawInput raw;
    raw.time = (l.clock += 0.1);
    l.headless.run(std::move(raw), [&](gui::Context& ctx) {
        l.app->update(ctx);
        // As the palette or a key does: after the frame's upkeep.
        ASSERT_TRUE(l.app->run_id(ctx, "theme.toggle_mode", l.clock));
    });
    EXPECT_TRUE(l.app->theme().is_dark) << "not yet";
    // Zero asks for the next frame at once, where NO_REPAINT would leave the old look up until
    // some input came.
    EXPECT_EQ(l.headless.output().repaint_delay, 0.0);
    l.frame();
    EXPECT_FALSE(l.app->theme().is_dark);
}

// Builds its own app instead of using Looks. The trace is set after new_in returns, so fonts
// installed while the app is built aren't counted, just those installed again later.
TEST(Looks, FontsAreInstalledOnlyWhenTheSettingsChange)
{
    // Declared before the app, so it is destroyed after it and the folder is there for as long as
    // the app is.
    wendle_test::Home home;
    gui::headless::Headless headless { { 800, 600 } };
    auto app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, true, true);
    std::vector<std::string> heard;
    app->set_trace([&](std::string_view what) { heard.emplace_back(what); });
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { app->update(ctx); });
    };
    auto count = [&](std::string_view line) { return std::ranges::count(heard, line); };
    // With no setting changed, even one install in a hundred frames fails the test.
    frames(100);
    EXPECT_EQ(count("install fonts"), 0);

    // Ligatures alone: the interface fonts again, the typesetter's left alone.
    app->settings_mut().code_ligatures = false;
    // A few frames give the change time to take hold, and the exact count of 1 catches an install
    // repeated on each of them.
    frames(3);
    EXPECT_EQ(count("install fonts"), 1);
    EXPECT_EQ(count("use_fonts"), 0);

    // The code font reaches the typesetter too. heard isn't cleared in between, so the counts are
    // totals: the second install, and the first use_fonts.
    app->settings_mut().code_font = "DejaVu Sans Mono";
    frames(3);
    EXPECT_EQ(count("install fonts"), 2);
    EXPECT_EQ(count("use_fonts"), 1);
}

// Without a configuration folder each action changes nothing and says why.
TEST(AppearanceActions, NothingWithoutAConfigurationFolderButTheReason)
{
    Looks l;
    // The app no longer knows the folder, but config() still gives its path, so the test can look
    // there for anything made by mistake.
    l.app->set_config_dir(std::nullopt);
    // The start's writes into the folder finish on the background writer.
    (void)wendle_core::later::wait();
    // Comes after the wait, because a write still under way could bring the folder back.
    fs::remove_all(l.config());
    Icon const icon = Icon::File;
    // A real picture kept outside the configuration folder, so setting the icon can't fail for
    // want of one.
    fs::path const picture = l.home.path() / "p.svg";
    write_file(picture, "<svg/>");
    std::vector<Appearance> const actions { appearance::OpenThemesFolder {}, appearance::CopyIconNames {},
        appearance::SaveTheme { "Mine" }, appearance::RevertTheme {}, appearance::NewIconPack {},
        appearance::ReloadIcons {}, appearance::OpenIconsFolder {}, appearance::SetIcon { icon, picture },
        appearance::PickIcon { icon }, appearance::RemoveIcon { icon } };
    for (Appearance const& action : actions) {
        l.heard.clear();
        // The same message is expected for each action, so the one before has to be wiped or it
        // would pass for this one's.
        l.app->flash("", 0.0);
        l.act(action);
        EXPECT_EQ(l.toast(), "There's no config folder to keep themes and icons in") << action.index();
        // The counts can't be negative, so a sum of zero means none of the three ran.
        EXPECT_EQ(l.count("apply_look") + l.count("reload_icons") + l.count("refresh_look_lists"), 0) << action.index();
        EXPECT_FALSE(l.headless.output().platform_output.copied_text) << action.index();
    }
    EXPECT_FALSE(fs::exists(l.config() / "themes"));
    EXPECT_FALSE(fs::exists(l.config() / "icons"));
    EXPECT_TRUE(l.opened.empty());
    // PickIcon is among the actions and would have left a question open.
    EXPECT_FALSE(l.app->asking());
}

// While the window is see-through the theme's fields hold scaled colours, and saving those would
// make the theme fainter each time. The test goes through a save that fails, one that works, and
// one that goes to the side not being shown.
TEST(AppearanceActions, SaveThemeWritesThePickedColours)
{
    Looks l;
    l.app->set_see_through(true);
    l.frame();
    ASSERT_TRUE(l.app->look_shown());
    Theme const plain = Theme::dark();
    gui::Color32 const scaled = l.app->theme().raised;
    // If scaling changed nothing, the two searches of the saved file below could not tell the
    // colours apart.
    ASSERT_NE(scaled, plain.raised);

    // Saving fails: said so, nothing applied, the see-through colours stay.
    write_file(l.config() / "themes", "a file where the folder goes");
    l.heard.clear();
    l.act(appearance::SaveTheme { "Mine" });
    EXPECT_TRUE(l.toast().starts_with("Couldn't save the theme: ")) << l.toast();
    EXPECT_EQ(l.count("apply_look"), 0);
    // A failed save has to leave the look as it was, scaled colours and see-through state
    // included.
    EXPECT_EQ(l.app->theme().raised, scaled);
    ASSERT_TRUE(l.app->theme().see_through_state);

    // Frees the name, so the next save can make the folder.
    fs::remove(l.config() / "themes");
    l.heard.clear();
    // The name as typed appears in the message, while the file and the settings use the lower-case
    // "mine".
    l.act(appearance::SaveTheme { "Mine" });
    EXPECT_EQ(l.toast(), "Saved the theme \u201cMine\u201d");
    std::string const file = read_file(l.config() / "themes" / "mine.toml");
    EXPECT_NE(file.find(wendle_ui::theme::hex_text(plain.raised)), std::string::npos) << file;
    EXPECT_EQ(file.find(wendle_ui::theme::hex_text(scaled)), std::string::npos) << file;
    EXPECT_EQ(l.app->settings().dark_theme, "mine");
    EXPECT_EQ(wendle_ui::settings::Settings::load().dark_theme, "mine");
    EXPECT_EQ(l.count("refresh_look_lists"), 1);
    EXPECT_EQ(l.count("apply_look"), 1);
    EXPECT_EQ(l.app->theming().theme_name, "mine");
    // The same value as before the save: the look was scaled once, from the picked colour, and not
    // a second time from the scaled one.
    EXPECT_EQ(l.app->theme().raised, scaled) << "shown see-through again";

    // A dark theme saved while the system shows light goes to the dark side.
    l.app->settings_mut().mode = wendle_ui::settings::Mode::System;
    l.frame({}, gui::style::Theme::Light);
    // A dark theme in hand while the system shows light, so the side it is saved to has to come
    // from the theme itself.
    l.app->set_theme(Theme::dark());
    // act() would report no system theme, and the upkeep after the save needs to hear that it is
    // still light.
    l.frame([&](gui::Context& ctx) { l.app->appearance_action(ctx, appearance::SaveTheme { "Night" }); },
        gui::style::Theme::Light);
    EXPECT_EQ(l.toast(), "Saved \u201cNight\u201d; it shows while the system is in dark mode");
    EXPECT_EQ(l.app->settings().dark_theme, "night");
    EXPECT_FALSE(l.app->theme().is_dark) << "the window stays light";
}

// One long sequence over one configuration folder: the pack started here stays in use for the icon
// steps that follow, so their order matters.
TEST(AppearanceActions, FoldersNamesAndTheUsersOwnPack)
{
    Looks l;
    // A pack that can't be started is said so and changes nothing.
    write_file(l.config() / "icons", "a file where the folder goes");
    l.heard.clear();
    l.act(appearance::NewIconPack {});
    EXPECT_TRUE(l.toast().starts_with("Couldn't start an icon pack: ")) << l.toast();
    EXPECT_EQ(l.app->settings().icon_pack, "builtin");
    EXPECT_EQ(l.count("reload_icons"), 0);
    EXPECT_TRUE(l.opened.empty());
    fs::remove(l.config() / "icons");

    l.heard.clear();
    // Makes the themes and the icons folder both, though it opens just the themes.
    l.act(appearance::OpenThemesFolder {});
    EXPECT_TRUE(fs::is_directory(l.config() / "themes") && fs::is_directory(l.config() / "icons"));
    EXPECT_EQ(l.opened, (std::vector<fs::path> { l.config() / "themes" }));
    EXPECT_EQ(l.count("refresh_look_lists"), 1);

    l.act(appearance::CopyIconNames {});
    ASSERT_TRUE(l.headless.output().platform_output.copied_text);
    std::string const names = *l.headless.output().platform_output.copied_text;
    std::string builtins;
    for (Icon const icon : Icon::ALL)
        builtins += (builtins.empty() ? "" : "\n") + std::string(icon.name());
    // Checks the beginning alone, which leaves room for further names after the built-in ones.
    EXPECT_TRUE(names.starts_with(builtins)) << names;
    EXPECT_FALSE(names.ends_with("\n"));
    EXPECT_EQ(l.toast(), "Copied icon file names");

    // A new pack takes the first free name, and the user's icons go into it.
    fs::create_directories(l.config() / "icons" / "my-icons");
    fs::create_directories(l.config() / "icons" / "my-icons-2");
    l.heard.clear();
    l.act(appearance::NewIconPack {});
    // "my-icons" and "my-icons-2" are both taken above, so the search goes on to 3.
    fs::path const pack = l.config() / "icons" / "my-icons-3";
    EXPECT_EQ(l.app->settings().icon_pack, "my-icons-3");
    EXPECT_EQ(l.opened.back(), pack);
    EXPECT_TRUE(read_file(pack / "pack.toml").starts_with("# wendle icon pack."));
    EXPECT_EQ(l.toast(), "Started an icon pack. Replace icons from the studio, or drop files in its folder");
    EXPECT_EQ(l.count("reload_icons"), 1);

    // The ending is in capitals, yet the copy in the pack is expected with a lower-case .svg.
    fs::path const svg = l.home.path() / "Bell.SVG";
    fs::path const png = l.home.path() / "bell.png";
    write_file(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    // Not a picture at all, and still accepted below: setting an icon goes by the file's ending.
    write_file(png, "not really a png");
    // To the standard library a name that is just ".svg" is a stem with no extension, so it is
    // refused although it looks like a picture.
    write_file(l.home.path() / ".svg", "x");
    std::string const file_icon(Icon(Icon::File).name());
    struct Case {
        fs::path picture;
        std::string toast;
        bool svg;
        bool png;
    };
    // svg and png say which file the pack holds after the row, and each row starts from what the
    // last one left. The png takes the svg's place, so an icon has one file at a time; the two
    // refused rows leave that png alone.
    std::vector<Case> const cases {
        { svg, "Replaced the " + file_icon + " icon", true, false },
        { png, "Replaced the " + file_icon + " icon", false, true },
        { l.home.path() / ".svg", "Icons are .svg or .png files", false, true },
        { l.home.path() / "notes.txt", "Icons are .svg or .png files", false, true },
    };
    for (Case const& c : cases) {
        l.act(appearance::SetIcon { Icon::File, c.picture });
        EXPECT_EQ(l.toast(), c.toast) << c.picture;
        EXPECT_EQ(fs::exists(pack / (file_icon + ".svg")), c.svg) << c.picture;
        EXPECT_EQ(fs::exists(pack / (file_icon + ".png")), c.png) << c.picture;
    }

    // With a pack of the user's own in use, that pack's folder opens and not the icons folder
    // above it.
    l.act(appearance::OpenIconsFolder {});
    EXPECT_EQ(l.opened.back(), pack);
    l.act(appearance::PickIcon { Icon::File });
    ASSERT_TRUE(l.app->asking());
    EXPECT_EQ(l.app->asking()->title, "Replace the " + file_icon + " icon");

    // Removing takes the icon's files out of the user's own pack only, and
    // only by a name that stays inside it.
    write_file(l.config() / "icons" / "outside.svg", "<svg/>");
    // Joined to the pack's folder, this name leads to icons/outside, next to the pack, where the
    // file written above waits.
    Icon const climbing = Icon::named("../outside", Icon::File);
    l.act(appearance::RemoveIcon { climbing });
    EXPECT_TRUE(fs::exists(l.config() / "icons" / "outside.svg"));
    EXPECT_EQ(l.toast(), "The ../outside icon can't be kept in a pack");
    l.act(appearance::RemoveIcon { Icon::File });
    EXPECT_FALSE(fs::exists(pack / (file_icon + ".png")));
    EXPECT_EQ(l.toast(), "Put back the built-in " + file_icon + " icon");
    // The picture has other contents than outside.svg, so a copy over that file would show in the
    // text read back.
    l.act(appearance::SetIcon { climbing, svg });
    EXPECT_FALSE(fs::exists(l.config() / "icons" / "outside.png"));
    EXPECT_EQ(read_file(l.config() / "icons" / "outside.svg"), "<svg/>");

    // A pack that isn't the user's own keeps its files, and the flash says
    // why "Use built-in" did nothing.
    write_file(pack / (file_icon + ".svg"), "<svg/>");
    struct NotOwn {
        std::string pack;
        std::string toast;
    };
    // Two kinds of pack that aren't the user's own, each with its own reason in the message.
    std::vector<NotOwn> const not_own {
        { "builtin", "The " + file_icon + " icon is the built-in one already" },
        { "acme.looks/mono",
            "\u201cacme.looks/mono\u201d isn't a pack of your own, so its " + file_icon
                + " icon can't be put back here: choose Built-in or a pack of yours" },
    };
    for (NotOwn const& c : not_own) {
        // Acted on alone: a frame's upkeep would load the newly set pack, or
        // take one that isn't there back to the built-in one.
        l.app->settings_mut().icon_pack = c.pack;
        l.heard.clear();
        l.headless.run(
            {}, [&](gui::Context& ctx) { l.app->appearance_action(ctx, appearance::RemoveIcon { Icon::File }); });
        EXPECT_EQ(l.toast(), c.toast);
        // pack is still my-icons-3, which the settings no longer name, so its file must not be
        // taken out for another pack's sake.
        EXPECT_TRUE(fs::exists(pack / (file_icon + ".svg"))) << c.pack;
        EXPECT_EQ(l.count("reload_icons"), 0) << c.pack;
        // The lists are read again even when the action is refused; the icons are not.
        EXPECT_EQ(l.count("refresh_look_lists"), 1) << c.pack;
    }
}

// A look the settings name that was deleted comes back to the built-in one
// in one message, and the mended settings are written.
TEST(Looks, AGoneThemeAndPackComeBackAsTheBuiltInLook)
{
    Looks l;
    l.app->settings_mut().mode = wendle_ui::settings::Mode::Dark;
    // Makes "gone" the chosen dark theme with a real file behind it, which is deleted further
    // down.
    l.act(appearance::SaveTheme { "Gone" });
    ASSERT_EQ(l.app->settings().dark_theme, "gone");
    fs::create_directories(l.config() / "icons" / "mine");
    write_file(l.config() / "icons" / "mine" / "pack.toml", "name = \"Mine\"\n");
    l.app->settings_mut().icon_pack = "mine";
    l.frame();
    // The pack has to be in use first, or its loss later would prove nothing.
    ASSERT_EQ(l.app->theming().pack_name, "mine");

    // Deleted behind the app's back: the settings still name both until the look is applied again.
    fs::remove(l.config() / "themes" / "gone.toml");
    fs::remove_all(l.config() / "icons" / "mine");
    l.heard.clear();
    // Asked for after the setup, so the themes changed by the save above aren't among the events.
    auto& heard = l.hear({ "theme.changed" });
    l.frame([&](gui::Context& ctx) { l.app->apply_look(ctx); });
    EXPECT_EQ(l.toast(), "\u201cgone\u201d, \u201cmine\u201d no longer exists; using the built-in look");
    wendle_ui::settings::Settings const saved = wendle_ui::settings::Settings::load();
    EXPECT_EQ(saved.dark_theme, "dark");
    EXPECT_EQ(saved.icon_pack, "builtin");
    EXPECT_EQ(l.app->theming().theme_name, "dark");
    // One event for the whole repair, although both the theme and the pack were replaced.
    EXPECT_EQ(Looks::taken(heard),
        (std::vector<wendle_plugin::events::Event> { wendle_plugin::events::ThemeChanged { "dark", true } }));
    EXPECT_EQ(l.count("apply_look"), 1) << "the frame after agrees with it";
}

TEST(IconPacks, ANewPackTakesTheFirstFreeName)
{
    struct Case {
        std::vector<std::string> there;
        std::string made;
    };
    // The lowest free name is taken, not the one after the highest: with "my-icons" and
    // "my-icons-3" there, the gap at 2 is filled, and "my-icons-2" alone leaves the plain name
    // free.
    Case const cases[] = {
        { {}, "my-icons" },
        { { "my-icons" }, "my-icons-2" },
        { { "my-icons", "my-icons-2" }, "my-icons-3" },
        { { "my-icons-2" }, "my-icons" },
        { { "my-icons", "my-icons-3" }, "my-icons-2" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.made);
        // A new app and folder for each case, since a pack made in one would take a name in the
        // next.
        Looks l;
        for (std::string const& name : c.there)
            fs::create_directories(l.config() / "icons" / name);
        auto made = l.app->new_icon_pack();
        // The text after << is evaluated on failure alone, so error() isn't asked for when there
        // is none.
        ASSERT_TRUE(made) << made.error().message();
        EXPECT_EQ(*made, l.config() / "icons" / c.made);
        // Starting a pack also chooses it, in memory and in the saved settings.
        EXPECT_EQ(l.app->settings().icon_pack, c.made);
        EXPECT_EQ(wendle_ui::settings::Settings::load().icon_pack, c.made);
    }
}

TEST(IconPacks, TheStarterPackTomlNamesEveryBuiltInIcon)
{
    Looks l;
    auto made = l.app->new_icon_pack();
    ASSERT_TRUE(made);
    std::string const text = read_file(*made / "pack.toml");
    std::vector<std::string> names;
    for (Icon const icon : Icon::ALL)
        names.emplace_back(icon.name());
    // Pins how many built-in icons there are, so adding or removing one means changing this
    // number.
    ASSERT_EQ(names.size(), 109u);
    // Compares the whole text, so a change of wording in the starter file has to be made here too.
    // The lines under [files] are examples behind a comment sign, which leaves name and tint as
    // the values actually set.
    std::string const golden = "# wendle icon pack. Each icon is <name>.svg or <name>.png, named after the\n"
                               "# icon it replaces; the rest stay built in. Build it in Settings \u2192 Theme studio.\n"
                               "# Names: "
        + fmt::format("{}", fmt::join(names, ", "))
        + "\n"
          "# Others give files, folders and plugins' icons their own: file-pdf.svg for\n"
          "# .pdf files, folder-daily.svg for a folder called Daily, or a plugin's icon name.\n"
          "\n"
          "name = \"My icons\"\n"
          "# Tint icons with the theme's colors. Set to false for full-color icons.\n"
          "tint = true\n"
          "\n"
          "# Kinds of file, by extension: the icon each shows with (a built-in one's\n"
          "# name, as above, or one of this pack's images) and a color for it.\n"
          "# Built in, code is file-code, scripts file-shell, data file-data, text\n"
          "# file-text and archives file-archive.\n"
          "[files]\n"
          "# py = { icon = \"file-code\", color = \"#3572a5\" }\n"
          "# sh = \"file-shell\"\n"
          "# rs = { color = \"#dea584\" }\n";
    EXPECT_EQ(text, golden);
    // The names share one line, so this count stays 18 however many icons there are.
    EXPECT_EQ(std::ranges::count(text, '\n'), 18);
}

TEST(IconPacks, AnIconSetWhileTheBuiltInPackIsInUseStartsAPackFirst)
{
    Looks l;
    // The case under test: there is no pack of the user's own to put the picture in.
    ASSERT_EQ(l.app->settings().icon_pack, "builtin");
    fs::path const picture = l.home.path() / "Bell.SVG";
    write_file(picture, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    l.act(appearance::SetIcon { Icon::File, picture });
    std::string const name(Icon(Icon::File).name());
    EXPECT_EQ(l.app->settings().icon_pack, "my-icons");
    EXPECT_TRUE(fs::exists(l.config() / "icons" / "my-icons" / (name + ".svg")));
    // The message is about the icon; the one about starting a pack isn't what is left showing.
    EXPECT_EQ(l.toast(), "Replaced the " + name + " icon");
    EXPECT_EQ(l.app->theming().pack_name, "my-icons") << "the icons were loaded again";
}

TEST(IconPacks, AProblemTextNamesThePackAndJoinsItsProblems)
{
    wendle_ui::icons::IconPack pack = wendle_ui::icons::IconPack::builtin();
    pack.name = "Mine";
    // A pack without problems gives no text at all, not an empty one.
    EXPECT_EQ(wendle_app::app::pack_problem(pack), std::nullopt);
    pack.problems = { "bell.svg can't be read", "tint isn't true or false" };
    EXPECT_EQ(wendle_app::app::pack_problem(pack),
        "Icon pack \u201cMine\u201d: bell.svg can't be read; tint isn't true or false");
}

} // namespace looks_tests

namespace looks_tests {

// A theme picked in a picker goes to its side; in "system" mode a theme of
// the side the system doesn't show pins the mode to it and says so. Every
// pick tells plugins the theme and whether it is dark.
TEST(Looks, APickedThemeTakesItsSideAndIsAnnounced)
{
    using wendle_ui::settings::Mode;
    struct Case {
        std::string_view name;
        Mode mode;
        gui::style::Theme system;
        std::string picked;
        bool edited;
        // A theme of the side not shown pins System to that side; one of the side shown leaves
        // System alone.
        Mode mode_after;
        std::string toast;
        wendle_plugin::events::ThemeChanged published;
    };
    // The third row has a mode that is already pinned, so it changes to Dark without a word: an
    // empty toast means the user is told nothing.
    Case const cases[] = {
        { "a dark theme on a light system", Mode::System, gui::style::Theme::Light, "dark", false, Mode::Dark,
            "Switched to dark mode for \u201cMidnight\u201d", { "dark", true } },
        { "a light theme on a light system, colours edited", Mode::System, gui::style::Theme::Light, "light", true,
            Mode::System, "Discarded the unsaved theme colors", { "light", false } },
        { "pinned light, a dark theme picked", Mode::Light, gui::style::Theme::Light, "dark", false, Mode::Dark, "",
            { "dark", true } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Looks l;
        l.app->settings_mut().mode = c.mode;
        l.app->settings_mut().dark_theme = "dark";
        l.app->settings_mut().light_theme = "light";
        l.frame({}, c.system);
        // Set by hand in place of real edits. Picking a theme has to clear it, and the message
        // about discarded colours is expected where it was set.
        l.app->theming_mut().colors_edited = c.edited;
        l.heard.clear();
        auto& heard = l.hear({ "theme.changed" });
        // Upkeep follows in the same frame with the same system theme, so the picked theme has to
        // hold against a system that shows the other side.
        l.frame([&](gui::Context& ctx) { l.app->choose_look(ctx, "theme", c.picked, std::nullopt); }, c.system);
        EXPECT_EQ(l.app->settings().mode, c.mode_after);
        EXPECT_EQ(l.toast(), c.toast);
        EXPECT_EQ(l.app->theming().theme_name, c.picked);
        EXPECT_FALSE(l.app->theming().colors_edited);
        EXPECT_EQ(Looks::taken(heard), (std::vector<wendle_plugin::events::Event> { c.published }));
        EXPECT_EQ(wendle_ui::settings::Settings::load().mode, c.mode_after) << "saved";
    }
}

} // namespace looks_tests
