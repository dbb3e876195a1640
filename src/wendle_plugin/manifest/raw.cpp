/*
 * Turns the manifest's TOML text into a Raw from declarations instead of hand-written parsing
 * steps. Each Record specialisation lists the keys of one table and the member each key fills; the
 * function at the end parses the text and hands the top table to read_record, which looks up each
 * key in that list and calls its reader. A member that is itself a record, or a list of them,
 * leads on to that type's own specialisation. The first fault ends the whole read, except inside a
 * setting's option, where a table that fails is kept as a plain value.
 */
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

// field() treats a key as optional unless told otherwise, so only keys that must be present carry
// this.
constexpr Need REQUIRED = Need::Required;

// No key is required, so an empty [net] table reads the same as none at all: no hosts. Entries are
// kept as written; whether they are usable host rules is not looked at here.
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

// The five keys up to client_id must be present. When several are missing, the first in this order
// is named: an account that gives only its name is refused for its id.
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

// Only view is required, so an entry with neither kinds nor extensions still reads.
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

// Unlike an icon, a sound must give its file: a name alone is refused with "missing field `file`".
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

// The order of FIELDS is part of the file format here, because an array is matched to it by
// position: ["note", "<<", ">>"] fills name, open and close, and a fourth value would go to color.
// A new optional field belongs at the end, or the values in existing arrays would shift. Required
// fields must stay in front, since only their number is compared with the array's length. Two
// values give "invalid length 2, expected struct SyntaxSpec with 10 elements".
template<> struct Record<looks::SyntaxSpec> : ByPosition {
    static constexpr std::string_view NAME = "struct SyntaxSpec";
    static constexpr std::array FIELDS { field<&looks::SyntaxSpec::name>("name", REQUIRED),
        field<&looks::SyntaxSpec::open>("open", REQUIRED), field<&looks::SyntaxSpec::close>("close", REQUIRED),
        field<&looks::SyntaxSpec::color>("color"), field<&looks::SyntaxSpec::background>("background"),
        field<&looks::SyntaxSpec::bold>("bold"), field<&looks::SyntaxSpec::italic>("italic"),
        field<&looks::SyntaxSpec::underline>("underline"), field<&looks::SyntaxSpec::strike>("strike"),
        field<&looks::SyntaxSpec::mono>("mono") };
};

// As an array, two values are enough: name and label. Reaching follows by position means writing
// dark and light before it, as no place can be skipped; a table can give follows without them.
template<> struct Record<looks::ColorSpec> : ByPosition {
    static constexpr std::string_view NAME = "struct ColorSpec";
    static constexpr std::array FIELDS { field<&looks::ColorSpec::name>("name", REQUIRED),
        field<&looks::ColorSpec::label>("label", REQUIRED), field<&looks::ColorSpec::dark>("dark"),
        field<&looks::ColorSpec::light>("light"), field<&looks::ColorSpec::follows>("follows") };
};

// Only names is required; a language that gives nothing else keeps the defaults of the other
// members.
template<> struct Record<looks::LanguageSpec> : TablesOnly {
    static constexpr std::string_view NAME = "struct LanguageSpec";
    static constexpr std::array FIELDS { field<&looks::LanguageSpec::names>("names", REQUIRED),
        field<&looks::LanguageSpec::like>("like"), field<&looks::LanguageSpec::keywords>("keywords"),
        field<&looks::LanguageSpec::types>("types"), field<&looks::LanguageSpec::constants>("constants"),
        field<&looks::LanguageSpec::line_comments>("line_comments"),
        field<&looks::LanguageSpec::block_comment>("block_comment"), field<&looks::LanguageSpec::strings>("strings"),
        field<&looks::LanguageSpec::ignore_case>("ignore_case"), field<&looks::LanguageSpec::calls>("calls") };
};

// The required value is what tells a choice from some other table when RawOption tries this record
// first.
template<> struct Record<settings::RawChoice> : TablesOnly {
    static constexpr std::string_view NAME = "struct RawChoice";
    static constexpr std::array FIELDS { field<&settings::RawChoice::value>("value", REQUIRED),
        field<&settings::RawChoice::label>("label"), field<&settings::RawChoice::description>("description") };
};

// An option is a choice table when it reads as one; anything else, a
// malformed table included, is kept as the plain value it is, for the
// setting's check to refuse.
template<> struct Record<settings::RawOption> {
    static constexpr std::string_view NAME = "enum RawOption";
    // Never read field by field: every form is taken whole below.
    static constexpr std::array<Field<settings::RawOption>, 0> FIELDS {};
    // True for every node, so read_as returns straight after read_other and never gets to its own
    // table check or to NAME.
    static bool took_other(toml::Node const&) { return true; }
    static Result<void> read_other(toml::Node const& node, settings::RawOption& option)
    {
        if (toml::Table const* table = node.as_table()) {
            settings::RawChoice choice;
            // The error is not passed on. { label = "Big" } lacks value, so this fails, the partly
            // filled choice is dropped and the node is taken again below as a plain table. An
            // unknown key beside a good value ends the same way.
            if (read_record(*table, choice)) {
                option.option = std::move(choice);
                return wendle_shared::ok();
            }
        }
        option.option = store::Value::deserialize(node);
        return wendle_shared::ok();
    }
};

template<> struct Record<settings::RawSetting> : TablesOnly {
    using S = settings::RawSetting;
    static constexpr std::string_view NAME = "struct RawSetting";
    // The key default fills default_value, as the bare word is reserved in C++. No key is tied to
    // the type given: max_length reads on a setting of any type, and so does a min above its max.
    static constexpr std::array FIELDS { field<&S::key>("key", REQUIRED), field<&S::type>("type", REQUIRED),
        field<&S::label>("label", REQUIRED), field<&S::description>("description"), field<&S::default_value>("default"),
        field<&S::group>("group"), field<&S::visible_if>("visible_if"), field<&S::min>("min"), field<&S::max>("max"),
        field<&S::step>("step"), field<&S::integer>("integer"), field<&S::unit>("unit"), field<&S::style>("style"),
        field<&S::placeholder>("placeholder"), field<&S::multiline>("multiline"), field<&S::max_length>("max_length"),
        field<&S::secret>("secret"), field<&S::options>("options"), field<&S::min_selected>("min_selected"),
        field<&S::max_selected>("max_selected"), field<&S::max_items>("max_items"), field<&S::alpha>("alpha"),
        field<&S::suggest>("suggest") };
};

// Stands after the other specialisations because its readers use them, and C++ wants a
// specialisation declared before the first use that would instantiate it.
template<> struct Record<Raw> : TablesOnly {
    static constexpr std::string_view NAME = "struct Raw";
    // This order decides which missing key is named first and how the accepted keys are listed;
    // the manifest may give them in any order. main, wendle and readme are optional strings, so a
    // key left out differs from an empty one, while a missing description reads just like an empty
    // one.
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
    // A failure returns at once and drops raw, perhaps partly filled, so the caller gets a whole
    // record or none.
    WENDLE_TRY(reading::read_record(document, raw));
    return raw;
}

} // namespace wendle_plugin::manifest
