#pragma once
// Plugin views: the card hooks plugins register to add a view to the hover
// card of sidebar entries, the hub that builds and draws those views and
// queues the code blocks they want coloured, and the renderer that draws a
// view's tree (plugin_view/draw.hpp).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view/draw.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::plugin_view {

/// A plugin's request to add a view to the cards of some kinds of entry.
struct CardHook {
    /// The plugin that registered the hook.
    std::string plugin;
    /// The hook's name within the plugin.
    std::string name;
    /// The kinds of entry it adds a view to: "note", "file" or "folder".
    std::vector<std::string> kinds;

    /// Whether the hook adds a view to an entry of `kind`.
    bool takes(std::string_view kind) const;
    /// The key of the plugin view for the entry at `path`: one per hook and
    /// entry, so each entry's card has its own view.
    std::string view_key(std::filesystem::path const& path) const;
};

/// How many code blocks wait for the highlighter at most; a newer one pushes
/// the oldest out.
inline constexpr std::size_t PENDING_CODE_MAX = 64;

/// The code blocks of every view: asked for while the views are drawn,
/// served by the application once a frame.
struct CodeBlocks {
    std::vector<CodeWanted> wanted;
    /// (request, highlight key) pairs whose lines weren't ready, oldest first.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> pending;
    /// The coloured lines by request number.
    std::unordered_map<std::uint64_t, theme::SharedLineSpans> results;
    /// The highlighter's language generation the results were made with.
    std::uint64_t generation = 0;
};

/// The plugin views built so far; draws one by its key.
class ViewHub {
public:
    virtual ~ViewHub() = default;
    /// Draws the view built for `key` into `ui`, asking its plugin to build
    /// it when there is none yet (nothing is drawn until it arrives). No
    /// plugin builds views here, so nothing is drawn.
    virtual void show_built(gui::ui::Ui& ui, widgets::Kit const& kit, std::string const& key);

    // --- Code blocks.

    /// A view asks for a block's colours; it stays plain until they come.
    void want_code(CodeWanted wanted) { m_code.wanted.push_back(std::move(wanted)); }
    /// The lines coloured for `request`; none while it waits or when its
    /// language isn't known.
    theme::SharedLineSpans code_of(std::uint64_t request) const;
    /// Stores the coloured lines of one request.
    void put_code(std::uint64_t request, theme::SharedLineSpans lines);
    /// The request waits for `key`; the oldest waiting one is dropped when
    /// `PENDING_CODE_MAX` already wait.
    void wait_code(std::uint64_t request, std::uint64_t key);
    /// Stores the lines of every waiting request whose key `ready` answers
    /// (a routine from a key to its lines, null while they aren't ready);
    /// the others stay waiting, in their order.
    template<typename Ready> void poll_code(Ready&& ready)
    {
        auto& pending = m_code.pending;
        auto kept = pending.begin();
        for (auto at = pending.begin(); at != pending.end(); ++at) {
            if (theme::SharedLineSpans lines = ready(at->second))
                put_code(at->first, std::move(lines));
            else
                *kept++ = *at;
        }
        pending.erase(kept, pending.end());
    }
    /// Results made with languages that are gone are never shown: a new
    /// language generation drops every result and every waiting request.
    void code_generation(std::uint64_t generation);
    CodeBlocks& code() { return m_code; }
    CodeBlocks const& code() const { return m_code; }

private:
    CodeBlocks m_code;
};

} // namespace wendle_ui::plugin_view
