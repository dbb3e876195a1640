// PDF pages as the picture cache hands them out: width buckets, answers while
// the page list and pages arrive, stand-ins, batch thinning, messages for
// files that can't be shown, page sizes and pixels against independent
// tools, eviction, and how the worker keeps and closes documents.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gui/context.hpp"
#include "picture_files.hpp"
#include "support/eventually.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/pdf.hpp"
#include "wendle_ui/images/pdf_document.hpp"

namespace pdf_tests {

using namespace wendle_ui::images;
using namespace wendle_ui::images::pdf;
namespace pdf = wendle_ui::images::pdf;
namespace fs = std::filesystem;

// Returns the file's bytes as a string. A file that can't be opened comes back as an empty string,
// so a missing fixture shows up as a PDF that won't parse, not as a file error.
std::string fixture(std::string const& name)
{
    return picture_files::fixture("pdf/" + name);
}

// The same file as a path on disk, for qpdf and mutool, which run as separate programs and can't
// see the in-memory storage.
fs::path fixture_path(std::string const& name)
{
    return wendle_test::source_path("tests/wendle_ui/images/fixtures/pdf/" + name);
}

/// A storage handing everything to an in-memory one, which can hold the
/// worker in `metadata`, claim a length of its own, and counts whole reads.
class Watched final : public wendle_fs::Fs {
public:
    explicit Watched(std::vector<std::pair<std::string, std::string>> files)
        : m_inner(picture_files::vault_of(std::move(files)))
    {
    }
    // Both counts are atomic and mutable because the worker raises them from const methods while
    // the test thread reads them. `reads` goes up in `read` alone; `open` leaves it as it was.
    mutable std::atomic<int> reads { 0 };
    mutable std::atomic<int> asked { 0 };
    // Read by `metadata` without the lock, so set it before the first page is asked for, while the
    // worker has no job that could look at it.
    std::optional<std::uint64_t> claimed_length;

    // Stops the next `metadata` call, not one already past its wait. `read` and `open` don't look
    // at the flag.
    void hold()
    {
        std::lock_guard lock(m_lock);
        m_held = true;
    }
    // The lock is given up before the notify, so a woken worker can take it at once. Calling this
    // when nothing is held does no harm, which lets `~Window` call it every time.
    void release()
    {
        {
            std::lock_guard lock(m_lock);
            m_held = false;
        }
        m_moved.notify_all();
    }
    /// Waits until the worker sits in `metadata`, held.
    bool wait_held()
    {
        // `wait_for` gives back the condition's last value, so this is false when no worker
        // arrived within HUNG. It relies on `metadata` setting `m_waiting` under the same lock, so
        // an arrival before this call isn't missed.
        std::unique_lock lock(m_lock);
        return m_moved.wait_for(lock, wendle_test::HUNG, [&] { return m_waiting; });
    }

