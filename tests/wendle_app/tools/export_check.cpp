// A note saved as a web page from wendle's real window, keyboard only, keys
// synthesized by xdotool: the palette's "Export as a web page…" on a note
// titled Trip stored as trip-notes.md offers "trip-notes.html" in the
// picker, out of the vault, Enter saves it there, and the page holds its
// picture as a data address and is titled after the note, and a notice says
// so:
//   wendle_app_checks export OUT-PREFIX --theme dark|light
// Leaves OUT-PREFIX_picker.png and OUT-PREFIX_exported.png to look at.
// Takes a display of its own (Xvfb). Exits 77 (a skip for CTest)
// without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sodium.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/notices.hpp"
#include "window_checks.hpp"

namespace export_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_EXPORT_CHECK_OWN_DISPLAY";
constexpr char const* COMMAND = "Export as a web page";
// One blue pixel.
constexpr char const* DOT
    = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

enum class Stage { Opening, Typed, Picking, Saved, Told, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    // Where the picker offered to save it: out of the vault.
    fs::path m_page;
    fs::path const& page() const { return m_page; }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "trip-notes.md", true);
            m_hands.run(
                { focus(), "key ctrl+shift+p", "await palette", std::string("type --delay 50 '") + COMMAND + "'" });
            next(Stage::Typed);
            return;
        case Stage::Typed: {
            std::optional<std::size_t> const row = palette_row(*m_app, std::string(COMMAND) + "\u2026");
            if (waiting_for(row.has_value() && !m_hands.busy()))
                return;
            check(row.has_value(), "the palette offers \"Export as a web page…\"");
            std::vector<std::string> hands;
            for (std::size_t i = 0; i < row.value_or(0); ++i)
                hands.push_back("key Down");
            hands.insert(hands.end(), { "sleep 0.2", "key Return" });
            m_hands.run(std::move(hands));
            next(Stage::Picking);
            return;
        }
        case Stage::Picking: {
            bool const asking = m_app->asking() && m_app->asking()->name == "trip-notes.html";
            if (waiting_for(steady(asking) && !m_hands.busy()))
                return;
            check(asking, "the picker offers the note file's name, trip-notes.html");
            if (asking) {
                m_page = m_app->asking()->folder / "trip-notes.html";
                check(!m_page.string().starts_with(m_notes.string()), "the picker offers a place out of the vault");
            }
            screenshot(ctx, "picker");
            m_hands.run({ "sleep 0.3", "key Return" });
            next(Stage::Saved);
            return;
        }
        case Stage::Saved: {
            bool const saved = fs::exists(page()) && !m_app->asking();
            if (waiting_for(saved && !m_hands.busy()))
                return;
            check(saved, "Enter in the picker saves the page");
            std::string const html = read_file(page());
            check(html.find("<title>Trip</title>") != std::string::npos, "the page is titled after the note");
            check(html.find(std::string("data:image/png;base64,") + DOT) != std::string::npos,
                "the picture is carried in the page");
            check(html.find("src=\"dot.png") == std::string::npos && html.find("href=\"dot.png") == std::string::npos,
                "the page refers to no file of the vault");
            next(Stage::Told);
            return;
        }
        case Stage::Told: {
            // The notice that offers to open the page, once it has faded in
            // by the window's own clock.
            bool told = false;
            bool still = false;
            if (m_app->notices()) {
                for (wendle_ui::notices::Shown const& toast : m_app->notices()->shown()) {
                    if (toast.notice.title != std::optional<std::string>("Exported as a web page"))
                        continue;
                    told = true;
                    still = ctx.input().time >= toast.at + wendle_ui::notices::FADE_IN;
                }
            }
            if (waiting_for(steady(told && still)))
                return;
            check(told, "a notice says \"Exported as a web page\"");
            screenshot(ctx, "exported");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    Home const home(std::nullopt, "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    std::string dot(std::strlen(DOT), '\0');
    std::size_t length = 0;
    (void)sodium_base642bin(reinterpret_cast<unsigned char*>(dot.data()), dot.size(), DOT, std::strlen(DOT), nullptr,
        &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    dot.resize(length);
    (void)home.dir.write("Notes/dot.png", dot);
    (void)home.dir.write("Notes/trip-notes.md", "---\ntitle: Trip\n---\n# Away\n\nA blue dot:\n\n![[dot.png]]\n");
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX") }), TOP_LEFT);
}

} // namespace export_checks

int wendle_check::export_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks export OUT-PREFIX --theme dark|light",
            .own_display = export_checks::OWN_DISPLAY },
        export_checks::run_check);
}
