// Putting files into tabs by their kind: boards and drawings into their
// views, notes and other text files into editors, pictures into the
// lightbox, and everything else to a plugin's opener or to the system.
// `open_looking` is the one place that builds file tabs; an open tab is
// always found before anything is read, so a file that went away still
// comes forward.

#include <algorithm>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "gui/area.hpp"
#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/export_steps.hpp"
#include "wendle_app/app/kept_typing.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/opening_steps.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_app/app/script_paths.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_app/app/vault_files_steps.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/kept_undo.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_plugin/kinds.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace kinds = wendle_plugin::kinds;
using wendle_fs::text::lossy;

namespace {

    using wendle_core::vault::same_path;

    /// A text at least this long is checked against its kept undo steps on
    /// a thread of its own: a frame's worth of hashing.
    constexpr std::size_t CHECKED_BESIDE_BYTES = std::size_t { 1024 } * 1024;

    /// Stable per tab and kind of view, and apart from every other tab's.
    gui::Id widget_id(std::string_view kind, std::uint64_t tab)
    {
        return gui::id::child(gui::id::make(kind), tab);
    }

    /// Whether this user may write the file where it lies: on the disk for a
    /// path outside the vault or a vault kept in a folder; a vault held in
    /// one file or in memory decides for itself when it is written.
    bool may_write(std::shared_ptr<wendle_fs::Fs> const& storage, fs::path const& path)
    {
        if (storage) {
            if (std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(storage->root(), path)) {
                std::optional<fs::path> const real = storage->real_path(*inside);
                return !real || wendle_fs::atomic::may_replace(*real);
            }
        }
        return wendle_fs::atomic::may_replace(path);
    }

    constexpr kinds::Kind TEXT_KINDS[]
        = { kinds::Kind::Code, kinds::Kind::Shell, kinds::Kind::Data, kinds::Kind::Text };

    bool claims(wendle_plugin::manifest::OpensSpec const& spec, kinds::Kind kind)
    {
        return kind.is_text() && std::ranges::any_of(spec.kinds, [&](std::string const& named) {
            return named == "*" || kinds::Kind::from_name(named) == kind;
        });
    }

    /// The first value of the key given, its letter case aside, as
    /// `front_matter_field` reads it from the block's text; that is asked
    /// only for a value the block's reader kept as written.
    std::optional<std::string> field_of(
        wendle_core::markdown::properties::FrontMatter const& front, std::string_view head, std::string_view key)
    {
        namespace props = wendle_core::markdown::properties;
        for (props::Property const& property : front.properties) {
            if (!wendle_shared::ascii::equals_ignoring_case(property.key, key))
                continue;
            props::Text const* text = std::get_if<props::Text>(&property.value);
            if (!text)
                return wendle_core::markdown::front_matter_field(head, key);
            if (!text->empty())
                return *text;
        }
        return std::nullopt;
    }

} // namespace

/// How each kind of file opens: the one place `open_file`, `open_looking`
/// and `open_in` ask. Rows are stateless and take the application.
struct FileKinds {
    enum class Kind : std::uint8_t { Note, Code, Board, Drawing, Picture, Pdf, PluginView, Outside };

    /// The kind a file's name gives, before any plugin's opener is asked:
    /// what isn't a note, board, drawing, picture or PDF is Outside.
    static Kind by_name(fs::path const& path)
    {
        if (wendle_core::vault::is_board(path))
            return Kind::Board;
        if (wendle_core::vault::is_drawing(path))
            return Kind::Drawing;
        if (wendle_core::vault::is_note(path))
            return Kind::Note;
        std::string const whole = path.string();
        if (wendle_core::markdown::is_image_path(whole))
            return Kind::Picture;
        if (wendle_core::markdown::is_pdf_path(whole))
            return Kind::Pdf;
        return Kind::Outside;
    }

    /// Whether a plugin's opener may take files of the kind.
    static bool openable(Kind kind) { return kind == Kind::Pdf || kind == Kind::Outside; }

    /// The kind an opener's view opens a file as.
    static Kind of_view(Opener const& opener) { return opener.view == "code" ? Kind::Code : Kind::PluginView; }

