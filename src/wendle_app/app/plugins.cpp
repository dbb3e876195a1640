// The plugins' bookkeeping, and the application's plugin methods that reach
// it. Until the script runtime comes, most of those only say they were asked.

#include "wendle_app/app/plugins.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/plugin_dialogs.hpp"
#include "wendle_app/app/plugin_troubles.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/script_views.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/preview_grants.hpp"
#include "wendle_app/script_blocks.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_app/watch.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/package/format.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/theme/looks.hpp"

namespace wendle_app::app {

void ScriptsGone::operator()(Scripts* scripts) const
{
    delete scripts;
}

std::unique_ptr<Scripts, ScriptsGone> no_scripts()
{
    return std::unique_ptr<Scripts, ScriptsGone>(new Scripts);
}

LogPass take_log_token(LogBudget& budget, std::chrono::steady_clock::time_point now)
{
    // A clock that went back refills nothing, and the budget waits for it.
    if (now >= budget.last) {
        double const seconds = std::chrono::duration<double>(now - budget.last).count();
        budget.tokens = std::min(LOG_BURST, budget.tokens + seconds * LOG_RATE);
        budget.last = now;
    }
    if (budget.tokens < 1.0) {
        ++budget.dropped;
        return {};
    }
    budget.tokens -= 1.0;
    return { true, std::exchange(budget.dropped, 0) };
}

wendle_plugin::permission::Set vault_guarded()
{
    using wendle_plugin::permission::Permission;
    return { Permission::NotesRead, Permission::NotesWrite, Permission::FilesRead, Permission::FilesWrite,
        Permission::Editor, Permission::Keys, Permission::ClipboardRead };
}

namespace {

    /// Where running programs keep their per-user sockets: the session's
    /// runtime folder; none lets a script fall back to TMPDIR.
    std::optional<std::filesystem::path> run_sockets()
    {
        char const* const run = std::getenv("XDG_RUNTIME_DIR");
        if (!run || !*run)
            return std::nullopt;
        return std::filesystem::path(run);
    }

    /// A plugin replaced in place counts as removed and added.
    using Snapshot = std::vector<std::pair<std::string, std::optional<std::filesystem::file_time_type>>>;

