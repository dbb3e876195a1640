// The properties and history side panels in the window: what each reads
// again and when, what the inspector's answers do to the note, putting a
// removed property back, the automatically filled properties, and the
// history's model with its texts, changes and server list.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/png.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "support/synced_fs.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/history_panel.hpp"

namespace properties_history_tests {

using namespace wendle_app;
using wendle_test::Files;
using wendle_test::Opened;
namespace fs = std::filesystem;
namespace props = wendle_core::markdown::properties;
namespace ins = wendle_ui::inspector;
using wendle_ui::schema::PropertySpec;

// A whole app run without a screen over the given notes, on a clock the test owns. Each test
// builds its own, so settings, tabs, kept removals and cached history start afresh, and time
// passes only where a test asks for a frame.
struct Window : Opened {
    // Seconds as the app sees them, not wall time. Answers given outside a frame take this same
    // clock, so they fall at the moment of the last frame.
    double clock = 1.0;
    explicit Window(Files const& files)
        : Opened(files)
    {
    }

    // Moves the clock on first and then runs one update without any input, so the frame is drawn
    // at the new time. With the default step two frames make a second; a step of 0.0 draws again
    // at the same moment, which the tests about the one-second limit need.
    gui::FullOutput const& frame(double step = 0.5)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Brings a note to the front with the named panel beside it. The panel is toggled only when it
    // isn't the one shown, so calling this again for another note keeps it. The two frames let the
    // panel read the note and then draw what it read, and move the clock by one second.
    void show(std::string const& note, std::string const& panel)
    {
        open(note);
        if (app->shown_panel() != panel)
            app->toggle_panel(panel);
        frame();
        frame();
    }

