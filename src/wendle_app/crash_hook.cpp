// The failure hooks themselves. std::terminate gets the full report (after
// giving queued vault writes a second); a fatal signal gets a best-effort one
// written with write(2) from buffers prepared at install and the logger's
// kept lines, since a signal handler may not lock, allocate or wait.

#include "wendle_app/crash.hpp"
#include "wendle_app/logging.hpp"

#include <wendle_core/later.hpp>
#include <wendle_core/time.hpp>
#include <wendle_ui/diagrams.hpp>
#include <wendle_ui/math.hpp>

#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wendle_app::crash {

namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
    constexpr char const* ARCH = "x86_64";
#elif defined(__aarch64__)
    constexpr char const* ARCH = "aarch64";
#else
    constexpr char const* ARCH = "unknown";
#endif

    // Installed::previous runs parallel to this list: entry i holds the old action of SIGNALS[i].
    // A signal added here also needs a case in signal_name to be reported by its own name.
    constexpr int SIGNALS[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
    constexpr size_t MAX_FRAMES = 64;

    // What both hooks need, gathered by install while it may still allocate. The arrays are zeroed
    // and hold C strings, so on_signal can read them without touching the heap.
    struct Installed {
        fs::path config_dir;
        std::string version;
        std::terminate_handler previous_terminate = nullptr;
        struct sigaction previous[std::size(SIGNALS)] {};
        // install records its own caller here, so it has to be called on the main thread.
        pid_t main_tid = 0;
        std::string main_name;
        // Ready-made for the signal handler.
        char crashes[4096] {};
        char logs[4096] {};
        char first_line[256] {};
        // Seconds to add to UTC, worked out at install because localtime_r isn't
        // async-signal-safe.
        long utc_offset = 0;
    };

    Installed* g_installed = nullptr;
    // Set by whichever hook runs first and never cleared, so the abort after a terminate, or a
    // second failure during a report, doesn't start another one.
    std::atomic<bool> g_dying { false };
    // Filled by fail and read by current_failure. It's per thread, so one thread's message can't
    // be taken for another's failure.
    thread_local std::optional<Failure> t_pending;

    pid_t this_tid()
    {
        return static_cast<pid_t>(::syscall(SYS_gettid));
    }

    // An unnamed Linux thread carries the process's name; only a different one
    // was given to it.
    std::optional<std::string> thread_name()
    {
        char name[64] {};
        if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
            return std::nullopt;
        if (g_installed && name == g_installed->main_name)
            return std::nullopt;
        return std::string(name);
    }

    // backtrace_symbols allocates, so this is for the terminate path; on_signal writes its frames
    // straight to the descriptor.
    std::string backtrace_text()
    {
        void* frames[MAX_FRAMES];
        int const count = ::backtrace(frames, static_cast<int>(MAX_FRAMES));
        char** symbols = ::backtrace_symbols(frames, count);
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += '\n';
            out += fmt::format("{:4}: {}", i, symbols ? symbols[i] : "?");
        }
        // One block holds the array and its strings, so a single free is enough, and a null
        // pointer is fine.
        std::free(symbols);
        return out;
    }

    // handle calls this on the main thread after install, so g_installed is set. It allocates
    // freely, which on_signal may not.
    void write_report(Failure const& failure)
    {
        Installed const& hook = *g_installed;
        (void)wendle_core::later::wait(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        fs::path const folder = hook.config_dir / "crashes";
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            fmt::print(stderr, "wendle: it crashed, and couldn't write down what happened: {}\n", ec.message());
            return;
        }
        // newest relies on this name sorting by time, and on_signal builds the same pattern by
        // hand.
        fs::path const path = folder / fmt::format("crash-{}.txt", wendle_core::time::format_now("%Y-%m-%d-%H%M%S"));
        std::string const text = fmt::format(
            "wendle {} crashed.\n\nWhen: {}\nOn: linux {}\nWhat: {}\n\nBacktrace:\n{}\n\nThe log's last lines:\n{}\n",
            hook.version, wendle_core::time::format_now("%Y-%m-%d %H:%M:%S %z"), ARCH, what(failure), backtrace_text(),
            log_tail(hook.config_dir));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the test, because a write error may show only when the buffer is emptied.
        out.flush();
        if (!out) {
            fmt::print(stderr, "wendle: it crashed, and couldn't write down what happened: {}\n", std::strerror(errno));
            return;
        }
        fmt::print(stderr, "wendle: it crashed; what happened is in {}\n", path.string());
    }

    // What fail stored wins. Otherwise the exception in flight is rethrown just to reach its text;
    // it doesn't carry its origin, hence "<unknown>". With no exception, or one not derived from
    // std::exception, the message stays unset.
    Failure current_failure()
    {
        if (t_pending)
            return *t_pending;
        Failure failure { std::nullopt, "<unknown>", 0, 0 };
        if (auto error = std::current_exception()) {
            try {
                std::rethrow_exception(error);
            } catch (std::exception const& e) {
                failure.message = e.what();
            } catch (...) {
            }
        }
        return failure;
    }

    // Reports at most once, puts back the old SIGABRT action so the coming abort skips on_signal,
    // then hands over to the earlier handler. The outcome of handle is ignored because a terminate
    // can't be survived; std::abort covers a missing handler or one that returns.
    void on_terminate()
    {
        if (g_installed && !g_dying.exchange(true))
            (void)handle(current_failure());
        // The previous handler usually aborts; the report is written already.
        for (size_t i = 0; g_installed && i < std::size(SIGNALS); ++i)
            if (SIGNALS[i] == SIGABRT)
                ::sigaction(SIGABRT, &g_installed->previous[i], nullptr);
        if (g_installed && g_installed->previous_terminate)
            g_installed->previous_terminate();
        std::abort();
    }

    // Async-signal-safe helpers only below.

    void put(int fd, char const* text)
    {
        (void)!::write(fd, text, std::strlen(text));
    }

    // Digits are collected lowest first, padded with zeros to width, then copied in reverse: 7
    // with width 2 is stored as '7', '0' and written as "07". A minus sign comes on top of width,
    // and longer numbers are written whole. The width must fit the 24-byte buffers.
    void put_number(int fd, long value, int width)
    {
        char digits[24];
        int n = 0;
        bool const negative = value < 0;
        unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < width)
            digits[n++] = '0';
        char out[24];
        int o = 0;
        if (negative)
            out[o++] = '-';
        while (n)
            out[o++] = digits[--n];
        (void)!::write(fd, out, static_cast<size_t>(o));
    }

    // Splits seconds since 1970, already shifted to local time, into year, month, day, hour,
    // minute and second. It uses integer arithmetic alone, so on_signal may call it.
    void local_parts(long secs, long parts[6])
    {
        long days = secs / 86400;
        long rem = secs % 86400;
        // Division truncates toward zero, so -1 first gives day 0 and rem -1; this turns them into
        // day -1 and rem 86399.
        if (rem < 0) {
            rem += 86400;
            --days;
        }
        // Days now count from 1 March of year 0, in eras of 400 years or 146097 days. With years
        // starting in March the leap day comes last, so one formula fits the month lengths.
        days += 719468;
        long const era = (days >= 0 ? days : days - 146096) / 146097;
        long const doe = days - era * 146097;
        long const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        long const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // For secs 0, days is 719468, era 4, doe 135080, yoe 369 and doy 306. That makes mp 10, d
        // 306 - 306 + 1 = 1, m 1 and the year 369 + 1600 + 1 = 1970; the last 1 is there because
        // January and February belong to the next calendar year.
        long const mp = (5 * doy + 2) / 153;
        long const d = doy - (153 * mp + 2) / 5 + 1;
        long const m = mp < 10 ? mp + 3 : mp - 9;
        parts[0] = yoe + era * 400 + (m <= 2 ? 1 : 0);
        parts[1] = m;
        parts[2] = d;
        parts[3] = rem / 3600;
        parts[4] = rem / 60 % 60;
        parts[5] = rem % 60;
    }

    char const* signal_name(int sig)
    {
        switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
        }
    }

    void on_signal(int sig)
    {
        Installed const* hook = g_installed;
        // Only the first failure, and only on the main thread, gets a report here; otherwise the
        // signal goes straight to its earlier action.
        if (hook && !g_dying.exchange(true) && this_tid() == hook->main_tid) {
            ::mkdir(hook->crashes, 0700);
            long parts[6];
            local_parts(static_cast<long>(::time(nullptr)) + hook->utc_offset, parts);
            // The name is built in a fixed buffer: folder, "/crash-", the time, ".txt".
            char path[4200];
            // The folder takes at most 4095 bytes. "/crash-", 17 characters of time, ".txt" and
            // the closing zero add 29, which makes 4124 and fits the 4200.
            size_t len = std::strlen(hook->crashes);
            std::memcpy(path, hook->crashes, len);
            auto add = [&](char const* s) {
                size_t const n = std::strlen(s);
                std::memcpy(path + len, s, n);
                len += n;
            };
            // Unlike put_number, this keeps exactly width digits and drops higher ones. The width
            // must stay below 8 to leave room for the closing zero.
            auto add_num = [&](long v, int width) {
                char buf[8];
                for (int i = width - 1; i >= 0; --i, v /= 10)
                    buf[i] = static_cast<char>('0' + v % 10);
                buf[width] = '\0';
                add(buf);
            };
            add("/crash-");
            add_num(parts[0], 4), add("-"), add_num(parts[1], 2), add("-"), add_num(parts[2], 2), add("-");
            add_num(parts[3], 2), add_num(parts[4], 2), add_num(parts[5], 2), add(".txt");
            path[len] = '\0';
            int const fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                put(fd, hook->first_line);
                put(fd, "\n\nWhen: ");
                put_number(fd, parts[0], 4), put(fd, "-"), put_number(fd, parts[1], 2), put(fd, "-");
                put_number(fd, parts[2], 2), put(fd, " "), put_number(fd, parts[3], 2), put(fd, ":");
                put_number(fd, parts[4], 2), put(fd, ":"), put_number(fd, parts[5], 2);
                // An offset of 19800 seconds is 330 minutes and prints as " +0530"; -12600 is -210
                // and prints as " -0330". The sign goes first so that the division and remainder
                // work on a positive number.
                long const off = hook->utc_offset / 60;
                put(fd, off < 0 ? " -" : " +");
                put_number(fd, (off < 0 ? -off : off) / 60, 2), put_number(fd, (off < 0 ? -off : off) % 60, 2);
                put(fd, "\nOn: linux "), put(fd, ARCH), put(fd, "\nWhat: fatal signal "), put(fd, signal_name(sig));
                put(fd, " (at <unknown>:0:0)\n\nBacktrace:\n");
                // The frames live on the stack, and backtrace_symbols_fd writes them out without
                // calling malloc.
                void* frames[MAX_FRAMES];
                int const count = ::backtrace(frames, static_cast<int>(MAX_FRAMES));
                ::backtrace_symbols_fd(frames, count, fd);
                // Reading the log file would allocate: the logger keeps its
                // last lines where this handler may read them.
                put(fd, "\nThe log's last lines:\n");
                logging::Logger const* logger = logging::installed();
                if (!logger || !logger->write_recent(hook->logs, fd))
                    put(fd, "(no log)");
                put(fd, "\n");
                ::close(fd);
                put(STDERR_FILENO, "wendle: it crashed; what happened is in ");
                put(STDERR_FILENO, path);
                put(STDERR_FILENO, "\n");
            } else {
                put(STDERR_FILENO, "wendle: it crashed, and couldn't write down what happened: ");
                put(STDERR_FILENO, std::strerror(errno)); // glibc's table lookup, no allocation
                put(STDERR_FILENO, "\n");
            }
        }
        // Hand the signal to whoever had it before (or the default action).
        for (size_t i = 0; hook && i < std::size(SIGNALS); ++i)
            if (SIGNALS[i] == sig)
                ::sigaction(sig, &hook->previous[i], nullptr);
        // The signal stays blocked while its own handler runs, so the raise below is held until
        // this function returns and then meets the action just set.
        if (!hook)
            ::signal(sig, SIG_DFL);
        ::raise(sig);
    }

} // namespace