    Snapshot snapshot(std::vector<wendle_plugin::installed::Installed> const& installed)
    {
        Snapshot out;
        out.reserve(installed.size());
        for (wendle_plugin::installed::Installed const& plugin : installed) {
            std::error_code error;
            std::filesystem::file_time_type const time = std::filesystem::last_write_time(plugin.path, error);
            out.emplace_back(plugin.folder(), error ? std::nullopt : std::optional(time));
        }
        return out;
    }

} // namespace

std::vector<std::string> Plugins::load(std::filesystem::path const& config_dir, bool trust)
{
    Snapshot const before = std::exchange(folders_seen, {});
    installed = wendle_plugin::installed::installed(config_dir);
    Snapshot const after = snapshot(installed);
    folders_seen = after;
    std::vector<std::string> changed;
    for (auto const& pair : before) {
        if (std::ranges::find(after, pair) == after.end())
            changed.push_back(pair.first);
    }
    for (auto const& pair : after) {
        if (std::ranges::find(before, pair) == before.end())
            changed.push_back(pair.first);
    }
    grants = wendle_plugin::grants::Grants::load(wendle_plugin::installed::grants_path(config_dir));
    vaults = wendle_plugin::vaults::VaultPlugins::load(wendle_plugin::installed::vaults_path(config_dir));
    merge_preview(trust);
    return changed;
}

void Plugins::merge_preview(bool trust)
{
    for (wendle_plugin::installed::Installed const& plugin : preview) {
        if (!plugin.manifest)
            continue;
        std::erase_if(installed, [&](wendle_plugin::installed::Installed const& p) {
            return p.manifest && p.manifest->id == plugin.manifest->id;
        });
        preview_grants(*plugin.manifest, trust, grants);
        installed.push_back(plugin);
    }
}

wendle_plugin::installed::Installed const* Plugins::find(std::string_view plugin) const
{
    auto const found = std::ranges::find_if(installed,
        [&](wendle_plugin::installed::Installed const& p) { return p.manifest && p.manifest->id.text() == plugin; });
    return found == installed.end() ? nullptr : &*found;
}

std::vector<wendle_plugin::manifest::Manifest> Plugins::plugins_on() const
{
    std::vector<wendle_plugin::manifest::Manifest> out;
    for (wendle_plugin::installed::Installed const& plugin : installed) {
        if (!plugin.manifest)
            continue;
        if (is_on(plugin.manifest->id.text()))
            out.push_back(*plugin.manifest);
    }
    return out;
}

bool Plugins::is_on(std::string_view plugin) const
{
    return !grants.plugins.contains(plugin) || grants.is_enabled(plugin);
}

std::optional<wendle_plugin::grants::Gate> Plugins::gate_of(wendle_plugin::manifest::Manifest const& manifest) const
{
    std::optional<wendle_plugin::grants::Gate> gate = grants.gate(manifest);
    if (!gate)
        return gate;
    VaultReach const here = reach ? reach() : VaultReach {};
    bool const allowed = here.key && vaults.allows(*here.key, manifest.id.text());
    if (!allowed && !here.shared && !here.lets_in)
        gate->keep_from_vault(vault_guarded());
    return gate;
}

bool Plugins::plugin_may(std::string_view plugin, wendle_plugin::permission::Permission permission) const
{
    wendle_plugin::installed::Installed const* const record = find(plugin);
    if (!record)
        return false;
    std::optional<wendle_plugin::grants::Gate> const gate = gate_of(*record->manifest);
    return gate && gate->allows(permission);
}

bool Plugins::refused_the_vault(std::string_view plugin) const
{
    using wendle_plugin::permission::Permission;
    wendle_plugin::installed::Installed const* const record = find(plugin);
    if (!record)
        return false;
    std::optional<wendle_plugin::grants::Gate> const gate = gate_of(*record->manifest);
    if (!gate)
        return false;
    auto const kept = [&](Permission permission) {
        return gate->granted().contains(permission) && gate->withheld().contains(permission);
    };
    return kept(Permission::NotesRead) || kept(Permission::Editor);
}

void Plugins::say_what_is_held_back(wendle_plugin::manifest::Manifest const& manifest)
{
    std::optional<wendle_plugin::grants::Gate> const gate = gate_of(manifest);
    if (!gate)
        return;
    // The event names all it is held back from; the line only what the
    // vault keeps, as a preview's hold-backs are said at its start.
    std::vector<std::string> held;
    std::vector<std::string_view> kept;
    for (wendle_plugin::permission::Permission const permission : gate->granted() & gate->withheld()) {
        held.emplace_back(permission.name());
        if (gate->vault_kept().contains(permission))
            kept.push_back(permission.name());
    }
    if (!kept.empty())
        log(manifest.id.text(), static_cast<std::int64_t>(logging::Level::Info),
            fmt::format("This vault keeps {} from it", fmt::join(kept, ", ")));
    bus.tell(manifest.id, { wendle_plugin::events::Lifecycle::HeldBack { std::move(held) } });
}

void Plugins::log(std::string_view plugin, std::int64_t level, std::string_view text) const
{
    write_log(plugin, level, text, false);
}

void Plugins::log_stop(std::string_view plugin, std::string_view text) const
{
    write_log(plugin, static_cast<std::int64_t>(logging::Level::Error), text, true);
}

void Plugins::write_log(std::string_view plugin, std::int64_t level, std::string_view text, bool always) const
{
    std::chrono::steady_clock::time_point const now = log_clock ? log_clock() : std::chrono::steady_clock::now();
    auto found = log_budgets.find(plugin);
    if (found == log_budgets.end())
        found = log_budgets.emplace(std::string(plugin), LogBudget { LOG_BURST, 0, now }).first;
    LogPass pass = take_log_token(found->second, now);
    if (!pass.write && always) {
        // Written after all: it isn't one of those left out.
        --found->second.dropped;
        pass = { true, std::exchange(found->second.dropped, 0) };
    }
    if (!pass.write)
        return;
    auto const write = [&](std::int64_t at, std::string_view line) {
        if (log_sink)
            log_sink(plugin, at, line);
        else
            logging::plugin(plugin, at, line);
    };
    if (pass.left_out > 0)
        write(static_cast<std::int64_t>(logging::Level::Warn),
            fmt::format("{} of its lines were left out: it logged faster than {} a second", pass.left_out,
                static_cast<int>(LOG_RATE)));
    write(level, text);
}

std::string Plugins::display_name(std::string const& plugin) const
{
    wendle_plugin::installed::Installed const* const one = find(plugin);
    return one ? one->manifest->name : plugin;
}

std::optional<std::string> Plugins::zone_missing(std::string_view key) const
{
    constexpr std::string_view START = "zone/";
    if (!key.starts_with(START))
        return std::nullopt;
    std::string_view const rest = key.substr(START.size());
    size_t const slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view const owner = rest.substr(0, slash);
    std::string_view const name = rest.substr(slash + 1);
    std::string list;
    for (PluginZone const& zone : zones) {
        if (zone.owner != owner)
            continue;
        if (zone.name == name)
            return std::nullopt;
        if (!list.empty())
            list += ", ";
        list += zone.name;
    }
    return list.empty()
        ? fmt::format("{} opens no places for other plugins, so nothing will show in {}/{}", owner, owner, name)
        : fmt::format("{} has no place called {}; it opens {}", owner, name, list);
}

void Plugins::upkeep(wendle_editor::highlight::Highlighter& highlighter)
{
    auto hub = views->borrow();
    hub->set_code_generation(highlighter.revision());
    if (!hub->code_requests.empty()) {
        std::vector<wendle_ui::plugin_view::CodeWanted> wanted = std::exchange(hub->code_requests, {});
        for (wendle_ui::plugin_view::CodeWanted& block : wanted) {
            std::optional<wendle_editor::highlight::Lang> const lang = highlighter.lang(block.lang);
            if (!lang || !block.code)
                continue;
            std::uint64_t const key = wendle_editor::highlight::key(*lang, *block.code);
            if (wendle_ui::theme::SharedLineSpans lines = highlighter.get(key, *lang, block.code))
                hub->put_code(block.request, std::move(lines));
            else
                hub->wait_code(block.request, key);
        }
        // The emptied list keeps its room for the next frame's blocks.
        wanted.clear();
        hub->code_requests = std::move(wanted);
    }
    if (!hub->waiting.empty())
        hub->poll_code([&](std::uint64_t key) { return highlighter.ready(key); });
}

void Plugins::header_upkeep()
{
    // Only while the sidebar is shown: a hidden sidebar leaves the flag set,
    // so showing it again brings the buttons up to date in that frame.
    if (!std::exchange(menus_changed, false))
        return;
    header_actions.clear();
    for (PluginMenu const& menu : menus) {
        if (std::optional<std::string> section = wendle_ui::sidebar::header_section(menu.plugin, menu.place))
            header_actions.push_back({ std::move(*section), menu.plugin, menu.place, menu.id, menu.tip, menu.icon });
    }
}

bool Plugins::chose(std::string_view plugin, std::string_view place, std::string_view key,
    sidebar_menus::PluginTable const& value) const
{
    if (!seams.running || !seams.running(plugin) || !seams.menu)
        return false;
    seams.menu(plugin, place, key, value);
    return true;
}

bool Plugins::may(std::string_view plugin, std::string_view permission) const
{
    return seams.may && seams.may(plugin, permission);
}

std::optional<std::string> Plugins::refused(
    std::string_view plugin, wendle_plugin::permission::Permission permission) const
{
    wendle_plugin::installed::Installed const* const record = find(plugin);
    if (!record)
        return std::string("it isn't installed");
    std::optional<wendle_plugin::grants::Gate> const gate = gate_of(*record->manifest);
    if (!gate)
        return std::string("it isn't allowed to run");
    std::optional<std::string> why = gate->check(permission);
    if (why)
        log(plugin, static_cast<std::int64_t>(logging::Level::Warn), "Refused: " + *why);
    return why;
}

bool Plugins::to_script(std::string_view plugin, wendle_script::ToScript message)
{
    auto const found = scripts->running.find(plugin);
    if (found == scripts->running.end())
        return false;
    if (std::holds_alternative<wendle_script::to_script::Menu>(message))
        asked_by_user(plugin);
    return found->second.send(std::move(message));
}

wendle_plugin::installed::Installed const* script_plugin(Plugins const& plugins, std::string_view plugin)
{
    if (wendle_plugin::installed::Installed const* installed = plugins.find(plugin))
        return installed;
    auto const previewed = std::ranges::find_if(
        plugins.preview, [&](auto const& p) { return p.manifest && p.manifest->id.text() == plugin; });
    return previewed == plugins.preview.end() ? nullptr : &*previewed;
}

std::optional<wendle_plugin::grants::Gate> script_gate(Plugins const& plugins, std::string_view plugin)
{
    wendle_plugin::installed::Installed const* const record = script_plugin(plugins, plugin);
    if (!record || !record->manifest)
        return std::nullopt;
    return plugins.gate_of(*record->manifest);
}

bool send_queued(Plugins& plugins, std::string const& plugin)
{
    auto const found = plugins.scripts->running.find(plugin);
    auto const id = wendle_plugin::manifest::PluginId::parse(plugin);
    if (found == plugins.scripts->running.end() || !id)
        return false;
    wendle_plugin::events::Listener* listener = plugins.bus.listener(*id);
    if (!listener)
        return false;
    std::uint64_t const dropped = std::exchange(listener->dropped, 0);
    bool ready = false;
    if (!listener->queue.empty()) {
        std::deque<wendle_plugin::events::Event> queued = std::exchange(listener->queue, {});
        // Filtered as its permissions stand now, not as they stood when the
        // event was queued: a permission taken away meanwhile counts at once.
        std::optional<wendle_plugin::grants::Gate> const gate = script_gate(plugins, plugin);
        auto const may
            = [&](wendle_plugin::permission::Permission permission) { return gate && gate->allows(permission); };
        for (wendle_plugin::events::Event& event : queued) {
            std::optional<wendle_plugin::events::Event> kept = wendle_plugin::events::for_plugin(std::move(event), may);
            if (!kept)
                continue;
            auto const* life = kept->as<wendle_plugin::events::Lifecycle>();
            ready = ready || (life && life->kind() == wendle_plugin::events::Lifecycle::Kind::Ready);
            (void)found->second.send(wendle_script::to_script::Event { std::move(*kept) });
        }
        // Asked right after its ready notice, which is where a script
        // registers what it shows; once a run.
        if (ready && plugins.screen && plugins.screen->first == plugin && !plugins.screen_asked) {
            plugins.screen_asked = true;
            (void)found->second.send(wendle_script::to_script::Preview { plugins.screen->second });
        }
    }
    if (dropped > 0)
        plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
            fmt::format("{} events were dropped: it wasn't keeping up", dropped));
    return ready;
}

