/*
 * Turns a plugin's manifest text into a checked Manifest, or into the list of all that is wrong
 * with it. Reading the text comes first and can fail with a single message; after that every
 * section is checked and its problems are gathered in one list, so an author sees them together.
 * Permissions are built on the way: some are listed, others follow from tables such as [net], so
 * the checks that ask for a permission come after those that add it. Only an empty list lets the
 * raw values be moved into the result. The remaining methods answer questions about a finished
 * manifest: what a permission covers, what to warn of, where a token may go and which files an
 * entry opens.
 */
#include "wendle_plugin/manifest.hpp"

#include "wendle_plugin/kinds.hpp"
#include "wendle_plugin/manifest/raw.hpp"
#include "wendle_plugin/paths.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace wendle_plugin::manifest {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    bool is_id_part(std::string_view part)
    {
        // Empty is tested first because front() and back() need a character. The 40 is per part,
        // not for the whole id.
        if (part.empty() || part.size() > 40 || part.front() == '-' || part.back() == '-')
            return false;
        return std::all_of(part.begin(), part.end(),
            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    }

} // namespace

wendle_shared::Result<PluginId> PluginId::parse(std::string_view text)
{
    std::vector<std::string_view> parts;
    // Splits at every dot and keeps empty parts: "a..b" gives "a", "" and "b", and "a." ends in an
    // empty part. is_id_part then refuses them, so stray dots can't slip through.
    for (std::string_view rest = text;;) {
        std::size_t dot = rest.find('.');
        // Without a further dot the length is npos, and substr takes all that is left.
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    // Two parts are the least and more are accepted, so "author.group.plugin" is an id too.
    if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), is_id_part)) {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput,
            curly(text)
                + " isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in lowercase");
    }
    // Only the whole first part is compared: "wendle.clock" is refused, "wendle-fan.clock" isn't.
    if (parts.front() == "wendle")
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidInput, curly(text) + ": ids starting with wendle. are wendle's own");
    return PluginId(std::string(text));
}

namespace {

    using permission::Permission;
    using Problems = std::vector<std::string>;

    bool blank(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    bool is_lower_or_digit(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // Icon and sound names.
    bool is_asset_name(std::string_view name)
    {
        // Unlike a word name, it may start with a digit, "-" or "_", and may be longer.
        return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
            return is_lower_or_digit(c) || c == '-' || c == '_';
        });
    }

    // Fence languages, account ids and preview names.
    bool is_word_name(std::string_view name)
    {
        // The first character has to be a letter; the emptiness test before it keeps front()
        // valid. "c++" passes, "3d" doesn't.
        return !name.empty() && name.size() <= 32 && name.front() >= 'a' && name.front() <= 'z'
            && std::all_of(name.begin(), name.end(),
                [](char c) { return is_lower_or_digit(c) || c == '-' || c == '_' || c == '+' || c == '.'; });
    }

    bool ends_with_lower(std::string_view path, std::string_view suffix)
    {
        // `suffix` has to be given in lower case, since only the path is lowered.
        return wendle_shared::ascii::lower(path).ends_with(suffix);
    }

    void append(Problems& problems, Problems more)
    {
        for (std::string& problem : more)
            problems.push_back(std::move(problem));
    }

    std::string no_script(std::string_view phrase)
    {
        return std::string(phrase) + ", and it has none (main)";
    }

    // The format comes in as a variable, so fmt can't check it while compiling and a bad one would
    // throw when used. Its first placeholder gets the count, the second the limit.
    std::string too_many(std::string_view format, std::size_t count, std::size_t most)
    {
        return fmt::format(fmt::runtime(format), count, most);
    }

    // Those the tables ask for, with what listing one says.
    struct Implied {
        Permission permission;
        std::string_view listed;
    };
    // A permission in this table never comes from the manifest's own list: listing it is a
    // problem, and the section named in its message is what adds it. An entry added here needs
    // such a section in Manifest::parse, or no plugin could get the permission.
    constexpr Implied IMPLIED[] = {
        { Permission::PluginsHear,
            "\u201cplugins.hear\u201d isn't a permission to list: naming plugins in [plugins] hears asks for it" },
        { Permission::Markdown,
            "\u201cmarkdown\u201d isn't a permission to list: naming languages in [contributes] blocks asks for it" },
        { Permission::Net, "\u201cnet\u201d isn't a permission to list: naming hosts in [net] asks for it" },
        { Permission::Ipc, "\u201cipc\u201d isn't a permission to list: naming sockets in [ipc] asks for it" },
    };

