// The user's own words in "words.txt" and the spelling languages found once,
// over a speller that records what it is told.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "screen.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_spell/speller.hpp"

namespace spelling_tests {

namespace fs = std::filesystem;
namespace spelling = wendle_editor::spelling;
using wendle_app::app::LanguageList;
using wendle_test::Screen;

// Judges every word right and takes notes: each own_words call adds a list to given, so the tests
// see how often the words were handed over as well as what they were. What learn returns is set by
// system_takes; true means that the system keeps the word, and the app then leaves "words.txt"
// alone.
struct FakeSpeller : spelling::Speller {
    std::vector<std::vector<std::string>> given;
    std::vector<std::string> learnt;
    bool system_takes = false;
    spelling::Status shown;

    spelling::Verdict verdict(std::string_view) override { return spelling::Verdict::Correct; }
    std::uint64_t revision() const override { return 0; }
    spelling::State state() const override { return spelling::State::Other; }
    void own_words(std::vector<std::string> words) override { given.push_back(std::move(words)); }
    bool learn(std::string_view word) override
    {
        learnt.emplace_back(word);
        return system_takes;
    }
    spelling::Status status() const override { return shown; }
};

// A vault whose application makes a FakeSpeller for every language asked.
struct Spelling : Screen {
    std::vector<std::shared_ptr<FakeSpeller>> made;
    std::vector<std::string> languages;

    Spelling()
        : Screen(wendle_test::Files { { "a.md", "a\n" } })
    {
        // Has to be set before the first frame, which makes the speller. The maker holds this, so
        // the fixture may not be moved or copied.
        app->set_speller_maker([this](std::string_view language) {
            languages.emplace_back(language);
            made.push_back(std::make_shared<FakeSpeller>());
            return made.back();
        });
    }
    fs::path words() const { return *app->config_dir() / "words.txt"; }
    // The newest speller. It needs a frame with spelling on first: until then the list is empty
    // and has no last element.
    FakeSpeller& speller() const { return *made.back(); }
};

TEST(Words, ReadAsLinesTrimmedWithBlanksSkipped)
{
    struct Case {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> words;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "empty", "", {} },
             { "line feeds", "one\ntwo\n", { "one", "two" } },
             { "carriage returns, no last end", "one\r\ntwo", { "one", "two" } },
             { "blanks and spaces", "\n  spaced \t\n\r\n\nlast\n", { "spaced", "last" } },
             { "case and repeats kept", "Word\nword\nWord\n", { "Word", "word", "Word" } },
             { "a lone carriage return stays inside", "a\rb\n", { "a\rb" } },
         })
        EXPECT_EQ(wendle_app::app::words_of(c.text), c.words) << c.name;
    // Sorted by bytes: capitals come before small letters, and É, whose first byte in UTF-8 is
    // 0xC3, comes after z. Each word gets a line feed, the last one too.
    EXPECT_EQ(wendle_app::app::words_text({ "zebra", "Éclair", "Apple" }), "Apple\nzebra\nÉclair\n");
}

TEST(Words, TheNewSpellerIsToldTheFileAndANewLanguageMakesAnother)
{
    Spelling s;
    wendle_test::write_file(s.words(), "zebra\r\n  Apple \n");
    s.frame();
    ASSERT_EQ(s.made.size(), 1u);
    EXPECT_EQ(s.speller().given, (std::vector<std::vector<std::string>> { { "zebra", "Apple" } }));
    s.frame();
    EXPECT_EQ(s.made.size(), 1u) << "kept from frame to frame";

    s.app->settings_mut().spell_language = "de_DE";
    s.frame();
    EXPECT_EQ(s.languages, (std::vector<std::string> { "", "de_DE" }));
    s.app->settings_mut().spell_check = false;
    s.frame();
    EXPECT_FALSE(s.app->speller());
}

