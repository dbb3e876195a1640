// The plugin view renderer in headless frames: the sample gallery drawn
// whole, with scripted pointer and keyboard input, and what each action
// records for the plugin; stable ids across new trees; folds; read-only cards.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/interact.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugin_view/gallery.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace render_test_tests {

using namespace wendle_ui::plugin_view;
using gui::Pos2;
using gui::accessibility::Role;
using gui_test::Event;
using wendle_plugin::store::Value;
using wendle_plugin::view::Node;

// The counter is local and starts at zero for each call, so trees read in one test don't add to
// each other's count.
Node read_tree(Value const& value)
{
    std::uint64_t count = 0;
    return wendle_plugin::view::read(value, 0, count);
}

// Builds the table a script would send for one part. The kind is written last, so a "kind" already
// in `rest` is replaced. part("row", { { "text", "Above" } }) gives a table with text "Above" and
// kind "row".
Value part(std::string kind, Value::Table rest)
{
    rest["kind"] = Value(std::move(kind));
    return Value(std::move(rest));
}

/// A view drawn every frame into a tall headless screen, with what the last
/// frame recorded and showed.
struct View {
    // The height has to hold the whole gallery: clicks go to positions read from the frame, and a
    // control below the screen's edge could not be reached that way.
    kit_test::Screen screen { true, wendle_ui::theme::Theme::light(), { 520, 3600 } };
    // Read anew by each frame(). Assigning another tree and drawing again plays the part of a
    // script that sends a new view.
    Node tree;
    std::string plugin = GALLERY_PLUGIN;
    // Every View has the same base, so ids taken from two Views can be compared and differ only
    // through their trees.
    gui::Id base = gui::id::child(gui::id::make("plugin-view"), "test");
    // Holds the records of the last frame only. A test must look at it before it draws again.
    Out out;
    bool read_only = false;
    // These two maps live here and not in `out`, which is made anew each frame. Sharing them by
    // pointer lets a test change them between frames and have the next frame see it.
    std::shared_ptr<Highlighted> highlighted = std::make_shared<Highlighted>();
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    gui::FullOutput const* shown = nullptr;

    // Draws once at construction, so `shown` is set and labels can be looked up straight away.
    // Whatever has to watch that first frame must be set up before the View is made.
    explicit View(Node n)
        : tree(std::move(n))
    {
        frame();
    }

    // Runs one frame with the given events, or with none. `out` is replaced inside the callback,
    // just before drawing, so records of an earlier frame can't be taken for this one's.
    gui::FullOutput const& frame(std::vector<Event> events = {})
    {
        shown = &screen.run(
            [&](gui::Ui& ui) {
                out = Out {};
                // Must be set before draw(), because Out::id() derives the counted ids from the
                // base.
                out.base = base;
                out.highlighted = highlighted;
                out.pending = pending;
                out.code_wanted = true;
                out.read_only = read_only;
                draw(ui, screen.kit, plugin, tree, out);
            },
            std::move(events));
        return *shown;
    }

