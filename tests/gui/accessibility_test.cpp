/*
 * Checks the tree of accessibility nodes that the gui gives out with a frame, and the requests
 * that come back in. A test runs frames with a callable that lays out widgets and describes them;
 * the frame's output then carries the tree, whose nodes have the widgets' ids. Requests for a
 * click, focus or selection go in as events of a later frame and show up in the responses and in
 * selection_request. Text is checked as runs, both through the tree and by calling the helpers
 * directly.
 */
#include "gui/accessibility.hpp"

#include <gtest/gtest.h>

#include "gui/access_text.hpp"
#include "gui/area.hpp"
#include "interact_support.hpp"

namespace accessibility_tests {

using gui::Context;
using gui::Id;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::accessibility::ActionRequest;
using gui::accessibility::Node;
using gui::accessibility::NodeId;
using gui::accessibility::Role;
using namespace gui_test;

// A galley laid out by hand: "Hi there" on one row, "again" on the next,
// 10 points a character.
std::shared_ptr<gui::Galley> two_rows()
{
    auto g = std::make_shared<gui::Galley>();
    g->job.text = "Hi there\nagain";
    std::vector<std::uint32_t> bytes;
    // One entry more than there are characters: 14 characters give 15 offsets, the last being the
    // end. The text is ASCII, so character i starts at byte i.
    for (std::uint32_t i = 0; i <= g->job.text.size(); ++i)
        bytes.push_back(i);
    g->set_char_bytes(bytes);
    gui::galley::Row a;
    a.rect = Rect::from_min_size({ 0, 0 }, { 80, 16 });
    a.char_begin = 0;
    a.char_end = 8;
    a.ends_with_newline = true;
    gui::galley::Row b;
    b.rect = Rect::from_min_size({ 0, 16 }, { 50, 16 });
    // Character 8 is the newline. It lies in neither row's range; ends_with_newline on the first
    // row stands for it.
    b.char_begin = 9;
    b.char_end = 14;
    // Eight characters have nine caret places, from 0 before the first to 80 after the last.
    for (int i = 0; i <= 8; ++i)
        a.caret_x.push_back(10.0f * static_cast<float>(i));
    for (int i = 0; i <= 5; ++i)
        b.caret_x.push_back(10.0f * static_cast<float>(i));
    g->rows = { a, b };
    g->rect = Rect::from_min_size({ 0, 0 }, { 80, 32 });
    return g;
}

// A settings dialog: a title, a switch that is on, a name field and a button.
struct Dialog {
    std::shared_ptr<gui::Galley> text = two_rows();
    // Set anew in each frame, so after a run they hold that frame's answers.
    Response on, field, save;
    std::optional<gui::accessibility::TextSelection> asked_selection;
    void operator()(Context& ctx)
    {
        gui::set_accessibility(ctx, true);
        Id dialog = gui::id::make("dialog");
        gui::Area(dialog).fixed_pos({ 50, 40 }).size({ 300, 200 }).show(ctx, [&](gui::Painter&, Rect r) {
            gui::describe_as(ctx, dialog, Role::Dialog, "Settings", std::nullopt);
            on = gui::interact(ctx, Rect::from_min_size(r.min + gui::Vec2(10, 10), { 44, 28 }),
                gui::make_id(ctx, "blink"), Sense::click_only());
            gui::describe(on, Role::Switch, true, "Blinking cursor");
            gui::name(ctx, on.id, "Blinking cursor", "Stops blinking after a few seconds idle either way.");
            field = gui::interact(ctx, Rect::from_min_size(r.min + gui::Vec2(10, 50), { 200, 32 }),
                gui::make_id(ctx, "name"), Sense::click_only());
            gui::describe(field, Role::MultilineTextInput, std::nullopt, "Name");
            // There is no node when the tree is off, hence the test before filling it. The runs
            // are placed from the field's corner, so their bounds are on the screen and not
            // relative to the galley.
            if (auto* node = gui::access_node(ctx, field.id)) {
                node->text_runs = gui::accessibility::text_runs(*text, field.rect.min);
                node->value = text->job.text;
            }
            // Has a value only in the frame that brought the request, so it is asked for during
            // layout and kept for the test.
            asked_selection = gui::selection_request(ctx, field.id);
            // The last argument turns the button off; it still gets a node, marked as disabled.
            save = gui::interact(ctx, Rect::from_min_size(r.min + gui::Vec2(10, 150), { 80, 30 }),
                gui::make_id(ctx, "save"), Sense::click_only(), false);
            gui::describe(save, Role::Button, std::nullopt, "Save");
        });
    }
};

TEST(Accessibility, ASmallScreenGivesItsNodeTree)
{
    Frames f;
    Dialog dialog;
    // std::ref passes the dialog itself; with a copy the responses would not reach the test.
    f.run({}, std::ref(dialog));
    auto const& out = f.run({ key(gui::Key::Tab) }, std::ref(dialog));
    ASSERT_TRUE(out.accessibility.has_value());
    auto const& tree = *out.accessibility;
    Node const* root = tree.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role, Role::Window);
    EXPECT_EQ(root->bounds, Rect::from_min_size({ 0, 0 }, { 400, 300 }));

