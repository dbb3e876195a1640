// Live editing of the notes open in editors: the editor's text goes into the
// note's page and out as edit frames over the vault's one live socket; what
// others send is kept with the page's live state until the application asks
// for it on its own thread, as character-range edits of the text it last
// handed over. Pages that aren't in their room go by the push thread.

#include <algorithm>

#include <fmt/format.h>

#include "crdt/diff.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_remote/log.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_remote::remote {

using wendle_fs::path::VPath;
using Level = log::Level;

namespace {

    constexpr std::string_view LIVE_TARGET = "wendle::live";
    constexpr std::chrono::seconds LIVE_IDLE_END { 30 };
    constexpr std::chrono::seconds LIVE_PING_EVERY { 20 };
    constexpr std::chrono::milliseconds LIVE_HALTED_NAP { 250 };
    constexpr std::chrono::milliseconds LIVE_IDLE_NAP { 25 };

    void say(Level level, std::string message, std::vector<log::Field> fields)
    {
        log::emit(level, LIVE_TARGET, std::move(message), std::move(fields));
    }

    std::string as_text(std::string bytes)
    {
        if (wendle_shared::utf8::is_valid(bytes))
            return bytes;
        std::string out;
        out.reserve(bytes.size());
        for (size_t at = 0; at < bytes.size();) {
            auto const decoded = wendle_shared::utf8::decode(bytes, at);
            wendle_shared::utf8::append(out, decoded.code_point);
            at += std::max<size_t>(decoded.length, 1);
        }
        return out;
    }

    std::string utf8_of(std::u32string_view chars)
    {
        std::string out;
        out.reserve(chars.size());
        for (char32_t c : chars)
            wendle_shared::utf8::append(out, c);
        return out;
    }

    bool continues(char c)
    {
        return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
    }

