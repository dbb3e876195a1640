// Edits a note's properties in wendle's real window as a new user does,
// with clicks and keys pushed into the window system's queue: a note holding
// one property of each of the fourteen types, the properties panel open, and
// each value changed through its own control (a field typed into and
// committed with Enter, one reached with Tab, the checkbox, chips' add
// fields, the choice's list, the colour swatches and the icon search). An
// open picker closes on Escape. Once the window closes, the note's front
// matter holds the normalised values.
// Then, keyboard only on a second note of five typed rows: Tab to the add
// field, a name and Enter, a number and Tab, the name's menu with Tab and
// Enter, where "num" and Enter keep the type it has; the menu's Rename shows the
// rename field; a grip dragged with xdotool reorders two rows; a note
// without properties and one whose front matter never closes. Once the
// window closes, the second note holds the new property in place and the
// moved rows.
//   wendle_app_checks properties OUT_PREFIX --theme dark|light --vault FIXTURE
// Writes OUT_PREFIX_panel.png, _colors.png, _icons.png, _edited.png,
// _rows.png, _menu.png, _rename.png, _drag.png, _empty.png and _unclosed.png.
// Exits 77 (a skip for CTest) without a display or xdotool, 1 when a check
// fails.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/ui_state.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/inspector.hpp"
#include "window_checks.hpp"

namespace properties_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace props = wendle_core::markdown::properties;
using wendle_ui::inspector::row_id;

// One property for each type, with values the scenes can visibly change. The settings written in
// run_check type several of these by name. "aliases: [a]" and "tags: [x]" hold an entry that is
// added again later, so dropping duplicates is tried too. The body is compared byte for byte at
// the end, so an edit here needs the same edit in run_check.
constexpr std::string_view NOTE = "---\n"
                                  "title: Plan\n"
                                  "count: 3\n"
                                  "done: false\n"
                                  "due: 2024-01-01\n"
                                  "when: 2024-01-01 09:00\n"
                                  "aliases: [a]\n"
                                  "tags: [x]\n"
                                  "parent: \"[[Start]]\"\n"
                                  "site: https://example.org\n"
                                  "color: red\n"
                                  "icon: calendar\n"
                                  "mood: low\n"
                                  "created: 2024-01-01\n"
                                  "updated: 2024-01-01\n"
                                  "---\n"
                                  "# Plan\n\nThe week ahead.\n";

// The row order matters: "due" is the third row, so its drag is expected to report index 2, and
// "count" is the last row, where the keyboard part starts. There is no "updated" key, so the one
// found in the saved note was added by saving.
constexpr std::string_view KEYS = "---\n"
                                  "title: Keys\n"
                                  "tags: [a, b]\n"
                                  "due: 2024-01-02\n"
                                  "done: true\n"
                                  "count: 3\n"
                                  "---\n"
                                  "Tried with the keyboard.\n";

constexpr char const* OWN_DISPLAY = "WENDLE_PROPERTIES_CHECK_OWN_DISPLAY";

// Goes into the settings file as the value of suggested_properties, giving names their types. The
// order of "low|high" is relied on: the mood scene clicks the second row of the list and run_check
// then expects "high".
constexpr char const* SPECS = "title:text, tags:tags, aliases:list, color:color, icon:icon, status:text, "
                              "created:created, updated:updated, mood:choice=low|high";

// The id of one piece of a property's row, such as "name", "grip" or "field". It is derived from
// the property's name alone, so it stays the same when rows are reordered, but "Pages" and "pages"
// are looked up as written.
gui::Id part(std::string_view name, std::string_view salt)
{
    return gui::id::child(row_id(name), salt);
}
// The "label" child of a field, which is what gets clicked or focused before the field is open for
// typing. List rows pass the salt "add" to reach their add field instead.
gui::Id field_label(std::string_view name, std::string_view salt = "field")
{
    return gui::id::child(part(name, salt), "label");
}
gui::Id picker(std::string_view name, std::string_view which)
{
    return part(name, which);
}

