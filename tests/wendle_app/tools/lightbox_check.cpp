// The full-window viewer in wendle's real window, with clicks and keys the
// window system synthesizes (xdotool), on a note holding five pictures, a
// three-page PDF embed and a diagram. A click on a picture opens the viewer
// on it; the right arrow steps through the five, the wheel zooms, Escape
// closes, and the note's text and caret are as they were. The PDF embed
// shows its first page under its page bar, whose next button turns it to the
// second and third page and whose previous button back to the second; a
// click on the page opens the viewer there, and the arrows step to the last
// page, which stays at "3 / 3". Leaves OUT-PREFIX_pictures.png (an arrow
// hovered), OUT-PREFIX_embed.png (the embed on its last page) and
// OUT-PREFIX_pdf.png. Takes a
// display of its own. Exits 77 (a skip for CTest) without a display, 1 when a
// check fails.

#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "support/picture_cache.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/hits.hpp"
#include "wendle_editor/paint.hpp"
#include "window_checks.hpp"

namespace lightbox_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_LIGHTBOX_CHECK_OWN_DISPLAY";
constexpr char const* NOTE = "# Gallery\n"
                             "\n"
                             "![](one.png)\n"
                             "![](two.png)\n"
                             "![](three.png)\n"
                             "![](four.png)\n"
                             "![](five.png)\n"
                             "\n"
                             "```mermaid\n"
                             "graph LR; A-->B\n"
                             "```\n"
                             "\n"
                             "![[book.pdf|220]]\n"
                             "\n"
                             "The end.\n";

