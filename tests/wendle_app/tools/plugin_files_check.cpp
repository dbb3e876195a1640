// A plugin's script asking the user for files in wendle's real window,
// tried as a new user would, with the keyboard alone, through the real
// start-up in a throwaway home whose configuration folder holds one plugin
// approved to pick and save files:
// - the picker comes up titled "Choose a logo", offering png, the path
//   line ready for typing; a path typed and Enter hand the script the file,
//   whose name it logs;
// - a second picker closed with Escape gives the script nothing;
// - the save dialog suggests "copy.png"; Enter writes the picked file's
//   bytes there, and the script logs the name it was told.
//   wendle_app_checks plugin_files OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_pick.png and OUT-PREFIX_save.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/journal.hpp"
#include "window_checks.hpp"

namespace plugin_files_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* FILES_OWN_DISPLAY = "WENDLE_PLUGIN_FILES_CHECK_OWN_DISPLAY";
constexpr char const* FILES_PLUGIN = "acme.logos";
constexpr std::string_view LOGO_BYTES = "\x89PNG\r\n\x1a\n a logo";

constexpr char const* FILES_SCRIPT = R"(use wendle::{log, files};
pub fn load() {
    let first = files::pick(#{ title: "Choose a logo", filters: ["png"] });
    let id = match first {
        Some(p) => { log::info(`Picked ${p.name}`); p.id }
        None => { log::info("Picked nothing"); return; }
    };
    match files::pick("Choose another") {
        Some(p) => log::info(`Picked ${p.name} as well`),
        None => log::info("Picked nothing more"),
    }
    let bytes = files::read_picked_bytes(id, "");
    match files::save(#{ title: "Save the logo", name: "copy.png", filters: ["png"] }, bytes.unwrap()) {
        Some(name) => log::info(`Saved ${name}`),
        None => log::info("Saved nothing"),
    }
}
)";

enum class FilesStage { Opening, Picking, Picked, Escaping, Saving, Saved, Done };

class FilesDriver final : public Staged<FilesStage> {
public:
    using Staged::Staged;

private:
    static bool logged(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == FILES_PLUGIN && entry.message == message;
        }) > 0;
    }

    /// The picker up now, when its title is `title`.
    wendle_app::app::FolderAsk const* picker(std::string_view title) const
    {
        auto const& asking = m_app->asking();
        return asking && asking->title == title ? &*asking : nullptr;
    }

    static fs::path home() { return fs::path(std::getenv("HOME")); }

    /// How long a stage's state holds before its shot: focus rings and
    /// fades have come to rest by then.
    static constexpr double SETTLE = 0.5;

    void step(gui::Context& ctx) override
    {
        gui::Id const line = gui::id::make("folder-picker-line");
        gui::Id const name = gui::id::make("folder-picker-name");
        switch (m_stage) {
        case FilesStage::Opening: {
            wendle_app::app::FolderAsk const* ask = opened() ? picker("Choose a logo") : nullptr;
            // The keys go once the path line has had them for two frames.
            if (waiting_for(steady(ask && gui::has_focus(ctx, line))))
                return;
            if (ask && !rested(ctx, SETTLE))
                return;
            check(ask != nullptr, "the script's pick puts up the picker titled “Choose a logo”");
            if (!ask)
                return next(FilesStage::Done);
            check(ask->extension == std::optional<std::string>("png")
                    && ask->filter == std::optional<std::string>("Files"),
                "the picker offers the script's filter, png");
            check(gui::has_focus(ctx, line), "the path line has the keys, so a path can be typed at once");
            screenshot(ctx, "pick");
            next(FilesStage::Picking);
            return;
        }
        case FilesStage::Picking:
            m_hands.run({ focus(), "key ctrl+a", "type --delay 20 '" + (home() / "pictures/logo.png").string() + "'",
                "key Return" });
            next(FilesStage::Picked);
            return;
        case FilesStage::Picked: {
            bool const told = logged("Picked logo.png");
            wendle_app::app::FolderAsk const* again = picker("Choose another");
            if (waiting_for(told && steady(again && gui::has_focus(ctx, line))))
                return;
            check(told, "the path typed and Enter hand the script the file, whose name it logs");
            check(again != nullptr, "its second pick puts up another picker");
            m_hands.run({ focus(), "key Escape" });
            next(FilesStage::Escaping);
            return;
        }
        case FilesStage::Escaping: {
            bool const none = logged("Picked nothing more");
            wendle_app::app::FolderAsk const* save = picker("Save the logo");
            if (waiting_for(none && steady(save && gui::has_focus(ctx, name))))
                return;
            if (save && !rested(ctx, SETTLE))
                return;
            check(none, "Escape closes the picker and the script gets None");
            check(save && save->mode == wendle_app::app::FolderAsk::Mode::Save && save->name == "copy.png",
                "the save dialog suggests the script's name");
            screenshot(ctx, "save");
            next(FilesStage::Saving);
            return;
        }
        case FilesStage::Saving:
            m_hands.run({ focus(), "key Return" });
            next(FilesStage::Saved);
            return;
        case FilesStage::Saved: {
            bool const told = logged("Saved copy.png");
            if (waiting_for(told))
                return;
            check(told, "Enter saves, and the script is told the file's name");
            check(read_file(home() / "copy.png") == LOGO_BYTES, "the picked file's bytes are written where chosen");
            check(!m_app->asking().has_value(), "no dialog is left up");
            next(FilesStage::Done);
            return;
        }
        case FilesStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_files_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write("pictures/logo.png", LOGO_BYTES);
    (void)home.dir.write("pictures/notes.txt", "not a picture");
    std::string const folder = std::string(".config/wendle/plugins/") + FILES_PLUGIN;
    (void)home.dir.write(folder + "/plugin.toml",
        std::string("id = \"") + FILES_PLUGIN
            + "\"\nname = \"Logos\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
              "permissions = [\"files.pick\", \"files.save\"]\n");
    (void)home.dir.write(folder + "/main.rn", FILES_SCRIPT);
    // Approved already, so the launch itself starts the script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        std::string("[plugins.\"") + FILES_PLUGIN
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"files.pick\", \"files.save\"]\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<FilesDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_files_checks

int wendle_check::plugin_files_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_files OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_files_checks::FILES_OWN_DISPLAY },
        plugin_files_checks::run_files_check);
}
