// The keyboard alone in wendle's real window, through a table of surfaces
// walked one after the other in one window: the main window, every page of
// the settings and every kind of dialog the application asks its questions
// with. On each, Tab is pressed until the focus comes round to where it
// started, and after every press the control the keyboard reached must show
// in full where it can show (its page scrolled to it) and carry the focus
// ring (a text field shows its own, and its caret). A dialog opens with the
// keyboard on its default button unless that one is dangerous or a field of
// the dialog took it; Shift+Tab walks the same stops back. In the main
// window, F6 goes from the note to its tab strip, the sidebar and back; on a
// settings page, a dropdown opened with Space is walked with the arrows and
// picked from with Enter, and Page Down and End scroll the page. Tab reaches
// every command of the Keybindings page, the vault menu's rows move by the
// arrows, and once a dialog closes the keyboard is where it was before.
//   wendle_app_checks focus_walk OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_<surface>.png (the surface at its last stop, its ring)
// to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display, 1 when a check fails.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/empty_state.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/remote/connect.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace focus_walk_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace pending = wendle_app::app::pending;
using Role = gui::accessibility::Role;
constexpr char const* OWN_DISPLAY = "WENDLE_FOCUS_WALK_CHECK_OWN_DISPLAY";
// More stops than any surface has, past the Keybindings page's two or three
// a command: a walk that doesn't come round by then is lost.
constexpr int MOST_STOPS = 220;
constexpr int STOPS_A_COMMAND = 3;

// One surface of the table: how it is opened and what its walk holds to.
struct Surface {
    std::string name;
    enum class Kind : std::uint8_t { Window, Page, Dialog } kind;
    std::function<void(wendle_app::app::WendleApp&, gui::Context&)> open;
};

// A plugin's manifest for the install question: the sample plugins'.
wendle_plugin::manifest::Manifest sample_manifest()
{
    for (wendle_plugin::installed::Installed const& p : wendle_app::demo::sample_plugins())
        if (p.manifest)
            return *p.manifest;
    std::fprintf(stderr, "the sample plugins have no manifest\n");
    std::abort();
}

// Every kind of question, so a new kind without a row fails here.
std::vector<Surface> dialogs(fs::path const& notes)
{
    fs::path const note = notes / "Welcome.md";
    fs::path const other = notes / "Plan.canvas";
    auto asked = [](std::string name, wendle_app::app::Pending question) {
        return Surface { std::move(name), Surface::Kind::Dialog,
            [question = std::move(question)](
                wendle_app::app::WendleApp& app, gui::Context&) { app.set_pending(question); } };
    };
    wendle_app::app::Approval approval;
    approval.title = "Let “Tasks” run?";
    approval.line = "It's a plugin you installed. It asks for:";
    approval.heading = "WHAT IT MAY DO";
    approval.items = { { "Read your notes", {}, wendle_ui::icons::Icon::Builtin::File, false },
        { "Reach the web", { "api.example.com" }, wendle_ui::icons::Icon::Builtin::Link, true } };
    wendle_core::templates::Ask const question { wendle_core::templates::Prompt { "Who is it with?", "" } };
    wendle_core::templates::Ask const choice { wendle_core::templates::Suggester {
        "Which room", { "Lantern", "Lamp" }, { "lantern", "lamp" } } };
    std::vector<Surface> out {
        asked("close_unsaved", pending::CloseUnsaved { "The disk is full.", 0 }),
        asked("quit_unsaved", pending::QuitUnsaved { { "Welcome: the disk is full." } }),
        asked("switch_unsaved", pending::SwitchUnsaved { notes.parent_path() / "Other", { "Welcome: full." } }),
        asked("trash", pending::Trash { note }),
        asked("trash_many", pending::TrashMany { { note, other } }),
        asked("delete_now", pending::DeleteNow { { note } }),
        asked("forget", pending::Forget { { "1700000000-welcome" } }),
        asked("unlinked", pending::UnlinkedAttachments { { notes / "attachments" / "old.png" }, 123456 }),
        asked("approve", pending::Approve { "acme.tasks", approval }),
        asked("install",
            pending::Install { "Install “Tasks”?", "Signed by a key you haven't seen before.", std::nullopt,
                wendle_plugin::package::Package { .manifest = sample_manifest() } }),
        asked("remove", pending::Remove { "acme.tasks", "Remove “Tasks”?", "Its data can go with it." }),
        asked("open_outside", pending::OpenOutside { "https://example.com", false }),
        asked("fill", pending::Fill { "Meeting", { question, choice }, { "", "lantern" }, 1 }),
        asked("unlock", pending::Unlock { notes.parent_path() / "Secrets.wvault", "", false, false }),
        asked("opening", pending::Opening { notes.parent_path() / "Secrets.wvault" }),
        asked("new_vault", pending::NewVault { notes.parent_path() / "Team.wvault", "", "", false, std::nullopt }),
        asked("change_passphrase", pending::ChangePassphrase { std::nullopt, "", "" }),
        asked("connect_who", pending::Connect { wendle_app::remote::sample(false) }),
        asked("connect_pick", pending::Connect { wendle_app::remote::sample(true) }),
    };
    static_assert(std::variant_size_v<wendle_app::app::Pending> == 18, "a new kind of question gets a row here");
    return out;
}

