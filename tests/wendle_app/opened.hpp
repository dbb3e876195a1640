#pragma once

// A vault of a few files written by the test into a fresh home's Notes
// folder, opened by a headless application that keeps its files there.

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/headless.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"

namespace wendle_test {

inline std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(std::filesystem::path const& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

using Files = std::vector<std::pair<std::string, std::string>>;

/// Leaves out of the schema the times it fills in by itself: tests that
/// compare whole saved texts use it, and the filled times are tested where
/// they are the point.
inline void unfilled(wendle_app::app::WendleApp& app)
{
    std::erase_if(app.settings_mut().suggested_properties,
        [](auto const& spec) { return spec.kind == "created" || spec.kind == "updated"; });
}

struct Opened {
    Home home;
    std::filesystem::path notes = home.path() / "Notes";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    std::vector<std::string> heard;

    /// Writes the files (vault-relative name, text), lets `prepare` add to
    /// the home, then starts.
    explicit Opened(Files const& files, std::function<void(Opened&)> const& prepare = {})
    {
        for (auto const& [name, text] : files)
            write_file(notes / name, text);
        if (prepare)
            prepare(*this);
        start();
    }

    /// A new application over the same home, as after a restart.
    void start()
    {
        if (app)
            app->on_exit();
        app.reset();
        (void)wendle_core::later::wait();
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        unfilled(*app);
    }

    std::uint64_t open(std::string const& name)
    {
        app->open_looking(notes / name, true);
        for (auto const& tab : app->tabs().notes)
            if (tab.path == notes / name)
                return tab.id;
        for (auto const& tab : app->tabs().boards)
            if (tab.path == notes / name)
                return tab.id;
        return 0;
    }

    wendle_app::app::Tab* tab(std::string const& name)
    {
        for (auto& tab : app->tabs_mut().notes)
            if (tab.path == notes / name)
                return &tab;
        return nullptr;
    }

    /// What was heard since the last call, starting with `prefix`.
    std::vector<std::string> take(std::string_view prefix)
    {
        std::vector<std::string> out;
        for (std::string& line : heard)
            if (line.starts_with(prefix))
                out.push_back(std::move(line));
        heard.clear();
        return out;
    }

    /// Subscribes a stand-in plugin, "test.hearer", to `patterns` with every
    /// permission, as its script would: the events published since then wait
    /// in its queue.
    wendle_plugin::events::Listener& hear(std::initializer_list<std::string_view> patterns)
    {
        auto const hearer = wendle_plugin::manifest::PluginId::parse("test.hearer").value();
        wendle_plugin::permission::Set every;
        for (wendle_plugin::permission::Permission const permission : wendle_plugin::permission::Permission::ALL)
            every.insert(permission);
        for (std::string_view pattern : patterns) {
            if (!app->plugins_mut().bus.subscribe(hearer, pattern, every))
                throw std::invalid_argument("no event to hear");
        }
        return *app->plugins_mut().bus.listener(hearer);
    }

    /// The names of the events waiting for the stand-in plugin, taken out.
    static std::vector<wendle_plugin::events::Event> taken(wendle_plugin::events::Listener& listener)
    {
        std::vector<wendle_plugin::events::Event> out(
            std::make_move_iterator(listener.queue.begin()), std::make_move_iterator(listener.queue.end()));
        listener.queue.clear();
        return out;
    }
};

} // namespace wendle_test

namespace wendle_plugin::events {

/// Events read in a test's failure by their names.
inline void PrintTo(Event const& event, std::ostream* out)
{
    *out << event.name();
}

} // namespace wendle_plugin::events
