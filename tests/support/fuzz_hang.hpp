#pragma once

// A hang guard for the replay and random-edit runners, built in where a
// target defines FUZZ_HANG_SECONDS: an input that takes more than that much
// CPU time in its own code ends the run with an abort, as libFuzzer's
// -timeout does. It counts user-mode CPU time only, neither the clock nor
// what the kernel spends on the process's behalf, which a crowded machine
// swells (a quick input once tripped a 2 s guard beside a full suite), so a
// loaded machine does not trip it; it is a check for hangs, not a speed target.

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/time.h>
#include <unistd.h>

namespace fuzz_hang {

/// The name of the input being run, when the runner has one, for the
/// message.
inline char const* input_name = nullptr;

#ifdef FUZZ_HANG_SECONDS
extern "C" inline void on_hang(int)
{
    static char const text[] = "an input ran past the hang guard of FUZZ_HANG_SECONDS seconds\n";
    ssize_t wrote = ::write(2, text, sizeof text - 1);
    if (input_name) {
        std::size_t length = 0;
        while (input_name[length] != 0)
            ++length;
        wrote = ::write(2, input_name, length);
        wrote = ::write(2, "\n", 1);
    }
    (void)wrote;
    std::abort();
}

/// Arms the guard for the next input.
inline void arm()
{
    std::signal(SIGVTALRM, on_hang);
    itimerval timer {};
    timer.it_value.tv_sec = FUZZ_HANG_SECONDS;
    ::setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

/// Disarms it once the input is done.
inline void disarm()
{
    itimerval timer {};
    ::setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}
#else
inline void arm() { }
inline void disarm() { }
#endif

} // namespace fuzz_hang