    using Open = void (*)(WendleApp& app, fs::path const& path, Opener const* opener);

    static void note(WendleApp& app, fs::path const& path, Opener const*) { app.open_looking(path, true); }
    static void code(WendleApp& app, fs::path const& path, Opener const* opener)
    {
        app.open_looking(path, true, OpenOptions { std::nullopt, opener && opener->read_only });
    }
    static void board(WendleApp& app, fs::path const& path, Opener const*)
    {
        OpeningSteps::open_canvas(app, path, true);
    }
    static void drawing(WendleApp& app, fs::path const& path, Opener const*)
    {
        OpeningSteps::open_canvas(app, path, false);
    }
    static void picture(WendleApp& app, fs::path const& path, Opener const*)
    {
        app.m_lightbox = wendle_ui::lightbox::Lightbox::of(path);
    }
    static void plugin_view(WendleApp& app, fs::path const&, Opener const* opener)
    {
        app.flash(fmt::format("{}\u2019s \u201c{}\u201d view isn't available yet", opener ? opener->label : "A plugin",
                      opener ? opener->view : ""),
            app.m_now);
    }
    static void outside(WendleApp& app, fs::path const& path, Opener const*)
    {
        if (!app.on_disk(path)) {
            app.flash(fmt::format("\u201c{}\u201d is inside this vault, so another app can't open it", tab_title(path)),
                app.m_now);
            return;
        }
        ExportSteps::open_outside(app, path);
    }

    struct Row {
        Kind kind;
        Open open;
    };
    /// In the order of `Kind`. PDFs go to the system until they have a view.
    static constexpr Row ROWS[] = {
        { Kind::Note, &note },
        { Kind::Code, &code },
        { Kind::Board, &board },
        { Kind::Drawing, &drawing },
        { Kind::Picture, &picture },
        { Kind::Pdf, &outside },
        { Kind::PluginView, &plugin_view },
        { Kind::Outside, &outside },
    };

    static constexpr bool in_order()
    {
        for (std::size_t at = 0; at < std::size(ROWS); ++at) {
            if (static_cast<std::size_t>(ROWS[at].kind) != at)
                return false;
        }
        return std::size(ROWS) == static_cast<std::size_t>(Kind::Outside) + 1;
    }

    static void open(WendleApp& app, Kind kind, fs::path const& path, Opener const* opener)
    {
        ROWS[static_cast<std::size_t>(kind)].open(app, path, opener);
    }
};

static_assert(FileKinds::in_order(), "one row per kind, in the order of the kinds");

std::optional<gui::Color32> tab_color(std::optional<std::string> const& field)
{
    if (!field)
        return std::nullopt;
    if (auto named = wendle_ui::theme::named_color(*field))
        return named;
    return wendle_ui::theme::parse_color(*field);
}

