// What the settings screen asks of the application beyond its pages: the
// look pickers, the files it asks for, the daily template, the encrypted
// vault's plugin flag, removing a plugin, and the configuration folder's
// folders.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/theme/looks.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_app::app::FolderAsk;
using wendle_test::Files;
using wendle_test::read_file;
using wendle_test::Screen;
using wendle_test::write_file;

struct Asking : Screen {
    std::vector<fs::path> opened;
    Asking()
        : Screen(Files { { "Note.md", "# Note\n" } })
    {
        app->set_folder_opener([this](fs::path const& folder) { opened.push_back(folder); });
    }
    std::vector<wendle_ui::palette::Choice> const& choices() const { return app->chrome().palette->picker->choices; }
};

TEST(LookPickers, ThemesShowTheirSideAndSwatchPacksWhereTheyComeFrom)
{
    Asking w;
    fs::create_directories(w.home.config() / "icons" / "my-icons");
    write_file(w.home.config() / "icons" / "my-icons" / "pack.toml", "name = \"Mine\"\n");
    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "theme.pick", w.clock));
    ASSERT_TRUE(w.app->chrome().palette && w.app->chrome().palette->picker);
    wendle_ui::palette::Picker const& themes = *w.app->chrome().palette->picker;
    EXPECT_EQ(themes.kind, "theme");
    EXPECT_EQ(themes.title, "Themes");
    EXPECT_EQ(themes.placeholder, "Pick a theme\u2026");
    ASSERT_EQ(themes.choices.size(), w.app->theming().themes.size());
    std::size_t current = 0;
    for (std::size_t i = 0; i < themes.choices.size(); ++i) {
        wendle_ui::palette::Choice const& choice = themes.choices[i];
        wendle_ui::theme::ThemeEntry const& entry = w.app->theming().themes[i];
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(choice.value, entry.id);
        EXPECT_EQ(choice.detail, entry.dark ? "Dark" : "Light");
        EXPECT_EQ(choice.swatch, entry.swatch);
        current += choice.current ? 1 : 0;
        if (choice.current) {
            EXPECT_EQ(choice.value, w.app->theming().theme_name);
        }
    }
    EXPECT_EQ(current, 1u);
    EXPECT_TRUE(std::ranges::any_of(themes.choices, [](auto const& c) { return c.detail == "Light"; }));

    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "theme.pick_icons", w.clock));
    wendle_ui::palette::Picker const& packs = *w.app->chrome().palette->picker;
    EXPECT_EQ(packs.kind, "icons");
    EXPECT_EQ(packs.title, "Icon packs");
    EXPECT_EQ(packs.placeholder, "Pick an icon pack\u2026");
    std::map<std::string, std::pair<std::string, bool>> details;
    for (wendle_ui::palette::Choice const& choice : packs.choices) {
        EXPECT_FALSE(choice.swatch);
        details[choice.value] = { choice.detail, choice.current };
    }
    EXPECT_EQ(details["builtin"], std::pair(std::string("wendle's own"), true));
    EXPECT_EQ(details["my-icons"], std::pair(std::string("icons/my-icons"), false));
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
        std::optional<std::string> const saved
            = fs::exists(settings_file) ? std::optional(read_file(settings_file)) : std::nullopt;
        w.app->ask_for_file(c.title, c.filter, c.extensions, c.purpose);
        ASSERT_TRUE(w.app->asking());
        EXPECT_EQ(w.app->asking()->title, c.title);
        EXPECT_EQ(w.app->asking()->filter, c.filter);
        EXPECT_EQ(w.app->asking()->extension, c.extensions.front());
        EXPECT_EQ(
            w.app->asking()->also_extensions, std::vector<std::string>(c.extensions.begin() + 1, c.extensions.end()));
        w.app->answer_folder(std::nullopt);
        EXPECT_EQ(w.app->settings().*c.setting, before);
        EXPECT_EQ(fs::exists(settings_file) ? std::optional(read_file(settings_file)) : std::nullopt, saved);

        fs::path const picked = w.home.path() / ("caf\xff." + c.extensions.back());
        w.app->ask_for_file(c.title, c.filter, c.extensions, c.purpose);
        w.app->answer_folder(picked);
        std::string const text = (w.home.path() / "caf\xef\xbf\xbd.").string() + c.extensions.back();
        EXPECT_EQ(w.app->settings().*c.setting, text);
        EXPECT_NE(read_file(settings_file).find(text), std::string::npos) << "saved at once";
    }
}

