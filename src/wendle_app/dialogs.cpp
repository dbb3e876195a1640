/*
 * Builds the picker's state and draws it as a modal card, frame by frame. The state side reads a
 * folder into rows and works out from the mode which path a confirm would give; the drawing side
 * changes that same FolderAsk in place as the user clicks and types. In each frame the path line
 * is handled first, then the rows, then the buttons, so that each later step sees what the earlier
 * ones changed. Whatever ends the picker is stored in the ask's answer, and the next call to show
 * returns it.
 */
#include "wendle_app/dialogs.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "gui/ui.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

// A given start is used without a test, and an unreadable one simply gives an empty list. HOME
// counts only when it is set and not empty. The mode and the extension must be in place before
// go_to runs, since it filters the files by them.
FolderAsk FolderAsk::open(
    std::string title, std::optional<fs::path> start, Mode mode, std::optional<std::string> extension)
{
    FolderAsk ask;
    ask.title = std::move(title);
    ask.mode = mode;
    ask.extension = std::move(extension);
    fs::path folder;
    if (start)
        folder = *start;
    else if (char const* home = std::getenv("HOME"); home && *home)
        folder = home;
    else
        folder = "/";
    ask.go_to(std::move(folder));
    return ask;
}

// Rebuilds everything that depends on the folder. The path comes by value, so a caller may pass
// one held in rows or chosen, which are both emptied below.
void FolderAsk::go_to(fs::path folder)
{
    this->folder = std::move(folder);
    line = this->folder.string();
    chosen.reset();
    rows.clear();
    folder_count = 0;
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    std::error_code error;
    // Errors end the loop instead of throwing: a folder that can't be opened gives no rows, and
    // one that fails halfway keeps the entries read so far.
    for (fs::directory_iterator it(this->folder, error), end; !error && it != end; it.increment(error)) {
        fs::path const& path = it->path();
        if (path.filename().string().starts_with("."))
            continue;
        // This has its own error code, so that one entry whose kind can't be read does not stop
        // the whole listing. Such an entry is not counted as a folder and goes on to the file
        // test.
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back(path);
        else if (mode != Mode::Folder && of_kind(path))
            files.push_back(path);
    }
    // Compares the plain strings, so upper case comes before lower case: "Zoo" is listed ahead of
    // "apple".
    auto by_name = [](fs::path const& a, fs::path const& b) { return a.filename().string() < b.filename().string(); };
    std::ranges::sort(folders, by_name);
    std::ranges::sort(files, by_name);
    // Counted before the move, which leaves the folders vector without its entries. The drawing
    // code tells folders from files by this number alone, so folders must stay in front.
    folder_count = folders.size();
    rows = std::move(folders);
    rows.insert(rows.end(), files.begin(), files.end());
}

// Looks at the name only, never at the disk. The main extension has to match exactly, case
// included, while the others are compared with the file's extension lower-cased, so they must be
// stored in lower case. With "png" as the main one and "jpg" beside it, "a.png" and "B.JPG" both
// pass and "c.txt" does not.
bool FolderAsk::of_kind(fs::path const& path) const
{
    std::string const kind = path.extension().string();
    if (!extension && also_extensions.empty())
        return true;
    if (extension && kind == "." + *extension)
        return true;
    // The size test comes first because substr(1) throws on an empty string, which is what a file
    // without an extension gives.
    return kind.size() > 1 && std::ranges::any_of(also_extensions, [&](std::string const& more) {
        return wendle_shared::ascii::lower(std::string_view(kind).substr(1)) == more;
    });
}

// Computed afresh from the current state at each call, so a result held across a change of name,
// chosen or folder is out of date. No value means that there is nothing to confirm yet.
std::optional<fs::path> FolderAsk::target() const
{
    if (mode == Mode::Save) {
        // A name, not a path: typed slashes or dots can't leave the folder.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            return std::nullopt;
        return folder / name;
    }
    if (mode == Mode::File) {
        // A click can choose a folder row in this mode too, so the extension is tested again: with
        // "png" asked for, a chosen folder "photos" gives no target.
        if (chosen && of_kind(*chosen))
            return chosen;
        return std::nullopt;
    }
    // With no row chosen the shown folder itself is the answer, so folder mode has a target at all
    // times.
    return chosen ? chosen : std::optional(folder);
}

} // namespace wendle_app::app

namespace wendle_app::app::dialogs {

namespace {

    using gui::Rect;
    using gui::Vec2;
    using wendle_ui::widgets::ButtonStyle;

