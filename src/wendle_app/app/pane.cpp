// The editors area and the note pane: each group's active tab drawn in its
// body, what the note editor reports carried out, and the editor's own menus;
// a board tab's view lent what it needs and its edits counted for the autosave.

#include <cmath>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/board_menus.hpp"
#include "wendle_app/app/export_steps.hpp"
#include "wendle_app/app/pane_steps.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_app/app/sidebar_menus.hpp"
#include "wendle_app/app/sounds_steps.hpp"
#include "wendle_app/app/stamps.hpp"
#include "wendle_app/app/strips_steps.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/groups/area.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/json.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_script/names/zone.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/views.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;
using wendle_script::names::ZoneName;
using wendle_ui::icons::Icon;
using wendle_ui::keymap::Command;

std::uint8_t indent_width(float setting)
{
    if (!std::isfinite(setting))
        return 4;
    float const rounded = std::round(setting);
    return static_cast<std::uint8_t>(std::clamp(rounded, 1.0f, 8.0f));
}

float view_width(float wanted, float body)
{
    return std::max(std::min(wanted, body - 48.0f), 120.0f);
}

std::optional<std::pair<std::string, std::size_t>> bare_url_at(wendle_editor::Editor const& editor)
{
    // The web address around the primary caret, when it stands alone in the
    // text (not inside a link's markup).
    wendle_core::document::Document const& doc = editor.document;
    if (doc.selections().empty())
        return std::nullopt;
    std::size_t const head = doc.selections()[doc.primary()].head;
    rope::Rope const& text = doc.text();
    if (head > text.len_chars())
        return std::nullopt;
    std::size_t const line = text.line_of(head);
    std::string const line_text = text.line_text(line);
    std::size_t const start = text.line_start(line);
    std::size_t const caret = text.char_to_byte(head) - text.char_to_byte(start);
    std::size_t from = caret;
    while (from > 0 && line_text[from - 1] != ' ' && line_text[from - 1] != '\t')
        --from;
    std::size_t to = caret;
    while (to < line_text.size() && line_text[to] != ' ' && line_text[to] != '\t' && line_text[to] != '\n'
        && line_text[to] != '\r')
        ++to;
    std::string_view const word = std::string_view(line_text).substr(from, to - from);
    if (!word.starts_with("http://") && !word.starts_with("https://"))
        return std::nullopt;
    if (from > 0 && (line_text[from - 1] == '(' || line_text[from - 1] == '<'))
        return std::nullopt;
    return std::pair(std::string(word), text.byte_to_char(text.char_to_byte(start) + from));
}

namespace {

    /// The primary button went down this frame over the visible part of `body`.
    bool view_body_pressed(gui::ui::Ui const& ui, Rect const& body)
    {
        gui::InputState const& in = ui.ctx().input();
        std::optional<gui::Pos2> const at = in.pointer.latest_pos;
        return at && in.button_pressed(gui::input::PointerButton::Primary)
            && body.intersect(ui.clip_rect()).contains(*at);
    }

} // namespace

