// What the application fetches from the web, in wendle's real window, from
// web servers of the check's own on 127.0.0.1 (the network threads let
// loopback through for this check only, and the video service's picture
// host is mapped there): a bare link pasted into a note (xclip and a Ctrl+V
// that xdotool types) becomes a link named after its page, and a note
// holding a video's address shows the still picture the server sends.
//   wendle_app_checks fetched OUT-PREFIX --theme dark|light
// Leaves OUT-PREFIX_titled.png and OUT-PREFIX_video.png to look at. Takes a
// display of its own (Xvfb), so the clipboard is its alone. Exits 77 (a
// skip for CTest) without a display, xdotool, xclip or python3, 1 when a
// check fails.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/access.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/fetch_fixture.hpp"
#include "window_checks.hpp"

namespace fetched_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_FETCHED_CHECK_OWN_DISPLAY";
constexpr std::string_view VIDEO_ID = "aqz-KE-bpKQ";

enum class Stage { Opening, Pasting, Titled, Video, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fetch_fixture::Servers& servers() const { return fetch_fixture::servers(); }
    std::string page() const { return servers().at("/page"); }

    std::string text() const
    {
        auto const* tab = m_app->front_tab();
        return tab && tab->editor ? tab->editor->document.text().to_string() : std::string();
    }

    std::optional<gui::Rect> line(gui::Context& ctx, std::size_t at) const
    {
        auto const* tab = m_app->front_tab();
        if (!tab || !tab->editor)
            return std::nullopt;
        gui::Id const editor { tab->editor->id };
        gui::accessibility::Node const* node = gui::access_node(ctx, wendle_editor::access::run_id(editor, at, 0, 0));
        if (!node || node->bounds.width() <= 0.0f)
            return std::nullopt;
        return node->bounds;
    }

    bool thumbnail_ready() const
    {
        std::string const key = "https://i.ytimg.com/vi/" + std::string(VIDEO_ID) + "/mqdefault.jpg";
        auto const* entry = m_app->images().entry(key);
        return entry && std::holds_alternative<wendle_ui::images::entry::Ready>(*entry);
    }

    void reach_the_servers()
    {
        auto const reach = std::make_shared<wendle_script::net::Reach const>(servers().reach());
        m_app->set_page_fetch(wendle_app::app::network_titles(reach, nullptr));
        // The still picture's address names the service's host on 443; the
        // port is the server's.
        auto const pictures = wendle_app::app::picture_fetcher(reach);
        int const port = servers().secure;
        m_app->images_mut().set_fetcher([pictures, port](std::string_view url) {
            std::string moved(url);
            std::size_t const host_end = moved.find('/', std::string_view("https://").size());
            moved.insert(host_end, ":" + std::to_string(port));
            return pictures(moved);
        });
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            reach_the_servers();
            // What the window did with the address, for a failure.
            m_app->set_trace([this](std::string_view what) {
                if (what.find("title") != std::string_view::npos)
                    m_titles += " " + std::string(what) + ";";
            });
            m_app->open_looking(m_notes / "Reading.md", true);
            next(Stage::Pasting);
            return;
        case Stage::Pasting: {
            std::optional<gui::Rect> const place = line(ctx, 2);
            if (waiting_for(place.has_value()))
                return;
            check(place.has_value(), "the note shows its line to paste after");
            std::string const copy = "printf %s '" + page() + "' | xclip -selection clipboard";
            check(std::system(copy.c_str()) == 0, "xclip holds the page's address");
            if (place)
                m_hands.run({ focus(), at(place->center()), "sleep 0.3", "click 1", "sleep 0.3", "key ctrl+End",
                    "key space", "key ctrl+v", "sleep 0.3" });
            next(Stage::Titled);
            return;
        }
        case Stage::Titled: {
            std::string const titled = "[Kettle notes](" + page() + ")";
            bool const named = text().find(titled) != std::string::npos;
            // SDL gives the clipboard's owner (xclip) a second to answer; on
            // a loaded machine it may answer later and the paste bring
            // nothing, so Ctrl+V goes again while the note lacks the address.
            if (!named && text().find(page()) == std::string::npos && m_pastes < 12 && waited(10.0 * m_pastes)) {
                ++m_pastes;
                m_hands.run({ focus(), "key ctrl+v", "sleep 0.3" });
                return;
            }
            if (waiting_for(named))
                return;
            check(named, "the pasted address becomes a link named after its page (" + m_titles + "): " + text());
            screenshot(ctx, "titled");
            m_app->open_looking(m_notes / "Video.md", true);
            next(Stage::Video);
            return;
        }
        case Stage::Video:
            if (waiting_for(thumbnail_ready() && waited(0.5)))
                return;
            check(thumbnail_ready(), "the video's still picture came from its host and was decoded");
            screenshot(ctx, "video");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    int m_pastes = 1;
    std::string m_titles;
};

int run_check(Arguments const& args)
{
    if (!fetch_fixture::servers().up()) {
        std::puts("SKIP: the web servers didn't start (python3 and openssl are needed)");
        return SKIP;
    }
    Home const home(std::nullopt, "welcome_seen\ttrue\nmode\t" + args.get("--theme") + "\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Reading.md", std::ios::binary) << "# Reading\n\nTo read later:";
    std::ofstream(home.notes / "Video.md", std::ios::binary)
        << "# Watch\n\nhttps://www.youtube.com/watch?v=" << VIDEO_ID << "\n\nThe still picture above.\n";
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace fetched_checks

int wendle_check::fetched_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks fetched OUT-PREFIX --theme dark|light",
            .own_display = fetched_checks::OWN_DISPLAY,
            .needs = { "xdotool", "xclip" } },
        fetched_checks::run_check);
}