/// Opens a file in a tab of the focused group by its kind, or brings its
/// open tab forward: kept with `keep`, else the passing tab, which takes
/// the place of the group's passing tab (app/opening.cpp).
void WendleApp::open_looking(fs::path const& path, bool keep, OpenOptions const& options)
{
    trace("open " + lossy(path.filename()));
    // Every other kind opens as text here: a note, or a file in the code view.
    FileKinds::Kind const kind = FileKinds::by_name(path);
    if (kind == FileKinds::Kind::Board || kind == FileKinds::Kind::Drawing) {
        FileKinds::open(*this, kind, path, nullptr);
        return;
    }

    if (std::optional<std::size_t> open = m_tabs.index_of_path(path)) {
        std::uint64_t const id = m_tabs.notes[*open].id;
        if (keep)
            m_tabs.notes[*open].passing = false;
        if (options.read_only && !m_tabs.notes[*open].read_only) {
            // Read-only only once nothing is left that the tab would lose.
            bool const saved = !save_tab(*open, true, 0.0);
            if (Tab* tab = m_tabs.note(id); tab && saved && !tab->dirty())
                tab->set_read_only(std::nullopt);
        }
        Tab* tab = m_tabs.note(id);
        if (!tab)
            return;
        if (options.language && tab->editor && tab->editor->code_lang)
            tab->editor->set_code(options.language);
        activate(*m_tabs.note_index(id));
        m_sidebar.follow_path(path, m_vault_path);
        return;
    }

    // What opening a long note costs, part by part.
    std::optional<wendle_perf::Span> part;
    part.emplace(wendle_perf::Name("open: read"));
    std::optional<wendle_fs::atomic::Stamp> const stamp = stamp_in_vault(path);
    auto text = read_in_vault(path);
    part.reset();
    if (!text) {
        OpeningSteps::tell_unread(*this, path, text.error().message());
        return;
    }
    bool const note = kind == FileKinds::Kind::Note;
    bool const inside = m_vault_path && within(path, *m_vault_path);
    if (inside && note)
        publish(wendle_plugin::events::NoteOpened { path });

    std::uint64_t const id = m_tabs.take_id();
    part.emplace(wendle_perf::Name("open: kept undo"));
    std::optional<wendle_core::kept_undo::Kept> kept;
    if (inside && note && m_fs) {
        if (auto at = wendle_fs::VPath::from_abs(m_fs->root(), path))
            kept = wendle_core::kept_undo::read(*m_fs, *at);
    }
    // Whether the kept steps fit the text is known by hashing all of it, as
    // long as building the document in a long note: the two are done side
    // by side, so the frame that opens it waits for one of them.
    std::string_view const body = wendle_shared::utf8::without_mark(*text);
    bool fitting = false;
    std::optional<std::jthread> checking;
    if (kept && body.size() >= CHECKED_BESIDE_BYTES) {
        try {
            checking.emplace([&fitting, &kept, body] { fitting = wendle_core::kept_undo::fits(*kept, body); });
        } catch (std::system_error const&) {
        }
    }
    part.emplace(wendle_perf::Name("open: document"));
    wendle_core::document::Document document = wendle_core::document::Document::from_file(*text);
    if (checking)
        checking->join();
    else if (kept)
        fitting = wendle_core::kept_undo::fits(*kept, body);
    // Undo reaches back into the last run when its steps fit this text.
    if (kept && fitting)
        (void)document.take_history(kept->steps);

    part.emplace(wendle_perf::Name("open: the tab"));
    Tab tab;
    tab.id = id;
    tab.path = path;
    tab.editor = std::make_unique<wendle_editor::Editor>(std::move(document), widget_id("editor", id).value);
    wendle_editor::Editor& editor = *tab.editor;
    if (note) {
        std::string const head = front_matter_head(editor.document.text());
        wendle_core::markdown::properties::FrontMatter const front
            = wendle_core::markdown::properties::FrontMatter::parse(head);
        // The caret waits just below the block, where the writing starts.
        if (front.range.end > 0) {
            std::size_t const ch = editor.document.text().byte_to_char(front.range.end);
            editor.place_selection(ch, ch);
        }
        tab.name = tab_title(path);
        tab.title = field_of(front, head, "title");
        tab.color = tab_color(field_of(front, head, "color"));
    } else {
        editor.set_code(options.language ? *options.language : kinds::language(path.filename().string()));
        tab.name = lossy(path.filename());
    }
    tab.detail = m_vault_path ? vault_relative(path, *m_vault_path) : path.string();
    tab.seen = editor.document.edits();
    tab.last_edit = 0.0;
    tab.follows_heading = false;
    tab.passing = !keep;
    tab.stamp = stamp;
    // The index read its links from this very file: they are the tab's text's
    // until an edit changes one.
    if (wendle_core::vault::NoteMeta const* meta = note && inside ? m_vault.index.meta(path) : nullptr;
        meta && stamp && meta->stamp == stamp)
        tab.linked = Tab::Linked { editor.links_rev, meta->stamp };

    bool read_only = options.read_only;
    if (!read_only) {
        wendle_fs::Synced* synced = m_fs ? m_fs->as_synced() : nullptr;
        if (synced && synced->read_only())
            read_only = true;
        else if (!note)
            read_only = OpeningSteps::read_only_opener(*this, path);
    }
    // A file the user may not write (its mode, or its folder's) is shown to
    // read: an edit could never be saved, and replacing it would go behind
    // the user's back.
    if (!read_only && !may_write(VaultFilesSteps::vault_files(*this), path))
        read_only = true;
    if (read_only)
        tab.set_read_only(std::nullopt);
    KeptTypingSteps::keep(*this, tab);
    part.emplace(wendle_perf::Name("open: the tab placed"));

    // A look at another file takes the place of the focused group's passing
    // tab rather than piling up tabs. Not when that tab's save failed: it
    // would take unsaved text with it.
    if (!keep) {
        groups::Group const& focused = m_tabs.groups.focused();
        auto const passing = std::ranges::find_if(m_tabs.notes,
            [&](Tab const& t) { return t.passing && std::ranges::find(focused.tabs, t.id) != focused.tabs.end(); });
        if (passing != m_tabs.notes.end()) {
            std::uint64_t const old = passing->id;
            bool const saved = !save_tab(static_cast<std::size_t>(passing - m_tabs.notes.begin()), true, 0.0);
            std::optional<std::size_t> const at = m_tabs.note_index(old);
            if (at && (saved || !m_tabs.notes[*at].dirty())) {
                for (groups::GroupId group : m_tabs.groups.ids()) {
                    groups::Group* g = m_tabs.groups.find(group);
                    std::ranges::replace(g->tabs, old, id);
                    if (g->active == old)
                        g->active = id;
                }
                m_plugins.announced.erase(m_tabs.notes[*at].path);
                m_tabs.notes[*at] = std::move(tab);
                activate(*at);
                save_session();
                m_sidebar.follow_path(path, m_vault_path);
                return;
            }
        }
    }
    m_tabs.groups.insert(id);
    m_tabs.notes.push_back(std::move(tab));
    activate(m_tabs.notes.size() - 1);
    save_session();
    m_sidebar.follow_path(path, m_vault_path);
}

