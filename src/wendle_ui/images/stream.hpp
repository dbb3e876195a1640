#pragma once

// Long animations are read from their file again while they play: one thread
// per picture decodes at most two frames ahead into a queue that the UI
// thread takes from without waiting.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "gui/texture.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/images/decode.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::images {

/// A decoded frame and how long it shows, in seconds.
using StreamedFrame = std::pair<gui::ColorImage, double>;

namespace stream {
    /// What the queue gave: a frame, nothing yet, or the end (the streaming
    /// thread is gone).
    struct Empty { };
    struct Closed { };
    using Taken = std::variant<StreamedFrame, Empty, Closed>;

    /// The queue between one streaming thread and the UI thread.
    class Queue {
    public:
        /// Frames waiting at most.
        static constexpr std::size_t CAPACITY = 2;

        /// Waits while CAPACITY frames wait; false once the receiver is gone.
        bool send(StreamedFrame frame);
        Taken try_take();
        void close_sender();
        void close_receiver();

    private:
        std::mutex m_lock;
        std::condition_variable m_room;
        std::deque<StreamedFrame> m_frames;
        bool m_sender_gone = false;
        bool m_receiver_gone = false;
    };

    /// The two ends; each closes its side of the queue when it goes.
    class Sender {
    public:
        explicit Sender(std::shared_ptr<Queue> queue)
            : m_queue(std::move(queue))
        {
        }
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        ~Sender();
        bool send(StreamedFrame frame) { return m_queue->send(std::move(frame)); }

    private:
        std::shared_ptr<Queue> m_queue;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Queue> queue)
            : m_queue(std::move(queue))
        {
        }
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        ~Receiver();
        Taken try_take() { return m_queue->try_take(); }

    private:
        std::shared_ptr<Queue> m_queue;
    };

    std::pair<Sender, Receiver> make();
} // namespace stream

/// What each streaming thread is called (at most 15 bytes, as Linux keeps).
inline constexpr char const* STREAM_THREAD_NAME = "wendle-stream";

/// The body of a streaming thread: reads the animation at `path` again and
/// again from its first frame (skipping the first frame of the first pass,
/// which is shown already), two frames ahead of the player, until the
/// receiver goes, the file can't be read, or a whole pass sends nothing.
void stream_frames(std::shared_ptr<wendle_fs::Fs> fs, wendle_fs::VPath path, Animated format, stream::Sender sender);

} // namespace wendle_ui::images
