/*
 * Pins down how the settings record is written as tab-separated lines, read back, loaded from the
 * configuration folder and saved to it. Small parsing rules are held in tables of text and
 * expected result, while a full record and seeded random records check that to_text and parse undo
 * each other. Damaged and cut-off texts then show that a fault costs only the line it falls in.
 * The tests that call Settings::load share the process environment, so they point XDG_CONFIG_HOME
 * at a temporary folder and put it back afterwards.
 */
#include "wendle_ui/settings.hpp"

#include "gui/context.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/config.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace settings_tests {

using wendle_test::IsOk;
using wendle_ui::settings::Kept;
using wendle_ui::settings::Mode;
using wendle_ui::settings::Settings;

// Returns the bytes unchanged, since binary mode leaves line ends alone. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Splits at LF only, so a CR stays on its line. A final LF adds no empty line, but an empty line
// in the middle counts: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // Without the npos case, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would never end on a last line without LF.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Compares whole lines, so "font_size\t20" is not found in a text that holds only
// "font_size\t200", as a plain substring search would report.
bool holds_line(std::string_view text, std::string_view line)
{
    auto lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// Points the configuration folder at a folder of the test's own while it
/// lives.
class ConfigHere {
public:
    explicit ConfigHere(std::filesystem::path const& base)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid once the variable changes.
        if (char const* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    }
    // A variable that was unset must be unset again rather than set to an empty string, so that
    // later tests meet the environment as it was.
    ~ConfigHere()
    {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Empty when the variable was not set at all, which differs from being set to an empty string.
    std::optional<std::string> m_old;
};

// Set WENDLE_REBASELINE=1 to write the golden file again after a deliberate change.
TEST(SettingsFile, FreshRecordMatchesTheGoldenFile)
{
    std::filesystem::path const golden = wendle_test::source_path("tests/wendle_ui/golden/settings_fresh");
    auto text = Settings {}.to_text();
    if (std::getenv("WENDLE_REBASELINE")) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the next line can leave the test.
        std::ofstream(golden, std::ios::binary) << text;
        WENDLE_CANNOT(Rebaselined);
    }
    EXPECT_EQ(text, read_file(golden));
    // The count catches a setting added or removed along with a new golden file: whoever
    // rebaselines must change this number and the 52 below by hand.
    EXPECT_EQ(lines_of(text).size(), 62u);
    EXPECT_TRUE(text.starts_with("defaults\t3\n"));

    // write_plain yields only part of the record, 52 entries against 62 lines. They carry no line
    // end and start at font_size, without the version line that opens the full text.
    std::vector<std::string> plain;
    Settings {}.write_plain(plain);
    ASSERT_EQ(plain.size(), 52u);
    EXPECT_EQ(plain.front(), "font_size\t16");
    EXPECT_EQ(plain.back(), "update_channel\t");
}

// One input text and what must hold after parsing it. The text has no line end after its last line
// unless that matters to the case, and check runs twice, on LF and on CR LF input.
struct ReadCase {
    char const* label;
    std::string text;
    std::function<void(Settings const&)> check;
};

std::vector<ReadCase> read_cases()
{
    // Flattens the list to text so that migrations are easy to compare. Without a defaults line,
    // "tags:tags" gains title:text in front and icon:icon behind; at version 2 only the icon comes
    // in, right after the first colour property; at version 3 nothing is added. The cases capture
    // this helper by copy because they outlive the function.
    auto specs = [](Settings const& s) { return wendle_ui::schema::format_specs(s.suggested_properties); };
    // Where a bad value must reset a setting, a first line sets a good one: "1x1" followed by
    // "800X600" has to end as nullopt, which tells a reset from a line that was merely skipped.
    // Out-of-range numbers differ by key: decode_threads 12 is pulled to 8, but indent_width 9
    // falls back to 4.
    return {
        { "font_size clamped", "font_size\t30", [](auto& s) { EXPECT_EQ(s.font_size, 24); } },
        { "font_size trimmed", "font_size\t 18 ", [](auto& s) { EXPECT_EQ(s.font_size, 18); } },
        { "font_size with a plus", "font_size\t+18", [](auto& s) { EXPECT_EQ(s.font_size, 18); } },
        { "font_size not a number", "font_size\tbig", [](auto& s) { EXPECT_EQ(s.font_size, 16); } },
        { "font_size infinite", "font_size\tinf", [](auto& s) { EXPECT_EQ(s.font_size, 16); } },
        { "font_size later line wins", "font_size\t13\nfont_size\t14", [](auto& s) { EXPECT_EQ(s.font_size, 14); } },
        { "key case matters", "Font_size\t20",
            [](auto& s) {
                // A key in the wrong case is an unknown key: the setting stays at 16, and the line
                // is carried along and written at the end of the text.
                EXPECT_EQ(s.font_size, 16);
                EXPECT_EQ(s.kept_lines, std::vector<std::string> { "Font_size\t20" });
                EXPECT_TRUE(s.to_text().ends_with("\nFont_size\t20\n"));
            } },
        { "switch in capitals", "live_preview\tFalse", [](auto& s) { EXPECT_TRUE(s.live_preview); } },
        { "switch trimmed", "live_preview\t false ", [](auto& s) { EXPECT_FALSE(s.live_preview); } },
        { "third field ignored", "mode\tdark\tmore", [](auto& s) { EXPECT_EQ(s.mode, Mode::Dark); } },
        { "word in capitals", "mode\tDark", [](auto& s) { EXPECT_EQ(s.mode, Mode::System); } },
        { "wheel words", "wheel\tzooms", [](auto& s) { EXPECT_TRUE(s.wheel); } },
        { "wheel other word", "wheel\tzooms\nwheel\ttrue", [](auto& s) { EXPECT_TRUE(s.wheel); } },
        { "indent_width rounded", "indent_width\t2.5", [](auto& s) { EXPECT_EQ(s.indent_width, 3); } },
        { "indent_width out of range", "indent_width\t9", [](auto& s) { EXPECT_EQ(s.indent_width, 4); } },
        { "decode_threads up to 1", "decode_threads\t0", [](auto& s) { EXPECT_EQ(s.decode_threads, 1); } },
        { "decode_threads down to 8", "decode_threads\t12", [](auto& s) { EXPECT_EQ(s.decode_threads, 8); } },
        { "decode_threads rounded", "decode_threads\t2.5", [](auto& s) { EXPECT_EQ(s.decode_threads, 3); } },
        { "backdrop_opacity clamped", "backdrop_opacity\t0.1", [](auto& s) { EXPECT_EQ(s.backdrop_opacity, 0.3f); } },
        { "sound_volume clamped", "sound_volume\t-1", [](auto& s) { EXPECT_EQ(s.sound_volume, 0); } },
        { "opacity unset by a bad value", "opacity_page\t0.5\nopacity_page\tx",
            [](auto& s) { EXPECT_EQ(s.opacity.get("page"), std::nullopt); } },
        { "opacity clamped", "opacity_cards\t2", [](auto& s) { EXPECT_EQ(s.opacity.get("cards"), 1.0f); } },
        { "unknown surface kept verbatim", "opacity_window\t0.5",
            [](auto& s) {
                // "window" is no surface with an opacity setting, so the line goes to the kept
                // lines in place of the opacity record.
                EXPECT_EQ(s.opacity, wendle_ui::theme::Opacity {});
                EXPECT_EQ(s.kept_lines, std::vector<std::string> { "opacity_window\t0.5" });
            } },
        { "window_opacity becomes opacity_page", "window_opacity\t0.5",
            [](auto& s) {
                // The older key is read into "page" and written back under the new key only, so
                // the old name is gone after the next save.
                EXPECT_EQ(s.opacity.get("page"), 0.5f);
                EXPECT_TRUE(holds_line(s.to_text(), "opacity_page\t0.5"));
                EXPECT_EQ(s.to_text().find("window_opacity"), std::string::npos);
            } },
        { "daily_pattern", "daily_pattern\tDaily/YYYY-MM-DD",
            [](auto& s) {
                // The slash does not split the value: "Daily/" stays part of the format and the
                // folder is empty.
                EXPECT_EQ(s.daily_folder, "");
                EXPECT_EQ(s.daily_format, "Daily/YYYY-MM-DD");
            } },
        { "blank daily_format left", "daily_format\t   ", [](auto& s) { EXPECT_EQ(s.daily_format, "YYYY-MM-DD"); } },
        { "daily_format untrimmed", "weekly_format\t W ", [](auto& s) { EXPECT_EQ(s.weekly_format, " W "); } },
        { "text untrimmed", "dark_theme\t night", [](auto& s) { EXPECT_EQ(s.dark_theme, " night"); } },
        { "text empty", "dark_theme\t", [](auto& s) { EXPECT_EQ(s.dark_theme, ""); } },
        { "settings_size set", "settings_size\t800x600",
            [](auto& s) {
                EXPECT_EQ(s.settings_size, (wendle_ui::settings::Size { 800, 600 }));
            } },
        { "settings_size trimmed halves", "settings_size\t 800 x 600 ",
            [](auto& s) {
                EXPECT_EQ(s.settings_size, (wendle_ui::settings::Size { 800, 600 }));
            } },
        { "settings_size capital X", "settings_size\t1x1\nsettings_size\t800X600",
            [](auto& s) { EXPECT_EQ(s.settings_size, std::nullopt); } },
        { "settings_size one number", "settings_size\t1x1\nsettings_size\t800",
            [](auto& s) { EXPECT_EQ(s.settings_size, std::nullopt); } },
        { "settings_size zero", "settings_size\t1x1\nsettings_size\t0x600",
            [](auto& s) { EXPECT_EQ(s.settings_size, std::nullopt); } },
        { "settings_size no height", "settings_size\t1x1\nsettings_size\t800x",
            [](auto& s) { EXPECT_EQ(s.settings_size, std::nullopt); } },
        { "pinned_panels empty pieces", "pinned_panels\tlinks,,outline",
            [](auto& s) {
                // Empty pieces between commas are dropped, so "links,,outline" gives two panels
                // and not three.
                EXPECT_EQ(s.pinned_panels, (std::vector<std::string> { "links", "outline" }));
            } },
        { "pinned_panels untrimmed", "pinned_panels\tlinks, outline",
            [](auto& s) {
                EXPECT_EQ(s.pinned_panels, (std::vector<std::string> { "links", " outline" }));
            } },
        { "pinned_panels empty", "pinned_panels\t", [](auto& s) { EXPECT_TRUE(s.pinned_panels.empty()); } },
        { "open_with needs a third field", "open_with\tpdf\nopen_with\t\tapp\nopen_with\tpdf\t",
            [](auto& s) {
                // The three lines lack the third field, the kind and the application in turn. None
                // makes an entry, and none is kept either, because the key itself is known.
                EXPECT_TRUE(s.open_with.empty());
                EXPECT_TRUE(s.kept_lines.empty());
            } },
        { "open_with later wins", "open_with\tpdf\tapp\nopen_with\tpdf\tviewer",
            [](auto& s) {
                EXPECT_EQ(s.open_with, (std::map<std::string, std::string> { { "pdf", "viewer" } }));
            } },
        { "bind without a shortcut unbinds", "bind\tbold",
            [](auto& s) {
                // An assertion, because at() would throw if the entry were missing. An entry
                // holding nullopt records that the shortcut was taken away, which is not the same
                // as having no entry.
                ASSERT_EQ(s.keymap.entries().size(), 1u);
                EXPECT_EQ(s.keymap.entries().at("bold"), std::nullopt);
            } },
        { "unknown key kept once", "zz\t1\nzz\t2\nyy\t3\t4\t5",
            [](auto& s) {
                // For unknown keys the first line wins, the opposite of known settings, where a
                // later line does. "zz\t2" is therefore dropped, while the yy line keeps all its
                // tabs and fields.
                EXPECT_EQ(s.kept_lines, (std::vector<std::string> { "zz\t1", "yy\t3\t4\t5" }));
            } },
        { "tab-less, key-less and plugin lines vanish", "prose line\n\tvalue\nplugin\tsome.plugin\n# note\n",
            [](auto& s) {
                // Nothing of these four lines may leave a trace, not even in kept_lines. The
                // record differs from a fresh one only in welcome_seen, which counts as true when
                // a text does not mention it.
                Settings expected;
                expected.welcome_seen = true;
                EXPECT_EQ(s, expected);
            } },
        { "no defaults line migrates", "suggested_properties\ttags:tags",
            [=](auto& s) { EXPECT_EQ(specs(s), "title:text, tags:tags, icon:icon"); } },
        { "current version does not", "defaults\t3\nsuggested_properties\ttags:tags",
            [=](auto& s) { EXPECT_EQ(specs(s), "tags:tags"); } },
        { "defaults with a blank is version 1", "defaults\t 3\nsuggested_properties\ttags:tags",
            [=](auto& s) { EXPECT_EQ(specs(s), "title:text, tags:tags, icon:icon"); } },
        { "defaults with a plus", "defaults\t+3\nsuggested_properties\ttags:tags",
            [=](auto& s) { EXPECT_EQ(specs(s), "tags:tags"); } },
        { "defaults overflowing", "defaults\t3\ndefaults\t99999999999\nsuggested_properties\ttags:tags",
            [=](auto& s) { EXPECT_EQ(specs(s), "tags:tags"); } },
        { "icon after the first colour", "defaults\t2\nsuggested_properties\ta:text, Color:color, b:text, color2:color",
            [=](auto& s) { EXPECT_EQ(specs(s), "a:text, Color:color, icon:icon, b:text, color2:color"); } },
        { "migrations compare ignoring case", "suggested_properties\tTITLE:text, ICON:icon",
            [=](auto& s) { EXPECT_EQ(specs(s), "TITLE:text, ICON:icon"); } },
        { "welcome_seen absent counts as seen", "font_size\t16", [](auto& s) { EXPECT_TRUE(s.welcome_seen); } },
        { "welcome_seen read", "welcome_seen\tfalse", [](auto& s) { EXPECT_FALSE(s.welcome_seen); } },
        { "trailing CRs dropped", "dark_theme\tnight\r\r", [](auto& s) { EXPECT_EQ(s.dark_theme, "night"); } },
        { "bad UTF-8 costs its line only", "dark_theme\tn\xffght\nlight_theme\tday",
            [](auto& s) {
                // The damaged line is skipped as a whole, so dark_theme keeps its default instead
                // of a repaired name, and the line after it is still read.
                EXPECT_EQ(s.dark_theme, "dark");
                EXPECT_EQ(s.light_theme, "day");
            } },
    };
}

TEST(SettingsFile, ReadsEachLineByItsRule)
{
    for (auto const& c : read_cases()) {
        SCOPED_TRACE(c.label);
        c.check(Settings::parse(c.text));
        // Rebuilds the text with a CR before each LF. The same check must pass again, which also
        // proves that no CR ends up in values or kept lines.
        std::string crlf;
        for (char ch : c.text) {
            if (ch == '\n')
                crlf += '\r';
            crlf += ch;
        }
        SCOPED_TRACE("with CR LF line ends");
        // The added CR LF also ends the last line, which had no line end in the first run.
        c.check(Settings::parse(crlf + "\r\n"));
    }
}

TEST(SettingsFile, EmptyFileMeansSeenDefaultsAndNoFileMeansFirstStart)
{
    // A file that exists means the program has run before, so welcome_seen is true even if the
    // file is empty. Without a file it stays false, as in a fresh record.
    Settings seen;
    seen.welcome_seen = true;
    EXPECT_EQ(Settings::parse(""), seen);
    EXPECT_EQ(Settings::parse("\n\n   \n\r\n"), seen);

    wendle_test::TempDir base;
    ConfigHere here(base.path());
    // The steps build on one another: no folder, a folder without a file, an empty file, then one
    // with a setting. The message after each check names the stage that failed.
    EXPECT_EQ(Settings::load(), Settings {}) << "no folder";
    std::filesystem::create_directories(base / "wendle");
    EXPECT_EQ(Settings::load(), Settings {}) << "no file";
    base.write("wendle/settings", "");
    EXPECT_EQ(Settings::load(), seen) << "empty file";
    base.write("wendle/settings", "font_size\t20\n");
    EXPECT_EQ(Settings::load().font_size, 20);

    ::unsetenv("XDG_CONFIG_HOME");
    char const* home = std::getenv("HOME");
    // Copied before HOME is unset, as the pointer may not outlive that. Afterwards home serves
    // only to tell whether there was a value to restore.
    std::string saved_home = home ? home : "";
    ::unsetenv("HOME");
    // With both variables gone load must fall back to a fresh record. This is an EXPECT on purpose
    // of order: unlike an ASSERT it goes on after a failure, so HOME is still restored below,
    // while the guard object restores XDG_CONFIG_HOME.
    EXPECT_EQ(Settings::load(), Settings {}) << "no configuration folder at all";
    if (home)
        ::setenv("HOME", saved_home.c_str(), 1);
}

/// A record with every setting off its default, key bindings, open_with
/// entries, kept lines and texts beyond ASCII.
Settings full_record()
{
    // Values off their defaults make losses visible: a setting that is not written or not read
    // comes back as its default and breaks the comparison.
    Settings s;
    s.font_size = 18.5f;
    s.line_width = 900;
    s.rule_width = 2;
    s.autosave_delay = 7.25f;
    s.scroll_speed = 0.5f;
    s.indent_width = 2;
    s.decode_threads = 6;
    s.backdrop_opacity = 0.6f;
    s.sound_volume = 0.35f;
    s.code_ligatures = false;
    s.see_through_window = true;
    s.play_sounds = false;
    s.live_preview = false;
    s.draw_math = false;
    s.math_single_dollar = false;
    s.caret_blink = false;
    s.indent_spaces = true;
    s.screen_reader = false;
    s.spell_check = false;
    s.link_titles = false;
    s.welcome_seen = true;
    s.show_front_matter = true;
    s.plain_front_matter = true;
    s.minimap = false;
    s.wheel = true;
    s.quiet_notices = true;
    s.show_hidden = true;
    s.link_attachments = true;
    s.webp_images = false;
    s.force_x11 = true;
    s.developer = true;
    s.check_updates = false;
    s.text_font = "Noto Serif CJK 日本";
    s.code_font = "JetBrains Mono";
    s.backdrop = "/home/zoë/Pictures/fjörd.png";
    s.spell_language = "de_DE";
    s.dark_theme = "Nacht";
    s.light_theme = "Tag";
    s.icon_pack = "plugin.x/icons";
    s.attachment_folder = "./Anhänge";
    s.timestamp_format = "%d.%m.%Y";
    s.greeting = "Grüße, Zoë 👋";
    s.daily_folder = "Tage";
    s.daily_format = "DD.MM.YYYY";
    s.daily_template = "Vorlagen/Tag";
    s.weekly_folder = "Wochen";
    s.weekly_format = "[KW]WW";
    s.weekly_template = "Vorlagen/Woche";
    s.monthly_folder = "Monate";
    s.monthly_format = "MMMM YYYY";
    s.monthly_template = "Vorlagen/Monat";
    s.templates_folder = "Vorlagen";
    s.update_channel = "beta";
    s.animate_pictures = wendle_ui::images::Play::Hover;
    s.formatting_bar = wendle_ui::settings::FormattingBar::WhileIdle;
    s.motion = wendle_ui::settings::Motion::Off;
    s.mode = Mode::Dark;
    s.renderer = wendle_ui::settings::Renderer::Opengl;
    s.log_detail = wendle_ui::settings::LogDetail::Debug;
    // The list must hold title and icon already. When a test damages the version line, parse
    // treats the text as version 1 and would add whichever is absent, changing a line that was not
    // damaged.
    s.suggested_properties = wendle_ui::schema::parse_specs("title:text, Stimmung:choice=gut|schlecht, icon:icon");
    s.pinned_panels = { "outline", "verlauf" };
    s.open_with = { { "pdf", "app" }, { "sound", "Spieler" } };
    // The half in the height shows that sizes are not rounded to whole numbers on the way through
    // the file.
    s.settings_size = wendle_ui::settings::Size { 820, 640.5f };
    s.opacity.set("page", 0.8f);
    s.opacity.set("code", 0.45f);
    // An empty shortcut unbinds the action, so the record covers both a removed and a changed
    // binding.
    s.keymap.apply_line("bold", "");
    s.keymap.apply_line("quick_open", "Cmd+Shift+O");
    // The two keys must differ, since parse keeps only the first line of an unknown key. The
    // second line has two tabs to show that it is kept whole.
    s.kept_lines = { "future_key\tfuture value", "zukunft\tüber\tdrei" };
    return s;
}

TEST(SettingsFile, EveryCutOfAFullFileKeepsTheLinesBeforeIt)
{
    auto const full = full_record();
    auto const text = full.to_text();
    // The uncut text has to round-trip first, or the results for its prefixes would mean nothing.
    ASSERT_EQ(Settings::parse(text), full);
    // Cuts fall at byte positions, so some split a UTF-8 character. The last round, with cut equal
    // to the size, covers the whole text.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        auto prefix = std::string_view(text).substr(0, cut);
        auto saved_lines = lines_of(Settings::parse(prefix).to_text());
        // Only membership is tested, because the saved text also has lines for the settings that
        // the prefix did not reach.
        std::set<std::string> const saved(saved_lines.begin(), saved_lines.end());
        auto last_end = prefix.rfind('\n');
        // Checks only lines whose LF survived the cut, since a partial last line may read as
        // another value or none. For "defaults\t3\nfont_si" the last LF is at 10, which leaves
        // just "defaults\t3"; with no LF there is nothing to check.
        for (auto const& line : lines_of(prefix.substr(0, last_end == std::string_view::npos ? 0 : last_end))) {
            ASSERT_TRUE(saved.contains(line)) << "cut at " << cut << " lost \"" << line << "\"";
        }
    }
}

