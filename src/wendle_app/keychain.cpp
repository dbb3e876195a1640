/*
 * Picks the place where secrets are kept and puts Lazy in front of it, which opens that place once
 * and remembers its answers. A get is served from the remembered answers when it can be; otherwise
 * store() opens the keychain, or waits for the thread that is opening it, and the result is kept.
 * set and remove go to the store first and change the remembered answer only when that succeeded.
 * The lock on the answers is not held during a call to the store, so a slow keychain doesn't block
 * remembered accounts.
 */
#include "wendle_app/keychain.hpp"

#include <glib.h>

#include "wendle_app/keychain_file.hpp"
#include "wendle_app/logging.hpp"

namespace wendle_app::keychain {

namespace {

    using wendle_shared::ErrorKind;

    bool is_text(std::string_view bytes)
    {
        return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
    }

    // Stands in when not even the file store has a place: every operation
    // says why, rather than secrets silently going nowhere.
    class Unavailable final : public Keychain {
    public:
        explicit Unavailable(std::string reason)
            : m_reason(std::move(reason))
        {
        }
        wendle_shared::Result<std::optional<std::string>> get(std::string_view) override { return failure(); }
        wendle_shared::Result<void> set(std::string_view, std::string_view) override { return failure(); }
        wendle_shared::Result<void> remove(std::string_view) override { return failure(); }

    private:
        tl::unexpected<wendle_shared::Error> failure() const
        {
            return wendle_shared::fail(ErrorKind::NotFound, m_reason);
        }
        std::string m_reason;
    };

} // namespace

wendle_shared::Result<Entry> entry(std::string_view account)
{
    if (account.empty())
        return wendle_shared::fail(ErrorKind::InvalidInput, "A keychain account needs a name");
    // Tested before is_text, because g_utf8_validate_len refuses a NUL as well and the caller
    // would get the less exact message.
    if (account.find('\0') != std::string_view::npos)
        return wendle_shared::fail(ErrorKind::InvalidInput, "A keychain account name can't hold a NUL character");
    if (!is_text(account))
        return wendle_shared::fail(ErrorKind::InvalidInput, "A keychain account name must be UTF-8 text");
    return Entry { std::string(SERVICE), std::string(account) };
}

wendle_shared::Result<void> check_secret(std::string_view secret)
{
    if (secret.find('\0') != std::string_view::npos)
        return wendle_shared::fail(ErrorKind::InvalidInput, "A secret can't hold a NUL character");
    if (!is_text(secret))
        return wendle_shared::fail(ErrorKind::InvalidInput, "A secret must be UTF-8 text");
    return wendle_shared::ok();
}

Opened open()
{
    if (System::available()) {
        WENDLE_INFO("wendle::keychain", "Secrets are kept by the desktop's Secret Service");
        return Opened { std::make_shared<System>(), std::nullopt };
    }
    auto file = FileStore::default_path();
    if (!file) {
        std::string reason = "Secrets can't be kept: there is no Secret Service and no home folder for a keychain file";
        WENDLE_WARN("wendle::keychain", reason);
        return Opened { std::make_shared<Unavailable>(reason), reason };
    }
    WENDLE_INFO("wendle::keychain", "No Secret Service answered; secrets are kept in a file only you can read",
        { logging::text("path", file->string()) });
    auto store = std::make_shared<FileStore>(*file);
    // Must run before the return moves the store away. A problem is reported beside the store,
    // which is still used.
    auto problem = store->check();
    return Opened { std::move(store), std::move(problem) };
}

Lazy::Lazy()
    : Lazy(&open)
{
}

Lazy::Lazy(Opener opener)
    : m_opener(std::move(opener))
{
}

Lazy::~Lazy()
{
    // Destroying a joinable std::thread ends the process, and this one still uses the members of
    // this object.
    if (m_warm_up.joinable())
        m_warm_up.join();
}

void Lazy::open_in_background()
{
    // Only the first call gets past here; assigning to m_warm_up while its thread is joinable
    // would end the process.
    if (m_warming.exchange(true))
        return;
    m_warm_up = std::thread([this] { (void)store(); });
}

Keychain& Lazy::store()
{
    // Concurrent first users wait here for the one that opens.
    std::call_once(m_open_once, [this] {
        // An empty opener gives a null keychain, which is replaced here, so m_store can be
        // dereferenced below.
        Opened opened = m_opener ? m_opener() : Opened {};
        m_store = opened.keychain ? std::move(opened.keychain)
                                  : std::make_shared<Unavailable>("The keychain couldn't be opened");
        if (opened.problem) {
            std::lock_guard lock(m_problem_lock);
            m_problem = std::move(opened.problem);
        }
        // Stored last with release order, so a thread that reads true with acquire order also sees
        // m_store set.
        m_is_open.store(true, std::memory_order_release);
    });
    return *m_store;
}

// The locked sections copy or move answers only; noexcept makes an
// allocation failure there end the process rather than leave the answers
// half-updated and still trusted.
std::optional<Lazy::Answer> Lazy::remembered(std::string_view account) const noexcept
{
    std::lock_guard lock(m_answers_lock);
    auto it = m_answers.find(account);
    if (it == m_answers.end())
        return std::nullopt;
    // Gives a copy, so the caller works with it after the lock is gone.
    return it->second;
}

void Lazy::keep(std::string_view account, Answer answer) noexcept
{
    std::lock_guard lock(m_answers_lock);
    if (auto it = m_answers.find(account); it != m_answers.end()) {
        it->second = std::move(answer);
        return;
    }
    m_answers.emplace(std::string(account), std::move(answer));
}

wendle_shared::Result<std::optional<std::string>> Lazy::get(std::string_view account)
{
    // The outer optional tells whether the account was asked before; the answer inside may itself
    // be "no secret" or an error. Errors are kept too, and stay until another call replaces or
    // forgets them.
    if (auto answer = remembered(account))
        return std::move(*answer);
    Answer answer = store().get(account);
    keep(account, answer);
    return answer;
}

wendle_shared::Result<void> Lazy::set(std::string_view account, std::string_view secret)
{
    auto done = store().set(account, secret);
    if (done)
        keep(account, std::optional<std::string>(secret));
    return done;
}

wendle_shared::Result<void> Lazy::remove(std::string_view account)
{
    auto done = store().remove(account);
    // An empty optional records that the account has no secret, so the next get needn't ask the
    // store.
    if (done)
        keep(account, std::optional<std::string>());
    return done;
}

// Changes the remembered answer without opening or writing the store.
void Lazy::remember(std::string_view account, Answer answer)
{
    keep(account, std::move(answer));
}

void Lazy::forget_plugin(std::string_view plugin_id)
{
    // The slash keeps similar ids apart: "cal" drops "cal/token" but not "calendar/token".
    // Accounts are sorted, so those with the prefix lie together from lower_bound on. Secrets in
    // the store stay.
    std::string prefix = std::string(plugin_id) + "/";
    std::lock_guard lock(m_answers_lock);
    auto it = m_answers.lower_bound(prefix);
    while (it != m_answers.end() && it->first.starts_with(prefix))
        it = m_answers.erase(it);
}

std::optional<std::string> Lazy::take_problem()
{
    std::lock_guard lock(m_problem_lock);
    // Leaves none behind, so a problem is handed out once.
    return std::exchange(m_problem, std::nullopt);
}

} // namespace wendle_app::keychain
