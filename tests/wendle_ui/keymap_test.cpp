#include "wendle_ui/keymap.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using wendle_ui::keymap::format;
using wendle_ui::keymap::Key;
using wendle_ui::keymap::Keymap;
using wendle_ui::keymap::parse;
using wendle_ui::keymap::Shortcut;

TEST(ShortcutText, ReadsModifierWordsAndAKeyName)
{
    struct Case {
        char const* text;
        std::optional<Shortcut> shortcut;
        /// What format writes back; the text itself when empty.
        char const* written = "";
    };
    Case const cases[] = {
        { "Cmd+Shift+P", Shortcut { Key::P, true, false, false, true } },
        { "Shift+Cmd+P", Shortcut { Key::P, true, false, false, true }, "Cmd+Shift+P" },
        { "Cmd+Cmd+P", Shortcut { Key::P, true, false, false, false }, "Cmd+P" },
        { "P", Shortcut { Key::P } },
        { "Ctrl+Tab", Shortcut { Key::Tab, false, true, false, false } },
        { "Cmd+Alt+OpenBracket", Shortcut { Key::OpenBracket, true, false, true, false } },
        { "Cmd+Ctrl+Alt+Shift+F35", Shortcut { Key::F35, true, true, true, true } },
        { "Cmd+Plus", Shortcut { Key::Plus, true, false, false, false } },
        { "Shift+7", Shortcut { Key::Num7, false, false, false, true } },
        { "cmd+shift+p", std::nullopt },
        { "Cmd + P", std::nullopt },
        { "Cmd+", std::nullopt },
        { "Cmd++", std::nullopt },
        { "+P", std::nullopt },
        { "Cmd+Foo", std::nullopt },
        { "Hyper+P", std::nullopt },
        { "Cmd+p", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(parse(c.text), c.shortcut) << c.text;
        if (c.shortcut) {
            EXPECT_EQ(format(*c.shortcut), *c.written ? c.written : c.text);
        }
    }
}

TEST(ShortcutText, EveryKeyNameReadsBackAsItself)
{
    for (int i = 0; i <= static_cast<int>(Key::IntlBackslash); ++i) {
        Shortcut shortcut { static_cast<Key>(i), i % 2 == 0, i % 3 == 0, i % 5 == 0, i % 7 == 0 };
        auto text = format(shortcut);
        EXPECT_EQ(parse(text), shortcut) << text;
    }
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::ArrowDown), "Down");
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::Num0), "0");
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::IntlBackslash), "IntlBackslash");
}

TEST(KeymapLines, BindUnbindAndWriteBackInIdOrder)
{
    Keymap keymap;
    keymap.apply_line("quick_open", "Cmd+Shift+O");
    keymap.apply_line("bold", "");
    keymap.apply_line("quick_open", "Cmd+K");
    keymap.apply_line("quick_open", "not a shortcut");
    keymap.apply_line("italic", "Cmd+nope");
    keymap.apply_line("Zoom", "F2");
    keymap.apply_line("plugin.x.run", "Cmd+Alt+R");
    EXPECT_EQ(keymap.to_lines(),
        (std::vector<std::string> {
            "bind\tZoom\tF2",
            "bind\tbold\t",
            "bind\tplugin.x.run\tCmd+Alt+R",
            "bind\tquick_open\tCmd+K",
        }));

    Keymap read_back;
    for (auto const& line : keymap.to_lines()) {
        auto id_start = line.find('\t') + 1;
        auto id_end = line.find('\t', id_start);
        read_back.apply_line(line.substr(id_start, id_end - id_start), line.substr(id_end + 1));
    }
    EXPECT_EQ(read_back, keymap);
}

} // namespace