    constexpr Vec2 CARD { 560.0f, 460.0f };
    constexpr float PAD = 22.0f;
    // Height of a list row, and of the path line and its button as well.
    constexpr float ROW = 30.0f;

    // Draws the list and applies clicks to the ask. Rows are placed by hand, each ROW below the
    // last, and each is allocated in the scroll area.
    void rows(gui::ui::Ui& ui, FolderAsk& ask, wendle_ui::theme::Theme const& theme,
        wendle_ui::fonts::FontSet const& fonts, Rect const& list)
    {
        wendle_ui::widgets::Kit const kit { theme, fonts };
        kit.well(ui, list);
        gui::ui::Ui region = ui.child(list.shrink(4.0f));
        region.set_clip_rect(list.shrink(4.0f));
        // Going into a folder waits until the loop is over: go_to replaces ask.rows, which would
        // leave the loop and its row reference pointing at freed entries.
        std::optional<fs::path> enter;
        gui::ScrollArea(gui::id::make("folder-picker-rows")).show(region, [&](gui::ui::Ui& inner) {
            float const left = inner.max_rect().min.x;
            float const width = inner.max_rect().width();
            float top = inner.max_rect().min.y;
            if (ask.rows.empty()) {
                auto text = wendle_ui::styled_label(inner, fonts,
                    ask.mode == FolderAsk::Mode::File ? "No folders or files here" : "No folders here", 13.0f, 400.0f,
                    width - 20.0f, theme.text_faint, false);
                inner.painter().galley({ left + 10.0f, top + 8.0f }, text, theme.text_faint);
                // Claims one row of space by hand, since painting the text alone takes none from
                // the layout.
                inner.advance_cursor_after_rect(Rect::from_min_size({ left, top }, { width, ROW }));
                return;
            }
            for (std::size_t i = 0; i < ask.rows.size(); ++i) {
                fs::path const& row = ask.rows[i];
                Rect const rect = Rect::from_min_size({ left, top }, { width, ROW });
                gui::Response response = inner.allocate_rect(rect, gui::Sense::click_only());
                bool const chosen = ask.chosen == row;
                if (chosen || response.hovered)
                    inner.painter().rect_filled(
                        rect, gui::CornerRadius::same(6.0f), chosen ? theme.selection : theme.hover);
                bool const folder = i < ask.folder_count;
                Rect const icon = Rect::from_min_size({ left + 8.0f, top + 7.0f }, { 16.0f, 16.0f });
                gui::Painter painter = inner.painter();
                wendle_ui::widgets::paint_icon(theme, painter,
                    folder ? wendle_ui::icons::Icon::Folder : wendle_ui::icons::Icon::File, icon, theme.text_muted);
                auto name = wendle_ui::styled_label(
                    inner, fonts, row.filename().string(), 13.0f, 400.0f, width - 44.0f, theme.text, false);
                inner.painter().galley({ left + 32.0f, top + (ROW - name->size().y) / 2.0f }, name, theme.text);
                // The double click is tested first, so that it enters the folder instead of
                // choosing it. In save mode a click on a file only copies its name into the name
                // field; the folder still comes from the one shown.
                if (response.double_clicked() && folder)
                    enter = row;
                else if (response.clicked() && ask.mode == FolderAsk::Mode::Save && !folder)
                    ask.name = row.filename().string();
                else if (response.clicked())
                    ask.chosen = row;
                top += ROW;
            }
        });
        if (enter)
            ask.go_to(*enter);
    }

    /// The filter's name and the extensions it offers: "Files (png, jpg)".
    std::string offered(FolderAsk const& ask)
    {
        // Without extensions the filter's name stands alone, with no empty brackets after it.
        std::string out = ask.filter.value_or("");
        std::vector<std::string> kinds;
        if (ask.extension)
            kinds.push_back(*ask.extension);
        kinds.insert(kinds.end(), ask.also_extensions.begin(), ask.also_extensions.end());
        if (kinds.empty())
            return out;
        out += " (";
        for (std::size_t i = 0; i < kinds.size(); ++i)
            out += (i ? ", " : "") + kinds[i];
        return out + ")";
    }

    /// Whether Enter without modifiers was pressed this frame and nothing
    /// took it yet.
    bool enter_pressed(gui::Context& ctx)
    {
        // Both conditions in show call this in the same frame and need the same result, so it must
        // leave the events as they are.
        auto const& events = ctx.input().events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto const* key = std::get_if<gui::input::KeyEvent>(&events[i]);
            if (key && key->pressed && key->key == gui::Key::Enter && key->modifiers.is_none()
                && !gui::event_consumed(ctx, i))
                return true;
        }
        return false;
    }

} // namespace