    fs::path const& root() const override { return m_inner->root(); }
    bool shared() const override { return false; }
    std::optional<wendle_fs::Watched> watched() const override { return std::nullopt; }
    wendle_shared::Result<std::unique_ptr<wendle_fs::FsFile>> open(wendle_fs::VPath const& path) const override
    {
        return m_inner->open(path);
    }
    wendle_shared::Result<std::string> read(wendle_fs::VPath const& path) const override
    {
        ++reads;
        return m_inner->read(path);
    }
    wendle_shared::Result<void> write(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->write(path, bytes);
    }
    wendle_shared::Result<void> create_new(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->create_new(path, bytes);
    }
    wendle_shared::Result<void> append(wendle_fs::VPath const& path, std::string_view bytes) override
    {
        return m_inner->append(path, bytes);
    }
    wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
        std::optional<wendle_fs::VPath> const& folder) const override
    {
        return m_inner->read_dir(folder);
    }
    wendle_shared::Result<wendle_fs::Metadata> metadata(wendle_fs::VPath const& path) const override
    {
        // Counted before the wait, so a held call is already in the number a test reads after
        // `wait_held`.
        ++asked;
        {
            std::unique_lock lock(m_lock);
            // True only if the wait below will really block. The notify reaches `wait_held`, which
            // sleeps on the same variable as the worker; with two kinds of waiter on it, both
            // sides use notify_all and check their own condition.
            m_waiting = m_held;
            m_moved.notify_all();
            m_moved.wait(lock, [&] { return !m_held; });
            m_waiting = false;
        }
        // The real question goes out after the lock is let go. The claimed length replaces the
        // size of a file that was found; an error passes through unchanged.
        auto meta = m_inner->metadata(path);
        if (meta && claimed_length)
            meta->size = *claimed_length;
        return meta;
    }
    wendle_shared::Result<void> create_dir(wendle_fs::VPath const& path) override { return m_inner->create_dir(path); }
    wendle_shared::Result<void> create_dir_all(wendle_fs::VPath const& path) override
    {
        return m_inner->create_dir_all(path);
    }
    wendle_shared::Result<void> rename(wendle_fs::VPath const& from, wendle_fs::VPath const& to) override
    {
        return m_inner->rename(from, to);
    }
    wendle_shared::Result<void> remove(wendle_fs::VPath const& path) override { return m_inner->remove(path); }
    std::optional<fs::path> real_path(wendle_fs::VPath const& path) const override { return m_inner->real_path(path); }

private:
    std::shared_ptr<wendle_fs::Fs> m_inner;
    // Guards `m_held` and `m_waiting`, and nothing else.
    mutable std::mutex m_lock;
    mutable std::condition_variable m_moved;
    bool m_held = false;
    mutable bool m_waiting = false;
};

/// A window's context whose input clock the test sets, and the page cache
/// on it, reading the files of one storage.
struct Window {
    gui::Context ctx;
    // Each PictureSource made in `page` shares this storage, so tests can hold it, count its reads
    // or change files while the page cache uses it.
    std::shared_ptr<Watched> files;
    // Declared last: it goes first, while the storage it reads still lives.
    Pdfs pdfs { &ctx, ctx.repaint_signal() };
    // How often the page cache called the function that names the storage. It does so when it
    // queues a job, so this counts jobs.
    std::atomic<int> sources { 0 };

    explicit Window(std::vector<std::pair<std::string, std::string>> contents)
        : files(std::make_shared<Watched>(std::move(contents)))
    {
        at(0.0);
    }
    // Runs before any member is destroyed. A test may end while the storage is still held, and a
    // worker stuck in `metadata` could then never finish.
    ~Window() { files->release(); }
    // Runs an empty frame to bring the time into the context. The clock then stands still until
    // the next call, however long a test really waits, which is what makes ages in the eviction
    // test exact.
    void at(double time)
    {
        gui::RawInput raw;
        raw.time = time;
        (void)ctx.run(raw, [](gui::Context&) {});
    }
    static fs::path path_of(std::string const& name) { return fs::path("/in-memory") / name; }
    // Gives the page cache's answer of this moment and never waits for the worker. The page counts
    // from 0.
    PageShown page(std::string const& name, float width, std::size_t page)
    {
        return pdfs.page(
            path_of(name),
            [&]() -> std::optional<PictureSource> {
                ++sources;
                return PictureSource { files, *wendle_fs::VPath::parse(name) };
            },
            width, page);
    }
    Page const* entry(std::string const& name, std::size_t page, std::uint32_t bucket) const
    {
        auto it = pdfs.pages().find(Key { document_hash(path_of(name)), page, bucket });
        return it == pdfs.pages().end() ? nullptr : &it->second;
    }
    /// Polls until `done` holds.
    template<typename Done> bool until(Done&& done)
    {
        // Each round waits up to 20 ms for the worker, then `poll` takes the results in on the
        // test's thread, at the time last given to `at`.
        return wendle_test::eventually(done, [&] {
            (void)pdfs.wait_for_result(std::chrono::milliseconds(20));
            pdfs.poll(ctx.input().time);
        });
    }
    /// Asks until the answer is ready (the page itself, not a stand-in).
    bool rendered(std::string const& name, float width, std::size_t page_index)
    {
        // Asks again every round, so the page also counts as shown at the current time. Failed
        // ends the wait just as Ready does: a test that needs the picture checks with `ready` or
        // reads `page::Ready` afterwards.
        return until([&] {
            (void)page(name, width, page_index);
            // 2048 is the largest side these tests count on for the page cache of a fresh context;
            // with another limit, wide pages would be looked up under the wrong bucket.
            std::uint32_t const b = bucket(width, 2048);
            // The index is used as it was given, so callers pass a page the document has.
            std::size_t clamped = page_index;
            Page const* found = entry(name, clamped, b);
            return found && !std::holds_alternative<page::Pending>(*found);
        });
    }
};