    // Extensions the application opens itself.
    constexpr std::string_view OWN_EXTENSIONS[]
        = { "md", "markdown", "canvas", "excalidraw", "jpg", "jpeg", "png", "gif", "bmp", "svg", "avif", "webp" };
    constexpr std::string_view SOUND_EXTENSIONS[] = { "wav", "mp3", "flac", "ogg", "oga" };
    // A view added here is accepted by check_opens and named in its message without further
    // change.
    constexpr std::string_view VIEWS[] = { "code" };

    constexpr std::size_t MOST_HEARD = 32;
    constexpr std::size_t MOST_ICONS = 64;
    constexpr std::size_t MOST_STAMPS = 16;
    constexpr std::size_t MOST_OPENS = 8;
    constexpr std::size_t MOST_EXTENSIONS = 64;
    constexpr std::size_t MOST_SOUNDS = 64;
    constexpr std::size_t MOST_LABEL = 40;

    template<typename List> bool has(List const& list, std::string_view text)
    {
        return std::find(std::begin(list), std::end(list), text) != std::end(list);
    }

    // Whether an entry before `at` has the same key.
    template<typename T, typename Key> bool earlier(std::vector<T> const& list, std::size_t at, Key key)
    {
        // Looks only backwards, so the first of several equal entries passes and each later one is
        // reported. Callers give their lambdas the return type string_view; left to deduction,
        // returning a string member would copy it for every comparison.
        for (std::size_t i = 0; i < at; ++i) {
            if (key(list[i]) == key(list[at]))
                return true;
        }
        return false;
    }

