#include "wendle_plugin/manifest/raw.hpp"

namespace wendle_plugin::manifest::reading {

using manifest::AccountSpec;
using manifest::Contributes;
using manifest::IconSpec;
using manifest::OpensSpec;
using manifest::PreviewSpec;
using manifest::Raw;
using manifest::RawIpc;
using manifest::RawNet;
using manifest::RawPlugins;
using manifest::SoundSpec;
using manifest::StampSpec;

constexpr Need REQUIRED = Need::Required;

template<> struct Record<RawNet> : TablesOnly {
    static constexpr std::string_view NAME = "struct RawNet";
    static constexpr std::array FIELDS { field<&RawNet::hosts>("hosts") };
};

template<> struct Record<RawIpc> : TablesOnly {
    static constexpr std::string_view NAME = "struct RawIpc";
    static constexpr std::array FIELDS { field<&RawIpc::sockets>("sockets") };
};

template<> struct Record<RawPlugins> : TablesOnly {
    static constexpr std::string_view NAME = "struct RawPlugins";
    static constexpr std::array FIELDS { field<&RawPlugins::hears>("hears") };
};

template<> struct Record<AccountSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct AccountSpec";
    static constexpr std::array FIELDS { field<&AccountSpec::id>("id", REQUIRED),
        field<&AccountSpec::name>("name", REQUIRED), field<&AccountSpec::authorize_url>("authorize_url", REQUIRED),
        field<&AccountSpec::token_url>("token_url", REQUIRED), field<&AccountSpec::client_id>("client_id", REQUIRED),
        field<&AccountSpec::scopes>("scopes"), field<&AccountSpec::params>("params"),
        field<&AccountSpec::hosts>("hosts") };
};

template<> struct Record<Contributes> : TablesOnly {
    static constexpr std::string_view NAME = "struct Contributes";
    static constexpr std::array FIELDS { field<&Contributes::themes>("themes"), field<&Contributes::icons>("icons"),
        field<&Contributes::blocks>("blocks") };
};

template<> struct Record<OpensSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct OpensSpec";
    static constexpr std::array FIELDS { field<&OpensSpec::kinds>("kinds"), field<&OpensSpec::extensions>("extensions"),
        field<&OpensSpec::view>("view", REQUIRED), field<&OpensSpec::label>("label"),
        field<&OpensSpec::read_only>("read_only") };
};

template<> struct Record<PreviewSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct PreviewSpec";
    static constexpr std::array FIELDS { field<&PreviewSpec::name>("name", REQUIRED),
        field<&PreviewSpec::summary>("summary") };
};

template<> struct Record<IconSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct IconSpec";
    static constexpr std::array FIELDS { field<&IconSpec::name>("name", REQUIRED), field<&IconSpec::file>("file"),
        field<&IconSpec::tint>("tint") };
};

template<> struct Record<SoundSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct SoundSpec";
    static constexpr std::array FIELDS { field<&SoundSpec::name>("name", REQUIRED),
        field<&SoundSpec::file>("file", REQUIRED) };
};

template<> struct Record<StampSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct StampSpec";
    static constexpr std::array FIELDS { field<&StampSpec::file>("file", REQUIRED) };
};

template<> struct Record<looks::MathSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct MathSpec";
    static constexpr std::array FIELDS { field<&looks::MathSpec::macros>("macros") };
};

template<> struct Record<looks::SpellingSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct SpellingSpec";
    static constexpr std::array FIELDS { field<&looks::SpellingSpec::words>("words"),
        field<&looks::SpellingSpec::dictionaries>("dictionaries") };
};

// A colour entry is a table, or an array read by position: name and label,
// then dark, light and follows, each optional.
template<> struct Record<looks::ColorSpec> {
    static constexpr std::string_view NAME = "struct ColorSpec";
    static constexpr std::array FIELDS { field<&looks::ColorSpec::name>("name", REQUIRED),
        field<&looks::ColorSpec::label>("label", REQUIRED), field<&looks::ColorSpec::dark>("dark"),
        field<&looks::ColorSpec::light>("light"), field<&looks::ColorSpec::follows>("follows") };

    static bool took_other(toml::Node const& node) { return node.as_array() != nullptr; }
    static Result<void> read_other(toml::Node const& node, looks::ColorSpec& spec)
    {
        toml::Array const* items = node.as_array();
        if (!items)
            return wendle_shared::ok();
        if (items->size() < 2 || items->size() > FIELDS.size()) {
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
                "invalid length " + std::to_string(items->size()) + ", expected " + std::string(NAME) + " with "
                    + std::to_string(FIELDS.size()) + " elements");
        }
        for (std::size_t i = 0; i < items->size(); ++i)
            WENDLE_TRY(FIELDS[i].read((*items)[i], spec));
        return wendle_shared::ok();
    }
};

template<> struct Record<Raw> : TablesOnly {
    static constexpr std::string_view NAME = "struct Raw";
    static constexpr std::array FIELDS { field<&Raw::id>("id", REQUIRED), field<&Raw::name>("name", REQUIRED),
        field<&Raw::version>("version", REQUIRED), field<&Raw::author>("author", REQUIRED),
        field<&Raw::license>("license", REQUIRED), field<&Raw::description>("description"),
        field<&Raw::repository>("repository"), field<&Raw::main>("main"), field<&Raw::permissions>("permissions"),
        field<&Raw::net>("net"), field<&Raw::ipc>("ipc"), field<&Raw::plugins>("plugins"),
        field<&Raw::contributes>("contributes"), field<&Raw::settings>("settings"), field<&Raw::syntax>("syntax"),
        field<&Raw::colors>("colors"), field<&Raw::icons>("icons"), field<&Raw::sounds>("sounds"),
        field<&Raw::languages>("languages"), field<&Raw::stamps>("stamps"), field<&Raw::opens>("opens"),
        field<&Raw::math>("math"), field<&Raw::spelling>("spelling"), field<&Raw::wendle>("wendle"),
        field<&Raw::accounts>("accounts"), field<&Raw::previews>("previews"), field<&Raw::readme>("readme") };
};

} // namespace wendle_plugin::manifest::reading

namespace wendle_plugin::manifest {

wendle_shared::Result<Raw> Raw::read(std::string_view text)
{
    toml::Table const document = WENDLE_TRY(toml::parse(text));
    Raw raw;
    WENDLE_TRY(reading::read_record(document, raw));
    return raw;
}

} // namespace wendle_plugin::manifest
