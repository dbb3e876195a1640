// One plugin's page inside the Plugins page: its heading and buttons, its
// cautions, whether the open vault lets it in, what it may do, the sites it
// reached, its sockets, what it adds, where it comes from, its script's time
// and its recent log lines. Everything but the unfolded log line is read
// afresh each frame, so a plugin changed meanwhile is drawn as it is now.

#include <algorithm>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_core/time.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/package/format.hpp"
#include "wendle_plugin/vaults.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/logs_page.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/log_row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::plugins_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    using wendle_plugin::installed::Installed;
    using wendle_plugin::manifest::Manifest;
    using wendle_plugin::permission::Permission;
    namespace sa = settings_page::action;

    // Compared with the width available to the page: at 759 the heading's buttons are bare icons,
    // at 760 they carry their labels.
    constexpr float NARROW_BELOW = 760.0f;
    constexpr float COLUMN_GAP = 20.0f;
    constexpr float COLUMN_LEAST = 300.0f;
    // Width a socket's row keeps free at its right for the "Hang up" button.
    constexpr float SOCKET_CONTROL = 110.0f;
    // Like the sounds row's title, this is the row's text and also the source of its switch's id.
    std::string_view constexpr ALLOWED_HERE = "Allowed in this vault";

    /// Set when "Settings" was pressed on the page of a plugin that is off.
    gui::Id settings_asked(std::string const& folder)
    {
        // Keyed by folder, so a press on one plugin's page leaves the others' pages quiet.
        // `buttons` sets the flag; `plugin_page` reads it and clears it once the plugin is on.
        return gui::id::child(gui::id::make("plugin-settings-asked"), folder);
    }

    /// The name buttons and tooltips give a plugin.
    std::string name_of(Installed const& plugin)
    {
        // A plugin that can't load has no manifest, and its folder name is what is left to call it
        // by.
        return plugin.manifest ? plugin.manifest->name : plugin.folder();
    }

    // `head_w` and `buttons` both measure through here. If they measured differently, the room
    // kept in the heading would no longer fit the buttons drawn in it.
    float label_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view label)
    {
        return kit.text_width(ui, label, 13.0f, 600.0f);
    }

    // The label does three jobs: it is the text shown, part of the button's id, and what `buttons`
    // compares to decide which action a press means. Changing one here means changing the
    // comparison there.
    struct Button {
        std::string_view label;
        Icon icon;
        std::string tip;
    };

    // The order is the drawing order from the right end, so "Settings", when there is one, sits
    // rightmost. Removal is offered for every plugin, also one that can't load, while settings
    // need a manifest that declares some. `head_w` walks the same list to add up the widths.
    std::vector<Button> shown_buttons(Installed const& plugin)
    {
        std::string const name = name_of(plugin);
        std::vector<Button> shown;
        if (plugin.manifest && !plugin.manifest->settings.empty())
            shown.push_back({ "Settings", Icon::Settings, fmt::format("{}'s own settings", name) });
        if (plugin.linked)
            shown.push_back({ "Reload", Icon::Restore, "Reload: read its files again and start it afresh" });
        shown.push_back({ "Remove…", Icon::Trash, fmt::format("Remove {}…", name) });
        if (plugin.readme)
            shown.push_back({ "Read me", Icon::File, fmt::format("What {} says of itself", name) });
        return shown;
    }

    void fact_line(gui::ui::Ui& ui, widgets::Kit const& kit, Icon icon, std::string_view text, gui::Color32 color,
        std::optional<std::string_view> value = std::nullopt)
    {
        (void)kit.group_line(ui, { icon, color, text, {}, value });
    }

} // namespace

std::string settings_when_on(std::string_view name)
{
    return fmt::format("Its settings open once {} is switched on.", name);
}

