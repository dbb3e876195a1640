// Code blocks a plugin's script draws: which fences a renderer takes, what
// the script is handed, what comes back in each outcome, the revisions that
// keep an earlier run's drawings from showing, and a script that never
// answers holding back no more than its own plugin's blocks.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "installed_plugin.hpp"
#include "screen.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/script_blocks.hpp"

namespace script_blocks_tests {

using wendle_app::script_blocks::Drawing;
using wendle_app::script_blocks::ScriptBlock;
using wendle_plugin::store::Value;
using wendle_script::ToScript;
using wendle_script::to_script::Draw;
using wendle_ui::diagrams::Rendered;

/// A script's drawing as a block gets it: through the same safety pass.
Rendered drawn(std::string_view svg)
{
    // The expected drawing is compared in the form the safety pass gives it, so a test still holds
    // if that pass rewrites harmless markup. EXPECT_TRUE lets the test run on, and value_or("")
    // keeps a refused drawing from throwing here.
    std::optional<std::string> safe = wendle_ui::diagrams::safe_svg(svg);
    EXPECT_TRUE(safe) << svg;
    return Rendered(safe.value_or(""));
}

/// The far end of a plugin's script channel, answered by the test.
struct Script {
    wendle_shared::channel::Sender<ToScript> sender;
    // Blocks hold clones of the sender, so destroying this receiver is what makes the script count
    // as ended for a block that outlives the Script.
    wendle_shared::channel::Receiver<ToScript> inbox;

    Script()
        : Script(wendle_shared::channel::make<ToScript>())
    {
    }
    explicit Script(
        std::pair<wendle_shared::channel::Sender<ToScript>, wendle_shared::channel::Receiver<ToScript>> ends)
        : sender(std::move(ends.first))
        , inbox(std::move(ends.second))
    {
    }

    // Blocks given the same `drawing` count as one plugin's and can turn each other away. The
    // default wait of five minutes is longer than the minute the tests listen for a request, so a
    // slow machine doesn't turn an answered case into a timeout.
    std::shared_ptr<ScriptBlock> block(std::string_view language, std::shared_ptr<Drawing> drawing = {},
        std::chrono::steady_clock::duration wait = std::chrono::minutes(5))
    {
        return std::make_shared<ScriptBlock>(
            "acme.tasks", language, wendle_script::Drawer(sender.clone()), std::move(drawing), wait);
    }

