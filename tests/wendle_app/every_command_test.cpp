// Every command the palette lists, chosen in it as a user chooses it, in a
// throwaway vault, with nothing open, over a note, a board and a drawing:
// each changes something the check can see (the window's picture, a file of
// the home, the clipboard, a program started for it, the window closing) or
// says why it can't under its own name; none does nothing in silence. The
// list is the palette's own, so a command added later is run here too. A
// command that has words of its own for what it did, or for why it can't,
// says them as well, whatever else it changed.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "opened.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/settings.hpp"

namespace every_command_tests {

namespace fs = std::filesystem;
namespace pa = wendle_ui::palette::action;

enum class Front : std::uint8_t { Nothing, Note, Board, Drawing };

char const* name_of(Front front)
{
    switch (front) {
    case Front::Nothing:
        return "nothing open";
    case Front::Note:
        return "a note";
    case Front::Board:
        return "a board";
    case Front::Drawing:
        return "a drawing";
    }
    return "";
}

wendle_test::Files const VAULT = {
    { "Welcome.md",
        "# Welcome\n\nA first line with a link to [[Ideas]] here.\n\n"
        "| a | b |\n| - | - |\n| 1 | 2 |\n" },
    { "Journal/Ideas.md", "# Ideas\n\n- [ ] plant the seeds\n" },
    { "Plan.canvas",
        R"({"nodes":[{"id":"a","type":"text","text":"Seeds","x":0,"y":0,"width":200,"height":80}],"edges":[]})" },
    { "Sketch.excalidraw",
        R"({"type":"excalidraw","elements":[{"type":"rectangle","id":"r","x":0,"y":0,"width":100,"height":50}]})" },
    { "Templates/Daily.md", "# {{date}}\n" },
};

// The programs the window hands things to (the file manager, the browser,
// the printer), as stand-ins on the search path that do nothing: a start is
// counted where it is made.
struct Programs {
    std::string was = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

    explicit Programs(fs::path const& bin)
    {
        fs::create_directories(bin);
        for (char const* name : { "xdg-open", "dbus-send", "lp", "lpr", "gio", "wendle" }) {
            fs::path const script = bin / name;
            std::ofstream(script) << "#!/bin/sh\nexit 0\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        std::string const path = bin.string() + ":" + was;
        setenv("PATH", path.c_str(), 1);
    }
    ~Programs() { setenv("PATH", was.c_str(), 1); }
    Programs(Programs const&) = delete;
    Programs& operator=(Programs const&) = delete;
};

// Every file under the home folder, the vault and the configuration, by a
// hash of its bytes.
std::map<std::string, std::uint64_t> files_under(fs::path const& root, fs::path const& leave_out)
{
    // What waits to be written is written first.
    (void)wendle_core::later::wait();
    std::map<std::string, std::uint64_t> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->path() == leave_out) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error))
            files[fs::relative(it->path(), root).string()]
                = wendle_shared::hash::fnv1a_64(wendle_test::read_file(it->path()));
    }
    return files;
}

// The frame's picture as the renderer is handed it.
std::uint64_t picture_of(gui::headless::Headless const& headless)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](void const* data, std::size_t size) {
        auto const* bytes = static_cast<unsigned char const*>(data);
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (auto const& primitive : headless.primitives()) {
        mix(&primitive.clip_rect, sizeof(primitive.clip_rect));
        if (auto const* mesh = std::get_if<gui::mesh::Mesh>(&primitive.primitive)) {
            mix(&mesh->texture_id, sizeof(mesh->texture_id));
            mix(mesh->vertices.data(), mesh->vertices.size() * sizeof(mesh->vertices[0]));
            mix(mesh->indices.data(), mesh->indices.size() * sizeof(mesh->indices[0]));
        }
    }
    return h;
}

struct Seen {
    std::uint64_t picture = 0;
    std::map<std::string, std::uint64_t> files;
    std::string clipboard;
    std::uint64_t started = 0;
    std::size_t addresses = 0;
    // What the frames asked of the window itself: full screen, a paste.
    std::size_t window_asked = 0;
    bool quitting = false;

