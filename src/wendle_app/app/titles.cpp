// Bare web addresses turned into links named after their pages: a plugin
// that names pages is asked first and given ten seconds, else the page is
// fetched on the network threads; each answer finds its address again in the
// note, however the note changed meanwhile, before replacing it.

#include "wendle_app/app/titles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <limits>

#include "gui/repaint_signal.hpp"
#include "rope/rope.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/link_title.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_script/net.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/images.hpp"

namespace wendle_app::app {

namespace {

    bool ends_an_address(char32_t c)
    {
        if (wendle_shared::utf8::is_white_space(c))
            return true;
        constexpr std::u32string_view ENDS = U"!)*,.:;>?_";
        return ENDS.find(c) != std::u32string_view::npos;
    }

} // namespace

std::optional<std::size_t> address_near(rope::Rope const& text, std::string_view address, std::size_t position)
{
    if (address.empty())
        return std::nullopt;
    std::size_t const length = text.len_chars();
    std::size_t const n = rope::chars_in(address);
    std::size_t const lo = std::min(length, position < TITLE_REACH ? 0 : position - TITLE_REACH);
    std::size_t const far = std::numeric_limits<std::size_t>::max() - position < n + TITLE_REACH
        ? std::numeric_limits<std::size_t>::max()
        : position + n + TITLE_REACH;
    std::size_t const hi = std::min(length, far);
    if (hi <= lo)
        return std::nullopt;
    std::string const window = text.slice(lo, hi);
    std::string_view const view = window;

    std::optional<std::size_t> nearest;
    std::size_t nearest_distance = 0;
    std::size_t counted_bytes = 0;
    std::size_t counted_chars = 0;
    for (std::size_t at = view.find(address); at != std::string_view::npos; at = view.find(address, at + 1)) {
        counted_chars += rope::chars_in(view.substr(counted_bytes, at - counted_bytes));
        counted_bytes = at;
        // The marks that open a link's text or target are ASCII, never
        // part of a longer character.
        if (at > 0 && (view[at - 1] == '(' || view[at - 1] == '<' || view[at - 1] == '['))
            continue;
        std::size_t const end = at + address.size();
        if (end < view.size() && !ends_an_address(wendle_shared::utf8::decode(view, end).code_point))
            continue;
        std::size_t const start = lo + counted_chars;
        std::size_t const distance = start > position ? start - position : position - start;
        if (!nearest || distance < nearest_distance) {
            nearest = start;
            nearest_distance = distance;
        }
    }
    return nearest;
}

TitleFetch network_titles(
    std::shared_ptr<wendle_script::net::Reach const> reach, std::shared_ptr<gui::RepaintSignal> repaint)
{
    return [reach = std::move(reach), repaint = std::move(repaint)](TitleAsk ask, TitleSender sender) {
        wendle_script::net::spawn([ask = std::move(ask), sender = std::move(sender), reach, repaint]() mutable {
            wendle_script::net::PageTitle got
                = wendle_script::net::page_title(ask.address, reach ? *reach : wendle_script::net::Reach {});
            TitleOutcome outcome = !got ? TitleOutcome(title_outcome::Failed { got.error().message() })
                : *got                  ? TitleOutcome(title_outcome::Titled { std::move(**got) })
                                        : TitleOutcome(title_outcome::Untitled {});
            (void)sender->send(
                PageTitle { std::move(outcome), std::move(ask.address), ask.tab, ask.position, ask.tell });
            if (repaint)
                repaint->request();
        });
    };
}

std::function<tl::expected<std::string, std::string>(std::string_view url)> picture_fetcher(
    std::shared_ptr<wendle_script::net::Reach const> reach)
{
    return [reach = std::move(reach)](std::string_view url) -> tl::expected<std::string, std::string> {
        auto done = std::make_shared<std::promise<wendle_shared::Result<std::string>>>();
        std::future<wendle_shared::Result<std::string>> bytes = done->get_future();
        wendle_script::net::spawn([done, reach, url = std::string(url)] {
            done->set_value(wendle_script::net::picture_bytes(
                url, wendle_ui::images::THUMBNAIL_HOSTS, reach ? *reach : wendle_script::net::Reach {}));
        });
        wendle_shared::Result<std::string> got = bytes.get();
        if (!got)
            return tl::unexpected(got.error().message());
        return std::move(*got);
    };
}

/// Asks for the title of the page behind the bare web address that began
/// at character `position` of the note tab `tab`, to turn the address
/// into a link named after it; `tell`: the user asked, so failures are
/// told. A plugin that names pages and may reach the address is asked
/// first and given `PROVIDER_WAIT` seconds; otherwise the page is
/// fetched on the network threads.
void WendleApp::fetch_title(std::uint64_t tab, std::size_t position, std::string address, bool tell)
{
    TitleAsk ask { {}, std::move(address), tab, position, tell, m_now };
    // Only an address a plugin's rules can judge is offered to one.
    if (auto target = wendle_plugin::net::Target::parse(ask.address)) {
        auto const chosen = std::ranges::find_if(m_titles.providers, [&](TitleProvider const& provider) {
            return provider.installed && provider.net && provider.covers && provider.covers(*target);
        });
        if (chosen != m_titles.providers.end() && chosen->running && chosen->ask) {
            std::uint64_t const request = ++m_titles.next_request;
            if (chosen->ask(request, ask.address)) {
                ask.plugin = chosen->plugin;
                ask.deadline = m_now + PROVIDER_WAIT;
                m_titles.waiting.emplace(request, std::move(ask));
                // The next frame asks to be woken at the deadline.
                if (m_repaint)
                    m_repaint->request();
                trace("title asked of " + chosen->plugin);
                return;
            }
        }
    }
    fetch_page_title(std::move(ask));
}

/// A plugin's answer to the title request `request`: none hands it to
/// the built-in fetch; an answer from another plugin, or for a request
/// no longer waiting, is ignored.
void WendleApp::plugin_title(std::string_view plugin, std::uint64_t request, std::optional<std::string> title)
{
    auto const at = m_titles.waiting.find(request);
    if (at == m_titles.waiting.end() || at->second.plugin != plugin)
        return;
    TitleAsk ask = std::move(at->second);
    m_titles.waiting.erase(at);
    if (!title) {
        fetch_page_title(std::move(ask));
        return;
    }
    (void)m_titles.sender->send(PageTitle {
        title_outcome::Titled { std::move(*title) }, std::move(ask.address), ask.tab, ask.position, ask.tell });
    if (m_repaint)
        m_repaint->request();
}

/// Starts the built-in fetch of the request's page.
void WendleApp::fetch_page_title(TitleAsk ask)
{
    trace("title fetched");
    if (m_titles.fetch) {
        m_titles.fetch(std::move(ask), m_titles.sender);
        return;
    }
    network_titles(nullptr, m_repaint)(std::move(ask), m_titles.sender);
}

/// Who fetches page titles from now on in place of the network (none:
/// the network again); for tests.
void WendleApp::set_page_fetch(TitleFetch fetch)
{
    m_titles.fetch = std::move(fetch);
}

/// The plugins that offered to name pages, in their order.
void WendleApp::set_title_providers(std::vector<TitleProvider> providers)
{
    m_titles.providers = std::move(providers);
}

std::vector<TitleAsk> Titles::overdue(double now, std::optional<double>& soonest)
{
    soonest.reset();
    std::vector<TitleAsk> out;
    for (auto at = waiting.begin(); at != waiting.end();) {
        if (at->second.deadline > now) {
            soonest = std::min(soonest.value_or(at->second.deadline), at->second.deadline);
            ++at;
            continue;
        }
        out.push_back(std::move(at->second));
        at = waiting.erase(at);
    }
    return out;
}

/// Hands the plugin requests past their deadline to the built-in fetch
/// and takes the answers in.
void WendleApp::take_titles(gui::Context& ctx)
{
    // A plugin that stayed silent past its deadline hands over to the
    // built-in fetch, so no request is ever dropped.
    std::optional<double> soonest;
    for (TitleAsk& ask : m_titles.overdue(m_now, soonest))
        fetch_page_title(std::move(ask));
    if (soonest)
        ctx.request_repaint_after(*soonest - m_now);

    while (std::optional<PageTitle> answer = m_titles.receiver->try_receive()) {
        if (auto const* failed = std::get_if<title_outcome::Failed>(&answer->outcome)) {
            trace("title failed: " + failed->text);
            if (answer->tell)
                flash(fmt::format("Couldn't get the page's title: {}", failed->text), m_now);
            continue;
        }
        if (std::holds_alternative<title_outcome::Untitled>(answer->outcome)) {
            if (answer->tell)
                flash(fmt::format("{} has no title to name it by", answer->address), m_now);
            continue;
        }
        // A note shown only to read keeps its text.
        Tab* tab = m_tabs.note(answer->tab);
        if (!tab || !tab->editor || tab->read_only)
            continue;
        wendle_core::document::Document& doc = tab->editor->document;
        std::optional<std::size_t> const start = address_near(doc.text(), answer->address, answer->position);
        if (!start)
            continue;
        std::string const& title = std::get<title_outcome::Titled>(answer->outcome).title;
        (void)doc.replace_range(*start, *start + rope::chars_in(answer->address),
            wendle_core::link_title::titled_link(title, answer->address));
        trace("title put in");
    }
}

} // namespace wendle_app::app
