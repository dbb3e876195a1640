/*
 * Draws the list of installed plugins and picks, at each show, between that list and the page of
 * one plugin. It also holds the rules that the list, the plugin pages and other screens share,
 * such as what still needs approval and what counts as risky. Presses change no plugin here: they
 * append actions to the context for the caller to carry out. The sound settings differ, being
 * edited in place and then reported by a single Changed action. The open plugin is remembered by
 * folder name and looked up again at each show, so one that vanished falls back to the list.
 */
#include "wendle_ui/plugins_page.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/vaults.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::plugins_page {

namespace {

    using gui::Rect;
    using icons::Icon;
    using wendle_plugin::permission::Permission;
    namespace sa = settings_page::action;

    constexpr float SOUNDS_CONTROL = 160.0f;
    constexpr float VOLUME_CONTROL = 240.0f;
    constexpr float ROW_CONTROL = 150.0f;

    // Both the row's title and the source of its switch's id, so a new wording gives the switch a
    // new id.
    std::string_view constexpr SOUNDS = "Sounds from plugins";

    // A switch 44 by 28 whose centre is 22 in from the area's right end.
    Rect switch_rect(Rect const& area)
    {
        return Rect::from_center_size({ area.max.x - 22.0f, area.center().y }, { 44.0f, 28.0f });
    }

    std::string plain_description(wendle_plugin::manifest::Manifest const& manifest)
    {
        return manifest.description.empty() ? fmt::format("by {}", manifest.author) : manifest.description;
    }

    // True only when everything lines up: the vault is encrypted, `plugins_may` is unset, the
    // script asks for something the vault keeps, and the vault's own list doesn't allow this
    // plugin. With no such list at hand nothing is allowed, so the plugin counts as held off.
    bool held_off(settings_page::SettingsEnv const& env, wendle_plugin::manifest::Manifest const& manifest)
    {
        if (!env.encrypted_vault || env.plugins_may || !asks_vault_notes(manifest))
            return false;
        std::string_view const vault = env.vault_id ? std::string_view(*env.vault_id) : std::string_view();
        return !(env.vault_plugins && env.vault_plugins->allows(vault, manifest.id.text()));
    }

} // namespace

// The pills point into `rules`, so the strings have to outlive them. For "*.example.com:8080" the
// host is "*.example.com", the name tested for being local is "example.com", and the pill still
// shows the whole rule with its port.
std::vector<widgets::RowPill> site_pills(std::span<std::string const> rules)
{
    std::vector<widgets::RowPill> pills;
    pills.reserve(rules.size());
    for (std::string const& rule : rules) {
        std::string_view const text = rule;
        std::string_view const host = text.substr(0, text.find(':'));
        std::string_view name = host;
        // The wildcard is taken off before the local test, so that a wildcard over a local name is
        // marked as local too.
        while (name.starts_with("*."))
            name.remove_prefix(2);
        widgets::RowPill pill { std::nullopt, text, widgets::Tone::Plain };
        // Local is tested before the wildcard: a rule that is both gets the danger tone and its
        // tip, not the milder one about subdomains.
        if (wendle_plugin::net::is_local(name)) {
            pill.tip = "On this computer or your local network";
            pill.tone = widgets::Tone::Danger;
        } else if (host.starts_with("*.")) {
            std::string const under(host.substr(2));
            pill.tip = "Any site under " + under + ", like www." + under + ", but not " + under + " itself";
        }
        pills.push_back(std::move(pill));
    }
    return pills;
}

std::string capitalized(std::string_view text)
{
    if (text.empty())
        return {};
    // The first character's bytes by its lead byte; a broken one is taken
    // alone, and the case mapping turns it into U+FFFD.
    auto const lead = static_cast<unsigned char>(text[0]);
    // A lead byte below 0xC0 keeps the length at 1. "ß" starts with 0xC3, so 2 bytes go to the
    // case mapping and the rest of the text is appended untouched.
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // A text cut off inside its first character has fewer bytes than the lead byte promises.
    length = std::min(length, text.size());
    return wendle_shared::unicode::to_upper(text.substr(0, length)) + std::string(text.substr(length));
}

