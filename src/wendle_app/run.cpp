#include "wendle_app/run.hpp"
#include "wendle_app/saved_index.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "gui/platform/environment.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/crash.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/record.hpp"
#include "wendle_app/start.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_script/ipc/socket.hpp"
#include "wendle_ui/app_mark.hpp"

namespace wendle_app {

namespace {

    using gui::platform::sdl::CreationContext;
    using gui::platform::sdl::NativeOptions;
    using wendle_perf::Clock;
    using wendle_perf::Since;

    Since now()
    {
        return Since { Clock::now() };
    }

    // The window's class, which desktops match the launcher entry by.
    constexpr char const* WINDOW_CLASS = "wendle";

    constexpr std::string_view BAD_INSTANCE_NAME
        = "wendle: --multi takes a name of letters, digits, - and _, up to 32 of them\n";

    // The window's mark, drawn on a thread of its own while start-up goes
    // on, or at once when no thread starts. The window takes it when it
    // needs it; "draw the window's mark" times how long start-up waited for
    // it. Whatever became of the window, start-up ends only once the drawing
    // has, so nothing draws while the process winds down.
    class Mark final : public NativeOptions::IconSource {
    public:
        explicit Mark(Outside& outside)
        {
            try {
                m_thread = outside.start_thread([this, &outside] {
                    pthread_setname_np(pthread_self(), "wendle-mark");
                    draw(outside);
                });
                return;
            } catch (std::system_error const&) {
                // Drawn here instead, as if there were no thread to give it to.
            }
            Since const drawing = now();
            draw(outside);
            drawing.starting("draw the window's mark");
        }
        Mark(Mark const&) = delete;
        Mark& operator=(Mark const&) = delete;
        ~Mark() override { settle(); }