enum class Stage { Opening, Showing, Walking, Back, Closing, Regions, Dropdown, Paging, VaultMenu, Done };

// The control the keyboard is on in the main window before a dialog opens:
// the sidebar's vault button.
gui::Id vault_button()
{
    return gui::id::make("sb-vault");
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
        , m_window_id(SDL_GetWindowID(window))
    {
        m_surfaces.push_back({ "window", Surface::Kind::Window, {} });
    }

private:
    Surface const& surface() const { return m_surfaces[m_at]; }

    void tab(bool back = false)
    {
        push_key(m_window_id, SDLK_TAB, SDL_SCANCODE_TAB, 0, back ? KMOD_LSHIFT : KMOD_NONE);
        pressed();
    }

    void pressed()
    {
        m_pressed_from = m_focus;
        m_frames_since = 0;
        m_still = 0;
        m_moved_at.reset();
    }

    // The key has landed: it moved the focus and the control the focus is
    // on has stood still for two frames, wherever the scroll put it; a key
    // that moves no focus has had a few frames. Two, because a field that
    // hands the keyboard on itself does so after the controls above it
    // were laid out: the page scrolls for the one it reached in the frame
    // after, which shows it where it stood before once more.
    bool landed(gui::Context& ctx)
    {
        ++m_frames_since;
        if (!m_moved_at && gui::focused_id(ctx) != m_pressed_from)
            m_moved_at = m_frames_since;
        std::optional<gui::ui_state::ShownFocus> const shown = gui::shown_focus(ctx);
        std::optional<gui::Rect> const at = shown ? std::optional(shown->rect) : std::nullopt;
        m_still = at == m_last_shown ? m_still + 1 : 0;
        m_last_shown = at;
        ctx.request_repaint();
        return (m_moved_at && m_frames_since - *m_moved_at >= 2 && m_still >= 2) || m_frames_since >= 16;
    }

    std::string name_of(gui::Context& ctx, gui::Id id) const
    {
        gui::accessibility::Node const* node = gui::access_node(ctx, id);
        if (!node)
            return "an unnamed control";
        return std::string(gui::accessibility::role_name(node->role)) + " \"" + node->label + "\"";
    }

    bool keeps_keys(gui::Context& ctx, gui::Id id) const
    {
        gui::accessibility::Node const* node = gui::access_node(ctx, id);
        return node && (node->role == Role::TextInput || node->role == Role::MultilineTextInput);
    }

    // What the keyboard's stop shows: in full where it can show, ringed.
    void look_at_stop(gui::Context& ctx)
    {
        std::optional<gui::ui_state::ShownFocus> const f = gui::shown_focus(ctx);
        if (!f) {
            m_faults.push_back("stop " + std::to_string(m_stops) + ": nothing has the keyboard");
            return;
        }
        m_seen.insert(f->id.value);
        bool const note = m_editor && f->id == *m_editor;
        bool const field = keeps_keys(ctx, f->id);
        // A control is drawn on the middle of its rectangle, which may be a
        // whole row high: that middle, 30 points at most, must show.
        gui::Rect const rect = f->rect;
        float const half = std::min(rect.height(), 30.0f) / 2.0f;
        gui::Rect const middle { { rect.min.x, rect.center().y - half }, { rect.max.x, rect.center().y + half } };
        gui::Rect const room = f->visible.expand(1.0f);
        bool const whole = middle.width() <= room.width() ? room.contains(middle.min) && room.contains(middle.max)
                                                          : room.contains(middle.center());
        auto const span = [](gui::Rect r) {
            char text[96];
            std::snprintf(text, sizeof text, "(%.0f, %.0f)-(%.0f, %.0f)", r.min.x, r.min.y, r.max.x, r.max.y);
            return std::string(text);
        };
        // A control standing for a settings row brings the row's label and
        // description into sight with it, on each axis where the row fits.
        if (whole && f->row) {
            gui::Rect const row = *f->row;
            bool const across = row.width() > room.width() || (row.min.x >= room.min.x && row.max.x <= room.max.x);
            bool const down = row.height() > room.height() || (row.min.y >= room.min.y && row.max.y <= room.max.y);
            if (!across || !down) {
                m_faults.push_back(name_of(ctx, f->id) + "'s row is cut off at stop " + std::to_string(m_stops)
                    + ": the row at " + span(row) + ", showing in " + span(f->visible));
                if (!std::exchange(m_shot_fault, true))
                    screenshot(ctx, surface().name + "_row_cut");
            }
        }
        if (!whole) {
            m_faults.push_back(name_of(ctx, f->id) + " is out of sight at stop " + std::to_string(m_stops)
                + ": drawn at " + span(rect) + ", showing in " + span(f->visible));
            if (!std::exchange(m_shot_fault, true))
                screenshot(ctx, surface().name + "_out_of_sight");
        }
        if (!f->ring && !field && !note)
            m_faults.push_back(name_of(ctx, f->id) + " has no ring at stop " + std::to_string(m_stops));
    }

    void report(gui::Context& ctx, std::string const& what)
    {
        std::string faults;
        for (std::size_t i = 0; i < m_faults.size() && i < 6; ++i)
            faults += (i ? "; " : ": ") + m_faults[i];
        check(m_faults.empty(), surface().name + ": " + what + faults);
        m_faults.clear();
        (void)ctx;
    }

    void next_surface(gui::Context& ctx)
    {
        m_shot_fault = false;
        if (++m_at < m_surfaces.size()) {
            // The dialogs are asked over the window, the settings closed.
            if (surface().kind != Surface::Kind::Page)
                m_app->modals_mut().settings = false;
            next(Stage::Showing);
            m_opened = false;
            return;
        }
        // The walks are done: F6's regions, a dropdown, page keys.
        m_app->clear_pending();
        m_app->modals_mut().settings = false;
        (void)ctx;
        m_part = 0;
        m_frames_since = -1;
        next(Stage::Regions);
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            if (!opened())
                return;
            m_app->open_settings();
            auto const& page = m_app->settings_screen().page;
            if (!page)
                return;
            for (auto const& p : page->pages) {
                std::string const id(p->id());
                m_surfaces.push_back({ "settings_" + id, Surface::Kind::Page,
                    [id](wendle_app::app::WendleApp& app, gui::Context&) { app.open_page(id); } });
            }
            for (Surface& d : dialogs(m_notes))
                m_surfaces.push_back(std::move(d));
            m_app->modals_mut().settings = false;
            next(Stage::Showing);
            return;
        }
        case Stage::Showing: {
            // A dialog is asked while the keyboard is on a control of the
            // window, where it is to be once the dialog has closed.
            if (!m_opened && surface().kind == Surface::Kind::Dialog && !m_primed) {
                gui::request_focus(ctx, vault_button());
                m_primed = true;
                ctx.request_repaint();
                return;
            }
            if (!m_opened) {
                if (surface().kind == Surface::Kind::Dialog) {
                    m_before = gui::focused_id(ctx);
                    check(m_before == vault_button(),
                        surface().name + ": before it opens, the keyboard is on the vault button");
                }
                m_primed = false;
                if (surface().open)
                    surface().open(*m_app, ctx);
                m_opened = true;
                m_shown_frames = 0;
                return;
            }
            // A few frames for what opened to settle: a dialog with a field
            // gives it the keyboard in its second.
            if (++m_shown_frames < 4) {
                ctx.request_repaint();
                return;
            }
            if (surface().kind == Surface::Kind::Dialog) {
                std::optional<gui::Id> const focused = gui::focused_id(ctx);
                gui::Id const first = gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 0 });
                gui::accessibility::Node const* button = gui::access_node(ctx, first);
                bool const field = focused && keeps_keys(ctx, *focused);
                // A key typed as it opens must answer nothing: a dialog of
                // buttons gives none of them the keyboard.
                if (!field && button)
                    check(!focused, surface().name + " opens with the keyboard on none of its buttons");
            }
            if (surface().kind == Surface::Kind::Window) {
                wendle_app::app::Tab const* front = m_app->front_tab();
                if (front && front->editor)
                    m_editor = gui::Id { front->editor->id };
                // An empty window brings its rows in one after another: the
                // walk is of the window they are all in, or a row coming in
                // halfway through would be passed by Tab and met by Shift+Tab.
                if (m_app->tabs().empty()) {
                    for (std::uint64_t row = 0; row < wendle_app::app::empty_state::ROWS.size(); ++row) {
                        if (!gui::access_node(ctx, gui::id::child(gui::id::make("empty-state-row"), row))) {
                            ctx.request_repaint();
                            return;
                        }
                    }
                }
            }
            // The walk starts from nothing focused, as a fresh surface.
            if (std::optional<gui::Id> const f = gui::focused_id(ctx); f && surface().kind != Surface::Kind::Dialog)
                gui::surrender_focus(ctx, *f);
            m_first.reset();
            m_stops = 0;
            m_seen.clear();
            m_focus = gui::focused_id(ctx);
            tab();
            next(Stage::Walking);
            return;
        }
        case Stage::Walking: {
            if (!landed(ctx))
                return;
            std::optional<gui::Id> const now = gui::focused_id(ctx);
            m_focus = now;
            if (now && m_first && *now == *m_first) {
                report(ctx, "Tab came round after " + std::to_string(m_stops) + " stops, each in sight and ringed");
                if (surface().name == "settings_keybindings")
                    every_command_reached();
                screenshot(ctx, surface().name);
                // Back the same way, a few stops.
                m_back_left = std::min(m_stops, 6);
                tab(true);
                next(Stage::Back);
                return;
            }
            if (!m_first)
                m_first = now;
            ++m_stops;
            look_at_stop(ctx);
            if (m_stops > most_stops()) {
                report(ctx, "Tab never came round");
                next(Stage::Closing);
                return;
            }
            // The note keeps Tab for itself: F6 takes the keyboard on.
            if (m_editor && now == *m_editor) {
                push_key(m_window_id, SDLK_F6, SDL_SCANCODE_F6);
                pressed();
                return;
            }
            tab();
            return;
        }
        case Stage::Back: {
            if (!landed(ctx))
                return;
            m_focus = gui::focused_id(ctx);
            if (!m_focus || !m_seen.contains(m_focus->value))
                m_faults.push_back(
                    "Shift+Tab reached " + (m_focus ? name_of(ctx, *m_focus) : "nothing") + ", which Tab never did");
            else
                look_at_stop(ctx);
            if (--m_back_left > 0 && !(m_editor && m_focus == *m_editor)) {
                tab(true);
                return;
            }
            report(ctx, "Shift+Tab walks back through the same stops");
            next(Stage::Closing);
            return;
        }
        case Stage::Closing:
            if (surface().kind == Surface::Kind::Dialog) {
                if (m_app->pending()) {
                    if (!m_escaped) {
                        push_key(m_window_id, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
                        m_escaped = true;
                    }
                    if (!waiting_for(false))
                        check(false, surface().name + ": Escape closes it");
                    return;
                }
                m_escaped = false;
                // A frame or two for the window to take the keyboard back.
                if (++m_closed_frames < 4) {
                    ctx.request_repaint();
                    return;
                }
                m_closed_frames = 0;
                std::optional<gui::Id> const now = gui::focused_id(ctx);
                check(m_before && now == m_before,
                    surface().name + ": once it closes, the keyboard is back on "
                        + (m_before ? name_of(ctx, *m_before) : "nothing") + " (it is on "
                        + (now ? name_of(ctx, *now) : "nothing") + ")");
            }
            next_surface(ctx);
            return;
        case Stage::Regions:
            regions(ctx);
            return;
        case Stage::Dropdown:
            dropdown(ctx);
            return;
        case Stage::Paging:
            paging(ctx);
            return;
        case Stage::VaultMenu:
            vault_menu(ctx);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // Steps of a scripted part, one key a step once the last has landed.
    bool ready(gui::Context& ctx)
    {
        if (m_frames_since < 0)
            return true;
        if (!landed(ctx))
            return false;
        m_frames_since = -1;
        return true;
    }

    void press(SDL_Keycode key, SDL_Scancode code, Uint16 mod = KMOD_NONE)
    {
        push_key(m_window_id, key, code, 0, mod);
        pressed();
        ++m_part;
    }

    std::string region_of(gui::Context& ctx)
    {
        std::optional<gui::Id> const f = gui::focused_id(ctx);
        if (!f)
            return "nowhere";
        if (m_editor && *f == *m_editor)
            return "note";
        std::optional<gui::Rect> const at = gui::state(ctx).previous_rect(*f);
        if (!at)
            return "nowhere";
        for (wendle_app::app::Placed const& placed : m_app->placed())
            if (placed.strip.contains(at->center()))
                return "strip";
        if (m_app->frame_areas().sidebar.contains(at->center()))
            return "sidebar";
        return "elsewhere";
    }

    // F6: the note, its tab strip, the sidebar and back; Shift+F6 back.
    void regions(gui::Context& ctx)
    {
        if (!ready(ctx))
            return;
        m_focus = gui::focused_id(ctx);
        static char const* const EXPECTED[] = { "note", "strip", "sidebar", "note", "sidebar" };
        if (m_part == 0) {
            wendle_app::app::Tab const* front = m_app->front_tab();
            if (!front || !front->editor) {
                if (!m_asked_note) {
                    m_app->open_looking(m_notes / "Welcome.md");
                    m_asked_note = true;
                }
                if (!waiting_for(false))
                    give_up(ctx, "the window shows no note to start F6 from");
                return;
            }
            m_editor = gui::Id { front->editor->id };
            gui::request_focus(ctx, *m_editor);
            pressed();
            ++m_part;
            return;
        }
        std::string const now = region_of(ctx);
        std::size_t const at = static_cast<std::size_t>(m_part - 1);
        check(now == EXPECTED[at],
            std::string(at == 0 ? "the walk starts in the "
                    : at < 4    ? "F6 goes on to the "
                                : "Shift+F6 goes back to the ")
                + EXPECTED[at] + " (the keyboard is in: " + now + ")");
        if (at + 1 < std::size(EXPECTED)) {
            press(SDLK_F6, SDL_SCANCODE_F6, at + 1 == 4 ? KMOD_LSHIFT : KMOD_NONE);
            return;
        }
        m_part = 0;
        m_app->open_page("editor");
        next(Stage::Dropdown);
    }

    // A dropdown by keys: Space opens it, Down walks to the other row,
    // Enter picks it.
    void dropdown(gui::Context& ctx)
    {
        if (!ready(ctx))
            return;
        m_focus = gui::focused_id(ctx);
        gui::Id const pill = gui::id::make("canvas-wheel");
        switch (m_part) {
        case 0:
            if (waiting_for(drawn_at(ctx, pill).has_value()))
                return;
            m_wheel_was = m_app->settings().wheel;
            gui::request_focus(ctx, pill);
            pressed();
            ++m_part;
            return;
        case 1:
            check(m_focus == pill, "the wheel's dropdown takes the keyboard");
            press(SDLK_SPACE, SDL_SCANCODE_SPACE);
            return;
        case 2:
            press(SDLK_DOWN, SDL_SCANCODE_DOWN);
            return;
        case 3: {
            std::optional<gui::ui_state::ShownFocus> const f = gui::shown_focus(ctx);
            std::optional<gui::Rect> const at = drawn_at(ctx, pill);
            check(f && f->ring && at && f->id != pill && f->rect.min.y > at->max.y - 1.0f,
                "Down moves the ring onto the list's next row");
            screenshot(ctx, "dropdown");
            press(SDLK_RETURN, SDL_SCANCODE_RETURN);
            return;
        }
        default:
            check(m_app->settings().wheel != m_wheel_was, "Enter picks the row the ring is on");
            m_part = 0;
            m_app->open_page("general");
            next(Stage::Paging);
            return;
        }
    }

    // Page keys scroll the page the keyboard is on.
    void paging(gui::Context& ctx)
    {
        if (!ready(ctx))
            return;
        m_focus = gui::focused_id(ctx);
        gui::Id const developer = gui::id::child(gui::id::make("switch-row"), "Developer mode");
        std::optional<gui::Rect> const at = drawn_at(ctx, developer);
        switch (m_part) {
        case 0:
            if (waiting_for(at.has_value()))
                return;
            m_rest = at;
            // The keyboard on the page's first control.
            gui::request_focus(ctx, gui::id::child(gui::id::make("button-row"), "Vault folder"));
            pressed();
            ++m_part;
            return;
        case 1:
            m_rest = at;
            press(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
            return;
        case 2:
            check(at && m_rest && at->min.y < m_rest->min.y - 100.0f, "Page Down scrolls the page by a screenful");
            press(SDLK_END, SDL_SCANCODE_END);
            return;
        case 3:
            check(at && at->max.y < ctx.screen_rect().max.y, "End scrolls the page's last rows into sight");
            m_rest = at;
            press(SDLK_HOME, SDL_SCANCODE_HOME);
            return;
        default:
            check(at && m_rest && at->min.y > m_rest->min.y + 100.0f, "Home scrolls back to the page's top");
            m_part = 0;
            m_app->modals_mut().settings = false;
            next(Stage::VaultMenu);
            return;
        }
    }

    // The label of the control the keyboard is on; empty for none.
    std::string focused_label(gui::Context& ctx) const
    {
        std::optional<gui::Id> const f = gui::focused_id(ctx);
        gui::accessibility::Node const* node = f ? gui::access_node(ctx, *f) : nullptr;
        return node ? node->label : std::string();
    }

    // The vault menu by keys: Space on the vault button opens it, Down
    // goes to its first row and the next, Up back, Escape closes it.
    void vault_menu(gui::Context& ctx)
    {
        if (!ready(ctx))
            return;
        std::string const first = "Folder of notes\u2026", second = "Encrypted vault\u2026";
        switch (m_part) {
        case 0:
            if (waiting_for(drawn_at(ctx, vault_button()).has_value()))
                return;
            gui::request_focus(ctx, vault_button());
            pressed();
            ++m_part;
            return;
        case 1:
            check(gui::focused_id(ctx) == vault_button(), "the vault button takes the keyboard");
            press(SDLK_SPACE, SDL_SCANCODE_SPACE);
            return;
        case 2:
            press(SDLK_DOWN, SDL_SCANCODE_DOWN);
            return;
        case 3:
            check(focused_label(ctx) == first,
                "Down in the vault menu goes to its first row (on: \"" + focused_label(ctx) + "\")");
            press(SDLK_DOWN, SDL_SCANCODE_DOWN);
            return;
        case 4:
            check(focused_label(ctx) == second, "Down again goes to the next row (on: \"" + focused_label(ctx) + "\")");
            screenshot(ctx, "vault_menu");
            press(SDLK_UP, SDL_SCANCODE_UP);
            return;
        case 5:
            check(focused_label(ctx) == first, "Up goes back a row (on: \"" + focused_label(ctx) + "\")");
            press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
            return;
        default:
            check(gui::focused_id(ctx) == vault_button(), "Escape closes the menu, the keyboard on its button again");
            next(Stage::Done);
            return;
        }
    }

    int most_stops() const
    {
        return MOST_STOPS + STOPS_A_COMMAND * static_cast<int>(m_app->registries().commands.specs().size());
    }

    // Every command's row had the keyboard once, its last included.
    void every_command_reached()
    {
        std::vector<wendle_ui::commands::CommandSpec> const& specs = m_app->registries().commands.specs();
        std::vector<std::string> missed;
        for (wendle_ui::commands::CommandSpec const& spec : specs)
            if (!m_seen.contains(gui::id::child(gui::id::make("keys-row"), spec.id).value))
                missed.push_back(spec.title);
        std::string listed;
        for (std::size_t i = 0; i < missed.size() && i < 5; ++i)
            listed += (i ? ", " : ": ") + missed[i];
        check(!specs.empty() && missed.empty(),
            "Tab reaches every one of the Keybindings page's " + std::to_string(specs.size()) + " commands ("
                + std::to_string(missed.size()) + " missed" + listed + ")");
    }

    void give_up(gui::Context& ctx, std::string const& what)
    {
        check(false, what);
        next(Stage::Done);
        (void)ctx;
    }

    Uint32 const m_window_id;
    std::vector<Surface> m_surfaces;
    std::size_t m_at = 0;
    bool m_opened = false;
    bool m_escaped = false;
    bool m_primed = false;
    int m_closed_frames = 0;
    std::optional<gui::Id> m_before;
    int m_shown_frames = 0;
    int m_frames_since = 0;
    int m_stops = 0;
    int m_back_left = 0;
    std::optional<gui::Id> m_focus;
    std::optional<gui::Id> m_pressed_from;
    std::optional<gui::Id> m_first;
    std::optional<gui::Id> m_editor;
    std::set<std::uint64_t> m_seen;
    std::vector<std::string> m_faults;
    int m_part = 0;
    std::optional<int> m_moved_at;
    std::optional<gui::Rect> m_last_shown;
    int m_still = 0;
    bool m_shot_fault = false;
    bool m_asked_note = false;
    bool m_wheel_was = false;
    std::optional<gui::Rect> m_rest;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
        .accessible = true,
    };
    return run_checks(driven_by<Driver>(setup), TOP_LEFT);
}

} // namespace focus_walk_checks

int wendle_check::focus_walk_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks focus_walk OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = focus_walk_checks::OWN_DISPLAY,
            .needs = {} },
        focus_walk_checks::run_check);
}