void WendleApp::show_editors(gui::ui::Ui& ui)
{
    // Give the keyboard back to the note once nothing else holds it: a dialog
    // opened meanwhile keeps it until it closes, as the palette does.
    if (m_typing.focus_editor && keys_free() && !m_modals.palette && !m_sidebar.rename) {
        if (Tab* tab = front_tab_mut(); tab && tab->editor) {
            gui::request_focus(ui.ctx(), gui::Id { tab->editor->id });
            m_typing.focus_editor = false;
        }
    }
    if (m_tabs.empty()) {
        // The count starts again each time the last tab closes.
        if (!m_empty_since)
            m_empty_since = m_now;
        Rect const rect = m_frame.areas.middle;
        if (auto command = paint_empty_state(ui, rect, m_now - *m_empty_since))
            (void)run_id(ui.ctx(), wendle_ui::keymap::id(*command), m_now);
        groups::area::show_file_hint(ui, rect, false, false, wendle_ui::widgets::Kit { m_theme, m_fonts });
        return;
    }
    m_empty_since.reset();
    // A view tab: the view drawn in its place in the body, then what it asked
    // for carried out in order.
    auto const show_view_tab = [&](std::shared_ptr<wendle_ui::views::View> view, std::uint64_t tab, Rect const& body) {
        // Held for the frame: a request it makes may close its own tab.
        Rect const rect = wendle_ui::views::placed(view->width(), body, m_settings.line_width);
        gui::Ui inner(ui.ctx(), ui.layer_id(), gui::id::child(gui::id::make("view"), tab), rect);
        inner.set_clip_rect(rect.intersect(ui.clip_rect()));
        wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
        std::vector<wendle_ui::views::ViewAction> asks;
        wendle_ui::views::ViewEnv env {
            .kit = kit,
            .tree = m_vault.tree,
            .index = &m_vault.index,
            .resolver = &m_vault.resolver,
            .recent = m_tabs.recent,
            .asks = asks,
            .area = body,
            .vault_root = m_vault_path,
        };
        view->show(inner, env);
        for (wendle_ui::views::ViewAction const& ask : asks) {
            if (auto const* run = std::get_if<wendle_ui::views::ViewAction::Run>(&ask.what))
                (void)run_id(ui.ctx(), run->command, m_now);
            else if (auto const* open = std::get_if<wendle_ui::views::ViewAction::Open>(&ask.what))
                open_looking(fs::path(open->path));
        }
    };
    groups::GroupId const focused = m_tabs.groups.focused().id;
    m_frame.bodies.clear();
    for (Placed const& placed : m_frame.placed) {
        m_frame.bodies.push_back(groups::Placement { placed.group, placed.body });
        groups::Group const* group = m_tabs.groups.find(placed.group);
        if (!group || !group->active)
            continue;
        std::uint64_t const active = *group->active;
        if (auto at = m_tabs.note_index(active)) {
            show_editor(ui, *at, placed.body);
            // Typing into another group's note makes that group the focused one.
            if (placed.group != focused) {
                if (Tab const* tab = m_tabs.note(active); tab && tab->editor && tab->editor->focused)
                    activate_id(active);
            }
            continue;
        }
        if (DrawingTab* drawing = m_tabs.drawing(active); drawing && drawing->view) {
            std::shared_ptr<wendle_editor::drawing::DrawingView> const kept = drawing->view;
            // A drawing just brought forward takes the keyboard, as a note does.
            // A rename just started in the sidebar keeps the keyboard.
            if (placed.group == focused && keys_free() && !m_modals.palette && !m_sidebar.rename
                && m_typing.focus_editor) {
                kept->focus(ui.ctx());
                m_typing.focus_editor = false;
            }
            std::vector<wendle_editor::board::TrayButton> buttons;
            for (PluginMenu const& entry : m_plugins.menus) {
                if (entry.place == ZoneName::menu(ZoneName::DrawingTray))
                    buttons.push_back({ entry.plugin, entry.id, entry.tip, entry.icon });
            }
            std::vector<wendle_editor::drawing::Stamp> stamps;
            for (std::shared_ptr<PluginStamps const> const& library : m_plugins.stamps) {
                for (wendle_core::excalidraw::LibraryItem const& item : library->items)
                    stamps.push_back({ item.name, library->group, item.elements });
            }
            wendle_editor::drawing::DrawingOutput const out
                = kept->show_with(ui, placed.body, m_theme, m_fonts, { .buttons = buttons, .stamps = stamps });
            if (out.plugin_tool && out.plugin_tool->first < buttons.size()) {
                wendle_editor::board::TrayButton const& button = buttons[out.plugin_tool->first];
                fs::path const path = drawing->path;
                tray_pressed(path, kept->selected, { button.plugin, button.id, out.plugin_tool->second },
                    ui.ctx().input().pointer.latest_pos, ZoneName::menu(ZoneName::DrawingTray));
            }
            continue;
        }
        if (auto board = std::ranges::find(m_tabs.boards, active, &BoardTab::id);
            board != m_tabs.boards.end() && board->view) {
            show_board(
                ui, static_cast<std::size_t>(board - m_tabs.boards.begin()), placed.body, placed.group == focused);
            continue;
        }
        if (auto view = std::ranges::find(m_tabs.views, active, &ViewTab::id);
            view != m_tabs.views.end() && view->view) {
            show_view_tab(view->view, active, placed.body);
            if (placed.group != focused && view_body_pressed(ui, placed.body))
                activate_id(active);
            continue;
        }
        // A view tab whose kind made nothing yet (its plugin starts later).
        std::string_view const words = "This kind of tab can't be shown yet";
        wendle_ui::GalleyRef const galley = wendle_ui::styled_paragraph(
            ui, m_fonts, words, 14.0f, 450.0f, std::max(placed.body.width() - 80.0f, 40.0f), m_theme.text_faint);
        ui.painter().galley(placed.body.center() - galley->size() * 0.5f, galley, m_theme.text_faint);
    }
    if (groups::area::show_dividers(
            ui, m_tabs.groups, m_frame.laid.dividers, m_frame.areas.middle, m_frame.areas.strip_row, m_theme))
        save_session();
    if (auto drop = groups::area::show_tab_drop(ui, m_frame.bodies, m_theme)) {
        if (groups::area::apply(m_tabs.groups, *drop))
            activate_id(drop->tab);
        else
            flash("A split needs a note on each side: open another one first", m_now);
    }
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    groups::area::show_file_hint(ui, m_frame.areas.middle, front_tab() != nullptr, false, kit);
}

