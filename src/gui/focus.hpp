#pragma once
// Keyboard focus: which widget gets key presses, moved by Tab and Shift+Tab
// through the focusable widgets in the order they were laid out, by clicks,
// and on request.

#include <cstdint>
#include <optional>
#include <span>

#include "gui/input.hpp"
#include "gui/layer.hpp"

namespace gui::focus {

using input::Key;
using layer::Id;

class Focus {
public:
    std::optional<Id> focused() const { return m_focused; }
    bool has(Id id) const { return m_focused && *m_focused == id; }

    /// Gives `id` the focus from now on.
    void request(Id id, std::uint64_t pass);
    /// Takes the focus away from `id` if it has it.
    void surrender(Id id, std::uint64_t pass);
    void clear(std::uint64_t pass);
    /// Moves to the next (or previous) of `order`, wrapping round; with no
    /// focus or a focused widget not in `order`, to the first (or last).
    void move(std::span<const Id> order, bool backwards, std::uint64_t pass);

    /// While set for the focused widget, Tab, Enter and Space are its own: Tab
    /// does not move the focus and Enter and Space are no clicks (a text editor
    /// takes them as typing). Reset whenever the focus changes.
    void lock_keys(Id id)
    {
        if (has(id))
            m_keys_locked = true;
    }
    bool keys_locked() const { return m_keys_locked; }
    /// While set for the focused widget, it gives the keyboard up on Escape
    /// and Tab, and on Enter unless it types Enter (a field of many lines).
    /// Reset whenever the focus changes.
    void leaves_by_keys(Id id, bool on_enter)
    {
        if (has(id))
            m_leaves = on_enter ? Leaves::OnEnterToo : Leaves::OnEscapeOrTab;
    }
    /// Whether the focused widget told on which keys it gives the keyboard up.
    bool tells_how_it_leaves() const { return m_leaves != Leaves::No; }
    /// Whether the focused widget may give the keyboard up on this press.
    bool leaves_on(Key key) const
    {
        if (m_leaves == Leaves::No)
            return false;
        return key == Key::Escape || key == Key::Tab || (key == Key::Enter && m_leaves == Leaves::OnEnterToo);
    }
    /// How many times the focus has moved so far.
    std::uint64_t changes() const { return m_changes; }

    /// Reports the gained or lost focus of `id` once (true only once per change).
    bool take_gained(Id id);
    bool take_lost(Id id);

    /// The focused widget was laid out in this pass.
    void seen(Id id)
    {
        if (has(id))
            m_seen = true;
    }
    /// At the start of a frame: a focused widget missing for two frames in a
    /// row is gone, and the focus leaves it. One frame is allowed, since a
    /// control may be skipped while its screen changes.
    void begin_frame(std::uint64_t pass);
    /// At the end of a pass: drops change reports that were not collected.
    void end_pass(std::uint64_t pass);

private:
    struct Change {
        Id id;
        std::uint64_t pass = 0;
        bool reported = false;
    };
    void set(std::optional<Id> id, std::uint64_t pass);

    std::optional<Id> m_focused;
    std::optional<Change> m_gained;
    std::optional<Change> m_lost;
    int m_missed_frames = 0;
    std::uint64_t m_changes = 0;
    bool m_seen = false;
    bool m_keys_locked = false;
    enum class Leaves : std::uint8_t { No, OnEscapeOrTab, OnEnterToo };
    Leaves m_leaves = Leaves::No;
};

} // namespace gui::focus
