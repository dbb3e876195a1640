// The application's one pending dialog, drawn over the window each frame,
// and what its answers do.

#include "wendle_app/app/pending.hpp"

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/approvals.hpp"
#include "wendle_app/app/pending_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/templates_steps.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/dialog.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include <fmt/ranges.h>

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::dialog::ButtonKind;
using wendle_ui::dialog::Dialog;

// Emptiness is tested first, since two empty fields would otherwise pass as equal. The comparison
// is exact, so a trailing space in one field makes them differ.
std::optional<std::string_view> passphrase_problem(std::string_view passphrase, std::string_view again)
{
    if (passphrase.empty())
        return NO_PASSPHRASE;
    if (passphrase != again)
        return NOT_THE_SAME;
    return std::nullopt;
}

// A path ending in a separator has an empty last part, and "." or ".." would say nothing as a
// name, so the whole path is shown for these.
std::string vault_display_name(fs::path const& path)
{
    fs::path const last = path.filename();
    if (last.empty() || last == "." || last == "..")
        return wendle_fs::text::lossy(path);
    return wendle_fs::text::lossy(last);
}

// Draws the switch and returns whether Enter was pressed while it had the focus. `show_pending`
// takes that as the dialog's first button, so Enter confirms here rather than flipping the switch;
// Space and clicks still flip it.
bool keep_key_row(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, gui::Id id, bool& keep)
{
    // The toolkit clicks a focused control on Enter as on Space; read
    // before drawing, as the switch then has the focus still.
    bool const enter_on_switch = gui::focused_id(ui.ctx()) == id
        && std::ranges::any_of(ui.ctx().input().events(), [](gui::input::Event const& event) {
               // Releases and Enter with a modifier held don't count as confirming.
               auto const* key = std::get_if<gui::input::KeyEvent>(&event);
               return key && key->pressed && key->key == gui::input::Key::Enter && key->modifiers.is_none();
           });
    ui.add_space(10.0f);
    gui::Rect const row = ui.allocate_space({ ui.available_width(), 28.0f });
    // The 56 points held back are the 44 of the switch and a gap of 12; the floor of zero keeps a
    // very narrow row from asking for a negative width.
    auto label = wendle_ui::styled_paragraph(
        ui, kit.fonts, KEEP_LABEL, 12.5f, 420.0f, std::max(0.0f, row.width() - 56.0f), kit.theme.text);
    ui.painter().galley({ row.min.x, row.center().y - label->size().y / 2.0f }, label, kit.theme.text);
    gui::Rect const knob = gui::Rect::from_min_max({ row.max.x - 44.0f, row.min.y }, { row.max.x, row.max.y });
    // The switch works on a copy, so a flip caused by Enter can be thrown away without `keep` ever
    // changing.
    bool on = keep;
    if (kit.switch_(ui, knob, id, on) && !enter_on_switch)
        keep = on;
    return enter_on_switch;
}

// A note is shown without its extension, any other file with it, so "photo.png" stays whole. A
// path without a file name gives an empty title.
std::string title_name(fs::path const& path)
{
    if (!path.has_filename())
        return {};
    fs::path const shown = wendle_core::vault::is_note(path) ? path.stem() : path.filename();
    return wendle_fs::text::lossy(shown);
}

// The result opens a sentence in the trash dialog, as in "This note can be put back from Recently
// deleted", so it has to read as a subject.
std::string item_kind(fs::path const& path, bool folder)
{
    if (folder)
        return "This folder and everything in it";
    return wendle_core::vault::is_note(path) ? "This note" : "This file";
}

// Units step at 1024 and megabytes are the largest: 500 gives "500 B", 2048 gives "2 KB", 1572864
// gives "1.5 MB". Just under a megabyte, rounding can show "1024 KB".
std::string size_text(std::uint64_t bytes)
{
    if (bytes < 1024)
        return fmt::format("{} B", bytes);
    if (bytes < 1024 * 1024)
        return fmt::format("{:.0f} KB", static_cast<double>(bytes) / 1024.0);
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1048576.0);
}