// A null entry, one never asked for or already evicted, counts as not ready.
bool ready(Page const* entry)
{
    return entry && std::holds_alternative<page::Ready>(*entry);
}

TEST(PdfPages, WidthsFallIntoBucketsOf128UpToTheLargestSide)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width;
        std::uint32_t max_side;
        std::uint32_t bucket;
    };
    // A width goes up to the next multiple of 128: 1000 / 128 is 7.8, so 8 * 128 = 1024, while 128
    // itself stays. Zero, negative and NaN widths take the smallest bucket. The limit wins over
    // the step, so a limit of 100 gives 100. 1e12 is past what 32 bits hold, so it has to be cut
    // to the limit before it becomes an integer.
    Case const cases[] = {
        { 0.0f, 2048, 128 },
        { -5.0f, 2048, 128 },
        { nan, 2048, 128 },
        { 0.0f, 100, 100 },
        { 128.0f, 2048, 128 },
        { 128.5f, 2048, 256 },
        { 129.0f, 2048, 256 },
        { 1000.0f, 2048, 1024 },
        { 1e12f, 8192, 8192 },
        { 1e12f, std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max() },
    };
    for (Case const& c : cases)
        EXPECT_EQ(bucket(c.width, c.max_side), c.bucket) << c.width << " at most " << c.max_side;
}

TEST(PdfPages, AnswerLoadingThenWaitingThenReadyAndAPagePastTheEndIsClampedOnceTheListIsKnown)
{
    Window w({ { "three.pdf", fixture("three.pdf") } });
    // Index 5 of a three-page file: until the list is in, the page cache can't know that it is too
    // high.
    EXPECT_EQ(w.page("three.pdf", 600.0f, 5), PageShown(page_shown::Loading {}));
    EXPECT_EQ(w.page("three.pdf", 600.0f, 5), PageShown(page_shown::Loading {})) << "still no list";
    EXPECT_EQ(w.sources.load(), 1) << "the storage is asked for only when a job is queued";
    // Asked before the list was known, page 6 of three has no picture.
    ASSERT_TRUE(w.until([&] {
        Page const* past = w.entry("three.pdf", 5, 640);
        return past && std::holds_alternative<page::Failed>(*past);
    }));
    EXPECT_EQ(std::get<page::Failed>(*w.entry("three.pdf", 5, 640)).message, "No such page");

    // Now the same request is the last page, which nothing stands in for yet.
    PageShown const waiting = w.page("three.pdf", 600.0f, 5);
    // Three pages, the height over the width (792 / 612, about 1.29) and the width in points.
    // Index 5 is now cut to 3 - 1 = 2, so the failed entry left under 5 is no longer what answers.
    EXPECT_EQ(waiting, PageShown(page_shown::Waiting { 3, 792.0f / 612.0f, 612.0f }));
    // Found under index 2 although 5 was asked. `until` doesn't ask again by itself, so the single
    // request above was enough to queue the job.
    ASSERT_TRUE(w.until([&] { return ready(w.entry("three.pdf", 2, 640)); }));
    PageShown const answer = w.page("three.pdf", 600.0f, 2);
    ASSERT_TRUE(std::holds_alternative<page_shown::Ready>(answer));
    EXPECT_EQ(std::get<page_shown::Ready>(answer).pages, 3u);
    EXPECT_FLOAT_EQ(std::get<page_shown::Ready>(answer).aspect, 792.0f / 612.0f);
    EXPECT_EQ(
        std::get<page_shown::Ready>(answer).texture, std::get<page::Ready>(*w.entry("three.pdf", 2, 640)).texture.id());
}