    void check_opens(Problems& problems, OpensSpec const& entry)
    {
        // The message lists the views there are, so a misspelt one can be put right from it.
        if (!has(VIEWS, entry.view)) {
            std::string views;
            for (std::string_view view : VIEWS)
                views += (views.empty() ? "" : ", ") + std::string(view);
            problems.push_back("opens: there's no view " + curly(entry.view) + " (there's " + views + ")");
        }
        if (entry.kinds.empty() && entry.extensions.empty())
            problems.push_back("opens: it names no kinds of file and no extensions");
        for (std::string const& kind : entry.kinds) {
            std::optional<kinds::Kind> const named = kinds::Kind::from_name(kind);
            // "archive" is a kind but holds no text, so it is refused just like a name that is no
            // kind at all. Case is ignored, so "Code" passes.
            if (kind != "*" && !(named && named->is_text()))
                problems.push_back("opens: " + curly(kind)
                    + " isn't a kind of text file (code, shell, data, text, or * for all of them)");
        }
        if (entry.extensions.size() > MOST_EXTENSIONS)
            problems.push_back(
                too_many("opens: it names {} extensions; at most {}", entry.extensions.size(), MOST_EXTENSIONS));
        for (std::string const& extension : entry.extensions) {
            bool const plain = !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                    || c == '_';
            });
            std::string const lowered = wendle_shared::ascii::lower(extension);
            // An extension that no kind lists is accepted, which lets a plugin open files the
            // tables don't know; "zip" has a kind, but not one of text, and is refused.
            std::optional<kinds::Kind> const kind = kinds::of_extension(extension);
            // One problem per extension, the most basic first. "MD" is plain and, lowered, is
            // among the application's own, so it is refused there.
            if (!plain)
                problems.push_back(
                    "opens: " + curly(extension) + " isn't an extension (letters and digits, without its dot)");
            else if (has(OWN_EXTENSIONS, lowered))
                problems.push_back("opens: " + curly(extension) + " files are wendle's own to open");
            else if (kind && !kind->is_text())
                problems.push_back("opens: " + curly(extension) + " files aren't text, to open in a view for text");
        }
        // The label may be left out, but one that is given can't be blank. Its length is counted
        // in characters, with any surrounding spaces.
        if (entry.label && (blank(*entry.label) || wendle_shared::utf8::count_chars(*entry.label) > MOST_LABEL))
            problems.push_back("opens: its label is 1 to 40 characters");
    }

    // `policy` is what [net] gave, so that section has to be read before this is called.
    void check_accounts(Problems& problems, std::vector<AccountSpec> const& accounts, net::NetPolicy const& policy)
    {
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            AccountSpec const& account = accounts[i];
            std::string const id = curly(account.id);
            if (!is_word_name(account.id))
                problems.push_back("account " + id + ": its id is lowercase letters, digits, - _ + .");
            else if (earlier(accounts, i, [](AccountSpec const& a) -> std::string_view { return a.id; }))
                problems.push_back("there are two accounts called " + id);
            if (blank(account.name))
                problems.push_back("account " + id + " has no name");
            if (blank(account.client_id))
                problems.push_back("account " + id + " has no client_id");
            for (auto const& [key, address] :
                { std::pair<std::string_view, std::string const&> { "authorize_url", account.authorize_url },
                    std::pair<std::string_view, std::string const&> { "token_url", account.token_url } }) {
                // Both addresses have to be ones the plugin's own policy lets it reach; the
                // policy's message is passed on with the key in front.
                if (auto checked = policy.check(address); !checked)
                    problems.push_back("account " + id + ", " + std::string(key) + ": " + checked.error().message());
            }
            for (std::string const& entry : account.hosts) {
                // Each entry is parsed alone, as a span of one, so that a problem can be tied to
                // the account and entry it comes from.
                auto rules = net::NetPolicy::parse(std::span<std::string const>(&entry, 1));
                if (!rules) {
                    std::string joined;
                    for (std::string const& text : rules.error())
                        joined += (joined.empty() ? "" : "; ") + text;
                    problems.push_back("account " + id + ", hosts: " + joined);
                    continue;
                }
                for (net::HostRule const& rule : rules->rules()) {
                    // Rules are compared by their text: the entry has to give the same rule as one
                    // in [net], and being covered by a differently written one isn't enough.
                    bool const named = std::any_of(policy.rules().begin(), policy.rules().end(),
                        [&](net::HostRule const& own) { return own.text == rule.text; });
                    if (!named) {
                        problems.push_back("account " + id + ": its token goes only to sites in [net], and "
                            + curly(entry) + " isn't one");
                        // One problem for an entry will do, even if it gives several rules.
                        break;
                    }
                }
            }
        }
    }

    /// The line a key is written on, counted from 1: the one whose key, a
    /// table's header or a dotted key's part, is `key`, bare or quoted. None
    /// when no line or more than one is: a line that may be the wrong one
    /// would send the author looking in the wrong place.
    std::optional<std::size_t> line_of_key(std::string_view text, std::string_view key)
    {
        // Tells whether `rest` starts with the key. What comes after it, past blanks, must be "=",
        // "." or "]"; so the key "net" isn't found in "network = 1", but is in "[net]" and
        // "net.hosts = []".
        auto const names = [&](std::string_view rest) {
            for (std::string_view quote : { "", "\"", "'" }) {
                std::string const written = std::string(quote) + std::string(key) + std::string(quote);
                if (!rest.starts_with(written))
                    continue;
                std::string_view after = rest.substr(written.size());
                // find_first_not_of gives npos when only blanks are left; the min turns that into
                // removing them all, as remove_prefix may not go past the end.
                after.remove_prefix(std::min(after.find_first_not_of(" \t"), after.size()));
                if (after.starts_with('=') || after.starts_with('.') || after.starts_with(']'))
                    return true;
            }
            return false;
        };
        std::optional<std::size_t> found;
        std::size_t number = 1;
        // The "<=" lets a last line without a newline be read, and a text that ends in one has an
        // empty last line. At the end `start` becomes size + 1 and stops the loop.
        for (std::size_t start = 0; start <= text.size(); ++number) {
            std::size_t const end = std::min(text.find('\n', start), text.size());
            std::string_view line = text.substr(start, end - start);
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            // Takes off both brackets of "[[accounts]]" as well as the one of "[net]", which
            // leaves the key at the front.
            while (line.starts_with('['))
                line.remove_prefix(1);
            // Each part of a dotted key or header, and the first key of an
            // inline table.
            for (std::size_t at = 0; at < line.size(); ++at) {
                // A key can start only at these places, so "name" isn't found inside "filename".
                // The blank covers "{ a = 1, b = 2 }", where b comes after a comma and a space.
                bool const starts = at == 0 || line[at - 1] == '.' || line[at - 1] == '{' || line[at - 1] == ','
                    || line[at - 1] == ' ';
                if (starts && names(line.substr(at))) {
                    // A second line with the key makes the answer doubtful, so none is given.
                    if (found)
                        return std::nullopt;
                    found = number;
                    // The rest of the line is skipped, so a key that stands twice on one line
                    // still counts as one line.
                    break;
                }
                // The rest is a comment, and a key named in it doesn't count.
                if (line[at] == '#')
                    break;
            }
            start = end + 1;
        }
        return found;
    }

    /// An unknown key's refusal with the line it is on, for an author to
    /// find a misspelt key in a long manifest.
    std::string with_line(std::string message, std::string_view text)
    {
        // This has to match how the reader words its message. Another wording isn't an error: the
        // message is then passed on without a line number.
        constexpr std::string_view UNKNOWN = "unknown field `";
        if (!message.starts_with(UNKNOWN))
            return message;
        std::size_t const close = message.find('`', UNKNOWN.size());
        if (close == std::string::npos)
            return message;
        std::string_view const key = std::string_view(message).substr(UNKNOWN.size(), close - UNKNOWN.size());
        if (std::optional<std::size_t> const line = line_of_key(text, key))
            return "line " + std::to_string(*line) + ": " + message;
        return message;
    }

} // namespace