icons::Icon permission_icon(Permission permission)
{
    // There is no default case, and a permission without a case of its own gets the plain plugin
    // icon from the line after the switch.
    switch (permission.value()) {
    case Permission::NotesRead:
    case Permission::Templates:
        return Icon::File;
    case Permission::NotesWrite:
        return Icon::Rename;
    case Permission::FilesRead:
        return Icon::Image;
    case Permission::FilesWrite:
        return Icon::Folder;
    case Permission::Editor:
        return Icon::Text;
    case Permission::Keys:
    case Permission::KeysWhich:
    case Permission::Commands:
    case Permission::KeysTake:
        return Icon::Keyboard;
    case Permission::Ui:
        return Icon::PanelRight;
    case Permission::ClipboardRead:
    case Permission::ClipboardWrite:
        return Icon::Copy;
    case Permission::Notify:
        return Icon::Info;
    case Permission::LinksOpen:
        return Icon::Reveal;
    case Permission::Accounts:
        return Icon::Vault;
    case Permission::PluginsShare:
        return Icon::ArrowRight;
    case Permission::PluginsHear:
        return Icon::ArrowLeft;
    case Permission::Markdown:
        return Icon::List;
    case Permission::Net:
        return Icon::Link;
    case Permission::Ipc:
        return Icon::Connector;
    case Permission::Sound:
        return Icon::Bell;
    case Permission::FilesPick:
        return Icon::FolderOpen;
    case Permission::FilesSave:
        return Icon::Attachment;
    }
    return Icon::Plugin;
}

bool asks_vault_notes(wendle_plugin::manifest::Manifest const& manifest)
{
    // One permission out of this set is enough. A plugin without a script never counts, whatever
    // its manifest lists, since nothing of it would run to read the notes.
    wendle_plugin::permission::Set const notes { Permission::NotesRead, Permission::NotesWrite, Permission::FilesRead,
        Permission::FilesWrite, Permission::Editor };
    return manifest.main && !(manifest.permissions & notes).empty();
}

// `control`, the heading's width and the page's captions all take their answer from here, so they
// agree on whether a plugin is waiting for approval.
std::optional<wendle_plugin::grants::Request> still_needs(
    wendle_plugin::grants::Grants const* grants, wendle_plugin::manifest::Manifest const& manifest)
{
    if (!manifest.main)
        return std::nullopt;
    return grants ? grants->request(manifest) : wendle_plugin::grants::Grants::everything(manifest);
}

std::string_view review_label(wendle_plugin::grants::Request const& request)
{
    return request.first ? "Review" : "Review update";
}

float review_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view label)
{
    // A label 50 wide would need 78 and gets the least width of 96; one 80 wide gets 108.
    // `control` and `head_w` both use this, so the room kept matches the button drawn.
    return std::max(kit.text_width(ui, label, 13.0f, 600.0f) + 28.0f, 96.0f);
}

// Listed one by one: a permission added later is drawn as harmless until it gets a case here.
bool risky(Permission permission)
{
    switch (permission.value()) {
    case Permission::NotesWrite:
    case Permission::FilesWrite:
    case Permission::KeysWhich:
    case Permission::ClipboardRead:
    case Permission::LinksOpen:
    case Permission::Accounts:
    case Permission::Net:
    case Permission::Ipc:
    case Permission::FilesSave:
    case Permission::KeysTake:
        return true;
    default:
        return false;
    }
}