// Counts of zero add nothing, so a plugin that is only a script gives an empty list and its page
// leaves the section out. Two themes, an icon pack and three colors give "2 themes", "an icon
// pack", "3 colors".
std::vector<std::string> looks(Manifest const& manifest)
{
    std::vector<std::string> out;
    std::size_t const themes = manifest.contributes.themes.size();
    if (themes == 1)
        out.emplace_back("a theme");
    else if (themes > 1)
        out.push_back(fmt::format("{} themes", themes));
    if (manifest.contributes.icons)
        out.emplace_back("an icon pack");
    if (manifest.icons.size() == 1)
        out.emplace_back("an icon");
    else if (manifest.icons.size() > 1)
        out.push_back(fmt::format("{} icons", manifest.icons.size()));
    // All marks share one entry: a pair "==" and "==" followed by "++" and "++" gives "syntax
    // (==…==, ++…++)".
    if (!manifest.syntax.empty()) {
        std::string marks;
        for (auto const& syntax : manifest.syntax)
            marks += (marks.empty() ? "" : ", ") + fmt::format("{}…{}", syntax.open, syntax.close);
        out.push_back(fmt::format("syntax ({})", marks));
    }
    if (manifest.colors.size() == 1)
        out.emplace_back("a color");
    else if (manifest.colors.size() > 1)
        out.push_back(fmt::format("{} colors", manifest.colors.size()));
    // Each language is shown by its first name only. One without names is passed over, and if none
    // has a name the entry is left out instead of showing empty brackets.
    std::string names;
    for (auto const& language : manifest.languages)
        if (!language.names.empty())
            names += (names.empty() ? "" : ", ") + language.names.front();
    if (!names.empty())
        out.push_back(fmt::format("languages ({})", names));
    return out;
}

// Steps are of 1000, not 1024, so 1500 gives "1.5 kB". Megabytes are the largest unit: three
// thousand million bytes read "3000.0 MB".
std::string byte_count(std::uint64_t bytes)
{
    if (bytes < 1000)
        return fmt::format("{} B", bytes);
    if (bytes < 1000000)
        return fmt::format("{:.1f} kB", static_cast<double>(bytes) / 1000.0);
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1000000.0);
}

std::string site_value(std::optional<wendle_plugin::net::Seen> const& seen, std::uint64_t now)
{
    // A record with a count of zero reads the same as no record, so no time is worked out for a
    // visit that never happened.
    if (!seen || seen->times == 0)
        return "not reached yet";
    std::string const count = seen->times == 1 ? std::string("once") : fmt::format("{} times", seen->times);
    std::string const when = wendle_core::time::ago(seen->last, now);
    // `failed` speaks of the latest try alone. With several tries the text therefore says "the
    // last failed", and with a single one it says "once, failed" and the time.
    if (seen->failed)
        return seen->times == 1 ? fmt::format("once, failed {}", when)
                                : fmt::format("{}, the last failed {}", count, when);
    return fmt::format("{}, {}", count, when);
}

// Has to keep step with `buttons` and `control`, which draw into the room worked out here. The
// first part is for the control and the gap of 16 beside it: a switch takes 44 + 16 = 60, a review
// button its own width + 16. The "Runs nothing" badge gets a fixed 126, and a plugin that can't
// load has no control, only the 16.
float head_w(gui::ui::Ui const& ui, widgets::Kit const& kit, wendle_plugin::grants::Grants const* grants,
    Installed const& plugin, bool narrow)
{
    float width = 0.0f;
    if (!plugin.manifest) {
        width = 16.0f;
    } else if (!plugin.manifest->main) {
        width = 126.0f;
    } else if (std::optional<wendle_plugin::grants::Request> const asked = still_needs(grants, *plugin.manifest)) {
        width = review_width(ui, kit, review_label(*asked)) + 16.0f;
    } else {
        width = 60.0f;
    }
    // Each button counts with the gap of 8 that `buttons` leaves after it: 28 + 8 = 36 as an icon,
    // and the label's width + 50 + 8 with its text.
    for (Button const& button : shown_buttons(plugin))
        width += narrow ? 36.0f : label_width(ui, kit, button.label) + 58.0f;
    return width;
}

