// Building the application object: every step in a fixed order, each on the
// UI thread, none able to fail the construction.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gui/context.hpp"
#include "gui/platform/selection.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/app_build_steps.hpp"
#include "wendle_app/app/board_export.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/side_panel_steps.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/painting.hpp"
#include "wendle_app/start.hpp"
#include "wendle_editor/board/export.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_perf/watchdog.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/math.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_perf::Clock;
using wendle_perf::Since;

namespace {

    void report_stall(std::string const& text)
    {
        WENDLE_ERROR("wendle::perf", text);
    }

    // A file manager's copy brings its file list with it; pasted text that
    // only names files doesn't.
    bool clipboard_offers(std::string_view form)
    {
        wendle_shared::Result<bool> const offered
            = gui::platform::selection::offers(form, std::chrono::milliseconds(250));
        return offered && *offered;
    }

    float clamped_or(std::optional<float> value, float low, float high, float otherwise)
    {
        return value ? std::clamp(*value, low, high) : otherwise;
    }

} // namespace

void AppBuildSteps::trace_step(WendleApp const& app, int number, std::string_view what)
{
    if (app.m_trace)
        app.m_trace(std::to_string(number) + " " + std::string(what));
}

/// Builds the application object in the window's creator: looks, fonts,
/// settings and session, registries, the device id, then the start vault
/// opened, plugins read and started, a preview screen set up. `fonts`
/// lets it load the system's font files; `config` lets it use the
/// configuration folder. Never fails, but for a record folder that can't
/// be made: that ends the process with status 1.
std::unique_ptr<WendleApp> WendleApp::new_in(gui::Context& ctx, Launch launch, bool fonts, bool config, Trace trace)
{
    auto app = std::make_unique<WendleApp>(std::move(launch));
    app->m_trace = std::move(trace);
    app->build(ctx, fonts, config);
    app->m_trace = nullptr;
    return app;
}

