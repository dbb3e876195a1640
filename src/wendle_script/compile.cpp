#include "wendle_script/compile.hpp"

#include "wendle_script/host/modules.hpp"
#include "wendle_script/lint/lint.hpp"

#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace wendle_script {

namespace {

    namespace fs = std::filesystem;

    constexpr std::string_view OUTSIDE = "it isn't in the plugin's folder";

    std::string link_refusal(std::string_view relative)
    {
        return fmt::format("{} is a link, and a plugin's files are its own", relative);
    }

    /// The parts of a path as written, without the empty parts of a
    /// trailing or doubled "/" and without "." (which names the folder
    /// it is in); ".." is kept, to be refused.
    std::vector<fs::path> parts_of(fs::path const& path)
    {
        std::vector<fs::path> parts;
        for (fs::path const& part : path) {
            if (part.empty() || part == ".")
                continue;
            parts.push_back(part);
        }
        return parts;
    }

    bool plain(fs::path const& part)
    {
        return part != ".." && !part.has_root_name() && !part.has_root_directory();
    }

    /// The parts of `path` below `root`, each a plain name; or the refusal.
    rune::Result<std::vector<fs::path>, std::string> below(fs::path const& root, fs::path const& path)
    {
        std::vector<fs::path> const folder = parts_of(root);
        std::vector<fs::path> parts = parts_of(path);
        if (parts.size() < folder.size() || !std::equal(folder.begin(), folder.end(), parts.begin()))
            return rune::fail(std::string(OUTSIDE));
        parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(folder.size()));
        for (fs::path const& part : parts) {
            if (!plain(part))
                return rune::fail(std::string(OUTSIDE));
        }
        return parts;
    }

    std::string joined(std::vector<fs::path> const& parts)
    {
        std::string text;
        for (fs::path const& part : parts) {
            if (!text.empty())
                text += '/';
            text += part.string();
        }
        return text;
    }

    std::string lowered_first(std::string text)
    {
        if (!text.empty())
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }

    std::string reader_error(int error)
    {
        return "it can't be read: " + lowered_first(std::strerror(error));
    }

    /// Closes a descriptor when it goes.
    class Fd {
    public:
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        ~Fd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Fd(Fd const&) = delete;
        Fd& operator=(Fd const&) = delete;
        Fd& operator=(Fd&& other) noexcept
        {
            std::swap(m_fd, other.m_fd);
            return *this;
        }
        int get() const { return m_fd; }

    private:
        int m_fd;
    };

    bool is_link_at(int dir, char const* name)
    {
        struct stat st { };
        return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    }

    /// The text with invalid UTF-8 replaced and white space cut from its end.
    std::string lossy_trimmed(std::string_view bytes)
    {
        std::string text;
        if (wendle_shared::utf8::is_valid(bytes)) {
            text = bytes;
        } else {
            for (std::size_t at = 0; at < bytes.size();) {
                wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(bytes, at);
                wendle_shared::utf8::append(text, d.code_point);
                at += d.length;
            }
        }
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        return text;
    }

    void remove_all(std::string& text, std::string const& what)
    {
        if (what.empty())
            return;
        std::string out;
        out.reserve(text.size());
        std::size_t at = 0;
        for (std::size_t found; (found = text.find(what, at)) != std::string::npos; at = found + what.size())
            out.append(text, at, found - at);
        out.append(text, at);
        text = std::move(out);
    }

    /// The folder as it is displayed, without a trailing "/".
    std::string displayed(fs::path const& folder)
    {
        std::string text = folder.string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }

    rune::Result<Compiled, std::vector<Problem>> problem(std::string text)
    {
        return rune::fail(std::vector<Problem> { Problem { std::move(text) } });
    }

    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;

    /// The items the modules for `permissions` offer, or none when one of
    /// them can't be made.
    std::optional<rune::Context> offered(Set permissions)
    {
        rune::Context context = rune::Context::with_std();
        auto modules = host::modules(permissions);
        if (!modules)
            return std::nullopt;
        for (rune::Module const& module : *modules) {
            if (!context.install(module))
                return std::nullopt;
        }
        return context;
    }

    /// What to say of a name the compiler found nowhere when only a
    /// permission the plugin lacks keeps it away. A script may not reach
    /// what its grant leaves out, so the compile still fails; but "no item
    /// named" would send its author looking for a typo. The module trees
    /// are made once for all of a failure's names: the whole tree and the
    /// granted one at the first `wendle::` name, the one for each missing
    /// permission at the first name that needs it.
    class PermissionNames {
    public:
        explicit PermissionNames(Set granted)
            : m_granted(granted)
        {
        }

        /// The module or function `path` lacks, and every permission that
        /// would offer it; none when the name isn't a host one or the
        /// grant isn't what keeps it away.
        std::optional<std::string> needed(std::string_view written)
        {
            if (written.starts_with("::"))
                written.remove_prefix(2);
            // A name reached through a module the script imported (`use
            // wendle::{events}`, then `events::share`) is written without
            // the root; a name of the script's own finds nothing under it.
            std::string const full
                = written.starts_with("wendle::") ? std::string(written) : "wendle::" + std::string(written);
            std::string_view const path = full;
            if (!made())
                return std::nullopt;
            // The shortest part of the path that the grant leaves out: the
            // module when the plugin may use none of it, else the function.
            std::string lacking;
            for (std::size_t at = path.find("::", 0); lacking.empty();) {
                std::size_t const next = path.find("::", at + 2);
                std::string const prefix(path.substr(0, next));
                if (!m_everything->find(prefix))
                    return std::nullopt;
                if (!m_given->find(prefix))
                    lacking = prefix;
                else if (next == std::string_view::npos)
                    return std::nullopt;
                at = next;
            }
            std::string names;
            for (std::size_t i = 0; i < Permission::ALL.size(); ++i) {
                Permission const permission = Permission::ALL[i];
                if (m_granted.contains(permission))
                    continue;
                std::optional<rune::Context> const& with = with_one_more(i);
                if (with && with->find(lacking))
                    names += fmt::format("{}\"{}\"", names.empty() ? "" : " or ", permission.name());
            }
            if (names.empty())
                return std::nullopt;
            return fmt::format("{} needs the permission {} in plugin.toml", lacking, names);
        }

    private:
        bool made()
        {
            if (!m_tried) {
                m_tried = true;
                Set all;
                for (Permission const permission : Permission::ALL)
                    all = all | Set { permission };
                m_everything = offered(all);
                m_given = offered(m_granted);
            }
            return m_everything && m_given;
        }

        std::optional<rune::Context> const& with_one_more(std::size_t index)
        {
            if (m_more.empty())
                m_more.resize(Permission::ALL.size());
            Extra& extra = m_more[index];
            if (!extra.tried) {
                extra.tried = true;
                extra.context = offered(m_granted | Set { Permission::ALL[index] });
            }
            return extra.context;
        }

        struct Extra {
            bool tried = false;
            std::optional<rune::Context> context;
        };

        Set m_granted;
        bool m_tried = false;
        std::optional<rune::Context> m_everything;
        std::optional<rune::Context> m_given;
        std::vector<Extra> m_more;
    };

    /// `rendered` with each "no item named `wendle::…`" that a permission
    /// would answer said as that permission.
    std::string with_permissions_named(std::string rendered, Set granted)
    {
        constexpr std::string_view NO_ITEM = "no item named `";
        PermissionNames names(granted);
        for (std::size_t at = rendered.find(NO_ITEM); at != std::string::npos; at = rendered.find(NO_ITEM, at + 1)) {
            std::size_t const start = at + NO_ITEM.size();
            std::size_t const end = rendered.find('`', start);
            if (end == std::string::npos)
                break;
            std::optional<std::string> const needed
                = names.needed(std::string_view(rendered).substr(start, end - start));
            if (needed)
                rendered.replace(at, end + 1 - at, *needed);
        }
        return rendered;
    }

} // namespace