// `x` is the right edge of the next button and moves left as they are placed. With `right` at 500
// and narrow buttons, the first covers 472 to 500 and the next ends at 464.
void buttons(gui::ui::Ui& ui, settings_page::PageContext& context, Installed const& plugin, bool narrow, float right,
    float middle)
{
    widgets::Kit const& kit = context.kit;
    std::string const folder = plugin.folder();
    gui::Id const base = gui::id::child(gui::id::make("plugin-button"), folder);
    float x = right;
    for (Button const& button : shown_buttons(plugin)) {
        gui::Id const id = gui::id::child(base, button.label);
        float const width = narrow ? 28.0f : label_width(ui, kit, button.label) + 50.0f;
        Rect const rect({ x - width, middle - 14.0f }, { x, middle + 14.0f });
        x = rect.min.x - 8.0f;
        bool clicked = false;
        if (narrow) {
            // An icon alone doesn't say what it does, so the narrow form attaches the tip; the
            // wide form shows its label instead.
            gui::Response const r = icon_button(ui, kit.theme, rect, id, button.icon);
            widgets::Tip::tip(r, kit, button.tip);
            clicked = r.clicked();
        } else {
            clicked = kit.button_with(ui, rect, id, button.icon, button.label, widgets::ButtonStyle::Plain).clicked();
        }
        if (!clicked)
            continue;
        // The manifest can be read in this branch because `shown_buttons` offers "Settings" only
        // when there is one. The last else stands for "Read me", so a button added to that list
        // needs a branch of its own here or it would open the read-me.
        if (button.label == "Settings") {
            // Only a plugin that is switched on has a settings page: going
            // to none would do nothing, so the page says what's needed.
            std::string const& id = plugin.manifest->id.text();
            // Missing grants count as switched off. The flag goes into the ui's temporary memory,
            // where `plugin_page` finds it and shows the explanation.
            if (context.env.grants && context.env.grants->is_enabled(id))
                context.open = fmt::format("plugin:{}", id);
            else
                gui::memory_of(ui.ctx()).insert_temp(settings_asked(folder), true);
        } else if (button.label == "Reload")
            context.actions.emplace_back(sa::ReloadPlugin { folder });
        else if (button.label == "Remove…")
            context.actions.emplace_back(sa::RemovePlugin { folder });
        else
            context.actions.emplace_back(sa::ShowPluginReadme { folder });
    }
}

// Called only when the manifest failed to load, since it reads the error held in its place.
void PluginsPage::broken_page(gui::ui::Ui& ui, settings_page::PageContext& context, Installed const& plugin)
{
    widgets::Kit const& kit = context.kit;
    title_text = plugin.folder();
    bool const narrow = ui.available_width() < NARROW_BELOW;
    std::array<widgets::Pill, 1> const badges { widgets::Pill { Icon::Alert, "Can't load", widgets::Tone::Danger } };
    // With no on/off control in this heading, the buttons start right at its right end.
    Rect const head = kit.hero(ui, Icon::Alert, "It can't load, so it isn't running. What's wrong with it:", badges,
        head_w(ui, kit, context.env.grants, plugin, narrow));
    buttons(ui, context, plugin, narrow, head.max.x, head.center().y);
    kit.group(ui, [&](gui::ui::Ui& lines) {
        for (std::string const& problem : plugin.manifest.error())
            fact_line(lines, kit, Icon::Alert, problem, kit.theme.text_muted);
    });
}