        // Readying the mark changes the font configuration, which must not be
        // read meanwhile: nothing looks fonts up before this returns. The
        // readying takes a few milliseconds; opening the window, much longer.
        void wait_for_fonts()
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_fonts_free; });
        }

        bool ready() const override { return m_done.load(std::memory_order_acquire); }

        std::optional<NativeOptions::Icon> take() override
        {
            if (m_thread.joinable()) {
                Since const waiting = now();
                m_thread.join();
                waiting.starting("draw the window's mark");
            }
            return std::exchange(m_icon, std::nullopt);
        }

        // Waits for a drawing the window never took.
        void settle()
        {
            if (m_thread.joinable())
                m_thread.join();
        }

    private:
        void draw(Outside& outside)
        {
            std::function<std::optional<NativeOptions::Icon>()> drawing;
            try {
                drawing = outside.draw_mark();
            } catch (std::exception const&) {
                // No mark: the window keeps its own icon.
            }
            {
                std::lock_guard const lock(m_mutex);
                m_fonts_free = true;
            }
            m_changed.notify_all();
            try {
                if (drawing)
                    m_icon = drawing();
            } catch (std::exception const&) {
                m_icon.reset();
            }
            m_done.store(true, std::memory_order_release);
        }

        std::optional<NativeOptions::Icon> m_icon;
        std::atomic<bool> m_done { false };
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_fonts_free = false;
        std::thread m_thread;
    };

    // What start-up settled before the window, handed to its creator.
    struct Settled {
        Launch launch;
        wendle_update::install::Start update;
        Claim claim = Claim::Unavailable;
        bool see_through = false;
        Since opening;
        std::shared_ptr<Mark> mark;
        /// There is a display to show the window on.
        bool shown = true;
    };

    void log_renderer(gui::platform::sdl::GlInfo const& gl)
    {
        if (gl.renderer.empty())
            return;
        log::info("Drawing with " + gl.renderer,
            { { "adapter", gl.renderer }, { "backend", "OpenGL" }, { "kind", std::string(adapter_kind(gl.renderer)) },
                { "driver", gl.version } });
        wendle_ui::settings::DRAWING_WITH.set(gl.renderer + " (OpenGL)");
    }

    // X11 shows through a window only with a 32-bit visual and a compositor;
    // without either the window stays opaque.
    void settle_see_through(bool wanted, CreationContext const& creation)
    {
        if (!wanted)
            return;
        if (creation.alpha_bits > 0 && creation.composited) {
            SEE_THROUGH.set(true);
            return;
        }
        log::info(creation.alpha_bits > 0
                ? "The window stays opaque: nothing composites the desktop"
                : "The window stays opaque: its framebuffer has no alpha (no 32-bit visual here)");
    }

    // The window's creator: the glue, the renderer's name, the application.
    std::unique_ptr<gui::App> create(Settled& s, CreationContext& creation, Outside& outside)
    {
        s.opening.starting("open the window");
        Since const building = now();
        if (s.mark)
            s.mark->wait_for_fonts();
        // The glue may ask for a frame before the application exists.
        auto awake = std::make_shared<std::atomic<app::WendleApp*>>(nullptr);
        glue::the().set_up(creation, [awake] {
            if (auto* a = awake->load(std::memory_order_acquire))
                a->wake();
        });
        log_renderer(creation.gl);
        settle_see_through(s.see_through, creation);
        // The configuration folder is always offered: the object itself keeps
        // a preview from writing there.
        auto wendle = app::WendleApp::new_in(creation.ctx, std::move(s.launch), true, true);
        wendle->set_speller_maker([signal = creation.ctx.repaint_signal()](
                                      std::string_view language) { return app::system_speller(language, signal); });
        awake->store(wendle.get(), std::memory_order_release);
        wendle->started(std::move(s.update));
        if (s.claim == Claim::Primary)
            outside.serve(creation.ctx, *wendle);
        building.starting("build wendle");
        READY.set(Clock::now());
        return wendle;
    }

    // Whether an update was installed and this build hasn't started since.
    bool first_try_waiting(std::filesystem::path const& config, std::string_view version)
    {
        std::optional<wendle_update::install::Pending> const pending = wendle_update::install::Pending::load(config);
        return pending && pending->to == version && pending->starts == 0;
    }

    void say_no_display()
    {
        std::string const text = fmt::format("wendle: {}\n", gui::platform::sdl::NO_DISPLAY);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }

    // The steps that need the configuration folder; false when this process
    // should end here with status 0.
    bool settle_with_config(std::filesystem::path const& config, Settled& s, std::string_view version, Outside& outside)
    {
        outside.install_crash_hook(config, version);
        if (s.launch.after_update) {
            Since const waiting = now();
            outside.wait_until_free(config, *s.launch.after_update, WAIT_FOR_REPLACED);
            waiting.starting("wait for the one it replaces");
        }
        Since const looking = now();
        // A start that can't show a window isn't the installed build's one
        // try: its record waits, uncounted, for a start that can.
        if (s.shown || !first_try_waiting(config, version))
            s.update = outside.look_at_update(config, version);
        looking.starting("look at the update");
        if (auto const* instead = std::get_if<wendle_update::install::Rollback>(&s.update)) {
            // The update was put back: the restored build takes over from here.
            (void)outside.start_after(instead->program, static_cast<std::uint32_t>(getpid()));
            return false;
        }
        Since const claiming = now();
        s.claim = outside.claim(config, s.launch);
        claiming.starting("be the one wendle");
        return s.claim != Claim::HandedOver;
    }

} // namespace

void Outside::install_crash_hook(std::filesystem::path const& config_dir, std::string_view version)
{
    crash::install(config_dir, version);
}

void Outside::wait_until_free(std::filesystem::path const& config_dir, std::uint32_t, std::chrono::seconds limit)
{
    instance::wait_until_free(config_dir, limit);
}

wendle_update::install::Start Outside::look_at_update(std::filesystem::path const& config_dir, std::string_view version)
{
    return wendle_update::install::on_start(config_dir, version);
}