TEST(SettingsFile, OneInvalidByteLosesOnlyItsLine)
{
    auto const text = full_record().to_text();
    auto const lines = lines_of(text);
    // Byte offset of the damaged line within the text; it moves on by the line's length plus one
    // for its LF.
    size_t start = 0;
    for (size_t damaged = 0; damaged < lines.size(); ++damaged) {
        auto broken = text;
        // The byte 0xff occurs nowhere in valid UTF-8, so the line is invalid whatever it
        // replaces. In "defaults\t3", 10 bytes long, it lands on offset 5.
        broken[start + lines[damaged].size() / 2] = '\xff';
        auto saved = Settings::parse(broken).to_text();
        for (size_t i = 0; i < lines.size(); ++i) {
            // The damaged line itself is left out because its setting falls back to the default
            // and is saved with another value.
            if (i != damaged) {
                EXPECT_TRUE(holds_line(saved, lines[i])) << "damage in \"" << lines[damaged] << "\" lost " << lines[i];
            }
        }
        start += lines[damaged].size() + 1;
    }
}

/// A text without tabs, CRs or LFs, mixing ASCII, blanks and longer UTF-8.
std::string random_text(std::mt19937& random, bool blank_allowed = true)
{
    // Whole characters, not bytes, so no random join can produce invalid UTF-8. The length below
    // counts these pieces, not bytes.
    static std::vector<std::string> const pieces { "a", "Z", "7", " ", "-", ":", ",", "=", "|", "é", "日", "👋", "#",
        "\\" };
    std::string text;
    auto length = std::uniform_int_distribution<int>(blank_allowed ? 0 : 1, 8)(random);
    for (int i = 0; i < length; ++i)
        text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    // A draw of nothing but blanks gets an "x". Blank formats are ignored when read and empty
    // open_with fields make no entry, so such values could not round-trip.
    if (!blank_allowed && wendle_shared::utf8::trim(text).empty())
        text += "x";
    return text;
}