    /// The first node of this frame labelled `label` (with `role` when given).
    gui::accessibility::Node const* labelled(std::string const& label, std::optional<Role> role = std::nullopt) const
    {
        // Without an accessibility tree nothing can be found, and callers get null as they do for
        // an unknown label.
        if (!shown->accessibility)
            return nullptr;
        // The first match in node order wins, so a label used twice needs a role to tell its nodes
        // apart. In the gallery "Add a task" is both a button and a text input. The pointer
        // belongs to this frame's output: read what you need from it before drawing another.
        for (auto const& n : shown->accessibility->nodes)
            if (n.label == label && (!role || n.role == *role))
                return &n;
        return nullptr;
    }
    // A missing label marks the test as failed but doesn't stop it. The default position that
    // comes back only keeps the rest of the test running.
    Pos2 centre_of(std::string const& label, std::optional<Role> role = std::nullopt) const
    {
        auto const* n = labelled(label, role);
        EXPECT_NE(n, nullptr) << "nothing labelled " << label;
        return n ? n->bounds.center() : Pos2 {};
    }
    /// Where a text was painted.
    gui::Rect text_at(std::string const& prefix) const
    {
        // Finds the text by how it starts, for things that paint text but have no labelled node,
        // such as a row that only shows. When the text is missing, the test fails and goes on with
        // an empty rectangle.
        auto const t = kit_test::text_starting(*shown, prefix);
        EXPECT_TRUE(t.has_value()) << "no text " << prefix;
        return t ? kit_test::text_rect(*t) : gui::Rect::nothing();
    }
    // A prefix is enough, so a short one is also met by a longer text: "Sync" would be found in
    // "Sync now".
    bool painted(std::string const& prefix) const { return kit_test::text_starting(*shown, prefix).has_value(); }
    /// Points at the control first, so that what shows on hover shows, then clicks it.
    void press(std::string const& label, Role role)
    {
        // The position is looked up twice because the hover frames between may change what is
        // drawn. The first lookup needs the label to be there already: a control that shows only
        // while its row is hovered needs that row hovered before this call.
        frame({ gui_test::moved(centre_of(label, role)) });
        frame();
        click(centre_of(label, role));
    }
    // The pointer arrives one frame before the click, so the control is already hovered when the
    // button goes down. `out` then holds what the click's frame recorded, not the move's.
    void click(Pos2 at)
    {
        frame({ gui_test::moved(at) });
        frame(gui_test::click_at(at));
    }
    void keys(std::vector<Event> events) { frame(std::move(events)); }
    std::optional<gui::Id> focused() const
    {
        // Focus is read from the accessibility tree, so no tree and no focused node both give no
        // id.
        if (!shown->accessibility || !shown->accessibility->focus)
            return std::nullopt;
        return gui::Id { shown->accessibility->focus->value };
    }
    gui::accessibility::Node const* focused_node() const
    {
        // Null when nothing has focus, and also when the focused id has no node in this frame.
        auto const id = focused();
        return id ? shown->accessibility->find({ id->value }) : nullptr;
    }
};

Event key(gui::Key k)
{
    return gui_test::key(k);
}

// The whole string goes in as one text event, so a word of any length needs a single frame.
Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

using Changes = std::vector<std::pair<std::string, Value>>;

// The three lists the tests compare, in the order the short braces use: { { "sync" }, { "sync-all"
// }, {} } means one click, one command and no change.
struct Recorded {
    std::vector<std::string> clicks;
    std::vector<std::string> commands;
    Changes changes;
};

Recorded recorded(Out const& out)
{
    return { out.clicks, out.commands, out.changes };
}

// Compares list by list, so a failure shows which one is wrong. Order and repeats count, as the
// lists are vectors. An empty `want` asserts that none of the three got an entry; other fields of
// Out, such as code_requests, are not looked at here.
void expect_recorded(Out const& out, Recorded const& want)
{
    EXPECT_EQ(out.clicks, want.clicks);
    EXPECT_EQ(out.commands, want.commands);
    EXPECT_EQ(out.changes, want.changes);
}

} // namespace render_test_tests

using namespace render_test_tests;

