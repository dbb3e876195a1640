// Spell checking in wendle's real window as a user meets it, with clicks the
// window system synthesizes (xdotool): once the user's own dictionary has
// loaded, the misspelt words of a note are underlined (not the one in code),
// a right-click on one offers the dictionary's spellings, picking one
// replaces the word, and "Add to dictionary" keeps a word in words.txt and
// takes its underline away.
//   wendle_app_checks spelling OUT-PREFIX --theme dark|light --lang LANG
// LANG is the environment's language. The dictionary is a small en_US one the
// check writes into the user's own folder (~/.local/share/hunspell), which is
// searched first: one asked for by a language no dictionary has
// (qaa_ZZ, a code kept for local use) checks in it too, whatever dictionaries
// the machine has. Leaves OUT-PREFIX_marked.png,
// OUT-PREFIX_menu.png and OUT-PREFIX_learnt.png to look at. Takes a display
// of its own (Xvfb). Exits 77 (a skip for CTest) without a display or
// xdotool, 1 when a check fails.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_spell/languages.hpp"
#include "window_checks.hpp"

namespace spelling_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_SPELLING_CHECK_OWN_DISPLAY";

constexpr std::string_view NOTE = "Thsi is wrong and we recieve `recieve` it\n";
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

/// The user's own dictionary folder, searched before the machine's.
fs::path own_dictionaries()
{
    char const* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local/share/hunspell";
}

enum class Stage { Opening, Marked, Menu, Picked, Second, Learn, Learnt, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    wendle_editor::Editor const* editor() const
    {
        auto const* tab = m_app->front_tab();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    // The note's line of prose: saving puts an "updated" property above it.
    std::size_t prose_line() const
    {
        wendle_editor::Editor const* e = editor();
        if (!e)
            return 0;
        std::string const all = e->document.text().to_string();
        std::size_t const at = all.find(" is wrong and we ");
        return at == std::string::npos ? 0 : e->document.text().line_of(rope::chars_in(all.substr(0, at)));
    }

    Ranges marks() const
    {
        wendle_editor::Editor const* e = editor();
        if (!e)
            return {};
        wendle_editor::spelling::LineMarks const* line = e->spelling.find(prose_line());
        return line ? line->ranges : Ranges {};
    }

    // A squiggle is left out under the caret: it goes to the note's end.
    void caret_away()
    {
        wendle_app::app::Tab* tab = m_app->front_tab_mut();
        if (!tab || !tab->editor)
            return;
        auto& document = tab->editor->document;
        document.set_selections({ wendle_core::document::Selection::caret(document.text().len_chars()) }, 0);
    }

    std::string text() const
    {
        wendle_editor::Editor const* e = editor();
        if (!e)
            return {};
        std::string const all = e->document.text().to_string();
        std::size_t const start = all.find(" is wrong and we ");
        if (start == std::string::npos || start < 4)
            return all;
        return all.substr(start - 4);
    }

    // The middle of the first `word` shown on the prose line, from the
    // places of its characters that a screen reader is given.
    std::optional<gui::Pos2> word_at(gui::Context& ctx, std::string_view word) const
    {
        wendle_editor::Editor const* e = editor();
        if (!e)
            return std::nullopt;
        gui::accessibility::Node const* node
            = gui::access_node(ctx, wendle_editor::access::run_id(gui::Id { e->id }, prose_line(), 0, 0));
        if (!node || node->bounds.width() <= 0.0f)
            return std::nullopt;
        std::size_t const byte = node->value.find(word);
        if (byte == std::string::npos)
            return std::nullopt;
        std::size_t first = 0;
        for (std::size_t seen = 0; first < node->character_lengths.size() && seen < byte; ++first)
            seen += node->character_lengths[first];
        std::size_t const middle = first + rope::chars_in(word) / 2;
        if (middle >= node->character_positions.size())
            return std::nullopt;
        float const x = node->character_positions[middle] + node->character_widths[middle] / 2.0f;
        return gui::Pos2 { node->bounds.min.x + x, node->bounds.center().y };
    }

