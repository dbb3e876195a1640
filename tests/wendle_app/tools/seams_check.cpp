// What a new user of wendle's real window met in a book of long chapters and
// a deep folder tree, with the pointer and keys the window system
// synthesizes (xdotool):
// - a table wider than the text column scrolls sideways under the wheel
//   until its last column shows, its cells never reaching past the column;
// - headings, lists and code inside quotes and callouts look as they do
//   outside them;
// - a note 200 folders deep shows in the sidebar with every row's label;
// - a long row's full name, shown while the pointer rests on it, stays under
//   the context menu opened over it;
// - Tab walks the settings page and never what its scrim covers;
// - the "Undo" of the toast a deleted note leaves is reached with Tab and
//   pressed with Enter;
// - "Replace" in "Replace in all notes" can't be pressed while the pattern
//   is broken;
// - Enter in the export's file picker presses Save and types nothing into
//   the note beneath;
// - a switch to the light look is drawn without any further input.
//   wendle_app_checks seams OUT-PREFIX
// Leaves OUT-PREFIX_<stage>.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool (1 under CI=true), 1
// when a check fails.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace seams_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_SEAMS_CHECK_OWN_DISPLAY";
constexpr int DEPTH = 200;

constexpr std::string_view WIDE = "# Chapter 3\n\nSome text before the table.\n\n"
                                  "| Name | Description of the thing that takes a lot of room | Another long column "
                                  "with plenty of words | Last column |\n"
                                  "| --- | --- | --- | --- |\n"
                                  "| alpha | a rather long cell of text that goes on and on | more text in the third "
                                  "column here | LAST-A |\n"
                                  "| beta | short | medium length text | LAST-B |\n\nAfter the table.\n";

constexpr std::string_view QUOTES = "# Quotes\n\n"
                                    "> ### Title in a quote\n"
                                    "> Plain quoted text with **bold**.\n"
                                    "> - an item in a quote\n"
                                    "> - another item\n"
                                    ">\n"
                                    "> ```python\n"
                                    "> def f(x):\n"
                                    ">     return x + 1\n"
                                    "> ```\n\n"
                                    "> [!note] A callout\n"
                                    "> ## Heading in a callout\n"
                                    "> 1. first\n"
                                    "> 2. second\n\n"
                                    "### Title outside\n"
                                    "- item outside\n";

constexpr std::string_view LONG_NAME = "A chapter whose name is far too long for the sidebar";
constexpr int MAX_TABS = 80;

