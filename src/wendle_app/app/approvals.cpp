/*
 * Turns a plugin's manifest and its permission request into the text of the approval dialog and
 * shows none of it itself. `approval` walks a fixed table of groups, keeps the permissions the
 * request holds, and has `phrase` word each of them for one row per group. Rows for widened reach
 * follow, then a warning built from the same request and the manifest's host rules.
 * `approval_pills` is a separate later step over the finished items. Nothing is kept between calls
 * except the constant table, so equal arguments give equal questions.
 */
#include "wendle_app/app/approvals.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "wendle_plugin/net.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/plugins_page.hpp"

namespace wendle_app::app {

namespace {

    using wendle_plugin::permission::Permission;
    using Icon = wendle_ui::icons::Icon;

    // `label` is only a view; the table fills it from string literals, which live as long as the
    // program.
    struct Group {
        std::string_view label;
        std::vector<Permission> permissions;
    };

    // The rows of the question in their order; inside a row, the order its
    // phrases are joined in.
    std::array<Group, 9> const& groups()
    {
        // Built once, on the first call. A permission listed in no group gets no row in the
        // question, even when it is asked for, so a new permission needs a place here as well as a
        // case in `phrase`. The array size must follow the number of rows: with too few
        // initializers the rest would be empty groups, which `approval` skips.
        static std::array<Group, 9> const all { {
            { "Programs on this computer", { Permission::Ipc } },
            { "Your notes", { Permission::NotesRead, Permission::NotesWrite, Permission::Markdown } },
            { "Your other files", { Permission::FilesRead, Permission::FilesWrite } },
            { "Files on this computer", { Permission::FilesPick, Permission::FilesSave } },
            { "What you're writing",
                { Permission::Editor, Permission::Keys, Permission::KeysWhich, Permission::KeysTake } },
            { "Your clipboard", { Permission::ClipboardRead, Permission::ClipboardWrite } },
            { "Beyond wendle", { Permission::LinksOpen, Permission::Accounts, Permission::Net } },
            { "Other plugins", { Permission::PluginsShare, Permission::PluginsHear } },
            { "It adds to wendle",
                { Permission::Commands, Permission::Templates, Permission::Ui, Permission::Notify,
                    Permission::Sound } },
        } };
        return all;
    }

    /// The installed plugin's name, or "{id} (not installed)".
    std::string heard_name(
        std::span<wendle_plugin::manifest::Manifest const> installed, wendle_plugin::manifest::PluginId const& id)
    {
        for (wendle_plugin::manifest::Manifest const& other : installed)
            if (other.id == id)
                return other.name;
        return fmt::format("{} (not installed)", id.text());
    }

