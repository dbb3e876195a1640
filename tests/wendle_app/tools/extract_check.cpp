// A new user in wendle's real window, keys synthesized by xdotool:
// - quick open's shortcut and part of a name open a note; the keys select a
//   paragraph, the command palette runs "Extract", and the paragraph is a
//   note of its own with a link in its place; undo puts the paragraph back;
// - the note moved to Recently deleted posts a notice whose "Undo", clicked,
//   puts the note back in its folder.
//   wendle_app_checks extract --vault FIXTURE
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace extract_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_EXTRACT_CHECK_OWN_DISPLAY";

enum class Stage { Opening, Opened, Extracted, Undone, Deleted, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path ideas() const { return m_notes / "Journal" / "Ideas.md"; }

    std::optional<std::string> shown_text() const
    {
        for (auto const& tab : m_app->tabs().notes) {
            if (tab.path == ideas() && tab.editor)
                return tab.editor->document.text().to_string();
        }
        return std::nullopt;
    }

    /// The notes of the folder other than Ideas.md and the dated one.
    std::vector<fs::path> made() const
    {
        std::vector<fs::path> out;
        for (auto const& entry : fs::directory_iterator(m_notes / "Journal")) {
            std::string const name = entry.path().filename().string();
            if (name != "Ideas.md" && name != "2026-12-01.md")
                out.push_back(entry.path());
        }
        return out;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_before = read_file(ideas());
            gui::set_accessibility(ctx, true);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette", "type --delay 60 Idea",
                "await listed Idea", "key Return", "sleep 0.8",
                // The paragraph below the heading and its blank line.
                "key ctrl+Home", "key Down", "key Down", "key shift+End", "sleep 0.3", "key ctrl+shift+p",
                "await palette", "type --delay 60 Extract", "await listed > Extract", "key Return" });
            next(Stage::Opened);
            return;
        case Stage::Opened: {
            std::optional<std::string> const text = shown_text();
            bool const linked = text && text->find("[[") != std::string::npos;
            if (waiting_for(linked))
                return;
            check(linked, "the selected paragraph became a link: " + text.value_or("(no tab)"));
            std::vector<fs::path> const notes = made();
            check(notes.size() == 1
                    && read_file(notes.front())
                        == "A cold frame for the spring seedlings, built from the old windows in the shed.",
                "the paragraph is a note of its own beside it");
            m_hands.run({ "key ctrl+z", "sleep 0.3" });
            next(Stage::Extracted);
            return;
        }
        case Stage::Extracted: {
            bool const back = shown_text() == m_before;
            if (waiting_for(back))
                return;
            check(back, "undo puts the paragraph back");
            m_app->trash(ideas(), ctx.input().time);
            check(!fs::exists(ideas()), "the note went to Recently deleted");
            next(Stage::Undone);
            return;
        }
        case Stage::Undone: {
            // The newest notice's first button.
            gui::Id const card = gui::id::child(gui::id::child(gui::id::make("notice"), std::uint64_t { 0 }), "card");
            gui::Id const undo = gui::id::child(gui::id::child(card, "action"), std::uint64_t { 0 });
            // Once it has slid in and stands still.
            if (!waited(1.0))
                return;
            gui::accessibility::Node const* node = gui::access_node(ctx, undo);
            if (waiting_for(node))
                return;
            check(node != nullptr, "the notice offers Undo");
            if (!node) {
                next(Stage::Done);
                return;
            }
            m_hands.run({ at(node->bounds.center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(Stage::Deleted);
            return;
        }
        case Stage::Deleted: {
            bool const back = fs::exists(ideas());
            if (waiting_for(back))
                return;
            check(back, "Undo puts the note back in its folder");
            // Saved before it went, so its front matter may have gained the
            // time it was updated.
            check(read_file(ideas()).ends_with(m_before), "with the text it had");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_before;
};

int run_check(Arguments const& args)
{
    // A settings file of its own: past the tour that greets a first start.
    Home const home(args.get("--vault"), "welcome_seen\ttrue\n");
    return run_checks(driven_by<Driver>(Stepped::Setup { .notes = home.notes }), TOP_LEFT);
}

} // namespace extract_checks

int wendle_check::extract_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks extract --vault FIXTURE", .own_display = extract_checks::OWN_DISPLAY },
        extract_checks::run_check);
}