// Checks run on after a failure, so later ones must cope with what earlier ones refused. `id` and
// `version` are dereferenced only at the end, and a refused `net` or `ipc` stays as it was
// default-constructed.
tl::expected<Manifest, std::vector<std::string>> Manifest::parse(std::string_view text)
{
    // Text that can't be read leaves nothing to check, so this is the one failure that comes back
    // alone.
    auto read = Raw::read(text);
    if (!read)
        return tl::unexpected(std::vector<std::string> { with_line(read.error().message(), text) });
    Raw raw = std::move(*read);
    Problems problems;
    // Whether there is a script decides several checks below, since sockets, heard plugins,
    // blocks, accounts, previews and sounds are of use only to one.
    bool const script = raw.main.has_value();

    // Who it is.
    auto id = PluginId::parse(raw.id);
    if (!id)
        problems.push_back(id.error().message());
    auto version = wendle_shared::semver::Version::parse(raw.version);
    if (!version)
        problems.push_back("version " + curly(raw.version) + ": " + version.error().message());
    // The pairs hold references, so the texts aren't copied; the key is there for the message.
    for (auto const& [key, value] : { std::pair<std::string_view, std::string const&> { "name", raw.name },
             std::pair<std::string_view, std::string const&> { "author", raw.author },
             std::pair<std::string_view, std::string const&> { "license", raw.license } }) {
        if (blank(value))
            problems.push_back(std::string(key) + " is empty");
    }

    // What it lists; the tables add the rest.
    permission::Set permissions;
    for (std::string const& name : raw.permissions) {
        std::optional<Permission> const named = Permission::from_name(name);
        if (!named) {
            problems.push_back("there's no permission " + curly(name));
            continue;
        }
        auto const implied = std::find_if(
            std::begin(IMPLIED), std::end(IMPLIED), [&](Implied const& i) { return i.permission == *named; });
        // An implied permission isn't inserted here, even though it was asked for by name; the
        // sections below add it if they have entries.
        if (implied != std::end(IMPLIED))
            problems.push_back(std::string(implied->listed));
        else
            permissions.insert(*named);
    }
    // Both are permissions a plugin lists itself, so this can be decided as soon as the list is
    // read.
    if (permissions.contains(Permission::KeysWhich) && !permissions.contains(Permission::Keys))
        problems.push_back(
            "\u201ckeys.which\u201d says which key it was of the keys \u201ckeys\u201d hears: ask for both");

    net::NetPolicy net;
    if (auto hosts = net::NetPolicy::parse(raw.net.hosts); !hosts) {
        // On failure only the problems are taken over. An empty list of hosts is no failure, but
        // it adds no permission either, so [net] without hosts asks for nothing.
        append(problems, std::move(hosts.error()));
    } else if (!hosts->empty()) {
        net = std::move(*hosts);
        permissions.insert(Permission::Net);
    }

    ipc::IpcPolicy ipc;
    if (auto sockets = ipc::IpcPolicy::parse(raw.ipc.sockets); !sockets) {
        append(problems, std::move(sockets.error()));
    } else if (!sockets->empty()) {
        ipc = std::move(*sockets);
        if (!script)
            problems.push_back(no_script("it names sockets in [ipc] with a script"));
        // Added even when the script is missing; the problem above already keeps such a manifest
        // from being returned.
        permissions.insert(Permission::Ipc);
    }

    std::vector<PluginId> hears;
    for (std::string const& entry : raw.plugins.hears) {
        // An entry goes into `hears` only if it is an id, isn't the plugin's own and isn't there
        // already, so the limit below counts distinct plugins and leaves out refused entries.
        auto heard = PluginId::parse(entry);
        if (!heard)
            problems.push_back("[plugins] hears " + curly(entry) + ": " + heard.error().message());
        else if (entry == raw.id)
            problems.push_back("it can't hear itself: its parts talk on channels of its own (events::channel)");
        else if (std::find(hears.begin(), hears.end(), *heard) != hears.end())
            problems.push_back("it hears " + curly(entry) + " twice");
        else
            hears.push_back(std::move(*heard));
    }
    if (hears.size() > MOST_HEARD)
        problems.push_back(too_many("it hears {} plugins; a plugin hears at most {}", hears.size(), MOST_HEARD));
    if (!hears.empty()) {
        if (!script)
            problems.push_back(no_script("it hears plugins with a script"));
        permissions.insert(Permission::PluginsHear);
    }

    // Views into `raw`, gathered so that script, themes and icons go through one test. `raw` may
    // not be moved from until the loop is done.
    std::vector<std::string_view> paths;
    if (raw.main)
        paths.push_back(*raw.main);
    paths.insert(paths.end(), raw.contributes.themes.begin(), raw.contributes.themes.end());
    if (raw.contributes.icons)
        paths.push_back(*raw.contributes.icons);
    for (std::string_view path : paths) {
        if (!inside(path))
            problems.push_back(curly(path) + " isn't a path inside the plugin's folder");
    }

    std::vector<std::string> const& blocks = raw.contributes.blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // One problem at most for a block, so a badly written name that comes twice is told twice
        // as badly written and not as a repeat.
        if (!is_word_name(blocks[i]))
            problems.push_back(
                curly(blocks[i]) + " isn't a language a block can be fenced with (lowercase letters, digits, - _ + .)");
        else if (blocks[i] == "mermaid")
            problems.push_back("wendle draws mermaid blocks itself");
        else if (earlier(blocks, i, [](std::string const& b) -> std::string_view { return b; }))
            problems.push_back(curly(blocks[i]) + " is in blocks twice");
    }
    if (!blocks.empty()) {
        if (!script)
            problems.push_back(no_script("its blocks are drawn by a script"));
        // Naming blocks is what asks for this permission; with none it isn't added.
        permissions.insert(Permission::Markdown);
    }

    // Gives back problems and usable specs together. The problems join the list, and the specs are
    // what the manifest later holds.
    settings::Checked settings = settings::check_all(raw.settings);
    append(problems, std::move(settings.problems));

    // These checks don't depend on one another; their order only sets the order in which the
    // author reads the problems.
    append(problems, looks::check(raw.syntax, raw.colors));
    append(problems, looks::check_languages(raw.languages));
    append(problems, looks::check_math(raw.math.macros));
    append(problems, looks::check_spelling(raw.spelling));

    if (raw.icons.size() > MOST_ICONS)
        problems.push_back(too_many("it adds {} icons; a plugin adds at most {}", raw.icons.size(), MOST_ICONS));
    for (std::size_t i = 0; i < raw.icons.size(); ++i) {
        IconSpec const& icon = raw.icons[i];
        std::string const name = curly(icon.name);
        if (!is_asset_name(icon.name))
            problems.push_back("icon " + name + ": its name is lowercase letters, digits, - and _");
        else if (earlier(raw.icons, i, [](IconSpec const& e) -> std::string_view { return e.name; }))
            problems.push_back("there are two icons called " + name);
        // An icon without a file is allowed as long as a script can draw it.
        if (!icon.file) {
            if (!script)
                problems.push_back("icon " + name + " has no file, and there's no script to draw it (main)");
        } else if (!inside(*icon.file)) {
            // The path is tested before the ending, so a path outside the folder gives one problem
            // and not two.
            problems.push_back("icon " + name + ": " + curly(*icon.file) + " isn't a path inside the plugin's folder");
        } else if (auto const extension = extension_of(*icon.file); extension != "svg" && extension != "png") {
            problems.push_back("icon " + name + ": its file is an SVG or a PNG");
        }
    }

    if (!raw.accounts.empty()) {
        // `net` and `permissions` have to be settled by now, as the accounts are measured against
        // both.
        check_accounts(problems, raw.accounts, net);
        if (!script)
            problems.push_back(no_script("its accounts are signed in to by a script"));
        // Unlike hosts or sockets, accounts don't add their permission. It has to be listed, and
        // the branch below refuses the opposite case, the permission without an account.
        if (!permissions.contains(Permission::Accounts))
            problems.push_back("its accounts take the \u201caccounts\u201d permission");
    } else if (permissions.contains(Permission::Accounts)) {
        problems.push_back("it asks for \u201caccounts\u201d, and names none to sign in to ([[accounts]])");
    }

    for (std::size_t i = 0; i < raw.previews.size(); ++i) {
        std::string_view const name = raw.previews[i].name;
        if (!is_word_name(name))
            problems.push_back("preview " + curly(name) + ": its name is lowercase letters, digits, - _ + .");
        else if (earlier(raw.previews, i, [](PreviewSpec const& e) -> std::string_view { return e.name; }))
            problems.push_back("there are two previews called " + curly(name));
    }
    if (!raw.previews.empty() && !script)
        problems.push_back(no_script("its previews are shown by a script"));

    // Without `wendle` no API version is asked for and nothing is compared. API_VERSION has to be
    // a valid version itself, since its parse result is dereferenced without a test.
    if (raw.wendle) {
        auto requirement = wendle_shared::semver::Requirement::parse(*raw.wendle);
        if (!requirement)
            problems.push_back("wendle = " + curly(*raw.wendle) + ": " + requirement.error().message());
        else if (!requirement->matches(*wendle_shared::semver::Version::parse(API_VERSION)))
            problems.push_back(fmt::format(
                "it's written for wendle's plugin API {}, and this wendle's is {}", *raw.wendle, API_VERSION));
    }

    if (raw.readme) {
        // Leaving the readme out is fine; one that is named must be inside the folder and end in
        // ".md", in upper or lower case.
        if (!inside(*raw.readme))
            problems.push_back("readme: " + curly(*raw.readme) + " isn't a path inside the plugin's folder");
        else if (!ends_with_lower(*raw.readme, ".md"))
            problems.push_back("readme: " + curly(*raw.readme) + " is a markdown file (.md)");
    }

    if (raw.stamps.size() > MOST_STAMPS)
        problems.push_back(
            too_many("it names {} libraries of stamps; a plugin names at most {}", raw.stamps.size(), MOST_STAMPS));
    for (std::size_t i = 0; i < raw.stamps.size(); ++i) {
        std::string const& file = raw.stamps[i].file;
        if (!inside(file))
            problems.push_back("stamps: " + curly(file) + " isn't a path inside the plugin's folder");
        else if (!ends_with_lower(file, ".excalidrawlib"))
            problems.push_back("stamps: " + curly(file) + " is an Excalidraw library (.excalidrawlib)");
        else if (earlier(raw.stamps, i, [](StampSpec const& e) -> std::string_view { return e.file; }))
            problems.push_back("stamps: " + curly(file) + " is named twice");
    }

    if (raw.opens.size() > MOST_OPENS)
        problems.push_back(too_many("it has {} [[opens]]; a plugin has at most {}", raw.opens.size(), MOST_OPENS));
    // Entries aren't compared with one another, so two may name the same kind or extension.
    for (OpensSpec const& entry : raw.opens)
        check_opens(problems, entry);

    if (raw.sounds.size() > MOST_SOUNDS)
        problems.push_back(too_many("it names {} sounds; a plugin names at most {}", raw.sounds.size(), MOST_SOUNDS));
    for (std::size_t i = 0; i < raw.sounds.size(); ++i) {
        SoundSpec const& sound = raw.sounds[i];
        std::string const name = curly(sound.name);
        if (!is_asset_name(sound.name))
            problems.push_back("sound " + name + ": its name is lowercase letters, digits, - and _");
        else if (earlier(raw.sounds, i, [](SoundSpec const& e) -> std::string_view { return e.name; }))
            problems.push_back("there are two sounds called " + name);
        if (!inside(sound.file)) {
            // `extension` is used only in this branch's condition, where the emptiness test has to
            // come before the dereference.
            problems.push_back("sound " + name + ": " + curly(sound.file) + " isn't a path inside the plugin's folder");
        } else if (auto const extension = extension_of(sound.file); !extension || !has(SOUND_EXTENSIONS, *extension)) {
            problems.push_back(
                "sound " + name + ": " + curly(sound.file) + " is a WAV, MP3, FLAC or Ogg file, or isn't a sound");
        }
    }
    if (!raw.sounds.empty()) {
        if (!script)
            problems.push_back(no_script("it names sounds in [[sounds]] for a script to play"));
        // The permission isn't added for the author, but has to stand in the list.
        if (!permissions.contains(Permission::Sound))
            problems.push_back("it names sounds in [[sounds]]: playing them takes the \u201csound\u201d permission");
    }

    // Settings, hosts or sockets alone don't make a plugin. Blocks, accounts, previews and sounds
    // aren't counted either, but each of them already needs a script, which is.
    bool const adds_something = script || !raw.contributes.themes.empty() || raw.contributes.icons
        || !raw.syntax.empty() || !raw.colors.empty() || !raw.math.macros.empty() || !raw.languages.empty()
        || !raw.spelling.words.empty() || !raw.spelling.dictionaries.empty() || !raw.icons.empty()
        || !raw.stamps.empty() || !raw.opens.empty();
    if (!adds_something)
        problems.push_back("it neither runs a script (main) nor adds themes, icons, syntax, colors, languages, math "
                           "macros, words for spelling, stamps or files it opens");

    // From here on nothing is refused. The tests of `id` and `version` make it plain that both can
    // be dereferenced below.
    if (!id || !version || !problems.empty())
        return tl::unexpected(std::move(problems));
    // The blank tests above looked at trimmed copies, so trimming here can't empty a name, author
    // or license. The description and repository weren't tested and may come out empty.
    auto trimmed = [](std::string const& text) { return std::string(wendle_shared::utf8::trim(text)); };
    return Manifest {
        .id = std::move(*id),
        .name = trimmed(raw.name),
        .version = std::move(*version),
        .author = trimmed(raw.author),
        .license = trimmed(raw.license),
        .description = trimmed(raw.description),
        .repository = trimmed(raw.repository),
        .main = std::move(raw.main),
        .permissions = permissions,
        .net = std::move(net),
        .ipc = std::move(ipc),
        .hears = std::move(hears),
        .contributes = std::move(raw.contributes),
        .settings = std::move(settings.specs),
        .syntax = std::move(raw.syntax),
        .colors = std::move(raw.colors),
        .icons = std::move(raw.icons),
        .sounds = std::move(raw.sounds),
        .languages = std::move(raw.languages),
        .stamps = std::move(raw.stamps),
        .opens = std::move(raw.opens),
        .math = std::move(raw.math),
        .spelling = std::move(raw.spelling),
        .api = std::move(raw.wendle),
        .accounts = std::move(raw.accounts),
        .previews = std::move(raw.previews),
        .readme = std::move(raw.readme),
    };
}

