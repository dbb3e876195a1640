// The font pickers of the settings screen, fed by the system's font list:
// read on a thread of its own while the screen is open, never waited for by
// the frame, and copied in on the frame the reader asks for.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/own_process.hpp"
#include "wendle_ui/fonts.hpp"

namespace font_list_tests {

using wendle_test::Screen;
using wendle_ui::fonts::ListedFamily;

gui::Id code_font_row()
{
    return gui::id::child(gui::id::make("font"), 1);
}

// The families the open code-font list paints, top to bottom, each with
// whether "monospaced" stands on its row.
std::vector<std::pair<std::string, bool>> listed_rows(gui::FullOutput const& out)
{
    std::vector<gui::shape::TextShape> texts;
    for (auto const& s : out.shapes)
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value))
            texts.push_back(*t);
    auto row_of = [](gui::shape::TextShape const& t) { return t.pos.y + t.galley->rect.center().y; };
    std::vector<std::pair<std::string, bool>> rows;
    bool after_file = false;
    for (auto const& t : texts) {
        std::string const& text = t.galley->job.text;
        if (text == "Font file…") {
            after_file = true;
            continue;
        }
        if (!after_file || text == "monospaced")
            continue;
        bool mono = false;
        for (auto const& other : texts)
            if (other.galley->job.text == "monospaced" && std::abs(row_of(other) - row_of(t)) < 4.0f)
                mono = true;
        rows.emplace_back(text, mono);
    }
    return rows;
}

TEST(FontPickers, TheCodeRowListsTheSystemsMonospacedFamiliesFirst)
{
    Screen s(wendle_test::Files { { "a.md", "a\n" } });
    s.frame();
    s.app->open_settings();
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return s.app->settings_screen().font_families.has_value(); }, [&] { s.frame(); }));
    ASSERT_FALSE(s.app->settings_screen().font_families->empty()) << "fontconfig listed nothing";
    s.frame();
    ASSERT_TRUE(s.click(code_font_row())) << "the overlay opens on the Editor page";
    auto const rows = listed_rows(s.settled());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::pair(std::string("DejaVu Sans Mono"), true));
    EXPECT_EQ(rows[1], std::pair(std::string("JetBrains Mono"), true));
    bool seen_other = false;
    for (auto const& [name, mono] : rows) {
        EXPECT_FALSE(mono && seen_other) << name << " after a family that isn't monospaced";
        seen_other |= !mono;
    }
}

// The font database is loaded once a process, so what the screen shows while
// it loads is seen in a process of its own: a whole run of this program has
// loaded it long before.
void screen_draws_while_the_list_is_read()
{
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    ASSERT_TRUE(wendle_ui::fonts::set_faces_source([released] {
        released.wait();
        return std::vector<gui::fonts::SystemFace> { { "Slow Sans", false }, { "Slow Mono", true } };
    })) << "nothing in this process loaded the font database before";
    Screen s(wendle_test::Files { { "a.md", "a\n" } });
    s.app->open_settings();
    for (int i = 0; i < 5; ++i)
        s.frame();
    EXPECT_FALSE(s.app->settings_screen().font_families) << "nothing while the list is read";
    ASSERT_TRUE(s.click(code_font_row()));
    gui::FullOutput const& open = s.settled();
    EXPECT_TRUE(listed_rows(open).empty()) << "only Automatic and Font file… yet";
    s.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });

    std::shared_ptr<gui::RepaintSignal> const signal = s.headless.ctx().repaint_signal();
    (void)signal->take();
    release.set_value();
    ASSERT_TRUE(wendle_test::eventually([&] { return wendle_ui::fonts::families_ready(s.headless.ctx()); }));
    EXPECT_TRUE(signal->pending()) << "the reader asks for a frame";
    EXPECT_FALSE(s.app->settings_screen().font_families) << "taken in a frame, not behind its back";
    s.frame();
    ASSERT_TRUE(s.app->settings_screen().font_families);
    EXPECT_EQ(*s.app->settings_screen().font_families,
        (std::vector<ListedFamily> { { "Slow Mono", true }, { "Slow Sans", false } }));
}

TEST(FontPickers, TheScreenDrawsWhileTheListIsReadAndFillsInWhenItIsDone)
{
    wendle_test::in_own_process(screen_draws_while_the_list_is_read);
}

} // namespace font_list_tests
