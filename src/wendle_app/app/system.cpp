/*
 * Starts desktop programs, classifies links and files, builds file names and addresses, and passes
 * clipboard text between threads. Opening and revealing all go through launch::start, which spawns
 * a child and leaves a detached thread to collect its exit status, so callbacks normally run on
 * that thread. Revealing uses such a callback to fall back to the folder. For the clipboard, ask
 * queues a question and sleeps until serve, run by the window's thread, fills in the answer or the
 * deadline passes. One mutex guards the queue, the answers and the wake callback.
 */
#include "wendle_app/app/system.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

extern char** environ;

namespace wendle_app::app {

namespace fs = std::filesystem;
namespace utf8 = wendle_shared::utf8;

// --- Starting programs.

namespace launch {

    namespace {

        // The child starts clean: no signal blocked and SIGPIPE at its default,
        // whatever this process chose for itself.
        struct Attributes {
            posix_spawnattr_t attributes {};
            // Set only once init has succeeded. It decides both whether start passes the
            // attributes on and whether the destructor has anything to destroy.
            bool ready = false;

            Attributes()
            {
                if (posix_spawnattr_init(&attributes) != 0)
                    return;
                ready = true;
                // An empty mask unblocks every signal in the child, while the second set names the
                // one signal put back to its default. Neither has an effect without the two flags
                // set at the end.
                sigset_t none;
                sigemptyset(&none);
                sigset_t defaults;
                sigemptyset(&defaults);
                sigaddset(&defaults, SIGPIPE);
                (void)posix_spawnattr_setsigmask(&attributes, &none);
                (void)posix_spawnattr_setsigdefault(&attributes, &defaults);
                (void)posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            }
            ~Attributes()
            {
                if (ready)
                    posix_spawnattr_destroy(&attributes);
            }
            // A copy would destroy the same attributes twice.
            Attributes(Attributes const&) = delete;
            Attributes& operator=(Attributes const&) = delete;
        };

        // The program gets the standard streams and nothing else of ours.
        struct Files {
            posix_spawn_file_actions_t actions {};
            bool ready = false;

            Files()
            {
                if (posix_spawn_file_actions_init(&actions) != 0)
                    return;
                // Descriptors 0, 1 and 2 are the standard streams, so closing from 3 upwards
                // leaves just those to the child. The call exists from glibc 2.34 on, hence the
                // guard.
                ready = true;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
                (void)posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
            }
            ~Files()
            {
                if (ready)
                    posix_spawn_file_actions_destroy(&actions);
            }
            Files(Files const&) = delete;
            Files& operator=(Files const&) = delete;
        };

        // Blocks until the child ends, so it belongs on a thread that can wait. A child that exits
        // with 3 gives 3 to the callback; one killed by a signal, or a failed wait, gives -1.
        void reap(pid_t pid, std::function<void(int)> const& then)
        {
            int status = 0;
            pid_t done = -1;
            // A signal arriving here can interrupt the wait without the child having ended, so
            // only that error is tried again.
            do {
                done = waitpid(pid, &status, 0);
            } while (done < 0 && errno == EINTR);
            if (!then)
                return;
            then(done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }

    } // namespace

    namespace {
        // Atomic because start can run on several threads at once: reveal's fallback calls it from
        // a reaping thread.
        std::atomic<std::uint64_t> g_started { 0 };
    } // namespace

    std::uint64_t started()
    {
        return g_started.load();
    }

    bool start(std::vector<std::string> const& argv, std::function<void(int)> then)
    {
        // Without a program name there is nothing to look up, and args.front() below relies on a
        // first entry.
        if (argv.empty() || argv.front().empty())
            return false;
        // These pointers borrow the text in argv, which outlives the spawn call. The list must end
        // in a null pointer, hence the extra slot reserved.
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string const& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        Attributes attributes;
        Files files;
        pid_t pid = -1;
        // Counted before the child can run: a caller that sees what the
        // child did must find it counted too.
        ++g_started;
        // The result is an error number rather than -1 with errno. If either helper failed to
        // initialise, null is passed and the child starts with the defaults for that part.
        int const failed = posix_spawnp(&pid, args.front(), files.ready ? &files.actions : nullptr,
            attributes.ready ? &attributes.attributes : nullptr, args.data(), environ);
        if (failed != 0) {
            --g_started;
            return false;
        }
        // Reaped on a thread of its own rather than by ignoring SIGCHLD, which
        // would take exit statuses from everything else that waits for a
        // child of this process.
        try {
            std::thread([pid, then = std::move(then)] { reap(pid, then); }).detach();
        } catch (std::system_error const&) {
            // No thread to be had: reaped here instead; these programs hand
            // over and exit at once.
            reap(pid, {});
        }
        return true;
    }

} // namespace launch

namespace {

