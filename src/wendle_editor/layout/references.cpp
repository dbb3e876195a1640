// Reference lines: a paragraph line holding only a picture, a PDF page, an
// embed, a media file or a video address shows the thing below its text.

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/memory.hpp"
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/layout/line_parts.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_editor::layout::parts {

namespace md = wendle_core::markdown;
namespace shown = wendle_ui::images::shown;
namespace page_shown = wendle_ui::images::pdf::page_shown;

namespace {
    constexpr float REFERENCE_BLOCK_GAP = 8.0f;
    constexpr float TALLEST_PICTURE = 520.0f;
    constexpr float NARROWEST_PICTURE = 16.0f;
    constexpr float PLACEHOLDER_HEIGHT = 160.0f;
    constexpr float REFERENCE_CARD_HEIGHT = 44.0f;
    constexpr float REFERENCE_CARD_WIDTH = 380.0f;
    constexpr float NARROWEST_PAGE = 120.0f;
    constexpr float TALLEST_PAGE = 1600.0f;
    /// A letter-size page's height over its width, for a page not drawn yet.
    constexpr float LETTER_ASPECT = 1.2941177f;
    constexpr float MEDIA_WIDTH = 560.0f;
    constexpr float VIDEO_WIDTH = 480.0f;
    /// Where the video service keeps its thumbnails.
    constexpr char const* THUMBNAIL_HOST = "https://i.ytimg.com";

    /// k that fits (w, h) into `width` and 520 high; 1 for a size with no area.
    float fit(gui::Vec2 size, float width)
    {
        // Starts at infinity so that a side of zero sets no limit; if neither side does, the
        // result falls back to 1. A 1000 by 400 picture in a width of 600 gets min(0.6, 1.3) = 0.6
        // and shows at 600 by 240.
        float k = std::numeric_limits<float>::infinity();
        if (size.x > 0.0f)
            k = std::min(k, width / size.x);
        if (size.y > 0.0f)
            k = std::min(k, TALLEST_PICTURE / size.y);
        return std::isfinite(k) ? k : 1.0f;
    }

    // Every answer from the picture cache yields a block with a size, so the line has a height
    // before the texture exists.
    ImageBlock picture(Layouter const& lay, md::ImageRef const& ref, float offset_y, float wrap)
    {
        wendle_ui::images::Shown const answer = lay.images.get_with(ref.target, lay.folder, lay.picture_base);
        std::optional<float> const asked
            = ref.width ? std::optional<float>(std::max(*ref.width, NARROWEST_PICTURE)) : std::nullopt;
        // Without an asked width the picture's own width is the limit, so a small picture is not
        // enlarged. An asked width can enlarge it, up to `wrap` and the height limit.
        auto sized = [&](gui::Vec2 size) {
            float const w0 = asked.value_or(size.x);
            return size * fit(size, std::min(w0, wrap));
        };
        ImageBlock out;
        out.offset_y = offset_y;
        if (auto const* ready = std::get_if<shown::Ready>(&answer)) {
            out.texture = ready->texture;
            out.size = sized(ready->size);
            if (ready->animating)
                out.next_frame = ready->next_in;
        } else if (auto const* coming = std::get_if<shown::Coming>(&answer);
                   coming && coming->size.x > 0.0f && coming->size.y > 0.0f) {
            // Sized by the same rule as a ready picture, so the lines below need not move when the
            // texture arrives. A coming picture without a usable size takes the placeholder in the
            // last branch.
            out.size = sized(coming->size);
        } else if (auto const* failed = std::get_if<shown::Failed>(&answer)) {
            out.label = failed->message;
            out.size = { std::min(wrap, REFERENCE_CARD_WIDTH), REFERENCE_CARD_HEIGHT };
        } else {
            out.label = "A picture, on its way\u2026";
            out.size = { asked ? std::min(*asked, wrap) : wrap, PLACEHOLDER_HEIGHT };
        }
        return out;
    }

    // Settles the page number, asks the cache for that page, then derives width and height from
    // the answer. The count of pages is known only from the answer, so clamping the page has to
    // come after the request.
    PdfBlock pdf(Layouter const& lay, md::PdfRef const& ref, float offset_y, float wrap)
    {
        // `wrap` is applied last and wins: in a column narrower than 120 the page is as narrow as
        // the column.
        float const width = ref.width ? std::min(std::max(*ref.width, NARROWEST_PAGE), wrap) : wrap;
        // References count pages from 1 and the block from 0; a page of 0 also means the first.
        std::size_t const asked_page = ref.page > 0 ? ref.page - 1 : 0;
        PdfBlock out;
        out.path = ref.path;
        out.offset_y = offset_y;
        out.width = width;
        std::string const folder = lay.folder ? lay.folder->string() : std::string();
        // The key is built from folder, path and asked page, so a turned page survives a new
        // layout. References that agree in all three share it, while another asked page of the
        // same file keeps its own.
        out.page_id = gui::id::child(
            gui::id::child(gui::id::child(gui::id::make("pdf-page"), folder), ref.path), std::uint64_t { asked_page });
        std::optional<std::uint64_t> const turned = gui::memory_of(lay.ctx).get_copy<std::uint64_t>(out.page_id);
        out.page = turned ? static_cast<std::size_t>(*turned) : asked_page;

        // Layout widths are in points and the cache is asked in pixels: 600 points at a scale of 2
        // ask for 1200.
        float const ppp = lay.ctx.pixels_per_point();
        wendle_ui::images::pdf::PageShown answer
            = lay.images.pdf_page(ref.path, out.page, width * ppp, lay.folder, lay.picture_base);
        float page_height = width * LETTER_ASPECT;
        if (auto const* ready = std::get_if<page_shown::Ready>(&answer)) {
            float const q = ready->aspect;
            // Aspect is height over width. At width 800 and aspect 2.5 the page would be 2000
            // high, so it is narrowed to 1600 / 2.5 = 640. The lower bound on `q` avoids dividing
            // by zero.
            float const shown_width = std::min(width, TALLEST_PAGE / std::max(q, 0.001f));
            out.texture = ready->texture;
            // A page that would stand taller than the tallest page is drawn
            // narrower; ask once more at that width so the texture matches.
            if (width - shown_width > 1.0f) {
                wendle_ui::images::pdf::PageShown const again
                    = lay.images.pdf_page(ref.path, out.page, shown_width * ppp, lay.folder, lay.picture_base);
                // Until the narrower page is ready, the first texture stays in place, drawn at the
                // narrower size.
                if (auto const* narrow = std::get_if<page_shown::Ready>(&again))
                    out.texture = narrow->texture;
            }
            out.width = shown_width;
            out.pages = ready->pages;
            page_height = q * shown_width;
        } else if (auto const* waiting = std::get_if<page_shown::Waiting>(&answer)) {
            out.pages = waiting->pages;
        }
        // The next-page button counts on past the last page: what the block
        // shows, its page bar and a press on the page all read the last one.
        if (out.pages > 0)
            out.page = std::min(out.page, out.pages - 1);
        else if (auto const* failed = std::get_if<page_shown::Failed>(&answer)) {
            out.label = failed->message;
            out.width = std::min(wrap, REFERENCE_CARD_WIDTH);
            page_height = REFERENCE_CARD_HEIGHT;
        }
        // Comes last because the branches above change the page height; the block's total height
        // must be set together with it.
        out.set_page_height(page_height, lay.embeds != nullptr);
        return out;
    }

    /// A "/" media path names a file from the vault's root; one that climbs
    /// out of it names none.
    std::optional<std::filesystem::path> under_root(Layouter const& lay, std::string_view vault_path)
    {
        if (!lay.fs)
            return std::nullopt;
        // Dropping the leading "/" matters: joining an absolute path would replace the vault's
        // root instead of extending it.
        std::filesystem::path const relative = std::filesystem::path(vault_path).relative_path();
        for (auto const& part : relative)
            if (part == ".." || part == ".")
                return std::nullopt;
        return lay.fs->root() / relative;
    }

    // `ref.target` is decoded here for the shown name and for "/" paths, so under_root checks the
    // decoded parts. Relative targets go to the resolver undecoded.
    MediaBlock media(Layouter const& lay, md::MediaRef const& ref, float offset_y, float wrap)
    {
        std::string const decoded = md::links::percent_decode(ref.target);
        MediaBlock out;
        out.video = ref.kind == md::MediaKind::Video;
        std::optional<std::filesystem::path> file;
        if (decoded.starts_with('/')) {
            out.path = decoded;
            file = under_root(lay, decoded);
        } else if (lay.resolver && lay.folder) {
            // The resolver decodes the link itself; handing it decoded text
            // would decode twice and cut a name at an encoded "#".
            if (std::filesystem::path const* found = lay.resolver->resolve_in(*lay.folder, ref.target)) {
                out.path = found->string();
                file = *found;
            }
        }
        std::size_t const cut = decoded.find_last_of("/\\");
        // Both kinds of slash end a folder: "clips/day%201.mp4" is shown as "day 1.mp4".
        out.name = cut == std::string::npos ? decoded : decoded.substr(cut + 1);
        // Size is looked up for videos only, and only once a file was found.
        if (out.video && out.path && file && lay.embeds)
            out.size = lay.embeds->size(lay.fs, *file);
        // A scale above 1 widens the card, one below 1 leaves it at 560, and `wrap` limits both.
        out.width = std::min(wrap, std::max(lay.scale, 1.0f) * MEDIA_WIDTH);
        out.offset_y = offset_y;
        return out;
    }
} // namespace

std::string thumbnail_address(std::string_view id)
{
    return std::string(THUMBNAIL_HOST) + "/vi/" + std::string(id) + "/mqdefault.jpg";
}

// The first parser that accepts the text decides. Without `lay.embeds`, embeds and media files are
// not recognised and their lines stay plain text, while pictures and PDF pages still work.
std::optional<Reference> reference_of(Layouter const& lay, std::string_view text)
{
    if (auto image = md::image_ref(text))
        return Reference(std::move(*image));
    if (auto page = md::pdf_ref(text))
        return Reference(std::move(*page));
    if (!lay.embeds)
        return std::nullopt;
    if (auto embed = md::embed_ref(text))
        return Reference(std::move(*embed));
    if (auto file = md::media_ref(text))
        return Reference(std::move(*file));
    return std::nullopt;
}

void hang_reference(Layouter const& lay, Reference const& reference, LineLayout& out, float wrap, float indent)
{
    // `out.text_height` must be final before this call, since the block's position is fixed from
    // it here. With a text height of 24 the block starts at 32.
    float const offset = out.text_height + REFERENCE_BLOCK_GAP;
    if (auto const* image = std::get_if<md::ImageRef>(&reference))
        out.image = picture(lay, *image, offset, wrap);
    else if (auto const* page = std::get_if<md::PdfRef>(&reference))
        out.pdf = pdf(lay, *page, offset, wrap);
    else if (auto const* embed = std::get_if<md::EmbedRef>(&reference))
        out.embed = lay.embed(*embed, offset, indent);
    else if (auto const* file = std::get_if<md::MediaRef>(&reference))
        out.media = media(lay, *file, offset, wrap);
}

// `play` is set whatever the cache answers, so the card keeps the video's address even without a
// thumbnail.
std::optional<ImageBlock> video_block(Layouter const& lay, std::string_view text, float offset_y, float wrap)
{
    std::optional<md::VideoRef> const video = md::video_ref(text);
    if (!video)
        return std::nullopt;
    // Fetching a remote thumbnail, or refusing to, is the picture cache's affair.
    wendle_ui::images::Shown const answer
        = lay.images.get_with(thumbnail_address(video->id), lay.folder, lay.picture_base);
    float const w = std::min(wrap, VIDEO_WIDTH);
    ImageBlock out;
    out.play = video->url;
    out.offset_y = offset_y;
    if (auto const* ready = std::get_if<shown::Ready>(&answer)) {
        out.texture = ready->texture;
        // Fills the card's width at the thumbnail's own proportions: 320 by 180 becomes 480 by
        // 270. The waiting card below assumes 16:9, so such a thumbnail arrives without changing
        // the line's height.
        out.size = { w, w * ready->size.y / std::max(ready->size.x, 1.0f) };
        if (ready->animating)
            out.next_frame = ready->next_in;
    } else if (std::holds_alternative<shown::Failed>(answer)) {
        out.label = "A YouTube video: click to watch it";
        out.size = { std::min(wrap, REFERENCE_CARD_WIDTH), REFERENCE_CARD_HEIGHT };
    } else {
        out.size = { w, w * 9.0f / 16.0f };
    }
    return out;
}

} // namespace wendle_editor::layout::parts