// Builds the dialogs that need nothing but the question's own data. The order of the buttons is a
// contract with `resolve_pending`, which gets the index of the one pressed: reordering them here
// changes what an answer does.
std::optional<Dialog> confirmation(Pending const& pending)
{
    using Icon = wendle_ui::icons::Icon;
    // Shared by closing, quitting and switching: 0 tries the save again, 1 goes ahead without it,
    // and 2 matches no branch in `resolve_pending`, so everything stays as it was.
    auto unsaved = [](std::string_view title, std::string_view problems, std::string_view anyway,
                       std::string_view cancel) {
        Dialog d;
        d.icon = Icon::Info;
        d.title = std::string(title);
        d.text = fmt::format("{}\n\nYour changes are still here. Going ahead without saving loses them.", problems);
        d.buttons = { { std::string(TRY_AGAIN), ButtonKind::Primary }, { std::string(anyway), ButtonKind::Danger },
            { std::string(cancel), ButtonKind::Plain } };
        d.enter = true;
        return d;
    };
    // Shared by the trash and delete questions: 0 does it, 1 is Cancel. Title and text are taken
    // by value so that freshly formatted strings can be moved in.
    auto deleting = [](std::string title, std::string text, std::string_view act) {
        Dialog d;
        d.icon = Icon::Trash;
        d.title = std::move(title);
        d.text = std::move(text);
        d.buttons = { { std::string(act), ButtonKind::Danger }, { "Cancel", ButtonKind::Plain } };
        d.enter = true;
        return d;
    };
    return std::visit(
        [&](auto const& p) -> std::optional<Dialog> {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, pending::CloseUnsaved>) {
                return unsaved("Couldn't save this note", p.text, "Close anyway", "Keep open");
            } else if constexpr (std::is_same_v<P, pending::QuitUnsaved>) {
                return unsaved(
                    QUIT_UNSAVED_TITLE, fmt::format("{}", fmt::join(p.problems, "\n")), QUIT_ANYWAY, "Cancel");
            } else if constexpr (std::is_same_v<P, pending::SwitchUnsaved>) {
                return unsaved(UNSAVED_TITLE, fmt::format("{}", fmt::join(p.problems, "\n")), SWITCH_ANYWAY, "Cancel");
            } else if constexpr (std::is_same_v<P, pending::Trash>) {
                return deleting(fmt::format("Move \u201c{}\u201d to Trash?", title_name(p.path)),
                    fmt::format("{} can be put back from Recently deleted for {} days.", item_kind(p.path, p.folder),
                        KEPT_DAYS),
                    "Move to Trash");
            } else if constexpr (std::is_same_v<P, pending::TrashMany>) {
                // The longer wording is used when folders are among the items, as their contents
                // go and come back with them.
                std::string text = p.folders
                    ? fmt::format(
                        "They can be put back from Recently deleted for {} days, what's in the folders with them.",
                        KEPT_DAYS)
                    : fmt::format("They can be put back from Recently deleted for {} days.", KEPT_DAYS);
                return deleting(
                    fmt::format("Move {} items to Trash?", p.paths.size()), std::move(text), "Move to Trash");
            } else if constexpr (std::is_same_v<P, pending::DeleteNow>) {
                // One item is named in full, extension included, so "plan.md" and "plan.png" can
                // be told apart before something that can't be undone.
                std::string title = p.paths.size() == 1
                    ? fmt::format("Delete \u201c{}\u201d permanently?",
                        p.paths.front().has_filename() ? wendle_fs::text::lossy(p.paths.front().filename())
                                                       : std::string())
                    : fmt::format("Delete {} items permanently?", p.paths.size());
                return deleting(std::move(title),
                    "Not to Recently deleted: it can't be put back, and its history goes with it.",
                    "Delete permanently");
            } else if constexpr (std::is_same_v<P, pending::Forget>) {
                // The question holds ids and no names, so a single item is just "it".
                std::string title = p.ids.size() == 1 ? std::string("Delete it permanently?")
                                                      : fmt::format("Delete {} items permanently?", p.ids.size());
                return deleting(std::move(title),
                    "They leave Recently deleted for good: they can't be put back, and their history goes with them.",
                    "Delete permanently");
            } else if constexpr (std::is_same_v<P, pending::UnlinkedAttachments>) {
                // Three buttons here: 0 moves them to Recently deleted, 1 lists them instead, and
                // 2 changes nothing.
                Dialog d;
                d.icon = Icon::Image;
                // The singular is written out because the verb changes along with the number.
                d.title = p.paths.size() == 1
                    ? std::string("1 attachment isn't linked from anywhere")
                    : fmt::format("{} attachments aren't linked from anywhere", p.paths.size());
                d.text = fmt::format("No note links to them and no board shows them: {} in all. Moved to Recently "
                                     "deleted, they can be put back for {} days.",
                    size_text(p.bytes), KEPT_DAYS);
                d.buttons = { { "Move to Recently deleted", ButtonKind::Danger }, { "Show them", ButtonKind::Plain },
                    { "Cancel", ButtonKind::Plain } };
                d.enter = true;
                return d;
            } else if constexpr (std::is_same_v<P, pending::OpenOutside>) {
                Dialog d;
                d.icon = Icon::Link;
                // The flag picks the warning that fits: a file may run as a program, while a link
                // goes to whichever app is registered for its kind.
                if (p.file) {
                    d.title = "Run this file?";
                    d.text = "It's a program, script or installer: opened, it runs as you, with everything you can "
                             "reach. Open it only if you trust where it came from.";
                } else {
                    d.title = "Open this link in another app?";
                    d.text = "It isn't a web or mail link: whatever app handles its kind of link gets it, and may "
                             "act on it.";
                }
                // The target is shown as it was given, so the user can read what is about to be
                // opened.
                d.footnote = p.target;
                d.buttons = { { "Open", ButtonKind::Danger }, { "Cancel", ButtonKind::Plain } };
                // Handing something to another program is never a reflex.
                d.enter = false;
                return d;
            } else {
                // The other kinds hold fields to type in or a layout of their own. `show_pending`
                // starts from an empty dialog for them and fills it in, having the question itself
                // to write to.
                return std::nullopt;
            }
        },
        pending);
}