// --- The application's plugin methods.

// The plugins (app/plugins.cpp): what they keep is `Plugins`.
void WendleApp::load_plugins()
{
    trace("load_plugins");
    if (!m_config_dir)
        return;
    std::vector<std::string> const changed = m_plugins.load(*m_config_dir, m_harness.trust);
    wendle_ui::theme::plugins_changed();
    // A plugin removed, added or replaced must never see a secret cached
    // for the one before it.
    if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(m_keychain)) {
        for (std::string const& folder : changed)
            lazy->forget_plugin(folder);
    }
    if (m_modals.settings)
        PluginsSteps::refresh_plugin_pages(*this);
}

std::vector<wendle_plugin::manifest::Manifest> WendleApp::plugins_on()
{
    trace("plugins_on");
    return m_plugins.plugins_on();
}

std::function<void()> script_wake(std::shared_ptr<gui::RepaintSignal> const& repaint)
{
    // Called from the script's thread: the window may be gone by then.
    return [weak = std::weak_ptr<gui::RepaintSignal>(repaint)] {
        if (std::shared_ptr<gui::RepaintSignal> const signal = weak.lock(); signal && !signal->pending())
            signal->request();
    };
}

namespace {

    /// The store's version written over with `now` when it differs; gives
    /// the version before when one was written over (empty for a first).
    /// A store that doesn't read as one is left as it is.
    std::optional<std::string> store_version(std::filesystem::path const& store, std::string const& now)
    {
        wendle_shared::Result<std::string> const text = wendle_fs::io::read_file(store);
        wendle_shared::Result<wendle_plugin::store::Store> const kept
            = wendle_plugin::store::Store::parse(text ? std::string_view(*text) : std::string_view());
        if (!kept || kept->version == now)
            return std::nullopt;
        std::string const before = kept->version;
        auto const rewritten = wendle_plugin::store::modify(store, [&](wendle_plugin::store::Store& stored) {
            stored.version = now;
            return wendle_shared::Result<void> {};
        });
        if (!rewritten)
            return std::nullopt;
        return before;
    }

} // namespace

namespace {

    // A preview keeps secrets in memory only, one keychain for the process, so
    // what its settings page keeps its script can read.
    std::shared_ptr<wendle_plugin::secrets::Keychain> const& preview_keychain()
    {
        static std::shared_ptr<wendle_plugin::secrets::Keychain> const kept
            = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
        return kept;
    }

} // namespace

