// Fontconfig leaks a little while parsing its configuration files, once per
// process; it is not ours to fix, and LSan would fail every test binary that
// loads fonts.
extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
