// The saved index: where it lies, what of it is trusted, when it is written,
// and the read-ahead that fills the slot before the window opens.

#include "wendle_app/saved_index.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_shared/hash.hpp"

namespace saved_index_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a failed comparison in the test that reads it.
std::string slurp(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed before
// the function returns and the bytes can be read back at once. It makes no folders: the parent
// must exist, or nothing is written.
void spit(fs::path const& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs the code through the shell inside single quotes, so the code itself must hold no single
// quote; callers write Python strings with double quotes. Newlines pass through unharmed, which
// lets a caller send a loop. If the shell cannot be started the result is empty.
std::string python(std::string const& code)
{
    std::string out;
    std::string const command = "python3 -c '" + code + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    // print ends its output with a newline; without this trimming no result would equal a plain
    // expected string.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Built with the configuration folder of a test home, so the index is kept.
struct Kept {
    // Members are destroyed in reverse order: the app goes first, while the trace list it writes
    // to and the headless context it was built on still exist. Keep app last.
    gui::headless::Headless headless { { 800, 600 } };
    std::vector<std::string> heard;
    std::unique_ptr<WendleApp> app;

    explicit Kept(bool config = true)
    {
        app = WendleApp::new_in(headless.ctx(), {}, false, config);
        // The callback holds this, so a Kept has to stay where it was built for as long as its app
        // lives.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        wendle_core::later::wait();
        // Whatever start-up traced is dropped after the queued work is done, so saves() counts
        // from zero for the test's own steps.
        heard.clear();
    }
    // Counts the traces that read exactly "save_index". A call to save_index() that finds nothing
    // to write leaves no such trace, which is what lets the tests tell a call from a save.
    size_t saves() const { return static_cast<size_t>(std::ranges::count(heard, "save_index")); }
};

// Checks the hash against a second implementation: xor in a byte, multiply modulo 2**64, print as
// 16 hex digits with leading zeros. The names cover plain ASCII, valid two-byte UTF-8 and a byte
// that is not UTF-8 at all.
TEST(SavedIndex, NamedByTheHashOfThePathText)
{
    // python3 hashes the same text; invalid UTF-8 is replaced first.
    for (std::string const name : { "Notes", "caf\xc3\xa9", "bad\xff" }) {
        fs::path const vault = fs::path("/home/someone") / name;
        std::string hex_path;
        // The path travels as hex so that no byte of it can upset the shell or Python quoting; "N"
        // becomes 4e. The loop variable is unsigned, so 0xff is formatted as ff and not as a
        // negative number.
        for (unsigned char c : vault.native())
            hex_path += fmt::format("{:02x}", c);
        std::string const expected = python("h = 0xcbf29ce484222325\n"
                                            "for c in bytes.fromhex(\""
            + hex_path
            + "\").decode(\"utf-8\", \"replace\").encode():\n"
              "    h = ((h ^ c) * 0x100000001b3) % 2**64\n"
              "print(\"%016x\" % h)");
        // For "bad\xff" Python decodes the last byte to U+FFFD, which encodes as ef bf bd, so the
        // hash runs over those three bytes and not over ff.
        EXPECT_EQ(app::index_name(vault), expected) << name;
        EXPECT_EQ(app::index_file_in("/cfg", vault), fs::path("/cfg/indexes") / (expected + ".wdx"));
        // A section in its own file has its id between the hash and the extension, here 3 for the
        // sieves, so it lies beside the main file without clashing with it.
        EXPECT_EQ(app::derived_at(fs::path("/cfg"), vault, 3, true).outside,
            fs::path("/cfg/indexes") / (expected + ".3.wdx"));
    }
    // The last argument chooses between a place outside the vault and one inside it. Outside needs
    // a configuration folder: with none given, the second call below yields no outside place.
    auto inside = app::derived_at(std::nullopt, "/v", 3, false);
    ASSERT_TRUE(inside.inside);
    EXPECT_EQ(inside.inside->text(), ".wendle/index.3.wdx");
    EXPECT_FALSE(app::derived_at(std::nullopt, "/v", 3, true).outside);
}

TEST(SavedIndex, SavedOnlyWhenKeptAndChanged)
{
    Home home;
    TempDir vault;
    (void)vault.write("One.md", "# One #a\n");
    (void)vault.write("Two.md", "two [[One]]\n");
    fs::path const indexes = home.config() / "indexes";
    fs::path const main = indexes / (app::index_name(vault.path()) + ".wdx");
    {
        Kept k;
        k.app->set_vault(vault.path());
        wendle_core::later::wait();
        // The trace is heard when the save is decided, while the bytes are written by the later
        // queue. The wait above is needed for the file checks that follow.
        EXPECT_EQ(k.saves(), 1u);
        ASSERT_TRUE(fs::is_regular_file(main));
        EXPECT_FALSE(fs::exists(vault.path() / ".wendle" / "index.wdx")) << "a folder's index lives outside it";
        auto derived = app::derived_from(slurp(main), app::path_text(vault.path()), vault.path());
        EXPECT_EQ(derived.index.notes().size(), 2u);
        // The key stored in the file must match the one asked for: the same bytes under another
        // key give no notes.
        EXPECT_EQ(app::derived_from(slurp(main), "/elsewhere", vault.path()).index.notes().size(), 0u);
        // Notes, pictures and sieves, in that order and at their versions.
        std::string const bytes = slurp(main);
        auto reading = wendle_idx::Reading::open(
            { reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size() }, app::path_text(vault.path()));
        ASSERT_TRUE(reading);
        std::vector<std::pair<uint64_t, uint64_t>> sections;
        for (auto const& where : reading->table())
            sections.emplace_back(where.id, where.version);
        EXPECT_EQ(sections, (std::vector<std::pair<uint64_t, uint64_t>> { { 1, 3 }, { 2, 1 }, { 3, 1 } }));

        // Nothing changed: nothing written.
        k.app->save_index();
        // A rescan that finds the folder as it was must not count as a change, so the total stays
        // at 1 after both calls.
        k.app->rescan_from(std::nullopt, std::nullopt);
        EXPECT_EQ(k.saves(), 1u);
        // A note changed on disk: the rescan's save writes.
        (void)vault.write("Three.md", "three\n");
        k.app->rescan_from(std::nullopt, std::nullopt);
        EXPECT_EQ(k.saves(), 2u);
        // The picture count moved.
        k.app->images_mut().know_sizes({ { (vault.path() / "p.png").string(), { 4, 3 } } });
        k.app->save_index();
        EXPECT_EQ(k.saves(), 3u);
        k.app->save_index();
        EXPECT_EQ(k.saves(), 3u);
        wendle_core::later::wait();
        auto again = app::derived_from(slurp(main), app::path_text(vault.path()), vault.path());
        EXPECT_EQ(again.index.notes().size(), 3u);
        ASSERT_EQ(again.pictures.size(), 1u);
        EXPECT_EQ(again.pictures[0].first, vault.path() / "p.png");
    }
    // Keeps-files clear: nothing in indexes or .wendle.
    fs::remove_all(indexes);
    {
        Kept k(false);
        // The app gets a configuration folder even though it was built not to keep files. The
        // missing files are therefore due to that flag and not to the lack of a place to write.
        // Four.md, added below, likewise gives the rescan a real change that would otherwise be
        // saved.
        k.app->set_config_dir(home.config());
        k.app->set_vault(vault.path());
        (void)vault.write("Four.md", "four\n");
        k.app->rescan_from(std::nullopt, std::nullopt);
        k.app->save_index();
        wendle_core::later::wait();
        EXPECT_EQ(k.saves(), 0u);
        EXPECT_FALSE(fs::exists(indexes));
        EXPECT_FALSE(fs::exists(vault.path() / ".wendle" / "index.wdx"));
    }
}

TEST(SideFiles, ADamagedOrForeignFileIsAnEmptyIndexAndTheNewestWriteWins)
{
    Home home;
    TempDir vault;
    (void)vault.write("One.md", "# One\n");
    fs::path const main = home.config() / "indexes" / (app::index_name(vault.path()) + ".wdx");
    Kept k;
    k.app->set_vault(vault.path());
    wendle_core::later::wait();
    std::string const bytes = slurp(main);
    std::string const key = app::path_text(vault.path());
    // The untouched bytes give one note, so each zero below comes from the damage or the wrong key
    // and not from a file that was empty to begin with.
    ASSERT_EQ(app::derived_from(bytes, key, vault.path()).index.notes().size(), 1u);
    struct Case {
        char const* name;
        std::size_t at;
    };
    for (Case const& c : { Case { "magic", 0 }, Case { "magic's end", 3 }, Case { "version", 4 } }) {
        std::string damaged = bytes;
        // Xor with a nonzero value is sure to change the byte, whatever it held. Offsets 0 and 3
        // are the ends of the magic and 4 is the version, so the file's length stays right and its
        // head alone is wrong.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5a);
        app::Derived const derived = app::derived_from(damaged, key, vault.path());
        EXPECT_EQ(derived.index.notes().size(), 0u) << c.name;
        EXPECT_TRUE(derived.pictures.empty()) << c.name;
    }
    EXPECT_EQ(app::derived_from(bytes, "another vault", vault.path()).index.notes().size(), 0u);
    EXPECT_EQ(app::derived_from("", key, vault.path()).index.notes().size(), 0u);

    // Two writes of one side file queued behind a busy writer: the second's
    // bytes land, in a folder made for them.
    fs::path const side = home.path() / "elsewhere" / "deeper" / "index.3.wdx";
    std::promise<void> go;
    std::promise<void> started;
    // The job holds the writer until go is set. The future is shared because a lambda holding a
    // plain std::future could not be copied.
    wendle_core::later::write(home.path() / "hold", [&started, gone = go.get_future().share()] {
        started.set_value();
        gone.wait();
    });
    // Waits until the hold is really running, so that all the writes below queue up behind it.
    started.get_future().wait();
    k.app->write_derived(app::Place { side, std::nullopt }, "first");
    k.app->write_derived(app::Place { side, std::nullopt }, "second");
    // A place inside goes through the storage of the vault that is open in the app, so these bytes
    // land in the vault's own folder.
    k.app->write_derived(app::Place { std::nullopt, wendle_fs::VPath::parse(".wendle/index.3.wdx") }, "one");
    k.app->write_derived(app::Place { std::nullopt, wendle_fs::VPath::parse(".wendle/index.3.wdx") }, "two");
    // A Place with neither side set names nowhere to write. The call has to pass quietly and leave
    // the queued writes alone.
    k.app->write_derived(app::Place {}, "nowhere");
    // Must come before the wait: the held job ends on this signal, and waiting first would never
    // return.
    go.set_value();
    wendle_core::later::wait();
    EXPECT_EQ(slurp(side), "second");
    EXPECT_EQ(slurp(vault / ".wendle/index.3.wdx"), "two");
}

TEST(SavedIndex, AnEncryptedVaultKeepsItsIndexInside)
{
    Home home;
    TempDir dir;
    fs::path const file = dir.path() / "S.wvault";
    auto created = wendle_fs::wvault::VaultFs::create(file, "pw", { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 });
    ASSERT_TRUE(created);
    ASSERT_TRUE((*created)->write(*wendle_fs::VPath::parse("Hello.md"), "# Hello\n"));
    // The app is handed the same storage object that the test reads from afterwards, so the index
    // can be read back without opening the file a second time.
    std::shared_ptr<wendle_fs::Fs> storage = *created;
    Kept k;
    k.app->open_vault(file, storage);
    wendle_core::later::wait();
    auto bytes = storage->read(*wendle_fs::VPath::parse(".wendle/index.wdx"));
    ASSERT_TRUE(bytes);
    // An index kept inside is keyed by the fixed text "this vault" and not by the path of the
    // file, so the key does not depend on where the vault lies. The next check shows that the path
    // is refused as its key.
    EXPECT_EQ(app::derived_from(*bytes, "this vault", file).index.notes().size(), 1u);
    EXPECT_EQ(app::derived_from(*bytes, app::path_text(file), file).index.notes().size(), 0u);
    EXPECT_FALSE(fs::exists(home.config() / "indexes" / (app::index_name(file) + ".wdx")));
}

// A saved index made by hand, section by section, for the trust rules.
struct Sections {
    TempDir vault;
    wendle_core::vault::NoteIndex index;
    wendle_core::search::Corpus corpus;

    Sections()
    {
        (void)vault.write("a.md", "alpha words here #x\n");
        (void)vault.write("b.md", "beta words there\n");
        wendle_fs::disk::DiskFs disk(vault.path());
        // One walk serves both the note index and the corpus, so the two sections describe the
        // same state of the folder.
        auto walk = wendle_core::vault::scan_in(disk);
        (void)index.refresh_in(disk, walk.tree);
        corpus.refresh_in(disk, walk.tree);
    }

    // Writes the main file (and a side file when the sieves spill) under
    // `config`, as a save would.
    void write(fs::path const& config, uint64_t notes_version, bool spill, std::string const& key) const
    {
        wendle_idx::Container container;
        container.key = key;
        // A threshold of 16 bytes is small enough to push the sieves of these two notes into a
        // side file; the normal threshold leaves them inline.
        container.threshold = spill ? 16 : wendle_idx::SPILL_THRESHOLD;
        auto notes = index.notes_section();
        // Just the version number is replaced and the section's content stays valid, so a refusal
        // can be blamed on the version alone.
        notes.version = notes_version;
        container.sections.push_back(std::move(notes));
        container.sections.push_back(
            wendle_core::derived::pictures(vault.path(), { { vault.path() / "p.png", { 10, 20 } } }));
        container.sections.push_back(corpus.sieves(vault.path()));
        // finish() consumes the container and returns the main file together with the spilled
        // sections, each with its id. The container must not be used after this.
        auto finished = std::move(container).finish();
        fs::create_directories(config / "indexes");
        spit(app::index_file_in(config, vault.path()), std::string(finished.file.begin(), finished.file.end()));
        for (auto const& side : finished.spilled)
            spit(*app::derived_at(config, vault.path(), side.id, true).outside,
                std::string(side.blob.begin(), side.blob.end()));
    }
};

// Notes, pictures and sieves are judged one by one. With notes of version 2, for example, the
// notes drop to 0 while the picture and both sieves are still taken. A wrong key, by contrast,
// loses all three.
TEST(SavedIndex, TrustsEachSectionOnItsOwn)
{
    TempDir config;
    Sections s;
    fs::path const root = s.vault.path();
    std::string const key = app::path_text(root);
    fs::path const side = *app::derived_at(config.path(), root, 3, true).outside;
    struct Case {
        std::string name;
        uint64_t notes_version;
        bool spill;
        std::string key;
        bool touch_side;
        size_t notes, pictures, sieves;
    };
    Case const cases[] = {
        { "all of it", 3, true, key, false, 2, 1, 2 },
        { "notes of version 2", 2, true, key, false, 0, 1, 2 },
        { "sieves written inline", 3, false, key, false, 2, 1, 0 },
        { "one byte of the sieves file changed", 3, true, key, true, 2, 1, 0 },
        { "another vault's index", 3, true, "/another/vault", false, 0, 0, 0 },
    };
    wendle_fs::disk::DiskFs disk(root);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(config.path() / "indexes");
        // A side file from an earlier spilled save stays behind.
        s.write(config.path(), 3, true, key);
        // Writes over the first save. In the inline case this replaces the main file but leaves
        // the earlier side file lying there, intact and under the right name; the expected 0
        // sieves shows that such a stale file is not picked up.
        s.write(config.path(), c.notes_version, c.spill, c.key);
        if (c.touch_side) {
            std::string bytes = slurp(side);
            // Flips one bit in the middle and keeps the length, so a check of size would not
            // notice it. The notes and the picture, which are read from the main file, still
            // count.
            bytes[bytes.size() / 2] ^= 0x01;
            spit(side, bytes);
        }
        auto derived = app::derived_from(app::read_index(app::index_file_in(config.path(), root)), key, root);
        EXPECT_EQ(derived.index.notes().size(), c.notes);
        EXPECT_EQ(derived.pictures.size(), c.pictures);
        // Sieves are loaded apart from the notes and pictures: derived_from works on the bytes of
        // the main file, while kept_sieves finds the files itself from the configuration folder
        // and the vault.
        EXPECT_EQ(app::kept_sieves(config.path(), disk, root, true).size(), c.sieves);
    }
    // Kept inside a vault that is not shared: read through its storage,
    // under the key of the vault itself.
    {
        wendle_idx::Container container;
        container.key = std::string(app::THIS_VAULT);
        container.threshold = 16;
        container.sections.push_back(s.corpus.sieves(root));
        auto finished = std::move(container).finish();
        ASSERT_EQ(finished.spilled.size(), 1u);
        wendle_fs::disk::DiskFs inside(root);
        ASSERT_TRUE(inside.write(*wendle_fs::VPath::parse(app::INSIDE_INDEX),
            std::string_view(reinterpret_cast<char const*>(finished.file.data()), finished.file.size())));
        // The side file goes where derived_at says an inside section 3 belongs, since that is
        // where kept_sieves will look for it.
        ASSERT_TRUE(inside.write(*app::derived_at(std::nullopt, root, 3, false).inside,
            std::string_view(
                reinterpret_cast<char const*>(finished.spilled[0].blob.data()), finished.spilled[0].blob.size())));
        EXPECT_EQ(app::kept_sieves(std::nullopt, inside, root, false).size(), 2u);
        fs::remove_all(root / ".wendle");
    }
    // Damaged bytes give an empty index, never a failure.
    EXPECT_EQ(app::derived_from("widx\x02garbage", key, root).index.notes().size(), 0u);
    EXPECT_EQ(app::derived_from("", key, root).index.notes().size(), 0u);
}

TEST(SavedIndex, ReadingDeletesALeftoverBesideIt)
{
    TempDir config;
    fs::path const main = app::index_file_in(config.path(), "/v");
    fs::create_directories(main.parent_path());
    spit(main, "index bytes");
    fs::path leftover = main;
    // Called without an argument, this strips the extension: beside "<hash>.wdx" the leftover is
    // plain "<hash>".
    leftover.replace_extension();
    spit(leftover, "half a save");
    EXPECT_EQ(app::read_index(main), "index bytes");
    EXPECT_FALSE(fs::exists(leftover));
    // A missing file reads as empty bytes, which derived_from in turn takes as an empty index, so
    // a first opening needs no special case.
    EXPECT_EQ(app::read_index(config.path() / "missing.wdx"), "");
}

TEST(SavedIndex, ALargeSievesSectionSpillsAndKeepsSpillingFromHalf)
{
    Home home;
    TempDir vault;
    // Enough distinct words that the sieves outgrow the threshold.
    auto note = [](int n) {
        // Gives 900 times 60, or 54,000, distinct words. The x between the numbers matters:
        // without it note 1 word 12 and note 11 word 2 would both be "word112".
        std::string text;
        for (int w = 0; w < 60; ++w)
            text += fmt::format("word{}x{} ", n, w);
        return text;
    };
    int const many = 900;
    for (int n = 0; n < many; ++n)
        (void)vault.write(fmt::format("n{}.md", n), note(n));
    Kept k;
    k.app->set_vault(vault.path());
    auto sieves_size = [&] {
        wendle_idx::Container c;
        // With a threshold of 0 the sieves are forced out into a blob whose size can be measured,
        // without touching what the app itself has saved. An empty result counts as size 0.
        c.threshold = 0;
        c.sections.push_back(k.app->corpus().sieves(vault.path()));
        auto f = std::move(c).finish();
        return f.spilled.empty() ? size_t { 0 } : f.spilled[0].blob.size();
    };
    // Fill the corpus the way a content search would.
    app::Clocks inline_workers;
    // Runs the job on the calling thread before returning, and reports it as started. The corpus
    // work is thus finished when refresh_corpus returns, and the test needs no waiting.
    inline_workers.spawn = [](std::function<void()> job) {
        job();
        return true;
    };
    k.app->set_clocks(inline_workers);
    (void)k.app->refresh_corpus("/word");
    (void)k.app->refresh_corpus("/word");
    ASSERT_GT(sieves_size(), wendle_idx::SPILL_THRESHOLD);
    (void)vault.write("extra.md", "x");
    // The added note gives this rescan something to save, and the save is where the section is
    // found too large. The list of spilled ids is up to date at once; the side file needs the wait
    // below.
    k.app->rescan_from(std::nullopt, std::nullopt);
    EXPECT_EQ(k.app->vault().spilled, std::vector<uint64_t> { 3 });
    wendle_core::later::wait();
    fs::path const side = *app::derived_at(home.config(), vault.path(), 3, true).outside;
    ASSERT_TRUE(fs::exists(side));

    // Shrunk below the threshold but above half: it stays in its own file.
    int keep = many;
    // Removes 50 notes a round from the top, n850 to n899 first, until the sieves are at most
    // three quarters of the threshold. Each round rescans, so every save decides with the previous
    // one's spilled list in hand.
    while (sieves_size() > wendle_idx::SPILL_THRESHOLD * 3 / 4) {
        keep -= 50;
        for (int n = keep; n < keep + 50; ++n)
            fs::remove(vault.path() / fmt::format("n{}.md", n));
        (void)k.app->refresh_corpus(std::nullopt);
        (void)k.app->refresh_corpus("/w");
        (void)k.app->refresh_corpus("/w");
        k.app->rescan_from(std::nullopt, std::nullopt);
    }
    // Guards the test itself: if the last 50 notes had taken the size below half, the next check
    // would no longer be about the range between half and the full threshold.
    ASSERT_GT(sieves_size(), wendle_idx::SPILL_THRESHOLD / 2);
    EXPECT_EQ(k.app->vault().spilled, std::vector<uint64_t> { 3 });
}

TEST(ReadAhead, TakenOnlyForItsVault)
{
    TempDir dir;
    fs::path const vault = dir.path() / "Vault";
    fs::create_directories(vault / "sub");
    (void)dir.write("Vault/a.md", "a\n");
    fs::path const file = dir.write("Vault.wvault", "x");

    app::ahead::put(app::ahead::read_now(vault, std::nullopt));
    // A take for another folder returns nothing and leaves the slot filled, as the successful take
    // further down depends on it.
    EXPECT_FALSE(app::ahead::take(dir.path() / "Other"));
    // On disk "sub/.." leads back to the same folder, but the path is compared by its parts and
    // not resolved, so it does not match.
    auto taken = app::ahead::take(vault.string() + "//sub/..");
    EXPECT_FALSE(taken) << "the same parts, not the same folder";
    taken = app::ahead::take(vault / "." / "");
    ASSERT_TRUE(taken) << "equal part by part";
    // The tree holds a.md and the folder sub, while the index counts a.md alone.
    EXPECT_EQ(taken->walk.tree.size(), 2u);
    EXPECT_EQ(taken->index.notes().size(), 1u);
    EXPECT_FALSE(app::ahead::take(vault)) << "taking empties the slot";

    // Only a folder is read ahead.
    app::ahead::start(file, std::nullopt);
    app::ahead::start(vault, std::nullopt);
    // Filled inside the polling function below, because a successful take empties the slot: a
    // later second take would find nothing.
    std::optional<app::ahead::Read> read;
    (void)wendle_test::eventually([&] { return (read = app::ahead::take(vault.string())).has_value(); });
    ASSERT_TRUE(read);
    EXPECT_FALSE(app::ahead::take(file));
}

TEST(ReadAhead, OnManyThreadsReadsWhatOneThreadReads)
{
    // The index is decoded while the folder is walked, and the links entered
    // while the index catches up with the walk: the result is the one of a
    // single thread. Notes changed, added and removed since the save make
    // the catching up read some of them.
    TempDir config;
    TempDir vault;
    // Spreads the notes over f0 to f6 and links each to the next. The last one links to n150,
    // which does not exist, so an unresolved link is compared too.
    for (int n = 0; n < 150; ++n)
        (void)vault.write(fmt::format("f{}/n{}.md", n % 7, n), fmt::format("# N{}\n#t{} [[n{}]]\n", n, n % 4, n + 1));
    {
        auto saved = app::ahead::read_now(vault.path(), std::nullopt, { 1, nullptr });
        wendle_idx::Container container;
        container.key = app::path_text(vault.path());
        container.sections.push_back(saved.index.notes_section());
        container.sections.push_back(
            wendle_core::derived::pictures(vault.path(), { { vault.path() / "f1" / "p.png", { 3, 4 } } }));
        auto finished = std::move(container).finish();
        fs::path const main = app::index_file_in(config.path(), vault.path());
        fs::create_directories(main.parent_path());
        spit(main, std::string(finished.file.begin(), finished.file.end()));
    }
    (void)vault.write("f2/n2.md", "changed #fresh\n");
    (void)vault.write("f3/new.md", "new [[n1]]\n");
    // One note added and one removed leave the count at 150, which is why the single-threaded
    // result is also checked for the tag "fresh" of the changed note.
    fs::remove(vault.path() / "f4" / "n4.md");

    auto const one = app::ahead::read_now(vault.path(), config.path(), { 1, nullptr });
    ASSERT_EQ(one.index.notes().size(), 150u);
    ASSERT_EQ(one.index.notes_with("fresh").size(), 1u);
    // p.png does not exist on disk, so the picture can have come from the saved index alone. This
    // proves that the index was read and not rebuilt from the walk.
    ASSERT_EQ(one.pictures.size(), 1u);
    // Copies the facts into a map keyed by path, so that neither note ids nor the order of the
    // notes affects the comparison.
    auto facts = [](wendle_core::vault::NoteIndex const& index) {
        std::map<fs::path, wendle_core::vault::NoteMeta> out;
        for (auto const& [id, note] : index.notes())
            out.emplace(*note.path, note.meta);
        return out;
    };
    // A system that refuses every thread: the work of each runs on this one,
    // which must not wait for a walk only it can do.
    wendle_core::vault::ThreadStarter const refused
        = [](std::function<void()> const&, size_t) { return std::optional<wendle_core::vault::Join> {}; };
    for (auto const& [threads, start] : { std::pair { 2u, wendle_core::vault::ThreadStarter {} },
             std::pair { 8u, wendle_core::vault::ThreadStarter {} }, std::pair { 8u, refused } }) {
        // How the threads interleave differs from run to run, so each setting is tried three
        // times.
        for (int round = 0; round < 3; ++round) {
            auto const many = app::ahead::read_now(vault.path(), config.path(), { threads, start });
            EXPECT_EQ(many.walk.tree, one.walk.tree) << threads;
            EXPECT_EQ(many.walk.note_facts, one.walk.note_facts) << threads;
            EXPECT_EQ(facts(many.index), facts(one.index)) << threads;
            EXPECT_EQ(many.index.all(), one.index.all()) << threads;
            EXPECT_EQ(many.resolver.files(), one.resolver.files()) << threads;
            EXPECT_EQ(many.pictures, one.pictures) << threads;
        }
    }
}

TEST(ReadAhead, ASavedNoteIsReadAgainWheneverItsStampMoved)
{
    // Each case rewrites one note after the save, then sets its time: the
    // saved facts may stand only while both size and time are the saved ones.
    struct Case {
        char const* name;
        char const* text;
        int64_t nanoseconds_later;
        bool read_again;
    };
    // The first row expects the old tag although the text has changed: "#old1" and "#new1" are the
    // same length, and with equal size and time the note is not opened. The other rows each move
    // one part of the stamp, in one case backwards, so any difference counts and not just a newer
    // time.
    Case const cases[] = {
        { "same size, same time", "#new1\n", 0, false },
        { "same size, a nanosecond newer", "#new1\n", 1, true },
        { "same size, a second older", "#new1\n", -1'000'000'000, true },
        { "a byte longer, same time", "#new12\n", 0, true },
    };
    auto const set_time = [](fs::path const& path, timespec when) {
        timespec const times[2] = { when, when };
        // A fatal assertion returns from the function it stands in, so it needs the lambda to
        // return void, and a failure here leaves the lambda but not the test.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    for (auto const& c : cases) {
        TempDir config;
        TempDir vault;
        fs::path const note = vault.write("sub/a.md", "#old1\n");
        (void)vault.write("b.md", "#old2\n");
        // A time with nanoseconds, so a stamp cut to microseconds or seconds
        // would miss the one-nanosecond case.
        timespec const saved_at { 1'700'000'000, 123'456'789 };
        set_time(note, saved_at);
        {
            auto first = app::ahead::read_now(vault.path(), std::nullopt, { 1, nullptr });
            ASSERT_EQ(first.index.notes_with("old1").size(), 1u) << c.name;
            wendle_idx::Container container;
            container.key = app::path_text(vault.path());
            container.sections.push_back(first.index.notes_section());
            auto finished = std::move(container).finish();
            fs::path const main = app::index_file_in(config.path(), vault.path());
            fs::create_directories(main.parent_path());
            spit(main, std::string(finished.file.begin(), finished.file.end()));
        }
        spit(note, c.text);
        int64_t const total = saved_at.tv_nsec + c.nanoseconds_later;
        // Rounds down, since tv_nsec must lie between 0 and 999,999,999. A second earlier gives a
        // total of -876,543,211; plain division would yield 0 and leave it negative, while this
        // yields -1 and then 123,456,789 nanoseconds.
        int64_t const whole = total >= 0 ? total / 1'000'000'000 : (total - 999'999'999) / 1'000'000'000;
        // Has to follow the rewrite, which sets the file's time to the present.
        set_time(note, { saved_at.tv_sec + whole, total - whole * 1'000'000'000 });

        auto const read = app::ahead::read_now(vault.path(), config.path(), { 1, nullptr });
        auto const* meta = read.index.meta(note);
        ASSERT_NE(meta, nullptr) << c.name;
        std::string const tag = meta->tags.empty() ? "" : meta->tags.front();
        // Cuts the leading # and the final newline from the text: "#new12\n" has 7 characters, and
        // 5 of them from position 1 give "new12".
        EXPECT_EQ(tag, c.read_again ? std::string(c.text).substr(1, std::string(c.text).size() - 2) : "old1") << c.name;
        // A note read again makes the index differ from the saved one, so it must be marked for
        // saving; when all stamps match it stays clean.
        EXPECT_EQ(read.index.dirty(), c.read_again) << c.name;
        ASSERT_NE(read.index.meta(vault.path() / "b.md"), nullptr) << c.name;
        EXPECT_EQ(read.index.meta(vault.path() / "b.md")->tags, std::vector<std::string> { "old2" }) << c.name;
    }
}

TEST(ReadAhead, OpeningTakesItsWalkAndIndex)
{
    Home home;
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Kept k;
    // The read-ahead is done before late.md is written and put in the slot before the vault is
    // opened. With this order a tree of 1 can come from the slot, whereas a fresh walk would find
    // 2 files.
    auto read = app::ahead::read_now(vault.path(), home.config());
    // A note the walk never saw proves the tree came from the read-ahead.
    (void)vault.write("late.md", "late\n");
    app::ahead::put(std::move(read));
    k.app->set_vault(vault.path());
    EXPECT_EQ(k.app->tree().size(), 1u);
    // Opening the vault emptied the slot, so the same walk cannot be used again for a later
    // opening.
    EXPECT_FALSE(app::ahead::take(vault.path()));
}

} // namespace saved_index_tests
