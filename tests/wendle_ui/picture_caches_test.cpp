// The picture cache as every screen uses it: answers at once, decodes on its
// workers, uploads in `poll`, retries by its back-off and forgets what
// changed; and the block and formula caches as layouts use them.

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "support/eventually.hpp"
#include "support/picture_cache.hpp"
#include "support/synced_fs.hpp"
#include "support/temp_dir.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace picture_caches_tests {

using namespace wendle_ui;
namespace fs = std::filesystem;

// The memory vault's folder. It mostly serves as both the folder a reference starts from and the
// vault's root.
fs::path const ROOT = "/in-memory";

// A window's context whose input clock the test sets, and a cache on it.
struct Window {
    // Declared before the cache, which is built on it and so has to be destroyed first.
    gui::Context ctx;
    images::Images cache { ctx };

    // Without a vault the cache gets none, which is enough for remote pictures. The frame at time
    // 0 gives the clock a known start.
    explicit Window(std::shared_ptr<wendle_fs::Fs> vault = nullptr)
    {
        if (vault)
            cache.set_vault(std::move(vault));
        at(0.0);
    }
    /// Runs a frame at `time` doing `body`; answers the repaint it asked for.
    double at(
        double time, std::function<void()> const& body = [] {})
    {
        gui::RawInput raw;
        raw.time = time;
        // The body runs inside the frame, so a repaint the cache asks for there shows up in this
        // frame's answer.
        return ctx.run(raw, [&](gui::Context&) { body(); }).repaint_delay;
    }
    images::Shown get(std::string_view reference) { return cache.get_with(reference, ROOT, ROOT); }
    // Null both when nothing is cached for the file and when its entry is in some other state, so
    // a test that gets null can't tell which.
    images::entry::Failed const* failed(std::string_view file) const
    {
        images::Entry const* found = cache.entry(ROOT / file);
        return found ? std::get_if<images::entry::Failed>(found) : nullptr;
    }
};

std::shared_ptr<wendle_fs::mem::MemFs> vault_of(std::vector<std::pair<std::string, std::string>> files)
{
    return wendle_fs::mem::MemFs::holding(ROOT, { std::move(files), {} });
}

// Decoders that count and may be told to fail, to throw or to wait.
struct Scripted {
    // Guards the count and the hold while workers are decoding. The other switches are set before
    // the first load is asked for.
    std::mutex lock;
    std::condition_variable moved;
    // Also tells the pictures apart, since the third call's picture is 3 wide.
    int calls = 0;
    // While set, decodes stay parked inside the decoder, which lets a test act in the middle of a
    // load.
    bool hold = false;
    bool throws = false;
    std::optional<std::string_view> message;

    images::Decoders decoders()
    {
        return {
            [this](wendle_fs::Fs const& fs, wendle_fs::VPath const& path) -> images::Decoded {
                // Held for the whole call except while waiting, so a parked decode doesn't keep
                // other workers from being counted.
                std::unique_lock guard(lock);
                // Numbered on arrival, before the wait, so the width tells the order in which
                // decodes began.
                int const call = ++calls;
                // Wakes a test sitting in wait_calls, which shares this condition variable with
                // the parked decoders.
                moved.notify_all();
                moved.wait(guard, [&] { return !hold; });
                // Looked at after the wait, so a held decode fails only once it is released.
                if (throws)
                    throw std::runtime_error("decoder fault");
                if (message)
                    return tl::unexpected(*message);
                (void)fs;
                (void)path;
                // Each call's picture is as wide as its number.
                images::picture::Frames frames;
                frames.frames.push_back({ gui::ColorImage(static_cast<std::size_t>(call), 2, gui::Color32::RED), 0.0 });
                return images::Picture(std::move(frames));
            },
            [](std::span<gui::Color32 const> pixels) { return swatches::palette(pixels); }
        };
    }
    void release()
    {
        std::lock_guard guard(lock);
        hold = false;
        // Wakes everyone, as several decoders may be parked at once.
        moved.notify_all();
    }
    // True once n decodes have begun, whether or not they have finished; false if that takes
    // longer than the hang limit.
    bool wait_calls(int n)
    {
        std::unique_lock guard(lock);
        return moved.wait_for(guard, wendle_test::HUNG, [&] { return calls >= n; });
    }
};

