// A plugin's own settings page drawn headless over a store file in a
// throwaway folder: defaults, an unreadable store, each kind's change as
// python3's TOML reader sees the file, secrets in the keychain, Reset, a
// script's write while the page is open; and the number and colour rules.

#include "wendle_ui/plugins_page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "settings_page_screen.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"

namespace plugin_settings_page_tests {

namespace pp = wendle_ui::plugins_page;
namespace sa = page_test::sp::action;
using wendle_plugin::store::Store;
using wendle_plugin::store::Value;

// Calls the three helpers directly with no page drawn, so a failure here points at the number or
// colour rule itself and not at the drawing.
TEST(PluginSettingNumbers, RoundingFieldTextsAndColours)
{
    std::int64_t const top = std::numeric_limits<std::int64_t>::max();
    std::int64_t const bottom = std::numeric_limits<std::int64_t>::min();
    struct Round {
        double x;
        std::int64_t n;
    };
    // Halves go away from zero, so -2.5 gives -3 where rounding half up would give -2. NaN gives 0
    // and values past 64 bits stop at the nearer end, because converting such a double to an
    // integer is undefined in C++. The last literal has no exact double: it becomes 2^63, one past
    // `top`, and has to be clamped as well.
    for (Round const& r : std::vector<Round> { { 2.5, 3 }, { -2.5, -3 }, { 2.49, 2 }, { -0.4, 0 }, { std::nan(""), 0 },
             { 1e300, top }, { -1e300, bottom }, { 9223372036854775807.0, top } }) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(pp::rounded(r.x), r.n);
    }
    struct Typed {
        std::string text;
        std::optional<std::int64_t> n;
    };
    // Spaces around the number and a leading plus are accepted, and fractions round as above. Text
    // with anything left over, such as "3x", gives no number at all. "nan" is refused here
    // although rounded() maps NaN to 0, so a typed word can't turn into a stored 0.
    for (Typed const& t : std::vector<Typed> { { "2.5", 3 }, { " 7 ", 7 }, { "-1.5", -2 }, { "+4", 4 }, { "abc", {} },
             { "", {} }, { "3x", {} }, { "nan", {} }, { "inf", {} } }) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(pp::integer_text(t.text), t.n);
    }
    EXPECT_EQ(pp::color_text(gui::Color32::from_rgb(0x12, 0xab, 0xff)), "#12abff");
    // Red 200 at half alpha is kept premultiplied as 100 (with alpha 128).
    gui::Color32 const half = gui::Color32::from_rgba_premultiplied(100, 50, 0, 128);
    // The text holds the colour with its alpha divided out again: 100 * 255 / 128 is 199.2, so c7,
    // and 50 * 255 / 128 is 99.6, so 64. Red comes back as 199 and not 200, the loss of keeping it
    // premultiplied in 8 bits. The two literals join into "#c7640080".
    EXPECT_EQ(pp::color_text(half),
        "#c76400"
        "80");
}

// The top-level keys have to come before the first [[settings]], since in TOML a key after a table
// header belongs to that table. Tests add their own settings after this text.
std::string const MANIFEST_HEAD = R"(id = "acme.tasks"
name = "Tasks"
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.rn"
)";

// The settings most tests share. Their order matters: the Reset test expects the changes told in
// just this order, so a setting added here has to be added to its list too. "sync", "every" and
// "token" stand together because they share a caption, and "Tasks" fills the title's limit of 5
// exactly.
std::string const MANIFEST = MANIFEST_HEAD + R"([[settings]]
key = "sync"
type = "switch"
label = "Sync tasks"
group = "Syncing"
[[settings]]
key = "every"
type = "number"
label = "Every"
integer = true
style = "field"
min = 1
max = 60
default = 5
group = "Syncing"
visible_if = "sync"
[[settings]]
key = "token"
type = "text"
label = "Token"
secret = true
group = "Syncing"
[[settings]]
key = "sort"
type = "choice"
label = "Sort by"
options = ["due", "name"]
[[settings]]
key = "title"
type = "text"
label = "Title"
max_length = 5
default = "Tasks"
[[settings]]
key = "size"
type = "number"
label = "Size"
min = 0
max = 1
step = 0.1
default = 0.9
[[settings]]
key = "days"
type = "multichoice"
label = "Days"
options = ["mon", "tue"]
[[settings]]
key = "tags"
type = "list"
label = "Tags"
[[settings]]
key = "order"
type = "choice"
label = "Order"
description = "How the list runs."
options = [{ value = "up", label = "Up", description = "Oldest first." }, { value = "down", label = "Down" }]
[[settings]]
key = "tint"
type = "color"
label = "Tint"
alpha = true
[[settings]]
key = "glow"
type = "number"
label = "Glow"
style = "slider"
min = 0
max = 1
step = 0.1
default = 0.5
unit = "lm"
[[settings]]
key = "look"
type = "choice"
label = "Look"
style = "segmented"
options = ["a", "b", "c"]
[[settings]]
key = "shape"
type = "choice"
label = "Shape"
style = "segmented"
options = ["a", "a label long enough to ask for more room"]
[[settings]]
key = "inbox"
type = "note"
label = "Inbox"
[[settings]]
key = "archive"
type = "folder"
label = "Archive"
)";