wendle_shared::Result<void> Outside::start_after(std::filesystem::path const& executable, std::uint32_t pid)
{
    return wendle_update::install::start_after(executable, pid);
}

bool Outside::display()
{
    return gui::platform::sdl::display_named();
}

Claim Outside::claim(std::filesystem::path const& config_dir, Launch const&)
{
    auto claimed = instance::claim(config_dir, instance::Launched::now());
    if (auto* primary = std::get_if<instance::Primary>(&claimed)) {
        m_primary.emplace(std::move(*primary));
        return Claim::Primary;
    }
    return std::holds_alternative<instance::HandedOver>(claimed) ? Claim::HandedOver : Claim::Unavailable;
}

void Outside::read_ahead(std::filesystem::path const& vault)
{
    app::ahead::start(vault, wendle_ui::config::config_dir());
}

std::shared_ptr<void> Outside::set_up_logging(std::optional<std::filesystem::path> const& logs)
{
    auto guard = std::make_shared<logging::Guard>(logging::install(logs));
    // Socket threads log under the plugin they carry for; 0 is their debug.
    wendle_script::ipc::log_to(+[](int level, std::string_view plugin, std::string_view text) {
        logging::plugin(plugin, 3 - std::clamp(level, 0, 3), text);
    });
    return guard;
}

std::function<std::optional<gui::platform::sdl::NativeOptions::Icon>()> Outside::draw_mark()
{
    return [family = wendle_ui::app_mark::body_family()]() -> std::optional<NativeOptions::Icon> {
        constexpr int SIDE = 512;
        auto pixels = wendle_ui::app_mark::icon(SIDE, false, family);
        if (!pixels)
            return std::nullopt;
        return NativeOptions::Icon { SIDE, SIDE, std::move(*pixels) };
    };
}

std::thread Outside::start_thread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

void Outside::serve(gui::Context& ctx, app::WendleApp& app)
{
    if (m_primary)
        app.hear_launches(instance::Primary::serve(*std::exchange(m_primary, std::nullopt), ctx.repaint_signal()));
}

wendle_shared::Result<void> Outside::open_window(
    gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create)
{
    return gui::platform::sdl::run(options, create);
}

std::string_view adapter_kind(std::string_view renderer)
{
    for (std::string_view software : { "llvmpipe", "softpipe", "swrast" }) {
        if (renderer.find(software) != std::string_view::npos)
            return "cpu";
    }
    return "gpu";
}

void check_close_time(std::optional<wendle_perf::Instant> quit, wendle_perf::Instant closed)
{
    if (!quit)
        return;
    double ms = wendle_perf::elapsed_ms(*quit, closed);
    if (ms <= static_cast<double>(CLOSE_BUDGET.count()))
        return;
    log::warn("The window took " + std::to_string(std::llround(ms)) + " ms to close after wendle quit");
}

std::optional<std::filesystem::path> read_ahead_vault(Launch const& launch)
{
    if (!launch.plugins.empty())
        return std::nullopt;
    if (launch.vault && wendle_fs::vault_at(*launch.vault)) {
        std::error_code error;
        auto canonical = std::filesystem::canonical(*launch.vault, error);
        return error ? *launch.vault : canonical;
    }
    if (auto remembered = wendle_ui::config::load().vault)
        return std::filesystem::path(*remembered);
    return wendle_ui::config::default_vault();
}

gui::platform::sdl::NativeOptions window_options(std::optional<std::string> const& multi,
    wendle_ui::settings::Settings const& settings, wendle_ui::config::Session const& session)
{
    NativeOptions options;
    options.title = multi ? "wendle (" + *multi + ")" : "wendle";
    options.app_id = WINDOW_CLASS;
    options.inner_size = WINDOW_SIZE;
    options.min_inner_size = WINDOW_MIN_SIZE;
    options.transparent = settings.see_through_window;
    options.fit_screen = true;
    if (auto const& place = session.window) {
        options.inner_size = { std::max(place->width, WINDOW_MIN_SIZE.x), std::max(place->height, WINDOW_MIN_SIZE.y) };
        options.maximized = place->maximized;
        if (place->position)
            options.position = gui::math::Pos2 { place->position->x, place->position->y };
    }
    return options;
}

