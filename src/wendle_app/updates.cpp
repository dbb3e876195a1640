/*
 * Drives self-updating from the UI thread: poll() drains two channels that detached workers write
 * to, then decides whether an automatic look is due. look() starts the worker, which checks the
 * source, finds out whether this copy can be installed over, and downloads and stages the build,
 * sending a State at each step. Workers hold copies of what they use and never touch the Updates
 * object, so m_state and the other members need no lock. view() turns the current state into texts
 * and a button for the settings page, and tell() turns a final one into a notice or a log line.
 */
#include "wendle_app/updates.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_update/download.hpp"

namespace wendle_app::updates {

namespace fs = std::filesystem;

namespace {

    using namespace std::chrono_literals;

    // Applies only to answers to a look the user asked for; notices about a newer build are given
    // no life.
    constexpr std::chrono::seconds UPDATE_NOTICE_LIFE { 5 };
    constexpr std::string_view FALLBACK_CHANNEL = "stable";

    // The thread keeps the bare pointer `name`, so the text must outlive the start of the thread;
    // the callers here pass string literals.
    wendle_shared::Result<void> spawn_named(char const* name, std::function<void()> work)
    {
        try {
            // Detached: quitting never waits for a fetch that may take minutes.
            std::thread([name, work = std::move(work)] {
                // Set from inside the new thread and before the work, so the whole job runs under
                // the name. The result is ignored: a name that is too long leaves the thread
                // unnamed but working.
                pthread_setname_np(pthread_self(), name);
                work();
            }).detach();
        } catch (std::system_error const& e) {
            // std::thread reports a refused thread by throwing; turning that into a Result lets
            // look() show it as a failed look.
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, e.code().message());
        }
        return wendle_shared::ok();
    }

    wendle_ui::notices::Notice update_notice(std::string text, wendle_ui::notices::Kind kind,
        std::optional<std::string> title, std::optional<std::chrono::nanoseconds> life)
    {
        wendle_ui::notices::Notice notice;
        notice.text = std::move(text);
        notice.kind = kind;
        notice.title = std::move(title);
        notice.life = life;
        return notice;
    }

} // namespace

Seams::Seams()
    : fetch([](wendle_update::manifest::Manifest const& manifest, wendle_update::install::Install const& install) {
        // Qualified because inside the constructor a plain `fetch` would mean the member being
        // initialised, not the free function.
        return updates::fetch(manifest, install);
    })
    , spawn(&spawn_named)
{
}

std::string_view running_version()
{
#ifdef WENDLE_VERSION
    return WENDLE_VERSION;
#else
    return "0.0.0";
#endif
}

bool is_final(State const& state)
{
    // Idle counts as final too, which is why poll() also asks whether a state came in before it
    // ends a look.
    return !std::holds_alternative<state::Looking>(state) && !std::holds_alternative<state::Downloading>(state);
}

// Runs on the update worker and blocks until done. Each failure becomes a Failed state with its
// message, so the caller always has a last state to send.
State fetch(wendle_update::manifest::Manifest const& manifest, wendle_update::install::Install const& install)
{
    std::optional<wendle_update::manifest::Asset> asset = manifest.asset();
    if (!asset)
        return state::Failed { "there's no build for this computer" };
    fs::path const staging = install.staging();
    std::error_code error;
    // A staging folder left from an earlier run is no error here; its permissions are then set
    // again below.
    fs::create_directories(staging, error);
    if (!error) {
        // 0777 before the umask, as a plain mkdir makes it.
        mode_t const mask = ::umask(0);
        ::umask(mask);
        // Replaces the whole mode, also on a folder that was there before: with a umask of 022 it
        // becomes 0755.
        fs::permissions(staging, static_cast<fs::perms>(0777 & ~mask), error);
    }
    // One check serves both steps, since the permissions are only tried when making the folder
    // succeeded.
    if (error)
        return state::Failed { fmt::format("couldn't make {}: {}", staging.string(), error.message()) };
    fs::path const archive = staging / fmt::format("wendle-{}.zip", manifest.version);
    if (auto downloaded = wendle_update::download(*asset, archive); !downloaded)
        return state::Failed { downloaded.error().message() };
    wendle_shared::Result<fs::path> staged = install.stage(archive);
    if (!staged)
        return state::Failed { staged.error().message() };
    return state::Ready { manifest, std::move(*staged), install };
}

