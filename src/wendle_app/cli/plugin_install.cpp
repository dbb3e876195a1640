/*
 * Carries out the commands that install, link and remove plugins and those that edit a plugin's
 * list of signers. install and uninstall load the grants through stored before they touch any
 * plugin files, and save them after the files have changed. The signers commands work in the
 * plugin's own folder instead: signers_of reads the manifest and the log, the change is made on a
 * copy of the log, and write_log puts it on the disk once every step was accepted. Errors travel
 * up as finished text in tl::expected, and out is written to only when the work is done. uninstall
 * also has err, for problems it carries on after.
 */
#include <algorithm>
#include <system_error>

#include "wendle_app/cli/plugin.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::cli {

namespace fs = std::filesystem;
using wendle_plugin::grants::Grants;
using wendle_plugin::package::Key;

namespace {

    tl::expected<fs::path, std::string> config_folder()
    {
        std::optional<fs::path> config = wendle_ui::config::config_dir();
        if (!config)
            return tl::unexpected(std::string(NO_CONFIG));
        return std::move(*config);
    }

    // The grants as they are on the disk. A file that is there but doesn't
    // read stops the command: writing back the empty grants a failed read
    // gives would drop every approval and pinned signer, after which an
    // update signed by anyone would be taken.
    tl::expected<Grants, std::string> grants_in(fs::path const& path)
    {
        std::error_code error;
        // symlink_status doesn't follow a link, so a grants file that is a link to nowhere still
        // counts as being there and fails at the read, instead of passing for a first run with
        // empty grants. With no file at all, empty grants are the right start.
        if (!fs::exists(fs::symlink_status(path, error)))
            return Grants {};
        wendle_shared::Result<std::string> text = wendle_fs::io::read_file(path);
        if (!text)
            return tl::unexpected("couldn't read " + path.string() + ": " + text.error().message());
        std::optional<Grants> grants = Grants::from_text(*text);
        if (!grants)
            return tl::unexpected("couldn't read " + path.string() + ": it isn't a grants file wendle can read");
        return std::move(*grants);
    }

    // The configuration folder and the grants kept in it.
    struct Stored {
        fs::path config;
        // Kept beside the grants so that they are saved to the very path they were read from.
        fs::path grants_file;
        // A copy in memory: pinning or forgetting counts for later runs only once save_grants has
        // written it.
        Grants grants;
    };

    tl::expected<Stored, std::string> stored()
    {
        auto config = config_folder();
        if (!config)
            return tl::unexpected(config.error());
        fs::path file = wendle_plugin::installed::grants_path(*config);
        tl::expected<Grants, std::string> grants = grants_in(file);
        if (!grants)
            return tl::unexpected(grants.error());
        return Stored { std::move(*config), std::move(file), std::move(*grants) };
    }

    tl::expected<void, std::string> save_grants(fs::path const& path, Grants const& grants)
    {
        auto saved = wendle_plugin::grants::save(path, grants);
        if (!saved)
            return tl::unexpected(saved.error().message());
        return {};
    }

    // A folder's plugin, read with every file it names.
    tl::expected<wendle_plugin::manifest::Manifest, std::string> plugin_in(fs::path const& folder)
    {
        // Problems come by two ways: a manifest that fails gives its own list, while one that
        // reads can still name files that aren't there, which land in missing. Both have to be
        // clear for the folder to pass.
        std::vector<std::string> missing;
        wendle_plugin::installed::Checked manifest = wendle_plugin::installed::read_folder(folder, missing);
        if (!manifest)
            return tl::unexpected(with_problems(folder.string() + " has problems:", manifest.error()));
        if (!missing.empty())
            return tl::unexpected(with_problems(folder.string() + " has problems:", missing));
        return std::move(*manifest);
    }

    // What a window open on `config` does with the version just installed: one
    // running the plugin sees its files change and starts it again as this
    // version, under the grant it has (what the new version asks for more
    // waits for a review); one that isn't running it leaves it off.
    std::string open_window_takes(
        fs::path const& config, Grants const& grants, wendle_plugin::manifest::Manifest const& manifest)
    {
        // Each answer starts with a space and ends the line, because install prints it straight
        // after its own full stop.
        if (!wendle_app::instance::running(config))
            return " Open wendle to turn it on.\n";
        std::string const& id = manifest.id.text();
        // This comes before the question of new requests, which matters only to a plugin that is
        // running: one without a main script, or not enabled, has nothing to reload.
        if (!manifest.main || !grants.is_enabled(id))
            return " wendle is open: turn it on under Settings, Plugins.\n";
        if (grants.request(manifest))
            return " wendle is open and reloads it as this version with what you allowed before; review what it "
                   "asks for more under Settings, Plugins.\n";
        return " wendle is open and reloads it as this version: nothing needs turning on.\n";
    }