    // Words one permission to be read after its group's label, which is why "them" and "it" have
    // no noun of their own. `manifest` matters only for accounts and heard plugins, `installed`
    // only for the names of the latter. A comma in the result changes how `approval` joins the
    // whole row.
    std::string phrase(Permission permission, wendle_plugin::manifest::Manifest const& manifest,
        std::span<wendle_plugin::manifest::Manifest const> installed)
    {
        switch (permission.value()) {
        case Permission::NotesRead:
        case Permission::FilesRead:
            return "read them";
        case Permission::NotesWrite:
            return "create, change, delete";
        case Permission::FilesWrite:
            return "add, change, delete";
        case Permission::Editor:
            return "read it, change it, move the caret";
        case Permission::Keys:
            return "know when you press a key, not which";
        case Permission::KeysWhich:
            return "know which keys you press, letters too";
        case Permission::Commands:
            return "commands";
        case Permission::Templates:
            return "template functions";
        case Permission::Ui:
            return "panels, tabs, status bar items, settings pages, dialogs";
        case Permission::ClipboardRead:
            return "read what you copy";
        case Permission::ClipboardWrite:
            return "put things on it";
        case Permission::Notify:
            return "notices";
        case Permission::LinksOpen:
            return "open pages in your browser";
        case Permission::Accounts: {
            if (manifest.accounts.empty())
                return "sign you in";
            // The separator is chosen by whether `names` is still empty, so the first name gets
            // none: accounts "A" and "B" give "sign you in to A, B".
            std::string names;
            for (wendle_plugin::manifest::AccountSpec const& account : manifest.accounts)
                names += (names.empty() ? "" : ", ") + account.name;
            return "sign you in to " + names;
        }
        case Permission::PluginsShare:
            return "share what it chooses";
        case Permission::PluginsHear: {
            if (manifest.hears.empty())
                return "hear what they share";
            std::string names;
            for (wendle_plugin::manifest::PluginId const& id : manifest.hears)
                names += (names.empty() ? "" : ", ") + heard_name(installed, id);
            // Plugins that aren't installed stay in the list under their id: hearing an installed
            // "Tasks" and a missing "x" gives "hear what Tasks, x (not installed) shares".
            return fmt::format("hear what {} shares", names);
        }
        case Permission::Markdown:
            return "draw its own blocks in them";
        case Permission::Net:
            return "connect only to the sites shown";
        case Permission::Ipc:
            return "talk to the ones it names";
        case Permission::Sound:
            return "sounds";
        case Permission::FilesPick:
            return "read the ones you pick";
        case Permission::FilesSave:
            return "save where you pick";
        case Permission::KeysTake:
            return "take what you type, while it says so";
        }
        // Reached only by a value without a case above: the row then shows the permission's own
        // name instead of a phrase.
        return std::string(permission.name());
    }