void PluginsPage::plugin_page(gui::ui::Ui& ui, settings_page::PageContext& context, Installed const& plugin)
{
    // Counts, times and log lines move while nothing else does.
    ui.ctx().request_repaint_after(2.0);
    // Everything below reads the manifest, so a plugin without one has to leave here.
    if (!plugin.manifest) {
        broken_page(ui, context, plugin);
        return;
    }
    widgets::Kit const& kit = context.kit;
    settings_page::SettingsEnv const& env = context.env;
    Manifest const& manifest = *plugin.manifest;
    title_text = manifest.name;
    bool const narrow = ui.available_width() < NARROW_BELOW;

    std::string const version = fmt::format("Version {}", manifest.version.text());
    std::array<widgets::Pill, 2> badges {};
    // Linked is asked first, so a folder under development shows "Linked" and not the "Unsigned"
    // warning, although it carries no signature.
    if (plugin.linked)
        badges[0] = { Icon::FolderOpen, "Linked", widgets::Tone::Plain };
    else if (!plugin.signer)
        badges[0] = { Icon::Alert, "Unsigned", widgets::Tone::Danger };
    else
        badges[0] = { Icon::Rename, "Signed", widgets::Tone::Accent };
    badges[1] = { std::nullopt, version, widgets::Tone::Plain };
    std::string const about
        = manifest.description.empty() ? fmt::format("by {}", manifest.author) : manifest.description;
    // The heading is drawn first with room kept at its right. The control then takes the right
    // end, and its left edge, less the gap of 16 that `head_w` counted, is where the buttons
    // begin.
    Rect const head = kit.hero(ui, Icon::Plugin, about, badges, head_w(ui, kit, env.grants, plugin, narrow));
    float const left = control(ui, context, manifest, head, manifest.name);
    buttons(ui, context, plugin, narrow, left - 16.0f, head.center().y);
    // Read after `buttons` has run, so a press on "Settings" brings the explanation in the same
    // frame. Once the plugin is on, the flag is removed; left in place, it would bring the message
    // back the next time the plugin was switched off.
    if (gui::memory_of(ui.ctx()).get_copy<bool>(settings_asked(plugin.folder())).value_or(false)) {
        if (env.grants && env.grants->is_enabled(manifest.id.text())) {
            gui::memory_of(ui.ctx()).remove<bool>(settings_asked(plugin.folder()));
        } else {
            kit.callout(ui, settings_when_on(manifest.name), kit.theme.accent);
            ui.add_space(6.0f);
        }
    }

    // Several cautions are joined with spaces into one callout, and none means no callout.
    std::vector<std::string_view> const cautions = manifest.cautions();
    if (!cautions.empty()) {
        std::string joined;
        for (std::string_view caution : cautions)
            joined += (joined.empty() ? "" : " ") + std::string(caution);
        kit.callout(ui, joined, kit.theme.danger);
        ui.add_space(6.0f);
    }

    // The row shows only where it has an effect to speak of: in an encrypted vault, for a script
    // that asks for something the vault keeps.
    if (env.encrypted_vault && asks_vault_notes(manifest)) {
        std::string_view const vault = env.vault_id ? std::string_view(*env.vault_id) : std::string_view();
        // With no list of allowed plugins at hand the switch shows off. This is a copy: the switch
        // flips it and the action carries the new value.
        bool allowed = env.vault_plugins && env.vault_plugins->allows(vault, manifest.id.text());
        // Chosen before the switch is drawn, so after a press the wording follows in a later
        // frame, once the action has been carried out.
        std::string_view const description = allowed
            ? "It may read and write the notes in the vault that is open."
            : "It runs here, and this vault keeps its notes from it. Allow it to let it read and write them.";
        Rect const area = kit.row_with(ui, Icon::Lock, ALLOWED_HERE, 160.0f, description);
        Rect const knob = Rect::from_center_size({ area.max.x - 22.0f, area.center().y }, { 44.0f, 28.0f });
        if (kit.switch_(ui, knob, gui::id::child(gui::id::make("switch-row"), ALLOWED_HERE), allowed))
            context.actions.emplace_back(sa::AllowPluginHere { manifest.id.text(), allowed });
        ui.add_space(6.0f);
    }

    // Worked out once and handed down: it decides whether the permissions are headed as asked for
    // or as granted.
    bool const pending = still_needs(env.grants, manifest).has_value();
    kit.split(
        ui, [&](gui::ui::Ui& column) { left_column(column, context, plugin, pending); },
        [&](gui::ui::Ui& column) { right_column(column, context, plugin); }, COLUMN_GAP, COLUMN_LEAST);
}