// Listed in the order a passing run goes through them. Stepping and Turning repeat themselves by
// counter, and a stage that lacks what it needs to go on jumps straight to Done.
enum class Stage {
    Opening,
    Picture,
    Opened,
    Stepping,
    Zoom,
    Hover,
    Shot,
    Close,
    Closed,
    Scroll,
    Turning,
    Back,
    Page,
    PdfOpen,
    PdfShot,
    Done
};

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    wendle_app::app::Tab const* tab() const { return m_app->front_tab(); }
    // Null when no tab is in front or the front tab has no editor. picture() and pdf() dereference
    // it unchecked, which holds because left() has already returned nothing in that case.
    wendle_editor::Editor const* editor() const
    {
        wendle_app::app::Tab const* t = tab();
        return t && t->editor ? &*t->editor : nullptr;
    }
    // Null while the viewer is closed, which is how the Close stage learns that Escape worked.
    wendle_ui::lightbox::Lightbox const* box() const { return m_app->lightbox() ? &*m_app->lightbox() : nullptr; }
    // The text column's left edge, from where a screen reader is told the
    // text of a line in view lies.
    std::optional<float> left(gui::Context& ctx) const
    {
        wendle_editor::Editor const* e = editor();
        if (!e)
            return std::nullopt;
        for (wendle_editor::layout::Visible const& v : e->visible) {
            std::optional<gui::Rect> const run
                = drawn_at(ctx, wendle_editor::access::run_id(gui::Id { e->id }, v.line, 0, 0));
            // The indent is taken off because the run starts where the line's own text starts. A
            // run at x = 300 in a line indented by 20 puts the column's edge at 280. The first
            // line in view with a drawn run decides.
            if (run)
                return run->min.x - v.layout.indent;
        }
        return std::nullopt;
    }
    std::optional<gui::Rect> picture(gui::Context& ctx, std::size_t line) const
    {
        std::optional<float> const l = left(ctx);
        if (!l)
            return std::nullopt;
        for (wendle_editor::Placed const& p : wendle_editor::placed(editor()->visible, *l)) {
            // A picture without a texture yet counts as absent, so the Picture stage goes on
            // waiting instead of clicking an empty place.
            if (p.line == line && p.layout->image && p.layout->image->texture)
                return wendle_editor::picture_rect(*p.layout->image, p.origin.x, p.origin.y);
        }
        return std::nullopt;
    }
    // The PDF embed as the editor shows it, and where a press hits `part`
    // (none: the page itself).
    std::optional<std::pair<wendle_editor::layout::PdfBlock, gui::Pos2>> pdf(
        gui::Context& ctx, std::optional<wendle_ui::widgets::PagePart> part) const
    {
        std::optional<float> const l = left(ctx);
        if (!l)
            return std::nullopt;
        // Only where the note shows: below the bars, above the status bar.
        gui::Rect const screen = ctx.screen_rect();
        // Probes the window on a 3-pixel grid, row by row from the top left, asking the editor's
        // own hit test what lies at each point. The first match is therefore near the part's top
        // left corner.
        for (float y = screen.min.y + 120.0f; y < screen.max.y - 40.0f; y += 3.0f) {
            for (float x = screen.min.x + 270.0f; x < screen.max.x - 20.0f; x += 3.0f) {
                auto const hit = wendle_editor::pdf_at(editor()->visible, *l, { x, y });
                // With `part` empty this matches just hits on the page itself, since an empty
                // optional equals another empty one. The point returned is moved 4 pixels right
                // and down from the first hit, so the press doesn't land on the part's very edge.
                if (hit && hit->second == part && hit->first.texture)
                    return std::pair { hit->first, gui::Pos2 { x + 4.0f, y + 4.0f } };
            }
        }
        return std::nullopt;
    }
    // The hands work on after this returns, so stages that depend on a finished press also ask
    // m_hands.busy().
    void click_at(gui::Pos2 point) { m_hands.run({ focus(), at(point), "sleep 0.3", "click 1", "sleep 0.3" }); }
    void key(std::string const& name) { m_hands.run({ focus(), "key " + name, "sleep 0.3" }); }
    std::string text() const { return editor() ? editor()->document.text().to_string() : std::string(); }

    void step(gui::Context& ctx) override
    {
        gui::Rect const screen = ctx.screen_rect();
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Gallery.md", true);
            next(Stage::Picture);
            return;
        case Stage::Picture: {
            std::optional<gui::Rect> const first = picture(ctx, 2);
            if (waiting_for(first.has_value()))
                return;
            check(first.has_value(), "the note shows its first picture");
            if (!first) {
                next(Stage::Done);
                return;
            }
            // Taken before the first click, as the reference the Closed stage compares with once
            // the viewer has had its keys. The editor is there, because picture() found something
            // in it.
            m_text = text();
            m_selections = editor()->document.selections();
            click_at(first->center());
            next(Stage::Opened);
            return;
        }
        case Stage::Opened:
            if (waiting_for(box() != nullptr))
                return;
            // Five, not seven: the diagram and the PDF embed aren't among the viewer's pictures.
            // Indices count from 0.
            check(box() && box()->pictures().size() == 5 && box()->index() == 0,
                "a click on the first picture opens the viewer on the note's five pictures");
            if (!box()) {
                next(Stage::Done);
                return;
            }
            key("Right");
            next(Stage::Stepping);
            return;
        case Stage::Stepping:
            if (waiting_for(box() && box()->index() == m_steps + 1))
                return;
            check(box() && box()->index() == m_steps + 1, "the right arrow steps to the next picture");
            // m_steps counts the presses already confirmed. The stage waits for index 1, 2, 3 and
            // 4 in turn; after the fourth, m_steps is 4 and the last picture is showing, so no
            // further key is sent. Between presses the stage stays the same, hence began() and not
            // next().
            if (++m_steps < 4) {
                key("Right");
                began();
                return;
            }
            // Button 4 is a wheel step up in X11; button 5, used further down to scroll the note,
            // is a step down.
            m_hands.run({ focus(), at(screen.center()), "sleep 0.3", "click 4", "sleep 0.3" });
            next(Stage::Zoom);
            return;
        case Stage::Zoom:
            if (waiting_for(box() && box()->zoom().has_value()))
                return;
            check(box() && box()->zoom() && *box()->zoom() > 1.0f, "the wheel zooms in");
            m_hands.run({ focus(), at({ screen.max.x - 30.0f, screen.center().y }), "sleep 0.5" });
            next(Stage::Hover);
            return;
        case Stage::Hover:
            // Both conditions matter: the pointer must have reached the arrow at the right edge
            // before the picture is taken.
            if (!waited(0.5) || m_hands.busy())
                return;
            screenshot(ctx, "pictures");
            next(Stage::Shot);
            return;
        case Stage::Shot:
            // Sent from a stage after the one that asks for the screenshot, so the key doesn't go
            // out in the same step as the request.
            key("Escape");
            next(Stage::Close);
            return;
        case Stage::Close:
            if (waiting_for(box() == nullptr))
                return;
            check(box() == nullptr, "Escape closes the viewer");
            next(Stage::Closed);
            return;
        case Stage::Closed:
            // Gives a stray key time to show up in the note before its text and caret are
            // compared.
            if (!waited(0.5))
                return;
            check(text() == m_text, "no key reached the note's text");
            check(editor() && editor()->document.selections() == m_selections, "and its caret stayed");
            // Scrolled down to the embed when its page bar is below the window's edge.
            if (!pdf(ctx, wendle_ui::widgets::PagePart::Next))
                m_hands.run(
                    { focus(), at(screen.center()), "sleep 0.2", "click --repeat 3 --delay 60 5", "sleep 0.5" });
            next(Stage::Scroll);
            return;
        case Stage::Scroll: {
            auto const page = pdf(ctx, std::nullopt);
            auto const next_at = pdf(ctx, wendle_ui::widgets::PagePart::Next);
            // The note glides to rest after the wheel: the bar is pressed once
            // it stands still.
            bool const still = next_at && m_bar && next_at->second == *m_bar;
            // Remembered for the next step's comparison. With the bar found at y = 500, then 480,
            // then 480 again, `still` is false, false and true; a bar that isn't found clears the
            // memory.
            m_bar = next_at ? std::optional(next_at->second) : std::nullopt;
            if (waiting_for(page.has_value() && !m_hands.busy() && steady(still)))
                return;
            check(
                page.has_value() && page->first.page == 0 && page->first.pages == 3, "the PDF embed shows page 1 of 3");
            check(next_at.has_value(), "with a page bar");
            if (!page || !next_at) {
                next(Stage::Done);
                return;
            }
            click_at(next_at->second);
            next(Stage::Turning);
            return;
        }
        case Stage::Turning: {
            // Each page drawn before the bar is pressed again.
            std::size_t const wanted = m_turns + 1;
            auto const page = pdf(ctx, std::nullopt);
            if (waiting_for(page && page->first.page == wanted && !m_hands.busy()))
                return;
            check(page && page->first.page == wanted,
                "the page bar's next button turns the embed to page " + std::to_string(wanted + 1));
            auto const next_at = pdf(ctx, wendle_ui::widgets::PagePart::Next);
            if (!page) {
                next(Stage::Done);
                return;
            }
            if (++m_turns < 2) {
                check(next_at.has_value(), "and a next button before the last page");
                if (!next_at) {
                    next(Stage::Done);
                    return;
                }
                click_at(next_at->second);
                began();
                return;
            }
            // The page was found in this same step, so the search itself works and an empty result
            // speaks for the button.
            check(!next_at, "the last page has no next button");
            screenshot(ctx, "embed");
            auto const previous_at = pdf(ctx, wendle_ui::widgets::PagePart::Previous);
            check(previous_at.has_value(), "the page bar has a previous button");
            if (!previous_at) {
                next(Stage::Done);
                return;
            }
            click_at(previous_at->second);
            next(Stage::Back);
            return;
        }
        case Stage::Back: {
            auto const page = pdf(ctx, std::nullopt);
            // One back from index 2, the last page, is index 1.
            if (waiting_for(page && page->first.page == 1 && !m_hands.busy()))
                return;
            check(page && page->first.page == 1, "the previous button turns it back to page 2");
            if (!page) {
                next(Stage::Done);
                return;
            }
            click_at(page->second);
            next(Stage::Page);
            return;
        }
        case Stage::Page:
            if (waiting_for(box() && box()->pages().has_value()))
                return;
            check(box() && box()->pdf() && box()->index() == 1, "a click on the page opens the viewer at that page");
            // One press more than there are pages left: the first goes from index 1 to 2, the
            // second must change nothing.
            m_hands.run({ focus(), "key Right", "sleep 0.3", "key Right", "sleep 0.5" });
            next(Stage::PdfOpen);
            return;
        case Stage::PdfOpen:
            // Index 2 is reached after the first press already. Waiting for the hands as well
            // makes sure the second has been sent before the index is judged.
            if (waiting_for(box() && box()->index() == 2 && !m_hands.busy()))
                return;
            check(box() && box()->index() == 2 && box()->pages() == std::optional<std::size_t>(3),
                "the arrows step to the last page and stay at 3 / 3");
            screenshot(ctx, "pdf");
            next(Stage::PdfShot);
            return;
        case Stage::PdfShot:
            key("Escape");
            next(Stage::Done);
            return;
        // Also reached early from failed stages, whose check() has been made by then.
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_text;
    std::vector<wendle_core::document::Selection> m_selections;
    // Arrow presses confirmed in Stepping; m_turns does the same for the page bar in Turning.
    std::size_t m_steps = 0;
    std::size_t m_turns = 0;
    std::optional<gui::Pos2> m_bar;
};

