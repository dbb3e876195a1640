// Fontconfig (through the toolkit's fonts and the SVG rasteriser's text), the
// SVG rasteriser's own caches (a run of the whole binary was seen to end with
// one counted lost inside it, while every test passed) and
// GLib's type system, with the bus and Secret Service clients built on it,
// keep allocations for the process's life, as does the bus library SDL's
// audio start-up loads for a test that plays a sound, and so does OpenSSL for
// a network thread still in its handshake when a test ends; they are not
// ours, and LSan would fail the binary on them. A fetch thread's client (the
// library's handle, the address it pins, and the C library's note of the
// thread's own destructor) is kept for the thread's life, and the fetch pool's
// threads live until the process ends: the check at exit has been seen to
// miss it where the thread keeps it and count it lost.
extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:librsvg-2.so\nleak:libsecret-1.so\nleak:libdbus-1.so\n"
           "leak:libcrypto.so\nleak:libssl.so\nleak:libcurl.so\n"
           "leak:__cxa_thread_atexit_impl\nleak:wendle_script::net::send\n";
}