// Plays both notes as a list of scenes, each a name and its steps. The steps are built up front
// and run later, so they capture values and `this`, and hand places to one another through
// members.
class Driver final : public Scenes {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix), 4000, true)
        , m_x(x_window(window))
    {
        // Order counts: scenes run as they were added, and the keyboard part begins by opening
        // another note, so every edit to the first note has to come before it.
        scenes();
        keyboard_scenes();
    }

private:
    void push_enter() { push_chord(SDLK_RETURN, SDL_SCANCODE_RETURN); }

    // Clicks a field's label, selects what it holds and types `text`, then Enter.
    void retype(std::vector<Step>& steps, std::string name, std::string salt, std::string text)
    {
        // The names are captured by value because these lambdas run long after retype has
        // returned. Clicking, selecting and typing are separate steps, so the field is open before
        // Ctrl+A and the selection is made before the text replaces it.
        click(
            steps, [name, salt] { return field_label(name, salt); }, "the " + name + " field");
        steps.push_back([this](gui::Context&) { push_chord(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL); });
        steps.push_back([this, text](gui::Context&) {
            push_text(text);
            push_enter();
        });
    }

    void scenes()
    {
        fs::path const note = m_notes / "Props.md";
        // A scene's name is the suffix of its picture. The second step looks for the "name" part
        // of all fourteen rows before anything is edited, so a missing row shows up here and not
        // as a click that finds nothing.
        m_scenes.push_back({ "panel",
            { [this, note](gui::Context&) {
                 m_app->open_looking(note, true);
                 m_app->show_panel("properties");
             },
                [](gui::Context& ctx) {
                    for (char const* name : { "title", "count", "done", "due", "when", "aliases", "tags", "parent",
                             "site", "color", "icon", "mood", "created", "updated" })
                        check(drawn_at(ctx, part(name, "name")).has_value(),
                            std::string("the panel has a row for ") + name);
                } } });

        std::vector<Step> edits;
        retype(edits, "title", "field", "Plan B");
        // Two entries in a row try both outcomes: "+7" is a number and is kept as typed, while "12
        // kg" is not one and must leave the value alone. The saved note is therefore expected to
        // hold "+7".
        retype(edits, "count", "field", "+7");
        retype(edits, "count", "field", "12 kg");
        // The checkbox takes the keyboard with its click: Tab (past its row's
        // grip, name and remove button) reaches the date, whose Enter opens it
        // for typing.
        click(
            edits, [] { return part("done", "field"); }, "the done checkbox");
        tab_to(edits, field_label("due"), 6);
        // The usual shape of a waiting step: return while waiting_for says to wait, then check the
        // same condition, so that a wait that runs out is recorded as a failure with a message.
        edits.push_back([this](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, field_label("due"))))
                return;
            check(gui::has_focus(ctx, field_label("due")), "Tab reaches the date field");
            push_enter();
        });
        // No Ctrl+A is needed here: what is typed after opening the field with Enter replaces the
        // old date. February has no 31st, yet run_check expects "2024-02-31" in the note, so the
        // text is kept as entered.
        edits.push_back([this](gui::Context&) {
            push_text("2024-02-31");
            push_enter();
        });
        // A date without a time, then one with a time and zone. Only the second can be seen in the
        // saved note, since it overwrites the first.
        retype(edits, "when", "field", "2024-05-01");
        retype(edits, "when", "field", "2024-05-01T09:30Z");
        click(
            edits, [] { return field_label("aliases", "add"); }, "the aliases' add field");
        // "a" is already in the list, so of "b, a" only "b" is new and the note should end with a,
        // b. The comma separates entries.
        edits.push_back([this](gui::Context&) {
            push_text("b, a");
            push_enter();
        });
        click(
            edits, [] { return field_label("tags", "add"); }, "the tags' add field");
        // Tries the tidying of tags: spaces around entries and any number of leading # go, and "x"
        // is there already. " #x, ##y " on top of [x] should give x, y.
        edits.push_back([this](gui::Context&) {
            push_text(" #x, ##y ");
            push_enter();
        });
        // Typed as a bare name; the saved value is expected to be the link "[[Plan]]", so the
        // brackets are added by the field.
        retype(edits, "parent", "field", "Plan");
        retype(edits, "site", "field", "https://example.com");
        click(
            edits, [] { return part("mood", "field"); }, "the mood choice");
        edits.push_back([this](gui::Context& ctx) {
            // The list's second row, under the pill.
            std::optional<gui::Rect> list;
            // The list is a layer of its own, found by id in the previous frame's layers. Its
            // order isn't assumed, so all three are tried and the first one with an area wins.
            for (auto order : { gui::Order::Background, gui::Order::Middle, gui::Order::Foreground }) {
                gui::LayerId const layer { order, gui::id::child(part("mood", "field"), "list") };
                auto const* info = gui::state(ctx).previous_layer_info(layer);
                if (!list && info && info->area_rect)
                    list = *info->area_rect;
            }
            if (waiting_for(list.has_value()))
                return;
            check(list.has_value(), "the mood list opens");
            if (!list)
                return;
            // Aims 51 below the list's top, inside its second row: a list starting at y = 200 is
            // clicked at y = 251. A change to the list's padding or row height has to be followed
            // here.
            m_place = { list->center().x, list->min.y + 6.0f + 30.0f + 15.0f };
            push_motion(m_place);
        });
        // Motion, press and release are three steps, so the window sees the pointer over the row
        // before the button goes down. m_place carries the spot from the step before.
        edits.push_back([this](gui::Context&) { push_button(m_place, true); });
        edits.push_back([this](gui::Context&) { push_button(m_place, false); });
        // An empty name, as this scene leaves no picture of its own.
        m_scenes.push_back({ "", std::move(edits) });

        std::vector<Step> colors;
        click(
            colors, [] { return gui::id::child(picker("color", "swatches"), "row"); }, "the colour row");
        m_scenes.push_back({ "colors", std::move(colors) });
        std::vector<Step> pick_color;
        click(
            pick_color, [] { return gui::id::child(picker("color", "swatches"), "blue"); }, "the blue swatch");
        click(
            pick_color, [] { return gui::id::child(picker("icon", "icons"), "row"); }, "the icon row");
        // Typed without clicking a search field first, so it also relies on the open picker taking
        // the keyboard. The capitals try a search that ignores case: "CHEV" has to leave
        // chevron-down in view for the next scene to click.
        pick_color.push_back([this](gui::Context&) { push_text("CHEV"); });
        m_scenes.push_back({ "icons", std::move(pick_color) });
        std::vector<Step> pick_icon;
        click(
            pick_icon,
            [] { return gui::id::child(gui::id::child(picker("icon", "icons"), "builtin"), "chevron-down"); },
            "the chevron-down icon");
        // Escape closes an open picker.
        click(
            pick_icon, [] { return gui::id::child(picker("color", "swatches"), "row"); }, "the colour row again");
        pick_icon.push_back([this](gui::Context& ctx) {
            if (waiting_for(open(ctx, picker("color", "swatches"))))
                return;
            check(open(ctx, picker("color", "swatches")), "a click on the colour row opens its picker");
            push_chord(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        });
        // There is no waiting here, unlike the step before: the picker has to be closed by the
        // time this step runs.
        pick_icon.push_back([this](gui::Context& ctx) {
            check(!open(ctx, picker("color", "swatches")), "Escape closes the colour picker");
        });
        m_scenes.push_back({ "edited", std::move(pick_icon) });
    }

    void push_tab() { push_chord(SDLK_TAB, SDL_SCANCODE_TAB); }
    // The real pointer, through the window system, as a hand moves it.
    void hand(std::string const& command)
    {
        // Waits for xdotool to finish and throws its output away, so the failed check carries the
        // command as its only clue. Success means the command ran, not that the window has handled
        // the event, which is why later steps wait on the app's own state.
        if (std::system(("xdotool " + command + " >/dev/null 2>&1").c_str()) != 0)
            check(false, "xdotool " + command);
    }
    gui::Pos2 centre_of(gui::Context& ctx, gui::Id id)
    {
        // Falls back to the rectangle from the previous frame when drawn_at has nothing for the
        // id. If both come up empty the check fails, and a point in the corner is returned so the
        // remaining steps can still run.
        std::optional<gui::Rect> at = drawn_at(ctx, id);
        if (!at)
            at = gui::state(ctx).previous_rect(id);
        check(at.has_value(), "the panel shows what the hand goes to");
        return at ? at->center() : gui::Pos2 { 1.0f, 1.0f };
    }
    // Tab until `id` has the keyboard, a press a step, at most `most`.
    void tab_to(std::vector<Step>& steps, gui::Id id, int most)
    {
        // Adds all `most` steps whatever happens; once `id` has the focus, those left do nothing.
        // Falling short is not reported here, so callers follow it with a step that checks the
        // focus.
        for (int i = 0; i < most; ++i)
            steps.push_back([this, id](gui::Context& ctx) {
                if (!gui::has_focus(ctx, id))
                    push_tab();
            });
    }

    void keyboard_scenes()
    {
        fs::path const keys = m_notes / "Keys.md";
        m_scenes.push_back({ "rows",
            { [this, keys](gui::Context&) {
                 m_app->open_looking(keys, true);
                 m_app->show_panel("properties");
             },
                [this](gui::Context& ctx) {
                    if (waiting_for(drawn_at(ctx, part("count", "name")).has_value()))
                        return;
                    for (char const* name : { "title", "tags", "due", "done", "count" })
                        check(drawn_at(ctx, part(name, "name")).has_value(),
                            std::string("the second note has a row for ") + name);
                    check(drawn_at(ctx, gui::id::make("inspector-new")).has_value(), "the add field shows");
                } } });

        // The add field belongs to the panel and not to a row, so its id is made directly and not
        // through part().
        gui::Id const added = gui::id::make("inspector-new");
        std::vector<Step> typing;
        // The note's text keeps Tab for indenting: one click on the last
        // row's grip leaves the text, then only keys.
        click(
            typing, [] { return part("count", "grip"); }, "the count row's grip");
        typing.push_back([this](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, part("count", "grip"))))
                return;
            check(gui::has_focus(ctx, part("count", "grip")), "a click on a grip takes the keyboard from the text");
        });
        tab_to(typing, added, 40);
        // Enter on the name adds the row and moves the keyboard into its value field, which the
        // next step waits for before typing "12".
        typing.push_back([this, added](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, added)))
                return;
            check(gui::has_focus(ctx, added), "Tab reaches the add field");
            push_text("Pages");
            push_enter();
        });
        typing.push_back([this](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, part("Pages", "field"))))
                return;
            check(gui::has_focus(ctx, part("Pages", "field")), "the new row's value field takes the keyboard");
            push_text("12");
        });
        // This Tab commits the "12" and leaves the field. Within a row the grip and the name come
        // after the value, so the name is a few presses further on, within the three allowed
        // below.
        typing.push_back([this](gui::Context&) { push_tab(); });
        tab_to(typing, part("Pages", "name"), 3);
        typing.push_back([this](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, part("Pages", "name"))))
                return;
            check(gui::has_focus(ctx, part("Pages", "name")), "Tab reaches the new row's name");
            push_enter();
        });
        typing.push_back([this](gui::Context& ctx) {
            gui::Id const search = gui::id::child(wendle_ui::inspector::menu_search_id(), "field");
            if (waiting_for(m_app->inspector().menu.has_value() && gui::has_focus(ctx, search)))
                return;
            check(m_app->inspector().menu == std::optional<std::string>("Pages"), "Enter on the name opens its menu");
            check(gui::has_focus(ctx, gui::id::child(wendle_ui::inspector::menu_search_id(), "field")),
                "the menu's search has the keyboard");
        });
        m_scenes.push_back({ "menu", std::move(typing) });

        // "12" made the new property a number already: Enter on "Number"
        // changes nothing and leaves the menu open; Escape closes it.
        std::vector<Step> retype;
        // The list named retype hides the method of that name in this function, so the method
        // can't be called from here on. The text goes to the menu's search, which the last scene
        // left focused.
        retype.push_back([this](gui::Context&) { push_text("num"); });
        retype.push_back([this](gui::Context&) { push_enter(); });
        retype.push_back([this](gui::Context&) {
            check(m_app->inspector().menu.has_value(), "Enter on the current type leaves the menu open");
            push_chord(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        });
        retype.push_back([this](gui::Context&) {
            if (waiting_for(!m_app->inspector().menu))
                return;
            check(!m_app->inspector().menu, "Escape closes the menu");
            // SPECS has no entry for Pages, so one found here could only have been recorded while
            // the app ran, for instance by picking the type it already had.
            bool typed = false;
            for (auto const& spec : m_app->settings().suggested_properties)
                typed = typed || spec.name == "Pages";
            check(!typed, "the settings record no type for Pages");
        });
        // The menu's Rename turns the name into a field.
        click(
            retype, [] { return part("title", "name"); }, "the title's name");
        // The entry is found by its label, and only once the menu has been drawn. Its centre is
        // kept in m_place for the press and release that follow.
        retype.push_back([this](gui::Context& ctx) {
            std::optional<gui::Rect> const at = labelled(ctx, "Rename");
            if (waiting_for(at.has_value()))
                return;
            check(at.has_value(), "the menu offers Rename");
            m_place = at ? at->center() : gui::Pos2 { 1.0f, 1.0f };
            push_motion(m_place);
        });
        retype.push_back([this](gui::Context&) { push_button(m_place, true); });
        retype.push_back([this](gui::Context&) { push_button(m_place, false); });
        retype.push_back([this](gui::Context& ctx) {
            if (waiting_for(m_app->inspector().renaming.has_value() && gui::has_focus(ctx, part("title", "rename"))))
                return;
            check(m_app->inspector().renaming == std::optional<std::string>("title"), "Rename starts renaming");
            check(gui::has_focus(ctx, part("title", "rename")), "the rename field has the keyboard");
        });
        // Ends with the rename field still open so that the picture shows it; the Escape that
        // leaves it is the first step of the next scene.
        m_scenes.push_back({ "rename", std::move(retype) });

        // Escape leaves the name as it was; then a hand drags "due" below
        // "count" by its grip and holds it there.
        std::vector<Step> dragging;
        dragging.push_back([this](gui::Context&) { push_chord(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); });
        dragging.push_back([this](gui::Context& ctx) {
            if (waiting_for(!m_app->inspector().renaming))
                return;
            check(!m_app->inspector().renaming, "Escape ends the rename");
            // The pointer rests on the row's name first, and the grips' places are read one step
            // later, with the row already under the pointer.
            hand(move_to(m_x, pixels(centre_of(ctx, part("due", "name")))));
        });
        dragging.push_back([this](gui::Context& ctx) {
            m_place = centre_of(ctx, part("due", "grip"));
            m_target = centre_of(ctx, part("count", "grip"));
            hand(move_to(m_x, pixels(m_place)));
        });
        dragging.push_back([this](gui::Context&) { hand("mousedown 1"); });
        // A short move of 8 with the button down comes before the long one, so the drag starts on
        // the row's own grip. The long move keeps x and stops 20 below the centre of the count
        // grip: with that centre at y = 300 it ends at 320, past "count", so "due" lands after it.
        dragging.push_back([this](gui::Context&) { hand(move_to(m_x, pixels({ m_place.x, m_place.y + 8.0f }))); });
        dragging.push_back([this](gui::Context&) { hand(move_to(m_x, pixels({ m_place.x, m_target.y + 20.0f }))); });
        dragging.push_back([this](gui::Context&) {
            if (waiting_for(m_app->inspector().dragging.has_value()))
                return;
            // Rows count from zero in the note's order: title is 0, tags 1, due 2. The index stays
            // that of the row being dragged while it hovers elsewhere.
            check(m_app->inspector().dragging == std::optional<std::size_t>(2), "the grip drags the due row");
        });
        m_scenes.push_back({ "drag", std::move(dragging) });

        fs::path const empty = m_notes / "Empty.md";
        fs::path const open_note = m_notes / "Open.md";
        // The button is released here and not in the drag scene, which has to end with the row
        // still held for its picture.
        m_scenes.push_back({ "empty",
            { [this](gui::Context&) { hand("mouseup 1"); },
                [this](gui::Context&) {
                    if (waiting_for(!m_app->inspector().dragging))
                        return;
                    check(!m_app->inspector().dragging, "letting go ends the drag");
                },
                [this, empty](gui::Context&) { m_app->open_looking(empty, true); },
                [this](gui::Context& ctx) {
                    // The add field alone would prove nothing, as the note before shows one too.
                    // The missing title row is what tells that the empty note has taken its place.
                    bool const shown = drawn_at(ctx, gui::id::make("inspector-new")).has_value()
                        && !drawn_at(ctx, part("title", "name"));
                    if (waiting_for(shown))
                        return;
                    check(shown, "a note without properties shows no rows and can add one");
                } } });
        m_scenes.push_back({ "unclosed",
            { [this, open_note](gui::Context&) { m_app->open_looking(open_note, true); },
                [this](gui::Context& ctx) {
                    // Relies on following the empty note, which does show an add field: its
                    // disappearance means the unclosed note is now the one displayed.
                    bool const gone = !drawn_at(ctx, gui::id::make("inspector-new"));
                    if (waiting_for(gone))
                        return;
                    check(gone, "an unclosed block offers no add field");
                } } });
    }

    // Reads the picker's open flag from the gui's memory, kept under the picker's id. A picker
    // that was never opened has no entry and counts as closed.
    static bool open(gui::Context& ctx, gui::Id id)
    {
        return gui::memory_of(ctx).get_copy<bool>(gui::id::child(id, "open")).value_or(false);
    }

    // The window's name for xdotool, set in the initialiser list before any step exists and used
    // by every pointer move made by hand.
    std::string const m_x;
    // Where the pointer goes next, in the gui's coordinates. One step sets it and later ones use
    // it, so steps that share it must stay together; pixels() converts it for xdotool.
    gui::Pos2 m_place;
    gui::Pos2 m_target;
};