TEST(PluginViewRecording, EachActionOnTheGalleryRecordsWhatThePluginIsTold)
{
    struct Case {
        char const* name;
        // Has to end on the frame that does the action, since a further frame would replace the
        // records before they are compared.
        std::function<void(View&)> act;
        Recorded want;
    };
    std::vector<Case> const cases {
        { "a row with only text", [](View& v) { v.click(v.text_at("A row that only shows").center()); }, {} },
        { "a row with a command and no target", [](View& v) { v.click(v.centre_of("New note", Role::Button)); },
            { {}, { "new-note" }, {} } },
        { "a row's lit action", [](View& v) { v.press("Favourite", Role::Button); }, { { "star:inbox" }, {}, {} } },
        { "the row itself", [](View& v) { v.click(v.centre_of("Inbox", Role::Button)); },
            { { "open:inbox" }, {}, {} } },
        { "a row's action shown on hover",
            [](View& v) {
                // press() looks "Remove" up before it moves the pointer, and the button only shows
                // while the row is hovered. Without this frame that lookup would find nothing.
                v.frame({ gui_test::moved(v.centre_of("Inbox", Role::Button)) });
                v.press("Remove", Role::Button);
            },
            { { "remove:inbox" }, {}, {} } },
        { "a button with target and command", [](View& v) { v.click(v.centre_of("Sync now", Role::Button)); },
            { { "sync" }, { "sync-all" }, {} } },
        { "a button in a tone", [](View& v) { v.click(v.centre_of("Danger", Role::Button)); },
            { { "tone:danger" }, {}, {} } },
        { "a block", [](View& v) { v.click(v.text_at("Reading list").center()); }, { { "open:reading" }, {}, {} } },
        { "an empty state's action", [](View& v) { v.click(v.centre_of("Add a task", Role::Button)); },
            { { "add-task" }, {}, {} } },
        { "a fold's action",
            [](View& v) {
                // As with the row's action, the fold's header is hovered first so that "Add"
                // exists when press() looks for it.
                v.frame({ gui_test::moved(v.centre_of("Open fold", Role::Button)) });
                v.press("Add", Role::Button);
            },
            { { "fold:add" }, {}, {} } },
        { "a switch", [](View& v) { v.click(v.centre_of("Enabled", Role::CheckBox)); },
            { {}, {}, { { "enabled", Value(false) } } } },
        { "a check on its text", [](View& v) { v.click(v.text_at("Water the plants").center()); },
            { {}, {}, { { "task:plants", Value(true) } } } },
        { "a check on its box",
            [](View& v) {
                // The labelled node spans the whole line. Its left edge plus 13 points lands on
                // the box, halfway down the line, so this case and the one before it show that box
                // and text record the same change.
                gui::Rect const line = v.labelled("Water the plants", Role::CheckBox)->bounds;
                v.click({ line.min.x + 13.0f, line.center().y });
            },
            { {}, {}, { { "task:plants", Value(true) } } } },
        { "a done check", [](View& v) { v.click(v.text_at("Call the bank").center()); },
            { {}, {}, { { "task:bank", Value(false) } } } },
        { "a chip", [](View& v) { v.click(v.text_at("#work").center()); }, { { "tags:#work" }, {}, {} } },
        { "a segment", [](View& v) { v.click(v.centre_of("Board", Role::RadioButton)); },
            { {}, {}, { { "layout", Value("Board") } } } },
        { "the segment already chosen", [](View& v) { v.click(v.centre_of("List", Role::RadioButton)); }, {} },
        { "a lanes card", [](View& v) { v.click(v.text_at("Ask for review").center()); },
            { {}, {},
                { { "board",
                    Value(Value::Table { { "action", "click" }, { "card", Value(std::int64_t { 1 }) },
                        { "lane", Value(std::int64_t { 0 }) } }) } } } },
        { "no action at all", [](View& v) { v.frame(); }, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a view of its own, so hover, focus or a fold's state left by one action
        // can't change the result of the next.
        View v(read_tree(gallery()));
        v.frame();
        c.act(v);
        expect_recorded(v.out, c.want);
        // The frame after records nothing more.
        v.frame();
        expect_recorded(v.out, {});
    }
}

TEST(PluginViewRecording, ARowWithOnlyTextShowsTheFileIcon)
{
    std::vector<wendle_ui::widgets::testing::IconCall> icons;
    // Must come before the View, whose constructor draws the first frame; a later watch would miss
    // the icons of that frame. `icons` is declared earlier still, because the callback writes to
    // it.
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { icons.push_back(call); });
    View v(read_tree(part("row", { { "text", "Only text" } })));
    // Stops the test here if no icon was drawn, since front() on an empty vector is undefined.
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(icons.front().icon, wendle_ui::icons::Icon::File);
    // The row has neither target nor command, so there is nothing to press and no node carries its
    // label.
    EXPECT_EQ(v.labelled("Only text"), nullptr) << "a row that only shows is no control";
}