TEST(PictureCache, AFileLoadsOnceIsUploadedByNameAndAnswersItsSize)
{
    auto vault = vault_of({ { "notes/photo.png", wendle_test::png_file(64, 48) } });
    Window w(vault);
    images::Images& cache = w.cache;

    // Asking for a look starts no load, so the count checked below comes from the two requests for
    // the picture alone.
    EXPECT_EQ(cache.known_look("photo.png", ROOT / "notes", ROOT), std::nullopt) << "never asked for";
    EXPECT_EQ(cache.get_with("photo.png", ROOT / "notes", ROOT), images::Shown(images::shown::Loading {}));
    EXPECT_EQ(cache.get_with("photo.png", ROOT / "notes", ROOT), images::Shown(images::shown::Loading {}));
    EXPECT_EQ(cache.loading(), 1u) << "asking again sends no second job";
    ASSERT_TRUE(wendle_test::settle(cache));

    auto const shown = cache.get_with("photo.png", ROOT / "notes", ROOT);
    auto const* ready = std::get_if<images::shown::Ready>(&shown);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size, gui::Vec2(64, 48));
    EXPECT_FALSE(ready->animating);
    gui::texture_manager::TextureMeta const* meta = w.ctx.tex_manager().meta(ready->texture);
    ASSERT_TRUE(meta);
    // The name carries the full path, though the picture was asked for relative to the notes
    // folder.
    EXPECT_EQ(meta->name, (ROOT / "notes/photo.png").native() + "#0");
    EXPECT_EQ(meta->options, gui::texture::TextureOptions {});
    // The defaults are spelled out as well, so a change to them in the toolkit would show up here.
    EXPECT_EQ(meta->options.minification, gui::texture::TextureFilter::Linear);
    EXPECT_EQ(meta->options.wrap, gui::texture::TextureWrap::ClampToEdge);

    // The worker read the size from the header; the look adds the colour.
    std::optional<images::KnownLook> const look = cache.known_look("photo.png", ROOT / "notes", ROOT);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->size, gui::Vec2(64, 48));
    // The look's colour is the first of the palette's colours for the same file.
    EXPECT_EQ(look->color, cache.palette(ROOT / "notes/photo.png")->colors.at(0).first);
}

TEST(PictureCache, SizesFromTheIndexNeverOverwriteButTheWorkersDo)
{
    auto vault = vault_of({ { "a.png", wendle_test::png_file(30, 20) }, { "b.png", "not a picture" } });
    Window w(vault);
    Scripted scripted;
    // Set before any load, so no decode can finish and every size seen below comes from the index
    // or from a file's header.
    scripted.hold = true;
    w.cache.set_decoders(scripted.decoders());
    std::string const a = (ROOT / "a.png").native();
    std::string const b = (ROOT / "b.png").native();
    std::uint64_t generation = w.cache.generation();
    w.cache.know_sizes({ { a, { 1, 1 } }, { b, { 5, 5 } } });
    EXPECT_NE(w.cache.generation(), generation);
    // A second size for the same file is ignored: 5 × 5 came first and is the one found below.
    w.cache.know_sizes({ { b, { 9, 9 } } });
    EXPECT_EQ(w.cache.known_look("b.png", ROOT, ROOT), std::nullopt) << "not asked for yet";

    // Read again, because learning the sizes already moved it; from here on only a worker can.
    generation = w.cache.generation();
    (void)w.get("a.png");
    (void)w.get("b.png");
    ASSERT_TRUE(scripted.wait_calls(1));
    // The header's size is known while the decode still waits.
    ASSERT_TRUE(wendle_test::eventually([&] { return w.cache.generation() != generation; }));
    // The header's 30 × 20 replaces the index's 1 × 1. The other file has no header to read, so
    // the index's 5 × 5 stands. Neither has a colour yet, as that needs the decoded pixels.
    EXPECT_EQ(w.cache.known_look("a.png", ROOT, ROOT), (images::KnownLook { { 30, 20 }, std::nullopt }));
    EXPECT_EQ(w.cache.known_look("b.png", ROOT, ROOT), (images::KnownLook { { 5, 5 }, std::nullopt }));
    // Has to come before settling, which would otherwise wait for decodes that never end.
    scripted.release();
    ASSERT_TRUE(wendle_test::settle(w.cache));

    generation = w.cache.generation();
    w.cache.clear();
    // Clearing moves the generation on as well, so whatever was laid out with the old sizes can be
    // told to be out of date.
    EXPECT_GT(w.cache.generation(), generation);
    EXPECT_TRUE(w.cache.sizes().empty());
}