// One page with its own folder, keychain and screen, so no test sees another's store. Members are
// built from top to bottom and destroyed in reverse: `dir` must stay above `store`, which is made
// from it, and the page goes before the folder it writes in.
struct Page {
    wendle_test::TempDir dir;
    // Only a path at first. Neither the file nor its folders exist until the page saves or a test
    // calls write().
    std::filesystem::path store = dir.path() / "plugin-data" / "acme.tasks" / "store.toml";
    std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> keychain
        = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    std::unique_ptr<pp::PluginSettingsPage> page;
    page_test::PageScreen screen;

    // Without `through` the page uses `keychain`. With it the page uses only `through`, and the
    // test has to point `keychain` at the memory behind it, since kept() looks there. A null `hub`
    // gives a page with nobody to ask for suggestions.
    explicit Page(std::string const& declared = MANIFEST,
        std::shared_ptr<wendle_ui::plugin_view::HubCell> hub = nullptr,
        std::shared_ptr<wendle_plugin::secrets::Keychain> through = nullptr)
    {
        auto manifest = wendle_plugin::manifest::Manifest::parse(declared);
        if (!manifest) {
            // A constructor can't use Google Test's ASSERT macros, which return from the function,
            // so a manifest that doesn't parse is reported and the run stopped before
            // `manifest->settings` is read from a failed result.
            ADD_FAILURE() << manifest.error().front();
            std::abort();
        }
        page = std::make_unique<pp::PluginSettingsPage>(
            "acme.tasks", "Tasks", manifest->settings, store, through ? through : keychain, std::move(hub));
        // The body captures `this`, so a Page has to stay where it was built; a moved one would
        // leave the screen drawing through the old address.
        screen.body = [this](gui::Ui& ui, page_test::sp::PageContext& context) { page->show(ui, context); };
    }
    // Builds the same chain of ids the page gives a setting's control. Parts of a control hang
    // below it, as "less" does for a stepper or a number for a chip or segment, so a change to the
    // page's id scheme has to be matched here.
    gui::Id id(std::string const& key) const
    {
        return gui::id::child(gui::id::child(gui::id::make("plugin-setting"), "acme.tasks"), key);
    }
    // The id comes from the row's title, "Defaults", and not from the word on its button, "Reset".
    static gui::Id reset() { return gui::id::child(gui::id::make("button-row"), "Defaults"); }
    // Puts text in the file without going through Store, so a test can leave content that Store's
    // own checks would refuse.
    void write(std::string const& text)
    {
        std::filesystem::create_directories(store.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next frame reads the whole text.
        std::ofstream(store, std::ios::binary) << text;
    }
    // Gives the file exactly as it is, broken TOML included; a missing file reads as an empty
    // string.
    std::string bytes() const
    {
        std::ifstream in(store, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    /// The [settings] table as python3's TOML reader gives it, in repr.
    std::string settings_read() const
    {
        // A separate reader checks the file, so a mistake shared by the store's own writer and
        // reader still shows. Items are sorted by key, which makes the result independent of the
        // order in the file, and the list of secret names follows: "[('sync', True)]
        // ['setting.token']" and a newline. tomllib came with Python 3.11. A file that is missing
        // or doesn't parse gives an empty string, which differs from the "[] []" of an empty
        // store.
        std::string const command = "python3 -c 'import sys,tomllib; d=tomllib.load(open(sys.argv[1],\"rb\"));"
                                    "print(sorted(d.get(\"settings\",{}).items()), d.get(\"secrets\",[]))' '"
            + store.string() + "'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (pipe)
            ::pclose(pipe);
        return out;
    }
    // Picks the setting changes out of the actions the screen holds and keeps their order, which
    // the Reset test compares.
    std::vector<sa::PluginSettingChanged> told() const
    {
        std::vector<sa::PluginSettingChanged> keys;
        for (auto const& action : screen.actions)
            if (auto const* changed = std::get_if<sa::PluginSettingChanged>(&action))
                keys.push_back(*changed);
        return keys;
    }
    void click(gui::Id control)
    {
        gui::Rect const r = screen.bounds(control);
        // A control that wasn't drawn fails here instead of sending a click to an empty spot. The
        // ASSERT leaves only this helper, so the test itself goes on after the failure.
        ASSERT_GT(r.width(), 0.0f);
        screen.run(gui_test::click_at(r.center()));
    }
    // The click gives the field the keyboard; the text and Enter then arrive in separate frames,
    // so the field has taken in the text before it is asked to keep it.
    void type_and_enter(gui::Id field, std::string const& text)
    {
        click(field);
        screen.run({ gui::input::TextEvent { text } });
        screen.run({ gui_test::key(gui::Key::Enter) });
    }
    /// Frames until the keychain holds `secret` (none: holds nothing) for the token.
    bool kept(std::optional<std::string> const& secret)
    {
        // The keychain is written on a worker, so this polls and draws a frame between tries to
        // let the page take up the result. Looking at the keychain alone would be too early: it
        // can hold the secret while the page still says "Saving" and hasn't listed the name in the
        // store, and a settings_read() right after would then race.
        return wendle_test::eventually(
            [&] { return keychain->get("acme.tasks/setting.token").value() == secret && !screen.shown("Saving"); },
            [&] { screen.run(); });
    }
};

/// A keychain whose writes wait until the test lets them through, as a
/// locked keyring holds them. One asked on the thread that holds the gate,
/// the window's, fails at once rather than never returning.
class HeldKeychain final : public wendle_plugin::secrets::Keychain {
public:
    explicit HeldKeychain(std::shared_ptr<wendle_plugin::secrets::Keychain> inner)
        : m_inner(std::move(inner))
    {
    }
    // Reads pass straight through even while writes are held, so looking up a secret doesn't stop
    // at the gate.
    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override
    {
        return m_inner->get(account);
    }
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override
    {
        if (!wait())
            return wendle_shared::fail(wendle_shared::ErrorKind::WouldBlock, "asked on the window's thread");
        return m_inner->set(account, secret);
    }
    wendle_shared::Result<void> remove(std::string_view account) override
    {
        if (!wait())
            return wendle_shared::fail(wendle_shared::ErrorKind::WouldBlock, "asked on the window's thread");
        return m_inner->remove(account);
    }
    // Closes the gate for writes that reach it from now on; one that has already passed goes on to
    // the inner keychain.
    void hold()
    {
        std::lock_guard lock(m_lock);
        m_open = false;
    }
    // Opens the gate for every waiting write and for later ones, until hold() is called again. The
    // lock is dropped before the notify so that a woken thread doesn't find it still taken.
    void release()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }
    // With the gate open a write raises and lowers the count under one hold of the lock, so a
    // count of 1 seen here means a write is really stopped at the gate.
    std::size_t waiting()
    {
        std::lock_guard lock(m_lock);
        return m_waiting;
    }

private:
    bool wait()
    {
        // The thread that would wait here is the one that has to call release(), so waiting would
        // hang the test. m_holder never changes after construction and can be read without the
        // lock.
        if (std::this_thread::get_id() == m_holder) {
            ADD_FAILURE() << "the keychain was written on the window's thread";
            return false;
        }
        std::unique_lock lock(m_lock);
        ++m_waiting;
        // The wait gives up the lock while it sleeps, which lets waiting() and release() take it;
        // the condition is checked again after each wake, so a spurious one lets nothing through.
        m_opened.wait(lock, [&] { return m_open; });
        --m_waiting;
        return true;
    }

    std::shared_ptr<wendle_plugin::secrets::Keychain> m_inner;
    // Taken when the object is built, so a HeldKeychain must be made on the thread that draws the
    // frames.
    std::thread::id const m_holder = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_opened;
    // Guarded by m_lock, as m_waiting is. The gate starts open, so writes pass until a test calls
    // hold().
    bool m_open = true;
    std::size_t m_waiting = 0;
};

TEST(PluginSettingsPage, BuildsFromDefaultsGroupsAndVisibleIf)
{
    Page p;
    EXPECT_EQ(p.page->id(), "plugin:acme.tasks");
    gui::FullOutput const& out = p.screen.run();
    EXPECT_TRUE(kit_test::text_starting(out, "SYNCING"));
    std::size_t captions = 0;
    // Adds 1 for a text that equals the caption and 0 otherwise. The manifest says "Syncing"; the
    // page paints it in capitals.
    for (auto const& t : kit_test::texts_of(out))
        captions += t.galley->job.text == "SYNCING";
    EXPECT_EQ(captions, 1u) << "one caption for the group's settings in a row";
    EXPECT_FALSE(p.screen.shown("Every")) << "hidden while its switch is off";
    EXPECT_TRUE(p.screen.shown("Sort by"));
    EXPECT_FALSE(std::filesystem::exists(p.store)) << "drawing writes nothing";

    p.click(p.id("sync"));
    EXPECT_EQ(p.told(), (std::vector<sa::PluginSettingChanged> { { "acme.tasks", "sync" } }));
    // Only the changed setting is in the file; the defaults of the others are not written along
    // with it.
    EXPECT_EQ(p.settings_read(), "[('sync', True)] []\n");
    EXPECT_TRUE(p.screen.shown("Every")) << "the switch on shows the row in the next frame";
}

TEST(PluginSettingsPage, WordsOfTheRows)
{
    Page p;
    gui::FullOutput const& out = p.screen.run();
    // Looks for the words anywhere in a painted text, and only in the first frame, the one `out`
    // was taken from.
    auto painted = [&](std::string const& part) {
        for (auto const& t : kit_test::texts_of(out))
            if (t.galley->job.text.find(part) != std::string::npos)
                return true;
        return false;
    };
    for (char const* words : { "Defaults", "Puts every setting back as the plugin ships it, secret ones included.",
             "Reset", "Add…", "A note's path in the vault", "A folder's path in the vault", "0.5 lm" }) {
        SCOPED_TRACE(words);
        EXPECT_TRUE(painted(words));
    }
    // The picked option's description follows the setting's own.
    EXPECT_TRUE(painted("How the list runs.\nOldest first."));
    // Nothing was stored for "order" and it has no default, yet "Oldest first." was painted: the
    // first option counts as picked. "Down" has no description of its own, which is the case
    // checked next.
    p.screen.pick(p.id("order"), "Down");
    EXPECT_TRUE(p.screen.shown("Order"));
    gui::FullOutput const& after = p.screen.run();
    bool plain = false;
    // Compares the whole text, because a search for a part would also match the joined "How the
    // list runs." and "Oldest first.".
    for (auto const& t : kit_test::texts_of(after))
        plain = plain || t.galley->job.text == "How the list runs.";
    EXPECT_TRUE(plain) << "an option without words leaves the setting's alone";
}

TEST(PluginSettingsPage, SegmentsAreAsWideAsTheirWidestLabel)
{
    Page p;
    p.screen.run();
    // A segment's id is its setting's with the option's position below it, counted from 0.
    auto segment = [&](std::string const& key, std::uint64_t i) {
        return p.screen.bounds(gui::id::child(p.id(key), i)).width();
    };
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(segment("look", i), 88.0f) << "short labels: the least";
    EXPECT_GT(segment("shape", 0), 88.0f);
    EXPECT_FLOAT_EQ(segment("shape", 0), segment("shape", 1)) << "every segment as wide as the widest";
    // A narrow column holds the whole within what the title leaves, not below 200.
    p.screen.width = 380.0f;
    p.screen.run();
    // Two segments of 96 and the 8 make 200, so the wide label no longer sets the width.
    EXPECT_FLOAT_EQ(segment("shape", 0) * 2.0f + 8.0f, 200.0f);
}

TEST(PluginSettingsPage, ASlidersNumberStaysWithinItsRowAtEveryWidth)
{
    // A long number and unit ("50000 words") beside the slider: it ends
    // within the row and starts past the track, in a narrow column as in a
    // wide one, and the track doesn't move when the value grows.
    Page p(MANIFEST_HEAD + R"([[settings]]
key = "goal"
type = "number"
label = "Goal of the whole book"
description = "How many words the chapters come to."
default = 50000
min = 1000
max = 200000
step = 1000
integer = true
unit = "words"
style = "slider"
)");
    // Each round draws the default, then a larger value written from outside, and compares the two
    // frames at the same width.
    for (float const width : { 320.0f, 380.0f, 520.0f, 700.0f, 1100.0f }) {
        SCOPED_TRACE(width);
        p.screen.width = width;
        gui::FullOutput const& out = p.screen.run();
        std::optional<gui::shape::TextShape> const number = kit_test::text_starting(out, "50000 words");
        ASSERT_TRUE(number);
        gui::Rect const said = kit_test::text_rect(*number);
        // Kept as a copy, since it is compared with the track of a later frame. The width check
        // after it matters because an empty rectangle could pass the comparisons below without a
        // slider being there.
        gui::Rect const track = kit_test::node(out, p.id("goal")).bounds;
        ASSERT_GT(track.width(), 0.0f);
        // The row's right end is 20 plus the column's width, so at 320 the number has to stop by
        // 340.
        EXPECT_LE(said.max.x, 20.0f + width) << "the number ends within the row";
        EXPECT_GE(said.min.x, track.max.x) << "and starts past the track";
        p.write("[settings]\ngoal = 200000\n");
        gui::FullOutput const& most = p.screen.run();
        std::optional<gui::shape::TextShape> const largest = kit_test::text_starting(most, "200000 words");
        ASSERT_TRUE(largest);
        EXPECT_LE(kit_test::text_rect(*largest).max.x, 20.0f + width) << "its largest value too";
        EXPECT_FLOAT_EQ(kit_test::node(most, p.id("goal")).bounds.max.x, track.max.x) << "the track stays put";
        // Without this the next width would start from the stored 200000 and the search for "50000
        // words" would fail.
        std::filesystem::remove(p.store);
    }
}

// A number's unit, given in the plural, reads in the singular after a one,
// beside a stepper (the settings' own too) or a slider.
TEST(PluginSettingsPage, AUnitAfterAOneIsSingular)
{
    struct Case {
        char const* unit;
        char const* style;
        int value;
        char const* said;
    };
    // The endings need different treatment: "entries" becomes "entry", "boxes" loses "es", but
    // "spaces" loses only its "s", where dropping "es" would leave "spac". "ms" and "class" end in
    // s without being plurals and stay as they are, and a 2 keeps the plural.
    Case const cases[] = {
        { "letters", "stepper", 1, "1 letter" },
        { "letters", "stepper", 2, "2 letters" },
        { "letters", "slider", 1, "1 letter" },
        { "entries", "stepper", 1, "1 entry" },
        { "boxes", "stepper", 1, "1 box" },
        { "spaces", "stepper", 1, "1 space" },
        { "ms", "stepper", 1, "1 ms" },
        { "class", "stepper", 1, "1 class" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.said);
        // The value goes in as the setting's default, so a fresh page shows it with nothing
        // stored.
        Page p(MANIFEST_HEAD
            + fmt::format("[[settings]]\nkey = \"least\"\ntype = \"number\"\nlabel = \"Shortest word\"\n"
                          "default = {}\nmin = 0\nmax = 20\nstep = 1\ninteger = true\nunit = \"{}\"\nstyle = \"{}\"\n",
                c.value, c.unit, c.style));
        gui::FullOutput const& out = p.screen.run();
        std::optional<gui::shape::TextShape> const said = kit_test::text_starting(out, c.said);
        ASSERT_TRUE(said);
        // The search matches a beginning, and "1 letters" also begins with "1 letter", so the
        // whole text is compared too.
        EXPECT_EQ(said->galley->job.text, c.said);
    }
}

TEST(PluginSettingsPage, AnUnreadableStoreShowsTheNoteAndNothingWrites)
{
    Page p;
    // The array is never closed, so the file isn't TOML at all.
    std::string const broken = "settings = [nope\n";
    p.write(broken);
    EXPECT_TRUE(p.screen.shown("Its store can't be read ("));
    p.click(p.id("sync"));
    // Reset is tried as well as a plain change, since either one saving over the file would lose
    // what it holds.
    p.click(Page::reset());
    EXPECT_EQ(p.bytes(), broken);
    EXPECT_TRUE(p.told().empty());
    EXPECT_TRUE(p.screen.shown("Its store can't be read ("));
}

TEST(PluginSettingsPage, ChangesAreCheckedAndStored)
{
    Page p;
    // "every" is drawn only while "sync" is on, so the switch comes first. Each step below builds
    // on the file the one before it left.
    p.click(p.id("sync"));
    // The integer field: 2.5 is kept as 3; text that isn't a number keeps nothing.
    p.screen.commit(p.id("every"), "2.5");
    EXPECT_EQ(p.settings_read(), "[('every', 3), ('sync', True)] []\n");
    // The click on "sync" is no longer among the actions, only the change this commit made.
    EXPECT_EQ(p.told(), (std::vector<sa::PluginSettingChanged> { { "acme.tasks", "every" } }));
    p.screen.commit(p.id("every"), "abc");
    EXPECT_EQ(p.settings_read(), "[('every', 3), ('sync', True)] []\n");
    // Out of range: refused, the check's text shown until a good save.
    p.screen.commit(p.id("every"), "99");
    EXPECT_EQ(p.settings_read(), "[('every', 3), ('sync', True)] []\n");
    // A refused value must not be announced either, or a listener would hear of a change the store
    // doesn't have.
    EXPECT_TRUE(p.told().empty());
    EXPECT_TRUE(p.screen.shown("“every” takes"));
    p.screen.commit(p.id("every"), "7");
    // Only a good save takes the refusal away, which is why a valid 7 follows the 99.
    EXPECT_FALSE(p.screen.shown("“every” takes"));
    // A dropdown's pick stores the option's value.
    p.screen.pick(p.id("sort"), "name");
    EXPECT_EQ(p.settings_read(), "[('every', 7), ('sort', 'name'), ('sync', True)] []\n");
    // The stepper keeps the single-precision value it stepped to, widened.
    p.click(gui::id::child(p.id("size"), "less"));
    // In single precision 0.9 less 0.1 comes to the float just under 0.8, and the file shows that
    // float with a double's digits.
    EXPECT_EQ(p.settings_read(), "[('every', 7), ('size', 0.7999999523162842), ('sort', 'name'), ('sync', True)] []\n");
    // A chip adds its option or takes it away again; a list takes an entered item.
    p.click(gui::id::child(p.id("days"), std::uint64_t { 1 }));
    // Chips are numbered by the order of the options, so 1 is "tue" and 0 is "mon". The stored
    // list keeps the order of picking, ['tue', 'mon'], and not that of the options.
    p.click(gui::id::child(p.id("days"), std::uint64_t { 0 }));
    EXPECT_NE(p.settings_read().find("('days', ['tue', 'mon'])"), std::string::npos) << p.settings_read();
    p.click(gui::id::child(p.id("days"), std::uint64_t { 1 }));
    EXPECT_NE(p.settings_read().find("('days', ['mon'])"), std::string::npos) << p.settings_read();
    // The spaces around the item are cut off before it is stored.
    p.type_and_enter(p.id("tags"), " work ");
    EXPECT_NE(p.settings_read().find("('tags', ['work'])"), std::string::npos) << p.settings_read();
    p.type_and_enter(p.id("tags"), "home");
    EXPECT_NE(p.settings_read().find("('tags', ['work', 'home'])"), std::string::npos) << p.settings_read();
    // The remove button is numbered by the item's place in the list, so 0 takes "work" away and
    // leaves "home".
    p.click(gui::id::child(gui::id::child(gui::id::child(p.id("tags"), "chips"), "remove"), std::uint64_t { 0 }));
    EXPECT_NE(p.settings_read().find("('tags', ['home'])"), std::string::npos) << p.settings_read();
    // A colour typed beside its swatch, transparency and all.
    gui::Id const tint = gui::id::child(p.id("tint"), "text");
    p.screen.commit(tint, "#11223380");
    EXPECT_NE(p.settings_read().find("('tint', '#11223380')"), std::string::npos) << p.settings_read();
    // Four digits fit neither form the check accepts, six or eight.
    p.screen.commit(tint, "#1122");
    EXPECT_NE(p.settings_read().find("('tint', '#11223380')"), std::string::npos) << "refused, the last kept stays";
    EXPECT_TRUE(p.screen.shown("“tint” takes a color like #88c0d0 or #88c0d080"));
}

TEST(PluginSettingsPage, ASecretGoesToTheKeychainOnly)
{
    Page p;
    p.click(p.id("sync"));
    // The searches below look for the part after the space, so they would also find a copy of the
    // secret that was split there.
    std::string const token = "tok en-12345";
    // Typed in the clear with the eye open: the next secret starts hidden.
    gui::Id const revealed = gui::id::child(p.id("token"), "revealed");
    p.click(gui::id::child(p.id("token"), "eye"));
    EXPECT_EQ(gui::memory_of(p.screen.frames.ctx()).get_copy<bool>(revealed), true);
    p.type_and_enter(p.id("token"), token);
    // The flag is gone from memory rather than set to false, so the field falls back to hidden.
    EXPECT_EQ(gui::memory_of(p.screen.frames.ctx()).get_copy<bool>(revealed), std::nullopt);
    ASSERT_TRUE(p.kept(token));
    EXPECT_EQ(p.bytes().find("en-12345"), std::string::npos);
    // The file lists the secret's name only; the keychain's account puts the plugin's id in front
    // of it, "acme.tasks/setting.token".
    EXPECT_EQ(p.settings_read(), "[('sync', True)] ['setting.token']\n");
    EXPECT_TRUE(p.screen.shown("Saved; type to replace it"));
    gui::FullOutput const& out = p.screen.run();
    for (auto const& t : kit_test::texts_of(out))
        EXPECT_EQ(t.galley->job.text.find("en-12345"), std::string::npos);

    // Reset clears every setting in one save and tells every key; the
    // secret goes from the keychain after, and its name from the store.
    std::size_t const before = p.told().size();
    p.click(Page::reset());
    std::vector<sa::PluginSettingChanged> every;
    // All fifteen settings in the manifest's order, those that were never changed included.
    for (char const* key : { "sync", "every", "token", "sort", "title", "size", "days", "tags", "order", "tint", "glow",
             "look", "shape", "inbox", "archive" })
        every.push_back({ "acme.tasks", key });
    std::vector<sa::PluginSettingChanged> const told = p.told();
    // Stops the test before the iterators below could run past the end. More actions than these
    // are allowed after them.
    ASSERT_GE(told.size(), before + every.size());
    EXPECT_EQ(std::vector<sa::PluginSettingChanged>(told.begin() + static_cast<std::ptrdiff_t>(before),
                  told.begin() + static_cast<std::ptrdiff_t>(before + every.size())),
        every);
    ASSERT_TRUE(p.kept(std::nullopt));
    EXPECT_EQ(p.settings_read(), "[] []\n");
}

// A keychain that keeps the secret waiting (a locked keyring) holds a
// worker, never the window: the page goes on drawing and taking input, and
// says what came of it once it comes.
TEST(PluginSettingsPage, AKeychainThatWaitsHoldsAWorkerNotTheWindow)
{
    auto memory = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    auto held = std::make_shared<HeldKeychain>(memory);
    Page p(MANIFEST, nullptr, held);
    // Changes only where kept() looks; the page goes on using `held`, given to it above.
    p.keychain = memory;
    p.click(p.id("sync"));
    held->hold();
    p.type_and_enter(p.id("token"), "tok-1");
    // Waits until the worker has reached the gate, so the checks after this run while the write is
    // certainly held.
    ASSERT_TRUE(wendle_test::eventually([&] { return held->waiting() == 1; }));
    EXPECT_TRUE(p.screen.shown("Saving it in the keychain"));
    // Frames and input go on meanwhile: the switch turns off.
    p.click(p.id("sync"));
    EXPECT_EQ(p.settings_read(), "[('sync', False)] []\n") << "a change made while the secret waits";
    // The write hasn't reached the inner keychain, which is why the store above doesn't list the
    // name yet.
    EXPECT_EQ(memory->get("acme.tasks/setting.token").value(), std::nullopt);
    held->release();
    ASSERT_TRUE(p.kept("tok-1"));
    EXPECT_TRUE(p.screen.shown("Saved in the keychain"));
    EXPECT_EQ(p.settings_read(), "[('sync', False)] ['setting.token']\n");

    // Removed by Reset: the same, the other way.
    p.click(p.id("sync"));
    held->hold();
    p.click(Page::reset());
    ASSERT_TRUE(wendle_test::eventually([&] { return held->waiting() == 1; }));
    // The settings go at once but the name waits for the removal. Dropped earlier, it would leave
    // a secret in the keychain that the store no longer mentions.
    EXPECT_EQ(p.settings_read(), "[] ['setting.token']\n") << "listed while it is still there";
    held->release();
    ASSERT_TRUE(p.kept(std::nullopt));
    EXPECT_EQ(p.settings_read(), "[] []\n");
}

TEST(PluginSettingsPage, ATooLongSecretIsRefused)
{
    Page p;
    p.click(p.id("sync"));
    // 16385 characters, one more than the limit.
    p.type_and_enter(p.id("token"), std::string(16 * 1024 + 1, 'x'));
    EXPECT_TRUE(p.screen.shown("a secret holds up to 16 KB"));
    EXPECT_EQ(p.keychain->get("acme.tasks/setting.token").value(), std::nullopt);
}

TEST(PluginSettingsPage, AHalfTypedSecretIsDroppedOnceThePageLeavesTheScreen)
{
    Page p;
    p.click(p.id("sync"));
    p.click(p.id("token"));
    p.screen.run({ gui::input::TextEvent { "half" } });
    // Kept so that the page can be put back after a frame drawn without it; the page object and
    // the screen's memory live on, so only leaving the screen can drop the text.
    auto const body = p.screen.body;
    p.screen.body = [](gui::Ui&, page_test::sp::PageContext&) {};
    p.screen.run();
    p.screen.body = body;
    p.click(p.id("token"));
    // Enter would store "half" if the text had survived; an empty field keeps nothing and tells
    // nothing.
    p.screen.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.keychain->get("acme.tasks/setting.token").value(), std::nullopt);
    EXPECT_TRUE(p.told().empty());
}

std::string const SUGGESTED = MANIFEST_HEAD + R"([[settings]]
key = "people"
type = "list"
label = "People"
suggest = true
)";