TEST(PluginViewRecording, ACheckIsDrawnInItsNewStateInTheFrameOfTheClick)
{
    View v(read_tree(part("check", { { "text", "Water" }, { "done", false }, { "target", "t" } })));
    // A check has a node for its line, which carries the text, and one for its box, which has no
    // label. The empty label picks out the box, whose selected flag tells what was drawn.
    auto box_ticked = [&] {
        for (auto const& n : v.shown->accessibility->nodes)
            if (n.role == Role::CheckBox && n.label.empty())
                return n.selected.value_or(false);
        // Reports the missing box itself; returning false alone would look like an unticked one.
        ADD_FAILURE() << "no box";
        return false;
    };
    EXPECT_FALSE(box_ticked());
    v.click(v.text_at("Water").center());
    // The change carries the new state, not the old one: the node says done is false, so the click
    // records true.
    EXPECT_EQ(v.out.changes, (Changes { { "t", Value(true) } }));
    EXPECT_TRUE(box_ticked());
    // Until the script sends a new tree, the node's state shows again.
    v.frame();
    // `tree` was not replaced and still says done is false, so the tick lasted for the click's
    // frame alone.
    EXPECT_FALSE(box_ticked());
}

TEST(PluginViewRecording, AnInputRecordsOnlyWhenItsTextIsCommitted)
{
    View v(read_tree(gallery()));
    // The role matters here: without it the lookup could land on the empty state's button, which
    // has the same label.
    v.click(v.centre_of("Add a task", Role::TextInput));
    EXPECT_TRUE(v.out.focused);
    v.keys({ typed("Buy milk") });
    expect_recorded(v.out, {});
    // Enter commits the whole text under the input's target as one change.
    v.keys({ key(gui::Key::Enter) });
    expect_recorded(v.out, { {}, {}, { { "new-task", Value("Buy milk") } } });
}

TEST(PluginViewRecording, ASelectRecordsOnlyAnotherOption)
{
    View v(read_tree(gallery()));
    // Opens the list, gives it a frame to be drawn, then clicks an option. The closed field is a
    // ComboBox and the options are Buttons, so "Weekly" can be found as either. The field still
    // reads "Weekly" at the second call, because the first picks the option already chosen and the
    // tree stays the same.
    auto pick = [&](char const* option) {
        v.click(v.centre_of("Weekly", Role::ComboBox));
        v.frame();
        v.click(v.centre_of(option, Role::Button));
    };
    pick("Weekly");
    expect_recorded(v.out, {});
    pick("Daily");
    expect_recorded(v.out, { {}, {}, { { "every", Value("Daily") } } });
}

TEST(PluginViewRecording, ASelectionPastTheOptionsShowsNoneAndAnyPickRecords)
{
    // The second value is the largest 64-bit number. A bounds check that adds one to it would wrap
    // to 0 and pass, while 99 would not show that mistake.
    for (std::uint64_t selected : { std::uint64_t { 99 }, ~std::uint64_t { 0 } }) {
        SCOPED_TRACE(selected);
        // The node is built directly instead of through read_tree, so the index reaches the
        // drawing code exactly as given.
        wendle_plugin::view::node::Segmented segmented;
        // Value and label differ on purpose, "a" and "A", so the change below shows that a pick
        // records the value and not the text on screen.
        segmented.options = { { "a", "A", {}, {}, {} }, { "b", "B", {}, {}, {} } };
        segmented.selected = selected;
        segmented.target = "pick";
        View v(Node { segmented });
        for (char const* label : { "A", "B" })
            EXPECT_FALSE(v.labelled(label, Role::RadioButton)->selected.value_or(false)) << label;
        v.click(v.centre_of("A", Role::RadioButton));
        EXPECT_EQ(v.out.changes, (Changes { { "pick", Value("a") } }));

        wendle_plugin::view::node::Select select;
        select.options = segmented.options;
        select.selected = selected;
        select.target = "pick";
        View s(Node { select });
        // For the select, drawing alone is checked: an index past its two options must not record
        // anything by itself.
        EXPECT_TRUE(s.out.empty());
    }
}