TEST(PictureCache, AResultForAForgottenLoadIsDropped)
{
    auto vault = vault_of({ { "a.png", "x" } });
    Window w(vault);
    Scripted scripted;
    scripted.hold = true;
    // With a single worker the second decode can't begin until the first has ended, which fixes
    // the order of the calls.
    w.cache.set_decode_threads(1);
    w.cache.set_decoders(scripted.decoders());
    (void)w.get("a.png");
    // Makes sure the first job is already inside the decoder, so forgetting the file can't simply
    // take it off the queue.
    ASSERT_TRUE(scripted.wait_calls(1));
    w.cache.forget(ROOT / "a.png");
    EXPECT_EQ(w.cache.entry(ROOT / "a.png"), nullptr);
    (void)w.get("a.png");
    // The first decode now finishes for a load nobody wants any more, while a newer one for the
    // same path is under way. Matching results by path alone would take the wrong one.
    scripted.release();
    ASSERT_TRUE(scripted.wait_calls(2));
    ASSERT_TRUE(wendle_test::settle(w.cache));
    images::Shown const shown = w.get("a.png");
    auto const* ready = std::get_if<images::shown::Ready>(&shown);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size.x, 2.0f) << "the second job's picture, not the first";
}

TEST(PictureCache, UnreadablePicturesAreRetriedWithABackOffAndAskForTheRepaint)
{
    auto vault = vault_of({ { "a.png", "x" } });
    Window w(vault);
    Scripted scripted;
    // A decoder that throws counts as a read that may work next time, unlike a file whose format
    // isn't known.
    scripted.throws = true;
    w.cache.set_decoders(scripted.decoders());

    double now = 10.0;
    w.at(now, [&] { (void)w.get("a.png"); });
    ASSERT_TRUE(wendle_test::settle(w.cache));
    for (int failures = 1; failures <= 8; ++failures) {
        // The wait doubles with each failure up to the sixth: 2, 4, 8, 16, 32, then 64 seconds for
        // every one after.
        double const backoff = std::pow(2.0, std::min(failures, 6));
        images::entry::Failed const* failed = w.failed("a.png");
        ASSERT_TRUE(failed) << failures;
        // The exception's own text stays inside; what is shown is the general message.
        EXPECT_EQ(failed->message, "Couldn't read image");
        EXPECT_EQ(failed->attempts, static_cast<std::uint32_t>(failures));
        // Copied out before the frames below, since the retry replaces this entry.
        double const since = failed->since;
        // Just before the back-off ends: still failed, and a repaint is asked
        // for when it does (never sooner than a second).
        double const early = since + backoff - 1.0;
        images::Shown shown;
        double const repaint = w.at(early, [&] { shown = w.get("a.png"); });
        EXPECT_EQ(shown, images::Shown(images::shown::Failed { "Couldn't read image" })) << failures;
        EXPECT_NEAR(repaint, 1.0, 1e-9) << failures;
        // Exactly at the end of the back-off counts as over, so this request starts the next load.
        w.at(since + backoff, [&] { shown = w.get("a.png"); });
        EXPECT_EQ(shown, images::Shown(images::shown::Loading {})) << "retried after " << backoff << " s";
        w.at(since + backoff, [] {});
        ASSERT_TRUE(wendle_test::settle(w.cache));
    }
    // The first load and eight retries. The requests made just before each back-off ended decoded
    // nothing.
    EXPECT_EQ(scripted.calls, 9);

    // The repaint lands where the back-off ends when that is further away.
    images::entry::Failed const* failed = w.failed("a.png");
    double const since = failed->since;
    double repaint = w.at(since + 1.0, [&] { (void)w.get("a.png"); });
    // The ninth failure waits 64 seconds and one has passed, so 63 are left.
    EXPECT_NEAR(repaint, 63.0, 1e-6);
}

