// Mermaid diagrams through the diagram helper: a Node program driving the
// Mermaid library in a headless browser page. The helper, and with it the
// browser, starts with the first diagram and stops after a minute without
// one; a page that hangs or a browser that dies is killed by its pid and
// started afresh for the next diagram.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/helpers/tools.hpp"

namespace wendle_ui::diagrams {

namespace {

    // Which of Mermaid's theme settings takes which block colour: every
    // colour a diagram is painted with comes from the application's theme.
    constexpr ThemeSetting SETTINGS[] = {
        { "lineColor", &DiagramColors::text_faint },
        { "signalColor", &DiagramColors::text_faint },
        { "defaultLinkColor", &DiagramColors::text_faint },
        { "transitionColor", &DiagramColors::text_faint },
        { "primaryBorderColor", &DiagramColors::text_faint },
        { "nodeBorder", &DiagramColors::text_faint },
        { "clusterBorder", &DiagramColors::text_faint },
        { "primaryColor", &DiagramColors::raised },
        { "mainBkg", &DiagramColors::raised },
        { "actorBkg", &DiagramColors::raised },
        { "labelBoxBkgColor", &DiagramColors::raised },
        { "secondaryColor", &DiagramColors::code_bg },
        { "clusterBkg", &DiagramColors::code_bg },
        { "noteBkgColor", &DiagramColors::code_bg },
        { "sectionBkgColor", &DiagramColors::code_bg },
        { "primaryTextColor", &DiagramColors::text },
        { "textColor", &DiagramColors::text },
        { "nodeTextColor", &DiagramColors::text },
        { "actorTextColor", &DiagramColors::text },
        { "background", &DiagramColors::bg },
        { "edgeLabelBackground", &DiagramColors::bg },
        { "labelBackground", &DiagramColors::bg },
        { "titleColor", &DiagramColors::heading },
        { "pieTitleTextColor", &DiagramColors::heading },
        { "loopTextColor", &DiagramColors::heading },
        { "noteTextColor", &DiagramColors::text_muted },
        { "tertiaryColor", &DiagramColors::tint },
        { "actorBorder", &DiagramColors::accent },
    };