    constexpr std::string_view NOT_A_KEY = "that isn't a key (64 hex digits), or the fingerprint of one of its signers";

} // namespace

// The package, its signer and its version are all settled before package::install writes, so a
// refusal leaves the installed version in place.
tl::expected<void, std::string> install(PluginCommand::Install const& command, std::ostream& out)
{
    wendle_shared::Result<std::string> bytes = wendle_fs::io::read_file(command.file);
    if (!bytes)
        return tl::unexpected("couldn't read " + command.file.string() + ": " + bytes.error().message());
    // A view of the same bytes under another type, not a copy, so bytes has to stay alive while
    // the span is used.
    auto const* data = reinterpret_cast<std::uint8_t const*>(bytes->data());
    // Which plugin this is shows only once the package is read, so the signers pinned for its id
    // can't be applied yet; trusted_signers does that below.
    auto package = wendle_plugin::package::read_trusting(std::span(data, bytes->size()), {});
    if (!package)
        return tl::unexpected(with_problems("it can't be installed:", package.error()));
    auto kept = stored();
    if (!kept)
        return tl::unexpected(kept.error());
    std::string const& id = package->manifest.id.text();
    auto trust = package->trusted_signers(kept->grants.trust(id));
    if (!trust)
        return tl::unexpected(id + ": " + trust.error());
    // --downgrade lifts the version test alone. The signer was already judged above, so an older
    // package still has to pass that.
    if (!command.downgrade) {
        auto const newer = package->check_newer(wendle_plugin::package::installed_version(kept->config, id));
        if (!newer)
            return tl::unexpected(id + ": " + newer.error() + " (--downgrade installs it anyway)");
    }
    auto const folder = wendle_plugin::package::install(*package, kept->config);
    if (!folder)
        return tl::unexpected(folder.error());
    // Done after the files are in place, so a failed install doesn't change what is pinned. The
    // next install of this id is judged against these signers through grants.trust.
    kept->grants.pin_signers(id, std::move(*trust));
    if (auto saved = save_grants(kept->grants_file, kept->grants); !saved)
        return saved;
    out << "Installed " << package->manifest.name << ' ' << package->manifest.version.text() << " ("
        << (package->signer ? "signed; its key is " + wendle_plugin::package::fingerprint(*package->signer)
                            : std::string("unsigned"))
        << ") in " << folder->string() << '.' << open_window_takes(kept->config, kept->grants, package->manifest);
    return {};
}

// Links the folder without reading or changing the grants, so linking doesn't enable the plugin;
// the message sends the user to Settings for that.
tl::expected<void, std::string> dev(fs::path const& folder, std::ostream& out)
{
    auto const config = config_folder();
    if (!config)
        return tl::unexpected(config.error());
    auto const manifest = wendle_plugin::package::link(folder, *config);
    if (!manifest)
        return tl::unexpected(manifest.error().message());
    out << manifest->name
        << " is linked into wendle's plugins. Turn it on under Settings, Plugins; wendle reloads it each time you "
           "save one of its files.\n";
    return {};
}

tl::expected<void, std::string> uninstall(PluginCommand::Uninstall const& command, std::ostream& out, std::ostream& err)
{
    // The calls that remove files get the text of a parsed id and not the raw argument, so words
    // that aren't an id stop here.
    auto const id = wendle_plugin::manifest::PluginId::parse(command.id);
    if (!id)
        return tl::unexpected(id.error().message());
    // Read before anything is removed, so a grants file that doesn't read
    // leaves the plugin as it was.
    auto kept = stored();
    if (!kept)
        return tl::unexpected(kept.error());
    fs::path const& config = kept->config;
    // The plugin goes first and its secrets after, its data last: its store
    // is the one list of its secrets, so it stays while one of them does.
    auto const removed = wendle_plugin::package::uninstall(config, id->text(), true);
    if (!removed)
        return tl::unexpected(removed.error());
    // Starts as what was asked for and turns true when a removal below fails, so the last message
    // tells what really happened to the data.
    bool data_kept = command.keep_data;
    if (!command.keep_data) {
        // The keychain opens only when the plugin kept a secret.
        auto keychain = std::make_shared<keychain::Lazy>();
        // The keychain is shared with this call and kept here as well, so that a problem it met
        // can be asked for afterwards, whether or not the deletion succeeded.
        auto const deleted = wendle_plugin::secrets::delete_kept(keychain, config, *id);
        if (std::optional<std::string> problem = keychain->take_problem())
            err << "wendle plugin uninstall: " << *problem << '\n';
        // A store that doesn't read as one lists nothing to find again.
        bool const unlisted = !deleted && deleted.error().kind() == wendle_shared::ErrorKind::InvalidData;
        if (unlisted)
            err << "wendle plugin uninstall: " << deleted.error().message() << '\n';
        // Three outcomes: secrets deleted, so the data goes; a store that is no valid list, so a
        // warning was printed and the data goes too; any other failure, such as a keychain that
        // refuses, where the data stays because it still says which secrets are left.
        if (!deleted && !unlisted) {
            err << "wendle plugin uninstall: its secrets couldn't all be removed from the keychain, so its data is "
                   "kept: "
                << deleted.error().message() << '\n';
            data_kept = true;
        } else if (auto const gone = wendle_plugin::package::remove_data(config, id->text()); !gone) {
            err << "wendle plugin uninstall: " << gone.error() << '\n';
            data_kept = true;
        }
    }
    // The grants go even when the data stays. Problems printed to err above don't stop this or
    // make the command fail; only a grants file that can't be saved does.
    kept->grants.forget(id->text());
    if (auto saved = save_grants(kept->grants_file, kept->grants); !saved)
        return saved;
    out << "Removed " << id->text() << (data_kept ? "; its data is kept" : " and its data") << '\n';
    return {};
}