    bool right_click(gui::Context& ctx, std::string_view word)
    {
        std::optional<gui::Pos2> const place = word_at(ctx, word);
        if (!place)
            return false;
        m_hands.run({ focus(), this->at(*place), "sleep 0.3", "click 3", "sleep 0.3" });
        return true;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Spelling.md", true);
            next(Stage::Marked);
            return;
        case Stage::Marked: {
            if (waiting_for(marks().size() == 2 && word_at(ctx, "Thsi")))
                return;
            if (!m_caret_moved) {
                caret_away();
                m_caret_moved = true;
                return;
            }
            check(marks() == (Ranges { { 0, 4 }, { 21, 28 } }),
                "\"Thsi\" and the first \"recieve\" are underlined, the one in code isn't");
            wendle_editor::spelling::Status const status
                = m_app->speller() ? m_app->speller()->status() : wendle_editor::spelling::Status {};
            check(status.kind == wendle_editor::spelling::Status::Kind::InUse
                    && wendle_spell::language_name(status.language) == "English (US)"
                    && status.source == m_dictionaries.string(),
                "the user's own English (US) dictionary (" + m_dictionaries.string() + ") checks, not "
                    + status.language + " " + status.source + status.error);
            screenshot(ctx, "marked");
            check(right_click(ctx, "Thsi"), "\"Thsi\" is on screen");
            next(Stage::Menu);
            return;
        }
        case Stage::Menu:
            if (waiting_for(labelled(ctx, "Add to dictionary") && labelled(ctx, "This")))
                return;
            check(labelled(ctx, "Thsi").has_value(), "the menu's caption is the word");
            check(labelled(ctx, "This").has_value(), "\"This\" is offered");
            check(labelled(ctx, "Add to dictionary") && labelled(ctx, "Ignore"), "and so are adding and ignoring");
            screenshot(ctx, "menu");
            next(Stage::Picked);
            return;
        case Stage::Picked:
            check(click_labelled(ctx, "This"), "\"This\" can be picked");
            next(Stage::Second);
            return;
        case Stage::Second:
            if (waiting_for(text().starts_with("This is wrong") && marks() == Ranges { { 21, 28 } }))
                return;
            check(text() == "This is wrong and we recieve `recieve` it\n", "picking \"This\" replaced the word");
            check(marks() == Ranges { { 21, 28 } }, "only \"recieve\" is underlined now");
            check(right_click(ctx, "recieve"), "\"recieve\" is on screen");
            next(Stage::Learn);
            return;
        case Stage::Learn:
            if (waiting_for(labelled(ctx, "Add to dictionary") && labelled(ctx, "recieve")))
                return;
            check(click_labelled(ctx, "Add to dictionary"), "\"Add to dictionary\" is offered for \"recieve\"");
            next(Stage::Learnt);
            return;
        case Stage::Learnt: {
            fs::path const words = m_app->config_dir().value_or(fs::path()) / "words.txt";
            if (waiting_for(marks().empty() && read_file(words) == "recieve\n"))
                return;
            if (m_caret_moved) {
                caret_away();
                m_caret_moved = false;
                return;
            }
            check(read_file(words) == "recieve\n", "the word is kept in words.txt");
            check(marks().empty(), "and its underline is gone");
            screenshot(ctx, "learnt");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool m_caret_moved = false;
    fs::path const m_dictionaries = own_dictionaries();
};

int run_check(Arguments const& args)
{
    // Only the language asked for, and the user's own folder of the home
    // made for the check (not a tester's) searched first.
    setenv("LANG", args.get("--lang").c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("XDG_DATA_HOME");
    Home const home(std::nullopt, "welcome_seen\ttrue\nmode\t" + args.get("--theme") + "\n");
    fs::create_directories(own_dictionaries());
    std::ofstream(own_dictionaries() / "en_US.aff", std::ios::binary) << "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzq\n";
    std::ofstream(own_dictionaries() / "en_US.dic", std::ios::binary) << "7\nthis\nis\nwrong\nand\nwe\nreceive\nit\n";
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Spelling.md", std::ios::binary) << NOTE;
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace spelling_checks

int wendle_check::spelling_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks spelling OUT-PREFIX --theme dark|light --lang LANG",
            .own_display = spelling_checks::OWN_DISPLAY },
        spelling_checks::run_check);
}
