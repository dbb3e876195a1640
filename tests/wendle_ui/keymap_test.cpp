/*
 * Checks that shortcuts survive the trip between text, Shortcut values and stored bind lines, and
 * that key presses reach the right command. The first half works on text alone: parse and format
 * must undo each other, and a Keymap must write back what apply_line gave it. The second half adds
 * a CommandRegistry, whose defaults are overridden by the Keymap's entries, and meets toolkit
 * events through matches, take and unclip. Tests share no objects, but within a test one Keymap
 * often carries over from step to step, so moving a step changes what later expectations mean.
 */
#include "wendle_ui/keymap.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace keymap_tests {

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
    // The four flags after the key are Cmd, Ctrl, Alt and Shift, the order in which format writes
    // them. Input may name them in another order or twice: "Shift+Cmd+P" comes back as
    // "Cmd+Shift+P". Case and spacing are exact, so "cmd" and "Cmd + P" are refused. The plus key
    // has to be spelled Plus, because + is the separator.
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
        // Rows that expect nullopt have no shortcut to dereference, so writing back is checked for
        // the valid rows alone.
        if (c.shortcut) {
            EXPECT_EQ(format(*c.shortcut), *c.written ? c.written : c.text);
        }
    }
}

TEST(ShortcutText, EveryKeyNameReadsBackAsItself)
{
    // The loop leans on key values running without gaps from 0 to IntlBackslash; a key placed
    // after IntlBackslash would go untested here. The remainders vary the modifiers without a
    // second loop: 0 sets all four, 1 sets none, 6 sets Cmd and Ctrl.
    for (int i = 0; i <= static_cast<int>(Key::IntlBackslash); ++i) {
        Shortcut shortcut { static_cast<Key>(i), i % 2 == 0, i % 3 == 0, i % 5 == 0, i % 7 == 0 };
        auto text = format(shortcut);
        EXPECT_EQ(parse(text), shortcut) << text;
    }
    // Reading back can't notice two names swapped in a table used both ways, so some names are
    // also pinned to literals. A name may differ from its enumerator, as "Down" does from
    // ArrowDown.
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::ArrowDown), "Down");
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::Num0), "0");
    EXPECT_EQ(wendle_ui::keymap::key_name(Key::IntlBackslash), "IntlBackslash");
    // Around the keys the toolkit appended late, a name off by one would bind
    // a shortcut to its neighbour.
    struct Named {
        Key key;
        std::string_view name;
    };
    for (Named n : { Named { Key::Questionmark, "Questionmark" }, Named { Key::OpenBracket, "OpenBracket" },
             Named { Key::Backtick, "Backtick" }, Named { Key::F20, "F20" },
             Named { Key::Exclamationmark, "Exclamationmark" }, Named { Key::CloseCurlyBracket, "CloseCurlyBracket" },
             Named { Key::F21, "F21" }, Named { Key::BrowserBack, "BrowserBack" } })
        EXPECT_EQ(wendle_ui::keymap::key_name(n.key), n.name);
}

TEST(KeymapLines, BindUnbindAndWriteBackInIdOrder)
{
    Keymap keymap;
    keymap.apply_line("quick_open", "Cmd+Shift+O");
    keymap.apply_line("bold", "");
    keymap.apply_line("quick_open", "Cmd+K");
    // Text that doesn't parse leaves the earlier entry alone, so quick_open keeps Cmd+K, and
    // italic, which had none, gets no line at all. The empty text given to bold is not such a
    // failure: it is stored as an unbinding and written with nothing after the last tab.
    keymap.apply_line("quick_open", "not a shortcut");
    keymap.apply_line("italic", "Cmd+nope");
    keymap.apply_line("Zoom", "F2");
    keymap.apply_line("plugin.x.run", "Cmd+Alt+R");
    // Lines are sorted by the bytes of the id, not by when they were applied, so the capital Z
    // comes before the small letters.
    EXPECT_EQ(keymap.to_lines(),
        (std::vector<std::string> {
            "bind\tZoom\tF2",
            "bind\tbold\t",
            "bind\tplugin.x.run\tCmd+Alt+R",
            "bind\tquick_open\tCmd+K",
        }));

    Keymap read_back;
    for (auto const& line : keymap.to_lines()) {
        // Splits at the two tabs. For "bind\tbold\t" id_start is 5 and id_end is 9, and the last
        // substr starts at 10, the length of the line. That is allowed and gives the empty text
        // that means unbound.
        auto id_start = line.find('\t') + 1;
        auto id_end = line.find('\t', id_start);
        read_back.apply_line(line.substr(id_start, id_end - id_start), line.substr(id_end + 1));
    }
    EXPECT_EQ(read_back, keymap);
}

} // namespace keymap_tests