rune::Result<void, std::string> inside_plugin(fs::path const& root, fs::path const& path)
{
    auto parts = below(root, path);
    if (!parts)
        return rune::fail(std::move(parts).error());
    fs::path at = root;
    for (fs::path const& part : *parts) {
        at /= part;
        struct stat st { };
        if (::lstat(at.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            return rune::fail(link_refusal(joined(*parts)));
    }
    return {};
}

rune::Result<std::string, std::string> PluginFiles::read(fs::path const& path)
{
    auto parts = below(root, path);
    if (!parts)
        return rune::fail(std::move(parts).error());
    if (parts->empty())
        return rune::fail(std::string("it's the plugin's folder, not a file"));
    // One part at a time from the folder down, never following a link: a
    // link put in place after any earlier check is refused here all the same.
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return rune::fail(reader_error(errno));
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        char const* name = (*parts)[i].c_str();
        Fd next(::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            int const error = errno;
            if (error == ELOOP || is_link_at(dir.get(), name))
                return rune::fail(link_refusal(joined(*parts)));
            return rune::fail(reader_error(error));
        }
        dir = std::move(next);
    }
    char const* name = parts->back().c_str();
    Fd file(::openat(dir.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        int const error = errno;
        if (error == ELOOP || is_link_at(dir.get(), name))
            return rune::fail(link_refusal(joined(*parts)));
        return rune::fail(reader_error(error));
    }
    struct stat st { };
    if (::fstat(file.get(), &st) != 0)
        return rune::fail(reader_error(errno));
    if (!S_ISREG(st.st_mode))
        return rune::fail(std::string("it isn't a file"));
    std::string text;
    char buffer[1 << 14];
    for (;;) {
        ssize_t const got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return rune::fail(reader_error(errno));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!wendle_shared::utf8::is_valid(text))
        return rune::fail(std::string("it isn't UTF-8 text"));
    return text;
}

rune::Result<rune::Source, rune::CompileError> PluginFiles::load(
    fs::path const& root_script, rune::ItemPath const& module, rune::Span)
{
    auto failed = [](std::string message) { return rune::fail(rune::CompileError { std::move(message) }); };
    if (!root_script.has_filename() || !root_script.has_parent_path())
        return failed("a module needs a file to be beside");
    fs::path base = root_script.parent_path();
    for (std::string const& name : module.components()) {
        fs::path const part(name);
        if (name.empty() || name == "." || !plain(part) || name.find_first_of("/\\") != std::string::npos
            || name.find('\0') != std::string::npos)
            return failed("a module is named by its name alone");
        base /= part;
    }
    fs::path const candidates[] = { base / "mod.rn", fs::path(base).concat(".rn") };
    fs::path const* found = nullptr;
    for (fs::path const& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        auto const relative = below(root, base);
        std::string const shown = lossy_trimmed(relative ? joined(*relative) : base.string());
        return failed(fmt::format("there's no {}.rn (or {}/mod.rn) for it", shown, shown));
    }
    if (auto inside = inside_plugin(root, *found); !inside)
        return failed(std::move(inside).error());
    auto text = read(*found);
    if (!text)
        return failed(std::move(text).error());
    return rune::Source { found->string(), std::move(*text), *found };
}

std::string emitted(rune::Diagnostics const& diagnostics, rune::Sources const& sources)
{
    std::string out;
    rune::emit_plain(diagnostics, sources, out);
    return lossy_trimmed(out);
}

rune::Result<Compiled, std::vector<Problem>> compile(fs::path const& folder,
    wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::permission::Set permissions)
{
    PluginFiles files(folder);
    return compile(files, manifest, permissions);
}

rune::Result<Compiled, std::vector<Problem>> compile(
    PluginFiles& files, wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::permission::Set permissions)
{
    if (!manifest.main)
        return problem("it has no script to run (main)");
    std::string const& main = *manifest.main;

    rune::Context context = rune::Context::with_std();
    auto modules = host::modules(permissions);
    if (!modules)
        return problem(modules.error().message);
    for (rune::Module const& module : *modules) {
        if (auto installed = context.install(module); !installed)
            return problem(installed.error().message);
    }
    auto runtime = context.runtime();
    if (!runtime)
        return problem(runtime.error().message);

    // An absolute `main` is taken as it is, not joined (a join would put it
    // in place of the folder silently): the check below decides.
    fs::path const written(main);
    fs::path const path = written.is_absolute() ? written : files.root / written;
    if (auto inside = inside_plugin(files.root, path); !inside)
        return problem(fmt::format("{}: {}", main, inside.error()));
    auto text = files.read(path);
    if (!text)
        return problem(fmt::format("{}: {}", main, text.error()));

    rune::Sources sources;
    sources.insert(rune::Source { path.string(), std::move(*text), path });
    rune::Diagnostics diagnostics;
    auto unit = rune::build(sources, context, diagnostics, &files);
    std::string rendered = emitted(diagnostics, sources);
    remove_all(rendered, displayed(files.root) + "/");
    if (!unit)
        return problem(
            rendered.empty() ? "it doesn't compile" : with_permissions_named(std::move(rendered), permissions));
    return Compiled { lint::add(std::move(rendered), files.root), std::move(*unit), std::move(*runtime) };
}

} // namespace wendle_script
