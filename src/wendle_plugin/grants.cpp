/*
 * Turns the text of the grants file into a Grants value and back, compares a manifest with what
 * was approved, and builds the Gate that answers for one running plugin. Reading goes through
 * small helpers that throw Unreadable, which from_text catches, so one bad value rejects the whole
 * text and no half-read grants get out. approve records what a manifest asks for, request lists
 * what is still missing, and gate gives nothing while request has something to list. A Gate
 * carries its own sets and policies, so a later change to Grants shows only in gates built after
 * it.
 */
#include "wendle_plugin/grants.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <system_error>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_plugin/toml/write.hpp"
#include "wendle_shared/ascii.hpp"

namespace wendle_plugin::grants {

using permission::Permission;
using wendle_shared::ErrorKind;

namespace {

    // Reading: any fault makes the whole file unreadable.
    struct Unreadable { };

    // A missing key gives null, but a key of another type throws: no `plugins` at all reads as no
    // plugins, while `plugins = 3` makes the file unreadable. The pointer reaches into `table` and
    // lives no longer than the parsed document.
    toml::Table const* table_or_none(toml::Table const& table, std::string_view key)
    {
        auto found = table.find(std::string(key));
        if (found == table.end())
            return nullptr;
        if (!found->second.as_table())
            throw Unreadable {};
        return found->second.as_table();
    }

    // One element of another type rejects the whole array: `["a", 1]` throws rather than giving
    // just "a". An empty array is fine.
    std::vector<std::string> strings(toml::Node const& node)
    {
        toml::Array const* array = node.as_array();
        if (!array)
            throw Unreadable {};
        std::vector<std::string> out;
        for (toml::Node const& element : *array) {
            if (!element.as_string())
                throw Unreadable {};
            out.push_back(*element.as_string());
        }
        return out;
    }

    // Only absence counts as empty; a key that is there but isn't an array of strings still
    // throws.
    std::vector<std::string> strings_or_empty(toml::Table const& table, std::string_view key)
    {
        auto found = table.find(std::string(key));
        return found == table.end() ? std::vector<std::string> {} : strings(found->second);
    }

    toml::Node const& required(toml::Table const& table, std::string_view key)
    {
        auto found = table.find(std::string(key));
        if (found == table.end())
            throw Unreadable {};
        return found->second;
    }

    // `version` and `enabled` must be there. The lists may be absent, which reads as nothing
    // approved, so a deleted list makes the plugin ask again rather than widening what it has.
    Grant grant_of(toml::Node const& node)
    {
        toml::Table const* table = node.as_table();
        if (!table)
            throw Unreadable {};
        Grant grant;
        toml::Node const& version = required(*table, "version");
        toml::Node const& enabled = required(*table, "enabled");
        if (!version.as_string() || !enabled.as_boolean())
            throw Unreadable {};
        grant.version = *version.as_string();
        grant.enabled = *enabled.as_boolean();
        // The set drops repeats and sorts the names. They aren't looked up here, so one that
        // Permission doesn't know is kept and written back unchanged.
        for (std::string& name : strings_or_empty(*table, "permissions"))
            grant.permissions.insert(std::move(name));
        grant.hosts = strings_or_empty(*table, "hosts");
        grant.sockets = strings_or_empty(*table, "sockets");
        if (toml::Table const* heard = table_or_none(*table, "heard")) {
            for (auto const& [id, names] : *heard) {
                std::vector<std::string> list = strings(names);
                grant.heard[id] = std::set<std::string>(list.begin(), list.end());
            }
        }
        return grant;
    }

    // The node's type decides the form: `"k"` gives a single key, `["k"]` a list, and `{ keys =
    // ["k"] }` a trust without a log. The form is kept, so to_text writes back what was read.
    Pinned pinned_of(toml::Node const& node)
    {
        if (std::string const* key = node.as_string())
            return *key;
        if (node.as_array())
            return strings(node);
        toml::Table const* table = node.as_table();
        if (!table)
            throw Unreadable {};
        signers::Trust trust;
        trust.keys = strings(required(*table, "keys"));
        // The log may be absent, but once there it needs both its count and its head.
        if (toml::Table const* log = table_or_none(*table, "log")) {
            // TOML's integers are signed: a count below zero isn't one.
            auto const* changes = std::get_if<std::int64_t>(&required(*log, "changes").value);
            std::string const* head = required(*log, "head").as_string();
            if (!changes || *changes < 0 || !head)
                throw Unreadable {};
            // Negative counts were refused above, so the cast keeps the value.
            trust.log = signers::Mark { static_cast<std::uint64_t>(*changes), *head };
        }
        return trust;
    }

