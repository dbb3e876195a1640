// The system dictionary over a scripted checker, and the Linux checker over
// Hunspell dictionaries in folders.

#include <set>

#include <gtest/gtest.h>

#include "small_english.hpp"
#include "support/temp_dir.hpp"
#include "wendle_spell/system.hpp"
#include "wendle_spell/system_linux.hpp"

namespace system_tests {

namespace fs = std::filesystem;
namespace sys = wendle_spell::system;
using wendle_test::TempDir;
using Strings = std::vector<std::string>;

std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t const c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Cuts text at spaces and hyphens and flags the words it was told to; every
// request is written down.
struct Script {
    Strings available { "en", "en_GB" };
    std::set<std::string> flagged;
    /// Flagged only inside a longer text, never alone.
    std::set<std::string> flagged_joined;
    /// Answers every check with this range, whatever the text.
    std::optional<sys::Range> stuck;
    // One entry per request: the text, the position it starts from, and the language passed along.
    std::vector<std::tuple<std::string, std::size_t, std::optional<std::string>>> checks;
    std::vector<std::optional<std::string>> guessed;
    std::vector<long> closed;
};

// The System owns its checker, so this holds only a reference to the Script. That lets a test read
// the requests after the System is gone, including the closed tags.
struct ScriptedChecker : sys::SystemChecker {
    explicit ScriptedChecker(Script& s)
        : script(s)
    {
    }
    Script& script;
    Strings available_languages() override { return script.available; }
    std::string current_language() override { return "en"; }
    long open_document() override { return 7; }
    void close_document(long tag) override { script.closed.push_back(tag); }
    std::optional<sys::Range> next_misspelt(
        std::u16string_view text, std::size_t from, std::optional<std::string> const& language, long tag) override
    {
        // Each check has to carry the tag that `open_document` gave out.
        EXPECT_EQ(tag, 7);
        script.checks.emplace_back(narrow(text), from, language);
        if (script.stuck)
            return script.stuck;
        // A space marks a text joined from several words. A single word with a hyphen, such as
        // "qq-zz", still counts as alone.
        bool const joined = text.find(u' ') != std::u16string_view::npos;
        std::size_t start = 0;
        // Goes one past the last unit, so that the final word is closed without a separator after
        // it.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u' ' && text[i] != u'-')
                continue;
            std::string const word = narrow(text.substr(start, i - start));
            // A word that starts before `from` is passed over, even if it reaches beyond it.
            if (start >= from && (script.flagged.contains(word) || (joined && script.flagged_joined.contains(word))))
                return sys::Range { start, i - start };
            start = i + 1;
        }
        return std::nullopt;
    }
    std::optional<Strings> guesses(
        sys::Range range, std::u16string_view text, std::optional<std::string> const& language, long) override
    {
        script.guessed.push_back(language);
        // Guesses come only when the range covers the whole text, so a caller has to pass the word
        // alone with its full length.
        if (range.location != 0 || range.length != text.size())
            return std::nullopt;
        return Strings { "guess" };
    }
    bool learn(std::string_view) override { return true; }
    std::string source() override { return "scripted"; }
};

sys::System scripted(Script& script, std::optional<std::string> wanted = std::nullopt)
{
    return sys::System(std::make_unique<ScriptedChecker>(script), wanted);
}

TEST(SystemDictionary, PicksTheWantedLanguageOrLeavesItToTheChecker)
{
    struct Case {
        std::string_view wanted;
        Strings available;
        std::optional<std::string> chosen;
    };
    // An exact tag wins over an earlier bare language, whatever its case or separator: "en-gb"
    // takes "en_GB" and not "en". Failing that, the first entry of the same language is taken, so
    // the order of the list decides between "de_DE" and "de" for "de_AT". No match, or an empty
    // wish, leaves the choice open.
    for (Case const& c : std::initializer_list<Case> {
             { "en-gb", { "en", "en_GB" }, "en_GB" },
             { "de_AT", { "de_DE", "de" }, "de_DE" },
             { "de_AT", { "de", "de_DE" }, "de" },
             { "EN_us", { "en_GB", "en_US" }, "en_US" },
             { "xx", { "en", "de" }, std::nullopt },
             { "", { "en" }, std::nullopt },
         })
        EXPECT_EQ(sys::pick(c.wanted, c.available), c.chosen) << c.wanted;

    Script script;
    script.flagged = { "wrold" };
    {
        // Lives in a scope of its own so that its destructor runs before the closed tags are
        // checked.
        sys::System gb = scripted(script, "en-gb");
        EXPECT_EQ(gb.language(), "en_GB");
        (void)gb.check({ "wrold" });
        (void)gb.suggest("wrold");
        EXPECT_EQ(std::get<2>(script.checks.front()), "en_GB");
        EXPECT_EQ(script.guessed.front(), "en_GB");
    }
    EXPECT_EQ(script.closed, (std::vector<long> { 7 }));
    script.checks.clear();
    sys::System unknown = scripted(script, "xx");
    // With no match for "xx", `language` names the checker's current one, but the requests carry
    // no language at all, as the loop below checks.
    EXPECT_EQ(unknown.language(), "en");
    EXPECT_EQ(unknown.source(), "scripted");
    (void)unknown.check({ "wrold" });
    for (auto const& check : script.checks)
        EXPECT_EQ(std::get<2>(check), std::nullopt);
}

