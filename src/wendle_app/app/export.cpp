// A note taken out of the vault: as plain markdown other programs read the
// same, as one web page, or as a page the browser prints. The printable
// page goes into a folder only this user may enter, opened so that nothing
// already there (a link planted by someone else) is followed or written over.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/export_steps.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/toasts.hpp"
#include "wendle_app/page/parts.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/export/html.hpp"
#include "wendle_core/markdown/plain.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/utf8.hpp"

#include <unistd.h>

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::icons::Icon;

namespace {

    /// The name an exported file takes: the note's file name without its
    /// extension.
    std::string export_stem(fs::path const& path)
    {
        std::string const stem = note_title(path);
        return stem.empty() ? std::string("Note") : stem;
    }

} // namespace

/// The note's text as plain markdown, its links relative to its folder.
std::string WendleApp::plain_markdown(fs::path const& path, std::string_view text) const
{
    // Plain text for other programs: a byte-order mark would only show there
    // as a stray character.
    text = wendle_shared::utf8::without_mark(text);
    fs::path const folder = path.parent_path();
    auto resolve = [&](std::string_view target) -> std::optional<std::string> {
        std::string_view name = target.substr(0, target.find('#'));
        std::string_view const anchor = target.substr(name.size());
        fs::path const* found = name.empty() ? nullptr : m_vault.resolver.resolve_in(folder, name);
        if (!found || !m_vault_path)
            return std::nullopt;
        // The note's folder inside the vault: its own path less the name.
        std::string base = within(path, *m_vault_path) ? vault_relative(path, *m_vault_path) : "";
        std::size_t const slash = base.rfind('/');
        base.resize(slash == std::string::npos ? 0 : slash);
        return wendle_core::markdown::plain::relative(base, vault_relative(*found, *m_vault_path))
            + std::string(anchor);
    };
    return wendle_core::markdown::plain::markdown(text,
        m_settings.plain_front_matter ? wendle_core::markdown::plain::KeepFrontMatter::Yes
                                      : wendle_core::markdown::plain::KeepFrontMatter::No,
        resolve);
}

/// Offers to save the note as plain markdown where the user picks.
void WendleApp::export_markdown(fs::path const& path)
{
    // With what the tab shows, typed since its last save included.
    auto text = note_text_now(path);
    if (!text) {
        flash(fmt::format("Couldn't read {}", wendle_fs::text::lossy(path.native())), m_now);
        return;
    }
    ExportSteps::save_as(*this, "Export as plain markdown", export_stem(path) + ".md", plain_markdown(path, *text),
        "Exported as plain markdown", path);
}

