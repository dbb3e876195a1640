#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_core/json.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <vector>

namespace wendle_script::host {

namespace {

    using Json = nlohmann::json;

    // Builds the document as the reader goes, but never below the depth a
    // script may hold: deeper parts are only read on, so that a syntax
    // error further down is still reported as one.
    class Builder {
    public:
        bool null() { return put(Json(nullptr)); }
        bool boolean(bool value) { return put(Json(value)); }
        bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
        bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
        bool number_float(Json::number_float_t value, Json::string_t const&) { return put(Json(value)); }
        bool string(Json::string_t& value) { return put(Json(std::move(value))); }
        bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
        bool start_object(std::size_t) { return open(Json::object()); }
        bool end_object() { return close(); }
        bool start_array(std::size_t) { return open(Json::array()); }
        bool end_array() { return close(); }
        bool key(Json::string_t& key)
        {
            if (m_skipped == 0)
                m_key = std::move(key);
            return true;
        }
        bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
        {
            m_error = error.what();
            return false;
        }

        Json root;
        bool too_deep = false;
        std::string const& error() const { return m_error; }

    private:
        // The new value's level is the number of containers open above it.
        Json* place(Json value)
        {
            if (m_open.empty()) {
                root = std::move(value);
                return &root;
            }
            Json& parent = *m_open.back();
            if (parent.is_array()) {
                parent.push_back(std::move(value));
                return &parent.back();
            }
            Json& slot = parent[m_key];
            slot = std::move(value);
            return &slot;
        }
        bool put(Json value)
        {
            if (m_skipped > 0)
                return true;
            if (m_open.size() > values::DEPTH_LIMIT) {
                too_deep = true;
                return true;
            }
            place(std::move(value));
            return true;
        }
        bool open(Json container)
        {
            if (m_skipped > 0 || m_open.size() > values::DEPTH_LIMIT) {
                too_deep = true;
                ++m_skipped;
                return true;
            }
            m_open.push_back(place(std::move(container)));
            return true;
        }
        bool close()
        {
            if (m_skipped > 0)
                --m_skipped;
            else if (!m_open.empty())
                m_open.pop_back();
            return true;
        }

        std::vector<Json*> m_open;
        std::string m_key;
        std::size_t m_skipped = 0;
        std::string m_error;
    };

    // nlohmann words a fault "[json.exception.parse_error.101] parse error
    // at line L, column C: what"; a script reads "what at line L column C".
    std::string fault_text(std::string_view what)
    {
        if (auto const close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos)
            what.remove_prefix(close + 2);
        constexpr std::string_view AT = "parse error at line ";
        if (what.starts_with(AT)) {
            std::string_view rest = what.substr(AT.size());
            std::size_t const comma = rest.find(", column ");
            std::size_t const colon = rest.find(": ");
            if (comma != rest.npos && colon != rest.npos && comma < colon) {
                std::string_view const line = rest.substr(0, comma);
                std::string_view const column = rest.substr(comma + 9, colon - comma - 9);
                return fmt::format("{} at line {} column {}", rest.substr(colon + 2), line, column);
            }
        }
        return std::string(what);
    }

    rune::Result<rune::Value, std::string> err_of(std::string text)
    {
        auto made = rune::Value::string(text);
        if (!made)
            return fail<rune::Value>(made.error().describe());
        auto err = rune::Value::err(std::move(*made));
        if (!err)
            return fail<rune::Value>(err.error().describe());
        return std::move(*err);
    }

} // namespace

rune::Result<rune::Value, std::string> json_parse(std::string_view text)
{
    Builder builder;
    bool read = false;
    try {
        read = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (std::exception const& error) {
        // The reader reports its faults to the builder; this is only a
        // guard, as it throws elsewhere.
        return err_of(fmt::format("it isn't JSON: {}", fault_text(error.what())));
    }
    if (!read)
        return err_of(fmt::format("it isn't JSON: {}", fault_text(builder.error())));
    if (builder.too_deep)
        return fail<rune::Value>(fmt::format("it nests more than {} deep: lists and objects go at most {} deep",
            values::DEPTH_LIMIT, values::DEPTH_LIMIT));
    auto value = values::from_json_at(builder.root, 0);
    if (!value)
        return fail<rune::Value>(std::move(value).error());
    auto ok = rune::Value::ok(std::move(*value));
    if (!ok)
        return fail<rune::Value>(ok.error().describe());
    return std::move(*ok);
}

rune::Result<std::string, std::string> json_text(rune::Value const& value)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return fail<std::string>(std::move(plain).error());
    auto json = values::to_json_at(*plain, 0);
    if (!json)
        return fail<std::string>(std::move(json).error());
    return wendle_core::json::compact(*json);
}

Built json_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "json" });
    WENDLE_REGISTER(
        module.function("parse", Arg::Text, [](rune::NativeCall&, std::string_view text) { return json_parse(text); }));
    WENDLE_REGISTER(
        module.function("text", Arg::Any, [](rune::NativeCall&, rune::Value value) { return json_text(value); }));
    return module;
}

} // namespace wendle_script::host
