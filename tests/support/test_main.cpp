// The main() of every test binary. What its tests need of the process (the
// sound and video drivers, the time zone, the sanitizers' options) is set
// here, so a binary started on its own, from any folder and with any or no
// environment, runs its tests as the suite's runner does: the runner's
// variables only repeat these.

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

// The sanitizers read these before main: a report stops the test (UBSan
// would otherwise carry on past it) with the stack that led there. An
// ASAN_OPTIONS or UBSAN_OPTIONS of the environment is read after them and
// wins where it says otherwise.
extern "C" char const* __asan_default_options();
extern "C" char const* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1";
}
extern "C" char const* __ubsan_default_options();
extern "C" char const* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Runs the leak check now, while nothing has leaked, and leaves none for the
// process's end; only a build with the leak checker defines it.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

// Leaks are each test's own process's to find. A process that runs many
// tests ends with pool and worker threads still running, and what they hold
// in their thread-local state (a connection handle each) reads to the leak
// checker as lost: such a run checks for none.
class LeaksInOneTestOnly final : public testing::EmptyTestEventListener {
    void OnTestProgramStart(testing::UnitTest const& unit) override
    {
        if (unit.test_to_run_count() > 1 && __lsan_do_leak_check)
            __lsan_do_leak_check();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // No sound device, whatever the machine has: the sound tests play into
    // SDL's dummy driver, which takes every stream and plays nothing.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The windows the tests open are X11's, on the display the environment
    // names (Xvfb under the runner).
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // Times are shown and parsed in UTC unless a test pins another zone.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LeaksInOneTestOnly);
    return RUN_ALL_TESTS();
}