std::string Manifest::color_ref(std::string_view name) const
{
    // For a plugin "ann.paper" with a color "accent", "accent" gives "ann.paper/accent". Other
    // text, such as a theme key or "#fff", comes back unchanged.
    bool const own
        = std::any_of(colors.begin(), colors.end(), [&](looks::ColorSpec const& c) { return c.name == name; });
    return own ? fmt::format("{}/{}", id.text(), name) : std::string(name);
}

std::string Manifest::describe(Permission permission) const
{
    std::vector<std::string> items;
    // Permissions with a list behind them name its items; the rest return just their description.
    // A new permission that comes with a list needs a case here, or its items won't be shown.
    switch (permission.value()) {
    case Permission::Accounts:
        for (AccountSpec const& account : accounts)
            items.push_back(account.name);
        break;
    case Permission::PluginsHear:
        for (PluginId const& heard : hears)
            items.push_back(heard.text());
        break;
    case Permission::Markdown:
        // With the blocks "dot" and "abc" the text ends in "```dot, ```abc", the way the fences
        // are written in a note.
        for (std::string const& block : contributes.blocks)
            items.push_back("```" + block);
        break;
    case Permission::Net:
        items = net.hosts();
        break;
    case Permission::Ipc:
        items = ipc.sockets();
        break;
    default:
        return std::string(permission.description());
    }
    std::string out = std::string(permission.description()) + ": ";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + items[i];
    return out;
}