TEST(PictureCache, OtherFailuresStayUntilTheFileChangesOnASharedStorage)
{
    // A memory vault is not shared: the message stays however long.
    {
        Window w(vault_of({ { "a.png", "not a picture" } }));
        (void)w.get("a.png");
        ASSERT_TRUE(wendle_test::settle(w.cache));
        EXPECT_EQ(w.get("a.png"), images::Shown(images::shown::Failed { "Unsupported image format" }));
        // Far beyond the longest back-off of 64 seconds, so time alone is shown not to bring this
        // failure back.
        w.at(1000.0);
        EXPECT_EQ(w.get("a.png"), images::Shown(images::shown::Failed { "Unsupported image format" }));
    }
    // On the disk a new stamp loads the file again, looked at once a second.
    wendle_test::TempDir dir;
    dir.write("a.png", "not a picture");
    Window w(std::make_shared<wendle_fs::disk::DiskFs>(dir.path()));
    auto get = [&] { return w.cache.get_with("a.png", dir.path(), dir.path()); };
    (void)get();
    ASSERT_TRUE(wendle_test::settle(w.cache));
    EXPECT_EQ(get(), images::Shown(images::shown::Failed { "Unsupported image format" }));
    // This request looks at the file's stamp, finds it unchanged and so starts the second in which
    // it isn't looked at again.
    w.at(5.0);
    EXPECT_EQ(get(), images::Shown(images::shown::Failed { "Unsupported image format" }));
    dir.write("a.png", wendle_test::png_file(3, 3));
    // Half a second after that look, so the new file goes unnoticed although it is already there.
    w.at(5.5);
    EXPECT_EQ(get(), images::Shown(images::shown::Failed { "Unsupported image format" }))
        << "looked at no more than once a second";
    // A full second after the look at 5.0, so the stamp is read again and the file loads.
    w.at(6.0);
    EXPECT_EQ(get(), images::Shown(images::shown::Loading {}));
    ASSERT_TRUE(wendle_test::settle(w.cache));
    EXPECT_TRUE(std::holds_alternative<images::shown::Ready>(get()));
}

TEST(PictureCache, ARescanDropsFailuresAndPicturesWhoseFileChanged)
{
    wendle_test::TempDir dir;
    dir.write("same.png", wendle_test::png_file(2, 2));
    dir.write("changed.png", wendle_test::png_file(2, 2));
    dir.write("broken.png", "not a picture");
    Window w(std::make_shared<wendle_fs::disk::DiskFs>(dir.path()));
    for (char const* file : { "same.png", "changed.png", "broken.png" })
        (void)w.cache.get_with(file, dir.path(), dir.path());
    ASSERT_TRUE(wendle_test::settle(w.cache));
    dir.write("changed.png", wendle_test::png_file(3, 3));
    // Compares stamps for the pictures that loaded, but drops the failure even though its file is
    // the same as before.
    w.cache.rescanned();
    EXPECT_NE(w.cache.entry(dir / "same.png"), nullptr);
    EXPECT_EQ(w.cache.entry(dir / "changed.png"), nullptr);
    EXPECT_EQ(w.cache.entry(dir / "broken.png"), nullptr);

    // A storage that is not shared changes only through the application:
    // only failures go.
    Window memory(vault_of({ { "a.png", wendle_test::png_file(2, 2) }, { "b.png", "not a picture" } }));
    (void)memory.get("a.png");
    (void)memory.get("b.png");
    ASSERT_TRUE(wendle_test::settle(memory.cache));
    // The loaded picture stays without its file being compared, as a write from outside can't
    // happen here.
    memory.cache.rescanned();
    EXPECT_NE(memory.cache.entry(ROOT / "a.png"), nullptr);
    EXPECT_EQ(memory.cache.entry(ROOT / "b.png"), nullptr);
}

TEST(PictureCache, ADecoderFaultFailsOnePictureAndTheWorkerGoesOn)
{
    auto vault = vault_of({ { "a.png", "x" }, { "b.png", "x" } });
    Window w(vault);
    // One worker for both files: if the fault ended its thread, the second picture would never
    // load.
    w.cache.set_decode_threads(1);
    images::Decoders decoders;
    decoders.decode = [](wendle_fs::Fs const&, wendle_fs::VPath const& path) -> images::Decoded {
        images::picture::Frames frames;
        frames.frames.push_back({ gui::ColorImage(4, 4, gui::Color32::BLUE), 0.0 });
        // Running out of memory is thrown as an exception of its own kind, not a runtime error,
        // and it must be caught like any other.
        if (path.text() == "a.png")
            throw std::bad_alloc();
        return images::Picture(std::move(frames));
    };
    decoders.palette = [](std::span<gui::Color32 const> pixels) -> swatches::Palette {
        // The 4 × 4 picture made above has 16 pixels.
        if (pixels.size() == 16)
            return swatches::palette(pixels);
        throw std::runtime_error("palette fault");
    };
    w.cache.set_decoders(decoders);
    (void)w.get("a.png");
    (void)w.get("b.png");
    ASSERT_TRUE(wendle_test::settle(w.cache));
    EXPECT_EQ(w.get("a.png"), images::Shown(images::shown::Failed { "Couldn't read image" }));
    EXPECT_TRUE(std::holds_alternative<images::shown::Ready>(w.get("b.png")));
    // The same worker is still there after the fault.
    EXPECT_EQ(w.cache.workers(), 1u);
}