    // The live document of an open tab, so edits made through it are what the panel sees next. The
    // tab must be open: the lookup is used without a check.
    wendle_core::document::Document& doc(std::string const& name) { return tab(name)->editor->document; }
    std::string text(std::string const& name) { return doc(name).text().to_string(); }
    // The tab's place is looked up by path at each call, since closing or opening a tab can move
    // it. The note must be open here too, as the result is taken out of its optional unchecked.
    std::size_t index(std::string const& name) { return *app->tabs().index_of_path(notes / name); }
    std::optional<std::string> toast() const
    {
        return app->toast() ? std::optional(app->toast()->first) : std::nullopt;
    }
    // The removal id the last "Removed" answer was kept under.
    std::uint64_t last_removal() const { return app->removed_properties().back().id; }
};

// Two properties and a body. "status" stands at index 1, the position the tests below remove and
// expect back, and without it the text is the title alone between the fences.
constexpr char const* PLAN = "---\ntitle: Plan\nstatus: draft\n---\n# Plan\n";

TEST(PropertiesPanel, ReadsAgainOnlyWhenTheNoteOrTheSpecsChange)
{
    Window w(Files { { "Plan.md", PLAN }, { "Other.md", "---\na: 1\n---\n" } });
    w.show("Plan.md", "properties");
    w.frame();
    // Asks the app anew at each call, so every expectation sees the counts after the frames just
    // run rather than a copy from the start.
    auto const builds = [&] { return w.app->last_read().builds; };
    // Three frames have been drawn by now and the count is still one: it counts readings of the
    // note, not frames.
    EXPECT_EQ(builds().properties, 1u);
    EXPECT_EQ(builds().specs, 1u);
    ASSERT_TRUE(w.app->last_read().properties.front);
    EXPECT_EQ(w.app->last_read().properties.front->properties.size(), 2u);

    // Typing in the note reads it again; the specs stay.
    (void)w.doc("Plan.md").replace_range(w.doc("Plan.md").len_chars(), w.doc("Plan.md").len_chars(), "x");
    // Two frames after one edit: a panel that read at every frame would stand at 3 here instead of
    // 2.
    w.frame();
    w.frame();
    EXPECT_EQ(builds().properties, 2u);
    EXPECT_EQ(builds().specs, 1u);

    // Another tab, then a changed setting, then a plugin's declaration.
    w.show("Other.md", "properties");
    // Showing the other note draws two frames as well, but the change of tab costs one reading,
    // from 2 to 3.
    EXPECT_EQ(builds().properties, 3u);
    w.app->settings_mut().suggested_properties.emplace_back("mood", "text");
    w.frame();
    // Suggested properties come from the settings and from the registry that plugins declare into.
    // A change in either one counts as a new reading of the specs: 1 to 2 here, 2 to 3 for the
    // declaration below.
    EXPECT_EQ(builds().specs, 2u);
    w.app->registries_mut().properties.register_("sample", PropertySpec("due", "date"));
    w.frame();
    w.frame();
    EXPECT_EQ(builds().specs, 3u);

    // The inspector writes dates as the setting says, from the next frame.
    w.app->settings_mut().timestamp_format = "%d.%m.%Y";
    w.frame();
    EXPECT_EQ(w.app->inspector().pattern, "%d.%m.%Y");
}

TEST(PropertiesPanel, AnswersEditTheNoteAndReadOnlyNotesKeepTheirText)
{
    Window w(Files { { "Plan.md", PLAN } });
    w.show("Plan.md", "properties");
    props::FrontMatter const front = props::FrontMatter::parse(PLAN);
    props::FrontMatter without = front;
    props::Property status = without.properties[1];
    without.properties.erase(without.properties.begin() + 1);
    // One batch as the inspector would hand it over: what was removed and from where, the new
    // block with the range it replaces, and a change of type. The range was measured on PLAN, so
    // the batch fits only while the note holds exactly that text. It is used twice below, which
    // works because the read-only round leaves the note alone.
    std::vector<ins::Action> const asked { ins::action::Removed { status, 1 },
        ins::action::Write { without.render(), front.range }, ins::action::SetType { "Status", "choice" } };

    // Read-only: the edits go with one message; the type is still kept.
    w.app->settings_mut().suggested_properties = { PropertySpec("status", "text") };
    // The flag is set on the tab itself, so the file on disk stays writable and it is the app's
    // own check that turns the edits away.
    w.tab("Plan.md")->read_only = true;
    w.app->properties_answer(w.index("Plan.md"), asked, w.clock);
    EXPECT_EQ(w.text("Plan.md"), PLAN);
    EXPECT_EQ(w.toast(), "This is only to read");
    EXPECT_TRUE(w.app->removed_properties().empty());
    // The action says "Status" and the list has "status": they match whatever the case, the listed
    // spelling stays, and the entry is changed in place rather than joined by a second one. The
    // setting isn't part of the note, so being read-only doesn't hold it back.
    EXPECT_EQ(w.app->settings().suggested_properties, (std::vector { PropertySpec("status", "choice") }));

    // Writable: one undo step takes the block back.
    w.tab("Plan.md")->read_only = false;
    w.app->properties_answer(w.index("Plan.md"), asked, w.clock);
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");
    ASSERT_EQ(w.app->removed_properties().size(), 1u);
    // The old position is kept with the property, so that putting it back lands after "title" and
    // not at the end of some other order.
    EXPECT_EQ(w.app->removed_properties()[0].position, 1u);
    // Removed only records what went, and Write is the one edit to the text, so a single undo
    // brings back the whole block.
    EXPECT_TRUE(w.doc("Plan.md").undo());
    EXPECT_EQ(w.text("Plan.md"), PLAN);

    // A new name is added without choices.
    w.app->properties_answer(w.index("Plan.md"), { ins::action::SetType { "mood", "text" } }, w.clock);
    EXPECT_EQ(w.app->settings().suggested_properties.back(), PropertySpec("mood", "text"));
}

TEST(PropertiesPanel, PuttingARemovedPropertyBack)
{
    Window w(Files { { "Plan.md", PLAN }, { "Else.md", "x\n" } });
    w.show("Plan.md", "properties");
    // Removes "status" from the note, written afresh first.
    auto remove = [&](std::string const& name) {
        (void)w.doc(name).replace_range(0, w.doc(name).len_chars(), PLAN);
        // Parsed from the note as it is now, after the rewrite above, so that the range handed
        // over with Write fits the text it replaces.
        props::FrontMatter const front = props::FrontMatter::parse(w.text(name));
        props::FrontMatter without = front;
        // A copy, not a reference: the erase on the next line takes the element out of the vector,
        // and the answer still needs its value.
        props::Property const gone = without.properties[1];
        without.properties.erase(without.properties.begin() + 1);
        w.app->properties_answer(w.index(name),
            { ins::action::Removed { gone, 1 }, ins::action::Write { without.render(), front.range } }, w.clock);
    };

    remove("Plan.md");
    // Kept in a variable because later removals change what last_removal() returns, while this id
    // goes on naming the first one.
    std::uint64_t const first = w.last_removal();
    w.app->put_property_back(first, w.clock);
    EXPECT_EQ(w.text("Plan.md"), PLAN);
    // Putting back is an undo step of its own: one undo leads to the note without "status", not to
    // the state before the removal.
    EXPECT_TRUE(w.doc("Plan.md").undo());
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");
    // Its entry is gone: a second press does nothing.
    w.app->put_property_back(first, w.clock);
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");

    // The note has the key again already.
    remove("Plan.md");
    (void)w.doc("Plan.md").replace_range(0, w.doc("Plan.md").len_chars(), PLAN);
    // The removal is still kept, but the note was rewritten with the key in it. Inserting would
    // give two "status" lines, so the answer is a message and the text stays.
    w.app->put_property_back(w.last_removal(), w.clock);
    EXPECT_EQ(w.toast(), "The note has a status again already");
    EXPECT_EQ(w.text("Plan.md"), PLAN);

    // Read-only, then closed.
    remove("Plan.md");
    std::uint64_t const kept = w.last_removal();
    w.tab("Plan.md")->read_only = true;
    w.app->put_property_back(kept, w.clock);
    EXPECT_EQ(w.toast(), "This is only to read");
    w.tab("Plan.md")->read_only = false;
    remove("Plan.md");
    std::uint64_t const closed = w.last_removal();
    // The id was read before closing. Its entry outlives the tab, so the press finds the removal
    // but no open note to put it into, and says so.
    w.app->close(w.index("Plan.md"), w.clock);
    w.app->put_property_back(closed, w.clock);
    EXPECT_EQ(w.toast(), "That note isn't open any more");

    // Seventeen removals push the first out.
    w.open("Plan.md");
    w.frame();
    std::vector<std::uint64_t> ids;
    // The list holds sixteen and drops the oldest first. After seventeen rounds ids[0] has gone,
    // with whatever was left from the steps above, and the list runs from ids[1] to ids[16].
    for (int i = 0; i < 17; ++i) {
        remove("Plan.md");
        ids.push_back(w.last_removal());
    }
    EXPECT_EQ(w.app->removed_properties().size(), 16u);
    EXPECT_EQ(w.app->removed_properties().front().id, ids[1]);
    // An id that has been pushed out is treated like one already used: nothing is put back and the
    // note keeps its text without "status".
    w.app->put_property_back(ids[0], w.clock);
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");
}

TEST(PropertiesPanel, RemovingPostsANoticeWithPutItBack)
{
    Window w(Files { { "Plan.md", PLAN } });
    w.show("Plan.md", "properties");
    props::FrontMatter const front = props::FrontMatter::parse(PLAN);
    // Removed is sent without a Write, so the note's text isn't touched here. The notice hangs on
    // this answer alone.
    w.app->properties_answer(w.index("Plan.md"), { ins::action::Removed { front.properties[1], 1 } }, w.clock);
    // The notices are looked at after a frame has run, once the app has had an update in which to
    // post what the answer left.
    w.frame();
    ASSERT_NE(w.app->notices(), nullptr);
    auto const& kept = w.app->notices()->kept();
    ASSERT_FALSE(kept.empty());
    wendle_ui::notices::Notice const& notice = kept.back().notice;
    EXPECT_EQ(notice.text, "Removed \u201cstatus\u201d from this note");
    // A missing title and an empty one both pass; only a title with words in it would fail.
    EXPECT_FALSE(notice.title.has_value() && !notice.title->empty());
    ASSERT_EQ(notice.actions.size(), 1u);
    EXPECT_EQ(notice.actions[0].first, "Put it back");
    // The button carries the id of the removal and not the property itself. The press is resolved
    // through the kept list, so it follows the same rules as put_property_back, including doing
    // nothing once the entry has gone.
    EXPECT_EQ(notice.actions[0].second, wendle_ui::notices::Act(wendle_ui::notices::act::Local { w.last_removal() }));
}

TEST(FilledProperties, NewNotesSavesAndTheNamesOfFilledOnes)
{
    Window w(Files { { "Plan.md", "x\n" } });
    w.app->settings_mut().suggested_properties
        = { PropertySpec("made", "created"), PropertySpec("touched", "updated"), PropertySpec("gone", "removed-type") };
    // A bare year makes the filled value predictable: a time with seconds could differ between the
    // moment the note is made and the moment the expected text is written.
    w.app->settings_mut().timestamp_format = "%Y";
    // The same name and type as in the settings, declared a second time through the registry, to
    // show how the two lists are joined.
    w.app->registries_mut().properties.register_("sample", PropertySpec("touched", "updated"));

    auto const names = [](std::vector<std::pair<std::string, props::Value>> const& pairs) {
        std::vector<std::string> out;
        for (auto const& [name, value] : pairs)
            out.push_back(name);
        return out;
    };
    // With 1 the properties of type "created" come back, with 2 below those of type "updated".
    // "gone" has a type nothing fills, so it turns up in neither.
    EXPECT_EQ(names(w.app->fills(1, "")), (std::vector<std::string> { "made" }));
    // A name declared in both lists is visited twice.
    EXPECT_EQ(names(w.app->fills(2, "")), (std::vector<std::string> { "touched", "touched" }));
    // The created names come first, then the updated ones, with the doubled name kept twice.
    // Whoever uses the list must bear repeats.
    EXPECT_EQ(w.app->auto_keys(), (std::vector<std::string> { "made", "touched", "touched" }));

    w.app->new_note(std::nullopt, 1.0);
    app::Tab const* tab = w.app->front_tab();
    ASSERT_NE(tab, nullptr);
    std::string const year = wendle_core::time::format_now("%Y");
    // A new note gets both kinds. "touched" is written once although two declarations name it: the
    // second visit finds the key there and doesn't add another line.
    EXPECT_EQ(tab->editor->document.text().to_string(), "---\nmade: " + year + "\ntouched: " + year + "\n---\n");
}

// --- History.

struct Versions : Window {
    explicit Versions(Files const& files)
        : Window(files)
    {
    }
    // Opened over the app's own storage and device id, so what a test records is what the panel
    // and the models read. Each call builds a new object, which means versions recorded earlier
    // are read back from storage.
    wendle_core::history::History history() const
    {
        return wendle_core::history::History::new_in(app->storage(), app->device_id());
    }
    // Times are seconds, as in now_secs(). The tests record in rising order, and the list comes
    // back oldest first, so the index of a version is the order in which it was recorded.
    void record(std::string const& note, std::string const& text, std::uint64_t at)
    {
        // A failed assertion leaves only this helper, not the test that called it. The failure is
        // still reported, and the test goes on with one version fewer.
        ASSERT_TRUE(history().record(note, text, at, wendle_core::history::Force::Yes));
    }
};

TEST(HistoryModel, TakingConfirmingAndRebuilding)
{
    Versions w(Files { { "Plan.md", "a\n" } });
    fs::path const plan = w.notes / "Plan.md";
    // A path that isn't in the open folder has no history to show: the answer is an empty
    // optional, not a model without versions.
    EXPECT_FALSE(w.app->take_history(w.home.path() / "elsewhere.md", 10.0));
    for (std::uint64_t i = 0; i < 3; ++i)
        w.record("Plan.md", "a\n" + std::string(i, 'b') + "\n", 1000 + 400 * i);

    // Taking hands the model over, and put_history gives it back to the cache for the next take.
    // The second argument is the time of the look, from which the one-second limit runs.
    std::optional<app::HistoryModel> model = w.app->take_history(plan, 10.0);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->versions.size(), 3u);
    // A number no fresh model would happen to have, so it can be told later whether the count of
    // listed versions survived a rebuild.
    model->shown = 50;
    w.app->put_history(plan, std::move(*model));

