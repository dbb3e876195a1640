/*
 * Sorts a path into a kind through fixed tables of extensions, and picks which plugin opens it. A
 * path is first cut to its extension, which is looked up in the tables kind by kind; the kind's
 * value is then the index of its name, label and list. The key for a remembered choice is built on
 * the same steps, and falls back to the lowered extension or file name when no table lists it.
 */
#include "wendle_plugin/kinds.hpp"

#include "wendle_shared/ascii.hpp"

namespace wendle_plugin::kinds {

namespace {

    constexpr std::string_view CODE[] = { "py", "pyw", "rs", "js", "mjs", "cjs", "jsx", "ts", "tsx", "c", "h", "cc",
        "cpp", "cxx", "hpp", "hh", "m", "mm", "cs", "go", "java", "kt", "kts", "scala", "swift", "rb", "php", "pl",
        "pm", "lua", "r", "jl", "dart", "ex", "exs", "erl", "hs", "ml", "fs", "clj", "elm", "zig", "nim", "v", "sol",
        "sql", "html", "htm", "css", "scss", "sass", "less", "vue", "svelte", "rn", "rune", "asm", "s", "tex", "gradle",
        "cmake", "mk", "dockerfile", "makefile", "justfile", "rakefile", "gemfile", "tf" };
    constexpr std::string_view SHELL[]
        = { "sh", "bash", "zsh", "fish", "ksh", "csh", "ps1", "psm1", "bat", "cmd", "command", "nu" };
    constexpr std::string_view DATA[] = { "json", "jsonc", "json5", "ndjson", "ipynb", "yaml", "yml", "toml", "ini",
        "cfg", "conf", "env", "xml", "plist", "csv", "tsv", "lock", "graphql", "proto" };
    constexpr std::string_view TEXT[] = { "txt", "text", "log", "rst", "adoc", "org", "srt", "vtt", "diff", "patch" };
    constexpr std::string_view ARCHIVE[]
        = { "zip", "tar", "gz", "tgz", "bz2", "xz", "zst", "7z", "rar", "jar", "deb", "rpm", "dmg", "iso" };
    constexpr std::string_view SOUND[]
        = { "mp3", "wav", "flac", "ogg", "oga", "opus", "m4a", "aac", "aiff", "aif", "mid", "midi" };
    constexpr std::string_view FILM[] = { "mp4", "m4v", "mov", "webm", "mkv", "avi", "ogv", "wmv" };

    // These three arrays are indexed by Kind::Value, so their order has to be that of the enum:
    // value 2 is Data, and picks DATA, "data" and "Data files". A new kind needs an entry at the
    // same place in each.
    constexpr std::span<std::string_view const> LISTS[] = { CODE, SHELL, DATA, TEXT, ARCHIVE, SOUND, FILM };
    constexpr std::string_view NAMES[] = { "code", "shell", "data", "text", "archive", "sound", "film" };
    constexpr std::string_view LABELS[]
        = { "Code files", "Shell scripts", "Data files", "Text files", "Archives", "Sounds", "Films" };

    // Build files that are named without an extension but are code.
    constexpr std::string_view WHOLE_NAMES[] = { "gemfile", "justfile", "rakefile", "makefile", "dockerfile" };

} // namespace

std::optional<Kind> Kind::from_name(std::string_view name)
{
    for (Kind kind : ALL) {
        if (wendle_shared::ascii::equals_ignoring_case(name, kind.name()))
            return kind;
    }
    return std::nullopt;
}

std::string_view Kind::name() const
{
    return NAMES[m_value];
}

std::string_view Kind::label() const
{
    return LABELS[m_value];
}

std::span<std::string_view const> Kind::extensions() const
{
    return LISTS[m_value];
}

std::optional<std::string_view> extension(std::string_view path)
{
    // Both separators count on every platform, so a dot in a folder's name is never taken for the
    // file's: "v1.2/notes" has no extension.
    std::size_t slash = path.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = last.rfind('.');
    if (dot != std::string_view::npos) {
        // "notes." has none, while ".bashrc" gives "bashrc", since a leading dot counts like
        // another.
        if (dot + 1 == last.size())
            return std::nullopt;
        return last.substr(dot + 1);
    }
    for (std::string_view whole : WHOLE_NAMES) {
        if (wendle_shared::ascii::equals_ignoring_case(last, whole))
            return last;
    }
    return std::nullopt;
}

std::string language(std::string_view path)
{
    // Starts from the whole path for a bare name; "bin/notes." has no extension and gives
    // "notes.".
    std::string_view name = path;
    if (auto ext = extension(path)) {
        name = *ext;
    } else if (std::size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) {
        name = path.substr(slash + 1);
    }
    return wendle_shared::ascii::lower(name);
}

std::optional<Kind> of_extension(std::string_view extension)
{
    // Goes through the kinds in the order of ALL, so an extension put in two lists would belong to
    // the earlier kind.
    for (Kind kind : Kind::ALL) {
        for (std::string_view listed : kind.extensions()) {
            if (wendle_shared::ascii::equals_ignoring_case(extension, listed))
                return kind;
        }
    }
    return std::nullopt;
}

// "a/Main.RS" and "b.py" share the key "code", while "x.foo" is remembered under "foo" alone.
std::string choice_key(std::string_view path)
{
    if (auto ext = extension(path)) {
        if (auto kind = of_extension(*ext))
            return std::string(kind->name());
    }
    return language(path);
}

std::optional<std::size_t> chosen(std::optional<std::string_view> stored, std::span<std::string const> plugins)
{
    // "app" is tested before the plugins, so it wins even when some are offered.
    if (stored && *stored == "app")
        return std::nullopt;
    if (stored) {
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            if (plugins[i] == *stored)
                return i;
        }
    }
    // Reached with nothing stored, or with a stored plugin that isn't among those offered.
    return plugins.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

} // namespace wendle_plugin::kinds