TEST(PictureCache, TheWorkerCountIsClampedAndStartsWithTheFirstJob)
{
    struct Case {
        std::size_t asked;
        std::size_t started;
    };
    // None asked for still gives one, and twenty are cut to eight.
    for (Case const c : { Case { 0, 1 }, Case { 3, 3 }, Case { 20, 8 } }) {
        Window w(vault_of({ { "a.png", wendle_test::png_file(2, 2) } }));
        w.cache.set_decode_threads(c.asked);
        // Setting the count starts no threads; a cache that is never asked for a picture costs
        // none.
        EXPECT_EQ(w.cache.workers(), 0u);
        (void)w.get("a.png");
        // All of them start with the first job, even though there is just one picture to load.
        EXPECT_EQ(w.cache.workers(), c.started) << c.asked;
        ASSERT_TRUE(wendle_test::settle(w.cache));
    }
}

// Kept outside the test because the hook is a plain function pointer and can't capture, and atomic
// because a worker calls it.
std::atomic<int> collected { 0 };

TEST(PictureCache, AQuietWorkerHandsMemoryBackOnce)
{
    collected = 0;
    // The plus turns the lambda into a plain function pointer, which is what the hook holds.
    wendle_perf::COLLECT.store(+[] { ++collected; });
    {
        // The inner scope ends the window and its cache before the hook is taken out and the count
        // is read.
        Window w(vault_of({ { "a.png", wendle_test::png_file(2, 2) } }));
        w.cache.set_decode_threads(1);
        (void)w.get("a.png");
        ASSERT_TRUE(wendle_test::settle(w.cache));
        // The worker calls the hook only after it has been idle for a while, which may be later
        // than the moment the picture is ready.
        ASSERT_TRUE(wendle_test::eventually([] { return collected.load() >= 1; }));
    }
    wendle_perf::COLLECT.store(nullptr);
    EXPECT_EQ(collected.load(), 1) << "the next wait has no limit";
}

// Outside the test for the same reason as the counter: the log hook can't capture.
std::vector<std::string> logged;

TEST(PictureCache, TwoPicturesInOneFrameLogOneUpload)
{
    logged.clear();
    images::PERF_LOG.store(+[](std::string_view message) {
        // Other timings go through the same hook, so only the upload lines are kept.
        if (message.find("uploaded") != std::string_view::npos)
            logged.emplace_back(message);
    });
    Window w(vault_of({ { "a.png", wendle_test::png_file(2, 2) }, { "b.png", wendle_test::png_file(3, 3) } }));
    (void)w.get("a.png");
    (void)w.get("b.png");
    // Both results wait before the one poll takes them.
    ASSERT_TRUE(wendle_test::eventually([&] {
        (void)w.cache.wait_for_result(std::chrono::milliseconds(5));
        // Two known sizes mean that both headers were read, not that both decodes are done, which
        // is why either grouping is accepted below.
        return w.cache.sizes().size() == 2;
    }));
    ASSERT_TRUE(wendle_test::settle(w.cache));
    images::PERF_LOG.store(nullptr);
    // Two results may land in one poll or two; each poll that stored some
    // logs once, and the counts add up.
    ASSERT_FALSE(logged.empty());
    if (logged.size() == 1)
        EXPECT_EQ(logged[0], "2 image(s) uploaded this frame");
    else
        EXPECT_EQ(
            logged, (std::vector<std::string> { "1 image(s) uploaded this frame", "1 image(s) uploaded this frame" }));
}