// Typing shortcuts, how shortcuts show, and how key presses meet them.

#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap_input.hpp"
#include "wendle_ui/settings.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keymap_tests {

using gui::input::Event;
using gui::input::KeyEvent;
using gui::input::Modifiers;
using wendle_ui::commands::CommandRegistry;
using wendle_ui::commands::CommandSpec;
using wendle_ui::keymap::Scope;
using wendle_ui::keymap::take;
using wendle_ui::keymap::unclip;
namespace input = gui::input;

Shortcut sc(char const* text)
{
    // The check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value. On bad text the test is marked failed and goes on with a default Shortcut
    // instead of reading an empty optional.
    auto shortcut = parse(text);
    EXPECT_TRUE(shortcut) << text;
    return shortcut.value_or(Shortcut {});
}

/// Modifiers as the toolkit reports them here: the Ctrl key sets command too.
Modifiers mods(bool ctrl, bool alt = false, bool shift = false)
{
    Modifiers m;
    m.ctrl = ctrl;
    m.command = ctrl;
    m.alt = alt;
    m.shift = shift;
    return m;
}

KeyEvent press(input::Key key, Modifiers m = {}, bool repeat = false)
{
    // The two flags are pressed and repeat, so this builds key-down events; a release has to be
    // written out as a KeyEvent by hand.
    return KeyEvent { key, true, repeat, m };
}

