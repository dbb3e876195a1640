/*
 * Exercises the editor's find bar at two levels. The model tests set fields of `e.find` directly,
 * call `refresh_find` or `find_action`, and read back matches, current index and status. The
 * screen tests run frames through `Screen` with key, text and pointer events, then check widget
 * rectangles, keyboard focus and painted match boxes. Setting a query or an option by hand
 * computes nothing: a `refresh_find` or a frame has to come before the matches are read. Focus and
 * layout settle over frames, which is why empty runs stand between an action and its check.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/find_bar.hpp"
#include "wendle_editor/paint_support.hpp"

namespace wendle_editor {
namespace find_bar_tests {

    using find::FindAction;
    using find::Focus;
    using testing::editor_on;
    using testing::Screen;
    using wendle_core::document::Selection;

    // The bar's id is a child of the editor's own id, so bars of different editors get different
    // ids.
    gui::Id bar_id(Editor const& e)
    {
        return gui::id::child(gui::Id { e.id }, "find");
    }

    // `name` must be the very string the bar derives its widget's id from. With another one
    // `rect_of` comes back empty and `focused` is false, which would make a check for an absent
    // widget pass for the wrong reason.
    gui::Id widget(Editor const& e, std::string_view name)
    {
        return gui::id::child(bar_id(e), name);
    }

    /// The boxes of matches painted in `fill` (the bar's toggles share the
    /// accent colour, with another radius).
    std::vector<gui::shape::RectShape> match_boxes(Screen& s, gui::Color32 fill)
    {
        std::vector<gui::shape::RectShape> out;
        for (auto const& r : testing::rects_in(testing::flatten(s.headless.output().shapes), fill)) {
            if (r.corner_radius == gui::CornerRadius::same(3.0f))
                out.push_back(r);
        }
        return out;
    }

    // A key press with its modifiers. `command` follows `ctrl`, so a shortcut that looks at either
    // flag sees the press. The flags are positional: `key(Enter, false, false, true)` is
    // Shift+Enter.
    gui::Event key(gui::Key k, bool ctrl = false, bool alt = false, bool shift = false)
    {
        gui::Modifiers m;
        m.ctrl = ctrl;
        m.command = ctrl;
        m.alt = alt;
        m.shift = shift;
        return gui::input::KeyEvent { k, true, false, m };
    }

    // Text that belongs to no key press, unlike `typed_by_press`. The field must accept it even in
    // a frame that also holds a shortcut.
    gui::Event typed(std::string text)
    {
        return gui::input::TextEvent { std::move(text) };
    }
    /// The text the key press right before it typed.
    gui::Event typed_by_press(std::string text)
    {
        return gui::input::TextEvent { std::move(text), true };
    }

    // Where the widget was laid out, or nothing if it was not shown. The read-only test relies on
    // the empty answer, and other tests must check for it before they dereference.
    std::optional<gui::Rect> rect_of(Screen& s, gui::Id id)
    {
        return gui::state(s.headless.ctx()).previous_rect(id);
    }

    bool focused(Screen& s, gui::Id id)
    {
        return gui::has_focus(s.headless.ctx(), id);
    }

    std::string text_of(Editor const& e)
    {
        return e.document.text().to_string();
    }

    Selection primary(Editor const& e)
    {
        return e.document.selections()[e.document.primary()];
    }

    /// An editor with an open bar whose query is `query`, matches computed.
    Editor searching(std::string_view text, std::string_view query)
    {
        // The flag `open_find` returns is dropped because the query is overwritten right after.
        // Since the query is assigned directly, nothing is matched until `refresh_find` sees that
        // it differs. A test that changes an option afterwards must refresh again.
        Editor e = editor_on(text);
        (void)e.open_find();
        e.find->query = std::string(query);
        e.refresh_find();
        return e;
    }

    TEST(FindBar, OpeningTakesAOneLineSelectionAndTheRememberedOptions)
    {
        struct Case {
            char const* name;
            Selection selection;
            char const* query;
            bool taken;
            std::optional<std::size_t> current;
        };
        // "ab ab\nab": the selection "ab" at 3 makes the match at 3 current.
        Case const cases[] = {
            { "caret", Selection::caret(4), "", false, std::nullopt },
            { "one line", Selection::range(3, 5), "ab", true, 1 },
            { "backwards", Selection::range(5, 3), "ab", true, 1 },
            { "two lines", Selection::range(3, 8), "", false, std::nullopt },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("ab ab\nab");
            // One remembered option is on and the other left off, so the checks below tell copying
            // the remembered options from switching both on or starting from defaults.
            e.find_kept.match_case = true;
            e.document.set_selection(c.selection);
            // True only when a newly opened bar took its query from the selection. The range 3 to
            // 8 covers "ab\nab", so its line break rules it out and the query stays empty.
            EXPECT_EQ(e.open_find(), c.taken) << c.name;
            ASSERT_TRUE(e.find);
            EXPECT_EQ(e.find->query, c.query) << c.name;
            EXPECT_TRUE(e.find->match_case) << c.name;
            EXPECT_FALSE(e.find->regular_expression) << c.name;
            EXPECT_EQ(e.find->focus, Focus::FindField) << c.name;
            e.refresh_find();
            // "ab" is found at 0, 3 and 6. The search starts from the selection, so the match at
            // 3, index 1, becomes current and not the first one.
            EXPECT_EQ(e.find->current, c.current) << c.name;
            if (c.current) {
                EXPECT_EQ(primary(e), Selection::range(3, 5)) << c.name;
                EXPECT_TRUE(e.reveal_caret) << c.name;
            }
        }

        // An open bar is refocused and takes a new one-line selection.
        Editor e = editor_on("one two one");
        (void)e.open_find();
        e.find->query = "x";
        e.find->focus = Focus::None;
        e.find->regular_expression = true;
        e.document.set_selection(Selection::range(4, 7));
        // An open bar answers false even though it does take the selection: the old query "x"
        // becomes "two". The regex option set on the bar survives, so reopening does not reset the
        // options to the remembered ones.
        EXPECT_FALSE(e.open_find());
        EXPECT_EQ(e.find->query, "two");
        EXPECT_EQ(e.find->focus, Focus::FindField);
        // The jump is only requested here; it is carried out by a later refresh that finds a
        // match.
        EXPECT_TRUE(e.find->jump);
        EXPECT_TRUE(e.find->regular_expression);
    }

    TEST(FindBar, RecomputesOnlyWhenTheSearchOrTheTextChanged)
    {
        Editor e = searching("cat Cat cat", "cat");
        ASSERT_EQ(e.find->matches.size(), 3u);
        // Case is ignored by default, which gives three matches including "Cat". Such a search
        // goes through a compiled pattern, hence the one compilation.
        EXPECT_EQ(e.find->compilations, 1u);
        std::string const* const text = &e.find->search_text;
        char const* const buffer = text->data();

        // Typing in the note: new matches, the same pattern.
        for (char const* letter : { " ", "c", "a", "t" }) {
            // The caret is put at the end before each letter, so the four inserts append " cat"
            // wherever the refresh before left the selection.
            e.document.set_selection(Selection::caret(e.document.len_chars()));
            e.document.insert(letter);
            e.refresh_find();
        }
        EXPECT_EQ(e.find->matches.size(), 4u);
        EXPECT_EQ(e.find->compilations, 1u);
        // The text was gathered into the same buffer, grown in place.
        EXPECT_EQ(&e.find->search_text, text);
        EXPECT_EQ(e.find->search_text, "cat Cat cat cat");
        (void)buffer;

        // Nothing changed: no computation at all.
        e.find->matches.clear();
        // The list was emptied by hand as a probe: a recomputation would fill it with four matches
        // again, so an empty list after the refresh shows that it returned early.
        e.refresh_find();
        EXPECT_TRUE(e.find->matches.empty());

        e.find->query = "ca";
        e.refresh_find();
        EXPECT_EQ(e.find->compilations, 2u);
        // Match case without a regex is a plain search: nothing to compile.
        e.find->match_case = true;
        e.refresh_find();
        EXPECT_EQ(e.find->compilations, 2u);
        // In "cat Cat cat cat" the query "ca" now skips "Cat", leaving three of the four.
        EXPECT_EQ(e.find->matches.size(), 3u);
        e.find->regular_expression = true;
        e.find->query = "(";
        e.refresh_find();
        // A pattern that fails to compile still counts as a compilation. The failure also clears
        // the old matches and the current index, so nothing from the earlier query remains to step
        // to or replace.
        EXPECT_EQ(e.find->compilations, 3u);
        EXPECT_EQ(e.find->error, "missing ): (");
        EXPECT_TRUE(e.find->matches.empty());
        EXPECT_FALSE(e.find->current);
    }

    TEST(FindBar, ListsTenThousandMatchesAndReplaceAllStillReplacesEvery)
    {
        std::string text;
        for (int i = 0; i < 12000; ++i)
            text += "é\n";
        Editor e = searching(text, "é");
        // The list stops at 10,000 of the 12,000 matches. A line is two chars but three bytes, so
        // the second match is 2 to 3 in chars, where bytes would give 3 to 5.
        EXPECT_EQ(e.find->matches.size(), 10000u);
        // Char ranges, not bytes.
        EXPECT_EQ(e.find->matches[1], (std::pair<std::size_t, std::size_t> { 2, 3 }));
        e.find->replacement = "e";
        // Replacing searches the text itself and does not walk the capped list, otherwise 2,000
        // letters would be left behind.
        e.replace_all();
        EXPECT_EQ(e.find->replaced, 12000u);
        EXPECT_EQ(text_of(e).find("é"), std::string::npos);
    }

    TEST(FindBar, AJumpWaitsThroughSearchesThatFindNothing)
    {
        Editor e = searching("abc abc", "");
        // `from` is the char position a jump looks forward from, and `changed_search` requests the
        // jump. The request must outlive "x" and "xy", which find nothing. Then "a" is found at 0
        // and 4, and the first one at or after 2 is the match at 4, index 1.
        e.find->from = 2;
        e.find->changed_search();
        for (char const* query : { "x", "xy", "a" }) {
            e.find->query = query;
            e.refresh_find();
        }
        EXPECT_FALSE(e.find->jump);
        EXPECT_EQ(e.find->current, 1u);
        EXPECT_EQ(primary(e), Selection::range(4, 5));
        // No match at or after `from`: the first one.
        e.find->from = 6;
        // "ab" is found at 0 and 4, both before 6, so the jump wraps round to index 0.
        e.find->query = "ab";
        e.find->changed_search();
        e.refresh_find();
        EXPECT_EQ(e.find->current, 0u);
    }

    TEST(FindBar, NextAndPreviousWrapAndStartFromTheFirst)
    {
        struct Case {
            std::optional<std::size_t> current;
            FindAction action;
            std::size_t expected;
        };
        // With three matches, Next from index 2 goes to 0 and Previous from 0 goes to 2. Without a
        // current match both directions land on the first, so Previous does not start from the
        // last.
        Case const cases[] = {
            { 2, FindAction::Next, 0 },
            { 0, FindAction::Next, 1 },
            { 0, FindAction::Previous, 2 },
            { 2, FindAction::Previous, 1 },
            { std::nullopt, FindAction::Previous, 0 },
            { std::nullopt, FindAction::Next, 0 },
        };
        for (Case const& c : cases) {
            Editor e = searching("x x x", "x");
            e.find->current = c.current;
            // Cleared because the search in `searching` may already have set it; the check below
            // must see the action set it.
            e.reveal_caret = false;
            e.find_action(c.action);
            EXPECT_EQ(e.find->current, c.expected);
            // The matches in "x x x" start at 0, 2 and 4, twice their index.
            EXPECT_EQ(primary(e).start(), 2 * c.expected);
            EXPECT_TRUE(e.reveal_caret);
        }
        // Without matches nothing moves.
        Editor none = searching("abc", "z");
        none.find_action(FindAction::Next);
        EXPECT_FALSE(none.find->current);
    }

    TEST(FindBar, ReplaceOneOnlyOnACurrentMatchThatStillMatches)
    {
        struct Case {
            char const* name;
            char const* text;
            char const* query;
            bool regex;
            char const* replacement;
            bool edit_first;
            char const* expected;
        };
        // For "groups", `$1` is "k" and `$2` is "1", so "k=1" becomes "1=k". That result does not
        // match the pattern again, because "k" is no digit, and one match is left for the check
        // after the replacement.
        Case const cases[] = {
            { "literal", "aXa aXa", "aXa", false, "b", false, "b aXa" },
            { "groups", "k=1 k=2", "(\\w)=(\\d)", true, "$2=$1", false, "1=k k=2" },
            // Matches of an older text wait for the next computation.
            { "stale", "aXa aXa", "aXa", false, "b", true, "zaXa aXa" },
        };
        for (Case const& c : cases) {
            Editor e = searching(c.text, c.query);
            e.find->regular_expression = c.regex;
            e.find->match_case = c.regex;
            // `searching` looked for the query as literal text, which finds nothing in the
            // "groups" case. This second refresh compiles it as a regex, and the jump still
            // pending then makes match 0 current.
            e.refresh_find();
            e.find->replacement = c.replacement;
            ASSERT_EQ(e.find->current, 0u) << c.name;
            if (c.edit_first) {
                e.document.set_selection(Selection::caret(0));
                // No refresh follows this edit, so the listed ranges belong to the older text.
                // Replacing at 0 to 3 would now hit "zaX"; the action must leave the text alone.
                e.document.insert("z");
            }
            e.find_action(FindAction::ReplaceOne);
            EXPECT_EQ(text_of(e), c.expected) << c.name;
            if (c.edit_first)
                continue;
            // The next computation moves on to the match after the insertion.
            e.refresh_find();
            // The replaced match has left the list, so the one that followed it moves up from
            // index 1 to 0.
            EXPECT_EQ(e.find->current, 0u) << c.name;
            EXPECT_EQ(e.find->matches.size(), 1u) << c.name;
            EXPECT_EQ(primary(e).start(), e.find->matches[0].first) << c.name;
        }

        // A regex match that no longer spans its range exactly is left alone.
        Editor e = searching("ab ab", "a(b)?");
        e.find->regular_expression = true;
        e.find->match_case = true;
        e.refresh_find();
        // The pattern is greedy and matches 0 to 2 here, so the range is cut to 0 to 1 by hand.
        // The text has not been edited, so the matches do not count as stale and it is the
        // comparison of the spans that has to stop the replacement.
        e.find->matches[0] = { 0, 1 };
        e.find->replacement = "x";
        e.find_action(FindAction::ReplaceOne);
        EXPECT_EQ(text_of(e), "ab ab");
    }

    TEST(FindBar, ReplaceAllIsOneUndoStepAndKeepsTheCaret)
    {
        struct Case {
            char const* replacement;
            std::size_t caret;
            char const* text;
            char const* status;
            std::size_t caret_after;
        };
        // The caret keeps its char offset and does not move along with the text around it: it
        // stays at 5 even when "aa" lengthens what is before it. With "aa" the next search finds
        // six letters and has a current match, which the status shows ahead of the number
        // replaced.
        Case const cases[] = {
            { "b", 5, "bbnbnb", "3 replaced", 5 },
            { "aa", 5, "baanaanaa", "1 of 6", 5 },
            // The caret is clamped to the shorter text.
            { "", 6, "bnn", "3 replaced", 3 },
        };
        for (Case const& c : cases) {
            Editor e = searching("banana", "a");
            e.find->match_case = true;
            e.find->replacement = c.replacement;
            // Set after `searching`, whose refresh has already used up the opening jump, so the
            // refresh below leaves this caret where it is.
            e.document.set_selection(Selection::caret(c.caret));
            e.refresh_find();
            std::size_t const steps = e.document.undo_entries().size();
            e.find_action(FindAction::ReplaceAll);
            EXPECT_EQ(text_of(e), c.text);
            // Checked before the next refresh, because a refresh may select a match and move the
            // caret.
            EXPECT_EQ(e.document.selections(), std::vector { Selection::caret(c.caret_after) });
            e.refresh_find();
            EXPECT_EQ(find::status(*e.find).text, c.status);
            // Three replacements add a single entry, so one undo brings back the whole text.
            EXPECT_EQ(e.document.undo_entries().size(), steps + 1);
            ASSERT_TRUE(e.document.undo());
            EXPECT_EQ(text_of(e), "banana");
        }
        // A query that is no pattern replaces nothing.
        Editor bad = searching("banana", "(");
        bad.find->regular_expression = true;
        // No refresh comes between switching on the regex and this action, so the bad pattern has
        // to be noticed on the way to replacing. `replaced` stays empty, which differs from a
        // count of 0: the status would otherwise report a replacement.
        bad.find_action(FindAction::ReplaceAll);
        EXPECT_EQ(text_of(bad), "banana");
        EXPECT_FALSE(bad.find->replaced);
    }

    TEST(FindBar, StatusTellsTheFirstThingThatHolds)
    {
        struct Case {
            char const* name;
            char const* query;
            std::optional<std::string> error;
            std::size_t matches;
            std::optional<std::size_t> current;
            std::optional<std::size_t> replaced;
            char const* text;
            bool danger;
        };
        // The rows fill in several fields at once to fix their order: an empty query hides even an
        // error, an error comes before a count, a current match before the plain total, and
        // matches before the number replaced. The current index counts from 0, so index 4 reads "5
        // of 12".
        Case const cases[] = {
            { "empty query", "", "bad", 2, 0, 1, "", false },
            { "error", "(", "missing )", 0, std::nullopt, 1, "Not a pattern", true },
            { "current", "a", std::nullopt, 12, 4, 1, "5 of 12", false },
            { "found", "a", std::nullopt, 12, std::nullopt, 1, "12 found", false },
            { "replaced", "a", std::nullopt, 0, std::nullopt, 7, "7 replaced", false },
            { "none", "a", std::nullopt, 0, std::nullopt, std::nullopt, "No matches", false },
        };
        for (Case const& c : cases) {
            find::Find f;
            f.query = c.query;
            f.error = c.error;
            // The status uses just the number of matches, so identical dummy ranges will do.
            f.matches.assign(c.matches, { 0, 1 });
            f.current = c.current;
            f.replaced = c.replaced;
            find::Status const s = find::status(f);
            EXPECT_EQ(s.text, c.text) << c.name;
            EXPECT_EQ(s.danger, c.danger) << c.name;
        }
        find::Find f;
        f.matches.assign(12, { 0, 1 });
        // The longest text that stepping through 12 matches can reach, given even though this
        // query is empty. A column sized for it need not change between "1 of 12" and "12 of 12".
        EXPECT_EQ(find::widest_status(f), "12 of 12");
    }

    TEST(FindBar, SizesItsRowsFromTheStatusColumn)
    {
        struct Case {
            float status;
            bool replacing;
            bool replace_shown;
            float width;
            float height;
        };
        // The leading 26 is the column of the replace toggle and is there only when replacing is
        // possible: 428 wide with it, 402 without. The second row adds 34 to the height, and
        // `replace_shown` alone does not add it when `replacing` is false. The sums are whole
        // numbers, so comparing the floats exactly is fine.
        Case const cases[] = {
            { 50.0f, true, false, 26 + 196 + 6 + 60 + 50 + 6 + 84, 30 },
            { 50.0f, true, true, 26 + 196 + 6 + 60 + 50 + 6 + 84, 64 },
            { 50.0f, false, true, 196 + 6 + 60 + 50 + 6 + 84, 30 },
            { 0.0f, true, true, 26 + 196 + 6 + 60 + 0 + 6 + 84, 64 },
        };
        for (Case const& c : cases) {
            find::BarSize const size = find::bar_size(c.status, c.replacing, c.replace_shown);
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
    }

    TEST(FindBar, SitsAtTheEditorsTopRightWithItsControlsInPlace)
    {
        // The editor's area starts away from the origin, so a position computed without the
        // editor's own offset would fail the checks.
        Screen s({ { 100, 50 }, { 1100, 750 } });
        Editor e = editor_on("alpha beta alpha\nbeta alpha\n");
        (void)e.open_find();
        e.find->query = "alpha";
        e.find->replace_shown = true;
        for (int i = 0; i < 3; ++i)
            s.run(e);
        auto const field = rect_of(s, widget(e, "field"));
        auto const toggle = rect_of(s, widget(e, "replacing"));
        auto const match_case = rect_of(s, widget(e, "case"));
        auto const regex = rect_of(s, widget(e, "regex"));
        auto const replace = rect_of(s, widget(e, "replace"));
        auto const one = rect_of(s, widget(e, "replace-one"));
        auto const all = rect_of(s, widget(e, "replace-all"));
        auto const close = rect_of(s, widget(e, "close"));
        auto const count = rect_of(s, widget(e, "count"));
        // The optionals are dereferenced below, so a widget that was not laid out has to end the
        // test here.
        ASSERT_TRUE(field && toggle && match_case && regex && replace && one && all && close && count);
        // The content's right edge sits 20 left of the editor's, inside the
        // popover's 6-point margin; its top 10 below the editor's top.
        EXPECT_NEAR(close->center().x, 1100.0f - 20.0f - 6.0f - 14.0f, 0.5f);
        EXPECT_NEAR(field->min.y, 50.0f + 10.0f + 6.0f, 0.5f);
        // The tolerance is wide on purpose here: 156 give or take 12, as this checks the text
        // area's rough width and not its exact insets.
        EXPECT_NEAR(field->width(), 196.0f - 30.0f - 10.0f, 12.0f);
        // The field's text starts 30 inside its box, past the search icon.
        EXPECT_NEAR(field->min.x - 30.0f - 26.0f, toggle->center().x - 11.0f, 0.5f);
        EXPECT_EQ(toggle->size(), (gui::Vec2 { 22.0f, 24.0f }));
        EXPECT_EQ(match_case->size(), (gui::Vec2 { 28.0f, 24.0f }));
        EXPECT_NEAR(regex->min.x - match_case->min.x, 30.0f, 0.01f);
        EXPECT_NEAR(count->min.x - regex->max.x, 8.0f, 0.01f);
        // The same 34 that separates the heights 30 and 64 in `bar_size`.
        EXPECT_NEAR(replace->min.y - field->min.y, 34.0f, 0.5f);
        EXPECT_NEAR(all->min.x - one->min.x, 28.0f, 0.01f);
        EXPECT_FALSE(rect_of(s, widget(e, "field")) == std::nullopt);

        // Stepping through matches keeps the bar's width.
        float const width = close->max.x - toggle->min.x;
        // Goes from "1 of 3" to "2 of 3". The two frames after it let the new status reach the
        // layout before the rectangles are read again; the widths are then compared exactly.
        e.find_action(FindAction::Next);
        s.run(e);
        s.run(e);
        auto const moved = rect_of(s, widget(e, "close"));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->max.x - rect_of(s, widget(e, "replacing"))->min.x, width);
    }

    TEST(FindBar, PaintsMatchesOnlyWhenComputedForTheCurrentText)
    {
        Screen s;
        Editor e = editor_on("one two one two one\n");
        (void)e.open_find();
        e.find->query = "one";
        s.run(e);
        s.run(e);
        auto const& theme = s.frame.theme;
        auto const current = match_boxes(s, theme.accent_soft);
        auto const others = match_boxes(s, theme.highlight_bg);
        // The current match has its own fill and is not painted among the others, so three matches
        // give one box and two boxes.
        ASSERT_EQ(current.size(), 1u);
        ASSERT_EQ(others.size(), 2u);
        EXPECT_LT(current[0].rect.min.x, others[0].rect.min.x);

        // An edit is searched again before the frame paints.
        e.document.set_selection(Selection::caret(0));
        e.document.insert("x");
        // `current_for` compares the edit count the matches were computed for with the document's.
        // The insert raised the count, so the list is stale until the frame searches again.
        EXPECT_FALSE(e.find->current_for(e.document.edits()));
        s.run(e);
        EXPECT_TRUE(e.find->current_for(e.document.edits()));
        EXPECT_EQ(match_boxes(s, theme.highlight_bg).size(), 2u);

        // A match running over a line break reaches 6 past the line's end.
        Editor wide = editor_on("ab\ncd\n");
        (void)wide.open_find();
        wide.find->query = "b\nc";
        wide.find->regular_expression = true;
        s.run(wide);
        s.run(wide);
        auto const spans = match_boxes(s, theme.accent_soft);
        // One match, two boxes: "b" with the line break on the first line, and "c" on the second.
        // It is the current match, so both have the accent fill.
        ASSERT_EQ(spans.size(), 2u);
        float const b_width = spans[0].rect.width();
        EXPECT_GT(b_width, 6.0f);
        wide.find->query = "b";
        s.run(wide);
        s.run(wide);
        auto const b_only = match_boxes(s, theme.accent_soft);
        ASSERT_EQ(b_only.size(), 1u);
        // Searching for "b" alone gives the plain width of the letter, so the difference is
        // exactly what the line break adds.
        EXPECT_FLOAT_EQ(b_width - b_only[0].rect.width(), 6.0f);
    }

    TEST(FindBar, KeysInTheFieldsStepReplaceAndClose)
    {
        Screen s;
        Editor e = editor_on("a1 a2 a3\n");
        (void)e.open_find();
        // The first frame shows the bar and the second lets the requested focus arrive; text sent
        // earlier could miss the field.
        s.run(e);
        s.run(e);
        ASSERT_TRUE(focused(s, widget(e, "field")));
        s.run(e, { typed("a") });
        s.run(e);
        EXPECT_EQ(e.find->query, "a");
        EXPECT_EQ(e.find->current, 0u);
        s.run(e, { key(gui::Key::Enter) });
        EXPECT_EQ(e.find->current, 1u);
        s.run(e, { key(gui::Key::Enter, false, false, true) });
        EXPECT_EQ(e.find->current, 0u);
        EXPECT_TRUE(focused(s, widget(e, "field")));

        // Ctrl+Alt+C flips match case and its typed letter goes nowhere.
        s.run(e, { key(gui::Key::C, true, true), typed_by_press("c") });
        // The press is handled as a shortcut, and the "c" it typed is dropped because the event is
        // marked as coming from that press.
        EXPECT_TRUE(e.find->match_case);
        EXPECT_EQ(e.find->query, "a");
        EXPECT_TRUE(e.find->jump || e.find->current);
        // What is typed around a shortcut in its frame still reaches the field.
        s.run(e, { typed("1"), key(gui::Key::R, true, true), typed_by_press("r"), typed("2") });
        EXPECT_TRUE(e.find->regular_expression);
        // Of the three texts in the frame only the "r" belongs to the shortcut. "1" came before it
        // and "2" after it, and both are appended in order.
        EXPECT_EQ(e.find->query, "a12");
        s.run(e, { key(gui::Key::Backspace), key(gui::Key::Backspace) });
        EXPECT_EQ(e.find->query, "a");

        // Ctrl+Alt+F opens the replace row with the keyboard in it.
        s.run(e, { key(gui::Key::F, true, true), typed_by_press("f") });
        s.run(e);
        EXPECT_TRUE(e.find->replace_shown);
        EXPECT_TRUE(focused(s, widget(e, "replace")));
        s.run(e, { typed("b") });
        EXPECT_EQ(e.find->replacement, "b");
        s.run(e, { key(gui::Key::Enter) });
        EXPECT_EQ(text_of(e), "b1 a2 a3\n");
        EXPECT_TRUE(focused(s, widget(e, "replace")));
        // Gives the search a frame to catch up with the replaced text before the next key.
        s.run(e);
        s.run(e, { key(gui::Key::Enter, true) });
        // Ctrl+Enter replaces the rest, where plain Enter replaced one.
        EXPECT_EQ(text_of(e), "b1 b2 b3\n");
        // Ctrl+F puts the keyboard back in the find field.
        s.run(e, { key(gui::Key::F, true) });
        s.run(e);
        EXPECT_TRUE(focused(s, widget(e, "field")));

        // Escape in a field closes the bar and keeps its options.
        s.run(e, { key(gui::Key::Escape) });
        EXPECT_FALSE(e.find);
        // Both options were switched on by shortcuts in this bar, and closing it from a field
        // copies them to `find_kept`, where the next `open_find` picks them up.
        EXPECT_TRUE(e.find_kept.match_case);
        EXPECT_TRUE(e.find_kept.regular_expression);
        s.run(e);
        // Focus returns to the editor's own id, one frame after the bar has closed.
        EXPECT_TRUE(focused(s, gui::Id { e.id }));
    }

    TEST(FindBar, EscapeFromTheTextClosesWithoutKeepingTheOptions)
    {
        Screen s;
        Editor e = editor_on("text\n");
        s.focus(e, { 640, 60 }, 1.0);
        ASSERT_TRUE(e.focused);
        s.run(e, { key(gui::Key::F, true) }, 1.1);
        ASSERT_TRUE(e.find);
        // Set on the open bar alone. `find_kept` still has it off, so the last check can tell
        // whether closing copied it.
        e.find->match_case = true;
        // A click in the text takes the keyboard back and leaves the bar open.
        s.run(e, { testing::moved({ 640, 60 }), testing::press({ 640, 60 }) }, 1.2);
        s.run(e, { testing::press({ 640, 60 }, false) }, 1.3);
        // An extra frame after the release, so that the text has the keyboard when Escape arrives.
        // With focus still in the field, Escape would take the other path and keep the options.
        s.run(e, {}, 1.35);
        ASSERT_TRUE(e.focused);
        ASSERT_TRUE(e.find);
        s.run(e, { key(gui::Key::Escape) }, 1.4);
        EXPECT_FALSE(e.find);
        EXPECT_FALSE(e.find_kept.match_case);
    }

    TEST(FindBar, ReadOnlyEditorsHaveNoReplacing)
    {
        Screen s;
        s.read_only = true;
        Editor e = editor_on("a a\n");
        (void)e.open_find();
        e.find->query = "a";
        // Forced on by hand, and asked for again below with Ctrl+Alt+F. Neither may hold in a
        // read-only editor: the frames must bring the flag back to false.
        e.find->replace_shown = true;
        s.run(e);
        s.run(e, { key(gui::Key::F, true, true) });
        s.run(e);
        EXPECT_FALSE(e.find->replace_shown);
        EXPECT_FALSE(rect_of(s, widget(e, "replacing")));
        EXPECT_FALSE(rect_of(s, widget(e, "replace")));
        auto const field = rect_of(s, widget(e, "field"));
        auto const close = rect_of(s, widget(e, "close"));
        ASSERT_TRUE(field && close);
        // No toggle column: the field starts at the content's left edge.
        EXPECT_NEAR(close->center().x, 1280.0f - 20.0f - 6.0f - 14.0f, 0.5f);
    }

    // The whole round as a user makes it, keys only.
    TEST(FindBar, KeysOnlyRoundTrip)
    {
        Screen s;
        Editor e = editor_on("cat hat cat bat cat\n");
        s.focus(e, { 640, 60 }, 1.0);
        double t = 1.0;
        // Runs one frame 0.05 later than the last, so time moves forward throughout the test.
        // Called without events it lets focus and matches settle.
        auto frame = [&](std::vector<gui::Event> events = {}) {
            t += 0.05;
            s.run(e, std::move(events), t);
        };
        frame({ key(gui::Key::F, true) });
        frame();
        ASSERT_TRUE(e.find);
        ASSERT_TRUE(focused(s, widget(e, "field")));
        frame({ typed("cat") });
        frame();
        EXPECT_EQ(find::status(*e.find).text, "1 of 3");
        frame({ key(gui::Key::Enter) });
        frame({ key(gui::Key::Enter) });
        EXPECT_EQ(e.find->current, 2u);
        // "cat" starts at 0, 8 and 16, so two steps from the first reach 16 to 19, and a third
        // wraps round to index 0.
        EXPECT_EQ(primary(e), Selection::range(16, 19));
        frame({ key(gui::Key::Enter) });
        EXPECT_EQ(e.find->current, 0u);
        frame({ key(gui::Key::F, true, true) });
        frame();
        ASSERT_TRUE(focused(s, widget(e, "replace")));
        frame({ typed("dog") });
        frame({ key(gui::Key::Enter) });
        EXPECT_EQ(text_of(e), "dog hat cat bat cat\n");
        // The text changes in the frame of the key press, but the matches are counted again in the
        // next one, which brings "1 of 3" down to "1 of 2".
        frame();
        EXPECT_EQ(find::status(*e.find).text, "1 of 2");
        frame({ key(gui::Key::Enter, true) });
        frame();
        EXPECT_EQ(text_of(e), "dog hat dog bat dog\n");
        EXPECT_EQ(find::status(*e.find).text, "2 replaced");
        frame({ key(gui::Key::Escape) });
        EXPECT_FALSE(e.find);
        frame();
        // The undo below has to reach the text, so the keyboard must be back there first.
        ASSERT_TRUE(e.focused);
        frame({ key(gui::Key::Z, true) });
        // One undo takes back both replacements made by Ctrl+Enter. The first "dog" stays because
        // replacing a single match was a step of its own.
        EXPECT_EQ(text_of(e), "dog hat cat bat cat\n");
    }

} // namespace find_bar_tests
} // namespace wendle_editor
