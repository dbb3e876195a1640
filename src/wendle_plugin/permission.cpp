/*
 * Ties each permission to its dotted name, its sentence for the user and whether it reads what is
 * theirs. One constant table holds all three, and the accessors index it by the permission's
 * numeric value; turning a name back into a permission searches the same table through `name`, so
 * the two directions can't disagree.
 */
#include "wendle_plugin/permission.hpp"

namespace wendle_plugin::permission {

namespace {

    struct About {
        std::string_view name;
        std::string_view description;
        bool reads;
    };

    // Rows must stand in the order of `Permission::Value`: NotesWrite is 1 and so takes the second
    // row, "notes.write". A row out of place compiles but gives permissions each other's names.
    // Too many rows fail to compile, while too few leave empty ones at the end.
    constexpr About ABOUT[Permission::COUNT] = {
        { "notes.read", "Read your notes and their properties", true },
        { "notes.write", "Create, change, rename and delete notes", false },
        { "files.read", "Read the other files in your vault, like images and PDFs", true },
        { "files.write", "Add, change and delete the other files in your vault", false },
        { "editor", "Read and change the note you're editing, and where the caret is", true },
        { "keys", "Know when you press and let go of keys, not which ones", true },
        { "keys.which", "Know which keys you press in wendle, letters and all: what you type, as you type it", true },
        { "commands", "Add commands to the palette, with shortcuts, and run wendle's", false },
        { "templates", "Add functions your templates can call", false },
        { "ui",
            "Add panels, tabs, status bar items, settings pages, right-click menu items, hover card parts and dialogs",
            false },
        { "clipboard.read", "Read what you copy", true },
        { "clipboard.write", "Put things on your clipboard", false },
        { "notify", "Show notices", false },
        { "links.open", "Open web pages in your browser", false },
        { "accounts", "Sign you in to your accounts on the sites it names", false },
        { "plugins.share", "Share what it chooses with the plugins that ask to hear it", false },
        { "plugins.hear", "Hear what the plugins it names share", false },
        { "markdown", "Draw its own kinds of blocks in your notes, from what's written in them", true },
        { "net", "Connect to the internet, only to the sites it names", false },
        { "ipc", "Talk to programs on this computer, through the sockets it names", false },
        { "sound", "Play sounds", false },
        { "files.pick", "Read the files and folders you pick for it, from anywhere on this computer", true },
        { "files.save", "Save files on this computer, where you pick", false },
        { "keys.take", "Take what you type in the editor before wendle does, while it says it is, to act on it itself",
            true },
    };

} // namespace

std::optional<Permission> Permission::from_name(std::string_view name)
{
    // A plain scan over ALL, so a permission left out of that array could never be found by name.
    for (Permission permission : ALL) {
        if (permission.name() == name)
            return permission;
    }
    return std::nullopt;
}

std::string_view Permission::name() const
{
    // The view points at a string literal, so it stays valid for the whole run.
    return ABOUT[m_value].name;
}

std::string_view Permission::description() const
{
    return ABOUT[m_value].description;
}

bool Permission::reads() const
{
    return ABOUT[m_value].reads;
}

} // namespace wendle_plugin::permission
