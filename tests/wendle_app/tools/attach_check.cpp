// Attachments in wendle's real window, tried as a new user would, with keys
// and clicks the window system synthesizes (xdotool) and a picture put on
// the X11 clipboard as a user's copy would (xclip):
// - the clipboard's picture read over a connection of its own has the
//   copied file's pixels, and saved at a fixed time it is named
//   "Pasted image 20240307091502.webp";
// - a click into Welcome.md, Ctrl+V: the picture is under attachments/ with
//   the copied pixels and the note holds its link;
// - a click on empty board in Plan.canvas, Ctrl+V: a file card 360 wide at
//   the pointer;
// - keyboard only: the palette's "Insert a picture", a picture picked in the
//   picker with Tab, Space and Enter, and its link at the caret; the
//   palette's "Find unused attachments…" lists a file nothing links;
// - a clipboard of text alone holds no picture, which is not a failure;
// - the frame record times the step as "attachments".
// Screenshots to look at: OUT_PREFIX_note.png, _board.png, _picker.png and
// _unused.png; the picker is shot with the picture chosen.
//   wendle_app_checks attach OUT_PREFIX --theme dark|light --vault FIXTURE
// Takes a display of its own (Xvfb), so the clipboard is its alone.
// Exits 77 (a skip for CTest) without a display, xdotool or xclip, 1 when a
// check fails.

#include <cstdlib>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/platform/selection.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/encode.hpp"
#include "window_checks.hpp"

namespace attach_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace attach = wendle_app::attach;
// Names the environment variable handed to check_main as own_display.
constexpr char const* OWN_DISPLAY = "WENDLE_ATTACH_CHECK_OWN_DISPLAY";
// The time limit passed to selection::offers with each question about the clipboard.
constexpr std::chrono::milliseconds ASK { 2000 };

// The steps of the run in the order they are reached. Each stage sends the input whose effect the
// following one waits for, so a new stage has to go between the one that causes its state and the
// one that uses it. Done is also the early way out when the board has no empty spot, the picker
// doesn't open or the keys don't reach the picture.
enum class Stage {
    Opening,
    Copied,
    NoteOpened,
    NoteClicked,
    NotePasted,
    NoteShown,
    BoardShown,
    BoardClicked,
    BoardPasted,
    CardShown,
    NoteByKeys,
    Palette,
    Picking,
    Picked,
    Unused,
    TextOnly,
    Done
};

/// A picture whose every pixel differs from its neighbours'.
wendle_ui::images::Rgba pattern()
{
    // Red follows x, green follows y and blue both, so a shifted, cropped or transposed copy
    // doesn't compare equal. No channel wraps at this size: the largest red is 95 * 2 = 190, the
    // largest green 63 * 3 = 189 and the smallest blue 255 - 95 - 63 = 97. The pixel at x 10, y 5
    // is 20, 15, 240, 255. A larger picture would need other factors.
    wendle_ui::images::Rgba out { 96, 64, {} };
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            out.bytes.push_back(static_cast<std::uint8_t>(x * 2));
            out.bytes.push_back(static_cast<std::uint8_t>(y * 3));
            out.bytes.push_back(static_cast<std::uint8_t>(255 - x - y));
            out.bytes.push_back(255);
        }
    }
    return out;
}

// True only when the question was answered and the answer is yes. A question that failed also
// gives false, so a stage polling this simply asks again, but a false alone doesn't prove that the
// form is absent.
bool offers(std::string_view form)
{
    auto const offered = gui::platform::selection::offers(form, ASK);
    return offered && *offered;
}

