// The desktop's Secret Service, through libsecret.

#include "wendle_app/keychain.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "wendle_app/logging.hpp"

namespace wendle_app::keychain {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::Result;

    // Built once, on first use. The remaining attributes stay zero, and a null name ends the list.
    // Without a flag against it, libsecret matches the schema's name as well as the attributes, so
    // a changed name would leave stored entries unfound.
    SecretSchema const& schema()
    {
        static SecretSchema const value = [] {
            SecretSchema s {};
            s.name = "app.wendle.Secret";
            s.flags = SECRET_SCHEMA_NONE;
            s.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
            s.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
            return s;
        }();
        return value;
    }

    struct ErrorFree {
        void operator()(GError* error) const { g_error_free(error); }
    };
    using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

    // secret_password_free wipes the text before freeing it, which g_free wouldn't do.
    struct PasswordFree {
        void operator()(gchar* password) const { secret_password_free(password); }
    };
    using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

    // The returned value converts to a failed Result of whatever type the caller returns. A null
    // error is accepted and gets a general message.
    tl::unexpected<wendle_shared::Error> problem(ErrorPtr const& error)
    {
        return wendle_shared::fail(ErrorKind::Other, error && error->message ? error->message : "the keychain failed");
    }

    // The session bus is reachable without launching one: an address that
    // start-up didn't switch off, or the per-user bus socket.
    bool session_bus_present()
    {
        // An address that is set decides alone, without a look at the socket; "disabled:" is the
        // nine characters compared. An empty variable counts as unset.
        if (char const* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
            return std::string_view(address).substr(0, 9) != "disabled:";
        char const* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        std::error_code error;
        // The error code overload answers false for a missing path instead of throwing.
        return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
    }

} // namespace

bool System::available()
{
    if (!session_bus_present())
        return false;
    GError* raw = nullptr;
    // Asks for an open session too, so success means the service also agreed on how secrets are
    // transferred, not just that it was found.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!service) {
        WENDLE_INFO("wendle::keychain", "No Secret Service answered: " + std::string(error ? error->message : "none"));
        return false;
    }
    // Gives back the reference this call received; the other methods use libsecret's password
    // functions, which take no service object.
    g_object_unref(service);
    return true;
}

Result<std::optional<std::string>> System::get(std::string_view account)
{
    auto const name = WENDLE_TRY(entry(account));
    GError* raw = nullptr;
    // The attributes are variadic pairs, and the null pointer at the end tells libsecret where
    // they stop.
    PasswordPtr password(secret_password_lookup_sync(&schema(), nullptr, &raw, "service", name.service.c_str(),
        "account", name.account.c_str(), static_cast<char const*>(nullptr)));
    ErrorPtr error(raw);
    // A null password means either a failure or no entry, so the error has to be looked at first.
    if (error)
        return problem(error);
    if (!password)
        return std::optional<std::string>();
    return std::optional<std::string>(password.get());
}

Result<void> System::set(std::string_view account, std::string_view secret)
{
    auto const name = WENDLE_TRY(entry(account));
    WENDLE_TRY(check_secret(secret));
    // A string_view needn't end in a NUL, but libsecret takes a C string. check_secret has refused
    // embedded NULs, at which the C string would be cut short.
    std::string const text(secret);
    // The label is for people looking through their keyring; lookups go by the attributes alone.
    // Account "a/b" shows as "wendle: a/b".
    std::string const label = "wendle: " + name.account;
    GError* raw = nullptr;
    // An item in the collection with the same attributes is updated, so setting an account twice
    // leaves one entry.
    gboolean const stored
        = secret_password_store_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &raw,
            "service", name.service.c_str(), "account", name.account.c_str(), static_cast<char const*>(nullptr));
    ErrorPtr error(raw);
    if (!stored || error)
        return problem(error);
    return wendle_shared::ok();
}

Result<void> System::remove(std::string_view account)
{
    auto const name = WENDLE_TRY(entry(account));
    GError* raw = nullptr;
    // False without an error means there was no entry, which is what was asked.
    (void)secret_password_clear_sync(&schema(), nullptr, &raw, "service", name.service.c_str(), "account",
        name.account.c_str(), static_cast<char const*>(nullptr));
    ErrorPtr error(raw);
    if (error)
        return problem(error);
    return wendle_shared::ok();
}

} // namespace wendle_app::keychain