    bool operator==(Seen const&) const = default;
};

// What differs between two looks, for a failure's message.
std::string differences(Seen const& a, Seen const& b)
{
    std::string out;
    if (a.picture != b.picture)
        out += " the picture;";
    for (auto const& [path, hash] : b.files) {
        auto const was = a.files.find(path);
        if (was == a.files.end() || was->second != hash)
            out += " " + path + ";";
    }
    for (auto const& [path, hash] : a.files) {
        if (!b.files.contains(path))
            out += " gone " + path + ";";
    }
    if (a.clipboard != b.clipboard)
        out += " the clipboard;";
    if (a.started != b.started || a.addresses != b.addresses)
        out += " a program started;";
    if (a.window_asked != b.window_asked)
        out += " the window was asked;";
    if (a.quitting != b.quitting)
        out += " quitting;";
    return out;
}

struct Window : wendle_test::Opened {
    double clock = 1.0;
    Programs programs { home.path() / "bin" };
    std::vector<std::string> addresses;
    std::size_t window_asked = 0;

    explicit Window(Front front)
        : Opened(VAULT)
    {
        app->stand_ins().open_url = [this](std::string const& address) {
            addresses.push_back(address);
            return true;
        };
        // Still and steady, the window comes to rest between commands.
        app->settings_mut().caret_blink = false;
        app->settings_mut().motion = wendle_ui::settings::Motion::Off;
        wendle_ui::anim::SETTING.store(static_cast<std::uint8_t>(wendle_ui::settings::Motion::Off));
        switch (front) {
        case Front::Nothing:
            break;
        case Front::Note:
            open("Welcome.md");
            break;
        case Front::Board:
            open("Plan.canvas");
            break;
        case Front::Drawing:
            app->open_looking(notes / "Sketch.excalidraw", true);
            break;
        }
        settle();
        // The palette opened and let go, as before every choice in it: what
        // the choice itself changes is what is left to see.
        app->open_palette(">");
        frame();
        frame([&](gui::Context& ctx) { app->palette_answer(ctx, pa::Close {}); });
        settle();
    }

    void frame(std::function<void(gui::Context&)> const& before = {}, double step = 1.0 / 60.0)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            app->update(ctx);
        });
        window_asked += headless.output().viewport_commands.size();
    }
    // The frames the window asks for, its clock going to each, until it rests.
    void settle()
    {
        for (int i = 0; i < 600 && headless.output().repaint_delay != gui::output::NO_REPAINT; ++i)
            frame({}, std::max(headless.output().repaint_delay, 1.0 / 60.0));
        frame();
    }
    Seen seen()
    {
        return { picture_of(headless), files_under(home.path(), home.path() / "bin"), headless.clipboard(),
            wendle_app::app::launch::started(), addresses.size(), window_asked, app->quitting() };
    }
    // What the window has said so far: its message and its notices.
    std::vector<std::string> said()
    {
        std::vector<std::string> out;
        if (app->toast())
            out.push_back(app->toast()->first);
        if (app->notices()) {
            for (wendle_ui::notices::Kept const& kept : app->notices()->kept())
                out.push_back(wendle_ui::notices::log_message(kept.notice));
        }
        return out;
    }
};

// What a command says, with what in front; a command missing here may say
// anything, so long as it says it.
struct Told {
    std::string_view id;
    std::vector<Front> fronts;
    std::string_view words;
};

