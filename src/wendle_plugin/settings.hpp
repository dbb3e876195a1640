#pragma once
// A plugin's settings: the entries of its manifest's `settings` as written,
// the check that turns each into a setting with its kind, its fields and a
// default, and the check every stored or written value passes.

#include "wendle_plugin/store.hpp"
#include "wendle_shared/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace wendle_plugin::settings {

struct SettingSpec;

/// One option of a choice or multichoice entry written as a table.
struct RawChoice {
    store::Value value;
    std::optional<std::string> label;
    std::string description;

    bool operator==(RawChoice const&) const = default;
};

/// One element of an entry's `options`: a table of its own, or a plain
/// value standing for a choice with just that value. A table that isn't a
/// well-formed choice is kept as a plain table value, which the check
/// refuses.
struct RawOption {
    std::variant<RawChoice, store::Value> option;

    bool operator==(RawOption const&) const = default;
};

/// One entry of `settings` as written: every key the manifest may give,
/// absent where it wasn't.
struct RawSetting {
    std::string key;
    std::string type;
    std::string label;
    std::string description;
    std::optional<store::Value> default_value;
    std::string group;
    std::optional<std::string> visible_if;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step;
    std::optional<bool> integer;
    std::optional<std::string> unit;
    std::optional<std::string> style;
    std::optional<std::string> placeholder;
    std::optional<bool> multiline;
    std::optional<std::uint64_t> max_length;
    std::optional<bool> secret;
    std::optional<std::vector<RawOption>> options;
    std::optional<std::uint64_t> min_selected;
    std::optional<std::uint64_t> max_selected;
    std::optional<std::uint64_t> max_items;
    std::optional<bool> alpha;
    std::optional<bool> suggest;

    /// The kind's own keys the entry gives, whatever their values, in a
    /// fixed order: min, max, step, integer, unit, style, placeholder,
    /// multiline, max_length, secret, options, min_selected, max_selected,
    /// max_items, alpha, suggest.
    std::vector<std::string_view> extras() const;

    /// The setting, or (InvalidInput) "setting “{key}”: {problem}" for the
    /// first rule it breaks. The default, when given, is judged by the
    /// setting's own check.
    wendle_shared::Result<SettingSpec> check() const;

    bool operator==(RawSetting const&) const = default;
};

enum class NumberStyle { Stepper, Slider, Field };
enum class ChoiceStyle { Dropdown, Segmented };

/// One option offered, with the value it stands for: a boolean, a number
/// or a text, never a list or table.
struct Choice {
    std::string label;
    std::string description;
    store::Value value;

    bool operator==(Choice const&) const = default;
};

/// What a setting is, with the fields of its kind. The variants are in the
/// order refusals list the kind words.
struct SettingKind {
    struct Switch {
        bool operator==(Switch const&) const = default;
    };
    struct Number {
        std::string unit;
        double min = 0.0;
        double max = 1000000.0;
        double step = 1.0;
        bool integer = false;
        NumberStyle style = NumberStyle::Stepper;
        bool operator==(Number const&) const = default;
    };
    struct Text {
        std::string placeholder;
        std::uint64_t max_length = 10000;
        bool multiline = false;
        /// The value lives in the keychain, never in the store.
        bool secret = false;
        bool operator==(Text const&) const = default;
    };
    struct Choice {
        std::vector<settings::Choice> choices;
        ChoiceStyle style = ChoiceStyle::Dropdown;
        bool operator==(Choice const&) const = default;
    };
    struct Multichoice {
        std::vector<settings::Choice> choices;
        std::uint64_t min_selected = 0;
        std::uint64_t max_selected = 0;
        bool operator==(Multichoice const&) const = default;
    };
    struct List {
        std::string placeholder;
        std::uint64_t max_items = 100;
        bool operator==(List const&) const = default;
    };
    struct Color {
        bool alpha = false;
        bool operator==(Color const&) const = default;
    };
    struct Note {
        bool operator==(Note const&) const = default;
    };
    struct Folder {
        bool operator==(Folder const&) const = default;
    };

    std::variant<Switch, Number, Text, Choice, Multichoice, List, Color, Note, Folder> kind;

    SettingKind() = default;
    template<typename K>
    requires(!std::is_same_v<std::decay_t<K>, SettingKind>) SettingKind(K&& of_kind)
        : kind(std::forward<K>(of_kind))
    {
    }

    template<typename K> K const* as() const { return std::get_if<K>(&kind); }

    /// "switch", "number", …: the word a manifest's `type` names it by.
    std::string_view word() const;

    bool operator==(SettingKind const&) const = default;
};

/// The nine kind words in the kinds' order.
inline constexpr std::string_view KIND_WORDS[]
    = { "switch", "number", "text", "choice", "multichoice", "list", "color", "note", "folder" };

/// A checked setting; it doesn't change after the manifest is read.
struct SettingSpec {
    /// As written: 1 to 128 of A-Z, a-z, 0-9, "_", "-" and ".".
    std::string key;
    /// Trimmed, never empty.
    std::string label;
    std::string description;
    /// The caption it is listed under; empty for none.
    std::string group;
    /// The key of the switch that has to be on for it to show.
    std::optional<std::string> visible_if;
    SettingKind kind;
    /// Its value while nothing valid is stored.
    store::Value default_value;
    /// A list whose script suggests items while the user types.
    bool suggest = false;

    /// The value in the setting's own form (a colour in lower case, the
    /// matched choice's own value, a whole float as an integer), or
    /// (InvalidInput) "“{key}” takes {what fits}". Changes nothing.
    wendle_shared::Result<store::Value> check(store::Value const& value) const;

    bool is_secret_text() const
    {
        auto const* text = kind.as<SettingKind::Text>();
        return text && text->secret;
    }

    bool operator==(SettingSpec const&) const = default;
};

/// One plugin's settings: the specs in file order, and every problem.
struct Checked {
    std::vector<SettingSpec> specs;
    std::vector<std::string> problems;
};

/// Every entry through its check, in file order: a failing entry gives its
/// problem and no spec, a repeated key "there are two settings called “{}”"
/// (the first spec stays); then, after all others, each `visible_if` that
/// names no switch of the plugin but the setting itself.
Checked check_all(std::span<RawSetting const> entries);

/// A key of a setting or of a store's data: 1 to 128 of A-Z, a-z, 0-9,
/// "_", "-" and ".".
bool is_key(std::string_view key);

/// Whether two option or choice values are the same: numbers of either
/// kind compared as floats (so 1 and 1.0 are, a NaN never is), anything
/// else of the same kind and equal.
bool same(store::Value const& a, store::Value const& b);

/// The shortest decimal that reads back as `x`, without exponent, and
/// without a fraction when whole: 2.0 gives "2", 1e21 a 22-digit number.
std::string decimal(double x);

} // namespace wendle_plugin::settings