// Sorts a failure by where it happened. The renderer test comes first, so such a failure is only a
// warning even on the main thread. Other main-thread failures get a report file, while those on
// other threads, or before install, become a log entry.
Outcome handle(Failure const& failure)
{
    using logging::Level;
    if (wendle_ui::math::IN_MATH || wendle_ui::diagrams::IN_RENDERER) {
        WENDLE_WARN("wendle::math", fmt::format("a formula couldn't be laid out: {}", what(failure)));
        return Outcome::Survived;
    }
    bool const is_main = g_installed && this_tid() == g_installed->main_tid;
    if (is_main) {
        write_report(failure);
        return Outcome::Reported;
    }
    auto name = thread_name();
    WENDLE_ERROR("wendle::panic", what(failure), { logging::text("thread", name.value_or("unnamed")) });
    return Outcome::Logged;
}

void install(fs::path const& config_dir, std::string_view version)
{
    // A second pass would save on_terminate and on_signal as the previous handlers, and handing
    // over would lead back to them.
    if (g_installed)
        return;
    auto* hook = new Installed; // lives as long as the process: any thread may fail at any time
    hook->config_dir = config_dir;
    hook->version = std::string(version);
    hook->main_tid = this_tid();
    char name[64] {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) == 0)
        hook->main_name = name;
    std::string const crashes = (config_dir / "crashes").string();
    // At most size - 1 bytes go into a zeroed array, so the string stays terminated even when the
    // path is cut short.
    std::strncpy(hook->crashes, crashes.c_str(), sizeof hook->crashes - 1);
    std::string const logs = (config_dir / "logs").string();
    std::strncpy(hook->logs, logs.c_str(), sizeof hook->logs - 1);
    std::string const first = fmt::format("wendle {} crashed.", version);
    std::strncpy(hook->first_line, first.c_str(), sizeof hook->first_line - 1);
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    if (::localtime_r(&now, &local))
        hook->utc_offset = local.tm_gmtoff;
    // backtrace() loads its unwinder on first use, which allocates: do it now.
    void* warm[2];
    (void)::backtrace(warm, 2);

    // A stack overflow needs its own stack for the handler to run at all.
    static char alt_stack[1 << 16];
    // An alternate stack belongs to the calling thread alone, here the one on_signal reports for.
    // The buffer is static because it must outlive this call.
    stack_t stack {};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    ::sigaltstack(&stack, nullptr);

    // Set before the handlers go in, because both look at it as soon as they run.
    g_installed = hook;
    hook->previous_terminate = std::set_terminate(on_terminate);
    struct sigaction action { };
    action.sa_handler = on_signal;
    // SA_ONSTACK makes the handler use the stack registered above. SA_NODEFER is left out, which
    // keeps a signal blocked during its own handler, as the end of on_signal needs.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(SIGNALS); ++i)
        ::sigaction(SIGNALS[i], &action, &hook->previous[i]);
}

void fail(std::string message, std::source_location where)
{
    // A terminate handler takes no arguments, so the message and place reach current_failure
    // through this variable, on the same thread.
    t_pending = Failure { std::move(message), where.file_name(), where.line(), where.column() };
    std::terminate();
}

} // namespace wendle_app::crash