void WendleApp::start_plugin(wendle_plugin::manifest::Manifest const& manifest)
{
    using wendle_plugin::events::Lifecycle;
    std::string const id = manifest.id.text();
    trace("start_plugin " + id);
    // Nothing is told or written for a plugin that won't start: its queue
    // would hold the events a later start tells again, and a store version
    // written now would hide the update from that start.
    if (!m_config_dir)
        return;
    std::optional<wendle_plugin::grants::Gate> gate = m_plugins.gate_of(manifest);
    wendle_plugin::installed::Installed const* const installed = script_plugin(m_plugins, id);
    if (!gate || !installed)
        return;
    std::filesystem::path const record = installed->path;
    bool const linked = installed->linked.has_value();

    m_plugins.bus.tell(manifest.id, { Lifecycle::Loaded {} });
    std::filesystem::path const base = m_harness.preview_data ? *m_harness.preview_data : *m_config_dir;
    std::filesystem::path const store = wendle_plugin::installed::store_path(base, manifest.id);
    std::string const now = manifest.version.text();
    if (std::optional<std::string> const before = store_version(store, now); before && !before->empty())
        m_plugins.bus.tell(manifest.id, { Lifecycle::Updated { *before, now } });
    m_plugins.bus.tell(manifest.id, { Lifecycle::Ready {} });
    m_plugins.say_what_is_held_back(manifest);
    if (m_harness.preview && !gate->withheld().empty()) {
        std::vector<std::string> held;
        for (wendle_plugin::permission::Permission const permission : gate->withheld())
            held.emplace_back(permission.name());
        m_plugins.log(id, static_cast<std::int64_t>(logging::Level::Warn),
            fmt::format("A preview holds back {}: wendle preview --trust gives them", fmt::join(held, ", ")));
    }
    m_plugins.scripts->watched.insert_or_assign(id, watched_newest(record, !linked));

    std::shared_ptr<wendle_plugin::secrets::Keychain> chain;
    if (m_harness.preview) {
        chain = preview_keychain();
    } else {
        if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(m_keychain)) {
            if (std::optional<std::string> problem = lazy->take_problem())
                flash(*problem, m_now);
        }
        chain = m_keychain;
    }
    std::optional<std::string> vault;
    if (m_vault_path)
        vault = m_vault_path->string();
    wendle_script::Setup setup { .manifest = manifest,
        .root = record,
        .gate = std::move(*gate),
        .store = store,
        .vault = std::move(vault),
        .sockets = run_sockets(),
        .keychain = std::move(chain),
        .call_budget = wendle_script::CALL_BUDGET,
        .render_budget = wendle_script::RENDER_BUDGET,
        .memory_limit = wendle_script::MEMORY_LIMIT,
        .per_minute = wendle_script::PER_MINUTE };
    // What a script running for it put up goes before the new one starts,
    // so nothing the new one puts up is taken down with it.
    if (m_plugins.scripts->running.contains(id))
        forget_script_ui(id);
    m_plugins.unhandled.erase(id);
    plugin_troubles::started(m_plugins, id);
    std::function<void()> wake = script_wake(m_repaint);
    wendle_script::Script script = m_plugins.scripts->starter
        ? m_plugins.scripts->starter(std::move(setup), std::move(wake))
        : wendle_script::Script::start(std::move(setup), std::move(wake));
    // Replacing a running one's handle tells that one's thread to stop.
    auto const [started, _] = m_plugins.scripts->running.insert_or_assign(id, std::move(script));
    // Its blocks are drawn by the new script from now on; the revisions of
    // the new renderers keep what the old ones drew from showing again.
    auto drawing = std::make_shared<script_blocks::Drawing>();
    for (std::string const& language : manifest.contributes.blocks) {
        auto block = std::make_shared<script_blocks::ScriptBlock>(id, language, started->second.drawer(), drawing);
        m_plugins.block_revisions.insert_or_assign(std::string(block->id()), block->counter());
        m_diagrams.register_renderer(std::move(block));
    }
    if (m_plugins.screen && m_plugins.screen->first == id)
        m_plugins.screen_asked = false;
    m_plugins.log(id, static_cast<std::int64_t>(logging::Level::Debug), "Script started");
}

/// Records the approval of the plugin's permissions and (re)starts it.
void WendleApp::approve_plugin(std::string const& plugin)
{
    trace("approve_plugin " + plugin);
    wendle_plugin::installed::Installed const* const installed = m_plugins.find(plugin);
    if (!installed)
        return;
    wendle_plugin::manifest::Manifest const manifest = *installed->manifest;
    m_plugins.grants.approve(manifest);
    save_grants();
    load_plugin_looks();
    start_plugin(manifest);
    PluginsSteps::stop_outdated_listeners(*this, plugin);
    if (m_modals.settings)
        PluginsSteps::refresh_plugin_pages(*this);
    flash(manifest.name + " is on", m_now);
}

namespace {

    /// The installed plugin of that id that read, first match.
    wendle_plugin::manifest::Manifest const* installed_manifest(
        std::vector<wendle_plugin::installed::Installed> const& installed, std::string const& id)
    {
        for (wendle_plugin::installed::Installed const& plugin : installed) {
            if (plugin.manifest && plugin.manifest->id.text() == id)
                return &*plugin.manifest;
        }
        return nullptr;
    }

    /// Why an update may not replace what is installed: an older version.
    std::optional<std::string> older_than_installed(
        wendle_plugin::package::Package const& package, wendle_plugin::manifest::Manifest const* installed)
    {
        if (!installed)
            return std::nullopt;
        auto newer = package.check_newer(installed->version);
        if (newer)
            return std::nullopt;
        return newer.error();
    }

} // namespace

/// Installs an offered package the user took (over an older version),
/// then loads it and starts or reviews it.
void WendleApp::install_package(wendle_plugin::package::Package const& package)
{
    trace("install_package " + package.manifest.id.text());
    if (m_harness.preview) {
        flash("A preview leaves your plugins as they are", m_now);
        return;
    }
    std::string const id = package.manifest.id.text();
    std::string const& name = package.manifest.name;
    plugin_log(id, "Installing version " + package.manifest.version.text());
    if (!m_config_dir)
        return;
    // Checked again: what is installed may have changed while the question was up.
    auto const trust = package.trusted_signers(m_plugins.grants.trust(id));
    if (!trust) {
        flash("Couldn't install " + name + ": " + trust.error(), m_now);
        return;
    }
    wendle_plugin::manifest::Manifest const* const before = installed_manifest(m_plugins.installed, id);
    if (std::optional<std::string> const older = older_than_installed(package, before)) {
        flash("Couldn't install " + name + ": " + *older, m_now);
        return;
    }
    if (before) {
        wendle_plugin::manifest::Manifest const old = *before;
        stop_plugin(id);
        forget_plugin_ui(old);
    }
    auto const installed = wendle_plugin::package::install(package, *m_config_dir);
    if (!installed) {
        flash("Couldn't install " + name + ": " + installed.error(), m_now);
        // The version before is still in place: it runs again as it did.
        if (before)
            start_or_review(id);
        return;
    }
    if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(m_keychain))
        lazy->forget_plugin(id);
    m_plugins.grants.pin_signers(id, *trust);
    save_grants();
    load_plugins();
    load_plugin_looks();
    flash(name + " " + package.manifest.version.text() + " is installed", m_now);
    start_or_review(id);
}

