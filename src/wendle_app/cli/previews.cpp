/*
 * Turns the words after "wendle preview" into a Launch for a preview that a plugin supplies, and
 * lists such previews. plugin_preview splits ID/NAME, parses the later words with own_options,
 * resolves the --plugin values with previewing and has with_preview confirm that the plugin offers
 * the name. Failures on that path come back as text and nothing is printed. write_plugin_rows
 * instead reports a bad value on its error stream and carries on, so one broken folder doesn't
 * hide the rest.
 */
#include "wendle_app/cli/previews.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "wendle_app/cli/plugin.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::cli {

namespace fs = std::filesystem;

namespace {

    CLI::Validator const OWN_TEXT(
        [](std::string& value) { return wendle_shared::utf8::is_valid(value) ? std::string() : "isn't UTF-8"; }, "");
    CLI::Validator const OWN_PATH(
        [](std::string& value) { return value.empty() ? std::string("an empty path names nothing") : std::string(); },
        "");

    // The options after a plugin's own preview's name, or the parser's text
    // for them (a help request included).
    tl::expected<PreviewOptions, std::string> own_options(std::vector<std::string> const& words)
    {
        PreviewOptions own;
        CLI::App command { "The options after a plugin's own preview's name", "wendle-app" };
        command.add_option("--record", own.record)->option_text("DIR")->check(OWN_PATH);
        // One value per --plugin: in "--plugin a b", b is an unexpected word and not a second
        // folder.
        command.add_option("--plugin", own.plugins)->option_text("DIR|ID")->check(OWN_TEXT)->allow_extra_args(false);
        // Refuses "--trust=false": the flag can't take back a --trust given before the name, as
        // plugin_preview accepts either.
        command.add_flag("--trust", own.trust)->disable_flag_override();
        // The parser takes the words last first.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        try {
            command.parse(reversed);
        } catch (CLI::CallForHelp const&) {
            // CallForHelp is itself a ParseError in CLI11, so it has to be caught first; the help
            // text then takes the same route as an error.
            return tl::unexpected(command.help());
        } catch (CLI::ParseError const& e) {
            std::string text = CLI::FailureMessage::simple(&command, e);
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            return tl::unexpected(std::move(text));
        }
        return own;
    }

    // with_preview uses this once it has settled on a folder, where a problem must be told and not
    // skipped.
    tl::expected<wendle_plugin::manifest::Manifest, std::string> checked(fs::path const& folder)
    {
        wendle_plugin::installed::Checked manifest = wendle_plugin::package::check_folder(folder);
        if (!manifest)
            return tl::unexpected(with_problems(folder.string() + " has problems:", manifest.error()));
        return std::move(*manifest);
    }

    // One line of the listing. The name is the full "ID/NAME", which is also the key for sorting
    // and for dropping repeats.
    struct Row {
        std::string name;
        std::string summary;
    };

    void add_rows(std::vector<Row>& rows, wendle_plugin::manifest::Manifest const& manifest)
    {
        for (wendle_plugin::manifest::PreviewSpec const& preview : manifest.previews)
            rows.push_back({ manifest.id.text() + "/" + preview.name, preview.summary });
    }

} // namespace

tl::expected<std::vector<fs::path>, std::string> previewing(std::vector<std::string> const& values)
{
    std::vector<fs::path> folders;
    for (std::string const& value : values) {
        auto folder = plugin_folder(value);
        if (!folder)
            return tl::unexpected(folder.error());
        folders.push_back(std::move(*folder));
    }
    return folders;
}

// Searches the given folders first, so one passed with --plugin wins over an installed plugin of
// the same ID. The name is checked last, so folders may have grown even when the result is the
// error for an unknown name.
tl::expected<wendle_plugin::manifest::Manifest, std::string> with_preview(
    std::vector<fs::path>& folders, std::string const& id, std::string const& name)
{
    std::optional<wendle_plugin::manifest::Manifest> found;
    for (fs::path const& folder : folders) {
        wendle_plugin::installed::Checked manifest = wendle_plugin::package::check_folder(folder);
        // A folder that fails its check is passed over without a message; if none matches, the
        // lookup by ID below decides the error.
        if (manifest && manifest->id.text() == id) {
            found = std::move(*manifest);
            break;
        }
    }
    if (!found) {
        auto folder = plugin_folder(id);
        if (!folder)
            return tl::unexpected(folder.error());
        auto manifest = checked(*folder);
        if (!manifest)
            return tl::unexpected(manifest.error());
        folders.push_back(std::move(*folder));
        found = std::move(*manifest);
    }
    if (found->previews.empty())
        return tl::unexpected(id + " has no previews of its own");
    auto const named = std::ranges::find(found->previews, name, &wendle_plugin::manifest::PreviewSpec::name);
    if (named == found->previews.end()) {
        // Lists what the plugin does have: ID p with previews x and y gives "p/x, p/y".
        std::string offered;
        for (wendle_plugin::manifest::PreviewSpec const& preview : found->previews)
            offered += (offered.empty() ? "" : ", ") + id + "/" + preview.name;
        return tl::unexpected(id + " has no preview “" + name + "”; it has " + offered);
    }
    return std::move(*found);
}