namespace {

    // The folder part of `path` as `parent_path` gives it, without making a path.
    std::optional<std::string_view> folder_of(fs::path const& path)
    {
        std::string_view const text = path.native();
        std::size_t const slash = text.find_last_of('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        std::size_t end = slash;
        while (end > 0 && text[end - 1] == '/')
            --end;
        return text.substr(0, end == 0 ? 1 : end);
    }

    // Copies only when the kept value differs.
    void keep_folder(std::optional<fs::path>& kept, std::optional<std::string_view> now)
    {
        if (!now)
            kept.reset();
        else if (!kept || kept->native() != *now)
            kept = fs::path(*now);
    }

} // namespace

/// Draws the board tab at `index` in `rect` (app/board_tab.cpp); `focused`
/// when its group is the focused one.
void WendleApp::show_board(gui::ui::Ui& ui, std::size_t index, Rect const& rect, bool focused)
{
    BoardTab& tab = m_tabs.boards[index];
    if (!tab.view)
        return;
    std::shared_ptr<wendle_editor::board::BoardView> const kept = tab.view;
    wendle_editor::board::BoardView& view = *kept;
    // Typing meant for a dialog, the palette or another group never lands here.
    bool const keys = keys_free() && focused && !m_modals.palette;
    if (keys && m_typing.focus_editor && !m_sidebar.rename) {
        view.focus(ui.ctx());
        m_typing.focus_editor = false;
    }
    std::optional<std::filesystem::path> const folder
        = tab.path.has_parent_path() ? std::optional(tab.path.parent_path()) : std::nullopt;
    std::vector<wendle_editor::board::TrayButton> tray;
    for (PluginMenu const& entry : m_plugins.menus) {
        if (entry.place == ZoneName::menu(ZoneName::BoardTray))
            tray.push_back({ entry.plugin, entry.id, entry.tip, entry.icon });
    }
    wendle_editor::board::BoardContext const context {
        .theme = m_theme,
        .fonts = m_fonts,
        .images = m_images,
        .board_folder = folder ? &*folder : nullptr,
        .vault_folder = m_vault_path ? &*m_vault_path : nullptr,
        .math_macros = m_plugins.looks.math_macros,
        .tree = &m_vault.tree,
        .tray = tray,
        .fs = m_fs.get(),
        .speller = m_settings.spell_check ? m_spelling.speller.get() : nullptr,
        .diagrams = &m_diagrams,
        .highlighter = m_highlighter.get(),
        .resolver = &m_vault.resolver,
        .embeds = m_embeds.get(),
        .syntaxes = &m_registries.syntaxes,
        .index = &m_vault.index,
        .keymap = &m_settings.keymap,
        .commands = &m_registries.commands,
        .font_size = m_settings.font_size,
        .line_width = m_settings.line_width,
        .rule_width = m_settings.rule_width,
        .scroll_speed = m_settings.scroll_speed,
        .indent = m_settings.indent_spaces ? std::optional(indent_width(m_settings.indent_width)) : std::nullopt,
        .live_preview = m_settings.live_preview,
        .caret_blink = m_settings.caret_blink,
        .show_front_matter = m_settings.show_front_matter,
        .wheel = m_settings.wheel,
        .keys_allowed = keys,
    };
    m_plugin_cards->draw_on(m_plugins.views, m_theme, m_fonts, tab.path.string());
    wendle_editor::board::BoardOutput const out = view.show(ui, rect, context, *m_plugin_cards);
    fs::path const path = tab.path;
    std::uint64_t const tab_id = tab.id;
    tab.edits = view.doc().version;
    // What follows may open, close or move tabs: the tab isn't used again.
    if (out.tray_click)
        tray_pressed(path, view.selected, *out.tray_click, ui.ctx().input().pointer.latest_pos);
    open_from_board(out.open);
    if (out.append)
        PaneSteps::append_line(*this, out.append->note, out.append->text);
    // What the editor of the card being written asked for.
    if (out.link)
        follow_link(*out.link, m_now);
    for (std::string const& command : out.commands)
        (void)run_id(ui.ctx(), command, m_now);
    if (!std::holds_alternative<std::monostate>(out.menu) && out.menu_at) {
        // The tab is found again: the commands above may have closed it.
        if (BoardTab const* shown = m_tabs.board(tab_id))
            open_menu(board_menu(*shown, out.menu), *out.menu_at, m_now);
    }
}

/// A tray button of `zone` ("tray" on boards, "drawing-tray" on
/// drawings) pressed on the board or drawing at `board`: its plugin
/// hears of it, or the button's menu opens at `at`.
void WendleApp::tray_pressed(fs::path const& board, std::vector<std::string> const& selected,
    wendle_editor::board::TrayClick const& click, std::optional<gui::Pos2> at, std::string_view zone)
{
    // The table's values are texts: the selection goes as a JSON list.
    sidebar_menus::PluginTable const data { { "path", board_path(board, m_vault_path) },
        { "selected", json_list(selected) } };
    trace(std::string(zone) + " " + click.plugin + " " + click.button + (click.menu ? " menu" : ""));
    if (!click.menu) {
        (void)m_plugins.chose(click.plugin, zone, click.button, data);
        return;
    }
    if (!m_plugins.seams.entries)
        return;
    std::string const value
        = "{\"path\":" + wendle_core::json::quoted(data.at("path")) + ",\"selected\":" + data.at("selected") + "}";
    std::vector<MenuEntry> entries;
    std::string const menu_zone = "button/" + std::string(zone) + "/" + click.button;
    for (sidebar_menus::PluginEntry& one : m_plugins.seams.entries(menu_zone, std::nullopt, value))
        entries.push_back(std::move(one.entry));
    if (!entries.empty() && at)
        open_menu(std::move(entries), *at, m_now);
}

void PaneSteps::append_line(WendleApp& app, fs::path const& note, std::string_view text)
{
    // The card named the note as the board's writer chose: a place outside
    // the vault is no note of this vault's to change.
    if (!app.m_fs || !wendle_fs::vault_place(*app.m_fs, note)) {
        app.flash(
            fmt::format("Couldn't add the link to \u201c{}\u201d: it isn't in this vault", rewrite::file_stem(note)),
            app.m_now);
        return;
    }
    // A note shown only to read would take the line and lose it again unseen.
    if (app.kept_to_read(note, app.m_now))
        return;
    auto const same
        = [&](fs::path const& other) { return other == note || other.lexically_normal() == note.lexically_normal(); };
    for (Tab& tab : app.m_tabs.notes) {
        if (!tab.editor || !same(tab.path))
            continue;
        wendle_core::document::Document& doc = tab.editor->document;
        rope::Rope const& rope = doc.text();
        std::size_t const end = doc.len_chars();
        bool const apart = end > 0 && rope.char_at(end - 1) != U'\n';
        std::string const line = (apart ? "\n" : "") + std::string(text) + "\n";
        if (auto done = doc.replace_range(end, end, line); !done)
            app.flash(fmt::format("Couldn't add the link to \u201c{}\u201d: {}", rewrite::file_stem(note),
                          done.error().message()),
                app.m_now);
        return;
    }
    auto fail = [&](std::string const& why) {
        app.flash(fmt::format("Couldn't add the link to \u201c{}\u201d: {}", rewrite::file_stem(note), why), app.m_now);
    };
    wendle_shared::Result<std::string> read = app.read_in_vault(note);
    if (!read) {
        fail(read.error().message());
        return;
    }
    std::string body = std::move(*read);
    if (!body.empty() && body.back() != '\n')
        body += '\n';
    body += text;
    body += '\n';
    if (auto written = app.write_in_vault(note, body); !written) {
        fail(written.error().message());
        return;
    }
    wendle_core::vault::NoteMeta meta = wendle_core::vault::NoteMeta::from_text_with(body, std::nullopt);
    meta.stamp = app.stamp_in_vault(note);
    app.m_vault.index.put(note, std::move(meta));
    app.m_vault.index.set_dirty(true);
}

/// Opens what a board card points at; tells when it is gone.
void WendleApp::open_from_board(wendle_editor::board::BoardOpen const& target)
{
    if (auto const* link = std::get_if<wendle_editor::board::open::Link>(&target)) {
        follow_link({ 0, link->url }, m_now);
        return;
    }
    auto const* file = std::get_if<wendle_editor::board::open::Path>(&target);
    if (!file)
        return;
    // A card names its file as whoever wrote the board chose: only a place
    // the vault's own rule gives is opened, never one that leads out of it.
    std::optional<wendle_fs::VPath> const place = m_fs ? wendle_fs::vault_place(*m_fs, file->path) : std::nullopt;
    if (!place) {
        flash(fmt::format("\u201c{}\u201d isn't in this vault", rewrite::file_stem(file->path)), m_now);
        return;
    }
    fs::path const path = place->to_abs(m_fs->root());
    if (!taken_in_vault(path)) {
        flash(fmt::format("\u201c{}\u201d isn't in this vault any more", rewrite::file_stem(path)), m_now);
        return;
    }
    if (wendle_core::vault::is_note(path) || wendle_core::vault::is_board(path)) {
        open_looking(path);
        return;
    }
    // A program that came with the board is run only when the user says so,
    // as a followed link to one is.
    bool const shown_here = wendle_core::vault::is_drawing(path) || wendle_core::markdown::is_image_path(path.string())
        || opener_for(path).has_value();
    if (!shown_here && on_disk(path) && runs_code(path)) {
        set_pending(pending::OpenOutside { path.string(), true });
        return;
    }
    open_file(path);
}

/// Draws the note tab at `index` in `rect` and carries out what it reports.
void WendleApp::show_editor(gui::ui::Ui& ui, std::size_t index, Rect const& rect)
{
    Tab& tab = m_tabs.notes[index];
    std::uint64_t const id = tab.id;
    keep_folder(tab.folder, folder_of(tab.path));
    keep_folder(m_frame.editor_base,
        m_vault_path ? std::optional<std::string_view>(m_vault_path->native()) : std::optional<std::string_view>());
    // The kept folders are lent to the editor for its pass and taken back.
    wendle_editor::EditorEnv env {
        .theme = m_theme,
        .fonts = m_fonts,
        .images = m_images,
        .fs = m_fs.get(),
        .resolver = &m_vault.resolver,
        .syntaxes = &m_registries.syntaxes,
        .folder = std::move(tab.folder),
        .picture_base = std::move(m_frame.editor_base),
        .global_macros = m_plugins.looks.math_macros,
        .font_size = m_settings.font_size,
        .line_width = m_settings.line_width,
        .rule_width = m_settings.rule_width,
        .scroll_speed = m_settings.scroll_speed,
        .indent_spaces = m_settings.indent_spaces,
        .indent_width = m_settings.indent_spaces ? indent_width(m_settings.indent_width) : std::uint8_t { 4 },
        .minimap = m_settings.minimap,
        .live_preview = m_settings.live_preview,
        .caret_blink = m_settings.caret_blink,
        .wheel = m_settings.wheel,
        .show_front_matter = m_settings.show_front_matter,
        .keys_free = keys_free() && !m_sidebar.rename,
        .card = false,
        .read_only = tab.read_only,
        .speller = m_settings.spell_check ? m_spelling.speller.get() : nullptr,
        .keymap = &m_settings.keymap,
        .commands = &m_registries.commands,
        .highlighter = m_highlighter.get(),
        .diagrams = &m_diagrams,
        .math = m_measures.get(),
        .embeds = m_embeds.get(),
        .tree = &m_vault.tree,
        .index = &m_vault.index,
        .vault_root = m_vault_path ? &*m_vault_path : nullptr,
        .tree_generation = m_vault.tree_generation,
        .player = player_state(),
    };
    gui::ui::Ui area = ui.child(rect);
    area.set_clip_rect(ui.clip_rect().intersect(rect));
    wendle_editor::EditorOutput out = tab.editor->show(area, rect, env);
    tab.folder = std::move(env.folder);
    m_frame.editor_base = std::move(env.picture_base);
    std::optional<std::pair<std::size_t, std::string>> const title = std::exchange(tab.editor->title_request, {});
    if (title && m_settings.link_titles)
        fetch_title(id, title->first, title->second, false);
    else if (title)
        trace("title request dropped");
    editor_reported(ui.ctx(), id, out);
}

/// Carries out what the note editor of tab `id` reported this frame, in
/// the pane's order; the command ids it couldn't run itself are run in
/// this frame.
void WendleApp::editor_reported(gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out)
{
    std::optional<std::pair<gui::Pos2, wendle_editor::table::TableMenu>> const& table_bar = out.table_menu;
    // The tab may be gone or moved after any call below: it is known by id.
    // What the menus read is the active tab's, so the tab is made active
    // before anything that opens one.
    if ((out.link || out.context_menu || table_bar) && m_tabs.groups.focused().active != id)
        activate_id(id);
    if (out.link)
        follow_link(*out.link, m_now);
    if (out.properties_clicked) {
        activate_id(id);
        show_panel("properties");
    }
    // An enlarged picture, block or PDF page opens the full-window viewer,
    // replacing one already open.
    // Only a frame that opens the viewer needs the note's folder: every
    // other frame of every shown editor passes here, and makes no path.
    std::optional<fs::path> note_folder;
    if (out.pictures || out.pdf_page) {
        if (Tab const* tab = m_tabs.note(id))
            note_folder = tab->path.parent_path();
    }
    if (out.pictures)
        m_lightbox = wendle_ui::lightbox::Lightbox::of_pictures(out.pictures->first, out.pictures->second, note_folder);
    if (out.enlarged)
        m_lightbox = wendle_ui::lightbox::Lightbox::of_diagrams(out.enlarged->first, out.enlarged->second);
    if (out.pdf_page)
        m_lightbox = wendle_ui::lightbox::Lightbox::of_pdf(out.pdf_page->first, out.pdf_page->second, note_folder);
    if (out.open_file)
        open_file(fs::path(*out.open_file));
    if (out.media) {
        // A video is played by the user's own player.
        if (auto const* video = std::get_if<wendle_editor::media::Open>(&*out.media))
            ExportSteps::open_outside(*this, fs::path(video->path));
        else
            SoundsSteps::media_asked(*this, ctx, id, out);
    }
    if (out.context_menu)
        open_menu(editor_menu(out.misspelt), *out.context_menu, m_now);
    // A bar's menu wins over a context menu asked for in the same frame.
    if (table_bar)
        open_menu(table_entries(table_bar->second, !table_bar->second.column_menu, table_bar->second.column_menu),
            table_bar->first, m_now);
    // What the editor couldn't run itself (a slash entry naming the
    // application's command or a plugin's, a key bound to one) runs now.
    for (std::string const& command : out.commands)
        (void)run_id(ctx, command, m_now);
    for (wendle_ui::keymap::Command const command : out.unchanged) {
        if (std::optional<std::string_view> const why = commands::why_unchanged(command))
            flash(fmt::format("{}: {}", wendle_ui::keymap::label(command), *why), m_now);
    }
}

/// The note editor's context menu for the active tab.
std::vector<MenuEntry> WendleApp::editor_menu(
    std::optional<std::tuple<std::size_t, std::size_t, std::string>> const& misspelt)
{
    namespace ea = wendle_editor::action;
    using menu_action::Editor;
    std::vector<MenuEntry> base;
    auto command = [&](std::string label, Icon icon, Command which) {
        MenuEntry entry = MenuEntry::item(std::move(label),
            Editor { ea::Command {
                which } }).with_icon(wendle_ui::widgets::Lead::of(icon));
        std::string keys = StripsSteps::shortcut_of(*this, which);
        if (!keys.empty())
            entry.trailing = std::move(keys);
        return entry;
    };
    // The clipboard's keys are fixed, whatever the keymap says.
    base.push_back(MenuEntry::item("Cut", Editor { ea::Cut {} })
                       .with_icon(wendle_ui::widgets::Lead::of(Icon::Cut))
                       .with_trailing("Ctrl+X"));
    base.push_back(MenuEntry::item("Copy", Editor { ea::Copy {} })
                       .with_icon(wendle_ui::widgets::Lead::of(Icon::Copy))
                       .with_trailing("Ctrl+C"));
    base.push_back(MenuEntry::item("Paste", Editor { ea::Paste {} })
                       .with_icon(wendle_ui::widgets::Lead::of(Icon::Paste))
                       .with_trailing("Ctrl+V"));
    base.push_back(MenuEntry::rule());
    base.push_back(command("Bold", Icon::Bold, Command::Bold));
    base.push_back(command("Italic", Icon::Italic, Command::Italic));
    base.push_back(command("Insert link", Icon::Link, Command::Link));
    base.push_back(command("Toggle task", Icon::Task, Command::ToggleTask));
    base.push_back(MenuEntry::rule());
    base.push_back(command("Select all", Icon::SelectAll, Command::SelectAll));

    Tab* tab = front_tab_mut();
    if (tab && tab->editor) {
        auto before_select_all = [&] { return base.end() - 1; };
        if (auto url = bare_url_at(*tab->editor)) {
            base.insert(base.begin() + 7,
                MenuEntry::item("Add the page's title", menu_action::PageTitle { url->first, url->second })
                    .with_icon(wendle_ui::widgets::Lead::of(Icon::Link)));
        }
        auto const& selections = tab->editor->document.selections();
        if (std::ranges::any_of(selections, [](auto const& s) { return s.anchor != s.head; })) {
            auto at = base.insert(before_select_all(),
                MenuEntry::item("Extract to a new note", menu_action::ExtractToNote {})
                    .with_icon(wendle_ui::widgets::Lead::of(Icon::NewNote)));
            base.insert(at + 1, MenuEntry::rule());
        }
        if (auto cell = tab->editor->table_menu_at_caret()) {
            auto at = base.insert(before_select_all(),
                MenuEntry::submenu(
                    "Table", table_entries(*cell, true, true), wendle_ui::widgets::Lead::of(Icon::List)));
            base.insert(at + 1, MenuEntry::rule());
        }
    }

    std::string const note = tab ? ActionsSteps::vault_relative_text(*this, tab->path).value_or("") : std::string();
    add_plugin_entries(base, std::string(ZoneName::menu(ZoneName::EditorMenu)), note);

    bool const spelling = misspelt && m_spelling.speller && m_settings.spell_check && tab && !tab->read_only;
    if (!spelling)
        return base;
    auto const& [start, end, word] = *misspelt;
    std::vector<MenuEntry> menu;
    menu.push_back(MenuEntry::caption(word, true));
    std::vector<std::string> const suggestions = m_spelling.speller->suggest(word);
    if (suggestions.empty())
        menu.push_back(MenuEntry::caption("Nothing like it in the dictionary"));
    auto replace = [&](std::string const& with) {
        return MenuEntry::item(with, Editor { ea::Replace { word, with, start, end } });
    };
    for (std::size_t i = 0; i < std::min<std::size_t>(3, suggestions.size()); ++i)
        menu.push_back(replace(suggestions[i]).with_icon(wendle_ui::widgets::Lead::of(Icon::Replace)).stronger());
    if (suggestions.size() > 3) {
        std::vector<MenuEntry> more;
        for (std::size_t i = 3; i < suggestions.size(); ++i)
            more.push_back(replace(suggestions[i]));
        menu.push_back(MenuEntry::submenu("More spellings", std::move(more), wendle_ui::widgets::Lead::of(Icon::List)));
    }
    menu.push_back(MenuEntry::rule());
    menu.push_back(MenuEntry::item("Add to dictionary", menu_action::LearnWord { word })
                       .with_icon(wendle_ui::widgets::Lead::of(Icon::Plus)));
    menu.push_back(MenuEntry::item("Ignore", menu_action::IgnoreWord { word })
                       .with_icon(wendle_ui::widgets::Lead::of(Icon::EyeOff)));
    menu.push_back(MenuEntry::rule());
    for (MenuEntry& entry : base)
        menu.push_back(std::move(entry));
    return menu;
}

/// The entries that edit a table from one of its cells.
std::vector<MenuEntry> WendleApp::table_entries(wendle_editor::table::TableMenu const& cell, bool rows, bool columns)
{
    std::vector<MenuEntry> out;
    using Op = wendle_editor::table::TableOp;
    using wendle_core::markdown::table::Align;
    auto item = [&](std::string label, Icon icon, Op::Code op, std::uint8_t argument = 0) {
        return MenuEntry::item(
            std::move(label), menu_action::Editor { wendle_editor::action::Table { cell.cell, Op { op, argument } } })
            .with_icon(wendle_ui::widgets::Lead::of(icon));
    };
    if (rows) {
        if (cell.cell.row > 0)
            out.push_back(item("Insert row above", Icon::Plus, Op::RowAbove));
        out.push_back(item("Insert row below", Icon::Plus, Op::RowBelow));
        if (cell.cell.row > 1)
            out.push_back(item("Move row up", Icon::ArrowUp, Op::MoveRowUp));
        if (cell.cell.row >= 1 && cell.cell.row + 1 < cell.rows)
            out.push_back(item("Move row down", Icon::ArrowDown, Op::MoveRowDown));
        if (cell.cell.row >= 1) {
            out.push_back(item("Duplicate row", Icon::Copy, Op::DuplicateRow));
            out.push_back(item("Delete row", Icon::Trash, Op::DeleteRow).dangerous());
        }
    }
    if (rows && columns)
        out.push_back(MenuEntry::rule());
    if (columns) {
        out.push_back(item("Align left", Icon::AlignLeft, Op::Align, 1)
                          .checked_if(cell.align == Align::None || cell.align == Align::Left));
        out.push_back(item("Align center", Icon::AlignCenter, Op::Align, 2).checked_if(cell.align == Align::Center));
        out.push_back(item("Align right", Icon::AlignRight, Op::Align, 3).checked_if(cell.align == Align::Right));
        out.push_back(MenuEntry::rule());
        out.push_back(item("Sort ascending", Icon::Sort, Op::Sort, 0));
        out.push_back(item("Sort descending", Icon::Sort, Op::Sort, 1));
        out.push_back(MenuEntry::rule());
        out.push_back(item("Insert column left", Icon::Plus, Op::ColumnLeft));
        out.push_back(item("Insert column right", Icon::Plus, Op::ColumnRight));
        if (cell.cell.col > 0)
            out.push_back(item("Move column left", Icon::ArrowLeft, Op::MoveColumnLeft));
        if (cell.cell.col + 1 < cell.columns)
            out.push_back(item("Move column right", Icon::ArrowRight, Op::MoveColumnRight));
        if (cell.columns > 1)
            out.push_back(item("Delete column", Icon::Trash, Op::DeleteColumn).dangerous());
    }
    out.push_back(MenuEntry::rule());
    out.push_back(item("Delete table", Icon::Trash, Op::DeleteTable).dangerous());
    return out;
}

void WendleApp::return_caret()
{
    if (!front_tab())
        return;
    // The editor puts back the selections it kept when the menu opened once
    // it takes queued actions; the keyboard goes back to it now.
    m_typing.focus_editor = true;
}

} // namespace wendle_app::app