std::string host_of(std::string_view address)
{
    if (std::size_t const scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    return std::string(address.substr(0, address.find('/')));
}

std::string channel(std::string_view setting, std::optional<wendle_update::Source> const& source)
{
    if (wendle_update::is_channel_name(setting))
        return std::string(setting);
    if (source)
        return source->channel;
    return std::string(FALLBACK_CHANNEL);
}

// Reads the clock through the member `seams`, since `seams_given` has been moved from by then.
// This relies on `seams` being declared before m_started in the class, as members are initialised
// in declaration order.
Updates::Updates(std::optional<wendle_update::Source> source, Seams seams_given, std::string running)
    : seams(std::move(seams_given))
    , m_source(std::move(source))
    , m_started(seams.now())
    , m_running(std::move(running))
{
}

void Updates::poll(gui::context::Context& ctx, wendle_ui::settings::Settings const& settings, bool preview,
    wendle_ui::notices::Notifier const& notifier)
{
    if (m_looking) {
        bool came = false;
        // Several states may have queued since the last frame, such as Downloading followed by
        // Ready; only the newest is kept.
        while (std::optional<State> sent = m_looking->try_receive()) {
            m_state = std::move(*sent);
            came = true;
        }
        if (came && is_final(m_state)) {
            m_looking.reset();
            tell(notifier);
        } else if (m_looking->closed()) {
            // The thread ended without a last word: it won't send one now.
            m_looking.reset();
            // Without this the page would stay on "Looking" or "Downloading", states for which
            // view() offers no button.
            if (!is_final(m_state))
                m_state = state::Failed { "the look for updates stopped" };
        }
    }
    if (m_reading) {
        // The worker sends one message at most, so a single receive is enough and the receiver can
        // go at once.
        if (std::optional<ChannelsRead> read = m_reading->try_receive()) {
            if (auto* list = std::get_if<std::vector<wendle_ui::settings_page::Channel>>(&*read))
                m_channels = std::move(*list);
            else
                WENDLE_WARN("wendle_app::updates", fmt::format("Couldn't read the channels: {}", std::get<1>(*read)));
            m_reading.reset();
        } else if (m_reading->closed()) {
            m_reading.reset();
        }
    }
    // Comes after the receiving above, so a running look still delivers when automatic looks are
    // switched off. Ready ends automatic looks because a build is already staged; CantInstall
    // doesn't, and m_told keeps the repeats quiet.
    if (preview || !settings.check_updates || !m_source || m_looking || std::holds_alternative<state::Ready>(m_state))
        return;
    // Counted from the start of the last look, asked for or not. With a start at 0 s the first
    // look is due at 10 s; if the user asks for one at 3 s, the next automatic one is due at
    // 21,603 s instead.
    Clock::time_point const due = m_last_look ? *m_last_look + LOOK_EVERY : m_started + FIRST_LOOK;
    Clock::time_point const now = seams.now();
    if (now < due) {
        // This check only runs when a frame is drawn, so an idle window has to be woken for it.
        ctx.request_repaint_after(std::chrono::duration<double>(due - now).count());
        return;
    }
    std::string const chosen = channel(settings.update_channel, m_source);
    if (!m_channels_asked) {
        // Set before the thread is tried, so the list is asked for once a run whatever comes of
        // it.
        m_channels_asked = true;
        auto [sender, receiver] = wendle_shared::channel::make<ChannelsRead>();
        // std::function needs a closure that can be copied; sharing the sender gives one whatever
        // the sender itself allows.
        auto sent = std::make_shared<wendle_shared::channel::Sender<ChannelsRead>>(std::move(sender));
        auto work = [source = *m_source, read = seams.channels, sent, repaint = ctx.repaint_signal()] {
            wendle_shared::Result<std::vector<wendle_update::Offered>> offered = read(source);
            if (!offered) {
                sent->send(offered.error().message());
                return;
            }
            std::vector<wendle_ui::settings_page::Channel> list;
            list.reserve(offered->size());
            for (wendle_update::Offered& one : *offered)
                list.push_back({ std::move(one.name), std::move(one.version), std::nullopt });
            sent->send(std::move(list));
            if (repaint)
                repaint->request();
        };
        // A thread that can't be made leaves the list empty for this run.
        if (seams.spawn("wendle-channels", std::move(work)))
            m_reading.emplace(std::move(receiver));
    }
    look(ctx, chosen, false);
}

void Updates::look(gui::context::Context& ctx, std::string const& channel_name, bool asked)
{
    if (!m_source || m_looking)
        return;
    // Noted before the thread is started, so a look that can't start also waits out LOOK_EVERY
    // instead of being tried again each frame.
    m_last_look = seams.now();
    m_asked = asked;
    m_state = state::Looking {};
    auto [sender, receiver] = wendle_shared::channel::make<State>();
    // Shared with the thread's closure, so the queue closes when the thread
    // (and with it the closure) is gone, whether it finished or not.
    auto sent = std::make_shared<wendle_shared::channel::Sender<State>>(std::move(sender));
    // Captures copies and no `this`: the thread is detached and may still run when the Updates
    // object is gone.
    auto work = [source = *m_source, channel_name, running = m_running, check = seams.check, here = seams.here,
                    fetch_it = seams.fetch, sent, repaint = ctx.repaint_signal()] {
        auto send = [&](State state) {
            sent->send(std::move(state));
            if (repaint)
                repaint->request();
        };
        wendle_shared::Result<std::optional<wendle_update::manifest::Manifest>> found
            = check(source, channel_name, running);
        if (!found) {
            send(state::Failed { found.error().message() });
            return;
        }
        // A check that succeeded with an empty optional means there is nothing newer, which is not
        // a failure.
        if (!*found) {
            send(state::UpToDate {});
            return;
        }
        wendle_update::manifest::Manifest const& manifest = **found;
        // Asked before any download, so a copy that can't install itself fetches nothing.
        wendle_shared::Result<wendle_update::install::Install> install = here();
        if (!install) {
            send(state::CantInstall { manifest, install.error().message() });
            return;
        }
        // Sent on its own first, because fetch_it runs to its end before the second send gets its
        // argument.
        send(state::Downloading { manifest.version });
        send(fetch_it(manifest, *install));
    };
    wendle_shared::Result<void> started = seams.spawn("wendle-update", std::move(work));
    if (!started) {
        m_state = state::Failed { started.error().message() };
        return;
    }
    // Set only once the thread has started, so m_looking always stands for a worker that was
    // really launched.
    m_looking.emplace(std::move(receiver));
}

void Updates::tell(wendle_ui::notices::Notifier const& notifier)
{
    using wendle_ui::notices::Kind;
    using wendle_ui::notices::Notice;
    // Cleared as it is read, so the request counts for one look only.
    bool const asked = std::exchange(m_asked, false);
    auto post = [&](Notice notice) { (void)notifier.notify(std::move(notice)); };
    if (std::holds_alternative<state::UpToDate>(m_state)) {
        if (asked)
            post(update_notice(
                fmt::format("wendle {} is the newest.", m_running), Kind::Success, std::nullopt, UPDATE_NOTICE_LIFE));
    } else if (auto const* ready = std::get_if<state::Ready>(&m_state)) {
        // Shared with the CantInstall branch: a version is announced once, even if a later look
        // finds it again or was asked for. After 0.2.0 has been told, only a different version
        // posts another notice.
        if (m_told != ready->manifest.version) {
            m_told = ready->manifest.version;
            post(update_notice(fmt::format("wendle {} is downloaded. It goes in when wendle restarts, and its "
                                           "release notes open then.",
                                   ready->manifest.version),
                Kind::Success, "Update ready", std::nullopt)
                     .action("Restart to update", "app.update"));
        }
    } else if (auto const* out = std::get_if<state::CantInstall>(&m_state)) {
        if (m_told != out->manifest.version) {
            m_told = out->manifest.version;
            post(update_notice(fmt::format("wendle {} is out. This copy can't install it itself: {}.",
                                   out->manifest.version, out->reason),
                Kind::Info, "Update", std::nullopt)
                     .action("Download", "app.update"));
        }
    } else if (auto const* failed = std::get_if<state::Failed>(&m_state)) {
        if (asked)
            post(update_notice(fmt::format("Couldn't look for updates: {}.", failed->message), Kind::Error,
                std::nullopt, UPDATE_NOTICE_LIFE));
        else
            WENDLE_WARN("wendle_app::updates", fmt::format("Couldn't look for updates: {}", failed->message));
    }
}

wendle_ui::settings_page::UpdateView Updates::view(wendle_ui::settings::Settings const& settings) const
{
    using wendle_ui::settings_page::UpdateButton;
    wendle_ui::settings_page::UpdateView shown;
    shown.host = host_of(m_source ? std::string_view(m_source->base) : wendle_update::Source::built_in_base());
    // The source's own channel, whatever settings.update_channel holds.
    shown.channel = m_source ? m_source->channel : std::string(FALLBACK_CHANNEL);
    shown.channels = m_channels;
    shown.version = m_running;
    // Preview screens pass without a source, so their sample state can be shown.
    if (!m_source && !m_preview) {
        shown.status = "This build doesn't update itself: it wasn't made with a release key.";
        return shown;
    }
    shown.enabled = true;
    std::visit(
        [&](auto const& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, state::Idle>) {
                shown.status = settings.check_updates ? "Looks for updates a little after it starts."
                                                      : "Doesn't look for updates on its own.";
                shown.button = UpdateButton::CheckNow;
            } else if constexpr (std::is_same_v<S, state::Looking>) {
                shown.status = "Looking for updates…";
            } else if constexpr (std::is_same_v<S, state::UpToDate>) {
                shown.status = "Up to date.";
                shown.button = UpdateButton::CheckNow;
            } else if constexpr (std::is_same_v<S, state::Downloading>) {
                shown.status = fmt::format("Downloading wendle {}…", s.version);
            } else if constexpr (std::is_same_v<S, state::Ready>) {
                shown.status = fmt::format("wendle {} is ready. It goes in when wendle restarts.", s.manifest.version);
                shown.button = UpdateButton::Restart;
            } else if constexpr (std::is_same_v<S, state::CantInstall>) {
                shown.status = fmt::format(
                    "wendle {} is out, but this copy can't install it itself: {}.", s.manifest.version, s.reason);
                shown.button = UpdateButton::Download;
            } else {
                // A state added to the variant without a branch of its own stops the build here
                // instead of being shown as a failure.
                static_assert(std::is_same_v<S, state::Failed>);
                shown.status = fmt::format("Couldn't look for updates: {}.", s.message);
                shown.button = UpdateButton::CheckNow;
            }
        },
        m_state);
    return shown;
}

void Updates::started_well(std::optional<fs::path> const& config_dir)
{
    // Without a folder m_confirmed stays unset, so a later call that has one can still confirm.
    if (!config_dir || m_confirmed)
        return;
    m_confirmed = true;
    // Linux thread names hold 15 bytes, so the confirming thread is
    // "wendle-upd-kept". A thread that can't be made confirms at a later run.
    (void)seams.spawn("wendle-upd-kept",
        [confirm = seams.confirm, folder = *config_dir, running = m_running] { confirm(folder, running); });
}

void Updates::preview(wendle_ui::notices::Notifier const& notifier)
{
    m_preview = true;
    m_channels = {
        { "stable", "0.1.9", "Steady, and behind" },
        { "beta", "0.2.0", "New builds first, rough edges and all" },
        { "bleeding", "0.2.1-bleeding.4", "Every change, as it lands" },
    };
    wendle_update::manifest::Manifest sample;
    sample.version = "0.2.0";
    sample.channel = "beta";
    sample.notes = "Typing in long notes is several times quicker.";
    // The staged path and the install are left empty; view() and tell() read only the manifest of
    // a Ready state.
    m_state = state::Ready { std::move(sample), {}, {} };
    tell(notifier);
}

} // namespace wendle_app::updates