enum class Stage {
    Opening,
    Table,
    Wheeled,
    Scrolled,
    Quotes,
    Deep,
    Resting,
    Menu,
    Settings,
    SettingsTabs,
    Deleted,
    UndoTabs,
    Undone,
    Closing,
    Replace,
    Light,
    Export,
    Exported,
    Done
};

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    wendle_editor::Editor* editor() const
    {
        auto* tab = m_app->front_tab_mut();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    fs::path long_note() const { return m_notes / (std::string(LONG_NAME) + ".md"); }

    // Where the wide table's last row lies on screen once the note shows it
    // laid out: a loaded machine may take many frames to open and lay it out.
    std::optional<float> table_row_y() const
    {
        wendle_editor::Editor const* e = editor();
        if (!e || m_app->shown_path() != m_notes / "Wide table.md")
            return std::nullopt;
        std::optional<float> found;
        for (wendle_editor::layout::Visible const& v : e->visible) {
            auto const* row
                = v.layout.widget ? std::get_if<wendle_editor::layout::widget::TableRow>(&*v.layout.widget) : nullptr;
            if (row && !row->header && row->edges && !row->edges->empty())
                found = v.y + v.layout.height() / 2.0f;
        }
        return found;
    }

    float table_scrolled() const
    {
        float scrolled = 0.0f;
        if (wendle_editor::Editor const* e = editor())
            for (auto const& [line, x] : e->table_kept.scroll)
                scrolled = std::max(scrolled, x);
        return scrolled;
    }

    fs::path deep_note() const
    {
        fs::path folder = m_notes;
        for (int i = 1; i <= DEPTH; ++i)
            folder /= "f" + std::to_string(i);
        return folder / "Deep note.md";
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened(10))
                return;
            m_app->open_looking(m_notes / "Wide table.md", true);
            next(Stage::Table);
            return;
        case Stage::Table: {
            std::optional<float> const y = table_row_y();
            if (waiting_for(steady(y.has_value())))
                return;
            check(y.has_value(), "the wide table is laid out in the note");
            if (!y) {
                next(Stage::Done);
                return;
            }
            screenshot(ctx, "table");
            // Sideways notches of the wheel over the table's last row.
            m_hands.run({ focus(), at({ 700.0f, *y }), "sleep 0.2", "click --repeat 12 --delay 40 7", "sleep 0.5" });
            next(Stage::Wheeled);
            return;
        }
        case Stage::Wheeled: {
            // The notches may still be on their way to the window.
            float const scrolled = table_scrolled();
            if (waiting_for(scrolled > 0.0f))
                return;
            std::fprintf(stderr, "table scrolled %.1f\n", scrolled);
            check(scrolled > 0.0f, "the wheel scrolls the wide table sideways");
            screenshot(ctx, "table_scrolled");
            next(Stage::Scrolled);
            return;
        }
        case Stage::Scrolled:
            m_app->open_looking(m_notes / "Quotes.md", true);
            next(Stage::Quotes);
            return;
        case Stage::Quotes:
            if (!waited(1.0))
                return;
            screenshot(ctx, "quotes");
            m_app->open_looking(deep_note(), true);
            next(Stage::Deep);
            return;
        case Stage::Deep:
            if (!waited(1.5))
                return;
            screenshot(ctx, "deep");
            check(m_app->vault().refused.empty(), "nothing in the vault is left aside");
            // The long row is the vault's last at its top.
            m_app->open_looking(m_notes / (std::string(LONG_NAME) + ".md"), true);
            next(Stage::Resting);
            return;
        case Stage::Resting: {
            if (!waited(1.0))
                return;
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(long_note()));
            check(row.has_value(), "the long row is in the sidebar");
            if (!row) {
                next(Stage::Done);
                return;
            }
            m_row = *row;
            // The pointer rests on the row until its full name shows, then a
            // right click opens the menu over it.
            m_hands.run({ at({ row->min.x + 60.0f, row->center().y }), "sleep 1.2", "click 3", "sleep 0.6" });
            next(Stage::Menu);
            return;
        }
        case Stage::Menu:
            check(m_app->modals().menu.has_value(), "a right click on the row opens its menu");
            screenshot(ctx, "menu");
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::Settings);
            return;
        case Stage::Settings:
            m_app->run_id(ctx, "settings", ctx.input().time);
            m_tabs = 0;
            next(Stage::SettingsTabs);
            return;
        case Stage::SettingsTabs: {
            if (!m_app->modals().settings) {
                if (waited(PATIENT)) {
                    check(false, "the settings page opens");
                    next(Stage::Done);
                }
                return;
            }
            // Each press of Tab lands on a control of the page, over its
            // scrim, never on the sidebar or the note beneath.
            if (focus_moving(ctx))
                return;
            if (std::optional<gui::Id> const focused = gui::focused_id(ctx); focused && m_tabs > 0) {
                std::optional<gui::LayerId> const layer = gui::state(ctx).previous_layer(*focused);
                if (layer && layer->order == gui::Order::Background)
                    m_beneath = true;
            }
            if (m_tabs < 40) {
                ++m_tabs;
                press_focus(ctx, { "key Tab", "sleep 0.03" });
                return;
            }
            check(!m_beneath, "Tab walks the settings page and never reaches what its scrim covers");
            check(gui::focused_id(ctx).has_value(), "Tab gives a control of the page the focus");
            screenshot(ctx, "settings_tab");
            next(Stage::Deleted);
            return;
        }
        case Stage::Deleted:
            // A toast shows over the page too, and the keys reach it there.
            // The walk back starts with nothing focused, so it isn't the way
            // back through every control the walk above passed: that takes
            // longer on a loaded machine than the toast stays.
            if (std::optional<gui::Id> const focused = gui::focused_id(ctx))
                gui::surrender_focus(ctx, *focused);
            m_app->trash(m_notes / "Quotes.md", ctx.input().time);
            m_tabs = 0;
            next(Stage::UndoTabs);
            return;
        case Stage::UndoTabs: {
            gui::Id const card = gui::id::child(gui::id::child(gui::id::make("notice"), std::uint64_t { 0 }), "card");
            gui::Id const undo = gui::id::child(gui::id::child(card, "action"), std::uint64_t { 0 });
            if (m_tabs == 0) {
                // The pointer rests on the toast (on its Undo, which is drawn
                // as a control of its own), as a reader's would: the toast
                // waits for its reader however long the walk takes.
                std::optional<gui::Rect> const shown = drawn_at(ctx, undo);
                if (waiting_for(shown.has_value()))
                    return;
                check(shown.has_value(), "the toast shows over the page");
                if (!shown) {
                    next(Stage::Closing);
                    return;
                }
                ++m_tabs;
                press_focus(ctx, { at(shown->center()), "sleep 0.2", "key shift+Tab", "sleep 0.03" });
                return;
            }
            if (focus_moving(ctx))
                return;
            if (gui::focused_id(ctx) != undo && m_tabs < MAX_TABS) {
                ++m_tabs;
                press_focus(ctx, { "key shift+Tab", "sleep 0.03" });
                return;
            }
            std::fprintf(stderr, "%d presses of Shift+Tab\n", m_tabs);
            check(gui::focused_id(ctx) == undo, "Shift+Tab reaches the toast's Undo");
            screenshot(ctx, "undo");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::Undone);
            return;
        }
        case Stage::Undone:
            if (waiting_for(fs::exists(m_notes / "Quotes.md")))
                return;
            check(fs::exists(m_notes / "Quotes.md"), "Enter on Undo brings the note back");
            // The first Escape takes the focus from a control of the page
            // Tab left it on, the second closes the page.
            m_hands.run({ "key Escape", "sleep 0.3", "key Escape", "sleep 0.4" });
            next(Stage::Closing);
            return;
        case Stage::Closing:
            if (waiting_for(!m_app->modals().settings))
                return;
            check(!m_app->modals().settings, "Escape closes the settings page");
            m_app->ask_replace_in_notes();
            if (auto& rewrite = m_app->modals_mut().rewrite) {
                rewrite->text = "([";
                if (auto* replacing = std::get_if<wendle_app::app::rewrite_kind::Replacing>(&rewrite->kind))
                    replacing->pattern = true;
            }
            next(Stage::Replace);
            return;
        case Stage::Replace: {
            if (!waited(1.0))
                return;
            auto const& rewrite = m_app->modals().rewrite;
            check(rewrite && rewrite->problem && rewrite->problem->starts_with("That isn't a pattern"),
                "a broken pattern is said");
            screenshot(ctx, "replace");
            gui::Id const replace = gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 0 });
            std::optional<gui::Rect> const button = gui::state(ctx).previous_rect(replace);
            check(button.has_value(), "the dialog shows its Replace button");
            if (button)
                m_hands.run({ at(button->center()), "click 1", "sleep 0.4" });
            next(Stage::Light);
            return;
        }
        case Stage::Light:
            if (m_hands.busy())
                return;
            check(m_app->modals().rewrite.has_value(), "a click on Replace with a broken pattern does nothing");
            m_app->modals_mut().rewrite.reset();
            check(m_app->theme().is_dark, "the window starts dark");
            m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time);
            m_light_asked = true;
            next(Stage::Done);
            return;
        case Stage::Export: {
            // Enter in the picker the export opens over the note types nothing
            // into the note beneath.
            wendle_app::app::Tab const* tab = m_app->front_tab();
            check(tab && !tab->dirty(), "the note is saved before the export");
            m_app->run_id(ctx, "note.export_page", ctx.input().time);
            m_hands.run({ "sleep 0.8", "key Return", "sleep 0.8" });
            next(Stage::Exported);
            return;
        }
        case Stage::Exported: {
            if (m_hands.busy())
                return;
            wendle_app::app::Tab const* tab = m_app->front_tab();
            check(tab && !tab->dirty(), "Enter in the export's picker types nothing into the note beneath");
            check(!m_app->asking(), "Enter in the export's picker presses Save");
            screenshot(ctx, "exported");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            if (m_light_asked) {
                // No key or pointer moves from here: the frames that follow
                // come of the switch itself.
                if (!m_app->theme().is_dark || waited(PATIENT)) {
                    check(!m_app->theme().is_dark, "the light look is put on without input");
                    m_light_asked = false;
                    screenshot(ctx, "light");
                    next(Stage::Export);
                }
                return;
            }
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    gui::Rect m_row;
    int m_tabs = 0;
    bool m_beneath = false;
    bool m_light_asked = false;
};

int run_check(Arguments const& args)
{
    Home const home(std::nullopt, "welcome_seen\ttrue\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Wide table.md", std::ios::binary) << WIDE;
    std::ofstream(home.notes / "Quotes.md", std::ios::binary) << QUOTES;
    std::ofstream(home.notes / (std::string(LONG_NAME) + ".md"), std::ios::binary) << "# Long\n";
    fs::path folder = home.notes;
    for (int i = 1; i <= DEPTH; ++i)
        folder /= "f" + std::to_string(i);
    fs::create_directories(folder);
    std::ofstream(folder / "Deep note.md", std::ios::binary) << "# Deep\n";
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace seams_checks

int wendle_check::seams_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks seams OUT-PREFIX", .own_display = seams_checks::OWN_DISPLAY },
        seams_checks::run_check);
}