// Needs a plugin whose manifest loaded. Permissions, sites and sockets belong to a script and are
// skipped without one; what the plugin adds is listed either way.
void PluginsPage::left_column(
    gui::ui::Ui& ui, settings_page::PageContext& context, Installed const& plugin, bool pending)
{
    widgets::Kit const& kit = context.kit;
    Manifest const& manifest = *plugin.manifest;
    std::string const& id = manifest.id.text();
    if (manifest.main) {
        kit.caption_inset(ui, pending ? "WHAT IT ASKS TO DO" : "WHAT IT MAY DO", 0.0f);
        kit.group(ui, [&](gui::ui::Ui& lines) {
            if (manifest.permissions.empty()) {
                fact_line(lines, kit, Icon::Plugin, "Nothing beyond itself", kit.theme.text_muted);
                return;
            }
            for (Permission permission : manifest.permissions) {
                gui::Color32 const color = risky(permission) ? kit.theme.danger : kit.theme.text_muted;
                // Network access gets a line of its own wording that points to the sites listed
                // further down, in place of the manifest's description.
                if (permission == Permission::Net)
                    fact_line(lines, kit, Icon::Link, "Connect only to the sites below", color);
                else
                    fact_line(lines, kit, permission_icon(permission), manifest.describe(permission), color);
            }
        });
        // The lines come from the manifest's rules and not from what was recorded, so a site the
        // plugin may reach but hasn't yet is listed too, as "not reached yet".
        std::vector<std::string> const rules = manifest.net.hosts();
        if (!rules.empty()) {
            ui.add_space(10.0f);
            kit.caption_inset(ui, "SITES THIS SESSION", 0.0f);
            // Copied under the log's own lock, rule by rule, before drawing.
            std::vector<std::string> values;
            // One reading of the clock serves every rule, so the ages shown side by side are
            // measured from the same moment.
            std::uint64_t const now = m_now();
            for (std::string const& rule : rules)
                values.push_back(site_value(wendle_plugin::net::Sites::global().get(id, rule), now));
            // Used for the tone alone, to colour a local host's line as a danger. `site_pills`
            // gives one pill per rule in the same order, which is why one index serves the rules,
            // the pills and the values.
            std::vector<widgets::RowPill> const pills = site_pills(rules);
            kit.group(ui, [&](gui::ui::Ui& lines) {
                for (std::size_t i = 0; i < rules.size(); ++i) {
                    gui::Color32 const color
                        = pills[i].tone == widgets::Tone::Danger ? kit.theme.danger : kit.theme.text_muted;
                    fact_line(lines, kit, Icon::Link, rules[i], color, values[i]);
                }
            });
        }
        // A local list, so hanging up a socket while the rows are drawn doesn't disturb the loop.
        // The row of a socket just hung up is still drawn in this frame.
        std::vector<wendle_plugin::ipc::Open> const sockets = wendle_plugin::ipc::Opens::global().of(id);
        if (!sockets.empty()) {
            ui.add_space(10.0f);
            kit.caption_inset(ui, "SOCKETS OPEN NOW", 0.0f);
            std::uint64_t const now = m_now();
            kit.group(ui, [&](gui::ui::Ui& lines) {
                for (wendle_plugin::ipc::Open const& socket : sockets) {
                    std::string const about
                        = fmt::format("{}, {} sent, {} back, open {}", socket.path, byte_count(socket.sent),
                            byte_count(socket.received), wendle_core::time::ago(socket.since, now));
                    // The row shows the socket's name, while the path, the bytes each way and the
                    // age go into the line below it.
                    Rect const area = kit.row_with(lines, Icon::Connector, socket.name, SOCKET_CONTROL, about);
                    std::string_view constexpr HANG_UP = "Hang up";
                    // The same sum as for a labelled button in the heading, with the height of 28
                    // centred on the row.
                    float const width = label_width(lines, kit, HANG_UP) + 50.0f;
                    Rect const button(
                        { area.max.x - width, area.center().y - 14.0f }, { area.max.x, area.center().y + 14.0f });
                    // The id comes from the socket's own, so two sockets of the same name keep
                    // separate buttons. Unlike the page's other buttons this one acts at once and
                    // queues no action.
                    if (kit.button_with(lines, button, gui::id::child(gui::id::make("hang-up"), socket.id), Icon::Close,
                               HANG_UP, widgets::ButtonStyle::Danger)
                            .clicked())
                        wendle_plugin::ipc::Opens::global().hang_up(socket.id);
                }
            });
        }
        ui.add_space(10.0f);
    }
    // Listed for plugins without a script too, as this may be all they do. `capitalized` turns "a
    // theme" into "A theme" and leaves "3 colors" as it is.
    std::vector<std::string> const adds = looks(manifest);
    if (!adds.empty()) {
        kit.caption_inset(ui, "WHAT IT ADDS", 0.0f);
        kit.group(ui, [&](gui::ui::Ui& lines) {
            for (std::string const& text : adds)
                fact_line(lines, kit, Icon::Appearance, capitalized(text), kit.theme.text_muted);
        });
    }
}