std::vector<std::string_view> Manifest::cautions() const
{
    // Whether one of the permissions reads something matters only in combination: reading is
    // cautioned about when there is also a way out, by the network, other plugins or a link.
    bool const reads = std::any_of(permissions.begin(), permissions.end(), [](Permission p) { return p.reads(); });
    std::vector<std::string_view> out;
    if (permissions.contains(Permission::Net) && reads)
        out.push_back("It can read what's yours and send it to the sites it names.");
    // Goes by the hosts themselves and needs no reading permission, as reaching a local address is
    // worth a caution alone.
    if (std::any_of(
            net.rules().begin(), net.rules().end(), [](net::HostRule const& r) { return net::is_local(r.host); }))
        out.push_back("It can reach this computer or your local network.");
    if (permissions.contains(Permission::Ipc))
        out.push_back("A program it talks to on this computer can do anything you can, and wendle can't see what it "
                      "says to it.");
    if (permissions.contains(Permission::PluginsShare) && reads)
        out.push_back("It can pass what's yours to the plugins that ask to hear it.");
    if (permissions.contains(Permission::LinksOpen) && reads)
        out.push_back("It can read what's yours and put it in a link it opens in your browser.");
    return out;
}

std::vector<std::string> AccountSpec::token_sites() const
{
    std::vector<std::string> sites;
    // Keeps the first of equal sites, so the order is authorize, token, then the listed hosts. The
    // search is linear, which suits a short list.
    auto add = [&](std::string site) {
        if (std::find(sites.begin(), sites.end(), site) == sites.end())
            sites.push_back(std::move(site));
    };
    for (std::string const* address : { &authorize_url, &token_url }) {
        // An address that doesn't parse is left out without a word; in a parsed manifest both have
        // already passed the policy's check.
        if (auto target = net::Target::parse(*address))
            add(std::move(target->host));
    }
    // Trimmed and lowered so that " API.Example.org" and "api.example.org" become one entry.
    for (std::string const& host : hosts)
        add(wendle_shared::ascii::lower(wendle_shared::utf8::trim(host)));
    return sites;
}

