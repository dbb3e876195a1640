#pragma once
// Pictures for the tests of screens that show them. The files lie in a synced
// in-memory vault the picture cache reads, and a stand-in decoder turns each
// into what its text names: a picture of any size in one colour (sizes past
// what a real decode keeps included), a failure with a given message, or a
// decode that holds until the stage goes. The cache reaches every state
// through its own paths: resolution, workers, upload in `poll`.
//
// Declare the stage after the cache it fills, so that it goes first and a
// held decode lets go before the cache waits for its workers.

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "support/synced_fs.hpp"
#include "wendle_ui/images.hpp"

namespace wendle_test {

class PictureStage {
public:
    explicit PictureStage(wendle_ui::images::Images& images, std::filesystem::path root = "/vault")
        : m_images(images)
        , m_vault(std::make_shared<SyncedFs>(std::move(root)))
        , m_hold(std::make_shared<Hold>())
        , m_remote(std::make_shared<Remote>())
    {
        m_images.set_vault(m_vault);
        m_images.set_decoders({ .decode = [hold = m_hold](wendle_fs::Fs const& fs,
                                              wendle_fs::VPath const& path) { return decode(*hold, fs, path); },
            .palette = &palette });
        // Fetch threads may outlive the stage: they hold the answers too.
        m_images.set_fetcher([remote = m_remote](std::string_view url) -> tl::expected<std::string, std::string> {
            std::lock_guard lock(remote->lock);
            auto found = remote->answers.find(std::string(url));
            if (found == remote->answers.end())
                return tl::unexpected(std::string("not found"));
            return found->second;
        });
    }
    PictureStage(PictureStage const&) = delete;
    PictureStage& operator=(PictureStage const&) = delete;
    ~PictureStage()
    {
        {
            std::lock_guard lock(m_hold->lock);
            m_hold->released = true;
        }
        m_hold->changed.notify_all();
    }

    std::filesystem::path const& root() const { return m_vault->root(); }
    SyncedFs& vault() { return *m_vault; }

    /// A picture file that decodes to `size` pixels of `colour`, which is
    /// also its palette's one colour.
    void picture(std::string const& path, gui::Vec2 size, gui::Color32 colour = gui::Color32::from_rgb(90, 140, 80))
    {
        write(path, picture_text(size, colour));
    }
    /// A file whose decoding fails with `message`.
    void broken(std::string const& path, std::string_view message) { write(path, "fails " + std::string(message)); }
    /// A file whose decoding holds until the stage goes: it stays loading.
    void held(std::string const& path) { write(path, "holds"); }
    /// Any other file.
    void file(std::string const& path, std::string const& text) { write(path, text); }
    /// A file the synced vault announced and doesn't hold yet.
    void coming(std::string const& link, gui::Vec2 size) { m_vault->on_the_way[link] = { size.x, size.y }; }
    /// A remote picture's address answers a picture of `size`.
    void remote(std::string const& url, gui::Vec2 size, gui::Color32 colour = gui::Color32::from_rgb(200, 60, 60))
    {
        std::lock_guard lock(m_remote->lock);
        m_remote->answers[url] = picture_text(size, colour);
    }

    /// Asks for `reference` (from the vault's top) until the workers have
    /// answered and the answer is uploaded; a held picture answers loading.
    wendle_ui::images::Shown settle(std::string_view reference)
    {
        wendle_ui::images::Folder const top(root());
        for (int round = 0; round < 64; ++round) {
            wendle_ui::images::Shown shown = m_images.get_with(reference, std::nullopt, top);
            if (!std::holds_alternative<wendle_ui::images::shown::Loading>(shown) || held_file(reference))
                return shown;
            // A bound only a hung worker reaches.
            m_images.wait_for_result(std::chrono::seconds(20));
            m_images.poll();
        }
        return m_images.get_with(reference, std::nullopt, top);
    }
    /// The texture of a settled picture (none when it isn't ready).
    gui::TextureId texture(std::string_view reference)
    {
        wendle_ui::images::Shown const shown = settle(reference);
        auto const* ready = std::get_if<wendle_ui::images::shown::Ready>(&shown);
        return ready ? ready->texture : gui::TextureId {};
    }

private:
    struct Remote {
        std::mutex lock;
        std::map<std::string, std::string> answers;
    };
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
    };

    static std::string picture_text(gui::Vec2 size, gui::Color32 colour)
    {
        return fmt::format("picture {} {} {} {} {}", static_cast<unsigned>(size.x), static_cast<unsigned>(size.y),
            colour.r, colour.g, colour.b);
    }

    // Failure messages live as long as the program, as the decoders' do.
    static std::string_view lasting(std::string message)
    {
        static std::mutex lock;
        static std::set<std::string, std::less<>> kept;
        std::lock_guard guard(lock);
        return *kept.insert(std::move(message)).first;
    }

    static wendle_ui::images::Decoded decode(Hold& hold, wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
    {
        auto text = fs.read(path);
        if (!text)
            return tl::unexpected(std::string_view("Couldn't read image"));
        if (text->starts_with("fails "))
            return tl::unexpected(lasting(text->substr(6)));
        if (*text == "holds") {
            std::unique_lock lock(hold.lock);
            // A bound only a hung run reaches.
            hold.changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold.released; });
            return tl::unexpected(std::string_view("Couldn't read image"));
        }
        unsigned width = 0;
        unsigned height = 0;
        unsigned r = 0;
        unsigned g = 0;
        unsigned b = 0;
        if (std::sscanf(text->c_str(), "picture %u %u %u %u %u", &width, &height, &r, &g, &b) != 5)
            return tl::unexpected(std::string_view("Unsupported image format"));
        gui::ColorImage image(width, height,
            gui::Color32::from_rgb(
                static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)));
        wendle_ui::images::picture::Frames frames;
        frames.frames.push_back({ std::move(image), 0.0 });
        return frames;
    }

    static wendle_ui::swatches::Palette palette(std::span<gui::Color32 const> pixels)
    {
        if (pixels.empty())
            return {};
        return { { { pixels.front(), 1.0f } }, pixels.front() };
    }

    void write(std::string const& path, std::string const& text)
    {
        wendle_fs::VPath const at = *wendle_fs::VPath::parse(path);
        if (auto const parent = at.parent())
            (void)m_vault->create_dir_all(*parent);
        (void)m_vault->write(at, text);
        m_images.rescanned();
    }

    bool held_file(std::string_view reference)
    {
        auto const path = wendle_fs::VPath::parse(reference);
        if (!path)
            return false;
        auto const text = m_vault->read(*path);
        return text && *text == "holds";
    }

    wendle_ui::images::Images& m_images;
    std::shared_ptr<SyncedFs> m_vault;
    std::shared_ptr<Hold> m_hold;
    std::shared_ptr<Remote> m_remote;
};

} // namespace wendle_test