namespace {

    /// Deletes the secrets the removed plugin's store lists, then its data;
    /// why not, when something of it had to stay. The store is the one list
    /// of its secrets: it stays while one of them does, so nothing is left in
    /// the keychain that nothing could find again.
    std::optional<std::string> remove_data(std::shared_ptr<wendle_plugin::secrets::Keychain> const& keychain,
        std::filesystem::path const& config, std::string const& plugin)
    {
        auto const id = wendle_plugin::manifest::PluginId::parse(plugin);
        if (id && keychain) {
            auto listed = wendle_plugin::secrets::kept_list(config, *id);
            if (listed) {
                if (auto const deleted = wendle_plugin::secrets::Secrets(*id, keychain).delete_all(*listed); !deleted)
                    return fmt::format(
                        "its secrets couldn't be deleted, so its data is kept: {}", deleted.error().message());
            } else if (listed.error().kind() == wendle_shared::ErrorKind::InvalidData) {
                // A store that doesn't read as one lists nothing anyone could
                // find again: it is no reason to keep the data.
                log::warn(fmt::format("Removing {}: {}", plugin, listed.error().message()));
            } else {
                return fmt::format("its data is kept: {}", listed.error().message());
            }
        }
        if (auto const removed = wendle_plugin::package::remove_data(config, plugin); !removed)
            return removed.error();
        return std::nullopt;
    }

} // namespace

/// Uninstalls the plugin, keeping the data it kept or removing it too. The
/// plugin goes first, its secrets and data after: a removal that fails
/// leaves the plugin as it was, and one whose secrets can't be deleted keeps
/// the store that lists them.
void WendleApp::remove_plugin(std::string const& plugin, bool keep_data)
{
    trace(fmt::format("remove_plugin {} {}", plugin, keep_data ? "keeping its data" : "with its data"));
    if (m_harness.preview) {
        flash("A preview leaves your plugins as they are", m_now);
        return;
    }
    log::info(keep_data ? "Removed, keeping its data" : "Removed, with its data", { { "plugin", plugin } });
    if (!m_config_dir)
        return;
    bool const was_running = m_plugins.scripts->running.contains(plugin);
    stop_plugin(plugin);
    if (wendle_plugin::manifest::Manifest const* const manifest = installed_manifest(m_plugins.installed, plugin)) {
        wendle_plugin::manifest::Manifest const gone = *manifest;
        forget_plugin_ui(gone);
    }
    close_plugin_files(plugin);
    auto const removed = wendle_plugin::package::uninstall(*m_config_dir, plugin, true);
    if (!removed) {
        flash("Couldn't remove " + plugin + ": " + removed.error(), m_now);
        // It is still there as it was, so it runs again.
        if (was_running)
            start_or_review(plugin);
        return;
    }
    auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(m_keychain);
    if (lazy)
        lazy->forget_plugin(plugin);
    m_plugins.grants.forget(plugin);
    save_grants();
    wendle_core::journal::Journal::global().forget(plugin);
    wendle_plugin::net::Sites::global().forget(plugin);
    load_plugins();
    load_plugin_looks();
    if (keep_data) {
        flash("Removed " + plugin, m_now);
        return;
    }
    Plugins::DataRemoval removal { plugin };
    std::shared_ptr<Plugins::DataRemoval::Slot> const slot = removal.slot;
    m_plugins.removing.push_back(std::move(removal));
    try {
        std::thread([slot, keychain = m_keychain, config = *m_config_dir, plugin, repaint = m_repaint] {
            std::optional<std::string> kept = remove_data(keychain, config, plugin);
            {
                std::lock_guard lock(slot->lock);
                slot->done = std::move(kept);
            }
            if (repaint)
                repaint->request();
        }).detach();
    } catch (std::system_error const& e) {
        std::lock_guard lock(slot->lock);
        slot->done = std::optional<std::string>(fmt::format("its data is kept: {}", e.what()));
    }
    flash(fmt::format("Removed {}; removing its data\u2026", plugin), m_now);
}

/// Tells what came of the data removals that ended since the last frame.
void PluginsSteps::collect_removals(WendleApp& app)
{
    auto& removing = app.m_plugins.removing;
    for (auto it = removing.begin(); it != removing.end();) {
        std::optional<std::optional<std::string>> done;
        {
            std::lock_guard lock(it->slot->lock);
            done = std::move(it->slot->done);
        }
        if (!done) {
            ++it;
            continue;
        }
        std::string const plugin = it->plugin;
        it = removing.erase(it);
        if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(app.m_keychain)) {
            if (std::optional<std::string> problem = lazy->take_problem())
                app.flash(*problem, app.m_now);
            // What the worker removed, read afresh when asked again.
            lazy->forget_plugin(plugin);
        }
        app.flash(*done ? fmt::format("Removed {}, but {}", plugin, **done) : "Removed " + plugin, app.m_now);
    }
}

/// Stops the plugin's script, its sockets, subscriptions and renderers.
void WendleApp::stop_plugin(std::string const& plugin)
{
    trace("stop_plugin " + plugin);
    auto const found = m_plugins.scripts->running.find(plugin);
    if (found == m_plugins.scripts->running.end())
        return;
    // Its unloading callback runs, after whatever it was still to hear;
    // dropping the handle then queues the stop behind them.
    if (auto const id = wendle_plugin::manifest::PluginId::parse(plugin))
        m_plugins.bus.tell(*id, { wendle_plugin::events::Lifecycle::Unloading {} });
    wendle_plugin::ipc::Opens::global().hang_up_all(plugin);
    send_queued(m_plugins, plugin);
    m_plugins.scripts->running.erase(plugin);
    forget_script_ui(plugin);
    if (m_sounds)
        m_sounds->stop_all(plugin);
}