// The value of the first property whose key matches exactly, case included, or nullopt when there
// is none. It returns a copy, so the result doesn't depend on `front` staying alive.
std::optional<props::Value> value_of(props::FrontMatter const& front, std::string_view name)
{
    for (props::Property const& p : front.properties)
        if (p.key == name)
            return p.value;
    return std::nullopt;
}

int run_check(Arguments const& args)
{
    // Has to outlive the whole function, since the notes are read back from this home after the
    // window has closed. Each setting is a name, a tab and its value on a line of its own.
    Home const home(args.get("--vault"),
        "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\nsuggested_properties\t" + SPECS + "\n");
    fs::path const note = home.notes / "Props.md";
    // Each stream is a temporary that is closed at the end of its statement, so the notes are on
    // disk before the window starts. Binary mode keeps the line ends as written, which the
    // comparisons below depend on.
    std::ofstream(note, std::ios::binary) << NOTE;
    std::ofstream(home.notes / "Keys.md", std::ios::binary) << KEYS;
    std::ofstream(home.notes / "Empty.md", std::ios::binary) << "# Nothing above\n";
    std::ofstream(home.notes / "Open.md", std::ios::binary) << "---\ntitle: Open\nNo closing line.\n";

    int const code = run_checks(driven_by<Driver>(home.notes, args.get("OUT_PREFIX")), TOP_LEFT);
    // After a skip nothing has edited the notes, so comparing them would only report false
    // failures.
    if (code == SKIP)
        return code;
    std::string const text = read_file(note);
    props::FrontMatter const front = props::FrontMatter::parse(text);
    struct Expected {
        char const* name;
        props::Value value;
    };
    // What the front matter must hold after normalising, which is often not what was typed.
    // "updated" is left out because saving may rewrite it; the count of fourteen below still
    // notices if it is lost or doubled.
    Expected const expected[] = {
        { "title", props::Text("Plan B") },
        { "count", props::Text("+7") },
        { "done", props::Text("true") },
        { "due", props::Text("2024-02-31") },
        { "when", props::Text("2024-05-01T09:30Z") },
        { "aliases", props::List { "a", "b" } },
        { "tags", props::List { "x", "y" } },
        { "parent", props::Text("[[Plan]]") },
        { "site", props::Text("https://example.com") },
        { "color", props::Text("blue") },
        { "icon", props::Text("chevron-down") },
        { "mood", props::Text("high") },
        { "created", props::Text("2024-01-01") },
    };
    for (Expected const& e : expected) {
        std::optional<props::Value> const got = value_of(front, e.name);
        // A missing property comes back as nullopt, which equals no value, so it fails here with
        // its name in the message.
        check(got == e.value, std::string("the note's ") + e.name + " holds what was set");
    }
    check(front.properties.size() == 14, "the note still has its fourteen properties");
    check(text.ends_with("# Plan\n\nThe week ahead.\n"), "the note's body is as it was");

    // The keyboard's property after the others, "due" moved below "count";
    // saving added "updated" after them.
    std::string const keys = read_file(home.notes / "Keys.md");
    props::FrontMatter const keyed = props::FrontMatter::parse(keys);
    std::vector<std::string> order;
    for (props::Property const& p : keyed.properties)
        order.push_back(p.key);
    // From title, tags, due, done, count, adding "Pages" puts it last; moving "due" below "count"
    // gives title, tags, done, count, due, Pages. Both the drop position and the place of new
    // properties are tested by this one comparison.
    check(order == std::vector<std::string> { "title", "tags", "done", "count", "due", "Pages", "updated" },
        "the second note's rows are in the dragged order, the new one in place");
    check(value_of(keyed, "Pages") == props::Value(props::Text("12")), "the new property holds what was typed");
    check(keys.ends_with("---\nTried with the keyboard.\n"), "the second note's body is as it was");
    // Printed when any check so far has failed, including those made in the window, so the log
    // shows the saved text next to the failure.
    if (keys.find("Pages") == std::string::npos || outcome() != 0)
        std::printf("the second note as saved:\n%s\n", keys.c_str());
    // Compared as a whole and not parsed: opening a note whose block never closes must not change
    // a byte of it.
    check(read_file(home.notes / "Open.md") == "---\ntitle: Open\nNo closing line.\n",
        "the unclosed note is left as written");
    if (outcome() != 0)
        std::printf("the note as saved:\n%s\n", text.c_str());
    return outcome();
}

} // namespace properties_checks

int wendle_check::properties_main(int argc, char** argv)
{
    // run_check asks for its arguments by the names in this usage text, such as OUT_PREFIX and
    // --theme, so the two have to be changed together.
    return check_main(argc, argv,
        { .usage = "wendle_app_checks properties OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = properties_checks::OWN_DISPLAY },
        properties_checks::run_check);
}