// Walks through the stages, one call of step() per frame. It reads the app's state directly to
// learn what happened, while the actions under test go in as synthesized keys and clicks through
// m_hands.
class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path welcome() const { return m_notes / "Welcome.md"; }
    // Beside the vault, not in it, so the source of the copy is never one of the vault's own
    // files.
    fs::path copied() const { return m_notes.parent_path() / "pic.png"; }

    // Empty unless Welcome.md is the front tab and has its editor, so a search for a link fails,
    // rather than reading another note, while a different tab is in front.
    std::string note_text() const
    {
        wendle_app::app::Tab const* front = m_app->front_tab();
        return front && front->path == welcome() && front->editor ? front->editor->document.text().to_string() : "";
    }
    bool note_focused(gui::Context& ctx) const
    {
        wendle_app::app::Tab const* front = m_app->front_tab();
        return front && front->path == welcome() && front->editor && front->editor->has_focus(ctx);
    }
    // Null until the board's tab exists and has a view. The pointer goes into the app's own list
    // of tabs, so it is looked up anew at each use and not kept from one frame to the next.
    wendle_app::app::BoardTab* board() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == m_notes / "Plan.canvas" && tab.view)
                return &tab;
        }
        return nullptr;
    }
    std::optional<fs::path> pasted_file() const
    {
        // With the error code passed in, a missing attachments folder gives an empty walk and so
        // no file, instead of an exception. That is the normal state until the first paste. The
        // walk has no fixed order, so the answer is definite only while there is one pasted
        // picture, as in the note stages that call this.
        std::error_code error;
        for (auto const& entry : fs::directory_iterator(m_notes / "attachments", error)) {
            if (entry.path().filename().string().starts_with("Pasted image "))
                return entry.path();
        }
        return std::nullopt;
    }
    /// A point of the board's view with nothing under it, away from its bars.
    std::optional<gui::Pos2> empty_spot() const
    {
        // Needs board() to be non-null; the caller tests that first.
        wendle_editor::board::BoardView& view = *board()->view;
        gui::Rect const r = view.rect.shrink(120.0f);
        // From the right, where the fixture's board leaves room.
        for (float y = r.min.y + 160.0f; y <= r.max.y; y += 40.0f) {
            // Probes a grid 40 apart, row by row downwards, each row from right to left. If r runs
            // from (120, 120) to (880, 680), the first probe is (880, 280), the next (840, 280),
            // and the last row is at y 680. The first point that hits nothing wins.
            for (float x = r.max.x; x >= r.min.x; x -= 40.0f) {
                if (std::holds_alternative<wendle_editor::board::hit::Nothing>(view.hit(view.rect, { x, y })))
                    return gui::Pos2 { x, y };
            }
        }
        return std::nullopt;
    }
    bool focus_on(gui::Context& ctx, char const* id) const { return gui::has_focus(ctx, gui::id::make(id)); }

    // Most stages have the same shape: return while the awaited state is missing, then check that
    // same state, then send the next input and move on. The check after the wait isn't redundant:
    // it is what reports a wait that ended without the state.
    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (!opened())
                return;
            wendle_ui::images::Rgba const picture = pattern();
            auto const png = wendle_ui::images::png_of(picture);
            check(png.has_value(), "the copied picture was written");
            // The stream is a temporary, closed at the end of the statement, so the whole file is
            // on disk before xclip opens it below.
            std::ofstream(copied(), std::ios::binary)
                .write(reinterpret_cast<char const*>(png->data()), static_cast<std::streamsize>(png->size()));
            // The same picture inside the vault, for the picker stages to find and link.
            std::ofstream(m_notes / "cover.png", std::ios::binary)
                .write(reinterpret_cast<char const*>(png->data()), static_cast<std::streamsize>(png->size()));
            std::ofstream(m_notes / "old-scan.pdf") << "%PDF-1.4 nobody links this";
            // xclip stays in the background as the owner of the selection and serves the picture
            // from there; X11 keeps no copy of its own. The picture is therefore on offer until
            // another program takes the clipboard, as the text does in the Unused stage.
            std::string const copy = "xclip -selection clipboard -t image/png -i '" + copied().string() + "'";
            check(std::system(copy.c_str()) == 0, "xclip holds the picture on the clipboard");
            // The files above were written behind the app's back, so it is told to look at the
            // vault again before any stage relies on them.
            m_app->rescan_from(std::nullopt, std::nullopt);
            next(Stage::Copied);
            return;
        }
        case Stage::Copied: {
            if (waiting_for(offers("image/png")))
                return;
            auto const read = attach::clipboard_picture();
            // Two layers: the outer one is empty when reading failed, the inner one when the
            // clipboard was read but holds no picture.
            bool const has = read && *read;
            check(has, "the clipboard's picture is read over a connection of its own");
            if (has) {
                check((*read)->width == 96 && (*read)->height == 64 && (*read)->rgba == pattern().bytes,
                    "with the copied file's pixels");
                // Saved into a file system in memory, so the real vault gains no "Pasted image"
                // file here that pasted_file() could later mistake for the result of Ctrl+V.
                auto memory = wendle_fs::mem::MemFs::holding("/mem/vault", {});
                // 1709802902 seconds after the start of 1970 is 2024-03-07 09:15:02 UTC, which
                // gives the digits 20240307091502 in the expected name.
                auto const saved = attach::save_picture(
                    *memory, "/mem/vault/attachments", attach::WebP::Convert, **read, 1709802902);
                check(saved && *saved && (*saved)->filename() == "Pasted image 20240307091502.webp",
                    "saved at a fixed time as \"Pasted image 20240307091502.webp\"");
            }
            m_app->open_looking(welcome(), true);
            next(Stage::NoteOpened);
            return;
        }
        case Stage::NoteOpened: {
            // Clicked once the note's tab is in front and drawn, or the click
            // could land on what the window showed before it.
            wendle_app::app::Tab const* front = m_app->front_tab();
            bool const shown = front && front->path == welcome() && front->editor;
            if (waiting_for(steady(shown)))
                return;
            check(shown, "Welcome.md opens in front");
            m_hands.run({ focus(), at({ 760.0f, 300.0f }), "sleep 0.3", "click 1", "sleep 0.3" });
            next(Stage::NoteClicked);
            return;
        }
        case Stage::NoteClicked:
            // Ctrl+V goes to whatever has the keyboard, so it is sent only once the note's editor
            // holds the focus steadily.
            if (waiting_for(steady(note_focused(ctx))))
                return;
            check(note_focused(ctx), "a click puts the keyboard in Welcome.md");
            m_hands.run({ "key ctrl+v", "sleep 0.3" });
            next(Stage::NotePasted);
            return;
        case Stage::NotePasted: {
            // Only the fixed start of the link is looked for, as the rest of the name depends on
            // the time of the paste. The full name is compared below, once the file is known. The
            // wait needs both the link and the file, so it doesn't matter which appears first.
            bool const linked = note_text().find("![[attachments/Pasted image ") != std::string::npos;
            if (waiting_for(linked && pasted_file()))
                return;
            check(linked, "Ctrl+V puts the picture's link at the caret");
            std::optional<fs::path> const file = pasted_file();
            check(file.has_value(), "the picture is under attachments/");
            // Compared byte for byte after decoding, so the saved picture has to be lossless. A
            // missing file or one that can't be decoded fails the check too.
            auto const pixels = file ? wendle_ui::images::rgba_of(read_file(*file)) : std::nullopt;
            check(pixels && pixels->bytes == pattern().bytes, "with the copied picture's pixels");
            if (file)
                check(note_text().find("![[attachments/" + file->filename().string() + "]]") != std::string::npos,
                    "the link names that file");
            next(Stage::NoteShown);
            return;
        }
        case Stage::NoteShown: {
            // The picture is decoded on a worker before it shows.
            std::optional<fs::path> const file = pasted_file();
            // The cache may have no entry for the file yet, or one in another state than Ready;
            // both count as not decoded and keep the stage waiting.
            auto const* entry = file ? m_app->images_mut().entry(*file) : nullptr;
            bool const decoded = entry && std::holds_alternative<wendle_ui::images::entry::Ready>(*entry);
            if (waiting_for(decoded && waited(0.3)))
                return;
            check(decoded, "the pasted picture is decoded");
            screenshot(ctx, "note");
            m_app->open_looking(m_notes / "Plan.canvas", true);
            next(Stage::BoardShown);
            return;
        }
        case Stage::BoardShown: {
            if (waiting_for(board() && waited(1.0)))
                return;
            std::optional<gui::Pos2> const spot = board() ? empty_spot() : std::nullopt;
            check(spot.has_value(), "the board shows empty room");
            // Without a spot there is nowhere to click, and the stages that follow build on that
            // click, so the run ends here with the failure already noted.
            if (!spot) {
                next(Stage::Done);
                return;
            }
            m_spot = *spot;
            // Counted before the paste, so that BoardPasted can tell an added card from those the
            // fixture came with.
            m_cards = board()->doc->board.nodes.size();
            m_hands.run({ focus(), at(m_spot), "sleep 0.3", "click 1", "sleep 0.3" });
            next(Stage::BoardClicked);
            return;
        }
        case Stage::BoardClicked: {
            bool const focused = board() && board()->view->has_focus(ctx);
            // The board must hold the keyboard before Ctrl+V, or the paste could still go to the
            // note and add a second link there.
            if (waiting_for(steady(focused)))
                return;
            check(focused, "a click on empty board gives the board the keyboard");
            m_hands.run({ "key ctrl+v", "sleep 0.3" });
            next(Stage::BoardPasted);
            return;
        }
        case Stage::BoardPasted: {
            auto const& nodes = board()->doc->board.nodes;
            if (waiting_for(nodes.size() > m_cards))
                return;
            check(nodes.size() == m_cards + 1, "Ctrl+V on the board adds one card");
            if (nodes.size() == m_cards + 1) {
                // The new card is taken to be the last node, which is why the count is checked
                // first.
                wendle_core::board::Node const& card = nodes.back();
                auto const* file = std::get_if<wendle_core::board::kind::File>(&card.kind);
                check(file && file->file.starts_with("attachments/Pasted image "), "a file card of the picture");
                check(card.width == 360.0f, "360 wide (" + std::to_string(card.width) + ")");
                // The picture is 96 by 64, so at 360 wide its height is 360 * 64 / 96 = 240.
                check(card.height == 240.0f,
                    "as high as the picture's shape gives (" + std::to_string(card.height) + ")");
                wendle_editor::board::BoardView& view = *board()->view;
                // The click was at a point in the window while cards are placed in board
                // coordinates, so the spot goes through the view's camera first. A card's x and y
                // are its top left corner: for a pointer at (500, 300) on the board, a card of 360
                // by 240 belongs at (320, 180). One unit either way is allowed.
                gui::Pos2 const pointer = view.camera.to_board(view.rect, m_spot);
                check(std::abs(card.x + card.width / 2 - pointer.x) <= 1.0f
                        && std::abs(card.y + card.height / 2 - pointer.y) <= 1.0f,
                    "centred at the pointer");
            }
            next(Stage::CardShown);
            return;
        }
        case Stage::CardShown: {
            if (!waited(1.5))
                return;
            screenshot(ctx, "board");
            // Return is sent only after the wanted row is listed, since it would otherwise act on
            // whatever the palette showed before the typing took effect.
            m_hands.run(
                { "key ctrl+p", "await palette", "type --delay 60 Welcome", "await listed Welcome", "key Return" });
            next(Stage::NoteByKeys);
            return;
        }
        case Stage::NoteByKeys:
            if (waiting_for(steady(note_focused(ctx))))
                return;
            check(note_focused(ctx), "the palette opens Welcome.md with the keyboard in it");
            // The leading ">" makes the typed text name a command, where the plain "Welcome"
            // before it named a note.
            m_hands.run({ "key ctrl+p", "await palette", "type --delay 60 '>Insert a picture'",
                "await listed >Insert a picture", "key Return" });
            next(Stage::Palette);
            return;
        case Stage::Palette: {
            bool const asked = m_app->asking() && m_app->asking()->title == "Insert a picture";
            if (waiting_for(asked && waited(1.0)))
                return;
            check(asked, "\"Insert a picture\" opens the picker");
            // Picking takes a closed picker as a finished choice, so it must not be entered when
            // the picker never opened.
            next(asked ? Stage::Picking : Stage::Done);
            return;
        }
        case Stage::Picking: {
            // The picker is gone once Return has opened the chosen file. Whether it closed with
            // the right result is left to the link check in Picked.
            if (!m_app->asking()) {
                next(Stage::Picked);
                return;
            }
            // This stage sends keys again and again instead of waiting for one state, so it keeps
            // its own time limit; without it, a picker whose focus never reaches the picture would
            // be walked forever.
            if (waited(PATIENT)) {
                check(false, "the keys reach the picture in the picker");
                next(Stage::Done);
                return;
            }
            if (focus_moving(ctx))
                return;
            bool const chosen = m_app->asking()->chosen == m_notes / "cover.png";
            // Shot once only. Without the flag, every later frame with the picture chosen would
            // take the screenshot and return, and the walk to the open button would never go on.
            if (chosen && !m_picked_shot) {
                screenshot(ctx, "picker");
                m_picked_shot = true;
                return;
            }
            if (chosen && focus_on(ctx, "folder-picker-open")) {
                m_hands.run({ "key Return", "sleep 0.4" });
                return;
            }
            // Tab walks the picker's controls; Space picks the row in focus,
            // never pressed on a button, where it would go up or cancel.
            bool const on_control = focus_on(ctx, "folder-picker-close") || focus_on(ctx, "folder-picker-up")
                || focus_on(ctx, "folder-picker-line") || focus_on(ctx, "folder-picker-cancel")
                || focus_on(ctx, "folder-picker-open");
            // Space is pressed once per row. On a row that isn't cover.png the picture is still
            // not chosen at the next call, but m_spaced is now set, so the code falls through,
            // clears it and presses Tab. On cover.png, Space makes it the chosen one, and from
            // then on only Tab is pressed until the open button has the focus and gets Return.
            if (!chosen && gui::focused_id(ctx) && !on_control && !m_spaced) {
                m_hands.run({ "key space", "sleep 0.2" });
                m_spaced = true;
                return;
            }
            m_spaced = false;
            press_focus(ctx, { "key Tab", "sleep 0.2" });
            return;
        }
        case Stage::Picked: {
            bool const linked = note_text().find("![[cover.png]]") != std::string::npos;
            if (waiting_for(linked))
                return;
            check(linked, "the picked picture's link is at the caret");
            m_hands.run({ "key ctrl+p", "await palette", "type --delay 60 '>Find unused attachments'",
                "await listed >Find unused attachments", "key Return" });
            next(Stage::Unused);
            return;
        }
        case Stage::Unused: {
            // Null both when nothing is pending and when something other than the list of unlinked
            // attachments is.
            auto const* asked = m_app->pending()
                ? std::get_if<wendle_app::app::pending::UnlinkedAttachments>(&*m_app->pending())
                : nullptr;
            // Only asks that the unlinked file is among those listed, so other files in the list
            // don't fail the check.
            bool const listed
                = asked && std::ranges::find(asked->paths, m_notes / "old-scan.pdf") != asked->paths.end();
            if (waiting_for(listed && waited(1.0)))
                return;
            check(listed, "\"Find unused attachments…\" lists the file nothing links");
            screenshot(ctx, "unused");
            m_hands.run({ "key Escape", "sleep 0.3" });
            // This xclip takes the selection over from the one holding the picture. The status of
            // a pipeline is that of its last command, so the check is about xclip and not printf.
            check(std::system("printf 'only words' | xclip -selection clipboard") == 0, "xclip holds text");
            next(Stage::TextOnly);
            return;
        }
        case Stage::TextOnly: {
            // Text has to be on offer as well as the picture gone: offers() is also false when the
            // question fails, so the absence of image/png alone could pass before the new owner is
            // in place.
            if (waiting_for(offers("UTF8_STRING") && !offers("image/png")))
                return;
            auto const read = attach::clipboard_picture();
            // Here the outer layer must be present and the inner one empty; the error's message is
            // added only when reading failed.
            check(read && !*read,
                "a clipboard of text alone holds no picture, and that is no failure"
                    + std::string(read ? "" : ": " + read.error().message()));
            next(Stage::Done);
            return;
        }
        case Stage::Done: {
            // Only the latest recorded frame is searched, so the span has to be in that one; with
            // no frame recorded yet, the check fails.
            std::optional<wendle_perf::Frame> const& last = wendle_perf::record().last;
            bool const timed = last && std::ranges::any_of(last->parts, [](wendle_perf::Part const& part) {
                return part.name.text() == "attachments";
            });
            check(timed, "the frame record times the span \"attachments\"");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        }
    }

    // Where the board was clicked, in window coordinates; kept because the card's place is
    // compared with it after the paste.
    gui::Pos2 m_spot;
    std::size_t m_cards = 0;
    // Space was sent to the row now in focus, so Tab comes next.
    bool m_spaced = false;
    bool m_picked_shot = false;
};

int run_check(Arguments const& args)
{
    // Lives until run_checks has returned, as the driver works in this home's notes for the whole
    // run. The settings text is one line, the key and its value parted by a tab.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\n");
    return run_checks(driven_by<Driver>(Stepped::Setup {
                          .notes = home.notes,
                          .out = args.get("OUT_PREFIX"),
                      }),
        TOP_LEFT);
}

} // namespace attach_checks

// run_check is handed over, not called, so the checks run only when check_main gets as far as
// calling it.
int wendle_check::attach_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks attach OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = attach_checks::OWN_DISPLAY,
            .needs = { "xdotool", "xclip" } },
        attach_checks::run_check);
}
