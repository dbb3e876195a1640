// Plugins that misbehave, run by the real interpreter on their own threads:
// a load that never returns, a handler that keeps panicking, questions the
// vault refuses, a log written in a tight loop. Each is stopped with its
// line and a notice, its log stays within its rate, and the window goes on
// taking what the user types.

#include <gtest/gtest.h>

#include "opened.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/installed.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace hostile_plugins_tests {

namespace fs = std::filesystem;
using wendle_test::Files;
using wendle_test::Opened;

struct Line {
    std::string plugin;
    std::int64_t level = 0;
    std::string text;
};

struct Hostile : Opened {
    double clock = 0.0;
    std::vector<Line> lines;
    std::chrono::steady_clock::time_point log_now {};

    Hostile()
        : Opened(Files { { "Welcome.md", "# Welcome\n" } })
    {
        fs::path const plugins = home.config() / "plugins";
        fs::create_directories(plugins);
        fs::copy(wendle_test::source_path("tests/wendle_app/fixtures/hostile"), plugins,
            fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(plugins / "grants.toml");
        wendle_app::app::Plugins& state = app->plugins_mut();
        state.installed = wendle_plugin::installed::installed(home.config());
        for (auto const& one : state.installed)
            state.grants.approve(*one.manifest);
        state.log_sink = [this](std::string_view plugin, std::int64_t level, std::string_view text) {
            lines.push_back({ std::string(plugin), level, std::string(text) });
        };
        // The log's rate is counted on a clock the test alone moves.
        state.log_clock = [this] { return log_now; };
        app->open_looking(notes / "Welcome.md");
        frame();
        frame();
    }

    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.05);
        raw.events = std::move(events);
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    void start(std::string const& id) { app->start_plugin(*app->plugins().find(id)->manifest); }
    bool running(std::string const& id) { return app->plugins_mut().scripts->running.contains(id); }

    /// Frames until the plugin's script is gone; false when it never goes.
    bool stops(std::string const& id)
    {
        return wendle_test::eventually([&] { return !running(id); }, [&] { frame(); });
    }

    std::vector<std::string> texts(std::string const& id) const
    {
        std::vector<std::string> out;
        for (Line const& line : lines) {
            if (line.plugin == id)
                out.push_back(line.text);
        }
        return out;
    }
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
    /// The newest notice, as "title: text".
    std::string last_notice() const
    {
        if (!app->notices())
            return {};
        app->notices()->update(0.0);
        auto const& kept = app->notices()->kept();
        return kept.empty() ? std::string() : kept.back().notice.title.value_or("") + ": " + kept.back().notice.text;
    }
};

bool holds(std::vector<std::string> const& texts, std::string const& wanted)
{
    return std::ranges::find(texts, wanted) != texts.end();
}

constexpr char const* STAYS_OFF = ". It stays off until you switch it on again.";

bool holds_start(std::vector<std::string> const& texts, std::string const& start)
{
    return std::ranges::any_of(texts, [&](std::string const& text) { return text.starts_with(start); });
}

TEST(HostilePlugins, EachIsStoppedWithItsLineAndANoticeWhileTypingGoesOn)
{
    Hostile h;
    struct Case {
        char const* id;
        char const* name;
        /// How its failures begin in its log.
        char const* failure;
    };
    Case const cases[] = {
        { "acme.loop", "Loop", "load: " },
        { "acme.crash", "Crash", "a timer: Panicked: the handler broke" },
        { "acme.flood", "Flood", "" },
    };
    std::string const before = h.app->note_text_now(h.notes / "Welcome.md").value();
    for (Case const& c : cases) {
        h.start(c.id);
        // A key typed while it runs reaches the note.
        h.frame({ gui::input::TextEvent { "k" } });
        h.frame();
        ASSERT_TRUE(h.stops(c.id)) << c.id;
        std::string const stopped = "it failed 3 times in a minute";
        EXPECT_EQ(h.last_notice(), std::string(c.name) + ": Stopped: " + stopped + STAYS_OFF) << c.id;
        EXPECT_TRUE(holds(h.texts(c.id), "Stopped: " + stopped)) << c.id;
        if (*c.failure) {
            EXPECT_TRUE(holds_start(h.texts(c.id), c.failure)) << c.id;
        }
    }

    // Its lines within the burst, then what was left out said before the
    // stop, however many it sent.
    std::vector<std::string> const flood = h.texts("acme.flood");
    ASSERT_GE(flood.size(), 2u);
    EXPECT_LE(flood.size(), 42u);
    EXPECT_GT(std::ranges::count(flood, std::string("flooding")), 0);
    EXPECT_LE(std::ranges::count(flood, std::string("flooding")), 40);
    EXPECT_TRUE(flood[flood.size() - 2].ends_with("of its lines were left out: it logged faster than 10 a second"))
        << flood[flood.size() - 2];

    // The vault, once it keeps plugins away, refuses the reads the script
    // was compiled to make: the refusal is the script's own failure.
    h.start("acme.nosy");
    h.app->plugins_mut().reach = [] { return wendle_app::app::VaultReach { std::nullopt, false, false }; };
    ASSERT_TRUE(h.stops("acme.nosy"));
    std::string const refusal
        = "Nosy can't read your notes and their properties: this vault keeps plugins away from its notes";
    EXPECT_TRUE(holds(h.texts("acme.nosy"), "Refused: " + refusal));
    EXPECT_TRUE(std::ranges::any_of(h.texts("acme.nosy"), [&](std::string const& text) {
        return text.starts_with("a timer: ") && text.find(refusal) != std::string::npos;
    })) << "the refusal is the script's failure";
    EXPECT_EQ(h.last_notice(), std::string("Nosy: Stopped: it failed 3 times in a minute") + STAYS_OFF);

    // The window took what was typed all along.
    EXPECT_NE(h.app->note_text_now(h.notes / "Welcome.md").value(), before);
}

} // namespace hostile_plugins_tests
