// What the settings screen asks of the application beyond its pages: the
// look pickers, the files it asks for, the daily template, the encrypted
// vault's plugin flag, removing a plugin, and the configuration folder's
// folders.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/theme/looks.hpp"

namespace settings_actions_tests {

namespace fs = std::filesystem;
using wendle_app::app::FolderAsk;
using wendle_test::Files;
using wendle_test::read_file;
using wendle_test::Screen;
using wendle_test::write_file;

// Screen starts the application over a folder holding one note, and this fixture adds a folder
// opener that only writes down each path. Tests can then check which folders would have been
// opened, in order, without a file manager coming up.
struct Asking : Screen {
    std::vector<fs::path> opened;
    Asking()
        : Screen(Files { { "Note.md", "# Note\n" } })
    {
        // The callback keeps this fixture's address and writes into opened, so the fixture has to
        // stay where it was built for as long as app may call it.
        app->set_folder_opener([this](fs::path const& folder) { opened.push_back(folder); });
    }
    std::vector<wendle_ui::palette::Choice> const& choices() const { return app->chrome().palette->picker->choices; }
};

TEST(LookPickers, ThemesShowTheirSideAndSwatchPacksWhereTheyComeFrom)
{
    Asking w;
    // The pack is made after the application has started, so the icon picker can list it only by
    // looking into the icons folder later than startup.
    fs::create_directories(w.home.config() / "icons" / "my-icons");
    write_file(w.home.config() / "icons" / "my-icons" / "pack.toml", "name = \"Mine\"\n");
    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "theme.pick", w.clock));
    ASSERT_TRUE(w.app->chrome().palette && w.app->chrome().palette->picker);
    // A reference into the picker now open. Running the next pick command puts another picker
    // there, so themes is not read after that point and packs takes a reference of its own.
    wendle_ui::palette::Picker const& themes = *w.app->chrome().palette->picker;
    EXPECT_EQ(themes.kind, "theme");
    EXPECT_EQ(themes.title, "Themes");
    EXPECT_EQ(themes.placeholder, "Pick a theme\u2026");
    // This has to be an ASSERT: the loop below uses one index for both lists, and a shorter themes
    // list would be read past its end.
    ASSERT_EQ(themes.choices.size(), w.app->theming().themes.size());
    std::size_t current = 0;
    for (std::size_t i = 0; i < themes.choices.size(); ++i) {
        wendle_ui::palette::Choice const& choice = themes.choices[i];
        wendle_ui::theme::ThemeEntry const& entry = w.app->theming().themes[i];
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(choice.value, entry.id);
        EXPECT_EQ(choice.detail, entry.dark ? "Dark" : "Light");
        EXPECT_EQ(choice.swatch, entry.swatch);
        // Counted rather than noted as a flag, so that two themes marked as current fail just as
        // none does.
        current += choice.current ? 1 : 0;
        if (choice.current) {
            EXPECT_EQ(choice.value, w.app->theming().theme_name);
        }
    }
    EXPECT_EQ(current, 1u);
    // Without a light theme in the list, a picker that wrote Dark on every line could pass the
    // loop above.
    EXPECT_TRUE(std::ranges::any_of(themes.choices, [](auto const& c) { return c.detail == "Light"; }));

    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "theme.pick_icons", w.clock));
    wendle_ui::palette::Picker const& packs = *w.app->chrome().palette->picker;
    EXPECT_EQ(packs.kind, "icons");
    EXPECT_EQ(packs.title, "Icon packs");
    EXPECT_EQ(packs.placeholder, "Pick an icon pack\u2026");
    // Keyed by the pack's value, so the checks don't depend on the order of the list. A pack that
    // is missing reads as an empty detail and false, which matches neither expected pair.
    std::map<std::string, std::pair<std::string, bool>> details;
    for (wendle_ui::palette::Choice const& choice : packs.choices) {
        EXPECT_FALSE(choice.swatch);
        details[choice.value] = { choice.detail, choice.current };
    }
    EXPECT_EQ(details["builtin"], std::pair(std::string("wendle's own"), true));
    EXPECT_EQ(details["my-icons"], std::pair(std::string("icons/my-icons"), false));
    // Whatever is neither built in nor an own pack has to come from a plugin. The pack my-icons
    // shows icons/my-icons, so is_own_pack must hold for it too, or this loop would fail on it.
    for (auto const& [name, detail] : details)
        if (name != "builtin" && !wendle_ui::theme::is_own_pack(name)) {
            EXPECT_EQ(detail.first, "From a plugin") << name;
        }
}