int run(Launch launch, std::string_view version)
{
    Outside outside;
    return run(std::move(launch), version, outside);
}

int run(Launch launch, std::string_view version, Outside& outside)
{
    // The launch instant, unless something took it earlier.
    (void)wendle_perf::LAUNCHED.set(wendle_perf::since().at);
    // Before the first thread: the mark's fontconfig reads the environment
    // while the window opens, and a change made then could crash it.
    gui::platform::sdl::prepare_environment(WINDOW_CLASS);
    // A bad name is refused before the configuration folder is looked at:
    // the folder is named after it.
    if (launch.multi && !wendle_ui::config::run_as(*launch.multi)) {
        std::fwrite(BAD_INSTANCE_NAME.data(), 1, BAD_INSTANCE_NAME.size(), stderr);
        return 0;
    }
    auto const settings = wendle_ui::settings::Settings::load();
    Settled s { std::move(launch), wendle_update::install::Plain {}, Claim::Unavailable, settings.see_through_window,
        {}, {} };
    s.shown = outside.display();

    if (!s.launch.preview) {
        if (auto config = wendle_ui::config::config_dir()) {
            if (!settle_with_config(*config, s, version, outside))
                return 0;
        }
    }
    // Handed over, the running window tells; here no window opens on some
    // other vault in its place.
    if (auto const refused = app::refused_vault(s.launch)) {
        std::string const text = fmt::format(
            "wendle: can't open {}: {}\n", wendle_fs::text::lossy(refused->first.native()), refused->second);
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    // Handed over above, the launch went to a window on some display; here
    // nothing would be seen, and nothing is opened or remembered.
    if (!s.shown) {
        say_no_display();
        return 1;
    }
    // Started once this process is sure to open a window, so a launch handed
    // to the running one draws nothing.
    s.mark = std::make_shared<Mark>(outside);
    std::optional<std::filesystem::path> logs;
    if (!s.launch.preview) {
        if (auto vault = read_ahead_vault(s.launch))
            outside.read_ahead(*vault);
        if (auto config = wendle_ui::config::config_dir())
            logs = *config / "logs";
    }
    std::shared_ptr<void> log_guard = outside.set_up_logging(logs);
    log::info("Started", { { "version", std::string(version) } });

    NativeOptions options = window_options(s.launch.multi, settings, wendle_ui::config::load());
    options.late_icon = s.mark;
    // OpenGL has no adapter choice or memory hint: the driver picks, and
    // DRI_PRIME in the environment still steers it. The step stays timed so
    // start-up reads the same on every platform.
    now().starting("pick what draws");

    s.opening = now();
    auto result = outside.open_window(
        options, [&s, &outside](CreationContext& creation) { return create(s, creation, outside); });
    check_close_time(QUIT.get(), Clock::now());
    // What the process knew of its window goes with it: one that opens
    // another (tests do) starts from nothing, as a fresh process would.
    glue::the().tear_down();
    SEE_THROUGH.forget();
    READY.forget();
    QUIT.forget();
    s.mark->settle();
    log_guard.reset();
    // The toolkit found no display after all: said as the start says it.
    if (!result && result.error().kind() == wendle_shared::ErrorKind::NotConnected) {
        std::string const text = "wendle: " + result.error().message() + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    if (!result) {
        std::string text = "Error: " + result.error().message() + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    // A recording that gave up has said why; the frames it left are not the screen's.
    return record::STOPPED.load() ? 1 : 0;
}

} // namespace wendle_app
