/*
 * Runs the plugin author commands and keeps the signing key they depend on. `run_plugin` picks the
 * function for the command's variant alternative, and each function returns either nothing or a
 * message, which is reported on `err` with status 1 in that one place. Keys live as hex text in
 * the configuration folder: `keygen` writes them through `write_private`, and `signing_key` and
 * `old_key` read them through `key_in`. `pack` gets its key first, then runs `check`, then builds
 * and writes the package. Nothing is held in memory between calls; what lasts is in those files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "wendle_app/cli/plugin.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_shared/data_folder.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::cli {

namespace fs = std::filesystem;
using wendle_plugin::package::Key;

namespace {

    constexpr std::string_view KEY_FILE = "signing.key";
    constexpr std::string_view OLD_KEY_FILE = "signing.key.old";
    constexpr std::string_view NO_KEY
        = "there's no key to sign with: make one with wendle plugin keygen, or pack --unsigned";

    std::string system_error(int error)
    {
        return std::error_code(error, std::system_category()).message();
    }

    // The seed's text is wiped wherever it was held, so no copy outlives its use.
    struct Secret {
        std::string text;
        Secret() = default;
        Secret(Secret const&) = delete;
        Secret& operator=(Secret const&) = delete;
        // Wipes `size()` bytes of the current buffer alone, so text that grew into a new buffer
        // would leave the old one behind. Fill it in one go and don't append to it.
        ~Secret() { sodium_memzero(text.data(), text.size()); }
    };

    // The whole of a small file; none when it can't be read.
    bool read_secret(fs::path const& path, Secret& into)
    {
        int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Read into a buffer of a fixed size, so that no growth leaves a copy behind.
        constexpr std::size_t LIMIT = 4096;
        into.text.assign(LIMIT, '\0');
        std::size_t got = 0;
        bool ok = true;
        while (got < LIMIT) {
            ssize_t const n = ::read(fd, into.text.data() + got, LIMIT - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        // The destructor reaches only `size()` bytes, so whatever lies past `got` is cleared
        // before the shrink puts it out of reach. Shrinking keeps the same buffer.
        sodium_memzero(into.text.data() + got, LIMIT - got);
        into.text.resize(got);
        return ok;
    }

    // The key a file holds, as `signing_key` and `old_key` read it.
    tl::expected<Key, std::string> key_in(fs::path const& path)
    {
        // A file that can't be read or isn't UTF-8 gives the same message as having no key at all;
        // readable text that isn't a key names the path instead, so the user knows which file to
        // look at. `old_key` drops both messages.
        Secret text;
        if (!read_secret(path, text) || !wendle_shared::utf8::is_valid(text.text))
            return tl::unexpected(std::string(NO_KEY));
        tl::expected<Key, std::string> key = Key::from_hex(text.text);
        if (!key)
            return tl::unexpected(path.string() + ": " + key.error());
        return key;
    }

    // Whether any entry is at the path, a dangling link included.
    bool entry_at(fs::path const& path)
    {
        struct stat status { };
        // `stat` would follow a link and miss a dangling one. Any failure of `lstat` reads as
        // nothing there.
        return ::lstat(path.c_str(), &status) == 0;
    }

    // `write` may take fewer bytes than asked, so the view is advanced by what was taken and the
    // rest is offered again: of 10 bytes with 4 taken, 6 remain. The descriptor stays open on
    // failure; closing it is the caller's job.
    tl::expected<void, std::string> write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t const n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return tl::unexpected(system_error(errno));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    // Writes a file of the plugin folder `new` makes, replacing one there.
    tl::expected<void, std::string> write_file(fs::path const& path, std::string_view bytes)
    {
        // `pack` writes its package through here as well. Mode 0666 is narrowed by the process's
        // umask, which suits files meant to be shared; keys go through `write_private`.
        int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return tl::unexpected(system_error(errno));
        tl::expected<void, std::string> written = write_all(fd, bytes);
        // `close` can be where a delayed write error first shows. An earlier error is kept, since
        // it came first.
        if (::close(fd) != 0 && written)
            return tl::unexpected(system_error(errno));
        return written;
    }

    tl::expected<void, std::string> make_folders(fs::path const& folder)
    {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return tl::unexpected(error.message());
        return {};
    }

    std::string fingerprint_of(Key const& key)
    {
        return wendle_plugin::package::fingerprint(key.public_hex());
    }

    // The id's author part and its title: "you.word-goal" gives "you" and "Word goal".
    std::pair<std::string, std::string> author_and_title(std::string_view id)
    {
        // Splits at the first dot, so "a.b.c" would give "a" and "b.c". Without a dot, `npos + 1`
        // wraps to 0 and both parts are the whole text.
        std::size_t const dot = id.find('.');
        std::string title(id.substr(dot + 1));
        for (char& c : title) {
            if (c == '-')
                c = ' ';
        }
        // Only a lower-case ASCII first letter is raised, whatever the locale: "word goal" gives
        // "Word goal", and "2048" stays as it is.
        if (!title.empty() && title.front() >= 'a' && title.front() <= 'z')
            title.front() = static_cast<char>(title.front() - 'a' + 'A');
        return { std::string(id.substr(0, dot)), title };
    }

    // The templates hold braces of their own, so they are filled by joining.
    std::string manifest_text(std::string const& id, std::string const& title, std::string const& author)
    {
        return "id = \"" + id + "\"\nname = \"" + title + "\"\nversion = \"0.1.0\"\nauthor = \"" + author
            + "\"\nlicense = \"MIT\"\ndescription = \"\"\nmain = \"main.rn\"\nwendle = \"1.0\"\npermissions = "
              "[\"notes.read\"]\n";
    }

    // Only the title is filled in here. The `${event.path}` between backticks is written out as it
    // stands, for the script to fill when a note is saved.
    std::string script_text(std::string const& title)
    {
        return "use wendle::{events, log, Event};\n\npub fn ready() {\n    log::info(\"" + title
            + " is ready\");\n    events::on(Event::NoteSaved, |event| log::info(`saved ${event.path}`));\n}\n";
    }

    std::string readme_text(std::string const& title)
    {
        std::optional<fs::path> const& docs = wendle_shared::data_folder::plugin_docs();
        std::string const where = docs ? "wendle's plugin docs (" + docs->string() + ")"
                                       : "wendle's plugin docs (docs/plugins of its source)";
        return "# " + title + "\n\nA wendle plugin. See " + where
            + " for the API.\n\n    wendle plugin check\n    wendle plugin dev\n    wendle plugin pack\n";
    }

    fs::path folder_or_here(std::optional<fs::path> const& folder)
    {
        return folder.value_or(fs::path("."));
    }

} // namespace

std::string with_problems(std::string heading, std::span<std::string const> problems)
{
    for (std::string const& problem : problems)
        heading += "\n  - " + problem;
    return heading;
}

std::string_view word_of(PluginCommand const& command)
{
    // The words stand in the order of the variant's alternatives, since `index()` picks one. The
    // assertion compares the counts alone, so swapping two alternatives means swapping their words
    // too.
    static constexpr std::string_view WORDS[]
        = { "new", "check", "pack", "keygen", "signers", "dev", "install", "uninstall" };
    static_assert(std::size(WORDS) == std::variant_size_v<decltype(PluginCommand::command)>);
    return WORDS[command.command.index()];
}

int run_plugin(PluginCommand const& command, std::ostream& out, std::ostream& err)
{
    tl::expected<void, std::string> const done = std::visit(
        [&](auto const& c) -> tl::expected<void, std::string> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, PluginCommand::New>)
                return new_plugin(c, out);
            else if constexpr (std::is_same_v<C, PluginCommand::Check>)
                return check(folder_or_here(c.folder), out, err);
            else if constexpr (std::is_same_v<C, PluginCommand::Pack>)
                return pack(c, out, err);
            else if constexpr (std::is_same_v<C, PluginCommand::Keygen>)
                return keygen(c, out);
            else if constexpr (std::is_same_v<C, SignersCommand>)
                return signers(c, out);
            else if constexpr (std::is_same_v<C, PluginCommand::Dev>)
                return dev(folder_or_here(c.folder), out);
            else if constexpr (std::is_same_v<C, PluginCommand::Install>)
                return install(c, out);
            else
                return uninstall(c, out, err);
        },
        command.command);
    // What the command printed goes out before the failure line, so that the two appear in order
    // when both streams share a terminal.
    out.flush();
    if (done)
        return 0;
    err << "wendle plugin " << word_of(command) << ": " << done.error() << '\n';
    return 1;
}

tl::expected<void, std::string> signers(SignersCommand const& command, std::ostream& out)
{
    return std::visit(
        [&](auto const& c) -> tl::expected<void, std::string> {
            using C = std::decay_t<decltype(c)>;
            // Each of the four alternatives has a `folder`, so it's settled once before the
            // branches. An alternative added without one wouldn't compile.
            fs::path const folder = folder_or_here(c.folder);
            if constexpr (std::is_same_v<C, SignersCommand::List>)
                return signers_list(folder, out);
            else if constexpr (std::is_same_v<C, SignersCommand::Add>)
                return signers_change(folder, false, c.key, out);
            else if constexpr (std::is_same_v<C, SignersCommand::Remove>)
                return signers_change(folder, true, c.key, out);
            else
                return signers_rotate(folder, out);
        },
        command.command);
}

tl::expected<Key, std::string> signing_key()
{
    // A value that isn't UTF-8 counts as none, as the configuration folder's
    // own variables do.
    char const* given = std::getenv("WENDLE_SIGNING_KEY");
    // Once the variable holds valid UTF-8 it decides the outcome: a value that isn't a key is an
    // error here, and the file isn't tried in its place.
    if (given && wendle_shared::utf8::is_valid(given)) {
        tl::expected<Key, std::string> key = Key::from_hex(given);
        if (!key)
            return tl::unexpected("WENDLE_SIGNING_KEY: " + key.error());
        return key;
    }
    std::optional<fs::path> const config = wendle_ui::config::config_dir();
    if (!config)
        return tl::unexpected(std::string(NO_CONFIG));
    return key_in(*config / KEY_FILE);
}

std::optional<Key> old_key()
{
    std::optional<fs::path> const config = wendle_ui::config::config_dir();
    if (!config)
        return std::nullopt;
    tl::expected<Key, std::string> key = key_in(*config / OLD_KEY_FILE);
    if (!key)
        return std::nullopt;
    return std::move(*key);
}

tl::expected<void, std::string> write_private(fs::path const& path, std::string_view text)
{
    // Truncating the file in place would keep a mode someone widened, and a
    // crash in the middle would lose the old key and the new one alike.
    struct stat status { };
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        return tl::unexpected(std::string("it's a link, and a key is never written through one"));
    // The temporary file must share the target's folder, as `rename` can't cross filesystems. A
    // bare name has an empty parent, hence ".". For "/c/signing.key" the template is
    // "/c/.signing.key.XXXXXX"; `mkstemp` writes the characters it chose into `temporary`, which
    // the rename and the unlink then use.
    fs::path const folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int const fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return tl::unexpected(system_error(errno));
    tl::expected<void, std::string> written;
    // The mode is set before any byte of the key is written. From here each step but `close` runs
    // only while `written` holds, so the first error is the one returned and the descriptor is
    // closed in every case.
    if (::fchmod(fd, 0600) != 0)
        written = tl::unexpected(system_error(errno));
    if (written)
        written = write_all(fd, text);
    // Synced before the rename, or a crash could leave the final name on a file whose contents
    // never reached the disk.
    if (written && ::fsync(fd) != 0)
        written = tl::unexpected(system_error(errno));
    if (::close(fd) != 0 && written)
        written = tl::unexpected(system_error(errno));
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = tl::unexpected(system_error(errno));
    // A failure at any step leaves the file at `path` as it was; only the temporary one is
    // removed.
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // The rename lasts once the folder is flushed; the key is in place already.
    int const dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

tl::expected<void, std::string> keygen(PluginCommand::Keygen const& command, std::ostream& out)
{
    std::optional<fs::path> const config = wendle_ui::config::config_dir();
    if (!config)
        return tl::unexpected(std::string(NO_CONFIG));
    fs::path const key_path = *config / KEY_FILE;
    fs::path const old_path = *config / OLD_KEY_FILE;
    // `force` isn't looked at when `rotate` is set. An old key still waiting stops the rotation,
    // because the rename below would replace it without a word.
    if (command.rotate) {
        if (!entry_at(key_path))
            return tl::unexpected(std::string("there's no key to move on from: make one with wendle plugin keygen"));
        if (entry_at(old_path))
            return tl::unexpected("there's an old key still handing over (" + old_path.string()
                + "): run wendle plugin signers rotate in each of your plugins, publish them, then delete it");
        if (::rename(key_path.c_str(), old_path.c_str()) != 0)
            return tl::unexpected("couldn't keep the old key: " + system_error(errno));
    } else if (entry_at(key_path) && !command.force) {
        tl::expected<Key, std::string> const there = key_in(key_path);
        return tl::unexpected("there's a key already (" + (there ? fingerprint_of(*there) : std::string())
            + "). --rotate makes a new one your plugins can hand over to; --force replaces it outright, and plugins "
              "signed with it can't be updated any more");
    }
    tl::expected<Key, std::string> const key = Key::generate();
    if (!key)
        return tl::unexpected(key.error());
    // The configuration folder may not exist yet on first use, and `write_private` doesn't make
    // it.
    if (tl::expected<void, std::string> made = make_folders(*config); !made)
        return made;
    Secret seed;
    // The file keeps the seed as hex, the form `key_in` hands to `Key::from_hex`. The text sits in
    // a `Secret`, so it's wiped on every way out, the failed write included.
    seed.text = wendle_shared::hex::encode(key->seed());
    if (tl::expected<void, std::string> written = write_private(key_path, seed.text); !written)
        return tl::unexpected("couldn't write " + key_path.string() + ": " + written.error());
    out << "Your signing key: " << fingerprint_of(*key)
        << "\nPublic key (give it to a teammate to add you): " << key->public_hex() << "\nKept in " << key_path.string()
        << ": back it up.\n";
    if (command.rotate)
        out << "Your old key is kept as " << old_path.string()
            << " until your plugins hand over from it: run wendle plugin signers rotate in each one's folder, pack "
               "and publish it, then delete the old key.\n";
    return {};
}

tl::expected<void, std::string> new_plugin(PluginCommand::New const& command, std::ostream& out)
{
    // The id is parsed before it names a folder or is joined into the templates' quoted strings,
    // so what lands there has passed the id's rules.
    wendle_shared::Result<wendle_plugin::manifest::PluginId> const id
        = wendle_plugin::manifest::PluginId::parse(command.id);
    if (!id)
        return tl::unexpected(id.error().message());
    fs::path const folder = command.folder.value_or(fs::path(command.id));
    // The refusal comes before anything is made, since `write_file` truncates and would empty
    // files already there.
    if (entry_at(folder))
        return tl::unexpected(folder.string() + " is there already");
    auto const [author, title] = author_and_title(id->text());
    std::pair<std::string_view, std::string> const files[] = {
        { "plugin.toml", manifest_text(id->text(), title, author) },
        { "main.rn", script_text(title) },
        { "README.md", readme_text(title) },
    };
    if (tl::expected<void, std::string> made = make_folders(folder); !made)
        return made;
    for (auto const& [name, text] : files) {
        if (tl::expected<void, std::string> written = write_file(folder / name, text); !written)
            return tl::unexpected("couldn't write " + std::string(name) + ": " + written.error());
    }
    out << "Made " << folder.string() << ". Next: wendle plugin dev " << folder.string() << '\n';
    return {};
}

tl::expected<void, std::string> check(fs::path const& folder, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> missing;
    wendle_plugin::installed::Checked const manifest = wendle_plugin::installed::read_folder(folder, missing);
    if (!manifest)
        return tl::unexpected(with_problems(folder.string() + " has problems:", manifest.error()));
    // `read_folder` fills `missing` beside its result, so a manifest that reads well can still be
    // refused here for the files it lacks.
    if (!missing.empty())
        return tl::unexpected(with_problems(folder.string() + " has problems:", missing));
    if (auto const files = wendle_plugin::package::files_of(folder); !files)
        return tl::unexpected(with_problems("it can't be packed:", files.error()));
    // A manifest without `main` has no script to compile, and passes on its files alone.
    if (manifest->main) {
        auto const compiled = wendle_script::compile(folder, *manifest, manifest->permissions);
        if (!compiled) {
            std::string problems;
            for (wendle_script::Problem const& problem : compiled.error())
                problems += (problems.empty() ? "" : "\n") + problem.text;
            return tl::unexpected("its script doesn't compile:\n" + problems);
        }
        // Warnings don't fail the check; they go to `err`, which keeps `out` to the one result
        // line.
        if (!compiled->warnings.empty())
            err << compiled->warnings << '\n';
    }
    out << manifest->name << ' ' << manifest->version.text() << " is ready to pack\n";
    return {};
}

tl::expected<void, std::string> pack(PluginCommand::Pack const& command, std::ostream& out, std::ostream& err)
{
    std::optional<Key> key;
    if (!command.unsigned_) {
        // The key is looked for first, so a missing one is reported before the folder is read or
        // its script compiled.
        tl::expected<Key, std::string> found = signing_key();
        if (!found)
            return tl::unexpected(found.error());
        key = std::move(*found);
    }
    fs::path const folder = folder_or_here(command.folder);
    // Nothing is packed that `check` refuses: a signed package whose script
    // can't run would still be trusted by every copy that installs it.
    std::ostringstream ready;
    // `ready` swallows the "is ready to pack" line, which would be noise before "Packed"; warnings
    // still reach `err`.
    if (tl::expected<void, std::string> checked = check(folder, ready, err); !checked)
        return checked;
    // A null key asks for an unsigned package. The pointer is into the local `key`, which outlives
    // the call.
    auto packed = wendle_plugin::package::pack(folder, key ? &*key : nullptr);
    if (!packed)
        return tl::unexpected(with_problems("it can't be packed:", packed.error()));
    if (tl::expected<void, std::string> made = make_folders(command.out); !made)
        return made;
    fs::path const path = command.out / packed->name;
    std::string_view const bytes(reinterpret_cast<char const*>(packed->bytes.data()), packed->bytes.size());
    if (tl::expected<void, std::string> written = write_file(path, bytes); !written)
        return tl::unexpected("couldn't write " + path.string() + ": " + written.error());
    // Rounds up to whole KiB: 1 byte gives 1, 1024 bytes give 1, and 1025 give 2.
    out << "Packed " << path.string() << " (" << (packed->bytes.size() + 1023) / 1024 << " KiB), "
        << (key ? "signed by key " + fingerprint_of(*key) : std::string("unsigned")) << '\n';
    return {};
}

} // namespace wendle_app::cli