TEST(Words, KeepingAWord)
{
    // A case expects either the whole new file or, with none, an untouched one. A case with none
    // must also give a file, since the checks at the end read its bytes and its time.
    struct Case {
        std::string_view name;
        std::optional<std::string_view> file;
        std::string_view word;
        /// None: the file's bytes and time stay as they were.
        std::optional<std::string_view> after;
        bool system_takes = false;
        bool no_speller = false;
    };
    // Unsorted, with mixed line ends, a blank line and stray spaces, so writing the words back in
    // their tidy form would change the bytes. The cases that keep the file thus show that it
    // wasn't even tidied.
    std::string_view const messy = "zebra\r\n\r\n  Apple \nbanana\n";
    for (Case const& c : std::initializer_list<Case> {
             { "sorted in byte order, blanks gone", messy, "Éclair", "Apple\nbanana\nzebra\nÉclair\n" },
             { "there already", messy, "banana", std::nullopt },
             { "another case is another word", messy, "Banana", "Apple\nBanana\nbanana\nzebra\n" },
             { "the system keeps it", messy, "Éclair", std::nullopt, true },
             { "no speller", messy, "Éclair", std::nullopt, false, true },
             { "no file yet", std::nullopt, "word", "word\n" },
         }) {
        SCOPED_TRACE(c.name);
        Spelling s;
        if (c.no_speller)
            s.app->settings_mut().spell_check = false;
        if (c.file) {
            wendle_test::write_file(s.words(), *c.file);
            // Set an hour back so that a write during the test shows in the time, however coarse
            // the file system's clock is.
            fs::last_write_time(s.words(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        s.frame();
        if (!c.no_speller)
            s.speller().system_takes = c.system_takes;
        auto const before = c.file ? std::optional(fs::last_write_time(s.words())) : std::nullopt;
        s.app->learn_word(c.word);
        if (!c.no_speller) {
            // The speller is told in all of these cases, also when the file has the word already.
            EXPECT_EQ(s.speller().learnt, (std::vector<std::string> { std::string(c.word) }));
        }
        if (c.after) {
            EXPECT_EQ(wendle_test::read_file(s.words()), *c.after);
        } else {
            EXPECT_EQ(wendle_test::read_file(s.words()), *c.file);
            EXPECT_EQ(fs::last_write_time(s.words()), *before);
        }
    }
}

TEST(Words, APreviewKeepsNothingAndAFileThatCantBeReadIsLeftAlone)
{
    {
        Spelling s;
        s.frame();
        // Turned off only after the frame, so there is a speller that could learn the word; its
        // empty list shows that a preview doesn't even ask it.
        s.app->set_keeps_files(false);
        s.app->learn_word("word");
        EXPECT_TRUE(s.speller().learnt.empty());
        EXPECT_FALSE(fs::exists(s.words()));
    }
    Spelling s;
    // The bytes 0xE9 and 0xEF, followed here by a line end and a plain letter, aren't valid UTF-8.
    // Rewriting the file from a faulty reading would cost the user's own words, so it has to stay
    // byte for byte.
    std::string const latin1 = "caf\xe9\nna\xefve\n";
    wendle_test::write_file(s.words(), latin1);
    s.frame();
    s.app->learn_word("word");
    EXPECT_EQ(s.speller().learnt, (std::vector<std::string> { "word" })) << "spelled right for this run";
    EXPECT_EQ(wendle_test::read_file(s.words()), latin1);
    EXPECT_TRUE(std::ranges::any_of(s.heard, [](std::string const& line) {
        return line.starts_with("Couldn't read ") && line.find("so \"word\" is spelled right only until") != line.npos;
    }));
}

TEST(Words, AFailedWriteIsLogged)
{
    Spelling s;
    s.frame();
    // Neither of these two folders has been made, so the write fails. The change comes after the
    // frame, with the speller already there.
    s.app->set_config_dir(s.home.path() / "gone" / "wendle");
    s.app->learn_word("say \"hi\"");
    // Quotes inside the word are logged with a backslash before them, which tells them from the
    // ones around it. Only the start is compared; what follows the folder is left open.
    std::string const start
        = "Couldn't keep \"say \\\"hi\\\"\" as spelled right in " + (s.home.path() / "gone").string();
    EXPECT_TRUE(std::ranges::any_of(s.heard, [&](std::string const& line) { return line.starts_with(start); }))
        << start;
}

// A list over a lister the test answers for, on a worker the test runs.
struct Listing {
    gui::headless::Headless headless { { 200, 100 } };
    // Jobs are kept here instead of run, so a test decides when the search finishes and can look
    // at the state before that.
    std::vector<std::pair<std::string, std::function<void()>>> started;
    // The names come out of order and hold en-US and en_US, which share one shown name, and xx_B,
    // which has none. The list stands after the started jobs, which its second function fills
    // through this, so a Listing has to stay where it was made.
    LanguageList list { [] {
                           return std::vector<std::string> { "xx_B", "en-US", "de", "en_US", "en_GB" };
                       },
        [this](std::string_view name, std::function<void()> job) {
            started.emplace_back(name, std::move(job));
            return true;
        } };
};

TEST(Languages, FoundOnceOnOneWorkerSortedByNameWithTiesKept)
{
    Listing l;
    EXPECT_EQ(l.list.get(l.headless.ctx()), std::nullopt);
    // Asking again while the search is under way neither waits nor starts another: the count below
    // stays at one.
    EXPECT_EQ(l.list.get(l.headless.ctx()), std::nullopt);
    ASSERT_EQ(l.started.size(), 1u);
    EXPECT_EQ(l.started[0].first, "wendle dictionaries");
    (void)l.headless.ctx().repaint_signal()->take();
    l.started[0].second();
    // The signal was emptied just before the job ran, so a pending one can only come from the job.
    EXPECT_TRUE(l.headless.ctx().repaint_signal()->pending()) << "the waiting frame is woken";
    using L = std::pair<std::string, std::string>;
    // Sorted by the shown name, so de stands as German after the English ones. en-US and en_US are
    // both English (US) and keep the lister's order; xx_B shows its own code.
    EXPECT_EQ(l.list.get(l.headless.ctx()),
        (std::vector<L> { { "en_GB", "English (GB)" }, { "en-US", "English (US)" }, { "en_US", "English (US)" },
            { "de", "German" }, { "xx_B", "xx_B" } }));
    EXPECT_EQ(l.started.size(), 1u);
}

TEST(Languages, TheFrameAsksOnlyWithSpellingOnOutsidePreviewsAndTheSettingsWaitWithNone)
{
    struct Case {
        std::string_view name;
        bool spell_check;
        bool preview;
        std::size_t workers;
    };
    for (Case const& c : std::initializer_list<Case> {
             { "on", true, false, 1 },
             { "off", false, false, 0 },
             { "a preview", true, true, 0 },
         }) {
        SCOPED_TRACE(c.name);
        // Made before the screen and so destroyed after it, since the app is given a bare pointer
        // to the list.
        Listing l;
        Screen s(wendle_test::Files { { "a.md", "a\n" } });
        s.app->set_languages(&l.list);
        s.app->settings_mut().spell_check = c.spell_check;
        if (c.preview)
            s.app->set_preview(true);
        s.frame();
        EXPECT_EQ(l.started.size(), c.workers) << "the first frame starts the search early";
        s.app->open_settings();
        s.frame();
        s.frame();
        EXPECT_EQ(l.started.size(), c.workers) << "never a second worker";
        EXPECT_FALSE(s.app->settings_screen().spelling_languages);
        if (c.workers == 0)
            continue;
        // Runs the search on this thread; the settings have its result after the next frame.
        l.started[0].second();
        s.frame();
        ASSERT_TRUE(s.app->settings_screen().spelling_languages);
        EXPECT_EQ(s.app->settings_screen().spelling_languages->size(), 5u);
    }
}

} // namespace spelling_tests

namespace spelling_tests {

// Judges "wrold" wrong and everything else right; offers "world".
struct Scripted : wendle_spell::Dictionary {
    std::string language() const override { return "en_US"; }
    std::string source() const override { return "/usr/share/hunspell"; }
    std::vector<bool> check(std::vector<std::string> const& words) override
    {
        std::vector<bool> out;
        for (std::string const& w : words)
            out.push_back(w != "wrold");
        return out;
    }
    // Offers the wrong word too, so that the test can see it left out of what the seam suggests.
    std::vector<std::string> suggest(std::string_view) override { return { "world", "wrold" }; }
    bool learn(std::string_view) override { return false; }
};

TEST(SpellerSeam, TheFrameSettlesTheSpellerAndLogsWhatCouldntBeRead)
{
    Screen s(wendle_test::Files { { "a.md", "a\n" } });
    // The sending end stays with the test, which can thus choose the frame that finds the system's
    // dictionary delivered.
    auto [sender, receiver] = wendle_shared::channel::make<wendle_spell::Delivery>();
    std::vector<std::function<void()>> held;
    auto made = wendle_spell::Speller::with(
        wendle_spell::Source { wendle_spell::Source::Loading { std::move(receiver) } }, [&](std::function<void()> job) {
            held.push_back(std::move(job));
            return true;
        });
    made->add_source("acme.words", {}, { "dicts/en_GB.aff" });
    std::shared_ptr<spelling::Speller> const seam = wendle_app::app::editor_speller(std::move(made));
    s.app->set_speller_maker([&](std::string_view) { return seam; });
    s.frame();
    ASSERT_EQ(s.app->speller(), seam);
    EXPECT_EQ(seam->state(), spelling::State::Loading);
    EXPECT_EQ(seam->status().kind, spelling::Status::Kind::Reading);
    EXPECT_EQ(seam->verdict("wrold"), spelling::Verdict::Pending);

    // The source's loader ends without a word; the system's delivers.
    held.clear();
    // Clearing the held jobs destroyed the source's loader before it ran, and that alone has to
    // count as its failure. The dictionary is sent before the frame, so one frame settles both.
    ASSERT_TRUE(sender.send(std::make_unique<Scripted>()));
    s.heard.clear();
    s.frame();
    EXPECT_EQ(s.take("plugin_log"),
        (std::vector<std::string> { "plugin_log acme.words Spelling: its dictionaries couldn't be read" }));
    EXPECT_EQ(seam->status(),
        (spelling::Status { .kind = spelling::Status::Kind::InUse,
            .language = "en_US",
            .source = "/usr/share/hunspell",
            .error = {} }));
    // Asking only queues the word, so the answer is still Pending; the next frame settles it and
    // raises the revision by one.
    EXPECT_EQ(seam->verdict("wrold"), spelling::Verdict::Pending);
    EXPECT_EQ(seam->state(), spelling::State::Queued);
    std::uint64_t const before = seam->revision();
    s.frame();
    EXPECT_EQ(seam->revision(), before + 1);
    EXPECT_EQ(seam->verdict("wrold"), spelling::Verdict::Misspelt);
    // A word isn't checked until it has been asked about. This first question queues "world", and
    // the frame further down turns it into Correct.
    EXPECT_EQ(seam->verdict("world"), spelling::Verdict::Pending);
    EXPECT_EQ(seam->suggest("wrold"), (std::vector<std::string> { "world" }));
    s.heard.clear();
    s.frame();
    EXPECT_TRUE(s.take("plugin_log").empty()) << "each error is logged once";
    EXPECT_EQ(seam->verdict("world"), spelling::Verdict::Correct);
}

} // namespace spelling_tests
