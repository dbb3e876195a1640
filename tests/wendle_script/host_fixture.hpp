#pragma once

// A script thread's Host installed on the test's own thread, and a script
// compiled against the host's modules, for the tests of the Host and of the
// modules' functions.

#include "support/script.hpp"

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/vm.hpp"
#include "wendle_plugin/permission.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::host::fixture {

using wendle_shared::channel::Receiver;
using wendle_shared::channel::Sender;

inline constexpr std::string_view MANIFEST = R"(id = "a.b"
name = "A B"
version = "1.0.0"
author = "A"
license = "MIT"
main = "main.rn"
permissions = ["sound"]

[contributes]
blocks = ["chart", "plot"]

[plugins]
hears = ["c.d"]

[[icons]]
name = "drawn"

[[icons]]
name = "filed"
file = "icon.svg"

[[icons]]
name = "sketched"

[[sounds]]
name = "ding"
file = "ding.wav"

[[previews]]
name = "tour"
summary = "A tour"
)";

inline wendle_plugin::manifest::Manifest manifest()
{
    auto parsed = wendle_plugin::manifest::Manifest::parse(MANIFEST);
    if (!parsed) {
        for (std::string const& problem : parsed.error())
            ADD_FAILURE() << problem;
        std::abort();
    }
    return std::move(*parsed);
}

inline wendle_script::Setup setup()
{
    return wendle_script::Setup {
        .manifest = manifest(),
        .root = "/plugins/a.b",
        .gate = wendle_plugin::grants::Gate("a.b", "A B", {}, {}, {}, {}),
        .store = "/plugin-data/a.b/store.toml",
        .vault = std::nullopt,
        .sockets = std::nullopt,
        .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>(),
    };
}

/// Gives the installed Host's gate `granted`, less what a preview
/// `withheld`.
inline void gate(wendle_plugin::permission::Set granted, wendle_plugin::permission::Set withheld = {})
{
    with([&](Host& h) { h.gate = wendle_plugin::grants::Gate("a.b", "A B", {}, {}, granted, withheld); });
}

/// The keys the installed Host keeps in the registry `list`, in order.
inline std::vector<std::string> keys_of(Keyed Host::*list)
{
    return with([&](Host& h) {
        std::vector<std::string> out;
        for (auto const& [key, callback] : h.*list)
            out.push_back(key);
        return out;
    });
}

/// A Host installed on the test's thread, with the application's ends of
/// its channels.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto [outbox, from_script] = wendle_shared::channel::make<FromScript>();
        auto [answer_sender, answers] = wendle_shared::channel::make<Answered>();
        auto [inbox, to_script] = wendle_shared::channel::make<ToScript>();
        m_from_script.emplace(std::move(from_script));
        m_answers.emplace(std::move(answer_sender));
        m_to_script.emplace(std::move(to_script));
        install(Host(Ends { std::move(outbox), [this] { ++m_wakes; }, std::move(answers), std::move(inbox),
                         std::make_shared<SharedTime>() },
            setup()));
    }
    void TearDown() override { clear(); }

    std::vector<FromScript> sent()
    {
        std::vector<FromScript> out;
        while (auto got = m_from_script->try_receive())
            out.push_back(std::move(*got));
        return out;
    }

    std::optional<Receiver<FromScript>> m_from_script;
    std::optional<Sender<Answered>> m_answers;
    std::optional<Receiver<ToScript>> m_to_script;
    std::atomic<int> m_wakes { 0 };
};

/// A compiled script with the host's modules, and its interpreter. The
/// Host is emptied before the interpreter goes, since it holds the
/// script's values.
struct Loaded {
    explicit Loaded(std::string const& source, wendle_plugin::permission::Set permissions = {},
        std::vector<rune::Module> const& more = {})
    {
        rune::Context context = rune::Context::with_std();
        auto modules = host::modules(permissions);
        EXPECT_TRUE(modules);
        for (rune::Module const& module : *modules)
            EXPECT_TRUE(context.install(module));
        for (rune::Module const& module : more)
            EXPECT_TRUE(context.install(module));
        auto runtime = context.runtime();
        EXPECT_TRUE(runtime);
        rune::Sources sources;
        sources.insert(rune::Source { "main.rn", source, std::nullopt });
        rune::Diagnostics diagnostics;
        auto unit = rune::build(sources, context, diagnostics, nullptr);
        if (!unit) {
            std::string text;
            rune::emit_plain(diagnostics, sources, text);
            ADD_FAILURE() << text;
            std::abort();
        }
        vm.emplace(*runtime, *unit);
    }

    rune::Result<rune::Value, rune::VmError> call(std::string_view name, std::vector<rune::Value> args = {})
    {
        auto fn = vm->lookup_function(name);
        EXPECT_TRUE(fn) << name;
        return vm->call(*fn, args);
    }

    std::string outcome(std::string_view name)
    {
        auto result = call(name);
        if (!result)
            return result.error().describe();
        return rune::testkit::show(*result);
    }

    std::optional<rune::Vm> vm;
};

/// A Host test whose script functions are answered as a fake application
/// would: each call gets the answer ready for the one question it asks.
class AskingTest : public HostTest {
protected:
    /// Calls `function` with text arguments, `answer` ready for the question
    /// it asks (none: it is to ask nothing); gives the outcome and the
    /// question sent.
    std::pair<std::string, std::optional<Question>> call(
        Loaded& script, char const* function, std::vector<std::string> const& texts, std::optional<Answer> answer)
    {
        if (answer) {
            EXPECT_TRUE(m_answers->send({ ++m_asked, *answer }));
        }
        std::vector<rune::Value> args;
        for (std::string const& text : texts)
            args.push_back(rune::Value::string(text).value());
        auto result = script.call(function, std::move(args));
        std::string const shown = result ? rune::testkit::show(*result) : result.error().describe();
        std::vector<FromScript> out = sent();
        if (out.empty())
            return { shown, std::nullopt };
        EXPECT_EQ(out.size(), 1u) << function;
        return { shown, std::optional<Question>(std::move(std::get<from_script::Ask>(out[0]).question)) };
    }

    std::uint64_t m_asked = 0;
};

} // namespace wendle_script::host::fixture
