#pragma once

// A plugin folder of one or more scripts in a temporary folder, its Setup,
// and a started script whose messages a test collects.

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/script.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_script::testing {

/// A plugin `id` whose `main.rn` is `script`, with `permissions` granted.
class PluginFolder {
public:
    PluginFolder(std::string id, std::string_view script, std::string permissions = "", std::string main = "main.rn")
        : m_id(std::move(id))
        , m_main(std::move(main))
        , m_permissions(std::move(permissions))
    {
        if (!script.empty())
            m_dir.write("plugin/main.rn", script);
        else
            std::filesystem::create_directories(m_dir / "plugin");
    }

    std::filesystem::path root() const { return m_dir / "plugin"; }
    std::filesystem::path store() const { return m_dir / "plugin-data" / m_id / "store.toml"; }
    wendle_test::TempDir const& dir() const { return m_dir; }

    wendle_plugin::manifest::Manifest manifest() const
    {
        std::string const text = "id = \"" + m_id + "\"\nname = \"" + m_id + " plugin\"\nversion = \"1.0.0\"\n"
            + "author = \"A\"\nlicense = \"MIT\"\nmain = \"main.rn\"\npermissions = [" + quoted() + "]\n";
        auto parsed = wendle_plugin::manifest::Manifest::parse(text);
        if (!parsed) {
            for (std::string const& problem : parsed.error())
                ADD_FAILURE() << problem;
            std::abort();
        }
        // Set after reading: the reader refuses some mains a hand-made
        // manifest may still carry.
        parsed->main = m_main;
        return std::move(*parsed);
    }

    Setup setup() const
    {
        wendle_plugin::manifest::Manifest made = manifest();
        wendle_plugin::permission::Set const granted = made.permissions;
        return Setup {
            .manifest = std::move(made),
            .root = root(),
            .gate = wendle_plugin::grants::Gate(m_id, m_id + " plugin", {}, {}, granted, {}),
            .store = store(),
            .vault = std::nullopt,
            .sockets = std::nullopt,
            .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>(),
        };
    }

private:
    std::string quoted() const
    {
        if (m_permissions.empty())
            return "";
        return "\"" + m_permissions + "\"";
    }

    wendle_test::TempDir m_dir;
    std::string m_id;
    std::string m_main;
    std::string m_permissions;
};

/// A started script and everything it has said so far.
class Running {
public:
    explicit Running(Setup setup, Seams seams = {})
        : script(Script::start(
            std::move(setup), [wakes = wakes] { ++*wakes; }, std::move(seams)))
    {
    }

    /// Takes what has arrived, without waiting.
    void drain()
    {
        while (auto got = script.from_script().try_receive())
            said.push_back(std::move(*got));
    }

    /// Waits until a message satisfies `wanted`; false when none came.
    template<typename F> bool until(F&& wanted)
    {
        return wendle_test::eventually(
            [&] {
                for (FromScript const& message : said) {
                    if (wanted(message))
                        return true;
                }
                return false;
            },
            [&] { drain(); });
    }

    bool until_failed(std::string_view text)
    {
        return until([&](FromScript const& m) {
            auto const* failed = std::get_if<from_script::Failed>(&m);
            return failed && failed->text == text;
        });
    }
    bool until_stopped()
    {
        return until([](FromScript const& m) { return std::holds_alternative<from_script::Stopped>(m); });
    }

    /// The texts of the failures and stops, in order, as "failed: …" and
    /// "stopped: …".
    std::vector<std::string> reports() const
    {
        std::vector<std::string> out;
        for (FromScript const& message : said) {
            if (auto const* failed = std::get_if<from_script::Failed>(&message))
                out.push_back("failed: " + failed->text);
            else if (auto const* stopped = std::get_if<from_script::Stopped>(&message))
                out.push_back("stopped: " + stopped->reason);
        }
        return out;
    }

    /// Shared with the thread, which may outlive this.
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    Script script;
    std::vector<FromScript> said;
};

/// The script threads a test lets go of end before its program does: a
/// straggler still compiling while the program's static data is destroyed
/// would read freed memory and hang the leak check.
class ScriptThreadsEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        EXPECT_TRUE(wait_for_ended(wendle_test::HUNG)) << "a script thread still runs as the tests end";
    }
};
inline ::testing::Environment* const SCRIPT_THREADS_END = ::testing::AddGlobalTestEnvironment(new ScriptThreadsEnd);

} // namespace wendle_script::testing
