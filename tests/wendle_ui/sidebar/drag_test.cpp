/*
 * Tests how a dragged tree entry becomes link text and how the drag is read back from the GUI
 * context's payload slot. The slot holds one shared object tagged with its type, and the functions
 * under test decide by that type whether it is a file, a folder, a section item or something
 * foreign. Looking at the slot must leave it as it was; only taking a link out may empty it. The
 * slot tests store a payload and read it within the same headless frame, on a new screen for each
 * case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/sidebar/drag.hpp"

namespace wendle_ui::sidebar {
namespace drag_tests {

    TEST(SidebarDrag, LinkTextOfAPath)
    {
        struct Case {
            std::filesystem::path path;
            std::optional<std::filesystem::path> root;
            std::string text;
            bool embed;
        };
        // Only a `.md` ending is dropped from the link; other endings stay. Images, `.excalidraw`
        // and `.canvas` files are embedded with a leading `!`, while the pdf and mp3 get a plain
        // link. Backslashes come out as slashes, and a byte that is not valid UTF-8 becomes
        // U+FFFD, the three bytes ef bf bd.
        Case const cases[] = {
            { "/v/Ideas.md", "/v", "[[Ideas]]", false },
            { "/v/a.b/c.md", "/v", "[[a.b/c]]", false },
            { "/v/img/cat.png", "/v", "![[img/cat.png]]", true },
            { "/v/sketch.excalidraw", "/v", "![[sketch.excalidraw]]", true },
            { "/v/plans/Board.canvas", "/v", "![[plans/Board.canvas]]", true },
            { "/v/docs/x.pdf", "/v", "[[docs/x.pdf]]", false },
            { "/v/song.mp3", "/v", "[[song.mp3]]", false },
            // Outside the root, or with no root, the whole path stands.
            { "/elsewhere/Note.md", "/v", "[[/elsewhere/Note]]", false },
            { "/v/Note.md", std::nullopt, "[[/v/Note]]", false },
            { "/v/back\\slash.png", "/v", "![[back/slash.png]]", true },
            { std::filesystem::path("/v/bad\xff.md"), "/v", "[[bad\xef\xbf\xbd]]", false },
        };
        for (Case const& c : cases) {
            LinkDrag const link = LinkDrag::for_path(c.path, c.root);
            EXPECT_EQ(link.text, c.text) << c.path;
            EXPECT_EQ(link.embed, c.embed) << c.path;
            // The path is kept exactly as given, even where the text was cleaned up, so it still
            // names the file on disk.
            EXPECT_EQ(link.path, c.path) << c.path;
        }
    }

    TEST(SidebarDrag, WhatTheSlotCarries)
    {
        LinkDrag const link = LinkDrag::for_path("/v/Note.md", "/v");
        struct Case {
            char const* name;
            std::function<void(gui::Context&)> put;
            std::optional<sections::Dragged> carried;
            std::optional<std::filesystem::path> dragged;
        };
        // The payload's own type is deduced and used as the tag, so the stored object and its
        // `typeid` cannot disagree.
        auto put = [](auto payload) {
            return [payload](gui::Context& ctx) {
                using T = decltype(payload);
                gui::state(ctx).set_payload(std::make_shared<T const>(payload), typeid(T));
            };
        };
        Case const cases[] = {
            { "a file", put(link), sections::Dragged::path("/v/Note.md", false), "/v/Note.md" },
            { "a folder", put(FolderDrag { "/v/Garden" }), sections::Dragged::path("/v/Garden", true), "/v/Garden" },
            // Section items never move files in the tree, link or not.
            { "an item with a link", put(ItemDrag { "favourites", "f1", link }),
                sections::Dragged::item("favourites", "f1"), std::nullopt },
            { "something else", put(7), std::nullopt, std::nullopt },
            { "nothing", [](gui::Context&) {}, std::nullopt, std::nullopt },
        };
        for (Case const& c : cases) {
            gui::headless::Headless screen({ 400, 300 });
            screen.run({}, [&](gui::Context& ctx) {
                c.put(ctx);
                // Runs before `dragged` on the same slot, so a `carried` that consumed the payload
                // would make the next check fail.
                EXPECT_EQ(carried(ctx), c.carried) << c.name;
                EXPECT_EQ(dragged(ctx), c.dragged) << c.name;
            });
        }
    }

    TEST(SidebarDrag, TakeLinkEmptiesTheSlotOnlyForALink)
    {
        LinkDrag const link { "[[Note]]", "/vault/Note.md", false };
        struct Case {
            char const* name;
            std::function<void(gui::Context&)> put;
            std::optional<LinkDrag> taken;
            bool slot_left;
        };
        // An item drag gives up its link just as a plain link drag does, and the whole payload
        // goes with it. Without a link the item drag must stay for whoever else can use it.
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
                // Looks first and takes second: `carried_link` has to report the same link and
                // leave it there for `take_link`.
                EXPECT_EQ(carried_link(ctx), c.taken) << c.name;
                EXPECT_EQ(take_link(ctx), c.taken) << c.name;
                // The slot is asked by type, so each type the cases store is tried; one hit means
                // the payload is still there.
                EXPECT_EQ(gui::state(ctx).payload(typeid(int)) != nullptr
                        || gui::state(ctx).payload(typeid(ItemDrag)) != nullptr
                        || gui::state(ctx).payload(typeid(LinkDrag)) != nullptr,
                    c.slot_left)
                    << c.name;
                // A second take finds nothing in every case, so one drag cannot yield its link
                // twice.
                EXPECT_EQ(take_link(ctx), std::nullopt) << c.name;
            });
        }
    }

} // namespace drag_tests
} // namespace wendle_ui::sidebar