namespace {

    // These keys serve twice, for the field's id and for the flag that it has already taken the
    // focus, so `passphrase_field` and `forget_shown` must be given the same one. The second
    // fields never ask for focus and need no constant.
    constexpr std::string_view UNLOCK_FIELD = "unlock-passphrase";
    constexpr std::string_view NEW_VAULT_FIELD = "nv-passphrase";
    constexpr std::string_view CHANGE_FIELD = "cp-passphrase";
    constexpr std::string_view NOT_SAME_YET = "Not the same yet";

    // Room enough that typing never moves a passphrase to a bigger buffer,
    // which would leave the old one behind unwiped.
    void make_room(std::string& secret)
    {
        // Runs each frame the dialog is built; once the room is there, nothing more happens.
        if (secret.capacity() < 256)
            secret.reserve(256);
    }

    // One short line of the passphrase dialogs, led by an icon when given.
    void paint_line(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, gui::Rect const& line, std::string const& text,
        gui::Color32 color, std::optional<wendle_ui::icons::Icon> icon)
    {
        // With an icon the text starts 19 points in: 14 for the square and 5 of gap. The width
        // left for the text shrinks by the same amount.
        float x = line.min.x;
        if (icon) {
            gui::Rect const square
                = gui::Rect::from_min_max({ x, line.min.y + 1.0f }, { x + 14.0f, line.min.y + 15.0f });
            gui::Painter painter = ui.painter();
            wendle_ui::widgets::paint_icon(kit.theme, painter, *icon, square, color);
            x += 19.0f;
        }
        wendle_ui::GalleyRef const galley
            = wendle_ui::styled_label(ui, kit.fonts, text, 12.5f, 450.0f, std::max(0.0f, line.max.x - x), color, false);
        ui.painter().galley({ x, line.center().y - galley->size().y / 2.0f }, galley, color);
    }

    // A field that takes the keyboard the first time its dialog shows.
    void passphrase_field(gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit, std::string_view key, std::string& text,
        std::string_view hint, bool focus)
    {
        gui::Id const id = gui::id::make(key);
        if (focus) {
            // The flag lives in the toolkit's memory between frames. Asking for focus every frame
            // instead would pull the keyboard back from the second field or the switch as soon as
            // the user moved there.
            bool& shown = gui::memory_of(ui.ctx()).get_temp_or_insert<bool>(gui::id::child(id, "shown"), false);
            if (!shown) {
                shown = true;
                gui::request_focus(ui.ctx(), id);
            }
        }
        wendle_ui::widgets::Field field(kit, id, text);
        field.hint = hint;
        // No reveal eye: Tab goes straight from the passphrase to the switch.
        field.secret = true;
        field.show(ui);
    }

