// The suggestion entry in headless frames with the input time given: when it
// asks and for what text, which offers it shows, the keys of its list, and
// what a pick or a plain Enter records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace suggest_tests {

using namespace wendle_ui::plugin_view;
using wendle_plugin::store::Value;
using Asked = std::vector<std::pair<std::string, std::string>>;

wendle_plugin::view::Suggestion offered(std::string text, std::optional<std::string> icon = std::nullopt)
{
    wendle_plugin::view::Suggestion one;
    // The value is made before `text` is moved from, or it would lose its text. It differs from
    // what the row shows ("Adam" gives "Adam-value"), so a test can tell which of the two a pick
    // records.
    one.value = Value(text + "-value");
    one.text = std::move(text);
    one.icon = std::move(icon);
    return one;
}

/// One entry named "tag", drawn each frame with the offers the test holds;
/// what every frame recorded is gathered.
struct Entry {
    gui_test::Frames frames { { 520, 400 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    gui::Id id = gui::id::make("suggest");
    // Copied into each frame's Out, keyed by the entry's name. An offer stays until the test
    // changes it, even after a pick or Escape has put its list away.
    std::map<std::string, Offer> offers;
    // This and the three lists below grow over the entry's whole life and are not cleared between
    // frames, so their sizes count everything since it was made.
    Asked asked;
    std::vector<std::pair<std::string, Value>> changes;
    std::vector<std::string> put_away;
    std::vector<std::string> committed;
    // The clock is the test's own, so pauses are exact and no test has to wait.
    double time = 1.0;
    gui::FullOutput const* shown = nullptr;

    // focus() finds the field through its accessibility node, so the tree has to be switched on
    // before the first frame.
    Entry() { gui::set_accessibility(frames.ctx(), true); }

    // Moves the clock on by `after` seconds, then draws. The default of 0.05 is shorter than the
    // entry's pause, so frames in a row count as quick typing.
    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {}, double after = 0.05)
    {
        time += after;
        shown = &frames.run(
            std::move(events),
            [&](gui::Context& ctx) {
                gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("entry"),
                    gui::Rect::from_min_size({ 20, 20 }, { 300, 40 }));
                // Made anew each frame, then added to the lists below, so a question recorded once
                // is counted once.
                Out out;
                out.offers = offers;
                wendle_ui::widgets::Kit const kit { theme, fonts };
                // Gives a text only in the frame where Enter commits it. A pick arrives through
                // out.changes instead.
                if (std::optional<std::string> text = suggestion_entry(ui, kit, id, "tag", "Tag", "acme.tasks", out))
                    committed.push_back(*text);
                asked.insert(asked.end(), out.typed.begin(), out.typed.end());
                changes.insert(changes.end(), out.changes.begin(), out.changes.end());
                put_away.insert(put_away.end(), out.put_away.begin(), out.put_away.end());
            },
            time);
        return *shown;
    }
    // The first frame is needed to learn where the field lies. A failed ASSERT leaves this
    // function only, and it requires the function to return void.
    void focus()
    {
        frame();
        frame(gui_test::click_at(kit_test::node(*shown, id).bounds.center()));
        ASSERT_TRUE(gui::has_focus(frames.ctx(), id));
    }
    void type(std::string const& letter, double after = 0.05) { frame({ gui::input::TextEvent { letter } }, after); }
    bool showing(std::string const& text) const { return kit_test::text_starting(*shown, text).has_value(); }
    // Answers as the script would: `text` is what the answer is for, and the list shows only while
    // the field holds that same text.
    void offer(std::string const& text)
    {
        offers["tag"] = Offer { text, { offered("Adam", "person"), offered("Adele"), offered("Adrian") } };
    }
};