    /// The edits that turn `before` into `after`, the last first, so that
    /// each is in the text the one before it left. The common start and end are set aside as bytes first, so
    /// one character typed into a long note decodes only what lies between.
    /// Past the budget the middle is replaced whole: coarser, still correct.
    std::vector<wendle_fs::LiveEdit> edits_between(std::string_view before, std::string_view after, uint64_t budget)
    {
        size_t const shortest = std::min(before.size(), after.size());
        size_t prefix = 0;
        while (prefix < shortest && before[prefix] == after[prefix])
            ++prefix;
        while (prefix > 0
            && ((prefix < before.size() && continues(before[prefix]))
                || (prefix < after.size() && continues(after[prefix]))))
            --prefix;
        size_t suffix = 0;
        while (suffix < shortest - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        while (suffix > 0 && (continues(before[before.size() - suffix]) || continues(after[after.size() - suffix])))
            --suffix;
        std::u32string const old_chars
            = wendle_shared::utf8::code_points(before.substr(prefix, before.size() - prefix - suffix));
        std::u32string const new_chars
            = wendle_shared::utf8::code_points(after.substr(prefix, after.size() - prefix - suffix));
        size_t const base = wendle_shared::utf8::count_chars(before.substr(0, prefix));
        auto hunks = crdt::diff(old_chars, new_chars, budget);
        if (!hunks)
            hunks = std::vector<crdt::Hunk> { { 0, old_chars.size(), 0, new_chars.size() } };
        std::vector<wendle_fs::LiveEdit> out;
        for (crdt::Hunk const& hunk : *hunks) {
            if (hunk.removed == 0 && hunk.added == 0)
                continue;
            std::string text = utf8_of(std::u32string_view(new_chars).substr(hunk.new_at, hunk.added));
            size_t const from = base + hunk.old_at;
            if (!out.empty() && out.back().to == from) {
                out.back().to = from + hunk.removed;
                out.back().text += text;
                continue;
            }
            out.push_back(wendle_fs::LiveEdit { from, from + hunk.removed, std::move(text) });
        }
        std::ranges::reverse(out);
        return out;
    }

    /// What `after` holds that `before` lacks, as insertions into `before`,
    /// the last first, so that each is in the text the one before it left;
    /// none when telling them apart needs more than `budget` work.
    std::optional<std::vector<page::Edit>> insertions_between(
        std::string_view before, std::string_view after, uint64_t budget)
    {
        std::u32string const old_chars = wendle_shared::utf8::code_points(before);
        std::u32string const new_chars = wendle_shared::utf8::code_points(after);
        auto hunks = crdt::diff(old_chars, new_chars, budget);
        if (!hunks)
            return std::nullopt;
        std::vector<page::Edit> out;
        for (auto hunk = hunks->rbegin(); hunk != hunks->rend(); ++hunk)
            if (hunk->added > 0)
                out.push_back(page::Edit {
                    hunk->old_at, 0, utf8_of(std::u32string_view(new_chars).substr(hunk->new_at, hunk->added)) });
        return out;
    }

    bool is_live_note(VPath const& path)
    {
        return !local_only(path) && wendle_core::vault::is_note(std::filesystem::path(path.name()));
    }

    /// The id of a note open live whose node is a page, or none.
    std::optional<std::string> page_id(State const& held, VPath const& path)
    {
        auto const at = held.by_path.find(path.text());
        if (at == held.by_path.end())
            return std::nullopt;
        auto const node = held.nodes.find(at->second);
        if (node == held.nodes.end() || node->second.kind != proto::Kind::Page)
            return std::nullopt;
        return at->second;
    }

    /// The live state of the note at `path`, when it has one.
    std::optional<std::map<std::string, LivePage>::iterator> live_at(State& held, VPath const& path)
    {
        auto const id = held.by_path.find(path.text());
        if (id == held.by_path.end())
            return std::nullopt;
        auto const live = held.live.find(id->second);
        if (live == held.live.end())
            return std::nullopt;
        return live;
    }

    Out frame_of(std::string const& id, std::string update)
    {
        // Ids here are node ids, far under the frame's 255 bytes.
        auto frame = proto::edit_frame(id, update);
        return Out { true, frame ? std::move(*frame) : std::string() };
    }

} // namespace

LivePage& Inner::live_page(State& held, std::string const& id, std::string text)
{
    LivePage& made = held.live[id];
    made = LivePage {};
    made.text = std::move(text);
    return made;
}

std::vector<wendle_fs::LivePeer> Inner::peers_in(State& held, std::string const& id) const
{
    std::vector<wendle_fs::LivePeer> out;
    auto const live = held.live.find(id);
    if (live == held.live.end() || live->second.peers.empty())
        return out;
    page::Page const& page = loaded(held, id);
    for (auto const& [device, peer] : live->second.peers) {
        auto const head = page.place(peer.head);
        if (!head) {
            say(Level::Debug, "A caret that can't be placed in the text here",
                { { "page", id }, { "name", peer.name } });
            continue;
        }
        auto const anchor = page.place(peer.anchor).value_or(*head);
        wendle_fs::LivePeer shown;
        shown.id = device;
        shown.name = peer.name;
        shown.color = peer.color;
        if (!peer.device_name.empty())
            shown.device = peer.device_name;
        shown.seen = peer.arrived;
        shown.anchor = static_cast<size_t>(anchor);
        shown.head = static_cast<size_t>(*head);
        shown.you = peer.mine;
        out.push_back(std::move(shown));
    }
    return out;
}

void RemoteFs::live_open(VPath const& path)
{
    if (!is_live_note(path))
        return;
    {
        std::lock_guard held(m_inner->state_lock);
        State& st = m_inner->state;
        ++st.opened[path.text()];
        if (auto id = page_id(st, path); id && !st.live.contains(*id)) {
            auto bytes = m_inner->mirror.read(path);
            Inner::live_page(st, *id, bytes ? as_text(std::move(*bytes)) : std::string());
        }
    }
    m_inner->start_live();
}

void RemoteFs::live_close(VPath const& path)
{
    std::lock_guard held(m_inner->state_lock);
    State& st = m_inner->state;
    auto const open = st.opened.find(path.text());
    if (open == st.opened.end())
        return;
    if (--open->second > 0)
        return;
    st.opened.erase(open);
    auto const live = live_at(st, path);
    if (!live)
        return;
    std::string const id = (*live)->first;
    bool const asked = (*live)->second.asked;
    st.live.erase(*live);
    if (asked)
        st.outbox.push_back(Out { false, proto::write(proto::Up(proto::up::Leave { id })) });
}

void RemoteFs::live_caret(VPath const& path, size_t anchor, size_t head)
{
    std::lock_guard held(m_inner->state_lock);
    State& st = m_inner->state;
    auto const live = live_at(st, path);
    if (!live)
        return;
    std::string const& id = (*live)->first;
    LivePage& page = (*live)->second;
    std::pair const caret { anchor, head };
    if (page.caret == caret)
        return;
    page::Page const& doc = m_inner->loaded(st, id);
    std::pair cursors { doc.anchor(anchor), doc.anchor(head) };
    if (!page.caret)
        say(Level::Info, "This caret first told", { { "page", id }, log::flag("joined", page.joined) });
    page.caret = caret;
    page.caret_out = std::move(cursors);
}

std::optional<wendle_fs::LiveSync> RemoteFs::live_sync(VPath const& path, std::optional<std::string_view> text)
{
    return live_exchange(path, text, std::nullopt);
}

std::optional<wendle_fs::LiveSync> RemoteFs::live_edit(
    VPath const& path, std::string_view text, std::span<wendle_fs::LiveEdit const> edits)
{
    return live_exchange(path, text, edits);
}

std::optional<wendle_fs::LiveSync> RemoteFs::live_exchange(
    VPath const& path, std::optional<std::string_view> text, std::optional<std::span<wendle_fs::LiveEdit const>> edits)
{
    bool wake_push = false;
    std::optional<wendle_fs::LiveSync> out;
    {
        std::lock_guard held(m_inner->state_lock);
        State& st = m_inner->state;
        if (!st.opened.contains(path.text()))
            return std::nullopt;
        auto const id = page_id(st, path);
        if (!id)
            return std::nullopt;
        auto live = st.live.find(*id);
        // Edits are only known to fit a text this side handed over before.
        bool const fresh = live == st.live.end();
        page::Page& page = m_inner->loaded(st, *id);
        LivePage& lp = fresh ? Inner::live_page(st, *id, page.text()) : live->second;
        out.emplace();
        uint64_t const budget = m_inner->tuning.diff_budget;
        if (!text && lp.received.empty() && lp.matched) {
            out->peers = m_inner->peers_in(st, *id);
            return out;
        }
        std::string had = page.text();
        std::string const before = page.version();
        bool changed = false;
        std::optional<std::string> read_from;
        if (text && had != *text && !lp.matched && !(had == lp.text && edits && !fresh))
            read_from = m_inner->read_from(st, *id, page, *text);
        if (text && had != *text) {
            bool made = false;
            if (had == lp.text && edits && !fresh) {
                // The page is as the editor last saw it: the editor's own
                // edits go in as they were made.
                std::vector<page::Edit> ops;
                ops.reserve(edits->size());
                for (wendle_fs::LiveEdit const& edit : *edits)
                    ops.push_back(page::Edit { edit.from, edit.to - std::min(edit.from, edit.to), edit.text });
                made = page.edit(ops).has_value() && page.text() == *text;
            } else if (read_from) {
                // The editor's first text was read from the mirror file
                // when it held an older text of the page: only what the
                // editor changed since is its own, and nothing it lacks
                // (a line, a value) of what the page took in meanwhile.
                if (*read_from == *text)
                    made = true;
                else if (auto ops = page::carried(*read_from, *text, had, budget))
                    made = page.edit(*ops).has_value();
            } else if (had != lp.text) {
                // The page took more than the editor shows (its mirror file
                // was behind when the note opened): what the editor changed
                // is carried into it, and the editor brought up to it below.
                if (auto ops = page::carried(lp.text, *text, had, budget))
                    made = page.edit(*ops).has_value();
            } else if (!lp.matched && !edits) {
                // The first text an editor hands over may have been read
                // before the page (and its mirror file) took others' changes:
                // what it lacks is none of the editor's doing, and only what
                // it adds (words typed at once) is taken.
                // A value it holds is an older one, never typed into.
                if (auto ops = insertions_between(had, page::values_from(*text, had), budget))
                    made = page.edit(*ops).has_value();
            }
            if (!made)
                (void)page.set_text(*text, budget);
            changed = page.has_more_than(before);
        }
        if (text)
            lp.text = std::string(*text);
        if (changed) {
            st.dirty = true;
            // Kept until the page's file is saved: a kill before the edits
            // reach the server loses none of them.
            m_inner->journal_since(st, *id, before);
        }
        if (lp.joined && page.has_more_than(lp.sent)) {
            st.outbox.push_back(frame_of(*id, page.since(lp.sent)));
            lp.sent = page.version();
        } else if (changed && !lp.joined) {
            if (auto node = st.nodes.find(*id); node != st.nodes.end()) {
                node->second.edited = true;
                wake_push = true;
            }
        }
        // What others did comes to the editor as the edits the page's
        // imports made, while the editor's text is the page's; otherwise
        // (and past an import that fails) as the difference of the texts.
        had = changed ? page.text() : std::move(had);
        bool follows = had == lp.text;
        std::vector<page::Edit> effects;
        std::vector<std::string> received = std::move(lp.received);
        lp.received.clear();
        if (!received.empty()) {
            // Sent up to here: what arrives is others', never sent back.
            bool const level = lp.joined && !page.has_more_than(lp.sent);
            for (std::string const& update : received) {
                if (!page.import(update, effects))
                    follows = false;
                m_inner->journal_updates(st, *id, update);
            }
            if (level)
                lp.sent = page.version();
            st.dirty = true;
            if (m_inner->settle_values(st, *id, page, &effects)) {
                if (lp.joined) {
                    st.outbox.push_back(frame_of(*id, page.since(lp.sent)));
                    lp.sent = page.version();
                } else if (auto node = st.nodes.find(*id); node != st.nodes.end()) {
                    node->second.edited = true;
                    wake_push = true;
                }
            }
        }
        std::string now = received.empty() ? std::move(had) : page.text();
        if (now != lp.text) {
            if (follows) {
                for (page::Edit& edit : effects)
                    out->edits.push_back(wendle_fs::LiveEdit { static_cast<size_t>(edit.position),
                        static_cast<size_t>(edit.position + edit.removed), std::move(edit.inserted) });
            } else {
                out->edits = edits_between(lp.text, now, budget);
            }
            lp.text = std::move(now);
        }
        lp.matched = true;
        out->peers = m_inner->peers_in(st, *id);
    }
    if (wake_push)
        m_inner->wake.notify_all();
    return out;
}

bool Inner::live_down(State& held, proto::Down const& down, LiveLoop& loop)
{
    if (auto const* joined = std::get_if<proto::down::Joined>(&down)) {
        auto const live = held.live.find(joined->page);
        if (live == held.live.end())
            return false;
        page::Page const& page = loaded(held, joined->page);
        if (page.has_more_than(joined->version))
            held.outbox.push_back(frame_of(joined->page, page.since(joined->version)));
        live->second.joined = true;
        live->second.sent = page.version();
        say(Level::Info, "In the page's room", { { "page", joined->page } });
        if (auto node = held.nodes.find(joined->page); node != held.nodes.end())
            node->second.edited = false;
        return false;
    }
    if (auto const* caret = std::get_if<proto::down::Caret>(&down)) {
        auto const live = held.live.find(caret->page);
        if (live == held.live.end()) {
            say(Level::Warn, "A caret for a page not open here", { { "page", caret->page }, { "name", caret->name } });
            return false;
        }
        if (!live->second.peers.contains(caret->device))
            say(Level::Info, "Someone else's caret came in",
                { { "page", caret->page }, { "name", caret->name }, { "device_name", caret->device_name },
                    log::flag("mine", caret->mine) });
        live->second.peers[caret->device] = Peer { caret->name, caret->color, caret->anchor, caret->head,
            caret->device_name, tuning.now(), caret->mine };
        return true;
    }
    if (auto const* left = std::get_if<proto::down::Left>(&down)) {
        if (auto live = held.live.find(left->page); live != held.live.end())
            live->second.peers.erase(left->device);
        return true;
    }
    if (auto const* behind = std::get_if<proto::down::Behind>(&down)) {
        if (held.live.contains(behind->page))
            held.outbox.push_back(frame_of(behind->page, loaded(held, behind->page).since("")));
        return false;
    }
    auto const& refused = std::get<proto::down::Refused>(down);
    say(Level::Warn, "The live connection refused something", { { "page", refused.page }, { "error", refused.error } });
    if (refused.page.empty()) {
        // A server that refuses every connection would say so each round:
        // one waiting notice is enough.
        if (std::ranges::find(held.notices, refused.error) == held.notices.end())
            held.notices.push_back(refused.error);
        live_dropped(held);
        loop.socket.reset();
        return true;
    }
    if (auto live = held.live.find(refused.page); live != held.live.end())
        live->second.joined = false;
    return false;
}

void Inner::live_dropped(State& held)
{
    // Frames of the lost connection may never have arrived, and its queue
    // may end with the thread: the push thread sends the page's changes
    // since its last post, which the service takes once whatever came.
    bool marked = false;
    for (auto& [id, page] : held.live) {
        // Where the others' carets are is unknown until the next connection
        // tells: drawn on, they would stand still where they were last told.
        page.peers.clear();
        if (!page.joined)
            continue;
        page.joined = false;
        if (auto node = held.nodes.find(id); node != held.nodes.end()) {
            node->second.edited = true;
            marked = true;
        }
    }
    if (marked)
        wake.notify_all();
}

bool Inner::live_round(LiveLoop& loop)
{
    auto nap_for = [&](std::chrono::steady_clock::duration length) {
        if (tuning.live_nap)
            tuning.live_nap(length);
        else
            nap(length);
    };
    if (closed)
        return false;
    size_t open = 0;
    {
        std::lock_guard held(state_lock);
        open = state.opened.size();
    }
    auto const now = tuning.now();
    if (open > 0) {
        loop.idle_since.reset();
    } else {
        if (!loop.idle_since)
            loop.idle_since = now;
        if (now - *loop.idle_since > LIVE_IDLE_END)
            return false;
    }
    auto drop = [&] {
        if (!loop.socket)
            return;
        {
            std::lock_guard held(state_lock);
            live_dropped(state);
        }
        loop.socket.reset();
    };
    if (halted() || !caught_up) {
        drop();
        nap_for(LIVE_HALTED_NAP);
        return true;
    }
    if (!loop.socket) {
        if (open == 0) {
            nap_for(LIVE_IDLE_NAP);
            return true;
        }
        auto made = tuning.live_connect ? tuning.live_connect() : live::connect(*client, remote.vault);
        if (auto* why = std::get_if<std::string>(&made)) {
            say(Level::Warn, "Live connection couldn't open", { { "vault", remote.name }, { "why", *why } });
            nap_for(loop.backoff);
            loop.backoff = 2 * std::min(loop.backoff, std::chrono::seconds { 5 });
            return true;
        }
        say(Level::Info, "Live connection open", { { "vault", remote.name } });
        {
            std::lock_guard held(state_lock);
            for (auto& [id, page] : state.live) {
                page.asked = false;
                page.joined = false;
            }
            // The server answers: the sync threads' back-off naps end.
            ++live_opened;
            wake.notify_all();
        }
        loop.socket = std::move(std::get<std::unique_ptr<live::Socket>>(made));
        loop.backoff = std::chrono::seconds { 1 };
        return true;
    }

    std::vector<Out> sending;
    {
        std::lock_guard held(state_lock);
        for (auto& [id, page] : state.live) {
            auto const node = state.nodes.find(id);
            if (!page.asked && node != state.nodes.end() && node->second.on_server && !node->second.gone) {
                std::string const version = wendle_shared::hex::encode(loaded(state, id).version());
                sending.push_back(Out { false, proto::write(proto::Up(proto::up::Join { id, version })) });
                page.asked = true;
            }
            if (page.joined && page.caret_out) {
                auto [anchor, head] = std::move(*page.caret_out);
                page.caret_out.reset();
                sending.push_back(Out { false,
                    proto::write(proto::Up(proto::up::Caret {
                        id, wendle_shared::hex::encode(anchor), wendle_shared::hex::encode(head) })) });
            }
        }
        std::ranges::move(state.outbox, std::back_inserter(sending));
        state.outbox.clear();
    }
    for (Out const& out : sending) {
        auto failed = out.binary ? loop.socket->send_binary(out.bytes) : loop.socket->send_text(out.bytes);
        if (failed) {
            drop();
            return true;
        }
    }
    if (now - loop.last_ping > LIVE_PING_EVERY) {
        loop.last_ping = now;
        if (loop.socket->ping()) {
            drop();
            return true;
        }
    }

    live::Incoming incoming = loop.socket->read();
    switch (incoming.kind) {
    case live::Incoming::Kind::Nothing:
        return true;
    case live::Incoming::Kind::Closed:
        drop();
        return true;
    case live::Incoming::Kind::Binary: {
        auto const frame = proto::split_frame(incoming.bytes);
        if (!frame)
            return true;
        {
            std::lock_guard held(state_lock);
            auto const live = state.live.find(std::string(frame->first));
            if (live == state.live.end())
                return true;
            live->second.received.emplace_back(frame->second);
        }
        wake_up();
        return true;
    }
    case live::Incoming::Kind::Text: {
        auto const down = proto::read_down(incoming.bytes);
        if (!down)
            return true;
        bool tell = false;
        {
            std::lock_guard held(state_lock);
            tell = live_down(state, *down, loop);
        }
        if (tell)
            wake_up();
        return true;
    }
    }
    return true;
}

void Inner::live_loop()
{
    LiveLoop loop;
    loop.last_ping = tuning.now();
    while (live_round(loop)) { }
    {
        std::lock_guard held(state_lock);
        live_dropped(state);
        for (auto& [id, page] : state.live) {
            page.asked = false;
            page.peers.clear();
        }
    }
    live_running = false;
    loop.socket.reset();
}

} // namespace wendle_remote::remote
