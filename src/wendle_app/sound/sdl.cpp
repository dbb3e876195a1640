// The output device over SDL2 audio. SDL counts the audio subsystem's
// set-ups: each open stream holds one and gives it back when it closes, and
// a question to the device holds one while it asks, so SDL's audio runs only
// while a sound plays. Kept set up, its backend goes on working unheard
// (ALSA's looks for devices plugged in, every second).

#include <SDL2/SDL.h>

#include <atomic>
#include <mutex>

#include "wendle_app/sound/system.hpp"

namespace wendle_app::sound::system {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    std::atomic<int> OPEN { 0 };

    std::string sdl_error()
    {
        char const* text = SDL_GetError();
        return text && *text ? text : "unknown error";
    }

    /// SDL's count of the subsystem's set-ups is no atomic: the window's
    /// thread and the sound threads take and give them in turn.
    std::mutex SET_UP;

    /// One set-up of SDL's audio, given back when it goes.
    class Audio {
    public:
        Audio()
        {
            std::lock_guard const lock(SET_UP);
            m_held = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        }
        ~Audio()
        {
            if (!m_held)
                return;
            std::lock_guard const lock(SET_UP);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        Audio(Audio const&) = delete;
        Audio& operator=(Audio const&) = delete;
        explicit operator bool() const { return m_held; }

    private:
        bool m_held = false;
    };

    class SdlStream final : public Stream {
    public:
        SdlStream(Fill fill, std::uint16_t channels)
            : m_fill(std::move(fill))
            , m_channels(channels)
        {
        }
        ~SdlStream() override
        {
            if (m_device == 0)
                return;
            SDL_CloseAudioDevice(m_device);
            --OPEN;
        }

        /// Before the device: it closes first.
        Audio m_audio;

        Result<void> start() override
        {
            SDL_PauseAudioDevice(m_device, 0);
            if (SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_PLAYING)
                return fail(ErrorKind::Other, sdl_error());
            return {};
        }

        static void callback(void* self, Uint8* bytes, int length)
        {
            auto* stream = static_cast<SdlStream*>(self);
            stream->m_fill(
                std::span<float>(reinterpret_cast<float*>(bytes), static_cast<std::size_t>(length) / sizeof(float)));
        }

        Fill m_fill;
        std::uint16_t m_channels;
        SDL_AudioDeviceID m_device = 0;
    };

    class SdlDevice final : public Device {
    public:
        bool present() override
        {
            Audio const audio;
            if (!audio)
                return false;
            // Drivers that can't list their devices answer -1 and still
            // have a default one.
            return SDL_GetNumAudioDevices(0) != 0;
        }

        Result<Shape> configuration() override
        {
            Audio const audio;
            if (!audio)
                return fail(ErrorKind::NotFound, sdl_error());
            SDL_AudioSpec spec {};
            char* name = nullptr;
            if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
                SDL_free(name);
                return Shape { spec.channels, static_cast<std::uint32_t>(std::max(spec.freq, 0)) };
            }
            // Not every backend tells its default: opening the default
            // device with any change allowed shows how it plays.
            SDL_AudioSpec want {};
            want.freq = 48000;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = 1024;
            SDL_AudioSpec have {};
            SDL_AudioDeviceID const probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
            if (probe == 0)
                return fail(ErrorKind::Other, sdl_error());
            SDL_CloseAudioDevice(probe);
            return Shape { have.channels, static_cast<std::uint32_t>(std::max(have.freq, 0)) };
        }

        // SDL keeps each thread's error text and the like in storage of its
        // own, freed only for threads it started itself.
        void thread_ends() override { SDL_TLSCleanup(); }

        Result<std::unique_ptr<Stream>> open(Shape shape, Fill fill, Trouble /*trouble*/) override
        {
            // SDL reports no errors of a running stream: nothing calls `trouble`.
            auto stream = std::make_unique<SdlStream>(std::move(fill), shape.channels);
            if (!stream->m_audio)
                return fail(ErrorKind::NotFound, sdl_error());
            SDL_AudioSpec want {};
            want.freq = static_cast<int>(shape.rate);
            want.format = AUDIO_F32SYS;
            want.channels = static_cast<Uint8>(std::min<std::uint16_t>(shape.channels, 255));
            want.samples = 0;
            want.callback = &SdlStream::callback;
            want.userdata = stream.get();
            SDL_AudioSpec have {};
            stream->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (stream->m_device == 0)
                return fail(ErrorKind::Other, sdl_error());
            ++OPEN;
            return std::unique_ptr<Stream>(std::move(stream));
        }
    };

} // namespace

std::shared_ptr<Device> sdl_device()
{
    return std::make_shared<SdlDevice>();
}

int sdl_streams_open()
{
    return OPEN.load();
}

} // namespace wendle_app::sound::system