std::string random_word(std::mt19937& random)
{
    // Free of the characters that separate names, kinds and options in the text of a property
    // list, such as ":", "=", "|" and ",".
    static std::string const letters = "abcxyzQ_9";
    std::string word;
    auto length = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < length; ++i)
        word += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(random)];
    return word;
}

// Draws only values that parse gives back unchanged. Anything it would clamp, round or skip would
// fail the round trip without there being a fault, so a changed limit there needs the same change
// here.
Settings random_record(std::mt19937& random)
{
    auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto coin = [&] { return whole(0, 1) == 1; };
    Settings s;
    s.font_size = real(12, 24);
    s.line_width = real(520, 1200);
    s.rule_width = real(1, 6);
    s.autosave_delay = real(1, 30);
    s.scroll_speed = real(0.25f, 3);
    // Whole numbers, because parse rounds these two settings: 2.5 would come back as 3.
    s.indent_width = static_cast<float>(whole(1, 8));
    s.decode_threads = static_cast<float>(whole(1, 8));
    s.backdrop_opacity = real(0.3f, 1);
    s.sound_volume = real(0, 1);
    for (auto* flag : { &s.code_ligatures, &s.see_through_window, &s.play_sounds, &s.live_preview, &s.draw_math,
             &s.math_single_dollar, &s.caret_blink, &s.indent_spaces, &s.screen_reader, &s.spell_check, &s.link_titles,
             &s.welcome_seen, &s.show_front_matter, &s.plain_front_matter, &s.minimap, &s.wheel, &s.quiet_notices,
             &s.show_hidden, &s.link_attachments, &s.webp_images, &s.force_x11, &s.developer, &s.check_updates })
        *flag = coin();
    for (auto* text : { &s.text_font, &s.code_font, &s.backdrop, &s.spell_language, &s.dark_theme, &s.light_theme,
             &s.icon_pack, &s.attachment_folder, &s.timestamp_format, &s.greeting, &s.daily_folder, &s.daily_template,
             &s.weekly_folder, &s.weekly_template, &s.monthly_folder, &s.monthly_template, &s.templates_folder,
             &s.update_channel })
        *text = random_text(random);
    for (auto* format : { &s.daily_format, &s.weekly_format, &s.monthly_format })
        *format = random_text(random, false);
    // The casts count on enumerator values running from 0 to 2, and to 3 for LogDetail. A new
    // enumerator is not drawn until its range is widened.
    s.animate_pictures = static_cast<wendle_ui::images::Play>(whole(0, 2));
    s.formatting_bar = static_cast<wendle_ui::settings::FormattingBar>(whole(0, 2));
    s.motion = static_cast<wendle_ui::settings::Motion>(whole(0, 2));
    s.mode = static_cast<Mode>(whole(0, 2));
    s.renderer = static_cast<wendle_ui::settings::Renderer>(whole(0, 2));
    s.log_detail = static_cast<wendle_ui::settings::LogDetail>(whole(0, 3));

    // Starts from an empty list so that short and empty lists occur too. The version line in the
    // written text keeps parse from adding title or icon to them.
    s.suggested_properties.clear();
    for (int i = whole(0, 4); i > 0; --i) {
        // The counter at the end makes each name unique within the list, even when the same word
        // is drawn twice.
        wendle_ui::schema::PropertySpec spec(random_word(random) + std::to_string(i), random_word(random));
        // Puts the kind in lower case; Q is the only capital that random_word can draw. Names and
        // options keep theirs.
        for (char& c : spec.kind)
            c = c == 'Q' ? 'q' : c;
        for (int option = whole(0, 2); option > 0; --option)
            spec.options.push_back(random_word(random));
        s.suggested_properties.push_back(std::move(spec));
    }
    s.pinned_panels.clear();
    for (int i = whole(0, 4); i > 0; --i)
        s.pinned_panels.push_back(random_text(random, false));
    // The comma separates panels in the file, so an id such as "a,b" would come back as two. Those
    // ids are replaced by "p", which may then appear more than once.
    std::replace_if(
        s.pinned_panels.begin(), s.pinned_panels.end(), [](auto const& id) { return id.find(',') != id.npos; }, "p");
    for (int i = whole(0, 3); i > 0; --i)
        s.open_with[random_text(random, false)] = random_text(random, false);
    // The sizes start at 1 because a size with a zero half is read as no size.
    if (coin())
        s.settings_size = wendle_ui::settings::Size { real(1, 5000), real(1, 5000) };
    for (auto surface : { "page", "sidebar", "bars", "panel", "cards", "fields", "code" }) {
        if (coin())
            s.opacity.set(surface, real(0.3f, 1));
    }
    for (int i = whole(0, 3); i > 0; --i) {
        auto id = random_text(random, false);
        s.keymap.apply_line(id, coin() ? "" : "Cmd+Alt+F" + std::to_string(whole(1, 35)));
    }
    // The number keeps the unknown keys apart, as a repeated one would be dropped. The value may
    // be empty: "x_1\t" still has its tab and is kept.
    for (int i = whole(0, 2); i > 0; --i)
        s.kept_lines.push_back("x_" + std::to_string(i) + "\t" + random_text(random));
    return s;
}