TEST(PdfPages, WhileAPageRendersTheSamePageAtAnotherBucketOrTheNearestPageStandsIn)
{
    Window w({ { "three.pdf", fixture("three.pdf") } });
    // Widths 600 and 200 fall into buckets 640 and 256. Both renderings have to be done before the
    // storage is held below, as no later one can finish.
    ASSERT_TRUE(w.rendered("three.pdf", 600.0f, 2));
    ASSERT_TRUE(w.rendered("three.pdf", 200.0f, 2));
    gui::TextureId const wide = std::get<page::Ready>(*w.entry("three.pdf", 2, 640)).texture.id();
    gui::TextureId const narrow = std::get<page::Ready>(*w.entry("three.pdf", 2, 256)).texture.id();

    // Held in the storage, nothing new arrives while the answers are looked at.
    w.files->hold();
    struct Case {
        char const* what;
        float width;
        std::size_t page;
        gui::TextureId texture;
    };
    // Width 1000 is bucket 1024, which is 384 away from 640 and 768 from 256, so the wide one
    // stands in. Pages 0 and 1 have no picture of their own, so page 2 serves both: width 600
    // matches its bucket 640, and 250 its bucket 256. Page 0, still pending by the third case,
    // can't stand in for page 1.
    Case const cases[] = {
        { "the same page at another bucket", 1000.0f, 2, wide },
        { "another page: the nearest page, then the nearest bucket", 600.0f, 0, wide },
        { "the nearest bucket of the nearest page", 250.0f, 1, narrow },
    };
    for (Case const& c : cases) {
        PageShown const answer = w.page("three.pdf", c.width, c.page);
        ASSERT_TRUE(std::holds_alternative<page_shown::Ready>(answer)) << c.what;
        EXPECT_EQ(std::get<page_shown::Ready>(answer).texture, c.texture) << c.what;
        EXPECT_TRUE(std::holds_alternative<page::Pending>(*w.entry("three.pdf", c.page, bucket(c.width, 2048))))
            << c.what;
    }
}

TEST(PdfPages, ThreeWaitingJobsForOnePageRenderOnceAtTheLastBucket)
{
    Window w({ { "three.pdf", fixture("three.pdf") }, { "letter.pdf", fixture("letter.pdf") } });
    // With this page done the page list of three.pdf is known, so the asks below are for a page
    // known to exist.
    ASSERT_TRUE(w.rendered("three.pdf", 100.0f, 0));
    // The worker sits in another document while three asks queue up.
    w.files->hold();
    (void)w.page("letter.pdf", 100.0f, 0);
    // The worker must have taken the letter.pdf job by itself before the others are queued;
    // otherwise they could join its batch. Its metadata question is then also part of `asked`
    // already.
    ASSERT_TRUE(w.files->wait_held());
    int const asked = w.files->asked.load();
    // Buckets 128, 256 and 384 of one page, in that order, so 384 is the last one asked for.
    for (float width : { 100.0f, 200.0f, 300.0f })
        (void)w.page("three.pdf", width, 1);
    w.files->release();
    ASSERT_TRUE(w.until([&] { return ready(w.entry("three.pdf", 1, 384)); }));
    // Null, not pending: a skipped job takes its entry away, so a later ask for that width can
    // queue it afresh.
    EXPECT_EQ(w.entry("three.pdf", 1, 128), nullptr) << "skipped: asked again later in the batch";
    EXPECT_EQ(w.entry("three.pdf", 1, 256), nullptr);
    // The worker asks for metadata once per job it carries out. letter.pdf was counted before the
    // release, so one more means that one of the three asks reached the storage.
    EXPECT_EQ(w.files->asked.load(), asked + 1) << "rendered once";
}