    // Within a second it comes back as it was, even with a new version.
    w.record("Plan.md", "a\nzzz\n", 3000);
    // Half a second after the look at 10.0. The fourth version is stored already, yet the model
    // isn't checked against it.
    model = w.app->take_history(plan, 10.5);
    EXPECT_EQ(model->versions.size(), 3u);
    w.app->put_history(plan, std::move(*model));
    // After that the new stamp rebuilds it, keeping how many it lists; a
    // clock gone back rebuilds too.
    model = w.app->take_history(plan, 11.5);
    // 11.5 is 1.5 seconds past the look at 10.0, so the history is looked at again and the fourth
    // version appears.
    EXPECT_EQ(model->versions.size(), 4u);
    EXPECT_EQ(model->shown, 50u);
    w.app->put_history(plan, std::move(*model));
    w.record("Plan.md", "a\nyyy\n", 3400);
    // The clock stands at 5.0 after a look at 11.5. Taking the difference alone as "less than a
    // second" would keep the old model for 6.5 seconds more, so a time before the last look counts
    // as due.
    model = w.app->take_history(plan, 5.0);
    EXPECT_EQ(model->versions.size(), 5u);

    // The cache holds eight models at most.
    model->object_texts = {};
    // 401 texts are more than a model may bring back with it: they are dropped, all of them. The
    // take that shows it is at 5.1, a tenth after the last look, so it isn't the passing of time
    // that clears them.
    for (int i = 0; i < 401; ++i)
        model->object_texts.emplace(std::to_string(i), "x");
    w.app->put_history(plan, std::move(*model));
    EXPECT_TRUE(w.app->take_history(plan, 5.1)->object_texts.empty());
    // The take just above took the model for "Plan.md" out and didn't put it back, so these eight
    // start from an empty cache and fill it.
    for (int i = 0; i < 8; ++i)
        w.app->put_history(w.notes / (std::to_string(i) + ".md"), app::HistoryModel {});
    EXPECT_EQ(w.app->history_models(), 8u);
    // A ninth path doesn't push out the oldest one: the cache is emptied and only the new model
    // stays, so the count falls from 8 to 1.
    w.app->put_history(plan, app::HistoryModel {});
    EXPECT_EQ(w.app->history_models(), 1u);
}

