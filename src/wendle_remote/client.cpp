#include "wendle_remote/client.hpp"

#include <nlohmann/json.hpp>

#include "wendle_shared/utf8.hpp"

namespace wendle_remote::client {

namespace {

    constexpr std::string_view INVITE = "/invite/";

    wendle_shared::Error unavailable_error()
    {
        return wendle_shared::Error(wendle_shared::ErrorKind::Unsupported, std::string(UNAVAILABLE));
    }

    class Unavailable final : public Server {
    public:
        Result<proto::Info> info(std::string const&) override { return wendle_shared::fail(unavailable_error()); }
        Result<std::vector<proto::VaultInfo>> vaults(std::string const&, Session const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
        Result<Session> sign_in(std::string const&, std::string_view, std::string_view, proto::Device const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
        Result<std::string> user(std::string const&, Session const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
        Result<Session> set_up(
            std::string const&, std::string_view, std::string_view, std::string_view, proto::Device const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
        Result<Joined> redeem(std::string const&, std::string_view, std::string_view, std::optional<std::string_view>,
            proto::Device const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
        Result<void> sign_out(std::string const&, Session const&) override
        {
            return wendle_shared::fail(unavailable_error());
        }
    };

} // namespace

std::string Session::to_json() const
{
    nlohmann::json value = { { "refresh", refresh }, { "access", access } };
    return value.dump();
}

std::optional<Session> Session::from_json(std::string_view text)
{
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    auto refresh = value.find("refresh");
    auto access = value.find("access");
    if (refresh == value.end() || access == value.end() || !refresh->is_string() || !access->is_string())
        return std::nullopt;
    return Session { access->get<std::string>(), refresh->get<std::string>() };
}

std::shared_ptr<Server> unavailable()
{
    static std::shared_ptr<Server> const server = std::make_shared<Unavailable>();
    return server;
}

std::string tidy_address(std::string_view typed)
{
    std::string_view text = wendle_shared::utf8::trim(typed);
    if (size_t const invite = text.find(INVITE); invite != std::string_view::npos)
        text = text.substr(0, invite);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    if (text.find("://") == std::string_view::npos)
        return "https://" + std::string(text);
    return std::string(text);
}

std::optional<std::string> invite_code(std::string_view text)
{
    size_t const at = text.find(INVITE);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view code = wendle_shared::utf8::trim(text.substr(at + INVITE.size()));
    code = code.substr(0, code.find_first_of("/?#"));
    if (code.empty())
        return std::nullopt;
    return std::string(code);
}

std::string host(std::string_view address)
{
    size_t const scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

Client::Client(std::string_view address, std::unique_ptr<Keep> keep, std::shared_ptr<Server> server)
    : m_address(tidy_address(address))
    , m_keep(std::move(keep))
    , m_server(server ? std::move(server) : unavailable())
{
    if (m_keep) {
        if (auto kept = m_keep->load())
            m_session = Session::from_json(*kept);
    }
}

bool Client::signed_in() const
{
    std::lock_guard lock(m_lock);
    return m_session.has_value();
}

std::optional<Session> Client::session() const
{
    std::lock_guard lock(m_lock);
    return m_session;
}

void Client::adopt(Session session)
{
    std::string kept = session.to_json();
    {
        std::lock_guard lock(m_lock);
        m_session = std::move(session);
    }
    if (m_keep)
        m_keep->store(std::move(kept));
}

void Client::forget()
{
    {
        std::lock_guard lock(m_lock);
        m_session.reset();
    }
    if (m_keep)
        m_keep->store(std::nullopt);
}

Result<proto::Info> Client::info()
{
    return m_server->info(m_address);
}

Result<std::vector<proto::VaultInfo>> Client::vaults()
{
    auto held = session();
    if (!held)
        return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "You're not signed in to this server.");
    auto listed = m_server->vaults(m_address, *held);
    if (!listed && listed.error().kind() == wendle_shared::ErrorKind::PermissionDenied)
        forget();
    return listed;
}

Result<void> Client::sign_in(std::string_view user, std::string_view password, proto::Device const& device)
{
    auto session = m_server->sign_in(m_address, user, password, device);
    if (!session)
        return wendle_shared::fail(session.error());
    adopt(std::move(*session));
    return wendle_shared::ok();
}

Result<std::string> Client::use_token(std::string_view token)
{
    Session const taken { std::string(token), {} };
    auto user = m_server->user(m_address, taken);
    if (!user)
        return user;
    adopt(taken);
    return user;
}

Result<void> Client::set_up(
    std::string_view code, std::string_view name, std::string_view password, proto::Device const& device)
{
    auto session = m_server->set_up(m_address, code, name, password, device);
    if (!session)
        return wendle_shared::fail(session.error());
    adopt(std::move(*session));
    return wendle_shared::ok();
}

Result<proto::VaultInfo> Client::redeem(
    std::string_view code, std::string_view name, std::optional<std::string_view> password, proto::Device const& device)
{
    auto joined = m_server->redeem(m_address, code, name, password, device);
    if (!joined)
        return wendle_shared::fail(joined.error());
    adopt(std::move(joined->session));
    return std::move(joined->vault);
}

Result<void> Client::sign_out()
{
    auto held = session();
    Result<void> ended = held ? m_server->sign_out(m_address, *held) : wendle_shared::ok();
    forget();
    return ended;
}

} // namespace wendle_remote::client
