#include <gtest/gtest.h>

#include <optional>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/sidebar/drag.hpp"

namespace wendle_ui::sidebar {
namespace {

    TEST(SidebarDrag, TakeLinkEmptiesTheSlotOnlyForALink)
    {
        LinkDrag const link { "[[Note]]", "/vault/Note.md", false };
        struct Case {
            char const* name;
            std::function<void(gui::Context&)> put;
            std::optional<LinkDrag> taken;
            bool slot_left;
        };
        Case const cases[] = {
            { "a link drag",
                [&](gui::Context& ctx) {
                    gui::state(ctx).set_payload(std::make_shared<LinkDrag const>(link), typeid(LinkDrag));
                },
                link, false },
            { "an item drag with a link",
                [&](gui::Context& ctx) {
                    gui::state(ctx).set_payload(
                        std::make_shared<ItemDrag const>(ItemDrag { "bookmarks", "b1", link }), typeid(ItemDrag));
                },
                link, false },
            { "an item drag without one",
                [&](gui::Context& ctx) {
                    gui::state(ctx).set_payload(
                        std::make_shared<ItemDrag const>(ItemDrag { "bookmarks", "b2", std::nullopt }),
                        typeid(ItemDrag));
                },
                std::nullopt, true },
            { "something else",
                [&](gui::Context& ctx) { gui::state(ctx).set_payload(std::make_shared<int const>(3), typeid(int)); },
                std::nullopt, true },
        };
        for (Case const& c : cases) {
            gui::headless::Headless screen({ 400, 300 });
            screen.run({}, [&](gui::Context& ctx) {
                c.put(ctx);
                EXPECT_EQ(carried_link(ctx), c.taken) << c.name;
                EXPECT_EQ(take_link(ctx), c.taken) << c.name;
                EXPECT_EQ(gui::state(ctx).payload(typeid(int)) != nullptr
                        || gui::state(ctx).payload(typeid(ItemDrag)) != nullptr
                        || gui::state(ctx).payload(typeid(LinkDrag)) != nullptr,
                    c.slot_left)
                    << c.name;
                EXPECT_EQ(take_link(ctx), std::nullopt) << c.name;
            });
        }
    }

} // namespace
} // namespace wendle_ui::sidebar