std::vector<Told> const TOLD = [] {
    std::vector<Front> const all { Front::Nothing, Front::Note, Front::Board, Front::Drawing };
    std::vector<Front> const no_note { Front::Nothing, Front::Board, Front::Drawing };
    std::vector<Front> const no_board { Front::Nothing, Front::Note, Front::Drawing };
    std::vector<Told> rows {
        { "vault.reload", all, "Reloaded the vault" },
        { "note.empty_deleted", all, "Nothing's been deleted lately" },
        { "tabs.reopen_closed", all, "No closed tabs to reopen" },
        { "template.insert", no_note, "Open a note to put a template in" },
        { "note.copy_path", { Front::Note }, "Copied path" },
        { "note.copy_markdown", { Front::Note }, "Copied its markdown" },
        { "note.copy_plain_markdown", { Front::Note }, "Copied as plain markdown" },
        { "note.link_titles", { Front::Note }, "There are no bare web addresses in this note" },
        { "note.favourite", { Front::Note }, "\u201cWelcome\u201d is in your favourites" },
    };
    for (std::string_view id : { "note.duplicate", "note.copy_path", "note.copy_markdown", "note.copy_plain_markdown",
             "note.export_page", "note.export_markdown", "note.print", "note.reveal", "note.show_in_sidebar",
             "note.favourite", "tabs.close_others", "note.link_titles" })
        rows.push_back({ id, no_note, "Open a note first" });
    for (std::string_view id : { "board.tool.select", "board.tool.hand", "board.tool.text", "board.tool.group",
             "board.tool.arrow", "board.export" })
        rows.push_back({ id, no_board, "Open a board first" });
    return rows;
}();

class EveryCommand : public testing::TestWithParam<Front> { };

TEST_P(EveryCommand, ChangesSomethingOrSaysWhyNotUnderItsName)
{
    Front const front = GetParam();
    std::vector<wendle_ui::commands::PaletteCommand> const commands = Window(front).app->palette_commands();
    ASSERT_GT(commands.size(), 100u) << "the palette lists the application's own commands";
    for (Told const& told : TOLD) {
        EXPECT_TRUE(std::ranges::any_of(commands, [&](auto const& command) { return command.id == told.id; }))
            << told.id << " is listed";
    }
    {
        // The check sees no change where nothing was chosen.
        Window idle(front);
        Seen const before = idle.seen();
        idle.frame();
        idle.settle();
        Seen const after = idle.seen();
        ASSERT_TRUE(after == before) << "a window left alone stays as it was:" << differences(before, after);
    }
    std::vector<std::string> silent;
    std::vector<std::string> unnamed;
    std::vector<std::string> untold;
    for (wendle_ui::commands::PaletteCommand const& command : commands) {
        SCOPED_TRACE(command.id);
        Window w(front);
        Seen const before = w.seen();
        std::vector<std::string> const said_before = w.said();
        w.app->open_palette(">");
        w.frame();
        w.frame([&](gui::Context& ctx) { w.app->palette_answer(ctx, pa::Run { command.id }); });
        w.settle();
        Seen const after = w.seen();
        std::vector<std::string> said = w.said();
        std::erase_if(
            said, [&](std::string const& line) { return std::ranges::find(said_before, line) != said_before.end(); });
        for (Told const& told : TOLD) {
            if (told.id != command.id || std::ranges::find(told.fronts, front) == told.fronts.end())
                continue;
            if (std::ranges::none_of(
                    said, [&](std::string const& line) { return line.find(told.words) != std::string::npos; }))
                untold.push_back(command.id + ": " + std::string(told.words)
                    + " (said: " + (said.empty() ? std::string("nothing") : said.front()) + ")");
        }
        if (after != before)
            continue;
        // Only words: they must say which command can't act, and why.
        if (said.empty())
            silent.push_back(command.id + " (" + command.title + ")");
        else if (std::ranges::none_of(
                     said, [&](std::string const& line) { return line.find(command.title) != std::string::npos; }))
            unnamed.push_back(command.id + " (" + command.title + "): " + said.front());
    }
    EXPECT_EQ(silent, std::vector<std::string> {})
        << "with " << name_of(front) << ", these did nothing and said nothing";
    EXPECT_EQ(unnamed, std::vector<std::string> {})
        << "with " << name_of(front) << ", these changed nothing and said so without their name";
    EXPECT_EQ(untold, std::vector<std::string> {}) << "with " << name_of(front) << ", these didn't say their words";
}

INSTANTIATE_TEST_SUITE_P(Fronts, EveryCommand,
    testing::Values(Front::Nothing, Front::Note, Front::Board, Front::Drawing),
    [](testing::TestParamInfo<Front> const& info) {
        std::string name = name_of(info.param);
        std::erase(name, ' ');
        return name;
    });

} // namespace every_command_tests
