// Opens a real window with a note in an editor, as a note tab shows it.
//   wendle_editor_preview [NOTE.md] [--theme dark|light] [--size WxH] [--card]
//                         [--sample note|callouts|code|tables|folds|colours|columns|formulas|pictures|cards|
//                                   embeds]
//                         [--scale N]
//                         [--screenshot OUT.png]
//                         [--typing | --compose | --table-edit | --pointer | --table-grips]
//                         [--find QUERY [--replace TEXT [--replace-all]] [--regex]]
//                         [--menu slash|slash-none|slash-low|link|link-none]
//                         [--overlay peek|footnote|missing|minimap|media|media-failed|math-error|enlarge]
// Without a note it shows a sample: "note" (the default) has front matter,
// headings, lists, a callout, quotes, a rule, code and a table, with two other
// writers, a wrapped selection, misspelt words and an input-method
// composition, and a column of picture and embed cards beside it;
// "callouts" every callout kind; "code" a code file with its line numbers;
// "tables" aligned columns, inline code and breaks in cells, a short row and
// a table wider than the column;
// "folds" folded front matter, a folded section, callouts that start folded
// and open, and details blocks folded and open; "colours" coloured runs and
// an empty one, with the caret inside the first opening tag so that tag
// shows. --replace-all replaces every match before the first frame, so the
// bar reads how many it replaced. "columns" a columns block of three
// columns, side by side in a wide window and stacked in a narrow one.
// With --screenshot it saves the window after a few frames and closes;
// otherwise it stays open until closed. Exits 77 (a skip for CTest) when
// there is no display, 2 on arguments it doesn't know.
//
// --typing pushes 200 keyboard events into the window's own event queue at
// once (text with accents and an emoji, Backspace with repeats, Enter, the
// arrows) and checks that the one frame that drains them applies them all, in
// order: the note and its caret must equal a plain model's. --compose drives
// an input-method composition the same way, screenshotting it while it shows
// at the caret. --table-edit goes through a table with Tab, types into the
// new row until a cell outgrows its column, screenshots that, waits for the
// pause's reformat and screenshots it again (the second picture's name ends
// in "-settled"), and leaves with Enter twice. --table-grips scrolls the "tables" sample's wide table
// halfway with the pointer over it, then puts the caret in a cell of the
// narrow one with the pointer at its bottom right corner, screenshotting
// each (the second picture's name ends in "-narrow"). All exit 1 when the
// note or what is drawn beside a table is wrong.
//
// --menu opens a menu at the caret: the slash menu ("slash"), with a query
// nothing matches ("slash-none"), near the window's bottom so it opens above
// ("slash-low"); link completion over a small vault with a new-note row
// ("link"), or with no notes at all ("link-none").
//
// --overlay rests the pointer on a note link ("peek"), a footnote reference
// ("footnote") or one without a definition ("missing") until the peek card
// shows, or on the scrollbar strip until the minimap shows ("minimap"), and
// screenshots it; "media" and "media-failed" show the audio strips and video
// card with the player playing one file or failed on another; "math-error"
// rests on a formula that can't be drawn until its tooltip shows; "enlarge"
// rests it on the "formulas" sample's drawn diagram, whose enlarge button
// shows only under the pointer.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <set>

#include <SDL.h>

#include "block_services.hpp"
#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "gui/ui.hpp"
#include "input_script.hpp"
#include "overlay_sample.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/hits.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Vec2;
using wendle_ui::theme::Theme;

// Plain text that parse prints after every refusal. It isn't derived from the options parse knows,
// so a new option or value has to be entered here by hand.
constexpr char const* USAGE
    = "usage: wendle_editor_preview [NOTE.md] [--theme dark|light] [--size WxH] [--card] "
      "[--sample note|callouts|code|tables|folds|colours|columns|formulas|pictures|cards|embeds] [--scale N] "
      "[--screenshot OUT.png] "
      "[--typing | --compose | --table-edit | --pointer | --table-grips] [--find QUERY [--replace TEXT] [--regex]] "
      "[--menu slash|slash-none|slash-low|link|link-none] "
      "[--overlay peek|footnote|missing|minimap|media|media-failed|math-error|enlarge]";

constexpr char const* TABLE_EDIT = "# Planting\n"
                                   "\n"
                                   "| Bed | Crop | Sown  |\n"
                                   "| --- | ---- | ----: |\n"
                                   "| 1   | Peas | 3 Mar |\n"
                                   "\n"
                                   "Water the new rows twice a week.\n";

// mark_up finds its places by searching for pieces of this text, such as "with *a few*", "second
// row", "Stake", "Mulch" and "Friday". The words "recieve" and "teh" are the two SampleSpeller
// marks, so correcting them would remove the squiggles.
constexpr char const* SAMPLE = "---\n"
                               "title: Field notes\n"
                               "color: teal\n"
                               "tags: [garden, log]\n"
                               "beds: [north, south]\n"
                               "status:\n"
                               "meta:\n"
                               "  by: me\n"
                               "---\n"
                               "# Field notes\n"
                               "Notes from the **spring** planting, with *a few* `inline` bits and a "
                               "[[Seed list|link]] to the seed list. This paragraph runs long enough to wrap "
                               "onto a second row of the text column.\n"
                               "## Beds\n"
                               "- Tomatoes along the south fence\n"
                               "- [ ] Stake the beans\n"
                               "- [x] Turn the compost\n"
                               "1. Water in the morning\n"
                               "2. Mulch after rain\n"
                               "> [!tip] Watering\n"
                               "> Deep and rare beats shallow and often.\n"
                               "```python\n"
                               "def water(bed):\n"
                               "    return bed.dry()\n"
                               "```\n"
                               "| Bed | Crop | Sown |\n"
                               "| --- | --- | --- |\n"
                               "| 1 | Tomato | April |\n"
                               "| 2 | Beans | May |\n"
                               "> Quoted once\n"
                               "> > and twice, with a recieve to mark.\n"
                               "\n"
                               "---\n"
                               "### Next\n"
                               "Check the <span style=\"color:green\">seedlings</span> on Friday, and teh beans.\n";

// The blank lines keep the callouts apart: without them the quoted lines would run together into
// one block. The last one nests a quote inside an example.
constexpr char const* CALLOUTS = "# Callouts\n"
                                 "> [!note]\n"
                                 "\n"
                                 "> [!abstract] Summary of the season\n"
                                 "\n"
                                 "> [!info]\n"
                                 "\n"
                                 "> [!todo]\n"
                                 "\n"
                                 "> [!tip]\n"
                                 "\n"
                                 "> [!success]\n"
                                 "\n"
                                 "> [!question]\n"
                                 "\n"
                                 "> [!warning]\n"
                                 "> Frost is due on Tuesday.\n"
                                 "\n"
                                 "> [!failure]\n"
                                 "\n"
                                 "> [!danger]\n"
                                 "\n"
                                 "> [!bug]\n"
                                 "\n"
                                 "> [!example]\n"
                                 "> > [!quote]\n"
                                 "> > Plant when the soil is warm.\n";

// The constructor searches for the first "<span" and puts the caret inside it. The text before
// that tag has to stay ASCII, because the byte offset found is used as a char position.
constexpr char const* COLOURS = "# Colours\n\n"
                                "Some <span style=\"color: red\">red</span> words, then "
                                "<span style=\"color: #2a7\">green ones</span>, and plain text.\n\n"
                                "An empty run <span style=\"color: blue\"></span>hides whole.\n\n"
                                "Apples are red, cherries are red, and so are some roses.\n";