// The text is what the list shows and the value is what gets stored, so picking "Adele" keeps
// "adele@acme".
wendle_plugin::view::Suggestion person(std::string text, std::string value)
{
    wendle_plugin::view::Suggestion one;
    one.text = std::move(text);
    one.value = Value(std::move(value));
    return one;
}

TEST(PluginSettingsPage, AListAsksItsScriptThroughTheHubAndKeepsAPickedValue)
{
    namespace pv = wendle_ui::plugin_view;
    auto const hub = std::make_shared<pv::HubCell>();
    Page p(SUGGESTED, hub);
    pv::ViewKey const settings("acme.tasks", "@settings");
    // Returns a copy of what was typed, so the hub is borrowed only for the length of the call.
    auto asked = [&] { return hub->borrow()->typed; };
    p.click(p.id("people"));
    p.screen.run({ gui::input::TextEvent { "ad" } });
    EXPECT_TRUE(asked().empty()) << "not while typing goes on";
    // The clock is moved by hand, so nothing sleeps. The first pause brings the question, and the
    // second shows that the same text isn't asked again.
    p.screen.time += pv::SUGGEST_PAUSE;
    p.screen.run();
    p.screen.time += pv::SUGGEST_PAUSE;
    p.screen.run();
    EXPECT_EQ(asked(), (std::vector<pv::Typed> { { settings, "people", "ad" } })) << "once, for the text typed";

    // The script's answer as the application keeps it; the second row is picked.
    hub->borrow()->offer(
        "acme.tasks", "@settings", "people", "ad", { person("Adam", "adam@acme"), person("Adele", "adele@acme") });
    EXPECT_TRUE(p.screen.shown("Adele"));
    EXPECT_TRUE(p.page->wants_keys()) << "the list's keys are its own, not the overlay's";
    // No row is lit at first: the first press lights "Adam" and the second "Adele".
    p.screen.run({ gui_test::key(gui::Key::ArrowDown) });
    p.screen.run({ gui_test::key(gui::Key::ArrowDown) });
    p.screen.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.settings_read(), "[('people', ['adele@acme'])] []\n");
    EXPECT_EQ(p.told(), (std::vector<sa::PluginSettingChanged> { { "acme.tasks", "people" } }));
    EXPECT_FALSE(hub->borrow()->offered("acme.tasks", "@settings", "people")) << "put away once picked";
    EXPECT_FALSE(p.screen.shown("Adam"));

    // The entry kept the keyboard; Enter with no row lit keeps the text itself.
    p.screen.run({ gui::input::TextEvent { " zoe " } });
    // No click comes before this typing, so it works only if the entry still has the keyboard
    // after the pick.
    p.screen.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.settings_read(), "[('people', ['adele@acme', 'zoe'])] []\n");
    EXPECT_FALSE(p.page->wants_keys()) << "with no list, Escape is the overlay's again";

    // Escape puts a list away, and the overlay then has Escape back.
    p.screen.run({ gui::input::TextEvent { "x" } });
    p.screen.time += pv::SUGGEST_PAUSE;
    p.screen.run();
    hub->borrow()->offer("acme.tasks", "@settings", "people", "x", { person("Xena", "xena@acme") });
    EXPECT_TRUE(p.screen.shown("Xena"));
    p.screen.run({ gui_test::key(gui::Key::Escape) });
    EXPECT_FALSE(p.screen.shown("Xena"));
    EXPECT_FALSE(p.page->wants_keys());
}