void OpeningSteps::open_canvas(WendleApp& app, fs::path const& path, bool board)
{
    std::optional<std::uint64_t> open;
    if (board) {
        if (auto it
            = std::ranges::find_if(app.m_tabs.boards, [&](BoardTab const& b) { return same_path(b.path, path); });
            it != app.m_tabs.boards.end())
            open = it->id;
    } else if (auto it = std::ranges::find_if(
                   app.m_tabs.drawings, [&](DrawingTab const& d) { return same_path(d.path, path); });
               it != app.m_tabs.drawings.end()) {
        open = it->id;
    }
    if (open) {
        app.activate_id(*open);
        app.m_sidebar.follow_path(path, app.m_vault_path);
        return;
    }
    std::optional<wendle_fs::atomic::Stamp> const stamp = app.stamp_in_vault(path);
    auto text = app.read_in_vault(path);
    std::string title = tab_title(path);
    std::string detail = app.m_vault_path ? vault_relative(path, *app.m_vault_path) : path.string();
    std::optional<std::string> failure;
    std::uint64_t const id = app.m_tabs.next_id;
    if (!text) {
        failure = text.error().message();
    } else if (board) {
        if (auto parsed = wendle_core::board::Board::parse(*text); !parsed) {
            failure = parsed.error().message();
        } else {
            BoardTab tab { app.m_tabs.take_id(), path, std::move(title), std::move(detail), 0, 0 };
            tab.stamp = stamp;
            tab.doc = std::make_shared<wendle_core::board::BoardDoc>();
            tab.doc->board = std::move(*parsed);
            tab.view = std::make_shared<wendle_editor::board::BoardView>(tab.doc, widget_id("board", id));
            app.m_tabs.boards.push_back(std::move(tab));
        }
    } else if (auto parsed = wendle_core::excalidraw::Drawing::read(*text); !parsed) {
        // `read` takes a blank file for an empty drawing.
        failure = parsed.error().message();
    } else {
        DrawingTab tab { app.m_tabs.take_id(), path, std::move(title), std::move(detail), stamp, nullptr };
        tab.view = std::make_shared<wendle_editor::drawing::DrawingView>(std::move(*parsed), widget_id("drawing", id));
        app.m_tabs.drawings.push_back(std::move(tab));
    }
    if (failure) {
        app.flash(fmt::format("Couldn't open {}: {}", tab_title(path), *failure), app.m_now);
        return;
    }
    app.m_tabs.groups.insert(id);
    app.activate_id(id);
    app.save_session();
    if (!board && app.m_vault_path && within(path, *app.m_vault_path))
        app.publish(wendle_plugin::events::DrawingOpened { path });
    app.m_sidebar.follow_path(path, app.m_vault_path);
}