TEST(SettingsFile, RandomRecordsRoundTrip)
{
    // A fixed seed repeats the same records from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(38);
    for (int round = 0; round < 500; ++round) {
        auto record = random_record(random);
        auto text = record.to_text();
        ASSERT_EQ(Settings::parse(text), record) << text;
    }
}

TEST(SettingsRecord, OpacityOfAFrontOverTheThemeOverBuiltIn)
{
    auto const plain = wendle_ui::theme::Theme::dark();
    auto themed = wendle_ui::theme::Theme::dark();
    themed.opacity.set("cards", 0.6f);
    // The theme is held by reference, so plain and themed must outlive the table.
    struct Case {
        char const* surface;
        std::optional<float> own;
        wendle_ui::theme::Theme const& theme;
        float expected;
    };
    // The user's own value goes before the theme's, and that before the built-in one: for "cards"
    // 0.5, then 0.6, then 0.85. The last row shows that a name without a built-in value of its own
    // gets 0.85.
    Case const cases[] = {
        { "cards", std::nullopt, plain, 0.85f },
        { "cards", std::nullopt, themed, 0.6f },
        { "cards", 0.5f, themed, 0.5f },
        { "fields", std::nullopt, plain, 0.85f },
        { "page", std::nullopt, plain, 0.75f },
        { "sidebar", std::nullopt, plain, 0.9f },
        { "bars", std::nullopt, plain, 0.9f },
        { "panel", std::nullopt, plain, 0.9f },
        { "code", std::nullopt, plain, 0.9f },
        { "window", std::nullopt, themed, 0.85f },
    };
    for (auto const& c : cases) {
        Settings settings;
        // Setting nullopt leaves the surface without a value of the user's own, so the theme or
        // the built-in value shows through.
        settings.opacity.set(c.surface, c.own);
        EXPECT_EQ(settings.opacity_of(c.surface, c.theme), c.expected) << c.surface;
    }
}

