#pragma once
// The window's accessibility tree on the desktop's accessibility bus
// (AT-SPI), where screen readers find it. The bridge runs on a thread of its
// own, where it answers screen readers from the last tree a frame handed it:
// never from the toolkit's live state, which belongs to the UI thread. It
// tells the frame whether anyone reads, so nobody's frames build a tree for
// nothing, and hands back what screen readers ask of the window (a click, a
// move of the focus) as input events.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/accessibility.hpp"
#include "gui/input.hpp"
#include "gui/math.hpp"
#include "wendle_shared/result.hpp"

namespace gui::platform::atspi {

/// Where the window's points lie on the desktop, in the desktop's units.
struct Placement {
    math::Pos2 origin;
    float units_per_point = 1.0f;
    constexpr bool operator==(Placement const&) const = default;
};

class Bridge {
public:
    /// Puts the application on the accessibility bus under `name`, from a
    /// thread of its own that reaches the bus meanwhile (when it can't, no
    /// screen reader ever reads, and it says why on the standard error
    /// unless there is no session bus at all). `wake` is called from the
    /// bridge's thread when the window should run a frame (a screen reader
    /// came, left or asked for something). Fails only for a second window.
    static wendle_shared::Result<std::unique_ptr<Bridge>> start(std::string name, std::function<void()> wake);

    /// Takes the application off the bus and ends the thread.
    ~Bridge();
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    /// Whether a screen reader reads the window now: one asked for the tree
    /// and is still on the bus. Any thread.
    bool reading() const;

    /// Hands over the tree of a frame (UI thread). A tree equal to the last
    /// one costs one comparison; a changed one is copied once and the
    /// bridge tells screen readers only what changed.
    void publish(accessibility::Tree const& tree, Placement placement);
    /// The frame built no tree although a screen reader reads (the user
    /// turned assistive output off): questions are answered with an empty
    /// window rather than waited on. UI thread.
    void publish_nothing();

    /// Appends what screen readers asked of the window since the last call,
    /// as input events for the next frame (UI thread).
    void take_requests(std::vector<input::Event>& events);

    struct Impl;

private:
    explicit Bridge(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace gui::platform::atspi
