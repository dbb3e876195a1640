#pragma once
// One setting of a plugin as its manifest declares it: the key its value is
// stored under, what it shows while nothing valid is stored, and the check
// every stored or written value passes.

#include "wendle_plugin/store.hpp"
#include "wendle_shared/result.hpp"

#include <functional>
#include <string>

namespace wendle_plugin::settings {

/// The types a setting may have, in the order a refusal lists them.
enum class SettingKind { Switch, Number, Text, Choice, Multichoice, List, Color, Note, Folder };

struct SettingSpec {
    std::string key;
    store::Value default_value;
    SettingKind kind = SettingKind::Text;
    /// A text setting whose value lives in the keychain, never in the store.
    bool secret = false;
    /// What the kind accepts: the value as the setting keeps it, or a
    /// refusal "“{key}” takes …". None accepts every value as it is.
    std::function<wendle_shared::Result<store::Value>(SettingSpec const&, store::Value const&)> rule;

    /// The value in the setting's own form, or why it doesn't fit; changes nothing.
    wendle_shared::Result<store::Value> check(store::Value const& value) const
    {
        if (!rule)
            return value;
        return rule(*this, value);
    }

    bool is_secret_text() const { return secret && kind == SettingKind::Text; }
};

} // namespace wendle_plugin::settings