TEST(SettingsFiles, TheDailyTemplateIsMadeOnceAndOpenedAfter)
{
    std::string const starter = "# {{date:dddd, MMMM D, YYYY}}\n\nYesterday: [[{{yesterday}}]] \u00b7 Tomorrow: "
                                "[[{{tomorrow}}]]\n\n## Tasks\n\n- [ ] \n\n## Notes\n\n";
    ASSERT_EQ(starter.size(), 119u);
    for (bool there : { false, true }) {
        SCOPED_TRACE(there ? "already there" : "new");
        Asking w;
        w.app->settings_mut().daily_template = "Templates/Daily.md";
        fs::path const path = w.notes / "Templates/Daily.md";
        if (there)
            write_file(path, "# Mine\n");
        w.app->create_daily_template();
        w.frame();
        (void)wendle_core::later::wait();
        EXPECT_EQ(read_file(path), there ? "# Mine\n" : starter);
        EXPECT_TRUE(w.tab("Templates/Daily.md")) << "opened in a tab";
    }
}

TEST(SettingsFiles, FoldersOfTheConfigurationFolderAreMadeAndOpened)
{
    Asking w;
    w.app->open_config_folder("plugins");
    w.app->open_config_folder("logs");
    EXPECT_EQ(w.opened, (std::vector<fs::path> { w.home.config() / "plugins", w.home.config() / "logs" }));
    EXPECT_TRUE(fs::is_directory(w.home.config() / "plugins"));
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
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(path, "pass", tiny);
    ASSERT_TRUE(made);
    w.app->open_vault(path, *made);
    ASSERT_TRUE(w.app->storage()->as_vault());
    w.app->allow_plugins(true);
    EXPECT_TRUE(w.app->plugins().regate);
    EXPECT_TRUE(w.take("notice ").empty());

    w.app->plugins_mut().regate = false;
    fs::remove_all(folder);
    w.app->allow_plugins(false);
    EXPECT_TRUE(w.app->plugins().regate) << "worked out again whatever came of it";
    auto heard = [&](std::string_view start) {
        return std::ranges::count_if(w.heard, [&](std::string const& line) { return line.starts_with(start); });
    };
    EXPECT_EQ(heard("error Couldn't say whether plugins may have this vault: "), 1);
    EXPECT_EQ(heard("notice The vault wasn't changed: "), 1);
}

TEST(SettingsPlugins, RemovingSaysWhatStays)
{
    Asking w;
    fs::path const plugins = w.home.config() / "plugins";
    fs::path const work = w.home.path() / "work" / "acme.linked";
    fs::create_directories(plugins / "acme.kept");
    fs::create_directories(work);
    fs::create_directory_symlink(work, plugins / "acme.linked");
    w.app->plugins_mut().installed = wendle_plugin::installed::installed(w.home.config());
    ASSERT_EQ(w.app->plugins().installed.size(), 2u);
    struct Case {
        std::string id;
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
        w.app->set_pending(wendle_app::app::pending::SwitchUnsaved {});
        w.app->ask_to_remove_plugin(c.id);
        ASSERT_TRUE(w.app->pending());
        auto const* asked = std::get_if<wendle_app::app::pending::Remove>(&*w.app->pending());
        if (!c.body) {
            EXPECT_FALSE(asked) << "an id that isn't one asks nothing";
            continue;
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->title, "Remove " + c.id + "?") << "no manifest: named by its id";
        EXPECT_EQ(asked->body, *c.body);
    }
}

} // namespace