    // Clears the flag set by `passphrase_field`. Without this, a dialog asked again after a
    // mismatch would open with no field focused.
    void forget_shown(gui::Context& ctx, std::string_view key)
    {
        gui::memory_of(ctx).insert_temp<bool>(gui::id::child(gui::id::make(key), "shown"), false);
    }

} // namespace

// Runs each frame: builds a dialog from the waiting question, draws it, and passes an answer to
// `resolve_pending`. Typed text is written straight into the question held in `m_pending`, which
// is how it lasts from one frame to the next.
void PendingSteps::show_pending(WendleApp& app, gui::Context& ctx)
{
    app.m_modals.pending = app.m_pending.has_value();
    if (!app.m_pending)
        return;
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    // This kind draws its own window and its codes aren't plain button indices. `resolve_pending`
    // moves the question out, so `connect` must not be touched after that call.
    if (auto* connect = std::get_if<pending::Connect>(&*app.m_pending)) {
        if (auto code = remote::show(ctx, connect->state, app.m_theme, app.m_fonts))
            app.resolve_pending(static_cast<std::size_t>(*code), ctx, app.m_now);
        return;
    }
    // Questions answered by `confirmation` arrive complete and match no branch below; the others
    // start from an empty dialog.
    Dialog dialog = confirmation(*app.m_pending).value_or(Dialog {});
    // Set from inside the body callbacks, so it means something only once the dialog has been
    // drawn.
    bool entered = false;
    std::visit(
        [&](auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, pending::Unlock>) {
                dialog.icon = wendle_ui::icons::Icon::Builtin::Lock;
                dialog.title = fmt::format("Open \u201c{}\u201d", vault_display_name(p.path));
                dialog.text = "This vault is one encrypted file. Nothing in it can be read without its passphrase.";
                dialog.enter = true;
                // The callout appears after an attempt was refused, so a first showing has none.
                if (p.refused)
                    dialog.callout = std::string(REFUSED);
                dialog.buttons = { { "Open", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
                make_room(p.passphrase);
                dialog.body = [&](gui::ui::Ui& ui) {
                    passphrase_field(ui, kit, UNLOCK_FIELD, p.passphrase, "Passphrase", true);
                    entered |= keep_key_row(ui, kit, gui::id::make("unlock-keep"), p.keep);
                };
            } else if constexpr (std::is_same_v<P, pending::Opening>) {
                dialog.icon = wendle_ui::icons::Icon::Builtin::Lock;
                dialog.title = fmt::format("Opening \u201c{}\u201d", vault_display_name(p.path));
                dialog.text = "Turning the passphrase into a key. It is slow on purpose: that slowness is most of "
                              "what keeps the vault shut.";
                dialog.enter = false;
                dialog.buttons = { { "Cancel", ButtonKind::Plain } };
                // The fill follows the clock and not the work done, as how far the key has got
                // isn't known here. Asking for a repaint keeps the bar moving when no input
                // arrives.
                dialog.body = [&](gui::ui::Ui& ui) {
                    ui.add_space(6.0f);
                    kit.progress(ui, remote::busy_fill(ui.ctx().input().time), kit.theme.accent);
                    ui.ctx().request_repaint();
                };
            } else if constexpr (std::is_same_v<P, pending::NewVault>) {
                dialog.icon = wendle_ui::icons::Icon::Builtin::Lock;
                dialog.title = fmt::format("New vault \u201c{}\u201d", vault_display_name(p.path));
                dialog.text = "The passphrase is the only way in, and it cannot be reset.";
                // Empty on the first showing; `resolve_pending` fills it when it sends the
                // question back.
                dialog.callout = p.problem;
                dialog.buttons = { { "Make it", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
                make_room(p.passphrase);
                make_room(p.again);
                dialog.body = [&](gui::ui::Ui& ui) {
                    passphrase_field(ui, kit, NEW_VAULT_FIELD, p.passphrase, "Passphrase", true);
                    ui.add_space(8.0f);
                    passphrase_field(ui, kit, "nv-again", p.again, "The same again", false);
                    // The line's space is taken whether or not there is something to say, so the
                    // switch below doesn't jump when the warning comes and goes.
                    gui::Rect const line = ui.allocate_space({ ui.available_width(), 16.0f });
                    // Nothing is said until the second field has text, or the warning would greet
                    // an untouched dialog.
                    if (!p.again.empty() && p.again != p.passphrase)
                        paint_line(ui, kit, line, std::string(NOT_SAME_YET), kit.theme.danger, std::nullopt);
                    entered |= keep_key_row(ui, kit, gui::id::make("nv-keep"), p.keep);
                };
            } else if constexpr (std::is_same_v<P, pending::ChangePassphrase>) {
                dialog.icon = wendle_ui::icons::Icon::Builtin::Lock;
                dialog.title = "Change the passphrase";
                dialog.text = "The new passphrase takes the place of the old one at once. No note is moved, and none "
                              "is written again.";
                dialog.callout = p.problem;
                dialog.buttons = { { "Change it", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
                make_room(p.passphrase);
                make_room(p.again);
                dialog.body = [&](gui::ui::Ui& ui) {
                    passphrase_field(ui, kit, CHANGE_FIELD, p.passphrase, "New passphrase", true);
                    ui.add_space(8.0f);
                    passphrase_field(ui, kit, "cp-again", p.again, "The same again", false);
                    // Leaving here takes no space for the line, and it also means that two empty
                    // fields are never called the same.
                    if (p.again.empty())
                        return;
                    ui.add_space(6.0f);
                    gui::Rect const line = ui.allocate_space({ ui.available_width(), 16.0f });
                    if (p.again == p.passphrase)
                        paint_line(ui, kit, line, "Both the same.", kit.theme.success, std::nullopt);
                    else
                        paint_line(ui, kit, line, std::string(NOT_SAME_YET) + ".", kit.theme.danger,
                            wendle_ui::icons::Icon(wendle_ui::icons::Icon::Builtin::Alert));
                };
            } else if constexpr (std::is_same_v<P, pending::Approve>) {
                // Permissions are granted by a click, never by a stray Enter.
                dialog.enter = false;
                dialog.icon = wendle_ui::icons::Icon::Builtin::Plugin;
                dialog.title = p.approval.title;
                dialog.text = p.approval.line;
                if (!p.approval.heading.empty())
                    dialog.list_caption = p.approval.heading;
                // Must give at least one entry per item, as the loop indexes both lists together.
                // The pills are built afresh each frame, so moving them out costs nothing later.
                std::vector<std::vector<wendle_ui::widgets::RowPill>> pills = approval_pills(p.approval.items);
                for (std::size_t i = 0; i < p.approval.items.size(); ++i) {
                    ApprovalItem const& item = p.approval.items[i];
                    dialog.rows.push_back({ item.icon, item.text, {}, item.weighty, std::move(pills[i]) });
                }
                dialog.callout = p.approval.warning;
                dialog.footnote = "It can't do anything else. You can turn it off any time on its page in Settings, "
                                  "Plugins.";
                dialog.buttons = { { "Allow", ButtonKind::Primary }, { "Not now", ButtonKind::Plain } };
            } else if constexpr (std::is_same_v<P, pending::Install>) {
                dialog.enter = true;
                dialog.icon = wendle_ui::icons::Icon::Builtin::Plugin;
                dialog.title = p.title;
                dialog.text = p.body;
                dialog.callout = p.note;
                dialog.buttons = { { "Install", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
            } else if constexpr (std::is_same_v<P, pending::Remove>) {
                // Two of the three buttons remove something, so Enter is kept from choosing
                // between them.
                dialog.enter = false;
                dialog.icon = wendle_ui::icons::Icon::Builtin::Trash;
                dialog.title = p.title;
                dialog.text = p.body;
                dialog.buttons = { { "Remove", ButtonKind::Danger }, { "Remove it and its data", ButtonKind::Plain },
                    { "Cancel", ButtonKind::Plain } };
            } else if constexpr (std::is_same_v<P, pending::Fill>) {
                dialog.icon = wendle_ui::icons::Icon::Builtin::File;
                dialog.title = fmt::format("Fill in \u201c{}\u201d", p.name);
                dialog.enter = true;
                dialog.text = "What it asks, before it's put in.";
                dialog.buttons = { { "Fill in", ButtonKind::Primary }, { "Cancel", ButtonKind::Plain } };
                // The questions are drawn on the waiting question itself, whose `answers` are
                // handed over once the first button is pressed.
                dialog.body = [&](gui::ui::Ui& ui) { fill_questions(ui, kit, p); };
            }
        },
        *app.m_pending);
    auto answer = wendle_ui::dialog::show(ctx, app.m_theme, app.m_fonts, dialog);
    // Enter on the keep switch counts as button 0, "Open" or "Make it". An answer from the dialog
    // itself wins if both come in one frame.
    if (!answer && entered)
        answer = 0;
    if (answer) {
        // The next showing of a passphrase dialog takes the keyboard again.
        forget_shown(ctx, UNLOCK_FIELD);
        forget_shown(ctx, NEW_VAULT_FIELD);
        forget_shown(ctx, CHANGE_FIELD);
        // The body callbacks in `dialog` refer into the question that is taken out here, so the
        // dialog must not be drawn again after this.
        app.resolve_pending(*answer, ctx, app.m_now);
    }
    // Set once more because an answer may have ended the question or put a new one in its place.
    app.m_modals.pending = app.m_pending.has_value();
}

/// The one way a question is set; an unanswered one is dropped.
void WendleApp::set_pending(Pending pending)
{
    // Comes before the assignment, while the old question is still there to be looked at: a
    // template run waiting for its answers has to be told that none will come.
    TemplatesSteps::drop_unanswered_fill(*this);
    m_pending = std::move(pending);
    // Set at once, so the flag is already right for code that runs before the next frame is drawn.
    m_modals.pending = true;
}

/// Acts on the waiting question's answer, the index of its button: the
/// question is taken out first, so what the answer starts may ask anew.
/// Nothing without a question.
void WendleApp::resolve_pending(std::size_t answer, gui::Context& ctx, double now)
{
    if (!m_pending)
        return;
    // Taken out first: what an answer starts may set the next question.
    Pending taken = std::move(*m_pending);
    // Moving the value out leaves the optional engaged, so without the reset an emptied question
    // would still count as waiting.
    m_pending.reset();
    m_modals.pending = false;
    std::visit(
        [&](auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, pending::CloseUnsaved>) {
                // The tab may have gone meanwhile: then there is nothing to do.
                std::optional<std::size_t> const at = m_tabs.note_index(p.tab);
                if (!at)
                    return;
                // Trying again goes through `close`, as the first attempt did; closing anyway
                // takes the tab out directly. Any other answer leaves it open.
                if (answer == 0)
                    close(*at, now);
                else if (answer == 1)
                    remove_tab(*at);
            } else if constexpr (std::is_same_v<P, pending::QuitUnsaved>) {
                if (answer == 0) {
                    std::vector<std::string> problems = save_all(now);
                    // Quitting waits until nothing is left unsaved. If three notes had failed and
                    // two now save, the question comes back listing the one that remains.
                    if (!problems.empty()) {
                        set_pending(pending::QuitUnsaved { std::move(problems) });
                        return;
                    }
                    quit(ctx);
                } else if (answer == 1) {
                    quit(ctx);
                }
            } else if constexpr (std::is_same_v<P, pending::SwitchUnsaved>) {
                // Trying again takes the full way through `set_vault`; switching anyway calls
                // `switch_vault` directly.
                if (answer == 0)
                    set_vault(p.target);
                else if (answer == 1)
                    switch_vault(p.target);
            } else if constexpr (std::is_same_v<P, pending::Trash>) {
                if (answer == 0)
                    trash(p.path, now);
            } else if constexpr (std::is_same_v<P, pending::TrashMany>) {
                if (answer != 0)
                    return;
                trash_many(p.paths, now);
                // Cleared after a yes alone, so cancelling keeps the items picked in the sidebar.
                m_sidebar.picked.clear();
            } else if constexpr (std::is_same_v<P, pending::DeleteNow>) {
                if (answer != 0)
                    return;
                std::size_t deleted = 0;
                for (fs::path const& path : p.paths) {
                    // One failure doesn't stop the rest, and failures aren't counted: three paths
                    // with one failing give "Deleted 2 items permanently". When all fail, this
                    // branch says nothing.
                    if (delete_now(path, true, now).kind != DeleteOutcome::Kind::Failed)
                        ++deleted;
                }
                m_sidebar.picked.clear();
                if (deleted == 1)
                    tell("Deleted permanently", now);
                else if (deleted > 1)
                    tell(fmt::format("Deleted {} items permanently", deleted), now);
            } else if constexpr (std::is_same_v<P, pending::Forget>) {
                if (answer == 0)
                    forget_deleted(p.ids, now);
            } else if constexpr (std::is_same_v<P, pending::UnlinkedAttachments>) {
                if (answer == 0)
                    trash_many(p.paths, now);
                else if (answer == 1)
                    show_unused(p.paths);
            } else if constexpr (std::is_same_v<P, pending::OpenOutside>) {
                if (answer != 0)
                    return;
                if (m_stand_ins.open_url)
                    (void)m_stand_ins.open_url(p.file ? file_uri(fs::absolute(fs::path(p.target))) : p.target);
                else if (p.file)
                    open_path(fs::path(p.target));
                else
                    open_url(p.target);
            } else if constexpr (std::is_same_v<P, pending::Unlock>) {
                if (answer != 0)
                    return;
                // The choice outlives the question this way, as the question is gone once this
                // call returns.
                m_sealing.keep_key = p.keep;
                // Hands the passphrase on and leaves an empty string in the question.
                unlock_vault(p.path, std::exchange(p.passphrase, {}));
            } else if constexpr (std::is_same_v<P, pending::Opening>) {
                // Cancelled: the worker's result goes nowhere.
                m_sealing.opening.reset();
                // Dropped along with the attempt, so a choice made for this vault isn't left
                // standing for the next one.
                m_sealing.keep_key = false;
            } else if constexpr (std::is_same_v<P, pending::NewVault>) {
                if (answer != 0)
                    return;
                // Checked on the answer because the dialog can be confirmed while the fields still
                // differ; the warning under them is just a hint.
                if (auto problem = passphrase_problem(p.passphrase, p.again)) {
                    // Asked again from empty fields; the place and the switch stay.
                    set_pending(pending::NewVault { p.path, {}, {}, p.keep, std::string(*problem) });
                    return;
                }
                m_sealing.keep_key = p.keep;
                make_vault(p.path, std::exchange(p.passphrase, {}));
            } else if constexpr (std::is_same_v<P, pending::ChangePassphrase>) {
                if (answer != 0)
                    return;
                if (auto problem = passphrase_problem(p.passphrase, p.again)) {
                    // The problem comes first in this type, while `NewVault` has it last, so the
                    // two initialisers aren't interchangeable.
                    set_pending(pending::ChangePassphrase { std::string(*problem), {}, {} });
                    return;
                }
                // This dialog has no keep switch, so `keep_key` is left as it is.
                relock_vault(std::exchange(p.passphrase, {}));
            } else if constexpr (std::is_same_v<P, pending::Approve>) {
                if (answer == 0)
                    approve_plugin(p.plugin);
            } else if constexpr (std::is_same_v<P, pending::Install>) {
                if (answer == 0)
                    install_package(p.package);
            } else if constexpr (std::is_same_v<P, pending::Remove>) {
                // The flag is true for plain "Remove" and false for "Remove it and its data";
                // swapping the two would act on the data against the user's choice.
                if (answer == 0)
                    remove_plugin(p.plugin, true);
                else if (answer == 1)
                    remove_plugin(p.plugin, false);
            } else if constexpr (std::is_same_v<P, pending::Fill>) {
                // Every answer reaches the run, a cancel as no answers at all, so it isn't left
                // waiting.
                if (answer == 0)
                    TemplatesSteps::fill_answered(*this, p.run, std::move(p.answers));
                else
                    TemplatesSteps::fill_answered(*this, p.run, std::nullopt);
            } else {
                // A new kind of question without a branch here fails to compile. The other two
                // visits give no such help: `confirmation` would return nothing and `show_pending`
                // would draw an empty dialog.
                static_assert(std::is_same_v<P, pending::Connect>);
                // This dialog goes on over several answers, so the question is put back before
                // `connect_answer` runs and keeps its state.
                set_pending(std::move(p));
                connect_answer(static_cast<int>(answer));
            }
        },
        taken);
}

} // namespace wendle_app::app