    // Takes any range of strings, since permissions are a set while hosts are a vector. The texts
    // a and b come out as `["a", "b"]`, an empty range as `[]`.
    void append_strings(std::string& out, auto const& texts)
    {
        out += '[';
        bool first = true;
        for (std::string const& text : texts) {
            out += first ? "" : ", ";
            first = false;
            toml::append_string(out, text);
        }
        out += ']';
    }

    std::string lower(std::string_view text)
    {
        return wendle_shared::ascii::lower(text);
    }

    bool contains(std::vector<std::string> const& list, std::string const& text)
    {
        return std::find(list.begin(), list.end(), text) != list.end();
    }

} // namespace

// `withheld` is cut down to what was granted: with net granted and both net and ipc withheld, only
// net stays withheld. withhold and keep_from_vault keep the same rule.
Gate::Gate(std::string id, std::string name, net::NetPolicy net_policy, ipc::IpcPolicy ipc_policy,
    permission::Set granted, permission::Set withheld)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_net(std::move(net_policy))
    , m_ipc(std::move(ipc_policy))
    , m_granted(granted)
    , m_withheld(withheld & granted)
{
}

std::optional<std::string> Gate::check(Permission permission) const
{
    // The order of these tests matters. A permission the vault keeps is also in the withheld and
    // granted sets, so the vault's reason must come first, and testing `m_granted` before the
    // other two would let held-back permissions through.
    if (m_vault_kept.contains(permission))
        return m_name + " can't " + lower(permission.description()) + ": this vault keeps plugins away from its notes";
    if (m_withheld.contains(permission))
        return m_name + " can't " + lower(permission.description()) + " in a preview (wendle preview --trust lets it)";
    if (m_granted.contains(permission))
        return std::nullopt;
    return m_name + " wasn't given permission to: " + lower(permission.description());
}

tl::expected<net::Target, std::string> Gate::check_url(std::string_view url) const
{
    // The permission is asked before the policy, so a plugin that lacks `net` gets that refusal
    // whatever the address is.
    if (auto refused = check(Permission::Net))
        return tl::unexpected(std::move(*refused));
    auto target = m_net.check(url);
    if (!target)
        return tl::unexpected(m_name + ": " + target.error().message());
    return std::move(*target);
}

tl::expected<std::pair<ipc::Place, std::string>, std::string> Gate::check_socket(std::string_view name) const
{
    if (auto refused = check(Permission::Ipc))
        return tl::unexpected(std::move(*refused));
    auto resolved = m_ipc.resolve(name);
    if (!resolved)
        return tl::unexpected(m_name + ": " + resolved.error().message());
    return std::move(*resolved);
}

// Only adds: a gate has no way to give a withheld permission back, and withholding one twice
// changes nothing.
void Gate::withhold(permission::Set permissions)
{
    m_withheld = m_withheld | (permissions & m_granted);
}

void Gate::keep_from_vault(permission::Set permissions)
{
    // Goes into both sets, so the vault's stay a part of the withheld. A permission a preview
    // already held back is refused with the vault's reason from here on.
    permission::Set const kept = permissions & m_granted;
    m_withheld = m_withheld | kept;
    m_vault_kept = m_vault_kept | kept;
}

// A file that can't be read for whatever reason counts like a missing one, and every plugin then
// stands as never approved.
Grants Grants::load(std::filesystem::path const& path)
{
    auto text = wendle_fs::io::read_file(path);
    if (!text)
        return {};
    return from_text(*text).value_or(Grants {});
}

std::optional<Grants> Grants::from_text(std::string_view text)
{
    auto document = toml::parse(text);
    if (!document)
        return std::nullopt;
    Grants grants;
    try {
        if (toml::Table const* plugins = table_or_none(*document, "plugins")) {
            for (auto const& [id, node] : *plugins)
                grants.plugins.emplace(id, grant_of(node));
        }
        if (toml::Table const* signers = table_or_none(*document, "signers")) {
            for (auto const& [id, node] : *signers)
                grants.signers.emplace(id, pinned_of(node));
        }
    } catch (Unreadable const&) {
        // Plugins already read are dropped too when a signer entry is at fault: the caller gets
        // everything or nothing.
        return std::nullopt;
    }
    return grants;
}

// Maps and sets are walked in their sorted order and lists in their own, so equal grants give the
// same text.
wendle_shared::Result<std::string> Grants::to_text() const
{
    std::string out = std::string(HEADER) + "\n\n[plugins]\n";
    for (auto const& [id, grant] : plugins) {
        out += "\n[plugins.";
        toml::append_key(out, id);
        out += "]\nversion = ";
        toml::append_string(out, grant.version);
        out += grant.enabled ? "\nenabled = true\npermissions = " : "\nenabled = false\npermissions = ";
        append_strings(out, grant.permissions);
        out += "\nhosts = ";
        append_strings(out, grant.hosts);
        out += "\nsockets = ";
        append_strings(out, grant.sockets);
        out += "\nheard = {";
        bool first = true;
        for (auto const& [heard, names] : grant.heard) {
            out += first ? " " : ", ";
            first = false;
            toml::append_key(out, heard);
            out += " = ";
            append_strings(out, names);
        }
        // `first` is still true when nothing was heard, so the braces close directly as `{}`;
        // otherwise a space matches the one after the opening brace.
        out += first ? "}\n" : " }\n";
    }
    out += "\n[signers]\n";
    for (auto const& [id, pinned] : signers) {
        toml::append_key(out, id);
        out += " = ";
        if (auto const* key = std::get_if<std::string>(&pinned)) {
            toml::append_string(out, *key);
        } else if (auto const* keys = std::get_if<std::vector<std::string>>(&pinned)) {
            append_strings(out, *keys);
        } else {
            signers::Trust const& trust = std::get<signers::Trust>(pinned);
            out += "{ keys = ";
            append_strings(out, trust.keys);
            if (trust.log) {
                // Checked before the cast: 2^63 would turn into a negative number, and pinned_of
                // would then reject the whole file at the next load.
                if (trust.log->changes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return wendle_shared::fail(ErrorKind::InvalidData,
                        "the signer log of " + id + " counts more changes than a TOML integer holds");
                out += ", log = { changes = ";
                toml::append_integer(out, static_cast<std::int64_t>(trust.log->changes));
                out += ", head = ";
                toml::append_string(out, trust.log->head);
                out += " }";
            }
            out += " }";
        }
        out += '\n';
    }
    return out;
}

std::optional<Request> Grants::everything(manifest::Manifest const& manifest)
{
    if (!manifest.main)
        return std::nullopt;
    Request asked;
    asked.permissions.assign(manifest.permissions.begin(), manifest.permissions.end());
    asked.hosts = manifest.net.hosts();
    asked.sockets = manifest.ipc.sockets();
    asked.first = true;
    return asked;
}

std::optional<Request> Grants::request(manifest::Manifest const& manifest) const
{
    auto const found = plugins.find(manifest.id.text());
    if (!manifest.main || found == plugins.end())
        return everything(manifest);
    Grant const& grant = found->second;
    Request asked;
    for (Permission permission : manifest.permissions) {
        if (!grant.permissions.contains(std::string(permission.name())))
            asked.permissions.push_back(permission);
    }
    for (std::string& host : manifest.net.hosts()) {
        if (!contains(grant.hosts, host))
            asked.hosts.push_back(std::move(host));
    }
    for (std::string& socket : manifest.ipc.sockets()) {
        if (!contains(grant.sockets, socket))
            asked.sockets.push_back(std::move(socket));
    }
    // Hearing a plugin is approved for the permissions that plugin held at the time. If it held
    // `net` then and holds `net` and `ipc` now, `ipc` is asked for under its id.
    for (manifest::PluginId const& heard : manifest.hears) {
        auto const own = plugins.find(heard.text());
        // A heard plugin without a grant has no permissions to approve yet; once it gets some,
        // they turn up here.
        if (own == plugins.end())
            continue;
        auto const approved = grant.heard.find(heard.text());
        std::vector<Permission> unheard;
        for (std::string const& name : own->second.permissions) {
            if (approved != grant.heard.end() && approved->second.contains(name))
                continue;
            // A name Permission doesn't know is passed over, so it can't keep the hearing plugin's
            // gate shut.
            if (std::optional<Permission> permission = Permission::from_name(name))
                unheard.push_back(*permission);
        }
        if (!unheard.empty())
            asked.heard.emplace_back(heard, std::move(unheard));
    }
    // An empty request must become none, because gate takes any request at all as something
    // unapproved.
    if (asked.permissions.empty() && asked.hosts.empty() && asked.sockets.empty() && asked.heard.empty())
        return std::nullopt;
    return asked;
}

// The grant is built afresh and replaces the old one whole, so permissions the manifest no longer
// asks for disappear. Signer pins and held-back permissions are left as they were.
void Grants::approve(manifest::Manifest const& manifest)
{
    Grant grant;
    grant.version = manifest.version.text();
    grant.enabled = true;
    for (Permission permission : manifest.permissions)
        grant.permissions.emplace(permission.name());
    grant.hosts = manifest.net.hosts();
    grant.sockets = manifest.ipc.sockets();
    for (manifest::PluginId const& heard : manifest.hears) {
        auto const own = plugins.find(heard.text());
        // A heard plugin without a grant is recorded with an empty set, so whatever it is given
        // later will be asked about. Approving the heard plugin first avoids that second question.
        grant.heard[heard.text()] = own == plugins.end() ? std::set<std::string> {} : own->second.permissions;
    }
    plugins.insert_or_assign(manifest.id.text(), std::move(grant));
}

// Adds to what is already held back, and works for a plugin without a grant. Gates built earlier
// don't change.
void Grants::hold_back(std::string_view plugin, permission::Set permissions)
{
    auto [at, _] = held.try_emplace(std::string(plugin));
    at->second = at->second | permissions;
}

bool Grants::is_enabled(std::string_view plugin) const
{
    auto const found = plugins.find(plugin);
    return found != plugins.end() && found->second.enabled;
}

// Switching on approves nothing: gate still refuses while request finds something missing.
void Grants::set_enabled(std::string_view plugin, bool enabled)
{
    if (auto found = plugins.find(plugin); found != plugins.end())
        found->second.enabled = enabled;
}

// The two older forms carry no log, so they come back as a trust without one. The stored form
// isn't changed by asking.
std::optional<signers::Trust> Grants::trust(std::string_view plugin) const
{
    auto const found = signers.find(plugin);
    if (found == signers.end())
        return std::nullopt;
    if (auto const* key = std::get_if<std::string>(&found->second))
        return signers::Trust { { *key }, std::nullopt };
    if (auto const* keys = std::get_if<std::vector<std::string>>(&found->second))
        return signers::Trust { *keys, std::nullopt };
    return std::get<signers::Trust>(found->second);
}

void Grants::pin_signers(std::string_view plugin, signers::Trust trust)
{
    if (trust.keys.empty()) {
        if (auto found = signers.find(plugin); found != signers.end())
            signers.erase(found);
        return;
    }
    // Replaces the whole pin, log included, and so turns an older key or list into a trust.
    signers.insert_or_assign(std::string(plugin), std::move(trust));
}

// Afterwards the plugin counts as never approved, and request gives everything with `first` set.
// What other plugins' grants recorded about hearing it stays.
void Grants::forget(std::string_view plugin)
{
    if (auto found = plugins.find(plugin); found != plugins.end())
        plugins.erase(found);
    if (auto found = signers.find(plugin); found != signers.end())
        signers.erase(found);
    if (auto found = held.find(plugin); found != held.end())
        held.erase(found);
}

std::optional<Gate> Grants::gate(manifest::Manifest const& manifest) const
{
    auto const found = plugins.find(manifest.id.text());
    // A request of any kind closes the gate, even one caused only by a heard plugin that gained a
    // permission since the approval.
    if (found == plugins.end() || !found->second.enabled || !manifest.main || request(manifest))
        return std::nullopt;
    Grant const& grant = found->second;
    permission::Set granted;
    // Walks the manifest, not the grant, so an approved permission the manifest no longer asks for
    // doesn't reach the gate.
    for (Permission permission : manifest.permissions) {
        if (grant.permissions.contains(std::string(permission.name())))
            granted.insert(permission);
    }
    auto const held_back = held.find(manifest.id.text());
    // May name permissions that weren't granted; Gate's constructor drops those.
    permission::Set const withheld = held_back == held.end() ? permission::Set {} : held_back->second;
    return Gate(manifest.id.text(), manifest.name, manifest.net.only(grant.hosts), manifest.ipc.only(grant.sockets),
        granted, withheld);
}

wendle_shared::Result<std::optional<std::filesystem::path>> save(
    std::filesystem::path const& path, Grants const& grants)
{
    // Made before the disk is touched, so grants that can't be written leave the folder and the
    // old file alone.
    std::string const text = WENDLE_TRY(grants.to_text());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
    // One bad hand edit loads as no grants at all; the file is kept beside
    // the new one, so the approvals and signer pins in it aren't lost.
    std::optional<std::filesystem::path> set_aside;
    // A file that can't be read here gives nothing to set aside, and one that parses as grants is
    // simply replaced by the write below.
    if (auto old = wendle_fs::io::read_file(path); old && !Grants::from_text(*old)) {
        std::filesystem::path aside = path;
        // Appends to the file name itself, so grants.toml becomes grants.toml.unreadable in the
        // same folder; `/=` would make it a path inside grants.toml.
        aside += ".unreadable";
        // Has to come before the write, which would replace the old file. If the move fails,
        // nothing is written.
        std::filesystem::rename(path, aside, error);
        if (error)
            return wendle_shared::fail(wendle_shared::Error::from_errno(error.value()));
        set_aside = std::move(aside);
    }
    WENDLE_TRY(wendle_fs::atomic::write(path, text));
    return set_aside;
}

} // namespace wendle_plugin::grants