    Node const* card = tree.find(NodeId { gui::id::make("dialog").value });
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(root->children, std::vector<NodeId> { card->id });
    EXPECT_EQ(card->role, Role::Dialog);
    EXPECT_EQ(card->label, "Settings");
    EXPECT_EQ(card->bounds, Rect::from_min_size({ 50, 40 }, { 300, 200 }));
    ASSERT_EQ(card->children.size(), 3u);

    struct Expect {
        Response* widget;
        Role role;
        char const* label;
        char const* description;
        std::optional<bool> selected;
        bool disabled;
    } expects[] = {
        { &dialog.on, Role::Switch, "Blinking cursor", "Stops blinking after a few seconds idle either way.", true,
            false },
        { &dialog.field, Role::MultilineTextInput, "Name", "", std::nullopt, false },
        { &dialog.save, Role::Button, "Save", "", std::nullopt, true },
    };
    for (std::size_t i = 0; i < std::size(expects); ++i) {
        Expect const& e = expects[i];
        Node const* n = tree.find(NodeId { e.widget->id.value });
        ASSERT_NE(n, nullptr) << e.label;
        EXPECT_EQ(card->children[i], n->id) << "children in layout order";
        EXPECT_EQ(n->role, e.role) << e.label;
        EXPECT_EQ(n->label, e.label);
        EXPECT_EQ(n->description, e.description);
        EXPECT_EQ(n->selected, e.selected) << e.label;
        EXPECT_EQ(n->disabled, e.disabled) << e.label;
        EXPECT_EQ(n->bounds, e.widget->rect);
    }
    // Tab reached the switch first (the disabled button is no stop).
    ASSERT_TRUE(tree.focus.has_value());
    EXPECT_EQ(tree.focus->value, dialog.on.id.value);

    Node const* field = tree.find(NodeId { dialog.field.id.value });
    ASSERT_EQ(field->text_runs.size(), 2u);
    auto const& run = field->text_runs[0];
    EXPECT_EQ(run.text, "Hi there");
    EXPECT_EQ(run.bounds, Rect::from_min_size(dialog.field.rect.min, { 80, 16 }));
    // Left edges, counted from the row's start: the nine caret places without the last, 80, which
    // only serves to give the last width, 80 - 70.
    EXPECT_EQ(run.character_positions, (std::vector<float> { 0, 10, 20, 30, 40, 50, 60, 70 }));
    EXPECT_EQ(run.character_widths, std::vector<float>(8, 10.0f));
    EXPECT_EQ(run.word_starts, (std::vector<std::uint32_t> { 0, 3 }));
    EXPECT_EQ(field->text_runs[1].text, "again");
    EXPECT_EQ(field->text_runs[1].bounds.min.y, dialog.field.rect.min.y + 16);
    // Character 11 of the whole text is in the second row, which starts at 9: run 1, character 11
    // - 9 = 2.
    EXPECT_EQ(gui::accessibility::text_position(*dialog.text, 11), (gui::accessibility::TextPosition { 1, 2 }));
}

TEST(Accessibility, ClickAndSelectionRequestsComeBackAsEvents)
{
    Frames f;
    Dialog dialog;
    f.run({}, std::ref(dialog));
    ActionRequest click { ActionRequest::Kind::Click, NodeId { dialog.on.id.value }, std::nullopt };
    f.run({ click }, std::ref(dialog));
    EXPECT_TRUE(dialog.on.clicked());
    // Tells a click that came from a request from one made with the pointer.
    EXPECT_TRUE(dialog.on.fake_click);

    // A disabled control ignores it.
    f.run({ ActionRequest { ActionRequest::Kind::Click, NodeId { dialog.save.id.value }, std::nullopt } },
        std::ref(dialog));
    EXPECT_FALSE(dialog.save.clicked());

    gui::accessibility::TextSelection sel { { 0, 3 }, { 1, 2 } };
    f.run({ ActionRequest { ActionRequest::Kind::Focus, NodeId { dialog.field.id.value }, std::nullopt },
              ActionRequest { ActionRequest::Kind::SetSelection, NodeId { dialog.field.id.value }, sel } },
        std::ref(dialog));
    EXPECT_TRUE(dialog.field.has_focus);
    EXPECT_EQ(dialog.asked_selection, sel);
    // A frame without requests: the selection was for one frame only.
    f.run({}, std::ref(dialog));
    EXPECT_FALSE(dialog.asked_selection.has_value());
}

TEST(Accessibility, OffMeansNoTreeAndNoNodes)
{
    // set_accessibility is not called in this test. The widget is laid out and described all the
    // same, and wrote catches either a node or a listening flag.
    Frames f;
    bool wrote = false;
    auto const& out = f.run({}, [&](Context& ctx) {
        Response r = gui::interact(
            ctx, Rect::from_min_size({ 0, 0 }, { 10, 10 }), gui::make_id(ctx, "x"), Sense::click_only());
        gui::describe(r, Role::Button, std::nullopt, "X");
        wrote = gui::access_node(ctx, r.id) != nullptr || gui::accessibility_listening(ctx);
    });
    EXPECT_FALSE(out.accessibility.has_value());
    EXPECT_FALSE(wrote);
}