void OpeningSteps::tell_unread(WendleApp& app, fs::path const& path, std::string const& why)
{
    // The bar has one short line: the file is named as its row and tab name
    // it, so that neither its folders nor a long path of the machine cut the
    // reason off.
    std::string const name = lossy(path.filename());
    app.flash(fmt::format("Couldn't open {}: {}", name, why), app.m_now);
    if (!app.m_notices)
        return;
    // The whole: where it is in the vault, and where it really is, a remote
    // vault's notes lying in its mirror folder, not under the vault's own file.
    bool const inside = app.m_vault_path && within(path, *app.m_vault_path);
    std::optional<fs::path> real;
    if (inside && app.m_fs) {
        if (auto at = wendle_fs::VPath::from_abs(app.m_fs->root(), path))
            real = app.m_fs->real_path(*at);
    }
    wendle_ui::notices::Notice notice;
    notice.kind = wendle_ui::notices::Kind::Warning;
    notice.text = inside ? fmt::format("Couldn't open {}: {}. On this computer it is {}.",
                      vault_relative(path, *app.m_vault_path), why, lossy(real.value_or(path)))
                         : fmt::format("Couldn't open {}: {}.", lossy(path), why);
    app.trace("notice " + notice.text);
    // The bar says it already: the panel keeps it, with no toast of its own.
    wendle_ui::notices::Notifier const notifier = app.m_notices->notifier();
    wendle_ui::notices::NoticeId const id = notifier.notify(std::move(notice));
    notifier.send(wendle_ui::notices::request::Dismiss { id });
}

/// Opens a note as the passing tab with the caret at a byte place
/// (clamped onto a character) and gives its editor the keyboard; other
/// files open by their kind.
void WendleApp::open_at(fs::path const& path, std::optional<std::size_t> offset)
{
    if (!wendle_core::vault::is_note(path)) {
        open_file(path);
        return;
    }
    open_looking(path, false);
    Tab* tab = front_tab_mut();
    if (offset && tab && tab->editor && same_path(tab->path, path)) {
        rope::Rope const& text = tab->editor->document.text();
        std::size_t const byte = std::min(*offset, text.len_bytes());
        // A place inside a character moves to that character's start.
        std::size_t ch = text.byte_to_char(byte);
        if (ch > 0 && text.char_to_byte(ch) > byte)
            --ch;
        tab->editor->place_selection(ch, ch);
        tab->editor->reveal_caret = true;
        tab->editor->reveal_top = true;
    }
    m_typing.focus_editor = true;
}

/// Opens a file the way its kind is opened: a tab, or the system.
void WendleApp::open_file(fs::path const& path)
{
    FileKinds::Kind const kind = FileKinds::by_name(path);
    if (FileKinds::openable(kind)) {
        if (std::optional<Opener> const opener = opener_for(path)) {
            FileKinds::open(*this, FileKinds::of_view(*opener), path, &*opener);
            return;
        }
    }
    FileKinds::open(*this, kind, path, nullptr);
}

/// Opens the file with the opener the user chose: a "code" view opens a
/// kept text tab, any other view says it isn't available yet.
void WendleApp::open_in(fs::path const& path, Opener const& opener)
{
    FileKinds::open(*this, FileKinds::of_view(opener), path, &opener);
}

/// The openers the switched-on plugins offer for a file name, in order.
std::vector<Opener> WendleApp::openers(std::string_view file_name) const
{
    std::vector<Opener> out;
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        if (!plugin.manifest || !m_plugins.is_on(plugin.manifest->id.text()))
            continue;
        wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
        for (wendle_plugin::manifest::OpensSpec const& spec : manifest.opens) {
            if (spec.opens(file_name))
                out.push_back(
                    Opener { manifest.id.text(), spec.label.value_or(manifest.name), spec.view, spec.read_only });
        }
    }
    return out;
}