void WendleApp::build(gui::Context& ctx, bool fonts, bool config)
{
    Since const setting_up { Clock::now() };
    AppBuildSteps::trace_step(*this, 1, "take the instant");

    AppBuildSteps::trace_step(*this, 2, "board painter");
    (void)wendle_ui::images::BOARD_SVG.set(&wendle_editor::board::export_::embedded);
    set_board_svg(&board_export::picture);

    AppBuildSteps::trace_step(*this, 3, "watchdog");
    wendle_perf::watch_this_thread(&report_stall);

    AppBuildSteps::trace_step(*this, 4, "dark theme");
    m_theme = wendle_ui::theme::Theme::dark();

    std::optional<fs::path> const config_dir = config ? wendle_ui::config::config_dir() : std::nullopt;
    AppBuildSteps::trace_step(*this, 5, "remember faces");
    if (config_dir)
        wendle_ui::fonts::remember_faces_in(*config_dir / "fonts");

    AppBuildSteps::trace_step(*this, 6, "install fonts");
    m_window_looks.fonts_installed
        = { {}, fonts ? wendle_ui::fonts::SystemFonts::Used : wendle_ui::fonts::SystemFonts::Unused };
    m_fonts = wendle_ui::fonts::install_picked(
        ctx, m_window_looks.fonts_installed.second, m_window_looks.fonts_installed.first);

    AppBuildSteps::trace_step(*this, 7, "read session");
    wendle_ui::config::Session session = config ? wendle_ui::config::load() : wendle_ui::config::Session {};

    AppBuildSteps::trace_step(*this, 8, "members");
    m_images = wendle_ui::images::Images(ctx);
    m_images.set_fetcher(app::picture_fetcher());
    wendle_ui::images::PERF_LOG.store(
        +[](std::string_view message) { WENDLE_DEBUG("wendle::perf", std::string(message)); });
    m_diagrams = wendle_ui::diagrams::Diagrams(ctx);
    m_measures = std::make_shared<wendle_ui::math::Measures>();
    if (auto highlighter = wendle_editor::highlight::Highlighter::create(ctx))
        m_highlighter = std::make_unique<wendle_editor::highlight::Highlighter>(std::move(*highlighter));
    else
        WENDLE_WARN("wendle_app::app", "Code blocks stay uncoloured: " + highlighter.error().message());
    m_embeds = std::make_unique<wendle_editor::embed::Embeds>();
    m_registries = Registries {};
    SidePanelSteps::give_panel_bodies(*this);
    m_notices = std::make_unique<wendle_ui::notices::Notices>(ctx);
    m_settings = config ? wendle_ui::settings::Settings::load() : wendle_ui::settings::Settings {};
    m_config_dir = config_dir;
    m_sidebar = wendle_ui::sidebar::Sidebar {};
    m_fs = std::make_shared<wendle_fs::disk::DiskFs>(fs::path());
    m_attaching = Attaching {};
    m_attaching.paste_picture = &attach::paste_image;
    m_attaching.import_file = &attach::import;
    m_attaching.clipboard_offers = &clipboard_offers;
    m_attaching.delivering_paste = [] { return false; };
    m_read_clipboard_text = &read_clipboard_text;
    m_search = Search {};
    m_sealing = Sealing {};
    m_noticing = Noticing {};
    m_harness = Harness {};
    m_repaint = ctx.repaint_signal();
    m_clipboard_desk->on_question([repaint = m_repaint] {
        if (repaint)
            repaint->request();
    });
    auto lazy_keychain = std::make_shared<keychain::Lazy>();
    m_keychain = lazy_keychain;

    AppBuildSteps::trace_step(*this, 9, "panel width and vaults");
    m_panel_width = clamped_or(session.panel_width, PANEL_MIN_WIDTH, PANEL_MAX_WIDTH, PANEL_WIDTH);
    m_recent_vaults = session.recent_vaults;
    m_window_looks.place = session.window;

    // Only a start that keeps files writes the id down: a preview leaves the
    // configuration folder as it found it, and still has an id for the run.
    bool const keeps_files = config && !m_launch.preview;
    // Asking the desktop for its Secret Service takes a bus round trip or
    // more; done now, on its own thread, the first kept vault key doesn't
    // wait for it in a frame.
    if (keeps_files)
        lazy_keychain->open_in_background();
    AppBuildSteps::trace_step(*this, 10, "device id");
    m_device_id = ::wendle_app::app::device_id(m_config_dir, keeps_files);

    AppBuildSteps::trace_step(*this, 11, "process-wide settings");
    wendle_app::logging::set_level(m_settings.log_detail);
    wendle_ui::anim::SETTING.store(static_cast<std::uint8_t>(m_settings.motion));
    m_notices->set_quiet(m_settings.quiet_notices);

    AppBuildSteps::trace_step(*this, 12, "look and fonts");
    apply_look(ctx);
    follow_fonts(ctx);

    AppBuildSteps::trace_step(*this, 13, "paint counter");
    ctx.add_plugin(std::make_shared<painting::PaintCount>());

    AppBuildSteps::trace_step(*this, 14, "commands and the graph");
    using wendle_ui::commands::CommandSpec;
    m_registries.commands.register_spec(CommandSpec("board.new", "Canvas", "New canvas"));
    m_registries.commands.register_spec(CommandSpec("drawing.new", "Drawing", "New drawing"));
    m_registries.views.register_kind("wendle.graph", "Graph",
        [](std::string_view state) { return std::make_unique<wendle_ui::graph::GraphView>(state); });
    m_registries.commands.register_spec(CommandSpec("view.open.wendle.graph", "Open", "Graph"));

    AppBuildSteps::trace_step(*this, 15, "sidebar");
    m_sidebar.width = clamped_or(session.sidebar_width, wendle_ui::sidebar::MIN_WIDTH, wendle_ui::sidebar::MAX_WIDTH,
        wendle_ui::sidebar::DEFAULT_WIDTH);
    m_sidebar.shown = session.sidebar_visible.value_or(true);
    m_sidebar.closed_sections = { session.sidebar_collapsed.begin(), session.sidebar_collapsed.end() };

    AppBuildSteps::trace_step(*this, 16, "harness flags");
    m_harness.preview = m_launch.preview.has_value();
    m_harness.keeps_files = keeps_files;
    m_harness.dev = m_launch.dev;

    AppBuildSteps::trace_step(*this, 17, "developer mode");
    set_developer(m_launch.dev || m_settings.developer);

    AppBuildSteps::trace_step(*this, 18, "start choice");
    auto chosen = choose_start(m_launch, session);
    if (!chosen) {
        std::string const text = "wendle: can't record there: " + chosen.error().message() + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    m_plugins.preview = std::move(chosen->preview_plugins);
    if (m_launch.preview) {
        m_harness.preview_data = chosen->preview_data;
        m_harness.trust = chosen->trust;
    }
    m_harness.recorder = std::move(chosen->recorder);

    // Older versions kept the tabs in the session file: they come over into
    // the remembered vault once, unless it has a workspace of its own.
    AppBuildSteps::trace_step(*this, 19, "session tabs");
    bool restore_session_tabs = false;
    if (!m_launch.preview && !chosen->vault_from_launch && chosen->vault && session.vault
        && fs::path(*session.vault) == *chosen->vault) {
        std::error_code error;
        restore_session_tabs = !fs::is_regular_file(*chosen->vault / ".wendle" / "workspace", error);
    }
    // Opening the vault saves the session: its older tabs are read first.
    if (restore_session_tabs)
        m_older_session = session;

    setting_up.starting("set wendle up");
    AppBuildSteps::trace_step(*this, 20, "recorded set wendle up");

    if (chosen->vault) {
        Since const opening { Clock::now() };
        AppBuildSteps::trace_step(*this, 21, "open the vault");
        set_vault(*chosen->vault);
        opening.starting("open the vault");
    }

    // A remote vault opens once its sign-in is read: its tabs come then.
    if (restore_session_tabs && !m_remotes.opening) {
        AppBuildSteps::trace_step(*this, 22, "restore the session's tabs");
        restore_tabs();
    }

    Since const reading { Clock::now() };
    AppBuildSteps::trace_step(*this, 23, "read plugins");
    // Menus and places reach the scripts' own items and running scripts.
    script_ui::attach(m_plugins);
    m_plugins.reach = [this] { return PluginsSteps::vault_reach(*this); };
    // A preview's plugins run without being asked, within what a look may
    // reach; reading the plugins puts them in place, as each later read does.
    if (config)
        load_plugins();
    else
        m_plugins.merge_preview(m_harness.trust);
    if (chosen->file)
        m_launches.files_to_open.push_back(*chosen->file);
    reading.starting("read plugins");

    Since const starting { Clock::now() };
    AppBuildSteps::trace_step(*this, 24, "start plugins");
    m_plugins.started = true;
    load_plugin_looks();
    for (auto const& manifest : plugins_on()) {
        if (m_harness.preview) {
            bool const named = std::ranges::any_of(m_plugins.preview,
                [&](auto const& record) { return record.manifest && record.manifest->id == manifest.id; });
            if (!named)
                continue;
        }
        start_plugin(manifest);
    }
    starting.starting("start plugins");

    AppBuildSteps::trace_step(*this, 25, "app.ready");
    publish(wendle_plugin::events::AppReady {});

    AppBuildSteps::trace_step(*this, 26, "preview");
    set_up_preview(m_launch.preview, chosen->samples);

    AppBuildSteps::trace_step(*this, 27, "release notes");
    if (m_launch.after_update && !m_launch.preview)
        show_release_notes();
    AppBuildSteps::trace_step(*this, 28, "done");
}

} // namespace wendle_app::app
