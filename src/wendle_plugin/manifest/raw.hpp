#pragma once
// plugin.toml as it was written, read whole into plain records before any
// check: every table of the manifest with its keys, kinds and defaults.
// Lives only while Manifest::parse runs; included only by its sources.

#include "wendle_plugin/looks.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/manifest/record.hpp"
#include "wendle_plugin/settings.hpp"

#include <optional>
#include <string>
#include <vector>

namespace wendle_plugin::manifest {

/// [net]: the host rules the script may fetch from.
struct RawNet {
    std::vector<std::string> hosts;
    bool operator==(RawNet const&) const = default;
};

/// [ipc]: the local sockets the script may talk to.
struct RawIpc {
    std::vector<std::string> sockets;
    bool operator==(RawIpc const&) const = default;
};

/// [plugins]: the ids of the plugins whose shared messages it hears.
struct RawPlugins {
    std::vector<std::string> hears;
    bool operator==(RawPlugins const&) const = default;
};

/// The manifest's top-level table, its 27 keys in declaration order.
struct Raw {
    std::string id;
    std::string name;
    std::string version;
    std::string author;
    std::string license;
    std::string description;
    std::string repository;
    std::optional<std::string> main;
    std::vector<std::string> permissions;
    RawNet net;
    RawIpc ipc;
    RawPlugins plugins;
    Contributes contributes;
    std::vector<settings::RawSetting> settings;
    std::vector<looks::SyntaxSpec> syntax;
    std::vector<looks::ColorSpec> colors;
    std::vector<IconSpec> icons;
    std::vector<SoundSpec> sounds;
    std::vector<looks::LanguageSpec> languages;
    std::vector<StampSpec> stamps;
    std::vector<OpensSpec> opens;
    looks::MathSpec math;
    looks::SpellingSpec spelling;
    std::optional<std::string> wendle;
    std::vector<AccountSpec> accounts;
    std::vector<PreviewSpec> previews;
    std::optional<std::string> readme;

    /// The whole text read under the strict key rules, or the first fault's
    /// message alone (kind InvalidData): a TOML error, an unknown key, a
    /// value of the wrong kind, or a missing required key.
    static wendle_shared::Result<Raw> read(std::string_view text);

    bool operator==(Raw const&) const = default;
};

} // namespace wendle_plugin::manifest