    /// Renders on a thread of its own, as the registry's worker does, while
    /// `answer` takes the request here; the result once both are done.
    Rendered render(ScriptBlock const& block, std::function<void(Draw)> answer, std::string source = "a: 1")
    {
        // Written on the worker through a reference and read here after the join, so it needs no
        // lock.
        Rendered out;
        std::thread worker([&] { out = block.render(source, wendle_ui::diagrams::RenderArgs {}); });
        // render() blocks until its request is answered, so this thread has to take the request
        // while the worker waits. `answer` gets the Draw by value: unless it moves the request
        // elsewhere, the reply end is destroyed as it returns.
        if (std::optional<ToScript> asked = inbox.receive_for(std::chrono::minutes(1))) {
            if (auto* draw = std::get_if<Draw>(&*asked))
                answer(std::move(*draw));
        }
        worker.join();
        return out;
    }
};

TEST(ScriptBlocks, AFenceIsTakenByItsLanguageInAnyAsciiCase)
{
    Script s;
    auto const block = s.block("chart");
    EXPECT_EQ(block->id(), "acme.tasks/chart");
    EXPECT_FALSE(block->fills_width());
    for (char const* yes : { "chart", "Chart", "CHART" })
        EXPECT_TRUE(block->draws(yes)) << yes;
    // The whole name has to match: one letter more, one letter fewer, a trailing space and an
    // empty language are all refused. The last one has a non-ASCII letter in place of the "a",
    // which case folding must not treat as equal.
    for (char const* no : { "charts", "char", "chart ", "", "ch\u00c4rt" })
        EXPECT_FALSE(block->draws(no)) << no;
}

TEST(ScriptBlocks, TheScriptIsHandedTheThemeAsNineLowerCaseColours)
{
    wendle_ui::diagrams::RenderArgs args;
    // 1.5 is exact in both float and double, so the widened value equals Value(1.5) below; a scale
    // such as 1.1f would not compare equal to 1.1.
    args.scale = 1.5f;
    wendle_ui::diagrams::DiagramColors& c = args.colors;
    c.dark = true;
    c.bg = { 0x0A, 0x0B, 0x0C };
    c.raised = { 0xAB, 0xCD, 0xEF };
    // Single-digit parts show the zero padding: 1, 2, 3 has to become "#010203", not "#123".
    c.heading = { 1, 2, 3 };
    c.text_faint = { 0xFF, 0x00, 0x10 };
    c.text_muted = { 0x20, 0x30, 0x40 };
    c.text = { 0xFE, 0xDC, 0xBA };
    // Set although the script has no name for it: the tables are compared whole, so an extra entry
    // for this colour would fail the test.
    c.math = { 0x99, 0x99, 0x99 };
    c.code_bg = { 0x12, 0x34, 0x56 };
    c.tint = { 0x65, 0x43, 0x21 };
    c.accent = { 0x3B, 0x82, 0xF6 };
    // The script's names differ from the theme's fields: bg is "page", raised "node", text_faint
    // "border", text_muted "line", code_bg "group" and tint "note". The colours set above all
    // differ, so two swapped entries can't pass unnoticed.
    Value::Table const colors {
        { "page", Value("#0a0b0c") },
        { "node", Value("#abcdef") },
        { "heading", Value("#010203") },
        { "border", Value("#ff0010") },
        { "line", Value("#203040") },
        { "text", Value("#fedcba") },
        { "group", Value("#123456") },
        { "note", Value("#654321") },
        { "accent", Value("#3b82f6") },
    };
    EXPECT_EQ(ScriptBlock::context(args),
        Value(Value::Table { { "dark", Value(true) }, { "scale", Value(1.5) }, { "colors", Value(colors) } }));

    // And it is what the script receives with the block's own text.
    Script s;
    auto const block = s.block("chart");
    std::optional<Draw> asked;
    std::thread worker([&] { (void)block->render("a: 1", args); });
    std::optional<ToScript> message = s.inbox.receive_for(std::chrono::minutes(1));
    ASSERT_TRUE(message && std::holds_alternative<Draw>(*message));
    // A reference into `message`, which therefore has to stay alive until the reply has been sent.
    Draw& draw = std::get<Draw>(*message);
    EXPECT_EQ(draw.language, "chart");
    EXPECT_EQ(draw.source, "a: 1");
    EXPECT_EQ(draw.options, ScriptBlock::context(args));
    (void)draw.reply.send(std::string("<svg/>"));
    // Joining has to come after the reply, since the worker sits in render() until it gets one; it
    // also borrows `block` and `args` from this scope.
    worker.join();
}

TEST(ScriptBlocks, WhatComesBackIsTheDrawingOrWhyThereIsNone)
{
    // The test sends this sentence itself, as the script's side would, so the case checks that the
    // block passes it on unaltered and doesn't word it itself.
    std::string const unset = "its script hasn't said how to draw ```chart blocks";
    struct Case {
        char const* what;
        std::function<void(Draw)> answer;
        Rendered expected;
    };
    Case const cases[] = {
        { "a drawing", [](Draw d) { (void)d.reply.send(std::string("<svg/>")); }, drawn("<svg/>") },
        { "the script's failure, word for word",
            [](Draw d) { (void)d.reply.send(wendle_script::Failure { "bad chart: line 2" }); },
            tl::unexpected(std::string("bad chart: line 2")) },
        { "no drawing set up for the language", [&](Draw d) { (void)d.reply.send(wendle_script::Failure { unset }); },
            tl::unexpected(unset) },
        { "dropped unanswered", [](Draw) {}, tl::unexpected(std::string("its script didn't draw it in time")) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new channel for each case, so nothing left from one outcome can reach the next.
        Script s;
        EXPECT_EQ(s.render(*s.block("chart"), c.answer), c.expected);
    }

    // Never answered within the wait.
    Script silent;
    // Declared outside the lambda so the reply end outlives render(). That makes the
    // one-millisecond wait run out, where the "dropped unanswered" case loses its reply end; both
    // give the same message.
    std::optional<ToScript> kept;
    EXPECT_EQ(
        silent.render(*silent.block("chart", {}, std::chrono::milliseconds(1)), [&](Draw d) { kept = std::move(d); }),
        Rendered(tl::unexpected(std::string("its script didn't draw it in time"))));

    // A script that has ended.
    std::shared_ptr<ScriptBlock> orphan;
    {
        // Leaving this scope destroys the Script's sender and receiver while `orphan` keeps its
        // own clone of the sender. With nobody left to receive, render() can be called on the
        // test's own thread below.
        Script gone;
        orphan = gone.block("chart");
    }
    EXPECT_EQ(orphan->render("a: 1", {}), Rendered(tl::unexpected(std::string("its script isn't running"))));
}

TEST(ScriptBlocks, TheScriptsSvgRunsNothingReachesNothingOutsideAndIsRasterisedAtMost2048PixelsASide)
{
    // The returned lambda owns the text and sends a copy of it, so it can be stored in a
    // std::function and doesn't depend on the Case it was made from.
    auto const answering = [](std::string svg) { return [svg = std::move(svg)](Draw d) { (void)d.reply.send(svg); }; };
    struct Case {
        char const* what;
        std::string svg;
        // Pieces of text that must not appear anywhere in the drawing that comes back.
        std::vector<std::string> gone;
    };
    // Left unclosed so that each case can add its content and the end tag. The xlink prefix is
    // declared here because the web picture uses it; without that the case would test an unbound
    // prefix instead of an outside address.
    std::string const open = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">";
    Case const cases[] = {
        { "a picture from the disk", open + "<image href=\"file:///etc/passwd\" width=\"9\" height=\"9\"/></svg>",
            { "file:" } },
        { "a picture from the web",
            open + "<image xlink:href=\" https://example.org/p.png\" width=\"9\" height=\"9\"/></svg>",
            { "example.org" } },
        { "a script", open + "<script>fetch('https://example.org')</script><rect width=\"4\" height=\"4\"/></svg>",
            { "<script", "fetch" } },
        { "a handler and a foreign object",
            open + "<rect onload=\"x()\" width=\"4\" height=\"4\"/><foreignObject><p>hi</p></foreignObject></svg>",
            { "onload", "foreignObject", "<p>" } },
        { "a style sheet by address", "<?xml-stylesheet href=\"https://example.org/s.css\"?>" + open + "</svg>",
            { "example.org" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        Rendered const out = s.render(*s.block("chart"), answering(c.svg));
        ASSERT_TRUE(out.has_value()) << out.error();
        for (std::string const& word : c.gone)
            EXPECT_EQ(out->find(word), std::string::npos) << word << " in " << *out;
        // An empty result would also pass the search for unwanted words, so the root element has
        // to be there still.
        EXPECT_NE(out->find("<svg"), std::string::npos) << "the drawing itself stays: " << *out;
    }

    // What the safety pass can't read is not handed on as it came.
    Script broken;
    // The rect is never closed, so the end tags don't match and this isn't well-formed XML. The
    // block then returns its own error text in place of the drawing.
    EXPECT_EQ(broken.render(*broken.block("chart"), answering("<svg><rect></svg>")),
        Rendered(tl::unexpected(std::string(wendle_app::script_blocks::NOT_SVG))));

    // However large the script says it is, the worker's picture stays within
    // 2048 pixels a side, keeping the drawing's proportions.
    Script huge;
    std::shared_ptr<ScriptBlock const> const block = huge.block("chart");
    wendle_ui::diagrams::Job job;
    job.source = "a: 1";
    job.renderer = block;
    // Scale and pixel density both ask for an even larger picture, so the limit has to hold after
    // they are applied.
    job.scale = 2.0f;
    job.pixels_per_point = 2.0f;
    wendle_ui::diagrams::JobResult result;
    // The rasterizer calls the block's render(), which waits for the script, so it needs a thread
    // of its own while the test answers.
    std::thread worker([&] { result = wendle_ui::diagrams::Rasterizer().run(job); });
    if (std::optional<ToScript> asked = huge.inbox.receive_for(std::chrono::minutes(1)))
        if (auto* draw = std::get_if<Draw>(&*asked))
            (void)draw->reply.send(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400000\" "
                                               "height=\"100000\"><rect width=\"400000\" height=\"100000\"/></svg>"));
    worker.join();
    auto const* picture = std::get_if<wendle_ui::diagrams::Picture>(&result);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->frames.size(), 1u);
    EXPECT_EQ(picture->frames[0].width(), 2048u);
    // The drawing is 400000 by 100000, four to one. Bringing the width down to 2048 is a factor of
    // 0.00512, which makes the height 512.
    EXPECT_EQ(picture->frames[0].height(), 512u);
}

TEST(ScriptBlocks, AScriptThatKeepsADrawingTurnsItsOtherBlocksAwayAtOnceUntilItAnswers)
{
    Script s;
    // Sharing this object is what ties the two blocks together; each has its own language and
    // wait.
    auto drawing = std::make_shared<Drawing>();
    auto const chart = s.block("chart", drawing, std::chrono::milliseconds(1));
    auto const gantt = s.block("gantt", drawing, std::chrono::minutes(5));
    std::optional<Draw> kept;
    EXPECT_EQ(s.render(*chart, [&](Draw d) { kept = std::move(d); }),
        Rendered(tl::unexpected(std::string("its script didn't draw it in time"))));
    ASSERT_TRUE(kept);

    // Turned away without asking: the long wait is never started.
    Rendered const busy = tl::unexpected(std::string("its script is still drawing another block"));
    // Called on the test's own thread: if the block did ask, nobody would answer and the call
    // would sit out its five minutes.
    EXPECT_EQ(gantt->render("x", {}), busy);
    EXPECT_EQ(chart->render("y", {}), busy);
    EXPECT_FALSE(s.inbox.try_receive()) << "nothing more was asked of the script";
    // Blocks have been turned away by now, but the script still holds the request, so a retry
    // would be refused again and none is offered yet.
    EXPECT_FALSE(drawing->take_retry());

    // Another plugin's blocks are no business of this one's.
    Script other;
    EXPECT_EQ(other.render(*other.block("chart"), [](Draw d) { (void)d.reply.send(std::string("<svg/>")); }),
        drawn("<svg/>"));

    // The late answer frees it; the blocks turned away are worth a retry, once.
    (void)kept->reply.send(std::string("<svg/>"));
    EXPECT_TRUE(drawing->take_retry());
    EXPECT_FALSE(drawing->take_retry());
    // The answer differs from the late one on purpose: the "<svg/>" meant for the chart must not
    // turn up as the gantt block's drawing.
    EXPECT_EQ(
        s.render(*gantt, [](Draw d) { (void)d.reply.send(std::string("<svg><g/></svg>")); }), drawn("<svg><g/></svg>"));
}

TEST(ScriptBlocks, EachNewRendererStartsItsRevisionsPastEveryEarlierOnes)
{
    Script s;
    // The count is shared by the whole program and other tests move it on, so the checks are
    // relative to its value here.
    std::uint64_t const before = ScriptBlock::starts();
    auto const first = s.block("chart");
    auto const second = s.block("chart");
    // The start number fills the upper 32 bits and leaves the lower 32 for refreshes. With
    // `before` at 3, the first renderer starts at 12884901888 and the second at 17179869184, so
    // refreshes of the first would have to number 2^32 to reach the second.
    EXPECT_EQ(first->revision(), before << 32);
    EXPECT_EQ(second->revision(), (before + 1) << 32);
    EXPECT_EQ(ScriptBlock::starts(), before + 2);
}

/// Starts plugins' scripts on no thread, keeping the far ends.
struct Started : wendle_test::Screen {
    std::vector<wendle_shared::channel::Receiver<ToScript>> inboxes;
    // In the order the scripts were started, so at(0) speaks for the first start even after the
    // same plugin is started again.
    std::vector<wendle_shared::channel::Sender<wendle_script::FromScript>> says;

    Started()
        : Screen(wendle_test::Files { { "a.md", "# A\n" } })
    {
        app->plugins_mut().scripts->starter = [this](wendle_script::Setup setup, std::function<void()>) {
            auto [to_sender, to_receiver] = wendle_shared::channel::make<ToScript>();
            auto [from_sender, from_receiver] = wendle_shared::channel::make<wendle_script::FromScript>();
            // The receiver of answers isn't kept and goes when the starter returns; tests with
            // this fixture send no questions.
            auto [answer_sender, answer_receiver] = wendle_shared::channel::make<wendle_script::Answered>();
            inboxes.push_back(std::move(to_receiver));
            says.push_back(std::move(from_sender));
            return wendle_script::Script(setup.manifest.id, std::move(to_sender), std::move(from_receiver),
                std::move(answer_sender), std::nullopt, std::make_shared<wendle_script::SharedTime>());
        };
    }

    wendle_plugin::manifest::Manifest install(std::string const& id, std::string const& blocks)
    {
        std::filesystem::path const manifest = home.config() / "plugins" / id / "plugin.toml";
        (void)wendle_test::install_plugin(*this, id, "Charts", "", "\"ui\"");
        // `blocks` is pasted into a TOML array as it stands, so callers pass the names with their
        // quotes, such as "chart", "gantt" with the quotes escaped.
        wendle_test::write_file(
            manifest, wendle_test::read_file(manifest) + "\n[contributes]\nblocks = [" + blocks + "]\n");
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        // Read again after the manifest was rewritten, so that the blocks just added are in the
        // manifest that gets approved and returned.
        plugins.installed = wendle_plugin::installed::installed(home.config());
        wendle_plugin::installed::Installed const* installed = plugins.find(id);
        EXPECT_TRUE(installed && installed->manifest) << id;
        plugins.grants.approve(*installed->manifest);
        return *installed->manifest;
    }

    // The pointer is borrowed from the application's list, and is null when no renderer has that
    // id. Look it up again after the plugin is started or stopped.
    wendle_ui::diagrams::BlockRenderer const* renderer(std::string_view id) const
    {
        for (auto const& r : app->diagrams().renderers())
            if (r->id() == id)
                return r.get();
        return nullptr;
    }
};

TEST(ScriptBlocks, AStartedPluginDrawsItsLanguagesUntilItStopsAndARefreshDrawsThemAgain)
{
    Started s;
    auto const manifest = s.install("acme.charts", "\"chart\", \"gantt\"");
    s.app->start_plugin(manifest);
    auto const* chart = s.renderer("acme.charts/chart");
    ASSERT_TRUE(chart);
    ASSERT_TRUE(s.renderer("acme.charts/gantt"));
    EXPECT_TRUE(s.app->diagrams().draws("CHART"));
    EXPECT_TRUE(s.app->diagrams().draws("Gantt"));
    std::uint64_t const first = chart->revision();
    EXPECT_EQ(first % (std::uint64_t { 1 } << 32), 0u);
    EXPECT_EQ(s.app->plugins().block_revisions.at("acme.charts/chart")->load(), first) << "the same counter";

    std::uint64_t const generation = s.app->diagrams().generation();
    // The message names the language, not the renderer's full id, and waits in the channel until
    // the next frame handles it.
    ASSERT_TRUE(s.says.at(0).send(wendle_script::from_script::RefreshBlocks { "chart" }));
    s.frame();
    // The same renderer object shows the new number: a refresh raises its counter by one and
    // doesn't replace the renderer.
    EXPECT_EQ(chart->revision(), first + 1);
    EXPECT_GT(s.app->diagrams().generation(), generation) << "failed drawings are tried again";

    // Started again, its new renderer never meets the old one's drawings.
    s.app->start_plugin(manifest);
    auto const* again = s.renderer("acme.charts/chart");
    ASSERT_TRUE(again);
    // At least one whole step of 2^32 higher, which puts it past first + 1, the number the refresh
    // gave the old renderer. It isn't an exact figure because the plugin's other block takes a
    // start number too.
    EXPECT_GE(again->revision(), first + (std::uint64_t { 1 } << 32));

    s.app->stop_plugin("acme.charts");
    EXPECT_FALSE(s.renderer("acme.charts/chart"));
    EXPECT_FALSE(s.renderer("acme.charts/gantt"));
    EXPECT_FALSE(s.app->diagrams().draws("chart"));
    // Stopping has to clear the counters along with the renderers, for both languages.
    EXPECT_TRUE(s.app->plugins().block_revisions.empty());
}

} // namespace script_blocks_tests