// The outer optional tells whether the picker is done, the inner one how it ended: empty outside
// means still open, a value holding nothing means cancelled, a value holding a path means picked.
// The answer stays set in the ask, so another call with the same ask returns it again.
std::optional<std::optional<fs::path>> show(
    gui::Context& ctx, FolderAsk& ask, wendle_ui::theme::Theme const& theme, wendle_ui::fonts::FontSet const& fonts)
{
    // The answer given last frame goes out now, as a system dialog's would.
    if (ask.answer) {
        if (auto* picked = std::get_if<FolderAsk::Picked>(&*ask.answer))
            return std::optional<fs::path>(picked->path);
        return std::optional<fs::path>();
    }
    // Enter presses Open or Save, as in every other dialog, unless a button
    // with the focus took it or the path line had it: there Enter goes to the
    // folder typed (and, the line changed in nothing, presses them too). Read
    // before the name field takes the key, so that the name typed is kept and
    // saved under in the same press.
    gui::Id const line = gui::id::make("folder-picker-line");
    // An Enter belongs either to the path line or to the picker as a whole, never to both. The
    // focus is read here, before the field is drawn and can give it up.
    bool const line_enter = enter_pressed(ctx) && gui::has_focus(ctx, line);
    bool const enter = enter_pressed(ctx) && !line_enter;
    wendle_ui::widgets::Kit const kit { theme, fonts };
    bool const outside = kit.modal(ctx, "folder-picker", CARD, [&](gui::ui::Ui& ui, Rect const& card) {
        Rect const inner = card.shrink(PAD);
        kit.heading(ui, ask.title, inner.min, inner.width() - 40.0f);
        if (kit.modal_close(ui, inner, gui::id::make("folder-picker-close")))
            ask.answer = FolderAsk::Cancelled {};

        // The path line, with the way up beside it.
        float const line_top = inner.min.y + 44.0f;
        Rect const up = Rect::from_min_size({ inner.min.x, line_top }, { 34.0f, ROW });
        std::error_code error;
        // The parent of "/" is "/" itself, so the second test stops the way up at the root. A
        // relative path of one part, such as "notes", has no parent and fails the first.
        bool const has_parent = ask.folder.has_parent_path() && ask.folder.parent_path() != ask.folder;
        bool const go_up = kit.button_with(ui, up, gui::id::make("folder-picker-up"), wendle_ui::icons::Icon::ArrowUp,
                                  "", ButtonStyle::Plain)
                               .clicked();
        gui::name(ui.ctx(), gui::id::make("folder-picker-up"), "Parent folder", "");
        // Done before the path line is drawn, so that the field already shows the parent in this
        // frame.
        if (go_up && has_parent)
            ask.go_to(ask.folder.parent_path());
        gui::ui::Ui field
            = ui.child(Rect::from_min_max({ up.max.x + 8.0f, line_top }, { inner.max.x, line_top + ROW }));
        bool pressed = enter;
        if (auto typed = kit.value_field(field, gui::id::make("folder-picker-line"), ask.line,
                ask.mode == FolderAsk::Mode::File ? "A folder or a file" : "A folder")) {
            // Enter ends the edit: the keyboard stays on the line, to type on
            // from the folder it went to.
            if (line_enter)
                gui::request_focus(ui.ctx(), line);
            // A relative path is resolved against the process's working directory, not against the
            // folder shown. Text that names nothing usable is kept in the line for the user to
            // correct, and the rows stay as they were. In this branch pressed stays false for an
            // Enter from the line, so going to a typed folder does not confirm it in the same
            // press.
            fs::path const typed_path(*typed);
            if (fs::is_directory(typed_path, error))
                ask.go_to(typed_path);
            else if (ask.mode == FolderAsk::Mode::File && fs::is_regular_file(typed_path, error)
                && ask.of_kind(typed_path))
                // A file typed whole is picked, as a system dialog takes it.
                ask.answer = FolderAsk::Picked { typed_path };
            else
                ask.line = *typed;
        } else if (line_enter) {
            pressed = true;
        }
        // Asked for once the field has been drawn with the line, so the
        // edit starts from it.
        if (ask.type_first && ask.mode != FolderAsk::Mode::Save) {
            gui::request_focus(ui.ctx(), gui::id::make("folder-picker-line"));
            ask.type_first = false;
        }

        // Measured from the inner edge, the path line takes 44 to 74 and the list starts at 86. It
        // stops 46 above the bottom, which leaves a gap of 12 over the button bar of 34.
        Rect const list
            = Rect::from_min_max({ inner.min.x, line_top + ROW + 12.0f }, { inner.max.x, inner.max.y - 46.0f });
        rows(ui, ask, theme, fonts, list);

        Rect const bar = Rect::from_min_max({ inner.min.x, inner.max.y - 34.0f }, inner.max);
        // Read after the rows, so a row clicked in this frame already counts.
        auto target = ask.target();
        Rect const open = Rect::from_min_max({ bar.max.x - 96.0f, bar.min.y }, bar.max);
        // As wide as the confirm button: from 104 to 8 left of it makes 96, with a gap of 8
        // between them.
        Rect const cancel = Rect::from_min_max({ open.min.x - 104.0f, bar.min.y }, { open.min.x - 8.0f, bar.max.y });
        if (kit.button_with(
                   ui, cancel, gui::id::make("folder-picker-cancel"), std::nullopt, "Cancel", ButtonStyle::Plain)
                .clicked())
            ask.answer = FolderAsk::Cancelled {};
        bool const saving = ask.mode == FolderAsk::Mode::Save;
        if (saving) {
            // The one kind of file it writes, named beside the name.
            float name_end = cancel.min.x - 12.0f;
            if (ask.filter) {
                auto kind
                    = wendle_ui::styled_label(ui, fonts, *ask.filter, 12.0f, 450.0f, 160.0f, theme.text_faint, false);
                // Makes room for the label and a gap on each side of it. A label 50 wide moves the
                // field's end from 12 to 74 left of Cancel, and the label then fills 62 to 12.
                name_end -= kind->size().x + 12.0f;
                ui.painter().galley(
                    { name_end + 12.0f, bar.center().y - kind->size().y / 2.0f }, kind, theme.text_faint);
            }
            gui::ui::Ui name_row
                = ui.child(Rect::from_min_max({ inner.min.x, bar.min.y + 2.0f }, { name_end, bar.max.y - 2.0f }));
            if (auto typed = kit.value_field(name_row, gui::id::make("folder-picker-name"), ask.name, "File name"))
                ask.name = *typed;
            if (ask.type_first) {
                gui::request_focus(ui.ctx(), gui::id::make("folder-picker-name"));
                ask.type_first = false;
            }
            // The name may have changed just above; with the earlier target, Enter would save
            // under the name from before the edit.
            target = ask.target();
        }
        // The button is the first operand, so it is drawn even when there is no target; a click on
        // it then does nothing.
        if (kit.button_with(ui, open, gui::id::make("folder-picker-open"), std::nullopt, saving ? "Save" : "Open",
                   ButtonStyle::Primary)
                .clicked()
            && target)
            ask.answer = FolderAsk::Picked { *target };
        // An answer already given in this frame, such as Cancel or a file typed whole, is not
        // replaced by the Enter.
        if (pressed && target && !ask.answer)
            ask.answer = FolderAsk::Picked { *target };
        if (ask.mode == FolderAsk::Mode::File && ask.filter) {
            // What it offers, beside the buttons, as a system dialog's filter.
            auto kind
                = wendle_ui::styled_label(ui, fonts, offered(ask), 12.0f, 450.0f, 220.0f, theme.text_faint, false);
            ui.painter().galley({ cancel.min.x - 12.0f - kind->size().x, bar.center().y - kind->size().y / 2.0f }, kind,
                theme.text_faint);
        }
        if (target && !saving) {
            auto shown = wendle_ui::styled_label(ui, fonts, target->filename().string(), 12.0f, 400.0f,
                cancel.min.x - inner.min.x - 12.0f, theme.text_muted, false);
            ui.painter().galley({ inner.min.x, bar.center().y - shown->size().y / 2.0f }, shown, theme.text_muted);
        }
    });
    // Comes last and overwrites, so Escape or a click outside wins over a pick made in the same
    // frame.
    if (outside || ctx.input().key_pressed(gui::Key::Escape))
        ask.answer = FolderAsk::Cancelled {};
    // The answer goes out on the next frame, which no input may bring.
    if (ask.answer)
        ctx.request_repaint();
    return std::nullopt;
}

} // namespace wendle_app::app::dialogs