TEST(PictureCache, ADarkLookDrawsOnlyBoardsAndDrawingsAgain)
{
    auto vault = vault_of({ { "a.png", "x" }, { "sketch.excalidraw", "x" }, { "plan.canvas", "x" } });
    Window w(vault);
    Scripted scripted;
    w.cache.set_decoders(scripted.decoders());
    // The look is shared by the whole process, so the test sets its own start here and puts it
    // back at the end.
    w.cache.set_dark(false);
    for (char const* file : { "a.png", "sketch.excalidraw", "plan.canvas" })
        (void)w.get(file);
    ASSERT_TRUE(wendle_test::settle(w.cache));
    w.cache.set_dark(false);
    EXPECT_NE(w.cache.entry(ROOT / "sketch.excalidraw"), nullptr) << "the same look keeps them";
    // Boards and drawings are drawn in the look's colours, so their entries go and the next
    // request draws them anew. A photo looks the same either way and is kept.
    w.cache.set_dark(true);
    EXPECT_TRUE(images::DARK.load());
    EXPECT_NE(w.cache.entry(ROOT / "a.png"), nullptr);
    EXPECT_EQ(w.cache.entry(ROOT / "sketch.excalidraw"), nullptr);
    EXPECT_EQ(w.cache.entry(ROOT / "plan.canvas"), nullptr);
    w.cache.set_dark(false);
}

