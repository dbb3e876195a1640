#pragma once
// A block renderer for tests: draws one fence language (ASCII case ignored)
// and answers a fixed SVG text or failure, counting its renders.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "wendle_shared/ascii.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_test {

class FakeRenderer final : public wendle_ui::diagrams::BlockRenderer {
public:
    explicit FakeRenderer(std::string lang, wendle_ui::diagrams::Rendered answer = tl::unexpected(std::string("fake")),
        bool fills = false, std::uint64_t revision = 0)
        : m_lang(std::move(lang))
        , m_answer(std::move(answer))
        , m_fills(fills)
        , m_revision(revision)
    {
    }
    std::string_view id() const override { return m_lang; }
    bool draws(std::string_view lang) const override
    {
        return wendle_shared::ascii::equals_ignoring_case(lang, m_lang);
    }
    wendle_ui::diagrams::Rendered render(
        std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const override
    {
        ++renders;
        last_width.store(args.width.value_or(-1.0f));
        last_in_renderer.store(wendle_ui::diagrams::IN_RENDERER);
        if (on_render)
            return on_render(source, args);
        return m_answer;
    }
    bool fills_width() const override { return m_fills; }
    std::uint64_t revision() const override { return m_revision; }

    mutable std::atomic<int> renders { 0 };
    mutable std::atomic<float> last_width { -1.0f };
    mutable std::atomic<bool> last_in_renderer { false };
    /// Answers in place of the fixed text when set (before the renderer is shared).
    std::function<wendle_ui::diagrams::Rendered(std::string_view, wendle_ui::diagrams::RenderArgs const&)> on_render;

private:
    std::string m_lang;
    wendle_ui::diagrams::Rendered m_answer;
    bool m_fills;
    std::uint64_t m_revision;
};

inline std::shared_ptr<FakeRenderer> fake_renderer(std::string lang)
{
    return std::make_shared<FakeRenderer>(std::move(lang));
}

} // namespace wendle_test

#include "wendle_ui/math.hpp"

namespace wendle_test {

/// A formula layout that never reaches the math helper: every formula fails
/// with the plain text, so layouts under test only see sizes they put in.
inline wendle_ui::math::Measures::Layouter no_math()
{
    return [](std::string_view, bool) -> tl::expected<wendle_ui::math::Laid, std::string> {
        return tl::unexpected(std::string(wendle_ui::math::CANNOT));
    };
}

/// Formula sizes a test puts in, which `Measures::get` lays out through
/// `layouter` as it would through the helper: a formula put in with a message
/// fails with it, one never put in with the plain text. Copies share the table.
class FormulaTable {
public:
    void set(std::string formula, bool display, wendle_ui::math::Measure measure)
    {
        m_shared->sizes.insert_or_assign({ std::move(formula), display }, std::move(measure));
    }
    wendle_ui::math::Measures::Layouter layouter() const
    {
        return [shared = m_shared](
                   std::string_view formula, bool display) -> tl::expected<wendle_ui::math::Laid, std::string> {
            ++shared->layouts;
            auto const it = shared->sizes.find({ std::string(formula), display });
            if (it == shared->sizes.end())
                return tl::unexpected(std::string(wendle_ui::math::CANNOT));
            if (auto const* message = std::get_if<std::shared_ptr<std::string const>>(&it->second))
                return tl::unexpected(*message ? **message : std::string());
            return wendle_ui::math::Laid { std::get<wendle_ui::math::Metrics>(it->second), {} };
        };
    }
    /// How many formulas were laid out (the measures' misses).
    int layouts() const { return m_shared->layouts; }

private:
    struct Shared {
        std::map<std::pair<std::string, bool>, wendle_ui::math::Measure> sizes;
        int layouts = 0;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace wendle_test
