/*
 * Plays a long animation by decoding its file over and over on one thread and handing the frames
 * to the UI thread through a small locked queue. The sending side blocks while the queue is full,
 * the taking side never waits for a frame, and each end tells the other when it is destroyed,
 * which is how both the thread and the player learn to stop.
 */
#include "wendle_ui/images/stream.hpp"

#include <pthread.h>

#include "wendle_fs/fs.hpp"
#include "wendle_ui/images/animated.hpp"

namespace wendle_ui::images {

namespace stream {

    bool Queue::send(StreamedFrame frame)
    {
        std::unique_lock lock(m_lock);
        // The receiver's going also ends the wait, or a sender facing a full queue would sleep for
        // ever.
        m_room.wait(lock, [&] { return m_receiver_gone || m_frames.size() < CAPACITY; });
        if (m_receiver_gone)
            return false;
        m_frames.push_back(std::move(frame));
        return true;
    }

    Taken Queue::try_take()
    {
        std::lock_guard lock(m_lock);
        // Frames still queued are given out before the end is reported, so the last ones aren't
        // lost.
        if (m_frames.empty()) {
            if (m_sender_gone)
                return Closed {};
            return Empty {};
        }
        StreamedFrame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_room.notify_all();
        return frame;
    }

    void Queue::close_sender()
    {
        std::lock_guard lock(m_lock);
        // Nobody is notified, since the receiver polls and never sleeps on the queue.
        m_sender_gone = true;
    }

    void Queue::close_receiver()
    {
        {
            std::lock_guard lock(m_lock);
            m_receiver_gone = true;
            m_frames.clear();
        }
        m_room.notify_all();
    }

    Sender::~Sender()
    {
        // An end that was moved from holds no queue and must not close the one its successor uses.
        if (m_queue)
            m_queue->close_sender();
    }

    Receiver::~Receiver()
    {
        if (m_queue)
            m_queue->close_receiver();
    }

    std::pair<Sender, Receiver> make()
    {
        auto queue = std::make_shared<Queue>();
        return { Sender(queue), Receiver(queue) };
    }

} // namespace stream

void stream_frames(std::shared_ptr<wendle_fs::Fs> fs, wendle_fs::VPath path, Animated format, stream::Sender sender)
{
    // Named, so a look at the process tells the streams from the decode workers.
    pthread_setname_np(pthread_self(), STREAM_THREAD_NAME);
    bool first_pass = true;
    for (;;) {
        // Opened anew for each pass, which starts it at the first frame again.
        std::unique_ptr<FrameSequence> sequence = frames_of(*fs, path, format);
        if (!sequence)
            return;
        if (first_pass) {
            // The first frame was decoded with the picture and shows already.
            first_pass = false;
            Step skipped = sequence->next();
            if (std::holds_alternative<step::Broken>(skipped))
                return;
            if (std::holds_alternative<step::End>(skipped))
                continue;
        }
        bool sent = false;
        for (;;) {
            Step step = sequence->next();
            if (std::holds_alternative<step::Broken>(step))
                return;
            if (std::holds_alternative<step::End>(step))
                break;
            auto const& canvas = std::get<step::Canvas>(step);
            if (!sender.send({ color_image(*canvas.raster), delay_seconds(canvas.numerator, canvas.denominator) }))
                return;
            sent = true;
        }
        // A pass that sends nothing would spin for ever.
        if (!sent)
            return;
    }
}

} // namespace wendle_ui::images