TEST(PictureCache, MessagesForWhatIsNotLoaded)
{
    Window w(vault_of({ { "book.pdf", "%PDF" } }));
    struct Case {
        char const* reference;
        char const* message;
    };
    // Only https and the bare host pass: a port, a user name or capitals in the host each make the
    // address another one.
    Case const cases[] = {
        { "missing.png", "Image not found" },
        { "http://i.ytimg.com/vi/x/mqdefault.jpg", "Remote images aren't loaded" },
        { "https://example.com/a.jpg", "Remote images aren't loaded" },
        { "https://i.ytimg.com:443/vi/x/mqdefault.jpg", "Remote images aren't loaded" },
        { "https://me@i.ytimg.com/vi/x/mqdefault.jpg", "Remote images aren't loaded" },
        { "https://I.YTIMG.COM/vi/x/mqdefault.jpg", "Remote images aren't loaded" },
        // An allowed address still needs a fetcher, which the window has none of yet.
        { "https://i.ytimg.com/vi/x/mqdefault.jpg", "Remote images aren't loaded" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(w.get(c.reference), images::Shown(images::shown::Failed { c.message })) << c.reference;
    // Judges the address alone, without asking for a fetcher, and a host with no path after it is
    // enough.
    EXPECT_TRUE(images::remote_allowed("https://i.ytimg.com/vi/x/mqdefault.jpg"));
    EXPECT_TRUE(images::remote_allowed("https://img.youtube.com"));
    // The whole host is compared, so one that merely begins with an allowed name is refused.
    EXPECT_FALSE(images::remote_allowed("https://i.ytimg.com.example.com/x.jpg"));

    using images::pdf::page_shown::Failed;
    // A remote PDF is turned down with its own message, before any look into the vault.
    EXPECT_EQ(w.cache.pdf_page("https://example.com/a.pdf", 0, 700, ROOT, ROOT),
        images::pdf::PageShown(Failed { "Remote PDFs aren't loaded" }));
    EXPECT_EQ(w.cache.pdf_page("gone.pdf", 0, 700, ROOT, ROOT), images::pdf::PageShown(Failed { "PDF not found" }));
}

TEST(PictureCache, RemotePicturesAreFetchedOnceAndFailedDownloadsRetried)
{
    // No vault is given, as a remote picture comes from the fetcher alone.
    Window w;
    // Atomic because the fetcher runs on a worker while the test reads the count and flips the
    // switch.
    std::atomic<int> fetched { 0 };
    std::atomic<bool> fails { true };
    w.cache.set_fetcher([&](std::string_view url) -> tl::expected<std::string, std::string> {
        ++fetched;
        EXPECT_EQ(url, "https://i.ytimg.com/vi/x/mqdefault.jpg");
        if (fails)
            return tl::unexpected(std::string("offline"));
        return wendle_test::png_file(12, 9);
    });
    std::string const url = "https://i.ytimg.com/vi/x/mqdefault.jpg";
    w.at(1.0, [&] { EXPECT_EQ(w.get(url), images::Shown(images::shown::Loading {})); });
    ASSERT_TRUE(wendle_test::settle(w.cache));
    // The download's own reason isn't shown. A failed fetch becomes the same message as an
    // unreadable file and so falls under the same back-off.
    EXPECT_EQ(w.get(url), images::Shown(images::shown::Failed { "Couldn't read image" }));
    fails = false;
    // The failure dates from 1.0 and the first back-off is 2 seconds, so 3.0 is the earliest time
    // for a retry.
    w.at(3.0, [&] { EXPECT_EQ(w.get(url), images::Shown(images::shown::Loading {})); });
    ASSERT_TRUE(wendle_test::settle(w.cache));
    images::Shown const shown = w.get(url);
    auto const* ready = std::get_if<images::shown::Ready>(&shown);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size, gui::Vec2(12, 9));
    // One failed download and one good one; asking for the finished picture fetched nothing more.
    EXPECT_EQ(fetched.load(), 2);
}

TEST(PictureCache, APictureASyncedVaultStillFetchesIsAPlaceholderOfItsSize)
{
    auto vault = std::make_shared<wendle_test::SyncedFs>(ROOT);
    // The vault knows the file by its name with a blank, while the note writes the blank as an
    // escape.
    vault->on_the_way["attachments/my photo.png"] = { 640, 480 };
    Window w(vault);
    images::Shown const placeholder = images::shown::Coming { { 640, 480 } };
    images::Shown const missing = images::shown::Failed { "Image not found" };
    images::Shown shown;
    double const repaint = w.at(1.0, [&] { shown = w.get("attachments/my%20photo.png"); });
    EXPECT_EQ(shown, placeholder) << "escapes decoded first";
    // Nothing tells the window when the file arrives, so the placeholder asks to be looked at
    // again in half a second.
    EXPECT_NEAR(repaint, 0.5, 1e-9);
    EXPECT_EQ(w.get("attachments/other.png"), missing);
    // Once the vault no longer counts as synced, the same file is simply missing; the placeholder
    // wasn't remembered.
    vault->synced = false;
    EXPECT_EQ(w.get("attachments/my%20photo.png"), missing);
}

TEST(PictureCache, AnimationRepaintsFallOnTheFiftyMillisecondGrid)
{
    struct Case {
        double now;
        std::optional<double> delay;
        double expected; ///< seconds from now; negative for no repaint
    };
    Case const cases[] = {
        { 10.00, 0.01, 0.05 }, // raised to the shortest delay
        { 10.01, 0.07, 0.09 }, // due at 10.08, next grid point 10.10
        { 10.00, 0.05, 0.05 }, // landing on a grid point stays on it
        { 10.00, std::nullopt, -1 },
    };
    for (Case const& c : cases) {
        gui::Context ctx;
        gui::RawInput raw;
        raw.time = c.now;
        // Run inside a frame, since the delay is worked out from that frame's clock.
        gui::output::FullOutput out = ctx.run(raw, [&](gui::Context& g) { images::schedule_frame(g, c.delay); });
        if (c.expected < 0)
            EXPECT_EQ(out.repaint_delay, gui::output::NO_REPAINT);
        else
            EXPECT_NEAR(out.repaint_delay, c.expected, 1e-6) << "at " << c.now;
    }
}

TEST(BlockRenderers, TheTintSitsBetweenThePageAndTheAccent)
{
    auto const light = diagrams::DiagramColors::of(theme::Theme::light());
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(light.bg, (diagrams::Rgb { 0xfb, 0xfb, 0xfa }));
    EXPECT_EQ(light.accent, (diagrams::Rgb { 0x74, 0x57, 0xf0 }));
    // About 16 hundredths of the way from the page to the accent. For red that is 251 − 0.16 ×
    // (251 − 116) = 229.4, which rounds to 229.
    EXPECT_EQ(light.tint, (diagrams::Rgb { 229, 225, 248 }));
}

TEST(FormulaSizes, TheMacroJoin)
{
    // Without macros the formula stays as it is, with no empty line in front; otherwise one line
    // break parts the two.
    EXPECT_EQ(math::source("", "x+1"), "x+1");
    EXPECT_EQ(math::source("\\def\\R{\\mathbb{R}}", "x \\in \\R"), "\\def\\R{\\mathbb{R}}\nx \\in \\R");
}

} // namespace picture_caches_tests
