// The toast, texts the program made shown as read-only tabs (this version's
// release notes), the newest crash report and files whose names can't be
// used in a vault.

#include "wendle_app/app/toasts.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <SDL.h>
#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/crash.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#ifndef WENDLE_VERSION
#define WENDLE_VERSION "0.0.0"
#endif

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_shared::ErrorKind;

std::string_view version_text()
{
    return WENDLE_VERSION;
}

std::string_view built_in_release_notes()
{
    return R"(# wendle )" WENDLE_VERSION R"(

## Fixed

### Writing
- Notes save a few seconds after the last key, even when nothing else happens.
- Closing the window waits until every note is written.

### Reading
- Notes that can't be changed say so and keep what they held.
)";
}

namespace {

    std::string_view trim(std::string_view text)
    {
        return wendle_shared::utf8::trim(text);
    }

    bool same_letters(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }

} // namespace

std::string release_notes_document(std::string_view notes, std::string_view version)
{
    std::string_view const whole = trim(notes);
    std::size_t const end = whole.find('\n');
    std::string_view first = trim(whole.substr(0, end));
    while (!first.empty() && first.front() == '#')
        first.remove_prefix(1);
    first = trim(first);
    std::string_view body = whole;
    if (same_letters(first, fmt::format("wendle {}", version))
        || same_letters(first, fmt::format("wendle v{}", version)))
        body = end == std::string_view::npos ? std::string_view() : whole.substr(end + 1);
    body = trim(body);
    if (body.empty())
        body = "Nothing was said about this release.";
    return fmt::format("# What's new in wendle {}\n\n{}\n", version, body);
}

wendle_shared::Result<fs::path> private_folder(fs::path const& parent, std::string_view name)
{
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    fs::path const folder = parent / std::string(name);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    // Someone else's folder, or a link to one, could be swapped under us
    // between writing and reading the file.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return wendle_shared::fail(
            ErrorKind::PermissionDenied, fmt::format("{} isn't a folder of yours", folder.string()));
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    return folder;
}

wendle_shared::Result<void> write_through_part(fs::path const& folder, std::string_view file, std::string_view text)
{
    fs::path const part = folder
        / fmt::format(".{}.{}.{}.part", fs::path(std::string(file)).stem().string(), ::getpid(),
            std::hash<std::thread::id> {}(std::this_thread::get_id()));
    int const fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return wendle_shared::fail(wendle_shared::Error::last_os_error());
    auto give_up = [&](wendle_shared::Error error) -> wendle_shared::Result<void> {
        ::unlink(part.c_str());
        return wendle_shared::fail(std::move(error));
    };
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            wendle_shared::Error error = wendle_shared::Error::last_os_error();
            ::close(fd);
            return give_up(std::move(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return give_up(wendle_shared::Error::last_os_error());
    if (::rename(part.c_str(), (folder / std::string(file)).c_str()) != 0)
        return give_up(wendle_shared::Error::last_os_error());
    return wendle_shared::ok();
}

/// A short message shown for a moment.
void WendleApp::flash(std::string text, double now)
{
    WENDLE_DEBUG("wendle_app::app", text);
    m_toast = std::pair(std::move(text), now);
}

void WendleApp::cant(std::string_view why, double now)
{
    if (m_chrome.running)
        flash(fmt::format("{}: {}", *m_chrome.running, why), now);
    else
        flash(std::string(why), now);
}

/// The toast while it is shown: under four seconds of frame time old.
std::optional<std::string_view> WendleApp::shown_toast() const
{
    if (!m_toast || !(m_now - m_toast->second < TOAST_SECONDS))
        return std::nullopt;
    return std::string_view(m_toast->first);
}

/// Shows the file in a read-only tab titled `title`, read anew.
void WendleApp::show_read_only(fs::path const& path, std::string title)
{
    // Closed first so the file is read anew.
    if (auto open = m_tabs.index_of_path(path))
        close(*open, m_now);
    open_looking(path);
    for (Tab& tab : m_tabs.notes) {
        if (!tab.editor || !wendle_core::vault::PathEqual {}(tab.path, path))
            continue;
        if (tab.editor->document.is_unsaved())
            continue;
        tab.set_read_only(std::move(title));
        return;
    }
}

/// Writes this version's release notes into a private temporary folder
/// and shows them read-only; a failure is flashed at `now`.
void WendleApp::show_release_notes(double now)
{
    trace("show_release_notes");
    std::string const version(version_text());
    auto written = [&]() -> wendle_shared::Result<fs::path> {
        std::error_code error;
        fs::path const parent = m_stand_ins.temp_dir ? *m_stand_ins.temp_dir : fs::temp_directory_path(error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
        fs::path const folder = WENDLE_TRY(private_folder(parent, fmt::format("wendle-{}-{}", version, ::geteuid())));
        WENDLE_TRY(write_through_part(folder, "Release notes.md",
            release_notes_document(
                m_stand_ins.release_notes ? *m_stand_ins.release_notes : built_in_release_notes(), version)));
        return folder / "Release notes.md";
    }();
    if (!written) {
        flash(fmt::format("Couldn't show the release notes: {}", written.error().message()), now);
        return;
    }
    show_read_only(*written, fmt::format("Release notes · {}", version));
}

/// Shows the newest crash report in the file manager, or says there is none.
void WendleApp::show_crash_reports(double now)
{
    std::optional<fs::path> const newest = m_config_dir ? crash::newest(*m_config_dir) : std::nullopt;
    if (!newest) {
        cant("No crash reports: wendle hasn't crashed", now);
        return;
    }
    reveal(*newest);
}

/// Opens the folder holding the file in the system's file manager.
void WendleApp::reveal(fs::path const& path)
{
    trace("reveal " + path.filename().string());
    if (m_stand_ins.open_url)
        (void)m_stand_ins.open_url("file://" + path.parent_path().string());
    else
        app::reveal(path);
}

/// Tells about the files the last walk left out for their names; the
/// same list twice in a row is told once.
void WendleApp::show_refused(std::vector<fs::path> const& refused)
{
    if (refused == m_vault.refused)
        return;
    m_vault.refused = refused;
    if (refused.empty())
        return;
    wendle_ui::notices::Notice notice;
    notice.title = "Some files aren't shown";
    notice.text = refused_text(refused);
    notice.kind = wendle_ui::notices::Kind::Warning;
    notice.life = std::chrono::seconds(REFUSED_SECONDS);
    trace("notice " + *notice.title + ": " + notice.text);
    if (m_notices)
        m_notices->notifier().notify(std::move(notice));
}

} // namespace wendle_app::app
