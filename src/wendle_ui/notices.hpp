#pragma once

// The notice centre: short messages for the user, posted from any thread
// through a Notifier, drained by the UI thread each frame into toasts on
// screen and a history of this session's notices.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/repaint_signal.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {
struct Kit;
} // namespace wendle_ui::widgets

namespace wendle_ui::notices {

enum class Kind : std::uint8_t { Info, Success, Warning, Error };

/// The icon a notice of the kind shows.
icons::Icon icon_of(Kind kind);
/// The theme colour a notice of the kind is drawn in.
gui::Color32 color_of(theme::Theme const& theme, Kind kind);

/// What a notice's button does; the centre only hands the chosen one back.
namespace act {
    struct Run {
        std::string command;
        friend bool operator==(Run const&, Run const&) = default;
    };
    struct Open {
        std::filesystem::path path;
        friend bool operator==(Open const&, Open const&) = default;
    };
    struct Reveal {
        std::filesystem::path path;
        friend bool operator==(Reveal const&, Reveal const&) = default;
    };
    struct Restore {
        std::vector<std::string> entries;
        friend bool operator==(Restore const&, Restore const&) = default;
    };
    struct Local {
        std::uint64_t token = 0;
        friend bool operator==(Local const&, Local const&) = default;
    };
    /// Opens the settings at `page` ("plugins/{id}": a plugin's own page).
    struct Page {
        std::string page;
        friend bool operator==(Page const&, Page const&) = default;
    };
} // namespace act
using Act = std::variant<act::Run, act::Open, act::Reveal, act::Restore, act::Local, act::Page>;

struct Notice {
    std::string text;
    /// Button labels with what each does, in the order shown.
    std::vector<std::pair<std::string, Act>> actions;
    std::optional<std::string> title;
    /// How long the toast stays by itself; none: until closed.
    std::optional<std::chrono::nanoseconds> life;
    Kind kind = Kind::Info;

    Notice with_title(std::string title) &&
    {
        this->title = std::move(title);
        return std::move(*this);
    }
    /// A button that runs the palette command `command`.
    Notice action(std::string label, std::string command) &&
    {
        actions.emplace_back(std::move(label), act::Run { std::move(command) });
        return std::move(*this);
    }
    /// A button that opens the file.
    Notice open(std::string label, std::filesystem::path path) &&
    {
        actions.emplace_back(std::move(label), act::Open { std::move(path) });
        return std::move(*this);
    }
    /// A button that shows the file in the system's file manager.
    Notice reveal(std::string label, std::filesystem::path path) &&
    {
        actions.emplace_back(std::move(label), act::Reveal { std::move(path) });
        return std::move(*this);
    }
    /// A button that puts the trashed entries back.
    Notice restore(std::string label, std::vector<std::string> entries) &&
    {
        actions.emplace_back(std::move(label), act::Restore { std::move(entries) });
        return std::move(*this);
    }
    /// A button that opens the settings at `page`.
    Notice page(std::string label, std::string page) &&
    {
        actions.emplace_back(std::move(label), act::Page { std::move(page) });
        return std::move(*this);
    }
    /// A button whose meaning only the poster knows, by its token.
    Notice local(std::string label, std::uint64_t token) &&
    {
        actions.emplace_back(std::move(label), act::Local { token });
        return std::move(*this);
    }

    friend bool operator==(Notice const&, Notice const&) = default;
};

using NoticeId = std::uint64_t;

namespace request {
    struct Post {
        Notice notice;
        NoticeId id = 0;
    };
    struct Dismiss {
        NoticeId id = 0;
    };
} // namespace request
using Request = std::variant<request::Post, request::Dismiss>;

/// The requests on their way to the centre; shared by the centre and every
/// notifier, closed when the centre goes.
struct Channel {
    std::mutex mutex;
    std::deque<Request> queue;
    bool open = true;
};

/// Posts to the centre from any thread; copies freely.
class Notifier {
public:
    Notifier(std::shared_ptr<Channel> channel, std::shared_ptr<std::atomic<NoticeId>> next,
        std::shared_ptr<gui::RepaintSignal> repaint)
        : m_channel(std::move(channel))
        , m_next(std::move(next))
        , m_repaint(std::move(repaint))
    {
    }

    /// Logs and posts the notice; its id is given even when the centre is gone.
    NoticeId notify(Notice notice) const;
    /// Dropped without a word when the centre is gone; else asks for a frame.
    void send(Request request) const;

private:
    std::shared_ptr<Channel> m_channel;
    std::shared_ptr<std::atomic<NoticeId>> m_next;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
};

/// A notice of this session, with how often it came in a row.
struct Kept {
    Notice notice;
    NoticeId id = 0;
    double at = 0.0;
    std::uint32_t count = 1;
    bool seen = false;
};

/// A toast on screen.
struct Shown {
    std::optional<double> until;
    Notice notice;
    NoticeId id = 0;
    double at = 0.0;
};

inline constexpr std::size_t KEPT_MAX = 200;
inline constexpr std::size_t SHOWN_MAX = 5;
/// How long a toast takes to fade and slide in, in seconds.
inline constexpr double FADE_IN = 0.18;
inline constexpr float TOAST_WIDTH = 340.0f;
/// How far a toast slides in from the right while it fades in.
inline constexpr float SLIDE = 24.0f;
/// How long a toast stays once the pointer leaves it, at least.
inline constexpr double HOVER_GRACE = 1.5;

/// The log line of a notice: "title: text", or the text alone.
std::string log_message(Notice const& notice);

class Notices {
public:
    explicit Notices(gui::context::Context& ctx);
    ~Notices();
    Notices(Notices const&) = delete;
    Notices& operator=(Notices const&) = delete;

    Notifier notifier() const { return Notifier(m_channel, m_next, m_repaint); }

    /// Drains what was posted and lets toasts whose time is up go; `now` is
    /// the toolkit's clock in seconds.
    void update(double now);

    /// Updates at the frame's input time and draws the toasts, newest at the
    /// bottom with its bottom-right corner at (`x`, `y`), older ones above.
    /// Gives the act of a button the user chose this frame.
    std::optional<Act> show(gui::context::Context& ctx, widgets::Kit const& kit, float x, float y);

    /// Takes the notice's toast down and forgets its kept entry.
    void forget_one(NoticeId id);
    /// Takes the notice's toast down; its kept entry stays.
    void take_down(NoticeId id);
    /// Forgets every kept entry; toasts on screen stay.
    void forget_kept();
    /// Marks every kept entry as looked at (when the panel listing them closes).
    void mark_seen();

    /// Quiet keeps notices off the screen; turning it on takes down the
    /// toasts up now.
    void set_quiet(bool quiet);
    bool quiet() const { return m_quiet; }

    std::vector<Kept> const& kept() const { return m_kept; }
    std::vector<Shown> const& shown() const { return m_shown; }

private:
    std::shared_ptr<Channel> m_channel = std::make_shared<Channel>();
    std::shared_ptr<std::atomic<NoticeId>> m_next = std::make_shared<std::atomic<NoticeId>>(1);
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    std::vector<Shown> m_shown;
    std::vector<Kept> m_kept;
    /// What `update` took from the channel; kept between calls so taking
    /// makes no deque each frame.
    std::deque<Request> m_taken;
    bool m_quiet = false;
};

} // namespace wendle_ui::notices