TEST(PluginViewRecording, ReadOnlyRecordsNothingAndAsksForNoCode)
{
    View v(read_tree(gallery()));
    ASSERT_EQ(v.out.code_requests.size(), 1u) << "the gallery's code is asked for while it can be";
    // Takes effect with the next frame(), which copies it into `out`. The first frame was drawn
    // without it, and that is why the code request above was made.
    v.read_only = true;
    v.frame();
    v.click(v.centre_of("Sync now", Role::Button));
    EXPECT_TRUE(v.out.empty());
    v.click(v.text_at("Water the plants").center());
    EXPECT_TRUE(v.out.empty());

    // The card form draws the same tree with nothing to report.
    kit_test::Screen card(true);
    // The tree is read on its own here, since draw_card() is given a tree but no Out.
    Node const tree = read_tree(gallery());
    card.run([&](gui::Ui& ui) { draw_card(ui, card.kit, GALLERY_PLUGIN, tree); });
    auto const& shown = card.run([&](gui::Ui& ui) { draw_card(ui, card.kit, GALLERY_PLUGIN, tree); });
    EXPECT_TRUE(kit_test::text_starting(shown, "Plugin gallery").has_value());
}

TEST(PluginViewCode, CodeIsAskedForOncePerKeyAndDrawnFromTheResults)
{
    Value const code = part("code", { { "text", "let x = 1;" }, { "language", "rune" } });
    // Three code parts give one request: the first two have the same language and text and so
    // share a key, and the third names no language and asks for nothing.
    View v(read_tree(Value(Value::List { code, code, part("code", { { "text", "plain" } }) })));
    ASSERT_EQ(v.out.code_requests.size(), 1u);
    EXPECT_EQ(v.out.code_requests[0].request, code_key("rune", "let x = 1;"));
    EXPECT_EQ(v.out.code_requests[0].lang, "rune");
    EXPECT_EQ(*v.out.code_requests[0].code, "let x = 1;");

    // A key stands for one language and text together. `pending` is shared with each frame's Out,
    // so the next frame sees the insertion.
    v.pending->insert(code_key("rune", "let x = 1;"));
    v.frame();
    EXPECT_TRUE(v.out.code_requests.empty()) << "a pending key is not asked again";

    // Emptied so that only the highlighted result can be what holds the request back in the next
    // frame.
    v.pending->clear();
    (*v.highlighted)[code_key("rune", "let x = 1;")] = std::make_shared<wendle_ui::theme::LineSpans const>();
    v.frame();
    EXPECT_TRUE(v.out.code_requests.empty()) << "a highlighted key is drawn from its result";
}

TEST(PluginViewIds, CountedIdsFollowOnlyTheCountedKinds)
{
    // The counter goes up before the id is made, so the first id is the child numbered 1 and
    // `count` equals the number of ids handed out.
    Out out;
    out.base = gui::id::make("base");
    EXPECT_EQ(out.id(), gui::id::child(out.base, std::uint64_t { 1 }));
    EXPECT_EQ(out.id(), gui::id::child(out.base, std::uint64_t { 2 }));
    EXPECT_EQ(out.count, 2u);

    // Draws the tree in a View of its own and reads one node's id. This can be compared between
    // trees because all Views share a base. A missing label fails the test and gives 0.
    auto id_of = [](Value const& tree, char const* label, Role role) {
        View v(read_tree(tree));
        auto const* n = v.labelled(label, role);
        EXPECT_NE(n, nullptr) << label;
        return n ? n->id.value : 0;
    };
    Value const button = part("button", { { "label", "Go" }, { "target", "go" } });
    Value const row = part("row", { { "text", "Above" }, { "target", "above" } });
    Value const note = part("note", { { "text", "A note" } });
    // No target, so the id can only come from the counter.
    Value const loose = part("input", { { "hint", "Loose" } });
    // The note takes no number from the counter, so the button below it keeps its id.
    EXPECT_EQ(id_of(Value(Value::List { button }), "Go", Role::Button),
        id_of(Value(Value::List { note, button }), "Go", Role::Button));
    // The row does take a number, so the input under it gets a later one and its id changes.
    EXPECT_NE(id_of(Value(Value::List { loose }), "Loose", Role::TextInput),
        id_of(Value(Value::List { row, loose }), "Loose", Role::TextInput));

    // An input with a target keeps its id, and the text being typed, across
    // a new tree with a row above it.
    Value const kept = part("input", { { "hint", "Kept" }, { "target", "kept" } });
    View v(read_tree(Value(Value::List { kept })));
    v.click(v.centre_of("Kept", Role::TextInput));
    v.keys({ typed("half") });
    // Copied as a number, because the node belongs to a frame that the next one replaces.
    std::uint64_t const before = v.labelled("Kept", Role::TextInput)->id.value;
    v.tree = read_tree(Value(Value::List { row, kept }));
    v.frame();
    auto const* after = v.labelled("Kept", Role::TextInput);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->id.value, before);
    // Committing "half" shows that the text typed before the new tree was kept along with the id.
    v.keys({ key(gui::Key::Enter) });
    EXPECT_EQ(v.out.changes, (Changes { { "kept", Value("half") } }));
}

