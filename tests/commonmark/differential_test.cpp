// Random documents against the two reference implementations, commonmark.js
// and Debian's cmark, run as child processes. A document fails only when the
// references agree with each other and our HTML differs: where they disagree
// (a tab before a soft line break, "<" in an image's description, the spec
// versions they follow), either answer passes.

#include "commonmark/parser.hpp"
#include "commonmark/spec_support.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace differential_tests {

/// Runs `argv` with `input` on its standard input; its standard output, or
/// nothing when it could not start or did not exit with 0.
std::optional<std::string> run(std::vector<std::string> const& argv, std::string const& input)
{
    // A child that stops reading must fail the run, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0)
        return std::nullopt;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (spawned != 0) {
        close(to_child[1]);
        close(from_child[0]);
        return std::nullopt;
    }
    // Written from a thread: a child that answers while it reads would fill
    // its output pipe and wait for us, while we wait for it to read.
    std::thread writer([&] {
        size_t done = 0;
        while (done < input.size()) {
            ssize_t wrote = write(to_child[1], input.data() + done, input.size() - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        close(to_child[1]);
    });
    std::string output;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(from_child[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    close(from_child[0]);
    writer.join();
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::string to_html(commonmark::Parser& parser, std::string_view markdown)
{
    std::string html;
    commonmark::render_html(parser.parse(markdown).events, html);
    return html;
}

struct FragmentSet {
    char const* name;
    std::vector<std::string_view> fragments;
};

/// Fragment sets, each dense in one family of constructs so that they meet
/// each other often, and one that mixes them all.
std::vector<FragmentSet> const& fragment_sets()
{
    static const std::vector<FragmentSet> sets = {
        { "emphasis",
            { "*", "**", "***", "_", "__", "a", "b", " ", "!", "=", ")", "(", "`", "&", "~", "[", "]", "\n", ".",
                "\xc3\xa9", "\xe6\x97\xa5" } },
        { "links",
            { "[", "]", "![", "](", ")", "(", "[a]", "[a]: /u\n", "[b]: </x y> 't'\n", "[a][]", "[A]", "](/u \"t\")",
                "<", ">", "`", "*", "_", "a", " ", "\n", "\\", "\\]", "\"", "'", "<b>", "&amp;", "<http://a>" } },
        { "blocks",
            { "- ", "* ", "+ ", "1. ", "2) ", "10. ", "> ", ">", "\t", " \t", "\n\n", "\n", "\n", "a", "b", " ", "  ",
                "   ", "    ", "# ", "## ", "===", "---", "***", "```", "~~~", "<div>", "</div>", "<!-- ", " -->",
                "<pre>", "</pre>", "<a href='x'>", "[a]: /u", "\\", "\t\t", "  \n" } },
        { "mixed",
            { "*", "**", "***", "_", "__", "___", "****", "[", "]", "![", "](", ")", "(", "[a]", "[a]: /u\n", "[a][]",
                "](/u \"t\")", "<", ">", "`", "``", "```", "&amp;", "&#35;", "&#x41;", "&copy", "&nbsp;", "&bogus;",
                "<div>", "</div>", "<span a='b'>", "<!-- c -->", "<?p ?>", "<!X>", "<![CDATA[x]]>", "<a href=\"u\">",
                "</a>", "<br/>", "- ", "* ", "+ ", "1. ", "2) ", "> ", ">", "\t", " \t", "\n\n", "\n", "\n", "a", "b ",
                " ", "  ", "foo", "\xc3\xa9", "\xe6\x97\xa5", "=", "\"", "'", "!", ".", "\\", "\\*", "\\\n", "\n  ",
                "\n    ", "\n   ", "# ", "===", "---", "<http://a.b/c>", "<a@b.c>", "~", "&", "  \n" } },
    };
    return sets;
}

std::vector<std::string> random_documents(size_t per_set)
{
    std::vector<std::string> documents;
    uint32_t seed = 20250621;
    for (FragmentSet const& set : fragment_sets()) {
        // The engine's sequence is fixed by the standard; the distributions'
        // are not, so picks are taken from it directly.
        std::mt19937 engine(seed++);
        for (size_t i = 0; i < per_set; ++i) {
            size_t count = 1 + engine() % 50;
            std::string document;
            for (size_t k = 0; k < count; ++k)
                document += set.fragments[engine() % set.fragments.size()];
            documents.push_back(std::move(document));
        }
    }
    return documents;
}

TEST(Differential, RandomDocumentsRenderAsBothReferencesAgree)
{
    std::string const script = wendle_test::source_path("tests/commonmark/reference_renderer.js");
    std::string const library = commonmark_test::spec_path("commonmark.js");
    if (!run({ "cmark", "--version" }, ""))
        WENDLE_MISSING("cmark", "package cmark (scripts/setup)");
    if (!run({ "node", "--version" }, ""))
        WENDLE_MISSING("node", "package npm (scripts/setup)");
    if (std::FILE* file = std::fopen(library.c_str(), "rb")) {
        std::fclose(file);
    } else {
        WENDLE_MISSING(
            "third_party/cache/commonmark/commonmark.js", "scripts/setup.d/test/commonmark-js.sh (scripts/setup)");
    }

    std::vector<std::string> documents = random_documents(750);
    std::string batch;
    for (std::string const& document : documents) {
        batch += document;
        batch.push_back('\0');
    }
    batch.pop_back();
    std::optional<std::string> js_output = run({ "node", script, library }, batch);
    ASSERT_TRUE(js_output.has_value()) << "node could not run " << script;
    std::vector<std::string> js_html;
    for (size_t start = 0;;) {
        size_t end = js_output->find('\0', start);
        js_html.push_back(js_output->substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ASSERT_EQ(js_html.size(), documents.size());

    // cmark runs once per document, so only where it can decide anything:
    // where we match commonmark.js we pass whatever cmark says.
    commonmark::Parser parser;
    size_t failed = 0;
    size_t differs_from_js = 0;
    for (size_t i = 0; i < documents.size(); ++i) {
        std::string ours = to_html(parser, documents[i]);
        if (ours == js_html[i])
            continue;
        ++differs_from_js;
        // --unsafe: keep raw HTML and every link destination, as we do.
        std::optional<std::string> cmark_html = run({ "cmark", "--unsafe" }, documents[i]);
        ASSERT_TRUE(cmark_html.has_value()) << "cmark failed on document " << i;
        if (*cmark_html != js_html[i])
            continue;
        if (++failed <= 10)
            ADD_FAILURE() << "document " << i << " differs from both references\n--- markdown\n"
                          << documents[i] << "\n--- references\n"
                          << *cmark_html << "--- ours\n"
                          << ours;
    }
    EXPECT_EQ(failed, 0u);
    // The references agree on most documents, and so do we; far fewer
    // agreements mean a reference is broken and the test would pass vacuously.
    size_t agreed = 0;
    size_t sampled = 0;
    for (size_t i = 0; i < documents.size(); i += 25, ++sampled)
        agreed += run({ "cmark", "--unsafe" }, documents[i]) == js_html[i] ? 1 : 0;
    EXPECT_GT(agreed, sampled * 8 / 10);
    EXPECT_LT(differs_from_js, documents.size() / 10);
}

TEST(Differential, FoundDisagreementsStayMended)
{
    struct Case {
        char const* name;
        char const* markdown;
        char const* html;
    };
    // Each of these once rendered differently from both references.
    const Case cases[] = {
        { "a closer that can also open counts its whole run for the multiple-of-3 rule", "**y*=*)",
            "<p>*<em>y</em>=*)</p>\n" },
        { "what is left of a run after a match keeps the run's length", "~***`*&*",
            "<p>~*<em><em>`</em>&amp;</em></p>\n" },
        { "a lone tag line cannot interrupt a paragraph continued lazily", "1. a\n<a href=\"u\">\n",
            "<ol>\n<li>a\n<a href=\"u\"></li>\n</ol>\n" },
    };
    commonmark::Parser parser;
    for (Case const& c : cases)
        EXPECT_EQ(to_html(parser, c.markdown), c.html) << c.name;
}

} // namespace differential_tests