TEST(HistoryModel, ChangesSameAsNowAndTheAutomaticKeys)
{
    Versions w(Files { { "Plan.md", "---\ntouched: 2\n---\none\ntwo\n" } });
    // Type "updated" makes "touched" one of the automatic keys, so changes to it count as the
    // app's and not the writer's.
    w.app->settings_mut().suggested_properties = { PropertySpec("touched", "updated") };
    w.record("Plan.md", "---\ntouched: 1\n---\none\n", 1000);
    w.record("Plan.md", "---\ntouched: 1\n---\none\n\n  \n", 1400);
    w.record("Plan.md", "---\ntouched: 2\n---\none\n\n  \n", 1800);
    w.record("Plan.md", "---\ntouched: 2\n---\none\ntwo\n", 2200);
    fs::path const plan = w.notes / "Plan.md";
    // Taken straight from the optional, since the note lies in the open folder and has four
    // versions. The copy is this test's own and isn't put back.
    app::HistoryModel model = *w.app->take_history(plan, 10.0);
    wendle_core::history::History const history = w.history();
    std::vector<std::string> const keys = w.app->auto_keys();
    // Fills in the changes of every version against the one before it. Version 1 adds two blank
    // lines, version 2 changes only "touched" from 1 to 2, and version 3 brings "two".
    model.work_out(&history, keys);
    // Version 0 has none; blank lines and a filled property change nothing.
    EXPECT_TRUE(model.changes.at(0).empty());
    EXPECT_TRUE(model.changes.at(1).empty());
    EXPECT_TRUE(model.changes.at(2).empty());
    // Blank lines went as "two" came, but they aren't counted as removed, so one change is left.
    ASSERT_EQ(model.changes.at(3).size(), 1u);
    EXPECT_EQ(model.changes.at(3)[0].line, "two");
    // A block that held only the filled key leaves no empty fences behind.
    EXPECT_EQ(model.plain(&history, 3, keys), "one\ntwo\n");

    // The newest version is what the open note says now, until it is typed in.
    w.show("Plan.md", "history");
    // Draws a frame and looks for a painted text that is exactly "Now", the mark on a version
    // equal to the open note. Each call therefore moves the clock by half a second.
    auto const same = [&] {
        gui::FullOutput const& out = w.frame();
        for (auto const& s : out.shapes)
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value); t && t->galley->job.text == "Now")
                return true;
        return false;
    };
    EXPECT_TRUE(same());
    (void)w.doc("Plan.md").replace_range(0, 0, "x");
    // Two seconds pass after the typing, more than the one for which a model is left unchecked,
    // before the mark is looked for again.
    w.frame(2.0);
    EXPECT_FALSE(same());
}