TEST(SettingsRecord, PutThemeFollowsTheMode)
{
    struct Case {
        Mode mode;
        bool dark;
        Mode after;
    };
    // Putting on a theme turns a fixed mode to that theme's side, so that the choice is seen at
    // once. System stays as it is, since there the system picks the side.
    Case const cases[] = {
        { Mode::Light, true, Mode::Dark },
        { Mode::Dark, true, Mode::Dark },
        { Mode::System, true, Mode::System },
        { Mode::Dark, false, Mode::Light },
        { Mode::Light, false, Mode::Light },
        { Mode::System, false, Mode::System },
    };
    for (auto const& c : cases) {
        Settings settings;
        settings.mode = c.mode;
        settings.put_theme("mine", c.dark);
        EXPECT_EQ(settings.mode, c.after);
        // Only the slot for the theme's side takes the new name; the other keeps its default.
        EXPECT_EQ(settings.dark_theme, c.dark ? "mine" : "dark");
        EXPECT_EQ(settings.light_theme, c.dark ? "light" : "mine");
    }
}

TEST(SettingsRecord, IconPackChoicesMatchTheNameExactly)
{
    using Packs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        char const* chosen;
        Packs packs;
        std::optional<size_t> index;
    };
    // The first half of a pair is compared with the setting, the second is only the label. "Lines"
    // therefore finds nothing although a label reads so, and of two packs with the same id the
    // first is chosen.
    Case const cases[] = {
        { "lines", { { "builtin", "Built in" }, { "lines", "Lines" } }, 1 },
        { "Lines", { { "builtin", "Built in" }, { "lines", "Lines" } }, std::nullopt },
        { "lines", { { "lines", "First" }, { "lines", "Second" } }, 0 },
        { "builtin", {}, std::nullopt },
    };
    for (auto const& c : cases) {
        Settings settings;
        settings.icon_pack = c.chosen;
        auto [labels, index] = settings.icon_pack_choices(c.packs);
        std::vector<std::string> expected;
        for (auto const& pack : c.packs)
            expected.push_back(pack.second);
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(index, c.index) << c.chosen;
    }
}