// grips_step relies on the order of the two tables: the first has to fit the text column and the
// second has to be wider, so that only the second gets a scroll bar. It also puts the caret in the
// narrow table's "12" cell.
constexpr char const* TABLES
    = "# Tables\n"
      "| Crop | Rows | Yield (kg) |\n"
      "| :--- | :-: | ---: |\n"
      "| Tomato | 4 | 12.5 |\n"
      "| Beans `bush` | 12 | 3 |\n"
      "| Squash<br>winter | 2 | 140 |\n"
      "| Garlic |\n"
      "| **Total** |  | 155.5 |\n"
      "\n"
      "A week of chores, wider than the column:\n"
      "\n"
      "| Week | Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday | Notes |\n"
      "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n"
      "| 1 | water | weed | water | mulch | water | rest | harvest | frost on the 14th, "
      "covered the beans overnight |\n"
      "| 2 | water | `pH 6.5` | water | weed | water | rest | harvest | |\n";
constexpr char const* FOLDS = "---\n"
                              "title: Fold sample\n"
                              "tags: [garden, log]\n"
                              "---\n"
                              "# Season\n"
                              "The sections below fold away.\n"
                              "## Harvest\n"
                              "Hidden while the section is folded.\n"
                              "Hidden as well.\n"
                              "## Sowing\n"
                              "- Beans\n"
                              "    - Runner\n"
                              "    - Broad\n"
                              "- Peas\n"
                              "\n"
                              "> [!tip]- A callout that starts folded\n"
                              "> Hidden inside.\n"
                              "\n"
                              "> [!note]+ A callout that starts open\n"
                              "> Shown inside.\n"
                              "\n"
                              "<details>\n"
                              "<summary>Details, folded</summary>\n"
                              "Hidden details.\n"
                              "</details>\n"
                              "\n"
                              "<details open>\n"
                              "<summary>Details, open</summary>\n"
                              "Shown details.\n"
                              "</details>\n"
                              "\n"
                              "After the blocks.\n";

// Each bare ::: closes the innermost open block, so of the last two the first ends the third
// column and the second ends the whole set.
constexpr char const* COLUMNS = "# Beds this spring\n"
                                "::: columns\n"
                                "::: column\n"
                                "\n"
                                "## North\n"
                                "- [ ] Beans\n"
                                "- [x] Peas\n"
                                "\n"
                                ":::\n"
                                "::: column\n"
                                "## South\n"
                                "Tomatoes along the fence, **staked** early.\n"
                                ":::\n"
                                "::: column\n"
                                "## Shed\n"
                                "> [!note] Tools\n"
                                "> Sharpen the hoe.\n"
                                ":::\n"
                                ":::\n"
                                "After the columns.\n";

constexpr char const* CODE = "import os\n"
                             "\n"
                             "def water(bed, litres=2):\n"
                             "    \"\"\"Water a bed if it is dry.\"\"\"\n"
                             "    if bed.dry():\n"
                             "        bed.add(litres)\n"
                             "    return bed\n"
                             "\n"
                             "for name in os.listdir(\"beds\"):\n"
                             "    water(name)\n";

/// Marks a few words as misspelt, so the preview shows squiggles.
class SampleSpeller : public wendle_editor::spelling::Speller {
public:
    wendle_editor::spelling::Verdict verdict(std::string_view word) override
    {
        // Matches whole words exactly, so "Teh" with a capital counts as correct. The set is built
        // once, and its views point at string literals, which live as long as the program.
        static std::set<std::string_view> const wrong { "recieve", "teh" };
        return wrong.contains(word) ? wendle_editor::spelling::Verdict::Misspelt
                                    : wendle_editor::spelling::Verdict::Correct;
    }
    // Constant because the word list never changes, so a verdict once given stays valid.
    std::uint64_t revision() const override { return 1; }
    wendle_editor::spelling::State state() const override { return wendle_editor::spelling::State::Other; }
};

// None leaves the window to the user or to a plain screenshot. Every other value sends each frame
// through Preview::scripted, which drives the editor and checks the outcome.
enum class Script : std::uint8_t { None, Typing, Compose, Table, Pointer, Grips, Overlay };

// The result of parse, with the defaults for whatever wasn't given. Preview keeps its own copy and
// changes it while running: the scripts that take two pictures rename the screenshot path between
// them.
struct Options {
    std::optional<std::string> note;
    Script script = Script::None;
    std::optional<std::string> screenshot;
    // Measured in points. The pixel size asked of a screenshot is this times the scale, so 1280 by
    // 800 at scale 1.5 is saved as 1920 by 1200.
    Vec2 size { 1280.0f, 800.0f };
    float scale = 1.0f;
    std::string sample = "note";
    bool light = false;
    bool card = false;
    /// The find bar open on this query, with the replace row when there is
    /// a replacement.
    std::optional<std::string> find;
    std::optional<std::string> replace;
    bool regex = false;
    bool replace_all = false;
    std::optional<std::string> menu;
    // Engaged whenever the script is Overlay, since parse sets both together. The overlay code
    // dereferences it without a test on that ground.
    std::optional<std::string> overlay;
};

// Reads the arguments in one pass. A repeated option overwrites the earlier one, while a second
// note is refused. The first bad argument prints a message with the usage text and gives nullopt,
// which main turns into its exit code.
std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    auto refuse = [](std::string const& what) -> std::optional<Options> {
        std::fprintf(stderr, "wendle_editor_preview: %s\n%s\n", what.c_str(), USAGE);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        if (arg == "--card") {
            o.card = true;
            continue;
        }
        if (arg == "--replace-all") {
            o.replace_all = true;
            continue;
        }
        if (arg == "--regex") {
            o.regex = true;
            continue;
        }
        if (arg == "--typing" || arg == "--compose" || arg == "--table-edit" || arg == "--pointer"
            || arg == "--table-grips") {
            // The scripts exclude each other, and the last one on the command line wins.
            // --table-edit is the remaining case, so a new script option needs a branch of its own
            // here besides its name in the condition above.
            o.script = arg == "--typing" ? Script::Typing
                : arg == "--compose"     ? Script::Compose
                : arg == "--pointer"     ? Script::Pointer
                : arg == "--table-grips" ? Script::Grips
                                         : Script::Table;
            continue;
        }
        // Every option whose branch below reads argv[++i] has to be listed here. The check that
        // follows is what stops such a branch from reading past the last argument, where argv
        // holds a null pointer.
        bool const valued = arg == "--theme" || arg == "--size" || arg == "--scale" || arg == "--screenshot"
            || arg == "--sample" || arg == "--find" || arg == "--replace" || arg == "--menu" || arg == "--overlay";
        if (valued && i + 1 >= argc)
            return refuse(std::string(arg) + " needs a value");
        if (arg == "--theme") {
            std::string_view const v = argv[++i];
            if (v != "dark" && v != "light")
                return refuse("the theme is dark or light, not '" + std::string(v) + "'");
            o.light = v == "light";
        } else if (arg == "--size") {
            float w = 0.0f;
            float h = 0.0f;
            // The ranges are written as negated comparisons so that a NaN, which %f can read, is
            // refused too: every comparison with it is false. Both ends, 100 and 4000, are
            // accepted.
            if (std::sscanf(argv[++i], "%fx%f", &w, &h) != 2 || !(w >= 100.0f && w <= 4000.0f)
                || !(h >= 100.0f && h <= 4000.0f))
                return refuse("the size is WxH, each 100 to 4000, not '" + std::string(argv[i]) + "'");
            o.size = { w, h };
        } else if (arg == "--scale") {
            char* end = nullptr;
            float const n = std::strtof(argv[++i], &end);
            // Refuses text with no number at all, text with something after the number such as
            // "2x", infinities and NaN. Zero is refused and 8 is accepted.
            if (end == argv[i] || *end != '\0' || !std::isfinite(n) || !(n > 0.0f) || n > 8.0f)
                return refuse("the scale must be a number from 0 to 8, not '" + std::string(argv[i]) + "'");
            o.scale = n;
        } else if (arg == "--sample") {
            std::string_view const v = argv[++i];
            if (v != "note" && v != "callouts" && v != "code" && v != "tables" && v != "folds" && v != "colours"
                && v != "columns" && !editor_preview::draws_blocks(v))
                return refuse("the sample is note, callouts, code, tables, folds, colours, formulas, pictures, cards, "
                              "embeds or columns, not '"
                    + std::string(v) + "'");
            o.sample = std::string(v);
        } else if (arg == "--screenshot") {
            o.screenshot = std::string(argv[++i]);
        } else if (arg == "--find") {
            o.find = std::string(argv[++i]);
        } else if (arg == "--replace") {
            o.replace = std::string(argv[++i]);
        } else if (arg == "--menu") {
            std::string_view const v = argv[++i];
            if (v != "slash" && v != "slash-none" && v != "slash-low" && v != "link" && v != "link-none")
                return refuse(
                    "the menu is slash, slash-none, slash-low, link or link-none, not '" + std::string(v) + "'");
            o.menu = std::string(v);
        } else if (arg == "--overlay") {
            std::string_view const v = argv[++i];
            if (!editor_preview::overlay_scene(v))
                return refuse(
                    "the overlay is peek, footnote, missing, minimap, media, media-failed, math-error or enlarge, not '"
                    + std::string(v) + "'");
            o.overlay = std::string(v);
            o.script = Script::Overlay;
        } else if (arg.starts_with("-")) {
            // Tested after all known options, so a mistyped one is reported instead of being
            // opened as a note. A note whose name starts with a dash can be given as ./-name.md.
            return refuse("unknown option " + std::string(arg));
        } else if (o.note) {
            return refuse("one note only, not also " + std::string(arg));
        } else {
            o.note = std::string(arg);
        }
    }
    return o;
}