TEST(Accessibility, WordStartsAndRunsFromPlainData)
{
    // Starts are character indexes, not bytes: in the last text ü is at byte 3 but character 2.
    // Spaces start no word, and the apostrophe and hyphen both end one, so "don't-stop" has words
    // at 0, 4 and 6.
    struct Case {
        char const* text;
        std::vector<std::uint32_t> starts;
    } cases[] = {
        { "", {} },
        { "one", { 0 } },
        { "  two  words ", { 2, 7 } },
        { "don't-stop", { 0, 4, 6 } },
        { "é-ü 日本", { 0, 2, 4 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(gui::accessibility::word_starts(c.text), c.starts) << c.text;

    auto run = gui::accessibility::make_text_run("aé b", Rect::from_min_size({ 5, 5 }, { 40, 10 }), { 0, 10, 20, 30 });
    EXPECT_EQ(run.character_lengths, (std::vector<std::uint8_t> { 1, 2, 1, 1 }));
    // Widths come from neighbouring positions, and the last from the bounds: 40 - 30 = 10. The é
    // is one character of two bytes and has one width.
    EXPECT_EQ(run.character_widths, (std::vector<float> { 10, 10, 10, 10 }));
    EXPECT_EQ(run.word_starts, (std::vector<std::uint32_t> { 0, 3 }));
}

// A text whose rows are nodes of their own: runs made below the text's node,
// wherever the parent stack stands, in the order made, and a selection
// request naming a run node.
TEST(Accessibility, RunNodesBelowATextNode)
{
    Frames f;
    Id const text = gui::id::make("text");
    // The ids are derived from the text's id, so the same k names the same node in the next frame
    // and in a request.
    auto run_id = [&](std::uint64_t k) { return gui::id::child(gui::id::child(text, "run"), k); };
    bool orphan = true;
    std::optional<gui::accessibility::TextSelection> asked;
    auto ui = [&](Context& ctx) {
        gui::set_accessibility(ctx, true);
        orphan = gui::access_child(ctx, gui::id::make("nowhere"), run_id(9)) != nullptr;
        // The text's node has to exist before runs are hung below it: access_child gives null for
        // a parent without a node, which is what orphan records.
        Response r = gui::interact(ctx, Rect::from_min_size({ 10, 10 }, { 200, 40 }), text, Sense::click_and_drag());
        gui::describe(r, Role::MultilineTextInput, std::nullopt, "Body");
        // A node placed by the parent stack would land under this area; access_child names its
        // parent instead.
        gui::Area(gui::id::make("elsewhere")).fixed_pos({ 250, 10 }).show(ctx, [&](gui::Painter&, Rect) {
            for (std::uint64_t k = 0; k < 2; ++k) {
                Node* run = gui::access_child(ctx, text, run_id(k));
                ASSERT_NE(run, nullptr);
                run->role = Role::TextRun;
                run->value = k == 0 ? "one " : "two\n";
                run->direction = gui::accessibility::TextDirection::LeftToRight;
                // The two runs share a line, as the first ends in a space and not a newline, so
                // they link to one another.
                if (k == 0)
                    run->next_on_line = NodeId { run_id(1).value };
                else
                    run->previous_on_line = NodeId { run_id(0).value };
            }
        });
        asked = gui::selection_request(ctx, text);
    };
    f.run({}, ui);
    gui::accessibility::TextPosition const at
        = gui::accessibility::TextPosition::in_node(NodeId { run_id(1).value }, 2);
    auto const& out = f.run({ ActionRequest { ActionRequest::Kind::SetSelection, NodeId { text.value },
                                gui::accessibility::TextSelection { at, at } } },
        ui);
    EXPECT_FALSE(orphan) << "no parent node, no child";
    auto const& tree = *out.accessibility;
    Node const* node = tree.find(NodeId { text.value });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->children, (std::vector<NodeId> { NodeId { run_id(0).value }, NodeId { run_id(1).value } }));
    Node const* second = tree.find(NodeId { run_id(1).value });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role, Role::TextRun);
    EXPECT_STREQ(gui::accessibility::role_name(second->role), "text run");
    EXPECT_EQ(second->previous_on_line, NodeId { run_id(0).value });
    // Counts how often the runs are listed as children in the whole tree. Two means once each,
    // under the text; a second listing under the area would give more.
    std::size_t listed = 0;
    for (Node const& n : tree.nodes)
        listed += static_cast<std::size_t>(std::count_if(n.children.begin(), n.children.end(),
            [&](NodeId c) { return c == NodeId { run_id(0).value } || c == NodeId { run_id(1).value }; }));
    EXPECT_EQ(listed, 2u) << "the area around them made no parent of the runs";
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->focus.node, NodeId { run_id(1).value });
    EXPECT_EQ(asked->focus.character, 2u);
    // in_node names a node, while the plain form gives a run's index. Both positions have
    // character 2, yet they must not compare equal.
    EXPECT_NE(at, (gui::accessibility::TextPosition { 0, 2 })) << "a run node is no index into the node's runs";
}

} // namespace accessibility_tests
