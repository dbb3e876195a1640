// OpenSSL keeps allocations for each thread that used it until the thread
// ends: a network thread of a script's request or sign-in still finishing its
// exchange when a test ends leaves them behind. They are not ours, and LSan
// would fail the binary on them.
extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\nleak:libssl.so\n";
}