// The window's app: one editor, the services it draws with, and a frame counter. update runs once
// a frame and takes one of two paths. Without a script it sets up, paints and may take a
// screenshot; with one, scripted paints the frame and then runs one stage of the script. Both go
// through paint, which alone shows the editor.
class Preview : public gui::App {
public:
    // Prepares the editor's state before any frame. The branches return early, so a script rules
    // out the find bar, and the find bar rules out the menu and the marks. The theme is chosen
    // from m_options because the parameter has been moved from by then, which needs m_options
    // declared before m_theme.
    Preview(Options options, std::string text)
        : m_options(std::move(options))
        , m_theme(m_options.light ? Theme::light() : Theme::dark())
        , m_editor(wendle_core::document::Document(text), EDITOR_ID)
    {
        if (m_options.script != Script::None) {
            // Scripts start with the caret at the end of the text. The composition script depends
            // on this: what it commits has to land right after its "Compose: " prefix.
            m_editor.document.set_selection(wendle_core::document::Selection::caret(m_editor.document.len_chars()));
            return;
        }
        m_editor.document.set_selection(wendle_core::document::Selection::caret(0));
        // Has no test for a note, so a file opened together with --sample code is shown as Python
        // code too.
        if (m_options.sample == "code")
            m_editor.set_code("python");
        if (m_options.sample == "folds" && !m_options.note) {
            m_editor.refresh_blocks(nullptr);
            m_editor.toggle_fold(6);
        }
        if (m_options.find) {
            open_find();
            // Has to follow open_find, which sets the query and the replacement this call uses.
            if (m_options.replace_all)
                m_editor.replace_all();
            return;
        }
        if (m_options.sample == "colours" && !m_options.note) {
            // Strictly inside the first opening tag: that tag alone shows.
            std::size_t const at = text.find("<span") + 3;
            m_editor.document.set_selection(wendle_core::document::Selection::caret(at));
            m_focus = true;
            return;
        }
        if (m_options.menu) {
            open_menu();
            return;
        }
        // The marks are placed by searching the built-in note for known phrases, so they are left
        // out for the user's own file and for the other samples.
        if (m_options.sample == "note" && !m_options.note && !m_options.card)
            mark_up(text);
    }

    // Becomes 1 when a screenshot can't be saved or a script's check fails, and is 0 otherwise.
    int status = 0;

    void update(gui::Context& ctx) override
    {
        if (m_options.script != Script::None) {
            scripted(ctx);
            return;
        }
        if (m_options.screenshot) {
            auto const w = static_cast<std::size_t>(std::lround(m_options.size.x * m_options.scale));
            auto const h = static_cast<std::size_t>(std::lround(m_options.size.y * m_options.scale));
            for (gui::Event const& e : ctx.input().events()) {
                if (std::holds_alternative<gui::input::ScreenshotEvent>(e))
                    status = gui_tools::save_delivered_screenshot(ctx, *m_options.screenshot, w, h) ? 0 : 1;
            }
        }
        // Work that needs the gui context waits for the first frame. The theme and fonts come
        // first; then script replaces m_images as a whole, so nothing may ask that store for a
        // picture earlier.
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
            if (editor_preview::draws_blocks(m_options.sample) && !m_options.note)
                m_blocks.emplace().script(ctx, m_theme, m_images);
        }
        if (m_blocks && m_blocks->highlighter)
            m_blocks->highlighter->poll();
        // Takes in finished pictures before painting, so that they show in this frame and not the
        // next.
        m_images.poll();
        paint(ctx);
        ++m_frames;
        if (m_options.screenshot) {
            // The request goes out after the fifth painted frame. The picture comes back as an
            // input event in a later frame, which the loop at the top of update handles.
            if (m_frames == 5)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            // Keeps frames coming although nobody touches the window. After 60 of them the window
            // is told to close, so an unattended run ends even if no picture arrives.
            if (m_frames < 60)
                ctx.request_repaint();
            else
                ctx.send_viewport_cmd(gui::output::command::Close {});
        }
    }