TEST(SettingsRecord, KeptWordsAreTrimmedAndExact)
{
    struct Case {
        char const* text;
        Mode expected;
    };
    // The no-break space is a literal of its own because a hex escape takes in all hex digits that
    // follow: joined to "dark", \xa0 would swallow the "da". It counts as a blank to trim.
    Case const cases[] = {
        { " dark\n", Mode::Dark },
        { "Dark", Mode::Light },
        { "\xc2\xa0"
          "dark\t",
            Mode::Dark },
        { "", Mode::Light },
        { "dark mode", Mode::Light },
        { "system", Mode::System },
    };
    for (auto const& c : cases) {
        // Starts at Light, which is not the default, so the table shows that an unknown word
        // leaves the value alone instead of resetting it.
        Mode mode = Mode::Light;
        Kept<Mode>::read(mode, c.text);
        EXPECT_EQ(mode, c.expected) << '"' << c.text << '"';
    }
    auto play = wendle_ui::images::Play::Always;
    Kept<wendle_ui::images::Play>::read(play, "hover");
    EXPECT_EQ(play, wendle_ui::images::Play::Hover);
    auto bar = wendle_ui::settings::FormattingBar::Always;
    Kept<wendle_ui::settings::FormattingBar>::read(bar, "while-idle");
    EXPECT_EQ(Kept<wendle_ui::settings::FormattingBar>::word(bar), "while-idle");
    // Tab, LF and CR would split a field or a line in the file, so clean turns each into one
    // blank.
    EXPECT_EQ(wendle_ui::settings::clean("a\tb\nc\rd"), "a b c d");
}