TEST(ShortcutText, TypingShortcutsAndDisplay)
{
    struct Case {
        char const* text;
        bool typing;
        char const* shown;
    };
    // Shift alone keeps a key counted as typing, while Cmd, Ctrl or Alt ends that. Function keys,
    // Escape, Delete and a bare modifier key don't count even without modifiers. The shown text
    // folds Cmd into Ctrl, so a shortcut with both names Ctrl once.
    Case const cases[] = {
        { "P", true, "P" },
        { "Shift+A", true, "Shift+A" },
        { "Space", true, "Space" },
        { "Up", true, "Up" },
        { "Left", true, "Left" },
        { "7", true, "7" },
        { "Shift+IntlBackslash", true, "Shift+IntlBackslash" },
        { "F5", false, "F5" },
        { "Shift+F35", false, "Shift+F35" },
        { "Escape", false, "Escape" },
        { "Delete", false, "Delete" },
        { "ShiftLeft", false, "ShiftLeft" },
        { "Alt+A", false, "Alt+A" },
        { "Cmd+P", false, "Ctrl+P" },
        { "Ctrl+Tab", false, "Ctrl+Tab" },
        { "Cmd+Ctrl+Shift+P", false, "Ctrl+Shift+P" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(wendle_ui::keymap::is_typing(sc(c.text)), c.typing) << c.text;
        EXPECT_EQ(wendle_ui::keymap::display(sc(c.text)), c.shown) << c.text;
    }
}

TEST(ShortcutText, EveryKeyWithEveryModifierSetReadsBack)
{
    for (int i = 0; i <= static_cast<int>(Key::IntlBackslash); ++i) {
        for (int set = 0; set < 16; ++set) {
            // Each bit of set is one modifier: 1 is Cmd, 2 Ctrl, 4 Alt and 8 Shift, so 9 gives
            // Cmd+Shift. Counting from 0 to 15 covers all the combinations.
            Shortcut shortcut { static_cast<Key>(i), (set & 1) != 0, (set & 2) != 0, (set & 4) != 0, (set & 8) != 0 };
            ASSERT_EQ(parse(format(shortcut)), shortcut) << format(shortcut);
        }
    }
}

TEST(KeyPresses, CtrlMeetsCmdOrCtrlAltAndShiftMustBeEqual)
{
    struct Case {
        char const* shortcut;
        KeyEvent event;
        bool matches;
    };
    // mods(true) sets ctrl and command together, so one press satisfies a shortcut naming Cmd,
    // Ctrl or both. The held key must still be asked for: plain P does not match Ctrl+P. A
    // repeated key-down matches like a first one.
    Case const cases[] = {
        { "Cmd+P", press(input::Key::P, mods(true)), true },
        { "Ctrl+Tab", press(input::Key::Tab, mods(true)), true },
        { "Cmd+Ctrl+P", press(input::Key::P, mods(true)), true },
        { "Cmd+P", press(input::Key::P), false },
        { "P", press(input::Key::P, mods(true)), false },
        { "Cmd+P", press(input::Key::P, mods(true, false, true)), false },
        { "Cmd+Alt+Up", press(input::Key::ArrowUp, mods(true, true)), true },
        { "Cmd+Alt+Up", press(input::Key::ArrowUp, mods(true)), false },
        { "Shift+Delete", press(input::Key::Delete, mods(false, false, true)), true },
        { "Cmd+P", press(input::Key::O, mods(true)), false },
        { "V", press(input::Key::V, {}, true), true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wendle_ui::keymap::matches(sc(c.shortcut), c.event), c.matches) << c.shortcut;
}

TEST(KeymapLines, EntriesEqualToDefaultsAndBadIds)
{
    Keymap keymap;
    EXPECT_TRUE(keymap.apply_line("bold", "Cmd+B"));
    EXPECT_EQ(keymap.to_lines(), std::vector<std::string> { "bind\tbold\tCmd+B" }) << "kept though it is the default";
    auto registry = CommandRegistry::builtin();
    for (char const* id : { "bad\tid", "bad\nid", "bad\rid" }) {
        EXPECT_FALSE(keymap.apply_line(id, "Cmd+J"));
        EXPECT_FALSE(keymap.put(registry.specs(), id, sc("Cmd+J")));
        // Cmd+B belongs to bold. Returning nullopt shows that the id is refused before the present
        // holder is looked for; otherwise bold would lose its shortcut to an entry that can't be
        // stored, which the last line of the test would show.
        EXPECT_EQ(keymap.set(registry, id, sc("Cmd+B")), std::nullopt);
    }
    EXPECT_EQ(keymap.entries().size(), 1u) << "nothing stored for ids a line can't hold";
    EXPECT_EQ(keymap.get(registry, "bold"), sc("Cmd+B"));
}

TEST(KeymapLines, SettingsFileKeepsBindLinesByteForByte)
{
    wendle_ui::settings::Settings settings;
    settings.keymap.apply_line("quick_open", "Cmd+Shift+O");
    settings.keymap.apply_line("bold", "");
    // The second line for bold replaces the unbinding, and is kept in the text though it repeats
    // the default. The entry for plugin.gone.run has to survive as well, since its command may not
    // be registered when settings are read.
    settings.keymap.apply_line("bold", "Cmd+B");
    settings.keymap.apply_line("plugin.gone.run", "Alt+F35");
    auto text = settings.to_text();
    auto read = wendle_ui::settings::Settings::parse(text);
    EXPECT_EQ(read.keymap, settings.keymap);
    // The process id keeps test processes running at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("keymap-settings-" + std::to_string(::getpid()));
    ASSERT_TRUE(read.save_in(folder));
    // Binary mode stops line endings from being translated on reading, which could hide a
    // difference in the saved bytes.
    std::ifstream file(folder / std::string(wendle_ui::settings::FILE_NAME), std::ios::binary);
    std::stringstream saved;
    saved << file.rdbuf();
    EXPECT_EQ(saved.str(), text);
    EXPECT_NE(text.find("bind\tbold\tCmd+B\n"), std::string::npos);
    EXPECT_NE(text.find("bind\tplugin.gone.run\tAlt+F35"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(Keymap, ClashesOverUserEntriesAndDefaults)
{
    auto registry = CommandRegistry::builtin();
    Keymap keymap;
    EXPECT_EQ(keymap.get(registry, "quick_open"), sc("Cmd+P"));
    EXPECT_EQ(keymap.get(registry, "no.such"), std::nullopt);

    // set returns the id of the command that lost the shortcut, so a caller can tell the user.
    // Giving Cmd+P to new_note takes two entries: its own, and an empty one for quick_open,
    // without which quick_open's default would still claim the same press.
    EXPECT_EQ(keymap.set(registry, "new_note", sc("Cmd+P")), std::optional<std::string>("quick_open"));
    EXPECT_EQ(keymap.get(registry, "new_note"), sc("Cmd+P"));
    EXPECT_EQ(keymap.get(registry, "quick_open"), std::nullopt);
    EXPECT_EQ(keymap.to_lines(), (std::vector<std::string> { "bind\tnew_note\tCmd+P", "bind\tquick_open\t" }));

    // Back to its default: its entry goes, the holder is unbound.
    EXPECT_EQ(keymap.set(registry, "quick_open", sc("Cmd+P")), std::optional<std::string>("new_note"));
    EXPECT_EQ(keymap.to_lines(), std::vector<std::string> { "bind\tnew_note\t" });
    // Only the first holder loses it; a command without a default loses its entry.
    keymap.set(registry, "insert.table", sc("Cmd+Shift+P"));
    EXPECT_EQ(keymap.get(registry, "command_palette"), std::nullopt);
    // command_palette was already unbound when insert.table took Cmd+Shift+P, so insert.table is
    // the one holder left to report. It has no default to suppress, so its entry is erased instead
    // of being emptied.
    EXPECT_EQ(keymap.set(registry, "quote", sc("Cmd+Shift+P")), std::optional<std::string>("insert.table"));
    EXPECT_EQ(keymap.entries().count("insert.table"), 0u);
    EXPECT_EQ(keymap.set(registry, "quote", std::nullopt), std::nullopt);
    EXPECT_EQ(keymap.entries().count("quote"), 0u) << "unbinding a command without a default stores nothing";

    // Plugin defaults give way to built-ins, to user entries and to earlier plugins.
    registry.register_spec(CommandSpec("a.link", "A", "Link").from_plugin("a").with_shortcut(sc("Cmd+K")));
    // a.first and b.second ask for the same Cmd+J. Registration order settles it, so swapping
    // these two lines would swap the expected results below.
    registry.register_spec(CommandSpec("a.first", "A", "First").from_plugin("a").with_shortcut(sc("Cmd+J")));
    registry.register_spec(CommandSpec("b.second", "B", "Second").from_plugin("b").with_shortcut(sc("Cmd+J")));
    EXPECT_EQ(keymap.get(registry, "a.link"), std::nullopt);
    EXPECT_EQ(keymap.get(registry, "a.first"), sc("Cmd+J"));
    EXPECT_EQ(keymap.get(registry, "b.second"), std::nullopt);
    EXPECT_EQ(keymap.holder(registry.specs(), "a.link", sc("Cmd+K")), std::optional<std::string_view>("link"));
    // Nothing is registered again here, yet a.link gains Cmd+K on the next get. Plugin defaults
    // are therefore weighed against the present entries at lookup, not fixed at registration.
    keymap.set(registry, "link", std::nullopt);
    EXPECT_EQ(keymap.get(registry, "a.link"), sc("Cmd+K"));
    EXPECT_EQ(keymap.get(registry, "link"), std::nullopt);
    // zzz.user is not in the registry, but its entry still claims Cmd+J and silences a.first.
    keymap.apply_line("zzz.user", "Cmd+J");
    EXPECT_EQ(keymap.get(registry, "a.first"), std::nullopt) << "a user entry outranks a plugin default";
    EXPECT_EQ(keymap.holder(registry.specs(), "gone", sc("Cmd+Shift+T")), std::nullopt) << "only entries for strangers";
}

// A plugin's Ctrl+Alt+W is the press of the built-in Cmd+Alt+W (Close
// split) where Cmd and Ctrl are one key: the built-in takes the press, so the
// plugin's command holds no shortcut to show beside it. One no built-in holds
// is the plugin's.
TEST(Keymap, APluginShortcutThatIsABuiltInsPressInOtherWordsIsTheBuiltIns)
{
    auto registry = CommandRegistry::builtin();
    Keymap const keymap;
    ASSERT_EQ(keymap.get(registry, "close_split"), sc("Cmd+Alt+W"));
    registry.register_spec(CommandSpec("w.count", "W", "Count words").from_plugin("w").with_shortcut(sc("Ctrl+Alt+W")));
    registry.register_spec(
        CommandSpec("w.other", "W", "Count others").from_plugin("w").with_shortcut(sc("Ctrl+Alt+Shift+W")));
    KeyEvent const ctrl_alt_w { input::Key::W, true, false, input::Modifiers { true, true, false, false, true } };
    CommandSpec const* ran = keymap.command_for(registry.specs(), ctrl_alt_w, std::nullopt);
    // This has to stop the test, since ran is dereferenced further down.
    ASSERT_NE(ran, nullptr);
#if defined(__APPLE__)
    EXPECT_EQ(keymap.get(registry, "w.count"), sc("Ctrl+Alt+W")) << "Ctrl is a key of its own on a Mac";
#else
    EXPECT_EQ(ran->id, "close_split");
    EXPECT_EQ(keymap.get(registry, "w.count"), std::nullopt);
    EXPECT_EQ(
        keymap.holder(registry.specs(), "w.count", sc("Ctrl+Alt+W")), std::optional<std::string_view>("close_split"));
#endif
    // Shift makes this a different press from close_split's, so the plugin keeps it on both kinds
    // of platform.
    EXPECT_EQ(keymap.get(registry, "w.other"), sc("Ctrl+Alt+Shift+W"));
}

TEST(Keymap, TakeRemovesAppPressesInOrder)
{
    auto registry = CommandRegistry::builtin();
    Keymap keymap;
    std::vector<Event> events {
        input::TextEvent { "a" },
        press(input::Key::P, mods(true)),
        press(input::Key::B, mods(true)),
        press(input::Key::P, mods(true), true),
        KeyEvent { input::Key::P, false, false, mods(true) },
        press(input::Key::V),
        press(input::Key::F2),
    };
    // Three of the seven events are taken: the Cmd+P press, its repeat, and F2. A repeat runs its
    // command again, which is why quick_open appears twice. The release of P stays behind, as do
    // the text and the keys belonging to other scopes.
    auto ids = take(keymap, registry, events, Scope::App);
    EXPECT_EQ(ids, (std::vector<std::string> { "quick_open", "quick_open", "rename_note" }));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<input::TextEvent>(events[0]));
    EXPECT_EQ(std::get<KeyEvent>(events[1]).key, input::Key::B) << "left for the editor";
    EXPECT_FALSE(std::get<KeyEvent>(events[2]).pressed);
    EXPECT_EQ(std::get<KeyEvent>(events[3]).key, input::Key::V) << "board keys are the board's";

    // The same two keys swap roles under another scope: V is now taken and Cmd+B is still left.
    std::vector<Event> board { press(input::Key::V), press(input::Key::B, mods(true)) };
    EXPECT_EQ(take(keymap, registry, board, Scope::Board), std::vector<std::string> { "board.tool.select" });
    EXPECT_EQ(board.size(), 1u);
}

TEST(Keymap, UnclipGivesClaimedClipboardKeysBack)
{
    auto registry = CommandRegistry::builtin();
    registry.register_spec(CommandSpec("my.copy", "Mine", "Copy").with_shortcut(sc("Cmd+C")));
    Keymap keymap;
    auto held_cmd = mods(true);

    // A clipboard event made this way names no key, so unclip has to work it out from the kind of
    // event and the modifiers held: copy with Cmd down is looked up as Cmd+C. A claimed event is
    // replaced in place, which keeps the positions of the others.
    std::vector<Event> events { input::TextEvent { "x" }, input::CopyEvent {}, input::CutEvent {},
        input::PasteEvent { "clip" } };
    unclip(keymap, registry, events, held_cmd);
    auto const* copy = std::get_if<KeyEvent>(&events[1]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->key, input::Key::C);
    EXPECT_TRUE(copy->pressed);
    EXPECT_FALSE(copy->repeat);
    EXPECT_EQ(copy->modifiers, held_cmd);
    EXPECT_TRUE(std::holds_alternative<input::CutEvent>(events[2])) << "nothing holds Cmd+X";
    EXPECT_TRUE(std::holds_alternative<input::PasteEvent>(events[3]));

    // The held modifiers follow the key events met on the way.
    std::vector<Event> with_alt { KeyEvent { input::Key::A, false, false, mods(true, true) }, input::CopyEvent {} };
    // held_cmd has no Alt, but the release of A just before the copy reports it. That newer state
    // wins, so the copy is looked up as Cmd+Alt+C and stays a copy.
    unclip(keymap, registry, with_alt, held_cmd);
    EXPECT_TRUE(std::holds_alternative<input::CopyEvent>(with_alt[1])) << "Alt held, the binding has none";
    std::vector<Event> no_cmd { input::CopyEvent {} };
    unclip(keymap, registry, no_cmd, Modifiers {});
    EXPECT_TRUE(std::holds_alternative<input::CopyEvent>(no_cmd[0]));
    keymap.set(registry, "my.copy", std::nullopt);
    std::vector<Event> unbound { input::CopyEvent {} };
    unclip(keymap, registry, unbound, held_cmd);
    EXPECT_TRUE(std::holds_alternative<input::CopyEvent>(unbound[0]));

    // Shift+Delete cuts in text fields, but deleting a note forever holds it.
    auto shift = mods(false, false, true);
    // These events carry the press that caused them, so unclip gives back Delete with Shift, not
    // the X usually meant by a cut.
    std::vector<Event> deleting { input::CutEvent { press(input::Key::Delete, shift) },
        input::PasteEvent { "p", press(input::Key::Insert, shift) } };
    unclip(keymap, registry, deleting, shift);
    ASSERT_TRUE(std::holds_alternative<KeyEvent>(deleting[0]));
    EXPECT_EQ(std::get<KeyEvent>(deleting[0]).key, input::Key::Delete);
    EXPECT_TRUE(std::holds_alternative<input::PasteEvent>(deleting[1])) << "nothing holds Shift+Insert";
    // unclip has to run before take. Until the cut is turned back into a key press, there is no
    // KeyEvent here for take to match with note.delete_forever.
    EXPECT_EQ(take(keymap, registry, deleting, Scope::App), std::vector<std::string> { "note.delete_forever" });
}

} // namespace keymap_tests