private:
    static constexpr std::uint64_t EDITOR_ID = 0x6564'6974'6f72ull;

    // Notes the failure and lets the script go on, so one run can report several. scripted turns
    // the flag into the exit status when the script ends.
    void fail(char const* what)
    {
        std::fprintf(stderr, "wendle_editor_preview: %s\n", what);
        m_failed = true;
    }

    // The head is the end of the selection that moves. The position counts chars, not bytes, which
    // matters where it is compared with accented or composed text.
    std::size_t caret() const
    {
        auto const& all = m_editor.document.selections();
        return all[m_editor.document.primary()].head;
    }

    // One frame of --typing or --compose: the events pushed in one frame
    // arrive together in the next, and are checked once that frame has run.
    void scripted(gui::Context& ctx)
    {
        bool shot = false;
        for (gui::Event const& e : ctx.input().events()) {
            auto const* delivered = std::get_if<gui::input::ScreenshotEvent>(&e);
            if (delivered && m_options.screenshot) {
                auto const w = static_cast<std::size_t>(std::lround(m_options.size.x * m_options.scale));
                auto const h = static_cast<std::size_t>(std::lround(m_options.size.y * m_options.scale));
                // Saved without closing: a script may take a second picture,
                // and its checks after the picture still run.
                if (!gui_tools::save_screenshot(*delivered->image, *m_options.screenshot, w, h))
                    fail("the screenshot wasn't saved");
                // Set even when saving failed, because the stages wait for the picture to arrive.
                // The failure is already recorded and turns the exit status to 1.
                shot = true;
            }
        }
        if (m_frames == 0) {
            m_theme.apply(ctx);
            m_fonts = wendle_ui::fonts::install_picked(ctx, wendle_ui::fonts::SystemFonts::Used, {});
            if (m_options.script == Script::Overlay)
                start_overlay(ctx);
        }
        // Asked for on every frame, so the pushed keys and texts go to the editor from the first
        // one on.
        gui::request_focus(ctx, gui::Id { EDITOR_ID });
        // Counted before paint lets the editor handle the frame's events. typing_step compares it
        // with the number pushed to show that one frame received them all.
        std::size_t const acting = editor_preview::acting_events(ctx);
        paint(ctx);
        // Raised before the step runs, so a step that tests for frame 3 runs right after the third
        // paint.
        ++m_frames;
        ctx.request_repaint();
        // The step runs after painting. Its checks therefore see the result of the events that
        // arrived in this frame, and what it pushes is handled in the next. Compose is the
        // remaining case at the end of the chain.
        bool const done = m_options.script == Script::Typing ? typing_step(acting)
            : m_options.script == Script::Table              ? table_step(ctx, shot)
            : m_options.script == Script::Pointer            ? pointer_step(ctx, shot)
            : m_options.script == Script::Grips              ? grips_step(ctx, shot)
            : m_options.script == Script::Overlay            ? overlay_step(ctx, shot)
                                                             : compose_step(ctx, shot);
        // The peek and the minimap wait on the clock, not on frames.
        bool const late = m_options.script == Script::Overlay ? ctx.input().time > 40.0 : m_frames > 120;
        // A script that exceeds its limit counts as failed and closes the window, so an unattended
        // run can't hang. The limit is 120 frames, or 40 seconds on the input clock for overlays.
        if (done || late) {
            if (!done)
                fail("the script didn't finish");
            status = m_failed ? 1 : 0;
            ctx.send_viewport_cmd(gui::output::command::Close {});
        }
    }

    bool typing_step(std::size_t acting)
    {
        // Frame 3 pushes all the events and runs them through the plain model; frame 4 compares.
        // There is no waiting in between: if the events were spread over several frames, the check
        // on frame 4 would fail.
        if (m_frames == 3) {
            m_expected = editor_preview::push_typing(200, m_model);
            return false;
        }
        if (m_frames != 4)
            return false;
        // Checked apart from the text, so a failure tells whether events were late or lost, or
        // whether they arrived and were applied wrongly.
        if (acting != m_expected)
            fail(("the frame got " + std::to_string(acting) + " of " + std::to_string(m_expected)
                + " key presses and texts")
                     .c_str());
        if (m_editor.document.text().to_string() != editor_preview::utf8(m_model.text))
            fail("the note isn't what the events typed");
        if (caret() != m_model.caret)
            fail("the caret isn't where the events put it");
        std::printf(
            "typing: %zu events, %zu acting, note of %zu chars\n", std::size_t { 200 }, acting, m_model.text.size());
        return true;
    }

    // Runs one stage a frame, where each stage checks what the one before pushed and then pushes
    // its own input. The note has to stay untouched until the text is committed, and hold the
    // committed text exactly once afterwards.
    bool compose_step(gui::Context& ctx, bool shot)
    {
        // Has to equal the text main sets for this script. It is plain ASCII, so its size in bytes
        // is also its length in chars.
        std::string const before = "Compose: ";
        // 39 bytes long, more than the 32 bytes an ordinary SDL2 text editing event can hold. That
        // is why it is pushed through push_editing_ext.
        std::string const long_preedit = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87"
                                         "\xe7\xab\xa0\xe3\x82\x92\xe6\x9b\xb8\xe3\x81\x8d\xe3\x81\xbe"
                                         "\xe3\x81\x99\xe3\x81\xad\xe3\x80\x82";
        switch (m_stage) {
        case 0:
            if (m_frames < 3)
                return false;
            editor_preview::push_editing("\xe3\x81\xab");
            editor_preview::push_editing("\xe3\x81\xab\xe3\x81\xbb");
            // A Backspace in the middle of a composition belongs to the input method. If the
            // editor acted on it, the last char of the note would go and the comparison in the
            // next stage would fail.
            editor_preview::push_key(SDLK_BACKSPACE, true);
            editor_preview::push_key(SDLK_BACKSPACE, false);
            editor_preview::push_editing("\xe6\x97\xa5\xe6\x9c\xac");
            ++m_stage;
            return false;
        case 1:
            // Three compositions were pushed within one frame, and only the last may remain, since
            // each replaces the one before.
            if (m_editor.preedit != "\xe6\x97\xa5\xe6\x9c\xac")
                fail("the composition isn't held while it is typed");
            if (m_editor.document.text().to_string() != before)
                fail("the note changed while composing");
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            ++m_stage;
            return false;
        case 2:
            // The composition stays on screen until its picture is taken.
            if (m_options.screenshot && !shot && m_frames < 60)
                return false;
            editor_preview::push_text("\xe6\x97\xa5\xe6\x9c\xac");
            ++m_stage;
            return false;
        case 3:
            // Compares the whole note, so text that was committed twice, or added to a leftover
            // composition, is caught as well.
            if (m_editor.document.text().to_string() != before + "\xe6\x97\xa5\xe6\x9c\xac")
                fail("the committed text isn't in the note once");
            if (m_editor.preedit)
                fail("the composition outlived its commit");
            // The committed text is two chars in six bytes, and the caret counts chars: 9 for the
            // prefix and 2 more make 11.
            if (caret() != before.size() + 2)
                fail("the caret isn't after the committed text");
            editor_preview::push_editing_ext(long_preedit.c_str());
            ++m_stage;
            return false;
        case 4:
            if (m_editor.preedit != long_preedit)
                fail("a long composition didn't arrive whole");
            // An empty editing event ends the composition without committing anything. The last
            // stage checks that nothing of it is left.
            editor_preview::push_editing("");
            ++m_stage;
            return false;
        default:
            if (m_editor.preedit)
                fail("an emptied composition stayed");
            std::printf("compose: committed once, long preedit of %zu bytes whole\n", long_preedit.size());
            return true;
        }
    }

    // Types a row into a table, then checks it twice: first as typed, with its cells not yet
    // padded, and again after a pause, when the whole table has been realigned. The last stage
    // leaves the table and compares the entire note.
    bool table_step(gui::Context& ctx, bool shot)
    {
        // The row before the reformat. "Broad beans" takes 11 chars in a column made for the 4 of
        // "Crop", so this line is longer than its neighbours.
        std::string const outgrown = "| 2   | Broad beans | 9 Mar |";
        switch (m_stage) {
        case 0: {
            if (m_frames < 3)
                return false;
            // The caret at the end of "Peas"; then to the next cell, into a
            // new row, and typing until a cell is wider than its column.
            std::size_t const at = wendle_editor::table::cell_pos(m_editor.document.text(), { 2, 1, 1 }, 4);
            m_editor.document.set_selection(wendle_core::document::Selection::caret(at));
            for (int i = 0; i < 2; ++i) {
                editor_preview::push_key(SDLK_TAB, true);
                editor_preview::push_key(SDLK_TAB, false);
            }
            editor_preview::push_text("2");
            editor_preview::push_key(SDLK_TAB, true);
            editor_preview::push_key(SDLK_TAB, false);
            editor_preview::push_text("Broad beans");
            editor_preview::push_key(SDLK_TAB, true);
            editor_preview::push_key(SDLK_TAB, false);
            editor_preview::push_text("9 Mar");
            // Moving with the arrows must not alter the row. The next stage compares it after all
            // of these keys have been handled.
            editor_preview::push_key(SDLK_LEFT, true);
            editor_preview::push_key(SDLK_LEFT, false);
            editor_preview::push_key(SDLK_UP, true);
            editor_preview::push_key(SDLK_UP, false);
            editor_preview::push_key(SDLK_DOWN, true);
            editor_preview::push_key(SDLK_DOWN, false);
            ++m_stage;
            return false;
        }
        case 1:
            if (m_editor.document.text().line_text(5) != outgrown)
                fail(("the typed row reads '" + m_editor.document.text().line_text(5) + "'").c_str());
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            ++m_stage;
            return false;
        case 2:
            if (m_options.screenshot && !shot && m_frames < 60)
                return false;
            // The wait for the reformat is timed from here, after the first picture, so the time
            // spent on that picture doesn't count against it.
            m_paused_from = ctx.input().time;
            if (m_options.screenshot) {
                // The first picture has been dealt with by now, so the path can change: out.png
                // becomes out-settled.png. A path without .png gets the suffix at its end.
                // Renaming earlier would save the first picture under the second's name.
                std::string& path = *m_options.screenshot;
                std::size_t const dot = path.rfind(".png");
                path.insert(dot == std::string::npos ? path.size() : dot, "-settled");
            }
            ++m_stage;
            return false;
        case 3:
            // Nothing typed for a while: the frame pads the whole table.
            if (m_editor.stale_table) {
                if (ctx.input().time - m_paused_from > 5.0)
                    fail("the table wasn't reformatted after the pause");
                else
                    ctx.request_repaint();
                return false;
            }
            // The middle column has grown from 4 dashes to 11, the width of "Broad beans". The
            // last keeps its 5 places and the colon that aligns it to the right.
            if (m_editor.document.text().line_text(3) != "| --- | ----------- | ----: |")
                fail(("the reformatted separator reads '" + m_editor.document.text().line_text(3) + "'").c_str());
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            // The pause above takes an unknown number of frames, so the limit for the second
            // picture is counted from here and not from the start.
            m_shot_frame = m_frames;
            ++m_stage;
            return false;
        case 4:
            if (m_options.screenshot && !shot && m_frames < m_shot_frame + 60)
                return false;
            editor_preview::push_key(SDLK_RETURN, true);
            editor_preview::push_key(SDLK_RETURN, false);
            editor_preview::push_key(SDLK_RETURN, true);
            editor_preview::push_key(SDLK_RETURN, false);
            ++m_stage;
            return false;
        default: {
            // The whole note after the row was typed, padded and left. It has no row beyond "Broad
            // beans", so an Enter that left an empty row behind would show up here.
            std::string const expected = "# Planting\n\n"
                                         "| Bed | Crop        |  Sown |\n"
                                         "| --- | ----------- | ----: |\n"
                                         "| 1   | Peas        | 3 Mar |\n"
                                         "| 2   | Broad beans | 9 Mar |\n"
                                         "\n"
                                         "Water the new rows twice a week.\n";
            if (m_editor.document.text().to_string() != expected)
                fail(("the note reads\n" + m_editor.document.text().to_string()).c_str());
            if (m_editor.document.text().line_of(caret()) != 6)
                fail("Enter twice didn't leave the table");
            std::printf("table edit: a row typed and left\n");
            return true;
        }
        }
    }

    /// Where char `pos` is drawn among the editor's placed lines, in window units.
    void start_overlay(gui::Context& ctx)
    {
        // Has to come first: script creates the vault that the next line writes the clip into.
        m_blocks.emplace().script(ctx, m_theme, m_images);
        // Written after script has scanned the vault, so the clip isn't in that tree. The file
        // holds exactly OVERLAY_VIDEO_BYTES bytes, as put writes NULs too.
        m_blocks->vault->put("clip.mp4", std::string(editor_preview::OVERLAY_VIDEO_BYTES, '\0'));
        m_player = editor_preview::overlay_player(*m_options.overlay);
        m_minimap = true;
        // The caret rests on the last line, away from what the scenes show.
        m_editor.document.set_selection(wendle_core::document::Selection::caret(m_editor.document.len_chars()));
        // The media scenes start at the audio lines, so the video shows too.
        if (m_player)
            m_editor.top_line = 5;
    }

    // Rests the pointer where the scene wants it, waits for what it shows,
    // screenshots it and checks it was drawn.
    bool overlay_step(gui::Context& ctx, bool shot)
    {
        std::string const& scene = *m_options.overlay;
        // Scenes that rest on a piece of text name it here. The rest have no target: "minimap" and
        // "enlarge" compute their own point, and the media scenes don't move the pointer.
        std::optional<std::string_view> const target = editor_preview::overlay_target(scene);
        switch (m_stage) {
        case 0: {
            if (m_frames < 3)
                return false;
            // The window's events count in pixels.
            float const k = ctx.pixels_per_point();
            // find gives a byte offset while spot wants a char position, hence the conversion. The
            // extra 1 aims just inside the target and not at its edge.
            if (target) {
                std::string const text = m_editor.document.text().to_string();
                std::size_t const byte = text.find(*target);
                gui::Pos2 const at = spot(ctx, m_editor.document.text().byte_to_char(byte) + 1);
                editor_preview::push_motion({ at.x * k, at.y * k });
            } else if (scene == "minimap") {
                editor_preview::push_motion({ (ctx.screen_rect().max.x - 5.0f) * k, 300.0f * k });
            } else if (scene == "enlarge") {
                std::optional<gui::Rect> const picture = drawn_diagram(ctx);
                // The diagram may not be laid out in the first frames, so this stage repeats until
                // frame 60 before it gives up.
                if (!picture && m_frames < 60)
                    return false;
                if (!picture) {
                    fail("no drawn diagram in view to point at");
                    return true;
                }
                editor_preview::push_motion({ picture->center().x * k, picture->center().y * k });
            }
            m_aimed = ctx.input().time;
            break;
        }
        case 1: {
            // A tooltip has no state of the editor's to wait on: a second of rest shows it.
            bool const tooltip = scene == "math-error";
            // Each kind of scene has its own sign of being ready: a peek that is shown, a minimap
            // faded in completely, a button that can be hit. The media scenes need no pointer and
            // just wait until more than 10 frames have been painted.
            bool const ready = tooltip ? ctx.input().time - m_aimed > 1.0
                : target               ? m_editor.peek && m_editor.peek->shown
                : scene == "minimap"   ? m_editor.minimap.shown >= 1.0f
                : scene == "enlarge"   ? enlarge_shown(ctx)
                                       : m_frames > 10;
            // On a busy machine the first frames may be laid out before the
            // fonts settle, so the spot aimed at moves: aim again.
            if (!ready && !tooltip && ctx.input().time - m_aimed > 3.0)
                m_stage = 0;
            // Returns before the stage is raised, so a reset to stage 0 made just above stands and
            // the next frame aims again.
            if (!ready)
                return false;
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            break;
        }
        case 2:
            if (!shot)
                return false;
            // The card may close between the request and the picture, which would then show
            // nothing of interest. The formula's tooltip is left out, because the editor's peek
            // doesn't track it.
            if (target && scene != "math-error" && !m_editor.peek)
                fail("the peek card went away before the screenshot");
            return true;
        }
        ++m_stage;
        return false;
    }

    /// The picture of the first drawn diagram in view that can be enlarged.
    std::optional<gui::Rect> drawn_diagram(gui::Context& ctx) const
    {
        // Repeats the values the other helpers here pass to text_column, so all of them measure
        // from the same left edge. Using the whole screen is right only while paint gives the
        // editor the full window, without the column of cards.
        float const left = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt).left;
        for (wendle_editor::Placed const& p : wendle_editor::placed(m_editor.visible, left)) {
            wendle_editor::layout::ImageBlock const* image = p.layout->image ? &*p.layout->image : nullptr;
            // A block that is loading or has failed has no texture to show, so it is passed over.
            // The first match in drawing order is returned.
            if (image && image->enlarge && image->texture)
                return wendle_editor::picture_rect(*image, p.origin.x, p.origin.y);
        }
        return std::nullopt;
    }

    /// Whether the pointer rests on that diagram, so its enlarge button is
    /// drawn, and a press on the button would enlarge it.
    bool enlarge_shown(gui::Context& ctx) const
    {
        std::optional<gui::Rect> const picture = drawn_diagram(ctx);
        std::optional<gui::Pos2> const pointer = ctx.input().pointer.latest_pos;
        // Tests the pointer position the gui has really received, not the one that was pushed, so
        // a motion event still in the queue doesn't count.
        if (!picture || !pointer || !picture->contains(*pointer) || m_frames < 8)
            return false;
        std::optional<gui::Rect> const button = wendle_editor::enlarge_button(*picture);
        float const left = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt).left;
        // Tries the hit test at the button's centre, which covers more than drawing does: a press
        // there has to find the diagram.
        return button && wendle_editor::enlarge_at(m_editor.visible, left, button->center());
    }

    gui::Pos2 spot(gui::Context& ctx, std::size_t pos) const
    {
        // Converts a char position to a window point using the lines of the last painted frame, so
        // at least one paint has to come first. A line that isn't laid out gives a default point.
        rope::Rope const& text = m_editor.document.text();
        std::size_t const line = text.line_of(pos);
        float const left = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt).left;
        for (wendle_editor::layout::Visible const& v : m_editor.visible) {
            if (v.line != line || !v.layout.text)
                continue;
            // shown_of turns the position within the line into one within the displayed text, as
            // the two differ where markup is hidden. The 1 added to x below moves the point off
            // the boundary between two chars.
            gui::Rect const r = v.layout.text->pos_from_cursor(v.layout.shown_of(pos - text.line_start(line)));
            return { left + v.layout.indent + r.min.x + 1.0f, v.y + v.layout.top + v.layout.shift_y + r.center().y };
        }
        return {};
    }

    // Anchor first and head second, not sorted, so the checks also tell in which direction a
    // selection was made.
    std::pair<std::size_t, std::size_t> selected() const
    {
        auto const& s = m_editor.document.selections()[m_editor.document.primary()];
        return { s.anchor, s.head };
    }

    // One stage a frame: what a stage pushed arrives in the next frame, and
    // the stage after checks what it did.
    bool pointer_step(gui::Context& ctx, bool shot)
    {
        auto expect = [&](std::pair<std::size_t, std::size_t> want, char const* what) {
            if (selected() != want)
                fail(what);
        };
        switch (m_stage) {
        case 0:
            if (m_frames < 3)
                return false;
            editor_preview::push_click(spot(ctx, 16));
            break;
        case 1:
            expect({ 16, 16 }, "a click didn't put the caret under the pointer");
            // The second click comes one frame later on the same spot, which makes it a double
            // click. It has to select "beta", chars 15 up to 19, around position 16.
            editor_preview::push_click(spot(ctx, 16));
            break;
        case 2:
            expect({ 15, 19 }, "a double click didn't select the word");
            // Sets SDL's global modifier state, not a key event. It has to last until the click
            // has been handled in the next frame and is cleared there; otherwise the drag that
            // follows would extend the old selection too.
            SDL_SetModState(KMOD_LSHIFT);
            editor_preview::push_click(spot(ctx, 63));
            break;
        case 3:
            SDL_SetModState(KMOD_NONE);
            // The anchor stays at 15, the start of the word, and only the head moves to 63 on the
            // third line.
            expect({ 15, 63 }, "a shift click didn't extend the selection");
            editor_preview::push_motion(spot(ctx, 11));
            editor_preview::push_button(spot(ctx, 11), true);
            break;
        case 4:
            // The drag passes through the second line and reaches the third in the next frame, so
            // the selection is updated over several frames with the button held down.
            editor_preview::push_motion(spot(ctx, 40));
            break;
        case 5:
            editor_preview::push_motion(spot(ctx, 66));
            break;
        case 6:
            expect({ 11, 66 }, "a drag over three lines didn't select them");
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            break;
        // The button stays down until the picture has arrived, so the screenshot shows a drag in
        // progress.
        case 7:
            if (m_options.screenshot && !shot && m_frames < 100)
                return false;
            editor_preview::push_button(spot(ctx, 66), false);
            break;
        case 8:
            // Position 40 lies within the selection from 11 to 66. A right click there has to
            // leave the selection alone and ask for the context menu.
            editor_preview::push_click(spot(ctx, 40), SDL_BUTTON_RIGHT);
            break;
        default:
            expect({ 11, 66 }, "a right click inside the selection moved it");
            if (!m_context_asked)
                fail("a right click didn't ask for the context menu");
            std::printf("pointer: click, double click, shift click, drag over three lines, right click\n");
            return true;
        }
        ++m_stage;
        return false;
    }

    /// The frame's controls beside the tables, for the pointer at `at`.
    std::vector<std::pair<wendle_editor::table::Grip, gui::Rect>> grips(gui::Context& ctx, gui::Pos2 at) const
    {
        wendle_editor::TextColumn const column
            = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt);
        return m_editor.table_grips(m_editor.visible, at, column.left, column.width);
    }

    /// The box of the laid-out rows of the table starting at `first`.
    gui::Rect table_box(gui::Context& ctx, std::size_t first) const
    {
        float const left = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt).left;
        // Starts as the empty rectangle, so the first row found becomes the box and later rows
        // widen it. If no row of the table is laid out, the empty rectangle is returned.
        gui::Rect box = gui::Rect::nothing();
        for (wendle_editor::layout::Visible const& v : m_editor.visible) {
            auto const* row
                = v.layout.widget ? std::get_if<wendle_editor::layout::widget::TableRow>(&*v.layout.widget) : nullptr;
            // The test for edges has to precede the use of front and back below, which need at
            // least one entry. Rows of other tables are told apart by the line their table starts
            // on.
            if (!row || !row->edges || row->edges->empty() || !m_editor.table_at(v.line)
                || m_editor.table_at(v.line)->first != first)
                continue;
            float const x = left + v.layout.indent;
            float const top = v.y + v.layout.top;
            box = box.union_with(
                { { x + row->edges->front(), top }, { x + row->edges->back(), top + row->row_height } });
        }
        return box;
    }

    // Scrolls the wide table and checks its grips, then moves to the narrow one and checks its
    // strips for adding rows and columns. Each picture has to be saved before the next scene is
    // set up.
    bool grips_step(gui::Context& ctx, bool shot)
    {
        using Kind = wendle_editor::table::Grip::Kind;
        auto has = [](auto const& all, Kind kind) {
            return std::any_of(all.begin(), all.end(), [&](auto const& g) { return g.first.kind == kind; });
        };
        wendle_editor::TextColumn const column
            = wendle_editor::text_column(ctx.screen_rect(), 16.0f, 740.0f, false, std::nullopt);
        switch (m_stage) {
        case 0: {
            if (m_frames < 3)
                return false;
            // Guards the uses of tables[0] and tables[1] here and in the later stages.
            if (m_editor.tables.size() < 2) {
                fail("the sample doesn't hold two tables");
                return true;
            }
            std::size_t const wide = m_editor.tables[1].first;
            std::vector<wendle_editor::table::Bar> const bars
                = m_editor.table_bars(m_editor.visible, column.left, column.width);
            if (bars.size() != 1 || bars[0].table != wide) {
                fail("the wide table has no scroll bar, or the narrow one has one");
                return true;
            }
            // The thumb can travel the column's width less its own, and half of that is the
            // middle. In a column of 740 with a thumb of 400, the travel is 340 and the thumb's
            // left edge goes 170 into the column.
            m_editor.drag_table_bar(m_editor.visible, wide, 0.0f,
                column.left + (column.width - bars[0].thumb.width()) / 2.0f, column.left, column.width);
            gui::Rect const box = table_box(ctx, wide);
            editor_preview::push_motion({ column.left + 240.0f, box.max.y - 30.0f });
            break;
        }
        case 1: {
            // The box is measured again, because the frame painted in between laid the table out
            // anew. The pointer's point is computed as in the stage before, so the grips are asked
            // for where it rests.
            std::size_t const wide = m_editor.tables[1].first;
            gui::Rect const box = table_box(ctx, wide);
            auto const shown = grips(ctx, { column.left + 240.0f, box.max.y - 30.0f });
            if (!has(shown, Kind::Row) || !has(shown, Kind::Column))
                fail("the pointer over the wide table shows no row and column grips");
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            break;
        }
        case 2: {
            if (m_options.screenshot && !shot && m_frames < 60)
                return false;
            std::size_t const narrow = m_editor.tables[0].first;
            // Row 0 is the header, so row 2, column 1 is the "12" of the Beans row, and the offset
            // of 1 puts the caret between its digits.
            std::size_t const at = wendle_editor::table::cell_pos(m_editor.document.text(), { narrow, 2, 1 }, 1);
            m_editor.document.set_selection(wendle_core::document::Selection::caret(at));
            gui::Rect const box = table_box(ctx, narrow);
            editor_preview::push_motion({ box.max.x - 8.0f, box.max.y - 8.0f });
            // Done only after the first picture was saved or given up. out.png becomes
            // out-narrow.png, so the second doesn't overwrite the first.
            if (m_options.screenshot) {
                std::string& path = *m_options.screenshot;
                std::size_t const dot = path.rfind(".png");
                path.insert(dot == std::string::npos ? path.size() : dot, "-narrow");
            }
            break;
        }
        case 3: {
            gui::Rect const box = table_box(ctx, m_editor.tables[0].first);
            auto const shown = grips(ctx, { box.max.x - 8.0f, box.max.y - 8.0f });
            if (!has(shown, Kind::AddRow) || !has(shown, Kind::AddColumn) || !has(shown, Kind::Row))
                fail("the pointer at the narrow table's corner shows no add strips");
            if (m_options.screenshot)
                ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
            break;
        }
        case 4:
            // Gives up at frame 100, below the limit of 120 at which scripted would fail the run.
            if (m_options.screenshot && !shot && m_frames < 100)
                return false;
            break;
        default:
            std::printf("table grips: a wide table scrolled halfway, a narrow one with the caret in a cell\n");
            return true;
        }
        ++m_stage;
        return false;
    }

    /// Two other writers, a selection over the wrapped paragraph and a
    /// composition at the caret, so every mark over the text shows.
    void open_find()
    {
        (void)m_editor.open_find();
        // The optional is filled by the call above, so it may be dereferenced here.
        wendle_editor::find::Find& f = *m_editor.find;
        f.query = *m_options.find;
        f.regular_expression = m_options.regex;
        f.replace_shown = m_options.replace.has_value();
        f.replacement = m_options.replace.value_or("");
        // Comes last, when the query and the regular expression flag are both set, so the search
        // runs once with the final values.
        f.changed_search();
    }

    void open_menu()
    {
        std::size_t const end = m_editor.document.len_chars();
        m_editor.document.set_selection(wendle_core::document::Selection::caret(end));
        std::string const& menu = *m_options.menu;
        if (menu.starts_with("slash")) {
            std::size_t const query = menu == "slash-none" ? 3 : 0;
            // start is the position of the slash itself. With "/zzz" the caret is 4 chars past it,
            // so end - 1 - 3; with a lone "/" it is end - 1. The texts in main have to end in just
            // these strings.
            m_editor.slash_menu = wendle_editor::slash::MenuState { .start = end - 1 - query, .selected = 1 };
        } else {
            // For links, start lies after the two brackets, where the query begins: 3 chars back
            // for "pro", and at the caret when nothing has been typed.
            m_editor.link_menu = wendle_editor::slash::MenuState { .start = menu == "link" ? end - 3 : end };
        }
        if (menu == "link") {
            auto note = [&](std::string name, std::string folder) {
                // An empty folder adds only a separator, so the note lands directly under the
                // root. The path is built before the next line moves the name away.
                std::filesystem::path const path = m_root / folder / (name + ".md");
                return wendle_core::vault::Node { std::move(name), path, std::nullopt };
            };
            // Three of these titles contain the typed "pro" when case is ignored, and two don't,
            // so the completion has something to leave out.
            m_tree = { wendle_core::vault::Node { "work", m_root / "work",
                           std::vector<wendle_core::vault::Node> {
                               note("Project plan", "work"), note("Weekly review", "work") } },
                note("Project notes", ""), note("Procurement", ""), note("Reading list", "") };
            wendle_core::vault::NoteMeta coloured;
            coloured.color = "green";
            // The path has to equal the one note built for the same title, since it is what ties
            // the colour to the row.
            m_index.put(m_root / "Project notes.md", coloured);
        }
        m_focus = true;
    }

    void mark_up(std::string const& text)
    {
        auto at = [&](std::string_view piece) {
            std::size_t const byte = text.find(piece);
            std::size_t chars = 0;
            // Turns a byte offset into a char position by counting the bytes that aren't UTF-8
            // continuation bytes, those of the form 10xxxxxx. A piece the text doesn't contain
            // gives npos, and the count then stops at the end of the text.
            for (std::size_t i = 0; i < byte && i < text.size(); ++i)
                chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            return chars;
        };
        using wendle_core::document::Selection;
        std::size_t const caret = at("Friday") + 6;
        m_editor.document.set_selection(Selection::range(at("with *a few*"), at("second row") + 6));
        // Added after the range, as set_selection replaces all selections. The composition set
        // below needs this caret, after "Friday", to show beside the selected text.
        m_editor.document.add_selection(Selection::caret(caret));
        // Ana's two positions are 11 chars apart and show as a selection. Bo's are equal, which
        // leaves only a caret.
        m_editor.set_peers({
            wendle_editor::Peer { "Ana", at("Stake"), at("Stake") + 11, 1e9, gui::Color32::from_rgb(232, 120, 60) },
            wendle_editor::Peer { "Bo", at("Mulch"), at("Mulch"), -100.0, gui::Color32::from_rgb(70, 150, 230) },
        });
        m_editor.preedit = "かな";
        m_focus = true;
    }

    /// A column of the cards lines carry below them: a picture still loading,
    /// a picture that failed, an embedded note and a missing one.
    void paint_cards(gui::Context& ctx, gui::Rect column)
    {
        namespace layout = wendle_editor::layout;
        // Clipped to the column, so a card that is too wide can't spill over the editor's text.
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background()).with_clip_rect(column);
        float const x = column.min.x + 16.0f;
        float y = column.min.y + 44.0f;
        if (m_options.sample == "embeds") {
            // Picture cards as a link peek shows them: decoded, on its way
            // with its size known, and on its way with none.
            layout::Layouter lay {
                .ctx = ctx, .theme = m_theme, .fonts = m_fonts, .images = m_images, .width = column.width() - 32.0f
            };
            if (m_blocks && m_blocks->vault)
                lay.picture_base = m_blocks->vault->root;
            // The three states come from BlockServices::script: it waited for garden.png,
            // announced a size for sprouts.png, and left seedlings.png to a decode that is held.
            for (char const* path : { "garden.png", "sprouts.png", "seedlings.png" }) {
                layout::LineLayout line;
                line.embed = lay.picture_card(path, 0.0f, 0.0f);
                wendle_editor::paint_embed(painter, line, m_theme, x, y);
                y += line.embed->height + 16.0f;
            }
            return;
        }
        // No texture is set, so the label is what tells the state. y is captured by reference, and
        // each card pushes the next one down by its height and 16 more.
        auto picture = [&](std::string label, gui::Vec2 size) {
            layout::ImageBlock image;
            image.size = size;
            image.label = std::move(label);
            wendle_editor::paint_picture(painter, image, m_theme.text_faint, m_theme.code_bg, x, y);
            y += size.y + 16.0f;
        };
        picture("Loading garden.png…", { 260.0f, 120.0f });
        picture("Couldn't read beds.jpg", { 260.0f, 44.0f });
        auto label = [&](std::string text, float size, gui::Color32 colour) {
            return ctx.layout_job(gui::LayoutJob::single_line(
                std::move(text), gui::FontId { size, gui::FontFamily::proportional() }, colour));
        };
        layout::LineLayout line;
        line.embed = layout::EmbedBlock {};
        // A reference into line, so the second card below reuses the same block: it clears the
        // rows and changes only what differs. line.embed must not be assigned again while it is in
        // use.
        layout::EmbedBlock& embed = *line.embed;
        embed.width = 260.0f;
        embed.height = 150.0f;
        embed.icon = "file";
        embed.title = label("Seed list", 13.0f, gui::galley::PLACEHOLDER_COLOR);
        embed.faded = true;
        for (char const* row : { "Tomato: Moneymaker", "Beans: Blue Lake", "Peas: Kelvedon", "Kale: Nero" }) {
            layout::LineLayout l;
            l.text = label(row, 15.0f, gui::galley::PLACEHOLDER_COLOR);
            l.text_height = l.text->size().y;
            // The offset is worked out from the rows already there, before this one is added: 0,
            // 26, 52 and 78.
            embed.lines.push_back({ static_cast<float>(embed.lines.size()) * 26.0f, std::move(l) });
        }
        wendle_editor::paint_embed(painter, line, m_theme, x, y);
        y += embed.height + 16.0f;
        embed.lines.clear();
        embed.missing = true;
        embed.faded = false;
        embed.height = 80.0f;
        embed.title = label("Old plans", 13.0f, gui::galley::PLACEHOLDER_COLOR);
        wendle_editor::paint_embed(painter, line, m_theme, x, y);
    }

    // Draws the background, then the cards, then the editor. The rectangle passed to the editor is
    // the full window, the window less 300 for the cards, or a small board card.
    void paint(gui::Context& ctx)
    {
        gui::Rect const screen = ctx.screen_rect();
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        painter.rect_filled(screen, {}, m_options.card ? m_theme.chrome : m_theme.bg);
        gui::Rect rect = screen;
        // Cards need a window at least 900 wide. At the default 1280 the editor keeps 980.
        bool const cards = (m_focus || m_options.sample == "embeds") && screen.width() >= 900.0f;
        if (cards) {
            paint_cards(ctx, gui::Rect { { screen.max.x - 300.0f, screen.min.y }, screen.max });
            rect.max.x -= 300.0f;
        }
        if (m_focus)
            gui::request_focus(ctx, gui::Id { m_editor.id });
        // Replaces the rectangle entirely, so a board card is centred in the window whether or not
        // the column was cut off.
        if (m_options.card) {
            // A board card: a small surface in the middle of the window.
            rect = gui::Rect::from_center_size(screen.center(), { 320.0f, 360.0f });
            m_theme.paint_card(painter, rect, 8, m_theme.raised, 1);
        }
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, rect);
        // Built anew on every frame out of pointers to this object's members, so it only has to
        // last for the call to show below.
        wendle_editor::EditorEnv env { .theme = m_theme,
            .fonts = m_fonts,
            .images = m_images,
            .keys_free = true,
            .card = m_options.card,
            .speller = &m_speller,
            .tree = &m_tree,
            .index = &m_index,
            .vault_root = &m_root };
        env.minimap = m_minimap;
        env.player = m_player ? &*m_player : nullptr;
        // Samples without drawn blocks have no services, and these fields then keep their
        // defaults.
        if (m_blocks) {
            env.highlighter = m_blocks->highlighter ? &*m_blocks->highlighter : nullptr;
            env.diagrams = &m_blocks->diagrams;
            env.math = &m_blocks->math;
            env.embeds = &m_blocks->embeds;
            if (m_blocks->vault) {
                env.fs = m_blocks->vault->fs.get();
                env.resolver = &m_blocks->vault->resolver;
                env.folder = m_blocks->vault->root;
            }
        }
        // Stays true once set, because pointer_step looks at it frames after the click. The |=
        // operator doesn't short-circuit, so show runs on every frame even when the flag is
        // already true.
        m_context_asked |= m_editor.show(ui, rect, env).context_menu.has_value();
    }

    Options m_options;
    Theme m_theme;
    wendle_ui::fonts::FontSet m_fonts;
    // Declared before m_blocks and therefore destroyed after it. The services release their
    // waiting decode first, while this store still exists.
    wendle_ui::images::Images m_images;
    wendle_editor::Editor m_editor;
    SampleSpeller m_speller;
    /// The vault link completion offers.
    std::filesystem::path m_root = "/vault";
    std::vector<wendle_core::vault::Node> m_tree;
    wendle_core::vault::NoteIndex m_index;
    std::optional<editor_preview::BlockServices> m_blocks;
    std::optional<wendle_editor::media::PlayerState> m_player;
    bool m_minimap = false;
    // Counts painted frames. It starts the first-frame setup, times the screenshot and bounds the
    // scripts' waits.
    int m_frames = 0;
    // Set by the marks, the menus and the "colours" sample. Besides requesting the keyboard focus,
    // it makes paint show the column of cards.
    bool m_focus = false;
    editor_preview::Model m_model;
    std::size_t m_expected = 0;
    int m_stage = 0;
    // When the overlay script last aimed the pointer.
    double m_aimed = 0.0;
    double m_paused_from = 0.0;
    int m_shot_frame = 0;
    bool m_failed = false;
    bool m_context_asked = false;
};

} // namespace