TEST(SettingsRecord, SystemDarkUnlessTheSystemSaysLight)
{
    struct Case {
        std::optional<gui::style::Theme> reported;
        bool dark;
    };
    Case const cases[] = {
        { gui::style::Theme::Light, false },
        { gui::style::Theme::Dark, true },
        { std::nullopt, true },
    };
    for (auto const& c : cases) {
        gui::Context ctx;
        // The preference must not matter: only what the system reports does.
        ctx.set_theme_preference(gui::style::ThemePreference::Dark);
        gui::input::RawInput raw;
        raw.viewport.system_theme = c.reported;
        // Runs one empty frame, through which the context takes in the reported theme before
        // system_dark asks for it.
        ctx.run(std::move(raw), [](gui::Context&) {});
        EXPECT_EQ(wendle_ui::settings::system_dark(ctx), c.dark);
    }
}

TEST(SettingsSave, MakesFoldersAndLeavesTheOldFileWhenTheWriteFails)
{
    wendle_test::TempDir base;
    // None of the three levels exists yet, so save_in has to create them all.
    auto folder = base / "a/b/wendle";
    Settings settings;
    settings.font_size = 20;
    ASSERT_THAT(settings.save_in(folder), IsOk());
    auto const old = read_file(folder / "settings");
    EXPECT_EQ(old, settings.to_text());

    // A folder under the temporary file's name keeps the new text from being written there. The
    // save must report failure and leave the old file, with font_size 20, untouched.
    std::filesystem::create_directory(folder / ".settings.wendle-tmp");
    settings.font_size = 22;
    EXPECT_FALSE(settings.save_in(folder));
    EXPECT_EQ(read_file(folder / "settings"), old);

    // A plain file stands where a parent folder is needed, so the folder cannot be made and the
    // save fails.
    base.write("plain-file", "x");
    EXPECT_FALSE(settings.save_in(base / "plain-file/wendle"));
}