TEST(PluginSettingsPage, WithoutAHubASuggestedListIsAPlainEntry)
{
    // With no hub given, the `suggest` in the manifest has no effect on how an entered item is
    // kept.
    Page p(SUGGESTED);
    p.type_and_enter(p.id("people"), "zoe");
    EXPECT_EQ(p.settings_read(), "[('people', ['zoe'])] []\n");
}

TEST(PluginSettingsPage, AScriptsWriteShowsOnTheNextFrame)
{
    Page p;
    p.screen.run();
    // Parsed again because set_setting() takes the declared settings along with the key and value.
    auto manifest = wendle_plugin::manifest::Manifest::parse(MANIFEST);
    ASSERT_TRUE(manifest);
    // Changes the file past the page, which isn't told, so the page has to notice by itself when
    // it next draws.
    ASSERT_TRUE(wendle_plugin::store::modify(
        p.store, [&](Store& store) { return store.set_setting(manifest->settings, "title", Value("Todo")); }));
    EXPECT_TRUE(p.screen.shown("Todo"));
    // A stored value the check now refuses shows the default.
    p.write("[settings]\ntitle = \"far too long\"\n");
    // "far too long" has 12 characters and the title takes 5, so the default "Tasks" is drawn in
    // its place.
    EXPECT_TRUE(p.screen.shown("Tasks"));
    EXPECT_FALSE(p.screen.shown("far too long"));
}

} // namespace plugin_settings_page_tests
