// The module tree a plugin compiles against, the call adapter every script
// function shares, the value helpers several functions use, and the log,
// notices, clipboard and time modules with the script's timers.

#include "wendle_script/host/modules.hpp"

#include "host_fixture.hpp"
#include "support/fake_clock.hpp"

#include "rune/vm_error.hpp"
#include "wendle_core/json.hpp"
#include "wendle_script/names/event.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace script_modules_tests {

    using namespace fixture;
    using namespace std::chrono_literals;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;

    /// One line per module: its path, its types in brackets, then its
    /// functions in registration order, instance functions as `Type::name`.
    std::vector<std::string> listing(Set permissions)
    {
        auto built = modules(permissions);
        EXPECT_TRUE(built) << built.error().message;
        std::vector<std::string> out;
        for (rune::Module const& module : *built) {
            // Full names carry their module's name in front, so cutting prefix.size() characters
            // leaves the part a script author sees: `debug` for a plain function, `Channel::on`
            // for an instance function.
            std::string const prefix = module.path().full_name() + "::";
            rune::ModuleMeta const meta = module.meta();
            std::string line = module.path().text() + " [";
            // The first type is told apart by its address, not its name, so the brackets hold no
            // leading or trailing space.
            for (auto const& type : meta.types)
                line += (&type == &meta.types.front() ? "" : " ") + type.full_name.substr(prefix.size());
            line += "]";
            // The space goes in front of each name, so a module without functions ends its line
            // right at the closing bracket.
            for (auto const& function : meta.functions)
                line += " " + function.full_name.substr(prefix.size());
            out.push_back(std::move(line));
        }
        return out;
    }

    /// The lines of `permissions`' listing that a plugin without any
    /// permission doesn't have, in order.
    std::vector<std::string> beyond_none(Set permissions)
    {
        std::vector<std::string> const none = listing({});
        // Lines are compared whole. A module that is already there without permissions but gains
        // one function, as files does with files.save, counts as new and comes back with its old
        // functions too.
        std::set<std::string> const plain(none.begin(), none.end());
        std::vector<std::string> out;
        // The loop keeps the returned vector alive until it ends, so its strings can be moved out.
        // Walking it, and not the set, keeps registration order.
        for (std::string& line : listing(permissions)) {
            if (!plain.contains(line))
                out.push_back(std::move(line));
        }
        return out;
    }

    TEST(ModuleTree, APluginWithoutPermissionsGetsTheRootAndTheAlwaysPresentModules)
    {
        std::vector<std::string> const got = listing({});
        // This pins three orders at once: of the modules, of the types within the brackets and of
        // the functions. Moving a registration fails the test just as adding one does.
        std::vector<std::string> const expected {
            "wendle [Event Icon Color Tone Side Method Command Zone KeySource Key Note] Key::is_modifier "
            "Key::is_letter "
            "Key::is_digit Note::path Note::text Note::body Note::properties Note::property Note::title Note::tags "
            "Note::headings Note::links Note::tasks Note::words",
            "wendle::log [] debug info warn error",
            "wendle::events [Channel] on off channel Channel::on Channel::emit Channel::off",
            "wendle::store [] get set remove",
            "wendle::settings [] get set on_suggest suggest",
            "wendle::secrets [] get set remove",
            "wendle::json [] parse text",
            "wendle::toml [] parse text",
            "wendle::yaml [] parse text front_matter",
            "wendle::preview [] on",
            "wendle::perf [Timer] start Timer::stop",
            "wendle::time [] now format parse ago after every cancel",
            "wendle::math [] pi sin cos tan asin acos atan atan2 hypot radians degrees exp ln log10 round floor ceil "
            "float abs min max clamp",
            "wendle::tex [] define remove",
            "wendle::files [] read read_bytes write append list exists remove rename usage open show zip",
        };
        // The 15 expected lines and the three drawn modules make 18. A shorter listing must stop
        // here, because the range and the indexes 15 to 17 below would run past its end.
        ASSERT_GE(got.size(), expected.size() + 3);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + expected.size()), expected);
        // The drawn modules keep their own tables; here only their places.
        EXPECT_TRUE(got[15].starts_with("wendle::icons [] set draw")) << got[15];
        EXPECT_TRUE(got[16].starts_with("wendle::canvas [] line")) << got[16];
        EXPECT_TRUE(got[17].starts_with("wendle::view [] column")) << got[17];
        // The checks above look only at the places they know, so this count is what notices an
        // extra module at the end.
        EXPECT_EQ(got.size(), 18u) << ::testing::PrintToString(got);
    }

    TEST(ModuleTree, EachPermissionAddsWhatItGivesAndNothingElse)
    {
        // `beyond` holds complete lines as beyond_none returns them, in module order. A permission
        // that adds one function to an existing module therefore needs that module's whole line
        // here.
        struct Row {
            char const* name;
            Set permissions;
            std::vector<std::string> beyond;
        };
        // Some modules are put together from several permissions: boards shows only its card part
        // under ui, its changing functions under notes.write and its reading ones under
        // notes.read. An empty list says the permission alone leaves the tree as it was;
        // keys.take, for one, adds take_keys only where editor is given as well.
        Row const rows[] = {
            { "ui alone", { Permission::Ui },
                { "wendle::views [Panel Tab Card] panel tab card Panel::refresh Panel::on_click Panel::on_change "
                  "Panel::on_suggest Panel::suggest Panel::remove Panel::show Panel::badge Panel::menu Tab::refresh "
                  "Tab::on_click Tab::on_change Tab::on_suggest Tab::suggest Tab::open Tab::remove Card::refresh "
                  "Card::remove",
                    "wendle::sections [Section] add Section::set Section::remove Section::menu Section::on_drop "
                    "Section::action Section::heading_menu",
                    "wendle::status [Status] add Status::set Status::remove",
                    "wendle::tools [Tool] add Tool::set Tool::remove",
                    "wendle::zones [Entry OwnZone] add open Entry::remove Entry::menu OwnZone::entries OwnZone::run "
                    "OwnZone::close",
                    "wendle::dialogs [Dialog] confirm prompt open Dialog::on_button Dialog::on_click Dialog::on_change "
                    "Dialog::refresh Dialog::close",
                    "wendle::wizards [Wizard] open Wizard::on_done Wizard::on_close Wizard::on_click Wizard::on_change "
                    "Wizard::refresh Wizard::close",
                    "wendle::hidden [] hide show list is_hidden", "wendle::vault [] is_sealed",
                    "wendle::boards [BoardCard] card BoardCard::on_click BoardCard::on_change BoardCard::refresh "
                    "BoardCard::remove" } },
            { "notes.write alone", { Permission::NotesWrite },
                { "wendle::notes [] write create rename delete", "wendle::boards [] write add update remove connect",
                    "wendle::drawings [] write add update remove" } },
            { "notes.read alone", { Permission::NotesRead },
                { "wendle::notes [] read list search tagged having with_property properties open open_as "
                  "property_types folder_note",
                    "wendle::boards [] read get current open", "wendle::drawings [] read get current open pick" } },
            { "keys.take without editor", { Permission::KeysTake }, {} },
            { "files.read, files.write, keys and keys.which change nothing",
                { Permission::FilesRead, Permission::FilesWrite, Permission::Keys, Permission::KeysWhich }, {} },
            { "editor without keys.take", { Permission::Editor },
                { "wendle::editor [] path note text selection insert set_selection insert_snippet replace" } },
            { "editor with keys.take", { Permission::Editor, Permission::KeysTake },
                { "wendle::editor [] path note text selection insert set_selection take_keys insert_snippet "
                  "replace" } },
            { "files.save without files.pick", { Permission::FilesSave },
                { "wendle::files [] read read_bytes write append list exists remove rename usage open show zip "
                  "save" } },
            { "files.pick", { Permission::FilesPick },
                { "wendle::files [] read read_bytes write append list exists remove rename usage open show zip pick "
                  "list_picked read_picked read_picked_bytes" } },
            { "net without links.open", { Permission::Net },
                { "wendle::links [] on_title title no_title", "wendle::net [] fetch encode" } },
            { "links.open", { Permission::LinksOpen }, { "wendle::links [] open" } },
            { "notify", { Permission::Notify }, { "wendle::notices [] info success warn error" } },
            { "clipboard.read", { Permission::ClipboardRead }, { "wendle::clipboard [] paste" } },
            { "clipboard.write", { Permission::ClipboardWrite }, { "wendle::clipboard [] copy" } },
            { "the events between plugins", { Permission::PluginsShare, Permission::PluginsHear },
                { "wendle::events [Channel Share Heard] on off channel Channel::on Channel::emit Channel::off share "
                  "Share::emit from Heard::on Heard::off" } },
            { "ipc", { Permission::Ipc },
                { "wendle::ipc [Socket Event Closed Happening] connect Socket::send Socket::close Socket::name "
                  "Socket::open" } },
            { "templates", { Permission::Templates }, { "wendle::templates [] add answer" } },
            { "commands", { Permission::Commands },
                { "wendle::commands [Command] add run Command::id Command::remove" } },
            { "sound", { Permission::Sound },
                { "wendle::sound [] play play_with play_bytes tone synth samples stream push stop stop_all wav" } },
            { "markdown", { Permission::Markdown }, { "wendle::blocks [] on refresh" } },
            { "accounts", { Permission::Accounts }, { "wendle::accounts [] sign_in signed_in sign_out" } },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            std::vector<std::string> const got = beyond_none(row.permissions);
            EXPECT_EQ(got, row.beyond);
        }
    }

    TEST(ModuleTree, GatedModulesComeInTheirOrderAfterTheAlwaysPresentOnes)
    {
        Set every;
        // Walking Permission::ALL brings a newly added permission into this test by itself, so a
        // module it gates has to be given its place below.
        for (Permission const permission : Permission::ALL)
            every.insert(permission);
        std::vector<std::string> names;
        // A space stands before the bracket in each line, so the cut at the first space leaves
        // just the module path.
        for (std::string const& line : listing(every))
            names.push_back(line.substr(0, line.find(' ')));
        // The first 18 are the modules present without permissions, the count the first test
        // fixes. A new one of those has to raise this number too.
        std::vector<std::string> const after_view(names.begin() + 18, names.end());
        // A module fed by several permissions is named once: boards gets parts from ui,
        // notes.write and notes.read, yet must not be registered three times.
        EXPECT_EQ(after_view,
            (std::vector<std::string> { "wendle::templates", "wendle::commands", "wendle::views", "wendle::sections",
                "wendle::status", "wendle::tools", "wendle::zones", "wendle::dialogs", "wendle::wizards",
                "wendle::hidden", "wendle::vault", "wendle::notes", "wendle::boards", "wendle::drawings",
                "wendle::editor", "wendle::notices", "wendle::clipboard", "wendle::links", "wendle::net", "wendle::ipc",
                "wendle::sound", "wendle::blocks", "wendle::accounts" }));
    }

    TEST_F(HostTest, ANameWithoutPermissionDoesNotCompileAndAStubSaysItIsntBuilt)
    {
        // A stand-in of its own: the module functions' stand-ins are each
        // built in their turn.
        rune::Module later({ "wendle", "later" });
        EXPECT_TRUE(unbuilt(later, "remove", { rune::Arg::Text }));
        Loaded script("pub fn get() { wendle::later::remove(\"k\") }\npub fn none() { wendle::later::remove() }\n", {},
            { later });
        // The message gives the path without the leading `wendle`.
        EXPECT_EQ(script.outcome("get"), "Panicked: later::remove isn't built yet");
        auto none = script.call("none");
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().kind(), rune::VmErrorKind::ArgumentCount) << none.error().describe();
    }

    /// A module of probes: how often a body ran, and results of each kind.
    struct Probe {
        // Only the body of `count` raises this, so it tells a call the adapter refused from one
        // that got through.
        int ran = 0;

        // The `count` function keeps a pointer to this Probe, so the Probe has to stay in place
        // and outlive any script that can still call the module.
        rune::Module module()
        {
            rune::Module probe({ "probe" });
            EXPECT_TRUE(probe.function("count", rune::Arg::Text, rune::Arg::Integer,
                [this](rune::NativeCall&, std::string_view, std::int64_t n) -> rune::Result<std::int64_t, std::string> {
                    ++ran;
                    return n;
                }));
            // A body reports failure by returning text; the adapter turns it into a panic in the
            // script.
            EXPECT_TRUE(probe.function(
                "fails", [](rune::NativeCall&) -> rune::Result<void, std::string> { return fail("x"); }));
            // Covers both sides of an optional result: an empty one reaches the script as None, a
            // filled one as Some.
            EXPECT_TRUE(probe.function("maybe", rune::Arg::Boolean,
                [](rune::NativeCall&, bool some) -> rune::Result<std::optional<std::string>, std::string> {
                    if (!some)
                        return std::optional<std::string>();
                    return std::optional<std::string>("yes");
                }));
            // A vector of bytes has to arrive as a byte string, shown as b"abc", and not as a list
            // of three numbers.
            EXPECT_TRUE(
                probe.function("bytes", [](rune::NativeCall&) -> rune::Result<std::vector<std::uint8_t>, std::string> {
                    return std::vector<std::uint8_t> { 'a', 'b', 'c' };
                }));
            // Doubling the text makes the result differ from the argument, so `kept` proves the
            // returned string came through: "ab" gives "abab".
            EXPECT_TRUE(probe.function("text", rune::Arg::Text,
                [](rune::NativeCall&, std::string_view text) -> rune::Result<std::string, std::string> {
                    return std::string(text) + std::string(text);
                }));
            return probe;
        }
    };

    TEST_F(HostTest, TheCallAdapterChecksCountThenKindsFirstToLastThenRunsTheBody)
    {
        // Declared before the script so that it is destroyed after it; the module's function
        // points back here.
        Probe probe;
        // The Editor permission is there to bring in set_selection, which takes an integer first,
        // whereas probe::count takes a text first. Together they put wrong kinds in both the first
        // and the second place.
        Loaded script(R"(
pub fn none() { probe::count() }
pub fn float_first() { wendle::editor::set_selection(1.0, 2) }
pub fn second_wrong() { probe::count("a", "b") }
pub fn both_wrong() { probe::count(1, "b") }
pub fn a_char() { probe::count('a', 1) }
pub fn too_big() { wendle::editor::set_selection(9223372036854775808u64, 2) }
pub fn fits() { probe::count("a", 9223372036854775807u64) }
pub fn fails() { probe::fails() }
pub fn caught() { let r = probe::fails(); "went on" }
pub fn some() { probe::maybe(true) }
pub fn none_given() { probe::maybe(false) }
pub fn bytes() { probe::bytes() }
pub fn dropped() { probe::text("ab"); probe::text("cd"); 1 }
pub fn kept() { probe::text("ab") }
)",
            { Permission::Editor }, [&] {
                std::vector<rune::Module> more;
                more.push_back(probe.module());
                return more;
            }());
        // An empty `kind` means the call must succeed. Otherwise it must fail with exactly that
        // kind, and `holds` lists pieces of the message rather than its full wording.
        struct Row {
            char const* function;
            std::optional<rune::VmErrorKind> kind;
            /// What the outcome holds: the value shown, or words of the error.
            std::vector<std::string> holds;
        };
        // With both arguments wrong only #0 is reported, as the check stops at the first misfit.
        // The number 9223372036854775808 is one more than a signed 64-bit integer holds, so it is
        // OutOfRange though it is an integer, while 9223372036854775807 fits even when written as
        // u64. In `caught` the failure isn't a value that can be kept in `r`: the script ends
        // there and "went on" is never returned.
        Row const rows[] = {
            { "none", rune::VmErrorKind::ArgumentCount, { "0", "2" } },
            { "float_first", rune::VmErrorKind::TypeMismatch, { "i64", "f64", "#0" } },
            { "second_wrong", rune::VmErrorKind::TypeMismatch, { "i64", "String", "#1" } },
            { "both_wrong", rune::VmErrorKind::TypeMismatch, { "String", "#0" } },
            { "a_char", rune::VmErrorKind::TypeMismatch, { "String", "char", "#0" } },
            { "too_big", rune::VmErrorKind::OutOfRange, { "9223372036854775808", "#0" } },
            { "fits", std::nullopt, { "9223372036854775807" } },
            { "fails", rune::VmErrorKind::Panic, { "Panicked: x" } },
            { "caught", rune::VmErrorKind::Panic, { "Panicked: x" } },
            { "some", std::nullopt, { "Some(\"yes\")" } },
            { "none_given", std::nullopt, { "None" } },
            { "bytes", std::nullopt, { "b\"abc\"" } },
            { "dropped", std::nullopt, { "1" } },
            { "kept", std::nullopt, { "\"abab\"" } },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            auto result = script.call(row.function);
            // Value and error both become text, so one search serves the rows that succeed and
            // those that fail.
            std::string const shown = result ? rune::testkit::show(*result) : result.error().describe();
            if (row.kind) {
                ASSERT_FALSE(result) << shown;
                EXPECT_EQ(result.error().kind(), *row.kind) << shown;
            } else {
                ASSERT_TRUE(result) << shown;
            }
            for (std::string const& words : row.holds)
                EXPECT_NE(shown.find(words), std::string::npos) << shown << " lacks " << words;
        }
        // The table only looks for pieces, so this compares the full outcome to show that nothing
        // is added around the body's own text.
        EXPECT_EQ(script.outcome("fails"), "Panicked: x") << "the body's text, exactly";
        // Of the calls to `count`, `none`, `second_wrong`, `both_wrong` and `a_char` are refused
        // before the body; `fits` is the one that reaches it.
        EXPECT_EQ(probe.ran, 1) << "only the call whose arguments all fit ran its body";
    }

    TEST(PatternOf, EveryEventVariantGivesItsNameAndATextPassesAsItIs)
    {
        // The array's size is written out: a further pair doesn't compile until 27 is raised, and
        // raising it without a pair leaves an empty variant name that breaks the script below.
        constexpr std::array<std::pair<std::string_view, std::string_view>, 27> NAMES { {
            { "AppReady", "app.ready" },
            { "SecondInstance", "app.second_instance" },
            { "VaultOpened", "vault.opened" },
            { "NoteOpened", "note.opened" },
            { "NoteClosed", "note.closed" },
            { "NoteChanged", "note.changed" },
            { "NoteSaved", "note.saved" },
            { "NoteCreated", "note.created" },
            { "NoteRenamed", "note.renamed" },
            { "NoteDeleted", "note.deleted" },
            { "DrawingOpened", "drawing.opened" },
            { "DrawingSaved", "drawing.saved" },
            { "ThemeChanged", "theme.changed" },
            { "CommandRan", "command.ran" },
            { "SidebarItem", "sidebar.item" },
            { "KeyDown", "key.down" },
            { "KeyUp", "key.up" },
            { "HiddenChanged", "hidden.changed" },
            { "ZoneChanged", "zone.changed" },
            { "SoundWants", "sound.wants" },
            { "SoundEnded", "sound.ended" },
            { "AnyApp", "app.*" },
            { "AnyVault", "vault.*" },
            { "AnyNote", "note.*" },
            { "AnyDrawing", "drawing.*" },
            { "AnyKey", "key.*" },
            { "AnySound", "sound.*" },
        } };
        // One script returns all the variants in a single list, so a variant missing from the
        // module stops the whole script from compiling. Results are matched to NAMES by position.
        std::string source = "pub fn all() { [";
        for (auto const& [variant, name] : NAMES)
            source += "wendle::Event::" + std::string(variant) + ", ";
        // Two more items follow the variants: a text, which passes unchanged, and a number, which
        // is neither a text nor an Event.
        source += "\"note.saved\", 42] }\n";
        Loaded script(source);
        auto all = script.call("all");
        ASSERT_TRUE(all) << all.error().describe();
        auto items = all->vec_items();
        ASSERT_TRUE(items);
        // The size has to be right before the loop and the two checks after it index into the
        // list.
        ASSERT_EQ((*items)->size(), NAMES.size() + 2);
        for (std::size_t i = 0; i < NAMES.size(); ++i)
            EXPECT_EQ(pattern_of((**items)[i]), std::string(NAMES[i].second)) << NAMES[i].first;
        EXPECT_EQ(pattern_of((**items)[NAMES.size()]), "note.saved");
        EXPECT_EQ(pattern_of((**items)[NAMES.size() + 1]).error(), "events::on takes an Event, like Event::NoteSaved");
    }

    TEST_F(HostTest, EventsOffTakesWhatOnTakes)
    {
        Loaded script("pub fn off() { wendle::events::off(42) }\n");
        // The refusal names events::on even though `off` was called, because the wording is the
        // one pattern_of gives for a value that is no Event.
        EXPECT_EQ(script.outcome("off"), "Panicked: events::on takes an Event, like Event::NoteSaved");
    }

    TEST(ValueHelpers, IdsBytesAndParsedDocuments)
    {
        Loaded script(R"(
pub fn text() { "a" }
pub fn texts() { ["a", "b"] }
pub fn empty() { [] }
pub fn numbers() { [1] }
pub fn number() { 1 }
pub fn bytes() { b"\x00\xff" }
)");
        // Runs the named function and hands its value on, so the helpers below are tried on values
        // a real script made.
        auto value = [&](std::string_view name) {
            auto got = script.call(name);
            EXPECT_TRUE(got);
            return *got;
        };
        // The caller's name opens the refusal, so one helper can serve several functions and still
        // say which of them was misused.
        std::string const pick = "drawings::pick";
        // A single text counts as a list of one.
        EXPECT_EQ(ids_of(value("text"), pick), std::vector<std::string> { "a" });
        EXPECT_EQ(ids_of(value("texts"), pick), (std::vector<std::string> { "a", "b" }));
        // An empty list is accepted and gives no ids; it isn't refused like a wrong kind.
        EXPECT_EQ(ids_of(value("empty"), pick), std::vector<std::string> {});
        // A list is refused for what it holds as well as a value for its own kind, and bytes don't
        // pass as text.
        for (char const* refused : { "numbers", "number", "bytes" })
            EXPECT_EQ(ids_of(value(refused), pick).error(), "drawings::pick takes an id, or a list of ids") << refused;

        EXPECT_EQ(bytes_of(value("text"), "what's saved"), std::vector<std::uint8_t> { 'a' });
        // The zero byte must survive: bytes are taken by length and don't end at the first 0, as a
        // C string would.
        EXPECT_EQ(bytes_of(value("bytes"), "what's saved"), (std::vector<std::uint8_t> { 0, 255 }));
        // The second argument is the start of the message, so each caller words what it was
        // making.
        EXPECT_EQ(bytes_of(value("number"), "what's saved").error(), "what's saved is made from text or bytes");
        EXPECT_EQ(bytes_of(value("texts"), "an entry").error(), "an entry is made from text or bytes");

        auto const nested = [](int depth) {
            nlohmann::json json = 1;
            // Each turn wraps the value in one more list, so nested(2) is [[1]]. The array call is
            // spelled out because braces around a single json value may copy it instead of
            // wrapping it.
            for (int i = 0; i < depth; ++i)
                json = nlohmann::json::array({ json });
            return json;
        };
        auto ok = parsed(rune::Result<nlohmann::json, std::string>(nlohmann::json { { "a", 1 } }));
        ASSERT_TRUE(ok);
        EXPECT_EQ(rune::testkit::show(*ok), "Ok(#{\"a\": 1})");
        // There are two layers here. The helper itself succeeds, and the value it returns is an
        // Err the script can match on, so a malformed document doesn't end the script.
        auto err = parsed(rune::Result<nlohmann::json, std::string>(rune::fail(std::string("bad at line 1"))));
        ASSERT_TRUE(err) << "a reader's refusal is the script's to match on";
        EXPECT_EQ(rune::testkit::show(*err), "Err(\"bad at line 1\")");
        // The limit counts lists and objects around the innermost value: 64 pass and 65 don't.
        // Going over fails the helper itself, unlike a reader's refusal, which becomes an Err
        // value.
        EXPECT_TRUE(parsed(rune::Result<nlohmann::json, std::string>(nested(64))));
        EXPECT_EQ(parsed(rune::Result<nlohmann::json, std::string>(nested(65))).error(),
            "it nests more than 64 deep: lists and objects go at most 64 deep");
    }

    TEST_F(HostTest, LogNoticeAndCopyGoOutWholeInTheOrderSent)
    {
        // The last line of calls mixes two kinds of message, to show that a copy keeps its place
        // between the log lines around it.
        Loaded script(R"(
use wendle::{log, notices, clipboard};
pub fn lines() {
    log::debug("d"); log::info(""); log::warn("w"); log::error("e");
    notices::info("ni"); notices::success("ns"); notices::warn("nw"); notices::error("ne");
    log::info("before"); clipboard::copy("añb"); log::info("after");
}
)",
            { Permission::Notify, Permission::ClipboardWrite });
        ASSERT_TRUE(script.call("lines"));
        using from_script::Copy;
        using from_script::Log;
        using from_script::Notice;
        std::vector<FromScript> expected;
        // Levels follow severity from 0 for debug to 3 for error. The empty text is expected too,
        // since a log line with nothing in it is still sent. The cast is needed because an int
        // variable inside braces would be a narrowing conversion.
        for (auto [text, level] : { std::pair { "d", 0 }, { "", 1 }, { "w", 2 }, { "e", 3 } })
            expected.emplace_back(Log { text, static_cast<std::uint8_t>(level) });
        // Notices number their kinds separately: 1 is success here but info in the log, so the two
        // scales can't be swapped.
        for (auto [text, kind] : { std::pair { "ni", 0 }, { "ns", 1 }, { "nw", 2 }, { "ne", 3 } })
            expected.emplace_back(Notice { text, static_cast<std::uint8_t>(kind) });
        expected.emplace_back(Log { "before", 1 });
        expected.emplace_back(Copy { "añb" });
        expected.emplace_back(Log { "after", 1 });
        EXPECT_EQ(sent(), expected);
        // Four log lines, four notices and the last three calls make 11, so wakes aren't merged
        // when messages follow closely.
        EXPECT_EQ(m_wakes, 11) << "every message wakes the application";
    }

    TEST_F(HostTest, PasteGivesTheTextNothingOrTheFailure)
    {
        Loaded script("pub fn paste() { wendle::clipboard::paste() }\n", { Permission::ClipboardRead });
        // Answers wait ahead of their questions, which get ids 1, 2, 3.
        ASSERT_TRUE(m_answers->send({ 1, Answer::value("got it") }));
        ASSERT_TRUE(m_answers->send({ 2, Answer::done() }));
        ASSERT_TRUE(m_answers->send({ 3, Answer::failed("the clipboard can't be read: x") }));
        // The three answers map to three outcomes: a value becomes Some, a bare done becomes None,
        // and a failure panics with its own text. The calls have to come in the order of the ids
        // sent above.
        EXPECT_EQ(script.outcome("paste"), "Some(\"got it\")");
        EXPECT_EQ(script.outcome("paste"), "None");
        EXPECT_EQ(script.outcome("paste"), "Panicked: the clipboard can't be read: x");
        std::vector<FromScript> const asked = sent();
        // Three questions for three calls shows that no paste reuses an earlier answer; the size
        // must also hold before the first is read.
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(std::get<from_script::Ask>(asked[0]).question, Question(question::ReadClipboard {}));
    }

    /// Sets `TZ` for a test and puts it back.
    class Zone {
    public:
        // TZ belongs to the whole process, so this changes local time for all code running while
        // the object lives. Objects may follow or nest in each other, since each one puts back
        // what it found.
        explicit Zone(char const* zone)
        {
            // The old value is copied into a string before setenv runs, because the pointer getenv
            // gives may not stay valid after the environment changes.
            if (char const* was = std::getenv("TZ"))
                m_was = was;
            setenv("TZ", zone, 1);
            // The C library keeps its own copy of the zone; without tzset, some conversions could
            // go on using the old one.
            tzset();
        }
        ~Zone()
        {
            // A variable that wasn't set is removed again, not set to empty: an empty TZ means
            // UTC, while a missing one means the system's zone.
            if (m_was)
                setenv("TZ", m_was->c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }

    private:
        // Empty when TZ wasn't set at all, which differs from being set to an empty text.
        std::optional<std::string> m_was;
    };

    /// GNU date's year of the moment 0 in `zone`.
    std::string date_year(char const* zone)
    {
        // The assignment in front of the command sets the zone for `date` alone and leaves this
        // process as it is. With America/New_York the answer is 1969.
        std::string const command = std::string("TZ=") + zone + " date -d @0 +%Y";
        std::FILE* pipe = popen(command.c_str(), "r");
        // This text can't equal any year, so a failure to start the command shows up as a failed
        // comparison.
        if (!pipe)
            return "no date";
        std::array<char, 32> buffer {};
        std::string out;
        while (std::fgets(buffer.data(), buffer.size(), pipe))
            out += buffer.data();
        pclose(pipe);
        // The command ends its output with a newline, which the script's result doesn't have.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    TEST_F(HostTest, TimeFormatsParsesAndSaysHowLongAgo)
    {
        Loaded script(R"(
use wendle::time;
pub fn iso() { [time::format(86400, ""), time::format(86400, "%Q"), time::format(-5, " ")] }
pub fn year() { time::format(0, "%Y") }
pub fn parse(text) { time::parse(text) }
pub fn ago(back) { time::ago(time::now() - back) }
pub fn now() { time::now() }
)");
        // An empty, a blank and an unusable format all fall back to the ISO form in UTC. 86400
        // seconds is one full day after the start of 1970, and -5 is shown as moment 0, not as a
        // time in 1969.
        EXPECT_EQ(
            script.outcome("iso"), "[\"1970-01-02T00:00:00Z\", \"1970-01-02T00:00:00Z\", \"1970-01-01T00:00:00Z\"]");
        for (char const* zone : { "UTC", "America/New_York" }) {
            // Lives for one turn of the loop, so the earlier zone is back before the next one is
            // set.
            Zone const set(zone);
            EXPECT_EQ(script.outcome("year"), "\"" + date_year(zone) + "\"") << zone;
        }
        {
            Zone const utc("UTC");
            EXPECT_EQ(script.outcome("year"), "\"1970\"");
        }
        {
            // Moment 0 is 19:00 on 31 December 1969 in New York, five hours behind UTC. The year
            // alone thus shows whether formatting uses local time, and the fixed text doesn't lean
            // on the `date` command.
            Zone const west("America/New_York");
            EXPECT_EQ(script.outcome("year"), "\"1969\"");
        }

        auto const parse = [&](std::string_view text) {
            auto got = script.call("parse", { *rune::Value::string(text) });
            return got ? rune::testkit::show(*got) : got.error().describe();
        };
        constexpr std::int64_t DAY = 1'706'918'400; // 2024-02-03T00:00:00Z
        // A date alone means its midnight in UTC: 1706918400 is exactly 19756 days of 86400
        // seconds.
        EXPECT_EQ(parse("2024-02-03"), fmt::format("Some({})", DAY));
        // Spaces and quotes around the text are dropped, and a time without an offset is read as
        // UTC: 10:20 adds 36000 + 1200 seconds.
        EXPECT_EQ(parse(" '2024-02-03T10:20' "), fmt::format("Some({})", DAY + 10 * 3600 + 20 * 60));
        // An offset is subtracted, so 10:20:30+01:00 is 09:20:30 in UTC, or 33630 seconds into the
        // day. The half second is cut off, and a space may stand in for the T.
        EXPECT_EQ(parse("2024-02-03 10:20:30.5+01:00"), fmt::format("Some({})", DAY + 9 * 3600 + 20 * 60 + 30));
        // An hour without minutes, a month 13 and a day before 1970 all give None, so a script can
        // test for a bad text without being ended by it.
        for (char const* refused : { "2024-02-03T10", "2024-13-01", "1969-12-31" })
            EXPECT_EQ(parse(refused), "None") << refused;

        auto const ago = [&](std::int64_t back) {
            auto got = script.call("ago", { rune::Value::integer(back) });
            return got ? rune::testkit::show(*got) : got.error().describe();
        };
        // 90 seconds is rounded down to one minute, and lies 30 seconds from the next, so a slow
        // run doesn't change the wording. 30 hours is between one and two whole days.
        EXPECT_EQ(ago(90), "\"1 minute ago\"");
        EXPECT_EQ(ago(30 * 3600), "\"yesterday\"");
        EXPECT_EQ(ago(-3600), "\"just now\"") << "a moment ahead";
        auto now = script.call("now");
        ASSERT_TRUE(now);
        // Both sides read the real clock at slightly different moments, hence the five seconds of
        // slack.
        EXPECT_NEAR(static_cast<double>(*now->as_i64()), static_cast<double>(std::time(nullptr)), 5.0);
    }

    TEST_F(HostTest, TimersWaitOnTheHostsClockWithinTheirLimits)
    {
        wendle_test::FakeClock clock;
        // The host reads time through this function, which holds the fake clock by reference. The
        // clock isn't moved in this test, so `due - start` is exactly the wait that was kept.
        with([&](Host& host) { host.clock = [&clock] { return Instant(clock.now().time_since_epoch()); }; });
        Instant const start(clock.now().time_since_epoch());
        Loaded script(R"(
use wendle::time;
fn f() { 1 }
pub fn after(wait) { time::after(wait, f) }
pub fn every(wait) { time::every(wait, f) }
pub fn cancel(id) { time::cancel(id) }
pub fn stops_itself() { time::every(1, || time::cancel(1)) }
)");
        // Gives the new timer's id as text, or the error's words when the call is refused, so both
        // can be compared in one line.
        auto const timer = [&](std::string_view function, rune::Value wait) {
            auto got = script.call(function, { wait });
            return got ? rune::testkit::show(*got) : got.error().describe();
        };
        auto const text = [](std::string_view t) { return *rune::Value::string(t); };
        // Relies on new timers being added at the back, and returns a copy that can be read
        // outside `with`.
        auto const last = [] { return with([](Host& host) { return host.timers.back(); }); };

        EXPECT_EQ(timer("after", rune::Value::real(0.5)), "1");
        EXPECT_EQ(last().due - start, std::chrono::nanoseconds(500'000'000));
        // An empty `every` is what marks a timer that runs once.
        EXPECT_FALSE(last().every);
        EXPECT_EQ(timer("after", rune::Value::integer(0)), "2");
        EXPECT_EQ(last().due, start) << "due at once";
        EXPECT_EQ(timer("every", rune::Value::integer(1)), "3");
        EXPECT_EQ(last().every, std::chrono::seconds(1));
        // Long waits are cut to 31622400 seconds, which is 366 days. 1e10 seconds is already more
        // than a 64-bit count of nanoseconds holds, about 9.2e9 seconds, so the cut has to come
        // before the conversion.
        EXPECT_EQ(timer("every", rune::Value::real(1e10)), "4");
        EXPECT_EQ(last().every, std::chrono::seconds(31'622'400));
        EXPECT_EQ(timer("after", rune::Value::real(1e300)), "5");
        EXPECT_EQ(last().due - start, std::chrono::seconds(31'622'400));

        struct Refused {
            char const* function;
            rune::Value wait;
            char const* text;
        };
        // Infinity is refused although the finite 1e300 was merely shortened. The sign is checked
        // before the one-second minimum, so every(-0.5) hears about the negative wait and
        // every(0.5) about repeating too often. Numbers are written out in full, so -1e16 shows
        // all its digits and no exponent.
        Refused const refusals[] = {
            { "after", text("5"), "“5” isn't a time to wait: a time is a number of seconds" },
            { "after", rune::Value::integer(-1), "-1 seconds isn't a time to wait" },
            { "every", rune::Value::real(-0.5), "-0.5 seconds isn't a time to wait" },
            { "after", rune::Value::real(std::nan("")), "NaN seconds isn't a time to wait" },
            { "after", rune::Value::real(HUGE_VAL), "inf seconds isn't a time to wait" },
            { "after", rune::Value::boolean(true), "that isn't a time to wait: a time is a number of seconds" },
            { "every", rune::Value::real(0.5), "time::every repeats at most once a second" },
            { "every", rune::Value::real(-1e16), "-10000000000000000 seconds isn't a time to wait" },
        };
        for (Refused const& refused : refusals)
            EXPECT_EQ(timer(refused.function, refused.wait), std::string("Panicked: ") + refused.text);
        EXPECT_EQ(with([](Host& host) { return host.timers.size(); }), 5u) << "a refused timer keeps nothing";
        // -0.0 isn't less than zero, so it passes the sign check. The id 6 also shows that the
        // eight refusals above used up no ids.
        EXPECT_EQ(timer("after", rune::Value::real(-0.0)), "6") << "negative zero is zero";

        // Six timers are waiting, so these 26 turns give ids 7 to 32 and bring the count to the
        // limit of 32.
        for (int i = 6; i < 32; ++i)
            ASSERT_EQ(timer("after", rune::Value::integer(1)), std::to_string(i + 1));
        EXPECT_EQ(
            timer("after", rune::Value::integer(1)), "Panicked: it has 32 timers waiting already: cancel one first");
        // Frees one place, leaving 31 waiting, so exactly one more timer fits.
        ASSERT_TRUE(script.call("cancel", { rune::Value::integer(4) }));
        ASSERT_TRUE(script.call("cancel", { rune::Value::integer(-4) })) << "never given: nothing happens";
        // The id is 33 and not the freed 4: ids only go up, so a script still holding an old id
        // can't cancel someone else's timer by mistake. The call refused at the limit took no id
        // either.
        EXPECT_EQ(timer("after", rune::Value::integer(1)), "33") << "a freed id isn't given again";
    }

    TEST_F(HostTest, ARepeatingTimerThatCancelsItselfDoesNotRunAgain)
    {
        wendle_test::FakeClock clock;
        auto const now = [&clock] { return Instant(clock.now().time_since_epoch()); };
        // The host gets its own copy of this function, but both copies read the same clock, so
        // advancing it moves time for the host and the test alike.
        with([&](Host& host) { host.clock = now; });
        Loaded script("pub fn stops_itself() { wendle::time::every(1, || wendle::time::cancel(1)) }\n");
        // The callback cancels the number 1 outright, so the test only means something if this
        // timer really got that id.
        ASSERT_EQ(script.outcome("stops_itself"), "1");
        clock.advance(1s);
        std::vector<std::uint64_t> const due = due_timers(now());
        ASSERT_EQ(due, std::vector<std::uint64_t> { 1 });
        // fire_timer hands back the callback and leaves the call to its caller. The script
        // therefore runs the callback as a separate step, in which it can cancel the timer that
        // has just fired.
        std::optional<Callback> const callback = fire_timer(1, now());
        ASSERT_TRUE(callback);
        ASSERT_TRUE(script.vm->call(*callback, {}));
        // No timer may be left waiting: the repeat must not bring back what the callback
        // cancelled.
        EXPECT_FALSE(next_timer());
        // One more full period passes, the moment the second run would have been due.
        clock.advance(1s);
        EXPECT_TRUE(due_timers(now()).empty());
    }

} // namespace script_modules_tests
} // namespace wendle_script::host