TEST(SettingsSave, UnreadableFileIsMovedAsideNotReplaced)
{
    wendle_test::TempDir base;
    ConfigHere here(base.path());
    auto folder = base / "wendle";
    // A folder where the file should be cannot be read, whoever runs this.
    base.write("wendle/settings/inside", "what was there");
    EXPECT_EQ(Settings::load(), Settings {});

    Settings settings;
    settings.mode = Mode::Dark;
    ASSERT_THAT(settings.save_in(folder), IsOk());
    EXPECT_EQ(base.read("wendle/settings.unreadable/inside"), "what was there");
    // The comparison includes welcome_seen: the saved text states it as false, so the file's mere
    // existence does not turn it to true.
    EXPECT_EQ(Settings::load(), settings);

    base.write("wendle/settings.new/inside", "second");
    // The saved file has to go first, because a folder cannot be renamed onto a plain file.
    std::filesystem::remove(folder / "settings");
    std::filesystem::rename(folder / "settings.new", folder / "settings");
    ASSERT_THAT(settings.save_in(folder), IsOk());
    EXPECT_EQ(base.read("wendle/settings.unreadable/inside"), "what was there");
    // The second unreadable item gets a numbered name, so the one moved aside earlier is not
    // overwritten.
    EXPECT_EQ(base.read("wendle/settings.unreadable.2/inside"), "second");
    EXPECT_EQ(read_file(folder / "settings"), settings.to_text());
}

TEST(SettingsFile, HandEditsApplyAtTheNextStart)
{
    wendle_test::TempDir base;
    ConfigHere here(base.path());
    auto folder = *wendle_ui::config::config_dir();
    ASSERT_THAT(Settings {}.save_in(folder), IsOk());

    auto text = read_file(folder / "settings");
    // The ASSERT leaves only this lambda, not the test: a text that is not found is reported, and
    // the test runs on with the file unchanged at that place.
    auto replace = [&](std::string const& from, std::string const& to) {
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
    };
    replace("font_size\t16\n", "font_size\t20\n");
    replace("mode\tsystem\n", "mode\tdark\n");
    // A sentence without a tab is no setting and no unknown key, so it does no harm when read but
    // is lost at the next save.
    text += "I turned the text up because my eyes are tired\n";
    std::ofstream(folder / "settings", std::ios::binary) << text;

    auto settings = Settings::load();
    EXPECT_EQ(settings.font_size, 20);
    EXPECT_EQ(settings.mode, Mode::Dark);
    ASSERT_THAT(settings.save_in(folder), IsOk());
    auto saved = read_file(folder / "settings");
    EXPECT_TRUE(holds_line(saved, "font_size\t20"));
    EXPECT_TRUE(holds_line(saved, "mode\tdark"));
    EXPECT_EQ(saved.find("eyes"), std::string::npos);
}

} // namespace settings_tests
