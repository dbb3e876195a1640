// What a picked context-menu entry does: each reaches its operation and says
// what the user is told, over a vault on disk and the recording stand-ins
// for the clipboard and the system's opener.

#include <gtest/gtest.h>

#include <functional>

#include "opened.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"

namespace {

namespace fs = std::filesystem;
namespace ma = wendle_app::app::menu_action;
using Op = ma::Item::Op;
using wendle_app::app::MenuAction;
using wendle_app::app::Pending;
namespace pending = wendle_app::app::pending;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

struct Menus : Opened {
    std::vector<std::string> opened;
    double clock = 1.0;

    explicit Menus(Files const& files)
        : Opened(files)
    {
        app->set_url_opener([this](std::string const& address) {
            opened.push_back(address);
            return true;
        });
    }

    /// Picks the entry in a frame of its own, as the menu's pass does.
    void pick(MenuAction const& action)
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->menu_action(ctx, action, clock); });
    }

    std::string toast() const
    {
        auto shown = app->shown_toast();
        return shown ? std::string(*shown) : std::string();
    }

    std::vector<std::uint64_t> group_tabs() const { return app->tabs().groups.focused().tabs; }
};

ma::Item item(Op op, fs::path path, std::string text = {})
{
    return ma::Item { op, std::move(path), std::move(text), {} };
}

TEST(MenuActions, EachEntryReachesItsOperationWithItsWords)
{
    Menus m(Files { { "N.md", "# N\nSee [[M]].\n" }, { "M.md", "# M\n" }, { "F/a.md", "a" }, { "F/b.md", "b" },
        { "G/x.md", "x" }, { "Pic.png", "png" } });
    fs::path const& v = m.notes;
    std::uint64_t const n = m.open("N.md");
    std::uint64_t const tab_m = m.open("M.md");
    ASSERT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n, tab_m }));
    auto clipboard_is = [](std::string want) { return [want](Menus& m) { EXPECT_EQ(m.headless.clipboard(), want); }; };
    struct Row {
        char const* name;
        std::function<void(Menus&)> before;
        MenuAction action;
        std::string toast;
        std::function<void(Menus&)> check;
    };
    Row const rows[] = {
        { "copy its markdown", {}, item(Op::CopyMarkdown, v / "N.md"), "Copied its markdown",
            clipboard_is("# N\nSee [[M]].\n") },
        { "copy a note that is gone", {}, item(Op::CopyMarkdown, v / "Gone.md"),
            "Couldn't read it: No such file or directory", {} },
        { "copy as plain markdown", {}, item(Op::CopyPlain, v / "N.md"), "Copied as plain markdown",
            clipboard_is("# N\nSee [M](M.md).\n") },
        { "copy a tab's markdown as plain", {}, ma::CopyMarkdown { n, true }, "Copied as plain markdown",
            clipboard_is("# N\nSee [M](M.md).\n") },
        { "copy path", {}, item(Op::CopyPath, v / "N.md"), "Copied path", clipboard_is((v / "N.md").string()) },
        { "hide", {}, item(Op::Hide, v / "M.md"), "\u201cM\u201d is hidden from the sidebar; search still finds it",
            {} },
        { "hide what is hidden", {}, item(Op::Hide, v / "M.md"), "", {} },
        { "unhide", {}, ma::Sidebar { wendle_ui::sidebar::action::Unhide { v / "M.md" } },
            "\u201cM\u201d shows in the sidebar again", {} },
        { "hide while hidden items show", [](Menus& m) { m.app->settings_mut().show_hidden = true; },
            item(Op::Hide, v / "N.md"), "\u201cN\u201d is hidden from the sidebar",
            [](Menus& m) { m.app->settings_mut().show_hidden = false; } },
        { "sort a folder with no order of its own", {}, item(Op::SortByName, v / "F"), "",
            [](Menus& m) { EXPECT_FALSE(fs::exists(m.notes / ".wendle/order.wdo")) << "nothing written"; } },
        { "sort by name again", [](Menus& m) { m.app->reorder(m.notes / "F/b.md", m.notes / "F/a.md", false); },
            item(Op::SortByName, v / "F"), "\u201cF\u201d sorts by name again", {} },
        { "create folder note", {}, item(Op::CreateFolderNote, v / "G"), "",
            [](Menus& m) {
                EXPECT_EQ(read_file(m.notes / "G/G.md"), "# G\n\n");
                EXPECT_TRUE(m.app->sidebar().open_folders.contains(m.notes / "G"));
            } },
        { "open in this computer's app", {}, item(Op::OpenOutside, v / "Pic.png"), "",
            [](Menus& m) {
                ASSERT_EQ(m.opened.size(), 1u);
                EXPECT_TRUE(m.opened[0].ends_with("/Pic.png")) << m.opened[0];
            } },
        { "an opener no longer offered", {}, item(Op::OpenWith, v / "Pic.png", "gone.plugin"), "",
            [](Menus& m) { EXPECT_EQ(m.opened.size(), 1u) << "nothing more opened"; } },
        { "close to the right of the last tab", {}, ma::CloseRight { tab_m }, "",
            [&](Menus& m) {
                EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n, tab_m }));
            } },
        { "the next group of the only one", {}, ma::NextGroup { n }, "",
            [&](Menus& m) {
                EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { tab_m, n }));
                EXPECT_EQ(m.app->tabs().groups.focused().active, n);
            } },
        { "pin a panel", {}, ma::Chrome { ma::Chrome::What::Pin, "links" }, "",
            [](Menus& m) { EXPECT_EQ(m.app->settings().pinned_panels.back(), "links"); } },
        { "rename a tag", {}, item(Op::RenameTag, {}, "project"), "",
            [](Menus& m) { EXPECT_TRUE(m.app->modals().rewrite); } },
        { "export as plain markdown", [](Menus& m) { m.app->modals_mut().rewrite.reset(); },
            ma::Page { ma::Page::What::ExportMarkdown, v / "N.md" }, "",
            [](Menus& m) {
                ASSERT_TRUE(m.app->asking());
                EXPECT_EQ(m.app->asking()->name, "N.md");
                m.app->answer_folder(std::nullopt);
            } },
        { "duplicate", {}, item(Op::Duplicate, v / "M.md"), "",
            [](Menus& m) {
                std::size_t notes = 0;
                for (auto const& entry : fs::directory_iterator(m.notes))
                    notes += entry.path().extension() == ".md" ? 1 : 0;
                EXPECT_EQ(notes, 3u) << "N, M and M's copy";
            } },
        { "move to", {}, item(Op::MoveTo, v / "M.md"), "",
            [](Menus& m) {
                EXPECT_TRUE(m.app->modals().palette) << "the move picker";
                m.app->modals_mut().palette = false;
            } },
        { "delete for good", {}, item(Op::DeleteForever, v / "M.md"), "",
            [](Menus& m) {
                ASSERT_TRUE(m.app->pending());
                EXPECT_EQ(*m.app->pending(), Pending(pending::DeleteNow { { m.notes / "M.md" } }));
                EXPECT_TRUE(fs::exists(m.notes / "M.md")) << "asked first";
                m.app->clear_pending();
            } },
        { "print", {}, ma::Page { ma::Page::What::Print, v / "N.md" }, "",
            [](Menus& m) {
                ASSERT_EQ(m.opened.size(), 2u);
                EXPECT_TRUE(m.opened[1].ends_with("/N.html")) << m.opened[1];
            } },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m.app->flash("", 0.0);
        if (row.before)
            row.before(m);
        m.pick(row.action);
        EXPECT_EQ(m.toast(), row.toast);
        if (row.check)
            row.check(m);
    }
}