/// The opener chosen for the file (the `open_with` setting, else the
/// first offered); none for notes, boards, drawings and pictures.
std::optional<Opener> WendleApp::opener_for(fs::path const& path) const
{
    fs::path const name = path.filename();
    if (name.empty() || !wendle_shared::utf8::is_valid(name.native()))
        return std::nullopt;
    if (!FileKinds::openable(FileKinds::by_name(path)))
        return std::nullopt;
    std::vector<Opener> offered = openers(name.native());
    std::vector<std::string> plugins;
    plugins.reserve(offered.size());
    for (Opener const& opener : offered)
        plugins.push_back(opener.plugin);
    auto const stored = m_settings.open_with.find(kinds::choice_key(name.native()));
    std::optional<std::size_t> const pick = kinds::chosen(
        stored == m_settings.open_with.end() ? std::nullopt : std::optional<std::string_view>(stored->second), plugins);
    if (!pick)
        return std::nullopt;
    return std::move(offered[*pick]);
}

bool OpeningSteps::read_only_opener(WendleApp const& app, fs::path const& path)
{
    std::optional<Opener> const opener = app.opener_for(path);
    return opener && opener->read_only;
}

/// The rows of the choice of opener per kind, in the order first seen.
std::vector<OpenerRow> WendleApp::openers_by_kind() const
{
    std::vector<OpenerRow> rows;
    auto row = [&](std::string key, std::string_view label) -> OpenerRow& {
        auto found = std::ranges::find(rows, key, &OpenerRow::key);
        if (found != rows.end())
            return *found;
        return rows.emplace_back(OpenerRow { std::move(key), std::string(label), {} });
    };
    auto add = [](OpenerRow& to, std::string const& plugin, std::string label) {
        auto const has = [&](auto const& choice) { return choice.first == plugin; };
        if (std::ranges::none_of(to.choices, has))
            to.choices.emplace_back(plugin, std::move(label));
    };
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        if (!plugin.manifest || !m_plugins.is_on(plugin.manifest->id.text()))
            continue;
        std::string const& id = plugin.manifest->id.text();
        for (wendle_plugin::manifest::OpensSpec const& spec : plugin.manifest->opens) {
            std::string const label = spec.label.value_or(plugin.manifest->name);
            for (kinds::Kind kind : TEXT_KINDS) {
                if (claims(spec, kind))
                    add(row(std::string(kind.name()), kind.label()), id, label);
            }
            // Extensions grouped by the key a choice is stored under.
            std::vector<std::pair<std::string, std::vector<std::string>>> groups;
            for (std::string const& extension : spec.extensions) {
                std::optional<kinds::Kind> const kind = kinds::of_extension(extension);
                if (kind && claims(spec, *kind))
                    continue;
                std::string key = kind ? std::string(kind->name()) : wendle_shared::ascii::lower(extension);
                auto group = std::ranges::find(groups, key, &std::pair<std::string, std::vector<std::string>>::first);
                if (group == groups.end())
                    groups.emplace_back(std::move(key), std::vector<std::string> { extension });
                else
                    group->second.push_back(extension);
            }
            for (auto const& [key, extensions] : groups) {
                if (std::optional<kinds::Kind> const kind = kinds::Kind::from_name(key)) {
                    std::string listed;
                    for (std::string const& extension : extensions)
                        listed += (listed.empty() ? "." : ", .") + extension;
                    add(row(key, kind->label()), id, fmt::format("{} ({})", label, listed));
                } else {
                    add(row(key, fmt::format(".{} files", key)), id, label);
                }
            }
        }
    }
    return rows;
}

/// A real file on this computer, which other programs can open.
bool WendleApp::on_disk(fs::path const& path) const
{
    if (!m_fs)
        return true;
    std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::from_abs(m_fs->root(), path);
    if (!inside)
        return true;
    return m_fs->real_path(*inside).has_value();
}

