// Edits a note's properties in wendle's real window as a new user does,
// with clicks and keys pushed into the window system's queue: a note holding
// one property of each of the fourteen types, the properties panel open, and
// each value changed through its own control (a field typed into and
// committed with Enter, one reached with Tab, the checkbox, chips' add
// fields, the choice's list, the colour swatches and the icon search). An
// open picker closes on Escape. Once the window closes, the note's front
// matter holds the normalised values.
//   wendle_app_checks properties OUT_PREFIX --theme dark|light --vault FIXTURE
// Writes OUT_PREFIX_panel.png, _colors.png, _icons.png and _edited.png.
// Exits 77 (a skip for CTest) without a display, 1 when a check fails.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/inspector.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace props = wendle_core::markdown::properties;
using wendle_ui::inspector::row_id;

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

constexpr char const* SPECS = "title:text, tags:tags, aliases:list, color:color, icon:icon, status:text, "
                              "created:created, updated:updated, mood:choice=low|high";

gui::Id part(std::string_view name, std::string_view salt)
{
    return gui::id::child(row_id(name), salt);
}
gui::Id field_label(std::string_view name, std::string_view salt = "field")
{
    return gui::id::child(part(name, salt), "label");
}
gui::Id picker(std::string_view name, std::string_view which)
{
    return part(name, which);
}

class Driver final : public Scenes {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix)
        : Scenes(std::move(inner), window, std::move(notes), std::move(prefix), 3000, true)
    {
        scenes();
    }

private:
    void push_enter() { push_chord(SDLK_RETURN, SDL_SCANCODE_RETURN); }

    // A click on what `id` names, over three frames: onto it, down, up. The
    // place is read when the first step runs.
    void click(std::vector<Step>& steps, std::function<gui::Id()> id, std::string what)
    {
        auto place = std::make_shared<gui::Pos2>();
        steps.push_back([this, id, what, place](gui::Context& ctx) {
            std::optional<gui::Rect> const at = drawn_at(ctx, id());
            // A write re-lays the panel out: the row may come back frames later.
            if (waiting_for(at.has_value()))
                return;
            check(at.has_value(), what + " is on screen");
            *place = at ? at->center() : gui::Pos2 { 1.0f, 1.0f };
            push_motion(*place);
        });
        steps.push_back([this, place](gui::Context&) { push_button(*place, true); });
        steps.push_back([this, place](gui::Context&) { push_button(*place, false); });
    }
    // Clicks a field's label, selects what it holds and types `text`, then Enter.
    void retype(std::vector<Step>& steps, std::string name, std::string salt, std::string text)
    {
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
        m_scenes.push_back({ "panel",
            { [this, note](gui::Context&) {
                 m_app->open_looking(note, true);
                 m_app->show_panel("properties");
             },
                [](gui::Context& ctx) {
                    for (char const* name : { "title", "count", "done", "due", "when", "aliases", "tags", "parent",
                             "site", "color", "icon", "mood", "created", "updated" })
                        check(drawn_at(ctx, part(name, "remove")).has_value(),
                            std::string("the panel has a row for ") + name);
                } } });

        std::vector<Step> edits;
        retype(edits, "title", "field", "Plan B");
        retype(edits, "count", "field", "+7");
        retype(edits, "count", "field", "12 kg");
        // The checkbox takes the keyboard with its click: Tab twice (past its
        // remove button) reaches the date, whose Enter opens it for typing.
        click(
            edits, [] { return part("done", "field"); }, "the done checkbox");
        edits.push_back([this](gui::Context&) { push_chord(SDLK_TAB, SDL_SCANCODE_TAB); });
        edits.push_back([this](gui::Context&) { push_chord(SDLK_TAB, SDL_SCANCODE_TAB); });
        edits.push_back([this](gui::Context& ctx) {
            if (waiting_for(gui::has_focus(ctx, field_label("due"))))
                return;
            check(gui::has_focus(ctx, field_label("due")), "Tab reaches the date field");
            push_enter();
        });
        edits.push_back([this](gui::Context&) {
            push_text("2024-02-31");
            push_enter();
        });
        retype(edits, "when", "field", "2024-05-01");
        retype(edits, "when", "field", "2024-05-01T09:30Z");
        click(
            edits, [] { return field_label("aliases", "add"); }, "the aliases' add field");
        edits.push_back([this](gui::Context&) {
            push_text("b, a");
            push_enter();
        });
        click(
            edits, [] { return field_label("tags", "add"); }, "the tags' add field");
        edits.push_back([this](gui::Context&) {
            push_text(" #x, ##y ");
            push_enter();
        });
        retype(edits, "parent", "field", "Plan");
        retype(edits, "site", "field", "https://example.com");
        click(
            edits, [] { return part("mood", "field"); }, "the mood choice");
        edits.push_back([this](gui::Context& ctx) {
            // The list's second row, under the pill.
            std::optional<gui::Rect> list;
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
            m_place = { list->center().x, list->min.y + 6.0f + 30.0f + 15.0f };
            push_motion(m_place);
        });
        edits.push_back([this](gui::Context&) { push_button(m_place, true); });
        edits.push_back([this](gui::Context&) { push_button(m_place, false); });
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
        pick_icon.push_back([this](gui::Context& ctx) {
            check(!open(ctx, picker("color", "swatches")), "Escape closes the colour picker");
        });
        m_scenes.push_back({ "edited", std::move(pick_icon) });
    }

    static bool open(gui::Context& ctx, gui::Id id)
    {
        return gui::memory_of(ctx).get_copy<bool>(gui::id::child(id, "open")).value_or(false);
    }

    gui::Pos2 m_place;
};

std::optional<props::Value> value_of(props::FrontMatter const& front, std::string_view name)
{
    for (props::Property const& p : front.properties)
        if (p.key == name)
            return p.value;
    return std::nullopt;
}

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"),
        "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\nsuggested_properties\t" + SPECS + "\n");
    fs::path const note = home.notes / "Props.md";
    std::ofstream(note, std::ios::binary) << NOTE;

    int const code = run_checks(driven_by<Driver>(home.notes, args.get("OUT_PREFIX")));
    if (code == SKIP)
        return code;
    std::string const text = read_file(note);
    props::FrontMatter const front = props::FrontMatter::parse(text);
    struct Expected {
        char const* name;
        props::Value value;
    };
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
        check(got == e.value, std::string("the note's ") + e.name + " holds what was set");
    }
    check(front.properties.size() == 14, "the note still has its fourteen properties");
    check(text.ends_with("# Plan\n\nThe week ahead.\n"), "the note's body is as it was");
    if (outcome() != 0)
        std::printf("the note as saved:\n%s\n", text.c_str());
    return outcome();
}

} // namespace

int wendle_check::properties_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks properties OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = "WENDLE_PROPERTIES_CHECK_OWN_DISPLAY",
            .needs = {} },
        run_check);
}