// Fonts and the picture behind the window are picked in the window; the
// answer comes a frame later and only a picked file changes the setting.
TEST(SettingsFiles, APickedFileBecomesTheSettingAndACancelChangesNothing)
{
    struct Case {
        FolderAsk::For purpose;
        std::string title;
        std::string filter;
        std::vector<std::string> extensions;
        // A pointer to the member of Settings that the purpose should change. It lets one loop
        // body read and check a different setting for each case.
        std::string wendle_ui::settings::Settings::*setting;
    };
    Case const cases[] = {
        { FolderAsk::For::CodeFont, "A font for code", "Fonts", { "ttf", "otf", "ttc", "otc" },
            &wendle_ui::settings::Settings::code_font },
        { FolderAsk::For::TextFont, "A font for notes", "Fonts", { "ttf", "otf", "ttc", "otc" },
            &wendle_ui::settings::Settings::text_font },
        { FolderAsk::For::Backdrop, "A picture behind the window", "Pictures",
            { "png", "jpg", "jpeg", "webp", "gif", "bmp" }, &wendle_ui::settings::Settings::backdrop },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.title);
        Asking w;
        std::string const before = w.app->settings().*c.setting;
        fs::path const settings_file = w.home.config() / "settings";
        // Nothing at all stands for a settings file that doesn't exist yet. After a cancel the
        // same expression is worked out again, so the check catches both a changed file and one
        // newly made.
        std::optional<std::string> const saved
            = fs::exists(settings_file) ? std::optional(read_file(settings_file)) : std::nullopt;
        w.app->ask_for_file(c.title, c.filter, c.extensions, c.purpose);
        ASSERT_TRUE(w.app->asking());
        EXPECT_EQ(w.app->asking()->title, c.title);
        EXPECT_EQ(w.app->asking()->filter, c.filter);
        // The list is split in the request: its first extension stands alone and the rest follow
        // in order. For the fonts that is ttf, then otf, ttc and otc. An empty list would have no
        // front to take.
        EXPECT_EQ(w.app->asking()->extension, c.extensions.front());
        EXPECT_EQ(
            w.app->asking()->also_extensions, std::vector<std::string>(c.extensions.begin() + 1, c.extensions.end()));
        // No path is how a cancelled file dialog answers. Neither the setting in memory nor the
        // file on disk may differ afterwards.
        w.app->answer_folder(std::nullopt);
        EXPECT_EQ(w.app->settings().*c.setting, before);
        EXPECT_EQ(fs::exists(settings_file) ? std::optional(read_file(settings_file)) : std::nullopt, saved);

        // The byte ff can't occur in UTF-8, so this is a file name that can't be stored as text
        // unchanged. The last extension is used to show that a file of one of the further kinds is
        // taken as well.
        fs::path const picked = w.home.path() / ("caf\xff." + c.extensions.back());
        w.app->ask_for_file(c.title, c.filter, c.extensions, c.purpose);
        w.app->answer_folder(picked);
        // The bytes ef bf bd are U+FFFD, the replacement character, which stands where the bad
        // byte was. A picked caf, ff, .otc is thus kept as caf, U+FFFD, .otc, and the setting
        // stays valid UTF-8.
        std::string const text = (w.home.path() / "caf\xef\xbf\xbd.").string() + c.extensions.back();
        EXPECT_EQ(w.app->settings().*c.setting, text);
        // No frame runs between the answer and this read, so the answer itself has to write the
        // file.
        EXPECT_NE(read_file(settings_file).find(text), std::string::npos) << "saved at once";
    }
}

TEST(SettingsFiles, TheDailyTemplateIsMadeOnceAndOpenedAfter)
{
    std::string const starter = "# {{date:dddd, MMMM D, YYYY}}\n\nYesterday: [[{{yesterday}}]] \u00b7 Tomorrow: "
                                "[[{{tomorrow}}]]\n\n## Tasks\n\n- [ ] \n\n## Notes\n\n";
    // The size is in bytes: the text has 118 characters and the middle dot takes two bytes in
    // UTF-8. The check guards the expected text itself against a lost space or line end, such as
    // the space after the empty task box.
    ASSERT_EQ(starter.size(), 119u);
    // The same call has to do two things: write the starter where there is no file, and leave the
    // user's own text alone where there is one.
    for (bool there : { false, true }) {
        SCOPED_TRACE(there ? "already there" : "new");
        Asking w;
        // The path is relative to the notes folder. In the new case there is no Templates folder
        // either, so making the template has to make its folder too.
        w.app->settings_mut().daily_template = "Templates/Daily.md";
        fs::path const path = w.notes / "Templates/Daily.md";
        if (there)
            write_file(path, "# Mine\n");
        w.app->create_daily_template();
        // The frame and the wait both come before the checks, so that the file is written and its
        // tab is open by the time they look.
        w.frame();
        (void)wendle_core::later::wait();
        EXPECT_EQ(read_file(path), there ? "# Mine\n" : starter);
        EXPECT_TRUE(w.tab("Templates/Daily.md")) << "opened in a tab";
    }
}

TEST(SettingsFiles, FoldersOfTheConfigurationFolderAreMadeAndOpened)
{
    // The two asks have to arrive in the order they were made, since the whole list of opened
    // paths is compared.
    Asking w;
    w.app->open_config_folder("plugins");
    w.app->open_config_folder("logs");
    EXPECT_EQ(w.opened, (std::vector<fs::path> { w.home.config() / "plugins", w.home.config() / "logs" }));
    EXPECT_TRUE(fs::is_directory(w.home.config() / "plugins"));
    // This takes the folder away from the application only. The fixture's home still knows the
    // path, and the two folders opened before stay in the list, so the count has to stay at two.
    w.app->set_config_dir(std::nullopt);
    w.app->open_config_folder("logs");
    EXPECT_EQ(w.opened.size(), 2u) << "nothing without a configuration folder";
}