    // An argument that starts with "-" would be read as an option.
    std::string as_argument(fs::path const& path)
    {
        std::string text = path.string();
        if (text.starts_with('-'))
            text.insert(0, "./");
        return text;
    }

} // namespace

void open_url(std::string_view text)
{
    if (!is_url(text))
        return;
    (void)launch::start({ "xdg-open", std::string(text) });
}

void open_path(fs::path const& path)
{
    (void)launch::start({ "xdg-open", as_argument(path) });
}

bool open_path(fs::path const& path, std::function<void(bool)> opened)
{
    return launch::start(
        { "xdg-open", as_argument(path) }, [opened = std::move(opened)](int status) { opened(status == 0); });
}

void reveal(fs::path const& path)
{
    // A bare name such as "notes" has no parent, so the path itself is what gets opened.
    fs::path const parent = path.has_parent_path() ? path.parent_path() : path;
    auto open_folder = [folder = as_argument(parent)](int status) {
        if (status != 0)
            (void)launch::start({ "xdg-open", folder });
    };
    // The desktop's file manager selects the item when one answers on the
    // session bus; without a bus or a file manager the folder opens instead.
    bool const asked = launch::start(
        {
            "dbus-send",
            "--session",
            "--print-reply",
            "--reply-timeout=5000",
            "--dest=org.freedesktop.FileManager1",
            "--type=method_call",
            "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1.ShowItems",
            "array:string:" + file_uri(path),
            "string:",
        },
        open_folder);
    // When dbus-send can't even start, its callback never runs, so the fallback is called by hand
    // with a status that counts as failure.
    if (!asked)
        open_folder(-1);
}

std::string file_uri(fs::path const& path)
{
    std::string out = "file://";
    for (unsigned char c : path.native()) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

// --- Telling what a text or a file is.

bool is_url(std::string_view text)
{
    std::size_t const colon = text.find(':');
    // Requiring two characters before the colon keeps a drive path such as "C:\x" from passing as
    // an address. "mailto:" alone fails as well, having nothing after the colon.
    if (colon == std::string_view::npos || colon + 1 == text.size() || colon < 2)
        return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(text.front()))
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
        [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; });
}

namespace {