TEST(MenuActions, TheOnlyTabAndNoNoteTab)
{
    Menus m(Files { { "N.md", "# N\n" } });
    m.pick(ma::Editor { wendle_app::app::editor_action::Copy {} });
    EXPECT_FALSE(m.app->focus_editor_asked()) << "dropped without a note tab";
    std::uint64_t const n = m.open("N.md");
    m.pick(ma::CloseOthers { n });
    m.pick(ma::CloseRight { n });
    EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n }));
}

TEST(MenuActions, AVaultInOneFileOffersNoPrintAndNoOtherApp)
{
    Menus m(Files {});
    fs::path const sealed = m.home.path() / "Sealed.wvault";
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("Plan.md"), "# Plan\n"));
    m.app->open_vault(sealed, memory);
    auto labels = [](std::vector<wendle_app::app::MenuEntry> const& entries) {
        std::vector<std::string> out;
        for (auto const& entry : entries)
            out.push_back(entry.label);
        return out;
    };
    EXPECT_EQ(labels(m.app->page_entries(sealed / "Plan.md")),
        (std::vector<std::string> { "Export as a web page\u2026", "Export as plain markdown\u2026" }));
    m.pick(item(Op::OpenOutside, sealed / "Plan.md"));
    EXPECT_EQ(m.toast(), "\u201cPlan\u201d is inside this vault, so another app can't open it");
    EXPECT_TRUE(m.opened.empty());

    Menus disk(Files { { "N.md", "n" } });
    EXPECT_EQ(labels(disk.app->page_entries(disk.notes / "N.md")).back(), "Print\u2026");
}

} // namespace