/// The template notes: those below the templates folder, in tree order.
std::vector<fs::path> WendleApp::templates() const
{
    std::vector<fs::path> out;
    if (!m_vault_path)
        return out;
    fs::path const under = *m_vault_path / templates_folder_name(m_settings.templates_folder);
    // Only the templates folder's own branch: every menu of the sidebar asks,
    // and walking a large vault's whole tree each time was slow.
    std::vector<wendle_core::vault::Node> const* const branch
        = wendle_core::vault::folder_of(m_vault.tree, *m_vault_path, under);
    if (!branch || branch == &m_vault.tree)
        return out;
    auto walk = [&](auto const& self, std::vector<wendle_core::vault::Node> const& nodes) -> void {
        for (wendle_core::vault::Node const& node : nodes) {
            if (node.children)
                self(self, *node.children);
            else if (wendle_core::vault::is_note(node.path))
                out.push_back(node.path);
        }
    };
    walk(walk, *branch);
    return out;
}

/// Makes a new note "Untitled" in `folder` (none: the vault's top) and
/// opens it; a folder's template for new notes makes it instead.
void WendleApp::new_note(std::optional<fs::path> folder, double now)
{
    trace("new_note");
    if (!m_fs || (!folder && !m_vault_path))
        return;
    fs::path const place = folder ? *folder : *m_vault_path;
    auto path = wendle_core::vault::unique_note_path_in(*m_fs, place, "Untitled");
    if (!path) {
        flash("Couldn't create note: " + path.error().message(), now);
        return;
    }
    // A folder's template for new notes makes and opens the note itself.
    if (std::optional<fs::path> const chosen = folder_template(place)) {
        run_template(*chosen, template_target::NewNote { *path, true }, std::nullopt, now);
        return;
    }
    // Named after its first heading at its first save.
    create_from(*path, new_note_text(), true);
}

/// What a new note starts with: the front matter of the properties that
/// fill themselves, or nothing.
std::string WendleApp::new_note_text() const
{
    wendle_core::markdown::properties::FrontMatter front;
    for (int moment : { 1, 2 }) {
        for (auto& [key, value] : fills(moment, ""))
            (void)front.set(key, std::move(value)); // `fills` gives names that read back
    }
    return front.properties.empty() ? std::string() : front.render();
}

/// Writes a new note (making its folders), announces and opens it, and
/// sets its tab's `follows_heading`; a failed write is told.
void WendleApp::create_from(fs::path const& path, std::string_view text, bool follows_heading)
{
    // What is there already may be unknown to the caller: a name a link was
    // cleaned into, a file another program made since the last walk. It is
    // opened as it is, never written over, and keeps its name.
    if (taken_in_vault(path)) {
        open_looking(path, true);
        return;
    }
    // A folder that can't be made is told by the write below.
    if (path.has_parent_path())
        (void)make_dirs_in_vault(path.parent_path());
    if (auto written = write_in_vault(path, text); !written) {
        flash("Couldn't create note: " + written.error().message(), m_now);
        return;
    }
    rescan_from(std::nullopt, std::nullopt);
    publish(wendle_plugin::events::NoteCreated { path });
    open_looking(path, true);
    if (Tab* tab = front_tab_mut())
        tab->follows_heading = follows_heading;
}

void WendleApp::create_and_open(fs::path const& path, bool follows_heading)
{
    create_from(path, new_note_text(), follows_heading);
}

/// The note's bytes with the unsaved edits of its tab (its byte-order mark
/// included), else as stored.
wendle_shared::Result<std::string> WendleApp::note_text_now(fs::path const& path) const
{
    if (std::optional<std::size_t> at = m_tabs.index_of_path(path); at && m_tabs.notes[*at].editor)
        return m_tabs.notes[*at].editor->document.file_text();
    return read_in_vault(path);
}

/// The board, drawing or note a script's path text names, from the vault's
/// top (app/script_paths.cpp); the failure is the script's answer.
wendle_shared::Result<fs::path> WendleApp::board_at(std::string_view text) const
{
    return script_path(m_vault_path, text, ScriptFile::Board);
}

wendle_shared::Result<fs::path> WendleApp::drawing_at(std::string_view text) const
{
    return script_path(m_vault_path, text, ScriptFile::Drawing);
}

wendle_shared::Result<fs::path> WendleApp::note_at(std::string_view text) const
{
    return script_path(m_vault_path, text, ScriptFile::Note);
}