TEST(SuggestionEntry, AsksOnceForTheTextAfterThePause)
{
    Entry e;
    e.focus();
    e.type("a");
    e.type("d");
    e.type("d");
    EXPECT_TRUE(e.asked.empty());
    // 0.1 after the last letter is still too early. The next frame brings it to 0.25, which is
    // enough, and the question is for "add" and not for the shorter texts on the way.
    e.frame({}, 0.1);
    EXPECT_TRUE(e.asked.empty());
    EXPECT_GT(e.shown->repaint_delay, 0.0) << "a timed repaint, not a continuous one";
    EXPECT_LE(e.shown->repaint_delay, 0.15 + 1e-6) << "no later than the pause's end";
    e.frame({}, 0.15);
    EXPECT_EQ(e.asked, (Asked { { "tag", "add" } }));
    // The text didn't change, so even a full second brings no second question.
    e.frame({}, 1.0);
    EXPECT_EQ(e.asked.size(), 1u);

    // Two letters, a pause, a third: two questions.
    Entry two;
    two.focus();
    two.type("a");
    two.type("d", 0.05);
    // This pause is long enough for "ad" to be asked before the third letter comes.
    two.frame({}, 0.3);
    two.type("d");
    two.frame({}, 0.3);
    EXPECT_EQ(two.asked, (Asked { { "tag", "ad" }, { "tag", "add" } }));
    // Back to the same text: it asks again.
    two.frame({ gui_test::key(gui::Key::Backspace) });
    // "ad" stood for only 0.05 here, so it is not asked again. "add" is, although it was also the
    // last text asked: what counts is that the text changed.
    two.type("d");
    two.frame({}, 0.3);
    EXPECT_EQ(two.asked, (Asked { { "tag", "ad" }, { "tag", "add" }, { "tag", "add" } }));

    // Only spaces: nothing is asked.
    Entry spaces;
    spaces.focus();
    spaces.type("  ");
    spaces.frame({}, 0.5);
    EXPECT_TRUE(spaces.asked.empty());
}

TEST(SuggestionEntry, ShowsOnlyTheOfferForItsText)
{
    Entry e;
    e.focus();
    e.type("ad");
    e.frame({}, 0.3);
    // The field holds "ad", so an answer for "a" is one that came too late.
    e.offer("a");
    e.frame();
    EXPECT_FALSE(e.showing("Adam")) << "an answer to another text";
    e.offer("ad");
    e.frame();
    EXPECT_TRUE(e.showing("Adam"));
    EXPECT_TRUE(e.showing("Adele"));
    // A script that never answers leaves no list.
    Entry silent;
    silent.focus();
    silent.type("ad");
    silent.frame({}, 0.3);
    silent.frame();
    EXPECT_FALSE(silent.showing("Adam"));
}

