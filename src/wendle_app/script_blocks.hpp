#pragma once

// Fenced code blocks a plugin draws: one renderer per language its manifest
// declares, which asks the plugin's script for the drawing on the block
// registry's worker and waits a while for it. The registry has one worker
// for every kind of block, so a script that keeps a drawing unanswered
// holds back only its own plugin's other blocks, never anyone else's.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_plugin/store.hpp"
#include "wendle_script/script.hpp"
#include "wendle_shared/channel.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_app::script_blocks {

/// How long a block waits for its script's drawing.
inline constexpr std::chrono::steady_clock::duration WAIT = std::chrono::seconds(5);

/// What a block shows when its script's drawing isn't SVG that can be read.
inline constexpr char const* NOT_SVG = "its script's drawing isn't well-formed SVG";

/// What every block renderer of one plugin shares: the drawing its script
/// didn't answer in time, while the script may still be at it.
class Drawing {
public:
    /// Whether a drawing asked earlier is still unanswered; one answered or
    /// given up since is forgotten here.
    bool busy();
    /// Keeps the reply of a drawing that wasn't answered in time.
    void left(wendle_shared::channel::Receiver<wendle_script::Drawn> reply);
    /// Notes that a block was turned away while the script was busy.
    void turned_away();
    /// True once, when the script is free again after turning blocks away:
    /// they are worth asking for again.
    bool take_retry();

private:
    std::mutex m_mutex;
    std::optional<wendle_shared::channel::Receiver<wendle_script::Drawn>> m_left;
    bool m_turned_away = false;
    bool m_retry = false;

    bool busy_locked();
};

class ScriptBlock final : public wendle_ui::diagrams::BlockRenderer {
public:
    /// How many renderers were made in this process so far.
    static std::uint64_t starts();

    /// The renderer of `language`'s blocks for `plugin`, drawn by its script
    /// through `drawer`. Renderers of one plugin share `drawing`; each
    /// starts its revision at the count of renderers made before it times
    /// 2^32, so a plugin started again never shows what an earlier run drew.
    ScriptBlock(std::string_view plugin, std::string_view language, wendle_script::Drawer drawer,
        std::shared_ptr<Drawing> drawing, std::chrono::steady_clock::duration wait = WAIT);

    std::string_view id() const override { return m_id; }
    /// The language compared without regard to ASCII letter case.
    bool draws(std::string_view lang) const override;
    /// The script's drawing made safe to rasterise (see `safe_svg`), or why
    /// there is none.
    wendle_ui::diagrams::Rendered render(
        std::string_view source, wendle_ui::diagrams::RenderArgs const& args) const override;
    bool fills_width() const override { return false; }
    std::uint64_t revision() const override { return m_revision->load(std::memory_order_relaxed); }

    std::string const& language() const { return m_language; }
    /// The counter `blocks.refresh` adds to; the plugin state keeps it too.
    std::shared_ptr<std::atomic<std::uint64_t>> const& counter() const { return m_revision; }
    Drawing& drawing() const { return *m_drawing; }

    /// What the script is handed with each block: `dark`, `scale` and the
    /// nine `colors` as "#rrggbb".
    static wendle_plugin::store::Value context(wendle_ui::diagrams::RenderArgs const& args);

private:
    std::string m_id;
    std::string m_language;
    wendle_script::Drawer m_drawer;
    std::shared_ptr<Drawing> m_drawing;
    std::shared_ptr<std::atomic<std::uint64_t>> m_revision;
    std::chrono::steady_clock::duration m_wait;
};

} // namespace wendle_app::script_blocks