TEST(PdfPages, FilesThatCantBeShownSayWhyAtOnceUntilARescan)
{
    std::string const three = fixture("three.pdf");
    struct Case {
        char const* what;
        std::string bytes;
        std::optional<std::uint64_t> length;
        char const* message;
    };
    // 536'870'913 is 512 * 1024 * 1024 + 1. That case holds a small, valid PDF and only its
    // claimed length is too big, so the message can come from nothing but the length check.
    Case const cases[] = {
        { "garbage", "not a PDF at all, only words", std::nullopt, "Couldn't read PDF" },
        { "a cut-off file", three.substr(0, 40), std::nullopt, "Couldn't read PDF" },
        { "one byte over 512 MiB", three, 536'870'913, "PDF too large" },
        { "a password", fixture("locked.pdf"), std::nullopt, "PDF is locked with a password" },
        { "no pages", fixture("no_pages.pdf"), std::nullopt, "PDF has no pages" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Window w({ { "file.pdf", c.bytes } });
        // Has to come before the first ask, which starts the worker on the file.
        w.files->claimed_length = c.length;
        EXPECT_EQ(w.page("file.pdf", 600.0f, 0), PageShown(page_shown::Loading {}));
        PageShown const failed { page_shown::Failed { c.message } };
        // The condition itself asks for the page in every round, yet `sources` stays at 1 below:
        // asking again for a page under way queues nothing.
        ASSERT_TRUE(w.until([&] { return w.page("file.pdf", 600.0f, 0) == failed; }));
        // Another width and another page: the failure is kept for the document, not for the one
        // page that met it.
        EXPECT_EQ(w.page("file.pdf", 900.0f, 2), failed) << "every page of it, at once";
        EXPECT_EQ(w.sources.load(), 1) << "no job for a failed document";
        // Forgets the failure, so the next ask queues a second job, and `sources` goes to 2.
        w.pdfs.rescanned();
        EXPECT_EQ(w.page("file.pdf", 600.0f, 0), PageShown(page_shown::Loading {})) << "tried again";
        EXPECT_EQ(w.sources.load(), 2);
    }

    // Metadata that can't be read, and a storage that yields nothing.
    Window w({});
    (void)w.page("gone.pdf", 600.0f, 0);
    PageShown const unread { page_shown::Failed { "Couldn't read PDF" } };
    ASSERT_TRUE(w.until([&] { return w.page("gone.pdf", 600.0f, 0) == unread; }));
    // With no storage to read from there is no job to wait for, so the failure is the very first
    // answer.
    EXPECT_EQ(w.pdfs.page(
                  Window::path_of("none.pdf"), [] { return std::optional<PictureSource>(); }, 600.0f, 0),
        unread);
}

/// A page's boxes and turn as qpdf reads them.
struct Boxes {
    Box media;
    Box crop;
    int rotate = 0;
};

// Reads the first page's boxes from qpdf's JSON. Gives nullopt when qpdf can't be started, exits
// with anything but 0 (as it does for mere warnings too) or prints something that isn't JSON.
std::optional<Boxes> qpdf_boxes(fs::path const& file)
{
    // `pages` names the object of each page and `qpdf` holds the objects themselves; both are
    // needed to get from the first page to its boxes.
    std::string const command = "qpdf --json=2 --json-key=pages --json-key=qpdf '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    // The output is read to its end before `pclose`, so qpdf can't be cut off while still writing.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    if (pclose(pipe) != 0)
        return std::nullopt;
    // The `false` turns exceptions off; bad JSON comes back as a discarded value instead.
    nlohmann::json const json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    // The page list gives a reference such as "3 0 R", and the object is stored under "obj:3 0 R"
    // in the second element of the `qpdf` array.
    std::string const object = json["pages"][0]["object"].get<std::string>();
    nlohmann::json const& page = json["qpdf"][1]["obj:" + object]["value"];
    auto box = [&](char const* name) -> Box {
        // A page without a box of this name falls back to its media box, the default PDF gives the
        // crop box. The lookup covers the page's own dictionary alone.
        nlohmann::json const& b = page.contains(name) ? page[name] : page["/MediaBox"];
        return { b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>() };
    };
    return Boxes { box("/MediaBox"), box("/CropBox"), page.contains("/Rotate") ? page["/Rotate"].get<int>() : 0 };
}

TEST(PdfPages, PageSizesAreTheCropWithinTheMediaBoxTurnedAsQpdfReadsThem)
{
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        WENDLE_MISSING("qpdf", "package qpdf (scripts/setup)");
    struct Case {
        char const* file;
        PageSize size;
    };
    Case const cases[] = {
        { "letter.pdf", { 612.0f, 792.0f } },
        { "a4_landscape.pdf", { 841.89f, 595.28f } },
        { "rotated.pdf", { 792.0f, 612.0f } },
        { "cropped.pdf", { 350.0f, 400.0f } },
        { "empty_crop.pdf", { 595.2756f, 841.8898f } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<Boxes> const boxes = qpdf_boxes(fixture_path(c.file));
        ASSERT_TRUE(boxes);
        auto document = Document::parse(fixture(c.file));
        ASSERT_TRUE(document);
        std::vector<PageSize> const sizes = document->sizes();
        ASSERT_EQ(sizes.size(), 1u);
        // Both sides go through `page_size`, so this compares the boxes read from the file. A
        // mistake in `page_size` itself would cancel out, which is why the sizes are also compared
        // with fixed numbers below.
        EXPECT_EQ(sizes[0], page_size(boxes->media, boxes->crop, boxes->rotate)) << "as qpdf's boxes give";
        EXPECT_FLOAT_EQ(sizes[0].first, c.size.first);
        EXPECT_FLOAT_EQ(sizes[0].second, c.size.second);
    }
    // Boxes that barely overlap give A4; a side under a point is one point.
    EXPECT_EQ(page_size({ 0, 0, 100, 100 }, { 50, 0, 50.0001, 100 }, 0), PageSize(595.2756f, 841.8898f));
    // The crop is 0.5 by 100 points; the short side is raised to 1, and the turn by 270 degrees
    // swaps the two, giving 100 by 1.
    EXPECT_EQ(page_size({ 0, 0, 100, 100 }, { 0, 0, 0.5, 100 }, 270), PageSize(100.0f, 1.0f));
    // A side no paper has, from a damaged box (one past a float's range
    // among them), gives A4 too; a banner of the largest size a file may
    // ask for stays as it is.
    Box const beyond_floats { 0, 792, 612, 5.5e127 };
    EXPECT_EQ(page_size(beyond_floats, beyond_floats, 0), PageSize(595.2756f, 841.8898f));
    // 1e30 still fits in a float, so here it is the limit on a side that refuses it. The A4 used
    // instead stays upright although the page is turned by 90.
    EXPECT_EQ(page_size({ 0, 0, 1e30, 792 }, { 0, 0, 1e30, 792 }, 90), PageSize(595.2756f, 841.8898f));
    EXPECT_EQ(page_size({ 0, 0, 14400, 200 }, { 0, 0, 14400, 200 }, 0), PageSize(14400.0f, 200.0f));
}

TEST(PdfPages, PixelsMatchAnIndependentRenderer)
{
    if (std::system("mutool -v > /dev/null 2>&1") != 0)
        WENDLE_MISSING("mutool", "package mupdf-tools (scripts/setup)");
    wendle_test::TempDir dir;
    struct Case {
        char const* file;
        std::uint32_t bucket;
    };
    for (Case const& c : { Case { "letter.pdf", 640 }, Case { "rotated.pdf", 512 }, Case { "cropped.pdf", 384 } }) {
        SCOPED_TRACE(c.file);
        auto document = Document::parse(fixture(c.file));
        ASSERT_TRUE(document);
        auto image = document->render(0, c.bucket, 2048);
        ASSERT_TRUE(image);
        // Worked out from the page size alone, then used both to check our image and to tell
        // mutool what size to draw.
        pdf::Raster const raster = raster_of(document->sizes()[0], c.bucket, 2048);
        ASSERT_EQ(image->width(), raster.width);
        ASSERT_EQ(image->height(), raster.height);
        EXPECT_EQ(raster.width, c.bucket) << "a page is drawn as wide as its bucket";
        fs::path const out = dir.path() / "page.png";
        // mutool counts pages from 1, so its page 1 is index 0 of `render`. The same file name is
        // written again for each case.
        std::string const command = fmt::format("mutool draw -q -o '{}' -w {} -h {} '{}' 1 2>/dev/null", out.string(),
            raster.width, raster.height, fixture_path(c.file).string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        wendle_fs::disk::DiskFs const disk(dir.path());
        auto theirs = picture_files::still(decode(disk, *wendle_fs::VPath::parse("page.png")));
        ASSERT_TRUE(theirs);
        // mutool keeps the page's proportions within the size it is given, so rounding can leave
        // its picture a pixel short. The common part is compared, and the checks below allow one
        // missing column and row, no more.
        std::size_t const width = std::min(theirs->image.width(), image->width());
        std::size_t const height = std::min(theirs->image.height(), image->height());
        ASSERT_GE(width + 1, image->width());
        ASSERT_GE(height + 1, image->height());
        double sum = 0.0;
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // Each picture is indexed with its own width; with one shared width the rows would
                // slide apart as soon as the widths differ by a pixel.
                gui::Color32 const a = image->pixels[y * image->width() + x];
                gui::Color32 const b = theirs->image.pixels[y * theirs->image.width() + x];
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
            }
        }
        // The mean difference per channel, over four channels a pixel. The two renderers smooth
        // edges differently, so equality isn't asked for; one channel off by 16 everywhere would
        // just reach 4.
        EXPECT_LE(sum / static_cast<double>(width * height * 4), 4.0);
    }
}

TEST(PdfPages, EvictionDropsUnusedPagesAndKeepsTheBudgetSparingRecentOnes)
{
    Window w({ { "three.pdf", fixture("three.pdf") }, { "letter.pdf", fixture("letter.pdf") } });
    // Each page at the largest side is 1582 x 2048 pixels: 12.96 MB.
    w.at(0.0);
    ASSERT_TRUE(w.rendered("three.pdf", 2048.0f, 0));
    w.at(1.0);
    ASSERT_TRUE(w.rendered("three.pdf", 300.0f, 1));
    // Over a minute later page 1 is asked again, page 0 not.
    w.at(61.5);
    (void)w.page("three.pdf", 300.0f, 1);
    // By now page 0 was last shown 61.5 s ago. Page 1 would be at 60.5 s and go as well, but the
    // ask above made it recent before this render brings in a result and evicts.
    ASSERT_TRUE(w.rendered("three.pdf", 300.0f, 2));
    EXPECT_EQ(w.entry("three.pdf", 0, 2048), nullptr) << "unused for over 60 s";
    EXPECT_TRUE(ready(w.entry("three.pdf", 1, 384)));

    // Six large pages are 77.8 MB, but all were shown within 2 s: they stay.
    std::vector<std::pair<std::size_t, float>> large;
    // 2048 and 1920 are separate buckets of the same size in memory: at 1920 wide a page would be
    // 2484 high, so the limit of 2048 on the height narrows it to 1582 too.
    for (std::size_t p = 0; p < 3; ++p)
        for (float width : { 2048.0f, 1920.0f })
            large.emplace_back(p, width);
    // The six are rendered from 70.0 to 70.5, so the first is half a second old when the last
    // arrives.
    double t = 70.0;
    for (auto const& [p, width] : large) {
        w.at(t);
        ASSERT_TRUE(w.rendered("three.pdf", width, p));
        t += 0.1;
    }
    for (auto const& [p, width] : large)
        EXPECT_TRUE(ready(w.entry("three.pdf", p, bucket(width, 2048)))) << p << " at " << width;
    // Shown one a second, oldest first: the oldest goes when a page of
    // another file arrives, and enough of them to come under the budget.
    for (std::size_t i = 0; i < large.size(); ++i) {
        w.at(90.0 + static_cast<double>(i));
        (void)w.page("three.pdf", large[i].second, large[i].first);
    }
    // The six were last shown 6, 5, 4, 3, 2 and 1 s ago, so page 0 at 2048 is the oldest. Without
    // it 64.8 MB of large pages are left, which has to be enough for the other five to stay.
    w.at(96.0);
    ASSERT_TRUE(w.rendered("letter.pdf", 100.0f, 0));
    EXPECT_EQ(w.entry("three.pdf", 0, 2048), nullptr) << "the oldest large page";
    for (std::size_t i = 1; i < large.size(); ++i)
        EXPECT_TRUE(ready(w.entry("three.pdf", large[i].first, bucket(large[i].second, 2048)))) << i;
}

// Outside the test because the hook that raises it is a plain function pointer and can't capture a
// local.
std::atomic<int> COLLECTED { 0 };

TEST(PdfPages, TheWorkerReopensChangedFilesKeepsTwoAndClosesAllWhenQuiet)
{
    std::string const three = fixture("three.pdf");
    Window w({ { "a.pdf", three }, { "b.pdf", three }, { "c.pdf", three } });
    // Gives the whole-file reads that one rendering costs. Each call needs a page and width not
    // rendered before: a page already held is answered without the worker and would give 0 whether
    // the document is open or not.
    auto reads_for = [&](std::string const& name, std::size_t page, float width = 100.0f) {
        int const before = w.files->reads.load();
        EXPECT_TRUE(w.rendered(name, width, page)) << name;
        return w.files->reads.load() - before;
    };
    EXPECT_EQ(reads_for("a.pdf", 0), 1);
    EXPECT_EQ(reads_for("a.pdf", 1), 0) << "kept open";
    // The added line makes the file longer, and that new length is how the worker notices the
    // change.
    ASSERT_TRUE(w.files->write(*wendle_fs::VPath::parse("a.pdf"), three + "\n% changed\n"));
    EXPECT_EQ(reads_for("a.pdf", 2), 1) << "its length changed";
    EXPECT_EQ(reads_for("b.pdf", 0), 1);
    EXPECT_EQ(reads_for("c.pdf", 0), 1);
    EXPECT_EQ(reads_for("b.pdf", 1), 0) << "the two most recent stay open";
    // Opening c.pdf left b.pdf and c.pdf open and closed a.pdf. Page 1 of a.pdf is already held at
    // width 100, so width 300 is asked to make the worker go back to the file.
    EXPECT_EQ(reads_for("a.pdf", 1, 300.0f), 1) << "the third one back was closed";
}

TEST(PdfPages, AfterAQuietSpellEveryDocumentClosesAndMemoryGoesBack)
{
    COLLECTED = 0;
    // The `+` turns the lambda into a function pointer, which the hook stores. The former hook is
    // kept and put back at the end, after the inner block has destroyed the window.
    auto* const was = wendle_perf::COLLECT.exchange(+[] { ++COLLECTED; });
    {
        Window w({ { "three.pdf", fixture("three.pdf") } });
        w.pdfs.set_quiet(std::chrono::milliseconds(1));
        ASSERT_TRUE(w.rendered("three.pdf", 100.0f, 0));
        // Nothing polls or asks here: the worker has to notice the quiet spell by itself.
        ASSERT_TRUE(wendle_test::eventually([] { return COLLECTED.load() > 0; }));
        int const reads = w.files->reads.load();
        // Another page than before, as page 0 is still held as a texture and would need no file.
        ASSERT_TRUE(w.rendered("three.pdf", 100.0f, 1));
        EXPECT_EQ(w.files->reads.load(), reads + 1) << "read again once closed";
    }
    wendle_perf::COLLECT.store(was);
}

TEST(PdfPages, ThePictureCacheHandsResolvedPdfsToItsPageCache)
{
    gui::Context ctx;
    Images cache(ctx);
    // The file lies in `notes`, while the tests below ask for plain "book.pdf", so it is found
    // through the note's folder.
    cache.set_vault(picture_files::vault_of({ { "notes/book.pdf", fixture("three.pdf") } }));
    Folder const root = fs::path("/in-memory");
    Folder const notes = fs::path("/in-memory/notes");
    // Taken before the first ask, so that both arrivals, the list and the page, are counted from
    // here.
    std::uint64_t const generation = cache.generation();
    EXPECT_EQ(cache.pdf_page("book.pdf", 1, 500.0f, notes, root), PageShown(page_shown::Loading {}));
    ASSERT_TRUE(wendle_test::eventually([&] {
        cache.poll();
        return std::holds_alternative<page_shown::Ready>(cache.pdf_page("book.pdf", 1, 500.0f, notes, root));
    }));
    EXPECT_EQ(std::get<page_shown::Ready>(cache.pdf_page("book.pdf", 1, 500.0f, notes, root)).pages, 3u);
    EXPECT_GE(cache.generation(), generation + 2) << "the page list and the page lay the note out again";
    // Loading afterwards, not Waiting, shows that the page list is forgotten along with the pages.
    cache.clear();
    EXPECT_EQ(cache.pdf_page("book.pdf", 1, 500.0f, notes, root), PageShown(page_shown::Loading {}));
}

} // namespace pdf_tests