/// Asks the user to approve what the plugin asks for.
void WendleApp::review_plugin(std::string const& plugin)
{
    trace("review_plugin " + plugin);
    wendle_plugin::installed::Installed const* const installed = m_plugins.find(plugin);
    if (!installed)
        return;
    wendle_plugin::manifest::Manifest const manifest = *installed->manifest;
    if (std::optional<wendle_plugin::grants::Request> asked = m_plugins.grants.request(manifest))
        ask_to_run(manifest, std::move(*asked));
}

/// Starts the plugin when all it asks for is granted, else reviews it.
void WendleApp::start_or_review(std::string const& plugin)
{
    trace("start_or_review " + plugin);
    wendle_plugin::installed::Installed const* const installed = m_plugins.find(plugin);
    if (!installed)
        return;
    wendle_plugin::manifest::Manifest const manifest = *installed->manifest;
    if (m_plugins.grants.request(manifest))
        review_plugin(plugin);
    else
        start_plugin(manifest);
}

/// Removes what the plugin put up in the window, or only what its
/// script registered.
void WendleApp::forget_plugin_ui(wendle_plugin::manifest::Manifest const& manifest)
{
    trace("forget_plugin_ui " + manifest.id.text());
}

void WendleApp::forget_script_ui(std::string const& plugin)
{
    trace("forget_script_ui " + plugin);
    script_ui::forget(m_plugins, m_registries, plugin);
    std::string const blocks = plugin + "/";
    for (auto it = m_plugins.block_revisions.lower_bound(blocks);
         it != m_plugins.block_revisions.end() && it->first.starts_with(blocks);) {
        m_diagrams.unregister(it->first);
        it = m_plugins.block_revisions.erase(it);
    }
    m_plugin_cards->forget(plugin);
    script_views::forget(*this, plugin);
    plugin_dialogs::forget(*this, plugin);
    std::erase_if(m_titles.providers, [&](TitleProvider const& provider) { return provider.plugin == plugin; });
}

/// Closes the tabs that show the plugin's own files.
void WendleApp::close_plugin_files(std::string const& plugin)
{
    trace("close_plugin_files " + plugin);
    std::vector<std::uint64_t> owned;
    for (Tab const& tab : m_tabs.notes)
        if (tab.owner == plugin)
            owned.push_back(tab.id);
    // Each by its id: closing one moves the others along.
    for (std::uint64_t const id : owned)
        if (std::optional<std::size_t> const at = m_tabs.note_index(id))
            close(*at, m_now);
}

void WendleApp::save_grants()
{
    trace("save_grants");
    if (m_harness.preview || !m_config_dir)
        return;
    std::filesystem::path const path = wendle_plugin::installed::grants_path(*m_config_dir);
    auto saved = wendle_plugin::grants::save(path, m_plugins.grants);
    if (!saved) {
        VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error,
            "Couldn't save what plugins may do: " + saved.error().message(), "");
        return;
    }
    if (*saved)
        log::warn(fmt::format(
            "{} didn't read as approvals: it was kept as {} and a new one written", path.string(), (*saved)->string()));
}

/// One line in the plugin's log.
void WendleApp::plugin_log(std::string const& plugin, std::string const& line)
{
    trace(fmt::format("plugin_log {} {}", plugin, line));
    m_plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Info), line);
}

void PluginsSteps::tell_plugin(WendleApp& app, std::string const& plugin, wendle_plugin::events::Lifecycle event)
{
    std::string told = fmt::format("tell {} {}", plugin, event.name());
    if (auto const* changed = std::get_if<wendle_plugin::events::Lifecycle::SettingChanged>(&event.value))
        told += " " + changed->key;
    app.trace(told);
    if (auto const id = wendle_plugin::manifest::PluginId::parse(plugin))
        app.m_plugins.bus.tell(*id, std::move(event));
}

void PluginsSteps::tell_one_plugin(WendleApp& app, std::string const& plugin, wendle_plugin::events::Event event)
{
    if (auto const id = wendle_plugin::manifest::PluginId::parse(plugin))
        app.m_plugins.bus.tell_one(*id, std::move(event));
}

void PluginsSteps::refresh_plugin_pages(WendleApp& app)
{
    app.trace("plugin_setting_pages");
    if (app.m_settings_screen.page)
        app.m_settings_screen.page->set_plugin_pages(PluginsSteps::plugin_settings_pages(app));
}

std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> PluginsSteps::plugin_settings_pages(WendleApp& app)
{
    std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> pages;
    if (!app.m_config_dir)
        return pages;
    std::filesystem::path const base = app.m_harness.preview_data ? *app.m_harness.preview_data : *app.m_config_dir;
    std::shared_ptr<wendle_plugin::secrets::Keychain> const keychain
        = app.m_harness.preview ? preview_keychain() : app.m_keychain;
    bool told_problem = app.m_harness.preview;
    for (wendle_plugin::installed::Installed const& plugin : app.m_plugins.installed) {
        if (!plugin.manifest || plugin.manifest->settings.empty())
            continue;
        std::string const id = plugin.manifest->id.text();
        if (!app.m_plugins.grants.is_enabled(id))
            continue;
        // A page that keeps secrets says once why the keychain couldn't open.
        if (!told_problem
            && std::ranges::any_of(plugin.manifest->settings, [](auto const& spec) { return spec.is_secret_text(); })) {
            told_problem = true;
            if (auto lazy = std::dynamic_pointer_cast<keychain::Lazy>(app.m_keychain))
                if (std::optional<std::string> problem = lazy->take_problem())
                    app.flash(*problem, app.m_now);
        }
        pages.push_back(std::make_unique<wendle_ui::plugins_page::PluginSettingsPage>(id, plugin.manifest->name,
            plugin.manifest->settings, wendle_plugin::installed::store_path(base, plugin.manifest->id), keychain,
            app.m_plugins.views));
    }
    return pages;
}

