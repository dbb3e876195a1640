// A plugin's view in a tab and in a side panel: where a tab view lays out,
// and which key and version a panel asks the hub for.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view/surfaces.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace surfaces_test_tests {

using namespace wendle_ui::plugin_view;
using wendle_plugin::view::Node;

// The hub already holds a rendering under the view's key, so both passes draw from that entry. The
// first pass is wide and the second readable, and the checks on state, title and color expect the
// same answers from both.
TEST(ScriptView, AWideViewLeavesItsMarginsAndKeepsNothing)
{
    auto hub = std::make_shared<HubCell>();
    // A tab's view belongs to no note, so its key has two parts and its version is nullopt.
    hub->borrow()->put(ViewKey("acme.tasks", "board"), std::nullopt, Node::column({ Node::note("Lanes here") }));
    for (bool const wide : { true, false }) {
        ScriptView view("acme.tasks", "board", "Board", wendle_ui::icons::Icon::Plugin, hub, wide);
        EXPECT_EQ(view.width(), wide ? wendle_ui::views::Width::full() : wendle_ui::views::Width::readable());
        EXPECT_EQ(view.state(), "");
        EXPECT_EQ(view.title(), "Board");
        EXPECT_FALSE(view.color());

        kit_test::Screen screen { false, wendle_ui::theme::Theme::light(), { 600, 400 } };
        std::vector<wendle_ui::views::ViewAction> asks;
        auto const& out = screen.run([&](gui::Ui& ui) {
            wendle_ui::views::ViewEnv env { .kit = screen.kit,
                .tree = {},
                .index = nullptr,
                .resolver = nullptr,
                .recent = {},
                .asks = asks,
                .area = ui.max_rect(),
                .vault_root = std::nullopt };
            view.show(ui, env);
        });
        auto const text = kit_test::text_starting(out, "Lanes here");
        ASSERT_TRUE(text) << wide;
        gui::Rect const at = kit_test::text_rect(*text);
        // The left edge is pinned for the wide view alone. The 24 points of slack leave room for
        // an inset inside the tree, while a doubled or missing margin would still fail.
        if (wide) {
            EXPECT_GE(at.min.x, WIDE_MARGIN);
            EXPECT_LT(at.min.x, WIDE_MARGIN + 24.0f) << "the tree starts at the margin";
        }
        EXPECT_GE(at.min.y, 24.0f) << "24 points above the tree";
    }
    EXPECT_TRUE(hub->borrow()->wanted.empty()) << "a stored tab view isn't asked for again";
}

// A request is the pair of key and version. A panel asks when the hub has no rendering for that
// pair, and showing the same pair again adds nothing to wanted.
TEST(ScriptPanel, TheKeyFollowsTheNoteBesideItAndItsEdits)
{
    auto hub = std::make_shared<HubCell>();
    ScriptPanel panel("acme.tasks", "inbox", hub);
    kit_test::Screen screen;
    std::vector<wendle_ui::views::ViewAction> actions;
    auto show = [&](std::optional<std::string> note, std::optional<std::uint64_t> edits) {
        screen.run([&](gui::Ui& ui) {
            wendle_ui::side_panel::PanelContext context { .kit = screen.kit,
                .actions = actions,
                .index = nullptr,
                .edits = edits,
                .note_path = note,
                .note_text = nullptr,
                .vault_root = std::nullopt,
                .area = ui.max_rect() };
            panel.show(ui, context);
        });
    };
    // Three frames make two requests. With no note the key has no path and the version is nullopt;
    // "/v//a.md" is normalized to "/v/a.md", so the third frame repeats the second one's key and
    // version.
    show(std::nullopt, std::nullopt);
    show("/v//a.md", 3);
    show("/v/a.md", 3);
    std::vector<Wanted> const asked = hub->borrow()->wanted;
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (Wanted { ViewKey("acme.tasks", "inbox"), std::nullopt }));
    EXPECT_EQ(asked[1], (Wanted { ViewKey("acme.tasks", "inbox", "/v/a.md"), 3 }));

    // The rendering for three edits comes; an edit asks for a new one while
    // the old stays on screen.
    {
        // The block ends this borrow before the next show, which works on the same hub.
        auto h = hub->borrow();
        // Emptied so that the checks below count new requests only.
        h->wanted.clear();
        h->put(ViewKey("acme.tasks", "inbox", "/v/a.md"), 3, Node::column({ Node::note("2 open") }));
    }
    show("/v/a.md", 3);
    EXPECT_TRUE(hub->borrow()->wanted.empty());
    // The stored rendering is for 3 edits, so 4 no longer matches and one request for version 4
    // goes out. The key is unchanged, which is why the old rendering can still be found in shown.
    show("/v/a.md", 4);
    ASSERT_EQ(hub->borrow()->wanted.size(), 1u);
    EXPECT_EQ(hub->borrow()->wanted[0].version, 4u);
    EXPECT_TRUE(hub->borrow()->shown.contains(ViewKey("acme.tasks", "inbox", "/v/a.md")));
}

} // namespace surfaces_test_tests