int run_check(Arguments const& args)
{
    std::string const out = args.get("OUT-PREFIX");
    // No fixture vault is given, so the notes folder is made and filled here, before the window
    // starts. The settings mark the welcome as seen and carry the look asked for by --theme.
    Home const home(std::nullopt, "welcome_seen\ttrue\nmode\t" + args.get("--theme") + "\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Gallery.md", std::ios::binary) << NOTE;
    std::array<std::uint8_t, 4> const colours[] = { { 220, 70, 60, 255 }, { 60, 160, 90, 255 }, { 70, 110, 220, 255 },
        { 230, 190, 60, 255 }, { 150, 80, 200, 255 } };
    char const* names[] = { "one.png", "two.png", "three.png", "four.png", "five.png" };
    // The sizes run 90, 110, 130, 150 and 170, each with its own colour, so the five can be told
    // apart in the screenshots.
    for (std::size_t i = 0; i < 5; ++i)
        std::ofstream(home.notes / names[i], std::ios::binary)
            << wendle_test::png_file(static_cast<std::uint32_t>(90 + 20 * i), 40, colours[i]);
    // The name must match the embed in NOTE, and the stages rely on the file having three pages. A
    // missing source throws here.
    fs::copy_file(wendle_test::source_path("tests/wendle_ui/images/fixtures/pdf/three.pdf"), home.notes / "book.pdf");
    // left() finds the text column through the runs reported to screen readers, and both picture()
    // and pdf() start from it, so `accessible` has to stay on.
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = out, .accessible = true }), TOP_LEFT);
}

} // namespace lightbox_checks

int wendle_check::lightbox_main(int argc, char** argv)
{
    // run_check reads OUT-PREFIX and --theme by these same spellings, so a rename has to be made
    // in both places.
    return check_main(argc, argv,
        { .usage = "wendle_app_checks lightbox OUT-PREFIX --theme dark|light",
            .own_display = lightbox_checks::OWN_DISPLAY },
        lightbox_checks::run_check);
}