// Chooses the text in layers, each replacing the one before: the sample, then a script's text,
// then a menu's, and last a note given by name. The position checks in Preview are written for the
// built-in texts.
int main(int argc, char** argv)
{
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return gui_tools::USAGE;
    std::string text = options->sample == "callouts" ? CALLOUTS
        : options->sample == "code"                  ? CODE
        : options->sample == "tables"                ? TABLES
        : options->sample == "folds"                 ? FOLDS
        : options->sample == "colours"               ? COLOURS
        : options->sample == "columns"               ? COLUMNS
        : options->sample == "formulas"              ? editor_preview::FORMULAS
        : options->sample == "pictures"              ? editor_preview::PICTURES
        : options->sample == "cards"                 ? editor_preview::CARDS
        : options->sample == "embeds"                ? editor_preview::EMBEDS
                                                     : SAMPLE;
    if (options->script == Script::Typing)
        text.clear();
    else if (options->script == Script::Compose)
        text = "Compose: ";
    else if (options->script == Script::Table)
        text = TABLE_EDIT;
    else if (options->script == Script::Grips)
        text = TABLES;
    else if (options->script == Script::Overlay)
        text = *options->overlay == "enlarge" ? editor_preview::FORMULAS : editor_preview::overlay_note();
    else if (options->script == Script::Pointer)
        text = "Pointer: alpha beta gamma delta\nsecond line of the note\nthird line here\nfourth line at last\n";
    if (options->menu) {
        std::string const& menu = *options->menu;
        text = "# Plans for the week\n\nA few things to sort out before Friday.\n\n";
        // The extra newlines push the slash far down the window, where the menu has no room below
        // it.
        if (menu == "slash-low")
            text += std::string(22, '\n');
        text += menu == "slash-none"    ? "/zzz"
            : menu.starts_with("slash") ? "/"
            : menu == "link"            ? "See [[pro"
                                        : "See [[";
    }
    if (options->note) {
        // Binary mode keeps the file's bytes as they are, so line endings reach the document
        // unchanged.
        std::ifstream in(*options->note, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "wendle_editor_preview: couldn't read %s\n", options->note->c_str());
            return 1;
        }
        std::ostringstream all;
        // An empty file puts the stream in a failed state here, but str() still returns an empty
        // string, so the editor opens an empty note.
        all << in.rdbuf();
        text = all.str();
    }
    // Copied out first, because the next step moves the options into the app and both values are
    // still needed to open the window.
    Vec2 const size = options->size;
    float const scale = options->scale;
    Preview app(std::move(*options), std::move(text));
    return gui_tools::run_in_window("wendle editor preview", size, scale, app);
}
