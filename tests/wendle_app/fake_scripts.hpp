#pragma once

// Plugins' scripts that run on no thread: each plugin's handle is real, and
// what the application sends it waits in a queue the test reads.

#include "wendle_app/app/scripts.hpp"

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_test {

/// One message the application sent a plugin's script.
struct Sent {
    std::string plugin;
    wendle_script::ToScript message;

    Sent(std::string plugin, wendle_script::ToScript message)
        : plugin(std::move(plugin))
        , message(std::move(message))
    {
    }
    /// Copyable, for tables of what is expected: a draw request's copy
    /// holds another sender of its reply channel.
    Sent(Sent const& other)
        : plugin(other.plugin)
        , message(copy(other.message))
    {
    }
    Sent(Sent&&) = default;
    Sent& operator=(Sent const& other)
    {
        plugin = other.plugin;
        message = copy(other.message);
        return *this;
    }
    Sent& operator=(Sent&&) = default;

    static wendle_script::ToScript copy(wendle_script::ToScript const& message)
    {
        return std::visit(
            [](auto const& held) -> wendle_script::ToScript {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, wendle_script::to_script::Draw>)
                    return T { held.reply.clone(), held.language, held.source, held.options };
                else
                    return held;
            },
            message);
    }

    /// A draw request, which carries its reply channel, equals none.
    friend bool operator==(Sent const& a, Sent const& b)
    {
        if (a.plugin != b.plugin || a.message.index() != b.message.index())
            return false;
        return std::visit(
            [&](auto const& left) {
                using T = std::decay_t<decltype(left)>;
                if constexpr (std::is_same_v<T, wendle_script::to_script::Draw>)
                    return false;
                else
                    return left == std::get<T>(b.message);
            },
            a.message);
    }
};

class FakeScripts {
public:
    /// Gives `plugin` a running script in `plugins`.
    void run(wendle_app::app::Plugins& plugins, std::string const& plugin)
    {
        auto [to_sender, to_receiver] = wendle_shared::channel::make<wendle_script::ToScript>();
        auto [from_sender, from_receiver] = wendle_shared::channel::make<wendle_script::FromScript>();
        auto [answer_sender, answer_receiver] = wendle_shared::channel::make<wendle_script::Answered>();
        auto id = wendle_plugin::manifest::PluginId::parse(plugin);
        plugins.scripts->running.insert_or_assign(plugin,
            wendle_script::Script(std::move(*id), std::move(to_sender), std::move(from_receiver),
                std::move(answer_sender), std::nullopt, std::make_shared<wendle_script::SharedTime>()));
        m_queues.insert_or_assign(plugin, std::move(to_receiver));
        m_says.insert_or_assign(plugin, std::move(from_sender));
        m_answers.insert_or_assign(plugin, std::move(answer_receiver));
    }

    /// Has `plugin`'s script tell the application `message`, for the next
    /// frame to handle.
    void say(std::string const& plugin, wendle_script::FromScript message)
    {
        if (auto const found = m_says.find(plugin); found != m_says.end())
            (void)found->second.send(std::move(message));
    }

    /// The answers the application gave `plugin`'s questions so far.
    std::vector<wendle_script::Answered> answered(std::string const& plugin)
    {
        std::vector<wendle_script::Answered> out;
        if (auto const found = m_answers.find(plugin); found != m_answers.end()) {
            while (auto answer = found->second.try_receive())
                out.push_back(std::move(*answer));
        }
        return out;
    }

    /// Everything sent so far; what came since the last look is added
    /// plugin by plugin, in id order.
    std::vector<Sent> const& sent()
    {
        for (auto& [plugin, queue] : m_queues) {
            while (auto message = queue.try_receive())
                m_sent.push_back({ plugin, std::move(*message) });
        }
        return m_sent;
    }

private:
    std::map<std::string, wendle_shared::channel::Receiver<wendle_script::ToScript>> m_queues;
    std::map<std::string, wendle_shared::channel::Sender<wendle_script::FromScript>> m_says;
    std::map<std::string, wendle_shared::channel::Receiver<wendle_script::Answered>> m_answers;
    std::vector<Sent> m_sent;
};

} // namespace wendle_test