// Takes a path or the id of an installed plugin, and the path wins: for you.word-goal, a folder of
// that name under the current one is used before the entry in the configuration's plugins folder.
tl::expected<fs::path, std::string> plugin_folder(std::string const& text)
{
    std::error_code error;
    fs::path folder(text);
    if (!fs::is_directory(folder, error)) {
        auto const id = wendle_plugin::manifest::PluginId::parse(text);
        std::optional<fs::path> const config = wendle_ui::config::config_dir();
        if (!id || !config)
            return tl::unexpected("there's no folder " + text);
        fs::path const entry = *config / "plugins" / id->text();
        if (!fs::is_directory(entry, error))
            return tl::unexpected("there's no folder " + text + ", and no plugin installed with that id");
        // An entry made by linking leads back to the folder it was linked from, so a signers file
        // is written beside the plugin's sources. Any other entry is used as it is.
        folder = wendle_plugin::package::linked_from(entry).value_or(entry);
    }
    // The manifest is read only to refuse a folder that isn't a working plugin, and is then
    // dropped; signers_of reads it again.
    if (auto const manifest = plugin_in(folder); !manifest)
        return tl::unexpected(manifest.error());
    fs::path canonical = fs::canonical(folder, error);
    // If the path can't be resolved, the folder as found is still good enough to work with.
    return error ? folder : canonical;
}

tl::expected<SignerState, std::string> signers_of(fs::path const& folder)
{
    auto manifest = plugin_in(folder);
    if (!manifest)
        return tl::unexpected(manifest.error());
    auto log = wendle_plugin::signers::Log::read(folder);
    if (!log)
        return tl::unexpected(log.error());
    // Two layers: a failed read was returned above, while an empty log here means that the plugin
    // has no signers file, which is a normal state. A log that exists is checked against the
    // manifest's id before a caller sees it.
    if (*log) {
        if (auto checked = (*log)->check(manifest->id.text()); !checked)
            return tl::unexpected(checked.error());
    }
    return SignerState { std::move(*manifest), std::move(*log) };
}

// Expects the fingerprint without spaces and in lower case, as signers_change prepares it, and
// compares it whole, so a shortened one finds nothing. A fingerprint can't be turned back into a
// key, so it can name only a key that the log lists as a signer now.
std::optional<std::string> key_named(wendle_plugin::signers::Log const& log, std::string_view fingerprint)
{
    for (std::string const& key : log.signers()) {
        std::string spaceless = wendle_plugin::package::fingerprint(key);
        std::erase(spaceless, ' ');
        if (spaceless == fingerprint)
            return key;
    }
    return std::nullopt;
}

tl::expected<void, std::string> write_log(fs::path const& folder, wendle_plugin::signers::Log const& log)
{
    fs::path const path = folder / wendle_plugin::signers::FILE_NAME;
    if (auto written = wendle_fs::atomic::replace(path, log.to_text()); !written)
        return tl::unexpected("couldn't write " + path.string() + ": " + written.error().message());
    return {};
}

tl::expected<void, std::string> signers_list(fs::path const& folder, std::ostream& out)
{
    auto state = signers_of(folder);
    if (!state)
        return tl::unexpected(state.error());
    // No key, or one that doesn't read, only leaves the labels out.
    auto const current = signing_key();
    // Comparing a key with an empty optional is false, so a missing key simply matches no line
    // below.
    std::optional<std::string> const mine = current ? std::optional(current->public_hex()) : std::nullopt;
    std::optional<Key> const old = old_key();
    std::optional<std::string> const previous = old ? std::optional(old->public_hex()) : std::nullopt;
    if (!state->log) {
        out << state->manifest.name << " has no " << wendle_plugin::signers::FILE_NAME
            << ": its updates have to be signed by the key its first package was signed with"
            << (mine ? " (yours is " + wendle_plugin::package::fingerprint(*mine) + ")" : std::string()) << ".\n";
        return {};
    }
    out << "Keys that may sign " << state->manifest.name << "'s updates:\n";
    for (std::string const& key : state->log->signers()) {
        // The current key is tested first, so it wins if both stored keys are the same.
        std::string_view const label = key == mine ? "  (you)" : key == previous ? "  (your old key)" : "";
        out << "  " << wendle_plugin::package::fingerprint(key) << "  " << key << label << '\n';
    }
    return {};
}