TEST(SettingsVault, ThePluginFlagOfAnEncryptedVaultAndItsFailure)
{
    Asking w;
    w.app->allow_plugins(true);
    EXPECT_FALSE(w.app->plugins().regate) << "a folder of notes has no such flag";

    fs::path const folder = w.home.path() / "Away";
    fs::create_directories(folder);
    fs::path const path = folder / "Secrets.wvault";
    // Low costs for deriving the key from the passphrase, so that making a vault doesn't slow the
    // test down.
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(path, "pass", tiny);
    // Checked before the vault is taken out of the result below, since a failed creation has none
    // to take.
    ASSERT_TRUE(made);
    w.app->open_vault(path, *made);
    ASSERT_TRUE(w.app->storage()->as_vault());
    w.app->allow_plugins(true);
    EXPECT_TRUE(w.app->plugins().regate);
    // A change that worked is silent: a notice is posted only for the failure further down.
    EXPECT_TRUE(w.take("notice ").empty());

    // Lowered by hand, because the call before raised it. Only the next allow_plugins can be what
    // raises it again.
    w.app->plugins_mut().regate = false;
    // With its folder gone the open vault can't write the flag to its file. The application still
    // holds the vault, so the request gets as far as the write and fails there.
    fs::remove_all(folder);
    w.app->allow_plugins(false);
    EXPECT_TRUE(w.app->plugins().regate) << "worked out again whatever came of it";
    // Counts the lines that begin with the given text. The reason after the colon comes from the
    // failure itself and is left out of the comparison.
    auto heard = [&](std::string_view start) {
        return std::ranges::count_if(w.heard, [&](std::string const& line) { return line.starts_with(start); });
    };
    // The failure is told twice in different places, once as a logged error and once as a notice
    // to the user, and each exactly once.
    EXPECT_EQ(heard("error Couldn't say whether plugins may have this vault: "), 1);
    EXPECT_EQ(heard("notice The vault wasn't changed: "), 1);
}

TEST(SettingsPlugins, RemovingSaysWhatStays)
{
    Asking w;
    fs::path const plugins = w.home.config() / "plugins";
    fs::path const work = w.home.path() / "work" / "acme.linked";
    // The folder has no plugin.toml. It still counts as installed, which is why the size below is
    // two and why the question can name it only by its id.
    fs::create_directories(plugins / "acme.kept");
    fs::create_directories(work);
    fs::create_directory_symlink(work, plugins / "acme.linked");
    // The application was started before these folders existed, so its list is read again here and
    // put in place by hand.
    w.app->plugins_mut().installed = wendle_plugin::installed::installed(w.home.config());
    ASSERT_EQ(w.app->plugins().installed.size(), 2u);
    struct Case {
        std::string id;
        // No body means that no question is expected for that id.
        std::optional<std::string> body;
    };
    Case const cases[] = {
        { "acme.kept",
            "Its folder goes. Its settings, what it kept and its secrets stay for next time, unless you "
            "remove those too." },
        { "acme.linked",
            "It's unlinked; its folder stays at " + work.string()
                + ". Its settings, what it kept and its secrets stay for next time, unless you remove those too." },
        { "not an id", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        // Another question is put in place first. For the bad id it shows that the question
        // already there is left alone, and for the good ids that it is replaced.
        w.app->set_pending(wendle_app::app::pending::SwitchUnsaved {});
        w.app->ask_to_remove_plugin(c.id);
        ASSERT_TRUE(w.app->pending());
        // Gives null when the pending question is of another kind. For the bad id that is the
        // SwitchUnsaved set above, so asked is null though something is pending.
        auto const* asked = std::get_if<wendle_app::app::pending::Remove>(&*w.app->pending());
        if (!c.body) {
            EXPECT_FALSE(asked) << "an id that isn't one asks nothing";
            // The checks below read both asked and the body, and this case has neither.
            continue;
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->title, "Remove " + c.id + "?") << "no manifest: named by its id";
        EXPECT_EQ(asked->body, *c.body);
    }
}

} // namespace settings_actions_tests