// Like the left column, needs a manifest that loaded. Origin and activity are drawn for every such
// plugin, the script's time only on request.
void PluginsPage::right_column(gui::ui::Ui& ui, settings_page::PageContext& context, Installed const& plugin)
{
    widgets::Kit const& kit = context.kit;
    settings_page::SettingsEnv const& env = context.env;
    Manifest const& manifest = *plugin.manifest;
    std::string const& id = manifest.id.text();
    gui::Color32 const muted = kit.theme.text_muted;

    kit.caption_inset(ui, "WHERE IT'S FROM", 0.0f);
    kit.group(ui, [&](gui::ui::Ui& lines) {
        // A linked folder is described by its path alone; signature lines are for plugins that
        // aren't linked.
        if (plugin.linked) {
            fact_line(lines, kit, Icon::FolderOpen, fmt::format("Linked from {}", plugin.linked->string()), muted);
            fact_line(lines, kit, Icon::Restore, "Reloads each time you save one of its files", muted);
        } else if (plugin.signer) {
            fact_line(lines, kit, Icon::Rename, "Signed", muted, wendle_plugin::package::fingerprint(*plugin.signer));
            // The keys come from the trust kept in the grants. Where none is kept for this id, the
            // count is 1, for the key that signed the plugin as it stands. Three trusted keys read
            // "any of its 3 keys".
            std::optional<wendle_plugin::signers::Trust> const trust
                = env.grants ? env.grants->trust(id) : std::nullopt;
            std::size_t const keys = trust ? trust->keys.size() : 1;
            if (keys == 1)
                fact_line(lines, kit, Icon::Info, "Its updates have to be signed by this key, or one it hands over to",
                    muted);
            else
                fact_line(lines, kit, Icon::Info, fmt::format("Its updates can be signed by any of its {} keys", keys),
                    muted);
        } else {
            fact_line(lines, kit, Icon::Alert, "Not signed, so nothing says who made it", muted);
        }
        fact_line(lines, kit, Icon::Info, "Id", muted, id);
        if (!manifest.license.empty())
            fact_line(lines, kit, Icon::File, "License", muted, manifest.license);
    });

    // Shown only while frame timings are on, and only for a plugin with a script to time.
    if (env.frame_timings && manifest.main) {
        ui.add_space(10.0f);
        kit.caption_inset(ui, "ITS SCRIPT'S TIME", 0.0f);
        // The entries pair a plugin's id with its times. Finding none is an ordinary case and
        // means the script isn't running, so the iterator is compared with the end before it is
        // read.
        auto const timed = std::ranges::find_if(env.script_times, [&](auto const& entry) { return entry.first == id; });
        kit.group(ui, [&](gui::ui::Ui& lines) {
            if (timed == env.script_times.end()) {
                fact_line(lines, kit, Icon::Clock, "Its script isn't running", muted);
                return;
            }
            wendle_perf::ScriptTime const& time = timed->second;
            fact_line(lines, kit, Icon::Clock, logs_page::script_line(time), muted);
            fact_line(lines, kit, Icon::Clock, "Compiling it", muted, fmt::format("{:.1f} ms", time.compile_ms));
            // One line for each part the script's time is split into, after the line for the whole
            // and the one for compiling.
            for (wendle_perf::ScriptPart const& part : time.parts)
                fact_line(lines, kit, Icon::Clock, part.name, muted, logs_page::part_line(part));
        });
    }

    ui.add_space(10.0f);
    kit.caption_inset(ui, "RECENT ACTIVITY", 0.0f);
    // Copied under the journal's lock, newest first, and drawn so.
    std::vector<wendle_core::journal::Entry> const recent = m_journal.lines(
        [&](wendle_core::journal::Entry const& entry) { return entry.plugin == id && entry.level <= 2; }, 5);
    // Presses are noted while the rows are drawn and acted on after the group. Changing `expanded`
    // inside the loop could leave two rows unfolded, or none, within one frame.
    std::optional<std::uint64_t> clicked;
    std::optional<std::string> copy;
    bool all = false;
    kit.group(ui, [&](gui::ui::Ui& lines) {
        if (recent.empty())
            fact_line(lines, kit, Icon::Clock, "Nothing yet", muted);
        for (wendle_core::journal::Entry const& entry : recent) {
            // The row shows the time of day only; the date and the entry's source go into the
            // detail.
            std::string const time = entry.local("%H:%M:%S");
            std::string const detail = fmt::format("{} · {}", entry.local("%Y-%m-%d %H:%M:%S"), entry.source);
            widgets::LogLine row;
            row.time = time;
            row.message = entry.message;
            for (auto const& [key, value] : entry.fields)
                row.fields.emplace_back(key, value);
            row.source = detail;
            row.level = std::min<std::uint8_t>(entry.level, 3);
            // Unfolded is told by sequence number and not by position, so the same entry stays
            // open when newer ones push it down the list.
            auto [response, copied] = kit.log_row(lines, row, expanded == entry.seq);
            // Copying is asked first: a press that copies a line doesn't fold or unfold it as
            // well.
            if (copied)
                copy = logs_page::line_text(env, entry);
            else if (response.clicked())
                clicked = entry.seq;
        }
        all = kit.group_link(lines, Icon::List, "Show all in Logs");
    });
    if (copy)
        context.actions.emplace_back(sa::Copy { std::move(*copy) });
    // A second press on the open line closes it: with 7 open, pressing 7 leaves none, and pressing
    // 9 moves on to 9. At most one line is unfolded at a time.
    if (clicked)
        expanded = expanded == clicked ? std::nullopt : clicked;
    // The id after the slash tells which plugin's lines were asked for. Like "Settings", this sets
    // the page to go to and queues no action.
    if (all)
        context.open = fmt::format("logs/{}", id);
}

} // namespace wendle_ui::plugins_page