tl::expected<void, std::string> signers_change(
    fs::path const& folder, bool remove, std::string_view given, std::ostream& out)
{
    auto state = signers_of(folder);
    if (!state)
        return tl::unexpected(state.error());
    // A plugin without a log starts an empty one. The change is made on this copy, so a refusal
    // further down leaves the file as it was.
    wendle_plugin::signers::Log log = state->log.value_or(wendle_plugin::signers::Log {});
    std::string normal;
    for (char c : given) {
        // Brings a key pasted with spaces or capitals to one form. The arithmetic works on ASCII
        // whatever the locale: 'F' is 5 after 'A', so it becomes 'f', while digits pass unchanged.
        if (c != ' ')
            normal += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    std::string key = normal;
    // Length alone decides: 64 characters are taken as a key, anything else is looked up as the
    // fingerprint of a current signer. A key that is new to the log therefore has to be given in
    // full.
    if (normal.size() != 64) {
        std::optional<std::string> named = key_named(log, normal);
        if (!named)
            return tl::unexpected(std::string(NOT_A_KEY));
        key = std::move(*named);
    }
    auto const current = signing_key();
    if (!current)
        return tl::unexpected(current.error());
    // While handing over, whichever of the two keys is still a signer signs.
    Key signer = *current;
    // An empty log has no signers to compare with, so its first change is signed with the current
    // key.
    if (!log.change.empty()) {
        if (std::optional<Key> old = old_key()) {
            wendle_plugin::signers::Signers const now = log.signers();
            bool const current_signs = std::ranges::find(now, current->public_hex()) != now.end();
            bool const old_signs = std::ranges::find(now, old->public_hex()) != now.end();
            // After keygen --rotate but before signers rotate, the log may list just the old key;
            // then the old one signs. If the current key is listed, or neither is, the current key
            // stays the signer, and append has the last word.
            if (!current_signs && old_signs)
                signer = *old;
        }
    }
    auto const kind = remove ? wendle_plugin::signers::Kind::Remove : wendle_plugin::signers::Kind::Add;
    if (auto appended = log.append(state->manifest.id.text(), kind, key, signer); !appended)
        return tl::unexpected(appended.error());
    if (auto written = write_log(folder, log); !written)
        return written;
    out << wendle_plugin::package::fingerprint(key) << ' '
        << (remove ? "can't sign its updates any more" : "may sign its updates now")
        << ". Pack and publish a version with " << wendle_plugin::signers::FILE_NAME << " for it to count.\n";
    return {};
}

tl::expected<void, std::string> signers_rotate(fs::path const& folder, std::ostream& out)
{
    auto state = signers_of(folder);
    if (!state)
        return tl::unexpected(state.error());
    wendle_plugin::signers::Log log = state->log.value_or(wendle_plugin::signers::Log {});
    std::optional<Key> const old = old_key();
    if (!old)
        return tl::unexpected(std::string("there's no old key to hand over from: wendle plugin keygen --rotate makes "
                                          "a new key and keeps the old one for this"));
    auto const current = signing_key();
    if (!current)
        return tl::unexpected(current.error());
    std::string const& id = state->manifest.id.text();
    // The order matters: the old key vouches for the new one while it is still a signer, then the
    // new one, now listed, signs the old one's removal. Starting from {old}, the signers go to
    // {old, new} and then {new}. Both steps are made in memory and written once, so a failure
    // between them leaves no half-finished handover on the disk.
    if (auto added = log.append(id, wendle_plugin::signers::Kind::Add, current->public_hex(), *old); !added)
        return tl::unexpected(added.error());
    if (auto removed = log.append(id, wendle_plugin::signers::Kind::Remove, old->public_hex(), *current); !removed)
        return tl::unexpected(removed.error());
    if (auto written = write_log(folder, log); !written)
        return written;
    out << state->manifest.name << " hands over from your old key ("
        << wendle_plugin::package::fingerprint(old->public_hex()) << ") to your new one ("
        << wendle_plugin::package::fingerprint(current->public_hex())
        << "). Pack and publish it: from then on only the new key can sign its updates.\n";
    return {};
}

} // namespace wendle_app::cli
