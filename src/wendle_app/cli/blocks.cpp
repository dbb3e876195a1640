/*
 * Splits a note's text into labelled blocks and rasterises them one after another, with no window
 * involved. `draw` reads the file whole, hands the text to `of`, matches each block's language
 * against three built-in renderers and turns its counts of pictures and failures into the exit
 * status. `of` works on the text alone and returns blocks that own their strings, so parsing can
 * be checked apart from any rendering.
 */
#include "wendle_app/cli/blocks.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <variant>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/helpers/tools.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/typeset.hpp"

namespace wendle_app::cli::blocks {

namespace {

    std::string_view trimmed(std::string_view line)
    {
        return wendle_shared::utf8::trim(line);
    }

    /// The fence a line opens ("```" or "~~~" and more of the same), or
    /// none.
    std::optional<std::string> fence_of(std::string_view line)
    {
        std::string_view const text = trimmed(line);
        if (text.size() < 3 || (text[0] != '`' && text[0] != '~'))
            return std::nullopt;
        std::size_t count = 0;
        // Counts the whole run, so a longer fence keeps its length: "````md" gives "````", and a
        // "```" line inside it doesn't close the block.
        while (count < text.size() && text[count] == text[0])
            ++count;
        if (count < 3)
            return std::nullopt;
        return std::string(text.substr(0, count));
    }

} // namespace

std::vector<Block> of(std::string_view note)
{
    std::vector<Block> found;
    std::vector<std::string_view> lines;
    // The bound is `<=` so that the text after the last newline counts as a line even when it's
    // empty: "a\n" gives "a" and "".
    for (std::size_t at = 0; at <= note.size();) {
        std::size_t const end = note.find('\n', at);
        lines.push_back(note.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view const line = trimmed(lines[i]);
        std::optional<std::string> const fence = fence_of(line);
        std::string close;
        Block block;
        if (fence) {
            block.lang = std::string(trimmed(line.substr(fence->size())));
            // Keeps the first word alone: "typst {x}" gives "typst", while "{x}" gives an empty
            // language, which drops the block below.
            block.lang = block.lang.substr(0, block.lang.find_first_of(" \t{"));
            close = *fence;
        } else if (line.starts_with("$$")) {
            block.lang = "math";
            close = "$$";
            std::string_view const rest = line.substr(2);
            // "$$ x $$" on one line.
            if (rest.size() >= 2 && rest.ends_with("$$")) {
                block.source = std::string(trimmed(rest.substr(0, rest.size() - 2)));
                found.push_back(std::move(block));
                continue;
            }
            block.source = std::string(trimmed(rest));
        } else {
            continue;
        }
        // Lines are joined untrimmed, so indentation survives, and empty lines before the first
        // text are dropped. The loop ends on the closing line, which the outer `++i` then steps
        // past.
        for (++i; i < lines.size() && !trimmed(lines[i]).starts_with(close); ++i) {
            if (!block.source.empty())
                block.source += '\n';
            block.source += lines[i];
        }
        // A fence without a language is still consumed to its end, so that a "$$" inside it isn't
        // taken for a formula.
        if (!block.lang.empty())
            found.push_back(std::move(block));
    }
    return found;
}

int draw(std::filesystem::path const& note, std::ostream& out, std::ostream& err)
{
    std::ifstream in(note, std::ios::binary);
    if (!in) {
        err << "wendle: can't read " << note.string() << '\n';
        return 1;
    }
    std::string const text { std::istreambuf_iterator<char>(in), {} };
    std::vector<std::shared_ptr<wendle_ui::diagrams::BlockRenderer const>> const renderers {
        std::make_shared<wendle_ui::math::MathRenderer>(false),
        std::make_shared<wendle_ui::typeset::Typst>(),
        std::make_shared<wendle_ui::diagrams::Mermaid>(),
    };
    wendle_ui::diagrams::Rasterizer rasterizer;
    int drawn = 0;
    int failed = 0;
    std::uint64_t key = 0;
    for (Block const& block : of(text)) {
        std::shared_ptr<wendle_ui::diagrams::BlockRenderer const> renderer;
        for (auto const& candidate : renderers) {
            if (candidate->draws(block.lang))
                renderer = candidate;
        }
        // A language no renderer draws, such as ordinary code, counts neither as drawn nor as
        // failed.
        if (!renderer)
            continue;
        wendle_ui::diagrams::Job job;
        job.source = block.source;
        job.renderer = renderer;
        job.key = ++key;
        if (renderer->fills_width())
            job.width = 600.0f;
        wendle_ui::diagrams::JobResult const result = rasterizer.run(job);
        auto const* picture = std::get_if<wendle_ui::diagrams::Picture>(&result);
        // A picture with no frame, or with an empty first one, counts as a failure too; it carries
        // no message, so "no picture" is said.
        if (!picture || picture->frames.empty() || picture->frames.front().width() == 0
            || picture->frames.front().height() == 0) {
            auto const* message = std::get_if<std::optional<std::string>>(&result);
            err << block.lang << ": " << (message && *message ? **message : std::string("no picture")) << '\n';
            ++failed;
            continue;
        }
        out << block.lang << ' ' << picture->frames.front().width() << 'x' << picture->frames.front().height() << '\n';
        ++drawn;
    }
    // A note with nothing to draw gives 1, so a run that tried no renderer doesn't pass.
    return failed == 0 && drawn > 0 ? 0 : 1;
}

int list_data_files(std::ostream& out)
{
    for (std::string_view const file : wendle_ui::helpers::files_read())
        out << file << '\n';
    return 0;
}

void say_missing_renderers(std::ostream& out)
{
    for (wendle_ui::helpers::MissingRenderer const& missing : wendle_ui::helpers::missing_renderers())
        out << missing.draws << " can't be drawn: " << missing.file.string() << " is missing\n";
}

} // namespace wendle_app::cli::blocks