/// The drawing at `path` as its tab shows it, else as its file holds it.
wendle_shared::Result<wendle_core::excalidraw::Drawing> WendleApp::drawing_now(fs::path const& path) const
{
    // What the tab shows wins, unsaved changes and all; the copy is the
    // script's, so later edits in the tab don't reach it.
    for (DrawingTab const& tab : m_tabs.drawings) {
        if (tab.view && wendle_core::vault::PathEqual {}(tab.path, path))
            return tab.view->drawing;
    }
    wendle_shared::Result<std::string> const text = read_in_vault(path);
    if (!text)
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound,
            fmt::format("there's no drawing \u201c{}\u201d", rewrite::file_stem(path)));
    return wendle_core::excalidraw::Drawing::read(*text);
}

/// The text file a script wants shown in a tab, or why it can't be.
wendle_shared::Result<fs::path> WendleApp::text_file_at(std::string_view name) const
{
    if (!m_vault_path || !m_fs)
        return wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there's no vault open");
    std::string_view rest = wendle_shared::utf8::trim(name);
    while (rest.starts_with("./"))
        rest.remove_prefix(2);
    std::optional<wendle_fs::VPath> const inside = wendle_fs::VPath::parse(rest);
    if (!inside)
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidInput, fmt::format("\u201c{}\u201d isn't a path in the vault", name));
    fs::path at = inside->to_abs(*m_vault_path);
    if (!wendle_core::vault::is_file_at(*m_fs, at)) {
        auto found = note_at(name);
        if (!found)
            return wendle_shared::fail(std::move(found.error()));
        at = std::move(*found);
    }
    if (!wendle_core::vault::is_file_at(*m_fs, at))
        return wendle_shared::fail(
            wendle_shared::ErrorKind::NotFound, fmt::format("there's no file \u201c{}\u201d", name));
    if (wendle_core::vault::is_board(at) || wendle_core::vault::is_drawing(at))
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput,
            fmt::format("\u201c{}\u201d opens with boards::open or drawings::open", name));
    if (wendle_core::vault::is_note(at))
        return at;
    std::string const whole = at.string();
    auto const not_text = [&] {
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidData, fmt::format("\u201c{}\u201d isn't text to show in a tab", name));
    };
    if (wendle_core::markdown::is_image_path(whole) || wendle_core::markdown::is_pdf_path(whole)
        || wendle_core::markdown::media_kind(whole))
        return not_text();
    // The bytes as stored: a note's reading would take other encodings in.
    (void)wendle_core::later::wait();
    std::optional<wendle_fs::VPath> const stored = wendle_fs::VPath::from_abs(m_fs->root(), at);
    auto text = stored ? m_fs->read(*stored) : read_in_vault(at);
    if (!text || !wendle_shared::utf8::is_valid(*text) || text->find('\0') != std::string::npos)
        return not_text();
    return at;
}

void OpeningSteps::lightbox_keys(WendleApp& app, gui::Context& ctx)
{
    // A question or dialog drawn above it takes the keys first.
    if (!app.m_lightbox || app.m_pending || !app.m_modals.plugin_dialogs.empty() || app.m_asking)
        return;
    if (app.m_lightbox->take_keys(ctx))
        return;
    app.m_lightbox.reset();
    app.m_modals.lightbox = false;
    app.m_typing.focus_editor = true;
}

void OpeningSteps::show_lightbox(WendleApp& app, gui::Context& ctx)
{
    app.m_modals.lightbox = app.m_lightbox.has_value();
    if (!app.m_lightbox)
        return;
    // A question or dialog drawn above it takes the keys and clicks first.
    if (app.m_pending || !app.m_modals.plugin_dialogs.empty() || app.m_asking)
        return;
    wendle_ui::lightbox::Surroundings const around { app.m_images, app.m_diagrams, app.m_theme, app.m_fonts,
        app.m_vault_path };
    if (app.m_lightbox->show(ctx, around))
        return;
    app.m_lightbox.reset();
    app.m_modals.lightbox = false;
    app.m_typing.focus_editor = true;
}

} // namespace wendle_app::app