// The three forms are tried in order: no script, approval missing, then the switch. A plugin that
// still needs something therefore shows no switch at all, even if it was enabled before an update
// asked for more. The returned left edge lets the caller place further buttons beside it.
float control(gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::manifest::Manifest const& manifest,
    Rect const& rect, std::string_view title)
{
    widgets::Kit const& kit = context.kit;
    float const cy = rect.center().y;
    if (!manifest.main)
        return kit.badge(ui, "Runs nothing", rect.max.x, cy, 24.0f);
    std::string const& id = manifest.id.text();
    if (std::optional<wendle_plugin::grants::Request> const asked = still_needs(context.env.grants, manifest)) {
        std::string_view const label = review_label(*asked);
        float const width = review_width(ui, kit, label);
        Rect const button({ rect.max.x - width, cy - 15.0f }, { rect.max.x, cy + 15.0f });
        if (kit.button_with(ui, button, gui::id::child(gui::id::make("plugin-review"), id), std::nullopt, label,
                   widgets::ButtonStyle::Primary)
                .clicked())
            context.actions.emplace_back(sa::ReviewPlugin { id });
        return button.min.x;
    }
    // A copy that the switch flips. The grants themselves stay as they are until the queued action
    // is carried out, and the action carries the flipped value.
    bool on = context.env.grants && context.env.grants->is_enabled(id);
    Rect const knob = switch_rect(rect);
    gui::Id const switch_id = gui::id::child(gui::id::make("plugin-on"), id);
    // A row that is itself a button takes its words for its own node: the
    // switch is named again, by the row's title.
    widgets::offer_row_name(ui.ctx(), knob, title, {});
    if (kit.switch_(ui, knob, switch_id, on))
        context.actions.emplace_back(sa::SetPluginEnabled { id, on });
    return knob.min.x;
}

// The journal is kept by reference and has to outlive the page.
PluginsPage::PluginsPage(wendle_core::journal::Journal const& journal, Clock now)
    : m_journal(journal)
    , m_now(std::move(now))
{
    // An empty clock can't be called, so the system's takes its place here and the rest of the
    // page calls `m_now` without checking.
    if (!m_now)
        m_now = [] {
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
        };
}

// `title_text` may keep its old value, because `subpage` reads it only while `open` is set.
void PluginsPage::leave()
{
    open.reset();
    expanded.reset();
}

void PluginsPage::open_item(std::string_view item)
{
    // The folder name stands in as the title until the plugin's page is drawn and puts the
    // manifest's name there. The unfolded log line belonged to the page shown before, so it is
    // dropped.
    open = std::string(item);
    title_text = std::string(item);
    expanded.reset();
}

std::optional<std::string> PluginsPage::subpage() const
{
    if (!open)
        return std::nullopt;
    return title_text;
}

void PluginsPage::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    if (open) {
        // Looked up by folder and not by id, because a plugin that can't load has no manifest to
        // take an id from.
        for (wendle_plugin::installed::Installed const& plugin : context.env.installed) {
            if (plugin.folder() != *open)
                continue;
            plugin_page(ui, context, plugin);
            return;
        }
        // Removed meanwhile: back to the list in the same frame.
        leave();
    }
    list(ui, context);
}