tl::expected<Launch, std::string> plugin_preview(
    std::string const& word, std::vector<std::string> const& after, PreviewOptions const& before)
{
    // Only the first slash splits: "p/x/y" gives the ID "p" and the name "x/y".
    std::size_t const slash = word.find('/');
    if (slash == std::string::npos)
        return tl::unexpected("there's no screen “" + word + "”; wendle preview --list lists them");
    std::string const id = word.substr(0, slash);
    std::string const name = word.substr(slash + 1);
    if (auto parsed = wendle_plugin::manifest::PluginId::parse(id); !parsed)
        return tl::unexpected("“" + word + "”: " + parsed.error().message());
    auto own = own_options(after);
    if (!own)
        return tl::unexpected(own.error());
    // Values from before the name go first, so their folders are also the first that with_preview
    // tries.
    std::vector<std::string> values = before.plugins;
    values.insert(values.end(), own->plugins.begin(), own->plugins.end());
    auto folders = previewing(values);
    if (!folders)
        return tl::unexpected(folders.error());
    // Has to run before folders is moved into the launch, because it may append the plugin's own
    // folder.
    if (auto found = with_preview(*folders, id, name); !found)
        return tl::unexpected(found.error());
    Launch launch;
    launch.plugins = std::move(*folders);
    // A --record after the name beats one before it, while trust holds if either side gave it.
    if (std::optional<std::string> const record = own->record ? own->record : before.record)
        launch.record = fs::path(*record);
    Preview preview;
    preview.kind = Preview::Kind::Plugin;
    preview.text = id;
    preview.name = name;
    launch.preview = std::move(preview);
    launch.trust = before.trust || own->trust;
    return launch;
}

void write_plugin_rows(std::vector<std::string> const& values, std::ostream& out, std::ostream& err)
{
    std::vector<Row> rows;
    // Without a configuration folder no installed plugin is listed, but the --plugin values still
    // are.
    if (std::optional<fs::path> const config = wendle_ui::config::config_dir()) {
        for (wendle_plugin::installed::Installed const& plugin : wendle_plugin::installed::installed(*config)) {
            if (plugin.manifest)
                add_rows(rows, *plugin.manifest);
        }
    }
    for (std::string const& value : values) {
        auto folder = plugin_folder(value);
        if (!folder) {
            err << "wendle preview: " << folder.error() << '\n';
            continue;
        }
        std::vector<std::string> missing;
        wendle_plugin::installed::Checked manifest = wendle_plugin::installed::read_folder(*folder, missing);
        // read_folder can succeed and still fill missing, and that too keeps the folder's previews
        // out of the listing.
        std::vector<std::string> const& problems = manifest ? missing : manifest.error();
        if (!problems.empty()) {
            err << with_problems("wendle preview: ", problems) << '\n';
            continue;
        }
        add_rows(rows, *manifest);
    }
    // unique drops only neighbours, so equal names must already sit together. Of two rows with one
    // name, the one whose summary sorts first is kept.
    std::ranges::stable_sort(
        rows, [](Row const& a, Row const& b) { return a.name != b.name ? a.name < b.name : a.summary < b.summary; });
    // A plugin installed and also given with --plugin offers its previews twice.
    auto const repeated = std::ranges::unique(rows, {}, &Row::name);
    rows.erase(repeated.begin(), repeated.end());
    if (rows.empty())
        return;
    // Names are padded to the longest: next to "p/long", width is 6 and "p/x" gets three spaces.
    std::size_t width = 0;
    for (Row const& row : rows)
        width = std::max(width, row.name.size());
    out << "\nPlugins' own, for wendle preview ID/NAME:\n\n";
    for (Row const& row : rows) {
        std::string name = row.name;
        name.resize(width, ' ');
        out << "  " << name << "  " << row.summary << '\n';
    }
}

} // namespace wendle_app::cli
