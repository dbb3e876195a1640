#pragma once

// An open remote vault against a scripted stand-in server: pages and files
// it serves from what the test puts in, a hook that answers first, and the
// vault opened with its pull thread idle unless a test wants it running.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "support/remote_server/remote_server.hpp"
#include "support/temp_dir.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/page.hpp"
#include "wendle_shared/hex.hpp"

namespace wendle_test {

struct QuietKeep : wendle_remote::client::Keep {
    std::optional<std::string> load() override { return std::nullopt; }
    void store(std::optional<std::string>) override { }
};

class ScriptedVault {
public:
    using Hook = std::function<std::optional<RemoteReply>(RemoteRequest const&)>;

    TempDir dir;
    std::filesystem::path record = dir.path() / "h" / "v1" / "Team.wremote";
    std::filesystem::path mirror = record.parent_path() / "vault";
    std::filesystem::path sync = record.parent_path() / "sync";

    ScriptedVault()
        : m_server([this](RemoteRequest const& request) { return answer(request); })
    {
        (void)wendle_remote::remote::Remote { m_server.address(), "v1", "Team", "" }.write(record);
        client = std::make_shared<wendle_remote::client::Client>(m_server.address(), std::make_shared<QuietKeep>());
        client->adopt(wendle_remote::proto::Session { "token", std::nullopt, std::nullopt });
    }

    std::shared_ptr<wendle_remote::client::Client> client;

    /// Opens the vault; the pull thread idles unless `tuning` says otherwise.
    std::unique_ptr<wendle_remote::remote::RemoteFs> open(wendle_remote::remote::Tuning tuning = idle())
    {
        auto opened = wendle_remote::remote::RemoteFs::open(record, client, std::move(tuning));
        return opened ? std::move(*opened) : nullptr;
    }
    static wendle_remote::remote::Tuning idle()
    {
        wendle_remote::remote::Tuning tuning;
        tuning.pull = false;
        return tuning;
    }

    /// The server's page of `id` now holds `text`.
    void serve_page(std::string const& id, std::string_view text)
    {
        std::lock_guard held(m_lock);
        m_pages[id].set_text(text);
    }
    /// The server's page of `id` is the page of these snapshot bytes: one
    /// history with a copy made from the same bytes.
    void serve_page_bytes(std::string const& id, std::string_view bytes)
    {
        std::lock_guard held(m_lock);
        m_pages[id] = wendle_remote::page::Page::from_bytes(bytes).value();
    }
    /// Another writer's edits of the server's page of `id`.
    void edit_page(std::string const& id, std::vector<wendle_remote::page::Edit> const& edits)
    {
        std::lock_guard held(m_lock);
        (void)m_pages[id].edit(edits);
    }
    /// The server's page of `id`, to compare with.
    std::string page_text(std::string const& id)
    {
        std::lock_guard held(m_lock);
        return m_pages[id].text();
    }
    std::string page_version(std::string const& id)
    {
        std::lock_guard held(m_lock);
        return m_pages[id].version();
    }
    /// The text a copy of the server's page has once `updates` are in.
    std::string page_text_with(std::string const& id, std::string_view updates)
    {
        std::lock_guard held(m_lock);
        auto copy = wendle_remote::page::Page::from_bytes(m_pages[id].snapshot().value_or(""));
        if (!copy || !copy->import(updates))
            return "<doesn't import>";
        return copy->text();
    }
    void serve_file(std::string const& hash, std::string bytes)
    {
        std::lock_guard held(m_lock);
        m_files[hash] = std::move(bytes);
    }
    /// Answers before the pages and files do; none leaves the request to them.
    void hook(Hook first)
    {
        std::lock_guard held(m_lock);
        m_hook = std::move(first);
    }
    RemoteServer& server() { return m_server; }
    /// How many requests had a target beginning with "/wendle/v1/vaults/v1/"
    /// and then `tail`.
    size_t asked(std::string_view tail) const
    {
        size_t n = 0;
        std::string const prefix = "/wendle/v1/vaults/v1/" + std::string(tail);
        for (RemoteRequest const& request : m_server.requests())
            n += request.target.starts_with(prefix);
        return n;
    }

private:
    RemoteReply answer(RemoteRequest const& request)
    {
        Hook first;
        {
            std::lock_guard held(m_lock);
            first = m_hook;
        }
        if (first) {
            if (auto reply = first(request))
                return *reply;
        }
        std::string_view target = request.target;
        std::string_view const prefix = "/wendle/v1/vaults/v1/";
        if (!target.starts_with(prefix))
            return { 404, R"({"error":"There's nothing here."})" };
        target.remove_prefix(prefix.size());
        std::lock_guard held(m_lock);
        if (target.starts_with("pages/")) {
            std::string_view rest = target.substr(6);
            size_t const mark = rest.find('?');
            std::string const id(rest.substr(0, mark));
            std::string_view const query = mark == std::string_view::npos ? "" : rest.substr(mark + 1);
            std::string since;
            if (query.starts_with("since=")) {
                auto bytes = wendle_shared::hex::decode(query.substr(6), 1 << 20);
                if (bytes)
                    since.assign(bytes->begin(), bytes->end());
            }
            auto page = m_pages.find(id);
            if (page == m_pages.end())
                return { 404, R"({"error":"There's no such page."})" };
            return { 200, page->second.since(since), "application/octet-stream" };
        }
        if (target.starts_with("files/")) {
            auto file = m_files.find(std::string(target.substr(6)));
            if (file == m_files.end())
                return { 404, R"({"error":"Never put."})" };
            return { 200, file->second, "application/octet-stream" };
        }
        return { 404, R"({"error":"There's nothing here."})" };
    }

    std::mutex m_lock;
    Hook m_hook;
    std::map<std::string, wendle_remote::page::Page> m_pages;
    std::map<std::string, std::string> m_files;
    RemoteServer m_server;
};

} // namespace wendle_test