TEST(PluginViewIds, SwitchesOfTwoViewsWithOneLabelAreTwoWidgets)
{
    Node const tree = read_tree(part("switch", { { "label", "Enabled" }, { "on", false }, { "target", "on" } }));
    kit_test::Screen s(true);
    Out first;
    Out second;
    auto body = [&](gui::Ui& ui) {
        // Both records are made anew in each run, so after the click's frame they tell only what
        // that frame did.
        first = Out {};
        first.base = gui::id::make("view one");
        second = Out {};
        second.base = gui::id::make("view two");
        // Label, state and target are the same in both drawings. Only the base and the plugin's
        // name differ, and the ids have to come out distinct from that.
        draw(ui, s.kit, "a.b", tree, first);
        draw(ui, s.kit, "c.d", tree, second);
    };
    auto const& shown = s.run(body);
    // The nodes are copied, since their bounds are still needed while later frames run.
    std::vector<gui::accessibility::Node> switches;
    for (auto const& n : shown.accessibility->nodes)
        if (n.role == Role::CheckBox)
            switches.push_back(n);
    // Must hold before going on, because the second entry is used by index below.
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_NE(switches[0].id, switches[1].id);
    // Hovers first and clicks in the next frame, as View::click does.
    s.run(body, { gui_test::moved(switches[1].bounds.center()) });
    s.run(body, gui_test::click_at(switches[1].bounds.center()));
    EXPECT_TRUE(first.changes.empty());
    EXPECT_EQ(second.changes, (Changes { { "on", Value(true) } }));
}

TEST(PluginViewFolds, TheUsersChoiceOutlivesTheScriptsAndOneTitleSharesIt)
{
    // The folds get a title but no key. `open` counts when the fold is first drawn: closed in the
    // first tree, it stays closed when the second tree says open.
    auto fold = [](bool open, char const* inside) {
        return part("fold",
            { { "title", "Later" }, { "open", open },
                { "items", Value::List { part("note", { { "text", inside } }) } } });
    };
    View v(read_tree(Value(Value::List { fold(false, "first inside"), fold(false, "second inside") })));
    EXPECT_FALSE(v.painted("first inside"));
    EXPECT_EQ(v.labelled("Later", Role::Button)->value, "collapsed");

    // The script later says open: the fold stays as the user last saw it.
    v.tree = read_tree(Value(Value::List { fold(true, "first inside"), fold(true, "second inside") }));
    v.frame();
    EXPECT_FALSE(v.painted("first inside"));

    // The lookup returns the first fold's header. The second one opens with it, which is checked
    // below.
    v.click(v.centre_of("Later", Role::Button));
    EXPECT_FALSE(v.painted("first inside")) << "the items follow from the next frame";
    v.frame();
    EXPECT_TRUE(v.painted("first inside"));
    EXPECT_TRUE(v.painted("second inside")) << "two folds with one title and no key share their state";
    EXPECT_EQ(v.labelled("Later", Role::Button)->value, "expanded");
}