/// The largest package file read: what its files may unpack to, with room
/// for the headers of every entry it may have (each well under 2.5 KB).
constexpr std::uintmax_t PACKAGE_FILE_BYTES = wendle_plugin::package::MAX_BYTES + 5 * 1024 * 1024;
static_assert(wendle_plugin::package::MAX_ENTRIES * 2560 < 5 * 1024 * 1024);

/// Reads a plugin package the user picked and asks whether to install it.
void WendleApp::offer_package(std::filesystem::path const& path)
{
    trace("offer_package " + path.string());
    // A package unpacks to at most the reader's limit; a file far past it
    // isn't read into memory to find that out.
    std::error_code unsized;
    if (std::uintmax_t const size = std::filesystem::file_size(path, unsized); !unsized && size > PACKAGE_FILE_BYTES) {
        flash(fmt::format("Couldn't read {}: it's over {} MB, more than a plugin package holds", path.string(),
                  PACKAGE_FILE_BYTES / (1024 * 1024)),
            m_now);
        return;
    }
    auto const bytes = wendle_fs::io::read_file(path);
    if (!bytes) {
        flash("Couldn't read " + path.string() + ": " + bytes.error().message(), m_now);
        return;
    }
    auto read = wendle_plugin::package::read_trusting(
        std::span(reinterpret_cast<std::uint8_t const*>(bytes->data()), bytes->size()), {});
    if (!read) {
        std::string text;
        for (std::string const& problem : read.error())
            text += (text.empty() ? "" : "\n") + problem;
        VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "That package can't be installed", text);
        return;
    }
    wendle_plugin::manifest::Manifest const& manifest = read->manifest;
    std::string const id = manifest.id.text();
    std::optional<wendle_plugin::signers::Trust> const pinned = m_plugins.grants.trust(id);
    auto const trust = read->trusted_signers(pinned);
    if (!trust) {
        VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "That package can't be installed",
            manifest.name + ": " + trust.error() + ".");
        return;
    }
    wendle_plugin::manifest::Manifest const* const installed = installed_manifest(m_plugins.installed, id);
    if (std::optional<std::string> const older = older_than_installed(*read, installed)) {
        VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "That package can't be installed",
            manifest.name + ": " + *older + ". Remove it first to go back.");
        return;
    }
    std::string const version = manifest.version.text();
    std::string const question = installed
        ? "Update " + manifest.name + " from " + installed->version.text() + " to " + version + "?"
        : "Install " + manifest.name + " " + version + "?";
    std::string signer;
    if (!read->signer)
        signer = "Unsigned: there's no telling who made it.";
    else if (read->registry)
        signer = "From the wendle registry.";
    else if (pinned && std::ranges::find(pinned->keys, *read->signer) != pinned->keys.end())
        signer = "Signed by the same key as the version you have.";
    else if (pinned)
        signer = "Signed by a key the version you have handed over to.";
    else
        signer = "Signed by a key new to wendle: nothing vouches for who holds it. Its updates will have to be signed "
                 "by the same key, or one it hands over to.";
    std::string const script = manifest.main
        ? "It runs a script: you'll see what it asks to do before it does anything."
        : "It runs nothing: it only adds looks.";
    std::optional<std::string> key_line;
    if (read->signer)
        key_line = "Its key: " + wendle_plugin::package::fingerprint(*read->signer);
    set_pending(pending::Install { question, signer + "\n" + script, std::move(key_line), std::move(*read) });
}

/// Hands the event to every plugin that hears it; with none, it goes.
void WendleApp::publish(wendle_plugin::events::Event event)
{
    trace(fmt::format("publish {}", event.name()));
    if (m_plugins.bus.wants(event.name()))
        m_plugins.bus.publish(std::move(event));
}

bool PluginsSteps::plugins_hear(WendleApp const& app, std::string_view name)
{
    return app.m_plugins.bus.wants(name);
}

std::string PluginsSteps::plugin_display_name(WendleApp const& app, std::string const& plugin)
{
    return app.m_plugins.display_name(plugin);
}

bool settled(std::optional<std::int64_t> newest, std::int64_t now)
{
    if (!newest)
        return true;
    std::int64_t const age = now - *newest;
    return age >= SETTLED_NS || age < -AHEAD_NS;
}

void PluginsSteps::reload_changed_scripts(WendleApp& app, double now)
{
    Scripts& scripts = *app.m_plugins.scripts;
    struct Candidate {
        std::string folder;
        std::filesystem::path path;
        bool linked;
    };
    std::vector<Candidate> candidates;
    auto const gather = [&] {
        candidates.clear();
        for (wendle_plugin::installed::Installed const& plugin : app.m_plugins.installed) {
            std::string folder = plugin.folder();
            bool const linked = plugin.linked.has_value();
            if (linked || scripts.running.contains(folder))
                candidates.push_back({ std::move(folder), plugin.path, linked });
        }
    };
    // A plugin whose folder went away is seen at once, woken by the plugins
    // folder's watch; its other files are looked at once a second.
    auto const gone = [&](Candidate const& candidate) {
        std::error_code unseen;
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate.path, unseen)))
            return false;
        plugin_gone(app, candidate.folder);
        return true;
    };
    if (scripts.folders && scripts.folders->take()) {
        gather();
        for (Candidate const& candidate : candidates)
            (void)gone(candidate);
    }
    if (scripts.looked && now - *scripts.looked < RELOAD_EVERY)
        return;
    scripts.looked = now;
    gather();
    if (!scripts.folders && !candidates.empty() && app.m_config_dir)
        scripts.folders
            = watch::Watch::on(wendle_fs::Watched { *app.m_config_dir / "plugins", std::nullopt, true }, app.m_repaint);
    std::int64_t const clock = scripts.file_now
        ? scripts.file_now()
        : std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    for (Candidate const& candidate : candidates) {
        if (gone(candidate))
            continue;
        std::optional<std::int64_t> const newest = watched_newest(candidate.path, !candidate.linked);
        if (!settled(newest, clock))
            continue;
        auto const seen = scripts.watched.find(candidate.folder);
        bool const first = seen == scripts.watched.end();
        bool const changed = !first && seen->second != newest;
        scripts.watched.insert_or_assign(candidate.folder, newest);
        if (!changed)
            continue;
        std::string const& id = candidate.folder;
        // A plugin switched off as it stopped by itself is tried again with
        // its files changed.
        if (app.m_plugins.stopped_itself.erase(id) > 0) {
            app.m_plugins.grants.set_enabled(id, true);
            app.save_grants();
        }
        if (candidate.linked) {
            // Its manifest may ask for more now: it is reviewed before it
            // runs again.
            app.stop_plugin(id);
            app.load_plugins();
            app.load_plugin_looks();
            app.forget_script_ui(id);
            app.start_or_review(id);
            app.plugin_log(id, "Reloaded");
            continue;
        }
        wendle_plugin::installed::Installed const* const installed = app.m_plugins.find(id);
        if (!installed)
            continue;
        wendle_plugin::manifest::Manifest const manifest = *installed->manifest;
        // Taken down before the new script starts, so nothing it puts up
        // goes with the old one's.
        app.stop_plugin(id);
        app.start_plugin(manifest);
        app.plugin_log(id, "Reloaded: its script changed");
    }
}

