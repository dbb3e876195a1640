/*
 * Builds the command line of the plugin commands with CLI11 and turns a finished parse into one
 * typed command. declare_plugin hangs the subcommands on their parent and binds each option to a
 * field of a single PluginArgs, which CLI11 writes to while parsing, so that object has to outlive
 * the parse. Afterwards converted finds the subcommand that was used and copies its fields into a
 * PluginCommand, leaving the nested signers group to signers_command. Several subcommands share a
 * field, such as the id or the folder, so a field means something only together with the chosen
 * name. flag_given_a_value looks at the raw words and needs no parse.
 */
#include <CLI/CLI.hpp>

#include "wendle_app/cli/plugin.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::cli {

namespace {

    constexpr std::string_view FOLDER_HELP = "The plugin's folder; the one you're in otherwise";

    // CLI11 takes an empty string from a validator as a pass and anything else as the error to
    // show.
    CLI::Validator const TEXT(
        [](std::string& value) { return wendle_shared::utf8::is_valid(value) ? std::string() : "isn't UTF-8"; }, "");
    // Only emptiness is tested. A path that leads nowhere passes here and fails later, in the
    // command that opens it.
    CLI::Validator const PATH(
        [](std::string& value) { return value.empty() ? std::string("an empty path names nothing") : std::string(); },
        "");

    // The parser's own "help" subcommand under a command: the words after it
    // name the command whose help is wanted.
    void add_help(CLI::App& command, PluginArgs& args)
    {
        // No branch of converted or signers_command matches "help", so both give nullopt for it
        // and the words stay in args.help_words.
        CLI::App* help = command.add_subcommand("help", "Print this help, or that of the command named after it");
        help->add_option("COMMAND", args.help_words, "A command, and one of its own after it");
    }

    CLI::Option* flag(CLI::App& command, std::string const& name, bool& into, std::string const& help)
    {
        // Without disable_flag_override CLI11 would accept --force=false and read it as the flag
        // being off. The option is returned so that a caller can tie it to another, as keygen does
        // with excludes.
        return command.add_flag(name, into, help)->disable_flag_override();
    }

    void folder(CLI::App& command, PluginArgs& args)
    {
        // With no FOLDER given, args.folder stays unset and folder_of passes that on as nullopt;
        // no default is filled in here.
        command.add_option("FOLDER", args.folder, std::string(FOLDER_HELP))->check(PATH)->type_name("");
    }

    void declare_signers(CLI::App& signers, PluginArgs& args, std::function<void(CLI::App&)> const& add_dev)
    {
        CLI::App* list = signers.add_subcommand("list", "The keys that may sign its updates");
        folder(*list, args);
        CLI::App* add
            = signers.add_subcommand("add", "Let another key sign its updates too: a teammate's, or your new one");
        // KEY is added before FOLDER because CLI11 fills positionals in the order they were added:
        // in "add K dir", K is the key and dir the folder.
        add->add_option("KEY", args.key, "Its public key, 64 hex digits (wendle plugin keygen prints it)")
            ->required()
            ->check(TEXT)
            ->type_name("");
        folder(*add, args);
        CLI::App* remove = signers.add_subcommand(
            "remove", "Stop a key signing its updates: a teammate's who left, or a key retired");
        remove->add_option("KEY", args.key, "Its public key, or its fingerprint")
            ->required()
            ->check(TEXT)
            ->type_name("");
        folder(*remove, args);
        CLI::App* rotate = signers.add_subcommand(
            "rotate", "Hand over from your old key to your new one, after wendle plugin keygen --rotate");
        folder(*rotate, args);
        // The group itself gets add_dev from declare_plugin, and help is added after the loop, so
        // it goes without.
        for (CLI::App* command : { list, add, remove, rotate })
            add_dev(*command);
        add_help(signers, args);
    }

    // The path a folder argument gave, if any.
    std::optional<std::filesystem::path> folder_of(PluginArgs const& args)
    {
        if (!args.folder)
            return std::nullopt;
        return std::filesystem::path(*args.folder);
    }

    std::optional<SignersCommand> signers_command(CLI::App const& signers, PluginArgs const& args)
    {
        // With a filter CLI11 goes through the declared subcommands, parsed or not, which is why
        // parsed() is tested. The result keeps the order of declaration, not the order typed.
        std::vector<CLI::App const*> const chosen
            = signers.get_subcommands([](CLI::App const* sub) { return sub->parsed() > 0; });
        if (chosen.empty())
            return std::nullopt;
        std::string const& name = chosen.front()->get_name();
        if (name == "list")
            return SignersCommand { SignersCommand::List { folder_of(args) } };
        if (name == "add")
            return SignersCommand { SignersCommand::Add { args.key, folder_of(args) } };
        if (name == "remove")
            return SignersCommand { SignersCommand::Remove { args.key, folder_of(args) } };
        if (name == "rotate")
            return SignersCommand { SignersCommand::Rotate { folder_of(args) } };
        return std::nullopt;
    }

} // namespace