void PluginsPage::list(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    settings_page::SettingsEnv const& env = context.env;
    kit.note_with(ui,
        "Each plugin lives in a folder of its own in the plugins folder. One that runs anything asks you first, and "
        "does only what you allow; one that adds themes or icons runs nothing.",
        kit.theme.text_faint, std::nullopt);
    if (kit.button_row(ui, Icon::FolderOpen, "Plugins folder",
            "Where plugins are installed: a folder for each, named after its id.", "Open"))
        context.actions.emplace_back(sa::OpenPluginsFolder {});
    if (kit.button_row(ui, Icon::Plugin, "Install a plugin",
            "A .wendle-plugin package, or drop one on the window. You'll see who signed it, and what it asks to do, "
            "first.",
            "Choose…"))
        context.actions.emplace_back(sa::InstallPluginFile {});
    if (kit.button_row(ui, Icon::FolderOpen, "Load a plugin folder",
            "For a plugin you're making: wendle links its folder, unpacked and unsigned, and reloads it each time you "
            "save one of its files.",
            "Choose…"))
        context.actions.emplace_back(sa::LinkPluginFolder {});

    std::string_view constexpr SOUNDS_ABOUT
        = "Plugins you've let play sounds play them. Off, none does, and what's playing stops.";
    // Gathers the switch and the slider, so that one frame reports one Changed action whichever of
    // them moved.
    bool changed = false;
    {
        Rect const area = kit.row_with(ui, Icon::Bell, SOUNDS, SOUNDS_CONTROL, SOUNDS_ABOUT);
        changed |= kit.switch_(
            ui, switch_rect(area), gui::id::child(gui::id::make("switch-row"), SOUNDS), context.settings.play_sounds);
    }
    // Read after the switch has been drawn, so the volume row comes or goes in the same frame as
    // the press.
    if (context.settings.play_sounds) {
        Rect const area
            = kit.row_with(ui, Icon::Bell, "Volume", VOLUME_CONTROL, "How loud plugins' sounds play, all of them.");
        float const cy = area.center().y;
        // The track stops 78 short of the area's right end to leave room for the percentage: 240
        // wide gives a track of 162.
        Rect const track({ area.min.x, cy - 12.0f }, { area.max.x - 78.0f, cy + 12.0f });
        changed
            |= kit.slider(ui, track, gui::id::make("plugin-volume"), context.settings.sound_volume, 0.0f, 1.0f, 0.05f);
        // Rounded, not cut off: 0.35 kept as a float is slightly below 0.35, and cutting would
        // show 34% where 35% is meant.
        std::string const percent
            = fmt::format("{}%", std::lround(static_cast<double>(context.settings.sound_volume) * 100.0));
        GalleyRef const text = styled_label(ui, kit.fonts, percent, 13.0f, 500.0f, 70.0f, kit.theme.text_muted, false);
        // Placed by its own measured size, so its right edge stays put as the digits change.
        ui.painter().galley({ area.max.x - text->size().x, cy - text->size().y / 2.0f }, text, kit.theme.text_muted);
    }
    if (changed)
        context.actions.emplace_back(sa::Changed {});

    ui.add_space(12.0f);
    kit.caption_inset(ui, fmt::format("INSTALLED ({})", env.installed.size()), 0.0f);
    if (env.installed.empty()) {
        kit.note_with(ui, "None yet.", kit.theme.text_faint, std::nullopt);
        return;
    }
    for (wendle_plugin::installed::Installed const& plugin : env.installed) {
        std::string const folder = plugin.folder();
        gui::Id const row_id = gui::id::child(gui::id::make("plugin-row"), folder);
        // Without a manifest there is no name, description or control to draw. The row shows the
        // folder name, and its page lists the problems.
        if (!plugin.manifest) {
            widgets::OpenRow const row
                = kit.open_row(ui, row_id, Icon::Alert, folder, 0.0f, "It can't load. Open it to see what's wrong.");
            if (row.response.clicked())
                open_item(folder);
            continue;
        }
        wendle_plugin::manifest::Manifest const& manifest = *plugin.manifest;
        std::string description = plain_description(manifest);
        if (held_off(env, manifest))
            description = "Held off this vault's notes · " + description;
        // The row is drawn first because its area is where the control goes. A press on the row
        // opens the page from the next show on, as this one has already chosen the list.
        widgets::OpenRow const row = kit.open_row(ui, row_id, Icon::Plugin, manifest.name, ROW_CONTROL, description);
        (void)control(ui, context, manifest, row.area, manifest.name);
        if (row.response.clicked()) {
            // `open_item` sets the title to the folder name, so the manifest's name has to be put
            // in after it.
            open_item(folder);
            title_text = manifest.name;
        }
    }
}

} // namespace wendle_ui::plugins_page
