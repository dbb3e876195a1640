#pragma once
// A helper program the block renderers talk to over pipes: one JSON object a
// line each way, every request carrying an id that its answer repeats. The
// helper is started when first needed (or at once by `start`) and started
// again after it died or hung; only its own pid is ever killed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wendle_ui::helpers {

/// How a helper is started: the program and its arguments (the program
/// itself not among them). The program is looked up on PATH when it holds
/// no slash.
struct Launch {
    std::string program;
    std::vector<std::string> args;
    /// Asked once, before the first start: why the program can't do its
    /// work here (a runtime too old for the arguments), or none.
    std::function<std::optional<std::string>()> check;
    /// Environment variables ("NAME=value") set over the inherited ones.
    std::vector<std::string> env;
};

/// Runs `launch` (its check not asked) with no input and answers the first
/// line it writes within `timeout`; none when it can't be started or writes
/// no line in time. The program is killed once the line is read.
std::optional<std::string> first_line(Launch const& launch, std::chrono::milliseconds timeout);

class Helper {
public:
    /// `timeout` bounds each answer; the first after a start may take
    /// STARTUP longer.
    Helper(Launch launch, std::chrono::milliseconds timeout);
    static constexpr std::chrono::milliseconds STARTUP { 10000 };
    ~Helper();
    Helper(Helper const&) = delete;
    Helper& operator=(Helper const&) = delete;

    /// Starts the program unless it runs; false when it can't be started.
    bool start();
    /// Sends `request` (an object; its "id" is set here) and waits, at most the
    /// time-out, for the answer with that id. None when the helper can't be
    /// started, dies or doesn't answer in time: it is killed then and started
    /// again by the next request. Requests from several threads take turns.
    /// `extra` lengthens this one wait (a request that first starts
    /// something slow of the helper's own).
    std::optional<nlohmann::json> ask(
        nlohmann::json request, std::chrono::milliseconds extra = std::chrono::milliseconds::zero());

    /// Stops the helper unless a request is under way: `first` runs before,
    /// with the helper still running. False when it was busy.
    bool try_stop(std::function<void()> const& first = {});
    /// Waits for the helper, without blocking, when it has exited on its own:
    /// it leaves no zombie and the next request starts it again. Does nothing
    /// while a request is under way (that request sees the exit itself).
    void reap();

    void set_timeout(std::chrono::milliseconds timeout);
    /// The running helper's pid, or 0.
    pid_t pid() const;
    /// Why the helper is never started (its launch's check said so), once a
    /// start was tried; none otherwise.
    std::optional<std::string> unavailable() const;

private:
    bool start_locked();
    void stop_locked();

    Launch m_launch;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_timeout;
    pid_t m_pid = 0;
    int m_to_child = -1;
    int m_from_child = -1;
    std::string m_buffer;
    std::uint64_t m_next_id = 1;
    /// No answer has come since the start: the first one also waits for the
    /// program to load.
    bool m_fresh = false;
    bool m_checked = false;
    std::optional<std::string> m_unavailable;
};

/// Reaps every helper of the process that has exited (`Helper::reap`).
/// Cheap: once a frame.
void reap_exited();

} // namespace wendle_ui::helpers