void PluginsSteps::stop_outdated_listeners(WendleApp& app, std::string const& plugin)
{
    std::vector<wendle_plugin::manifest::Manifest> listeners;
    for (wendle_plugin::installed::Installed const& installed : app.m_plugins.installed) {
        if (!installed.manifest || !app.m_plugins.scripts->running.contains(installed.manifest->id.text()))
            continue;
        wendle_plugin::manifest::Manifest const& manifest = *installed.manifest;
        bool const hears = std::ranges::any_of(
            manifest.hears, [&](wendle_plugin::manifest::PluginId const& heard) { return heard.text() == plugin; });
        if (hears && app.m_plugins.grants.request(manifest))
            listeners.push_back(manifest);
    }
    for (wendle_plugin::manifest::Manifest const& listener : listeners) {
        std::string const id = listener.id.text();
        app.stop_plugin(id);
        app.forget_plugin_ui(listener);
        app.m_plugins.log(id, static_cast<std::int64_t>(logging::Level::Warn),
            fmt::format("Stopped until you review it: {}, which it hears, can do more now", plugin));
    }
}

VaultReach PluginsSteps::vault_reach(WendleApp const& app)
{
    if (!app.m_fs)
        return {};
    VaultReach reach;
    reach.shared = app.m_fs->shared();
    if (wendle_fs::wvault::VaultFs const* const sealed = app.m_fs->as_vault()) {
        reach.key = WendleApp::vault_key(sealed->uuid());
        reach.lets_in = sealed->plugins_may();
    }
    return reach;
}

void PluginsSteps::regate(WendleApp& app)
{
    if (!std::exchange(app.m_plugins.regate, false))
        return;
    for (auto& [plugin, script] : app.m_plugins.scripts->running) {
        wendle_plugin::installed::Installed const* const record = script_plugin(app.m_plugins, plugin);
        if (!record || !record->manifest)
            continue;
        wendle_plugin::manifest::Manifest const manifest = *record->manifest;
        if (std::optional<wendle_plugin::grants::Gate> gate = app.m_plugins.gate_of(manifest)) {
            (void)script.send(wendle_script::to_script::Gate { std::move(*gate) });
            app.m_plugins.say_what_is_held_back(manifest);
            // What it drew under the old gate may show what it can't reach now.
            app.m_plugins.views->borrow()->refresh_all(plugin);
        }
    }
}

void PluginsSteps::plugin_gone(WendleApp& app, std::string const& plugin)
{
    app.trace("plugin_gone " + plugin);
    std::string const name = app.m_plugins.display_name(plugin);
    // No unloading callback: its script would write back the store that
    // went with it.
    wendle_plugin::ipc::Opens::global().hang_up_all(plugin);
    app.m_plugins.scripts->running.erase(plugin);
    app.m_plugins.scripts->watched.erase(plugin);
    app.m_plugins.stopped_itself.erase(plugin);
    // The removal took its entry from the grants file: a later save of the
    // window's grants doesn't bring it back.
    app.m_plugins.grants.forget(plugin);
    app.forget_script_ui(plugin);
    app.close_plugin_files(plugin);
    if (app.m_sounds)
        app.m_sounds->stop_all(plugin);
    wendle_core::journal::Journal::global().forget(plugin);
    wendle_plugin::net::Sites::global().forget(plugin);
    app.load_plugins();
    app.load_plugin_looks();
    if (wendle_ui::notices::Notices* const notices = app.notices()) {
        wendle_ui::notices::Notice notice;
        notice.text = fmt::format("{} was removed", name);
        notice.life = plugin_troubles::NOTICE_LIFE;
        (void)notices->notifier().notify(std::move(notice));
    }
}

void PluginsSteps::close_plugin_picker(WendleApp& app, std::string const& plugin)
{
    if (app.m_asking && app.m_asking->purpose == FolderAsk::For::PluginScript && app.m_asking->plugin == plugin) {
        app.trace("picker gone with " + plugin);
        app.m_asking.reset();
    }
}

// Shutdown's plugin stages.

void PluginsSteps::tell_plugins_unloading(WendleApp& app)
{
    for (wendle_plugin::manifest::Manifest const& manifest : app.plugins_on())
        PluginsSteps::tell_plugin(app, manifest.id.text(), { wendle_plugin::events::Lifecycle::Unloading {} });
}

void PluginsSteps::stop_plugins(WendleApp& app)
{
    app.trace("stop_plugins");
    // Each hears what was queued for it, its unloading last, before its stop.
    for (auto const& [plugin, script] : app.m_plugins.scripts->running)
        send_queued(app.m_plugins, plugin);
    app.m_plugins.scripts->running.clear();
    // A script thread still inside a call when the process ends would find
    // the process's statics gone under it: give them a while to finish.
    if (!wendle_script::wait_for_ended(SCRIPTS_ENDING))
        log::warn(fmt::format(
            "A plugin's script was still running {} s after wendle asked it to stop", SCRIPTS_ENDING.count()));
}

} // namespace wendle_app::app
