// A sidebar entry's card: facts read at most every 10 seconds per entry, the
// hidden notice and its way back, the body by the entry's kind, plugin views
// by kind, and the path as shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/sidebar/entry_card.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace {

namespace fs = std::filesystem;
using kit_test::Screen;
using wendle_core::vault::Node;
using wendle_ui::sidebar::CardSlot;
using wendle_ui::sidebar::EntryCard;

fs::path const ROOT = "/vault";

Node file(fs::path const& relative)
{
    return { relative.filename().string(), ROOT / relative, std::nullopt };
}

Node folder(fs::path const& relative)
{
    return { relative.filename().string(), ROOT / relative, std::vector<Node> {} };
}

struct RecordingHub : wendle_ui::plugin_view::ViewHub {
    std::vector<std::string> shown;
    void show_built(gui::Ui&, wendle_ui::widgets::Kit const&, std::string const& key) override { shown.push_back(key); }
};

struct Harness {
    Screen s;
    std::unique_ptr<wendle_fs::mem::MemFs> files = wendle_fs::mem::MemFs::holding(
        ROOT, { { { "a/b/n.md", "hello" }, { "a/b/pic.png", "png" }, { "x.md/inner.md", "" } }, { "empty" } });
    std::optional<fs::path> root = ROOT;
    CardSlot slot;
    wendle_core::vault::PathSet hidden;
    std::vector<wendle_ui::plugin_view::CardHook> hooks;
    RecordingHub hub;
    bool with_hub = false;
    std::vector<fs::path> unhidden;

    gui::FullOutput const& show(Node const& entry, double time = 0, std::vector<gui::input::Event> events = {})
    {
        return s.run(
            [&](gui::Ui& ui) {
                auto unhide = [&](fs::path const& p) { unhidden.push_back(p); };
                EntryCard card { entry, root, *files, slot, &hidden, hooks, with_hub ? &hub : nullptr,
                    gui::id::make("card"), unhide };
                wendle_ui::sidebar::card_content(ui, s.kit, card);
            },
            std::move(events), time);
    }
    std::optional<std::string> text(gui::FullOutput const& out, std::string const& prefix)
    {
        auto t = kit_test::text_starting(out, prefix);
        return t ? std::optional(t->galley->job.text) : std::nullopt;
    }
};

TEST(EntryCard, FactsAreReadAgainOnlyAfterTenSecondsOrForAnotherEntry)
{
    Harness h;
    Node note = file("a/b/n.md");
    EXPECT_NE(h.text(h.show(note, 0), "Note")->find("5 bytes"), std::string::npos);
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "hello world"));
    EXPECT_NE(h.text(h.show(note, 9.9), "Note")->find("5 bytes"), std::string::npos) << "read once";
    EXPECT_NE(h.text(h.show(note, 10.0), "Note")->find("11 bytes"), std::string::npos) << "read again from 10 s";

    // Another entry reads afresh at once, and so does coming back to the first.
    Node pic = file("a/b/pic.png");
    EXPECT_NE(h.text(h.show(pic, 10.5), "File")->find("3 bytes"), std::string::npos);
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "hi"));
    EXPECT_NE(h.text(h.show(note, 11), "Note")->find("2 bytes"), std::string::npos);
    // The same entry named with a doubled separator is the same entry.
    ASSERT_TRUE(h.files->write(*wendle_fs::path::VPath::parse("a/b/n.md"), "changed"));
    Node same { "n.md", "/vault/a//b/n.md", std::nullopt };
    EXPECT_NE(h.text(h.show(same, 12), "Note")->find("2 bytes"), std::string::npos);
}