namespace settings_actions_tests {

namespace sa = wendle_ui::settings_page::action;
using wendle_ui::settings_page::Action;

// A vault with the settings screen open and three plugins installed: one
// with a script (approved before), one that only adds looks, one linked
// from a folder being worked on. The plugin seams are heard, not run.
struct Acting : Asking {
    // Set up after the Asking base, so home is ready, and before the constructor's body, which
    // writes the linked plugin into it.
    fs::path work = home.path() / "work" / "acme.linked";
    Acting()
    {
        fs::path const plugins = home.config() / "plugins";
        write_file(plugins / "acme.script" / "plugin.toml",
            "id = \"acme.script\"\nname = \"Script\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain "
            "= \"main.rn\"\n");
        // The manifest names main.rn as its script, so the file has to exist; empty is enough, as
        // the starting is only written down.
        write_file(plugins / "acme.script" / "main.rn", "");
        write_file(plugins / "acme.looks" / "plugin.toml",
            "id = \"acme.looks\"\nname = \"Looks\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
            "\"MIT\"\n[spelling]\nwords = [\"acme\"]\n");
        write_file(work / "plugin.toml",
            "id = \"acme.linked\"\nname = \"Linked\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
            "\"MIT\"\n[spelling]\nwords = [\"acme\"]\n");
        // The plugin's files lie in work and the plugins folder holds only a link to them.
        // Removing such a plugin is worded differently, and that is checked further down.
        fs::create_directory_symlink(work, plugins / "acme.linked");
        // Opening reads the plugins afresh: what the test sets comes after.
        app->open_settings();
        app->plugins_mut().installed = wendle_plugin::installed::installed(home.config());
        // The linked plugin is left out and so stays switched off. The row on changed settings
        // counts on that: only a plugin that is on is told.
        for (std::string id : { "acme.script", "acme.looks" })
            app->plugins_mut().grants.plugins[id].enabled = true;
        frame();
        // Drops what opening the screen wrote down, so each row starts from an empty record and
        // sees only the calls its own actions cause.
        heard.clear();
    }
    void act(Action const& action) { app->settings_action(headless.ctx(), action, clock); }
    // The seams' calls in order, the trace lines of other kinds left out.
    std::vector<std::string> seams()
    {
        // These are beginnings of lines, not whole names. So load_plugin also lets through
        // load_plugins and load_plugin_looks, and forget_ covers both forget_plugin_ui and
        // forget_script_ui.
        static constexpr std::string_view KINDS[]
            = { "save_grants", "load_plugin", "start_plugin", "stop_plugin", "forget_", "close_plugin_files",
                  "plugin_setting_pages", "review_plugin", "start_or_review", "plugin_log", "tell ", "offer_package" };
        std::vector<std::string> calls;
        for (std::string const& line : heard)
            if (std::ranges::any_of(KINDS, [&](std::string_view kind) { return line.starts_with(kind); }))
                calls.push_back(line);
        // Empties the whole record, including the lines that weren't returned. A second call gives
        // only what came since the first, and a notice or error has to be looked for before
        // calling this.
        heard.clear();
        return calls;
    }
    // A failed ASSERT leaves only this function, not the row that called it. The record is cleared
    // at the end so that making and opening the vault doesn't show up among a row's calls.
    void open_sealed()
    {
        fs::path const path = home.path() / "Away" / "Secrets.wvault";
        fs::create_directories(path.parent_path());
        wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
        auto made = wendle_fs::wvault::VaultFs::create(path, "pass", tiny);
        ASSERT_TRUE(made);
        app->open_vault(path, *made);
        ASSERT_TRUE(app->storage()->as_vault());
        heard.clear();
    }
    // The pointer leads into the application's own list of tabs, so it is good only until that
    // list changes. It is null when no tab shows the file.
    wendle_app::app::Tab const* tab_at(fs::path const& path) const
    {
        for (wendle_app::app::Tab const& tab : app->tabs().notes) {
            std::error_code unknown;
            // Compares the files themselves and not the text of the paths, so two spellings of one
            // file match. With the error code passed in, a path that can't be looked up counts as
            // no match instead of throwing.
            if (fs::equivalent(tab.path, path, unknown))
                return &tab;
        }
        return nullptr;
    }
    // Needs an encrypted vault to be open, as it reads the id through as_vault without checking
    // for null; call open_sealed first.
    std::string sealed_key() const { return wendle_app::app::WendleApp::vault_key(app->storage()->as_vault()->uuid()); }
};

using Strings = std::vector<std::string>;

// Each row gets a fresh fixture, so no row depends on another, and a row can be added anywhere. An
// ASSERT inside a row leaves only that row's function, and the rows after it still run.
TEST(SettingsActions, EachActionOverRecordingFakes)
{
    struct Row {
        std::string_view name;
        std::function<void(Acting&)> run;
    };
    Row const rows[] = {
        { "Escape with a focused field only unfocuses; again it closes and refocuses",
            [](Acting& w) {
                gui::Id const field = gui::id::make("some field");
                gui::request_focus(w.headless.ctx(), field);
                ASSERT_EQ(gui::focused_id(w.headless.ctx()), field);
                // A field being typed in keeps Tab, Enter and Space its own.
                gui::lock_keys(w.headless.ctx(), field);
                // The first Escape is used up by the field: the focus goes and the screen stays.
                // With nothing focused the second one closes the screen and asks for the focus to
                // go back to the editor.
                w.act(sa::Close { .escape = true });
                EXPECT_FALSE(gui::focused_id(w.headless.ctx()));
                EXPECT_TRUE(w.app->modals().settings);
                EXPECT_FALSE(w.app->focus_editor_asked());
                w.act(sa::Close { .escape = true });
                EXPECT_FALSE(w.app->modals().settings);
                EXPECT_TRUE(w.app->focus_editor_asked());
            } },
        { "Close from the button closes though something holds the focus",
            [](Acting& w) {
                // Clicking a button can leave the focus on it. Since this Close isn't marked as an
                // Escape, that focus must not hold it back for a second press.
                gui::request_focus(w.headless.ctx(), gui::id::make("settings-close"));
                w.act(sa::Close {});
                EXPECT_FALSE(w.app->modals().settings);
                EXPECT_TRUE(w.app->focus_editor_asked());
            } },
        { "Changed saves and sets the motion",
            [](Acting& w) {
                // The setting is changed first and the action sent after, since Changed carries no
                // value of its own and works from the settings as they stand.
                w.app->settings_mut().motion = wendle_ui::settings::Motion::Off;
                w.act(sa::Changed {});
                EXPECT_EQ(wendle_ui::anim::SETTING.load(), static_cast<std::uint8_t>(wendle_ui::settings::Motion::Off));
                EXPECT_NE(read_file(w.home.config() / "settings").find("motion\toff"), std::string::npos);
                // SETTING is shared by the whole program and may hold a value from an earlier
                // test. A second, different value shows that the action really sets it.
                w.app->settings_mut().motion = wendle_ui::settings::Motion::Brief;
                w.act(sa::Changed {});
                EXPECT_EQ(
                    wendle_ui::anim::SETTING.load(), static_cast<std::uint8_t>(wendle_ui::settings::Motion::Brief));
            } },
        { "Changed puts developer mode in force in the frame that writes it",
            [](Acting& w) {
                // Off comes last, which also leaves DEV off for the tests that follow, as it
                // outlives the fixture.
                for (bool const on : { true, false }) {
                    w.app->settings_mut().developer = on;
                    w.act(sa::Changed {});
                    EXPECT_EQ(wendle_perf::DEV.load(), on);
                    // Looks for the text of the switched-on setting only, so it holds whether a
                    // setting that is off is written as false or left out.
                    EXPECT_EQ(read_file(w.home.config() / "settings").find("developer\ttrue") != std::string::npos, on);
                }
            } },
        { "ChangePassphrase asks only in an encrypted vault",
            [](Acting& w) {
                w.act(sa::ChangePassphrase {});
                EXPECT_FALSE(w.app->pending()) << "a folder of notes has no passphrase";
                w.open_sealed();
                w.act(sa::ChangePassphrase {});
                ASSERT_TRUE(w.app->pending());
                auto const* asked = std::get_if<wendle_app::app::pending::ChangePassphrase>(&*w.app->pending());
                ASSERT_TRUE(asked);
                EXPECT_TRUE(asked->passphrase.empty() && asked->again.empty());
            } },
        { "AllowPlugins failing logs and posts that the vault wasn't changed",
            [](Acting& w) {
                w.open_sealed();
                // The vault stays open while its file is gone, so writing the flag has to fail.
                fs::remove_all(w.home.path() / "Away");
                w.act(sa::AllowPlugins { true });
                EXPECT_TRUE(w.app->plugins().regate);
                auto heard = [&](std::string_view start) {
                    return std::ranges::count_if(
                        w.heard, [&](std::string const& line) { return line.starts_with(start); });
                };
                EXPECT_EQ(heard("error Couldn't say whether plugins may have this vault: "), 1);
                EXPECT_EQ(heard("notice The vault wasn't changed: "), 1);
            } },
        { "PickFont asks for a font for code; cancelling changes nothing",
            [](Acting& w) {
                std::string const before = w.app->settings().code_font;
                // True asks for the code font and false for the one used in notes; the title of
                // the second request below shows the difference.
                w.act(sa::PickFont { true });
                ASSERT_TRUE(w.app->asking());
                EXPECT_EQ(w.app->asking()->title, "A font for code");
                EXPECT_EQ(w.app->asking()->filter, "Fonts");
                EXPECT_EQ(w.app->asking()->extension, "ttf");
                EXPECT_EQ(w.app->asking()->also_extensions, (Strings { "otf", "ttc", "otc" }));
                w.app->answer_folder(std::nullopt);
                EXPECT_EQ(w.app->settings().code_font, before);
                w.act(sa::PickFont { false });
                EXPECT_EQ(w.app->asking()->title, "A font for notes");
            } },
        { "SetColor sets a known key; an unknown one still marks the colours edited",
            [](Acting& w) {
                // A copy, not a reference, as the theme itself is about to be changed.
                wendle_ui::theme::Theme const before = w.app->theme();
                w.act(sa::SetColor { "no-such-colour", gui::Color32::from_rgb(1, 2, 3) });
                EXPECT_TRUE(w.app->theming().colors_edited);
                EXPECT_EQ(w.app->theme().accent, before.accent);
                EXPECT_EQ(w.app->theme().bg, before.bg);
                // The unknown key has already raised the flag. It is lowered so that the known key
                // has to raise it by itself.
                w.app->theming_mut().colors_edited = false;
                w.act(sa::SetColor { "accent", gui::Color32::from_rgb(1, 2, 3) });
                EXPECT_EQ(w.app->theme().accent, gui::Color32::from_rgb(1, 2, 3));
                EXPECT_TRUE(w.app->theming().colors_edited);
            } },
        { "CreateDailyTemplate writes the starter once, then opens what is there",
            [](Acting& w) {
                w.app->settings_mut().daily_template = "Templates/Daily.md";
                w.act(sa::CreateDailyTemplate {});
                w.frame();
                (void)wendle_core::later::wait();
                std::string const starter = read_file(w.notes / "Templates/Daily.md");
                EXPECT_EQ(starter,
                    "# {{date:dddd, MMMM D, YYYY}}\n\nYesterday: [[{{yesterday}}]] \u00b7 Tomorrow: "
                    "[[{{tomorrow}}]]\n\n## Tasks\n\n- [ ] \n\n## Notes\n\n");
                EXPECT_EQ(starter.size(), 119u);
                // Making the template closes the settings screen, so that the opened note can be
                // seen.
                EXPECT_FALSE(w.app->modals().settings);
                // Text unlike the starter is put in its place, so a second run that wrote the file
                // again would show.
                write_file(w.notes / "Templates/Daily.md", "# Mine\n");
                w.act(sa::CreateDailyTemplate {});
                w.frame();
                (void)wendle_core::later::wait();
                EXPECT_EQ(read_file(w.notes / "Templates/Daily.md"), "# Mine\n");
                EXPECT_TRUE(w.tab("Templates/Daily.md"));
            } },
        { "SetPluginEnabled with an unknown id changes nothing",
            [](Acting& w) {
                // A whole copy is compared afterwards, so even an empty entry made for the unknown
                // id would be noticed.
                wendle_plugin::grants::Grants const before = w.app->plugins().grants;
                w.act(sa::SetPluginEnabled { "acme.nobody", false });
                w.act(sa::SetPluginEnabled { "acme.nobody", true });
                EXPECT_EQ(w.app->plugins().grants, before);
                EXPECT_EQ(w.seams(), Strings {});
                EXPECT_FALSE(w.app->pending());
            } },
        { "SetPluginEnabled switching on writes the choice down first, then starts it or asks",
            [](Acting& w) {
                w.app->plugins_mut().grants.plugins["acme.script"].enabled = false;
                w.app->plugins_mut().regate = false;
                w.act(sa::SetPluginEnabled { "acme.script", true });
                EXPECT_TRUE(w.app->plugins().grants.is_enabled("acme.script"));
                EXPECT_TRUE(w.app->plugins().regate) << "what running plugins may reach is worked out again";
                // The order matters: the choice is saved before the plugin is started, so a start
                // that goes wrong can't lose it. start_or_review then decides, and here it starts,
                // because nothing is left to ask.
                EXPECT_EQ(w.seams(),
                    (Strings { "save_grants", "load_plugin_looks", "start_or_review acme.script",
                        "start_plugin acme.script", "plugin_setting_pages" }));
                EXPECT_FALSE(w.app->pending()) << "all it asks was granted";
                // Another TOML reader finds it switched on in the file.
                std::string const command
                    = "python3 -c 'import sys, tomllib; d = tomllib.load(open(sys.argv[1], \"rb\")); "
                      "sys.exit(0 if d[\"plugins\"][\"acme.script\"][\"enabled\"] is True else 1)' "
                    + (w.home.config() / "plugins" / "grants.toml").string();
                // Python's own tomllib reads the file back, so the check doesn't rest on the code
                // that wrote it. The exit code is 0 only if enabled is the boolean true. It needs
                // a python3 of at least 3.11 on the path.
                EXPECT_EQ(std::system(command.c_str()), 0) << read_file(w.home.config() / "plugins" / "grants.toml");

                // Its manifest now asks for more than was granted: saved, then asked.
                for (wendle_plugin::installed::Installed& plugin : w.app->plugins_mut().installed)
                    if (plugin.manifest && plugin.manifest->id.text() == "acme.script")
                        plugin.manifest->permissions.insert(wendle_plugin::permission::Permission::NotesRead);
                // The plugin is on already, yet switching it on again goes the whole way once
                // more. The added permission is in the list in memory only, which works because
                // load_plugins is not among the calls below, so the manifest isn't read again.
                w.act(sa::SetPluginEnabled { "acme.script", true });
                EXPECT_EQ(w.seams(),
                    (Strings { "save_grants", "load_plugin_looks", "start_or_review acme.script",
                        "review_plugin acme.script", "plugin_setting_pages" }));
                ASSERT_TRUE(w.app->pending());
                auto const* asked = std::get_if<wendle_app::app::pending::Approve>(&*w.app->pending());
                ASSERT_TRUE(asked);
                EXPECT_EQ(asked->plugin, "acme.script");
                EXPECT_EQ(asked->approval.title, "Script wants more");
                EXPECT_EQ(asked->approval.line, "Version 1.0.0 asks for more than you allowed.");
                // Only the one permission added above goes beyond what was granted. The size is
                // asserted because the next line reads the first item.
                ASSERT_EQ(asked->approval.items.size(), 1u);
                EXPECT_EQ(asked->approval.items[0].text, "Your notes: read them");
            } },
        { "SetPluginEnabled switching off stops it and takes its window things and tabs away",
            [](Acting& w) {
                w.act(sa::SetPluginEnabled { "acme.script", false });
                EXPECT_FALSE(w.app->plugins().grants.is_enabled("acme.script"));
                // The plugin is stopped before its window things are forgotten and its files
                // closed, so it isn't running any more while they are taken away.
                EXPECT_EQ(w.seams(),
                    (Strings { "save_grants", "load_plugin_looks", "stop_plugin acme.script",
                        "forget_plugin_ui acme.script", "close_plugin_files acme.script", "plugin_setting_pages" }));
                w.act(sa::SetPluginEnabled { "acme.looks", true });
                EXPECT_EQ(w.seams(),
                    (Strings { "save_grants", "load_plugin_looks", "start_or_review acme.looks",
                        "start_plugin acme.looks", "plugin_setting_pages" }))
                    << "no script: on at once";
                EXPECT_FALSE(w.app->pending());
            } },
        { "ShowPluginReadme shows its read-me read-only under its name, and closes the screen",
            [](Acting& w) {
                fs::path const readme = w.home.config() / "plugins" / "acme.looks" / "README.md";
                write_file(readme, "# Looks\n\nColours for every mood.\n");
                // The read-me was written after the fixture read the plugins, so the list has to
                // be read again before the action can find it.
                w.app->plugins_mut().installed = wendle_plugin::installed::installed(w.home.config());
                w.act(sa::ShowPluginReadme { "acme.script" });
                EXPECT_FALSE(w.tab_at(readme)) << "a plugin without a read-me shows nothing";
                w.act(sa::ShowPluginReadme { "acme.looks" });
                wendle_app::app::Tab const* shown = w.tab_at(readme);
                ASSERT_TRUE(shown);
                // The label uses the name from the manifest, Looks, and not the id acme.looks.
                EXPECT_EQ(shown->read_only_label, std::optional<std::string>("Read me \u00b7 Looks"));
                // The screen doesn't close within the action itself; frames have to run before the
                // check.
                w.frame();
                w.frame();
                EXPECT_FALSE(w.app->modals().settings) << "the screen goes once that pass is over";
            } },
        { "RemovePlugin says what stays, for a folder and for a link",
            [&](Acting& w) {
                w.act(sa::RemovePlugin { "acme.looks" });
                auto const* asked = std::get_if<wendle_app::app::pending::Remove>(&*w.app->pending());
                ASSERT_TRUE(asked);
                // This plugin has a manifest, so the question uses its name; without one it falls
                // back to the id.
                EXPECT_EQ(asked->title, "Remove Looks?");
                EXPECT_EQ(asked->body,
                    "Its folder goes. Its settings, what it kept and its secrets stay for next time, unless you "
                    "remove those too.");
                w.act(sa::RemovePlugin { "acme.linked" });
                // Fetched again because the second question has taken the place of the first, and
                // the old pointer must not be used any more.
                asked = std::get_if<wendle_app::app::pending::Remove>(&*w.app->pending());
                ASSERT_TRUE(asked);
                EXPECT_EQ(asked->body,
                    "It's unlinked; its folder stays at " + w.work.string()
                        + ". Its settings, what it kept and its secrets stay for next time, unless you remove those "
                          "too.");
            } },
        { "LinkPluginFolder in a preview only says so",
            [](Acting& w) {
                w.app->set_preview(true);
                w.act(sa::LinkPluginFolder {});
                EXPECT_EQ(w.toast(), "A preview leaves your plugins as they are");
                // The refusal comes before the folder is asked for, so the user isn't made to pick
                // one for nothing.
                EXPECT_FALSE(w.app->asking());
                EXPECT_EQ(w.seams(), Strings {});
            } },
        { "LinkPluginFolder links the folder picked, or says why not",
            [](Acting& w) {
                fs::path const dev = w.home.path() / "dev" / "tools";
                write_file(dev / "plugin.toml",
                    "id = \"acme.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
                    "\"MIT\"\n[spelling]\nwords = [\"acme\"]\n");
                w.act(sa::LinkPluginFolder {});
                ASSERT_TRUE(w.app->asking());
                EXPECT_EQ(w.app->asking()->title, "Load a plugin folder");
                EXPECT_EQ(w.app->asking()->mode, FolderAsk::Mode::Folder);
                w.app->answer_folder(dev);
                // The link is named by the id in the manifest, acme.tools, and not by the picked
                // folder, which is called tools.
                EXPECT_TRUE(fs::is_symlink(w.home.config() / "plugins" / "acme.tools"));
                EXPECT_EQ(w.toast(), "Tools is linked: it reloads each time you save one of its files");
                // The plugins are read again before the new one is started, since it has to be in
                // the list first. It asks for no permissions, so it goes straight to start_plugin
                // and nobody is asked.
                EXPECT_EQ(w.seams(),
                    (Strings { "plugin_log acme.tools Linked from " + dev.string(), "load_plugins",
                        "plugin_setting_pages", "load_plugin_looks", "plugin_setting_pages",
                        "start_or_review acme.tools", "start_plugin acme.tools" }));
                w.act(sa::LinkPluginFolder {});
                // The folder above the plugin is picked, which has no plugin.toml of its own.
                // Folders further down aren't searched: the pick is refused, and nothing is logged
                // or reloaded.
                w.app->answer_folder(w.home.path() / "dev");
                EXPECT_EQ(
                    w.toast(), "Couldn't load that folder: it has problems: there's no plugin.toml in its folder");
                EXPECT_EQ(w.seams(), Strings {});
                w.app->set_config_dir(std::nullopt);
                w.act(sa::LinkPluginFolder {});
                EXPECT_FALSE(w.app->asking()) << "nowhere to link it";
            } },
        { "The plugin seams: review, a changed setting of an enabled plugin, reloading, a package",
            [](Acting& w) {
                w.act(sa::ReviewPlugin { "acme.script" });
                // Three changes are sent and one is passed on. acme.script is on and is told;
                // acme.linked is switched off, and the last id isn't a valid one, so neither
                // leaves a line below.
                w.act(sa::PluginSettingChanged { "acme.script", "colour" });
                w.act(sa::PluginSettingChanged { "acme.linked", "colour" });
                w.act(sa::PluginSettingChanged { "not an id", "colour" });
                w.act(sa::ReloadPlugin { "acme.script" });
                w.act(sa::InstallPluginFile {});
                ASSERT_TRUE(w.app->asking());
                EXPECT_EQ(w.app->asking()->title, "Install a plugin");
                EXPECT_EQ(w.app->asking()->extension, "wendle-plugin");
                // No such file is made: offering the package is only written down, so just the
                // path matters here.
                w.app->answer_folder(w.home.path() / "a.wendle-plugin");
                // The record is read once after all the actions, so this also checks their order.
                // Reloading stops the plugin first, then reads the plugins again, forgets what the
                // script put in the window, and only then starts or reviews it.
                EXPECT_EQ(w.seams(),
                    (Strings { "review_plugin acme.script", "plugin_log acme.script Told it its setting colour changed",
                        "tell acme.script plugin.setting_changed colour", "stop_plugin acme.script", "load_plugins",
                        "plugin_setting_pages", "load_plugin_looks", "plugin_setting_pages",
                        "forget_script_ui acme.script", "start_or_review acme.script", "review_plugin acme.script",
                        "plugin_log acme.script Reloaded",
                        "offer_package " + (w.home.path() / "a.wendle-plugin").string() }));
            } },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Acting w;
        row.run(w);
    }
}

// The per-vault plugin list is kept for an encrypted vault only, and written
// down only where the application keeps its files.
TEST(SettingsActions, AllowingAPluginHereWritesVaultsTomlOnlyWhereFilesAreKept)
{
    struct Case {
        std::string_view name;
        bool sealed;
        bool config;
        bool keeps;
        // Whether the file should be written, which takes all three of the others. Each of the
        // last three cases takes one of them away.
        bool written;
    };
    Case const cases[] = {
        { "encrypted vault", true, true, true, true },
        { "a folder of notes", false, true, true, false },
        { "no configuration folder", true, false, true, false },
        { "a preview", true, true, false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Acting w;
        fs::path const file = w.home.config() / "plugins" / "vaults.toml";
        if (c.sealed)
            w.open_sealed();
        // Another vault's choice, written down since the plugins were read.
        write_file(file, "[home]\na.b\n");
        // How the other vault's part looks once the application has written the file: the same
        // lines with an empty line before them.
        std::string const kept = "\n[home]\na.b\n";
        if (!c.config)
            w.app->set_config_dir(std::nullopt);
        w.app->set_keeps_files(c.keeps);
        // Lowered after the vault was opened, so that only the actions below can raise it.
        w.app->plugins_mut().regate = false;
        w.act(sa::AllowPluginHere { "acme.script", true });
        w.act(sa::AllowPluginHere { "acme.looks", true });
        // Allowed and then taken back, so acme.looks must be missing both in memory and in the
        // file.
        w.act(sa::AllowPluginHere { "acme.looks", false });
        // The id holds a line break and a bracket. Written as it is, it would put a line of its
        // own into a file made of lines and bracketed headings, so it has to leave no trace.
        w.act(sa::AllowPluginHere { "not\n[an id]", true });
        // Follows the kind of vault alone. Without a configuration folder or in a preview the
        // choice still counts for the running application, though it isn't written down.
        EXPECT_EQ(w.app->plugins().regate, c.sealed);
        if (c.sealed) {
            EXPECT_TRUE(w.app->plugins().vaults.allows(w.sealed_key(), "acme.script"));
            EXPECT_FALSE(w.app->plugins().vaults.allows(w.sealed_key(), "acme.looks"));
        }
        if (!c.written) {
            // The file has to be as it was to the byte, without even the heading or the empty line
            // that a save would add.
            EXPECT_EQ(read_file(file), "[home]\na.b\n");
            continue;
        }
        std::string const mine = "\n[" + w.sealed_key() + "]\nacme.script\n";
        std::string const header = "# Which plugins each vault lets near its notes, by the vault's id.\n";
        // The parts are ordered by vault key, and the key may sort on either side of home: one
        // that begins with a comes first, one that begins with z comes after. The home part was
        // put there behind the application's back, so saving has to take in what is on disk and
        // not only what it remembers.
        EXPECT_EQ(read_file(file), w.sealed_key() < "home" ? header + mine + kept : header + kept + mine)
            << "the other vault's choice stays";
    }
}

// Without a configuration folder the looks group, the folders and linking
// do nothing and nothing is saved (the looks group says why); a preview
// writes no settings.
TEST(SettingsActions, NoConfigurationFolderOrAPreviewWritesNothing)
{
    // The first six or so belong to looks and answer with a message, while the others stay quiet;
    // the loop below tells them apart by type.
    Action const actions[] = { sa::OpenThemesFolder {}, sa::OpenIconsFolder {}, sa::NewIconPack {},
        sa::SaveTheme { "Mine" }, sa::RevertTheme {}, sa::CopyIconNames {}, sa::OpenPluginsFolder {},
        sa::OpenLogsFolder {}, sa::LinkPluginFolder {}, sa::Changed {} };
    for (bool preview : { false, true }) {
        SCOPED_TRACE(preview ? "a preview" : "no configuration folder");
        Acting w;
        fs::path const config = w.home.config();
        // Starting the fixture may have written settings already. With the file gone, finding one
        // later means that an action wrote it.
        fs::remove(config / "settings");
        if (preview) {
            w.app->set_preview(true);
            w.app->set_keeps_files(false);
            w.act(sa::Changed {});
            // Changed in memory before the font is picked, so there are two differences that a
            // save would have to write.
            w.app->settings_mut().motion = wendle_ui::settings::Motion::Off;
            w.act(sa::PickFont { true });
            w.app->answer_folder(w.home.path() / "font.ttf");
            // The pick still takes effect for the running application; a preview only keeps it
            // from reaching the disk.
            EXPECT_EQ(w.app->settings().code_font, (w.home.path() / "font.ttf").string());
            EXPECT_FALSE(fs::exists(config / "settings"));
            w.act(sa::LinkPluginFolder {});
            EXPECT_FALSE(w.app->asking());
            continue;
        }
        w.app->set_config_dir(std::nullopt);
        for (Action const& action : actions) {
            // Clears the last message, so each looks action has to show its own and can't pass on
            // the one before.
            w.app->flash("", 0.0);
            w.act(action);
            // Finds the type of the action held in the variant and asks IS_APPEARANCE about it.
            // The parameter is a const reference, so decay_t strips it to the bare type that the
            // flag is looked up by.
            bool const looks = std::visit(
                [](auto const& a) { return wendle_app::app::IS_APPEARANCE<std::decay_t<decltype(a)>>; }, action);
            if (looks) {
                EXPECT_EQ(w.toast(), "There's no config folder to keep themes and icons in") << action.index();
            }
        }
        // The path was taken before the folder was withdrawn, so this looks where the files would
        // have landed. The plugins folder isn't checked, because the fixture itself made it.
        EXPECT_FALSE(fs::exists(config / "settings"));
        EXPECT_FALSE(fs::exists(config / "themes"));
        EXPECT_FALSE(fs::exists(config / "icons"));
        EXPECT_FALSE(fs::exists(config / "logs"));
        EXPECT_TRUE(w.opened.empty());
        EXPECT_FALSE(w.app->asking());
        EXPECT_TRUE(w.take("refresh_look_lists").empty()) << "the looks group doesn't even refresh its lists";
    }
}

} // namespace settings_actions_tests