TEST(PluginViewKeyboard, EveryControlOfTheGalleryIsReachedWithTab)
{
    View v(read_tree(gallery()));
    // Only presence is checked, not the order. "Remove" and "Add", which show on hover, are left
    // out.
    std::vector<std::string> wanted { "Inbox", "Favourite", "New note", "Reading list", "Add a task", "Open fold",
        "Closed fold", "Plain", "Soft", "Primary", "Danger", "Tag", "Sync now", "Enabled", "Water the plants",
        "Call the bank", "Weekly", "List", "Board", "Calendar" };
    std::vector<std::string> reached;
    std::optional<gui::Id> first;
    // The walk ends when focus comes round to where it began; the limit of 200 stops it should
    // that never happen.
    for (int i = 0; i < 200; ++i) {
        v.keys({ key(gui::Key::Tab) });
        auto const id = v.focused();
        // A Tab may leave nothing focused for a frame. That is no end of the walk, so it goes on.
        if (!id)
            continue;
        // Compared before `first` is set, or the first control would end the walk at once.
        if (first && *id == *first)
            break;
        if (!first)
            first = id;
        if (auto const* n = v.focused_node())
            reached.push_back(n->label);
    }
    for (std::string const& label : wanted)
        EXPECT_NE(std::ranges::find(reached, label), reached.end()) << label << " isn't reached with Tab";
}