// Call it once for a given app and before parsing: CLI11 throws when a subcommand name is added
// twice.
void declare_plugin(CLI::App& plugin, PluginArgs& args, std::function<void(CLI::App&)> const& add_dev)
{
    CLI::App* made = plugin.add_subcommand("new", "A new plugin: plugin.toml, main.rn and a readme");
    made->add_option("ID", args.id, "Its id: who you are, a dot, and its name, like you.word-goal")
        ->required()
        ->check(TEXT)
        ->type_name("");
    // folder() isn't used here because its help promises the current folder, while this command
    // falls back on one named after the id. Both fill args.folder.
    made->add_option("FOLDER", args.folder, "Where to make it; a folder named after its id otherwise")
        ->check(PATH)
        ->type_name("");

    CLI::App* check = plugin.add_subcommand(
        "check", "Read its manifest and compile its script, listing every problem with its line");
    folder(*check, args);

    CLI::App* pack
        = plugin.add_subcommand("pack", "Check it, then write AUTHOR.NAME-VERSION.wendle-plugin, signed with your key");
    folder(*pack, args);
    // option_text changes only what the help prints. The default itself is whatever args.out holds
    // before the parse, so the two have to be changed together.
    pack->add_option("--out", args.out, "Where to write the package")->option_text("DIR [default: .]")->check(PATH);
    flag(*pack, "--unsigned", args.unsigned_, "Don't sign it");

    CLI::App* keygen = plugin.add_subcommand("keygen", "Make a key to sign your packages with");
    CLI::Option* rotate = flag(*keygen, "--rotate", args.rotate,
        "Make a new one your plugins hand over to (signers rotate); the old one is kept until they have");
    CLI::Option* force = flag(*keygen, "--force", args.force,
        "Make a new one over the one there; plugins signed with the old one can't be updated with it");
    // CLI11 makes the exclusion work both ways, so giving both flags is a parse error in either
    // order, and Keygen isn't built with both set.
    rotate->excludes(force);

    CLI::App* signers = plugin.add_subcommand(
        "signers", "Who may sign a plugin's updates: the signers.toml in its folder (FOLDER, else the one you're in)");
    declare_signers(*signers, args, add_dev);

    CLI::App* dev = plugin.add_subcommand(
        "dev", "Link a folder into wendle's plugins; a running wendle reloads it each time a file is saved");
    folder(*dev, args);

    CLI::App* install = plugin.add_subcommand("install", "Install a package; wendle asks before it runs anything");
    install->add_option("FILE", args.file, "A .wendle-plugin package")->required()->check(PATH)->type_name("");
    flag(*install, "--downgrade", args.downgrade, "Install it even when it's older than the version installed");

    CLI::App* uninstall = plugin.add_subcommand("uninstall", "Remove a plugin, and its data unless --keep-data");
    uninstall->add_option("ID", args.id, "Its id, like you.word-goal")->required()->check(TEXT)->type_name("");
    flag(*uninstall, "--keep-data", args.keep_data, "Keep its settings, what it kept and its secrets, for next time");

    for (CLI::App* command : { made, check, pack, keygen, signers, dev, install, uninstall })
        add_dev(*command);
    add_help(plugin, args);
}

// Call it after the parse. For "pack --out dist --unsigned" it gives Pack with no folder, dist and
// true. It gives nullopt when no subcommand was used, for help, and for signers without a command
// of its own.
std::optional<PluginCommand> converted(CLI::App const& plugin, PluginArgs const& args)
{
    std::vector<CLI::App const*> const chosen
        = plugin.get_subcommands([](CLI::App const* sub) { return sub->parsed() > 0; });
    if (chosen.empty())
        return std::nullopt;
    CLI::App const& command = *chosen.front();
    std::string const& name = command.get_name();
    if (name == "new")
        return PluginCommand { PluginCommand::New { args.id, folder_of(args) } };
    if (name == "check")
        return PluginCommand { PluginCommand::Check { folder_of(args) } };
    if (name == "pack")
        return PluginCommand { PluginCommand::Pack { folder_of(args), args.out, args.unsigned_ } };
    if (name == "keygen")
        return PluginCommand { PluginCommand::Keygen { args.rotate, args.force } };
    if (name == "signers") {
        std::optional<SignersCommand> signers = signers_command(command, args);
        if (!signers)
            return std::nullopt;
        return PluginCommand { std::move(*signers) };
    }
    if (name == "dev")
        return PluginCommand { PluginCommand::Dev { folder_of(args) } };
    if (name == "install")
        return PluginCommand { PluginCommand::Install { args.file, args.downgrade } };
    if (name == "uninstall")
        return PluginCommand { PluginCommand::Uninstall { args.id, args.keep_data } };
    return std::nullopt;
}

std::optional<std::string> flag_given_a_value(std::span<std::string const> words)
{
    // Has to list each name passed to flag() above; one left out would not be caught here.
    static constexpr std::string_view FLAGS[] { "--unsigned", "--rotate", "--force", "--downgrade", "--keep-data" };
    for (std::string const& word : words) {
        // After a bare "--" the words are positional, so something like --force=x is then an
        // ordinary argument.
        if (word == "--")
            return std::nullopt;
        for (std::string_view name : FLAGS) {
            // The size test comes first so that the index is inside the word. In --force=1 the
            // character at 7 is '=', so it is reported; --forced has a 'd' there and --force ends
            // before it, so both pass.
            if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=')
                return std::string(name) + " takes no value";
        }
    }
    return std::nullopt;
}

} // namespace wendle_app::cli