    /// The browser the pages are drawn in: Debian's own build, never one
    /// downloaded.
    std::optional<std::string> browser_program()
    {
        std::error_code error;
        if (std::filesystem::is_regular_file("/usr/lib/chromium/chromium", error))
            return "/usr/lib/chromium/chromium";
        char const* path = std::getenv("PATH");
        std::string_view rest = path ? path : "";
        while (!rest.empty()) {
            std::size_t const colon = rest.find(':');
            std::string_view const folder = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
            if (!folder.starts_with('/'))
                continue;
            std::string const candidate = std::string(folder) + "/chromium";
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return std::nullopt;
    }

    /// What starting the browser and loading the library into its page may
    /// take beyond drawing (much more on a busy machine than on an idle one).
    constexpr std::chrono::milliseconds BROWSER_START { 60000 };

    double steady_seconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    struct Browser {
        std::unique_ptr<helpers::Helper> helper;
        /// The browser's pid as the helper last told it.
        std::atomic<int> browser { 0 };
        /// A helper runs (or may): the idle check has something to stop.
        std::atomic<bool> running { false };
        std::atomic<double> last_used { 0.0 };
        std::mutex clock_mutex;
        std::function<double()> clock = steady_seconds;

        double now()
        {
            std::lock_guard lock(clock_mutex);
            return clock();
        }

        void kill_browser()
        {
            if (int const pid = browser.exchange(0); pid > 0)
                ::kill(pid, SIGKILL);
        }
    };

    /// Set once the browser's record is made: the upkeep and the pids ask
    /// without making one.
    std::atomic<Browser*> MADE { nullptr };

    Browser& browser()
    {
        // Never destroyed: a detached render worker may still be asking at
        // exit; the helper sees its input close and takes the browser down.
        static Browser* const b = [] {
            auto* made = new Browser;
            std::optional<std::string> const program = browser_program();
            std::string const profile
                = helpers::private_folder("wendle-browser-").value_or("/nonexistent/wendle-browser");
            helpers::Rights rights;
            rights.child_processes = true;
            rights.reads = { program.value_or("/nonexistent/chromium"), profile + "/" };
            rights.writes = { profile + "/" };
            // The browser's sandbox can't run as root; anyone else keeps it.
            rights.args = { program.value_or("/nonexistent/chromium"), profile, ::geteuid() == 0 ? "0" : "1" };
            helpers::Launch launch = helpers::node_launch("mermaid.js", "Diagrams", rights);
            launch.check = [found = program.has_value()]() -> std::optional<std::string> {
                if (std::optional<std::string> why = helpers::missing("mermaid.js", "Diagrams"))
                    return why;
                if (!found)
                    return "Diagrams need Chromium, and it isn't installed";
                return helpers::node_unavailable("node", "Diagrams");
            };
            made->helper = std::make_unique<helpers::Helper>(std::move(launch), std::chrono::milliseconds(10000));
            MADE = made;
            return made;
        }();
        return *b;
    }

    std::optional<nlohmann::json> ask(nlohmann::json request)
    {
        Browser& b = browser();
        b.running = true;
        // With no browser running this request starts one, which takes
        // longer than drawing.
        std::chrono::milliseconds const extra
            = b.browser.load() > 0 ? std::chrono::milliseconds::zero() : BROWSER_START;
        std::optional<nlohmann::json> answer = b.helper->ask(std::move(request), extra);
        b.last_used = b.now();
        if (!answer) {
            // The helper was killed (it hung or died): its browser goes too.
            b.kill_browser();
            return std::nullopt;
        }
        if (auto const pid = answer->find("browser"); pid != answer->end() && pid->is_number_integer())
            b.browser = pid->get<int>();
        return answer;
    }

} // namespace

std::span<ThemeSetting const> mermaid_settings()
{
    return SETTINGS;
}

std::string hex(Rgb color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

bool Mermaid::draws(std::string_view lang) const
{
    return wendle_shared::ascii::equals_ignoring_case(lang, "mermaid");
}

Rendered Mermaid::render(std::string_view source, RenderArgs const& args) const
{
    if (wendle_shared::utf8::trim(source).empty() || source.size() > (1u << 20))
        return tl::unexpected(std::string(NOT_A_DIAGRAM));
    nlohmann::json variables = nlohmann::json::object();
    for (ThemeSetting const& setting : SETTINGS)
        variables[setting.name] = hex(args.colors.*setting.color);
    std::optional<nlohmann::json> const answer = ask({
        { "source", std::string(source) },
        { "theme", args.colors.dark ? "dark" : "default" },
        { "variables", std::move(variables) },
    });
    if (!answer) {
        if (std::optional<std::string> why = browser().helper->unavailable())
            return tl::unexpected(std::move(*why));
        return tl::unexpected(std::string(NOT_A_DIAGRAM));
    }
    auto const svg = answer->find("svg");
    if (svg == answer->end() || !svg->is_string())
        return tl::unexpected(std::string(NOT_A_DIAGRAM));
    std::optional<std::string> safe = safe_svg(svg->get<std::string>());
    if (!safe)
        return tl::unexpected(std::string(NOT_A_DIAGRAM));
    return std::move(*safe);
}

namespace mermaid_helper {

    void stop_when_idle()
    {
        Browser* const made = MADE.load(std::memory_order_acquire);
        if (!made || !made->running.load(std::memory_order_relaxed))
            return;
        Browser& b = *made;
        if (b.now() - b.last_used.load() < IDLE_SECONDS)
            return;
        if (b.helper->try_stop([&] { b.kill_browser(); }))
            b.running = false;
    }

    void set_clock(std::function<double()> clock)
    {
        Browser& b = browser();
        std::lock_guard lock(b.clock_mutex);
        b.clock = clock ? std::move(clock) : std::function<double()>(steady_seconds);
    }

    void set_timeout(std::chrono::milliseconds timeout)
    {
        browser().helper->set_timeout(timeout);
    }

    int pid()
    {
        Browser* const made = MADE.load(std::memory_order_acquire);
        return made ? static_cast<int>(made->helper->pid()) : 0;
    }

    int browser_pid()
    {
        Browser* const made = MADE.load(std::memory_order_acquire);
        return made ? made->browser.load() : 0;
    }

    bool stall_for_testing()
    {
        return ask({ { "stall", true } }).has_value();
    }

} // namespace mermaid_helper

} // namespace wendle_ui::diagrams