TEST(HistoryPanelInWindow, TwentyListedThenMoreAndAClickOpensTheCompare)
{
    Versions w(Files { { "Plan.md", "v24\n" } });
    for (std::uint64_t i = 0; i < 25; ++i)
        w.record("Plan.md", "v" + std::to_string(i) + "\n", 1000 + 400 * i);
    // Rows are found by id in the accessibility output, which gives their bounds and whether they
    // are selected. It has to be on before the frames whose nodes are read.
    gui::set_accessibility(w.headless.ctx(), true);
    w.show("Plan.md", "history");
    gui::FullOutput const& out = w.frame();
    auto painted = [](gui::FullOutput const& o, std::string const& text) {
        for (auto const& s : o.shapes)
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value); t && t->galley->job.text == text)
                return true;
        return false;
    };
    // The heading counts every version, while the list begins with twenty: 25 - 20 leaves the "5
    // more" below.
    EXPECT_TRUE(painted(out, "VERSIONS  \u00b7  25"));
    EXPECT_TRUE(painted(out, "5 more"));
    ASSERT_TRUE(out.accessibility);
    // A row's id is built from its version's index, oldest first. The twenty newest are indices 5
    // to 24, so 23 is the second row from the top and certainly listed.
    auto const* node = out.accessibility->find({ gui::id::child(gui::id::make("history-version"), 23).value });
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->selected);
    gui::Pos2 const at = node->bounds.center();

    // One event a frame, a tenth of a second apart. The clock is the window's own, so these frames
    // follow on from those that frame() drew.
    auto frame_with = [&](gui::input::Event e) {
        gui::input::RawInput raw;
        raw.events = { std::move(e) };
        w.clock += 0.1;
        raw.time = w.clock;
        return w.headless.run(std::move(raw), [&](gui::Context& ctx) { w.app->update(ctx); });
    };
    // The pointer moves to the row first, so the row is under it when the button goes down. Press
    // and release come in frames of their own at the same point, which makes it a click and not a
    // drag.
    frame_with({ gui::input::PointerMovedEvent { at } });
    frame_with({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
    frame_with({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
    wendle_core::history::Meta const version = w.history().list("Plan.md")[23];
    ASSERT_TRUE(w.app->modals().history_compare);
    // The compare names the version by its stored text key and its time, not by the row's index,
    // so it keeps meaning the same version when newer ones are added.
    EXPECT_EQ(
        *w.app->modals().history_compare, (app::HistoryCompare { w.notes / "Plan.md", version.text, version.time }));
    // While it shows that version, its row is the selected one.
    gui::FullOutput const& after = w.frame(0.1);
    ASSERT_TRUE(after.accessibility);
    auto const* chosen = after.accessibility->find({ gui::id::child(gui::id::make("history-version"), 23).value });
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->selected);
}

// The panel looks whether the history changed on a worker, once its model
// is a second old: a version recorded meanwhile shows a few frames later,
// and within the second the model stays as it was.
TEST(HistoryPanelInWindow, AVersionRecordedMeanwhileShowsAfterTheSecond)
{
    Versions w(Files { { "Plan.md", "v2\n" } });
    for (std::uint64_t i = 0; i < 3; ++i)
        w.record("Plan.md", "v" + std::to_string(i) + "\n", 1000 + 400 * i);
    w.show("Plan.md", "history");
    // Draws one frame and returns the heading, or an empty string if none was painted. A missing
    // panel then fails the comparison instead of stopping the search.
    auto listed = [&](double step) {
        for (auto const& s : w.frame(step).shapes)
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
                t && t->galley->job.text.starts_with("VERSIONS"))
                return t->galley->job.text;
        return std::string();
    };
    EXPECT_EQ(listed(0.0), "VERSIONS  \u00b7  3");
    w.record("Plan.md", "v3\n", 2200);
    // The clock hasn't moved since the model was read, so the version recorded on the line above
    // must not show yet.
    EXPECT_EQ(listed(0.0), "VERSIONS  \u00b7  3");
    // This frame passes the second and lets the look begin. The answer comes from a worker in real
    // time, so the frames after it are repeated in small steps until the heading changes or the
    // wait gives up.
    std::string shown = listed(1.0);
    (void)wendle_test::eventually([&] { return shown == "VERSIONS  \u00b7  4"; }, [&] { shown = listed(0.01); });
    // The result of the wait is ignored on purpose: this comparison fails with the heading that
    // was really painted, which says more than a plain false.
    EXPECT_EQ(shown, "VERSIONS  \u00b7  4");
    // The next version recorded is seen as well: the looks go on.
    w.record("Plan.md", "v4\n", 2600);
    shown = listed(1.0);
    (void)wendle_test::eventually([&] { return shown == "VERSIONS  \u00b7  5"; }, [&] { shown = listed(0.5); });
    EXPECT_EQ(shown, "VERSIONS  \u00b7  5");
}

// A note's property value is outside text: only what a browser or a mail
// program opens leaves the window.
TEST(PropertiesPanel, OnlyWebAndMailAddressesOpen)
{
    Window w(Files { { "Plan.md", PLAN } });
    w.show("Plan.md", "properties");
    std::vector<std::string> opened;
    // Catches the address in place of a real browser. The lambda holds the vector by reference,
    // and the vector lives until the end of the test, past the last call.
    w.app->stand_ins().open_url = [&](std::string const& url) {
        opened.push_back(url);
        return true;
    };
    // The scheme is compared whatever its case, so the capital HTTP passes. A file address, a
    // script, a bare path and ftp are dropped without reaching the opener, which leaves the first
    // three in order.
    for (char const* url : { "https://example.org/a", "HTTP://example.org", "mailto:a@b.c", "file:///etc/passwd",
             "javascript:alert(1)", "/usr/bin/xterm", "ftp://x" })
        w.app->properties_answer(w.index("Plan.md"), { ins::action::OpenUrl { url } }, w.clock);
    EXPECT_EQ(opened, (std::vector<std::string> { "https://example.org/a", "HTTP://example.org", "mailto:a@b.c" }));
}

// Clicking the remove button in the panel, then the notice's button.
TEST(PropertiesPanel, RemoveByClickThenPutItBack)
{
    Window w(Files { { "Plan.md", PLAN } });
    gui::set_accessibility(w.headless.ctx(), true);
    w.show("Plan.md", "properties");
    // The return type is written out because a lambda would otherwise return a copy: node() hands
    // back pointers into the output, which must not point into a temporary.
    auto frame_with = [&](std::vector<gui::input::Event> events) -> gui::FullOutput const& {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        w.clock += 0.1;
        raw.time = w.clock;
        return w.headless.run(std::move(raw), [&](gui::Context& ctx) { w.app->update(ctx); });
    };
    // Finds a part of the "status" row by its name. It gives null both when the frame has no
    // accessibility output and when that part isn't drawn.
    auto node = [&](gui::FullOutput const& out, std::string_view salt) {
        return out.accessibility
            ? out.accessibility->find({ gui::id::child(wendle_ui::inspector::row_id("status"), salt).value })
            : nullptr;
    };
    // The remove button shows while the pointer is over its row.
    auto const* name = node(w.frame(), "name");
    ASSERT_NE(name, nullptr);
    frame_with({ gui::input::PointerMovedEvent { name->bounds.center() } });
    // One more frame after the pointer came over the row: only then is the button drawn and its
    // place known.
    auto const* button = node(frame_with({}), "remove");
    ASSERT_NE(button, nullptr);
    gui::Pos2 const at = button->bounds.center();
    frame_with({ gui::input::PointerMovedEvent { at } });
    frame_with({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
    frame_with({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");
    ASSERT_EQ(w.app->removed_properties().size(), 1u);

    // Goes the way of the notice's button, with the same Local act that the notice carries, and
    // not straight to put_property_back.
    w.app->notice_act(w.headless.ctx(), wendle_ui::notices::act::Local { w.last_removal() }, w.clock);
    EXPECT_EQ(w.text("Plan.md"), PLAN);
    EXPECT_TRUE(w.doc("Plan.md").undo());
    EXPECT_EQ(w.text("Plan.md"), "---\ntitle: Plan\n---\n# Plan\n");
}

TEST(PropertiesPanel, AFrontMatterThatNeverClosesIsShownAsSuchAndLeftAlone)
{
    std::string const open = "---\ntitle: Open\nNo closing line.\n";
    Window w(Files { { "Open.md", open } });
    // A suggestion the note doesn't have yet. Without one the "SUGGESTED" heading would be missing
    // anyway and its absence would prove nothing.
    w.app->settings_mut().suggested_properties = { PropertySpec("status", "text") };
    w.show("Open.md", "properties");
    gui::FullOutput const& out = w.frame();
    ASSERT_TRUE(w.app->last_read().properties.front);
    // The front matter is still handed to the panel, marked as unclosed, so that it can say what
    // is wrong rather than treat the note as one without properties.
    EXPECT_TRUE(w.app->last_read().properties.front->unclosed);
    bool said = false;
    bool offered = false;
    for (auto const& s : out.shapes)
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value)) {
            said = said || t->galley->job.text.starts_with("This note's front matter has no closing ---");
            offered = offered || t->galley->job.text == "SUGGESTED";
        }
    EXPECT_TRUE(said);
    EXPECT_FALSE(offered);
    EXPECT_EQ(w.text("Open.md"), open);
}

// The two panels in both looks: properties, the history with changed lines
// and its three empty states; with WENDLE_SHOTS set they are kept there as
// PNGs to look at.
TEST(PanelLooks, PropertiesAndHistoryInBothLooks)
{
    // A new window for each look: theme, settings and versions of the first round don't reach the
    // second.
    for (bool const dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Versions w(Files { { "Plan.md",
                               "---\ntitle: Launch plan\nstatus: draft\ntags: [work, q3]\ndue: 2026-12-24\n---\n"
                               "# Launch plan\nShip the beta.\nWrite the notes.\n" },
            { "Empty.md", "Nothing kept yet.\n" } });
        if (!dark)
            w.app->set_theme(wendle_ui::theme::Theme::light());
        w.app->settings_mut().suggested_properties
            = { PropertySpec("status", "choice").with_options({ "draft", "done" }), PropertySpec("due", "date"),
                  PropertySpec("owner", "text") };
        // The versions are dated back from the present, three days, one day and ten minutes, so
        // their ages are the same on any day the test runs.
        std::uint64_t const now = wendle_core::time::now_secs();
        w.record("Plan.md", "# Launch plan\n", now - 3 * 86400);
        w.record("Plan.md", "# Launch plan\nShip the alpha.\n", now - 86400);
        w.record("Plan.md", "# Launch plan\nShip the beta.\nWrite the notes.\n", now - 600);
        // Two seconds pass before the picture, so that movements have ended and the history's
        // model is old enough to be looked at again. The output is returned as a copy, which stays
        // valid while later frames are drawn.
        auto shot = [&](std::string_view name) {
            gui::FullOutput const& out = w.frame(2.0);
            if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                auto image = w.headless.render(w.app->theme().bg);
                (void)gui::png::write(
                    fs::path(shots) / ("panel_" + std::string(name) + (dark ? "_dark.png" : "_light.png")), image);
            }
            return out;
        };
        auto painted = [](gui::FullOutput const& o, std::string const& text) {
            for (auto const& s : o.shapes)
                if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
                    t && t->galley->job.text.find(text) != std::string::npos)
                    return true;
            return false;
        };

        w.show("Plan.md", "properties");
        gui::FullOutput const props_out = shot("properties");
        for (char const* text : { "status", "draft", "Launch plan", "SUGGESTED", "owner" })
            EXPECT_TRUE(painted(props_out, text)) << text;

        w.show("Plan.md", "history");
        gui::FullOutput const history = shot("history");
        for (char const* text : { "VERSIONS  \u00b7  3", "The note as it was first kept", "+2", "\u22121" })
            EXPECT_TRUE(painted(history, text)) << text;

        w.show("Empty.md", "history");
        EXPECT_TRUE(painted(shot("history_empty"), "No versions yet"));

        // A vault whose versions are kept by a server. "listed" has no entry for the page yet,
        // which stands for a list still on its way.
        auto synced = std::make_shared<wendle_test::SyncedFs>(
            w.home.path() / "Team.wremote", wendle_fs::Contents { { { "Plan.md", "# Launch plan\n" } }, {} });
        w.app->open_vault(synced->root(), synced);
        w.app->open_looking(synced->root() / "Plan.md", true);
        ASSERT_FALSE(w.app->tabs().notes.empty());
        EXPECT_TRUE(painted(shot("history_fetching"), "Fetching its history"));
        // An entry with no versions in it is an answer: the panel stops saying that it fetches and
        // tells that the server has none yet.
        synced->listed["Plan.md"] = {};
        EXPECT_TRUE(painted(shot("history_server_empty"), "The server keeps one"));
    }
}

// Expected values from PYTHONHASHSEED=0 python3 -c 'print(hash(b) % 2**64)' over
// the same bytes: CPython's bytes hash is SipHash-1-3 with zero keys.
TEST(HistoryModel, KeysMatchPythonsBytesHash)
{
    // The key is taken over the list's contents, so these numbers hold only while both the hash
    // and the way the versions are turned into bytes stay as they are. The empty list has a key of
    // its own.
    std::vector<wendle_fs::PageVersion> const listed { { "Ann", "#f00", 3, 1000 }, { "Bo", "#0f0", 7, 1400 } };
    EXPECT_EQ(app::server_key(listed), 12756164599283870193ull);
    EXPECT_EQ(app::server_key({}), 13646096770106105413ull);
    EXPECT_EQ(app::text_key("abc"), 17224545590736200989ull);
}

TEST(HistoryModel, AServersListTextsAndAuthors)
{
    Versions w(Files { { "Plan.md", "x\n" } });
    auto synced = std::make_shared<wendle_test::SyncedFs>(w.home.path() / "Team.wremote");
    w.app->open_vault(synced->root(), synced);
    fs::path const page = synced->root() / "Plan.md";

    // No list yet, then a list of none: rebuilt as soon as it is known.
    std::optional<app::HistoryModel> model = w.app->take_history(page, 10.0);
    ASSERT_TRUE(model && model->server);
    // A model is there even though the server's list isn't. "unavailable" tells that apart from a
    // list that came and was empty.
    EXPECT_TRUE(model->server->unavailable);
    model->shown = 80;
    w.app->put_history(page, std::move(*model));
    synced->listed["Plan.md"] = {};
    // Two seconds after the first look the empty list is known, so the model is built anew, and
    // the count of listed versions is carried over from the old one.
    model = w.app->take_history(page, 12.0);
    EXPECT_FALSE(model->server->unavailable);
    EXPECT_EQ(model->shown, 80u);
    w.app->put_history(page, std::move(*model));

    // Two versions; the second's text hasn't come yet.
    synced->listed["Plan.md"] = { { "Ann", "#ff0000", 3, 1000 }, { "Bo", "not a colour", 7, 1400 } };
    // Texts are found by page and version number. Version 3 has one and version 7 doesn't, so the
    // model lists both but can work out only the first.
    synced->texts[{ "Plan.md", 3 }] = "one\n";
    model = w.app->take_history(page, 14.0);
    ASSERT_EQ(model->versions.size(), 2u);
    // A server's version has no stored text to point to, so its key is made of "server-" and its
    // number. The author's name stands where a local version has its device.
    EXPECT_EQ(model->versions[1].text, "server-7");
    EXPECT_EQ(model->versions[1].device, "Bo");
    EXPECT_EQ(model->versions[1].time, 1400u);
    // No local history is needed here, so null is passed: the texts come from the server.
    model->work_out(nullptr, {});
    EXPECT_TRUE(model->changes.at(0).empty());
    // Nothing recorded while a text is on its way: asked again later.
    EXPECT_FALSE(model->changes.contains(1));
    // Missing, not empty. An empty entry would read as "nothing changed" and would be kept, and
    // the text that comes later would never be used.
    EXPECT_FALSE(model->texts.contains(1));
    synced->texts[{ "Plan.md", 7 }] = "one\ntwo\n";
    model->work_out(nullptr, {});
    ASSERT_EQ(model->changes.at(1).size(), 1u);
    EXPECT_EQ(model->changes.at(1)[0].line, "two");
    w.app->put_history(page, std::move(*model));
    // The same list within the second after it comes back as it is.
    model = w.app->take_history(page, 16.0);
    // Taken at 16.0 after a look at 14.0, with the same list on the server. The changes worked out
    // before are still there, so the model wasn't built again.
    EXPECT_TRUE(model->changes.contains(1));
}

// A server's version is fetched while the compare shows it: asked for again
// each frame until it comes, then kept, and its changes worked out from it
// rather than left as they were from the nothing it had before.
TEST(VersionCompare, AServersVersionOnItsWayIsAskedForUntilItComesAndThenKept)
{
    Versions w(Files { { "Plan.md", "x\n" } });
    auto synced = std::make_shared<wendle_test::SyncedFs>(w.home.path() / "Team.wremote");
    w.app->open_vault(synced->root(), synced);
    fs::path const page = synced->root() / "Plan.md";
    synced->listed["Plan.md"] = { { "Ann", "#ff0000", 3, 1000 }, { "Bo", "#00ff00", 7, 1400 } };
    synced->texts[{ "Plan.md", 3 }] = "one\n";
    // Set directly, without a click on a row. The key is that of version 7, whose text the server
    // doesn't hand out yet.
    w.app->modals_mut().history_compare = app::HistoryCompare { page, "server-7", 1400 };
    w.frame();
    ASSERT_TRUE(w.app->modals().history_compare);
    // "takings" counts how often the text was asked for, which is how the test tells asking from
    // keeping.
    std::uint64_t const asked = w.app->modals().history_compare->takings;
    w.frame();
    EXPECT_GT(w.app->modals().history_compare->takings, asked) << "asked for again while on its way";

    synced->texts[{ "Plan.md", 7 }] = "one\ntwo\n";
    // The text is there now, so this frame takes it; the count read after it is the last one
    // expected.
    w.frame();
    std::uint64_t const had = w.app->modals().history_compare->takings;
    w.frame();
    w.frame();
    EXPECT_EQ(w.app->modals().history_compare->takings, had) << "kept once it came";
    ASSERT_TRUE(w.app->modals().history_compare->taken);
    EXPECT_EQ(w.app->modals().history_compare->taken->whole, "one\ntwo\n");
    ASSERT_TRUE(w.app->modals().history_compare->worked);
    std::vector<std::string> added;
    for (auto const& change : w.app->modals().history_compare->worked->changes)
        if (change.kind == wendle_core::history::ChangeKind::Added)
            added.push_back(change.line);
    // Compared with version 3, which has only "one", the finished text adds one line. Changes kept
    // from before it came, worked out from nothing, would not give this.
    EXPECT_EQ(added, (std::vector<std::string> { "two" }));
}

} // namespace properties_history_tests