    constexpr std::array<std::string_view, 27> RUNNING_EXTENSIONS { "app", "command", "tool", "workflow", "scpt",
        "applescript", "pkg", "mpkg", "sh", "bash", "zsh", "fish", "csh", "py", "rb", "pl", "exe", "com", "bat", "cmd",
        "msi", "ps1", "vbs", "js", "jar", "desktop", "appimage" };

} // namespace

bool runs_code(fs::path const& path)
{
    std::string const name = path.filename().string();
    std::size_t const dot = name.rfind('.');
    // Only the last extension counts, so "a.txt.sh" matches on "sh". A name whose only dot comes
    // first, such as ".bash", has no extension and is judged by its execute bits.
    if (dot != std::string::npos && dot != 0) {
        std::string_view const extension = std::string_view(name).substr(dot + 1);
        if (extension.size() <= 15 && utf8::is_valid(extension)
            && std::any_of(RUNNING_EXTENSIONS.begin(), RUNNING_EXTENSIONS.end(),
                [&](std::string_view known) { return wendle_shared::ascii::equals_ignoring_case(extension, known); }))
            return true;
    }
    // Reached only when the extension didn't decide, so a listed extension gives true even for a
    // file that doesn't exist. A file that can't be examined here gives false.
    struct stat facts { };
    if (::stat(path.c_str(), &facts) != 0)
        return false;
    return S_ISREG(facts.st_mode) && (facts.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// --- File names from titles.

namespace {

    constexpr std::size_t NAME_BYTES = 200;

    bool dropped(char32_t c)
    {
        constexpr std::u32string_view refused = U"\"#*/:<>?[\\]^|";
        return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || refused.find(c) != std::u32string_view::npos;
    }

} // namespace

std::string sanitize(std::string_view title)
{
    std::string kept;
    kept.reserve(title.size());
    // Advances by the decoded length, so multi-byte characters are tested whole and never split.
    for (std::size_t at = 0; at < title.size();) {
        utf8::Decoded const c = utf8::decode(title, at);
        if (!dropped(c.code_point))
            utf8::append(kept, c.code_point);
        at += c.length;
    }
    std::string_view text = utf8::trim(kept);
    // Dropping leading dots avoids hidden names and turns ".." into empty text, which
    // sanitized_link_path depends on.
    while (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    if (text.size() > NAME_BYTES) {
        std::size_t cut = NAME_BYTES;
        // Backs up to the start of a character so the cut leaves valid UTF-8. If a three-byte
        // character begins at byte 199, the cut moves from 200 to 199.
        while (cut > 0 && !utf8::is_char_boundary(text, cut))
            --cut;
        text = text.substr(0, cut);
    }
    // The cut may have exposed a space at the end, so the end is trimmed once more.
    return std::string(utf8::trim_end(text));
}

std::string sanitized_link_path(std::string_view target)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t const slash = target.find('/', start);
        std::string_view const part
            = target.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // A separator is added only after existing text that doesn't already end in one. "../a//b"
        // becomes "a/b": the first part is emptied and the doubled slash collapses. A leading
        // slash disappears the same way, which keeps the result relative.
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += sanitize(part);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// --- The clipboard.

ClipboardText read_clipboard_text()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return ClipboardError { ClipboardFault::NotSupported, "there is no window to read it through" };
    if (!SDL_HasClipboardText())
        return ClipboardError { ClipboardFault::NoContent, "it holds no text" };
    char* text = SDL_GetClipboardText();
    if (!text)
        return ClipboardError { ClipboardFault::Other, SDL_GetError() };
    // Copied before the buffer is released, since SDL hands over memory the caller must free with
    // SDL_free.
    std::string out(text);
    SDL_free(text);
    if (out.empty())
        return ClipboardError { ClipboardFault::NoContent, "it holds no text" };
    return out;
}

wendle_script::Answer clipboard_answer(ClipboardText const& read)
{
    if (auto const* text = std::get_if<std::string>(&read))
        return wendle_script::Answer::value(*text);
    auto const& error = std::get<ClipboardError>(read);
    // An empty clipboard is an ordinary outcome for a script, so it ends without a value and not
    // as a failure.
    if (error.fault == ClipboardFault::NoContent)
        return wendle_script::Answer::done();
    return wendle_script::Answer::failed(fmt::format("the clipboard can't be read: {}", error.description));
}

ClipboardText ClipboardDesk::ask(std::chrono::steady_clock::time_point deadline)
{
    // Shared between the asker and the queue, so a question whose asker has given up stays valid
    // while serve is still writing to it.
    auto question = std::make_shared<Question>();
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(question);
        // Copied under the lock but called after it is released, so the callback can use the desk
        // without deadlocking on its mutex.
        wake = m_wake;
    }
    if (wake)
        wake();
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so an answer that came between the wake and this
    // wait isn't missed. After a timeout the question is taken off the queue, unless serve has
    // already taken it.
    if (!m_done.wait_until(lock, deadline, [&] { return question->answered; })) {
        std::erase(m_waiting, question);
        return ClipboardError { ClipboardFault::Other, "the window didn't answer in time" };
    }
    return std::move(question->answer);
}

bool ClipboardDesk::serve(Reader const& reader)
{
    // Looked at before any list is made: even an empty deque allocates, and
    // this runs every frame.
    std::unique_lock lock(m_mutex);
    if (m_waiting.empty())
        return false;
    // The whole queue is taken before unlocking, so workers can keep asking while the reader runs.
    // Questions that arrive meanwhile wait for the next call.
    std::deque<std::shared_ptr<Question>> const waiting = std::exchange(m_waiting, {});
    lock.unlock();
    // One read answers everyone who asked since the last frame.
    ClipboardText const read = reader
        ? reader()
        : ClipboardText { ClipboardError { ClipboardFault::NotSupported, "there is no window to read it through" } };
    {
        std::lock_guard lock(m_mutex);
        for (auto const& question : waiting) {
            question->answer = read;
            question->answered = true;
        }
    }
    // Everyone is woken because all askers share one condition variable; each then checks its own
    // question's flag.
    m_done.notify_all();
    return true;
}

void ClipboardDesk::on_question(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    // An ask that copied the earlier callback just before this may still call it afterwards, so
    // what that callback uses must stay alive a little longer.
    m_wake = std::move(wake);
}

} // namespace wendle_app::app
