// The screens of the vault-wide rename and replace dialogs and of a note's
// context menu, in both looks; with WENDLE_SHOTS set each is kept as a PNG
// to look at.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace rewrite_screens_tests {

using wendle_test::Files;
using wendle_test::painted;
using wendle_test::Screen;

// The expected counts come from these texts. Harbour.md holds #project and #project/2024 and
// Quay.md lists the tag in its front matter, which gives 3 places in 2 notes. Diary.md has "pier"
// twice, which gives 2 matches in 1 note.
Files const VAULT = {
    { "Plans/Harbour.md", "# Harbour\n\nDredge the #project basin before the #project/2024 season.\n" },
    { "Plans/Quay.md", "---\ntags: [project, stone]\n---\nThe quay wall needs pointing.\n" },
    { "Diary.md", "# Diary\n\nWalked the (north) pier. The pier lamps were out.\n#work\n" },
};

struct Look : Screen {
    explicit Look(bool dark)
        : Screen(VAULT)
    {
        // Only the light look sets a theme; the dark one runs on what the app starts with. It has
        // to come before the first frame, so that nothing is drawn in the other look.
        if (!dark)
            app->set_theme(wendle_ui::theme::Theme::light());
        frame();
    }
};

TEST(Screens, TheRewriteDialogsAndANoteMenuInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Look w(dark);
        w.app->ask_rename_tag("project");
        w.app->modals_mut().rewrite->text = "Work";
        gui::FullOutput const& renaming = w.settled();
        EXPECT_TRUE(painted(renaming, "3 places in 2 notes become #Work."));
        EXPECT_TRUE(painted(renaming, "Rename in 2 notes"));
        w.shot("rewrite_tag");
        w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
        ASSERT_FALSE(w.app->modals().rewrite);

        w.app->ask_replace_in_notes();
        // The notes are read over several frames. The bound of 400 turns a read that never ends
        // into failed checks below, not a test that hangs.
        for (int i = 0; i < 400 && !w.app->search().ready; ++i)
            w.frame();
        auto& replace = *w.app->modals_mut().rewrite;
        // The open bracket is never closed, so once the pattern switch is on the text can't be
        // read as a pattern and the dialog shows its problem. The same text with the switch off
        // would be searched for literally.
        replace.text = "pier (";
        auto& with = std::get<wendle_app::app::rewrite_kind::Replacing>(replace.kind);
        with.pattern = true;
        with.with = "jetty";
        gui::FullOutput const& broken = w.settled();
        EXPECT_TRUE(painted(broken, "That isn't a pattern: "));
        w.shot("rewrite_pattern_problem");
        replace.text = "pier";
        gui::FullOutput const& replacing = w.settled();
        EXPECT_TRUE(painted(replacing, "2 matches in 1 note."));
        w.shot("rewrite_pattern");
        w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });

        // A note's menu with the export entries as a submenu, opened.
        std::filesystem::path const note = w.notes / "Diary.md";
        std::vector<wendle_app::app::MenuEntry> entries = w.app->item_menu(note, false);
        // Its own export entries, gathered into the submenu.
        std::erase_if(entries, [](wendle_app::app::MenuEntry const& e) {
            return e.action && std::holds_alternative<wendle_app::app::menu_action::Page>(*e.action);
        });
        auto const last_rule = std::find_if(
            entries.rbegin(), entries.rend(), [](wendle_app::app::MenuEntry const& e) { return e.label.empty(); });
        // base() of a reverse iterator points one past the entry it stands for, so taking one away
        // gives the rule itself, and the submenu lands just above the menu's last rule.
        entries.insert(last_rule.base() - 1,
            wendle_app::app::MenuEntry::submenu(
                "Export", w.app->page_entries(note), wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::Reveal)));
        w.app->open_menu(std::move(entries), { 300.0f, 120.0f }, w.clock);
        w.frame();
        w.frame();
        bool opened = false;
        // The entry's place is taken from the accessibility nodes by its label, so the test
        // depends on no fixed coordinates. Moving the pointer there, without a click, is what
        // opens the submenu.
        for (auto const& node : w.headless.output().accessibility->nodes) {
            if (node.label == "Export") {
                w.frame({ gui::input::PointerMovedEvent { node.bounds.center() } });
                opened = true;
                break;
            }
        }
        EXPECT_TRUE(opened);
        // The submenu gets ten more frames to open before its entries are looked for.
        for (int i = 0; i < 10; ++i)
            w.frame();
        EXPECT_TRUE(painted(w.headless.output(), "Export as plain markdown\u2026"));
        w.shot("note_menu_export");
    }
}

} // namespace rewrite_screens_tests
