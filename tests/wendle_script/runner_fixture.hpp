#pragma once

// A compiled plugin script with its Host installed on the test's own thread
// and a Runner over it, so a test calls into the script with no thread in
// between; and a clock the test moves.

#include "plugin_fixture.hpp"

#include "rune/vm.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/worker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::testing {

using worker::Instant;
using worker::Runner;

/// A clock that moves by `step` at every reading.
struct SteppingClock {
    std::shared_ptr<Instant> at
        = std::make_shared<Instant>(std::chrono::steady_clock::time_point {} + std::chrono::hours(1000));
    std::shared_ptr<host::Duration> step = std::make_shared<host::Duration>(0);
    std::function<Instant()> now() const
    {
        return [at = at, step = step] {
            *at += *step;
            return *at;
        };
    }
};

/// A compiled script with its Host installed on the test's thread and a
/// Runner over it: calls run here, with no thread in between.
class RunnerTest : public ::testing::Test {
protected:
    /// `compiled_with` adds to what the manifest grants, for modules whose
    /// manifest sections the fixture doesn't write.
    void load(std::string_view script, std::string permissions = "", wendle_plugin::permission::Set compiled_with = {})
    {
        m_folder = std::make_unique<PluginFolder>("a.b", script, std::move(permissions));
        m_setup = std::make_unique<wendle_script::Setup>(m_folder->setup());
        adjust(*m_setup);
        auto compiled = compile(m_setup->root, m_setup->manifest, m_setup->gate.granted() | compiled_with);
        ASSERT_TRUE(compiled) << compiled.error().front().text;
        auto [outbox, from_script] = wendle_shared::channel::make<FromScript>();
        auto [answer_sender, answers] = wendle_shared::channel::make<Answered>();
        auto [inbox, to_script] = wendle_shared::channel::make<ToScript>();
        m_outbox.emplace(std::move(outbox));
        m_from_script.emplace(std::move(from_script));
        m_answers.emplace(std::move(answer_sender));
        m_to_script.emplace(std::move(to_script));
        host::install(host::Host(
            host::Ends { m_outbox->clone(), [] {}, std::move(answers), std::move(inbox), m_time }, *m_setup));
        m_vm = std::make_unique<rune::Vm>(compiled->context, compiled->unit);
        m_runner = std::make_unique<Runner>(
            *m_setup, *m_vm, *m_outbox, [] {}, m_time, m_clock.now());
    }
    virtual void adjust(wendle_script::Setup&) { }
    void TearDown() override
    {
        m_runner.reset();
        host::clear();
        m_vm.reset();
    }

    rune::Value fn(std::string_view name)
    {
        auto found = m_vm->lookup_function(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : rune::Value::unit();
    }

    std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        while (auto got = m_from_script->try_receive()) {
            if (auto const* failed = std::get_if<from_script::Failed>(&*got))
                out.push_back("failed: " + failed->text);
            else if (auto const* stopped = std::get_if<from_script::Stopped>(&*got))
                out.push_back("stopped: " + stopped->reason);
        }
        return out;
    }

    SteppingClock m_clock;
    std::shared_ptr<SharedTime> m_time = std::make_shared<SharedTime>();
    std::unique_ptr<PluginFolder> m_folder;
    std::unique_ptr<wendle_script::Setup> m_setup;
    std::optional<wendle_shared::channel::Sender<FromScript>> m_outbox;
    std::optional<wendle_shared::channel::Receiver<FromScript>> m_from_script;
    std::optional<wendle_shared::channel::Sender<Answered>> m_answers;
    std::optional<wendle_shared::channel::Receiver<ToScript>> m_to_script;
    std::unique_ptr<rune::Vm> m_vm;
    std::unique_ptr<Runner> m_runner;
};

} // namespace wendle_script::testing