TEST(EntryCard, HiddenNoticeAndItsWayBack)
{
    struct Case {
        char const* name;
        std::vector<fs::path> hidden;
        std::optional<std::string> notice;
        std::optional<fs::path> unhides;
    };
    Case const cases[] = {
        { "in a hidden folder", { ROOT / "a/b" }, "In a hidden folder. Search still finds it.", ROOT / "a/b" },
        { "a hidden note in a hidden folder", { ROOT / "a/b", ROOT / "a/b/n.md" },
            "Hidden from the sidebar. Search still finds it.", ROOT / "a/b/n.md" },
        { "a hidden folder far up", { ROOT / "a" }, "In a hidden folder. Search still finds it.", ROOT / "a" },
        { "nothing hidden", {}, std::nullopt, std::nullopt },
        { "something else hidden", { ROOT / "c" }, std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        Harness h;
        h.hidden.insert(c.hidden.begin(), c.hidden.end());
        Node note = file("a/b/n.md");
        auto const& out = h.show(note);
        EXPECT_EQ(h.text(out, c.notice ? c.notice->substr(0, 6) : "Hidden"), c.notice) << c.name;
        if (!c.notice) {
            EXPECT_FALSE(h.text(out, "In a hidden")) << c.name;
            EXPECT_FALSE(h.text(out, "Show in sidebar")) << c.name;
            EXPECT_TRUE(kit_test::shapes_of<gui::shape::LineSegmentShape>(out).empty()) << c.name << ": no divider";
            continue;
        }
        auto button = kit_test::text_starting(out, "Show in sidebar");
        ASSERT_TRUE(button) << c.name;
        for (auto const& e : gui_test::click_at(kit_test::text_rect(*button).center()))
            h.show(note, 0, { e });
        EXPECT_EQ(h.unhidden, std::vector { *c.unhides }) << c.name;
    }
}

TEST(EntryCard, BodyAndPluginViewsFollowTheEntrysKind)
{
    struct Case {
        char const* name;
        Node entry;
        std::string body;
        std::size_t views;
    };
    Case const cases[] = {
        { "a note", file("a/b/n.md"), "Note", 1 },
        { "another file", file("a/b/pic.png"), "File", 1 },
        { "a folder named like a note", folder("x.md"), "Folder", 0 },
        { "an empty folder", folder("empty"), "Folder  \u00b7  Empty", 0 },
    };
    for (Case const& c : cases) {
        Harness h;
        h.with_hub = true;
        h.hooks.push_back({ "plug", "facts", { "note", "file" } });
        h.hooks.push_back({ "plug", "never", { "board" } });
        auto const& out = h.show(c.entry);
        EXPECT_TRUE(h.text(out, c.body)) << c.name;
        ASSERT_EQ(h.hub.shown.size(), c.views) << c.name;
        if (c.views) {
            EXPECT_EQ(h.hub.shown[0], h.hooks[0].view_key(c.entry.path)) << c.name;
        }
    }

    // Without a hub the hooks add nothing.
    Harness h;
    h.hooks.push_back({ "plug", "facts", { "note" } });
    h.show(file("a/b/n.md"));
    EXPECT_TRUE(h.hub.shown.empty());
}

TEST(EntryCard, PathTextAndFailures)
{
    struct Case {
        char const* name;
        fs::path path;
        std::optional<fs::path> root;
        std::string text;
    };
    Case const cases[] = {
        { "under the root", ROOT / "a/b/n.md", ROOT, "a/b/n.md" },
        { "outside the root", "/elsewhere/n.md", ROOT, "/elsewhere/n.md" },
        { "a sibling sharing the root's prefix", "/vaulted/n.md", ROOT, "/vaulted/n.md" },
        { "no root", "/vault/n.md", std::nullopt, "/vault/n.md" },
        { "backslashes", ROOT / "a\\b.md", ROOT, "a/b.md" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::sidebar::card_path_text(c.path, c.root), c.text) << c.name;

    // An entry outside the vault shows its whole path and says why there are no facts.
    Harness h;
    Node outside { "n.md", "/elsewhere/n.md", std::nullopt };
    auto const& out = h.show(outside);
    EXPECT_TRUE(h.text(out, "/elsewhere/n.md"));
    EXPECT_TRUE(h.text(out, "This item is not in the open vault."));
    // A note that vanished: the file system's own words.
    auto const& gone = h.show(file("gone.md"));
    EXPECT_TRUE(h.text(gone, "there's nothing at"));
}

} // namespace