bool AccountSpec::sends_token_to(net::Target const& target) const
{
    for (std::string const* address : { &authorize_url, &token_url }) {
        // Host and port must both match, so another port on the token's own host isn't covered by
        // this test and needs a rule in `hosts`.
        if (auto own = net::Target::parse(*address); own && own->host == target.host && own->port == target.port)
            return true;
    }
    // If one of the hosts can't be parsed there are no rules, and the answer is no.
    auto rules = net::NetPolicy::parse(hosts);
    return rules && rules->rule_for(target).has_value();
}

bool OpensSpec::opens(std::string_view file_name) const
{
    // A "Makefile" counts as its own extension and is of the kind code, so an entry for code opens
    // it.
    std::optional<std::string_view> const extension = kinds::extension(file_name);
    if (!extension)
        return false;
    // The entry's kinds matter only for files that hold text, so "*" doesn't take in an archive or
    // a sound.
    if (std::optional<kinds::Kind> const kind = kinds::of_extension(*extension); kind && kind->is_text()) {
        for (std::string const& named : kinds) {
            // `kind` holds a value here, so a name that is no kind gives an empty optional and
            // never matches.
            if (named == "*" || kinds::Kind::from_name(named) == kind)
                return true;
        }
    }
    // Also reached for a text file whose kind isn't named. With the kind "data" and the extension
    // "foo", "a.json" is opened by its kind and "b.FOO" by this list.
    return std::ranges::any_of(extensions,
        [&](std::string const& listed) { return wendle_shared::ascii::equals_ignoring_case(listed, *extension); });
}

} // namespace wendle_plugin::manifest