    bool asks(wendle_plugin::grants::Request const& request, Permission permission)
    {
        return std::ranges::find(request.permissions, permission) != request.permissions.end();
    }

} // namespace

std::string join_and(std::span<std::string const> texts)
{
    // `front()` below is undefined on an empty span, so this check has to come first.
    if (texts.empty())
        return {};
    std::string joined = texts.front();
    // The last text is the one where `i + 1` equals the size. For three texts, `i` = 1 adds ", b"
    // and `i` = 2 adds " and c"; for one text the loop never runs.
    for (std::size_t i = 1; i < texts.size(); ++i)
        joined += (i + 1 == texts.size() ? " and " : ", ") + texts[i];
    return joined;
}

Approval approval(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request const& request,
    std::string_view origin, std::span<wendle_plugin::manifest::Manifest const> installed)
{
    Approval asked;
    std::string const& name = manifest.name;
    std::string const version = manifest.version.text();
    if (request.first) {
        asked.title = fmt::format("Allow {} to run?", name);
        asked.line = fmt::format("{} {} by {}, {}.", name, version, manifest.author, origin);
        asked.heading = "IT WOULD BE ABLE TO";
    } else {
        // Author and origin appear only in the first question; a later one names the version that
        // asks.
        asked.title = fmt::format("{} wants more", name);
        asked.line = fmt::format("Version {} asks for more than you allowed.", version);
        asked.heading = "IT WOULD ALSO BE ABLE TO";
    }
    // Going through the groups rather than the request fixes the order of rows and phrases and
    // drops duplicates. A request for Sound, NotesWrite, NotesRead gives "Your notes: read them,
    // create, change, delete" and then "It adds to wendle: sounds".
    for (Group const& group : groups()) {
        std::vector<Permission> kept;
        for (Permission permission : group.permissions)
            if (asks(request, permission))
                kept.push_back(permission);
        if (kept.empty())
            continue;
        ApprovalItem item;
        // Net and Ipc sit in different groups, so one row never needs both lists. The row takes
        // the request's whole list, even when it also covers links or accounts.
        if (std::ranges::find(kept, Permission::Net) != kept.end())
            item.sites = request.hosts;
        else if (std::ranges::find(kept, Permission::Ipc) != kept.end())
            item.sites = request.sockets;
        std::vector<std::string> phrases;
        // One phrase with a comma in it makes the whole row join with commas, as an "and" would
        // then seem to belong to that phrase's own list. Without any, the clipboard row reads
        // "read what you copy and put things on it".
        bool commas = false;
        for (Permission permission : kept) {
            phrases.push_back(phrase(permission, manifest, installed));
            commas |= phrases.back().find(", ") != std::string::npos;
            item.weighty |= wendle_ui::plugins_page::risky(permission);
        }
        std::string joined;
        if (commas) {
            for (std::string const& text : phrases)
                joined += (joined.empty() ? "" : ", ") + text;
        } else {
            joined = join_and(phrases);
        }
        item.text = fmt::format("{}: {}", group.label, joined);
        // The icon follows the group's order, not the request's: `kept` isn't empty here, so
        // `front()` is valid.
        item.icon = wendle_ui::plugins_page::permission_icon(kept.front());
        asked.items.push_back(std::move(item));
    }
    // Sites or programs added since `net` or `ipc` was granted: the
    // permission isn't asked again, yet what it reaches grows.
    if (!request.hosts.empty() && !asks(request, Permission::Net))
        asked.items.push_back({ "Also connect to these sites", request.hosts, Icon::Link, true });
    if (!request.sockets.empty() && !asks(request, Permission::Ipc))
        asked.items.push_back(
            { "Also talk to these programs on this computer", request.sockets, Icon::Connector, true });
    // One row for each heard plugin that gained permissions. Semicolons part the descriptions, so
    // a comma inside one doesn't look like the start of the next.
    for (auto const& [heard, gained] : request.heard) {
        std::string what;
        for (Permission permission : gained)
            what += (what.empty() ? "" : "; ") + wendle_shared::unicode::to_lower(permission.description());
        asked.items.push_back({ fmt::format("Hear from {}, which can now also: {}", heard_name(installed, heard), what),
            {}, Icon::ArrowLeft, true });
    }
    // Keeps the list from ever being empty, so the heading always has a row under it.
    if (asked.items.empty())
        asked.items.push_back({ "Nothing beyond itself", {}, Icon::Info, false });

    // The ways out are gathered in a fixed order, whatever the request's. With Ipc and Net asked
    // beside a permission that reads, the warning ends "it reaches a program on this computer and
    // the sites it names."
    std::vector<std::string> exits;
    if (asks(request, Permission::Ipc))
        exits.emplace_back("a program on this computer");
    if (asks(request, Permission::Net))
        exits.emplace_back("the sites it names");
    if (asks(request, Permission::PluginsShare))
        exits.emplace_back("the plugins that ask to hear it");
    if (asks(request, Permission::LinksOpen))
        exits.emplace_back("a link it opens in your browser");
    bool const reads = std::ranges::any_of(request.permissions, [](Permission p) { return p.reads(); });
    if (reads && !exits.empty())
        asked.warning = fmt::format("What it reads can leave wendle: it reaches {}.", join_and(exits));
    // This looks at the manifest's rules, not the request's hosts, so the sentence also appears
    // when a later request adds no site.
    bool const local = std::ranges::any_of(manifest.net.rules(),
        [](wendle_plugin::net::HostRule const& rule) { return wendle_plugin::net::is_local(rule.host); });
    if (local) {
        std::string_view constexpr LOCAL = "It can reach this computer or your local network.";
        // Appended after the sentence about reading when there is one, else it stands alone; with
        // neither, `warning` stays empty.
        asked.warning = asked.warning ? *asked.warning + " " + std::string(LOCAL) : std::string(LOCAL);
    }
    return asked;
}

std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<ApprovalItem const> items)
{
    std::vector<std::vector<wendle_ui::widgets::RowPill>> rows;
    rows.reserve(items.size());
    // An item without sites still gets its entry, so the row at an index belongs to the item at
    // that index.
    for (ApprovalItem const& item : items)
        rows.push_back(wendle_ui::plugins_page::site_pills(item.sites));
    return rows;
}

} // namespace wendle_app::app