TEST(PluginViewKeyboard, SpaceAndEnterOperateControlsAsAClickDoes)
{
    struct Case {
        char const* label;
        Role role;
        gui::Key press;
        Recorded want;
    };
    std::vector<Case> const cases {
        { "New note", Role::Button, gui::Key::Enter, { {}, { "new-note" }, {} } },
        { "Sync now", Role::Button, gui::Key::Space, { { "sync" }, { "sync-all" }, {} } },
        { "Enabled", Role::CheckBox, gui::Key::Space, { {}, {}, { { "enabled", Value(false) } } } },
        { "Water the plants", Role::CheckBox, gui::Key::Space, { {}, {}, { { "task:plants", Value(true) } } } },
        { "Board", Role::RadioButton, gui::Key::Space, { {}, {}, { { "layout", Value("Board") } } } },
        { "Favourite", Role::Button, gui::Key::Enter, { { "star:inbox" }, {}, {} } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        View v(read_tree(gallery()));
        auto const* n = v.labelled(c.label, c.role);
        ASSERT_NE(n, nullptr);
        // Focus is given by id, so a case doesn't depend on how many Tabs lead to its control.
        gui::request_focus(v.screen.ctx(), gui::Id { n->id.value });
        // Draws the control with focus before the key arrives in a frame of its own.
        v.frame();
        v.keys({ key(c.press) });
        expect_recorded(v.out, c.want);
    }

    // A fold toggles; a select opens, moves with the arrows and picks with Enter.
    View v(read_tree(gallery()));
    gui::request_focus(v.screen.ctx(), gui::Id { v.labelled("Closed fold", Role::Button)->id.value });
    v.frame();
    v.keys({ key(gui::Key::Space) });
    // The fold's items are drawn from the frame after the toggle, so one more is needed before
    // looking for them.
    v.frame();
    EXPECT_TRUE(v.painted("Inside the closed fold."));

    gui::request_focus(v.screen.ctx(), gui::Id { v.labelled("Weekly", Role::ComboBox)->id.value });
    v.frame();
    v.keys({ key(gui::Key::Enter) });
    // The first Enter opens the list and this frame draws it. The arrow then moves from "Weekly"
    // to the option below, "Monthly", and the second Enter picks that one.
    v.frame();
    v.keys({ key(gui::Key::ArrowDown) });
    v.keys({ key(gui::Key::Enter) });
    expect_recorded(v.out, { {}, {}, { { "every", Value("Monthly") } } });
}

TEST(PluginViewGallery, EveryKindOfPartIsDrawn)
{
    View v(read_tree(gallery()));
    // One painted text from each kind that paints text of its own.
    for (char const* text :
        { "Plugin gallery", "READING", "A bare text is a note.", "312 words written today", "Weekly review", "Last run",
            "Notes", "A row that only shows", "Reading list", "Nothing due", "Open fold", "Inside the open fold.",
            "Closed fold", "Sync now", "Enabled", "Water the plants", "Weekly", "#work", "To do", "Done", "1,204",
            "WORDS", "Mon", "up to 42 ms", "Focus", "12.3%", "68%", "plain", "there's no part of a view called" }) {
        // The last text comes from a part whose kind isn't known: it is drawn as a message in its
        // place, and the rest of the gallery is still drawn.
        EXPECT_TRUE(v.painted(text)) << text;
    }
    // The fold's header is painted, as checked above, but its items are not.
    EXPECT_FALSE(v.painted("Inside the closed fold."));
}

TEST(PluginViewGallery, SmallPartsKeepTheirRules)
{
    // A caption is upper-cased with full case mapping.
    View caption(read_tree(part("caption", { { "text", "straße" } })));
    // The ß becomes two letters, so six turn into seven. Mapping one character to one character
    // could not give this result.
    EXPECT_TRUE(caption.painted("STRASSE"));

    // Eight stats show the first six.
    Value::List stats;
    // Each stat is a pair of value and label, from v1 and l1 to v8 and l8.
    for (int i = 1; i <= 8; ++i)
        stats.push_back(Value(Value::List { Value("v" + std::to_string(i)), Value("l" + std::to_string(i)) }));
    View six(read_tree(part("stats", { { "items", Value(stats) } })));
    EXPECT_TRUE(six.painted("v6"));
    EXPECT_FALSE(six.painted("v7"));

    // Bars of nothing but zeros draw no bar and read "up to 0".
    View zeros(read_tree(part("bars", { { "values", Value::List { Value(0.0), Value(0.0) } } })));
    // The largest value is 0 here, so a bar's height can't be found by dividing by it.
    EXPECT_TRUE(zeros.painted("up to 0"));

    // A space moves the cursor by its size to the nearest 1/32 point.
    auto gap_for = [](double size) {
        // Measures from top to top, which also takes in the first text's height and the usual
        // spacing. The last check subtracts the gap of size 0 to be rid of both.
        View v(read_tree(Value(Value::List { Value("above"), part("space", { { "size", size } }), Value("below") })));
        return v.text_at("below").min.y - v.text_at("above").min.y;
    };
    // 10.01 times 32 is 320.32, which rounds to 320, and 320 / 32 is 10 again.
    EXPECT_EQ(gap_for(10.01), gap_for(10.0));
    EXPECT_EQ(gap_for(10.0) - gap_for(0.0), 10.0f);
}

TEST(PluginViewSecret, ASecretNeverShowsAndCommitsWhole)
{
    View v(read_tree(part("input", { { "hint", "Token" }, { "target", "token" }, { "secret", true } })));
    // Looks in the two places a secret could come out: the painted texts, and the label, value and
    // description of each accessibility node.
    auto leaks = [&](std::string const& secret) {
        for (auto const& t : kit_test::texts_of(*v.shown))
            if (t.galley->job.text.find(secret) != std::string::npos)
                return true;
        for (auto const& n : v.shown->accessibility->nodes)
            if ((n.label + n.value + n.description).find(secret) != std::string::npos)
                return true;
        return false;
    };
    v.click(v.centre_of("Token", Role::TextInput));
    v.keys({ key(gui::Key::Enter) });
    EXPECT_TRUE(v.out.changes.empty()) << "an empty secret never commits";

    // Clicks again, so that the typing doesn't depend on what Enter did to the focus.
    v.click(v.centre_of("Token", Role::TextInput));
    // The spaces at both ends are part of the test: they must come back unchanged in the commit,
    // so the text may not be trimmed.
    v.keys({ typed("  s3cr3t-t0ken ") });
    // Searches for a piece of the secret, so showing only part of it would be caught too.
    EXPECT_FALSE(leaks("s3cr3t"));
    EXPECT_TRUE(v.out.changes.empty());
    v.keys({ key(gui::Key::Enter) });
    EXPECT_EQ(v.out.changes, (Changes { { "token", Value("  s3cr3t-t0ken ") } }));
    EXPECT_FALSE(leaks("s3cr3t"));

    // The field emptied itself: Enter again commits nothing.
    v.frame();
    // Had the field kept its text, this Enter would record the token a second time.
    v.keys({ key(gui::Key::Enter) });
    EXPECT_TRUE(v.out.changes.empty());
}