TEST(SuggestionEntry, KeysOfTheListAndWhatAPickRecords)
{
    Entry e;
    e.focus();
    e.type("ad");
    e.frame({}, 0.3);
    e.offer("ad");
    e.frame();
    // Down three times on three rows, and once more: it stays on the last.
    for (int i = 0; i < 4; ++i)
        e.frame({ gui_test::key(gui::Key::ArrowDown) });
    // Up twice reaches the first, a third Up lights none; Enter then commits the text.
    for (int i = 0; i < 3; ++i)
        e.frame({ gui_test::key(gui::Key::ArrowUp) });
    // No row is lit any more, so Enter commits what was typed, as it would without a list.
    e.frame({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(e.committed, (std::vector<std::string> { "ad" }));
    EXPECT_TRUE(e.changes.empty());

    e.offers.clear();
    // The commit emptied the field. Had it kept its text, it would now hold "adad" and the offer
    // for "ad" would not show.
    e.type("ad");
    e.frame({}, 0.3);
    e.offer("ad");
    e.frame();
    e.frame({ gui_test::key(gui::Key::ArrowDown) });
    e.frame({ gui_test::key(gui::Key::ArrowDown) });
    // Two steps down light the second row, so Enter picks "Adele" and records its value under the
    // entry's name.
    e.frame({ gui_test::key(gui::Key::Enter) });
    ASSERT_EQ(e.changes.size(), 1u);
    EXPECT_EQ(e.changes[0], (std::pair<std::string, Value> { "tag", Value("Adele-value") }));
    EXPECT_EQ(e.put_away, (std::vector<std::string> { "tag" }));
    // Still the one commit from before: a pick is a change and not a commit as well.
    EXPECT_EQ(e.committed.size(), 1u);
    e.frame();
    EXPECT_FALSE(e.showing("Adam")) << "the field is empty again";
    EXPECT_TRUE(gui::has_focus(e.frames.ctx(), e.id));

    // Escape puts the list away until the text changes.
    e.type("ad");
    e.frame({}, 0.3);
    e.frame();
    // The offer for "ad" was never removed from `offers`, so typing the same text shows it again
    // after the pick.
    EXPECT_TRUE(e.showing("Adam"));
    e.frame({ gui_test::key(gui::Key::Escape) });
    e.frame();
    EXPECT_FALSE(e.showing("Adam"));
    e.frame({ gui_test::key(gui::Key::Backspace) });
    // The text goes to "a" and back to "ad". It ends as it was, but it has changed, and that lifts
    // the Escape.
    e.type("d");
    e.frame({}, 0.3);
    e.frame();
    EXPECT_TRUE(e.showing("Adam"));
}

TEST(SuggestionEntry, TheTextsOfOneListLineUp)
{
    // Where each row's text starts, for lists naming no icon, one icon, or
    // an icon name that names none (the plugin's own icon stands in).
    auto lefts = [](std::vector<std::optional<std::string>> const& icons) {
        Entry e;
        e.focus();
        e.type("ad");
        e.frame({}, 0.3);
        std::vector<wendle_plugin::view::Suggestion> rows;
        // Gives "Ada", "Adb" and "Adc", so no row's text is the start of another's and each is
        // found on its own.
        for (std::size_t i = 0; i < icons.size(); ++i)
            rows.push_back(offered("Ad" + std::string(1, static_cast<char>('a' + i)), icons[i]));
        e.offers["tag"] = Offer { "ad", rows };
        e.frame();
        std::vector<float> found;
        for (wendle_plugin::view::Suggestion const& row : rows) {
            std::optional<gui::shape::TextShape> const text = kit_test::text_starting(*e.shown, row.text);
            // A row that wasn't drawn gives -1, which fails the checks below.
            found.push_back(text ? kit_test::text_rect(*text).min.x : -1.0f);
        }
        return found;
    };
    std::vector<float> const plain = lefts({ std::nullopt, std::nullopt, std::nullopt });
    // The icon is on the middle row, so the rows above and below it have to move as well.
    std::vector<float> const one = lefts({ std::nullopt, "person", std::nullopt });
    std::vector<float> const unknown = lefts({ "no-such-icon", std::nullopt, std::nullopt });
    for (std::vector<float> const* each : { &plain, &one, &unknown }) {
        ASSERT_EQ(each->size(), 3u);
        EXPECT_GT((*each)[0], 0.0f) << "every row is drawn";
        EXPECT_FLOAT_EQ((*each)[0], (*each)[1]);
        EXPECT_FLOAT_EQ((*each)[0], (*each)[2]);
    }
    EXPECT_GT(one[0], plain[0] + 10.0f) << "an icon's room before every text once one row has an icon";
    // An unknown name still takes up an icon's room, so these texts start where those of the list
    // with a known icon do.
    EXPECT_FLOAT_EQ(unknown[0], one[0]);
}

TEST(SuggestionEntry, ASuggestionsOwnViewIsDrawnBelowTheRowsBeforeIt)
{
    Entry e;
    e.focus();
    e.type("ad");
    e.frame({}, 0.3);
    wendle_plugin::view::Suggestion drawn;
    // This suggestion has a view and no text, so it is found by the note's text.
    drawn.view = wendle_plugin::view::Box<wendle_plugin::view::Node>(wendle_plugin::view::Node::note("Adrian's own"));
    drawn.value = Value("adrian");
    e.offers["tag"] = Offer { "ad", { offered("Adam"), offered("Adele"), drawn } };
    e.frame();
    std::optional<gui::shape::TextShape> const above = kit_test::text_starting(*e.shown, "Adele");
    std::optional<gui::shape::TextShape> const own = kit_test::text_starting(*e.shown, "Adrian's own");
    ASSERT_TRUE(above && own);
    EXPECT_GE(kit_test::text_rect(*own).min.y, kit_test::text_rect(*above).max.y) << "not over the rows before it";
    // It picks like any row.
    for (int i = 0; i < 3; ++i)
        e.frame({ gui_test::key(gui::Key::ArrowDown) });
    e.frame({ gui_test::key(gui::Key::Enter) });
    // The value recorded is the suggestion's own "adrian", not anything its view shows.
    EXPECT_EQ(e.changes, (std::vector<std::pair<std::string, Value>> { { "tag", Value("adrian") } }));
}

TEST(SuggestionEntry, ALitRowBeyondAShrunkenListIsDropped)
{
    Entry e;
    e.focus();
    e.type("ad");
    e.frame({}, 0.3);
    e.offer("ad");
    e.frame();
    // Lights the third and last row.
    for (int i = 0; i < 3; ++i)
        e.frame({ gui_test::key(gui::Key::ArrowDown) });
    // One row is left while the third is still lit, so the lit index now points past the end.
    e.offers["tag"].suggestions.resize(1);
    e.frame();
    e.frame({ gui_test::key(gui::Key::Enter) });
    // The light doesn't move to the row that remains: "Adam" is not picked, and Enter commits the
    // typed text.
    EXPECT_TRUE(e.changes.empty()) << "nothing lit is left to pick";
    EXPECT_EQ(e.committed, (std::vector<std::string> { "ad" }));
}

} // namespace suggest_tests