// The words are joined with spaces and searched in one text. Each hit is confirmed by checking its
// word alone, and the search goes on from the end of the hit. The counts of requests below follow
// from this.
TEST(SystemDictionary, ChecksABatchInFewRequests)
{
    Script script;
    script.flagged = { "wrold", "qq", "zz" };
    script.flagged_joined = { "joint" };
    sys::System system = scripted(script);

    EXPECT_TRUE(system.check({}).empty());
    EXPECT_TRUE(script.checks.empty());

    // The emoji takes two code units, so the word after it starts at 3.
    EXPECT_EQ(system.check({ "😀", "wrold", "fine" }), (std::vector<bool> { true, false, true }));
    // In the joined text "wrold" takes units 3 to 7. The three requests are the joined text from
    // 0, "wrold" alone, and the joined text again from 3 + 5 = 8.
    ASSERT_EQ(script.checks.size(), 3u);
    EXPECT_EQ(script.checks[1], std::tuple(std::string("wrold"), std::size_t(0), std::optional<std::string>()));
    EXPECT_EQ(std::get<1>(script.checks[2]), 8u);

    // Both halves of one word are flagged: the second costs no lone check.
    script.checks.clear();
    EXPECT_EQ(system.check({ "qq-zz", "ok" }), (std::vector<bool> { false, true }));
    // The joined text is asked from 0, from 2 after "qq", and from 5 after "zz". With one lone
    // check of "qq-zz" that makes four.
    EXPECT_EQ(script.checks.size(), 4u);

    // Flagged only because of its neighbours: right.
    script.checks.clear();
    EXPECT_EQ(system.check({ "joint", "ok" }), (std::vector<bool> { true, true }));
    // Joined text, "joint" alone, which passes, then the rest of the joined text.
    EXPECT_EQ(script.checks.size(), 3u);

    Strings batch;
    std::vector<bool> expected;
    for (int i = 0; i < 400; ++i) {
        // Wrong are 5, 42 and so on up to 375, which makes 11 of the 400 words.
        bool const wrong = i % 37 == 5;
        batch.push_back(wrong ? "wrold" : "w" + std::to_string(i));
        expected.push_back(!wrong);
    }
    std::size_t const k = std::ranges::count(expected, false);
    script.checks.clear();
    EXPECT_EQ(system.check(batch), expected);
    // With k = 11 there are 12 searches of the joined text, one per hit and a last one that finds
    // nothing, and 11 lone checks: 23 in all.
    EXPECT_EQ(script.checks.size(), k + 1 + k);

    // A checker that keeps answering behind the position can't hold the loop.
    script.checks.clear();
    script.stuck = sys::Range { 0, 1 };
    // The first answer flags "ab", and the lone check agrees. The next search starts at 1 but is
    // answered with 0 again, which ends the loop, so "cd" counts as right.
    EXPECT_EQ(system.check({ "ab", "cd" }), (std::vector<bool> { false, true }));
    EXPECT_EQ(script.checks.size(), 3u);
}