/// Offers to save the note as a web page, or opens a page that prints itself.
void WendleApp::export_page(fs::path const& path, bool print)
{
    // With what the tab shows, typed since its last save included.
    wendle_perf::Span const span("export: page");
    auto text = note_text_now(path);
    if (!text) {
        flash(fmt::format("Couldn't read {}", wendle_fs::text::lossy(path.native())), m_now);
        return;
    }
    // The browser prints from the note's files where they lie, which a
    // vault kept in one encrypted file doesn't have.
    if (print && m_fs && !m_fs->shared()) {
        flash("A note in an encrypted vault is printed from a page you export: Export as a web page, then print it",
            m_now);
        return;
    }
    std::string const stem = export_stem(path);
    wendle_core::vault::NoteMeta const* meta = m_vault.index.meta(path);
    std::string const title = meta && meta->title ? *meta->title : stem;
    std::string_view const note = wendle_shared::utf8::without_mark(*text);
    page::Parts parts(m_diagrams, m_fs.get(), m_vault.resolver, path, note, "");
    std::string page = wendle_core::export_::html(
        title, note, parts, print ? wendle_core::export_::Print::Yes : wendle_core::export_::Print::No);
    if (!print) {
        ExportSteps::save_as(
            *this, "Export as a web page", stem + ".html", std::move(page), "Exported as a web page", path);
        return;
    }
    // A folder of this user's own, not a shared one another user could
    // have planted or linked.
    std::string const file = fmt::format("{}.html", stem);
    fs::path shown = fs::path("wendle-print") / file;
    auto written = [&]() -> wendle_shared::Result<fs::path> {
        std::error_code error;
        fs::path const parent = m_stand_ins.temp_dir ? *m_stand_ins.temp_dir : fs::temp_directory_path(error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
        fs::path const name = fmt::format("wendle-print-{}", ::geteuid());
        shown = parent / name / file;
        fs::path const folder = WENDLE_TRY(private_folder(parent, name.string()));
        WENDLE_TRY(write_through_part(folder, file, page));
        return folder / file;
    }();
    if (!written) {
        flash(fmt::format("Couldn't write {}: {}", wendle_fs::text::lossy(shown.native()), written.error().message()),
            m_now);
        return;
    }
    ExportSteps::open_outside(*this, *written, "Opened in your browser, to print");
}

void ExportSteps::open_outside(WendleApp& app, fs::path const& path, std::string told)
{
    app.trace("open outside " + wendle_fs::text::lossy(path.filename()));
    fs::path whole = path;
    if (app.m_fs) {
        if (auto inside = wendle_fs::VPath::from_abs(app.m_fs->root(), path)) {
            if (auto real = app.m_fs->real_path(*inside))
                whole = std::move(*real);
        }
    }
    // A file no app here takes (a sound, on a desktop without a player)
    // says so, not nothing; what was done is told only once the other
    // program has taken the file.
    std::string const name = wendle_fs::text::lossy(path.filename().native());
    std::string const none = fmt::format("No app on this computer opens \u201c{}\u201d", name);
    if (app.m_stand_ins.open_url) {
        bool const opened = app.m_stand_ins.open_url(file_uri(whole));
        if (!opened)
            app.flash(none, app.m_now);
        else if (!told.empty())
            app.flash(std::move(told), app.m_now);
        return;
    }
    std::optional<wendle_ui::notices::Notifier> notifier;
    if (app.m_notices)
        notifier = app.m_notices->notifier();
    // The hand-off ends on the reaping thread, which reaches the window
    // only through its notices.
    bool const started = open_path(whole, [notifier, none, told](bool opened) mutable {
        if (!notifier || (opened && told.empty()))
            return;
        wendle_ui::notices::Notice notice;
        notice.text = opened ? told : none;
        notice.kind = opened ? wendle_ui::notices::Kind::Success : wendle_ui::notices::Kind::Warning;
        notice.life = std::chrono::seconds(5);
        (void)notifier->notify(std::move(notice));
    });
    if (!started)
        app.flash(none, app.m_now);
}

// The export entries every note menu shares, and what they do (app/export.cpp).
std::vector<MenuEntry> WendleApp::page_entries(fs::path const& path) const
{
    namespace ma = menu_action;
    using What = ma::Page::What;
    std::vector<MenuEntry> entries;
    auto entry = [&](std::string_view label, What what, Icon icon) {
        entries.push_back(
            MenuEntry::item(std::string(label), ma::Page { what, path }).with_icon(wendle_ui::widgets::Lead::of(icon)));
    };
    entry("Export as a web page\u2026", What::ExportPage, Icon::Reveal);
    entry("Export as plain markdown\u2026", What::ExportMarkdown, Icon::File);
    // A vault kept in one encrypted file has no page the browser could open.
    if (m_fs && m_fs->shared())
        entry("Print\u2026", What::Print, Icon::Print);
    return entries;
}

void ExportSteps::save_as(WendleApp& app, std::string title, std::string name, std::string bytes, std::string told,
    std::optional<fs::path> source)
{
    std::optional<fs::path> const start = source ? export_start(app, name, *source) : std::nullopt;
    app.m_asking = FolderAsk::open(title, start, FolderAsk::Mode::Save);
    app.m_asking->purpose = FolderAsk::For::SaveCopy;
    app.m_asking->name = std::move(name);
    app.m_copy.bytes = std::move(bytes);
    app.m_copy.told = std::move(told);
    app.m_copy.source = std::move(source);
    app.m_copy.command = std::move(title);
    app.trace("ask " + app.m_asking->title + " in " + app.m_asking->folder.string());
}

std::optional<fs::path> ExportSteps::export_start(WendleApp const& app, std::string const& name, fs::path const& source)
{
    // A copy for other programs goes out of the vault: where the last one
    // went, else the user's documents, never a place whose offered name is
    // the note itself, which the save would refuse.
    std::vector<fs::path> places;
    if (app.m_copy.last_folder)
        places.push_back(*app.m_copy.last_folder);
    if (std::optional<fs::path> documents = documents_folder())
        places.push_back(std::move(*documents));
    if (char const* home = std::getenv("HOME"); home && *home)
        places.emplace_back(home);
    for (fs::path const& place : places) {
        std::error_code error;
        if (!fs::is_directory(place, error))
            continue;
        if (!fs::equivalent(place / name, source, error))
            return place;
    }
    return std::nullopt;
}

std::optional<fs::path> ExportSteps::documents_folder()
{
    char const* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    fs::path const home_path(home);
    // The desktop's own name for it, which a translated desktop changes.
    fs::path config = home_path / ".config";
    if (char const* own = std::getenv("XDG_CONFIG_HOME"); own && *own && fs::path(own).is_absolute())
        config = own;
    if (auto dirs = wendle_fs::io::read_file(config / "user-dirs.dirs")) {
        std::string_view rest(*dirs);
        constexpr std::string_view KEY = "XDG_DOCUMENTS_DIR=\"";
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.starts_with(KEY) || !line.ends_with('"') || line.size() <= KEY.size())
                continue;
            line = line.substr(KEY.size(), line.size() - KEY.size() - 1);
            if (line.starts_with("$HOME/"))
                return home_path / line.substr(6);
            if (line.starts_with('/'))
                return fs::path(line);
        }
    }
    return home_path / "Documents";
}

} // namespace wendle_app::app
