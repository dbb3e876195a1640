// Apart from the rest of the platform layer: Xlib's macros (None, Status,
// Bool) would collide with the toolkit's own names.
#include "gui/platform/selection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace gui::platform::selection {

namespace {

    using Clock = std::chrono::steady_clock;
    using wendle_shared::ErrorKind;

    // Closing the connection also makes the X server drop the window created on it, so no code
    // destroys that window separately.
    struct DisplayCloser {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };

    /// One connection with a hidden window that receives what the owner sends.
    struct Link {
        std::unique_ptr<Display, DisplayCloser> display;
        Window window = 0;
        Atom clipboard = 0;
        Atom property = 0;
        Atom incr = 0;
    };

    // The window is created but not mapped, so it stays invisible; it exists to hold the property
    // the answer is written to.
    wendle_shared::Result<Link> connect()
    {
        Link link;
        link.display.reset(XOpenDisplay(nullptr));
        if (!link.display)
            return wendle_shared::fail(ErrorKind::Unsupported, std::string(UNSUPPORTED));
        Display* d = link.display.get();
        link.window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        // The pieces of a large answer are announced only by PropertyNotify, which needs this
        // mask. SelectionNotify is sent straight to the requestor and arrives without one.
        XSelectInput(d, link.window, PropertyChangeMask);
        link.clipboard = XInternAtom(d, "CLIPBOARD", False);
        link.property = XInternAtom(d, "WENDLE_SELECTION", False);
        link.incr = XInternAtom(d, "INCR", False);
        return link;
    }

    /// Waits for the next event that `wanted` takes, until `deadline`.
    template<typename Wanted> bool next_event(Display* d, XEvent& event, Clock::time_point deadline, Wanted wanted)
    {
        for (;;) {
            // Drains Xlib's own queue before polling: events already read off the socket no longer
            // make it readable, so polling first could sleep on an answer that has arrived. Events
            // `wanted` turns down are dropped for good.
            while (XPending(d) > 0) {
                XNextEvent(d, &event);
                if (wanted(event))
                    return true;
            }
            // Rounded down to whole milliseconds, so 0.6 ms left counts as expired. It is worked
            // out anew on each round, so unrelated events or an interrupted poll don't extend the
            // wait.
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watched { ConnectionNumber(d), POLLIN, 0 };
            if (poll(&watched, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return false;
        }
    }

    struct Property {
        Atom type = 0;
        int format = 0;
        std::string bytes;
    };

    Property take_property(Link const& link)
    {
        Property out;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, and the `True` deletes the property once it has
        // been read to the end. That deletion is also the signal for the owner of a large answer
        // to put the next piece there.
        int const status = XGetWindowProperty(link.display.get(), link.window, link.property, 0, LONG_MAX / 4, True,
            AnyPropertyType, &out.type, &out.format, &items, &after, &data);
        if (status != Success) {
            out.type = 0;
            return out;
        }
        // Items of 32-bit properties come as longs, whatever their width.
        std::size_t const unit = out.format == 32 ? sizeof(long) : static_cast<std::size_t>(out.format / 8);
        // With 8-byte longs, three items of format 32 take 24 bytes here, not 12. `offers` counts
        // on this same layout.
        if (data && items > 0)
            out.bytes.assign(reinterpret_cast<char const*>(data), items * unit);
        if (data)
            XFree(data);
        return out;
    }

    /// Asks the owner for `target` and takes its answer, pieces of a large
    /// answer included; none when the owner refused.
    wendle_shared::Result<std::optional<Property>> convert(
        Link const& link, Atom target, std::chrono::milliseconds limit)
    {
        Display* d = link.display.get();
        if (XGetSelectionOwner(d, link.clipboard) == 0)
            return std::optional<Property>();
        XConvertSelection(d, link.clipboard, target, link.property, link.window, CurrentTime);
        XFlush(d);
        // One deadline covers the whole exchange: the pieces of a large answer share `limit` with
        // the first reply.
        Clock::time_point const deadline = Clock::now() + limit;
        XEvent event;
        // The property change that came with the owner's first write is dropped during this wait.
        // Left queued, it would later pass for a piece, and the property, by then deleted, would
        // read as the empty end piece.
        bool const answered = next_event(d, event, deadline,
            [&](XEvent const& e) { return e.type == SelectionNotify && e.xselection.requestor == link.window; });
        if (!answered)
            return wendle_shared::fail(ErrorKind::WouldBlock, std::string(HELD));
        // A zero property in the reply is the owner's refusal of this form, so it gives none
        // rather than an error.
        if (event.xselection.property == 0)
            return std::optional<Property>();
        // Taking the INCR marker deletes it, which tells the owner to begin sending.
        Property first = take_property(link);
        if (first.type != link.incr)
            return std::optional<Property>(std::move(first));
        // A large answer comes in pieces, each one put in the property after
        // the last was taken, and an empty piece at the end.
        Property whole;
        for (;;) {
            // Our own deletions raise PropertyNotify too, so only a new value counts as a piece.
            bool const piece = next_event(d, event, deadline, [&](XEvent const& e) {
                return e.type == PropertyNotify && e.xproperty.window == link.window
                    && e.xproperty.atom == link.property && e.xproperty.state == PropertyNewValue;
            });
            if (!piece)
                return wendle_shared::fail(ErrorKind::WouldBlock, std::string(HELD));
            Property part = take_property(link);
            whole.type = part.type;
            whole.format = part.format;
            if (part.bytes.empty())
                return std::optional<Property>(std::move(whole));
            whole.bytes += part.bytes;
        }
    }

} // namespace

wendle_shared::Result<std::optional<std::string>> read(std::string_view target, std::chrono::milliseconds limit)
{
    Link link = WENDLE_TRY(connect());
    Atom const wanted = XInternAtom(link.display.get(), std::string(target).c_str(), False);
    std::optional<Property> got = WENDLE_TRY(convert(link, wanted, limit));
    // An answer that has a type but no bytes comes back as an empty string, distinct from none.
    if (!got || got->type == 0)
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(got->bytes));
}

wendle_shared::Result<bool> offers(std::string_view target, std::chrono::milliseconds limit)
{
    Link link = WENDLE_TRY(connect());
    Display* d = link.display.get();
    Atom const targets = XInternAtom(d, "TARGETS", False);
    Atom const wanted = XInternAtom(d, std::string(target).c_str(), False);
    // The owner answers TARGETS with a list of the atoms it can convert to. No owner or a refusal
    // gives false, while a timeout is passed on as an error.
    std::optional<Property> got = WENDLE_TRY(convert(link, targets, limit));
    if (!got || got->format != 32)
        return false;
    std::size_t const count = got->bytes.size() / sizeof(long);
    for (std::size_t i = 0; i < count; ++i) {
        long atom = 0;
        // Copied out because the bytes sit in a string's buffer, which isn't an array of longs.
        std::memcpy(&atom, got->bytes.data() + i * sizeof(long), sizeof(long));
        if (static_cast<Atom>(atom) == wanted)
            return true;
    }
    return false;
}

} // namespace gui::platform::selection