// The first variable that is set and not empty decides, in the order of the parameters. Its
// encoding or "@" part is cut off. "C" and "POSIX" mean "en_US" and don't pass the choice on, even
// with a German `lang` behind them.
TEST(SystemDictionary, EnvironmentNamesTheLanguage)
{
    struct Case {
        char const* lc_all;
        char const* lc_messages;
        char const* lang;
        std::optional<std::string> language;
    };
    for (Case const& c : std::initializer_list<Case> {
             { nullptr, nullptr, "de_DE.UTF-8", "de_DE" },
             { "", "it_IT.UTF-8", "de_DE.UTF-8", "it_IT" },
             { "fr_FR@euro", "it_IT", "de_DE", "fr_FR" },
             { "C", nullptr, "de_DE", "en_US" },
             { nullptr, "POSIX.UTF-8", nullptr, "en_US" },
             { "", "", "", std::nullopt },
             { nullptr, nullptr, nullptr, std::nullopt },
         })
        EXPECT_EQ(sys::environment_language(c.lc_all, c.lc_messages, c.lang), c.language) << (c.lang ? c.lang : "none");
}

// Each dictionary knows a single word, so the word accepted tells which folder it was read from.
void put_dictionary(TempDir const& dir, std::string const& folder, std::string const& tag, std::string const& word)
{
    (void)dir.write(folder + "/" + tag + ".aff", "SET UTF-8\n");
    (void)dir.write(folder + "/" + tag + ".dic", "1\n" + word + "\n");
}

TEST(LinuxChecker, FirstFolderWinsAndTheEnvironmentPicks)
{
    TempDir dir;
    put_dictionary(dir, "own", "en_US", "alpha");
    put_dictionary(dir, "system", "en_US", "beta");
    put_dictionary(dir, "system", "de_DE", "gamma");
    std::vector<fs::path> const folders { dir / "own", dir / "missing", dir / "system" };

    sys::LinuxChecker german(folders, "de_AT");
    EXPECT_EQ(german.available_languages(), (Strings { "en_US", "de_DE" }));
    // "de_AT" isn't there, so another dictionary of the same language is taken.
    EXPECT_EQ(german.current_language(), "de_DE");
    // Nothing of the environment's language: the first there is.
    EXPECT_EQ(sys::LinuxChecker(folders, "fr_FR").current_language(), "en_US");
    EXPECT_EQ(sys::LinuxChecker(folders, std::nullopt).current_language(), "en_US");

    auto made = sys::make_from(folders, "en_US", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<wendle_spell::Dictionary>>(made));
    auto& english = *std::get<std::unique_ptr<wendle_spell::Dictionary>>(made);
    // "beta" stands only in the later folder's "en_US" and is wrong: dictionaries with the same
    // tag aren't merged. A number and an empty word pass without being listed.
    EXPECT_EQ(english.check({ "alpha", "beta", "12", "" }), (std::vector<bool> { true, false, true, true }));
    EXPECT_EQ(english.source(), (dir / "own").string());

    // The wanted language goes before the environment's, and "de" is enough to find "de_DE".
    auto chosen = sys::make_from(folders, "en_US", "de");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<wendle_spell::Dictionary>>(chosen));
    EXPECT_EQ(std::get<std::unique_ptr<wendle_spell::Dictionary>>(chosen)->language(), "de_DE");

    // The other alternative of the result is the error text, given when no folder has a
    // dictionary.
    auto none = sys::make_from({ dir / "missing" }, "en_US", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_EQ(std::get<std::string>(none), sys::NO_DICTIONARIES);
}

TEST(LinuxChecker, EnglishChecksAndSuggests)
{
    TempDir dir;
    fs::path const folder = small_english::write(dir);
    // A German environment with no German dictionary: the English one.
    auto made = sys::make_from({ folder }, "de_DE", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<wendle_spell::Dictionary>>(made));
    // Refers into `made`, which owns the dictionary and has to stay alive through the checks
    // below.
    auto& english = *std::get<std::unique_ptr<wendle_spell::Dictionary>>(made);
    EXPECT_EQ(english.language(), "en_US");
    EXPECT_EQ(english.source(), folder.string());
    EXPECT_EQ(english.check({ "hello", "wrold" }), (std::vector<bool> { true, false }));
    Strings const guesses = english.suggest("wrold");
    // Only asks that "world" is among the guesses, since their number and order are up to
    // Hunspell.
    EXPECT_NE(std::ranges::find(guesses, "world"), guesses.end());
    // The tokenizer keeps "don't" and "e-mail" apart from the words beside.
    EXPECT_EQ(english.check({ "don't", "e-mail", "Thsi" }), (std::vector<bool> { true, true, false }));
    // `learn` returns false here, yet the word counts as right from the next check on. The result
    // alone doesn't tell whether the word is accepted.
    EXPECT_FALSE(english.learn("Thsi"));
    EXPECT_EQ(english.check({ "Thsi" }), (std::vector<bool> { true }));
}

} // namespace system_tests
